// Tests of the route-to-VICS files and their folder tree against layouts worked out by hand.
#include "datakit/vics_rttg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "../../../geodata/tests/volume_fixture.h"
#include "byte_literals.h"

namespace {

using datakit::Bytes;
using datakit::RttgFile;
using datakit::RttgGroup;
using datakit::RttgLinkData;
using datakit::RttgRecord;
using datakit::RttgTree;
using datakit_test::cat;
using datakit_test::W;

// Links 0 and 2 with VICS data, link 1 without; reference mesh 0x2030 (row part 0x5900, column
// part 0x3F00).
RttgRecord sampleRecord() {
    RttgRecord r;
    RttgLinkData a{0x2030, {RttgGroup{0x2030, 0, 0, std::nullopt, {{5, 0, 3}, {7, 2, 0}}},
                            RttgGroup{0x2332, 4, 9, std::nullopt, {{2003, 1, 1}}}}};
    RttgLinkData c{0x2030, {RttgGroup{0x2131, 0, 0, std::nullopt, {{9000, 0, 0}}}}};
    r.links = {a, std::nullopt, c};
    r.extraEntries = {{10, 0, 7}};
    return r;
}

TEST(RttgRecord, DirectoryLinkIndexAndVicsData) {
    datakit::RttgRecordLayout layout;
    const Bytes rec = datakit::buildRttgRecord(sampleRecord(), &layout);
    // Byte 16: 3 links, directory at position 2 (byte 32): 2 entries, the id-66 entry naming
    // position 3 (byte 48); the link index's entries count u16 from byte 48: link 0 at 3 (byte
    // 54), link 2 at 19 (byte 86).
    const Bytes expected = cat({Bytes(16, 0), W({3, 2}), Bytes(12, 0),                    //
                                W({2, 10, 0, 7, 66, 0x8000, 3}), Bytes(2, 0),             //
                                W({3, 0xFFFF, 19}),                                       //
                                W({0x5900, 0x3F00, 2, 0x0000, 2, 5, 0, 3, 7, 2, 0}),      // link 0, group 0
                                W({0x4932, 1, 2003, 1, 1}),                               // group 1
                                W({0x5900, 0x3F00, 1, 0x0011, 1, 9000, 0, 0})});          // link 2
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(layout.directory, 32u);
    EXPECT_EQ(layout.linkIndex, 48u);
    EXPECT_EQ(layout.linkData, (std::vector<std::size_t>{54, 0, 86}));

    // Without the id-66 entry the directory holds the extra entries only.
    RttgRecord bare = sampleRecord();
    bare.linkIndexEntry = false;
    const Bytes b = datakit::buildRttgRecord(bare);
    EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 40), W({1, 10, 0, 7}));

    // A digit word as given; a group mesh outside the reference's primary mesh is refused.
    RttgRecord odd = sampleRecord();
    odd.links[0]->groups[0].digitWord = 0xAAAA;
    const Bytes given = datakit::buildRttgRecord(odd);
    EXPECT_EQ(Bytes(given.begin() + 60, given.begin() + 62), W({0xAAAA}));
    odd.links[0]->groups[1].vicsMesh = 0x2830;
    EXPECT_THROW(datakit::buildRttgRecord(odd), std::invalid_argument);

    // No links: the count 0 and an empty link index.
    EXPECT_EQ(datakit::buildRttgRecord(RttgRecord{}), cat({Bytes(16, 0), W({0, 2}), Bytes(12, 0), W({1, 66, 0x8000, 3}),
                                                          Bytes(8, 0)}));
}

class RttgFolder : public ::testing::Test {
protected:
    Bytes file(const std::string& rel) { return datakit::readFile(dir_ / rel); }
    bool exists(const std::string& rel) { return std::filesystem::exists(dir_ / rel); }
    volfix::TempDir dir_;
};

TEST_F(RttgFolder, TreeOfLayerFoldersAndIndex) {
    RttgTree tree;
    tree.files = {RttgFile{12, 3, 0, std::nullopt, std::nullopt, sampleRecord()},
                  RttgFile{7, 3},
                  RttgFile{200, 2, 5},
                  RttgFile{1234, 2, 12, std::nullopt, Bytes{1, 2, 3}},
                  RttgFile{0, 3, 0, "3001.r3l", Bytes{4}},
                  RttgFile{0, 3, 0, "notes.txt", Bytes{5}}};
    const auto layout = datakit::writeRttgTree(tree, dir_.path());
    EXPECT_EQ(layout.base, dir_ / "RTTG");
    EXPECT_EQ(file("RTTG/00032104/0012.r3l"), datakit::buildRttgRecord(sampleRecord()));
    EXPECT_EQ(file("RTTG/00032104/0007.r3l"), datakit::buildRttgRecord(RttgRecord{}));
    EXPECT_EQ(file("RTTG/00033401/00050000/00032204/0200.r2l"), datakit::buildRttgRecord(RttgRecord{}));
    EXPECT_EQ(file("RTTG/00033401/00120000/00032204/1234.r2l"), (Bytes{1, 2, 3}));
    EXPECT_EQ(file("RTTG/00032104/3001.r3l"), Bytes{4});
    EXPECT_EQ(file("RTTG/00032104/notes.txt"), Bytes{5});
    EXPECT_EQ(file("RTTG/0003300a/00000001.r02"), cat({Bytes(24, 0), W({2, 5, 12})}));
    EXPECT_EQ(layout.index, dir_ / "RTTG/0003300a/00000001.r02");
    ASSERT_EQ(layout.files.size(), 6u);
    EXPECT_EQ(layout.files[2], dir_ / "RTTG/00033401/00050000/00032204/0200.r2l");

    // Folders as given: index order kept, an empty folder created.
    tree.folders = {12, 40, 5};
    datakit::writeRttgTree(tree, dir_ / "b");
    EXPECT_EQ(file("b/RTTG/0003300a/00000001.r02"), cat({Bytes(24, 0), W({3, 12, 40, 5})}));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "b/RTTG/00033401/00400000/00032204"));

    // An empty tree still has the 3-layer folder and an index of no folders.
    datakit::writeRttgTree(RttgTree{}, dir_ / "c");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "c/RTTG/00032104"));
    EXPECT_EQ(file("c/RTTG/0003300a/00000001.r02"), cat({Bytes(24, 0), W({0})}));
}

TEST_F(RttgFolder, RefusesWhatTheTreeCannotHold) {
    const std::vector<std::pair<const char*, std::function<void(RttgTree&)>>> cases = {
        {"layer 1", [](RttgTree& t) { t.files[0].layer = 1; }},
        {"route mesh 3,000", [](RttgTree& t) { t.files[0].routeMesh = 3000; }},
        {"folder number 10,000", [](RttgTree& t) { t.files[1].folder = 10000; }},
        {"a folder the index does not list", [](RttgTree& t) { t.folders = {6}; }},
        {"a listed folder number 10,000", [](RttgTree& t) { t.folders = {5, 10000}; }},
        {"two files of one name", [](RttgTree& t) { t.files.push_back(t.files[0]); }},
        {"a name with a folder", [](RttgTree& t) { t.files[0].name = "x/0001.r3l"; }},
    };
    for (const auto& [what, change] : cases) {
        RttgTree t;
        t.files = {RttgFile{1, 3}, RttgFile{2, 2, 5}};
        change(t);
        EXPECT_THROW(datakit::writeRttgTree(t, dir_ / "x"), std::invalid_argument) << what;
    }
    EXPECT_FALSE(exists("x"));  // nothing written by a refused tree
}

}  // namespace
