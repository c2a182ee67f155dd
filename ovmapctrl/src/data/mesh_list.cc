// The mesh list of a redraw: adding meshes with their slots (checking each loaded block once
// for its data, the result kept by the cache), the walk of a drawing callback over them, and
// the release of their locks.
#include "mesh_list.h"

#include "map_source.h"
#include "mesh_cache.h"

namespace {

bool ValidSlot(std::int32_t slot) { return slot >= 0 && slot < kMeshCacheSlots; }

std::int32_t SlotStatus(std::int32_t slot) {
    MeshCacheSlot s;
    if (!ValidSlot(slot) || !MeshCacheGetSlot(slot, &s)) return slot;
    return s.status;
}

// Checks the loaded block of a slot at the data level; true when it may be drawn. A block whose
// header names another kind or mesh than the slot asked for (swapped index records, a block
// file under a wrong name) is damaged data: it would draw another place here.
bool CheckBlock(std::int32_t slot, int level) {
    MeshCacheSlot asked;
    if (!MeshCacheGetSlot(slot, &asked)) return false;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    if (!MeshCacheLock(slot, &data, &length) || data == nullptr) return false;
    MeshBlockInfo info;
    const bool ok = MeshBlockOpen(data, length, level, &info) && info.kind == asked.kind &&
                    info.code == asked.code &&
                    (!MapDataKindIsQuarter(asked.kind) ||
                     static_cast<std::int32_t>(info.sub) == asked.sub) &&
                    MeshBlockCheck(info);
    MeshCacheUnlock(slot);
    return ok;
}

// The check of a slot's block, made once for its data at a level: the cache keeps the result
// until the slot's data changes, so a redraw over the same blocks does not walk them again.
bool BlockSound(std::int32_t slot, int level) {
    const int kept = MeshCacheCheckedAt(slot, level);
    if (kept >= 0) return kept == 1;
    const bool ok = CheckBlock(slot, level);
    MeshCacheKeepCheck(slot, level, ok);
    return ok;
}

}  // namespace

void MeshListInit(MapMeshList* list, int level) {
    for (int i = 0; i < kMeshListEntries; ++i) {
        list->entries[i] = MeshListEntry{i + 1 < kMeshListEntries ? i + 1 : kMeshListNone,
                                         kMeshNoData, 0, 0, 0};
    }
    list->free = 0;
    list->pending = kMeshListNone;
    list->done = kMeshListNone;
    list->level = level;
}

std::int32_t MeshListAdd(MapMeshList* list, std::int32_t slot, MeshPosition position) {
    std::int32_t status = SlotStatus(slot);
    // With a source set, a mesh the cache gave no slot for (no volume could be read, every slot
    // locked) was not read: it is failed data, not a mesh drawn.
    if (slot == kMeshCacheNoSlot && DataSourceGetMode() != kDataSourceNone) status = kMeshSlotFailed;
    if (list->free == kMeshListNone) {
        // Only a slot of our own goes back: the "no slot" index would release every slot.
        if (ValidSlot(slot)) MeshCacheRelease(slot, false);
        return kDrawStatusListFull;
    }
    const std::int32_t i = list->free;
    MeshListEntry& e = list->entries[i];
    list->free = e.next;
    e = MeshListEntry{list->pending, slot, position.column, position.row, 0};
    list->pending = i;
    if (status == kMeshSlotLoaded && !BlockSound(slot, list->level)) {
        e.damaged = 1;
        status = kMeshSlotFailed;
    }
    switch (status) {
        case kMeshSlotFailed:
            return kDrawStatusFailed;
        case kMeshSlotNoMemory:
            return kDrawStatusNoMemory;
        case kMeshSlotNotFound:
            return kDrawStatusMissing;
        case kMeshNoData:
            return kDrawStatusOutsideData;
        default:
            return 0;
    }
}

void MeshForEach(MapMeshList* list, MeshCallback callback) {
    while (list->pending != kMeshListNone) {
        const std::int32_t i = list->pending;
        MeshListEntry& e = list->entries[i];
        list->pending = e.next;
        e.next = list->done;
        list->done = i;
        if (callback == nullptr) continue;
        if (!ValidSlot(e.slot)) {
            callback(MeshVisit{&e, e.slot, nullptr});
            continue;
        }
        if (e.damaged) {
            callback(MeshVisit{&e, kMeshSlotFailed, nullptr});
            continue;
        }
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        MeshCacheLock(e.slot, &data, &length);
        const std::int32_t status = SlotStatus(e.slot);
        MeshBlockInfo info;
        const bool open = status == kMeshSlotLoaded && data != nullptr &&
                          MeshBlockOpen(data, length, list->level, &info);
        callback(MeshVisit{&e, open ? status : (status == kMeshSlotLoaded ? kMeshSlotFailed : status),
                           open ? &info : nullptr});
        MeshCacheUnlock(e.slot);
    }
    list->pending = list->done;
    list->done = kMeshListNone;
}

void MeshListRelease(MapMeshList* list) {
    for (std::int32_t* head : {&list->pending, &list->done}) {
        while (*head != kMeshListNone) {
            const std::int32_t i = *head;
            MeshListEntry& e = list->entries[i];
            *head = e.next;
            if (ValidSlot(e.slot)) MeshCacheRelease(e.slot, false);
            e = MeshListEntry{list->free, kMeshNoData, 0, 0, 0};
            list->free = i;
        }
    }
}

bool MeshListAnyLoaded(const MapMeshList* list) {
    for (std::int32_t head : {list->pending, list->done}) {
        for (std::int32_t i = head; i != kMeshListNone; i = list->entries[i].next) {
            const MeshListEntry& e = list->entries[i];
            if (!e.damaged && ValidSlot(e.slot) && SlotStatus(e.slot) == kMeshSlotLoaded) return true;
        }
    }
    return false;
}

int MeshListCount(const MapMeshList* list) {
    int n = 0;
    for (std::int32_t head : {list->pending, list->done}) {
        for (std::int32_t i = head; i != kMeshListNone; i = list->entries[i].next) ++n;
    }
    return n;
}
