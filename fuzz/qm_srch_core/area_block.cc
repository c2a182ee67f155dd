// Feeds area blocks to the element walk (both wanted kinds, both id forms) at a point taken from
// the input's last bytes, and the same bytes to the patch list parser.
#include "area_block.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "area_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    AbsolutePoint p{0, 0};
    if (size >= 8) {
        p.x =
            static_cast<std::int32_t>(data[size - 8] | data[size - 7] << 8 | data[size - 6] << 16 |
                                      static_cast<std::uint32_t>(data[size - 5]) << 24);
        p.y =
            static_cast<std::int32_t>(data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 |
                                      static_cast<std::uint32_t>(data[size - 1]) << 24);
    }
    // Points near the block's own cell reach the ring tests as well as far ones.
    if (size >= 8 && (data[0] & 1)) {
        const std::uint32_t key = static_cast<std::uint32_t>(data[4] | data[5] << 8) << 16 |
                                  static_cast<std::uint32_t>(data[6] | data[7] << 8);
        p = {static_cast<std::int32_t>((key & 0xFFFF) * 10240 + (p.x & 0x3FFF) % 10240),
             static_cast<std::int32_t>((key >> 16) * 10240 + (p.y & 0x3FFF) % 10240)};
    }
    qmsrch::FindAreaRecord(block, p, qmsrch::kAreaKindHouse, false);
    qmsrch::FindAreaRecord(block, p, qmsrch::kAreaKindBlock, true);
    qmsrch::ParseAreaPatchList(block);
    return 0;
}
