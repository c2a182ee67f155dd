// The mesh list of a redraw: the meshes of the view with their locked cache slots, and the walk
// that runs one drawing callback over all of them (each walk visits them in the reverse order of
// the previous one).
#pragma once

#include <cstdint>

#include "geodata/mesh.h"
#include "mesh_block.h"

inline constexpr int kMeshListEntries = 480;
inline constexpr std::int32_t kMeshListNone = -1;
// The slot value of a mesh that lies outside the data range.
inline constexpr std::int32_t kMeshNoData = -1;

struct MeshListEntry {
    std::int32_t next;
    std::int32_t slot;      // cache slot, -1 for no data, 512 when the cache gave no slot
    std::int32_t column;    // MeshPosition of the view's data level
    std::int32_t row;
    std::int32_t damaged;   // 1 when the slot's block failed the block check
};

struct MapMeshList {
    MeshListEntry entries[kMeshListEntries];
    std::int32_t pending;
    std::int32_t done;
    std::int32_t free;
    std::int32_t level;     // the data level the blocks are read at
};

// Bits of the drawing status that the mesh list sets.
enum MapDrawStatusBit : std::int32_t {
    kDrawStatusFailed = 1,       // a slot of status -5, or a damaged block
    kDrawStatusMissing = 2,      // a slot of status -2
    kDrawStatusNoMemory = 4,     // a slot of status -3
    kDrawStatusListFull = 8,     // the list had no free entry
    kDrawStatusOutsideData = 16, // a mesh outside the data range
};

// What a drawing callback receives for one mesh.
struct MeshVisit {
    const MeshListEntry* entry;
    std::int32_t status;          // the slot's status, or the entry's own slot value
    const MeshBlockInfo* block;   // the block while the callback runs; null unless status is 1
};

using MeshCallback = void (*)(const MeshVisit&);

// All entries on the free list in index order, both other lists empty.
void MeshListInit(MapMeshList* list, int level = 0);

// Adds a mesh: the slot's lock passes to the list. A loaded block is checked at the list's data
// level; a damaged one, or one whose header names another kind, mesh or sub-mesh than the slot's,
// is kept as failed (-5), and so is a mesh without a slot (512) while a data source is set. Returns the drawing status bits to add: a full
// list gives bit 8 (and the slot's lock is released), statuses -5, -3, -2 and -1 their bits.
std::int32_t MeshListAdd(MapMeshList* list, std::int32_t slot, MeshPosition position);

// Visits every pending mesh with the callback (locking each loaded slot's data for the visit),
// or, without a callback, only reverses the list.
void MeshForEach(MapMeshList* list, MeshCallback callback);

// Releases every entry's slot lock (without freeing the slot) and returns all entries to the
// free list.
void MeshListRelease(MapMeshList* list);

// True when some entry's slot holds data that may be drawn (loaded and not damaged).
bool MeshListAnyLoaded(const MapMeshList* list);

// The number of entries on the pending and done lists.
int MeshListCount(const MapMeshList* list);
