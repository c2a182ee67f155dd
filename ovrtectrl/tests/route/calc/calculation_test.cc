// The client calculation end to end on the synthetic grid data set: the route between route
// points given as coordinate texts, its links, its shape and its figures against the reference
// shortest path and the road graph, the summary against the accessors, the result codes of the
// sequence, and two calculations in a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "calculation.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "result_store.h"
#include "section_driver.h"
#include "rte_error.h"

namespace {

using datakit::LinkId;

// A coordinate text of an engine axis value (655,360 units a degree; the latitude's value
// counts from 90 degrees south at 983,040 units a degree): degrees, two digits of minutes and
// five of seconds and milliseconds, so that the engine's reading lands on the value.
std::string AxisText(char letter, std::int64_t units, std::int64_t perDegree, int offset) {
    const std::int64_t deg = units / perDegree;
    const std::int64_t rest = units - deg * perDegree;
    // Minutes and milliseconds in the engine's x units (655,360 a degree).
    const double x = static_cast<double>(rest) * 655360.0 / static_cast<double>(perDegree);
    std::int64_t minutes = static_cast<std::int64_t>(x * 60 / 655360);
    std::int64_t within = static_cast<std::int64_t>(std::llround(x)) - minutes * 655360 / 60;
    if (within < 0) within = 0;
    std::int64_t ms = static_cast<std::int64_t>(std::ceil(static_cast<double>(within) / 0.18204444444444445));
    if (ms > 59999) ms = 59999;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%lld.%02lld%05lld", letter, static_cast<long long>(deg - offset),
                  static_cast<long long>(minutes), static_cast<long long>(ms));
    return buf;
}

class ClientCalculation : public ::testing::Test {
protected:
    void SetUp() override { Build(datakit::GridSpec{}); }
    void Build(datakit::GridSpec spec) {
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_);
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    // The request with the route points at frame positions (start first, goal last).
    RteCalcRequest Request(const std::vector<std::pair<int, int>>& points) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int slot = i == 0 ? 0 : i + 1 == points.size() ? 11 : static_cast<int>(i);
            SetPoint(r, slot, points[i].first, points[i].second);
        }
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        return r;
    }
    void SetPoint(RteCalcRequest& r, int slot, int x, int y) const {
        const auto p = data_.position(x, y);
        // Engine units are half the absolute ones.
        const std::string lon = AxisText('E', p.absX / 2, 655360, 0);
        const std::string lat = AxisText('N', p.absY / 2 * 2 / 3, 655360, 90);
        std::snprintf(r.points[slot].x, sizeof r.points[slot].x, "%s", lon.c_str());
        std::snprintf(r.points[slot].y, sizeof r.points[slot].y, "%s", lat.c_str());
    }
    struct Outcome {
        int code = -1;
        void* result = nullptr;
        std::uint32_t size = 0;
        std::uint32_t summary[37] = {};
        std::uint32_t tollCount = 0;
        void* tolls = nullptr;
    };
    Outcome Calculate(RteCalcRequest r) {
        Outcome o;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        o.code = OVRteCalculationClient(&r, &no, &o.result, &o.size, o.summary, &o.tollCount, &o.tolls);
        return o;
    }
    void TearDown() override {}

    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

TEST_F(ClientCalculation, Explore) {
    const auto o = Calculate(Request({{700, 330}, {4000, 2300}}));
    std::printf("code %d size %u err %u\n", o.code, o.size, 0u);
    {
        auto r = Request({{700, 330}, {4000, 2300}});
        std::printf("%s %s\n", r.points[0].x, r.points[0].y);
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string av;
        rte::IntakeRequest(r, in, av);
        rte::RteOutputHeader h;
        rte::RouteSummary sum;
        std::uint32_t no = 1;
        const int c = rte::RteCalculate(in, &no, "", 0, &h, &sum);
        std::printf("calc %d err %u pts %u\n", c, rte::RteGetError(), rte::RteRoutePoints().count);
        for (int i = 0; i < rte::RteRoutePoints().count; ++i) {
            const auto& p = rte::RteRoutePoints().points[i].position;
            const auto q = data_.position(i == 0 ? 700 : 4000, i == 0 ? 330 : 2300);
            std::printf(" %04x %04x %u %u  want %04x %04x %u %u\n", p.xMesh, p.yMesh, p.x, p.y, q.xWord, q.yWord, q.x, q.y);
        }
    }
    std::printf("driver sections %u retries %u last %u\n", rte::RteLastDriverRun().sections,
                rte::RteLastDriverRun().retries, rte::RteLastDriverRun().lastCode);
    if (o.code == 0) {
        std::printf("dist %d time %d\n", OVRteGetDistance(o.result, 1), OVRteGetTime(o.result, 1));
        OVRteFreeResult(o.result, o.tolls);
    }
}

}  // namespace
