// Region polygons of a search data folder: the point-to-place lookup's box index "all.rcs" and
// the region files "a<PP><NN>.dat".
//
// "all.rcs" (scrambled from offset 0, at most 20,480 bytes): lines ended by LF. A line "#PP"
// starts the section of prefecture PP; inside it each box line
// "<min lon> <min lat> <max lon> <max lat> <tag>" (degrees with four decimals, an integer that
// the search does not use) names a region file: box line k (from 0) of section PP names
// "a" + PP + two digits of k + ".dat".
//
// Region file (not scrambled, little-endian, no header): region records one after another:
//   4 x u24   box: minimum longitude, minimum latitude, maximum longitude, maximum latitude
//             (1/10,000 degree, unsigned)
//   u32       region number: city x 1,000,000 + district x 1,000 + block, or in hex-ID mode
//             (city x 4,096 + district) x 1,000 + block
//   u16       polygon count; per polygon the outer ring, a u16 hole count and the hole rings.
// Ring: u16 head (vertex count n in the low 14 bits, delta width code w in the top 2 bits),
// u24 x0, u24 y0 (unsigned, 1/10,000 degree), then n - 1 deltas (dx, dy), signed
// two's-complement: 1 byte each for w = 1, 2 bytes for w = 2, 3 bytes for w = 3 or w = 0.
// The search adds no closing edge: a closed ring repeats its first vertex at its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::string_view kRegionIndexFileName = "all.rcs";
inline constexpr std::size_t kRegionIndexMaxBytes = 20480;

// A vertex in 1/10,000 degree (longitude x 10,000, latitude x 10,000).
struct GridPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

using Ring = std::vector<GridPoint>;

// A polygon with holes, the same in region files and block outlines.
struct RegionPolygon {
    Ring outer;
    std::vector<Ring> holes;
};

// Rounds degrees to the grid (to the nearest 1/10,000 degree).
GridPoint gridPoint(double longitude, double latitude);
// A ring closed by repeating its first vertex (unchanged when already closed or empty).
Ring closedRing(Ring ring);
// The axis-parallel rectangle [x0, x1] x [y0, y1], counter-clockwise from (x0, y0), closed.
Ring rectangleRing(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// The smallest delta width code (1, 2 or 3) that holds every delta of the ring.
int ringDeltaWidth(const Ring& ring);

// A ring as a region file stores it. `widthCode` -1 chooses ringDeltaWidth; 0..3 writes that
// code (0 writes three-byte deltas). Throws std::invalid_argument for an empty ring, more than
// 16,383 vertices, a vertex outside 0..16,777,215 or a delta that does not fit the width.
Bytes regionRingBytes(const Ring& ring, int widthCode = -1);

struct RegionRecord {
    std::uint32_t number = 0;              // region number
    std::vector<RegionPolygon> polygons;   // in the order they are tested
    // The box written; when `explicitBox` is false it is the bounds of every vertex.
    bool explicitBox = false;
    GridPoint boxMin, boxMax;
};

// The box of a record: the explicit box, or the bounds of its vertices.
void regionRecordBox(const RegionRecord& record, GridPoint* min, GridPoint* max);

// One record's bytes / a whole region file (records in order). `widthCode` as for
// regionRingBytes, for every ring. Throws as regionRingBytes does, and for more than 65,535
// polygons or holes.
Bytes regionRecordBytes(const RegionRecord& record, int widthCode = -1);
Bytes regionFileBytes(const std::vector<RegionRecord>& records, int widthCode = -1);

// "a1300.dat" for prefecture 13, box line 0. Throws std::invalid_argument for a prefecture
// outside 0..99 or a box line outside 0..99.
std::string regionFileName(int prefecture, int boxLine);

// The region number of an 11-character `PlaceID` (decimal, or with the district group in
// hexadecimal in hex-ID mode). Throws std::invalid_argument for a malformed ID.
std::uint32_t regionNumberOf(std::string_view placeId, bool hexIds = false);

// ---- the box index ---------------------------------------------------------------------------

struct RegionBoxLine {
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;  // degrees
    int tag = 0;                                            // the unused integer
};

struct RegionSection {
    int prefecture = 0;                  // 1..47
    std::vector<RegionBoxLine> boxes;    // box line k names regionFileName(prefecture, k)
};

// The box line of a region file: the bounds of its records' boxes, in degrees.
RegionBoxLine regionBoxLineOf(const std::vector<RegionRecord>& records, int tag = 0);

// The plain text of "all.rcs": per section "#PP" and LF, then each box line as
// "%.4f %.4f %.4f %.4f %d" and LF. Throws std::invalid_argument for a prefecture outside 0..99,
// a section of more than 100 box lines, or a text longer than 20,480 bytes.
std::string regionIndexText(const std::vector<RegionSection>& sections);

}  // namespace datakit
