// No route server is reachable from this build. The calculation answers kOVRteSrvNoServer with
// an empty result; the credentials are accepted but, with no server to present them to, not
// kept.
#include "ovrtesrvr.h"

extern "C" {

OVRTESRV_API int OVRteSrvCalculation(void* request, void** buffer, std::uint32_t* size,
                                     std::uint32_t* sectionNumber) {
    if (!request || !buffer || !size) return kOVRteSrvBadArgument;
    *buffer = nullptr;
    *size = 0;
    if (sectionNumber) *sectionNumber = 0;
    return kOVRteSrvNoServer;
}

// This library never hands out a buffer, so there is nothing to free.
OVRTESRV_API void OVRteSrvFreeResult(void*) {}

OVRTESRV_API int OVRteSrvSetUserID(const char* userId) {
    return userId ? kOVRteSrvOk : kOVRteSrvBadArgument;
}

OVRTESRV_API int OVRteSrvSetPassword(const char* password) {
    return password ? kOVRteSrvOk : kOVRteSrvBadArgument;
}

}  // extern "C"
