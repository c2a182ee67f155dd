// The network search of one section: the label arrays, the bucket queue of the search work, the
// label-correcting loop over the prepared network blocks in the mesh slots, the backtrace into
// the route link string with its class smoothing, the merge of virtual links back into real
// ones, and the frame that runs them in order.
//
// A client calculation searches backward: the seed table holds the destination's links, the
// target table the origin's, and a connection names a link that leads into the link. The
// backtrace therefore writes the section's links in the direction of travel.
//
// Work areas. The search work (`RteSearchWork`) holds the bucket queue: 30,000 buckets of two
// u16 (head, the bucket's sentinel entry, and tail) and 32,000 entries of three u16 (mesh word:
// slot in bits 0-14 and the label flag in bit 15; link; next: 0xC000 ends a bucket, 0x8000 the
// free list). Each bucket keeps its sentinel, so at most 2,000 labels are queued at one time.
// The result packing area of the calculation is another area and is not touched here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "search/area_geometry.h"
#include "search/mesh_slots.h"

namespace rte {

inline constexpr std::size_t kQueueBuckets = 30000;
inline constexpr std::size_t kQueueEntries = 32000;
inline constexpr std::uint16_t kBucketEnd = 0xC000;
inline constexpr std::uint16_t kFreeEnd = 0x8000;
inline constexpr std::uint16_t kNoPredecessor = 0x7FFF;
inline constexpr std::uint16_t kWorkSlotLabels = 16384;
inline constexpr std::size_t kMaxConnections = 20;
inline constexpr std::size_t kMaxSections = 11;
inline constexpr std::size_t kRouteLinkSlots = 2049;
inline constexpr std::size_t kRouteLinkMax = 2048;

struct RteQueueEntry {
    std::uint16_t mesh;
    std::uint16_t link;
    std::uint16_t next;
};
static_assert(sizeof(RteQueueEntry) == 6);

struct RteBucket {
    std::uint16_t head;
    std::uint16_t tail;
};
static_assert(sizeof(RteBucket) == 4);

struct RteSearchWork {
    RteBucket buckets[kQueueBuckets];
    RteQueueEntry entries[kQueueEntries];
    std::uint16_t freeHead;
};

// An entry of the seed and target tables. A table ends with an entry whose fields are all ones.
struct RteVirtualLink {
    std::uint16_t side;
    std::uint16_t rank;
    std::uint16_t initialCost;
    std::uint16_t meshSlot;        // 0xFFFF ends a table
    std::uint16_t link;
    std::uint16_t candidateParcel;  // the link the entry stands for in the route data
    std::uint16_t candidateLink;
    std::uint16_t candidateLength;
    std::uint32_t vicsLink;
};
static_assert(sizeof(RteVirtualLink) == 20);

struct RteLinkLabel {
    std::uint32_t cost;
    std::uint32_t elapsed;
};

// The route link string of a calculation: the header, the section records of the section
// driver, then 2,049 entries; an entry whose mesh is 0xFFFF ends it.
struct RteSectionRecord {
    std::uint8_t bytes[16];
};
struct RteRouteLinkString {
    std::uint16_t driverWord;
    std::uint16_t entryCount;
    std::uint32_t lengthSum;
    std::uint32_t costSum;
    std::uint32_t aux[kMaxSections];
    RteSectionRecord sections[kMaxSections];
    RteRouteLinkEntry entries[kRouteLinkSlots];
};
static_assert(sizeof(RteRouteLinkString) == 16624);

RteRouteLinkString& RteRouteLinks();
// Entry s: one past the last entry of section s; 0xFFFF unused.
std::array<std::uint16_t, kMaxSections>& RteSectionEnds();

// What the last search did, for the section driver and for measurements.
struct RteSearchStats {
    std::uint32_t pops = 0;         // entries taken from the queue
    std::uint32_t peakQueued = 0;   // the most labels queued at one time
    std::uint32_t bestCost = 0;     // the best target label found (0xFFFFFFFF none)
    std::uint32_t chosenCost = 0;   // the label of the end link the backtrace chose
};
const RteSearchStats& RteLastSearchStats();

// ---- labels ----
int RteLinkLabelAlloc();
int RteLinkLabelFree();
int RteLinkLabelPut(std::uint32_t cost, std::uint32_t elapsed, std::uint16_t slot, std::uint16_t link);
int RteLinkLabelGet(std::uint32_t* cost, std::uint32_t* elapsed, std::uint16_t slot, std::uint16_t link);

// ---- the queue and the loop ----
void RteSetBucketShift(const RteCellPosition* origin, const RteCellPosition* destination);
std::uint32_t RteBucketShift();
// Builds the queue and seeds it; the number of seeds queued (0 with 32085 for a first seed slot
// above 411).
std::uint16_t RteInitBucketQueue(const RteVirtualLink* targets, const RteVirtualLink* seeds);
// The number of target entries the loop tests.
void RteSetTargetCount(std::uint16_t n);
std::uint16_t RteTargetCount();
void RteSetBestCost(std::uint32_t cost);
int RteExpand();
// Make the requested slot current, or a slot the other view.
void RteRequestSlot(std::uint16_t slot);
int RteSelectMesh();
int RteSelectOtherLevelMesh(std::uint16_t slot);

// The seed and target tables of the running search (null outside a search).
void RteSearchVirtualTables(const RteVirtualLink** seeds, const RteVirtualLink** targets);

// ---- the route link string ----
void RteResetRouteLinks();
std::uint16_t RteBacktraceRoute(RteRouteLinkString* string, std::uint16_t start, std::uint16_t section,
                                const RteVirtualLink* targets);
std::uint32_t RteMergeRouteLinks(RteRouteLinkString* string, std::uint16_t start, const RteVirtualLink* targets,
                                 const RteVirtualLink* seeds, std::uint16_t virtualSlot);

// The frame of one section after its virtual links are built: labels, bucket shift, queue,
// loop, backtrace, merge (which frees the virtual block's work slot, 0xFFFF for none). With
// `firstTargetOnly` only the first target entry ends the search. 0; 32080 when no seed was
// queued (size 0); 32081 when no target was reached; 32063, 32093 or 0xFFFF (no label arrays,
// size not written); the search's own error when it stopped on one (32082 to 32085: nothing
// is written, whatever was labelled).
std::uint16_t RteSearchSectionTables(RteVirtualLink* targets, RteVirtualLink* seeds,
                                     const RteCellPosition* origin, const RteCellPosition* destination,
                                     std::uint16_t virtualSlot, bool firstTargetOnly, std::uint16_t* size);

}  // namespace rte
