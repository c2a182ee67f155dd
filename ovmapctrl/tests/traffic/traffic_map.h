// What the tests of the traffic overlay share: a 640 x 480 map without map data around Tokyo
// station at 1:25,000 (data level 4), every traffic section switched on, traffic blocks written by the
// datakit writer through points placed at window points and served by the loopback traffic
// server for the station's secondary mesh, and the window's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../src/style/palette.h"
#include "../../src/style/style_symbols.h"
#include "../../src/view/map_scale.h"
#include "../map_host.h"
#include "datakit/traffic_block.h"
#include "geodata/coords.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/traffic.h"
#include "traffic_fixture.h"

namespace trftest {

class TrafficMap : public TrafficFixture {
protected:
    void SetUp() override {
        TrafficFixture::SetUp();
        window = maphost::OpenPlainHost("TrafficMapHost", 640, 480);
        ASSERT_NE(window, nullptr);
        id = OVMapSetWindow(window);
        ASSERT_GT(id, 0);
        inst = MapCurrentInstance();
        ASSERT_NO_FATAL_FAILURE(ShowStep(9));
        ShowAll();
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_EQ(FetchTime(), 0);
        BaseUnder(0, 479);
    }
    void TearDown() override {
        if (id > 0) OVMapDeleteLayer(id);
        if (window) plat::DestroyWindow(window);
        TrafficFixture::TearDown();
    }

    // Shows scale step `step` around the station and draws.
    void ShowStep(int step) { maphost::ShowStationAtStep(inst, id, step); }

    // Every level on every road kind, every section.
    void ShowAll() {
        const std::uint32_t masks[4] = {15, 15, 15, 15};
        const std::int32_t on[4] = {1, 1, 1, 1};
        ASSERT_EQ(OVTrfSetJamInfo(id, masks), 1);
        ASSERT_EQ(OVTrfSetRegInfo(id, on), 1);
        ASSERT_EQ(OVTrfSetObsInfo(id, on), 1);
        ASSERT_EQ(OVTrfSetParkInfo(id, 1), 1);
        ASSERT_EQ(OVTrfSetSaPaInfo(id, 1), 1);
    }

    // The position shown at a window point (of the last redraw).
    AbsolutePoint At(int x, int y) { return maphost::PositionAt(id, x, y); }

    // The groups' base: the whole second of longitude and latitude at or south-west of a window
    // point. Its position counts a second of longitude as 1,310,720 / 3,600 units and a second
    // of latitude as 1,966,080 / 3,600 from 90 degrees south.
    void BaseUnder(int x, int y) {
        const AbsolutePoint p = At(x, y);
        const std::int64_t lonSec = std::int64_t(p.x) * 3600 / kAbsUnitsPerDegreeX;
        const std::int64_t latSec = std::int64_t(p.y) * 3600 / kAbsUnitsPerDegreeY - 90 * 3600;
        base = datakit::TrafficBase::fromSeconds(std::uint32_t(lonSec), std::uint32_t(latSec));
        baseAbs = AbsolutePoint{std::int32_t((lonSec * kAbsUnitsPerDegreeX + 1800) / 3600),
                                std::int32_t(((latSec + 90 * 3600) * kAbsUnitsPerDegreeY + 1800) / 3600)};
    }

    // A point's offsets from the base for a window point, in steps of 64 units.
    datakit::TrafficOffset Off(int x, int y) {
        const AbsolutePoint p = At(x, y);
        const std::int64_t ox = (std::int64_t(p.x) - baseAbs.x + 32) / 64;
        const std::int64_t oy = (std::int64_t(p.y) - baseAbs.y + 32) / 64;
        EXPECT_TRUE(ox >= 0 && ox <= 1023 && oy >= 0 && oy <= 1023) << x << "," << y;
        return datakit::TrafficOffset{std::uint16_t(ox), std::uint16_t(oy)};
    }
    datakit::TrafficLinePoint LinePt(int x, int y, bool mark = false) {
        const datakit::TrafficOffset o = Off(x, y);
        return datakit::TrafficLinePoint{o.x, o.y, mark};
    }

    template <class Item>
    datakit::TrafficSectionDesc<Item> OneGroup(std::vector<Item> items) {
        datakit::TrafficSectionDesc<Item> s;
        s.groups.push_back(datakit::TrafficGroup<Item>{base, std::move(items)});
        return s;
    }

    // Serves a block for the station's mesh, lets the traffic client fetch it, forgets the
    // engine's copies and draws. Gives the redraw's result.
    int ServeAndDraw(const datakit::Bytes& block) {
        Serve(kTokyoMesh, std::string(block.begin(), block.end()));
        OVTrfSrvrClearChacheData();
        EXPECT_EQ(FetchTime(), 0);
        EXPECT_EQ(Download(kTokyoMesh), 0);
        TrafficCacheMarkStale();
        return OVMapRefresh(id);
    }
    int ServeAndDraw(const datakit::TrafficBlockDesc& desc) {
        return ServeAndDraw(datakit::writeTrafficBlock(desc));
    }

    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        maphost::WindowPixels(window, &px, &w, &h);
        EXPECT_EQ(w, 640);
        return px;
    }
    std::uint32_t Pixel(int x, int y) { return maphost::WindowPixel(window, x, y); }
    // The colours of column x from y0 to y1, top first.
    std::vector<std::uint32_t> Column(int x, int y0, int y1) {
        const auto px = Pixels();
        std::vector<std::uint32_t> out;
        for (int y = y0; y <= y1; ++y) out.push_back(px[std::size_t(y) * 640 + std::size_t(x)]);
        return out;
    }
    int Count(std::uint32_t colour, int x0, int y0, int x1, int y1) {
        const auto px = Pixels();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += px[std::size_t(y) * 640 + std::size_t(x)] == colour;
        return n;
    }

    // Every set dot of every plane of the symbol, centred on the window point, shows its plane's
    // colour; the number of dots that do not.
    int SignMismatches(const SymbolRecord& s, int cx, int cy) {
        const auto px = Pixels();
        const std::uint8_t* b = s.bitmap;
        const int planes = b[0], w = b[1], h = b[2], stride = (w + 7) / 8;
        const int left = cx - w / 2, top = cy - h / 2;
        int bad = 0;
        for (int p = 0; p < planes; ++p) {
            const std::uint32_t colour = PaletteRgb(s.planes[p]);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t byte = b[3 + (p * h + y) * stride + x / 8];
                    if (!(byte & (0x80 >> (x % 8)))) continue;
                    bad += px[std::size_t(top + y) * 640 + std::size_t(left + x)] != colour;
                }
            }
        }
        return bad;
    }

    // The colour of congestion level v on road kind k, regulations on road kind k.
    std::uint32_t JamColour(int v, int k) {
        return PaletteRgb(inst->draw.viewTable.entries[329 + v + 4 * k].colour);
    }
    std::uint32_t RegColour(int k) { return PaletteRgb(inst->draw.viewTable.entries[345 + k].colour); }

    plat::HWND window = nullptr;
    int id = 0;
    MapInstance* inst = nullptr;
    datakit::TrafficBase base;
    AbsolutePoint baseAbs{};
};

}  // namespace trftest
