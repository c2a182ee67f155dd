// The place under a point: the box index "all.rcs" of the search data folder, the region
// files it names (polygons with holes per region, little-endian), the south-ray ring test and
// the retries at small offsets for points on borders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qmsrch {

struct RegionVertex {
    double lon;
    double lat;
};
using RegionRing = std::vector<RegionVertex>;
struct RegionPolygonRings {
    RegionRing outer;
    std::vector<RegionRing> holes;
};

// 0 outside, 1 inside, 2 on an edge (crossings of a ray going south; the stored edges only).
int RingContainsPoint(const RegionRing& ring, double lon, double lat);
// 0 outside, 1 inside, 2 on a hole's edge.
int PolygonContainsPoint(const RegionPolygonRings& polygon, double lon, double lat);

// One record of a region file, decoded.
struct RegionRecordData {
    double minLon, minLat, maxLon, maxLat;
    std::uint32_t number;
    std::vector<RegionPolygonRings> polygons;
};
// Decodes the record at `at` and moves `at` past it; false when the bytes end inside it.
bool ReadRegionRecord(std::span<const std::uint8_t> file, std::size_t& at, RegionRecordData& out);

// The number of the first region of a region file's bytes that holds the point; 0 none.
std::uint32_t FindRegionInBytes(std::span<const std::uint8_t> file, double lon, double lat);

struct RegionHit {
    int status = 0;            // 0 none, 1 found, -1 a file is missing or damaged
    std::uint32_t number = 0;  // region number
    int prefecture = 0;
};
// The first region of the folder's box index that holds the point. `index` is the plain text
// of "all.rcs".
RegionHit FindRegionAtPoint(std::string_view folder, std::string_view index, double lon,
                            double lat);

// The place id of a point given as "longitude latitude" in degrees. 0; -1 (`out` empty).
int CoordToPlaceId(std::string_view coordText, std::string& out);

}  // namespace qmsrch
