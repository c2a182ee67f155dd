// The toll record count that the client calculation's result answers per toll body, end to end
// on the synthetic grid with toll gates: the merged records' count for a priced route, -1 for a
// body that could not price the route's toll road, 0 for a route without it, and nothing for a
// freed result.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "../calc/route_point_text.h"
#include "../route_store_fixture.h"
#include "datakit/route_blocks.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "toll/toll_blocks.h"

namespace {

class TollCount : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        spec.tolls = true;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_, datakit::RouteDataForm::Volumes);
    }
    RteCalcRequest Request(int x0, int y0, int x1, int y1, bool tolls = true) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        routefix::SetRoutePoint(data_, r, 0, x0, y0);
        routefix::SetRoutePoint(data_, r, 11, x1, y1);
        r.tollRoadUse = tolls ? 1 : 3;
        r.ferryUse = 1;
        return r;
    }
    struct Outcome {
        int code = -1;
        void* result = nullptr;
        std::uint32_t tollCount = 0;
        void* tolls = nullptr;
    };
    Outcome Calculate(RteCalcRequest r) {
        Outcome o;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo), size = 0, summary[37] = {};
        o.code = OVRteCalculationClient(&r, &no, &o.result, &size, summary, &o.tollCount, &o.tolls);
        return o;
    }
    // Whether the route's last shape point lies on the toll road.
    static bool EndsOnTheTollRoad(const void* result) {
        const int n = OVRteGetPolylineCount(result, 1);
        char lon[16] = {}, lat[16] = {};
        std::int32_t toll = 0;
        return n > 0 && OVRteGetPolylineData(result, 1, static_cast<std::uint32_t>(n - 1), lon, lat, &toll) == 1 &&
               toll != 0;
    }
    // Takes the exit entries of the highway's eastward links that end at the crossings
    // lastCrossing - 2 .. lastCrossing out of every body's gate-to-link tables: there the
    // highway has no way out.
    void NoExitsBefore(int lastCrossing) {
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const datakit::Road& road = graph_.roads[r];
            if (!road.highway) continue;
            const bool east = graph_.nodes[road.from].x < graph_.nodes[road.to].x;
            const std::uint32_t to = east ? road.to : road.from;
            bool near = false;
            for (int c = lastCrossing - 2; c <= lastCrossing; ++c)
                near = near || graph_.tollGates[static_cast<std::size_t>(c)].node == to;
            if (!near) continue;
            const datakit::LinkId id = data_.link({r, east});
            for (auto& [body, blocks] : data_.set.tollBodies)
                for (datakit::RouteBlock& b : blocks) {
                    if (b.kind != (0x50000u | rte::kTollKindGateLinks) || b.key != std::uint32_t{id.parcel} << 16)
                        continue;
                    const auto word = [&](std::size_t w) {
                        return static_cast<std::uint16_t>(b.data[2 * w] | b.data[2 * w + 1] << 8);
                    };
                    std::vector<datakit::TollGateLink> kept;
                    for (std::size_t i = 0; i < word(12); ++i) {
                        const datakit::TollGateLink e{word(14 + 4 * i), word(15 + 4 * i), word(16 + 4 * i),
                                                      word(17 + 4 * i)};
                        if (e.key != id.link || (e.flags & datakit::kGateExit) == 0) kept.push_back(e);
                    }
                    b.data = datakit::buildTollGateLinks(b.key, kept);
                }
        }
    }

    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// A goal on the highway between H6 and H7, where no link near the route's end names an exit:
// every body kind reads -1, whether its toll body has data that cannot price the route or has
// none (toll bodies 5 and 6); the route itself is calculated.
// Then, in a row, a route that does not take the highway (0 for every body), one that leaves it
// at a gate (the records' count), and the first result once freed (-1, not a result).
TEST_F(TollCount, ARouteEndingOnTheHighwayReadsUnpricedPerBody) {
    NoExitsBefore(7);
    datakit::writeSyntheticRouteData(data_, dir_.path());
    // The highway runs along y = 960 with crossing Hi at x = 320 + 640 i.
    const auto onHighway = Calculate(Request(300, 200, 320 + 640 * 6 + 320, 960));
    ASSERT_EQ(onHighway.code, 0);
    ASSERT_TRUE(EndsOnTheTollRoad(onHighway.result));
    EXPECT_EQ(onHighway.tollCount, 0u);
    EXPECT_EQ(onHighway.tolls, nullptr);
    // Body index b is body kind b + 1, whose charges are those of toll body b + 1.
    for (std::int32_t body = 0; body < 6; ++body)
        EXPECT_EQ(OVRteTollWayChargeCount(onHighway.result, body), -1) << "body " << body;

    const auto plain = Calculate(Request(300, 200, 1500, 200, false));
    ASSERT_EQ(plain.code, 0);
    for (std::int32_t body = 0; body < 6; ++body) EXPECT_EQ(OVRteTollWayChargeCount(plain.result, body), 0);

    const auto priced = Calculate(Request(300, 200, 7300, 4900));
    ASSERT_EQ(priced.code, 0);
    ASSERT_GE(priced.tollCount, 1u);
    // Toll bodies 5 and 6 have no data: their kinds are not priced, which is not "no toll".
    for (std::int32_t body = 0; body < 6; ++body)
        EXPECT_EQ(OVRteTollWayChargeCount(priced.result, body),
                  graph_.tollBodyPercent[static_cast<std::size_t>(body) + 1] != 0
                      ? static_cast<std::int32_t>(priced.tollCount)
                      : -1)
            << "body " << body;

    OVRteFreeResult(onHighway.result, onHighway.tolls);
    EXPECT_EQ(OVRteTollWayChargeCount(onHighway.result, 0), -1);
    EXPECT_EQ(OVRteTollWayChargeCount(priced.result, 0), static_cast<std::int32_t>(priced.tollCount));
    OVRteFreeResult(plain.result, plain.tolls);
    OVRteFreeResult(priced.result, priced.tolls);
}

// The data set as a data directory of block files holds the same toll bodies as the volumes
// form, and the route is priced alike: the same records, the same count per body kind. Without
// the folder BODY03 body kind 3 reads -1 and its charges 0, the other kinds as before.
TEST_F(TollCount, TheDataDirectoryPricesTheTollsAsTheVolumesDo) {
    struct Priced {
        std::uint32_t count = 0;
        std::vector<std::uint8_t> records;
        std::array<std::int32_t, 6> perKind{};
    };
    const auto price = [&](const std::string& folder) {
        RteCalcRequest r = Request(300, 200, 7300, 4900);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", folder.c_str());
        const Outcome o = Calculate(r);
        Priced p;
        EXPECT_EQ(o.code, 0);
        if (o.code != 0) return p;
        p.count = o.tollCount;
        const auto* bytes = static_cast<const std::uint8_t*>(o.tolls);
        if (bytes != nullptr) p.records.assign(bytes, bytes + 84u * o.tollCount);
        for (std::int32_t body = 0; body < 6; ++body)
            p.perKind[static_cast<std::size_t>(body)] = OVRteTollWayChargeCount(o.result, body);
        OVRteFreeResult(o.result, o.tolls);
        return p;
    };
    datakit::writeSyntheticRouteData(data_, dir_.path());
    const Priced volumes = price(dir_.path());
    ASSERT_GE(volumes.count, 1u);

    routefix::TempDir directory;
    const datakit::SyntheticRouteData blockFiles =
        datakit::buildSyntheticRouteData(graph_, datakit::RouteDataForm::Directory);
    datakit::writeSyntheticRouteData(blockFiles, directory.path());
    const Priced files = price(directory.path());
    EXPECT_EQ(files.count, volumes.count);
    EXPECT_EQ(files.records, volumes.records);
    EXPECT_EQ(files.perKind, volumes.perKind);

    std::filesystem::remove_all(std::filesystem::path(directory.path()) / "BODY03");
    const Priced without = price(directory.path());
    ASSERT_EQ(without.count, volumes.count);
    for (std::int32_t body = 0; body < 6; ++body)
        EXPECT_EQ(without.perKind[static_cast<std::size_t>(body)],
                  body == 2 ? -1 : volumes.perKind[static_cast<std::size_t>(body)])
            << "body " << body;
    for (std::uint32_t i = 0; i < without.count; ++i)
        for (std::size_t k = 0; k < 7; ++k) {
            std::uint32_t got = 0, before = 0;
            std::memcpy(&got, without.records.data() + 84 * i + 56 + 4 * k, 4);
            std::memcpy(&before, volumes.records.data() + 84 * i + 56 + 4 * k, 4);
            EXPECT_EQ(got, k == 3 ? 0u : before) << "record " << i << " body " << k;
            if (k == 3) {
                EXPECT_NE(before, 0u);
            }
        }
}

}  // namespace
