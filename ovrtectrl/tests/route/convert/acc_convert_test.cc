// The regulation conversion: ACC files through the converter's file mode onto the route links of
// both layers, read back from the converted files; records of both item kinds, regulated
// stretches from the distances, refused types and conditions, links of other meshes, the block
// layout, failures and reruns.
#include <gtest/gtest.h>

#include <vector>

#include "convert/acc_convert.h"
#include "jam_acc_fixture.h"

namespace {

using datakit::AccDistance;
using datakit::AccFile;
using datakit::AccGroup;
using datakit::AccItem;
using datakit::AccMesh;
using datakit::AccRecord;
using datakit::AccRun;
using datakit::AccTimeCondition;
using jamaccfix::AccEntry;
using jamaccfix::AccRec;
using jamaccfix::kNext;
using jamaccfix::kRef;
using jamaccfix::kRoute3;
using E = std::vector<AccEntry>;

AccGroup G(unsigned link, unsigned count = 1, std::optional<std::uint16_t> mesh = std::nullopt) {
    AccGroup g;
    g.roadClass = link / 2000;
    g.link = link % 2000;
    g.count = count;
    g.mesh = mesh;
    return g;
}

// A kind 0 record over the groups (first, last, runs).
AccRecord R0(std::uint8_t typeByte, std::vector<AccGroup> groups) {
    AccRecord r;
    r.typeByte = typeByte;
    r.groups = std::move(groups);
    return r;
}

AccFile OneMesh(std::uint16_t mesh, std::vector<AccItem> items) { return AccFile{{AccMesh{mesh, std::move(items)}}}; }
AccItem Item0(std::vector<AccRecord> records) { return AccItem{0, std::move(records), {}}; }

class AccConvert : public jamaccfix::FileMode {
protected:
    std::int32_t Run(const AccFile& file) {
        datakit::writeAccFile(file, Path("t_ACC.dat"));
        datakit::writeJamFile(datakit::JamFile{}, Path("t_JAM.dat"));
        const std::int32_t rc = Convert(Path("t_JAM.dat"), Path("t_ACC.dat"));
        layer1_ = {};
        layer2_ = {};
        if (Exists("t_ACC.rte2")) layer1_ = jamaccfix::ReadAcc1(Out("t_ACC.rte2"));
        if (Exists("t_ACC.rte3")) layer2_ = jamaccfix::ReadAcc2(Out("t_ACC.rte3"));
        return rc;
    }
    std::vector<AccRec> Block(std::uint16_t mesh) { return layer1_.blocks[IndexOf(mesh)]; }
    jamaccfix::AccLayer1 layer1_;
    jamaccfix::AccLayer2 layer2_;
};

TEST_F(AccConvert, RecordsOfBothKindsOnBothLayers) {
    Build();
    // Kind 0: a closure (type 1) from link 5 to link 7 through link 6, with a daily window from
    // 22:00 to 06:00, April to September, and a code pair.
    AccRecord closure = R0(0x10, {G(5), G(7), G(6)});
    closure.flagBits = 2;
    closure.codePair = std::array<std::uint8_t, 2>{0x12, 0x34};
    AccTimeCondition window;
    window.fromMonth = 4;
    window.toMonth = 9;
    window.fromDay = 1;
    window.fromHour = 22;
    window.toDay = 30;
    window.toHour = 6;
    window.toMinute = 0;
    closure.time = window;
    // Kind 1: a restriction (type 2) over links 5 and 6 ending at link 6, with a length.
    AccRecord restriction;
    restriction.typeByte = 0x23;
    restriction.runs = {AccRun{0, 5, 1, false}, AccRun{0, 6, 1, true}};
    restriction.length = 0x123;
    ASSERT_EQ(Run(OneMesh(kRef, {Item0({closure}), AccItem{1, {restriction}, {}}})), 0);
    ASSERT_TRUE(layer1_.ok);
    EXPECT_EQ(layer1_.meshes, 1u);
    const std::vector<AccRec> recs = Block(kRef);
    ASSERT_EQ(recs.size(), 2u);
    const AccRec& a = recs[0];
    EXPECT_EQ(a.flags, 2 | 0x04 | 0x08);
    EXPECT_EQ(a.type, 0x10);
    EXPECT_EQ(a.distance3, 0xFFFF);
    EXPECT_EQ(a.code, (std::array<std::uint8_t, 2>{0x12, 0x34}));
    EXPECT_EQ(a.time, (std::array<std::uint8_t, 12>{1, 4, 1, 22, 0, 9, 30, 6, 0, 0, 0, 0}));
    // First link, middle links, last link; without distances the whole of every route link.
    EXPECT_EQ(a.entries, (E{{0x0123, 7, 20, 0}, {0x0124, 8, 10, 0}, {0x0124, 9, 50, 0}, {0x0125, 1, 30, 0}}));
    const AccRec& b = recs[1];
    EXPECT_EQ(b.flags, 0x10);
    EXPECT_EQ(b.type, 0x23);
    EXPECT_EQ(b.distance3, 0x123);
    EXPECT_EQ(b.entries, (E{{0x0123, 7, 20, 0}, {0x0124, 8, 10, 0}, {0x0124, 9, 50, 0}}));
    // Layer 2: link 7 has no 3-layer route link, so the closure is not converted there.
    ASSERT_TRUE(layer2_.ok);
    EXPECT_EQ(layer2_.routeMeshes, 1u);
    ASSERT_EQ(layer2_.records[kRoute3].size(), 1u);
    EXPECT_EQ(layer2_.records[kRoute3][0].type, 0x23);
    EXPECT_EQ(layer2_.records[kRoute3][0].entries, (E{{kRoute3, 2, 30, 0}, {kRoute3, 3, 50, 0}}));
    EXPECT_EQ(layer2_.positions[kRoute3], (std::vector<std::uint32_t>{44028}));
}

TEST_F(AccConvert, RegulatedStretchFromTheDistances) {
    Build();
    struct Case {
        const char* what;
        std::vector<AccGroup> groups;
        std::array<AccDistance, 3> distances;
        E want;
    };
    const std::vector<Case> cases = {
        // One link, 220 m to 250 m: the head lies beyond the first route link (200 m), which gets
        // an entry with nothing covered.
        {"single link", {G(5)}, {AccDistance{0, 25}, AccDistance{0, 22}, AccDistance{0, 0}},
         E{{0x0123, 7, 0, 0}, {0x0124, 8, 3, 2}}},
        // Units x10: 100 m to the end of the link.
        {"to the end", {G(5)}, {AccDistance{0, 62}, AccDistance{1, 1}, AccDistance{0, 0}},
         E{{0x0123, 7, 10, 10}, {0x0124, 8, 10, 0}}},
        // First and last link with distances: the first 150 m of each.
        {"first 150 m", {G(5), G(7)}, {AccDistance{0, 15}, AccDistance{0, 0}, AccDistance{0, 0}},
         E{{0x0123, 7, 15, 0}, {0x0124, 8, 0, 0}, {0x0125, 1, 15, 0}}},
        // A third distance of "none": start 0, to the end.
        {"third none", {G(5)}, {AccDistance{0, 25}, AccDistance{0, 22}, AccDistance{0, 63}},
         E{{0x0123, 7, 20, 0}, {0x0124, 8, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccRecord r = R0(0x70, c.groups);
        r.distances = c.distances;
        ASSERT_EQ(Run(OneMesh(kRef, {Item0({r})})), 0);
        const std::vector<AccRec> recs = Block(kRef);
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].flags, 0x10);
        EXPECT_EQ(recs[0].entries, c.want);
    }
}

TEST_F(AccConvert, RefusedRecordsAreSkipped) {
    Build();
    AccRecord badMonth = R0(0x10, {G(6)});
    AccTimeCondition t;
    t.fromMonth = 13;
    badMonth.time = t;
    const std::vector<AccRecord> item1 = {
        R0(0x00, {G(5)}),  // type 0
        R0(0xB0, {G(5)}),  // type 11
        R0(0xA0, {G(6)}),  // type 10: converted
        R0(0x10, {G(5, 1, kNext)}),  // its only link lies in another mesh
        R0(0x10, {G(8)}),  // no such VICS link
        badMonth,          // invalid: the rest of this item is lost
        R0(0x10, {G(5)}),
    };
    const std::vector<AccRecord> item2 = {R0(0x20, {G(2003)})};
    ASSERT_EQ(Run(OneMesh(kRef, {Item0(item1), AccItem{7, {}, datakit::Bytes{1, 2, 3}}, Item0(item2)})), 0);
    const std::vector<AccRec> recs = Block(kRef);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].type, 0xA0);
    EXPECT_EQ(recs[0].entries, (E{{0x0124, 9, 50, 0}}));
    EXPECT_EQ(recs[1].type, 0x20);
    EXPECT_EQ(recs[1].entries, (E{{0x0100, 4, 20, 0}}));
}

TEST_F(AccConvert, LinksOfOtherMeshesAreLeftToThem) {
    Build();
    // A record from link 1 of kNext to link 7 of kRef, written in both meshes' data: each mesh
    // takes its own link.
    const AccRecord r = R0(0x10, {G(1, 1, kNext), G(7, 1, kRef)});
    AccFile f;
    f.meshes = {AccMesh{kRef, {Item0({r})}}, AccMesh{kNext, {Item0({r})}}};
    ASSERT_EQ(Run(f), 0);
    EXPECT_EQ(layer1_.meshes, 2u);
    ASSERT_EQ(Block(kRef).size(), 1u);
    EXPECT_EQ(Block(kRef)[0].entries, (E{{0x0125, 1, 30, 0}}));
    ASSERT_EQ(Block(kNext).size(), 1u);
    EXPECT_EQ(Block(kNext)[0].entries, (E{{0x0200, 5, 25, 0}}));
    // Layer 2: kRef's link 7 has no 3-layer route link; kNext's goes under route mesh word 4.
    EXPECT_EQ(layer2_.routeMeshes, 1u);
    ASSERT_EQ(layer2_.records[jamaccfix::kRoute4].size(), 1u);
}

TEST_F(AccConvert, BlockAndRecordPositions) {
    Build();
    // kRef: records of 3 and 1 link entries at offsets 804 and 848, ending at 876, so kNext's
    // block starts 876 / 16 + 1 = 55 positions later.
    AccFile f;
    f.meshes = {AccMesh{kRef, {Item0({R0(0x10, {G(5), G(6)}), R0(0x10, {G(6)})})}},
                AccMesh{kNext, {Item0({R0(0x10, {G(1)})})}}};
    ASSERT_EQ(Run(f), 0);
    EXPECT_EQ(layer1_.offsets[IndexOf(kRef)], (std::vector<std::uint32_t>{804, 848}));
    EXPECT_EQ(layer1_.positions[IndexOf(kRef)], 1251u);
    EXPECT_EQ(layer1_.positions[IndexOf(kNext)], 1306u);
    // Layer 2: a record of 2 entries (36 bytes) takes 3 positions, one of 1 entry (28 bytes) 2.
    EXPECT_EQ(layer2_.positions[kRoute3], (std::vector<std::uint32_t>{44028, 44031}));
    EXPECT_EQ(layer2_.positions[jamaccfix::kRoute4], (std::vector<std::uint32_t>{44033}));
}

TEST_F(AccConvert, ErrorsLeaveNoOutputAndRerunsReplaceIt) {
    Build();
    const datakit::Bytes list = datakit::readFile(Path("mesh_list.log"));
    const trafficfix::SegmentView table = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    const std::span<const std::uint8_t> tableBytes(table.data, table.size);
    datakit::writeAccFile(OneMesh(kRef, {Item0({R0(0x10, {G(5)})})}), Path("a_ACC.dat"));
    datakit::Bytes damaged = datakit::readFile(Path("a_ACC.dat"));
    damaged[1] = 0x10;  // 4,097 meshes in the directory
    datakit::writeFile(Path("b_ACC.dat"), damaged);
    EXPECT_EQ(rte::cnv_acc(Path("none_ACC.dat").c_str(), tableBytes, list), -1);
    EXPECT_EQ(rte::cnv_acc(Path("b_ACC.dat").c_str(), tableBytes, list), -1);
    EXPECT_EQ(rte::cnv_acc(Path("a_ACC.dat").c_str(), {}, list), -1);
    EXPECT_EQ(rte::cnv_acc(Path("a_ACC.dat").c_str(), tableBytes, {}), -1);
    for (const char* name : {"none_ACC.rte2", "b_ACC.rte2", "b_ACC.rte3", "a_ACC.rte2", "a_ACC.rte3"})
        EXPECT_FALSE(Exists(name)) << name;
    // Converted, then converted again from other data: the second run's content only.
    ASSERT_EQ(rte::cnv_acc(Path("a_ACC.dat").c_str(), tableBytes, list), 0);
    EXPECT_EQ(jamaccfix::ReadAcc1(Out("a_ACC.rte2")).blocks[IndexOf(kRef)].size(), 1u);
    datakit::writeAccFile(OneMesh(kNext, {Item0({R0(0x10, {G(1)}), R0(0x20, {G(1)})})}), Path("a_ACC.dat"));
    ASSERT_EQ(rte::cnv_acc(Path("a_ACC.dat").c_str(), tableBytes, list), 0);
    jamaccfix::AccLayer1 again = jamaccfix::ReadAcc1(Out("a_ACC.rte2"));
    EXPECT_EQ(again.meshes, 1u);
    EXPECT_EQ(again.blocks.count(IndexOf(kRef)), 0u);
    EXPECT_EQ(again.blocks[IndexOf(kNext)].size(), 2u);
    const std::vector<std::string> names = {"a_ACC.dat", "a_ACC.rte2", "a_ACC.rte3", "b_ACC.dat"};
    EXPECT_EQ(Leftovers(), names);
}

TEST_F(AccConvert, FileModeConvertsBothFilesWhateverTheFirstGave) {
    Build();
    datakit::writeAccFile(OneMesh(kRef, {Item0({R0(0x10, {G(6)})})}), Path("d_ACC.dat"));
    const datakit::JamFile jam{{datakit::JamMesh{kRef, {datakit::JamBlock{{datakit::JamRun{0, 6, {datakit::JamLink{}}}}}}}}};
    datakit::writeJamFile(jam, Path("d_JAM.dat"));
    // Both converted.
    ASSERT_EQ(Convert(Path("d_ACC.dat"), Path("d_JAM.dat")), 0);
    EXPECT_EQ(jamaccfix::ReadJam1(Out("d_JAM.rte2")).meshes, 1u);
    EXPECT_EQ(jamaccfix::ReadAcc1(Out("d_ACC.rte2")).meshes, 1u);
    // The congestion file missing: the regulation file is still converted.
    std::filesystem::remove(Path("d_JAM.dat"));
    std::filesystem::remove(Path("d_JAM.rte2"));
    std::filesystem::remove(Path("d_JAM.rte3"));
    std::filesystem::remove(Path("d_ACC.rte2"));
    EXPECT_EQ(Convert(Path("d_JAM.dat"), Path("d_ACC.dat")), 0);
    EXPECT_FALSE(Exists("d_JAM.rte2"));
    EXPECT_EQ(jamaccfix::ReadAcc1(Out("d_ACC.rte2")).meshes, 1u);
    // Neither: the file mode fails.
    std::filesystem::remove(Path("d_ACC.dat"));
    EXPECT_EQ(Convert(Path("d_JAM.dat"), Path("d_ACC.dat")), -1);
}

TEST(AccAna, DamagedRecordsFailAndStopTheirItem) {
    struct Case {
        const char* what;
        std::uint16_t kind;
        datakit::Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"no groups", 0, {0x00, 0x10, 0x00}},
        {"cut in a group", 0, {0x00, 0x10, 0x01, 0x00}},
        {"run of 0 links", 0, {0x00, 0x10, 0x03, 0x00, 0x05, 0x00, 0x07, 0x00, 0x06, 0x00}},
        {"extra block past the end", 0, {0x00, 0x10, 0x01, 0x40, 0x05, 0x09, 0x01}},
        {"distances cut", 0, {0x80, 0x10, 0x01, 0x00, 0x05, 0x01}},
        {"run past link 4095", 0, {0x00, 0x10, 0x03, 0x00, 0x05, 0x00, 0x07, 0x0F, 0xFF, 0x02}},
        {"kind 1 head cut", 1, datakit::Bytes(21, 0)},
        {"kind 1 without runs", 1, datakit::Bytes(22, 0)},
        {"kind 2", 2, {0x00, 0x10, 0x01, 0x00, 0x05}},
    };
    for (const Case& c : cases) {
        std::span<const std::uint8_t> at(c.bytes);
        rte::AccWork w;
        EXPECT_EQ(rte::accana(c.kind, &at, kRef, &w), -1) << c.what;
        EXPECT_EQ(at.size(), c.bytes.size()) << c.what;
    }
    // A good record moves the cursor past it, its skip list included.
    const datakit::Bytes good = {0x10, 0x10, 0x01, 0x00, 0x05, 0x02, 0x81, 1, 2, 3, 4, 0x01, 2, 3, 0xEE};
    std::span<const std::uint8_t> at(good);
    rte::AccWork w;
    ASSERT_EQ(rte::accana(0, &at, kRef, &w), 0);
    EXPECT_EQ(at.size(), 1u);
    EXPECT_EQ(w.linkFlags, rte::kAccFirstLink | rte::kAccSameEnds | rte::kAccSingleLink);
}

}  // namespace
