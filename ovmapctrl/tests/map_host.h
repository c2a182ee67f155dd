// What the map tests that draw share: a plain host window, a fixture with a map on one, the
// window's pixels and the sample's landmark.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../src/data/map_source.h"
#include "../src/view/map_instance.h"
#include "../src/view/map_scale.h"
#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "geodata/coords.h"
#include "ovmapctrl/map.h"
#include "platform/win.h"

namespace maphost {

// Tokyo station in the sample: point (343, 445) of level-4 mesh (5590, 7540).
inline constexpr AbsolutePoint kTokyoStation{(5590 * 512 + 343) * 64, (7540 * 512 + 445) * 64};

inline plat::LRESULT PlainHostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

// A visible window of the given client size whose class (registered here, once per process)
// leaves every message to the default handling; nullptr when it cannot be made.
inline plat::HWND OpenPlainHost(const char* className, int width, int height) {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = PlainHostProc;
    wc.lpszClassName = className;
    plat::RegisterClass(wc);  // a second registration finds the class already there
    return plat::CreateWindow(className, "", plat::WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr);
}

// The window's pixels row by row as 0x00RRGGBB (the top byte cleared); false when the window
// cannot be read.
inline bool WindowPixels(plat::HWND window, std::vector<std::uint32_t>* px, int* w, int* h) {
    const bool ok = plat::GetWindowPixels(window, px, w, h);
    for (auto& p : *px) p &= 0xFFFFFF;
    return ok;
}

// The window's pixel at a window point (0x00RRGGBB).
inline std::uint32_t WindowPixel(plat::HWND window, int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    WindowPixels(window, &px, &w, &h);
    return px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
}

// Writes the sample data set into `folder`, makes it the data source and asks the map for the
// view of Tokyo station at scale step 11 (1:6,200), road type 0; the caller draws.
inline void UseSampleAtTokyoStation(MapInstance* inst, const std::string& folder) {
    datakit::writeDataSet(datakit::sampleDataSet(), folder);
    ASSERT_EQ(DataSetSource(folder, kDataSourceImage), 1);
    inst->view.request.roadType = 0;
    inst->view.request.scaleStep = 11;
    inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(11));
    inst->view.request.centreX = kTokyoStation.x;
    inst->view.request.centreY = kTokyoStation.y;
}

// Shows scale step `step` of a map without data around Tokyo station and draws; call it under
// ASSERT_NO_FATAL_FAILURE.
inline void ShowStationAtStep(MapInstance* inst, int id, int step) {
    inst->view.request.scaleStep = step;
    inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
    inst->view.request.centreX = kTokyoStation.x;
    inst->view.request.centreY = kTokyoStation.y;
    ASSERT_EQ(OVMapRefresh(id), 1);
}

// The position shown at a window point of a map (of its last redraw).
inline AbsolutePoint PositionAt(int id, int x, int y) {
    char lon[kBearingTextSize] = {}, lat[kBearingTextSize] = {};
    EXPECT_EQ(OVMapWinToBearing(id, x, y, lon, lat), 1);
    AbsolutePoint p{};
    BearingToAbs(&p, lon, lat);
    return p;
}

// A map on a plain host window; call OpenMap under ASSERT_NO_FATAL_FAILURE from SetUp.
class MapFixture : public ::testing::Test {
protected:
    // Opens the host window and makes a map on it, which is then the current instance.
    void OpenMap(const char* className, int width, int height) {
        window = OpenPlainHost(className, width, height);
        ASSERT_NE(window, nullptr);
        id = OVMapSetWindow(window);
        ASSERT_GT(id, 0);
        inst = MapCurrentInstance();
    }

    plat::HWND window = nullptr;
    int id = 0;
    MapInstance* inst = nullptr;
};

}  // namespace maphost
