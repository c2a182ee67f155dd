// The traffic-information cache of the search: 256 slots, numbered 0..255, that gather per mesh
// the converted congestion records and the count of converted regulation records before a
// section is searched; the congestion pass (jam_apply.h) and the regulation pass (acc_check.h)
// consume them. The records come from the converted-table set: the congestion and regulation
// tables of layer 1 (by secondary mesh, through the mesh list mesh_list.log) and layer 2 (by
// route mesh), which a caller binds from the converter's output files.
//
// Kind word of a slot: bits 4-11 the data selector (0x20: layer-1 data of the search mesh, data
// kind 0x3206; 0x3A0: 0x3104; 0x3B0: 0x3105), 0x4000 a regulation slot, 0x8000 a congestion
// slot; 0 while the slot is free. The low four bits of the op word of vics_cache_ctl select the
// operation, its other bits are the kind word. A cache key is six u16 words (words 1..6 at
// indexes 0..5): layer-1 data is fetched for the secondary-mesh key word 2 << 16 | word 1,
// layer-2 data for the route mesh word 2.
//
// Every count and position read from a table is checked against the table before use: a table
// that does not hold what it names fails the fetch, and the slot ends emptied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rte {

inline constexpr std::size_t kVicsCacheSlots = 256;
inline constexpr std::size_t kJamBlocksMax = 256;
inline constexpr std::size_t kJamRecordBytes = 44;
inline constexpr std::size_t kAccRecordHead = 20;
inline constexpr std::size_t kAccEntryBytes = 8;

inline constexpr std::uint16_t kCacheSelectorMask = 0x0FF0;
inline constexpr std::uint16_t kCacheSearchMesh = 0x20;
inline constexpr std::uint16_t kCacheMiddle = 0x3A0;
inline constexpr std::uint16_t kCacheTop = 0x3B0;
inline constexpr std::uint16_t kCacheRegulation = 0x4000;
inline constexpr std::uint16_t kCacheCongestion = 0x8000;

// Operations (low four bits of the op word) and slot states.
inline constexpr std::uint16_t kVicsFill = 0, kVicsState = 1, kVicsFree = 2;
inline constexpr std::int32_t kVicsReady = 0, kVicsFailed = -2, kVicsEmptied = -3;

inline constexpr std::uint16_t kErrCacheState = 32125;  // a slot in an unexpected state
inline constexpr std::uint16_t kErrCacheRefill = 32126; // a refill of a slot that does not match

struct VicsCacheSlot {
    std::uint16_t kind = 0;
    std::uint16_t mesh = 0;
    std::int32_t state = kVicsEmptied;
    std::uint32_t reserved = 0;
    std::uint16_t regulationCount = 0;
    std::array<std::uint16_t, 6> key{};
};

// The congestion records of a slot: per block its record count and the address of its first
// 44-byte record.
struct VicsSlotBuffer {
    std::uint32_t blockCount = 0;
    std::array<std::uint32_t, kJamBlocksMax> counts{};
    std::array<const std::uint8_t*, kJamBlocksMax> blocks{};
};

// ---- the cache ----

// Fill (with slot -1 a new slot; 2 when none is free), state (0 ready, 3 emptied, 1 for a free
// slot, a slot number outside 0..255 or another state, which is recorded as 32125 and empties the
// slot) or free (0). `key` is read by the fill only.
std::int32_t vics_cache_ctl(std::uint16_t op, std::uint16_t mesh, const std::uint16_t* key, std::int32_t slot);
// The slot record and its buffer, null outside 0..255.
const VicsCacheSlot* vics_cache_slot(std::int32_t slot);
const VicsSlotBuffer* vics_cache_buffer(std::int32_t slot);
// Empties all 256 slots (before a calculation).
void vics_cache_reset();
// The data kind of a slot's selector (0x3206, 0x3104, 0x3105), or 0 for a free slot, another
// selector or a slot number outside 0..255.
std::uint16_t vics_slot_data_kind(std::int32_t slot);

// Option bit 0x2 fills a congestion slot, bit 0x1 a regulation slot, each in a new slot: 0, or
// -1 when a fill found the cache full.
std::int32_t vics_cache_request(std::uint8_t option, std::uint16_t kind, std::uint16_t mesh,
                                const std::uint16_t* key);
// A link's area from the link-area table (entries of 8 bytes: u16 first part, u16 second part
// of a layer position, u8 type, u8 not read, u16 link): 0 with the low and high corner (first
// part, second part), or -1 when no entry covers the link.
struct VicsMeshCorner {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
};
std::int32_t vics_link_mesh_range(VicsMeshCorner* low, VicsMeshCorner* high, std::span<const std::uint8_t> table,
                                  std::uint16_t link);
// Requests the meshes of link words (ended by 0xFFFFFFFF, at most `limit`); stops at the first
// request that finds the cache full.
void vics_request_link_meshes(std::uint8_t option, std::span<const std::uint8_t> table, std::size_t limit,
                              const std::uint32_t* linkWords);
// Requests the search's traffic mesh list (the area planner's list, at most 200 entries).
void vics_request_mesh_list(std::uint8_t option);

// ---- the converted-table set ----

// Binds the four tables from files (congestion layer 1 and 2, regulation layer 1 and 2), read
// whole: 0, or -1 when a file cannot be read or the two layers of a kind are not of one
// conversion (their stamps differ, convert/jam_convert.h); nothing is bound then.
std::int32_t ifm_lib_bind_files(const char* jam1, const char* jam2, const char* acc1, const char* acc2);
// Forgets the tables and the mesh list.
void ifm_lib_unbind();

// The mesh list "<VICSLIB>/mesh_list.log" (environment variable; a built-in folder when it is not
// set), read once and kept: 0 with the list, or -1.
std::int32_t ifmlib_get_hashlist(std::span<const std::uint8_t>* list);
// The glue: -1 when the set or the mesh list is not available, for a layer other than 1 or 2 or
// when the table lookup fails.
std::int32_t ifmlib_acc_count(std::int32_t layer, std::uint32_t mesh);
std::int32_t ifmlib_acc_fetch(std::int32_t layer, std::uint32_t mesh, std::uint32_t index, const std::uint8_t** record);
std::int32_t ifmlib_jam_fetch(std::int32_t layer, std::uint32_t mesh, VicsSlotBuffer* out);

// The table readers. A regulation record handed out lies whole inside its table (20 bytes and
// 8 per link entry; a negative entry count fails).
std::int32_t ifm_lib_get_jamrte(std::span<const std::uint8_t> table, std::span<const std::uint8_t> meshList,
                                std::int32_t layer, std::uint32_t mesh, VicsSlotBuffer* out);
std::int32_t ifm_lib_get_accrte(std::span<const std::uint8_t> table, std::span<const std::uint8_t> meshList,
                                std::int32_t layer, std::uint32_t mesh, std::uint32_t index,
                                const std::uint8_t** record);
// The number of regulation records of a mesh (0 when it has none), or -1 for a damaged table.
std::int32_t ifm_lib_acc_count(std::span<const std::uint8_t> table, std::span<const std::uint8_t> meshList,
                               std::int32_t layer, std::uint32_t mesh);

}  // namespace rte
