// Route link travel times by VICS link, end to end: the converter's tables built in table mode
// from datakit conversion blocks and route-to-VICS files, the travel-time sources written by the
// datakit writers, and trv_link_time / vics_link_seq_time walking a route link's VICS links
// forwards and backwards across slot boundaries and midnight, with the forecast, the statistics,
// the marks, the default speeds and damaged sources. Every expected time is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/icnv_main.h"
#include "datakit/vics_forecast.h"
#include "datakit/vics_icnv.h"
#include "datakit/vics_mesh.h"
#include "datakit/vics_rttg.h"
#include "store/block_cache.h"
#include "travel/link_time.h"
#include "travel/vics_time.h"
#include "travel_fixture.h"
#include "vics/vics_links.h"

namespace {

using travelfix::At;

constexpr std::int64_t kMin = 60;
constexpr std::int64_t kHour = 3600;

// One VICS mesh with three VICS links:
//   2001: urban expressway (class 1), link 1 of its class, 2,000 m;
//   4001: general road (class 2), link 1, 1,000 m;
//   4002: general road, link 2, 1,500 m.
// Route mesh 7 (a 2-layer file):
//   link 0, 3,000 m: all of 2001, then all of 4001;
//   link 1, 1,000 m: 4002 from 500 m into it (cut at start 50 x 10 m);
//   link 2, 800 m: no VICS data;
//   link 3: VICS data without a single VICS link.
// The slot tables have one row per VICS link: the kit gives the rows out by mesh, then class.
const std::uint16_t kMesh = datakit::vicsMeshNumber(0x40, 0x20);
constexpr std::uint16_t kRouteMesh = 7;

std::uint16_t Word(unsigned roadClass, unsigned link) { return static_cast<std::uint16_t>(roadClass << 14 | link); }

class VicsLinkTime : public travelfix::TravelData {
protected:
    void SetUp() override {
        TravelData::SetUp();
        rte::vics_link_reset();
        rte::trv_time_reset();
        datakit::IcnvTable icnv;
        datakit::IcnvMesh mesh;
        mesh.vicsMesh = kMesh;
        for (auto [number, length] : {std::pair{2001, 200}, {4001, 100}, {4002, 150}}) {
            datakit::IcnvVicsLink l;
            l.number = static_cast<std::uint16_t>(number);
            l.length = static_cast<std::uint16_t>(length);
            l.layer2 = {{static_cast<std::uint16_t>(kRouteMesh), static_cast<std::uint16_t>(number % 3), 10, 0, 0xFFFF}};
            l.layer3 = l.layer2;
            mesh.links.push_back(l);
        }
        mesh.routeMesh = kRouteMesh;
        icnv.meshes.push_back(mesh);
        // The data set is open as in a calculation.
        datakit::writeIcnvDataSet(icnv, Folder());
        rte::RteOpenDataSet(Folder().c_str(), 0);

        datakit::RttgFile file;
        file.routeMesh = kRouteMesh;
        file.layer = 2;
        file.folder = 0;
        auto link = [](std::vector<datakit::RttgVicsEntry> entries) {
            datakit::RttgLinkData d;
            d.referenceMesh = kMesh;
            datakit::RttgGroup g;
            g.vicsMesh = kMesh;
            g.entries = std::move(entries);
            d.groups.push_back(g);
            return std::optional<datakit::RttgLinkData>(d);
        };
        datakit::RttgLinkData empty;
        empty.referenceMesh = kMesh;
        file.record.links = {link({{2001, 0, 0}, {4001, 0, 0}}), link({{4002, 50, 0}}), std::nullopt, empty};
        datakit::RttgTree tree;
        tree.files.push_back(file);
        datakit::writeRttgTree(tree, Folder());

        const char* argv[] = {"icnv_proc", "-i"};
        ASSERT_EQ(rte::icnv_main(2, argv), 0);
        index_ = datakit::assignTravelRows({{kMesh, {0, 1, 2, 0}}});
        ASSERT_EQ(index_.rows, 3u);
        datakit::writeMeshIndex(Folder(), index_);
        datakit::writeRowRanges(Folder(), index_);
    }
    void TearDown() override {
        rte::trv_time_term();
        rte::vics_link_free();
        rte::RteCloseDataSet();
        TravelData::TearDown();
    }
    // Rows of the three links: all slots `fill`.
    static std::vector<std::vector<std::uint16_t>> Rows(std::size_t width, std::uint16_t fill = 0) {
        return std::vector<std::vector<std::uint16_t>>(3, std::vector<std::uint16_t>(width, fill));
    }
    long Row(unsigned roadClass, unsigned m) const { return index_.rowOf(kMesh, roadClass, m); }
    // The rows of VICS link 2001, 4001 and 4002.
    long R2001() const { return Row(1, 1); }
    long R4001() const { return Row(2, 1); }
    long R4002() const { return Row(2, 2); }

    // A weekday of March that is not followed by the month's end, and its day type's file.
    int Weekday() const {
        int d = 9;
        while (travelfix::WeekDay(year_, 3, d) == 0 || travelfix::WeekDay(year_, 3, d) == 6 ||
               travelfix::IsHoliday(year_, 3, d) || travelfix::IsHoliday(year_, 3, d + 1) ||
               travelfix::WeekDay(year_, 3, d + 1) == 0 || travelfix::WeekDay(year_, 3, d + 1) == 6)
            ++d;
        return d;
    }
    void Forecast(const std::vector<std::vector<std::uint16_t>>& rows, std::int64_t time) {
        const datakit::Bytes bytes = datakit::buildForecastSegment(rows);
        FillSegment(0x4002, bytes.size(), bytes);
        datakit::writeSegmentList(Folder(), {{2, 0x4002, static_cast<long>(bytes.size())}});
        datakit::writeForecastTime(Folder(), time);
    }
    std::uint32_t LinkTime(std::int32_t direction, std::int64_t time, unsigned link, unsigned roadClass = 2) {
        const std::uint16_t lengths[3] = {3000, 1000, 800};
        return rte::trv_link_time(direction, time, kRouteMesh, Word(roadClass, link), lengths[link], 0, lengths[link]);
    }

    datakit::TravelIndex index_;
};

TEST_F(VicsLinkTime, TheSequenceIsTheConvertersAnswer) {
    rte::RouteLinkSpan span;
    span.mesh = kRouteMesh;
    span.link = 0;
    span.length = 3000;
    const rte::VicsLinkPart* list = nullptr;
    ASSERT_EQ(rte::rte_to_vics_links(span, &list), 2);
    EXPECT_EQ(list[0].id, datakit::vicsLinkId(kMesh, 2001));
    EXPECT_EQ(list[0].length, 2000u);
    EXPECT_EQ(list[1].id, datakit::vicsLinkId(kMesh, 4001));
    EXPECT_EQ(list[1].length, 1000u);
    // Link 3's data has no VICS link at all.
    span.link = 3;
    span.length = 500;
    EXPECT_EQ(rte::rte_to_vics_links(span, &list), 0);
}

TEST_F(VicsLinkTime, StatisticsOfAWeekdayForwardsAndBackwardsAcrossSlots) {
    const int day = Weekday();
    auto rows = Rows(288);
    rows[R2001()][96] = 120;  // 08:00, for all 2,000 m
    rows[R2001()][97] = 240;  // 08:05
    rows[R4001()][97] = 100;  // 08:05, for all 1,000 m
    datakit::writeStatistics(Folder(), year_, 3, 0, rows);
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);

    // Forwards from 08:04:30 over link 0:
    //   2001: 1 minute of room, 2,000 x 120 / 2,000 = 120 > 60: 60 s, 1,000 m done; 08:05:30:
    //         1,000 x 240 / 2,000 = 120 s (08:07:30);
    //   4001: 08:07:30 is minute 2 of its slot, 3 minutes of room: 1,000 x 100 / 1,000 = 100 s.
    //   280 s.
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 8, 4, 30), 0), 280u);
    // Backwards from 08:07:30 (the clock at the link's exit), last VICS link first:
    //   4001: 2 minutes of room back: 100 s (08:05:50);
    //   2001: minute 0 of its slot, 5 minutes: 2,000 x 240 / 2,000 = 240 s. 340 s.
    EXPECT_EQ(LinkTime(1, At(year_, 3, day, 8, 7, 30), 0), 340u);
    // The walk's sums: everything on known VICS links.
    rte::RouteLinkSpan span;
    span.mesh = kRouteMesh;
    span.length = 3000;
    rte::VicsWalkResult walk;
    ASSERT_EQ(rte::vics_link_seq_time(0, At(year_, 3, day, 8, 4, 30), span, 999, &walk), 0);
    EXPECT_EQ(walk.known, 280u);
    EXPECT_EQ(walk.total, 280u);
    EXPECT_EQ(rte::vics_link_seq_time(2, At(year_, 3, day, 8, 4, 30), span, 999, &walk), -1);
}

TEST_F(VicsLinkTime, AcrossMidnightIntoTheNextMonthsStatistics) {
    // Day 1 the last day of March, day 2 the first of April, each with the file of its day type.
    const auto type = [&](int month, int d) {
        if (travelfix::IsHoliday(year_, month, d) || travelfix::WeekDay(year_, month, d) == 0) return 2;
        return travelfix::WeekDay(year_, month, d) == 6 ? 1 : 0;
    };
    auto march = Rows(288), april = Rows(288);
    march[R4002()][286] = 600;   // 23:50, for all 1,500 m
    march[R4002()][287] = 900;   // 23:55
    april[R4002()][0] = 1200;    // 00:00
    april[R4002()][1] = 600;     // 00:05
    datakit::writeStatistics(Folder(), year_, 3, type(3, 31), march);
    datakit::writeStatistics(Folder(), year_, 4, type(4, 1), april);
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, 31, 22)), 0);
    // Link 1: 1,000 m of 4002 (1,500 m). Forwards from 23:58 of 31 March: 2 minutes of room,
    // 1,000 x 900 / 1,500 = 600 > 120: 120 s, 120 x 1,500 / 900 = 200 m done (800 left);
    // 00:00 of 1 April: 800 x 1,200 / 1,500 = 640 > 300: 300 s, 300 x 1,500 / 1,200 = 375 m done
    // (425 left); 00:05: 425 x 600 / 1,500 = 170 s. 590 s.
    EXPECT_EQ(LinkTime(0, At(year_, 3, 31, 23, 58), 1), 590u);
    // Backwards from 00:01 of 1 April: 1 minute back, 1,000 x 1,200 / 1,500 = 800 > 60: 60 s,
    // 75 m done (925 left); 00:00, 5 minutes with the 00:00 value: 740 > 300: 300 s, 375 m done
    // (550 left); 23:55 of 31 March: 550 x 900 / 1,500 = 330 > 300: 300 s, 500 m done (50 left);
    // 23:50: 50 x 600 / 1,500 = 20 s. 680 s.
    EXPECT_EQ(LinkTime(1, At(year_, 4, 1, 0, 1), 1), 680u);
    // More than two days after day 1 there is no value: the default speed of the general road,
    // (1,500 x 18 / 100) x 1,000 / 1,500 = 180 s.
    EXPECT_EQ(LinkTime(0, At(year_, 4, 2, 0, 0, 1), 1), 180u);
}

TEST_F(VicsLinkTime, TheForecastWithinItsWindowAndZeroFilledSlots) {
    const int day = Weekday();
    auto forecast = Rows(36);
    forecast[R4002()][3] = 150;  // forecast slot 3 (08:00 to 08:05 for a forecast of 08:00)
    forecast[R4002()][4] = 300;
    Forecast(forecast, At(year_, 3, day, 8, 2, 10));  // rounded down to 08:00
    datakit::writeStatistics(Folder(), year_, 3, 0, Rows(288, 999));
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);
    // Link 1 (1,000 m of 4002, 1,500 m) from 08:04:30: 1 minute of room, 1,000 x 150 / 1,500 =
    // 100 > 60: 60 s, 600 m done; 08:05:30, slot 4: 400 x 300 / 1,500 = 80 s. 140 s.
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 8, 4, 30), 1), 140u);
    // Link 0 within the forecast's window: its rows are zero-filled there, which is no value:
    // default speeds, 2001 urban expressway 2,000 x 18 / 200 = 180 s, 4001 general road
    // 1,000 x 18 / 100 = 180 s. 360 s, never 0.
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 9), 0), 360u);
    // Before the forecast the statistics serve (999 s for each whole VICS link). From 07:30:
    //   2001 (2,000 m): 999 > 300: 300 s, 300 x 2,000 / 999 = 600 m done, 1,400 left;
    //     1,400 x 999 / 2,000 = 699 > 300: 300 s, 600 m, 800 left; 399 > 300: 300 s, 600 m, 200
    //     left; 200 x 999 / 2,000 = 99 s. 999 s, the clock at 07:46:39.
    //   4001 (1,000 m): minute 46, 4 minutes of room: 999 > 240: 240 s, 240 m, 760 left;
    //     07:50:39: 759 > 300: 300 s, 300 m, 460 left; 07:55:39: 459 > 300: 300 s, 300 m, 160
    //     left; 08:00:39 lies in the forecast's window, zero-filled: the default for 160 m,
    //     180 x 160 / 1,000 = 28 s.
    //   999 + 240 + 300 + 300 + 28 = 1,867 s.
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 7, 30), 0), 1867u);
}

TEST_F(VicsLinkTime, DefaultSpeedsMarksAndNoTime) {
    const int day = Weekday();
    auto rows = Rows(288);
    for (std::size_t s = 0; s < 288; ++s) {
        rows[R2001()][s] = 0xFFFF;  // table F
        rows[R4001()][s] = 0x8005;  // table H
        rows[R4002()][s] = 0xFFFE;  // table H
    }
    datakit::writeStatistics(Folder(), year_, 3, 0, rows);
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);
    // Urban expressway 40 km/h: 2,000 x 18 / 200 = 180; general road 20 km/h: 1,000 x 18 / 100 =
    // 180. 360 s. 4002: (1,500 x 18 / 100) x 1,000 / 1,500 = 180 s.
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 0), 360u);
    EXPECT_EQ(LinkTime(1, At(year_, 3, day, 10), 1), 180u);
    // An unknown clock: table N for every VICS link, the same defaults.
    EXPECT_EQ(LinkTime(0, 0, 0), 360u);
    // The link without VICS data takes its road-class time: 800 m at 60 km/h = 48 s, at 20 km/h
    // 144 s.
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 2, 2), 48u);
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 2, 0), 144u);
    // A link whose VICS data lists no VICS link takes its road-class time: 500 m at 60 km/h.
    EXPECT_EQ(rte::trv_link_time(0, At(year_, 3, day, 10), kRouteMesh, Word(2, 3), 500, 0, 500), 30u);
    // A few metres of a link take at least a second: 5 m of 4002 at 20 km/h are 270 x 5 / 1,500 = 0.
    EXPECT_EQ(rte::trv_link_time(0, At(year_, 3, day, 10), kRouteMesh, Word(2, 1), 1000, 0, 5), 1u);
    // Parts of link 0: from 2,500 m on, 500 m of 4001: 180 x 500 / 1,000 = 90 s.
    EXPECT_EQ(rte::trv_link_time(0, At(year_, 3, day, 10), kRouteMesh, Word(2, 0), 3000, 2500, 3000), 90u);
}

TEST_F(VicsLinkTime, ShortSourcesAreNoRowsAndFallBackToDefaults) {
    const int day = Weekday();
    // Statistics of only one row: the rows of 4001 and 4002 lie beyond the file.
    std::vector<std::vector<std::uint16_t>> one(1, std::vector<std::uint16_t>(288, 10));
    datakit::writeStatistics(Folder(), year_, 3, 0, one);
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);
    // 2001 is row 0 (10 s for the whole link): 10 s; 4001 has no row: default 180 s.
    ASSERT_EQ(R2001(), 0);
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 0), 190u);
    rte::trv_time_term();

    // Row ranges cut short: the mesh has no row range, every VICS link takes its default.
    const datakit::Bytes ranges = datakit::buildRowRangeFile(index_);
    WriteBytes("stt/DJF003", datakit::Bytes(ranges.begin(), ranges.begin() + 20));
    rte::trv_time_reset();
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 0), 360u);
    rte::trv_time_term();

    // A mesh index that does not name the mesh: defaults again.
    WriteBytes("stt/DJF003", ranges);
    WriteBytes("stt/DJF001", {0x01, 0x01, 0x7});
    rte::trv_time_reset();
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);
    EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 0), 360u);
}

TEST_F(VicsLinkTime, TheShapeWritersTimesOfWholeLinksComeFromTheirVicsLinks) {
    const int day = Weekday();
    auto rows = Rows(288);
    rows[R2001()][96] = 120;
    rows[R2001()][97] = 240;
    rows[R4001()][97] = 100;
    datakit::writeStatistics(Folder(), year_, 3, 0, rows);
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0);
    rte::RteLinkInfo info;
    info.where = 0;
    info.parcel = kRouteMesh;
    info.link = 0;
    info.classBits = 2;
    // Link 0 entered at 08:04:30: 280 s as worked out above; the clock moves on by as much.
    const std::int64_t start = At(year_, 3, day, 8, 4, 30);
    rte::RteTravelClock clock{start, 0};
    std::uint32_t seconds = 0;
    ASSERT_TRUE(rte::RteShapeTravelTime(info, 3000, &seconds, &clock));
    EXPECT_EQ(seconds, 280u);
    EXPECT_EQ(clock.time, start + 280);
    // The first link of a section is driven in part: its road-class time, 3,000 m at 60 km/h.
    info.sectionStart = 1;
    ASSERT_TRUE(rte::RteShapeTravelTime(info, 3000, &seconds, &clock));
    EXPECT_EQ(seconds, 180u);
    EXPECT_EQ(clock.time, start + 280 + 180);
}

TEST_F(VicsLinkTime, TwoCalculationsInARow) {
    const int day = Weekday();
    auto rows = Rows(288);
    rows[R2001()][120] = 60;  // 10:00
    rows[R4001()][120] = 30;
    datakit::writeStatistics(Folder(), year_, 3, 0, rows);
    for (int run = 0; run < 2; ++run) {
        rte::trv_time_reset();
        ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, day, 7)), 0) << run;
        // 60 + 30 s within the 10:00 slot.
        EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 0), 90u) << run;
        rte::trv_time_term();
        // After the context is closed the clock no longer finds slot values: defaults.
        EXPECT_EQ(LinkTime(0, At(year_, 3, day, 10), 0), 360u) << run;
    }
}

}  // namespace
