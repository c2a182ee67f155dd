// Writer of traffic blocks (the traffic information of one secondary mesh as the traffic server
// sends it), damaged copies of them, and the loopback traffic server's answers built from them.
//
// A block starts with five u32 byte offsets, one per section (0 = absent): congestion,
// regulations, obstacles, parking, service and parking areas. Every section has one outer form,
// counted in u32 words from the section start: word 0 (not read; written 0), word 1 the number of
// groups g, words 2 .. g + 1 the word offset of each group from the section start (0 = no group).
// A group, in words from its start: base longitude, base latitude (1/2048 arc-second from 0
// degrees east and north), a count, then its content. Everything is little-endian and every part
// is a whole number of words, so the writer puts the groups of a section right after its offset
// table and the sections one after the other after the 20-byte head.
//
// A point is an x part and a y part of 16 bits each (u16 x, then u16 y): bits 0..9 are an offset
// on the group's grid, the other bits flags of the section.
//
// The description names values, not encodings: the writer computes every count, offset and flag
// bit from it. Where a test needs a block the format forbids, it patches the written bytes at the
// offsets the layout reports, or takes one of the damaged copies below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::size_t kTrafficSections = 5;
inline constexpr std::size_t kTrafficHeadSize = 20;
inline constexpr std::size_t kTrafficTextSize = 32;     // a text field: CP932, NUL-padded
inline constexpr std::uint16_t kTrafficMaxOffset = 1023;  // bits 0..9 of a point part
inline constexpr std::uint32_t kTrafficMaxPointCount = 0x3FFFFFFF;  // bits 0..29

// Section numbers, as the head orders them.
enum class TrafficSection : int {
    Congestion = 0,
    Regulations = 1,
    Obstacles = 2,
    Parking = 3,
    Areas = 4,
};

// A group's base point in 1/2048 arc-second from 0 degrees east and 0 degrees north.
struct TrafficBase {
    std::uint32_t longitude = 0;
    std::uint32_t latitude = 0;

    static TrafficBase fromSeconds(std::uint32_t longitudeSeconds, std::uint32_t latitudeSeconds) {
        return {longitudeSeconds * 2048u, latitudeSeconds * 2048u};
    }
    // The south-west corner of the secondary mesh at (column, row), counted in secondary meshes
    // (1/8 degree of longitude, 5 minutes of latitude) from 0 degrees east and 90 degrees south.
    // Throws std::invalid_argument for a mesh south of the equator or west of 0 degrees.
    static TrafficBase ofMesh(std::int32_t column, std::int32_t row);
};

// A point's offsets on the group's grid, 0..1023 each.
struct TrafficOffset {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

// Section 0: one congestion run. The run's points are written in order; the writer sets the
// level into x bits 12..13 of the first point, the road kind into y bits 10..11 of the last, and
// x bit 14 (run end) and, with `head`, x bit 15 on the last point.
struct TrafficJam {
    int level = 0;     // 0..3
    int roadKind = 0;  // 0..3
    bool head = false; // a direction head at the run's end
    std::vector<TrafficOffset> points{};  // at least one
    // False leaves x bit 14 off the last point, whose bit 15 then ends the run alone; refused
    // without `head`.
    bool endBit = true;
};

// A point of a regulation or obstacle run; `mark` sets x bit 15 (a mark point and hit target).
struct TrafficLinePoint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    bool mark = false;
};

// The runs of a regulation or obstacle record: the writer sets x bit 14 on the last point of each
// run, and writes the point count of all runs together with `countHighBits` in bits 30..31 of
// the count word.
struct TrafficLines {
    std::vector<std::vector<TrafficLinePoint>> runs{};  // each run at least one point
    std::uint32_t countHighBits = 0;                     // 0..3: bits 30..31 of the count word
};

// Month, day, hour and minute of a period bound: bits 24..31, 16..23, 8..15, 0..7.
struct TrafficTime {
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
};

struct TrafficCodedText {
    std::string text{};  // CP932, at most 32 bytes
    std::uint32_t code = 0;
};

// The text part of a regulation: word t (bit 31 text 1, bit 30 text 2, bits 0..7 the number of
// 32-byte entries, bits 8..15 the number of 36-byte entries), then those fields in this order.
struct TrafficTextPart {
    std::optional<std::string> text1{};
    std::optional<std::string> text2{};
    std::vector<std::string> entries{};             // at most 255
    std::vector<TrafficCodedText> codedEntries{};   // at most 255
};

// Section 1: one regulation record. Head: kind A in bits 28..31, kind B in 24..27, the road kind
// in 20..22, bit 16 with values C (bits 8..15) and D (bits 0..7), bit 17 with a period, bit 18
// with a text part.
struct TrafficRegulation {
    int kindA = 0;     // 0..15
    int kindB = 0;     // 0..15
    int roadKind = 0;  // 0..7
    std::optional<std::array<std::uint8_t, 2>> values{};  // C, D
    std::optional<std::array<TrafficTime, 2>> period{};   // from, to
    std::optional<TrafficTextPart> text{};
    TrafficLines lines{};
    // Head bits the format leaves free (19, 23, and 0..15 without values); set only to show that a
    // reader ignores them. Refused when they touch a field in use.
    std::uint32_t freeHeadBits = 0;
};

// Section 2: one obstacle record. Head: kind A in bits 28..31, kind B in 24..27, the road kind in
// 20..22, extent kind 13..15, extent unit 6..7, extent value 0..5; bits 16..19 say which of the
// time word, word E, word F and word G follow. Words w1 and w2 are written as given; the texts
// of w1 bits 19..23, w1 bits 14..18, w2 bits 19..23, w2 bits 14..18 are written, in this order,
// for each of those fields that is not 0 (a text given for a field that is 0 is refused, and a
// missing text is written as 32 NUL bytes). Value C of an obstacle is word F's bits 24..31, value
// D word E's.
struct TrafficObstacle {
    int kindA = 0;       // 0..15
    int kindB = 0;       // 0..15
    int roadKind = 0;    // 0..7
    int extentKind = 0;  // 0..7
    int extentUnit = 0;  // 0..3
    int extentValue = 0; // 0..63
    std::uint32_t w1 = 0;
    std::uint32_t w2 = 0;
    std::array<std::string, 4> texts{};
    std::optional<std::uint32_t> timeWord{};
    std::optional<std::uint32_t> wordE{};
    std::string textE{};  // written when word E's low byte is not 0; refused otherwise unless empty
    std::optional<std::uint32_t> wordF{};
    std::optional<std::uint32_t> wordG{};
    TrafficLines lines{};
    std::uint32_t freeHeadBits = 0;  // bits 8..12 and 23 only
};

// Section 3: one parking record: u32 p, x part in the high half (kind in x bits 13..15, that is
// p bits 29..31), y part in the low half; then the name (y bit 15), word P (y bit 14) and word Q
// (y bit 13) when present.
struct TrafficParking {
    int kind = 0;  // 0..7
    TrafficOffset point{};
    std::optional<std::string> name{};  // CP932, at most 32 bytes
    std::optional<std::uint32_t> wordP{};
    std::optional<std::uint32_t> wordQ{};
};

// Section 4: one service or parking area: u32 p as for parking, the name (y bit 15), and one word
// when y bit 14 or y bit 13 is set. `flag14` and `flag13` are those bits; the word is written when
// either is set, and must be given exactly then.
struct TrafficArea {
    int kind = 0;  // 0..7
    TrafficOffset point{};
    std::optional<std::string> name{};
    bool flag14 = false;
    bool flag13 = false;
    std::optional<std::uint32_t> word{};
};

// A group of a section: its base and items. In section 0 the group's count is the number of
// points of all its runs; in the others the number of records.
template <class Item>
struct TrafficGroup {
    TrafficBase base{};
    std::vector<Item> items{};
};

// A section: its groups, each written or left out (offset 0).
template <class Item>
struct TrafficSectionDesc {
    std::vector<std::optional<TrafficGroup<Item>>> groups{};
};

// A whole block: each section present (even without groups) or absent (offset 0).
struct TrafficBlockDesc {
    std::optional<TrafficSectionDesc<TrafficJam>> congestion{};
    std::optional<TrafficSectionDesc<TrafficRegulation>> regulations{};
    std::optional<TrafficSectionDesc<TrafficObstacle>> obstacles{};
    std::optional<TrafficSectionDesc<TrafficParking>> parking{};
    std::optional<TrafficSectionDesc<TrafficArea>> areas{};
};

// Where the writer put things: byte offsets from the block start.
struct TrafficGroupLayout {
    std::size_t start = 0;
    std::size_t end = 0;
    // Per item: its first byte (section 0: the run's first point; others: the record's first word).
    std::vector<std::size_t> items{};
    // Sections 1 and 2, per record: its point count word.
    std::vector<std::size_t> pointCounts{};
};

struct TrafficSectionLayout {
    std::size_t start = 0;  // 0 when the section is absent
    std::size_t end = 0;
    std::vector<std::optional<TrafficGroupLayout>> groups{};
};

struct TrafficBlockLayout {
    std::array<TrafficSectionLayout, kTrafficSections> sections{};
};

// Lays out the block. Throws std::invalid_argument for a description the fields cannot hold (a
// kind, level, road kind or offset out of its bits, a text above 32 bytes or with a NUL, a run
// without points, more than 255 text entries, a text without its field, a word of an area without
// its flags) and std::length_error for a block whose offsets or counts would not fit 32 bits.
Bytes writeTrafficBlock(const TrafficBlockDesc& block, TrafficBlockLayout* layout = nullptr);

// Damaged copies, for the reader's tests. Each takes a block as written (its offsets intact) and
// throws std::invalid_argument when what it names is not in the block.
//
// Section `s`'s offset in the head replaced by `offset` (past the end, inside the head, odd).
Bytes trafficWithSectionOffset(const Bytes& block, TrafficSection s, std::uint32_t offset);
// Section `s`'s group count (word 1) replaced.
Bytes trafficWithGroupCount(const Bytes& block, TrafficSection s, std::uint32_t count);
// The word offset of group `g` of section `s` replaced.
Bytes trafficWithGroupOffset(const Bytes& block, TrafficSection s, std::size_t g,
                             std::uint32_t wordOffset);
// The count (word 2) of group `g` of section `s` replaced.
Bytes trafficWithGroupItemCount(const Bytes& block, TrafficSection s, std::size_t g,
                                std::uint32_t count);
// The point count word of record `r` of group `g` of section 1 or 2 replaced (as a whole word,
// bits 30..31 included).
Bytes trafficWithPointCount(const Bytes& block, const TrafficBlockLayout& layout, TrafficSection s,
                            std::size_t g, std::size_t r, std::uint32_t word);
// The first `size` bytes of the block.
Bytes trafficTruncated(const Bytes& block, std::size_t size);

// The loopback traffic server's answers.
//
// A time request is a GET of the base URL with "?RCM=51&accessid=..&accesspasswd=..&type=0"; the
// answer carries "GetVicsTime-Status: 0" and the body "HH:MM". A data request is a GET with
// "?RCM=50&accessid=..&accesspasswd=..&type=100&mesh=<mesh value>", the mesh value being the six
// digits of the secondary mesh's regional code (JIS X 0410); the answer of a served mesh carries
// "GetVicsData-Status: 0" and the block as its body, that of any other mesh a failure status (1003)
// and no body.
inline constexpr std::string_view kTrafficTimeStatusHeader = "GetVicsTime-Status";
inline constexpr std::string_view kTrafficDataStatusHeader = "GetVicsData-Status";
inline constexpr int kTrafficMissingStatus = 1003;

// The mesh value of the secondary mesh at (column, row) (counted as for TrafficBase::ofMesh) as
// the request writes it: "533946" for column 1118, row 1508. Throws std::invalid_argument for a
// mesh outside 100 to 199 degrees east and 6.67 to 66.67 degrees north.
std::string trafficMeshValue(std::int32_t column, std::int32_t row);

// One served mesh and its block.
struct TrafficServedMesh {
    std::int32_t column = 0;
    std::int32_t row = 0;
    TrafficBlockDesc block{};
};

// One answer of the server: the status header's value and the body.
struct TrafficAnswer {
    int status = 0;
    Bytes body{};
};

// What the server answers to a data request for the mesh value `meshValue`.
TrafficAnswer trafficDataAnswer(const std::vector<TrafficServedMesh>& meshes,
                                std::string_view meshValue);

// The loopback server's configuration: the time answer `time` ("HH:MM"), the data answer of every
// served mesh (body inline), and status 1003 without body for every other data request. With
// `path` the routes answer only requests for that path. Throws std::invalid_argument when two
// served meshes share a mesh value.
std::string trafficServerConfigJson(const std::vector<TrafficServedMesh>& meshes,
                                    std::string_view time = "14:35", std::string_view path = {});

}  // namespace datakit
