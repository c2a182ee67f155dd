// Address code, banchi and go to a position: the banchi and go searches of this library, long go
// entries, missing codes and damaged address search files.
#include <gtest/gtest.h>

#include "../qmash_folder.h"

namespace {

using datakit::AddressSearchFile;
using datakit::AddrMeshPoint;

const datakit::AddressCode kCode = datakit::addressCodeFromPlaceId("13101004001");

AddrMeshPoint At(std::uint16_t x, std::uint16_t y) { return {0x5339, 0x46, 0x11, x, y}; }

// One block with banchi 3 (go 1, 3) and banchi 7 (go 1, 2); in the second form go 3-1 carries a
// field of 4 bytes, 3 of them after its entry.
AddressSearchFile SmallFile(bool longEntry = false) {
    AddressSearchFile f;
    f.cities.push_back({datakit::cityKeyOf(kCode), 0, {}});
    f.cities[0].blocks.push_back({datakit::blockKeyOf(kCode), 0, {}});
    f.cities[0].blocks[0].banchi.push_back(
        {3, {{1, At(10, 10), static_cast<std::uint8_t>(longEntry ? 4 : 0), 0}, {3, At(30, 30), 0, 0}}});
    f.cities[0].blocks[0].banchi.push_back({7, {{1, At(71, 71), 0, 0}, {2, At(72, 72), 0, 0}}});
    if (longEntry) f.goTails[0] = {0xEE, 0xEE, 0xEE};
    return f;
}

QmashPoint PointOf(const AddrMeshPoint& m) {
    const datakit::SearchAbsPoint p = datakit::searchAbsFromAddrMesh(m);
    return {p.x, p.y};
}

TEST(CodePosition, BanchiAndGoSearchesStopWhereTheyEnd) {
    struct Case {
        int banchi, go;
        AddrMeshPoint expected;
    };
    const Case cases[] = {
        {3, 1, At(10, 10)}, {3, 3, At(30, 30)}, {7, 2, At(72, 72)},
        {3, 2, At(30, 30)},  // go missing: the first greater go
        {3, 9, At(30, 30)},  // go beyond the last: the last go
        {3, 0, At(10, 10)},  // go 0: the first go
        {5, 2, At(72, 72)},  // banchi missing: the first greater banchi's go table
        {9, 1, At(71, 71)},  // banchi beyond the last: the last banchi
        {1, 3, At(30, 30)},
    };
    for (const bool longEntry : {false, true}) {
        QmashFolder dir;
        dir.Write(SmallFile(longEntry));
        for (const Case& c : cases) {
            QmashRecord r = dir.Record();
            SetCode(r, kCode);
            r.banchi = c.banchi;
            r.go = c.go;
            EXPECT_EQ(AdrsCodeToAbsCrd(&r), 0) << +c.banchi << "-" << +c.go;
            const QmashPoint want = PointOf(c.expected);
            EXPECT_EQ(+r.point.x, want.x) << +c.banchi << "-" << +c.go << " long " << longEntry;
            EXPECT_EQ(+r.point.y, want.y) << +c.banchi << "-" << +c.go << " long " << longEntry;
        }
    }
}

TEST(CodePosition, OnlyTheLowSixteenBitsOfBanchiAndGoCount) {
    QmashFolder dir;
    dir.Write(SmallFile());
    QmashRecord r = dir.Record();
    SetCode(r, kCode);
    r.banchi = 0x10007;
    r.go = 0x30002;
    ASSERT_EQ(AdrsCodeToAbsCrd(&r), 0);
    EXPECT_EQ(+r.point.x, PointOf(At(72, 72)).x);
}

TEST(CodePosition, MissingCodesLeaveThePointAlone) {
    QmashFolder dir;
    dir.Write(SmallFile());
    for (const char* id : {"14101004001", "13101004002", "13102004001"}) {
        QmashRecord r = dir.Record();
        SetCode(r, datakit::addressCodeFromPlaceId(id));
        r.banchi = 3;
        r.go = 1;
        r.point = {123, 456};
        EXPECT_EQ(AdrsCodeToAbsCrd(&r), -1) << id;
        EXPECT_EQ(+r.point.x, 123);
        EXPECT_EQ(+r.point.y, 456);
    }
}

TEST(CodePosition, EmptyTablesFindNothing) {
    QmashFolder dir;
    AddressSearchFile f;
    f.cities.push_back({datakit::cityKeyOf(kCode), 0, {}});
    f.cities[0].blocks.push_back({datakit::blockKeyOf(kCode), 0, {}});
    f.cities[0].blocks[0].banchi.push_back({3, {}});
    dir.Write(f);
    QmashRecord r = dir.Record();
    SetCode(r, kCode);
    r.banchi = 3;
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), -1);
    f.cities[0].blocks[0].banchi.clear();
    dir.Write(f);
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), -1);
}

TEST(CodePosition, MissingAndForeignFiles) {
    QmashFolder dir;
    QmashRecord r = dir.Record();
    SetCode(r, kCode);
    r.banchi = 3;
    r.go = 1;
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), -14);  // no file
    datakit::Bytes bytes = datakit::writeAddressSearchFile(SmallFile());
    datakit::Bytes wrongText = bytes;
    wrongText[0] = 'X';
    dir.WriteBytes("VANDELKIT.ASH", wrongText);
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), -14);
    datakit::Bytes wrongVersion = bytes;
    wrongVersion[65] ^= 1;
    dir.WriteBytes("VANDELKIT.ASH", wrongVersion);
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), -14);
    dir.WriteBytes("VANDELKIT.ASH", datakit::Bytes(bytes.begin(), bytes.begin() + 100));
    EXPECT_NE(AdrsCodeToAbsCrd(&r), 0);
    // The folder field without a terminating NUL is read to its end and no further.
    QmashRecord full{};
    std::memset(full.folder, 'a', sizeof full.folder);
    EXPECT_EQ(AdrsCodeToAbsCrd(&full), -14);
    EXPECT_EQ(AdrsCodeToAbsCrd(nullptr), -1);
}

TEST(CodePosition, DamagedTablesFailWithoutReadingBeyondTheFile) {
    const AddressSearchFile f = SmallFile();
    datakit::AddressSearchLayout lay;
    const datakit::Bytes good = datakit::writeAddressSearchFile(f, &lay);
    auto put32 = [](datakit::Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    struct Case {
        const char* what;
        datakit::Bytes bytes;
        std::int16_t status;
    };
    std::vector<Case> cases;
    {
        datakit::Bytes b = good;
        put32(b, lay.cityEntryAt[0] + 4, 0x7FFFFFF0);  // the block table far outside its region
        cases.push_back({"block table offset", b, -13});
    }
    {
        datakit::Bytes b = good;
        put32(b, lay.blockTableAt[0] + 4 + 4, 0x7FFFFFF0);  // the banchi table outside
        cases.push_back({"banchi table offset", b, -13});
    }
    {
        datakit::Bytes b = good;
        put32(b, lay.banchiTableAt[0] + 4 + 6 + 2, 0x7FFFFFF0);  // banchi 7's go table outside the file
        cases.push_back({"go table offset", b, -13});
    }
    {
        datakit::Bytes b = good;
        b[lay.goTableAt[1]] = 0x40;  // the last go table's count beyond the file
        cases.push_back({"go count", b, -1});
    }
    {
        datakit::Bytes b = good;
        put32(b, 128, 0x10000000);  // a city count the file cannot hold
        cases.push_back({"city count", b, -1});
    }
    for (const Case& c : cases) {
        QmashFolder dir;
        dir.WriteBytes("VANDELKIT.ASH", c.bytes);
        QmashRecord r = dir.Record();
        SetCode(r, kCode);
        r.banchi = 7;
        r.go = 0xFFFF;  // read on to the table's end
        EXPECT_EQ(AdrsCodeToAbsCrd(&r), c.status) << c.what;
    }
}

}  // namespace
