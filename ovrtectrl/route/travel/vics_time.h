// Travel times of route links by their VICS links, and the time context of a calculation.
//
// In the traffic time mode a route link (or the part of it between two offsets) is split into
// the VICS links along it, and each is timed from the five-minute slot values of its row in the
// short-term forecast or in the statistics of the day (day 1, day 2), integrated across slot
// boundaries and midnight. A slot value is the travel time in seconds of the whole VICS link;
// where no usable value can be had the VICS road class's default speed times it: table F for
// the mark 0xFFFF, table H for 0xFFFE and any other value with bit 15, table N when no slot
// value can be had (a zero value included).
//
// The time context holds the sources that trv_time_init opened (travel_sources.h) until
// trv_time_term closes them; trv_time_reset forgets it before each calculation.
#pragma once

#include <cstdint>

#include "travel/travel_sources.h"

namespace rte {

struct RouteLinkSpan;  // a route link or a part of it, for its VICS link sequence

// Default speeds of the VICS road classes, km/h; three tables (F, H, N) with equal defaults.
inline constexpr std::uint32_t VLNK_TRV_TOSHIKAN_F = 60;  // 0 inter-city expressway
inline constexpr std::uint32_t VLNK_TRV_TOSHIKAN_H = 60;
inline constexpr std::uint32_t VLNK_TRV_TOSHIKAN_N = 60;
inline constexpr std::uint32_t VLNK_TRV_TOSHINAI_F = 40;  // 1 urban expressway
inline constexpr std::uint32_t VLNK_TRV_TOSHINAI_H = 40;
inline constexpr std::uint32_t VLNK_TRV_TOSHINAI_N = 40;
inline constexpr std::uint32_t VLNK_TRV_IPPAN_F = 20;  // 2 general road
inline constexpr std::uint32_t VLNK_TRV_IPPAN_H = 20;
inline constexpr std::uint32_t VLNK_TRV_IPPAN_N = 20;
inline constexpr std::uint32_t VLNK_TRV_SONOTA_F = 40;  // 3 other
inline constexpr std::uint32_t VLNK_TRV_SONOTA_H = 40;
inline constexpr std::uint32_t VLNK_TRV_SONOTA_N = 40;

// Default speed tables.
inline constexpr std::int32_t kVicsTableF = 0;  // slot value 0xFFFF
inline constexpr std::int32_t kVicsTableH = 1;  // 0xFFFE, or any other value with bit 15
inline constexpr std::int32_t kVicsTableN = 2;  // no slot value

// The default speed of a VICS road class (0 to 3) in a table; 0 for another table.
std::uint32_t vics_default_speed(std::int32_t table, std::uint32_t roadClass);

// The sums of a walk along a VICS link sequence, seconds: the time spent on known VICS links
// and the total time.
struct VicsWalkResult {
    std::uint32_t known = 0;
    std::uint32_t total = 0;
};

// The time context of a calculation.
struct TrafficTimeContext {
    std::int64_t now = 0;                        // the current time when initialised
    const std::uint8_t* forecastRows = nullptr;  // null when absent
    const std::uint8_t* day1Rows = nullptr;      // statistics of day 1; null when absent
    const std::uint8_t* day2Rows = nullptr;      // statistics of day 2
    std::int64_t forecastTime = 0;               // rounded down to a multiple of 300 s
    std::int64_t day1 = 0;                       // local midnight of day 1
    std::int64_t day2 = 0;                       // day 1 + 86,400
    const std::uint8_t* meshIndex = nullptr;     // the mesh index's data
    const std::uint8_t* meshRanges = nullptr;    // the row ranges' data
    // forecast, day 1, day 2, mesh index, row ranges (their sizes bound the rows above)
    TravelTimeSource* sources[5] = {};
    std::int32_t status = -1;  // 0 usable, -1 not
    std::int32_t initialised = 0;
};

// Opens the sources of a calculation: the forecast, the statistics of day 1 (the local day of
// `departureTime`, one day earlier for time kind 1, an arrival time) and day 2 (day 1 + 86,400),
// the mesh index and the row ranges. 0, or -1 when the mesh index or the row ranges cannot be
// opened (absent forecast or statistics are absent data). A second call before trv_time_term
// only returns the stored status.
std::int32_t trv_time_init(std::int32_t timeKind, std::int64_t departureTime);
// Closes the sources and ends the context.
void trv_time_term();
// Forgets the whole context without closing anything (before each calculation).
void trv_time_reset();
// Copies the context: its status, or -1 when it is not initialised.
std::int32_t trv_time_context(TrafficTimeContext* out);

// One VICS link being timed: the clock, the link, its length and the net length still to go,
// the source last used (0 forecast, 1 day 1, 2 day 2, -1 none) with its slot index, and for
// each source the link's row (null when the source has none) and the source's base time
// (forecast time, day-1 midnight, day-2 midnight).
struct VicsSlotRecord {
    std::int64_t clock = 0;
    std::uint16_t mesh = 0;
    std::uint16_t link = 0;  // id & 0x3FFF: VICS road class in bits 12 and 13, number in 0 to 11
    std::uint32_t length = 0;
    std::uint32_t remaining = 0;
    std::int32_t source = -1;
    std::int32_t slot = 0;
    const std::uint8_t* rows[3] = {};
    std::int64_t base[3] = {};
};

// Finds the rows of the record's link (its mesh and link set) in the context's sources: the mesh
// by binary search in the mesh index, its row ranges, the 0-based row of link m of class c
// first(c) - 1 + (m - 1) for 1 <= m <= last(c) - first(c) + 1; sets the record's rows (null for
// an absent source) and base times. False when the link has no row or a present source does
// not hold it.
bool vics_find_rows(const TrafficTimeContext& context, VicsSlotRecord* record);

// The slot value of the record's link at clock `t`: true with the value (and the record's
// source and slot set), false when no source has a value then.
bool vics_slot_value(VicsSlotRecord* record, std::int64_t t, std::uint16_t* value);
// Times the record's remaining length at the default speed of its VICS road class in `table`:
// adds it to the clock (times `step`, +1 forwards, -1 backwards) and to both sums.
void vics_default_time(std::int32_t table, VicsSlotRecord* record, std::int32_t step, VicsWalkResult* sums);
// Times the record's remaining length from the slot values, slot by slot from its clock.
void vics_slot_integrate(VicsSlotRecord* record, std::int32_t step, VicsWalkResult* sums);

// Walks the VICS link sequence of `span` (first to last for direction 0, the clock advancing;
// last to first for direction 1, the clock running back) from clock `time` (0 unknown: default
// speeds): 0 with the sums in `result`, or -1 for another direction. When the sequence cannot
// be built, or holds no element, the result is {0, defaultTime}. A walk over a nonzero length
// takes at least 1 s.
std::int32_t vics_link_seq_time(std::int32_t direction, std::int64_t time, const RouteLinkSpan& span,
                                std::uint32_t defaultTime, VicsWalkResult* result);

}  // namespace rte
