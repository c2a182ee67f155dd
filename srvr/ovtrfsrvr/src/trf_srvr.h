// Inside the traffic information client: the process-wide state, the time-bound cache, the
// queue and the workers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geodata/mempool.h"
#include "geodata/mesh.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "platform/win.h"
#include "srvr/request.h"
#include "srvr/slot_cache.h"
#include "srvr/workers.h"

inline constexpr int kTrfSrvrQueueSize = 500;
inline constexpr int kTrfSrvrWorkers = 4;
inline constexpr int kTrfSrvrMaxWaiters = 250;
inline constexpr int kTrfSrvrSlots = 512;
inline constexpr std::int32_t kTrfSrvrBudget = 0xA00000;
inline constexpr std::int32_t kTrfSrvrTimeType = -1;
inline constexpr std::int32_t kTrfSrvrTimeUnknown = -1;
// Longest base URL.
inline constexpr std::size_t kTrfSrvrBaseUrlChars = 252;
// How long ending the library waits for its workers.
inline constexpr int kTrfSrvrJoinMs = 10000;

// One request: for data kind 0x10011, the mesh code and type 100; for the time kind 0, code 0
// and type -1. The mesh value is the regional mesh code sent to the server.
struct TrfSrvrQueueEntry {
    plat::HWND window = nullptr;
    plat::UINT message = 0;
    std::uint32_t mesh = 0;
    MapDataKind kind = 0;
    MeshCode code = 0;
    std::int32_t type = 0;
};

struct TrfSrvrWorker : SrvrWorkerThread {
    explicit TrfSrvrWorker(SrvrClient* client) : request(client) {}
    TrfSrvrQueueEntry job;
    bool busy = false;  // the job is being fetched; later requesters join its waiters
    int waiterCount = 0;
    TrfSrvrQueueEntry waiters[kTrfSrvrMaxWaiters];
    SrvrRequest request;
};

inline constexpr std::int32_t kTrfSlotValid = 1;
inline constexpr std::int32_t kTrfSlotStale = -1;

struct TrfSrvrCacheEntry {
    std::int32_t state = 0;  // 1 valid, -1 stale, 0 free
    std::uint32_t mesh = 0;
    MapDataKind kind = 0;
    MeshCode code = 0;
    std::int32_t type = 0;
    std::int32_t time = 0;  // the traffic time when the block was stored
    MemPoolBlock* block = nullptr;
    std::uint32_t length = 0;
};

struct TrfSrvrState {
    // The library's mutex, settings and flags. The mutex also guards everything below that is
    // not atomic, the workers' jobs and waiters included.
    SrvrClient client;

    bool registryConfigured = false;
    bool urlSet = false;
    std::string timeUrl;  // base + "?RCM=51"
    std::string dataUrl;  // base + "?RCM=50"
    // The account of the traffic server's query, from the registry only.
    std::string accessId;
    std::string accessPassword;

    // Hours x 100 + minutes, or -1 while unknown.
    std::int32_t time = 0;

    TrfSrvrQueueEntry queue[kTrfSrvrQueueSize];
    std::atomic<int> queueCount{0};  // written under the mutex, read anywhere as a snapshot

    TrfSrvrWorker* workers[kTrfSrvrWorkers] = {};
    SrvrWorkerEnd workersEnd;

    SrvrSlotCache<TrfSrvrCacheEntry, kTrfSrvrSlots> cache;
};

// The state, started on first use.
TrfSrvrState& TrfSrvr();
void TrfSrvrLibraryStart();
// Ends the library: wakes the workers, waits a bounded time for them, frees the cache. Runs at
// process exit or unload; tests call it to end the library early.
void TrfSrvrLibraryEnd();
// Ends the library and leaves it as a fresh load finds it: the next use starts it again (the
// registry read anew, new workers, empty queue and cache). False when a worker outlived its bound
// and the library could not end. Tests call it to leave the process as they found it.
bool TrfSrvrLibraryReload();

// The regional secondary mesh code (JIS X 0410) of a mesh code of kind 0x10011, one decimal
// digit per hexadecimal digit.
std::uint32_t TrfSrvrRegionalMeshCode(MeshCode code);
// Reads a time answer "HH:MM" into hours x 100 + minutes; false for an answer shorter than
// five bytes, or whose fields are not numbers of a time of day.
bool TrfSrvrReadTime(const std::uint8_t* body, std::size_t length, std::int32_t* time);
// The access texts as they go into a query: every byte outside the unreserved characters of
// URI syntax percent-encoded.
std::string TrfSrvrQueryText(const std::string& text);

// Cache; the first runs with the mutex held, the others take it.
int TrfSrvrLookupValid(TrfSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t type);
void TrfSrvrStoreBlock(TrfSrvrState& s, std::uint32_t mesh, MapDataKind kind, MeshCode code, std::int32_t type,
                       const std::uint8_t* data, std::uint32_t length);
// Sets the traffic time from a time answer and makes every block of another time stale; false
// (the time left unknown) for an answer too short to hold a time.
bool TrfSrvrParseTime(TrfSrvrState& s, const std::uint8_t* body, std::uint32_t length);
void TrfSrvrClearCache(TrfSrvrState& s);

// Writes the request URL of a time request (type -1) or of a mesh's data into out (size bytes),
// with the access account in the query: false when it does not fit.
bool TrfSrvrWriteRequestUrl(const std::string& timeUrl, const std::string& dataUrl, const std::string& accessId,
                            const std::string& accessPassword, std::int32_t type, std::uint32_t mesh, char* out,
                            std::size_t size);

// Queue and workers.
int TrfSrvrQueueMeshes(TrfSrvrState& s, plat::HWND window, plat::UINT message, const MeshRange* range);
int TrfSrvrQueueTime(TrfSrvrState& s, plat::HWND window, plat::UINT message);
void TrfSrvrStartWorkers(TrfSrvrState& s);
void TrfSrvrStopWorkers(TrfSrvrState& s);
void TrfSrvrWorkerRun(TrfSrvrState& s, TrfSrvrWorker& w);
