// Feeds the volume directory sector and index block readers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "geodata/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);

    geodata::VolumeDirectory directory;
    if (directory.parse(bytes)) {
        for (std::uint32_t c = 0; c < 8; ++c) (void)directory.findClass(c);
    }

    // The first eight bytes choose a kind and a code; the rest is the index block.
    if (size >= 8) {
        std::uint32_t kind = data[0] | (data[1] << 8) | (static_cast<std::uint32_t>(data[2]) << 16);
        std::uint32_t code = static_cast<std::uint32_t>(data[4]) |
                             (static_cast<std::uint32_t>(data[5]) << 8) |
                             (static_cast<std::uint32_t>(data[6]) << 16) |
                             (static_cast<std::uint32_t>(data[7]) << 24);
        (void)geodata::VolumeFindMesh(bytes.subspan(8), kind, code);
        (void)geodata::VolumeFindMesh(bytes.subspan(8), 0x10000 | (kind & 0xFFFF), code);
    }
    (void)geodata::VolumeFindMesh(bytes, 0x10003, 0);

    (void)geodata::VolumeListNames(bytes);
    return 0;
}
