// The table of the controls' texts and their English meanings.
#include "text_meaning.h"

#include <optional>

#include "platform/text.h"

namespace ovtext {

namespace {

// Finds the English meaning of a control's CP932 message and can append it to the text for
// display. EnglishMeaning converts the message to UTF-8 and takes the longest table text that it
// begins with; WithMeaning puts the message on one line and adds that meaning in brackets. The
// comparison is byte by byte, so half-width and full-width spellings of a word need entries of
// their own.
struct Meaning {
    // Must match the control's text exactly, including full stops and line breaks.
    const char* utf8;
    const char* english;
};

// The map view control's, the route control's and the figure control's texts.
constexpr Meaning kMeanings[] = {
    // The map view control.
    {"地図が存在しません。", "there is no map there"},
    {"メモリーが足りません。", "not enough memory"},
    {"表示領域が日本地図の範囲外です。", "the view is outside the map of Japan"},
    {"地図が表示できません。", "the map cannot be shown"},
    {"地図の表示データに誤りがあります。", "the map data is damaged"},
    {"東経の値が不正です。", "invalid east longitude"},
    {"北緯の値が不正です。", "invalid north latitude"},
    {"ｽｹｰﾙの値が不正です。", "invalid scale step"},
    {"方位の値が不正です。", "invalid direction"},
    {"ﾚｲﾔｰIDの値が不正です。", "invalid layer id"},
    {"ﾕﾆｯﾄIDの値が不正です。", "invalid unit id"},
    {"ﾋﾟﾝｱｲｺﾝIDの値が不正です。", "invalid pin icon id"},
    {"BearingListの値が不正です。", "invalid bearing list"},
    {"ﾘﾝｸﾚｲﾔｰの値が不正です。", "invalid link layer"},
    {"Figの値が不正です。", "invalid figure"},
    {"ﾘﾝｸﾙｰﾄの値が不正です。", "invalid linked route"},
    {"種別番号の値が不正です。", "invalid kind number"},
    {"項目インデックスの値が不正です。", "invalid item index"},
    {"設定方式の値が不正です。", "invalid setting method"},
    {"表示色パレット行インデックスの値が不正です。", "invalid palette row index"},
    {"表示色パレット列インデックスの値が不正です。", "invalid palette column index"},
    {"ジャンルの値が不正です。", "invalid genre"},
    {"地図の参照先を指定してください。\r\n設定後は地図を起動し直してください。",
     "set the map data path (MapDir), then start the map again"},
    {"指定のﾚｲﾔｰID、もしくはﾕﾆｯﾄIDは存在しません。", "no such layer id or unit id"},
    {"ﾌｧｲﾙが読み込めませんでした。", "the file could not be read"},
    {"ﾌｧｲﾙの読み込みに失敗しました。", "reading the file failed"},
    {"ﾌｧｲﾙのｵｰﾌﾟﾝに失敗しました。", "opening the file failed"},
    {"ファイルの読み込みに失敗しました。", "reading the file failed"},
    {"ファイルオープンに失敗しました。", "opening the file failed"},
    {"ファイルの書き込みに失敗しました。", "writing the file failed"},
    {"ｸﾘｯﾌﾟﾎﾞｰﾄﾞのｵｰﾌﾟﾝに失敗しました。", "opening the clipboard failed"},
    {"背景ビットマップの登録に失敗しました。", "registering the background bitmap failed"},
    {"指定のキーは存在しません。", "no such key"},
    {"検索に失敗しました。", "the search failed"},
    {"印刷メッシュファイルではありません。", "not a print mesh file"},
    {"指定ファイルからカーソルのロードに失敗しました。", "loading the cursor from the file failed"},
    {"CD-ROMを交換して下さい。", "change the CD-ROM"},
    // The route control.
    {"プロパティの値が範囲を超えています。", "the property value is out of range"},
    {"インデックスの値が範囲を超えています。", "the index is out of range"},
    {"経度の値が不正です。", "invalid longitude"},
    {"緯度の値が不正です。", "invalid latitude"},
    {"指定した値は既に登録されています。", "the value is already registered"},
    {"経路計算処理はキャンセルされました。", "the route calculation was cancelled"},
    {"経路計算結果がありません", "there is no route result"},
    // The figure control.
    {"図形オブジェクトの値が不正です。", "invalid figure object"},
    {"プロパティの値が有効範囲ではありません。", "the property value is out of range"},
    {"インデックスの値が有効範囲ではありません。", "the index is out of range"},
    {"座標の変換に失敗しました。", "converting the coordinates failed"},
    {"登録されているデータはありません。", "no data is registered"},
    {"ファイルが存在しないか、使用中のためオープンに失敗しました。", "the file does not exist or is in use"},
    {"ファイルの読込に失敗しました。", "reading the file failed"},
    {"ファイルの書込に失敗しました。", "writing the file failed"},
    {"メモリエラーが発生しました。", "a memory error occurred"},
};

}  // namespace

// Returns nullptr when the text is not valid CP932, is empty or begins with no known text.
// Otherwise the result points at a string constant, which the caller must not free.
const char* EnglishMeaning(std::string_view cp932) {
    const std::optional<std::string> utf8 = plat::Cp932ToUtf8(cp932);
    if (!utf8 || utf8->empty()) return nullptr;
    const char* best = nullptr;
    std::size_t bestLength = 0;
    for (const Meaning& m : kMeanings) {
        const std::string_view known = m.utf8;
        // Only the beginning has to match, so a message with details after the known text still
        // gets its meaning. A longer match replaces a shorter one, which makes the order of the
        // table irrelevant. A message shorter than the known text compares as unequal.
        if (known.size() > bestLength && utf8->compare(0, known.size(), known) == 0) {
            best = m.english;
            bestLength = known.size();
        }
    }
    return best;
}

std::string WithMeaning(std::string_view cp932) {
    // Text that cannot be converted is kept as its raw bytes; it then gets no meaning either.
    std::string text = plat::Cp932ToUtf8(cp932).value_or(std::string(cp932));
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the CR of a CR LF pair and leaves the LF to become the space, so "a\r\nb" gives "a
        // b" with one space. A CR or LF on its own also becomes a space.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    // Looks up the original message, not the flattened one, because a table text with a line break
    // inside it would no longer match once the break is a space.
    if (const char* meaning = EnglishMeaning(cp932)) out += std::string(" (") + meaning + ")";
    return out;
}

}  // namespace ovtext
