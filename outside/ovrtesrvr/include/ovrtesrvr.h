// The route server library (libovrtesrvr.so): calculates a route on a route server.
//
// The request is the route engine's 4,192-byte calculation request, passed unchanged. On
// success the library answers 0 and a buffer holding a route result block with its byte size,
// which the caller returns with OVRteSrvFreeResult.
#pragma once

#include <cstdint>

#define OVRTESRV_API __attribute__((visibility("default")))

inline constexpr int kOVRteSrvOk = 0;
// No route server can be reached; nothing was calculated.
inline constexpr int kOVRteSrvNoServer = -900;
// A required argument was null.
inline constexpr int kOVRteSrvBadArgument = -901;

extern "C" {

OVRTESRV_API int OVRteSrvCalculation(void* request, void** buffer, std::uint32_t* size,
                                     std::uint32_t* sectionNumber);
OVRTESRV_API void OVRteSrvFreeResult(void* buffer);
OVRTESRV_API int OVRteSrvSetUserID(const char* userId);
OVRTESRV_API int OVRteSrvSetPassword(const char* password);

}  // extern "C"
