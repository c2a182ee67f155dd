// The control's string table of messages and the table that turns an engine result into one.
#include <array>
#include <utility>

#include "platform/dispatch.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

namespace {

struct MessageEntry {
    // The literals are UTF-8 and pass through plat::Sjis on the way out, so a new entry is written
    // as plain UTF-8 text here.
    std::int32_t id;
    const char* utf8;
};

constexpr MessageEntry kMessages[] = {
    {2007, "地図が存在しません。"},
    {2011, "メモリーが足りません。"},
    {2033, "表示領域が日本地図の範囲外です。"},
    {2041, "地図が表示できません。"},
    {2045, "地図の表示データに誤りがあります。"},
    {20001, "東経の値が不正です。"},
    {20002, "北緯の値が不正です。"},
    {20003, "ｽｹｰﾙの値が不正です。"},
    {20004, "方位の値が不正です。"},
    {20005, "ﾚｲﾔｰIDの値が不正です。"},
    {20006, "ﾕﾆｯﾄIDの値が不正です。"},
    {20007, "ﾋﾟﾝｱｲｺﾝIDの値が不正です。"},
    {20016, "BearingListの値が不正です。"},
    {20017, "ﾘﾝｸﾚｲﾔｰの値が不正です。"},
    {20018, "Figの値が不正です。"},
    {20020, "ﾘﾝｸﾙｰﾄの値が不正です。"},
    {40018, "種別番号の値が不正です。"},
    {40019, "項目インデックスの値が不正です。"},
    {40023, "設定方式の値が不正です。"},
};

// Engine result -> message id, searched in this order.
constexpr std::pair<std::int32_t, std::int32_t> kResults[] = {
    {0, 0},         {1001, 2041},  {1002, 2041},  {1003, 2045},  {1004, 2007},  {1005, 2011},
    {1006, 2011},   {1007, 2033},  {1008, 20004}, {1009, 20003}, {1010, -1},    {1011, -1},
    {1012, -1},     {1013, -1},    {2001, 2011},  {2002, -1},    {2003, -1},    {2004, -1},
    {2005, -1},     {3001, 20005}, {3002, 20007}, {3003, 20006}, {3004, -1},    {3005, 2011},
    {4001, 40019},  {4002, 40018}, {4003, -1},    {4004, 40023}, {7001, 2011},  {7002, 20018},
    {7004, 20018},  {7003, 20017}, {7005, 0},
};
static_assert(std::size(kResults) == 33);

}  // namespace

// Walks the table from the top and gives the first match. An id without an entry, such as 0 or the
// -1 of ResultToStringID, gives an empty string and not an error.
std::string MessageText(std::int32_t messageId) {
    for (const auto& m : kMessages)
        if (m.id == messageId) return plat::Sjis(m.utf8);
    return {};
}

// Several results can share a message: 1001 and 1002 both give 2041. A result listed with -1, such
// as 1010, reads the same to the caller as one that is not listed. Results 0 and 7005 give 0, for
// which there is no text.
std::int32_t ResultToStringID(std::int32_t result) {
    for (const auto& [code, id] : kResults)
        if (code == result) return id;
    return -1;
}

// Leaves by exception and does not touch the control's last-error record.
void ThrowCtrlError(plat::SCODE sc, std::uint32_t messageId, std::uint32_t helpId) {
    throw plat::AutomationError(sc, MessageText(static_cast<std::int32_t>(messageId)), helpId);
}

std::string MissingPathText() {
    return plat::Sjis("地図の参照先を指定してください。\r\n設定後は地図を起動し直してください。");
}

}  // namespace qmv20
