// The address text search on the sample search data folder: one table of typed texts (blanks,
// readings, names with banchi and go, chome, numbered prefixes, several words) and the names of
// the list each gives, and the exact-name search of the by-name lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../list/list_fixture.h"
#include "nlist.h"
#include "normalise.h"
#include "typed_forms.h"

namespace {

struct Query {
    const char* text;
    int count;
    std::vector<std::string> names;  // the first names of the list
};

TEST(AddressTextSearch, QueryTable) {
    SampleListFolder folder;
    const std::string maru1 = "東京都千代田区丸の内１丁目";
    const Query queries[] = {
        // Blanks only: the 47 prefectures.
        {"", 47, {"北海道", "青森県"}},
        {"   ", 47, {"北海道", "青森県"}},
        // A written name, a reading in hiragana and in half-width kana.
        {"丸の内", 1, {"東京都千代田区丸の内"}},
        {"まるのうち", 1, {"東京都千代田区丸の内"}},
        {"ﾏﾙﾉｳﾁ", 1, {"東京都千代田区丸の内"}},
        // Several words: every place holding all of them.
        {"千代田区 丸の内", 1, {"東京都千代田区丸の内"}},
        {"中央区", 5, {"北海道札幌市中央区", "東京都中央区", "大阪府大阪市中央区"}},
        // A name followed by banchi and go, written in several ways.
        {"丸の内1-9-1", 1, {maru1 + "９番地１号"}},
        {"丸の内１－９－１", 1, {maru1 + "９番地１号"}},
        {"丸の内1丁目9-1", 1, {maru1 + "９番地１号"}},
        {"丸の内1丁目9番地1号", 1, {maru1 + "９番地１号"}},
        {"まるのうち1ちようめ9-1", 1, {maru1 + "９番地１号"}},
        {"西新宿2-8-1", 1, {"東京都新宿区西新宿２丁目８番地１号"}},
        {"東京都千代田区丸の内１丁目９番地１号", 1, {maru1 + "９番地１号"}},
        // A banchi without go.
        {"丸の内1丁目9", 1, {maru1 + "９番地"}},
        // Chome: after a prefix ending in a digit, numbers are read only after a separator; the
        // chome found (丸の内１) is not the 19 the text gives, so the district it names answers.
        {"丸の内19-1", 1, {"東京都千代田区丸の内"}},
        // A banchi that does not exist: the places of the prefix without numbers.
        {"丸の内1丁目99-1", 1, {maru1}},
        // A numbered prefix of the reading and of the name.
        {"丸の内2", 1, {"東京都千代田区丸の内２丁目"}},
        {"ﾏﾙﾉｳﾁ2", 1, {"東京都千代田区丸の内２丁目"}},
        // A district divided into chome, without a reading record of its own.
        {"霞が関", 1, {"東京都千代田区霞が関"}},
        // Nothing known.
        {"xyz", -1, {}},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.text);
        EXPECT_EQ(CreateBarStrSearchAddrList(Sj(q.text).c_str()), q.count);
        // A search that fails leaves the family without a list, also after a list was made.
        EXPECT_EQ(GetBarStrSearchCount(), q.count < 0 ? -1 : q.count);
        const std::vector<std::string> names = StrNames(true);
        ASSERT_GE(names.size(), q.names.size());
        for (std::size_t i = 0; i < q.names.size(); ++i) EXPECT_EQ(names[i], q.names[i]);
    }
}

// The lists of a text through the three entry points that search a typed address: the Str and
// BarStr families and the plain API's main list. The count of each, then the names of each.
struct EntryLists {
    int str = 0, bar = 0, plain = 0;
    std::vector<std::string> strNames, barNames, plainNames;
    bool operator==(const EntryLists&) const = default;
};

EntryLists SearchEverywhere(const std::string& utf8) {
    const std::string text = Sj(utf8.c_str());
    EntryLists out;
    out.str = CreateStrSearchAddrList(text.c_str());
    out.strNames = StrNames();
    out.bar = CreateBarStrSearchAddrList(text.c_str());
    out.barNames = StrNames(true);
    char buffer[1024];
    text.copy(buffer, sizeof buffer - 1);
    buffer[std::min(text.size(), sizeof buffer - 1)] = 0;
    out.plain = SearchPlaceName(buffer);
    for (int i = 0; i < GetPlaceNameListCount(); ++i) {
        char name[1024];
        out.plainNames.push_back(GetPlaceNameList(i, name) == 1 ? Utf8(name) : "<none>");
    }
    return out;
}

// Every entry point that answers a typed address: the three lists, then JustifyPlaceName and
// IsPlaceNameOK of the same text, in the order a client calls them.
struct Answers {
    EntryLists lists;
    int justify = 0, ok = 0;
    std::string justified, okName;
};

Answers AnswersEverywhere(const std::string& utf8) {
    Answers a;
    a.lists = SearchEverywhere(utf8);
    char buffer[1024];
    const std::string text = Sj(utf8.c_str());
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    a.justify = JustifyPlaceName(buffer);
    a.justified = Utf8(buffer);
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    a.ok = IsPlaceNameOK(buffer);
    a.okName = Utf8(buffer);
    return a;
}

// Every entry point answers the one place `expect` (a full name), or nothing when it is empty:
// the lists hold it alone, JustifyPlaceName and IsPlaceNameOK return 1 and rewrite the text to
// it (or return 0 and leave the text as it was). Returns the answers.
Answers ExpectEverywhere(const std::string& text, const std::string& expect) {
    SCOPED_TRACE(text);
    const Answers a = AnswersEverywhere(text);
    if (expect.empty()) {
        EXPECT_LE(a.lists.str, 0);
        EXPECT_LE(a.lists.bar, 0);
        EXPECT_EQ(a.lists.plain, 0);
        EXPECT_TRUE(a.lists.strNames.empty() && a.lists.barNames.empty() &&
                    a.lists.plainNames.empty());
        EXPECT_EQ(a.justify, 0);
        EXPECT_EQ(a.justified, text);
        EXPECT_EQ(a.ok, 0);
        EXPECT_EQ(a.okName, text);
        return a;
    }
    const std::vector<std::string> one{expect};
    EXPECT_EQ(a.lists.str, 1);
    EXPECT_EQ(a.lists.strNames, one);
    EXPECT_EQ(a.lists.bar, 1);
    EXPECT_EQ(a.lists.barNames, one);
    EXPECT_EQ(a.lists.plain, 1);
    EXPECT_EQ(a.lists.plainNames, one);
    EXPECT_EQ(a.justify, 1);
    EXPECT_EQ(a.justified, expect);
    EXPECT_EQ(a.ok, 1);
    EXPECT_EQ(a.okName, expect);
    return a;
}

// The ways people write an address: widths, kana, blanks of either width between any words and
// around dashes, 丁目, 番, 番地 and 号 after a name or its reading, the dashes of the separator
// table, a postal code in front and the numbers typed before the name. Every form finds the
// house, or the level above it that it names, and nothing outside the place it names.
TEST(AddressTextSearch, TheWaysPeopleWriteAnAddress) {
    SampleListFolder folder;
    for (const typed_forms::Row& row : typed_forms::Rows()) {
        const EntryLists lists = ExpectEverywhere(row.text, row.expect).lists;
        // Whatever a form finds lies under the place that its words name.
        for (const auto* names : {&lists.strNames, &lists.barNames, &lists.plainNames})
            for (const std::string& name : *names)
                EXPECT_TRUE(name.starts_with(row.district)) << row.text << ": " << name;
    }
    // Words that are no place still find nothing, and the list is empty.
    EXPECT_EQ(CreateBarStrSearchAddrList(Sj("xyz　1-2").c_str()), 0);
    EXPECT_EQ(GetBarStrSearchCount(), 0);
    // Words of a place without numbers are still the places that hold them all.
    EXPECT_EQ(CreateBarStrSearchAddrList(Sj("千代田区　丸の内").c_str()), 1);
    EXPECT_EQ(StrNames(true), std::vector<std::string>{"東京都千代田区丸の内"});
    EXPECT_EQ(CreateBarStrSearchAddrList(Sj("丸の内 1丁目").c_str()), 1);
    EXPECT_EQ(StrNames(true), std::vector<std::string>{"東京都千代田区丸の内１丁目"});
}

// Every house of the sample with its numbers typed before its name (with or without a blank,
// with dashes, "の", counters or blanks between them) and with a floor, room or building after
// the address: each entry point answers the house, or the banchi or chome the numbers reach,
// and nothing else.
TEST(AddressTextSearch, EveryHouseWithItsNumbersFirstOrAWordAfterIt) {
    SampleListFolder folder;
    struct House {
        const char* ward;
        const char* name;
        const char* hiragana;
        int chome, banchi, go;  // 0: none
        const char* place;      // the full name of the place the numbers belong to
    };
    const House houses[] = {
        {"千代田区", "丸の内", "まるのうち", 1, 9, 1, "東京都千代田区丸の内"},
        {"千代田区", "丸の内", "まるのうち", 2, 7, 2, "東京都千代田区丸の内"},
        {"千代田区", "丸の内", "まるのうち", 3, 5, 1, "東京都千代田区丸の内"},
        {"千代田区", "大手町", "おおてまち", 1, 1, 2, "東京都千代田区大手町"},
        {"千代田区", "霞が関", "かすみがせき", 2, 2, 1, "東京都千代田区霞が関"},
        {"千代田区", "霞が関", "かすみがせき", 3, 1, 1, "東京都千代田区霞が関"},
        {"千代田区", "永田町", "ながたちょう", 1, 7, 1, "東京都千代田区永田町"},
        {"千代田区", "永田町", "ながたちょう", 2, 3, 1, "東京都千代田区永田町"},
        {"中央区", "銀座", "ぎんざ", 4, 6, 16, "東京都中央区銀座"},
        {"新宿区", "西新宿", "にししんじゅく", 2, 8, 1, "東京都新宿区西新宿"},
        {"八王子市", "元本郷町", "もとほんごうちょう", 3, 24, 1, "東京都八王子市元本郷町"},
        {"横浜市西区", "みなとみらい", "みなとみらい", 2, 2, 1, "神奈川県横浜市西区みなとみらい"},
        {"横浜市中区", "本町", "ほんちょう", 6, 50, 10, "神奈川県横浜市中区本町"},
        {"千代田区", "千代田", "ちよだ", 0, 1, 1, "東京都千代田区千代田"},
        {"立川市", "泉町", "いずみちょう", 0, 1156, 9, "東京都立川市泉町"},
        {"横浜市中区", "日本大通", "にほんおおどおり", 0, 1, 0, "神奈川県横浜市中区日本大通"},
        {"大阪市中央区", "大阪城", "おおさかじょう", 0, 1, 1, "大阪府大阪市中央区大阪城"},
    };
    auto zen = [](int n) { return Utf8(qmsrch::NumHanToZen(std::to_string(n)).c_str()); };
    // Where the numbers {n} stand: before the name, and the words typed after an address.
    const char* const placements[] = {
        "{n} {N}",       "{n}　{N}",      "{n}{N}",        "{n} {W}{N}",    "{n}{W}{N}",
        "{n} {W} {N}",   "{n} {H}",       "{n}{H}",        "{n} {N} 3階",   "{n} {N} 3F",
        "{n} {N} 2号館", "{n} {N} ビル",  "{n}{N} 3階",    "{n}{N}ビル",    "{n} {W}{N} 10階",
        "{N} {n} 3階",   "{N}{n} 3F",     "{N}{n} 2号館",  "{N}{n}　ビル",  "{N}{n} 101号室",
    };
    for (const House& h : houses) {
        const std::string c = std::to_string(h.chome), b = std::to_string(h.banchi),
                          g = std::to_string(h.go);
        const std::string chomeName = std::string(h.place) + (h.chome ? zen(h.chome) + "丁目" : "");
        const std::string banchiName = chomeName + zen(h.banchi) + "番地";
        const std::string house = h.go ? banchiName + zen(h.go) + "号" : banchiName;
        // The numbers in the ways they are typed, and what each reaches.
        std::vector<std::pair<std::string, std::string>> numbers;
        if (h.chome && h.go) {
            numbers = {{c + "-" + b + "-" + g, house},
                       {zen(h.chome) + "－" + zen(h.banchi) + "－" + zen(h.go), house},
                       {c + "の" + b + "の" + g, house},
                       {c + "丁目" + b + "番地" + g + "号", house},
                       {c + "丁目" + b + "番" + g + "号", house},
                       {c + "丁目" + b + "-" + g, house},
                       {c + " " + b + " " + g, house},
                       {c + "-" + b, banchiName},
                       {c + "丁目" + b + "番地", banchiName},
                       {c + "丁目", chomeName},
                       {c, chomeName}};
        } else if (h.go) {
            numbers = {{b + "-" + g, house},          {zen(h.banchi) + "－" + zen(h.go), house},
                       {b + "の" + g, house},         {b + "番地" + g + "号", house},
                       {b + "番" + g + "号", house},   {b + " " + g, house},
                       {b, banchiName},               {b + "番地", banchiName}};
        } else {
            numbers = {{b, banchiName}, {zen(h.banchi), banchiName}, {b + "番地", banchiName}};
        }
        auto form = [&](std::string text, const std::string& n) {
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"{n}", n},
                                             {"{W}", h.ward},
                                             {"{N}", h.name},
                                             {"{H}", h.hiragana}})
                for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                    text.replace(at, key.size(), value);
            return text;
        };
        // Every way of typing the numbers, before the name with and without a blank.
        for (const auto& [n, expect] : numbers)
            for (const char* placement : {"{n} {N}", "{n}{N}"}) ExpectEverywhere(form(placement, n), expect);
        // Every placement with the numbers in dashes.
        for (const char* placement : placements)
            ExpectEverywhere(form(placement, numbers.front().first), house);
    }
}

// Texts that answered a place the text does not name: every entry point now answers the place
// whose names the text gives, with the numbers the text gives for it, or what the name words
// alone name, or nothing.
TEST(AddressTextSearch, EveryEntryIsAPlaceTheTextNames) {
    SampleListFolder folder;
    const std::string maru = "東京都千代田区丸の内", kasumi = "東京都千代田区霞が関";
    const std::pair<const char*, std::string> rows[] = {
        // Numbers first, then the name, then a floor or building: the floor is no chome.
        {"1丁目 丸の内 3階", maru + "１丁目"},
        {"2丁目 丸の内 3階", maru + "２丁目"},
        {"2-7-2 丸の内 3階", maru + "２丁目７番地２号"},
        {"1-9-1 丸の内 3F", maru + "１丁目９番地１号"},
        {"1-1 霞が関 3F", kasumi + "１丁目１番地"},
        {"3-1-1 霞が関 2号館", kasumi + "３丁目１番地１号"},
        {"1-1 大阪城 3階", "大阪府大阪市中央区大阪城１番地１号"},
        {"丸の内 1-9-1 3階", maru + "１丁目９番地１号"},
        {"大阪城1番地 2号館", "大阪府大阪市中央区大阪城１番地"},
        {"丸の内3階", maru},
        {"丸の内 3階", maru},
        {"西新宿2-8-1 第一本庁舎 45階", "東京都新宿区西新宿２丁目８番地１号"},
        // Numbers with a counter glued before the name: the chome of that name only.
        {"3丁目霞が関", kasumi + "３丁目"},
        {"3丁目 霞が関", kasumi + "３丁目"},
        {"1丁目永田町", "東京都千代田区永田町１丁目"},
        {"１丁目 ７番地1永田町", "東京都千代田区永田町１丁目７番地１号"},
        {"〒100-0013 3丁目霞が関", kasumi + "３丁目"},
        // Kanji numerals are no address numbers: the named place without them, never 三重県.
        {"三丁目 霞が関", kasumi},
        {"三丁目霞が関", kasumi},
        {"三丁目1-1 霞が関", kasumi},
        {"霞が関三丁目", kasumi},
        {"三 霞が関", ""},
        // A number word is the house number of the name, never searched inside other names.
        {"千代田 1-1", "東京都千代田区千代田１番地１号"},
        {"1-1 千代田", "東京都千代田区千代田１番地１号"},
        {"千代田区 千代田 1", "東京都千代田区千代田１番地"},
        {"千代田1-1", "東京都千代田区千代田１番地１号"},
        // Numbers glued before the name, or joined by "の", with a building after.
        {"6-50本町", "神奈川県横浜市中区本町６丁目５０番地"},
        {"２ ７ ２丸の内", maru + "２丁目７番地２号"},
        {"4の6 16 銀座", "東京都中央区銀座４丁目６番地１６号"},
        {"4丁目6-16 銀座 ビル", "東京都中央区銀座４丁目６番地１６号"},
        // A chome the text does not give is no answer: the place it names.
        {"丸の内19-1", maru},
        // "の" between numbers typed first, with blanks after or around it, joins them.
        {"1の 1 銀座", "東京都中央区銀座"},
        {"4の 6の 16 銀座", "東京都中央区銀座４丁目６番地１６号"},
        {"1 の 9 の 1 丸の内", maru + "１丁目９番地１号"},
        {"1ノ 9ノ 1 丸の内", maru + "１丁目９番地１号"},
        {"1 ﾉ 9 ﾉ 1 ﾏﾙﾉｳﾁ", maru + "１丁目９番地１号"},
        {"中央区 4の 6の 16 銀座", "東京都中央区銀座４丁目６番地１６号"},
        // A word with a digit that is no place name (a building, a floor) is no part of the
        // address, nor are its numbers.
        {"丸の内 第2ビル 1-9-1", maru + "１丁目９番地１号"},
        {"丸の内 B1 1-9-1", maru + "１丁目９番地１号"},
        {"丸の内 ○○ビル2 1-9-1", maru + "１丁目９番地１号"},
        {"丸の内 B1", maru},
        {"丸の内ビル2", maru},
        {"大手町ビル2", "東京都千代田区大手町"},
        {"霞が関ビル2", kasumi},
        // Numbers typed before a name that has numbers of its own, and telephone numbers.
        {"03-1 千代田1-1", "東京都千代田区千代田１番地１号"},
        {"03-1234-5678 千代田1-1", "東京都千代田区千代田１番地１号"},
        {"03-1234-5678 大阪城1-1", "大阪府大阪市中央区大阪城１番地１号"},
        {"1234 丸の内1-9-1", maru + "１丁目９番地１号"},
        {"0332121111 丸の内1-9-1", maru + "１丁目９番地１号"},
        // Counters apart from their numbers, numbers between the ward and the district.
        {"丸の内 1 丁目 9 番 1 号", maru + "１丁目９番地１号"},
        {"2 丁目 7 番地 2 号 丸の内", maru + "２丁目７番地２号"},
        {"新宿区 2-8-1 西新宿", "東京都新宿区西新宿２丁目８番地１号"},
        {"中央区 4-6-16 銀座", "東京都中央区銀座４丁目６番地１６号"},
        // A postcode with its dash glued to the chome number; 丁 for 丁目.
        {"１００ー０００５1　まるのうち", maru + "１丁目"},
        {"100−0004１　千代田区大手町", "東京都千代田区大手町１丁目"},
        {"丸の内1丁9-1", maru + "１丁目９番地１号"},
    };
    for (const auto& [text, expect] : rows) ExpectEverywhere(text, expect);
    // Several places of one name: every entry point answers each, IsPlaceNameOK none.
    const Answers wards = AnswersEverywhere("中央区");
    EXPECT_EQ(wards.lists.str, 5);
    EXPECT_EQ(wards.lists.barNames, wards.lists.strNames);
    EXPECT_EQ(wards.lists.plainNames, wards.lists.strNames);
    EXPECT_EQ(wards.justified, "北海道札幌市中央区");
    EXPECT_EQ(wards.ok, 0);
}

// A postal code in front of an address is no place name, and numbers typed before the name are
// the numbers of that name: each text finds, through every entry point, what the address
// written without the postal code, or with its numbers after the name, finds there.
TEST(AddressTextSearch, APostcodeOrNumbersInFrontFindWhatTheAddressFinds) {
    SampleListFolder folder;
    struct Row {
        const char* text;
        const char* alone;
        const char* house;
    };
    const Row rows[] = {
        {"160-0023 西新宿2-8-1", "西新宿2-8-1", "東京都新宿区西新宿２丁目８番地１号"},
        {"160-0023　東京都新宿区西新宿2-8-1", "東京都新宿区西新宿2-8-1",
         "東京都新宿区西新宿２丁目８番地１号"},
        {"160-0023東京都新宿区西新宿2-8-1", "東京都新宿区西新宿2-8-1",
         "東京都新宿区西新宿２丁目８番地１号"},
        {"〒160-0023 西新宿2-8-1", "西新宿2-8-1", "東京都新宿区西新宿２丁目８番地１号"},
        {"〒１６０００２３西新宿２－８－１", "西新宿２－８－１",
         "東京都新宿区西新宿２丁目８番地１号"},
        {"100-0013 霞が関3-1-1", "霞が関3-1-1", "東京都千代田区霞が関３丁目１番地１号"},
        {"〒100-0013　霞が関３丁目１番１号", "霞が関３丁目１番１号",
         "東京都千代田区霞が関３丁目１番地１号"},
        {"3-1-1 霞が関", "霞が関3-1-1", "東京都千代田区霞が関３丁目１番地１号"},
        {"1-1-2 大手町", "大手町1-1-2", "東京都千代田区大手町１丁目１番地２号"},
        {"1-9-1 大手町", "大手町1-9-1", "東京都千代田区大手町１丁目９番地１号"},
        {"1-1 霞が関", "霞が関1-1", "東京都千代田区霞が関１丁目１番地"},
        {"100-0005 1丁目 丸の内", "丸の内1丁目", "東京都千代田区丸の内１丁目"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const EntryLists alone = SearchEverywhere(row.alone);
        ASSERT_GE(alone.str, 1);
        EXPECT_EQ(alone.barNames.front(), row.house);
        EXPECT_EQ(SearchEverywhere(row.text), alone);
    }
    // A text of digits, dashes and blanks alone names no place: nothing is found, in any form,
    // also right after a list was made.
    for (const char* text : {"1", "1-1", "1 1", "１－１", "160-0023", "〒160-0023", "1600023",
                             "１６０－００２３　", "〒 160-0023 1-1", "123", "100-0005 1丁目",
                             "１丁目", "1丁目 9番地", "1ﾁﾖｳﾒ1-1", "3階", "三丁目", "〒"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(CreateBarStrSearchAddrList(Sj("丸の内").c_str()), 1);
        const EntryLists found = SearchEverywhere(text);
        EXPECT_LE(found.str, 0);
        EXPECT_LE(found.bar, 0);
        EXPECT_EQ(found.plain, 0);
        EXPECT_TRUE(found.strNames.empty() && found.barNames.empty() && found.plainNames.empty());
    }
    // Numbers typed right before the name find the house under it, or nothing.
    for (const auto& [text, place] : {std::pair{"3-1-1霞が関", "東京都千代田区霞が関"},
                                      {"1-1-2大手町", "東京都千代田区大手町"},
                                      {"100-00131-1霞が関", "東京都千代田区霞が関"}}) {
        SCOPED_TRACE(text);
        const EntryLists found = SearchEverywhere(text);
        for (const auto* names : {&found.strNames, &found.barNames, &found.plainNames})
            for (const std::string& name : *names) EXPECT_TRUE(name.starts_with(place)) << name;
    }
}

// A chome typed without the name of its district names no place: nothing is found, however
// many districts have such a chome. With the district's name, before or after it, that
// district's chome alone answers, and numbers after it resolve there.
TEST(AddressTextSearch, AChomeAnswersUnderTheDistrictItsTextNames) {
    SampleListFolder folder;
    for (const char* text : {"１丁目", "1ﾁﾖｳﾒ1-1", "１丁目9", "1丁目-9"}) {
        SCOPED_TRACE(text);
        EXPECT_LE(CreateBarStrSearchAddrList(Sj(text).c_str()), 0);
        EXPECT_TRUE(StrNames(true).empty());
    }
    ExpectEverywhere("１丁目 丸の内", "東京都千代田区丸の内１丁目");
    ExpectEverywhere("1ﾁﾖｳﾒ1-1 ﾏﾙﾉｳﾁ", "東京都千代田区丸の内１丁目１番地１号");
    ExpectEverywhere("ﾏﾙﾉｳﾁ 1ﾁﾖｳﾒ1-1", "東京都千代田区丸の内１丁目１番地１号");
    ExpectEverywhere("１丁目9 大手町", "東京都千代田区大手町１丁目９番地");
    ExpectEverywhere("大手町 1 9", "東京都千代田区大手町１丁目９番地");
}

TEST(AddressTextSearch, ExactNamesThroughTheByNameLookups) {
    SampleListFolder folder;
    char kana[1000];
    // A district, a block, a go entry: each found by its exact display name.
    EXPECT_EQ(GetPlaceKana(Sj("東京都千代田区大手町").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸｵｵﾃﾏﾁ");
    EXPECT_EQ(GetPlaceKana(Sj("東京都千代田区丸の内１丁目９番地１号").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ19ﾊﾞﾝﾁ1ｺﾞｳ");
    // A part of a name is not an exact name.
    EXPECT_EQ(GetPlaceKana(Sj("丸の内").c_str(), kana), 0);
    EXPECT_STREQ(kana, "");
    EXPECT_EQ(GetPlaceKana(Sj("東京都千代田区丸の内１丁目９９番地").c_str(), kana), 0);
}

}  // namespace

namespace {

// With the name cache, an exact name that begins with a prefecture's name is searched in that
// prefecture's section only; names of other prefectures are still found in theirs.
TEST(AddressTextSearch, ExactNamesInTheNameCache) {
    SampleListFolder folder;
    qmsrch::SetSearchMode(2);
    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("中央区").c_str()), 5);  // loads the cache
    char upper[1024];
    for (const char* name :
         {"東京都中央区", "大阪府大阪市中央区", "福岡県福岡市中央区", "北海道札幌市中央区"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(GetUpperPlaceName(Sj(name).c_str(), upper), 1);
    }
    EXPECT_EQ(Utf8(upper), "北海道");  // a ward of a designated city is a city-level place
    char kana[1000];
    ASSERT_EQ(GetPlaceKana(Sj("東京都千代田区丸の内１丁目９番地１号").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ19ﾊﾞﾝﾁ1ｺﾞｳ");
    // A name under another prefecture than the one it begins with is not there.
    EXPECT_EQ(GetPlaceKana(Sj("東京都大阪市中央区").c_str(), kana), 0);
    qmsrch::SetSearchMode(0);
}

}  // namespace
