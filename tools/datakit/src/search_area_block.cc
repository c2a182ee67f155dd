// Area blocks of kind 0x10021 with place codes, banchi and go in their elements.
#include "datakit/search_area_block.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace datakit {

namespace {

// Builds area elements that carry a packed address and wraps them into blocks for two kinds of
// container. areaCellKey picks the cell of a position, and areaCellOrigin turns the key back into
// the cell's lowest corner. areaAddressElement shifts a ring to map units, cuts it to that cell
// and stores it in coarser cell points. areaBlock gathers groups under a key, so the same key must
// be used for the elements and their block. No state is kept between calls.
int group(std::string_view id, std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        const char c = id[i];
        if (c < '0' || c > '9') throw std::invalid_argument("place ID is not 11 decimal digits");
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

MapAbsPoint mapAbsFromSearchAbs(SearchAbsPoint p) { return {p.x + kAbsoluteOffsetX, p.y + kAbsoluteOffsetY}; }

std::uint32_t areaCellKey(MapAbsPoint p) {
    // Division truncates toward zero, so without this test a coordinate of -1 would land in row or
    // column 0.
    if (p.x < 0 || p.y < 0) throw std::invalid_argument("position outside the cell grid");
    const auto row = static_cast<std::uint32_t>(p.y / kAreaCellUnits);
    const auto column = static_cast<std::uint32_t>(p.x / kAreaCellUnits);
    if (row > 0xFFFF || column > 0xFFFF) throw std::invalid_argument("position outside the cell grid");
    // The row takes the high 16 bits: row 2, column 3 gives 0x00020003.
    return row << 16 | column;
}

std::uint32_t areaCellKey(SearchAbsPoint p) { return areaCellKey(mapAbsFromSearchAbs(p)); }

MapAbsPoint areaCellOrigin(std::uint32_t key) {
    return {static_cast<std::int32_t>(key & 0xFFFF) * kAreaCellUnits, static_cast<std::int32_t>(key >> 16) * kAreaCellUnits};
}

// Finds the point whose expansion (v * 5 + 1) / 2 lies nearest the offset, trying the neighbours
// of the truncated guess. Offset 7 gives guess 2, which expands to 5, while 3 expands to 8 and
// wins.
std::uint16_t areaCellPoint(std::int32_t offset) {
    if (offset < 0 || offset > kAreaCellUnits) throw std::invalid_argument("offset outside the cell");
    const std::int32_t guess = offset * 2 / 5;
    std::int32_t best = guess;
    for (std::int32_t v = guess - 1; v <= guess + 1; ++v) {
        if (v < 0 || v > kAreaCellPoints) continue;
        if (std::abs((v * 5 + 1) / 2 - offset) < std::abs((best * 5 + 1) / 2 - offset)) best = v;
    }
    return static_cast<std::uint16_t>(best);
}

std::vector<std::uint16_t> areaFieldWords(std::uint8_t code, const AreaAddress& address) {
    const std::string_view id = address.placeId;
    if (id.size() != 11) throw std::invalid_argument("place ID is not 11 decimal digits");
    const int pref = group(id, 0, 2), city = group(id, 2, 3), district = group(id, 5, 3), block = group(id, 8, 3);
    if (pref > 63 || city > 1023 || district > 511 || block > 511)
        throw std::invalid_argument("place ID group beyond its field: " + std::string(id));
    // 13101004001 gives a = 13 << 10 | 101 = 0x3465, b = 4 and c = 1; element code 37 joins the
    // last two into 0x0404.
    const auto a = static_cast<std::uint16_t>(pref << 10 | city);
    const auto b = static_cast<std::uint16_t>(district);
    const auto c = static_cast<std::uint16_t>(block);
    switch (code) {
    case 36: return {a};
    case 37:
        if (block > 63) throw std::invalid_argument("block beyond the 6 bits of element code 37");
        return {a, static_cast<std::uint16_t>(b | c << 10)};
    case 38: return {a, b, c};
    case 39: return {a, b, c, address.banchi};
    case 40: return {a, b, c, address.banchi, address.go};
    default: throw std::invalid_argument("element code without place fields");
    }
}

AreaElement areaAddressElement(std::uint8_t code, const AreaAddress& address, std::uint32_t key,
                               const std::vector<SearchAbsPoint>& ring, std::uint8_t areaClass, std::uint8_t subtype) {
    if (code != 39 && code != 40) throw std::invalid_argument("address elements have code 39 or 40");
    AreaElement e;
    e.code = code;
    e.areaClass = areaClass;
    e.subtype = subtype;
    e.extraWords = areaFieldWords(code, address);
    const MapAbsPoint o = areaCellOrigin(key);
    PlanePath path;
    for (const auto& p : ring) {
        const MapAbsPoint m = mapAbsFromSearchAbs(p);
        path.push_back({static_cast<double>(m.x), static_cast<double>(m.y)});
    }
    const PlaneRect cell{static_cast<double>(o.x), static_cast<double>(o.y), static_cast<double>(o.x + kAreaCellUnits),
                         static_cast<double>(o.y + kAreaCellUnits)};
    for (const MeshPoint& p : cutPolygon(path, cell, 1.0)) {
        const MeshPoint v{areaCellPoint(p.x), areaCellPoint(p.y)};
        // Five units shrink to two points, so neighbouring vertices can fall together; repeats in
        // a row are dropped.
        if (e.points.empty() || v.x != e.points.back().x || v.y != e.points.back().y) e.points.push_back(v);
    }
    // Too few points are left to enclose an area: the element keeps its words and classes but
    // comes back without points.
    if (e.points.size() < 4) e.points.clear();
    return e;
}

MeshBlock areaBlock(std::uint32_t key, std::vector<AreaGroup> groups) {
    MeshBlock b;
    b.kind = kAreaBlockKind;
    b.code = key;
    b.areas = AreaSection{std::move(groups)};
    return b;
}

StdBlock areaStdBlock(const MeshBlock& block, StdForm form) {
    StdBlock s;
    s.kind = block.kind;
    s.code = block.code;
    s.data = writeMeshBlock(block);
    s.form = form;
    return s;
}

VolumeBlock areaVolumeBlock(const MeshBlock& block) {
    VolumeBlock v;
    v.kind = block.kind;
    v.code = block.code;
    v.data = writeMeshBlock(block);
    return v;
}

}  // namespace datakit
