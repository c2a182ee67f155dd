// Route result blocks written by hand, field by field, for the accessor and check tests.
//
// Positions used throughout:
//   B0 = 139°45'00" E, 35°40'00" N   (a third-level mesh corner: 503,100" and 128,400")
//   B1 = 139°45'45" E, 35°40'00" N   (the next mesh east)
//   B2 = 139°46'30" E, 35°40'30" N
// One step of a shape offset is 4 absolute units: 180/16384" of longitude, 120/16384" of
// latitude.
#pragma once

#include <cstdint>
#include <string>

#include "datakit/bytes.h"

namespace blocks {

inline constexpr std::int32_t kSec = 2048;  // one arc-second in base point units
inline constexpr std::int32_t kB0Lon = 503100 * kSec, kB0Lat = 128400 * kSec;
inline constexpr std::int32_t kB1Lon = 503145 * kSec, kB1Lat = 128400 * kSec;
inline constexpr std::int32_t kB2Lon = 503190 * kSec, kB2Lat = 128430 * kSec;

// "東京" in code page 932.
inline const std::string kTokyo = "\x93\x8C\x8B\x9E";

// Positions (in words from the record start) of the parts of the two-section record below.
struct Layout {
    static constexpr std::uint32_t kSection0 = 19;
    static constexpr std::uint32_t kSection1 = 19 + 37;
    static constexpr std::uint32_t kRecordWords = 19 + 37 + 28;
};

// The two-section route record:
//   section 0 (distance 1500 = 1000 highway + 500, time 120 = 60 + 60):
//     base table B0, B1; points
//       p1 (0, 0)                         -> B0 itself
//       p2 (1000 | crossing, 1 | toll)    -> crossing "東京", on a toll road
//       p3 (5461, 0)                      -> 45'59.996" of longitude: cut to "5999"
//       p4 (next base | 0, 0)             -> B1
//     one crossing entry with a name block
//   section 1 (distance 2000, time 200, no highway):
//     base table B2; points
//       q1 (crossing, 0)                  -> B2, crossing without a name
//       q2 (2, 3 | break)                 -> B2 + 0.022" each way
//     one crossing entry without a name
// Record: distance 3500, time 320, two sections.
inline datakit::Bytes TwoSectionRecord() {
    datakit::ByteWriter w;
    // record header
    w.u32le(3).u32le(3500).u32le(320).u32le(2);
    w.zeros(16);
    w.u32le(Layout::kSection0).u32le(Layout::kSection1);
    w.zeros(4 * 9);
    // section 0, header words 0..10
    w.u32le(1500).u32le(120).u32le(1000).u32le(60).u32le(500).u32le(60);
    w.u32le(1).u32le(0);
    w.u32le(11).u32le(16).u32le(21);
    // word 11: base table
    w.u32le(2).i32le(kB0Lon).i32le(kB0Lat).i32le(kB1Lon).i32le(kB1Lat);
    // word 16: point list
    w.u32le(4);
    w.u16le(0).u16le(0);
    w.u16le(1000 | 0x4000).u16le(1 | 0x8000);
    w.u16le(5461).u16le(0);
    w.u16le(0x8000).u16le(0);
    // word 21: crossing table; the name block lies 3 words after its start
    w.u32le(1);
    w.u32le(0x8000).u32le(3);
    w.u16le(20).u16le(4).fixed(kTokyo, 16);
    w.zeros(32);
    // section 1
    w.u32le(2000).u32le(200).u32le(0).u32le(0).u32le(2000).u32le(200);
    w.u32le(0).u32le(0);
    w.u32le(11).u32le(14).u32le(17);
    // word 11: base table
    w.u32le(1).i32le(kB2Lon).i32le(kB2Lat);
    // word 14: point list
    w.u32le(2);
    w.u16le(0x4000).u16le(0);
    w.u16le(2).u16le(3 | 0x4000);
    // word 17: crossing table, one entry without a name
    w.u32le(1);
    w.u32le(0).u32le(0);
    w.zeros(32);
    return w.take();
}

// The client form: a route table of one route whose record starts at byte 16.
inline datakit::Bytes ClientTable() {
    datakit::ByteWriter w;
    w.u32le(0x80000001u).u32le(16).zeros(8);
    w.raw(TwoSectionRecord());
    return w.take();
}

// A table of three routes: entry 1 is 0xFFFFFFFF, entry 2 is 0, entry 3 the record.
inline datakit::Bytes ThreeEntryTable() {
    datakit::ByteWriter w;
    w.u32le(0x80000003u).u32le(0xFFFFFFFFu).u32le(0).u32le(16);
    w.raw(TwoSectionRecord());
    return w.take();
}

// Byte position of a word of the two-section record inside ClientTable().
inline std::size_t ClientWord(std::uint32_t recordWord) { return 16 + 4 * recordWord; }

}  // namespace blocks
