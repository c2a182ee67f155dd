// The access area: one access table per section with the exits found by the access search for
// each side, and the access path records that hold the detailed path from the route point to
// each exit with its shape; the writer that fills them from the search's labels, and the
// conversion of table entries into candidates.
//
// Access table (772 bytes, 12 of them at the start of the area): u16 O count, u16 D count, 16 O
// entries and 16 D entries of 12 u16: 1 (used), the path record's offset from the area's start
// in 2-byte units, parcel, upper-level link, path length in metres / 16, the entry point's mesh
// (low half, high half), its x and y, the entry point's word offset and that offset plus the
// segment's word count (exchanged on the D side), the link's attribute word.
//
// Access path record (u16 words unless stated): a 20-byte header (route point tag, u32 mesh of
// the first block, the foot on the first segment, the first segment's start offset, the first
// run's length less the distance from its start to the foot, the AND of the labels' direction
// flags, the number of pieces, the total length in metres); per block the path passes a piece
// (u32 mesh, u32 number of runs); per run a 12-byte header (first and last point offsets, length
// in metres, flags, number of points, 0) and its points as (x, y) pairs. A run ends at a node or
// mesh-crossing point and at the path's last segment.
#pragma once

#include <array>
#include <cstdint>

#include "access/access_search.h"
#include "search/candidate.h"

namespace rte {

inline constexpr std::size_t kAccessAreaBytes = 28672;
inline constexpr std::size_t kAccessTables = 12;
inline constexpr std::size_t kAccessTableBytes = 772;
inline constexpr std::size_t kAccessEntriesPerSide = 16;
inline constexpr std::size_t kAccessEntryBytes = 24;
inline constexpr std::size_t kAccessPathReserve = 500;
inline constexpr std::uint16_t kAccessOpO = 0;
inline constexpr std::uint16_t kAccessOpD = 0x800;
inline constexpr std::uint16_t kAccessOpLastO = 0x8000;
inline constexpr std::uint16_t kAccessOpLastD = 0x4000;

// The access area and its used length in bytes.
const std::array<std::uint8_t, kAccessAreaBytes>& RteAccessArea();
std::size_t RteAccessAreaUsed();

// Clears the tables and the path records.
void RteAccessInit();

// Writes the paths of the run's target and exits (target, exit1, exit3, exit2, exit4) for a
// section's side (0 O, 1 D) and their table entries. 0 when the target's path was written (the
// section is joined; a D entry with parcel 0xFFFF names the path), else 1.
int RteExtractAccessPath(std::uint16_t section, std::uint16_t side, const RteAccessWork& w,
                         const RteAccessSection& s);

// Appends candidates made from a section's table entries to `out` (op 0 the O entries, 0x800
// the D entries, 0x8000 and 0x4000 the last O or the last D entry) behind its `count`
// candidates; entries whose (parcel, link) stands in the array already are skipped. The new
// count (at most 16).
std::uint16_t RteAccessCandidates(std::uint16_t op, std::uint16_t section, std::uint16_t count,
                                  RteCandidate* out);

}  // namespace rte
