// Bodies of the address server's answers, read as the address client reads them: the first byte
// picks the kind of answer, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../srvr/ovadrsrvr/src/adr_srvr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // An exact-size copy, so that a read past the answer's end is caught.
    const std::vector<char> copy(data + 1, data + size);
    const std::string_view body(copy.data(), copy.size());
    switch (data[0] % 5) {
        case 0: {
            std::vector<std::string> names;
            if (AdrSrvrReadList(body, &names)) {
                for (const auto& n : names)
                    if (n.size() > kAdrSrvrNameChars) __builtin_trap();
            }
            break;
        }
        case 1: {
            std::vector<AdrSrvrPoint> points;
            if (AdrSrvrReadPolygon(body, &points)) {
                for (const auto& p : points)
                    if (strnlen(p.longitude, sizeof p.longitude) >= kAdrSrvrBearingBytes)
                        __builtin_trap();
            }
            break;
        }
        case 2: {
            char lon[kAdrSrvrBearingBytes], lat[kAdrSrvrBearingBytes];
            AdrSrvrReadPosition(body, lon, lat);
            break;
        }
        case 3: {
            std::int32_t status = 0;
            const std::string headers(body);
            AdrSrvrAnswerStatus(headers.c_str(), &status);
            break;
        }
        default: {
            std::string server;
            const std::string text(body);
            AdrSrvrFromBearing(text.c_str(), (data[0] & 0x80) != 0, &server);
            std::string out;
            AdrSrvrReadText(body, &out);
            break;
        }
    }
    return 0;
}
