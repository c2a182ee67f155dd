// The sample description: what the sample data set holds, as read from its text file (the
// format is documented at the top of tools/mksample/tokyo.sample).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mksample {

struct GeoPoint {
    double lon = 0;  // degrees east
    double lat = 0;  // degrees north
};

struct GeoBox {
    double west = 0, south = 0, east = 0, north = 0;
};

// Data levels 0..5 a feature appears on.
struct LevelRange {
    int first = 0;
    int last = 5;
    bool has(int level) const { return level >= first && level <= last; }
};

enum class FeatureType {
    Area,     // polygon (area element code 33)
    Strip,    // polygon of a given width along a line (rivers)
    Line,     // area line element (code 32): rails
    Road,     // road polyline
    Name,     // name record
    Symbol,   // symbol record
    Streets,  // a grid of road polylines filling a box, leaving out areas
    Blocks,   // a grid of block polygons filling a box, leaving out areas
};

struct Feature {
    FeatureType type = FeatureType::Area;
    LevelRange levels{};
    std::uint8_t cls = 0;        // area/line class or road class
    std::uint8_t subtype = 0;    // area subtype
    std::uint16_t attribute = 0; // road attribute
    std::uint16_t kind = 0;      // name and symbol kind (class << 8 | subtype)
    bool withSymbol = false;     // name carrying its point's symbol
    std::string text{};          // name text, CP932
    double width = 0;            // strip width, grid spacing (metres)
    double gap = 0;              // block grid: street width between blocks (metres)
    GeoBox box{};                // streets and blocks
    std::vector<GeoPoint> points{};
    int line = 0;                // line number in the file, for messages
};

// A place of the find library's data: the names of its genre and levels and its own name, the
// reading of each (half-width katakana), its point and its details.
struct FindPlace {
    std::vector<std::string> path, readings;  // CP932, genre first, the place last
    GeoPoint point{};
    std::int16_t postalHigh = 0, postalLow = 0;               // 0: no postal code
    std::int16_t areaCode = 0, exchange = 0, subscriber = 0;  // area code 0: no number
    std::string address;                                      // CP932
    int line = 0;
};

// A named crossing of the route data: the meeting of roads nearest to its point carries the
// name, which the route's crossing list reports.
struct NamedCrossing {
    std::string name;  // CP932, 1 to 16 bytes
    GeoPoint point{};
    int line = 0;
};

struct Description {
    // The area each data level holds, in meshes touched by the box; levels without a cover
    // hold nothing.
    std::array<std::optional<GeoBox>, 6> cover{};
    std::uint8_t backgroundClass = 2;
    std::vector<Feature> features{};
    std::vector<FindPlace> places{};
    std::vector<NamedCrossing> crossings{};
};

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a description; throws DescriptionError naming the line of the first fault.
Description parseDescription(const std::string& text);
Description readDescriptionFile(const std::string& path);

}  // namespace mksample
