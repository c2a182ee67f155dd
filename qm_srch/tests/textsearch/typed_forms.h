// The typed forms of an address: the ways people write the address of a house of the sample and
// of the levels above it (widths, kana, blanks of either width between any words and around
// dashes, 丁目, 番, 番地 and 号 after a name or its reading, the dashes of the separator table, a
// postal code in front and the numbers typed before the name), each with the full name of the
// place it names. Shared by the address text search's tests and its benchmark.
#pragma once

#include <string>
#include <vector>

namespace typed_forms {

struct Row {
    std::string text;      // UTF-8
    std::string expect;    // UTF-8 full name of the place the text names
    std::string district;  // the full name of its district: every answer lies under it
};

inline std::string Zen(const std::string& digits) {
    static const char* const zen[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (const char c : digits) out += c >= '0' && c <= '9' ? zen[c - '0'] : std::string(1, c);
    return out;
}

inline std::vector<Row> Rows() {
    struct House {
        const char* ward;
        const char* name;
        const char* hiragana;
        const char* katakana;
        const char* halfKana;
        const char* postcode;
        int chome, banchi, go;
        const char* expect;
    };
    const House houses[] = {
        {"千代田区", "丸の内", "まるのうち", "マルノウチ", "ﾏﾙﾉｳﾁ", "100-0005", 1, 9, 1,
         "東京都千代田区丸の内１丁目９番地１号"},
        {"新宿区", "西新宿", "にししんじゅく", "ニシシンジュク", "ﾆｼｼﾝｼﾞｭｸ", "160-0023", 2, 8, 1,
         "東京都新宿区西新宿２丁目８番地１号"},
        {"中央区", "銀座", "ぎんざ", "ギンザ", "ｷﾞﾝｻﾞ", "104-0061", 4, 6, 16,
         "東京都中央区銀座４丁目６番地１６号"},
        // The chome's number is a word of its name, as a number typed alone is.
        {"千代田区", "大手町", "おおてまち", "オオテマチ", "ｵｵﾃﾏﾁ", "100-0004", 1, 1, 2,
         "東京都千代田区大手町１丁目１番地２号"},
    };
    // {W} ward, {N} name, {H} {K} {h} its reading in hiragana, katakana and half-width kana;
    // {c} {b} {g} chome, banchi and go in ASCII digits, {C} {B} {G} in full-width digits;
    // {P} the postal code as NNN-NNNN and {p} as NNNNNNN, {Z} and {z} the same in full width.
    const char* const forms[] = {
        "{N}{c}-{b}-{g}",
        "{N}{C}－{B}－{G}",
        "{N}{c}－{b}－{g}",
        "{N}{c}ー{b}ー{g}",
        "{N}{c}の{b}の{g}",
        "{N}{c}丁目{b}-{g}",
        "{N}{c}丁目{b}番{g}号",
        "{N}{c}丁目{b}番地{g}号",
        "{N}{C}丁目{B}番地{G}号",
        "{N}{c}丁目{b}番地{g}",
        "{N} {c}-{b}-{g}",
        "{N}　{C}－{B}－{G}",
        "{N} {c}丁目{b}-{g}",
        "{N}{c}丁目 {b}-{g}",
        "{N}{c}丁目　{b}番地{g}号",
        "{N} {c}丁目 {b}番地 {g}号",
        "{N}　{c}丁目　{b}番　{g}号",
        "{N} {c} {b} {g}",
        "{W}{N}{c}-{b}-{g}",
        "{W} {N}{c}-{b}-{g}",
        "{W}　{N}　{C}－{B}－{G}",
        "東京都{W}{N}{c}丁目{b}番地{g}号",
        "東京都 {W} {N} {c}-{b}-{g}",
        "東京都　{N}　{c}丁目{b}-{g}",
        "  {N}　{c}-{b}-{g}　",
        "{H}{c}-{b}-{g}",
        "{H}{C}ちょうめ{B}－{G}",
        "{K}{C}－{B}－{G}",
        "{K}{c}チョウメ{b}バンチ{g}",
        "{h}{c}-{b}-{g}",
        "{h}{c}ﾁｮｳﾒ{b}ﾊﾞﾝﾁ{g}",
        "{H} {c}-{b}-{g}",
        "{K}　{C}－{B}－{G}",
        "{h} {c} {b}-{g}",
        // Numbers as words of their own, after the name or after a number.
        "{N}{c} {b} {g}",
        "{N} {c}丁目 {b} {g}",
        "{N}　{c}丁目　{b}　{g}",
        // Blanks around the dashes, and the other dashes.
        "{N}{c} - {b} - {g}",
        "{N} {c} - {b} - {g}",
        "{N}　{C}　－　{B}　－　{G}",
        "{N}{c} -{b}- {g}",
        "{H} {c} - {b} - {g}",
        "{N}{c}‐{b}‐{g}",
        "{N}{C}―{B}―{G}",
        "{H}{c}‐{b}‐{g}",
        "{K}{C}―{B}―{G}",
        // A reading with 丁目, 番, 番地 and 号 written in kanji.
        "{H}{c}丁目{b}番{g}号",
        "{H}{C}丁目{B}番{G}号",
        "{K}{c}丁目{b}番地{g}号",
        "{h}{c}丁目{b}-{g}",
        "{H}{c}丁目 {b}番 {g}号",
        // A written ward or prefecture before a reading.
        "{W}{H}{c}-{b}-{g}",
        "{W}{H}{c}丁目{b}番地{g}号",
        "{W}　{H}{c}丁目{b}番{g}号",
        "東京都{W}{H}{c}-{b}-{g}",
        "東京都{W}{K}{C}－{B}－{G}",
        // A postal code in front, with or without 〒 and blanks, in either width.
        "{P} {N}{c}-{b}-{g}",
        "{P}　{N}{c}-{b}-{g}",
        "{P}{N}{c}-{b}-{g}",
        "{p} {N}{c}-{b}-{g}",
        "{p}{N}{c}丁目{b}番地{g}号",
        "{Z}{N}{C}－{B}－{G}",
        "{z}　{N}{C}－{B}－{G}",
        "〒{P} {N}{c}-{b}-{g}",
        "〒{P}{N}{c}-{b}-{g}",
        "〒 {P} {N}{c}-{b}-{g}",
        "〒　{Z}　{N}{C}－{B}－{G}",
        "〒{p}{N}{c}丁目{b}番{g}号",
        "{P} {W}{N}{c}-{b}-{g}",
        "{P}{W}{N}{c}-{b}-{g}",
        "〒{Z}{W}{N}{C}－{B}－{G}",
        "{P} {W} {N} {c}-{b}-{g}",
        "{P}　東京都{W}{N}{c}-{b}-{g}",
        "{P}東京都{W}{N}{c}-{b}-{g}",
        "〒{P} 東京都{W}{N}{c}丁目{b}番地{g}号",
        "{P} {N} {c} {b} {g}",
        "{P} {H}{c}-{b}-{g}",
        "〒{P}　{K}{C}－{B}－{G}",
        "{P} {W}{H}{c}丁目{b}番地{g}号",
        // The numbers typed before the name.
        "{c}-{b}-{g} {N}",
        "{c}-{b}-{g}　{N}",
        "{C}－{B}－{G}　{N}",
        "{c} {b} {g} {N}",
        "{c}丁目{b}番地{g}号 {N}",
        "{c}丁目{b}-{g} {N}",
        "{c}-{b}-{g} {W}{N}",
        "{c}-{b}-{g} {W} {N}",
        "{c}-{b}-{g} 東京都{W}{N}",
        "{c}-{b}-{g} {H}",
        "{C}－{B}－{G}　{K}",
        "{P} {c}-{b}-{g} {N}",
    };
    // The levels above the house, written in the same ways: each finds what the name with digits
    // and dashes finds.
    const char* const districtForms[] = {"{N}",          "{W}{H}",  "{W} {H}",
                                         "東京都{W}{H}", "{P} {N}", "〒{P}{W}{N}"};
    const char* const chomeForms[] = {
        "{N}{c}",     "{N}{c}丁目",      "{N} {c}",       "{N} {c}丁目",
        "{H}{c}",     "{H}{c}丁目",      "{H}{C}丁目",    "{K}{c}丁目",
        "{h}{c}丁目", "{W}{H}{c}",       "{W}{H}{c}丁目", "{W} {H}{c}丁目",
        "{P} {N}{c}", "〒{p}{N}{c}丁目", "{c} {N}",       "{c}丁目 {N}",
    };
    const char* const banchiForms[] = {
        "{N}{c}-{b}",      "{N} {c}-{b}",        "{N} {c} {b}",       "{N}{c} {b}",
        "{N} {c}丁目 {b}", "{N}{c}丁目 {b}番地", "{N}{c} - {b}",      "{N} {c} － {b}",
        "{N}{c}‐{b}",      "{N}{c}―{b}",         "{H}{c}丁目{b}番地", "{H}{c}丁目{b}番",
        "{H} {c} {b}",     "{H}{c}‐{b}",         "{W}{H}{c}-{b}",     "{W}{H}{c}丁目{b}番地",
        "{P} {N}{c}-{b}",  "〒{Z}{N}{C}－{B}",   "{c}-{b} {N}",       "{c} {b} {N}",
    };
    std::vector<Row> out;
    auto zen = [](const std::string& digits) { return Zen(digits); };
    for (const House& h : houses) {
        const std::string house = h.expect;
        const std::string chome = house.substr(0, house.find("丁目") + std::string("丁目").size());
        const std::string banchi = house.substr(0, house.find("番地") + std::string("番地").size());
        const std::string district =
            chome.substr(0, chome.size() - (zen(std::to_string(h.chome)) + "丁目").size());
        const std::string postcode = h.postcode;
        std::string digits = postcode;
        digits.erase(digits.find('-'), 1);
        std::vector<std::pair<const char*, std::string>> rows;
        for (const char* form : forms) rows.emplace_back(form, house);
        for (const char* form : districtForms) rows.emplace_back(form, district);
        for (const char* form : chomeForms) rows.emplace_back(form, chome);
        for (const char* form : banchiForms) rows.emplace_back(form, banchi);
        for (const auto& [form, expect] : rows) {
            std::string text = form;
            auto put = [&](const std::string& key, const std::string& value) {
                for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                    text.replace(at, key.size(), value);
            };
            put("{W}", h.ward);
            put("{N}", h.name);
            put("{H}", h.hiragana);
            put("{K}", h.katakana);
            put("{h}", h.halfKana);
            put("{c}", std::to_string(h.chome));
            put("{b}", std::to_string(h.banchi));
            put("{g}", std::to_string(h.go));
            put("{C}", zen(std::to_string(h.chome)));
            put("{B}", zen(std::to_string(h.banchi)));
            put("{G}", zen(std::to_string(h.go)));
            put("{P}", postcode);
            put("{p}", digits);
            put("{Z}", zen(postcode.substr(0, 3)) + "－" + zen(postcode.substr(4)));
            put("{z}", zen(digits));
            out.push_back({text, expect, district});
        }
    }
    return out;
}

}  // namespace typed_forms
