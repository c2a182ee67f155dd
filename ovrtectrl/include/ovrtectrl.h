// The route engine's C interface (libovrtectrl.so).
//
// Texts are Shift-JIS (code page 932), NUL-terminated. A result handle is the address of a fixed
// memory block that the engine allocated; its owner frees it with OVRteFreeResult.
#pragma once

#include <cstddef>
#include <cstdint>

#define OVRTE_API __attribute__((visibility("default")))

// Result codes of the calculations.
inline constexpr int kOVRteOk = 0;
inline constexpr int kOVRteFailed = -100;  // any failure inside the engine, also out of memory

// The calculation request, 4,192 bytes, written by the route control into a zeroed buffer.
// Byte-exact: the server calculation hands it on unchanged.
struct RteCalcPointSlot {
    char x[16];  // longitude text, "E139.4535129"
    char y[16];  // latitude text, "N35.4038998"
};

inline constexpr int kRteRequestSlots = 102;
inline constexpr int kRteRequestPoints = 12;  // start, ten via points, goal

struct RteCalcRequest {
    char dataPath[260];                       // route data path, or the route server's address
    RteCalcPointSlot points[kRteRequestSlots];  // all zero when a point is not enabled
    std::uint8_t startRoad;                   // 0 to 2
    std::uint8_t goalRoad;                    // 0 to 2
    std::uint8_t directionEffective;          // 0 or 1
    std::uint8_t direction;                   // eighths of a turn clockwise from north, times 32
    std::uint8_t tollRoadUse;                 // 1 use, 2 avoid, 3 no preference
    std::uint8_t classWeightingOff;           // always 0 from the route control
    std::uint8_t narrowWay;                   // 1 when narrow roads are allowed
    std::uint8_t ferryUse;                    // 1 use, 2 avoid, 3 no preference
    std::uint8_t distancePriority;            // 1 distance priority, 0 time priority
    std::uint8_t drgsFlag;                    // 0 to 3 (server only)
    std::uint8_t travelTime;                  // server only
    std::uint8_t timeKind;                    // 0 departure, 1 arrival (server only)
    char time[128];                           // "YYYYMMDDhhmm" (server only)
    std::uint8_t avoidRoad;                   // 1 when the avoid-road file applies
    char avoidRoadFile[263];
    std::uint32_t proxyNameUsed;              // server only
    char proxyName[260];                      // server only
};

static_assert(sizeof(RteCalcPointSlot) == 32);
static_assert(sizeof(RteCalcRequest) == 4192);
static_assert(offsetof(RteCalcRequest, points) == 260);
static_assert(offsetof(RteCalcRequest, startRoad) == 3524);
static_assert(offsetof(RteCalcRequest, goalRoad) == 3525);
static_assert(offsetof(RteCalcRequest, directionEffective) == 3526);
static_assert(offsetof(RteCalcRequest, direction) == 3527);
static_assert(offsetof(RteCalcRequest, tollRoadUse) == 3528);
static_assert(offsetof(RteCalcRequest, classWeightingOff) == 3529);
static_assert(offsetof(RteCalcRequest, narrowWay) == 3530);
static_assert(offsetof(RteCalcRequest, ferryUse) == 3531);
static_assert(offsetof(RteCalcRequest, distancePriority) == 3532);
static_assert(offsetof(RteCalcRequest, drgsFlag) == 3533);
static_assert(offsetof(RteCalcRequest, travelTime) == 3534);
static_assert(offsetof(RteCalcRequest, timeKind) == 3535);
static_assert(offsetof(RteCalcRequest, time) == 3536);
static_assert(offsetof(RteCalcRequest, avoidRoad) == 3664);
static_assert(offsetof(RteCalcRequest, avoidRoadFile) == 3665);
static_assert(offsetof(RteCalcRequest, proxyNameUsed) == 3928);
static_assert(offsetof(RteCalcRequest, proxyName) == 3932);

extern "C" {

// Data path. `path` receives at most 259 characters and a NUL (a buffer of 260 bytes).
OVRTE_API int OVRteInitPath(char* path);
OVRTE_API int OVRteCheckPath(const char* path);

// Server calculation: hands the request to the route server library. 0 with a result block and
// its size; kOVRteFailed when the engine failed (no memory, a damaged server result); any other
// value is the server library's own code. The section number comes from the server library.
OVRTE_API int OVRteCalculationServer(RteCalcRequest* request, void** result, std::uint32_t* size,
                                     std::uint32_t* sectionNumber);
// Client calculation on the local route data: the route from the start (slot 0) over the via
// points (slots 1 to 10) to the goal (slot 11). 0 with the result block and its size, the route
// summary (37 words: highway, other and ferry time in seconds, then the metres by road class and
// highway flag) and the toll records with their count; kOVRteFailed or one of -69 to -63 on
// failure, when no output argument is written. `routeDataNo` selects the route volume.
// The summary's times are the route data's own: each link's time (and the time of the
// connection it is entered over), under the speed factors of the route data version, the access
// pieces at 20 km/h. The route control shows these for a local route (words 0 and 1, ferries
// left out). They are not the result's times that OVRteGetTime and the other time accessors
// give for the same route: those price each route piece by its travel time (VICS links or its
// road class speed) and add its turn time, so the two differ.
OVRTE_API int OVRteCalculationClient(RteCalcRequest* request, std::uint32_t* routeDataNo, void** result,
                                     std::uint32_t* size, std::uint32_t* summary, std::uint32_t* tollCount,
                                     void** tollRecords);
// Frees each block that is not null.
OVRTE_API void OVRteFreeResult(void* result, void* tollRecords);
// Credentials go to the route server library unchanged; the engine keeps no copy.
OVRTE_API int OVRteSetUserID(const char* userId);
OVRTE_API int OVRteSetPassword(const char* password);

// Route result accessors. `route` counts from 1 in a route table; a bare route record is taken
// whatever the number. Coordinate texts receive at most 11 characters and a NUL; a crossing
// name at most 16 bytes and a NUL.
OVRTE_API int OVRteGetPolylineCount(const void* result, std::int32_t route);
OVRTE_API int OVRteGetPolylineData(const void* result, std::int32_t route, std::uint32_t index,
                                   char* longitude, char* latitude, std::int32_t* tollFlag);
OVRTE_API int OVRteGetCrossCount(const void* result, std::int32_t route);
OVRTE_API int OVRteGetCrossData(const void* result, std::int32_t route, std::uint32_t index,
                                char* longitude, char* latitude, char* name,
                                std::int32_t* tollFlag);
//
// Times (seconds) of a result are the route record's piece times: every route piece priced at
// the running time by its travel time (along its VICS links, else its length at its road class
// speed) with the turn time of its entry added, on highways and elsewhere. For a client
// calculation they are not the times of its route summary (the data's link and connection
// times, which the route control shows for a local route): the same route reads longer here.
OVRTE_API int OVRteGetDistance(const void* result, std::int32_t route);
// The route's time: the sum of its piece times (see above), not the summary's highway and other
// time.
OVRTE_API int OVRteGetTime(const void* result, std::int32_t route);
OVRTE_API int OVRteGetHighWayDistance(const void* result, std::int32_t route);
// The piece times of the route's highway pieces (see above).
OVRTE_API int OVRteGetHighWayTime(const void* result, std::int32_t route);
// Writes words 0 to 3 of each section (11 entries at most per array) and returns the number of
// sections; -1 when there is no such route. The section times are piece times, as OVRteGetTime's.
OVRTE_API int OVRteGetRouteCalcPointInfo(const void* result, std::int32_t route,
                                         std::uint32_t* distance, std::uint32_t* time,
                                         std::uint32_t* highwayDistance,
                                         std::uint32_t* highwayTime);

// Toll, entrance/exit and start-time accessors for a server result. `record` is 0 for the
// whole toll way or 1 to the count, `body` the toll body index 0 to 5, `text` a caller buffer
// of 260 bytes (at most 259 characters and a NUL are written).
OVRTE_API int OVRteGetEnterName(const void* result, std::int32_t record, std::int32_t body,
                                char* text);
OVRTE_API int OVRteGetEnterRosen(const void* result, std::int32_t record, std::int32_t body,
                                 char* text);
OVRTE_API int OVRteGetEnterTime(const void* result, std::int32_t record, std::int32_t body,
                                char* text);
OVRTE_API int OVRteGetExitName(const void* result, std::int32_t record, std::int32_t body,
                               char* text);
OVRTE_API int OVRteGetExitRosen(const void* result, std::int32_t record, std::int32_t body,
                                char* text);
OVRTE_API int OVRteGetExitTime(const void* result, std::int32_t record, std::int32_t body,
                               char* text);
OVRTE_API std::int32_t OVRteGetNormalCharge(const void* result, std::int32_t record,
                                            std::int32_t body);
OVRTE_API std::int32_t OVRteGetETCCharge(const void* result, std::int32_t record,
                                         std::int32_t body);
OVRTE_API int OVRteGetETCInfo(const void* result, std::int32_t record, std::int32_t body,
                              char* text);
OVRTE_API int OVRteGetETCDetailInfo(const void* result, std::int32_t record, std::int32_t body,
                                    char* text);
OVRTE_API std::int32_t OVRteTollWayChargeCount(const void* result, std::int32_t body);
OVRTE_API int OVRteGetStartTime(const void* result, char* text);

}  // extern "C"
