// The access search: from a route point's nearest detailed link, a label-setting search over the
// detailed links of the 3 x 3 detailed meshes around it to the links that carry an upper-level
// link number (the exits), in two variants: the exit search, and the near search that never stops
// at upper-level links and searches toward the section's other route point. Its labels, heap and
// label pool are fixed areas of one work block; labels name each other by index.
#pragma once

#include <array>
#include <cstdint>

#include "access/candidate_links.h"
#include "link/detail_link.h"
#include "link/neighbour_blocks.h"
#include "search/area_geometry.h"
#include "search/candidate.h"

namespace rte {

inline constexpr std::uint32_t kNoLabel = 0xFFFFFFFF;
inline constexpr std::size_t kAccessLabels = 32768;
inline constexpr std::size_t kAccessBuckets = 256;
inline constexpr std::size_t kAccessChainLimit = 1001;
inline constexpr std::size_t kAccessHeapExit = 256;
inline constexpr std::size_t kAccessHeapNear = 4096;
inline constexpr std::size_t kExitLinksMax = 7;
inline constexpr std::int32_t kAccessCutoffMin = 400;
inline constexpr std::uint32_t kAccessStartLimit = 164;  // squared distance

// Mode bits of a run.
inline constexpr std::uint32_t kAccessDestination = 0x800;
inline constexpr std::uint32_t kAccessNoUTurn = 0x400;
inline constexpr std::uint32_t kAccessTarget = 0x80;
inline constexpr std::uint32_t kAccessExitSector = 0x08;
inline constexpr std::uint32_t kAccessLinkSector = 0x04;
inline constexpr std::uint32_t kAccessGivenStart = 0x02;

// Codes of a run.
enum RteAccessCode : std::uint16_t {
    kAccessDone = 0,
    kAccessLabelsOut = 1,
    kAccessBadRecord = 2,
    kAccessBadCircle = 3,
    kAccessNoExit = 4,
    kAccessNoBoundary = 7,
    kAccessNoLink = 8,
    kAccessOnUpper = 21,
};

// One segment and direction reached: the segment from `node` to the point `words` words away
// in its record (forward when positive).
struct RteAccessLabel {
    std::uint32_t next = kNoLabel;    // next label of the bucket, or next free record
    std::uint32_t parent = kNoLabel;  // the label it was reached from
    const std::uint8_t* node = nullptr;
    std::int16_t words = 0;
    std::uint16_t heapIndex = 0;      // 1-based, 0 when not in the heap
    std::uint16_t aux = 0;            // the turn penalty of entering the segment
    std::uint16_t dirFlag = 0;        // bit 15 of the passage value, as 0 or 1
    std::int32_t cost = 0;
    std::uint16_t slot = 0;           // the grid slot of the node's block
};

// An upper-level link that can be entered at an exit's node.
struct RteExitLink {
    std::uint32_t parent = kNoLabel;
    const std::uint8_t* node = nullptr;
    std::uint16_t slot = 0;
    std::int16_t words = 0;
    std::int32_t cost = 0;
};
struct RteExitLinkList {
    std::uint16_t count = 0;
    std::array<RteExitLink, kExitLinksMax> entries{};
};

// A start entry of RteNearestLinks.
struct RteNearLink {
    const std::uint8_t* point = nullptr;  // the segment's start point
    std::int16_t words = 0;               // its word count, in record order
    std::uint32_t d2 = 0;
    std::uint16_t slot = 0;
};
struct RteNearLinks {
    std::uint16_t count = 0;
    std::array<RteNearLink, 4> entries{};
    bool haveUpper = false;
    RteNearLink upper{};  // the nearest segment of an upper-level link in record direction
};

// The parameter and result block of a run, with the heap and the label pool.
struct RteAccessWork {
    std::uint32_t mode = 0;
    std::uint32_t startLabel = kNoLabel;
    std::uint32_t pointMesh = 0;
    std::int32_t pointX = 0, pointY = 0;
    std::uint32_t otherMesh = 0;
    std::int32_t otherX = 0, otherY = 0;
    std::uint16_t quadrant = 8;
    std::int32_t direction = -1;
    std::array<std::uint32_t, 4> exits{kNoLabel, kNoLabel, kNoLabel, kNoLabel};  // exit1..exit4
    std::uint32_t target = kNoLabel;
    std::array<RteExitLinkList, 5> exitLinks{};  // the target, then exit1..exit4
    bool nearSearch = false;
    // The blocks of the run.
    RteNeighbourGrid grid{};
    std::array<RteDetailSections, kNeighbourGridSlots> sections{};
    // Heap (1-based, slot 0 the sentinel) and pool.
    std::size_t heapCapacity = kAccessHeapExit;
    std::uint16_t heapCount = 0;
    std::array<std::uint32_t, kAccessHeapNear + 1> heap{};
    std::array<std::uint32_t, kAccessBuckets> buckets{};
    std::uint32_t freeHead = 0;
    std::array<RteAccessLabel, kAccessLabels> labels{};
};
// The shared work block.
RteAccessWork& RteAccessWorkArea();

// The route points and candidate arrays of the section being searched.
struct RteAccessSection {
    RteCellPosition o{}, d{};
    std::uint16_t oTag = 0;  // the route points' record tags (their fifth word)
    std::uint16_t dTag = 0;
    bool firstSection = true;
    RteCandidate* oCandidates = nullptr;  // 17 slots each
    std::uint16_t* oCount = nullptr;
    RteCandidate* dCandidates = nullptr;
    std::uint16_t* dCount = nullptr;
};

// Heap and pool operations (exposed for their tests).
void RteAccessHeapInit(RteAccessWork& w, std::size_t capacity);
bool RteAccessHeapPush(RteAccessWork& w, std::uint32_t label);
std::uint32_t RteAccessHeapPop(RteAccessWork& w);
void RteAccessPoolInit(RteAccessWork& w);
// Relaxes the label of (node, words): false when no label could be had (a chain longer than
// 1001, no free record, or a full heap).
bool RteAccessRelax(RteAccessWork& w, const std::uint8_t* node, std::uint16_t slot, std::int16_t words,
                    std::uint32_t parent, std::int32_t cost, std::uint16_t passage, std::uint16_t aux);

// The upper-level link entered at `node` in the direction of `words`, or -1 (always -1 in the
// near search).
std::int32_t RteUpperLinkOf(const RteAccessWork& w, const RteDetailBlock& block, std::int16_t words,
                            const std::uint8_t* node);
// The (up to) four segments nearest to (x, y) in the block of `slot` and in the neighbours the
// point lies close to, nearest first.
RteNearLinks RteNearestLinks(const RteAccessWork& w, std::uint16_t slot, std::int32_t x, std::int32_t y);

// Fills the work block for a run from `me` toward `other` (mode, wanted start direction or -1,
// the variant) and takes the 3 x 3 detailed blocks around `me` from the loaded slots.
void RteAccessPrepare(RteAccessWork& w, const RteCellPosition& me, const RteCellPosition& other,
                      std::uint32_t mode, std::int32_t direction, bool nearSearch);
// One run over the blocks loaded into `w`: one of the codes above.
std::uint16_t RteExpandVicinity(RteAccessWork& w);

// The exit search and the near search of a section: bit 0 of the result O candidates replaced,
// bit 1 D candidates replaced, bit 15 the section joined on the detailed level.
std::uint16_t RteVicinitySearch(std::uint16_t sides, std::uint16_t section,
                                const RteCandidateParams& params, const RteAccessSection& s);
std::uint16_t RteVicinitySearchNear(std::uint16_t sides, std::uint16_t section,
                                    const RteCandidateParams& params, const RteAccessSection& s);

}  // namespace rte
