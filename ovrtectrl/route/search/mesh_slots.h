// The network data slots of the route search: 412 slots that hold the loaded blocks of the
// current search by (data kind, mesh key), or plain work buffers.
//
// A data kind here is 16 bits: the low 14 bits name the kind, bits 14 and 15 may mark the side
// (start or end) for which a block was loaded. Loading and unloading compare the whole 16 bits,
// so that the two sides are loaded and unloaded separately; handing out data and every other
// question compare the low 14 bits. Two keys match when RteNormMeshKey gives the same value for
// both under the kind.
//
// Slots are numbered 0..411; a slot number of 412 or more is refused by every operation. A link
// record names the slot of its predecessor and of its adjacent block in one byte (0xFF: none),
// so network blocks and work slots take slots 0..254 and every other kind takes 255..411. A
// loaded slot holds its block in the cache (a hold of its own, which no cache release drops);
// when the cache frees every block (a reset, another data set, closing it) the slots that held
// them are cleared. Every error is recorded in the route engine's error record (rte_error.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rte {

inline constexpr std::uint16_t kMeshSlots = 412;
// Slots below this number can be named by a link record's one-byte slot fields.
inline constexpr std::uint16_t kLinkSlotLimit = 255;
inline constexpr std::uint16_t kWorkSlotKind = 0xFFFF;  // the kind of a work slot
inline constexpr std::uint16_t kNoCacheSlot = 0xFFFF;
inline constexpr std::size_t kMaxSlotRegulations = 1600;
inline constexpr std::uint32_t kKeyListEnd = 0xFFFFFFFF;
inline constexpr std::size_t kKeyListMax = 300;      // keys taken by RteMeshLoadKind
inline constexpr std::size_t kKeyListMaxWide = 412;  // keys taken by RteMeshLoadKindWide

// Slot states.
inline constexpr std::uint16_t kMeshFree = 0;
inline constexpr std::uint16_t kMeshLoading = 1;
inline constexpr std::uint16_t kMeshLoaded = 2;     // a loaded block, or a work slot in use
inline constexpr std::uint16_t kMeshReleasing = 3;
inline constexpr std::uint16_t kMeshLoadFailed = 4;

// Check word of a slot's block header.
inline constexpr std::uint16_t kCheckPending = 0xFFFF;
inline constexpr std::uint16_t kCheckGood = 0xFFFE;
inline constexpr std::uint16_t kCheckFailed = 0xCDCD;

// Kinds the search names.
inline constexpr std::uint16_t kKindPair = 0x2118;          // 0x2108 and 0x2110 together
inline constexpr std::uint16_t kKindBaseNetwork = 0x3206;
inline constexpr std::uint16_t kKindMiddleNetwork = 0x3104;
inline constexpr std::uint16_t kKindTopNetwork = 0x3105;
inline constexpr std::uint16_t kKindSizeIndex = 0x3009;

struct MeshSlot {
    std::uint16_t state = kMeshFree;
    std::uint16_t kind = 0;           // as given to the loader; 0xFFFF for a work slot
    std::uint32_t key = 0;            // as given to the loader
    std::uint16_t check = 0;
    std::uint16_t cacheSlot = 0;      // the block cache slot, 0xFFFF for a work buffer
    void* data = nullptr;             // the block's bytes, or the work buffer
    std::uint32_t size = 0;           // bytes at `data`
    std::uint16_t regulationCount = 0;  // entries of the slot's regulation list in use
};

// ---- slots ----

// Clears the whole slot table (work buffers still held are freed).
void RteMeshSlotsInit();
// The slot record, or null for a slot number of 412 or more.
const MeshSlot* RteMeshSlotAt(std::uint16_t slot);
MeshSlot* RteMeshSlotMutable(std::uint16_t slot);
// The traffic mode's regulation list of a slot (kMaxSlotRegulations entries, the first
// `regulationCount` in use), or null for a slot number of 412 or more. The lists lie apart from
// the slot records, so that a search of the records stays within a few pages.
const void* const* RteSlotRegulations(std::uint16_t slot);
const void** RteSlotRegulationsMutable(std::uint16_t slot);

// The class (1, 3 or 4) of a kind taken in its low 14 bits, or 0xFFFF with 32051 recorded.
std::uint16_t RteKindClass(std::uint16_t kind);
// The key under which blocks of a kind are filed, by kind & 0x3FFF (a full 32-bit kind is
// accepted): 0x10000 for the nationwide kinds 0x1101, 0x3009, 0x300A and 0x3010; the
// primary-mesh parts (key & ~0x7F007F) for 0x3103 and 0x3107; the whole key for 0x11 and
// 0x13; key & 0x3FFF for every other kind.
std::uint32_t RteNormMeshKey(std::uint32_t kind, std::uint32_t key);

// The calculation's question before each load: it never asks to stop (0).
int RteLoadStopCheck();

// Loads one kind for a list of keys ended by 0xFFFFFFFF (at most 300 keys are taken; the wide
// form takes 412). A null list is the single key 0; kind 0x2118 loads 0x2108 and then 0x2110.
// 0, 1 when the stop check asked to stop, -1 when a key could not be placed (32041) or the kind
// has no class (32051).
int RteMeshLoadKind(std::uint16_t kind, const std::uint32_t* keys);
int RteMeshLoadKindWide(std::uint16_t kind, const std::uint32_t* keys);
// The loop behind both: at most `limit` keys of the list.
int RteMeshLoadList(std::uint16_t kind, const std::uint32_t* keys, std::size_t limit);

// Unloads the listed keys (at most 300) or, with a null list, every loaded slot of exactly this
// kind. -1 when a listed key was not loaded; 1 when the stop check asked to stop; else 0.
int RteMeshUnloadKind(std::uint16_t kind, const std::uint32_t* keys);
// Releases every loaded slot that is not a work slot (evicting its block), then evicts one
// unheld block of the cache; the eviction's result.
int RteMeshReleaseAll();

// 0 with the block's data. 32036 (not recorded) when no slot holds a block of the optional
// kinds 0x3107, 0x3103, 0x13 and 0x11, 32052 recorded for other kinds; 2 with 32043 recorded
// when the slot cannot hand out its data (b = 1 no data, 2 or 3 header check failed, 4 load
// failed, 5 other state). The block header is checked on the first request only.
std::uint16_t RteMeshGetData(std::uint16_t kind, std::uint32_t key, void** data);
// 0 with the data, or -1 when RteMeshGetData does not hand it out.
int RteReadBlock(std::uint16_t kind, std::uint32_t key, void** data);
// The same with the block's size in bytes, for readers that check offsets against it.
int RteReadBlockSized(std::uint16_t kind, std::uint32_t key, const std::uint8_t** data,
                      std::size_t* size);

// The link table and the connection table of a network block or of a work block laid out like
// one: header word 12 the link table's word offset, 13 the number of links (10 bytes each), 14
// the connection table's word offset, 15 the number of connections (4 bytes each).
struct RteNetworkTables {
    std::uint8_t* links = nullptr;
    std::uint16_t linkCount = 0;
    std::uint8_t* connections = nullptr;
    std::uint16_t connectionCount = 0;
};
inline constexpr std::size_t kNetworkHeaderBytes = 32;
inline constexpr std::size_t kLinkRecordBytes = 10;
inline constexpr std::size_t kConnectionBytes = 4;
// True when the header and both tables lie inside the `size` bytes of `block` and no table
// overlaps the header (an empty table may lie anywhere); `out`, when given, gets the tables.
bool RteNetworkTablesOf(std::uint8_t* block, std::size_t size, RteNetworkTables* out);
// The tables of a slot for the search: a loaded network block (its header checked as
// RteMeshGetData checks it, on first use) or a work slot (checked on every call, as the search
// appends to it). 0, or -1 with 32043 recorded (a = the slot's kind; b = 1 no data, 2 or 3
// header or tables failed, 4 load failed, 5 another state or kind); 32054 for a slot number
// of 412 or more.
int RteSlotNetworkTables(std::uint16_t slot, RteNetworkTables* out);
// 0 when a slot holds the block loaded with data, else -1.
std::int16_t RteMeshIsLoaded(std::uint16_t kind, std::uint32_t key);
// 1 when a slot of the kind is being loaded or released, else 0.
std::uint32_t RteMeshLoading(std::uint16_t kind);

// ---- work slots ----

// A zero-filled work buffer of `size` bytes in a free slot: the slot number, or 0xFFFF with
// 32031 (no memory) or 32041 (no free slot) recorded.
std::uint16_t RteWorkSlotAlloc(std::uint32_t size);
// 0 with the data of a slot in state 2 (a work slot or a loaded block), or -1 with 32054
// (slot number 412 or more) or 32053 (slot not in state 2) recorded.
int RteWorkSlotGet(std::uint16_t slot, void** data);
// Frees a work slot; records 32054, or 32040 for a slot not in state 2 or not a work slot.
void RteWorkSlotFree(std::uint16_t slot);
void RteWorkSlotFreeAll();

// The data of a slot, null for a slot number of 412 or more.
void* RteSlotData(std::uint16_t slot);
// The mesh key of a slot, 0xFFFFFFFF for a slot number of 412 or more.
std::uint32_t RteSlotKey(std::uint16_t slot);
// The first slot being loaded or loaded with a network block (0x3206, 0x3104, 0x3105) whose
// key agrees with `key` in bits 0-13; -1 when none.
int RteFindMeshSlot(std::uint16_t key);

// ---- sizes, the load list and mesh groups ----

struct RteSizeEntry {
    std::uint32_t key = kKeyListEnd;  // 0xFFFFFFFF ends a list
    std::uint32_t size = 0;
};

// Fills the size of every entry and returns the sum (at most 0xFFFF). 32767 with 32037 for a
// kind without a size rule, or with 32052 when the size index (kind 0x3009) is not loaded or
// its table does not lie inside it.
std::uint16_t RteMeshDataSize(std::uint16_t kind, RteSizeEntry* list);
// The size of one mesh in a size index block, the entry's size rounded up to a multiple of 4,
// 0 when the table has no entry for it. False when the kind has no table or the table does not
// lie inside the block.
bool RteSizeIndexLookup(const std::uint8_t* block, std::size_t size, std::uint16_t kind,
                        std::uint32_t key, std::uint32_t* meshSize);

inline constexpr std::size_t kLoadListMax = 500;
// Empties the load list.
void RteLoadListReset();
// The load list: entries of size << 24 | key & 0xFFFFFF, ended by 0xFFFFFFFF.
const std::uint32_t* RteLoadList();
// Appends the section's network meshes (its base network keys, 0x3104 keys and 0x3105 keys,
// each list ended by 0xFFFFFFFF; a null list is empty) with their sizes while the load list
// holds fewer than 500 entries. Returns 0.
int RtePlanMeshLoad(const std::uint32_t* baseKeys, const std::uint32_t* middleKeys,
                    const std::uint32_t* topKeys);

// One link of the route link string.
struct RteRouteLinkEntry {
    std::uint16_t mesh;    // the mesh word (0xFFFF ends the string)
    std::uint16_t link;
    std::uint16_t length;
    std::uint16_t delta;
};
static_assert(sizeof(RteRouteLinkEntry) == 8);

// The group area of the result writer: 20 group headers, then 59 blocks of mesh words. The
// links between them are block numbers (0xFFFFFFFF none), so the area keeps its 4,096 bytes.
inline constexpr std::size_t kMeshGroups = 20;
inline constexpr std::size_t kGroupBlocks = 59;
inline constexpr std::size_t kGroupBlockWords = 14;
inline constexpr std::uint32_t kNoGroupBlock = 0xFFFFFFFF;
inline constexpr std::uint16_t kGroupBudget = 3520;

struct RteMeshGroupHeader {
    std::uint32_t firstBlock;
    std::uint32_t previousFirstBlock;
    std::uint16_t firstLink;
    std::uint16_t sizeSum;
    std::uint8_t filler[4];
};
static_assert(sizeof(RteMeshGroupHeader) == 16);

struct RteMeshGroupBlock {
    std::uint32_t next;
    std::uint16_t shapeKind;
    std::uint16_t count;
    std::uint32_t meshes[kGroupBlockWords];
};
static_assert(sizeof(RteMeshGroupBlock) == 64);

struct RteMeshGroupArea {
    RteMeshGroupHeader groups[kMeshGroups];
    RteMeshGroupBlock blocks[kGroupBlocks];
};
static_assert(sizeof(RteMeshGroupArea) == 4096);

// Groups the meshes of a route link string (at most `linkCount` entries, ended by mesh word
// 0xFFFF) for the shape data of the result writer. `areaSize` bytes of the area are used.
// 0, or -1 with 32096 recorded when the groups or their blocks do not fit.
int RteGroupMeshLoad(RteMeshGroupArea* area, std::uint16_t areaSize,
                     const RteRouteLinkEntry* links, std::size_t linkCount);

}  // namespace rte
