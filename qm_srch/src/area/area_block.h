// The area elements of the finest map data level (kind 0x10021): the walk over a block's group
// index and elements, the ring of an element in absolute units, and the crossing test that
// counts the boundary as inside.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geodata/coords.h"

namespace qmsrch {

inline constexpr std::uint32_t kAreaBlockKind = 0x10021;
inline constexpr int kAreaKindBlock = 39;  // place fields and a banchi
inline constexpr int kAreaKindHouse = 40;  // place fields, a banchi and a go
// The ring buffer's size, closing point included: longer elements are passed over.
inline constexpr std::size_t kAreaRingMax = 5120;

// The place under a point as an area element names it.
struct AreaRecord {
    std::string placeId;  // 11 characters
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;  // 0 for kind 39
};

// 1 when the point lies inside the closed ring or on its boundary, else 0.
int PointInPolygon(std::span<const AbsolutePoint> ring, const AbsolutePoint& point);

// The ring of an element's points (cell units) in the cell of `cellKey`, closed.
std::vector<AbsolutePoint> BuildAreaRing(std::uint32_t cellKey, std::span<const std::int16_t> xy);

// The first element of `kind` whose ring holds the point, walking the block's groups and their
// elements in order. None when no element holds it or the block is damaged where the walk
// reaches (an index, element or point list that reaches beyond the block).
std::optional<AreaRecord> FindAreaRecord(std::span<const std::uint8_t> block,
                                         const AbsolutePoint& point, int kind, bool hexId);

}  // namespace qmsrch
