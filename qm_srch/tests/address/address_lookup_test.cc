// Address positions from the address search file: the descent, the nearby answers, the lists,
// the address ids, the statuses, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "ash_fixture.h"
#include "datakit/search_folder.h"
#include "qm_srch/address.h"
#include "search_state.h"

namespace {

// Chiyoda (13101) with block 001-002 holding banchi 3, 7 and 12, and block 001-003 holding
// banchi 1; Chuo (13102) with one block.
datakit::AddressSearchFile SmallFile() {
    datakit::AddressSearchFile f;
    // The gaps between the go and banchi numbers give the nearby cases something to fall on:
    // banchi 3 has no go 3 or 4, and nothing lies between banchi 3 and 7.
    f.cities.push_back(City("13101000000", {Block("13101001002", {Banchi(3, {1, 2, 5}), Banchi(7, {1}), Banchi(12, {2, 4})}),
                                            Block("13101001003", {Banchi(1, {1})})}));
    f.cities.push_back(City("13102000000", {Block("13102004001", {Banchi(20, {9})})}));
    return f;
}

// One BanchiRecord copied out of its global memory, so that it can still be compared once the
// record is unlocked and the list freed.
struct Listed {
    std::uint16_t banchi;
    std::vector<std::uint16_t> goes;
};

// The records of a list, in order, after checking the ending 0 handle.
std::vector<Listed> ListOf(plat::HGLOBAL list) {
    std::vector<Listed> out;
    auto* handles = static_cast<plat::HGLOBAL*>(plat::GlobalLock(list));
    // The slot count comes from the size of the memory block, so a list without its ending 0
    // handle stops the loop at the edge and fails the check below, instead of being read past its
    // end.
    const std::size_t slots = plat::GlobalSize(list) / sizeof(plat::HGLOBAL);
    std::size_t i = 0;
    for (; i < slots && handles[i]; ++i) {
        const auto* r = static_cast<const BanchiRecord*>(plat::GlobalLock(handles[i]));
        Listed l{r->banchi, {}};
        // The entries start at the offset of the goes member and run on for goCount of them. Each
        // is copied into a local with memcpy, which needs no alignment of the source.
        const auto* goes = reinterpret_cast<const std::uint8_t*>(r) + offsetof(BanchiRecord, goes);
        for (int g = 0; g < r->goCount; ++g) {
            GoEntry e;
            std::memcpy(&e, goes + g * sizeof(GoEntry), sizeof e);
            // The expected point is worked out from the banchi and go numbers, so this helper
            // suits just those files whose positions the fixture made with MeshAt.
            EXPECT_TRUE(SamePoint(e.point, MeshAt(r->banchi, e.go)));
            EXPECT_EQ(e.zero, 0);
            // lastByte repeats the low eight bits of go: a go of 258 would give 2.
            EXPECT_EQ(e.lastByte, static_cast<std::uint8_t>(e.go));
            l.goes.push_back(e.go);
        }
        // A record has room for at least one entry even when goCount is 0. Three entries need 8 +
        // 3 * sizeof(GoEntry) bytes; the check is a lower bound, since a global block may be
        // larger than was asked for.
        EXPECT_GE(plat::GlobalSize(handles[i]), 8 + sizeof(GoEntry) * std::max<std::size_t>(1, r->goCount));
        plat::GlobalUnlock(handles[i]);
        out.push_back(l);
    }
    // Three records in four slots end the loop with i at 3; i equal to slots would mean that no 0
    // handle was met.
    EXPECT_LT(i, slots) << "no 0 handle after the records";
    plat::GlobalUnlock(list);
    return out;
}

}  // namespace

TEST(GetAddressPos, FoundNearbyAndNotFound) {
    AshFolder folder;
    folder.Use();
    folder.Write(SmallFile());
    const auto code = Code("13101001002");
    // Status 0 is an exact answer, 1 a replaced go, 2 a replaced banchi. Status 2 stays even where
    // the go is matched exactly, as for 9-2, which gives 12-2, or is replaced too, as for 13-9,
    // which gives 12-4.
    struct Case {
        std::uint16_t banchi, go;
        std::int16_t status;
        int atBanchi, atGo;
    } cases[] = {
        {3, 2, 0, 3, 2},    // found
        {12, 4, 0, 12, 4},
        {3, 3, 1, 3, 5},    // go not found: the first greater go
        {3, 9, 1, 3, 5},    // go not found: the last go
        {3, 0, 0, 3, 1},    // go 0: the first go
        {5, 1, 2, 7, 1},    // banchi not found: the first greater banchi
        {9, 2, 2, 12, 2},
        {13, 1, 2, 12, 2},  // after the last banchi: its first greater go
        {13, 9, 2, 12, 4},
    };
    for (const Case& c : cases) {
        AddrMeshPoint out{};
        EXPECT_EQ(GetAddressPos(code.data(), c.banchi, c.go, &out), c.status) << c.banchi << "-" << c.go;
        EXPECT_TRUE(SamePoint(out, MeshAt(c.atBanchi, c.atGo))) << c.banchi << "-" << c.go;
    }

    // Another block and another city of the same file, one request after the other.
    AddrMeshPoint out{};
    // The block changes first and then the city, so a table held over from the request before
    // would give a wrong status or point.
    EXPECT_EQ(GetAddressPos(Code("13101001003").data(), 1, 1, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(1, 1)));
    EXPECT_EQ(GetAddressPos(Code("13102004001").data(), 20, 9, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(20, 9)));

    // An absent city or block leaves the output alone.
    AddrMeshPoint untouched{};
    // 777 is a marker: it must still be there after each failed call.
    untouched.xOffset = 777;
    // The three ids miss at different levels: a city absent from prefecture 13, a block absent
    // from a city that is there, and a city of another prefecture.
    for (const char* id : {"13103001002", "13101001009", "14101001002"}) {
        AddrMeshPoint o = untouched;
        EXPECT_EQ(GetAddressPos(Code(id).data(), 3, 1, &o), -1) << id;
        EXPECT_EQ(o.xOffset, 777) << id;
    }
}

// One query is repeated while the file under it changes, so each status must come from the file as
// it stands at that call. No file gives -14, a foreign header -13, a file cut short -1.
TEST(GetAddressPos, StatusesOfMissingAndForeignFiles) {
    AshFolder folder;
    folder.Use();
    AddrMeshPoint out{};
    const auto code = Code("13101001002");
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -14);

    datakit::AddressSearchFile f = SmallFile();
    datakit::Bytes good = datakit::writeAddressSearchFile(f);

    datakit::Bytes badText = good;
    badText[0] = 'n';
    folder.WriteBytes("VANDELKIT.ASH", badText);
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -13);

    datakit::Bytes badVersion = good;
    // Adding 1 and cutting back to a byte changes the value even from 255, which becomes 0.
    badVersion[65] = static_cast<std::uint8_t>(badVersion[65] + 1);
    folder.WriteBytes("VANDELKIT.ASH", badVersion);
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -13);

    // The text must end at its NUL.
    datakit::Bytes longer = good;
    // The index just after the text is where its NUL stands; with X there the text runs on and no
    // longer matches.
    longer[datakit::addressSearchHeaderText().size()] = 'X';
    folder.WriteBytes("VANDELKIT.ASH", longer);
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -13);

    // A file cut short: within the header, and within the go region.
    folder.WriteBytes("VANDELKIT.ASH", datakit::Bytes(good.begin(), good.begin() + 100));
    // 100 bytes end inside the 128-byte header, and the result is -1, not the -13 of a foreign
    // file.
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -1);
    folder.WriteBytes("VANDELKIT.ASH", datakit::Bytes(good.begin(), good.end() - 3));
    // Three bytes missing at the very end are enough for -1, though the query asks for the first
    // go of the first banchi.
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -1);

    // And a good file again.
    folder.WriteBytes("VANDELKIT.ASH", good);
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), 0);
    // The null arguments are tried while a good file is in place, so the -1 comes from the
    // pointers and not from the file.
    EXPECT_EQ(GetAddressPos(nullptr, 3, 1, &out), -1);
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, nullptr), -1);
}

TEST(GetAddressPos, EmptyTablesAreNotFound) {
    AshFolder folder;
    folder.Use();
    datakit::AddressSearchFile f;
    f.cities.push_back(City("13101000000", {Block("13101001002", {}), Block("13101001003", {Banchi(4, {})})}));
    folder.Write(f);
    AddrMeshPoint out{};
    out.xOffset = 555;
    // With no banchi in the block there is no nearby one to fall back on, so the result is -1
    // rather than status 2.
    EXPECT_EQ(GetAddressPos(Code("13101001002").data(), 1, 1, &out), -1);
    EXPECT_EQ(GetAddressPos(Code("13101001003").data(), 4, 1, &out), -1);
    // Banchi 5 would fall back on 4, the last one, but that has no go to answer with.
    EXPECT_EQ(GetAddressPos(Code("13101001003").data(), 5, 0, &out), -1);
    EXPECT_EQ(out.xOffset, 555);
    // Both outputs start with values that are not empty, which shows that a failed call itself
    // sets them to null and 0.
    plat::HGLOBAL list = reinterpret_cast<plat::HGLOBAL>(1);
    std::uint32_t count = 9;
    EXPECT_EQ(GetAddressPosUnder(Code("13101001002").data(), 0, &list, &count), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    // A banchi without go entries is listed with none.
    ASSERT_EQ(GetAddressPosUnder(Code("13101001003").data(), 4, &list, &count), 0);
    const auto listed = ListOf(list);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].goes.empty());
    FreeAddress(list);
}

TEST(GetAddressPos, DamagedOffsetsAndCounts) {
    AshFolder folder;
    folder.Use();
    datakit::AddressSearchLayout layout;
    const datakit::Bytes good = datakit::writeAddressSearchFile(SmallFile(), &layout);
    const auto code = Code("13101001002");
    // Numbers in the file are written high byte first: 1000 becomes 00 00 03 E8.
    auto putU32 = [](datakit::Bytes& b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 24);
        b[at + 1] = static_cast<std::uint8_t>(v >> 16);
        b[at + 2] = static_cast<std::uint8_t>(v >> 8);
        b[at + 3] = static_cast<std::uint8_t>(v);
    };
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } damages[] = {
        {"city offset past the block region", layout.cityEntryAt[0] + 4, 0x7FFFFFF0},
        {"block table count past the region", layout.blockTableAt[0], 1000},
        {"banchi table count past the region", layout.banchiTableAt[0], 0xFFFFFFFF},
        {"N1 beyond the file", 128, 0x10000000},
        {"M beyond the file", layout.r2, 0xFFFFFFFF},
        {"G beyond the file", layout.r4, 0x00FFFFFF},
    };
    // Each damage goes into a fresh copy of the good bytes, so that one fault is tested at a time.
    for (const Damage& d : damages) {
        datakit::Bytes bad = good;
        putU32(bad, d.at, d.value);
        folder.WriteBytes("VANDELKIT.ASH", bad);
        AddrMeshPoint out{};
        const std::int16_t st = GetAddressPos(code.data(), 3, 1, &out);
        // Either status will do here, but not success or a nearby answer.
        EXPECT_TRUE(st == -13 || st == -1) << d.what << ": " << st;
        plat::HGLOBAL list = nullptr;
        std::uint32_t count = 0;
        EXPECT_LT(GetAddressPosUnder(code.data(), 0, &list, &count), 0) << d.what;
        EXPECT_EQ(list, nullptr);
    }
    // A go table whose count runs past the go region.
    datakit::Bytes bad = good;
    bad[layout.goTableAt[0]] = 0xFF;
    folder.WriteBytes("VANDELKIT.ASH", bad);
    AddrMeshPoint out{};
    // Here the status is fixed: a go count that its region cannot hold gives -13.
    EXPECT_EQ(GetAddressPos(code.data(), 3, 1, &out), -13);
}

TEST(GetAddressPosUnder, ListsEveryBanchiOrOne) {
    AshFolder folder;
    folder.Use();
    folder.Write(SmallFile());
    const auto code = Code("13101001002");
    plat::HGLOBAL list = nullptr;
    std::uint32_t count = 0;
    ASSERT_EQ(GetAddressPosUnder(code.data(), 0, &list, &count), 0);
    EXPECT_EQ(count, 3u);
    // Three records and the ending 0 handle make four slots.
    EXPECT_EQ(plat::GlobalSize(list), 4 * sizeof(plat::HGLOBAL));
    auto listed = ListOf(list);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].banchi, 3);
    EXPECT_EQ(listed[0].goes, (std::vector<std::uint16_t>{1, 2, 5}));
    EXPECT_EQ(listed[1].banchi, 7);
    EXPECT_EQ(listed[2].banchi, 12);
    EXPECT_EQ(listed[2].goes, (std::vector<std::uint16_t>{2, 4}));
    FreeAddress(list);

    ASSERT_EQ(GetAddressPosUnder(code.data(), 12, &list, &count), 0);
    EXPECT_EQ(count, 1u);
    listed = ListOf(list);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].banchi, 12);
    FreeAddress(list);

    // A banchi must be found exactly.
    EXPECT_EQ(GetAddressPosUnder(code.data(), 5, &list, &count), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetAddressPosUnder(Code("13109001002").data(), 0, &list, &count), -1);
    // Freeing a null list must do nothing, so callers may free after a failed call.
    FreeAddress(nullptr);
}

TEST(GetCodeUnder, AddressIdsInDecimalAndHexMode) {
    AshFolder folder;
    folder.Use();
    datakit::AddressSearchFile f = SmallFile();
    f.cities.push_back(City("27127000000", {Block("271270ab001", {Banchi(2, {1, 3, 6})})}));
    folder.Write(f);
    plat::HGLOBAL list = nullptr;
    std::uint32_t count = 0;
    // Banchi characters all zeros: every banchi.
    ASSERT_EQ(GetCodeUnder("1310100100200000000000", &list, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ListOf(list).size(), 3u);
    FreeAddress(list);
    // Banchi 00012: one record, and the number of its go entries.
    ASSERT_EQ(GetCodeUnder("1310100100200012000000", &list, &count), 0);
    // The count changes meaning with the id. For one banchi it is the number of its go entries,
    // here 2 and 4, while GetAddressPosUnder gives 1 for the same banchi; for all banchi it is the
    // number of records.
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(ListOf(list).size(), 1u);
    EXPECT_EQ(ListOf(list)[0].banchi, 12);
    FreeAddress(list);
    // The place id alone (the banchi missing counts 0).
    ASSERT_EQ(GetCodeUnder("13101001002", &list, &count), 0);
    EXPECT_EQ(count, 3u);
    FreeAddress(list);
    EXPECT_EQ(GetCodeUnder("1310100100200005000000", &list, &count), -1);
    EXPECT_EQ(GetCodeUnder("13101x0100200012000000", &list, &count), -1);
    EXPECT_EQ(list, nullptr);

    // A hexadecimal district needs hex-id mode.
    EXPECT_EQ(GetCodeUnder("271270ab00100002", &list, &count), -1);
    // The mode is global and outlasts the call, so it is switched off again at the end of the
    // test.
    qmsrch::SetHexIdMode(true);
    ASSERT_EQ(GetCodeUnder("271270ab00100002", &list, &count), 0);
    EXPECT_EQ(count, 3u);
    FreeAddress(list);
    ASSERT_EQ(GetCodeUnder("1310100100200012", &list, &count), 0);
    // The banchi characters stay decimal in hex-id mode: 00012 is still banchi 12 with two go
    // entries. Read as hexadecimal it would be 18, which this block does not have.
    EXPECT_EQ(count, 2u);
    FreeAddress(list);
    qmsrch::SetHexIdMode(false);
}

TEST(GetAddressPos, EveryAddressOfTheSampleFolder) {
    AshFolder folder;
    folder.Use();
    datakit::buildSearchFolder(folder.dir());
    const datakit::SearchData& data = datakit::sampleSearchData();
    ASSERT_GT(data.addresses.size(), 10u);
    for (const datakit::SearchAddress& a : data.addresses) {
        AddrMeshPoint out{};
        // Status must be exactly 0, so a nearby answer with status 1 or 2 counts as a failure.
        ASSERT_EQ(GetAddressPos(Code(a.placeId.c_str()).data(), a.banchi, a.go, &out), 0)
            << a.placeId << " " << a.banchi << "-" << a.go;
        EXPECT_TRUE(SamePoint(out, a.pos)) << a.placeId;
    }
}
