// Initialisation and release of the search, the patch tables, and the plain API's kept outline
// and counts.
#include "search_init.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "../dict/dict_fixture.h"
#include "platform/text.h"
#include "datakit/search_dictionary.h"
#include "datakit/search_folder.h"
#include "qm_srch/lists.h"
#include "patch_tables.h"
#include "plain_state.h"
#include "qm_srch/address.h"
#include "search_state.h"

namespace {

void MakeMapMarker(const AshFolder& map) {
    std::filesystem::create_directories(map.path("QMSTD3/QM400"));
    map.WriteBytes("QMSTD3/QM400/0.0", {0});
}

std::string NameOf(const char* id) {
    char out[1024] = {};
    return VandelPlaceID2PlaceName(id, out) == 0 ? out : "-";
}

}  // namespace

TEST(SearchInit, Statuses) {
    AshFolder data, map;
    // No dictionary: -2, although the folder was taken.
    EXPECT_EQ(OwSrchInit(map.dir().c_str(), data.dir().c_str()), kSrchInitNoDictionary);
    EXPECT_EQ(qmsrch::SearchDataFolder(), data.dir());
    data.WriteBytes("dname.txt", {});
    // No map data marker: -1.
    EXPECT_EQ(OwSrchInit(map.dir().c_str(), data.dir().c_str()), kSrchInitNoMapData);
    MakeMapMarker(map);
    EXPECT_EQ(OwSrchInit(map.dir().c_str(), data.dir().c_str()), kSrchInitOk);
    EXPECT_EQ(OVSrchInit(map.dir().c_str(), data.dir().c_str()), kSrchInitOk);
    // The marker is named with backslashes, as the system's paths are.
    EXPECT_EQ(OwSrchInit((map.dir() + "missing\\").c_str(), data.dir().c_str()),
              kSrchInitNoMapData);
    EXPECT_EQ(OwSrchInit(nullptr, nullptr), kSrchInitNoDictionary);
}

TEST(SearchInit, ReinitAfterEndReloadsTheDictionary) {
    DictFolder one;
    AshFolder map;
    MakeMapMarker(map);
    ASSERT_EQ(OwSrchInit(map.dir().c_str(), one.dir().c_str()), kSrchInitOk);
    EXPECT_EQ(NameOf("13101000000"), "AABB");
    // A second folder is not read while the caches of the first are loaded ...
    DictFolder two("0PP\n1QQ\n", "013000000000\n1101000000\n");
    ASSERT_EQ(OwSrchInit(map.dir().c_str(), two.dir().c_str()), kSrchInitOk);
    EXPECT_EQ(NameOf("13101000000"), "AABB");
    // ... and is after QmsrchEnd, which also clears the plain API's state.
    qmsrch::KeepPolygon({{1, 2}});
    SetPlaceNameListCount(5);
    SetMaxSearchCount(7);
    OVSrchEnd();
    EXPECT_EQ(GetPointCount(), 0);
    EXPECT_EQ(GetPlaceNameListCount(), 0);
    EXPECT_EQ(GetMaxSearchCount(), 7);  // not reset
    ASSERT_EQ(OwSrchInit(map.dir().c_str(), two.dir().c_str()), kSrchInitOk);
    EXPECT_EQ(NameOf("13101000000"), "PPQQ");
}

// The address search file is read from the data folder of the last SetSearchInit or
// VandelBearInit, whichever ran last; the dictionary stays with VandelBearInit's folder.
TEST(SearchInit, SetSearchInitKeepsTheAddressFileFolder) {
    DictFolder dict;
    AshFolder sample, map;
    datakit::buildSearchFolder(sample.dir());
    const datakit::SearchAddress* station = nullptr;
    for (const auto& a : datakit::sampleSearchData().addresses)
        if (a.placeId == "13101004001" && a.banchi == 9 && a.go == 1) station = &a;
    ASSERT_NE(station, nullptr);
    const auto code = Code("13101004001");
    AddrMeshPoint out{};
    ASSERT_EQ(VandelBearInit(dict.dir().c_str()), 0);
    EXPECT_EQ(GetAddressPos(code.data(), 9, 1, &out), -14);  // the dictionary's folder has none
    EXPECT_EQ(SetSearchInit(sample.dir().c_str(), map.dir().c_str()), 0);
    ASSERT_EQ(GetAddressPos(code.data(), 9, 1, &out), 0);
    EXPECT_TRUE(SamePoint(out, station->pos));
    EXPECT_EQ(NameOf("13101000000"), "AABB");  // the names are still the dictionary's
    // A later VandelBearInit takes the address file's folder back with it.
    ASSERT_EQ(VandelBearInit(dict.dir().c_str()), 0);
    EXPECT_EQ(GetAddressPos(code.data(), 9, 1, &out), -14);
    EXPECT_EQ(OwSrchInit(map.dir().c_str(), sample.dir().c_str()), kSrchInitNoMapData);
    EXPECT_EQ(GetAddressPos(code.data(), 9, 1, &out), 0);
}

TEST(SearchInit, FolderWithoutSeparatorIsStoredAndRefused) {
    AshFolder data;
    datakit::writeScrambledFile(data.path("xdname.txt"), std::string("0AA\n1BB\n"));
    datakit::writeScrambledFile(data.path("xdcode.txt"), std::string("013000000000\n1101000000\n"));
    const std::string folder = data.dir() + "x";
    EXPECT_EQ(VandelBearInit(folder.c_str()), -1);
    EXPECT_EQ(NameOf("13101000000"), "AABB");  // file names are formed from it all the same
    EXPECT_EQ(VandelBearInit(std::string(1024, 'a').append("/").c_str()), -1);
    EXPECT_EQ(qmsrch::SearchDataFolder(), folder);  // a folder text too long is not taken
    EXPECT_EQ(VandelBearInit(nullptr), -1);
    QmsrchEnd();
}

// A search data folder whose last name ends in a character with second byte 0x5C is taken with
// its separator and refused without one, as any folder: that byte is no separator.
TEST(SearchInit, FolderEndingInASecondByte0x5CNeedsItsSeparator) {
    AshFolder root;
    for (const std::string name : {"表", "ソ", "十"}) {
        SCOPED_TRACE(name);
        const std::string folder = root.dir() + plat::Utf8ToCp932(name).value();
        std::filesystem::create_directories(root.dir() + name);
        datakit::writeScrambledFile(root.dir() + name + "/dname.txt", std::string("0AA\n1BB\n"));
        datakit::writeScrambledFile(root.dir() + name + "/dcode.txt", std::string("013000000000\n1101000000\n"));
        EXPECT_EQ(VandelBearInit(folder.c_str()), -1);
        EXPECT_EQ(VandelBearInit((folder + "\\").c_str()), 0);
        EXPECT_EQ(NameOf("13101000000"), "AABB");
        QmsrchEnd();
    }
}

TEST(SearchInit, HexIdFlagIsReadOnceAndKept) {
    AshFolder plain, hex, shortFlag;
    hex.WriteBytes("ovadr001.std", datakit::Bytes(160, '1'));
    shortFlag.WriteBytes("ovadr001.std", datakit::Bytes(159, '1'));
    EXPECT_EQ(qmsrch::ReadHexIdFlag(plain.dir()), 0);
    EXPECT_EQ(qmsrch::ReadHexIdFlag(shortFlag.dir()), 0);
    EXPECT_EQ(qmsrch::ReadHexIdFlag(hex.dir()), 1);
    ASSERT_EQ(VandelBearInit(plain.dir().c_str()), 0);
    EXPECT_FALSE(qmsrch::HexIdMode());
    ASSERT_EQ(VandelBearInit(hex.dir().c_str()), 0);
    EXPECT_TRUE(qmsrch::HexIdMode());
    ASSERT_EQ(VandelBearInit(plain.dir().c_str()), 0);
    EXPECT_TRUE(qmsrch::HexIdMode());
}

// The flag file switches a folder to hexadecimal district groups only when its first 160 bytes
// can be read: a shorter file (an empty one, a bare number, one cut short) is no flag.
// SetSearchInit sets the flag anew from each folder; a caller sees it in the address ids it may
// give: district 0ab of 27127 is found only in hex-id mode.
TEST(SearchInit, HexIdFlagFileNeedsItsFirst160Bytes) {
    AshFolder data, map;
    datakit::AddressSearchFile f;
    f.cities.push_back(City("27127000000", {Block("271270ab001", {Banchi(2, {1, 3, 6})})}));
    data.Write(f);
    const datakit::Bytes flag = datakit::hexIdFlagBytes(1);
    ASSERT_EQ(flag.size(), 160u);
    struct Case {
        std::size_t bytes;
        bool hex;
    } cases[] = {{0, false}, {3, false}, {159, false}, {160, true}, {161, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        datakit::Bytes file(flag.begin(), flag.begin() + static_cast<long>(std::min(c.bytes, flag.size())));
        file.resize(c.bytes, 0);
        data.WriteBytes("ovadr001.std", file);
        EXPECT_EQ(SetSearchInit(data.dir().c_str(), map.dir().c_str()), 0);
        plat::HGLOBAL list = nullptr;
        std::uint32_t count = 0;
        EXPECT_EQ(GetCodeUnder("271270ab00100002", &list, &count), c.hex ? 0 : -1);
        EXPECT_EQ(count, c.hex ? 3u : 0u);
        FreeAddress(list);
    }
    // Without any flag file the folder has decimal groups.
    std::filesystem::remove(data.path("ovadr001.std"));
    EXPECT_EQ(SetSearchInit(data.dir().c_str(), map.dir().c_str()), 0);
    plat::HGLOBAL list = nullptr;
    std::uint32_t count = 0;
    EXPECT_EQ(GetCodeUnder("271270ab00100002", &list, &count), -1);
}

TEST(PatchTables, LoadedWithTheFolder) {
    AshFolder data;
    const std::string longLine = "1," + std::string(1100, 'x') + ",y\n";
    const std::string map =
        "0001A2B3,13101001000,13101002000\r\n" + longLine + "ff,1310100100012345,\n\nzz\n";
    const std::string addr = "13101001001,12,3x,E139.453512,N35.403012\n13101001002,,-4\n";
    data.WriteBytes("mappatch.csv", datakit::Bytes(map.begin(), map.end()));
    data.WriteBytes("adrspatch.csv", datakit::Bytes(addr.begin(), addr.end()));
    ASSERT_EQ(VandelBearInit(data.dir().c_str()), 0);
    const auto rows = qmsrch::MapPatchTable();
    ASSERT_EQ(rows.size(), 4u);  // the overlong line is left out
    EXPECT_EQ(rows[0].code, 0x0001A2B3u);
    EXPECT_STREQ(rows[0].oldId, "13101001000");
    EXPECT_STREQ(rows[0].newId, "13101002000");
    EXPECT_EQ(rows[1].code, 0xFFu);
    EXPECT_STREQ(rows[1].oldId, "13101001000");  // cut to its field, terminated
    EXPECT_STREQ(rows[1].newId, "");
    EXPECT_EQ(rows[2].code, 0u);
    EXPECT_EQ(rows[3].code, 0u);
    const auto addrRows = qmsrch::AddrPatchTable();
    ASSERT_EQ(addrRows.size(), 2u);
    EXPECT_STREQ(addrRows[0].id, "13101001001");
    EXPECT_EQ(addrRows[0].first, 12);
    EXPECT_EQ(addrRows[0].second, 3);
    EXPECT_STREQ(addrRows[0].name1, "E139.453512");
    EXPECT_STREQ(addrRows[0].name2, "N35.403012");
    EXPECT_EQ(addrRows[1].first, 0);
    EXPECT_EQ(addrRows[1].second, -4);

    // Loading another folder replaces both tables; QmsrchEnd frees them.
    AshFolder none;
    ASSERT_EQ(VandelBearInit(none.dir().c_str()), 0);
    EXPECT_TRUE(qmsrch::MapPatchTable().empty());
    ASSERT_EQ(VandelBearInit(data.dir().c_str()), 0);
    EXPECT_EQ(qmsrch::AddrPatchTable().size(), 2u);
    QmsrchEnd();
    EXPECT_TRUE(qmsrch::AddrPatchTable().empty());
}

TEST(PlainApi, KeptOutlinePoints) {
    SearchStateGuard guard;
    // 139.75 E, 35.675 N: 139 degrees 45 minutes 0 seconds, 35 degrees 40 minutes 30 seconds.
    qmsrch::KeepPolygon({{1397500, 356750}, {1400000, 360000}});
    EXPECT_EQ(OVGetPointCount(), 2);
    char e[12] = {}, n[12] = {};
    ASSERT_EQ(GetPoint(0, e, n), 1);
    EXPECT_STREQ(e, "E139.450000");
    EXPECT_STREQ(n, "N35.403000");
    ASSERT_EQ(OVGetPointX(1, e), 1);
    EXPECT_STREQ(e, "E140.000000");
    ASSERT_EQ(OVGetPointY(1, n), 1);
    EXPECT_STREQ(n, "N36.000000");
    for (const int i : {-1, 2}) {
        std::strcpy(e, "x");
        EXPECT_EQ(OVGetPoint(i, e, n), 0);
        EXPECT_STREQ(e, "");
        EXPECT_EQ(GetPointX(i, e), 0);
    }
    // A count set beyond the outline reads nothing past it.
    SetPointCount(10);
    EXPECT_EQ(GetPoint(5, e, n), 0);
    OVFreePolygon();
    EXPECT_EQ(GetPointCount(), 0);
    EXPECT_EQ(GetPoint(0, e, n), 0);
}

TEST(PlainApi, BearingTextsOfAPoint) {
    // 139 degrees 45 minutes 35.12 seconds east, 35 degrees 40 minutes 30.12 seconds north.
    qmsrch::SearchAbsPoint p{};
    qmsrch::DmsToAbs(p, qmsrch::SearchDms{139, 45, 35, 125, 35, 40, 30, 125});
    std::string e, n;
    qmsrch::BearingTexts(p, e, n);
    EXPECT_EQ(e, "E139.453512");
    EXPECT_EQ(n, "N35.403012");
}

TEST(PlainApi, Counts) {
    SearchStateGuard guard;
    EXPECT_EQ(GetMaxSearchCount(), 100);
    SetMaxSearchCount(-5);
    EXPECT_EQ(GetMaxSearchCount(), 100);
    OVSetMaxSearchCount(40000);
    EXPECT_EQ(GetMaxSearchCount(), 32767);
    SetMaxSearchCount(0);
    EXPECT_EQ(GetMaxSearchCount(), 0);
    EXPECT_EQ(SetPlaceNameListCount(3), 3);
    EXPECT_EQ(OVGetPlaceNameListCount(), 3);
}
