// A view the map cannot draw: a move, a jump or a scale step whose place has no data at any of
// its load attempts leaves the view that the window shows, and what the map reports, as they
// were drawn; the next redraws start from there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../src/view/map_result.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/style.h"
#include "../../../geodata/tests/volume_fixture.h"

namespace {

// Near Osaka: inside the service area, far from the sample's data around Tokyo station.
constexpr const char* kFarLon = "E135.3000";
constexpr const char* kFarLat = "N34.4200";

class UndrawnViewTest : public maphost::MapFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenMap("UndrawnViewHost", 400, 300));
        ASSERT_NO_FATAL_FAILURE(maphost::UseSampleAtTokyoStation(inst, dir.path()));
        ASSERT_EQ(OVMapRefresh(id), 1);
        ASSERT_EQ(MapTakeResult(), 0);
        shown = Pixels();
        centre = Centre();
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(maphost::WindowPixels(window, &px, &w, &h));
        return px;
    }
    std::string Centre() const {
        char lon[16] = {}, lat[16] = {};
        EXPECT_EQ(OVMapGetCenter(id, lon, lat), 1);
        return std::string(lon) + " " + lat;
    }
    // The map still shows and reports the view of Tokyo station at step 11.
    void ExpectTheDrawnView() {
        EXPECT_EQ(Centre(), centre);
        EXPECT_EQ(OVMapGetScale(id), 11);
        EXPECT_EQ(OVMapGetScaleEx(id), 6200);
        EXPECT_EQ(OVMapGetDirEx(id), 0);
        EXPECT_TRUE(Pixels() == shown);
    }

    volfix::TempDir dir;
    std::vector<std::uint32_t> shown;
    std::string centre;
};

TEST_F(UndrawnViewTest, AMoveThatCannotBeDrawnKeepsTheDrawnView) {
    struct Case {
        const char* name;
        int (*call)(int);
    } const cases[] = {
        {"SetCenter", [](int m) { return OVMapSetCenter(m, kFarLon, kFarLat); }},
        {"Jump", [](int m) { return OVMapJump(m, kFarLon, kFarLat, 11, 0); }},
        {"JumpEx", [](int m) { return OVMapJumpEx(m, kFarLon, kFarLat, 11, 0); }},
        {"SetHomePosition", [](int m) { return OVMapSetHomePosition(m, kFarLon, kFarLat); }},
    };
    const std::string lon = centre.substr(0, centre.find(' ')), lat = centre.substr(centre.find(' ') + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(id), 0);
        EXPECT_EQ(MapTakeResult(), kMapMeshMissing);
        ExpectTheDrawnView();
        // Asked for again, the centre shown is the view as it stands: nothing to draw, and
        // none of the failed attempts' errors.
        EXPECT_EQ(OVMapSetCenter(id, lon.c_str(), lat.c_str()), 1);
        EXPECT_EQ(MapTakeResult(), 0);
        ExpectTheDrawnView();
    }
    // A move over the drawn surface (the view came from the coarser row of a retry) reports
    // success, and so does one that draws anew.
    EXPECT_EQ(OVMapScroll(id, 2), 1);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_NE(Centre(), centre);
    EXPECT_EQ(OVMapSetCenter(id, "E139.4612", "N35.4048"), 1);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(Centre(), "E139.461200 N35.404800");
    EXPECT_TRUE(Pixels() != shown);
}

TEST_F(UndrawnViewTest, BackFromAStepWithoutDataNothingIsDrawnAndNoErrorReported) {
    // Step 7 with road map type 1 reads level-4 data, then level-3 data, of which the sample
    // has none: the third attempt gives up.
    EXPECT_EQ(OVMapSetRoadMapType(id, 1), 1);
    MapTakeResult();
    shown = Pixels();
    EXPECT_EQ(OVMapSetScale(id, 7), 0);
    EXPECT_EQ(MapTakeResult(), kMapMeshMissing);
    EXPECT_EQ(Centre(), centre);
    // The step drawn before is the view as it stands: nothing to draw, and no error.
    EXPECT_EQ(OVMapSetScale(id, 11), 1);
    EXPECT_EQ(MapTakeResult(), 0);
    ExpectTheDrawnView();
}

}  // namespace
