// The print mesh: page sizes, the grid, the print order and the print mesh file.
#include "printmesh.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace qmv20 {

namespace {

// Coarsest scale first. Print mesh files store the index into this table, not the denominator, so
// inserting or reordering entries would change what saved files mean.
constexpr std::int32_t kDenominators[kPrintScaleSteps] = {
    12800000, 6400000, 3200000, 1600000, 800000, 400000, 200000, 100000, 50000,
    25000,    12500,   6200,    3000,    2500,   2000,   1500,   1000};

// AbsCrd units per metre on the ground, east-west and north-south.
constexpr double kUnitsPerMetreX = 1310720.0 / 90400.0;
// Both factors are the units of one degree over a fixed length of that degree in metres, so a page
// has the same size in units at every latitude.
constexpr double kUnitsPerMetreY = 1966080.0 / 110880.0;
// The 10 mm each way by which neighbouring sheets overlap.
constexpr std::int32_t kOverlapMm = 10;

// The area the map engine accepts: 120 to 152 degrees east, 22 degrees to 48 degrees
// 40 minutes north.
constexpr std::int64_t kUnitsPerDegreeX = 1310720;
constexpr std::int64_t kUnitsPerDegreeY = 1966080;
constexpr std::int64_t kAreaMinX = 120 * kUnitsPerDegreeX;
constexpr std::int64_t kAreaMaxX = 152 * kUnitsPerDegreeX;
// Y counts latitude from the south pole, hence the 90 added: 22 degrees north is 112 * 1966080 =
// 220200960.
constexpr std::int64_t kAreaMinY = (22 + 90) * kUnitsPerDegreeY;
constexpr std::int64_t kAreaMaxY = (48 + 90) * kUnitsPerDegreeY + kUnitsPerDegreeY * 2 / 3;

// Rounds towards minus infinity where C++ division rounds towards zero. FloorDiv(-1, 100) is -1,
// not 0; otherwise the cells on both sides of the origin would share index 0. The divisor must not
// be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

std::int32_t ScaleDenominator(std::int32_t step) {
    return step >= 0 && step < kPrintScaleSteps ? kDenominators[step] : 0;
}

// A 210 mm wide area at step 16 (1 : 1000) covers 200 m, or 2899.8 units, cut to 2899. A step out
// of range has denominator 0 and so ends in the default 10 by 10 cell.
CellSize PrintCellSize(std::int32_t paperWidthMm, std::int32_t paperHeightMm, std::int32_t step) {
    const double d = ScaleDenominator(step);
    // (In floating point: a printer may report any width, down to the end of the range.)
    const double w = (double(paperWidthMm) - kOverlapMm) * d * 0.001 * kUnitsPerMetreX;
    const double h = (double(paperHeightMm) - kOverlapMm) * d * 0.001 * kUnitsPerMetreY;
    CellSize c;
    // A page too small to hold anything (or a printer with no area) gets the smallest cells.
    if (w < 1.0 || h < 1.0 || w > 2e9 || h > 2e9) return c;
    // The check above leaves both values between 1 and 2e9, so the casts cannot overflow and
    // CellAt never gets a zero divisor from here.
    c.width = static_cast<std::int32_t>(w);
    c.height = static_cast<std::int32_t>(h);
    return c;
}

// CentreX and CentreY add back the same truncated half, so the centre of cell 0, 0 is exactly the
// anchor even when the size is odd.
PrintGrid PrintGrid::Around(std::int32_t anchorX, std::int32_t anchorY, CellSize cell) {
    PrintGrid g;
    g.cell = cell;
    g.originX = std::int64_t{anchorX} - cell.width / 2;
    g.originY = std::int64_t{anchorY} - cell.height / 2;
    return g;
}

// A cell owns its west and south edges but not its east and north ones: x = originX + width is
// already column 1. Indexes beyond 32 bits are clamped, not wrapped.
PrintMeshCell PrintGrid::CellAt(std::int64_t x, std::int64_t y) const {
    const std::int64_t col = FloorDiv(x - originX, cell.width);
    const std::int64_t row = FloorDiv(y - originY, cell.height);
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return PrintMeshCell{clamp(col), clamp(row)};
}

void SortForPrinting(std::vector<PrintMeshCell>& cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const PrintMeshCell& a, const PrintMeshCell& b) {
        if (a.row != b.row) return a.row > b.row;
        return a.column < b.column;
    });
}

bool InEngineArea(std::int64_t x, std::int64_t y) {
    return x >= kAreaMinX && x <= kAreaMaxX && y >= kAreaMinY && y <= kAreaMaxY;
}

// Only centres are tested, so a page may reach past the edge of the area. An empty list passes.
bool CellsInArea(const PrintGrid& grid, std::span<const PrintMeshCell> cells) {
    for (const PrintMeshCell& c : cells) {
        if (!InEngineArea(grid.CentreX(c), grid.CentreY(c))) return false;
    }
    return true;
}

// The caller's content is written only on success; after an error it is unchanged. A null out just
// checks the bytes.
PexError ParsePex(std::span<const std::uint8_t> bytes, PexContent* out) {
    plat::ByteReader r(bytes);
    char header[kPexHeaderSize] = {};
    PexContent c;
    std::int32_t n = 0;
    if (!r.bytes(header, sizeof header) || std::memcmp(header, kPexHeader, sizeof header) != 0 ||
        !r.i32le(c.scaleStep) || !r.i32le(c.centerX) || !r.i32le(c.centerY) || !r.i32le(n)) {
        return PexError::kNotPex;
    }
    if (c.scaleStep < 0 || c.scaleStep >= kPrintScaleSteps || !InEngineArea(c.centerX, c.centerY) ||
        n < 0) {
        return PexError::kNotPex;
    }
    // A cell takes 8 bytes. Checking the count before the resize keeps a wrong count from causing
    // a huge allocation: with 20 bytes left, 2 cells pass and 3 fail. Bytes after the last cell
    // are ignored.
    if (static_cast<std::uint64_t>(n) > r.remaining() / 8) return PexError::kReadFailed;
    c.cells.resize(static_cast<std::size_t>(n));
    for (PrintMeshCell& cell : c.cells) {
        r.i32le(cell.column);
        r.i32le(cell.row);
    }
    if (!r.ok()) return PexError::kReadFailed;
    if (out != nullptr) *out = std::move(c);
    return PexError::kNone;
}

// Writes the layout ParsePex reads, without checking the values. Two cells give 13 + 16 + 16 = 45
// bytes.
std::vector<std::uint8_t> PexBytes(const PexContent& content) {
    std::vector<std::uint8_t> out;
    out.reserve(kPexFixedSize + 8 * content.cells.size());
    out.resize(kPexHeaderSize);
    std::memcpy(out.data(), kPexHeader, kPexHeaderSize);
    plat::ByteWriter w(out);
    w.i32le(content.scaleStep);
    w.i32le(content.centerX);
    w.i32le(content.centerY);
    w.i32le(static_cast<std::int32_t>(content.cells.size()));
    for (const PrintMeshCell& c : content.cells) {
        w.i32le(c.column);
        w.i32le(c.row);
    }
    return out;
}

}  // namespace qmv20
