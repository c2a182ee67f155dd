// Congestion in the search: the converted congestion records of the traffic cache written into
// the loaded route network of a section. For each congested route link the link's own cost
// inside the costs of its outgoing connections is replaced by a congestion time, so that the
// search (which takes a link's travel time from its first connection) prices the link by it.
//
// Congestion record (44 bytes, traffic_cache.h): u16 mesh word, u16 link index; u16 stretch
// length D (10 m units, 0xFFFF none); u16 congestion time J (bits 0-12) and degree (bits 13-14);
// u16 length Q of the link's part (bits 0-12, 10 m units); u16 marks word (bit 15: the
// continuation bit of the jam table).
//
// The jam table (7,000 entries: link key, marks word, applied length) keeps a link from being
// applied twice within one cache slot; it is reset for every slot.
#pragma once

#include <cstdint>

namespace rte {

inline constexpr std::size_t kJamTableEntries = 7000;

struct JamParameters {
    std::uint16_t divisor = 2;
    std::uint16_t numerator = 100;
    std::uint16_t denominator = 250;
    std::uint16_t speeds[3] = {0, 0, 0};  // degrees 1, 2 and 3: nothing sets them
};

// Applies every ready congestion slot of the cache and frees it; regulation slots are left for
// the regulation pass. Each slot is taken once: the pass ends.
void jam_apply_all();
// One slot: -1 for a slot outside 0..255 or without a data kind, else 0.
std::int32_t jam_apply_slot(std::int32_t slot);
// One record against the loaded block of `dataKind`; true when the link's costs were changed.
bool jam_apply_link(std::uint16_t dataKind, std::uint16_t levelBits, const std::uint8_t* record);
// Resets the jam table's used entries.
void jam_table_reset();

}  // namespace rte
