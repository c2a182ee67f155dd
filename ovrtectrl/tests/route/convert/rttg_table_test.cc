// The RTTG table gathered from datakit's route-to-VICS folder tree: the header's ranges and
// offsets, the records copied whole, skipped names and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "../traffic_tables_fixture.h"
#include "convert/rttg_table.h"

namespace {

using datakit::Bytes;
using datakit::RttgFile;
using datakit::RttgTree;
using trafficfix::U16;
using trafficfix::U32;

class RttgBuild : public trafficfix::TrafficTables {};

// A file of `layer` with the given content instead of a record.
RttgFile Raw(std::uint16_t mesh, int layer, std::uint16_t folder, Bytes content) {
    RttgFile f;
    f.routeMesh = mesh;
    f.layer = layer;
    f.folder = folder;
    f.content = std::move(content);
    return f;
}

struct Header {
    std::uint16_t lo3, hi3, lo2, hi2;
    friend bool operator==(const Header&, const Header&) = default;
};
void PrintTo(const Header& h, std::ostream* os) { *os << h.lo3 << ".." << h.hi3 << " " << h.lo2 << ".." << h.hi2; }
Header HeaderOf(const trafficfix::SegmentView& s) { return {U16(s.data), U16(s.data + 2), U16(s.data + 4), U16(s.data + 6)}; }
std::uint32_t OffsetOf(const trafficfix::SegmentView& s, std::uint16_t mesh) { return U32(s.data + 8 + 4 * mesh); }
Bytes At(const trafficfix::SegmentView& s, std::uint32_t offset, std::size_t n) { return Bytes(s.data + offset, s.data + offset + n); }

TEST_F(RttgBuild, RangesOffsetsAndRecords) {
    RttgTree tree;
    // A real record for route mesh 12, raw contents for the others; odd sizes included.
    RttgFile m12;
    m12.routeMesh = 12;
    m12.record.links = {std::nullopt, std::nullopt};
    tree.files = {m12,
                  Raw(7, 3, 0, routefix::Pattern(33, 70)),
                  Raw(100, 2, 5, routefix::Pattern(40, 100)),
                  Raw(50, 2, 2, routefix::Pattern(21, 50)),
                  Raw(60, 2, 2, routefix::Pattern(16, 60))};
    RttgFile note = Raw(1, 3, 0, routefix::Pattern(5, 1));
    note.name = "readme.txt";  // neither "r2l" nor "r3l": skipped
    tree.files.push_back(note);
    tree.folders = {5, 2, 9};  // index order; folder 9 holds no file
    WriteRttg(tree);
    const Bytes rec12 = datakit::buildRttgRecord(m12.record);

    ASSERT_EQ(rte::make_rttg_tbl(), 0);
    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_R2V_SHMKEY);
    ASSERT_TRUE(seg.exists());
    // The 2-layer range spans the files of folders 5 and 2; the empty folder 9 widens nothing.
    EXPECT_EQ(HeaderOf(seg), (Header{7, 12, 50, 100}));
    // Records in listing order: the 3-layer folder (0007, 0012), then folder 5, then folder 2.
    const std::uint32_t o7 = 12008, o12 = o7 + 33, o100 = o12 + static_cast<std::uint32_t>(rec12.size()), o50 = o100 + 40,
                        o60 = o50 + 21;
    EXPECT_EQ(OffsetOf(seg, 7), o7);
    EXPECT_EQ(OffsetOf(seg, 12), o12);
    EXPECT_EQ(OffsetOf(seg, 100), o100);
    EXPECT_EQ(OffsetOf(seg, 50), o50);
    EXPECT_EQ(OffsetOf(seg, 60), o60);
    EXPECT_EQ(seg.size, o60 + 16u);
    EXPECT_EQ(At(seg, o7, 33), routefix::Pattern(33, 70));
    EXPECT_EQ(At(seg, o12, rec12.size()), rec12);
    EXPECT_EQ(At(seg, o100, 40), routefix::Pattern(40, 100));
    EXPECT_EQ(At(seg, o50, 21), routefix::Pattern(21, 50));
    EXPECT_EQ(At(seg, o60, 16), routefix::Pattern(16, 60));
    for (std::uint16_t m : {0, 1, 5, 8, 99, 2999}) EXPECT_EQ(OffsetOf(seg, m), 0u) << m;

    // A second build in the same calculation replaces the segment.
    std::filesystem::remove(Path("RTTG/00032104/0007.r3l"));
    ASSERT_EQ(rte::make_rttg_tbl(), 0);
    const trafficfix::SegmentView again = trafficfix::Segment(rte::IVCS_R2V_SHMKEY);
    EXPECT_EQ(HeaderOf(again).lo3, 12);
    EXPECT_EQ(OffsetOf(again, 7), 0u);
    EXPECT_EQ(OffsetOf(again, 12), 12008u);
    EXPECT_EQ(again.size, seg.size - 33);
}

TEST_F(RttgBuild, EmptyLayersReportNoRange) {
    RttgTree tree;
    tree.folders = {3};
    WriteRttg(tree);
    ASSERT_EQ(rte::make_rttg_tbl(), 0);
    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_R2V_SHMKEY);
    ASSERT_TRUE(seg.exists());
    EXPECT_EQ(HeaderOf(seg), (Header{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(seg.size, 12008u);
}

TEST_F(RttgBuild, FailuresLeaveNoSegment) {
    struct Case {
        const char* what;
        std::function<void(RttgTree&)> change;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"a route mesh of 3,000 or more", [](RttgTree& t) {
             RttgFile f = Raw(0, 3, 0, Bytes(20, 1));
             f.name = "3001.r3l";
             t.files.push_back(f);
         }, [] {}},
        {"a 2-layer file numbered 3000", [](RttgTree& t) {
             RttgFile f = Raw(0, 2, 4, Bytes(20, 1));
             f.name = "3000.r2l";
             t.files.push_back(f);
         }, [] {}},
        {"an empty file", [](RttgTree& t) { t.files.push_back(Raw(8, 3, 0, {})); }, [] {}},
        {"no index file", [](RttgTree&) {}, [this] { std::filesystem::remove(Path("RTTG/0003300a/00000001.r02")); }},
        {"an index naming a missing folder", [](RttgTree&) {}, [this] {
             std::filesystem::remove_all(Path("RTTG/00033401/00040000"));
         }},
        {"an index whose count runs past its end", [](RttgTree&) {}, [this] {
             Bytes idx = datakit::readFile(Path("RTTG/0003300a/00000001.r02"));
             idx[24] = 9;
             datakit::writeFile(Path("RTTG/0003300a/00000001.r02"), idx);
         }},
        {"no 3-layer folder", [](RttgTree&) {}, [this] { std::filesystem::remove_all(Path("RTTG/00032104")); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("RTTG"));
        RttgTree tree;
        tree.files = {Raw(7, 3, 0, Bytes(20, 7)), Raw(50, 2, 4, Bytes(20, 5))};
        c.change(tree);
        WriteRttg(tree);
        c.damage();
        rte::shm_reset();
        EXPECT_EQ(rte::make_rttg_tbl(), -1) << c.what;
        EXPECT_FALSE(trafficfix::Segment(rte::IVCS_R2V_SHMKEY).exists()) << c.what;
    }
    // A missing VICSLIB names no folder.
    std::filesystem::remove_all(Path("RTTG"));
    RttgTree ok;
    ok.files = {Raw(7, 3, 0, Bytes(20, 7))};
    WriteRttg(ok);
    rte::RteSetEnvTable("");
    EXPECT_EQ(rte::make_rttg_tbl(), -1);
    rte::RteSetEnvTable(dir_.path().c_str());
    EXPECT_EQ(rte::make_rttg_tbl(), 0);
}

TEST_F(RttgBuild, EntriesBeyondTheFirst3000AreNotLookedAt) {
    // 3,000 names that do not match come before "0007.r3l" in the listing: they count toward the
    // entries looked at, and the route-mesh file after them is not reached.
    RttgTree tree;
    tree.files = {Raw(7, 3, 0, Bytes(20, 7))};
    WriteRttg(tree);
    for (int i = 0; i < 2999; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "0000_%04d.txt", i);
        datakit::writeFile(Path("RTTG/00032104/") + name, std::string_view("x"));
    }
    ASSERT_EQ(rte::make_rttg_tbl(), 0);
    EXPECT_EQ(OffsetOf(trafficfix::Segment(rte::IVCS_R2V_SHMKEY), 7), 12008u);  // the 3,000th entry
    datakit::writeFile(Path("RTTG/00032104/0000_2999.txt"), std::string_view("x"));
    ASSERT_EQ(rte::make_rttg_tbl(), 0);
    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_R2V_SHMKEY);
    EXPECT_EQ(OffsetOf(seg, 7), 0u);  // the 3,001st
    EXPECT_EQ(HeaderOf(seg).lo3, 0xFFFF);
}

}  // namespace
