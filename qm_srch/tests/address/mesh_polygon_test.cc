// The mesh address files' pure parts on small hand-made bytes: file names and index positions,
// the header checks, the decoding of a block and its refusal when damaged, and the scan-line
// test of a polygon.
#include <gtest/gtest.h>

#include <vector>

#include "../common/search_state_guard.h"
#include "mesh_file.h"
#include "platform/bytes.h"
#include "point_address.h"
#include "search_state.h"

namespace {

using qmsrch::MeshVertex;

TEST(MeshFile, NameAndIndexPosition) {
    SearchStateGuard guard;
    const AddrMeshPoint m{0x5339, 0x34, 0x47, 0, 0};
    EXPECT_EQ(qmsrch::MeshFileKey(m), 0x5339342u);  // quarter 2: rows 0..4, columns 5..9
    qmsrch::SetMapDataFolder("map/");
    std::string path = "untouched";
    qmsrch::MeshFilePath(m, path, 3000);
    EXPECT_EQ(path, "untouched");
    qmsrch::MeshFilePath(m, path, qmsrch::kMeshKindBlocks);
    EXPECT_EQ(path, "map/qmstd3\\QM400\\40\\5339342.hkg");
    qmsrch::MeshFilePath(m, path, qmsrch::kMeshKindHouses);
    EXPECT_EQ(path, "map/qmstd3\\QM400\\50\\5339342.hkK");
    // The quarter of each corner.
    EXPECT_EQ(qmsrch::MeshFileKey({0x5339, 0x34, 0x00, 0, 0}) & 0xF, 1u);
    EXPECT_EQ(qmsrch::MeshFileKey({0x5339, 0x34, 0x95, 0, 0}) & 0xF, 4u);
    EXPECT_EQ(qmsrch::MeshFileKey({0x5339, 0x34, 0x54, 0, 0}) & 0xF, 3u);

    qmsrch::MeshFileHeader h;
    h.mesh = 0x53393405;
    h.rows = 5;
    h.columns = 5;
    std::int16_t st = 0;
    EXPECT_EQ(qmsrch::MeshIndexPosition(h, m, st), std::optional<std::size_t>(22));
    struct Case {
        AddrMeshPoint m;
        std::int16_t status;
    };
    const Case refused[] = {
        {{0x5340, 0x34, 0x47, 0, 0}, qmsrch::kMeshWrongFile},     // another primary code
        {{0x5339, 0x35, 0x47, 0, 0}, qmsrch::kMeshWrongFile},     // another secondary byte
        {{0x5339, 0x34, 0x44, 0, 0}, qmsrch::kMeshOutsideIndex},  // west of the first column
        {{0x5339, 0x34, 0x4A, 0, 0}, qmsrch::kMeshOutsideIndex},  // east of the last
        {{0x5339, 0x34, 0x57, 0, 0}, qmsrch::kMeshOutsideIndex},  // north of the last row
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(qmsrch::MeshIndexPosition(h, c.m, st).has_value());
        EXPECT_EQ(st, c.status);
    }
}

std::vector<std::uint8_t> Header(std::uint16_t columns, std::uint16_t rows, bool rightText) {
    std::vector<std::uint8_t> out;
    plat::ByteWriter w(out);
    w.text(rightText ? qmsrch::MeshHeaderText(qmsrch::kMeshKindBlocks) : "other", 64);
    w.zeros(6).u32be(0x53393405).u16be(columns).u16be(rows).zeros(128 - 78);
    for (int i = 0; i < columns * rows; ++i) w.u32be(1000 + i);
    return out;
}

TEST(MeshFile, HeaderChecks) {
    qmsrch::MeshFileHeader h;
    ASSERT_TRUE(qmsrch::ParseMeshHeader(Header(5, 5, true), qmsrch::kMeshKindBlocks, h));
    EXPECT_TRUE(h.textMatches);
    EXPECT_EQ(h.index.size(), 25u);
    EXPECT_EQ(h.index[24], 1024u);
    // The house kind's text differs.
    ASSERT_TRUE(qmsrch::ParseMeshHeader(Header(5, 5, true), qmsrch::kMeshKindHouses, h));
    EXPECT_FALSE(h.textMatches);
    EXPECT_TRUE(h.index.empty());
    // More than 25 entries, or an index cut short, are refused.
    EXPECT_FALSE(qmsrch::ParseMeshHeader(Header(6, 5, true), qmsrch::kMeshKindBlocks, h));
    auto cut = Header(5, 5, true);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(qmsrch::ParseMeshHeader(cut, qmsrch::kMeshKindBlocks, h));
    EXPECT_FALSE(
        qmsrch::ParseMeshHeader(std::vector<std::uint8_t>(77), qmsrch::kMeshKindBlocks, h));
}

// A block with a code table of two codes, one city block and one house, each a square.
struct BlockParts {
    std::uint32_t allocExtra = 0;
    std::uint32_t setCount = 3;
    std::uint32_t houseOffsetShift = 0;
    std::uint16_t houseVertices = 4;
    std::uint16_t houseCode = 1;
    std::uint32_t blockTag = 0x00000007;  // code 0, banchi 7
};

std::vector<std::uint8_t> Block(const BlockParts& p) {
    std::vector<std::uint8_t> sets;
    plat::ByteWriter s(sets);
    const std::uint32_t base = 12 + 3 * 12;
    const std::uint32_t codesAt = base;
    s.u16be(2).bytes("\x13\x10\x10\x01\x00\x00", 6).bytes("\x13\x10\x10\x02\x00\x00", 6);
    const std::uint32_t blocksAt = base + static_cast<std::uint32_t>(sets.size());
    s.u16be(1).u32be(p.blockTag).u16be(0).u16be(0).u16be(4);
    for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {100, 100}, {0, 100}}) s.u16be(x).u16be(y);
    const std::uint32_t housesAt = base + static_cast<std::uint32_t>(sets.size());
    s.u16be(1).u16be(0).u16be(p.houseCode).u16be(3).u16be(9).u16be(0).u16be(p.houseVertices);
    // The top bit of a vertex value is not part of it.
    for (auto [x, y] : {std::pair{0x8000 + 10, 10}, {20, 10}, {20, 20}, {10, 20}})
        s.u16be(static_cast<std::uint16_t>(x)).u16be(static_cast<std::uint16_t>(y));
    std::vector<std::uint8_t> out;
    plat::ByteWriter w(out);
    const std::uint32_t length = base + static_cast<std::uint32_t>(sets.size());
    w.u32be(length + p.allocExtra).u32be(length).u32be(p.setCount);
    w.u32be(0xA000).u32be(codesAt).u32be(0);
    w.u32be(0x5000).u32be(blocksAt).u32be(0);
    w.u32be(0xB000).u32be(housesAt + p.houseOffsetShift).u32be(0);
    w.bytes(sets.data(), sets.size());
    return out;
}

TEST(MeshFile, BlockDecodingAndDamage) {
    qmsrch::MeshBlockData d;
    ASSERT_TRUE(qmsrch::DecodeMeshBlock(Block({}), d));
    ASSERT_EQ(d.codes.size(), 2u);
    EXPECT_EQ(d.codes[1][3], 0x02);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].codeIndex, 0);
    EXPECT_EQ(d.blocks[0].banchi, 7);
    EXPECT_EQ(d.blocks[0].go, 0xFFFF);
    ASSERT_EQ(d.houses.size(), 1u);
    EXPECT_EQ(d.houses[0].banchi, 3);
    EXPECT_EQ(d.houses[0].go, 9);
    EXPECT_EQ(d.houses[0].vertices[0].x, 10);
    // A block tag of all ones names no address.
    BlockParts none;
    none.blockTag = 0xFFFFFFFF;
    ASSERT_TRUE(qmsrch::DecodeMeshBlock(Block(none), d));
    EXPECT_EQ(d.blocks[0].codeIndex, 0xFFFF);

    struct Case {
        const char* what;
        BlockParts parts;
        std::size_t cut = 0;
    };
    std::vector<Case> damaged;
    damaged.push_back({"allocation smaller than the block", {}, 0});
    damaged.back().parts.allocExtra = static_cast<std::uint32_t>(-1);
    damaged.push_back({"more descriptors than the block holds", {}, 0});
    damaged.back().parts.setCount = 1000;
    damaged.push_back({"a record set beyond the block", {}, 0});
    damaged.back().parts.houseOffsetShift = 400;
    damaged.push_back({"a vertex list beyond the block", {}, 0});
    damaged.back().parts.houseVertices = 5;
    damaged.push_back({"a code index beyond the code table", {}, 0});
    damaged.back().parts.houseCode = 2;
    damaged.push_back({"bytes fewer than the block size", {}, 1});
    for (const Case& c : damaged) {
        auto bytes = Block(c.parts);
        bytes.resize(bytes.size() - c.cut);
        EXPECT_FALSE(qmsrch::DecodeMeshBlock(bytes, d)) << c.what;
        EXPECT_TRUE(d.houses.empty() && d.blocks.empty() && d.codes.empty()) << c.what;
    }
}

TEST(MeshPolygon, EdgeCrossing) {
    EXPECT_EQ(qmsrch::EdgeCrossX({0, 0}, {1, 100}, 50), 1);  // half a unit becomes one
    EXPECT_EQ(qmsrch::EdgeCrossX({10, 0}, {0, 100}, 1), 9);  // and minus one westwards
    EXPECT_EQ(qmsrch::EdgeCrossX({0, 0}, {10, 10}, 5), 5);
    EXPECT_EQ(qmsrch::EdgeCrossX({0, 0}, {10, 30}, 10), 3);  // 3.33 truncated
    EXPECT_EQ(qmsrch::EdgeCrossX({5, 0}, {5, 30}, 10), 5);   // a vertical edge
}

TEST(MeshPolygon, CrossingTable) {
    const std::vector<MeshVertex> square{{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    // A diamond whose side vertices lie on the scan line through its middle: the boundary goes
    // on to the other side there, so each counts once.
    const std::vector<MeshVertex> diamond{{20, 10}, {30, 20}, {20, 30}, {10, 20}};
    // A notch whose tip only touches the line y = 20 from above: it counts twice.
    const std::vector<MeshVertex> notch{{10, 10}, {30, 10}, {30, 30}, {20, 20}, {10, 30}};
    // A bottom edge of three vertices in a row (a horizontal run), and a repeated vertex.
    const std::vector<MeshVertex> run{{10, 10}, {20, 10}, {30, 10}, {30, 20}, {30, 20}, {10, 20}};
    struct Case {
        const char* what;
        const std::vector<MeshVertex>* ring;
        std::int32_t x, y;
        int inside;
    };
    const Case cases[] = {
        {"square middle", &square, 15, 15, 1},
        {"square west edge", &square, 10, 15, 1},
        {"square east edge", &square, 20, 15, 1},
        {"square south edge", &square, 15, 10, 1},
        {"square north edge", &square, 15, 20, 1},
        {"square south-west vertex", &square, 10, 10, 1},
        {"square north-east vertex", &square, 20, 20, 1},
        {"west of the square", &square, 9, 15, 0},
        {"east of the square", &square, 21, 15, 0},
        {"south of the square", &square, 15, 9, 0},
        {"north of the square", &square, 15, 21, 0},
        {"west along the south edge", &square, 5, 10, 0},
        {"diamond centre", &diamond, 20, 20, 1},
        {"diamond east vertex", &diamond, 30, 20, 1},
        {"east of the diamond's vertex", &diamond, 31, 20, 0},
        {"west of the diamond's vertex", &diamond, 9, 20, 0},
        {"diamond top vertex", &diamond, 20, 30, 1},
        {"beside the diamond's top", &diamond, 21, 30, 0},
        {"notch west of its tip", &notch, 15, 20, 1},
        {"notch east of its tip", &notch, 25, 20, 1},
        {"notch tip", &notch, 20, 20, 1},
        {"inside the notch's cut", &notch, 20, 25, 0},
        {"east of the notch", &notch, 31, 20, 0},
        {"run middle vertex", &run, 20, 10, 1},
        {"run edge", &run, 25, 10, 1},
        {"run inside", &run, 25, 15, 1},
        {"west of the run", &run, 5, 10, 0},
        {"east of the run", &run, 35, 10, 0},
        {"run at the repeated vertex's height", &run, 20, 20, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qmsrch::MeshPolygonContains(*c.ring, c.x, c.y), c.inside) << c.what;
    const std::vector<MeshVertex> two{{0, 0}, {10, 10}};
    EXPECT_EQ(qmsrch::MeshPolygonContains(two, 5, 5), 0);
}

}  // namespace
