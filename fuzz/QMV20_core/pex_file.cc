// The print mesh file of the map print dialog: header, scale step, centre, count and cells.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "../../QMV20/src/print/printmesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qmv20::PexContent content;
    if (qmv20::ParsePex(std::span(data, size), &content) != qmv20::PexError::kNone) return 0;
    // What was taken is the file's own start, written again byte for byte.
    const auto again = qmv20::PexBytes(content);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) __builtin_trap();
    if (content.scaleStep < 0 || content.scaleStep >= qmv20::kPrintScaleSteps) __builtin_trap();
    return 0;
}
