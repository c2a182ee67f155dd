// Read-only lookups over the result streams and the access path records they name: the sections
// of the link stream (stream 2) and their entry ranges, flags, end points and lengths, the link at
// a running position of a section (a run of the start access path, a link of the parcel groups, a
// run of the end access path, entry by entry) and its inverse, and the upper-level point records
// of stream 1 with the decoding of their point words.
//
// Every read is bounded: a reader takes the stream's bytes with the number of bytes that may be
// read from its first byte (for stream 2 that includes the access path records behind it, which
// its u16 word offsets reach), and a section, record, piece or run that does not lie inside them
// ends the walk as if it were not there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rte {

struct RteStreamBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The answer of the link lookups (64 bytes, zero where not set).
struct RteLinkInfo {
    std::uint16_t where = 0;  // 0 a link of the parcel groups, 1 a start access run, 2 an end access run
    std::uint16_t parcel = 0;
    std::uint16_t link = 0;   // bits 0-13
    std::uint16_t classBits = 0;  // bits 14 and 15 of the link word (0 for an access path run)
    std::uint16_t pieceMeshHigh = 0, pieceMeshLow = 0;
    std::uint16_t runFirst = 0, runLast = 0;
    std::uint8_t bothClassBits = 0;
    std::uint8_t oneClassBit = 0;
    std::uint8_t firstLink = 0;
    std::uint8_t lastLink = 0;
    std::uint8_t sectionStart = 0;
    std::uint8_t sectionEnd = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t startPoint = 0;  // block word 5, with sectionStart
    std::uint16_t endPoint = 0;    // block word 13, with sectionEnd
    std::uint32_t reserved2 = 0;
    std::uint16_t startWord2 = 0, startWord1 = 0;
    std::uint32_t reserved3 = 0;
    std::uint16_t endWord10 = 0, endWord9 = 0;
    std::uint8_t reserved4[20] = {};
};
static_assert(sizeof(RteLinkInfo) == 64);

struct RteUpperPoint {
    std::uint16_t cellX = 0, cellY = 0;
    std::uint16_t x = 0, y = 0;  // 0..512 in the cell
};

std::uint16_t RteStreamSectionCount(RteStreamBytes stream2);
void RteSectionEntryRange(RteStreamBytes stream2, std::uint16_t s, std::uint16_t* first, std::uint16_t* parts);
void RteSectionFlags(RteStreamBytes stream2, std::uint16_t s, std::uint16_t* hasStartPath, std::uint16_t* hasLinks,
                     std::uint16_t* hasEndPath);
// Side 1 the start, 2 the end: pointA from the access path record (words 2, 1, 3, 4), pointB from
// the section block, kind 1 with the candidate's point or kind 2 with its coarse point.
void RteSectionEndPoints(RteStreamBytes stream2, std::uint16_t s, std::uint16_t side, std::uint16_t pointA[4],
                         std::uint16_t pointB[4], std::uint16_t* kind, std::uint16_t* value);
// Metres: the access paths and the links of neither one class bit in `general`, the links with
// exactly one class bit in `special`; the section's first and last links count their partial
// lengths. Link lengths are decoded from their length codes.
void RteSectionLengths(RteStreamBytes stream2, std::uint16_t s, std::uint32_t* general, std::uint32_t* special);
// The link at running position k of section s (count: the positions the caller walks): 0, or
// 0xFFFF when k lies beyond the section.
std::uint16_t RteLinkInfoAt(RteStreamBytes stream2, std::uint16_t s, std::uint16_t k, std::uint16_t count,
                            RteLinkInfo* info);
// 0 when position `index` falls on a parcel-group link (before: its position among them).
std::uint16_t RteSectionLinkIndex(RteStreamBytes stream2, std::uint16_t s, std::uint16_t index,
                                  std::uint16_t* before, RteLinkInfo* info);
// The running position of the link or run that `query` names; 0xFFFF when none matches.
std::uint16_t RteFindLinkPosition(RteStreamBytes stream2, std::uint16_t s, RteLinkInfo query,
                                  std::uint16_t* position);
// The length in metres of the link or run of `info` in section s, 0 when nothing matches.
void RteLinkLength(RteStreamBytes stream2, const RteLinkInfo& info, std::uint16_t s, std::uint32_t* length);

// Section entry `entry` of stream 1: its point count and the byte offset of its first record.
std::uint16_t RteStream1Section(RteStreamBytes stream1, std::uint16_t entry, std::uint16_t* pointCount,
                                std::uint32_t* firstRecord);
// The t-th sub-record of route section s in stream 1: its first and last points decoded; 1 when
// its count word has both class bits, else 0; 0xFFFF when there is none.
std::uint16_t RteStream1Points(RteStreamBytes stream2, RteStreamBytes stream1, std::uint16_t s, std::uint16_t t,
                               RteUpperPoint* first, RteUpperPoint* last);
void RteDecodeUpperPoint(std::uint16_t keyHigh, std::uint16_t keyLow, std::uint16_t cell, std::uint16_t p,
                         RteUpperPoint* point);

}  // namespace rte
