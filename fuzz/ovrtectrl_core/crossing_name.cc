// Feeds damaged detailed link blocks to the crossing-name reader of the route shape: every word
// offset of the block is taken as a point, so attribute fields, attribute lists and name records
// at any place are read; each read must stay inside the block and a name never exceeds 16 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "result/shape_tracer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy(data, data + size);
    const rte::RteDetailBlock block{copy.data(), copy.size()};
    const std::size_t points = size / 2 < 8192 ? size / 2 : 8192;
    for (std::size_t p = 0; p < points; ++p) {
        char name[16];
        std::uint16_t length = 0xFFFF;
        const int r = rte::RteCrossingName(block, static_cast<std::uint16_t>(p), name, &length);
        if (r == 0 && length > 16) std::abort();
    }
    return 0;
}
