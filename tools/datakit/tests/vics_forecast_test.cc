// Tests of the travel-time source files under the forecast folder.
#include "datakit/vics_forecast.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "../../../geodata/tests/volume_fixture.h"
#include "byte_literals.h"

namespace {

using datakit::Bytes;
using datakit_test::H;

// Expected file contents are made from the characters alone, with no terminating zero, so a
// comparison with the bytes read from disk also catches a missing or extra newline.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(TravelIndex, RowsByMeshAndClass) {
    // Mesh 0x2030: one link of class 0 and one of class 1 (rows 1 and 2); mesh 0x2131: two links
    // of class 0 (rows 3 and 4) and three of class 2 (rows 5 to 7).
    const auto index = datakit::assignTravelRows({{0x2131, {2, 0, 3, 0}}, {0x2030, {1, 1, 0, 0}}});
    EXPECT_EQ(index.rows, 7u);
    EXPECT_EQ(datakit::buildMeshIndexFile(index), H({0x30, 0x20, 0x31, 0x21}));
    // Each mesh has four pairs of 32-bit numbers, one per class, giving the first and last row
    // counted from 1, both included. A class without links is 0, 0.
    EXPECT_EQ(datakit::buildRowRangeFile(index),
              H({1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // 0-based row first(c) - 1 + m - 1.
    EXPECT_EQ(index.rowOf(0x2030, 1, 1), 1);
    // Class 2 starts at row 5, so its third link is 5 - 1 + 3 - 1 = 6. The calls after it give -1:
    // a link past the last one, a class without links, link number 0 and an unlisted mesh.
    EXPECT_EQ(index.rowOf(0x2131, 2, 3), 6);
    EXPECT_EQ(index.rowOf(0x2131, 2, 4), -1);
    EXPECT_EQ(index.rowOf(0x2131, 1, 1), -1);
    EXPECT_EQ(index.rowOf(0x2131, 0, 0), -1);
    EXPECT_EQ(index.rowOf(0x2232, 0, 1), -1);

    EXPECT_THROW(datakit::assignTravelRows({{0x2030, {1, 0, 0, 0}}, {0x2030, {1, 0, 0, 0}}}), std::invalid_argument);
    // Only the order of the meshes is changed; both builders check it themselves and throw, so an
    // index altered after assignment is not written.
    datakit::TravelIndex unsorted = index;
    std::swap(unsorted.meshes[0], unsorted.meshes[1]);
    EXPECT_THROW(datakit::buildMeshIndexFile(unsorted), std::invalid_argument);
    EXPECT_THROW(datakit::buildRowRangeFile(unsorted), std::invalid_argument);
}

TEST(TravelSlots, RowsOfFixedWidth) {
    std::vector<std::uint16_t> row(36, 0);
    row[0] = 0x1234;
    row[35] = 0xFFFE;
    const Bytes seg = datakit::buildForecastSegment({row, std::vector<std::uint16_t>(36, 7)});
    ASSERT_EQ(seg.size(), 144u);
    EXPECT_EQ(seg[0], 0x34);
    EXPECT_EQ(seg[1], 0x12);
    // A forecast row is 36 slots of 2 bytes, so slot 35 lies at bytes 70 and 71 and the second row
    // starts at byte 72.
    EXPECT_EQ(seg[70], 0xFE);
    EXPECT_EQ(seg[71], 0xFF);
    EXPECT_EQ(seg[72], 7);
    // The width is exact: a 288-slot row is refused here, and a row one slot short is refused when
    // 288 is asked for.
    EXPECT_THROW(datakit::buildForecastSegment({std::vector<std::uint16_t>(288, 0)}), std::invalid_argument);
    EXPECT_THROW(datakit::buildSlotRows({std::vector<std::uint16_t>(287, 0)}, 288), std::invalid_argument);
}

TEST(TravelFiles, NamesAndFolderLayout) {
    // The last number picks the day part of the name, 0 for WEK, 1 for SAT and 2 for SUN; the
    // optional flag changes the ending to .bak. Years are padded to four digits, so 10000 is
    // refused.
    EXPECT_EQ(datakit::statisticsFileName(2026, 3, 1), "stt/202603_SAT.vst");
    EXPECT_EQ(datakit::statisticsFileName(2026, 12, 0, true), "stt/202612_WEK.bak");
    EXPECT_EQ(datakit::statisticsFileName(987, 1, 2), "stt/098701_SUN.vst");
    EXPECT_THROW(datakit::statisticsFileName(2026, 13, 0), std::invalid_argument);
    EXPECT_THROW(datakit::statisticsFileName(2026, 0, 0), std::invalid_argument);
    EXPECT_THROW(datakit::statisticsFileName(2026, 1, 3), std::invalid_argument);
    EXPECT_THROW(datakit::statisticsFileName(10000, 1, 0), std::invalid_argument);

    volfix::TempDir dir;
    const auto index = datakit::assignTravelRows({{0x2030, {1, 0, 0, 1}}});
    EXPECT_EQ(datakit::writeMeshIndex(dir.path(), index), dir / "stt/DJF001");
    EXPECT_EQ(datakit::readFile(dir / "stt/DJF001"), H({0x30, 0x20}));
    EXPECT_EQ(datakit::writeRowRanges(dir.path(), index), dir / "stt/DJF003");
    EXPECT_EQ(datakit::readFile(dir / "stt/DJF003").size(), 32u);

    std::vector<std::uint16_t> day(288);
    // Slot i holds i + 1, so the last slot is 288, or 0x0120. It needs both bytes, which lets the
    // checks below show the low byte comes first.
    for (std::size_t i = 0; i < day.size(); ++i) day[i] = static_cast<std::uint16_t>(i + 1);
    const std::string vst = datakit::writeStatistics(dir.path(), 2026, 3, 2, {day, std::vector<std::uint16_t>(288, 0xFFFF)});
    EXPECT_EQ(vst, dir / "stt/202603_SUN.vst");
    const Bytes stats = datakit::readFile(vst);
    ASSERT_EQ(stats.size(), 1152u);
    EXPECT_EQ(stats[574], 288 & 0xFF);  // slot 287 of row 0
    EXPECT_EQ(stats[575], 288 >> 8);
    EXPECT_EQ(stats[576], 0xFF);
    EXPECT_EQ(datakit::writeStatistics(dir.path(), 2026, 3, 2, {day}, true), dir / "stt/202603_SUN.bak");

    EXPECT_EQ(datakit::segmentListText({{1, 0x10CB0, 60016}, {2, 4242, 720}}), "1 68784 60016\n2 4242 720\n");
    EXPECT_EQ(datakit::writeSegmentList(dir.path(), {{2, -5, 0}}), dir / "tmp/shm_id.lst");
    EXPECT_EQ(datakit::readFile(dir / "tmp/shm_id.lst"), text("2 -5 0\n"));
    EXPECT_EQ(datakit::writeForecastTime(dir.path(), 1800000000), dir / "tmp/tanki_time.txt");
    EXPECT_EQ(datakit::readFile(dir / "tmp/tanki_time.txt"), text("1800000000\n"));
    // The text form writes the string as it stands, without the newline the numeric form adds, and
    // replaces the earlier content.
    datakit::writeForecastTimeText(dir.path(), "0");
    EXPECT_EQ(datakit::readFile(dir / "tmp/tanki_time.txt"), text("0"));
}

}  // namespace
