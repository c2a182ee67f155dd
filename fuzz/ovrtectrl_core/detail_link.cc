// Feeds damaged blocks of detailed and coarse link data (kinds 0x13 and 0x11) to their decoders:
// the directory and link groups, the record headers and bodies, the point walker in every
// operation, the parcel of a link, passage and turn regulations, and the geometry on the points
// they give.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/detail_link.h"
#include "link/link_geometry.h"

namespace {

// The count runs over all link groups of one input, not per group, so with kMaxPoints at most 64 *
// 64 = 4096 points are visited.
constexpr int kMaxRecords = 64;
constexpr int kMaxPoints = 64;

// Walks one record's points, starting two bytes into the body, until a step of 0 words or
// kMaxPoints. The step check comes first, because the direct reads of p further down depend on it.
void Points(const rte::RteDetailBlock& b, const std::uint8_t* body) {
    const std::uint8_t* p = body + 2;
    const std::uint8_t* previous = nullptr;
    for (int i = 0; i < kMaxPoints; ++i) {
        int words = rte::RteDetailPointStep(b, 0, p);
        if (words == 0) return;
        for (int op = 1; op <= 5; ++op) rte::RteDetailPointStep(b, op, p);
        rte::RteDetailParcelOf(b, p, words);
        rte::RteDetailParcelOf(b, p, -words);
        for (std::uint16_t op : {rte::kPassOwn, std::uint16_t{0}, std::uint16_t{3}})
            rte::RteLinkPassage(b, op, p, rte::kPassMirrored);
        const int next = rte::RteDetailPointStep(b, 3, p);
        // Worked out as a byte offset first, so no pointer outside the block is formed. With p at
        // offset 100, a step of -60 words gives -20, and node falls back to p.
        const long at = static_cast<long>(p - b.data) + 2L * next;
        const std::uint8_t* node =
            at >= 0 && static_cast<std::size_t>(at) < b.size ? b.data + at : p;
        for (int dir = 0; dir < 4; ++dir) rte::RteTurnAllowed(b, node, p, dir, 0);
        int x = 0, y = 0, px = 0, py = 0;
        // The first point has no previous one; the geometry runs only once both positions have
        // decoded.
        if (rte::RteDetailPointXY(b, p, &x, &y) && previous != nullptr &&
            rte::RteDetailPointXY(b, previous, &px, &py)) {
            rte::RteDetailStepLength(b, px, py, x, y);
            rte::RteDetailStepCost(px, py, x, y, 1, 0);
            rte::RteTurnPenalty(px, py, x + 3, y - 2, x, y);
            rte::RteDirectionAngle(x - px, y - py);
            std::int32_t fx = 0, fy = 0;
            // Shifting both ends by 256 keeps the segment's length and direction but turns small
            // coordinates negative, for example 100 into -156.
            rte::RteNearestOnSegment(px - 256, py - 256, x - 256, y - 256, &fx, &fy);
        }
        std::uint16_t xWord = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        std::uint16_t yWord = static_cast<std::uint16_t>(p[2] | p[3] << 8);
        std::uint16_t fx[7], fy[6];
        const std::uint8_t* q = rte::RteDecodeLinkFields(b, p + 4, xWord, fx);
        if (q != nullptr) rte::RteDecodePointY(b, q, yWord, fy);
        // Steps count 16-bit words, so a result of 3 moves p on by six bytes.
        words = rte::RteDetailPointStep(b, 1, p);
        if (words == 0) return;
        previous = p;
        p += 2 * words;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    // The copy has exactly the input's size, so a read past the block leaves the buffer.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const rte::RteDetailBlock b{bytes.data(), bytes.size()};
    std::uint16_t kind = 0, width = 0, height = 0;
    std::uint32_t mesh = 0;
    rte::RteDetailBlockHeader(b, &kind, &mesh, &width, &height);
    rte::RteDetailSections s;
    if (!rte::RteDetailBlockSections(b, &s)) return 0;
    int records = 0;
    for (std::uint32_t g = 0; g < s.groupCount && records < kMaxRecords; ++g) {
        rte::RteLinkGroup group;
        // A refused group is skipped, and later groups still get their turn.
        if (!rte::RteDetailLinkGroup(b, s, g, &group)) continue;
        const std::uint8_t* rec = group.first;
        for (std::uint16_t r = 0; r < group.count && rec != nullptr && records < kMaxRecords;
             ++r, ++records) {
            std::uint16_t attr = 0, flags = 0;
            const std::uint8_t* body = rte::RteReadLinkHeader(b, rec, &attr, &flags);
            // Without a body the next record can't be located, so only this group ends.
            if (body == nullptr) break;
            rte::RteLinkIsRoutable(attr);
            Points(b, body);
            rec = rte::RteSkipLinkBody(b, body, attr, flags);
        }
    }
    return 0;
}
