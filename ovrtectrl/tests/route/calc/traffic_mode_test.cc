// The traffic time mode of a calculation: the converter builds its tables before the search and
// the travel-time sources are opened; when either cannot be had the calculation runs in mode 0.
// Tables and sources are gone after every calculation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "../route_store_fixture.h"
#include "calculation.h"
#include "datakit/route_synth.h"
#include "datakit/vics_forecast.h"
#include "datakit/vics_icnv.h"
#include "datakit/vics_rttg.h"
#include "icnv_table.h"
#include "ovrtectrl.h"
#include "process_services.h"
#include "request_intake.h"
#include "route_point_text.h"
#include "vics_links.h"

namespace {

class TrafficMode : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_, datakit::RouteDataForm::Volumes);
    }
    // The data set, with the conversion blocks of one secondary mesh when `icnv` is set.
    void Write(bool icnv) {
        datakit::SyntheticRouteData data = data_;
        if (icnv) {
            datakit::IcnvTable table;
            table.meshes = {datakit::IcnvMesh{0x2030, {datakit::IcnvVicsLink{5, 30, {{1, 2, 30, 0, 0xFFFF}}, {{1, 2, 30, 0, 0xFFFF}}}}, 3, true}};
            const auto blocks = datakit::icnvRouteBlocks(table);
            data.set.blocks.insert(data.set.blocks.end(), blocks.begin(), blocks.end());
        }
        datakit::writeSyntheticRouteData(data, dir_.path());
        datakit::RttgTree tree;
        datakit::RttgFile f;
        f.routeMesh = 3;
        f.record.links = {std::nullopt};
        tree.files = {f};
        datakit::writeRttgTree(tree, dir_.path());
    }
    // The travel-time sources' mesh index and row ranges (the forecast and statistics are
    // optional).
    void WriteSources() {
        const datakit::TravelIndex index = datakit::assignTravelRows({datakit::TravelLinkCounts{0x2030, {0, 0, 4, 0}}});
        datakit::writeMeshIndex(dir_.path(), index);
        datakit::writeRowRanges(dir_.path(), index);
    }
    struct Run {
        int code = -1;
        std::uint8_t mode = 0xFF;
        std::vector<std::uint8_t> packed;
        std::array<std::uint32_t, 37> summary{};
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
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        Run run;
        run.code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
        run.mode = rte::RteTrafficMode();
        run.packed = header.packed;
        std::copy(std::begin(summary.words), std::end(summary.words), run.summary.begin());
        return run;
    }
    // Nothing of the traffic mode outlives a calculation.
    void ExpectNothingLeft() {
        EXPECT_EQ(rte::shm_get(rte::IVCS_V2R_SHMKEY, 0), -1);
        EXPECT_EQ(rte::shm_get(rte::IVCS_R2V_SHMKEY, 0), -1);
        EXPECT_EQ(rte::vics_link_capacity(), 0u);
    }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

TEST_F(TrafficMode, FallsBackWithoutTablesAndEntersWithThem) {
    Write(false);
    WriteSources();
    const Run plain = Calculate(0);
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(plain.mode, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("mesh_list.log")));  // mode 0 runs no converter

    // No conversion blocks: the converter fails and the calculation runs in mode 0, with the
    // same route.
    const Run fallback = Calculate(2);
    EXPECT_EQ(fallback.code, 0);
    EXPECT_EQ(fallback.mode, 0);
    EXPECT_EQ(fallback.packed, plain.packed);
    EXPECT_EQ(fallback.summary, plain.summary);
    EXPECT_TRUE(std::filesystem::exists(Path("mesh_list.log")));  // the converter ran
    ExpectNothingLeft();

    // With conversion blocks, the route-to-VICS files and the travel-time sources the
    // calculation runs in the traffic time mode; the search sees its data set as before.
    Write(true);
    const Run traffic = Calculate(2);
    EXPECT_EQ(traffic.code, 0);
    EXPECT_EQ(traffic.mode, 2);
    EXPECT_EQ(traffic.packed, plain.packed);
    EXPECT_EQ(datakit::readFile(Path("mesh_list.log")).size(), rte::kMeshListBytes);
    EXPECT_EQ(datakit::readFile(Path("rte_list.log")), (datakit::Bytes{3, 0}));
    ExpectNothingLeft();

    // The next calculation without travel-time sources falls back again: the tables of the
    // last one do not carry over.
    std::filesystem::remove(Path("stt/DJF001"));
    const Run again = Calculate(2);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.mode, 0);
    EXPECT_EQ(again.packed, plain.packed);
    ExpectNothingLeft();

    // Mode 0 after mode 2.
    const Run last = Calculate(0);
    EXPECT_EQ(last.code, 0);
    EXPECT_EQ(last.mode, 0);
    EXPECT_EQ(last.packed, plain.packed);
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
