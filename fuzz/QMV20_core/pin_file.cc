// The pin file of AddCSVLayer: damaged lines, fields and line ends.
#include <cstddef>
#include <cstdint>
#include <span>

#include "qmv20/pin_file.h"

// Reads the raw input as a pin file and traps when a parsed line holds a comment or position text
// over its field's limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qmv20::PinFileContent content = qmv20::ReadPinFile(std::span(data, size));
    for (const qmv20::PinFileLine& l : content.lines) {
        // A text of exactly the limit passes, and content without lines skips these checks.
        if (l.layerComment.size() > qmv20::kPinFileTextField ||
            l.unitComment.size() > qmv20::kPinFileTextField ||
            l.longitude.size() > qmv20::kPinFilePositionField ||
            l.latitude.size() > qmv20::kPinFilePositionField)
            __builtin_trap();
    }
    return 0;
}
