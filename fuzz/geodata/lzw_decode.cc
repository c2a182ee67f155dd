// Feeds arbitrary bytes to the block decoder as a whole block and cut short, with the default
// bound and with a small caller's bound. A decoded block must have exactly the size it declares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "geodata/lzw.h"

namespace {

volatile unsigned g_sink;

void DecodeOne(const std::uint8_t* data, std::size_t size, std::uint32_t bound) {
    std::uint32_t n = 0xFFFFFFFF;
    std::uint8_t* out = LzwDecode(data, size, &n, bound);
    if (out == nullptr) {
        if (n != 0) __builtin_trap();
        return;
    }
    const std::uint32_t declared = static_cast<std::uint32_t>(data[0]) |
                                   static_cast<std::uint32_t>(data[1]) << 8 |
                                   static_cast<std::uint32_t>(data[2]) << 16 |
                                   static_cast<std::uint32_t>(data[3]) << 24;
    if (n != declared || n > bound) __builtin_trap();
    // Read every byte, so that the sanitizer sees the whole buffer.
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) sum += out[i];
    g_sink = sum;
    std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodeOne(data, size, kLzwDecodedSizeLimit);
    DecodeOne(data, size, 64);
    if (size > 4) {
        // A cut-off copy in a buffer of its own size, so that a read past the cut is caught.
        const std::size_t cut = 4 + data[size - 1] % (size - 4);
        std::vector<std::uint8_t> part(data, data + cut);
        DecodeOne(part.data(), part.size(), kLzwDecodedSizeLimit);
    }
    return 0;
}
