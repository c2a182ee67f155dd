// Tests of the print mesh: page sizes on the ground, the grid, the print order and the print
// mesh file read from bytes laid out by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "../../src/print/printmesh.h"

namespace {

using namespace qmv20;

// A print mesh file written byte by byte from the format's table.
struct PexWriter {
    std::vector<std::uint8_t> b;
    PexWriter& Raw(const char* s, std::size_t n) {
        b.insert(b.end(), s, s + n);
        return *this;
    }
    PexWriter& I32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    PexWriter& Header() { return Raw("Printex  1.0\0", 13); }
};

// A centre the map engine accepts: 139.75 degrees east, 35.5 degrees north.
constexpr std::int32_t kCentreX = 183173120;  // 139.75 x 1,310,720
constexpr std::int32_t kCentreY = 246743040;  // (35.5 + 90) x 1,966,080

TEST(PrintMesh, PageSizeOnTheGround) {
    // 200 x 287 mm of printable area at 1 : 25,000.
    CellSize c = PrintCellSize(200, 287, 9);
    EXPECT_EQ(c.width, 68870);
    EXPECT_EQ(c.height, 122791);
    // At 1 : 1,000: 190 x 14.499... = 2754.8 and 277 x 17.7316... = 4911.6.
    c = PrintCellSize(200, 287, 16);
    EXPECT_EQ(c.width, 2754);
    EXPECT_EQ(c.height, 4911);
    // A printable area that leaves nothing after the overlap gives the smallest cells.
    c = PrintCellSize(10, 287, 9);
    EXPECT_EQ(c.width, 10);
    EXPECT_EQ(c.height, 10);
    c = PrintCellSize(0, 0, 9);
    EXPECT_EQ(c.width, 10);
    EXPECT_EQ(c.height, 10);
    EXPECT_EQ(ScaleDenominator(0), 12800000);
    EXPECT_EQ(ScaleDenominator(17), 0);
}

// A printer reporting a printable area at the ends of the range: no page can be laid out on
// nothing, so the cells are the smallest; a width beyond any ground the scale can cover likewise.
TEST(PrintMesh, PrintableAreasAtTheEndsOfTheRange) {
    struct Case {
        std::int32_t width, height, step;
    } cases[] = {
        {INT32_MIN, 287, 9},       {200, INT32_MIN, 9},       {INT32_MIN, INT32_MIN, 0},
        {INT32_MIN + 9, 287, 16},  {INT32_MAX, 287, 0},       {200, INT32_MAX, 9},
        {INT32_MAX, INT32_MAX, 16},
    };
    for (const Case& k : cases) {
        const CellSize c = PrintCellSize(k.width, k.height, k.step);
        EXPECT_EQ(c.width, 10) << k.width << " x " << k.height;
        EXPECT_EQ(c.height, 10) << k.width << " x " << k.height;
    }
}

TEST(PrintMesh, GridCellsCountFromTheAnchorsPage) {
    const PrintGrid g = PrintGrid::Around(1000, 2001, CellSize{100, 50});
    EXPECT_EQ(g.originX, 950);
    EXPECT_EQ(g.originY, 1976);
    struct Case {
        std::int64_t x, y;
        PrintMeshCell cell;
    };
    const Case cases[] = {
        {1000, 2001, {0, 0}}, {950, 1976, {0, 0}}, {949, 1975, {-1, -1}},
        {1049, 2025, {0, 0}}, {1050, 2026, {1, 1}}, {650, 1900, {-3, -2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    }
    // Centres truncate their halves.
    const PrintGrid odd = PrintGrid::Around(0, 0, CellSize{101, 51});
    EXPECT_EQ(odd.CentreX({-1, 0}), -50 - 101 + 50);
    EXPECT_EQ(odd.CentreY({0, 2}), -25 + 102 + 25);
}

TEST(PrintMesh, PrintOrderIsNorthToSouthThenWestToEast) {
    std::vector<PrintMeshCell> cells = {{0, 0}, {1, 1}, {-1, 0}, {0, 1}, {2, -1}};
    SortForPrinting(cells);
    const std::vector<PrintMeshCell> want = {{0, 1}, {1, 1}, {-1, 0}, {0, 0}, {2, -1}};
    EXPECT_EQ(cells, want);
}

TEST(PexFile, WritesTheFormatsLayout) {
    PexContent c;
    c.scaleStep = 9;
    c.centerX = kCentreX;
    c.centerY = kCentreY;
    c.cells = {{0, 0}, {-1, 2}, {3, -4}};
    const std::vector<std::uint8_t> bytes = PexBytes(c);
    PexWriter w;
    w.Header().I32(9).I32(kCentreX).I32(kCentreY).I32(3).I32(0).I32(0).I32(-1).I32(2).I32(3).I32(-4);
    EXPECT_EQ(bytes.size(), 53u);
    EXPECT_EQ(bytes, w.b);

    PexContent back;
    ASSERT_EQ(ParsePex(bytes, &back), PexError::kNone);
    EXPECT_EQ(back.scaleStep, 9);
    EXPECT_EQ(back.centerX, kCentreX);
    EXPECT_EQ(back.centerY, kCentreY);
    EXPECT_EQ(back.cells, c.cells);
}

TEST(PexFile, DamagedFilesAreRefused) {
    auto file = [](auto build) {
        PexWriter w;
        build(w);
        return w.b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        PexError want;
    };
    const Case cases[] = {
        {"empty", {}, PexError::kNotPex},
        {"header cut", file([](PexWriter& w) { w.Raw("Printex ", 8); }), PexError::kNotPex},
        {"other version",
         file([](PexWriter& w) { w.Raw("Printex  2.0\0", 13).I32(9).I32(kCentreX).I32(kCentreY).I32(0); }),
         PexError::kNotPex},
        {"header without its NUL",
         file([](PexWriter& w) { w.Raw("Printex  1.0x", 13).I32(9).I32(kCentreX).I32(kCentreY).I32(0); }),
         PexError::kNotPex},
        {"count missing", file([](PexWriter& w) { w.Header().I32(9).I32(kCentreX).I32(kCentreY); }),
         PexError::kNotPex},
        {"scale step 17", file([](PexWriter& w) { w.Header().I32(17).I32(kCentreX).I32(kCentreY).I32(0); }),
         PexError::kNotPex},
        {"scale step -1", file([](PexWriter& w) { w.Header().I32(-1).I32(kCentreX).I32(kCentreY).I32(0); }),
         PexError::kNotPex},
        {"centre west of the map area",
         file([](PexWriter& w) { w.Header().I32(9).I32(100 * 1310720).I32(kCentreY).I32(0); }),
         PexError::kNotPex},
        {"centre at the origin", file([](PexWriter& w) { w.Header().I32(9).I32(0).I32(0).I32(0); }),
         PexError::kNotPex},
        {"negative count",
         file([](PexWriter& w) { w.Header().I32(9).I32(kCentreX).I32(kCentreY).I32(-1).I32(0).I32(0); }),
         PexError::kNotPex},
        {"cut inside the cells",
         file([](PexWriter& w) { w.Header().I32(9).I32(kCentreX).I32(kCentreY).I32(2).I32(0).I32(0).I32(1); }),
         PexError::kReadFailed},
        {"count far beyond the file",
         file([](PexWriter& w) { w.Header().I32(9).I32(kCentreX).I32(kCentreY).I32(0x7FFFFFFF); }),
         PexError::kReadFailed},
    };
    for (const Case& c : cases) {
        PexContent out;
        out.scaleStep = 42;
        EXPECT_EQ(ParsePex(c.bytes, &out), c.want) << c.what;
        EXPECT_EQ(out.scaleStep, 42) << c.what << ": the output stays as it was";
    }
    // Bytes after the last cell are not part of the file's content.
    PexWriter w;
    w.Header().I32(16).I32(kCentreX).I32(kCentreY).I32(1).I32(5).I32(6).I32(7);
    PexContent out;
    ASSERT_EQ(ParsePex(w.b, &out), PexError::kNone);
    EXPECT_EQ(out.cells, (std::vector<PrintMeshCell>{{5, 6}}));
}

TEST(PexFile, CellsMustBePagesTheEngineCanPrint) {
    const PrintGrid g = PrintGrid::Around(kCentreX, kCentreY, PrintCellSize(200, 287, 9));
    const std::vector<PrintMeshCell> near = {{0, 0}, {-5, 7}};
    EXPECT_TRUE(CellsInArea(g, near));
    const std::vector<PrintMeshCell> far = {{0, 0}, {1000000, 0}};
    EXPECT_FALSE(CellsInArea(g, far));
    const std::vector<PrintMeshCell> extreme = {{INT32_MIN, INT32_MAX}};
    EXPECT_FALSE(CellsInArea(g, extreme));
    // At 1 : 12,800,000 a page is larger than the whole area, yet its centre is printable:
    // 35.5 degrees north plus one page (277 x 12,800 x 17.73... units, some 32 degrees) is not.
    const PrintGrid whole = PrintGrid::Around(kCentreX, kCentreY, PrintCellSize(200, 287, 0));
    EXPECT_TRUE(CellsInArea(whole, std::vector<PrintMeshCell>{{0, 0}}));
    EXPECT_FALSE(CellsInArea(whole, std::vector<PrintMeshCell>{{0, 1}}));
}

}  // namespace
