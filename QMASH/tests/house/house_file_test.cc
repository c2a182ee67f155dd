// A position to the house under it: the polygon-region test, records passed over, several house
// record sets, the outline block, and missing or damaged house-shape files.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../qmash_folder.h"
#include "platform/memory.h"

namespace {

using datakit::AddrMeshPoint;
using datakit::MeshAddressFile;
using datakit::MeshHouse;
using datakit::MeshVertex;

// Third-level mesh 5339-46-11, in the first quarter of its secondary mesh (file 5339461.hkK).
const AddrMeshPoint kMesh{0x5339, 0x46, 0x11, 0, 0};
// FileWith puts these two codes into the table in this order, so in the houses below a code index
// of 0 means kCode and 1 means kOther.
const datakit::AddressCode kCode = datakit::addressCodeFromPlaceId("13101004001");
const datakit::AddressCode kOther = datakit::addressCodeFromPlaceId("13101004002");

// The corners run around the square without repeating the first one. As a region it holds x0 to x1
// - 1 and y0 to y1 - 1.
std::vector<MeshVertex> Square(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

MeshAddressFile FileWith(const datakit::MeshAddressBlock& block) {
    MeshAddressFile f = MeshAddressFile::quarterOf(kMesh, datakit::MeshAddressKind::Houses);
    // The block must go into the index slot of kMesh, since that is the slot the library looks up
    // for the points PointAt makes.
    f.blocks.at(f.indexOf(kMesh.third)) = block;
    return f;
}

MeshAddressFile FileWith(const std::vector<MeshHouse>& houses) {
    return FileWith(datakit::meshAddressBlock({kCode, kOther}, {}, houses));
}

// Serves both to ask and to check: the query point and the expected outline corners pass through
// the same conversion from mesh offsets to absolute coordinates.
QmashPoint PointAt(std::uint16_t x, std::uint16_t y) {
    AddrMeshPoint m = kMesh;
    m.xOffset = x;
    m.yOffset = y;
    const datakit::SearchAbsPoint p = datakit::searchAbsFromAddrMesh(m);
    return {p.x, p.y};
}

// The call at offsets (x, y) of the mesh, with the record's outputs filled with junk first.
std::int16_t Ask(const QmashFolder& dir, QmashRecord& r, std::uint16_t x, std::uint16_t y) {
    // Replaces the whole record, so the outline of an earlier hit must be freed before r is used
    // again, or its handle is lost.
    r = dir.Record();
    std::memset(r.code, 0x77, sizeof r.code);
    r.banchi = r.go = r.vertexCount = 99;
    r.point = PointAt(x, y);
    return AbsCrdToAdrsCode(&r);
}

std::vector<QmashPoint> Outline(const QmashRecord& r) {
    std::vector<QmashPoint> out(static_cast<std::size_t>(r.vertexCount));
    const void* p = plat::GlobalLock(r.vertices);
    // A failed lock gives an empty outline, so callers check the handle or the size before they
    // index the result. The block itself still belongs to the record's owner.
    if (!p) return {};
    std::memcpy(out.data(), p, out.size() * sizeof(QmashPoint));
    plat::GlobalUnlock(r.vertices);
    return out;
}

// A search without a hit must zero its outputs and not merely leave them alone; the junk that Ask
// puts into the code and the numbers makes the difference visible.
void ExpectCleared(const QmashRecord& r) {
    EXPECT_EQ(CodeOf(r), datakit::AddressCode{});
    EXPECT_EQ(+r.banchi, 0);
    EXPECT_EQ(+r.go, 0);
    EXPECT_EQ(+r.vertexCount, 0);
    EXPECT_EQ(+r.vertices, nullptr);
}

TEST(HouseAt, FindsTheHouseAndReturnsItsOutline) {
    QmashFolder dir;
    dir.Write(FileWith({{0, 0, 10, 1, 0, Square(100, 100, 300, 300), {}},
                        {0, 1, 12, 3, 0, Square(1000, 1000, 2000, 2000), {}}}));
    QmashRecord r{};
    // The point lies in the second square alone, so the hit also shows that the search goes on
    // past a house that does not match.
    ASSERT_EQ(Ask(dir, r, 1500, 1200), 0);
    EXPECT_EQ(CodeOf(r), kOther);
    EXPECT_EQ(+r.banchi, 12);
    EXPECT_EQ(+r.go, 3);
    ASSERT_EQ(+r.vertexCount, 4);
    ASSERT_NE(+r.vertices, nullptr);
    EXPECT_EQ(plat::GlobalSize(+r.vertices), 4u * 8);
    const auto outline = Outline(r);
    // The outline keeps the vertex order of the file, which is the order Square lists its corners
    // in.
    const QmashPoint corners[] = {PointAt(1000, 1000), PointAt(2000, 1000), PointAt(2000, 2000), PointAt(1000, 2000)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outline[i].x, corners[i].x) << i;
        EXPECT_EQ(outline[i].y, corners[i].y) << i;
    }
    EXPECT_EQ(plat::GlobalFree(+r.vertices), nullptr);

    // The region holds the pixels whose centres are inside: the low edges in, the high edges out.
    struct Case {
        std::uint16_t x, y;
        std::int16_t status;
    };
    // With the square from 1000 to 2000, offset 1000 hits and 999 misses, while 1999 hits and 2000
    // misses. The point (200, 200) belongs to the other house, and (5000, 5000) to none.
    for (const Case c : {Case{1000, 1000, 0}, Case{1999, 1999, 0}, Case{2000, 1500, -1}, Case{1500, 2000, -1},
                         Case{999, 1500, -1}, Case{200, 200, 0}, Case{5000, 5000, -1}}) {
        EXPECT_EQ(Ask(dir, r, c.x, c.y), c.status) << c.x << "," << c.y;
        if (c.status != 0) ExpectCleared(r);
        // Freed on each pass because the next Ask overwrites the handle; after a miss it is null.
        plat::GlobalFree(r.vertices);
    }
}

TEST(HouseAt, PassesOverHousesWithoutAnAddressOrWithTooManyVertices) {
    // A square whose bottom edge carries extra vertices, to `count` vertices in all.
    auto many = [](std::size_t count) {
        std::vector<MeshVertex> v{{1000, 1000}};
        // The first corner and the last three are added separately, so the loop adds count - 4
        // points. For 500, i runs from 1 to 496. The highest x, 1497 for a count of 501, stays
        // short of the corner at 2000, so the shape remains a plain square.
        for (std::size_t i = 1; i + 3 < count; ++i) v.push_back({static_cast<std::uint16_t>(1000 + i), 1000});
        v.push_back({2000, 1000});
        v.push_back({2000, 2000});
        v.push_back({1000, 2000});
        return v;
    };
    ASSERT_EQ(many(500).size(), 500u);
    ASSERT_EQ(many(501).size(), 501u);
    QmashFolder dir;
    QmashRecord r{};
    // All three houses cover the point asked for, and the two to be passed over come first.
    // Accepting either of them would give banchi 1 or 2 instead of 3.
    dir.Write(FileWith({{0, 0xFFFF, 1, 1, 0, Square(0, 0, 4000, 4000), {}}, {0, 0, 2, 1, 0, many(501), {}},
                        {0, 1, 3, 1, 0, many(500), {}}}));
    ASSERT_EQ(Ask(dir, r, 1500, 1500), 0);
    EXPECT_EQ(+r.banchi, 3);
    EXPECT_EQ(+r.vertexCount, 500);
    EXPECT_EQ(plat::GlobalSize(+r.vertices), 500u * 8);
    plat::GlobalFree(r.vertices);
    // Without the third house the same point is a miss, not a damaged file: records that are
    // passed over do not make the search fail.
    dir.Write(FileWith({{0, 0xFFFF, 1, 1, 0, Square(0, 0, 4000, 4000), {}}, {0, 0, 2, 1, 0, many(501), {}}}));
    EXPECT_EQ(Ask(dir, r, 1500, 1500), -1);
    ExpectCleared(r);
}

TEST(HouseAt, SearchesEveryHouseSetAndTakesFourteenBitVertices) {
    // The first set's small square is far from the point asked for, so a search that stopped after
    // one set would find nothing.
    datakit::MeshAddressBlock block = datakit::meshAddressBlock({kCode}, {}, {{0, 0, 1, 1, 0, Square(0, 0, 10, 10), {}}});
    // A second house set whose square carries flag bits above bit 13 in every coordinate.
    std::vector<MeshVertex> flagged = Square(3000, 3000, 3100, 3100);
    // The low corner's y of 3000 is stored as 19384. Unless the high bits are masked off, the
    // square lies far from (3050, 3050) and the search misses.
    for (auto& v : flagged) v.x |= 0xC000, v.y |= 0x4000;
    block.sets.push_back(datakit::meshHouseSet({{0, 0, 5, 6, 0, flagged, {}}}));
    QmashFolder dir;
    dir.Write(FileWith(block));
    QmashRecord r{};
    ASSERT_EQ(Ask(dir, r, 3050, 3050), 0);
    EXPECT_EQ(+r.banchi, 5);
    EXPECT_EQ(+r.go, 6);
    const auto outline = Outline(r);
    ASSERT_EQ(outline.size(), 4u);
    // The returned outline must be built from the masked offsets too, not just the hit test.
    EXPECT_EQ(outline[0].x, PointAt(3000, 3000).x);
    EXPECT_EQ(outline[0].y, PointAt(3000, 3000).y);
    plat::GlobalFree(r.vertices);
}

TEST(HouseAt, MissingAndDamagedFiles) {
    // The point asked for in every case, (1500, 1500), is inside this house, so a failure comes
    // from the change a case makes and not from a miss.
    const std::vector<MeshHouse> houses{{0, 0, 12, 3, 0, Square(1000, 1000, 2000, 2000), {}}};
    const std::string name = "5339461.hkK";
    struct Case {
        const char* what;
        std::function<void(const QmashFolder&)> make;
        std::int16_t status;
    };
    const std::vector<Case> cases = {
        {"no file", [](const QmashFolder&) {}, -14},
        {"file of another quarter",
         [&](const QmashFolder& d) {
             MeshAddressFile f = FileWith(houses);
             // The contents are valid for quarter 1, but the library builds the name 5339461.hkK
             // from the point and does not look into other files.
             d.WriteBytes("5339462.hkK", datakit::writeMeshAddressFile(f));
         },
         -14},
        {"mesh without a block",
         [&](const QmashFolder& d) { d.Write(MeshAddressFile::quarterOf(kMesh, datakit::MeshAddressKind::Houses)); },
         -14},
        {"city-block header text",
         [&](const QmashFolder& d) {
             MeshAddressFile f = FileWith(houses);
             // The kind decides the header text, so this file has the right name and the wrong
             // text and is refused before its index is used.
             f.kind = datakit::MeshAddressKind::CityBlocks;
             d.WriteBytes(name, datakit::writeMeshAddressFile(f));
         },
         -14},
        {"header of another secondary mesh",
         [&](const QmashFolder& d) {
             MeshAddressFile f = FileWith(houses);
             // The file name still matches the point; just the mesh in the header differs, which
             // has its own status, -43.
             f.secondary = 0x47;
             f.primary = 0x5340;
             d.WriteBytes(name, datakit::writeMeshAddressFile(f));
         },
         -43},
        {"mesh outside the index",
         [&](const QmashFolder& d) {
             MeshAddressFile f = FileWith(houses);
             // Cuts the index down to one column and five blocks, which leaves kMesh without a
             // position in it. That is reported as -44, apart from a mesh whose index entry is
             // empty.
             f.columns = 1;
             f.blocks.resize(5);
             d.WriteBytes(name, datakit::writeMeshAddressFile(f));
         },
         -44},
        {"block larger than its allocation",
         [&](const QmashFolder& d) {
             datakit::MeshAddressBlock b = datakit::meshAddressBlock({kCode}, {}, houses);
             b.allocation = 16;
             d.Write(FileWith(b));
         },
         -14},
        {"vertex count beyond the block",
         [&](const QmashFolder& d) {
             std::vector<MeshHouse> h = houses;
             // Claims 400 vertices, or 1600 bytes, where four are stored, so the count must be
             // refused before the vertices are read.
             h[0].count = 400;
             d.Write(FileWith(datakit::meshAddressBlock({kCode}, {}, h)));
         },
         -14},
        {"code index beyond the code table",
         [&](const QmashFolder& d) {
             std::vector<MeshHouse> h = houses;
             // The table holds one code, so 1 is the first index out of range. The house's shape
             // is intact; the decoder's final check has to catch this.
             h[0].codeIndex = 1;
             d.Write(FileWith(datakit::meshAddressBlock({kCode}, {}, h)));
         },
         -14},
        {"record set beyond the block",
         [&](const QmashFolder& d) {
             datakit::MeshAddressBlock b = datakit::meshAddressBlock({kCode}, {}, houses);
             b.sets.back().offset = 0x7FFFFFFF;
             d.Write(FileWith(b));
         },
         -14},
        {"file cut inside the block",
         [&](const QmashFolder& d) {
             const datakit::Bytes bytes = datakit::writeMeshAddressFile(FileWith(houses));
             // The header and index remain whole, so the failure comes when the block's bytes are
             // read.
             d.WriteBytes(name, datakit::Bytes(bytes.begin(), bytes.end() - 10));
         },
         -14},
        {"file cut inside the header",
         [&](const QmashFolder& d) {
             const datakit::Bytes bytes = datakit::writeMeshAddressFile(FileWith(houses));
             d.WriteBytes(name, datakit::Bytes(bytes.begin(), bytes.begin() + 60));
         },
         -14},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the file of one case from being found by the next.
        QmashFolder dir;
        c.make(dir);
        QmashRecord r{};
        EXPECT_EQ(Ask(dir, r, 1500, 1500), c.status) << c.what;
        ExpectCleared(r);
    }
    // A null record is answered with a status and must not be dereferenced.
    EXPECT_EQ(AbsCrdToAdrsCode(nullptr), -1);
}

TEST(HouseAt, TwoCallsInARowEachOwnTheirOutline) {
    QmashFolder dir;
    // The second house is a triangle below the diagonal from (1000, 1000) to (1500, 1500). The
    // point (1400, 1100) is inside it, while (1100, 1400) is inside its bounding box but across
    // the diagonal, so only the polygon test can reject it.
    dir.Write(FileWith({{0, 0, 1, 1, 0, Square(100, 100, 200, 200), {}},
                        {0, 1, 2, 2, 0, {{1000, 1000}, {1500, 1000}, {1500, 1500}}, {}}}));
    QmashRecord first{}, second{}, third{};
    ASSERT_EQ(Ask(dir, first, 150, 150), 0);
    ASSERT_EQ(Ask(dir, second, 1400, 1100), 0);
    EXPECT_EQ(+first.banchi, 1);
    EXPECT_EQ(+second.banchi, 2);
    EXPECT_EQ(CodeOf(second), kOther);
    EXPECT_EQ(+second.vertexCount, 3);
    // Different handles show that the second call allocated its own block and did not reuse the
    // first.
    EXPECT_NE(+first.vertices, +second.vertices);
    EXPECT_EQ(Outline(first)[0].x, PointAt(100, 100).x);
    EXPECT_EQ(plat::GlobalFree(+first.vertices), nullptr);
    // Read after the first outline is freed, to show that the second does not depend on it.
    EXPECT_EQ(Outline(second)[1].x, PointAt(1500, 1000).x);
    // A miss after a hit leaves nothing of the hit in its record.
    EXPECT_EQ(Ask(dir, third, 1100, 1400), -1);
    ExpectCleared(third);
    EXPECT_EQ(plat::GlobalFree(+second.vertices), nullptr);
}

}  // namespace
