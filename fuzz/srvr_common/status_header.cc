// Raw response headers with the server's status header: the first byte picks the status name,
// the rest is the header text as the HTTP layer hands it on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "srvr/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The names the two clients send (the map client's, then the traffic client's time and data
    // names), none, and a short one.
    static const char* const kNames[] = {"OvMap-StatusCode: ", "GetVicsTime-Status:", "", "S",
                                         "GetVicsData-Status:"};
    const std::string name = kNames[data[0] % std::size(kNames)];
    // The header text is a NUL-terminated buffer of at most kSrvrHeaderBytes.
    std::string headers(reinterpret_cast<const char*>(data + 1), std::min(size - 1, kSrvrHeaderBytes - 1));
    std::int32_t status = 0;
    SrvrParseStatusHeader(headers.c_str(), name, &status);
    SrvrParseStatusLine(headers.c_str(), &status);
    return 0;
}
