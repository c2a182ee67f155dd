// The result streams of a calculation: the route link string expanded, group by group, into the
// upper-level point stream (stream 1, through the level-1 expansion blocks) and the link stream
// (stream 2, the most detailed links grouped by parcel with each section's ends, through the
// level-2 expansion blocks), in the stream area of the result packing area; the load plan applied
// on the way, the sections begun at their first entries, and the space moved between the streams
// (proportional rebalancing, and the rollback of stream 1's last entries when stream 2 still lacks
// room). Stream 0 is reserved: set up like the others, never written.
//
// Stream 1 (little-endian): u16 N; N section entries (u16 tag 0x0101, u32 byte offset of the
// section from the stream's first byte) in 12 slots; from byte 74 the sections: a u16 point count,
// then per route link entry a record: u16 key low half, u16 key high half, u16 sub-record count n,
// n sub-records {u16 cell word, u16 point count m | class bits << 14, m u16 point words} (0xFFFF
// point words for an entry with both class bits).
//
// Stream 2: u32 total length of the links, u16 N, u16 class flag, 12 section entries of four u16
// (tag 0x0101; word offsets from the stream's first byte of the start access path record, of the
// section block, of the end access path record; 0xFFFF none), from byte 104 the section blocks:
// 16 words from the section driver's records and the candidates (words 7 and 15 become the word
// offsets, from the block, of the start and end candidate point lists), u16 start and end partial
// lengths, u16 number of parcel groups, u16 0, u32 section length, then the parcel groups (u16
// parcel word, u16 link count, per link u16 link number | class bits << 14 and u16 length word:
// bits 0-13 the length code, bit 15 on the first and bit 14 on the last link of an entry's
// expansion, 0xFFFF no length), then the candidate point lists (u32 count, 12-byte points).
//
// Lengths are length codes; they are decoded (the search's cost code) before they are summed,
// and a length word of 0xFFFF adds nothing. Word offsets are checked when written: a record that
// a u16 word offset cannot reach fails the writing with 32104 instead of wrapping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "search/candidate.h"

namespace rte {

// The result packing area of a calculation.
inline constexpr std::size_t kPackingStreamArea = 19800;       // the stream area begins here
inline constexpr std::size_t kPackingAccessWord = 224600;      // u32: where the access area copy lies
inline constexpr std::size_t kPackingAccessUsedWord = 224604;  // u32: its used length
inline constexpr std::size_t kPackingAccessArea = 224608;
inline constexpr std::uint32_t kPackingAccessCopy = 156336;
inline constexpr std::size_t kPackingAccessBytes = 28672;
inline constexpr std::size_t kPackingAreaBytes = kPackingAccessArea + kPackingAccessBytes;

// The packing area (kPackingAreaBytes, zero at first).
std::uint8_t* RtePackingArea();
// Copies the access area into the packing area at the offset of kPackingAccessWord (156,336
// unless set otherwise) and stores its used length, as the section driver does after a search.
void RteCopyAccessArea();

inline constexpr std::uint32_t kStream0Bytes = 256;
inline constexpr std::uint32_t kStream1Bytes = 68128;
inline constexpr std::uint32_t kStream2Bytes = 68128;
inline constexpr std::uint32_t kStream1Header = 74;
inline constexpr std::uint32_t kStream2Header = 104;
inline constexpr std::uint32_t kStream2BlockHead = 44;
inline constexpr std::size_t kStreamSectionSlots = 12;
inline constexpr std::size_t kStreamGroupMax = 100;
inline constexpr std::uint16_t kStreamSectionTag = 0x0101;
inline constexpr std::uint16_t kStreamNone = 0xFFFF;

inline constexpr std::uint16_t kErrResultStream = 32104;  // details: 1 no link string, 2 block unreadable,
                                                          // 3 an offset out of reach, 18 block reader code
inline constexpr std::uint16_t kErrExpansionLink = 32105; // details 0x1001 / 0x1002 and the link

// The state of one stream. Positions are byte offsets from the stream's first byte, so that a
// stream moved by the growth keeps them.
struct RteResultStream {
    std::uint16_t sectionCount = 0;
    std::uint16_t entriesWritten = 0;
    std::uint16_t groupEntries = 0;
    std::uint8_t* data = nullptr;
    std::uint32_t section = 0;  // stream 1: the current section's count word; stream 2: its header
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
    std::uint32_t sectionLength = 0;
    std::array<std::uint32_t, kStreamGroupMax> entryRecord{};
};
// Stream 0, 1 or 2.
const RteResultStream& RteResultStreamState(int stream);

// What the writer takes of the section driver per section: its start and end link records
// (words 0-6: word 0 the route point tag, words 1 and 2 the mesh code's low and high half, 3 and
// 4 the position, 5 and 6 partial lengths), the first two start and end candidates (parcel
// 0xFFFF: none) and, stored back when the section is closed, the word offsets of the second
// candidates' point lists (0xFFFF none).
struct RteResultSectionRecord {
    std::array<std::uint16_t, 7> startHeader{};
    std::array<std::uint16_t, 7> endHeader{};
    std::array<RteCandidate, 2> start{};
    std::array<RteCandidate, 2> end{};
    std::uint16_t secondStartList = kStreamNone;
    std::uint16_t secondEndList = kStreamNone;
};
std::array<RteResultSectionRecord, 11>& RteResultSections();
// Every section record emptied (no candidates).
void RteResultSectionsReset();

// A load plan: steps keyed by a route link entry index, ended by a step whose key is 0xFFFF. The
// lists are chained (next null at the end).
struct RteLoadPlanMesh {
    const RteLoadPlanMesh* next = nullptr;
    std::uint16_t kind = 0;
    std::uint32_t mesh = 0;
};
struct RteLoadPlanStep {
    const RteLoadPlanMesh* load = nullptr;
    const RteLoadPlanMesh* unload = nullptr;
    std::uint16_t key = 0xFFFF;
};

struct RteStreamHeads {
    std::array<const std::uint8_t*, 3> data{};
    std::array<std::uint32_t, 3> used{};
};

// Sets the streams up in the packing area's stream area with the given capacities (a multiple of
// 4 each) and fills the area with zeros.
void RteInitResultStreams(std::uint32_t capacity0 = kStream0Bytes, std::uint32_t capacity1 = kStream1Bytes,
                          std::uint32_t capacity2 = kStream2Bytes);

// Writes both streams from the route link string held in work slot `slot` (its section ends are
// RteSectionEnds()). 0, with the heads and the number of entries expanded (fewer than the string
// holds when the streams ran out of room); -1 after a recorded error.
int RteWriteResultStreams(std::uint16_t slot, RteStreamHeads* heads, const RteLoadPlanStep* plan,
                          std::uint16_t* entriesDone);

// Op 0 clears the class flag, op 1 sets it when an entry of the route link string at `entries`
// (at most 2,048, up to the end mark) has both class bits, op 0xFFFF writes it into the stream 2
// header at `stream2`.
void RteMarkClassFlag(std::uint16_t op, const void* p);

// Makes room for `bytes` more bytes in a stream: 0 or 1 when the room exists afterwards (1 after
// a rollback of stream 1), 0xFFFF when it could not be made.
std::uint16_t RteGrowResultStream(int stream, std::uint32_t bytes);

}  // namespace rte
