// Inside the map data client: the process-wide state, the caches, the queue and the workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "geodata/mempool.h"
#include "geodata/mesh.h"
#include "platform/win.h"
#include "srvr/request.h"
#include "srvr/slot_cache.h"
#include "srvr/workers.h"

inline constexpr int kMapSrvrQueueSize = 500;
inline constexpr int kMapSrvrWorkers = 4;
inline constexpr int kMapSrvrMaxWaiters = 250;
inline constexpr int kMapSrvrSlots = 512;
inline constexpr std::int32_t kMapSrvrBudget = 0xA00000;
inline constexpr std::uint32_t kMapSrvrBlockHeader = 24;
// Longest base URL.
inline constexpr std::size_t kMapSrvrBaseUrlChars = 252;
// Longest disk cache root kept, and the longest path the cache builds.
inline constexpr std::size_t kMapSrvrRootChars = 259;
inline constexpr std::size_t kMapSrvrPathChars = 260;
// How long ending the library waits for its workers.
inline constexpr int kMapSrvrJoinMs = 10000;

struct SrvrQueueEntry {
    plat::HWND window = nullptr;
    plat::UINT message = 0;
    MapDataKind kind = 0;
    MeshCode code = 0;
    std::int32_t sub = 0;
};

struct MapSrvrWorker : SrvrWorkerThread {
    explicit MapSrvrWorker(SrvrClient* client) : request(client) {}
    SrvrQueueEntry job;
    int waiterCount = 0;
    SrvrQueueEntry waiters[kMapSrvrMaxWaiters];
    SrvrRequest request;
};

struct SrvrCacheEntry {
    MapDataKind kind = 0;
    MeshCode code = 0;
    std::int32_t sub = 0;
    MemPoolBlock* block = nullptr;
    std::uint32_t length = 0;
};

struct MapSrvrState {
    MapSrvrState();

    // The library's mutex, settings and flags. The mutex also guards everything below that is
    // not atomic.
    SrvrClient client;

    bool registryConfigured = false;
    bool urlSet = false;
    std::string dataUrl;     // base + "?RCM=40"
    std::string versionUrl;  // base + "?RCM=41"

    SrvrQueueEntry queue[kMapSrvrQueueSize];
    std::atomic<int> queueCount{0};  // written under the mutex, read anywhere as a snapshot

    MapSrvrWorker* workers[kMapSrvrWorkers] = {};
    SrvrWorkerEnd workersEnd;

    SrvrSlotCache<SrvrCacheEntry, kMapSrvrSlots> cache;
    std::string root;
    bool diskUsed = false;
};

// The state, started on first use.
MapSrvrState& MapSrvr();
// Starts the library if it has not started yet.
void MapSrvrLibraryStart();
// Ends the library: wakes the workers, waits a bounded time for them, frees the caches. Runs at
// process exit or unload; tests call it to end the library early.
void MapSrvrLibraryEnd();
// Ends the library and leaves it as a fresh load finds it: the next use starts it again (the
// registry read anew, new workers, empty queue and caches). False when a worker outlived its bound
// and the library could not end. Tests call it to leave the process as they found it.
bool MapSrvrLibraryReload();

// The mesh code and sub-number of a mesh position: false for a kind without mesh codes.
bool MapSrvrMeshCode(std::int32_t column, std::int32_t row, MapDataKind kind, MeshCode* code,
                     std::int32_t* sub);

// Caches; every function here but MapSrvrStoreBlock runs with the mutex held.
void MapSrvrCacheInit(MapSrvrState& s);
void MapSrvrCacheFree(MapSrvrState& s);
int MapSrvrLookupCache(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub);
// Takes the mutex. False when the block was not kept (too short, or larger than the budget).
bool MapSrvrStoreBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub,
                       const std::uint8_t* data, std::uint32_t length);
bool MapSrvrDiskInUse(const MapSrvrState& s);
// The folder of a block's file below the root ("\KIND" or "\KIND\GROUP"), and the file name.
std::string MapSrvrCacheDirName(MapDataKind kind, MeshCode code);
std::string MapSrvrCacheFileName(MeshCode code, std::int32_t sub);
bool MapSrvrReadDiskBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub,
                          std::vector<std::uint8_t>* out);
void MapSrvrWriteDiskBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub,
                           const std::uint8_t* data, std::uint32_t length);
bool MapSrvrMakeCacheDirs(MapSrvrState& s, MapDataKind kind, MeshCode code);
int MapSrvrCheckVersion(MapSrvrState& s);

// Queue and workers.
int MapSrvrQueueMeshes(MapSrvrState& s, plat::HWND window, plat::UINT message, const MeshRange* range,
                       MapDataKind kind, int wake);
// Writes the request URL of a block into out (size bytes): false when it does not fit.
bool MapSrvrWriteDataUrl(const std::string& dataUrl, MapDataKind kind, MeshCode code, std::int32_t sub,
                         char* out, std::size_t size);
void MapSrvrStartWorkers(MapSrvrState& s);
void MapSrvrStopWorkers(MapSrvrState& s);
void MapSrvrWorkerRun(MapSrvrState& s, MapSrvrWorker& w);
void MapSrvrNotify(MapSrvrState& s, MapSrvrWorker& w, std::int32_t code);
