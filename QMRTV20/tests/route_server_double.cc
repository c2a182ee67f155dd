// The route server double: the library's four calls, answered from RouteServer().
#include "route_server_double.h"

#include <cstdlib>
#include <cstring>

#include "ovrtectrl.h"
#include "ovrtesrvr.h"

namespace qmrt_test {

// The object is built on the first call and lives until the process ends, so answers and counters
// carry over from one test to the next unless reset.
RouteServerDouble& RouteServer() {
    static RouteServerDouble d;
    return d;
}

// Replaces only the answer: the counters, the recorded request and whileCalculating stay as they
// were.
void AnswerWith(datakit::Bytes block, std::uint32_t sections) {
    RouteServerDouble& d = RouteServer();
    d.code = kOVRteSrvOk;
    d.block = std::move(block);
    d.sections = sections;
}

// Sections join end to end: from the default 503100 the first runs to 503145 and the second on to
// 503190, all at one latitude.
datakit::Bytes ServerRouteBlock(const std::vector<ServerSection>& sections, std::int32_t lonSeconds,
                                std::int32_t latSeconds) {
    datakit::RouteRecord record;
    std::int32_t lon = lonSeconds;
    for (const ServerSection& s : sections) {
        datakit::RouteSection sec;
        sec.highwayDistance = s.distance / 2;
        // Taking the remainder keeps the sum exact for odd values: 101 gives 50 and 51.
        sec.otherDistance = s.distance - sec.highwayDistance;
        sec.highwayTime = s.time / 2;
        sec.otherTime = s.time - sec.highwayTime;
        // A third-level mesh is 45" wide: the section runs from one corner to the next east.
        sec.bases = {datakit::RouteBasePoint::fromSeconds(lon, latSeconds),
                     datakit::RouteBasePoint::fromSeconds(lon + 45, latSeconds)};
        sec.points = {datakit::RouteShapePoint{}, datakit::RouteShapePoint{4000, 0},
                      datakit::RouteShapePoint{0, 0, true}};
        record.sections.push_back(std::move(sec));
        lon += 45;
    }
    datakit::RouteTable table;
    table.routes.push_back(datakit::RouteTableEntry{record});
    return datakit::writeRouteTable(table);
}

}  // namespace qmrt_test

using qmrt_test::RouteServer;

extern "C" {

OVRTESRV_API int OVRteSrvCalculation(void* request, void** buffer, std::uint32_t* size,
                                     std::uint32_t* sectionNumber) {
    auto& d = RouteServer();
    // Counted before the argument check, so refused calls count too.
    ++d.calls;
    if (!request || !buffer || !size) return kOVRteSrvBadArgument;
    const auto* p = static_cast<const unsigned char*>(request);
    d.request.assign(p, p + sizeof(RteCalcRequest));
    // Runs after the request is stored and before the answer is read, so it can inspect the one
    // and still change the other for this call.
    if (d.whileCalculating) d.whileCalculating();
    *buffer = nullptr;
    *size = 0;
    if (sectionNumber) *sectionNumber = 0;
    if (d.code != kOVRteSrvOk) return d.code;
    // malloc(0) may return null, which would pass for a failed allocation; one byte gives an empty
    // block a real pointer, with size 0.
    void* b = std::malloc(d.block.empty() ? 1 : d.block.size());
    if (!b) return kOVRteSrvNoServer;
    if (!d.block.empty()) std::memcpy(b, d.block.data(), d.block.size());
    // Counted only once the allocation has succeeded, so handedOut equals freed when every block
    // came back.
    ++d.handedOut;
    *buffer = b;
    *size = static_cast<std::uint32_t>(d.block.size());
    if (sectionNumber) *sectionNumber = d.sections;
    return kOVRteSrvOk;
}

OVRTESRV_API void OVRteSrvFreeResult(void* buffer) {
    if (!buffer) return;
    ++RouteServer().freed;
    std::free(buffer);
}

// A null text is refused and leaves the last stored value in place.
OVRTESRV_API int OVRteSrvSetUserID(const char* userId) {
    if (!userId) return kOVRteSrvBadArgument;
    RouteServer().userId = userId;
    return kOVRteSrvOk;
}

OVRTESRV_API int OVRteSrvSetPassword(const char* password) {
    if (!password) return kOVRteSrvBadArgument;
    RouteServer().password = password;
    return kOVRteSrvOk;
}

}  // extern "C"
