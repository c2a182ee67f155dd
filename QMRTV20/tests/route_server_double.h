// A route server library for tests: the four calls of libovrtesrvr.so defined in the test
// executable itself, which the dynamic linker finds before the library's, so that a server
// calculation of the route engine (and of a route control over it) reaches this double. Each
// calculation answers with the result code, route result block and section count a test gives;
// the double records what it was asked and whether the engine handed every block back.
//
// A test links the target QMRTV20_route_server_double and sets RouteServer() before it
// calculates; RouteServer() = {} starts afresh. With no answer given the double answers as the
// stand-in library does: no server can be reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/route_result.h"

namespace qmrt_test {

struct RouteServerDouble {
    // The answer. Code 0 hands out a copy of `block` (allocated for the call; the caller gives
    // it back through OVRteSrvFreeResult) and `sections` as the section count.
    int code = -900;  // the stand-in's "no server can be reached"
    datakit::Bytes block;
    std::uint32_t sections = 0;
    // Runs inside each calculation before it answers, on the calculating thread: a test
    // clicks a progress window's Cancel from here, as a user does while the server works.
    std::function<void()> whileCalculating;

    // What the double saw.
    int calls = 0;
    std::vector<unsigned char> request;  // the last request, all 4,192 bytes
    int handedOut = 0;                   // blocks handed out
    int freed = 0;                       // blocks given back (null buffers not counted)
    std::string userId, password;        // the last credentials set
};

// The double's one state, for the whole test process.
RouteServerDouble& RouteServer();

// Answers every calculation from now on with `block` and `sections`.
void AnswerWith(datakit::Bytes block, std::uint32_t sections);

// A one-route table written by the datakit: one record whose sections have the given distances
// and times (the highway part being the first half of each, rounded down), with a short straight
// shape between two base points per section, starting at the given position (whole arc-seconds
// east and north) and running east. Its record's distance and time are the sums.
struct ServerSection {
    std::uint32_t distance = 0;
    std::uint32_t time = 0;
};
datakit::Bytes ServerRouteBlock(const std::vector<ServerSection>& sections, std::int32_t lonSeconds = 503100,
                                std::int32_t latSeconds = 128400);

}  // namespace qmrt_test
