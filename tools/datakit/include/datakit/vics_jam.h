// Writer of VICS congestion input files ("JAM" files) for the congestion conversion.
//
// File: u16 number of meshes N at byte 0 (little-endian), bytes 2 and 3 zero, from byte 4 N
// directory entries of 8 bytes {u16 VICS mesh number, u16 0 (not read), u32 offset of the
// mesh's data from the file start}; the meshes' data follow the directory in description order.
// Mesh data: i16 number of blocks at byte 0, bytes 2..15 zero, from byte 16 one 16-byte entry
// per block {u32 offset of the block from the mesh data start, 12 zero bytes}; the blocks follow
// in order.
// Block (big-endian): bytes 0 and 1 zero (not read), be16 number of runs at byte 2, the runs from
// byte 4. Run: u8 number of links c, be16 packed first link (road class << 12 | link number
// 0..4095); per link (numbers first, first + 1, ...): u8 flags; u8 travel-time byte when flag
// bit 2 is set and bit 0 clear; (flags >> 5) be16 position words.
// Flags: bit 0 the stretch continues into the next link, bit 1 carried along, bit 2 a
// travel-time byte follows, bits 3 and 4 the degree, bits 5..7 the number of position words.
// Travel-time byte t: (t & 127) seconds for t below 128, (t & 127) x 6 seconds otherwise.
// Position word: kind << 14 | unit << 12 | head << 6 | tail (unit 0..3 for x1, x10, x20, x50
// in 10 m).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct JamPosition {
    unsigned kind = 1;  // 0..3
    unsigned unit = 0;  // 0..3
    unsigned head = 0;  // 0..63
    unsigned tail = 0;  // 0..63
};
// Throws std::invalid_argument for a field beyond its bits.
std::uint16_t jamPositionWord(const JamPosition& p);

// The travel-time byte of `seconds`: the x1 form below 128, else the x6 form. Throws
// std::invalid_argument for a time neither form holds (above 762, or not a multiple of 6 from
// 128 on).
std::uint8_t jamTravelByte(unsigned seconds);

struct JamLink {
    bool continues = false;                    // flag bit 0
    bool carried = false;                      // flag bit 1
    unsigned degree = 0;                       // 0..3, flag bits 3 and 4
    std::optional<unsigned> travelSeconds{};   // flag bit 2 and the byte (refused with continues)
    std::optional<std::uint8_t> travelByte{};  // the byte as given instead of travelSeconds
    std::vector<JamPosition> positions{};      // at most 7
    std::optional<std::uint8_t> rawFlags{};    // flags as given; the bytes after them still follow
                                               // the fields (for damaged files)
};

struct JamRun {
    unsigned roadClass = 0;     // 0..3
    unsigned firstLink = 0;     // 0..4095; the run's links are consecutive
    std::vector<JamLink> links{};  // 1..255
};

struct JamBlock {
    std::vector<JamRun> runs{};   // 1..65,535
};

struct JamMesh {
    std::uint16_t vicsMesh = 0;
    std::vector<JamBlock> blocks{};  // at most 32,767
};

struct JamFile {
    std::vector<JamMesh> meshes{};   // at most 65,535
};

struct JamFileLayout {
    std::vector<std::size_t> meshData{};                 // file offsets, by mesh
    std::vector<std::vector<std::size_t>> blocks{};      // file offsets, by mesh and block
    std::vector<std::vector<std::size_t>> blockSizes{};
};

// Throws std::invalid_argument for a description the format cannot hold (counts, bits, a
// continuing link with a travel time, a run without links, a block without runs).
Bytes buildJamBlock(const JamBlock& block);
Bytes buildJamFile(const JamFile& file, JamFileLayout* layout = nullptr);
void writeJamFile(const JamFile& file, const std::string& path, JamFileLayout* layout = nullptr);

}  // namespace datakit
