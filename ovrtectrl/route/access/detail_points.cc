// The shared point reader and boundary lookup of the candidate and access code.
#include "access/detail_points.h"

namespace rte {

// Fills `out` in two stages: the x and y words are stored before the link fields at p + 4 are
// decoded, so after a false return `out` may be partly overwritten and must not be used.
bool RteReadDetailPoint(const RteDetailBlock& block, const std::uint8_t* p, RteDetailPointInfo* out) {
    if (!p || !block.Word(p, &out->xWord) || !block.Word(p + 2, &out->yWord)) return false;
    std::uint16_t xf[7];
    if (!RteDecodeLinkFields(block, p + 4, out->xWord, xf)) return false;
    out->x = xf[0];
    out->y = out->yWord & 0x3FF;
    out->stretch = xf[1];
    out->reverse = xf[2];
    out->nextNode = xf[5];
    out->crossing = xf[6];
    out->code = static_cast<std::uint16_t>((out->yWord >> 11) & 7);
    return true;
}

const std::uint8_t* RteBoundaryPoint(const RteDetailBlock& block, const RteDetailSections& sections,
                                     std::uint16_t crossing) {
    if (!sections.directory) return nullptr;
    for (std::uint32_t i = 0; i < sections.boundaryCount; ++i) {
        std::uint16_t offset = 0, number = 0;
        if (!block.Word(sections.boundaries + 4 * i, &offset) || !block.Word(sections.boundaries + 4 * i + 2, &number))
            return nullptr;
        // The top three bits are masked off because in `crossing` they hold the direction code:
        // 0x2005 and 0x6005 both look for number 5.
        if ((number & 0x1FFF) == (crossing & 0x1FFF)) {
            // The offset counts 16-bit words from the directory, so 10 means 20 bytes in.
            const std::uint8_t* p = sections.directory + 2 * static_cast<std::size_t>(offset);
            return block.Holds(p, 4) ? p : nullptr;
        }
    }
    return nullptr;
}

// A row of the grid is four slots, hence the steps of 4; 0x6005 has code 3 and gives +1.
int RteCrossingSlotStep(std::uint16_t crossing) {
    static constexpr int kStep[5] = {0, 4, -1, 1, -4};
    const int code = crossing >> 13;
    return code >= 1 && code <= 4 ? kStep[code] : 0;
}

}  // namespace rte
