// The four calls of the route server library, through a table that tests can replace: the implementation.
#include "request/server_link.h"

#include "ovrtesrvr.h"

namespace rte {

namespace {

constexpr ServerApi kLibraryApi{OVRteSrvCalculation, OVRteSrvFreeResult, OVRteSrvSetUserID,
                                OVRteSrvSetPassword};
const ServerApi* g_api = &kLibraryApi;

}  // namespace

const ServerApi& Server() { return *g_api; }

void SetServerApi(const ServerApi* api) { g_api = api ? api : &kLibraryApi; }

}  // namespace rte
