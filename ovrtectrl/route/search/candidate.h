// The start and end candidate link of a section: one record of the arrays of 17 per side that
// the candidate search fills and the network search, the access search and the result writer
// read. The slot after the last candidate holds 0xFFFF in `parcel`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rte {

inline constexpr std::size_t kCandidatesPerSide = 17;
inline constexpr std::uint16_t kCandidateEnd = 0xFFFF;

struct RteCandidate {
    std::uint16_t parcel;        // the link's parcel, level bits 14-15; 0xFFFF ends the array
    std::uint16_t link;          // directed link number
    std::uint32_t distance;      // after ranking: its low 16 bits are the access cost
    std::uint32_t mesh;          // detailed mesh code of the block that holds the stretch
    std::uint16_t attr;
    std::uint16_t flags;
    std::uint16_t pointCode;
    std::uint16_t footX, footY;  // the nearest point on the stretch, mesh-relative
    std::uint16_t rank;          // lower is better
    std::uint16_t fromPoint, toPoint;
    std::uint16_t coarsePoint;
    std::uint16_t fromX, fromY, toX, toY;
    std::uint16_t accessLength;  // the access path's length (0 for scanned candidates)
    std::uint16_t upperDistance; // bits 0-13: from the foot along the link to its end
    std::uint16_t upperAux;
    std::uint32_t accessPath;    // 0 for scanned candidates
    const std::uint8_t* segment; // the nearest segment's first point record
};

}  // namespace rte
