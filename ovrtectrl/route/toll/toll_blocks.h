// Readers of the blocks of a toll body: the name tables (line names, gate names), the
// gate-to-route-link table of a mesh group, the fare blocks and the special-charge file.
//
// Every block starts with its class and kind (u16 words 0 and 1: 5 and the kind's low half)
// and the two halves of its key; words 4 to 11 are not read. A name table and a gate-to-link
// table hold a u16 count at word 12 and their entries from word 14: (u16 key, u16 word offset
// of the name, which is a length byte and that many bytes) for names, (u16 route link, u16 gate
// id, u16 position, u16 flags), ascending by route link, for gates. A fare block holds at word
// 8 the word offset of its fare groups (a u16 count, then per group u16 gate count n, u16
// 1-based position of the entrance in the group, u16 entry count, the entries of 5 u16 (value,
// mesh, link, mesh, link) and the fare table of (gate list size) x n u16 values, row by exit
// position) and at word 9 the word offset of its gate list (a u16 count and the gate ids). An
// entry's value is 0, or for a link past which the block's fare area ends inside a toll road
// (a fare boundary), the 1-based gate-list position of the gate where it ends.
//
// Every byte is untrusted: a table, entry, name or fare that does not lie inside its block is
// not there, and a fare index is checked against its table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rte {

inline constexpr std::uint16_t kTollClass = 5;
inline constexpr std::uint16_t kTollKindLineNames = 0x1101;
inline constexpr std::uint16_t kTollKindGateLinks = 0x1221;
inline constexpr std::uint16_t kTollKindGateNames = 0x1291;
inline constexpr std::uint16_t kTollKindFares = 0x1293;
inline constexpr std::uint16_t kGateEntranceFlags = 0xC000;
inline constexpr std::uint16_t kGateExitFlags = 0x3000;
inline constexpr std::uint16_t kNoFare = 0xFFFF;
inline constexpr std::size_t kTollNameBytes = 12;

struct RteTollBlock {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// True when the block starts with class `cls` and kind `kind`.
bool RteTollBlockIs(RteTollBlock block, std::uint16_t cls, std::uint16_t kind);

// The name of `key` in a name table, cut to 12 bytes; false when the key is not listed or its
// name does not lie inside the block.
bool RteTollNameOf(RteTollBlock block, std::uint16_t key, std::string* name);

struct RteTollGate {
    std::uint16_t gate = 0;
    std::uint16_t position = 0;
    std::uint16_t flags = 0;
};
// The first entry of route link `link` whose flags share a bit with `flags`; false for none.
bool RteTollGateOf(RteTollBlock block, std::uint16_t link, std::uint16_t flags, RteTollGate* gate);

// The 1-based position of a gate in a fare block's gate list, 0 when it is not listed.
std::uint16_t RteFareGatePosition(RteTollBlock block, std::uint16_t gate);
// The gate at 1-based position `position` of a fare block's gate list; false when the list has
// no such position.
bool RteFareGateAt(RteTollBlock block, std::uint16_t position, std::uint16_t* gate);

struct RteFareGroup {
    std::uint16_t gates = 0;     // n
    std::uint16_t entrance = 0;  // 1-based
    std::size_t table = 0;       // byte offset of the fare table
    std::size_t fares = 0;       // values in the fare table: (gate list size) x n
    std::uint16_t boundary = 0;  // the matching entry's value: 0, or the boundary's exit position
};
// The first fare group of the block that lists (mesh, link) in either pair of an entry; false
// for none or a group that does not lie inside the block.
bool RteFareGroupOf(RteTollBlock block, std::uint16_t mesh, std::uint16_t link, RteFareGroup* group);
// The fare of exit position `exit` (1-based) from the group's entrance: false when the index
// lies outside the table (or either position is 0 or the entrance lies outside the group).
bool RteFareValue(RteTollBlock block, const RteFareGroup& group, std::uint16_t exit, std::uint16_t* fare);

// A record of the special-charge file "OVCHG002.STD" of a toll body: a u32 count n at byte 0,
// n records of 24 bytes from byte 4, 4 bytes not read; the file is exactly 8 + 24 n bytes.
struct RteSpecialToll {
    std::int32_t entranceMesh = 0, entranceLink = 0;
    std::int32_t exitMesh = 0, exitLink = 0;
    std::int32_t charge = 0;
    std::int32_t unused = 0;
};
inline constexpr std::size_t kSpecialTollsMax = 65536;
// The records of a special-charge file's bytes: 0 (an empty input is no records), or -1 for a
// size other than 8 + 24 n, a count that does not match it or more than kSpecialTollsMax.
int RteParseSpecialTolls(const std::uint8_t* data, std::size_t size, std::vector<RteSpecialToll>* table);
// The special charges of the body directory: 0 (a missing or empty file is none), or -1 for a
// damaged or unreadable file.
int RteReadSpecialTolls(std::string_view bodyDirectory, std::vector<RteSpecialToll>* table);

}  // namespace rte
