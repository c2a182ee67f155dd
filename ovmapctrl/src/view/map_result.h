// The engine-wide result word and the export attribute of the map engine.
#pragma once

#include <cstdint>

#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))

// Result codes the engine stores for OVMapGetResult.
enum MapResultCode : std::int32_t {
    kMapResultNone = 0,
    kMapNotDrawn = 1001,
    kMapUnknownId = 1002,
    kMapMeshUnreadable = 1003,
    kMapMeshMissing = 1004,
    kMapMeshNoMemory = 1005,
    kMapMeshListFull = 1006,
    kMapOutsideArea = 1007,
    kMapBadDirection = 1008,
    kMapBadScale = 1009,
    kMapNoHome = 1010,
    kMapHomeNotPlaced = 1011,
    kMapBadScrollWidth = 1012,
    kMapBadDrawRange = 1013,
    kMapInstanceNoMemory = 2001,
    kMapWindowHasMap = 2002,
    kMapDeleteUnknownId = 2003,
    kMapFormUnknownId = 2004,
    kMapFormNotSet = 2005,
};

// Stores a code; a later failure overwrites it. Only OVMapGetResult clears it.
void MapStoreResult(std::int32_t code);
// Returns the stored code and clears the store.
std::int32_t MapTakeResult();
// Reads the stored code without clearing it (for the engine's own tests).
std::int32_t MapPeekResult();
