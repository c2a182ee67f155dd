// The print mesh of the map print dialog: the pages ("cells") of the grid at a print scale,
// their size on the ground, and the print mesh file that keeps a selection of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qmv20 {

// A page of the grid: its column (eastward) and row (northward) from the grid origin.
struct PrintMeshCell {
    std::int32_t column = 0;
    std::int32_t row = 0;
    friend bool operator==(const PrintMeshCell&, const PrintMeshCell&) = default;
};

// The print scale steps and their denominators (1 : 12,800,000 down to 1 : 1,000).
inline constexpr int kPrintScaleSteps = 17;
std::int32_t ScaleDenominator(std::int32_t step);  // 0 outside 0..16

// The size of a page in AbsCrd units at a print scale step, from the printable area in
// millimetres: the area less 10 mm each way, at the step's scale.
struct CellSize {
    std::int32_t width = 10;
    std::int32_t height = 10;
};
CellSize PrintCellSize(std::int32_t paperWidthMm, std::int32_t paperHeightMm, std::int32_t step);

// The grid: its origin (the south-west corner of cell 0, 0) and cell size.
struct PrintGrid {
    std::int64_t originX = 0, originY = 0;
    CellSize cell;
    // The grid whose cell 0, 0 is centred on the anchor.
    static PrintGrid Around(std::int32_t anchorX, std::int32_t anchorY, CellSize cell);
    // The cell holding a point.
    PrintMeshCell CellAt(std::int64_t x, std::int64_t y) const;
    // A cell's south-west corner and its centre.
    std::int64_t Left(const PrintMeshCell& c) const { return originX + std::int64_t{c.column} * cell.width; }
    std::int64_t Bottom(const PrintMeshCell& c) const { return originY + std::int64_t{c.row} * cell.height; }
    std::int64_t CentreX(const PrintMeshCell& c) const { return Left(c) + cell.width / 2; }
    std::int64_t CentreY(const PrintMeshCell& c) const { return Bottom(c) + cell.height / 2; }
};

// The print order: north to south (greater row first), then west to east.
void SortForPrinting(std::vector<PrintMeshCell>& cells);

// ---- Print mesh file ----------------------------------------------------------------------

// "Printex  1.0" and its terminating NUL.
inline constexpr char kPexHeader[13] = "Printex  1.0";
inline constexpr std::size_t kPexHeaderSize = sizeof kPexHeader;
inline constexpr std::size_t kPexFixedSize = kPexHeaderSize + 16;
// The largest file read: far more pages than any printer run needs.
inline constexpr std::uint64_t kPexMaxFileBytes = kPexFixedSize + 8u * 65536u;

struct PexContent {
    std::int32_t scaleStep = 0;
    std::int32_t centerX = 0, centerY = 0;  // AbsCrd of the sub-map's centre when saved
    std::vector<PrintMeshCell> cells;       // in selection order
};

enum class PexError {
    kNone,
    kNotPex,       // header, version, scale step, centre or count wrong
    kReadFailed,   // cut inside the cell list
};

// Reads a print mesh file's bytes. The header (version), the scale step (0..16), the centre (a
// place the map engine accepts) and the count (not negative, at most what the file could hold)
// are checked before anything is used; the cells' places are the caller's to check against its
// grid (see CellsInArea).
PexError ParsePex(std::span<const std::uint8_t> bytes, PexContent* out);
std::vector<std::uint8_t> PexBytes(const PexContent& content);

// Whether every cell's centre, where its sheet is printed, lies inside the area the map engine
// accepts.
bool CellsInArea(const PrintGrid& grid, std::span<const PrintMeshCell> cells);
// Whether an AbsCrd position lies inside the area the map engine accepts.
bool InEngineArea(std::int64_t x, std::int64_t y);

}  // namespace qmv20
