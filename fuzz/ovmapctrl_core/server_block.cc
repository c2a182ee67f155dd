// The server block loader on damaged blocks: the input is a block of the map data client's cache
// (a 24-byte header and a payload, LZW-coded or raw by the kind's 0x100 bit), unpacked into a mesh
// cache slot and checked as the drawing checks it.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "../../srvr/ovmapsrvr/src/map_srvr.h"
#include "map_server_source.h"
#include "map_source.h"
#include "mesh_block.h"
#include "mesh_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        DataSetServerLoader(&ServerLoad);
        DataApplyServerUsed(1);
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    // The first byte picks a coded or a raw kind; the rest is the block.
    const MapDataKind kind = (data[0] & 1) ? 0x10113 : 0x10013;
    const MeshCode code = 0x12345678;
    ++data;
    --size;
    {
        MapSrvrState& s = MapSrvr();
        std::lock_guard lock(s.client.mutex);
        MapSrvrCacheFree(s);
        MapSrvrCacheInit(s);
    }
    MapSrvrStoreBlock(MapSrvr(), kind, code, 0, data, static_cast<std::uint32_t>(size));
    MeshCacheFree();
    MeshCacheInit();
    DataApplyServerUsed(1);
    const int slot = MeshCacheFetch(kind, code, 0);
    const std::uint8_t* block = nullptr;
    std::uint32_t length = 0;
    if (MeshCacheLock(slot, &block, &length) && block) {
        MeshBlockInfo info;
        for (int level = 1; level <= 5; ++level) {
            if (MeshBlockOpen(block, length, level, &info)) MeshBlockCheck(info);
        }
        MeshCacheUnlock(slot);
    }
    if (slot != kMeshCacheNoSlot) MeshCacheRelease(slot, true);
    return 0;
}
