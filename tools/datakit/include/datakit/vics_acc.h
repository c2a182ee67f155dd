// Writer of VICS regulation input files ("ACC" files) for the regulation conversion.
//
// File: the mesh directory of the congestion files (vics_jam.h): u16 number of meshes at byte 0,
// 8-byte entries from byte 4 {u16 VICS mesh number, u16 0, u32 offset of the mesh data}.
// Mesh data: u16 number of items n at byte 0; for item i the u16 kind at byte 6 + 16 i and the
// u32 offset of the item from the mesh data start at byte 16 + 16 i (all other bytes of the
// 16 n + 16 directory bytes zero); the items follow in order.
// Item of kind 0: two zero bytes, u8 record count, the records from byte 3. Item of kind 1: u8
// record count, a zero byte, the records from byte 2. Items of other kinds: their bytes as given.
//
// Kind 0 record: u8 flags (bits 0 and 1 the record's flag bits, bit 7 distances, bit 6 code
// pair, bit 5 time condition, bit 4 skip list follow), u8 type byte (type in the high nibble),
// u8 number of link groups (bits 0..5), then the groups: u8 b0 (bits 4 and 5 road class, bits 0..3
// link number bits 8..11, bit 7 a be16 mesh number follows, bit 6 an extra block follows), u8 b1
// (link number bits 0..7), for groups 2 and later a u8 number of consecutive links, then the
// be16 mesh number, then the extra block (u8 length and its bytes). Then when flagged, in this
// order: three distance bytes (unit << 6 | value; unit 0..3 for x1, x10, x20, x50), the two
// code bytes, the six time-condition bytes, the skip list (u8 count in bits 0..5, entries of 5
// bytes whose first byte has bit 7, or of 3 bytes whose first byte has not).
//
// Kind 1 record: a 22-byte head: u8 type byte at 0, u16 at 1 (bits 8 and 9 the record's flag
// bits, bit 10 a time condition, bit 11 a code pair, bit 12 a length), u16 number of runs at 3,
// bytes 5..11 zero, u16 at 12 (bit 15 a length in bits 0..14), the code bytes at 14 and 15, the
// time condition at 16..21 (zero when absent); then runs of three bytes {b0 (bits 4 and 5 road
// class, bits 0..3 link number bits 8..11, bit 7 the run names the last link), link number bits
// 0..7, number of consecutive links}. The u16 fields are little-endian.
//
// Time condition (6 bytes): u8 bit 7 the condition type; u8 from month << 4 | to month; be16
// from and be16 to, each day << 11 | hour << 6 | minute.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct AccTimeCondition {
    bool daily = true;          // condition type (byte 0 bit 7)
    unsigned fromMonth = 1, toMonth = 12;                 // 0..15 (the converter takes 1..12)
    unsigned fromDay = 1, fromHour = 0, fromMinute = 0;   // day 0..31, hour 0..31, minute 0..63
    unsigned toDay = 31, toHour = 23, toMinute = 59;
};
// The six bytes. Throws std::invalid_argument for a value beyond its bits.
std::array<std::uint8_t, 6> accTimeBytes(const AccTimeCondition& t);

struct AccDistance {
    unsigned unit = 0;   // 0..3
    unsigned value = 0;  // 0..63 (62 to the end, 63 none)
};

// A link group of a kind 0 record: group 0 the first link, group 1 the last, later ones a run.
struct AccGroup {
    unsigned roadClass = 0;              // 0..3
    unsigned link = 0;                   // 0..4095
    unsigned count = 1;                  // groups 2 and later: 1..255
    std::optional<std::uint16_t> mesh{}; // the be16 mesh number
    std::optional<Bytes> extra{};        // the extra block (at most 255 bytes)
};

// A run of a kind 1 record.
struct AccRun {
    unsigned roadClass = 0;
    unsigned link = 0;
    unsigned count = 1;   // 1..255
    bool last = false;    // b0 bit 7: names the last link (count 1)
};

struct AccRecord {
    std::uint8_t typeByte = 0x10;   // type in the high nibble
    unsigned flagBits = 0;          // 0..3: the record's flag bits 0 and 1
    std::optional<std::array<std::uint8_t, 2>> codePair{};
    std::optional<AccTimeCondition> time{};
    // Kind 0 only:
    std::vector<AccGroup> groups{};  // 1..63
    std::optional<std::array<AccDistance, 3>> distances{};
    std::optional<std::vector<Bytes>> skipList{};  // at most 63 entries
    // Kind 1 only:
    std::vector<AccRun> runs{};      // 1..65,535
    std::optional<std::uint16_t> length{};  // 0..0x7FFF
};

struct AccItem {
    std::uint16_t kind = 0;          // 0 or 1: the records; others: raw
    std::vector<AccRecord> records{};  // at most 255
    Bytes raw{};
};

struct AccMesh {
    std::uint16_t vicsMesh = 0;
    std::vector<AccItem> items{};    // at most 65,535
};

struct AccFile {
    std::vector<AccMesh> meshes{};   // at most 65,535
};

struct AccFileLayout {
    std::vector<std::size_t> meshData{};               // file offsets, by mesh
    std::vector<std::vector<std::size_t>> items{};     // file offsets, by mesh and item
};

// Throw std::invalid_argument for a record the format cannot hold: counts and values beyond
// their fields, a kind 0 record without groups or with kind 1 fields, a kind 1 record without
// runs or with kind 0 fields, a skip entry of a length its first byte does not announce, a last
// run with a count other than 1.
Bytes buildAccRecord(const AccRecord& record, std::uint16_t kind);
Bytes buildAccItem(const AccItem& item);
Bytes buildAccFile(const AccFile& file, AccFileLayout* layout = nullptr);
void writeAccFile(const AccFile& file, const std::string& path, AccFileLayout* layout = nullptr);

}  // namespace datakit
