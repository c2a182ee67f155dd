// What the pin tests share: a map over the sample data at Tokyo station, position texts of
// points around it, pin records, and the walks of the layer and unit orders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../../../geodata/tests/volume_fixture.h"
#include "../../src/view/map_instance.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"

namespace pintest {

using maphost::kTokyoStation;

// The position texts of an absolute point.
inline std::pair<std::string, std::string> Texts(const AbsolutePoint& p) {
    char lon[kBearingTextSize] = {}, lat[kBearingTextSize] = {};
    AbsToBearing(&p, lon, lat);
    return {lon, lat};
}

// A point dx, dy absolute units from Tokyo station.
inline AbsolutePoint Near(int dx, int dy) { return {kTokyoStation.x + dx, kTokyoStation.y + dy}; }

// A unit record at a point: no comment, the colours -1, the layer's picture.
inline PinUnitRecord Record(const AbsolutePoint& p) {
    PinUnitRecord r{};
    const auto [lon, lat] = Texts(p);
    std::strncpy(r.position.x, lon.c_str(), sizeof r.position.x - 1);
    std::strncpy(r.position.y, lat.c_str(), sizeof r.position.y - 1);
    r.penColour = -1;
    r.brushColour = -1;
    r.iconColour = -1;
    r.iconIndex = -1;
    return r;
}

// Adds a unit at a point with the defaults of Record.
inline int AddUnitTo(int id, int layer, int unit, const AbsolutePoint& p) {
    const PinUnitRecord r = Record(p);
    return OVMapAddPinUnit(id, layer, unit, &r);
}

inline std::vector<int> LayerOrder(int id) {
    std::vector<int> out;
    for (int l = OVMapFirstPinLayer(id); l != -1 && out.size() < 1000; l = OVMapNextPinLayer(id, l)) {
        out.push_back(l);
    }
    return out;
}

inline std::vector<int> UnitOrder(int id, int layer) {
    std::vector<int> out;
    for (int u = OVMapFirstPinUnit(id, layer); u != -1 && out.size() < 1000;
         u = OVMapNextPinUnit(id, layer, u)) {
        out.push_back(u);
    }
    return out;
}

// A 640 x 480 map; with Draw() it shows the sample data around Tokyo station at 1:6,200.
class PinMap : public maphost::MapFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenMap("PinHost", 640, 480)); }

    // Shows the sample data at Tokyo station and draws it.
    void Draw() {
        ASSERT_NO_FATAL_FAILURE(maphost::UseSampleAtTokyoStation(inst, dir.path()));
        ASSERT_EQ(OVMapRefresh(id), 1);
    }

    // The window point of a record's position.
    MapDot Win(const PinUnitRecord& r) {
        int x = 0, y = 0;
        EXPECT_EQ(OVMapBearingToWin(id, r.position.x, r.position.y, &x, &y), 1);
        return MapDot{x, y};
    }

    int AddUnit(int layer, int unit, const AbsolutePoint& p) { return AddUnitTo(id, layer, unit, p); }

    std::uint32_t Pixel(int x, int y) { return maphost::WindowPixel(window, x, y); }

    volfix::TempDir dir;
};

}  // namespace pintest
