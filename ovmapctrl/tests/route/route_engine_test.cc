// Routes calculated by the route engine on the synthetic grid data set, as the route overlay
// draws them: the trailing access pieces of a section, also after a break on its last middle
// point. The points' window positions come from the route engine's own accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../../geodata/tests/volume_fixture.h"
#include "../../../ovrtectrl/tests/route/calc/route_point_text.h"
#include "../../src/data/map_source.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "route_fixture.h"

namespace {

std::uint32_t Word(const std::uint8_t* b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// A route over the grid (highway on road row 1, every road bent by its shape points) from a
// point beside the roads in the south-west to one on a local road in the north-east.
class RouteEngineDrawTest : public routetest::RouteMap {
protected:
    void SetUp() override {
        // The map shows no map data: a source an earlier test left behind goes.
        DataReleaseSource();
        ASSERT_NO_FATAL_FAILURE(RouteMap::SetUp());
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        spec.shapePoints = true;
        spec.highwayRow = 1;
        data_ = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data_, dir_.path());
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        routefix::SetRoutePoint(data_, r, 0, 700, 700);
        routefix::SetRoutePoint(data_, r, 11, 5000, 3000);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        std::uint32_t no = std::uint32_t(data_.set.routeDataNo);
        std::uint32_t summary[37] = {}, tollCount = 0;
        ASSERT_EQ(OVRteCalculationClient(&r, &no, &result_, &size_, summary, &tollCount, &tolls_), 0);
        ASSERT_NE(result_, nullptr);
        block_.assign(static_cast<const std::uint8_t*>(result_),
                      static_cast<const std::uint8_t*>(result_) + size_);
    }
    void TearDown() override {
        if (result_ != nullptr) OVRteFreeResult(result_, tolls_);
        OVMapDeleteLayer(id);
    }

    // Word w of the route's first section.
    std::uint32_t SectionWord(int w) const {
        const std::uint8_t* b = block_.data();
        const std::size_t record = Word(b, 4);
        const std::size_t section = record + 4 * std::size_t(Word(b, record + 32));
        return Word(b, section + 4 * std::size_t(w));
    }
    // The byte offset of point i of the first section's point list.
    std::size_t PointAt(std::uint32_t i) const {
        const std::uint8_t* b = block_.data();
        const std::size_t record = Word(b, 4);
        const std::size_t section = record + 4 * std::size_t(Word(b, record + 32));
        return section + 4 * std::size_t(SectionWord(9)) + 4 + 4 * std::size_t(i);
    }

    // Point i (from 0) of the route as the route engine's accessor reads it, in window dots.
    MapDot Win(std::uint32_t i) {
        char lon[16] = {}, lat[16] = {};
        std::int32_t toll = 0;
        EXPECT_EQ(OVRteGetPolylineData(result_, 1, i + 1, lon, lat, &toll), 1) << i;
        MapDot d{};
        EXPECT_EQ(OVMapBearingToWin(id, lon, lat, &d.x, &d.y), 1) << i;
        return d;
    }

    // Shows the map at a scale step centred on point i of the route and draws it.
    void ShowAround(std::uint32_t i, int step) {
        char lon[16] = {}, lat[16] = {};
        std::int32_t toll = 0;
        ASSERT_EQ(OVRteGetPolylineData(result_, 1, i + 1, lon, lat, &toll), 1);
        AbsolutePoint p{};
        BearingToAbs(&p, lon, lat);
        inst->view.request.scaleStep = step;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
        inst->view.request.centreX = p.x;
        inst->view.request.centreY = p.y;
        ASSERT_EQ(OVMapRefresh(id), 1);
    }

    int Show(const std::vector<std::uint8_t>& block) {
        const int r = OVMapGetRouteID(id);
        EXPECT_EQ(OVMapSetRouteResult(id, r, reinterpret_cast<const RouteResult*>(block.data()),
                                      int(block.size())),
                  1);
        EXPECT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
        EXPECT_EQ(OVMapRefresh(id), 1);
        return r;
    }

    // The route colour at a window point or at most one dot beside it.
    bool Drawn(const MapDot& d) {
        const std::uint32_t c = RouteColour();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (Pixel(d.x + dx, d.y + dy) == c) return true;
            }
        }
        return false;
    }
    static MapDot Mid(const MapDot& a, const MapDot& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
    // The distance in dots from point p to the straight line through a and b.
    static double OffLine(const MapDot& p, const MapDot& a, const MapDot& b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
    }

    volfix::TempDir dir_;
    datakit::SyntheticRouteData data_;
    void* result_ = nullptr;
    void* tolls_ = nullptr;
    std::uint32_t size_ = 0;
    std::vector<std::uint8_t> block_;
};

// The engine writes at least two trailing access points (word 7 holds their count minus one).
// At 1:100,000, where middle points are thinned out, they are all drawn: the line bends at the
// first one.
TEST_F(RouteEngineDrawTest, TrailingAccessPointsAreAllDrawn) {
    const auto n = std::uint32_t(OVRteGetPolylineCount(result_, 1));
    const std::uint32_t trailing = SectionWord(7) + 1;
    ASSERT_GE(trailing, 2u);
    ASSERT_GT(n, trailing + 2);
    const std::uint32_t first = n - trailing;  // the first trailing access point
    ASSERT_NO_FATAL_FAILURE(ShowAround(first, 7));
    Show(block_);
    const MapDot before = Win(first - 1), a = Win(first), b = Win(first + 1);
    // The bend is plain to see: the first trailing point lies well off the straight way from
    // the point before it to the last.
    ASSERT_GT(OffLine(a, before, b), 8.0);
    EXPECT_TRUE(Drawn(a));
    EXPECT_TRUE(Drawn(Mid(before, a)));
    EXPECT_TRUE(Drawn(Mid(a, b)));
    EXPECT_TRUE(Drawn(b));
}

// A break on the last middle point ends the middle line there; the trailing access piece still
// starts at that point, so the route reaches its goal without a gap. (The engine's block with
// the break flag moved from the last point to the last middle point.)
TEST_F(RouteEngineDrawTest, TrailingAccessStartsAtABreakOnTheLastMiddlePoint) {
    const auto n = std::uint32_t(OVRteGetPolylineCount(result_, 1));
    const std::uint32_t trailing = SectionWord(7) + 1;
    ASSERT_GE(trailing, 2u);
    ASSERT_GT(n, trailing + 2);
    const std::uint32_t lastMiddle = n - trailing - 1;
    std::vector<std::uint8_t> moved = block_;
    moved[PointAt(n - 1) + 3] &= std::uint8_t(~0x40);  // y bit 14 off the last point
    moved[PointAt(lastMiddle) + 3] |= 0x40;            // and on the last middle point
    ASSERT_NO_FATAL_FAILURE(ShowAround(lastMiddle, 9));
    Show(moved);
    const MapDot m = Win(lastMiddle), a = Win(lastMiddle + 1), b = Win(lastMiddle + 2);
    EXPECT_TRUE(Drawn(m));
    EXPECT_TRUE(Drawn(Mid(m, a)));
    EXPECT_TRUE(Drawn(a));
    EXPECT_TRUE(Drawn(Mid(a, b)));
}

}  // namespace
