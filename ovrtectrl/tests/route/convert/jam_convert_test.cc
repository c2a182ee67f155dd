// The congestion conversion: JAM files through the converter's file mode onto the route links of
// both layers, read back from the converted files; congested stretches split over route links,
// travel times split over links, record order, failures and reruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "convert/jam_convert.h"
#include "jam_acc_fixture.h"
#include "platform/testhooks.h"

namespace {

using datakit::JamBlock;
using datakit::JamFile;
using datakit::JamLink;
using datakit::JamMesh;
using datakit::JamPosition;
using datakit::JamRun;
using jamaccfix::JamRec;
using jamaccfix::kNext;
using jamaccfix::kRef;
using jamaccfix::kRoute3;

JamLink Link(unsigned degree, bool continues = false, std::optional<unsigned> seconds = std::nullopt,
             std::vector<JamPosition> positions = {}) {
    JamLink l;
    l.degree = degree;
    l.continues = continues;
    l.travelSeconds = seconds;
    l.positions = std::move(positions);
    return l;
}

JamFile OneMesh(std::uint16_t mesh, std::vector<JamRun> runs) { return JamFile{{JamMesh{mesh, {JamBlock{std::move(runs)}}}}}; }

// An empty regulation file, so that the file mode has both inputs.
void WriteNoRegulations(const std::string& path) { datakit::writeAccFile(datakit::AccFile{}, path); }

class JamConvert : public jamaccfix::FileMode {
protected:
    // Converts `file` through the file mode: the result, and the two converted files read back.
    std::int32_t Run(const JamFile& file) {
        datakit::writeJamFile(file, Path("t_JAM.dat"));
        WriteNoRegulations(Path("t_ACC.dat"));
        const std::int32_t rc = Convert(Path("t_JAM.dat"), Path("t_ACC.dat"));
        if (Exists("t_JAM.rte2")) layer1_ = jamaccfix::ReadJam1(Out("t_JAM.rte2"));
        if (Exists("t_JAM.rte3")) layer2_ = jamaccfix::ReadJam2(Out("t_JAM.rte3"));
        return rc;
    }
    std::vector<JamRec> Block(std::uint16_t mesh) { return layer1_.blocks[IndexOf(mesh)]; }
    jamaccfix::JamLayer1 layer1_;
    jamaccfix::JamLayer2 layer2_;
};

TEST_F(JamConvert, StretchOfTwoLinksSharesItsTravelTime) {
    Build();
    // Links 5 (300 m) and 6 (500 m) congested at degree 3, 120 s for the whole stretch.
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(3, true), Link(3, false, 120)}}})), 0);
    ASSERT_TRUE(layer1_.ok);
    EXPECT_EQ(layer1_.meshes, 1u);
    ASSERT_EQ(layer1_.blocks.size(), 1u);
    // First block at position 1,251.
    EXPECT_EQ(layer1_.positions[IndexOf(kRef)], 1251u);
    const std::vector<JamRec> recs = Block(kRef);
    ASSERT_EQ(recs.size(), 3u);
    // 120 s at the degree-3 speed of an inter-city expressway: 300 m weigh 150, 500 m 250, so
    // link 5 takes 45 s and link 6 75 s; link 5's 45 s go 30 / 15 over its 200 m and 100 m.
    struct Want {
        std::uint16_t mesh, link, part;
        unsigned share;
    };
    const Want want[] = {{0x0123, 7, 20, 30}, {0x0124, 8, 10, 15}, {0x0124, 9, 50, 75}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recs[i].mesh, want[i].mesh);
        EXPECT_EQ(recs[i].link, want[i].link);
        EXPECT_EQ(recs[i].part, want[i].part);  // the whole part, without bit 13
        EXPECT_EQ(recs[i].share(), want[i].share);
        EXPECT_EQ(recs[i].degree(), 3u);
        // No position: the whole link, no start within it.
        EXPECT_EQ(recs[i].length, 0xFFFF);
        EXPECT_EQ(recs[i].start, 0xFFFF);
        EXPECT_EQ(recs[i].stretch, -1);
        EXPECT_EQ(recs[i].offset, 0);
    }
    // Layer 2: one block under route mesh word 3, link 5's and link 6's 3-layer route links.
    ASSERT_TRUE(layer2_.ok);
    EXPECT_EQ(layer2_.routeMeshes, 1u);
    ASSERT_EQ(layer2_.blocks.count(kRoute3), 1u);
    ASSERT_EQ(layer2_.blocks[kRoute3].size(), 1u);
    const std::vector<JamRec>& r2 = layer2_.blocks[kRoute3][0];
    ASSERT_EQ(r2.size(), 2u);
    EXPECT_EQ(r2[0].link, 2);
    EXPECT_EQ(r2[0].share(), 45u);
    EXPECT_EQ(r2[1].link, 3);
    EXPECT_EQ(r2[1].share(), 75u);
}

TEST_F(JamConvert, PositionedStretchIsSplitOverTheRouteLinksItCovers) {
    Build();
    // Link 5 (300 m over route links of 200 m and 100 m) congested from 150 m to 250 m at degree
    // 3, 60 s for the link.
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(3, false, 60, {JamPosition{1, 0, 15, 25}})}}})), 0);
    const std::vector<JamRec> recs = Block(kRef);
    ASSERT_EQ(recs.size(), 4u);
    // The stretch: 50 m on each route link, starting 150 m into the first and at the start of
    // the second; of the link's 60 s it takes 53 (100 m at 20 km/h against the last 50 m at
    // 70 km/h), split 31 / 22 between the two route links.
    const JamRec& a = recs[0];
    EXPECT_EQ(a.mesh, 0x0123);
    EXPECT_EQ(a.link, 7);
    EXPECT_EQ(a.length, 5);
    EXPECT_EQ(a.stretch, 5);
    EXPECT_EQ(a.part, 20 | 0x2000);
    EXPECT_EQ(a.start, 15 | 1 << 14);
    EXPECT_EQ(a.degree(), 3u);
    EXPECT_EQ(a.share(), 31u);
    // The rest of the link (250 m to 300 m) misses the first route link...
    const JamRec& b = recs[1];
    EXPECT_EQ(b.link, 7);
    EXPECT_EQ(b.length, 0xFFFF);
    EXPECT_EQ(b.start, 0xFFFF);
    EXPECT_EQ(b.stretch, -1);
    EXPECT_EQ(b.degree(), 1u);
    EXPECT_EQ(b.share(), 5u);
    const JamRec& c = recs[2];
    EXPECT_EQ(c.mesh, 0x0124);
    EXPECT_EQ(c.link, 8);
    EXPECT_EQ(c.length, 5);
    EXPECT_EQ(c.part, 10 | 0x2000);
    EXPECT_EQ(c.start, 0 | 1 << 14);
    EXPECT_EQ(c.share(), 22u);
    // ...and lies on the second from 50 m on, uncongested.
    const JamRec& d = recs[3];
    EXPECT_EQ(d.link, 8);
    EXPECT_EQ(d.length, 5);
    EXPECT_EQ(d.start, 5 | 1 << 14);
    EXPECT_EQ(d.degree(), 0u);
    EXPECT_EQ(d.share(), 2u);
}

TEST_F(JamConvert, PositionWordsAndTravelBytes) {
    Build();
    struct Case {
        const char* what;
        JamPosition pos;
        std::optional<std::uint8_t> travelByte;
        std::uint16_t length, start;
        unsigned share;
    };
    // Link 6 (500 m, one route link of 500 m), degree 2.
    const std::vector<Case> cases = {
        // Head value 63: no position; the link is taken whole with its travel time.
        {"head 63", {1, 0, 63, 10}, 0x85, 0xFFFF, 0xFFFF, 30},
        {"tail 63", {1, 0, 3, 63}, 20, 0xFFFF, 0xFFFF, 20},
        {"kind 0", {0, 0, 3, 10}, std::nullopt, 0xFFFF, 0xFFFF, 0},
        // Tail 62: to the end of the link; unit x10: head 2 is 200 m.
        {"to the end", {2, 1, 2, 62}, std::nullopt, 30, 20 | 2 << 14, 0},
        {"unit x50", {3, 3, 0, 1}, std::nullopt, 50, 0 | 3 << 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JamLink l = Link(2, false, std::nullopt, {c.pos});
        l.travelByte = c.travelByte;
        ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 6, {l}}})), 0);
        const std::vector<JamRec> recs = Block(kRef);
        ASSERT_GE(recs.size(), 1u);
        EXPECT_EQ(recs[0].link, 9);
        EXPECT_EQ(recs[0].length, c.length);
        EXPECT_EQ(recs[0].start, c.start);
        EXPECT_EQ(recs[0].share(), c.share);
        EXPECT_EQ(recs[0].degree(), 2u);
    }
}

TEST_F(JamConvert, RecordsAreSortedAndLinksTakenOnce) {
    Build();
    // Link 2003 (class 1, number 3) comes last in the file but its route link sorts first; link 5
    // given twice is converted once; link 7 has no 3-layer route link and is left out of layer 2.
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(1)}}, JamRun{0, 7, {Link(2)}}, JamRun{0, 5, {Link(3)}},
                                 JamRun{1, 3, {Link(1)}}})),
              0);
    const std::vector<JamRec> recs = Block(kRef);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> keys;
    for (const JamRec& r : recs) keys.push_back({r.mesh, r.link});
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> want = {{0x0100, 4}, {0x0123, 7}, {0x0124, 8}, {0x0125, 1}};
    EXPECT_EQ(keys, want);
    EXPECT_EQ(recs[1].degree(), 1u);  // the first mention of link 5
    ASSERT_EQ(layer2_.blocks[kRoute3].size(), 1u);
    std::vector<std::uint16_t> links2;
    for (const JamRec& r : layer2_.blocks[kRoute3][0]) links2.push_back(r.link);
    EXPECT_EQ(links2, (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(JamConvert, BlocksFollowEachOtherBySize) {
    Build();
    // Mesh kRef: 3 records (136 bytes), so kNext's block starts 136 / 16 + 1 = 9 positions later.
    JamFile f;
    f.meshes = {JamMesh{kRef, {JamBlock{{JamRun{0, 5, {Link(1, true), Link(1)}}}}}},
                JamMesh{kNext, {JamBlock{{JamRun{0, 1, {Link(2)}}}}}}};
    ASSERT_EQ(Run(f), 0);
    EXPECT_EQ(layer1_.meshes, 2u);
    EXPECT_EQ(layer1_.positions[IndexOf(kRef)], 1251u);
    EXPECT_EQ(layer1_.positions[IndexOf(kNext)], 1260u);
    // Layer 2: two route meshes, each with one block from position 7,068 on.
    EXPECT_EQ(layer2_.routeMeshes, 2u);
    EXPECT_EQ(layer2_.blocks.size(), 2u);
    const datakit::Bytes l2 = Out("t_JAM.rte3");
    EXPECT_EQ(trafficfix::U32(l2.data() + 4 + 4), 7068u);
}

TEST_F(JamConvert, DamagedMeshesAreSkipped) {
    Build();
    // kRef's block: a link with continuation and travel time together (flags 0x05); kNext is fine.
    JamFile f;
    JamLink bad = Link(1);
    bad.rawFlags = 0x05;
    bad.travelByte = 10;
    f.meshes = {JamMesh{kRef, {JamBlock{{JamRun{0, 5, {bad}}}}}}, JamMesh{kNext, {JamBlock{{JamRun{0, 1, {Link(2)}}}}}}};
    ASSERT_EQ(Run(f), 0);
    EXPECT_EQ(layer1_.meshes, 1u);
    EXPECT_EQ(layer1_.blocks.count(IndexOf(kRef)), 0u);
    EXPECT_EQ(layer1_.blocks.count(IndexOf(kNext)), 1u);
}

TEST_F(JamConvert, NothingConvertedWritesEmptyFilesAndFails) {
    Build();
    // A mesh that is not in mesh_list.log: both files with counts 0, and the conversion fails
    // (the regulation file converts nothing either).
    EXPECT_EQ(Run(OneMesh(jamaccfix::kAway, {JamRun{0, 5, {Link(1)}}})), -1);
    ASSERT_TRUE(Exists("t_JAM.rte2"));
    ASSERT_TRUE(Exists("t_JAM.rte3"));
    ASSERT_TRUE(layer1_.ok);
    EXPECT_EQ(layer1_.meshes, 0u);
    EXPECT_TRUE(layer1_.blocks.empty());
    EXPECT_EQ(layer2_.routeMeshes, 0u);
    EXPECT_TRUE(layer2_.blocks.empty());
}

TEST_F(JamConvert, ErrorsLeaveNoOutput) {
    Build();
    const datakit::Bytes list = datakit::readFile(Path("mesh_list.log"));
    const trafficfix::SegmentView table = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    const std::span<const std::uint8_t> tableBytes(table.data, table.size);
    datakit::writeJamFile(OneMesh(kRef, {JamRun{0, 5, {Link(1)}}}), Path("ok_JAM.dat"));
    // A directory longer than the file.
    datakit::Bytes damaged = datakit::readFile(Path("ok_JAM.dat"));
    damaged[0] = 0x40;
    datakit::writeFile(Path("bad_JAM.dat"), damaged);
    datakit::writeFile(Path("short_JAM.dat"), datakit::Bytes{1});
    struct Case {
        const char* what;
        std::string input;
        std::span<const std::uint8_t> table, list;
    };
    const std::vector<Case> cases = {
        {"missing input", "none_JAM.dat", tableBytes, list},
        {"damaged directory", "bad_JAM.dat", tableBytes, list},
        {"one byte", "short_JAM.dat", tableBytes, list},
        {"no table", "ok_JAM.dat", {}, list},
        {"no mesh list", "ok_JAM.dat", tableBytes, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rte::cnv_jam(Path(c.input).c_str(), c.table, c.list), -1);
        const std::string stem = c.input.substr(0, c.input.size() - 3);
        EXPECT_FALSE(Exists(stem + "rte2"));
        EXPECT_FALSE(Exists(stem + "rte3"));
    }
    // Through the file mode, without an ICNV table: nothing is written.
    rte::shm_free_all();
    rte::shm_reset();
    WriteNoRegulations(Path("ok_ACC.dat"));
    EXPECT_EQ(Convert(Path("ok_JAM.dat"), Path("ok_ACC.dat")), -1);
    const std::vector<std::string> inputs = {"bad_JAM.dat", "ok_ACC.dat", "ok_JAM.dat", "short_JAM.dat"};
    EXPECT_EQ(Leftovers(), inputs);
}

TEST_F(JamConvert, RerunReplacesTheOutput) {
    Build();
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(1)}}})), 0);
    ASSERT_EQ(Block(kRef).size(), 2u);
    // Second run: another mesh only; the first run's block is gone.
    layer1_ = {};
    ASSERT_EQ(Run(OneMesh(kNext, {JamRun{0, 1, {Link(3)}}})), 0);
    EXPECT_EQ(layer1_.meshes, 1u);
    EXPECT_EQ(layer1_.blocks.count(IndexOf(kRef)), 0u);
    ASSERT_EQ(Block(kNext).size(), 1u);
    EXPECT_EQ(Block(kNext)[0].degree(), 3u);
    // A failing rerun (its input gone) keeps the last output.
    std::filesystem::remove(Path("t_JAM.dat"));
    const datakit::Bytes list = datakit::readFile(Path("mesh_list.log"));
    const trafficfix::SegmentView table = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    EXPECT_EQ(rte::cnv_jam(Path("t_JAM.dat").c_str(), {table.data, table.size}, list), -1);
    EXPECT_EQ(jamaccfix::ReadJam1(Out("t_JAM.rte2")).meshes, 1u);
    const std::vector<std::string> names = {"t_ACC.dat", "t_ACC.rte2", "t_ACC.rte3", "t_JAM.rte2", "t_JAM.rte3"};
    EXPECT_EQ(Leftovers(), names);
}

// The two layer files are replaced together: when the second cannot be put in place, the first
// keeps its old content too, and no temporary file is left.
TEST_F(JamConvert, AFailedReplacementKeepsBothOldLayers) {
    Build();
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(1)}}})), 0);
    const datakit::Bytes old2 = Out("t_JAM.rte2");
    const datakit::Bytes old3 = Out("t_JAM.rte3");
    for (const char* failing : {"t_JAM.rte3", "t_JAM.rte2"}) {
        SCOPED_TRACE(failing);
        const std::string name = failing;
        plat::testhooks::SetBeforeReplaceHook([&](const std::string&, const std::string& target) {
            return std::filesystem::path(target).filename() != name;
        });
        datakit::writeJamFile(OneMesh(kNext, {JamRun{0, 1, {Link(3)}}}), Path("t_JAM.dat"));
        const datakit::Bytes list = datakit::readFile(Path("mesh_list.log"));
        const trafficfix::SegmentView table = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
        const std::int32_t rc = rte::cnv_jam(Path("t_JAM.dat").c_str(), {table.data, table.size}, list);
        plat::testhooks::SetBeforeReplaceHook({});
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(Out("t_JAM.rte2"), old2);
        EXPECT_EQ(Out("t_JAM.rte3"), old3);
        const std::vector<std::string> names = {"t_ACC.dat", "t_ACC.rte2", "t_ACC.rte3", "t_JAM.dat",
                                                "t_JAM.rte2", "t_JAM.rte3"};
        EXPECT_EQ(Leftovers(), names);
    }
}

// Every conversion stamps its pair anew: two conversions of the same input in a row give pairs
// of different stamps, and a layer of one beside a layer of the other is refused.
TEST_F(JamConvert, EveryConversionStampsItsPairAnew) {
    Build();
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(1)}}})), 0);
    const datakit::Bytes first2 = Out("t_JAM.rte2"), first3 = Out("t_JAM.rte3");
    ASSERT_EQ(Run(OneMesh(kRef, {JamRun{0, 5, {Link(1)}}})), 0);
    const datakit::Bytes second2 = Out("t_JAM.rte2"), second3 = Out("t_JAM.rte3");
    const std::size_t at2 = rte::converted_stamp2_at(rte::kJamRouteEntryBytes, rte::kJamRouteMeshes);
    EXPECT_NE(rte::converted_stamp(first2, rte::kConvertedStamp1At), 0u);
    EXPECT_EQ(rte::converted_stamp(first2, rte::kConvertedStamp1At), rte::converted_stamp(first3, at2));
    EXPECT_NE(rte::converted_stamp(first2, rte::kConvertedStamp1At), rte::converted_stamp(second2, rte::kConvertedStamp1At));
    EXPECT_TRUE(rte::converted_pair_matches(second2, second3, rte::kJamRouteEntryBytes, rte::kJamRouteMeshes));
    EXPECT_FALSE(rte::converted_pair_matches(second2, first3, rte::kJamRouteEntryBytes, rte::kJamRouteMeshes));
    EXPECT_FALSE(rte::converted_pair_matches(first2, second3, rte::kJamRouteEntryBytes, rte::kJamRouteMeshes));
    // Apart from the stamps, the two conversions wrote the same files.
    datakit::Bytes a = first2, b = second2;
    std::fill_n(a.begin() + rte::kConvertedStamp1At, 4, 0);
    std::fill_n(b.begin() + rte::kConvertedStamp1At, 4, 0);
    EXPECT_EQ(a, b);
    // Files without stamps (a writer that leaves those bytes 0) are still one pair.
    a = first2;
    b = first3;
    std::fill_n(a.begin() + rte::kConvertedStamp1At, 4, 0);
    std::fill_n(b.begin() + at2, 4, 0);
    EXPECT_TRUE(rte::converted_pair_matches(a, b, rte::kJamRouteEntryBytes, rte::kJamRouteMeshes));
}

TEST(JamTimeSplit, SharesBySpeed) {
    using S = rte::JamSegment;
    struct Case {
        const char* what;
        std::uint32_t total, kind;
        std::vector<S> segs;
        std::vector<std::uint16_t> want;
    };
    const std::vector<Case> cases = {
        {"equal lengths", 100, 0, {S{0, 70, 0, 0}, S{0, 70, 0, 0}}, {50, 50}},
        // 40 at 20 km/h against 70 at 70 km/h at kind 0.
        {"degrees", 90, 0, {S{0, 0, 0, 40}, S{70, 0, 0, 0}}, {60, 30}},
        // Kind 2: 5 km/h at degree 3.
        {"kind 2", 60, 2, {S{0, 0, 0, 5}, S{0, 0, 15, 0}}, {30, 30}},
        {"an empty segment", 100, 0, {S{0, 0, 0, 0}, S{0, 70, 0, 0}}, {0, 0}},
        {"rounding", 10, 1, {S{50, 0, 0, 0}, S{50, 0, 0, 0}, S{50, 0, 0, 0}}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> shares(c.segs.size(), 0xAAAA);
        rte::jam_time_split(c.total, c.kind, c.segs, shares);
        EXPECT_EQ(shares, c.want) << c.what;
    }
}

}  // namespace

namespace {

// jamana over the only mesh of a file, without conversion tables (every link length unknown).
std::pair<std::int32_t, std::size_t> Decode(const JamFile& f) {
    datakit::JamFileLayout layout;
    const datakit::Bytes bytes = datakit::buildJamFile(f, &layout);
    std::vector<rte::JamDecoded> decoded;
    const std::int32_t rc =
        rte::jamana(std::span<const std::uint8_t>(bytes).subspan(layout.meshData[0]), rte::IcnvMeshGroups{}, &decoded);
    return {rc, decoded.size()};
}

// Runs of class 0 over links 0 .. n - 1, each link its own stretch unless `continues`.
std::vector<JamRun> Links(unsigned n, bool continues) {
    std::vector<JamRun> runs;
    for (unsigned first = 0; first < n; first += 255) {
        JamRun r{0, first, {}};
        for (unsigned i = first; i < std::min(n, first + 255); ++i) r.links.push_back(Link(1, continues));
        runs.push_back(r);
    }
    return runs;
}

TEST(JamAna, LimitsOfAMesh) {
    using P = std::pair<std::int32_t, std::size_t>;
    EXPECT_EQ(Decode(OneMesh(kRef, Links(4095, false))), (P{0, 4095}));
    EXPECT_EQ(Decode(OneMesh(kRef, Links(4096, false))).first, -1);
    // A stretch of 256 links closes; one of 257 is refused.
    std::vector<JamRun> runs = Links(255, true);
    runs.push_back(JamRun{0, 300, {Link(1)}});
    EXPECT_EQ(Decode(OneMesh(kRef, runs)), (P{0, 256}));
    runs.back().links.front().continues = true;
    runs.push_back(JamRun{0, 400, {Link(1)}});
    EXPECT_EQ(Decode(OneMesh(kRef, runs)).first, -1);
    // A stretch still open at the end of its block ends there.
    EXPECT_EQ(Decode(OneMesh(kRef, {JamRun{0, 5, {Link(1, true)}}})), (P{0, 1}));
}

TEST(JamAna, DamagedMeshData) {
    const std::vector<std::pair<const char*, datakit::Bytes>> cases = {
        {"one byte", {1}},
        {"negative block count", {0xFF, 0xFF}},
        {"block entry past the end", {1, 0, 0, 0}},
        {"block past the end", datakit::Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0}},
        {"block without runs", datakit::Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0}},
        {"run cut", datakit::Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"run past link 4,095", datakit::Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 1, 2,
                                                0x0F, 0xFF, 0, 0}},
        {"continuing link with a travel time",
         datakit::Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 1, 1, 0, 5, 0x05, 10}},
    };
    for (const auto& [what, bytes] : cases) {
        std::vector<rte::JamDecoded> decoded;
        EXPECT_EQ(rte::jamana(bytes, rte::IcnvMeshGroups{}, &decoded), -1) << what;
    }
}

}  // namespace
