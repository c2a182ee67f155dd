// Time-restricted regulations and time-dependent costs in the search's traffic mode.
//
// acc_attach_all hangs the converted regulation records of the traffic cache onto the loaded
// mesh slots; acc_time_check tells whether passing from one link to the next is forbidden by a
// regulation in force at the moment the search arrives there; trv_link_cost gives a link's cost
// as its travel time at that moment; vics_link_of_route_link names the VICS link by which a
// start or end link is known.
//
// The moment of a passage is the condition's time plus the elapsed cost when the time is a
// departure (the search runs forwards) and minus it when it is an arrival (backwards); option
// bit 0x8 takes the elapsed cost as 0. Elapsed costs are in decoded cost units, taken as
// seconds.
//
// Regulation record (traffic_cache.h): byte 0 flags (0x04 a time condition), byte 1 the type in
// the high nibble, i16 at byte 2 the number of link entries, bytes 8..16 the time condition
// (type; from month, day, hour, minute; to month, day, hour, minute), link entries of four u16
// from byte 20 (mesh word, link, covered length, start offset).
#pragma once

#include <cstdint>

namespace rte {

// Turn costs by bits 14-15 of a connection word and cost weights by road kind.
inline constexpr std::uint32_t TURN_COST_THRU = 0, TURN_COST_LEFT = 30, TURN_COST_RIGHT = 60, TURN_COST_TURN = 120;
inline constexpr std::uint32_t COST_KEISU_TOSHIKAN = 13, COST_KEISU_TOSHINAI = 18, COST_KEISU_IPPAN = 28,
                               COST_KEISU_SONOTA = 14;
inline constexpr std::size_t kAccRecordsMax = 1600;

// The data kind and normalised key of a mesh slot; -1 and -1 for a slot above 411.
void mesh_slot_key(std::int32_t* kind, std::int32_t* key, std::uint16_t slot);

// Attaches the kept regulation records (types 1, 2, 7 and 10) of every regulation slot of the
// cache to the loaded mesh slots of its data kind whose mesh one of the record's link entries
// names (at most 1,600 per mesh slot).
void acc_attach_all();
// The records of a regulation slot that are kept: 0 when at least one was, else -1.
std::int32_t acc_collect_records(std::uint32_t* count, const std::uint8_t** list, std::uint16_t dataKind,
                                 std::int32_t cacheSlot);

// (weight x value x 4 + 5) / 10 with the weight of the road kind (bits 4-7 of the attribute word).
std::uint32_t link_cost_weight(std::uint16_t attributes, std::uint32_t value);

// The cost (decoded units) of `link` in `slot` entered over a connection whose cost word is
// `costWord` (bits 0-13 the link's cost code, bits 14-15 the turn class), with `elapsed` the
// elapsed cost so far (0xFFFFFFFF: no moment); 0xFFFFFFFF when the VICS walk fails.
std::uint32_t trv_link_cost(std::uint16_t costWord, std::uint32_t elapsed, std::uint16_t slot, std::uint16_t link,
                            const std::uint8_t* linkRecord);

// -1 when the passage from (fromSlot, fromLink) to (toSlot, toLink) is forbidden at the moment
// of `elapsed`, else 0.
std::int32_t acc_time_check(std::uint32_t elapsed, std::uint16_t fromSlot, std::uint16_t fromLink,
                            std::uint16_t toSlot, std::uint16_t toLink);
// 0 when the time condition (9 bytes: type, from month/day/hour/minute, to month/day/hour/minute)
// holds at the packed moment (month << 24 | day << 16 | hour << 8 | minute), -1 when it does not.
std::int32_t acc_in_time_window(std::uint32_t moment, const std::uint8_t* condition);
// -1 when the record forbids the move from one link to the next in the search direction (0
// forwards, 1 backwards), else 0.
std::int32_t acc_pair_check(std::int32_t direction, std::uint16_t fromLink, std::uint16_t fromMesh,
                            std::uint16_t toLink, std::uint16_t toMesh, const std::uint8_t* record);
// The number of runs of equal VICS link ids along the record's link entries: 0 or -1 (a link
// without VICS links).
std::int32_t acc_record_vics_count(const std::uint8_t* record, std::uint32_t* count);
// The id of the last element of the link's VICS sequence that has one (0xFFFFFFFF none); -1
// when the sequence cannot be built.
std::int32_t last_vics_link(std::uint16_t mesh, std::uint16_t link, std::uint32_t* id);
// Where a link of the search lies for the regulation and cost lookups: the slot and link as
// given (a virtual start or end link stays in its own slot, which holds no mesh).
void virtual_link_origin(std::uint16_t slot, std::uint16_t link, std::uint16_t* originSlot,
                         std::uint16_t* originLink);
// The VICS link id of the first preferred id that lies along the link, else the first element's;
// 0xFFFFFFFF when the sequence cannot be built or is empty. `lengthWord` is the link's packed
// length word (4 m units).
std::uint32_t vics_link_of_route_link(std::uint16_t mesh, std::uint16_t link, std::uint16_t lengthWord);

}  // namespace rte
