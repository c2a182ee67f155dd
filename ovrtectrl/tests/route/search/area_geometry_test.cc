// The search grid: distances and octants, neighbouring cells and meshes, quadrants, mesh lists
// with offsets, the near test; and the grid's meshes against the regional grid squares of
// JIS X 0410.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../geodata/tests/oracle_files.h"
#include "geodata/coords.h"
#include "geodata/mesh.h"
#include "search/area_geometry.h"

namespace {

using rte::RteCellPosition;

// The value plays two parts in these tests: it ends the lists that the calls return, and in a key
// array passed to RteAreaMeshes it marks an empty slot in the middle, which does not end the
// input.
constexpr std::uint32_t kEnd = 0xFFFFFFFF;

// A mesh word of primary index p, secondary index s and fifth index f.
constexpr std::uint16_t W(int p, int s, int f) {
    // Nothing is masked, so s must stay within 0..7 or it spills into p. W(39, 4, 2) is 0x1380 |
    // 0x40 | 2 = 0x13C2. The fifth index runs 0..4 in a four-bit field, so neighbouring words are
    // not consecutive numbers: 0x13C4 is followed by 0x13D0.
    return static_cast<std::uint16_t>(p << 7 | s << 4 | f);
}

RteCellPosition P(std::uint16_t xw, std::uint16_t yw, std::uint16_t x, std::uint16_t y) {
    // The structure holds the latitude word before the longitude word, while the arguments come
    // longitude first. Swapping them here would transpose every position in the tests.
    return RteCellPosition{yw, xw, x, y};
}

constexpr std::uint32_t K(std::uint16_t xw, std::uint16_t yw) {
    // The longitude word takes the high half. It is widened before the shift so that the shift is
    // done on an unsigned 32-bit value and not on a promoted signed int. W(39, 4, 2) with W(53, 3,
    // 2) gives 0x13C21AB2.
    return static_cast<std::uint32_t>(xw) << 16 | yw;
}

// The nearest integer root.
std::uint32_t Root(std::uint64_t v) {
    // Rounds to nearest instead of cutting: offsets of 2 and 2 give the root of 8, 2.83, and so 3.
    return static_cast<std::uint32_t>(std::llround(std::sqrt(static_cast<double>(v))));
}

// At scale 0 a cell counts as two units, so each in-cell position is first cut to its half (256
// steps) and only then subtracted. That is why 100 to 400 inside one cell gives 1, and why 300 to
// 100 in the cell to the west gives 2 + 1 - 0 = 3, although the 712 steps between them are less
// than three halves.
TEST(AreaGeometry, DirectionsAndDistances) {
    const std::uint16_t x0 = W(39, 4, 2), y0 = W(53, 3, 1);
    struct Case {
        const char* what;
        RteCellPosition a, b;
        std::uint16_t scale;
        std::uint32_t dx, dy;
        std::uint16_t octant;
    };
    // Octants run counter-clockwise from 1 = east to 8 = south-east. The rows around the diagonal
    // fix its limit: offsets 20 and 12 are diagonal (6), while 20 and 10, a ratio of exactly one
    // half, still belong to the axis (5). Equal positions yield 5, and the last row yields 1
    // although its distance is 0, so the octant can't be worked out from the two distances alone.
    const Case cases[] = {
        {"equal positions", P(x0, y0, 100, 100), P(x0, y0, 100, 100), 0, 0, 0, 5},
        {"511 and 0 of the next cell", P(x0, y0, 511, 7), P(W(39, 4, 3), y0, 0, 7), 0, 1, 0, 1},
        {"the cell to the north", P(x0, y0, 9, 9), P(x0, W(53, 3, 2), 9, 9), 0, 0, 2, 3},
        {"the cell to the north-east", P(x0, y0, 9, 9), P(W(39, 4, 3), W(53, 3, 2), 9, 9), 0, 2, 2, 2},
        {"across a secondary border", P(W(39, 3, 4), y0, 0, 0), P(W(39, 4, 0), y0, 0, 0), 0, 2, 0, 1},
        {"across a primary border", P(W(39, 7, 4), y0, 0, 0), P(W(40, 0, 0), y0, 0, 0), 0, 2, 0, 1},
        {"the cell to the west", P(x0, y0, 300, 0), P(W(39, 4, 1), y0, 100, 0), 0, 3, 0, 5},
        {"inside one cell, eastward", P(x0, y0, 100, 50), P(x0, y0, 400, 50), 0, 1, 0, 1},
        {"inside one cell, westward", P(x0, y0, 400, 50), P(x0, y0, 100, 50), 0, 1, 0, 5},
        {"far west, a little south", P(W(39, 4, 2), y0, 0, 0), P(W(38, 2, 2), W(53, 2, 3), 0, 0), 0, 100, 6, 5},
        {"far south, a little east", P(x0, y0, 0, 0), P(W(39, 5, 0), W(52, 1, 1), 0, 0), 0, 6, 100, 7},
        {"north-west", P(x0, y0, 0, 0), P(W(39, 3, 2), W(53, 4, 4), 0, 0), 0, 10, 16, 4},
        {"south-west", P(x0, y0, 0, 0), P(W(39, 2, 2), W(53, 2, 0), 0, 0), 0, 20, 12, 6},
        {"south-east", P(x0, y0, 0, 0), P(W(39, 6, 2), W(53, 2, 0), 0, 0), 0, 20, 12, 8},
        {"west, on the edge of the diagonal", P(x0, y0, 0, 0), P(W(39, 2, 2), W(53, 2, 1), 0, 0), 0, 20, 10, 5},
        {"coarse scale: 125 a cell", P(x0, y0, 0, 0), P(W(39, 4, 3), y0, 0, 0), 1, 125, 0, 1},
        {"coarse scale inside a cell", P(x0, y0, 0, 9), P(x0, y0, 400, 9), 1, 100, 0, 1},
        // 511 / 4 = 127 exceeds the 125 of a cell: the distance stops at 0.
        {"coarse scale, 511 and 0", P(x0, y0, 511, 0), P(W(39, 4, 3), y0, 0, 0), 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from 99, a value that no row expects, shows up an output that was left
        // unwritten; several rows expect 0.
        std::uint32_t dx = 99, dy = 99;
        EXPECT_EQ(rte::RtePosDirection(c.scale, &c.a, &c.b, &dx, &dy), c.octant);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        // Both outputs are optional, and leaving them out must not change the octant.
        EXPECT_EQ(rte::RtePosDirection(c.scale, &c.a, &c.b, nullptr, nullptr), c.octant);
        // RtePosDistance takes no scale, so its result is comparable only with the rows in units
        // of scale 0.
        if (c.scale == 0) {
            EXPECT_EQ(rte::RtePosDistance(&c.a, &c.b),
                      Root(std::uint64_t{c.dx} * c.dx + std::uint64_t{c.dy} * c.dy));
        }
    }
    // Across the country: 25 degrees of longitude and 26 primary meshes of latitude.
    const RteCellPosition west = P(W(23, 0, 0), W(36, 0, 0), 0, 0);
    // A primary mesh is 8 secondary meshes of 5 cells, 40 cells or 80 units, which gives offsets
    // of 2000 and 2080. The sum of their squares is 8,326,400 and its root about 2885.5, hence the
    // tolerance of 1 below.
    const RteCellPosition east = P(W(48, 0, 0), W(62, 0, 0), 0, 0);
    std::uint32_t dx = 0, dy = 0;
    EXPECT_EQ(rte::RtePosDirection(0, &west, &east, &dx, &dy), 2);
    EXPECT_EQ(dx, 25u * 80);
    EXPECT_EQ(dy, 26u * 80);
    // Beyond 2^20 the integer root may come out one above the nearest.
    EXPECT_NEAR(rte::RtePosDistance(&west, &east), Root(2000ull * 2000 + 2080ull * 2080), 1);
}

// Two step sizes are checked with the same direction numbers: RteCellStep moves by one fifth of a
// secondary mesh and RteMeshStep by a whole one. Both have to carry through the mixed digits of
// the word, with a fifth index of 0..4 and a secondary index of 0..7.
TEST(AreaGeometry, CellAndMeshSteps) {
    const std::uint16_t x = W(39, 4, 2), y = W(53, 3, 2);
    const std::uint32_t key = K(x, y);
    // Indexed by direction, with the cell itself at 0. The neighbour test at the end compares its
    // output with the same table, so the order here is also the order in which RteCellNeighbours
    // writes its keys.
    const std::uint32_t cells[9] = {key,
                                    K(W(39, 4, 3), y),
                                    K(W(39, 4, 3), W(53, 3, 3)),
                                    K(x, W(53, 3, 3)),
                                    K(W(39, 4, 1), W(53, 3, 3)),
                                    K(W(39, 4, 1), y),
                                    K(W(39, 4, 1), W(53, 3, 1)),
                                    K(x, W(53, 3, 1)),
                                    K(W(39, 4, 3), W(53, 3, 1))};
    for (std::uint16_t d = 1; d <= 8; ++d) EXPECT_EQ(rte::RteCellStep(key, d), cells[d]) << d;
    // A direction outside 1..8 gives the key back unchanged and reports no error.
    for (std::uint16_t d : {0, 9, 100}) EXPECT_EQ(rte::RteCellStep(key, d), key);

    // Wrapping at the fifth and secondary borders, and into the next primary mesh.
    struct Wrap {
        std::uint32_t from;
        std::uint16_t direction;
        std::uint32_t to;
    };
    // Each row starts on the last or first digit of an axis. Going east from W(39, 7, 4), the
    // fifth index wraps to 0, the secondary index wraps to 0 and the primary index becomes 40;
    // plain addition of 1 to the word would give an invalid fifth index of 5.
    for (const Wrap& w : {Wrap{K(W(39, 3, 4), y), 1, K(W(39, 4, 0), y)},
                          Wrap{K(W(39, 7, 4), y), 1, K(W(40, 0, 0), y)},
                          Wrap{K(W(40, 0, 0), y), 5, K(W(39, 7, 4), y)},
                          Wrap{K(x, W(53, 7, 4)), 3, K(x, W(54, 0, 0))},
                          Wrap{K(x, W(54, 0, 0)), 7, K(x, W(53, 7, 4))},
                          Wrap{K(W(39, 7, 4), W(53, 7, 4)), 2, K(W(40, 0, 0), W(54, 0, 0))},
                          Wrap{K(W(40, 0, 0), W(54, 0, 0)), 6, K(W(39, 7, 4), W(53, 7, 4))}})
        EXPECT_EQ(rte::RteCellStep(w.from, w.direction), w.to) << std::hex << w.from << " " << w.direction;

    // Secondary index 7 in longitude and 0 in latitude puts this mesh in the south-east corner of
    // its primary mesh, so steps to the east and to the south both cross into another primary
    // mesh.
    const std::uint32_t mesh = K(W(39, 7, 0), W(53, 0, 0));
    const std::uint32_t meshes[9] = {mesh,
                                     K(W(40, 0, 0), W(53, 0, 0)),
                                     K(W(40, 0, 0), W(53, 1, 0)),
                                     K(W(39, 7, 0), W(53, 1, 0)),
                                     K(W(39, 6, 0), W(53, 1, 0)),
                                     K(W(39, 6, 0), W(53, 0, 0)),
                                     K(W(39, 6, 0), W(52, 7, 0)),
                                     K(W(39, 7, 0), W(52, 7, 0)),
                                     K(W(40, 0, 0), W(52, 7, 0))};
    for (std::uint16_t d = 1; d <= 8; ++d) EXPECT_EQ(rte::RteMeshStep(mesh, d), meshes[d]) << d;
    EXPECT_EQ(rte::RteMeshStep(mesh, 0), mesh);

    // Needs ten places: the cell, its eight neighbours and the end key.
    std::uint32_t keys[10] = {};
    const RteCellPosition p = P(x, y, 5, 5);
    EXPECT_EQ(rte::RteCellNeighbours(&p, keys), 5);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(keys[i], cells[i]) << i;
    EXPECT_EQ(keys[9], kEnd);
}

TEST(AreaGeometry, PrimaryMeshBlockAndSecondaryQuadrants) {
    struct Block {
        int xs, ys;
        std::uint16_t quadrant;
        int dxp, dyp;  // the neighbouring primary's step on each axis
    };
    // The half is chosen by the secondary index alone, 0..3 against 4..7, so 3 and 4 stand on the
    // two sides of the split. The quadrant is 1, plus 1 for the east half, plus 2 for the north
    // half: (3, 4) gives 3.
    for (const Block& b : {Block{0, 0, 1, -1, -1}, Block{3, 3, 1, -1, -1}, Block{4, 3, 2, 1, -1},
                           Block{3, 4, 3, -1, 1}, Block{7, 7, 4, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << b.xs << "," << b.ys);
        const RteCellPosition p = P(W(39, b.xs, 3), W(53, b.ys, 4), 200, 300);
        std::uint32_t keys[4] = {};
        EXPECT_EQ(rte::RteMeshKeyBlock(&p, keys), b.quadrant);
        // The order is fixed: own mesh, neighbour along longitude, neighbour along latitude, then
        // the diagonal one. RteQuadrantMeshes uses the same order below.
        EXPECT_EQ(keys[0], K(W(39, 0, 0), W(53, 0, 0)));
        EXPECT_EQ(keys[1], K(W(39 + b.dxp, 0, 0), W(53, 0, 0)));
        EXPECT_EQ(keys[2], K(W(39, 0, 0), W(53 + b.dyp, 0, 0)));
        EXPECT_EQ(keys[3], K(W(39 + b.dxp, 0, 0), W(53 + b.dyp, 0, 0)));
    }

    // Quadrants of a secondary mesh: a position is fifth x 512 + in-cell; below 1,280 counts
    // as west or south.
    struct Quad {
        int xf, xin, yf, yin;
        std::uint16_t quadrant;
        std::uint16_t horizontal, vertical, diagonal;  // directions of the three meshes
    };
    // The limit is half of the 5 x 512 = 2560 steps of a secondary mesh. Fifth 2 with 255 is 1279
    // and counts as west; fifth 2 with 256 is 1280 and counts as east.
    for (const Quad& q : {Quad{2, 255, 2, 255, 1, 5, 7, 6}, Quad{2, 256, 0, 0, 2, 1, 7, 8},
                          Quad{0, 0, 2, 256, 3, 5, 3, 4}, Quad{4, 511, 4, 511, 4, 1, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << q.xf << "/" << q.xin << " " << q.yf << "/" << q.yin);
        const RteCellPosition p = P(W(39, 4, q.xf), W(53, 3, q.yf), q.xin, q.yin);
        std::uint32_t out[4] = {};
        EXPECT_EQ(rte::RteQuadrantMeshes(1, &p, out), q.quadrant);
        const std::uint32_t own = K(W(39, 4, 0), W(53, 3, 0));
        EXPECT_EQ(out[0], own);
        EXPECT_EQ(out[1], rte::RteMeshStep(own, q.horizontal));
        EXPECT_EQ(out[2], rte::RteMeshStep(own, q.vertical));
        EXPECT_EQ(out[3], rte::RteMeshStep(own, q.diagonal));
        EXPECT_EQ(rte::RteQuadrantMeshes(1, &p, nullptr), q.quadrant);
    }
    const RteCellPosition p = P(W(39, 4, 0), W(53, 3, 0), 0, 0);
    std::uint32_t out[4] = {7, 7, 7, 7};
    // With a first argument of 0 the call returns 0, and the 7 put in beforehand shows that the
    // first output is left alone.
    EXPECT_EQ(rte::RteQuadrantMeshes(0, &p, out), 0);
    EXPECT_EQ(out[0], 7u);
}

// Returns what RteAreaMeshes wrote up to and including the end key, so the expected sizes in the
// tests are one more than the number of meshes.
std::vector<rte::RteMeshListEntry> List(const std::uint32_t* keys, std::uint16_t pattern,
                                        const RteCellPosition& p, std::uint16_t kind) {
    rte::RteMeshListEntry out[rte::kAreaMeshListMax];
    // The filler key is neither a key used by the callers nor the end key. A slot that was skipped
    // therefore appears as a wrong entry, and a missing end key makes the list run to its full
    // length.
    for (auto& e : out) e = {0x12345678, 77, 77};
    rte::RteAreaMeshes(keys, pattern, out, &p, kind);
    std::vector<rte::RteMeshListEntry> v;
    for (int i = 0; i < rte::kAreaMeshListMax; ++i) {
        v.push_back(out[i]);
        if (out[i].key == kEnd) break;
    }
    return v;
}

TEST(AreaGeometry, MeshListsWithOffsets) {
    const RteCellPosition p = P(W(39, 4, 2), W(53, 3, 1), 100, 200);
    // Each key carries its own slot number, so a returned key tells which input slot it came from.
    std::uint32_t keys[16];
    for (std::uint32_t i = 0; i < 16; ++i) keys[i] = 0x100 + i;

    // A cell, its eight neighbours and the south row two steps away (pattern 2).
    auto v = List(keys, 2, p, 0x13);
    ASSERT_EQ(v.size(), 13u);
    // An offset is the position of p measured from the origin of that mesh: the east neighbour
    // gives 100 - 512 = -412, the west one 100 + 512 = 612, and the row two cells south 200 + 1024
    // = 1224. Slots 1 to 8 follow the directions 1 to 8.
    const int expected[12][2] = {{100, 200}, {-412, 200}, {-412, -312}, {100, -312},
                                 {612, -312}, {612, 200}, {612, 712}, {100, 712},
                                 {-412, 712}, {612, 1224}, {100, 1224}, {-412, 1224}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(v[i].key, 0x100u + i) << i;
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(v[12].key, kEnd);

    // Extension sizes by pattern; the corner patterns take both rows' and columns' slots.
    struct Count {
        std::uint16_t pattern;
        std::size_t entries;
    };
    // The basic block is 9 meshes, one extra row or column adds 3, and a corner adds 7. Patterns
    // 11 and 14 switch to the short list of 4.
    for (const Count& c : {Count{5, 9}, Count{0, 9}, Count{10, 9}, Count{15, 9}, Count{2, 12},
                           Count{8, 12}, Count{4, 12}, Count{6, 12}, Count{1, 16}, Count{3, 16},
                           Count{7, 16}, Count{9, 16}, Count{11, 4}, Count{14, 4}})
        EXPECT_EQ(List(keys, c.pattern, p, 0x13).size(), c.entries + 1) << c.pattern;

    // The north-east corner (pattern 9): its last slot lies two cells west and two south.
    v = List(keys, 9, p, 0x13);
    EXPECT_EQ(v[15].x, 100 - 1024);
    EXPECT_EQ(v[15].y, 200 - 1024);
    EXPECT_EQ(v[12].x, 100 - 1024);  // the first of the east column's slots
    EXPECT_EQ(v[12].y, 200);

    // A missing key is left out; the others keep their own slots' offsets.
    std::uint32_t gap[16];
    std::copy(keys, keys + 16, gap);
    gap[1] = kEnd;
    gap[3] = kEnd;
    v = List(gap, 5, p, 0x13);
    // Nine slots less two empty ones, plus the end key. The entries close up, so slot 2 lands at
    // index 1 and slot 4 at index 2; an offset must therefore be taken from the slot and not from
    // the place in the output.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[1].key, 0x102u);
    EXPECT_EQ(v[1].x, -412);
    EXPECT_EQ(v[1].y, -312);
    EXPECT_EQ(v[2].key, 0x104u);
    EXPECT_EQ(v[2].x, 612);

    // Four-mesh lists: patterns 11..14 of cells, and every pattern of secondary meshes.
    struct Four {
        std::uint16_t kind, pattern;
        int quadrant;
    };
    // What is added to the offset of the own mesh for the neighbour along longitude, along
    // latitude and on the diagonal. In quadrant 1 these lie west and south, so the position is 512
    // further from their origins.
    const int quadrantOffsets[4][3][2] = {{{512, 0}, {0, 512}, {512, 512}},
                                          {{-512, 0}, {0, 512}, {-512, 512}},
                                          {{512, 0}, {0, -512}, {512, -512}},
                                          {{-512, 0}, {0, -512}, {-512, -512}}};
    // Cells (0x13) map patterns 11..14 to quadrants 1..4. Secondary meshes (0x11) map 1..4
    // directly, and the other values tried, 0 and 12, fall to quadrant 4. The row 0x8011 shows
    // that the top bit of the kind does not change the choice.
    for (const Four& f : {Four{0x13, 11, 1}, Four{0x13, 12, 2}, Four{0x13, 13, 3},
                          Four{0x13, 14, 4}, Four{0x11, 1, 1}, Four{0x11, 2, 2},
                          Four{0x11, 3, 3}, Four{0x11, 4, 4}, Four{0x11, 0, 4},
                          Four{0x11, 12, 4}, Four{0x8011, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << std::hex << f.kind << " " << std::dec << f.pattern);
        v = List(keys, f.pattern, p, f.kind);
        ASSERT_EQ(v.size(), 5u);
        // Secondary meshes are 512 units of 5 in-cell units each way.
        const bool secondary = (f.kind & 0x3FFF) == 0x11;
        // For p this is (1024 + 100) / 5 = 224, and (512 + 200) / 5 = 142 for latitude, both cut
        // to whole units.
        const int rx = secondary ? (2 * 512 + 100) / 5 : 100;
        const int ry = secondary ? (1 * 512 + 200) / 5 : 200;
        EXPECT_EQ(v[0].x, rx);
        EXPECT_EQ(v[0].y, ry);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(v[i + 1].x, rx + quadrantOffsets[f.quadrant - 1][i][0]);
            EXPECT_EQ(v[i + 1].y, ry + quadrantOffsets[f.quadrant - 1][i][1]);
        }
    }
}

TEST(AreaGeometry, NearTestAndCellRelation) {
    struct Case {
        const char* what;
        RteCellPosition a, b;
        std::uint16_t far;
    };
    const std::uint16_t y = W(53, 3, 0);
    // Inside one primary mesh, secondary meshes at most one step apart on both axes are near.
    // Across one primary border they must also touch that border and each other. Crossing both
    // borders at once counts as far, even though the two meshes in the corner row do touch.
    const Case cases[] = {
        {"same secondary mesh", P(W(39, 4, 0), y, 0, 0), P(W(39, 4, 4), y, 511, 0), 0},
        {"touching secondary meshes", P(W(39, 4, 0), y, 0, 0), P(W(39, 5, 0), W(53, 4, 0), 0, 0), 0},
        {"two secondary meshes apart", P(W(39, 4, 0), y, 0, 0), P(W(39, 6, 0), y, 0, 0), 1},
        {"across the east border, same row", P(W(39, 7, 0), y, 0, 0), P(W(40, 0, 0), y, 0, 0), 0},
        {"across the west border, next row", P(W(40, 0, 0), y, 0, 0), P(W(39, 7, 0), W(53, 2, 0), 0, 0), 0},
        {"across the border, two rows apart", P(W(39, 7, 0), y, 0, 0), P(W(40, 0, 0), W(53, 5, 0), 0, 0), 1},
        {"across the border, not touching it", P(W(39, 0, 0), y, 0, 0), P(W(40, 7, 0), y, 0, 0), 1},
        {"across the north border", P(W(39, 4, 0), W(53, 7, 0), 0, 0), P(W(39, 5, 0), W(54, 0, 0), 0, 0), 0},
        {"across the south border", P(W(39, 4, 0), W(54, 0, 0), 0, 0), P(W(39, 4, 0), W(53, 7, 0), 0, 0), 0},
        {"across a primary corner", P(W(39, 7, 0), W(53, 7, 0), 0, 0), P(W(40, 0, 0), W(54, 0, 0), 0, 0), 1},
        {"primary meshes two apart", P(W(39, 7, 0), y, 0, 0), P(W(41, 0, 0), y, 0, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rte::RteMeshNeighbourTest(&c.a, &c.b), c.far) << c.what;
        EXPECT_EQ(rte::RteMeshNeighbourTest(&c.b, &c.a), c.far) << c.what << " (reversed)";
    }

    // The cell is the north-east corner of its primary mesh, so the neighbour checks below cover
    // steps that carry into the next primary mesh on either axis and on both.
    const rte::RteRoutePoint a{P(W(39, 7, 4), W(53, 7, 4), 10, 10), 128, 0};
    std::uint32_t neighbours[10];
    rte::RteCellNeighbours(&a.position, neighbours);
    // The in-cell position and the value after it differ from those of `a`, so the expected
    // results can depend only on the two cells.
    auto at = [&](std::uint32_t key) {
        return rte::RteRoutePoint{P(static_cast<std::uint16_t>(key >> 16),
                                    static_cast<std::uint16_t>(key), 500, 3),
                                  64, 0};
    };
    EXPECT_EQ(rte::RteCellRelation(a, at(neighbours[0])), 0u);
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(rte::RteCellRelation(a, at(neighbours[d])), 1u) << d;
    EXPECT_EQ(rte::RteCellRelation(a, at(rte::RteCellStep(neighbours[1], 1))), 2u);
    // North-east and then north is one cell east and two north; two steps on a single axis are
    // enough for the result 2.
    EXPECT_EQ(rte::RteCellRelation(a, at(rte::RteCellStep(neighbours[2], 3))), 2u);
}

// ---- the regional grid ----


// The grid position of a point from its milliseconds of arc: a fifth of a secondary mesh is
// 90,000 ms of longitude and 60,000 ms of latitude, its 512 in-cell steps divide it evenly.
RteCellPosition FromMilliseconds(long latMs, long lonMs) {
    // Primary longitude indexes count whole degrees from 100, so the point must lie at or east of
    // 100 degrees and not south of the equator, or the remainders turn negative. For 139°45' E,
    // 35°40' N: 143,100,000 ms gives primary 39, secondary 6, fifth 0, and 128,400,000 ms gives
    // primary 53, secondary 4, fifth 0.
    const long x = lonMs - 100L * 3600000;
    const long xs = x % 3600000;
    const long xf = xs % 450000;
    const long y = latMs;
    const long ys = y % 2400000;
    const long yf = ys % 300000;
    return P(W(static_cast<int>(x / 3600000), static_cast<int>(xs / 450000), static_cast<int>(xf / 90000)),
             W(static_cast<int>(y / 2400000), static_cast<int>(ys / 300000), static_cast<int>(yf / 60000)),
             static_cast<std::uint16_t>(xf % 90000 * 512 / 90000),
             static_cast<std::uint16_t>(yf % 60000 * 512 / 60000));
}

// The regional code of a secondary-mesh key of the grid.
RegionalMeshCode CodeOfKey(std::uint32_t key) {
    // Primary numbers are packed as two decimal digits with the units in the high half of the
    // byte: 53 becomes 0x35 and 39 becomes 0x93. The secondary byte holds the longitude digit
    // above the latitude digit. The fifth index is dropped, as the regional code has no such
    // level.
    const int x = static_cast<int>(key >> 16), y = static_cast<int>(key & 0xFFFF);
    const int p = y >> 7, u = x >> 7;
    RegionalMeshCode c{};
    c.primaryLat = static_cast<std::uint8_t>(p % 10 << 4 | p / 10);
    c.primaryLon = static_cast<std::uint8_t>(u % 10 << 4 | u / 10);
    c.secondary = static_cast<std::uint8_t>(((x >> 4) & 7) << 4 | ((y >> 4) & 7));
    c.third = kRegionalMeshAbsent;
    return c;
}

// The regional secondary mesh of a point, by the shared geodata library.
RegionalMeshCode SecondaryAt(long latMs, long lonMs) {
    const AbsolutePoint a = AbsFromMilliseconds(latMs, lonMs);
    RegionalMeshCode c{};
    // A fatal assertion can't be used in a function that returns a value, so a failed conversion
    // is recorded and the code is still returned.
    EXPECT_EQ(AbsToRegionalMeshCode(&c, &a, 9), 0);
    return c;
}

// The third-level field is left out, because CodeOfKey marks it absent for every key.
void ExpectSameCode(const RegionalMeshCode& a, const RegionalMeshCode& b) {
    EXPECT_EQ(a.primaryLat, b.primaryLat);
    EXPECT_EQ(a.primaryLon, b.primaryLon);
    EXPECT_EQ(a.secondary, b.secondary);
}

TEST(AreaGeometry, GridMeshesAreTheRegionalGridSquares) {
    const std::vector<MeshVector> vectors = LoadMeshVectors();
    // Without this check a missing or shortened vector file would leave the loop below with little
    // or nothing to compare, and the test would pass.
    ASSERT_GE(vectors.size(), 1000u) << OracleFilePath("mesh_vectors.txt");
    // Steps of one secondary mesh and of one fifth of it, in ms, per direction 1..8.
    const long stepX[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
    // Both arrays are indexed by direction and must stay in step with the numbering of RteMeshStep
    // and RteCellStep; entry 0 is unused by the loop.
    const long stepY[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
    for (const MeshVector& m : vectors) {
        SCOPED_TRACE(std::to_string(m.latMs) + " " + std::to_string(m.lonMs));
        const RteCellPosition p = FromMilliseconds(m.latMs, m.lonMs);
        // The position agrees with the oracle's digits (a fifth is two third meshes).
        ASSERT_EQ(p.xMesh >> 7, m.u);
        ASSERT_EQ(p.yMesh >> 7, m.p);
        ASSERT_EQ((p.xMesh >> 4) & 7, m.v);
        ASSERT_EQ((p.yMesh >> 4) & 7, m.q);
        ASSERT_EQ(p.xMesh & 0xF, m.w / 2);
        ASSERT_EQ(p.yMesh & 0xF, m.r / 2);

        std::uint32_t primary[4];
        const std::uint16_t half = rte::RteMeshKeyBlock(&p, primary);
        EXPECT_EQ(primary[0] >> 16, static_cast<std::uint32_t>(m.u) << 7);
        EXPECT_EQ(primary[0] & 0xFFFF, static_cast<std::uint32_t>(m.p) << 7);
        // Its neighbours toward the half: one primary mesh (1 degree by 40 minutes) away.
        const long px = m.v >= 4 ? 3600000 : -3600000;
        const long py = m.q >= 4 ? 2400000 : -2400000;
        // The same quadrant rule as for the primary block, here from the oracle's digits: v = 6
        // and q = 4 give 3 + 1 = 4.
        EXPECT_EQ(half, (m.q >= 4 ? 3 : 1) + (m.v >= 4 ? 1 : 0));
        const RegionalMeshCode shifted[3] = {SecondaryAt(m.latMs, m.lonMs + px),
                                             SecondaryAt(m.latMs + py, m.lonMs),
                                             SecondaryAt(m.latMs + py, m.lonMs + px)};
        // Only the primary numbers are compared. The keys name whole primary meshes with secondary
        // index 0, whereas the shifted points keep the secondary mesh of the vector.
        for (int i = 0; i < 3; ++i) {
            const RegionalMeshCode c = CodeOfKey(primary[i + 1]);
            EXPECT_EQ(c.primaryLat, shifted[i].primaryLat) << i;
            EXPECT_EQ(c.primaryLon, shifted[i].primaryLon) << i;
        }

        std::uint32_t quadrant[4];
        rte::RteQuadrantMeshes(1, &p, quadrant);
        ExpectSameCode(CodeOfKey(quadrant[0]), SecondaryAt(m.latMs, m.lonMs));
        for (std::uint16_t d = 1; d <= 8; ++d) {
            SCOPED_TRACE(d);
            ExpectSameCode(CodeOfKey(rte::RteMeshStep(quadrant[0], d)),
                           SecondaryAt(m.latMs + stepY[d] * 300000, m.lonMs + stepX[d] * 450000));
            // The mask clears the fifth index in both halves of the key, leaving the secondary
            // mesh in which the neighbouring cell lies. The step changes that mesh only from an
            // edge cell, for example going east from fifth index 4.
            ExpectSameCode(
                CodeOfKey(rte::RteCellStep(rte::RteCellKey(p), d) & 0xFFF0FFF0u),
                SecondaryAt(m.latMs + stepY[d] * 60000, m.lonMs + stepX[d] * 90000));
        }
        // Stops after the first vector that fails, since one wrong rule would otherwise repeat its
        // messages for over a thousand vectors.
        if (HasFailure()) return;
    }
}

}  // namespace
