// The search's section data: the 14-bit cost code, and the preparation that brings the loaded
// network blocks of a section into the form the network search reads (link lengths and
// connection costs packed into cost codes with their class bits, avoid-road entries applied,
// adjacent meshes turned into mesh slot numbers), with the list of meshes already prepared.
//
// Network block, as loaded: header word 12 the link table's word offset, 13 the link count, 14
// the connection table's word offset, 15 the connection count, the u16 at byte 4 the block's
// mesh id. A link (10 bytes): u16 adjacent mesh word, u16 first connection (0xFFFF none), u16
// attributes, u16 raw cost, u16 raw length. A connection (4 bytes): word 0 the source link's raw
// cost plus a turn code, word 1 the target (bits 0-13, 0x3FFF none), bit 14 on the last
// connection of the list, bit 15 when the target lies in the adjacent mesh.
//
// Prepared: bytes 0 and 1 of a link are its predecessor slot (0xFF) and its adjacent slot (0xFF
// none); its length word the length code with the level bits (0xC000 ferry, 0x4000 or 0x8000
// highway); every connection of its list (however many: no raw word is left for the search to
// read as a cost code) word 0 the link's cost code with the turn class in bits 14-15. The raw
// cost stays in the link's u16 at byte 6 until the search labels the link.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rte {

// The little-endian u16 of a loaded block at p, read and written in place.
inline std::uint16_t RteWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline void RteSetWord(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline constexpr std::uint32_t kCostCodeMax = 0x3FF80;  // 2,047 << 7
inline constexpr std::uint16_t kCostCodeFull = 0x3FFF;  // saturated or impassable

// The code of a value: 0, or -1 with 0x3FFF for a value above 0x3FF80. Dropped bits are cut.
int RteEncodeCost(std::uint32_t* code, std::uint32_t value);
// The value of a code (bits 14-15 ignored): mantissa << exponent; 0x3FFF gives 262,016.
void RteDecodeCost(std::uint32_t* value, std::uint32_t code);
inline std::uint32_t RteCostValue(std::uint32_t code) {
    std::uint32_t v = 0;
    RteDecodeCost(&v, code);
    return v;
}
inline std::uint16_t RteCostCode(std::uint32_t value) {
    std::uint32_t c = 0;
    RteEncodeCost(&c, value);
    return static_cast<std::uint16_t>(c);
}

// The length and cost codes of a link (a ferry, attribute bit 2, gets 11 times its cost as its
// length). Returns 0.
int RteEncodeLinkValues(std::uint16_t* lengthCode, std::uint16_t* costCode, std::uint16_t length,
                        std::uint16_t cost, std::uint16_t attributes);

// Op 1 clears the prepared-mesh list. Op 256 lists `mesh` unless it is listed (a full list
// keeps nothing) and, when it was not listed, packs `block`. Op 512 packs the current
// preparation view unless `mesh` is listed. Other ops do nothing.
void RtePrepareMeshOnce(std::uint16_t op, std::uint16_t mesh, std::uint8_t* block,
                        std::uint32_t blockSize = 0);
// RtePrepareMeshOnce(1, 0, none): at the start of every section.
void RteResetPreparedMeshes();

// Prepares the network blocks of a mesh list (u32 keys: the mesh word with its level bits in the
// low 16 bits, ended by 0xFFFFFFFF); each entry is consumed (set to 0x0000FFFF). 0, or -1 with
// 32052 recorded when a block is not loaded (blocks prepared so far stay prepared).
// When the search conditions' cost-at-search byte is 0 (no calculation sets it so) each block
// is also weighted, and with both bits 6 and 7 of the condition word its date regulations
// (listed in `regulationsA` for the upper levels and `regulationsB` for the base level, as
// RteSelectNeededBlocks chose them) are applied.
int RtePrepareMeshData(std::uint32_t* meshList, const std::uint32_t* regulationsA = nullptr,
                       const std::uint32_t* regulationsB = nullptr);

// The steps, on the preparation view (exposed for tests).
void RteApplyAvoidRoads();
void RteEncodeMeshLinks();
void RteSetAdjacentSlots(std::uint32_t key);
// Each connection's word 0 becomes its turn class with the cost code of the weighted move
// (0x3FFF when the target cannot be found or the move is impassable).
void RteWeightConnections();

// ---- date regulations (run only with the cost-at-search byte 0) ----

// Chooses the regulation blocks of the section from the regulation index (kind 0x1101): the
// upper-level keys (0x3104 and 0x3105 lists) listed in its first table go to `outA` and are
// loaded as kind 0x1111, the base keys (0x3206 list) listed in its second to `outB`, loaded as
// kind 0x1221. Lists end with 0xFFFFFFFF; the out lists hold `capacity` entries with the end.
// 0, or -1 with 32052 recorded when the index cannot be read (or the load's result).
int RteSelectNeededBlocks(const std::uint32_t* middleKeys, const std::uint32_t* topKeys,
                          const std::uint32_t* baseKeys, std::uint32_t* outA, std::uint32_t* outB,
                          std::size_t capacity);
// Closes the links of the prepared block of `key` whose date window holds the date. 0, or -1
// with 32052 recorded when its regulation block cannot be read.
int RteApplyDateRegulations(std::uint32_t key, const std::uint32_t* listA, const std::uint32_t* listB,
                            std::uint8_t month, std::uint8_t day);
// Whether month and day lie in the window (255 as month or day: every window holds).
bool RteDateInWindow(std::uint8_t month, std::uint8_t day, std::uint8_t month1, std::uint8_t day1,
                     std::uint8_t month2, std::uint8_t day2);

}  // namespace rte
