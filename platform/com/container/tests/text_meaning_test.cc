// The English meanings the tools print beside the controls' texts: chosen by the text, never by
// the code, which several texts share.
#include <gtest/gtest.h>

#include <string>

#include "meaning/text_meaning.h"
#include "platform/text.h"

namespace {

std::string Meaning(const char* utf8) {
    const char* m = ovtext::EnglishMeaning(plat::Sjis(utf8));
    return m ? m : "(none)";
}

TEST(TextMeaning, EachTextHasItsOwnMeaning) {
    struct Case {
        const char* text;
        const char* meaning;
    };
    const Case cases[] = {
        // Two texts the map view raises with one code (800A017C).
        {"地図が表示できません。", "the map cannot be shown"},
        {"ｽｹｰﾙの値が不正です。", "invalid scale step"},
        {"東経の値が不正です。", "invalid east longitude"},
        // The route control's range text with the range after it.
        {"プロパティの値が範囲を超えています。(1-2)", "the property value is out of range"},
        {"経路計算結果がありません", "there is no route result"},
        // The figure control's.
        {"座標の変換に失敗しました。", "converting the coordinates failed"},
        // The map view's message about its data path, over two lines.
        {"地図の参照先を指定してください。\r\n設定後は地図を起動し直してください。",
         "set the map data path (MapDir), then start the map again"},
        // Texts the table does not know, and none: no meaning rather than a guess.
        {"地図", "(none)"},
        {"Invalid property value", "(none)"},
        {"", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Meaning(c.text), c.meaning) << c.text;
    EXPECT_EQ(ovtext::EnglishMeaning(std::string("\x82", 1)), nullptr);  // not CP932
}

TEST(TextMeaning, TheTextInUtf8WithItsMeaning) {
    EXPECT_EQ(ovtext::WithMeaning(plat::Sjis("地図が表示できません。")), "地図が表示できません。 (the map cannot be shown)");
    EXPECT_EQ(ovtext::WithMeaning(plat::Sjis("地図の参照先を指定してください。\r\n設定後は地図を起動し直してください。")),
              "地図の参照先を指定してください。 設定後は地図を起動し直してください。 (set the map data path (MapDir), "
              "then start the map again)");
    EXPECT_EQ(ovtext::WithMeaning(plat::Sjis("未知の文")), "未知の文");
}

}  // namespace
