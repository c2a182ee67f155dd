// The VICS links along a route link.
//
// Traffic information is published per VICS link; the search works on route links.
// rte_to_vics_links answers, for a route link (or the part of it between two offsets), which
// VICS links lie along it, in order, with how much of each is cut off before the route link
// begins and after it ends. The answer comes from the converter's two shared tables: the RTTG
// table (rttg_table.h) gives the VICS links of each route link, the ICNV table (icnv_table.h)
// the length of each VICS link.
//
// VICS link id (u32): the VICS mesh number in the high half (column << 8 | row of the secondary
// mesh in the 256 x 256 grid from 122 degrees east, 24 degrees 40 minutes north), and 0x8000 plus
// the packed link number in the low half. VICS link number n packs as (n / 2000) * 4096 +
// n % 2000: bits 12 and 13 hold the VICS road class (0 inter-city expressway, 1 urban expressway,
// 2 general road, 3 other), bits 0..11 n % 2000. Numbers of 8,000 and above have no id
// (kNoVicsLink).
//
// Route-mesh record (an RTTG file; little-endian; positions in 16-byte units from the record
// start): u16 at byte 16 the number of route links covered (0: no VICS data), u16 at byte 18 the
// position of the directory: u16 count, entries of three u16 {id, flags, position}; the entry
// {66, 0x8000} locates the link index: one u16 per route link, the u16 index within the link
// index of the link's VICS data (65535 none). VICS data: u16 row part and u16 column part of the
// layer-2 position of a reference secondary mesh, u16 number of groups; per group u16 the
// secondary and third-level digit bytes of the group's mesh (replacing the last two bytes of the
// reference mesh's regional code), u16 number of VICS links k, k entries of three u16 {VICS link
// number, cut at start, cut at end (10 m units)}.
//
// VICS-to-route sub-table of a secondary mesh (in a 2-layer ICNV block; u16 positions from the
// sub-table start): u16 not read, u16 number of groups g; g entries {u16 position of the group's
// link index, u16 first VICS link number, u16 number of links}; u16 position of the route link
// records, u16 number of records; per VICS link of a group, at its index position plus twice its
// number within the group: u16 first record (65535 none), u16 VICS link length (10 m units);
// records of five u16, the last record of a VICS link with bit 15 of its second u16 set.
//
// Every position and count read from either table is checked against the segment before use; a
// table that does not hold what it names fails the call (-1, or null).
//
// State (process-wide, one calculation at a time): the link buffer, the attached tables and the
// mesh list live from their first use until vics_link_free; vics_link_reset forgets them at the
// start of the next calculation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rte {

// RouteLinkSpan flags.
inline constexpr std::uint32_t kSpanStartAtLink = 0x1;       // start at the VICS link `startValue`
inline constexpr std::uint32_t kSpanStartAtOffset = 0x2;     // start `startValue` metres in
inline constexpr std::uint32_t kSpanEndBeforeLink = 0x10000;  // end before the VICS link `endValue`
inline constexpr std::uint32_t kSpanEndAtOffset = 0x20000;    // end `endValue` metres in

inline constexpr std::uint32_t kNoVicsLink = 0xFFFFFFFF;
inline constexpr std::size_t kVicsBufferFirst = 100;    // elements of the first link buffer
inline constexpr std::size_t kVicsGroupWorkMax = 16384;  // entries of one mesh group

// The request.
struct RouteLinkSpan {
    std::uint16_t mesh = 0;        // route mesh number, below 3,000
    std::uint32_t link = 0;        // route link index within the mesh
    std::uint32_t length = 0;      // metres
    std::uint32_t flags = 0;
    std::uint32_t startValue = 0;  // metres or a VICS link id, by the flags
    std::uint32_t endValue = 0;
};

// One element of the answer. The stretch on the route link is length - startCut - endCut.
struct VicsLinkPart {
    std::uint32_t id = kNoVicsLink;  // kNoVicsLink: no VICS link is known for the stretch
    std::uint32_t length = 0;        // metres
    std::uint32_t startCut = 0;
    std::uint32_t endCut = 0;
    friend bool operator==(const VicsLinkPart&, const VicsLinkPart&) = default;
};
static_assert(sizeof(VicsLinkPart) == 16);

// The number of elements written to the link buffer, with `*list` set to it (valid until the
// next call or vics_link_free), or -1.
std::int32_t rte_to_vics_links(const RouteLinkSpan& span, const VicsLinkPart** list);

// The capacity of the link buffer (elements; 0 before its first use).
std::size_t vics_link_capacity();

// The record of a route mesh in the RTTG table.
struct RttgRecord {
    std::span<const std::uint8_t> record;  // from the record start to the segment end
    std::size_t linkIndex = 0;             // byte offset of the link index in `record`
    std::uint16_t layer = 0;               // 2 or 3
    std::uint16_t linkCount = 0;           // 0: no VICS data (record empty)
};
// 0 or -1: attaches the RTTG segment once; the mesh must lie in the header's 2-layer range
// (layer 2) or else its 3-layer range (layer 3) with a nonzero offset; a record whose link count
// is 0 answers an empty record and count 0. A directory without the {66, 0x8000} entry fails.
std::int32_t rttg_route_mesh_record(std::uint16_t mesh, RttgRecord* out);

// The VICS-to-route sub-table of a secondary mesh for layer 2 or 3 (from the sub-table start to
// the segment end), or an empty span: attaches the ICNV segment once, finds the mesh key in the
// mesh list and the mesh's 2-layer block.
std::span<const std::uint8_t> icnv_mesh_subtable(std::span<const std::uint8_t> meshList, std::uint32_t meshKey,
                                                 int layer);

// A VICS link of a sub-table.
struct VicsLinkLength {
    std::uint16_t length = 0;            // 10 m units
    const std::uint8_t* first = nullptr;  // its first route link record (10 bytes each)
    std::uint16_t count = 0;             // records up to the one with bit 15
};
// 0 or -1: the group whose first link number / 2000 equals linkNumber / 2000, else the last
// group; the link must lie in it, have a first record, and its records up to the last must lie
// inside the record table.
std::int32_t vics_link_length(std::span<const std::uint8_t> subTable, std::uint32_t linkNumber, VicsLinkLength* out);

// The id of a VICS link: packed numbers of 16,384 and above give kNoVicsLink unless `allow` is 1
// and the number is below 32,768 (then without the 0x8000 bit).
std::uint32_t vics_link_id(std::uint8_t column, std::uint8_t row, std::uint32_t packed, int allow);
// The packed number of VICS link number n.
inline std::uint32_t vics_packed_number(std::uint32_t n) { return (n / 2000) * 4096 + n % 2000; }

// The mesh list "<VICSLIB>/mesh_list.log", read whole once per calculation and kept; empty when
// it cannot be read or VICSLIB is missing.
std::span<const std::uint8_t> vics_mesh_list();

// Before each calculation (after shm_reset): forget the buffer, tables and mesh list.
void vics_link_reset();
// After each calculation: free the buffer and the mesh list.
void vics_link_free();

}  // namespace rte
