// What the route tests share: a map without data at a known view, window points turned into
// positions, route result blocks written by the datakit writer through shape points placed at
// window points, route point blocks, and the pixels of the window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../src/style/palette.h"
#include "../../src/style/view_table.h"
#include "../../src/view/map_scale.h"
#include "../map_host.h"
#include "datakit/route_result.h"
#include "geodata/coords.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/route.h"

namespace routetest {

// A point of the route as a window point and the flags of its shape point.
struct WinPt {
    int x;
    int y;
    bool toll = false;
    bool lineEnd = false;
};

// A 640 x 480 map without data centred on Tokyo station.
class RouteMap : public maphost::MapFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenMap("RouteHost", 640, 480));
        ASSERT_NO_FATAL_FAILURE(ShowStep(11));
    }

    // Shows scale step `step` around the station and draws.
    void ShowStep(int step) { maphost::ShowStationAtStep(inst, id, step); }

    // The position shown at a window point (of the last redraw).
    AbsolutePoint At(int x, int y) { return maphost::PositionAt(id, x, y); }

    // The south-west corner of the third-level mesh under window point (x, y), as a base entry
    // and as a position: 45 by 30 arc-seconds, 16,384 units each way, counted from 0 degrees
    // east and the south pole (so 10,800 mesh rows lie below the equator).
    void BaseUnder(int x, int y) {
        const AbsolutePoint p = At(x, y);
        const std::int32_t col = p.x / 16384, row = p.y / 16384;
        base_ = datakit::RouteBasePoint::fromSeconds(col * 45, (row - 10800) * 30);
        baseAbs_ = AbsolutePoint{col * 16384, row * 16384};
    }

    // A shape point at a window point, its offsets from the base in steps of 4 units.
    datakit::RouteShapePoint Shape(const WinPt& w) {
        const AbsolutePoint p = At(w.x, w.y);
        datakit::RouteShapePoint s;
        const std::int32_t ox = (p.x - baseAbs_.x) / 4, oy = (p.y - baseAbs_.y) / 4;
        EXPECT_TRUE(ox >= 0 && ox <= 8191 && oy >= 0 && oy <= 8191) << w.x << "," << w.y;
        s.x = std::uint16_t(ox);
        s.y = std::uint16_t(oy);
        s.toll = w.toll;
        s.lineEnd = w.lineEnd;
        return s;
    }

    // A section through window points, on one base entry: the mesh under a window point (the
    // window's bottom left corner unless told), south-west of all the points.
    datakit::RouteSection Section(const std::vector<WinPt>& pts, int baseX = 0, int baseY = 479) {
        BaseUnder(baseX, baseY);
        datakit::RouteSection s;
        s.bases.push_back(base_);
        for (const WinPt& w : pts) s.points.push_back(Shape(w));
        for (const WinPt& w : pts) (w.toll ? s.highwayDistance : s.otherDistance) += 100;
        return s;
    }

    int SetResult(int route, const datakit::Bytes& block) {
        return OVMapSetRouteResult(id, route, reinterpret_cast<const RouteResult*>(block.data()),
                                   int(block.size()));
    }

    // Route point `index` at a window point, enabled, with its marker and a comment.
    int SetPoint(int route, int index, int x, int y, const char* comment = "", int marker = 1,
                 int commentVisible = 0) {
        RoutePointBlock b{};
        const AbsolutePoint p = At(x, y);
        AbsToBearing(&p, b.position.x, b.position.y);
        std::strncpy(b.comment, comment, sizeof b.comment - 1);
        b.enabled = 1;
        b.markerVisible = marker;
        b.commentVisible = commentVisible;
        return OVMapSetRoutePoint(id, route, index, &b);
    }

    // The pixel colour of the route lines of route k (view entries 244, 245, 246).
    std::uint32_t RouteColour(int k = 0) {
        return PaletteRgb(inst->draw.viewTable.entries[kViewRoute + k].colour);
    }

    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        maphost::WindowPixels(window, &px, &w, &h);
        EXPECT_EQ(w, 640);
        return px;
    }
    std::uint32_t Pixel(int x, int y) { return maphost::WindowPixel(window, x, y); }
    int Count(std::uint32_t colour) {
        int n = 0;
        for (std::uint32_t p : Pixels()) n += p == colour ? 1 : 0;
        return n;
    }
    // Pixels of the colour in column x from y0 to y1, and in row y from x0 to x1.
    int CountInColumn(std::uint32_t colour, int x, int y0, int y1) {
        const auto px = Pixels();
        int n = 0;
        for (int y = y0; y <= y1; ++y) n += px[std::size_t(y) * 640 + x] == colour ? 1 : 0;
        return n;
    }
    int CountInRow(std::uint32_t colour, int y, int x0, int x1) {
        const auto px = Pixels();
        int n = 0;
        for (int x = x0; x <= x1; ++x) n += px[std::size_t(y) * 640 + x] == colour ? 1 : 0;
        return n;
    }
    // The pixels of the 16 x 16 box centred on a window point.
    std::vector<std::uint32_t> Box(int cx, int cy) {
        const auto px = Pixels();
        std::vector<std::uint32_t> out;
        for (int y = cy - 8; y < cy + 8; ++y) {
            for (int x = cx - 8; x < cx + 8; ++x) out.push_back(px[std::size_t(y) * 640 + x]);
        }
        return out;
    }

    datakit::RouteBasePoint base_{};
    AbsolutePoint baseAbs_{};
};

}  // namespace routetest
