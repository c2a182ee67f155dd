// The find library's exports over place files written by the data kit: the lists of each level,
// the blocks' records, the detail record, the position texts, failed queries and damaged files.
#include "ovfndctrl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/cp932_names.h"
#include "datakit/find_places.h"
#include "platform/text.h"

extern "C" void OVFndTestReset();

namespace {

namespace fs = std::filesystem;
using datakit::FindEntry;
using plat::Sjis;

std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::int16_t I16(const std::uint8_t* p) { return std::int16_t(U16(p)); }

std::string P(std::initializer_list<const char*> parts) {
    std::string path;
    for (const char* p : parts) path += "\\" + Sjis(p);
    return path.empty() ? "\\" : path;
}

// A list as the library hands it out.
struct Listed {
    int kind = 0;
    std::uint32_t detail = 0;
    std::vector<std::string> names, readings;
    std::vector<std::array<std::uint16_t, 4>> positions;
};

// The list at a path, read from the block by its documented layout; false when the query fails.
bool List(const std::string& path, Listed* out, int all = 1) {
    void* block = reinterpret_cast<void*>(1);
    int kind = -1;
    if (!OVFndGetInfo(path.c_str(), &block, &kind, all)) {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(kind, 0);
        return false;
    }
    EXPECT_NE(block, nullptr);
    const auto* b = static_cast<const std::uint8_t*>(block);
    out->kind = kind;
    const std::uint32_t count = U32(b);
    const std::size_t header = kind == 3 ? 8 : 4, stride = kind == 3 ? 136 : 128;
    if (kind == 3) out->detail = U32(b + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto* r = reinterpret_cast<const char*>(b + header + i * stride);
        EXPECT_EQ(r[63], 0);
        EXPECT_EQ(r[127], 0);
        out->names.emplace_back(r);
        out->readings.emplace_back(r + 64);
        if (kind == 3) {
            const auto* u = b + header + i * stride + 128;
            out->positions.push_back({U16(u), U16(u + 2), U16(u + 4), U16(u + 6)});
        }
    }
    OVFndFreeInfo(block);
    return true;
}

std::vector<std::string> S(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(Sjis(n));
    return out;
}

class FindLibraryTest : public ::testing::Test {
protected:
    // Checks the library as a host finds it just after loading it, in a fresh process of this
    // binary: a data path once set cannot be taken back within a process. Call it before any
    // other call of the library in the test.
    static void OnFreshLoad(bool (*check)()) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(std::exit(check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ovfnd-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
    }
    void TearDown() override {
        OVFndTestReset();  // the directory a test set is not left to the next
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // 駅 > 神奈川県 (横浜市 > places; 川崎市 > places without details), 東京都 > 千代田区 > places;
    // 公園 > 表参道 (a name whose second byte is a backslash) > a place.
    static std::vector<FindEntry> Tree() {
        FindEntry yokohama = datakit::findPlace(Sjis("横浜駅"), Sjis("ﾖｺﾊﾏｴｷ"), datakit::findPosition(139.6222, 35.4658));
        yokohama.postalHigh = 220;
        yokohama.postalLow = 11;
        yokohama.areaCode = 45;
        yokohama.exchange = 123;
        yokohama.subscriber = 4567;
        yokohama.address = Sjis("横浜市西区高島二丁目");
        FindEntry kannai = datakit::findPlace(Sjis("関内駅"), Sjis("ｶﾝﾅｲｴｷ"), datakit::findPosition(139.6366, 35.4440));
        kannai.postalHigh = 231;
        FindEntry tokyo = datakit::findPlace(Sjis("東京駅"), Sjis("ﾄｳｷｮｳｴｷ"), datakit::findPosition(139.7671, 35.6812));
        tokyo.areaCode = 3;
        tokyo.exchange = 1234;
        tokyo.subscriber = 5678;
        return {
            datakit::findLevel(Sjis("駅"), Sjis("ｴｷ"), {
                datakit::findLevel(Sjis("神奈川県"), Sjis("ｶﾅｶﾞﾜｹﾝ"), {
                    datakit::findLevel(Sjis("横浜市"), Sjis("ﾖｺﾊﾏｼ"), {kannai, yokohama}),
                    datakit::findLevel(Sjis("川崎市"), Sjis("ｶﾜｻｷｼ"), {
                        datakit::findPlace(Sjis("川崎駅"), Sjis("ｶﾜｻｷｴｷ"), datakit::findPosition(139.6970, 35.5313)),
                    }),
                }),
                datakit::findLevel(Sjis("東京都"), Sjis("ﾄｳｷｮｳﾄ"), {
                    datakit::findLevel(Sjis("千代田区"), Sjis("ﾁﾖﾀﾞｸ"), {tokyo}),
                }),
                datakit::findLevel(Sjis("愛知県"), Sjis("ｱｲﾁｹﾝ")),
            }),
            datakit::findLevel(Sjis("公園"), Sjis("ｺｳｴﾝ"), {
                datakit::findLevel(Sjis("表参道"), Sjis("ｵﾓﾃｻﾝﾄﾞｳ"), {
                    datakit::findPlace(Sjis("ソニー通り"), Sjis("ｿﾆｰﾄﾞｵﾘ"), datakit::findPosition(139.71, 35.66)),
                }),
            }),
        };
    }
    void WriteTree() { datakit::writeFindPlaceFile(dir.string(), Tree()); }

    fs::path dir;
};

TEST_F(FindLibraryTest, ListsEachLevelFromGenresToPlaces) {
    WriteTree();
    ASSERT_EQ(OVFndSetPath(dir.c_str()), 1);
    Listed genres, areas, cities, places;
    ASSERT_TRUE(List("\\", &genres));
    EXPECT_EQ(genres.kind, 1);
    EXPECT_EQ(genres.names, S({"駅", "公園"}));
    EXPECT_EQ(genres.readings, S({"ｴｷ", "ｺｳｴﾝ"}));
    ASSERT_TRUE(List(P({"駅"}), &areas));
    EXPECT_EQ(areas.kind, 1);
    EXPECT_EQ(areas.names, S({"神奈川県", "東京都", "愛知県"}));
    ASSERT_TRUE(List(P({"駅", "神奈川県"}), &cities));
    EXPECT_EQ(cities.names, S({"横浜市", "川崎市"}));
    ASSERT_TRUE(List(P({"駅", "神奈川県", "横浜市"}), &places));
    EXPECT_EQ(places.kind, 3);
    EXPECT_EQ(places.detail, 1u);
    EXPECT_EQ(places.names, S({"関内駅", "横浜駅"}));
    EXPECT_EQ(places.readings, S({"ｶﾝﾅｲｴｷ", "ﾖｺﾊﾏｴｷ"}));
    ASSERT_EQ(places.positions.size(), 2u);
    EXPECT_EQ(places.positions[1], datakit::findPosition(139.6222, 35.4658));
    // A level without entries lists nothing, successfully.
    Listed empty;
    ASSERT_TRUE(List(P({"駅", "愛知県"}), &empty));
    EXPECT_EQ(empty.kind, 1);
    EXPECT_TRUE(empty.names.empty());
    // Places none of which has a detail say so.
    Listed kawasaki;
    ASSERT_TRUE(List(P({"駅", "神奈川県", "川崎市"}), &kawasaki));
    EXPECT_EQ(kawasaki.kind, 3);
    EXPECT_EQ(kawasaki.detail, 0u);
}

TEST_F(FindLibraryTest, ReadingsCarryTheKanaInitialWhateverTheAllFlag) {
    // The caller narrows the list by the reading's first byte: with the "か行" row's letters
    // "ｶｷｸｹｺ" the ka reading stays and the others go; the flag leaves the list whole.
    WriteTree();
    ASSERT_EQ(OVFndSetPath(dir.c_str()), 1);
    Listed all, row;
    ASSERT_TRUE(List(P({"駅"}), &all, 1));
    ASSERT_TRUE(List(P({"駅"}), &row, 0));
    EXPECT_EQ(all.names, row.names);
    EXPECT_EQ(all.readings, row.readings);
    const std::string ka = Sjis("ｶｷｸｹｺ");
    std::vector<std::string> kaRow;
    for (std::size_t i = 0; i < row.names.size(); ++i)
        if (ka.find(row.readings[i][0]) != std::string::npos) kaRow.push_back(row.names[i]);
    EXPECT_EQ(kaRow, S({"神奈川県"}));
    EXPECT_EQ(static_cast<unsigned char>(all.readings[2][0]), 0xB1);  // ｱ of ｱｲﾁｹﾝ
}

TEST_F(FindLibraryTest, DetailRecordOfAPlace) {
    WriteTree();
    ASSERT_EQ(OVFndSetPath(dir.c_str()), 1);
    struct Case {
        std::string path;
        std::int16_t values[5];
        const char* address;
    } cases[] = {
        {P({"駅", "神奈川県", "横浜市", "横浜駅"}), {220, 11, 45, 123, 4567}, "横浜市西区高島二丁目"},
        {P({"駅", "神奈川県", "横浜市", "関内駅"}), {231, 0, 0, 0, 0}, ""},
        {P({"駅", "東京都", "千代田区", "東京駅"}), {0, 0, 3, 1234, 5678}, ""},
        {P({"駅", "神奈川県", "川崎市", "川崎駅"}), {0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        void* record = nullptr;
        ASSERT_EQ(OVFndGetDetail(c.path.c_str(), &record), 1) << c.address;
        ASSERT_NE(record, nullptr);
        const auto* r = static_cast<const std::uint8_t*>(record);
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(I16(r + 2 * k), c.values[k]) << k;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 10)), Sjis(c.address));
        EXPECT_EQ(r[kOvFndDetailRecordBytes - 1], 0);
        OVFndFreeInfo(record);
    }
}

TEST_F(FindLibraryTest, FailedQueriesHandOutNothing) {
    void* block = reinterpret_cast<void*>(1);
    int kind = 7;
    // No data directory yet: the library as a host finds it when it has just loaded it.
    OnFreshLoad([] {
        void* b = reinterpret_cast<void*>(1);
        int k = 7;
        return OVFndGetInfo("\\", &b, &k, 1) == 0 && b == nullptr && k == 0;
    });
    WriteTree();
    ASSERT_EQ(OVFndSetPath(dir.c_str()), 1);
    Listed l;
    for (const std::string& path : {P({"駐車場"}), P({"駅", "神奈川県", "横浜市", "横浜駅"}), std::string(""),
                                    std::string("\\\\"), Sjis("駅"), P({"駅"}) + "\\", P({"駅"}) + "\\\\" + Sjis("東京都"),
                                    P({"駅", "横浜市"})})
        EXPECT_FALSE(List(path, &l)) << path;
    void* record = reinterpret_cast<void*>(1);
    for (const std::string& path : {P({"駅", "神奈川県", "横浜市"}), P({"駅", "神奈川県", "横浜市", "東京駅"}),
                                    std::string("\\"), P({"駅", "神奈川県", "川崎市", "川崎駅"}) + "\\"}) {
        EXPECT_EQ(OVFndGetDetail(path.c_str(), &record), 0) << path;
        EXPECT_EQ(record, nullptr);
    }
    EXPECT_EQ(OVFndGetInfo(nullptr, &block, &kind, 1), 0);
    EXPECT_EQ(OVFndGetInfo("\\", nullptr, &kind, 1), 0);
    EXPECT_EQ(OVFndGetInfo("\\", &block, nullptr, 1), 0);
    EXPECT_EQ(OVFndGetDetail(nullptr, &record), 0);
    EXPECT_EQ(OVFndGetDetail("\\", nullptr), 0);
    OVFndFreeInfo(nullptr);
    // The good queries still work after the failed ones.
    EXPECT_TRUE(List(P({"駅"}), &l));
}

TEST_F(FindLibraryTest, NamesWithABackslashByteAreFound) {
    // 表 is 0x95 0x5C and ソ 0x83 0x5C: the second byte is no separator.
    WriteTree();
    ASSERT_EQ(OVFndSetPath(dir.c_str()), 1);
    ASSERT_EQ(Sjis("表").back(), '\\');
    Listed l;
    ASSERT_TRUE(List(P({"公園"}), &l));
    EXPECT_EQ(l.names, S({"表参道"}));
    ASSERT_TRUE(List(P({"公園", "表参道"}), &l));
    EXPECT_EQ(l.names, S({"表参道", "ソニー通り"}));
    void* record = nullptr;
    EXPECT_EQ(OVFndGetDetail(P({"公園", "表参道", "ソニー通り"}).c_str(), &record), 1);
    OVFndFreeInfo(record);
}

TEST_F(FindLibraryTest, LongTextsAreCutBetweenCharacters) {
    std::string kanji, address;
    for (int i = 0; i < 40; ++i) kanji += Sjis("駅");
    for (int i = 0; i < 200; ++i) address += Sjis("町");
    FindEntry place = datakit::findPlace("a" + kanji, "b" + kanji, {});
    place.address = "c" + address;
    datakit::writeFindPlaceFile(dir.string(), {datakit::findLevel(kanji, "x" + kanji, {place})});
    ASSERT_EQ(OVFndSetPath(dir.c_str()), 1);
    Listed genres, places;
    ASSERT_TRUE(List("\\", &genres));
    ASSERT_EQ(genres.names.size(), 1u);
    EXPECT_EQ(genres.names[0], kanji.substr(0, 62));       // 31 characters, not 31.5
    EXPECT_EQ(genres.readings[0], "x" + kanji.substr(0, 62));  // 63 bytes
    // The cut names are the names the paths use.
    ASSERT_TRUE(List("\\" + genres.names[0], &places));
    ASSERT_EQ(places.names.size(), 1u);
    EXPECT_EQ(places.names[0], "a" + kanji.substr(0, 62));
    void* record = nullptr;
    ASSERT_EQ(OVFndGetDetail(("\\" + genres.names[0] + "\\" + places.names[0]).c_str(), &record), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(record) + 10), "c" + address.substr(0, 254));
    OVFndFreeInfo(record);
}

TEST_F(FindLibraryTest, PositionTexts) {
    char x[kOvFndBearingBytes], y[kOvFndBearingBytes];
    // 139 deg 46' 01.56" E, 35 deg 40' 52.32" N.
    EXPECT_EQ(OVFndChangeBearing(139 * 60 + 46, 156, 35 * 60 + 40, 5232, x, y), 1);
    EXPECT_STREQ(x, "E139.460156");
    EXPECT_STREQ(y, "N35.405232");
    EXPECT_EQ(OVFndChangeBearing(359 * 60 + 59, 5999, 89 * 60 + 59, 0, x, y), 1);
    EXPECT_STREQ(x, "E359.595999");
    EXPECT_STREQ(y, "N89.590000");
    const std::uint16_t bad[][4] = {{360 * 60, 0, 0, 0}, {0, 6000, 0, 0}, {0, 0, 90 * 60, 0}, {0, 0, 0, 6000}};
    for (const auto& b : bad) {
        EXPECT_EQ(OVFndChangeBearing(b[0], b[1], b[2], b[3], x, y), 0);
        EXPECT_STREQ(x, "");
        EXPECT_STREQ(y, "");
    }
    EXPECT_EQ(OVFndChangeBearing(0, 0, 0, 0, nullptr, y), 1);
    EXPECT_STREQ(y, "N0.000000");
}

TEST_F(FindLibraryTest, DataPathIsKeptWholeOrNotAtAll) {
    OnFreshLoad([] {
        char fresh[kOvFndPathBytes];
        std::memset(fresh, 'x', sizeof fresh);
        return OVFndGetPath(fresh) == 0 && fresh[0] == 0;
    });
    char path[kOvFndPathBytes];
    // A folder without a place file is kept all the same.
    EXPECT_EQ(OVFndSetPath(dir.c_str()), 0);
    EXPECT_EQ(OVFndGetPath(path), 1);
    EXPECT_EQ(std::string(path), dir.string());
    // A folder of exactly the bytes the library keeps is kept as it is; one character more, ASCII
    // or double-byte, names a folder no kept text could name: the library keeps no directory, and
    // hands out none that would name another folder.
    const std::string full = "/" + std::string(kOvFndPathBytes - 2, 'a');
    for (const std::string& more : {std::string("b"), Sjis("表"), Sjis("長長長")}) {
        SCOPED_TRACE(more);
        OVFndSetPath(full.c_str());
        ASSERT_EQ(OVFndGetPath(path), 1);
        EXPECT_EQ(std::string(path), full);
        EXPECT_EQ(OVFndSetPath((full + more).c_str()), 0);
        EXPECT_EQ(OVFndGetPath(path), 0);
        EXPECT_STREQ(path, "");
    }
}

TEST_F(FindLibraryTest, DamagedFilesAreRefusedWhole) {
    const datakit::Bytes good = datakit::findPlaceFile(Tree());
    const std::size_t nodes = U32(good.data() + 8);
    const std::size_t area = 16 + 40 * nodes;
    // Node 1 is the genre 駅, node 2 神奈川県, node 3 横浜市, node 4 関内駅 (a place).
    auto at = [](std::size_t node, std::size_t field) { return 16 + 40 * node + field; };
    struct Damage {
        const char* what;
        std::function<void(datakit::Bytes&)> apply;
    } damages[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"version", [](auto& b) { b[4] = 2; }},
        {"no nodes", [](auto& b) { std::memset(&b[8], 0, 4); }},
        {"more nodes than the file holds", [](auto& b) { b[8] = 0xFF, b[9] = 0xFF, b[10] = 0xFF; }},
        {"text area larger than the file", [](auto& b) { b[12] += 1; }},
        {"a byte after the text area", [](auto& b) { b.push_back(0); }},
        {"truncated", [](auto& b) { b.pop_back(); }},
        {"just the header", [](auto& b) { b.resize(16); }},
        {"root of another kind", [&](auto& b) { b[at(0, 0)] = 1; }},
        {"a second root", [&](auto& b) { b[at(2, 0)] = 0; }},
        {"unknown kind", [&](auto& b) { b[at(2, 0)] = 2; }},
        {"parent after the node", [&](auto& b) { b[at(2, 4)] = 5; }},
        {"parent is the node", [&](auto& b) { b[at(2, 4)] = 2; }},
        {"parent is a place", [&](auto& b) { b[at(5, 4)] = 4; }},
        {"a list of two kinds", [&](auto& b) { b[at(4, 0)] = 1; }},
        {"a genre that is a place", [&](auto& b) { b[at(1, 0)] = 3; }},
        {"name outside the text area", [&](auto& b) { b[at(2, 8)] = 0xFF, b[at(2, 9)] = 0xFF; }},
        {"reading outside the text area", [&](auto& b) { b[at(3, 14)] = 1; }},
        {"address outside the text area", [&](auto& b) { b[at(4, 38)] = 1; }},
        {"last text without its NUL", [&](auto& b) { b.back() = 'z'; }},
    };
    (void)area;
    for (const Damage& d : damages) {
        datakit::Bytes bad = good;
        d.apply(bad);
        ASSERT_NE(bad, good) << d.what;
        datakit::writeFile((dir / "OVFIND.DAT").string(), bad);
        EXPECT_EQ(OVFndSetPath(dir.c_str()), 0) << d.what;
        Listed l;
        EXPECT_FALSE(List("\\", &l)) << d.what;
        // The good file is read again in the same process.
        datakit::writeFile((dir / "OVFIND.DAT").string(), good);
        EXPECT_EQ(OVFndSetPath(dir.c_str()), 1) << d.what;
        EXPECT_TRUE(List("\\", &l)) << d.what;
    }
    // A file above the size limit is not read at all.
    datakit::Bytes huge(kOvFndMaxFileBytes + 1, 0);
    std::copy(good.begin(), good.begin() + 16, huge.begin());
    datakit::writeFile((dir / "OVFIND.DAT").string(), huge);
    EXPECT_EQ(OVFndSetPath(dir.c_str()), 0);
}

// A data directory whose name ends in a character with second byte 0x5C, for each of the 50 such
// characters of the CP932 table: its place file is read, given with or without a trailing
// separator, and never the file beside the folder whose name is the folder's followed by the
// place file's ("一覧表OVFIND.DAT"), which a byte-wise test for the separator would read.
TEST_F(FindLibraryTest, FoldersEndingInASecondByte0x5CHoldTheirPlaceFile) {
    const std::vector<std::string> characters = datakit::cp932SecondByte5CCharacters();
    ASSERT_EQ(characters.size(), 50u);
    const std::vector<FindEntry> decoy = {datakit::findLevel(Sjis("別"), Sjis("ﾍﾞﾂ"))};
    for (const std::string& ch : characters) {
        const std::string name = Sjis("一覧") + ch;
        const std::string native = plat::Cp932ToUtf8(name).value();
        SCOPED_TRACE(native);
        const fs::path folder = dir / native;
        fs::create_directories(folder);
        datakit::writeFile((dir / (native + "OVFIND.DAT")).string(), datakit::findPlaceFile(decoy));
        const std::string path = dir.string() + "/" + name;
        // Without the place file, the one beside the folder is not taken for it.
        EXPECT_EQ(OVFndSetPath(path.c_str()), 0);
        Listed none;
        EXPECT_FALSE(List("\\", &none));
        datakit::writeFindPlaceFile(folder.string(), Tree());
        for (const std::string& given : {path, path + "\\", path + "/"}) {
            ASSERT_EQ(OVFndSetPath(given.c_str()), 1) << given.substr(dir.string().size());
            Listed genres;
            ASSERT_TRUE(List("\\", &genres));
            EXPECT_EQ(genres.names, S({"駅", "公園"}));
        }
    }
}

TEST_F(FindLibraryTest, AnEmptyDataDirectoryNamesNoFolder) {
    // The current folder holds a place file; an empty directory is not the current folder.
    WriteTree();
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    const int taken = OVFndSetPath("");
    Listed l;
    const bool listed = List("\\", &l);
    fs::current_path(here);
    EXPECT_EQ(taken, 0);
    EXPECT_FALSE(listed);
}

TEST_F(FindLibraryTest, FoundWithAnyCaseAndEitherSeparator) {
    datakit::writeFile((dir / "ovfind.dat").string(), datakit::findPlaceFile(Tree()));
    EXPECT_EQ(OVFndSetPath((dir.string() + "\\").c_str()), 1);
    Listed l;
    EXPECT_TRUE(List("\\", &l));
}

}  // namespace
