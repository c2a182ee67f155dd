#include "datakit/search_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "datakit/search_address_file.h"

namespace {

using datakit::AddrMeshPoint;
using datakit::ByteReader;
using datakit::Bytes;
using datakit::PlaceLevel;
using datakit::SearchData;

TEST(SearchFolder, SampleHoldsTheFortySevenPrefectures) {
    const SearchData& d = datakit::sampleSearchData();
    const auto prefs = d.level(PlaceLevel::Prefecture);
    ASSERT_EQ(prefs.size(), 47u);
    for (std::size_t i = 0; i < prefs.size(); ++i) {
        const std::string code = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        EXPECT_EQ(prefs[i]->placeId, code + "000000000");
    }
    // JIS X 0401 codes and names, and their CP932 bytes.
    struct Case {
        const char* id;
        const char* utf8;
        const char* cp932;
    };
    const Case cases[] = {
        {"01000000000", "北海道", "\x96\x6B\x8A\x43\x93\xB9"},
        {"13000000000", "東京都", "\x93\x8C\x8B\x9E\x93\x73"},
        {"14000000000", "神奈川県", "\x90\x5F\x93\xDE\x90\xEC\x8C\xA7"},
        {"26000000000", "京都府", "\x8B\x9E\x93\x73\x95\x7B"},
        {"47000000000", "沖縄県", "\x89\xAB\x93\xEA\x8C\xA7"},
        {"13101000000", "千代田区", "\x90\xE7\x91\xE3\x93\x63\x8B\xE6"},
        {"14106000000", "保土ケ谷区", "\x95\xDB\x93\x79\x83\x50\x92\x4A\x8B\xE6"},
    };
    for (const auto& c : cases) {
        const auto* p = d.find(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->nameUtf8, c.utf8);
        EXPECT_EQ(p->name, c.cp932) << c.id;
    }
    // Readings are CP932 katakana: トウキョウト.
    EXPECT_EQ(d.find("13000000000")->reading, "\x83\x67\x83\x45\x83\x4C\x83\x87\x83\x45\x83\x67");
}

TEST(SearchFolder, SampleHoldsTheWardsOfTokyoAndYokohama) {
    const SearchData& d = datakit::sampleSearchData();
    int tokyoWards = 0;
    for (const auto* p : d.under("131"))
        if (p->level == PlaceLevel::City) ++tokyoWards;
    EXPECT_EQ(tokyoWards, 23);  // 13101 .. 13123
    EXPECT_EQ(d.find("13123000000")->nameUtf8, "江戸川区");
    int yokohama = 0;
    for (const auto* p : d.under("141")) {
        const int city = std::stoi(p->placeId.substr(2, 3));
        if (p->level == PlaceLevel::City && city >= 100 && city <= 118) ++yokohama;
    }
    EXPECT_EQ(yokohama, 19);  // the city and its 18 wards, 14100 .. 14118
    EXPECT_EQ(d.find("14118000000")->nameUtf8, "都筑区");
    // The same ward name in several cities.
    int chuo = 0;
    for (const auto* p : d.level(PlaceLevel::City))
        if (p->nameUtf8 == "中央区") ++chuo;
    EXPECT_GE(chuo, 4);
    // Every place lies in Japan and its ID's levels are consistent with its parents.
    std::set<std::string> ids;
    for (const auto& p : d.places) {
        EXPECT_TRUE(ids.insert(p.placeId).second) << p.placeId;
        EXPECT_GT(p.longitude, 122.0);
        EXPECT_LT(p.longitude, 154.0);
        EXPECT_GT(p.latitude, 24.0);
        EXPECT_LT(p.latitude, 46.0);
        EXPECT_EQ(p.pos, datakit::searchAbsFromDegrees(p.longitude, p.latitude));
        if (p.level != PlaceLevel::Prefecture) {
            EXPECT_NE(d.find(p.placeId.substr(0, 2) + "000000000"), nullptr) << p.placeId;
        }
        if (p.level == PlaceLevel::District || p.level == PlaceLevel::Block) {
            EXPECT_NE(d.find(p.placeId.substr(0, 5) + "000000"), nullptr) << p.placeId;
        }
        if (p.level == PlaceLevel::Block) {
            EXPECT_NE(d.find(p.placeId.substr(0, 8) + "000"), nullptr) << p.placeId;
        }
    }
}

TEST(SearchFolder, SampleAddressesLieNearTheirPlaces) {
    const SearchData& d = datakit::sampleSearchData();
    ASSERT_GT(d.addresses.size(), 100u);
    for (const auto& a : d.addresses) {
        const auto* p = d.find(a.placeId);
        ASSERT_NE(p, nullptr) << a.placeId;
        EXPECT_NEAR(a.longitude, p->longitude, 0.003) << a.placeId << " " << a.banchi;
        EXPECT_NEAR(a.latitude, p->latitude, 0.003) << a.placeId << " " << a.banchi;
    }
    // Tokyo station, 丸の内一丁目9番1号, in JIS X 0410 mesh 5339-46-11.
    const auto it = std::find_if(d.addresses.begin(), d.addresses.end(), [](const auto& a) {
        return a.placeId == "13101004001" && a.banchi == 9 && a.go == 1;
    });
    ASSERT_NE(it, d.addresses.end());
    EXPECT_EQ(it->pos.primary, 0x5339);
    EXPECT_EQ(it->pos.secondary, 0x46);
    EXPECT_EQ(it->pos.third, 0x11);
}

// Descends the address search file as its format describes: city, block, banchi, go.
bool findAddress(const Bytes& file, const datakit::AddressCode& code, std::uint16_t banchi,
                 std::uint16_t go, AddrMeshPoint* out) {
    const auto city = datakit::cityKeyOf(code), block = datakit::blockKeyOf(code);
    ByteReader r(file);
    r.seek(128);
    const std::uint32_t n1 = r.u32be();
    std::int64_t cityOff = -1;
    for (std::uint32_t i = 0; i < n1 && cityOff < 0; ++i) {
        const Bytes key = r.raw(4);
        const std::uint32_t off = r.u32be();
        if (std::equal(city.begin(), city.end(), key.begin())) cityOff = off;
    }
    if (cityOff < 0) return false;
    const std::size_t r2 = 132 + 8 * std::size_t{n1};
    r.seek(r2);
    const std::uint32_t m = r.u32be();
    r.seek(r2 + 4 + static_cast<std::size_t>(cityOff));
    std::int64_t blockOff = -1;
    for (std::uint32_t i = 0, n = r.u32be(); i < n && blockOff < 0; ++i) {
        const Bytes key = r.raw(4);
        const std::uint32_t off = r.u32be();
        if (std::equal(block.begin(), block.end(), key.begin())) blockOff = off;
    }
    if (blockOff < 0) return false;
    const std::size_t r3 = r2 + 4 + 4 * std::size_t{n1} + 8 * std::size_t{m};
    r.seek(r3);
    const std::uint32_t k = r.u32be();
    r.seek(r3 + 4 + static_cast<std::size_t>(blockOff));
    std::int64_t banchiOff = -1;
    for (std::uint32_t i = 0, n = r.u32be(); i < n && banchiOff < 0; ++i) {
        const std::uint16_t number = r.u16be();
        const std::uint32_t off = r.u32be();
        if (number == banchi) banchiOff = off;
    }
    if (banchiOff < 0) return false;
    const std::size_t r4 = r3 + 4 + 4 * std::size_t{m} + 6 * std::size_t{k};
    r.seek(r4 + 4 + static_cast<std::size_t>(banchiOff));
    const std::uint16_t n = r.u16be();
    if (r.u16be() != 12 * n) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint16_t number = r.u16be();
        AddrMeshPoint p;
        p.primary = r.u16be();
        p.secondary = r.u8();
        p.third = r.u8();
        p.xOffset = r.u16be();
        p.yOffset = r.u16be();
        r.skip(2);
        if (number == go) {
            *out = p;
            return true;
        }
    }
    return false;
}

TEST(SearchFolder, BuildsTheFilesItNamesAndEveryAddressIsFound) {
    const std::string dir = testing::TempDir() + "search_folder_test";
    std::filesystem::remove_all(dir);
    const datakit::SearchFolder folder = datakit::buildSearchFolder(dir);
    EXPECT_EQ(folder.folder, dir + "/");
    ASSERT_EQ(folder.files, (std::vector<std::string>{"VANDELKIT.ASH"}));
    std::set<std::string> onDisk;
    for (const auto& e : std::filesystem::directory_iterator(dir)) onDisk.insert(e.path().filename().string());
    EXPECT_EQ(onDisk, (std::set<std::string>{"VANDELKIT.ASH"}));

    const Bytes file = datakit::readFile(folder.folder + "VANDELKIT.ASH");
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), datakit::addressSearchHeader());
    const SearchData& d = datakit::sampleSearchData();
    // Counts: cities and blocks that hold addresses, every banchi, every go.
    std::set<std::string> cities, blocks, banchi;
    for (const auto& a : d.addresses) {
        cities.insert(a.placeId.substr(0, 5));
        blocks.insert(a.placeId);
        banchi.insert(a.placeId + "/" + std::to_string(a.banchi));
    }
    ByteReader r(file);
    r.seek(128);
    EXPECT_EQ(r.u32be(), cities.size());
    datakit::AddressSearchLayout lay;
    EXPECT_EQ(datakit::writeAddressSearchFile(datakit::addressSearchFileOf(d), &lay), file);
    EXPECT_EQ(lay.m, blocks.size());
    EXPECT_EQ(lay.k, banchi.size());
    EXPECT_EQ(lay.g, d.addresses.size());
    for (const auto& a : d.addresses) {
        AddrMeshPoint got;
        ASSERT_TRUE(findAddress(file, datakit::addressCodeFromPlaceId(a.placeId), a.banchi, a.go, &got))
            << a.placeId << " " << a.banchi << "-" << a.go;
        EXPECT_EQ(got, a.pos) << a.placeId << " " << a.banchi << "-" << a.go;
    }
    AddrMeshPoint none;
    EXPECT_FALSE(findAddress(file, datakit::addressCodeFromPlaceId("13101004001"), 11, 1, &none));
    EXPECT_FALSE(findAddress(file, datakit::addressCodeFromPlaceId("13103000000"), 1, 1, &none));

    // A second build over the first replaces the file with the same bytes.
    datakit::buildSearchFolder(dir + "/");
    EXPECT_EQ(datakit::readFile(folder.folder + "VANDELKIT.ASH"), file);
    std::filesystem::remove_all(dir);
}

}  // namespace
