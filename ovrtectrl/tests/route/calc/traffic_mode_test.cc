// The traffic time mode of a calculation: the converter builds its tables before the search and
// the travel-time sources are opened, and the search prices links by their VICS links' travel
// times; when either cannot be had the calculation runs in mode 0. Tables and sources are gone
// after every calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <filesystem>
#include <string>

#include "../route_store_fixture.h"
#include "../travel/travel_fixture.h"
#include "calc/calculation.h"
#include "convert/icnv_table.h"
#include "convert/process_services.h"
#include "datakit/holiday_calendar.h"
#include "datakit/japan_holidays.h"
#include "datakit/route_synth.h"
#include "datakit/vics_forecast.h"
#include "datakit/vics_icnv.h"
#include "datakit/vics_mesh.h"
#include "datakit/vics_rttg.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "result/result_slot.h"
#include "route_point_text.h"
#include "vics/vics_links.h"

namespace {

class TrafficMode : public ::testing::Test {
protected:
    void SetUp() override {
        // Local times are Japan's; the process's zone is restored afterwards.
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        year_ = travelfix::ThisYear();
        for (int y = year_ - 1; y <= year_ + 1; ++y)
            datakit::writeHolidayCalendar(dir_.path(), y, datakit::japaneseHolidays(y));
        // A weekday of March.
        day_ = 9;
        while (travelfix::WeekDay(year_, 3, day_) == 0 || travelfix::WeekDay(year_, 3, day_) == 6 ||
               travelfix::IsHoliday(year_, 3, day_))
            ++day_;
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_, datakit::RouteDataForm::Volumes);
    }
    // The data set, with the conversion blocks of one VICS mesh when `icnv` is set, and the
    // route-to-VICS file that puts route link `onVics` on its VICS link (class 2, link 1).
    void Write(bool icnv, std::optional<datakit::LinkId> onVics = std::nullopt) {
        datakit::SyntheticRouteData data = data_;
        std::uint16_t metres = 300;
        if (onVics)
            for (const auto& b : data_.set.networks)
                if (b.parcel == onVics->parcel) metres = static_cast<std::uint16_t>(4 * b.links[onVics->link].length);
        if (icnv) {
            datakit::IcnvTable table;
            const std::uint16_t len10 = static_cast<std::uint16_t>((metres + 9) / 10);
            table.meshes = {datakit::IcnvMesh{kVicsMesh, {datakit::IcnvVicsLink{kVicsLink, len10, {{1, 2, len10, 0, 0xFFFF}}, {{1, 2, len10, 0, 0xFFFF}}}}, 3, true}};
            const auto blocks = datakit::icnvRouteBlocks(table);
            data.set.blocks.insert(data.set.blocks.end(), blocks.begin(), blocks.end());
        }
        datakit::writeSyntheticRouteData(data, dir_.path());
        std::filesystem::remove_all(Path("RTTG"));
        datakit::RttgTree tree;
        datakit::RttgFile f;
        f.routeMesh = 3;
        f.record.links = {std::nullopt};
        if (onVics) {
            f.routeMesh = onVics->parcel;
            f.record.links.assign(onVics->link + 1u, std::nullopt);
            datakit::RttgLinkData d;
            d.referenceMesh = kVicsMesh;
            datakit::RttgGroup g;
            g.vicsMesh = kVicsMesh;
            g.entries = {{kVicsLink, 0, 0}};
            d.groups = {g};
            f.record.links.back() = d;
        }
        tree.files = {f};
        datakit::writeRttgTree(tree, dir_.path());
    }
    // The travel-time sources' mesh index and row ranges, and with `seconds` the statistics of
    // the request's month for weekdays: the VICS link takes that long at every moment.
    void WriteSources(std::uint16_t seconds = 0) {
        const datakit::TravelIndex index = datakit::assignTravelRows({datakit::TravelLinkCounts{kVicsMesh, {0, 0, 1, 0}}});
        datakit::writeMeshIndex(dir_.path(), index);
        datakit::writeRowRanges(dir_.path(), index);
        if (seconds != 0)
            datakit::writeStatistics(dir_.path(), year_, 3, 0,
                                     std::vector<std::vector<std::uint16_t>>(index.rows, std::vector<std::uint16_t>(datakit::kStatisticsSlots, seconds)));
    }
    struct Run {
        int code = -1;
        std::uint8_t mode = 0xFF;
        std::vector<std::uint8_t> packed;
        std::array<std::uint32_t, 37> summary{};
        std::vector<datakit::LinkId> links;  // the route's base links in travel order
    };
    Run Calculate(std::uint8_t trafficMode) {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        routefix::SetRoutePoint(data_, r, 0, 300, 200);
        routefix::SetRoutePoint(data_, r, 11, 7300, 4900);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string avoid;
        rte::IntakeRequest(r, in, avoid);
        in.trafficMode = trafficMode;
        in.requestTime = travelfix::At(year_, 3, day_, 8);
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        Run run;
        run.code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
        run.mode = rte::RteTrafficMode();
        run.packed = header.packed;
        std::copy(std::begin(summary.words), std::end(summary.words), run.summary.begin());
        const auto& slot = rte::RteResultSlot(1);
        if (run.code == 0 && slot.sectionFirst[0] != 0xFFFF)
            for (std::uint16_t i = slot.sectionFirst[0]; i < slot.sectionEnd[0]; ++i)
                run.links.push_back({datakit::kKindBaseNetwork, static_cast<std::uint16_t>(slot.links.entries[i].mesh & 0x3FFF),
                                     slot.links.entries[i].link});
        return run;
    }
    // Nothing of the traffic mode outlives a calculation.
    void ExpectNothingLeft() {
        EXPECT_EQ(rte::shm_get(rte::IVCS_V2R_SHMKEY, 0), -1);
        EXPECT_EQ(rte::shm_get(rte::IVCS_R2V_SHMKEY, 0), -1);
        EXPECT_EQ(rte::vics_link_capacity(), 0u);
    }
    void TearDown() override {
        if (savedTz_) ::setenv("TZ", savedTz_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

    static constexpr std::uint16_t kVicsMesh = datakit::vicsMeshNumber(0x40, 0x20);
    static constexpr std::uint16_t kVicsLink = 4001;
    std::optional<std::string> savedTz_;
    int year_ = 0;
    int day_ = 0;
    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// The route of the traffic time mode follows the travel times of the VICS links: a link of
// the plain route whose VICS link the statistics give an hour is left for another way; without
// the converter's tables the calculation falls back to mode 0 and its route; nothing of one
// calculation carries over to the next.
TEST_F(TrafficMode, CongestedVicsLinkMovesTheRouteAndFallsBackWithoutTables) {
    Write(false);
    WriteSources();
    const Run plain = Calculate(0);
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(plain.mode, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("mesh_list.log")));  // mode 0 runs no converter
    ASSERT_GE(plain.links.size(), 5u);
    // A link in the middle of the plain route.
    const datakit::LinkId jammed = plain.links[plain.links.size() / 2];

    // No conversion blocks: the converter fails and the calculation runs in mode 0, with the
    // same route.
    const Run fallback = Calculate(2);
    EXPECT_EQ(fallback.code, 0);
    EXPECT_EQ(fallback.mode, 0);
    EXPECT_EQ(fallback.links, plain.links);
    EXPECT_EQ(fallback.packed, plain.packed);
    EXPECT_TRUE(std::filesystem::exists(Path("mesh_list.log")));  // the converter ran
    ExpectNothingLeft();

    // The jammed link lies on one VICS link, which the weekday statistics give an hour at every
    // moment; a free-flowing VICS link of the same length (a minute) keeps the route.
    Write(true, jammed);
    WriteSources(60);
    const Run free = Calculate(2);
    EXPECT_EQ(free.code, 0);
    EXPECT_EQ(free.mode, 2);
    EXPECT_NE(std::find(free.links.begin(), free.links.end(), jammed), free.links.end());
    EXPECT_EQ(datakit::readFile(Path("rte_list.log")), (datakit::Bytes{3, 0}));
    ExpectNothingLeft();

    WriteSources(3600);
    const Run jam = Calculate(2);
    EXPECT_EQ(jam.code, 0);
    EXPECT_EQ(jam.mode, 2);
    ASSERT_FALSE(jam.links.empty());
    EXPECT_EQ(std::find(jam.links.begin(), jam.links.end(), jammed), jam.links.end());
    EXPECT_EQ(jam.links.front(), plain.links.front());
    ExpectNothingLeft();

    // The same request in mode 0: the plain route, over the jammed link.
    const Run after = Calculate(0);
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(after.mode, 0);
    EXPECT_EQ(after.links, plain.links);

    // The next calculation without travel-time sources falls back again: the tables of the
    // last one do not carry over.
    std::filesystem::remove(Path("stt/DJF001"));
    const Run again = Calculate(2);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.mode, 0);
    EXPECT_EQ(again.links, plain.links);
    ExpectNothingLeft();
}

TEST_F(TrafficMode, RouteToVicsFilesMissingFallBack) {
    // The conversion blocks are there but no route-to-VICS folder: the RTTG table fails.
    Write(true);
    WriteSources();
    std::filesystem::remove_all(Path("RTTG"));
    const Run r = Calculate(2);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.mode, 0);
    ExpectNothingLeft();
}

}  // namespace
