// Tests of the congestion input files against layouts worked out by hand.
#include "datakit/vics_jam.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "byte_literals.h"

namespace {

using datakit::Bytes;
using datakit::JamBlock;
using datakit::JamFile;
using datakit::JamLink;
using datakit::JamMesh;
using datakit::JamRun;
using datakit_test::cat;
using datakit_test::H;

JamBlock sampleBlock() {
    // Run 1: class 2 links 100 and 101, a stretch over both; link 100 with one position (kind 1,
    // unit x10, head 3, tail 62 "to the end"), link 101 closing it with the travel byte 0x85.
    JamLink a;
    a.continues = true;
    a.degree = 2;
    a.positions = {{1, 1, 3, 62}};
    JamLink b;
    b.carried = true;
    b.degree = 3;
    b.travelByte = 0x85;
    // Run 2: class 0 link 7 alone, 600 s in the x6 form.
    JamLink c;
    c.travelSeconds = 600;
    return JamBlock{{JamRun{2, 100, {a, b}}, JamRun{0, 7, {c}}}};
}

// The block above, big-endian: runs at byte 4; run 1: count 2, packed 0x2064, link 100 flags
// 0x31 (continues, degree 2, one position) and word 0x50FE, link 101 flags 0x1E (bit 1, travel,
// degree 3) and 0x85; run 2: count 1, packed 0x0007, flags 0x04 and 0x80 | 100.
const Bytes kBlock = H({0x00, 0x00, 0x00, 0x02,                                      //
                        0x02, 0x20, 0x64, 0x31, 0x50, 0xFE, 0x1E, 0x85,              //
                        0x01, 0x00, 0x07, 0x04, 0xE4});

TEST(JamFile, TravelBytesAndPositionWords) {
    EXPECT_EQ(datakit::jamTravelByte(0), 0);
    EXPECT_EQ(datakit::jamTravelByte(127), 0x7F);
    EXPECT_EQ(datakit::jamTravelByte(132), 0x80 | 22);
    EXPECT_EQ(datakit::jamTravelByte(762), 0xFF);
    for (unsigned bad : {128u, 131u, 768u}) EXPECT_THROW(datakit::jamTravelByte(bad), std::invalid_argument) << bad;
    EXPECT_EQ(datakit::jamPositionWord({1, 1, 3, 62}), 0x50FE);
    EXPECT_EQ(datakit::jamPositionWord({3, 3, 63, 63}), 0xFFFF);
    EXPECT_EQ(datakit::jamPositionWord({2, 0, 0, 5}), 0x8005);
    EXPECT_THROW(datakit::jamPositionWord({4, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(datakit::jamPositionWord({0, 0, 64, 0}), std::invalid_argument);
}

TEST(JamFile, DirectoryMeshDataAndBlocks) {
    EXPECT_EQ(datakit::buildJamBlock(sampleBlock()), kBlock);

    JamFile f{{JamMesh{0x2030, {sampleBlock()}}, JamMesh{0x2131, {}}}};
    datakit::JamFileLayout layout;
    const Bytes file = datakit::buildJamFile(f, &layout);
    // Directory of 2 entries ends at 20; mesh 0x2030's data there: 1 block, its entry at 16
    // naming offset 32, the block of 17 bytes; mesh 0x2131's data at 20 + 49 = 69: no blocks.
    const Bytes expected = cat({H({2, 0, 0, 0, 0x30, 0x20, 0, 0, 20, 0, 0, 0, 0x31, 0x21, 0, 0, 69, 0, 0, 0}),
                                H({1, 0}), Bytes(14, 0), H({32, 0, 0, 0}), Bytes(12, 0), kBlock,  //
                                Bytes(16, 0)});
    EXPECT_EQ(file, expected);
    EXPECT_EQ(layout.meshData, (std::vector<std::size_t>{20, 69}));
    EXPECT_EQ(layout.blocks[0], (std::vector<std::size_t>{52}));
    EXPECT_EQ(layout.blockSizes[0], (std::vector<std::size_t>{17}));

    // Flags as given for a damaged file: bits 0 and 2 together, the travel byte still written.
    JamLink bad;
    bad.travelSeconds = 30;
    bad.rawFlags = 0x05;
    EXPECT_EQ(datakit::buildJamBlock(JamBlock{{JamRun{0, 1, {bad}}}}), H({0, 0, 0, 1, 1, 0, 1, 0x05, 30}));
}

TEST(JamFile, RefusesWhatTheFormatCannotHold) {
    const std::vector<std::pair<const char*, std::function<void(JamBlock&)>>> cases = {
        {"road class 4", [](JamBlock& b) { b.runs[0].roadClass = 4; }},
        {"link number 4,096", [](JamBlock& b) { b.runs[1].firstLink = 4096; }},
        {"a run past link 4,095", [](JamBlock& b) { b.runs[0].firstLink = 4095; }},
        {"degree 4", [](JamBlock& b) { b.runs[0].links[0].degree = 4; }},
        {"eight positions", [](JamBlock& b) { b.runs[0].links[0].positions.resize(8); }},
        {"a travel time on a continuing link", [](JamBlock& b) { b.runs[0].links[0].travelSeconds = 10; }},
        {"a travel time no byte holds", [](JamBlock& b) { b.runs[1].links[0].travelSeconds = 1000; }},
        {"a run without links", [](JamBlock& b) { b.runs[1].links.clear(); }},
        {"256 links in a run", [](JamBlock& b) { b.runs[1].links.resize(256); }},
        {"a block without runs", [](JamBlock& b) { b.runs.clear(); }},
    };
    for (const auto& [what, change] : cases) {
        JamBlock b = sampleBlock();
        change(b);
        EXPECT_THROW(datakit::buildJamFile(JamFile{{JamMesh{0x2030, {b}}}}), std::invalid_argument) << what;
    }
    JamBlock full = sampleBlock();
    full.runs[1].links.resize(255);
    EXPECT_NO_THROW(datakit::buildJamBlock(full));
    EXPECT_THROW(datakit::buildJamFile(JamFile{std::vector<JamMesh>(65536)}), std::invalid_argument);
    EXPECT_THROW(datakit::buildJamFile(JamFile{{JamMesh{0x2030, std::vector<JamBlock>(32768, sampleBlock())}}}),
                 std::invalid_argument);
}

}  // namespace
