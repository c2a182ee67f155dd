// Feeds damaged result streams to the stream readers: the first half of the input is stream 2
// (with whatever access path records its word offsets reach inside it), the second half stream 1.
// Every section, link position, length and upper-level point is asked for; each read must stay
// inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "result/stream_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t half = size / 2;
    // Copies, so that a read past either part is caught.
    std::vector<std::uint8_t> two(data, data + half), one(data + half, data + size);
    const rte::RteStreamBytes s2{two.data(), two.size()}, s1{one.data(), one.size()};
    const std::uint16_t sections = rte::RteStreamSectionCount(s2);
    for (std::uint16_t s = 0; s <= sections && s < 12; ++s) {
        std::uint16_t first = 0, parts = 0, a = 0, b = 0, c = 0, kind = 0, value = 0;
        rte::RteSectionEntryRange(s2, s, &first, &parts);
        rte::RteSectionFlags(s2, s, &a, &b, &c);
        std::uint16_t pa[4], pb[4];
        rte::RteSectionEndPoints(s2, s, 1, pa, pb, &kind, &value);
        rte::RteSectionEndPoints(s2, s, 2, pa, pb, &kind, &value);
        std::uint32_t general = 0, special = 0;
        rte::RteSectionLengths(s2, s, &general, &special);
        rte::RteLinkInfo info;
        for (std::uint16_t k = 0; k < 64 && rte::RteLinkInfoAt(s2, s, k, 64, &info) == 0; ++k) {
            std::uint16_t position = 0, before = 0;
            rte::RteFindLinkPosition(s2, s, info, &position);
            std::uint32_t length = 0;
            rte::RteLinkLength(s2, info, s, &length);
            rte::RteSectionLinkIndex(s2, s, k, &before, &info);
        }
        rte::RteUpperPoint p, q;
        for (std::uint16_t t = 0; t < 64 && rte::RteStream1Points(s2, s1, s, t, &p, &q) != 0xFFFF; ++t) {
        }
    }
    std::uint16_t points = 0;
    std::uint32_t record = 0;
    for (std::uint16_t e = 0; e < 13; ++e) rte::RteStream1Section(s1, e, &points, &record);
    return 0;
}
