// Bodies of the traffic server's time answer, read as the workers read them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../srvr/ovtrfsrvr/src/trf_srvr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the answer's end is caught.
    std::vector<std::uint8_t> body(data, data + size);
    std::int32_t time = -1;
    // A time read is one of a day: hours 0 to 23, minutes 0 to 59.
    if (TrfSrvrReadTime(body.data(), body.size(), &time) && (time < 0 || time / 100 > 23 || time % 100 > 59))
        __builtin_trap();
    return 0;
}
