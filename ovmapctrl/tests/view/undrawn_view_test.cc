// A view the map cannot draw: a move, a jump or a scale step whose place has no data at any of
// its load attempts leaves the view that the window shows, and what the map reports, as they
// were drawn; the next redraws start from there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../src/view/map_instance.h"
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

// What a host sees of a map after a call: the window, the getters of the view and of the data
// kinds the credit names, and the call's answer with the code it stored.
struct Seen {
    std::vector<std::uint32_t> pixels;
    std::string centre, viewRect;
    int scale = 0, scaleEx = 0, dirEx = 0, baseKinds = 0, level5Kind = 0;
    int answer = 0, result = 0;
};

class UndrawnFollowUpTest : public UndrawnViewTest {
protected:
    // Tokyo station at step 11, north up, road map type 0, drawn anew.
    void ShowStart() {
        OVMapSetRoadMapType(id, 0);
        MapViewSettings& r = inst->view.request;
        r.centreX = maphost::kTokyoStation.x;
        r.centreY = maphost::kTokyoStation.y;
        r.scaleStep = 11;
        r.scaleDenominator = 6200;
        r.direction = 0;
        ASSERT_EQ(OVMapRefresh(id), 1);
        MapTakeResult();
    }
    Seen SeenAfter(int answer) {
        Seen s;
        s.answer = answer;
        s.result = MapTakeResult();
        s.pixels = Pixels();
        s.centre = Centre();
        s.scale = OVMapGetScale(id);
        s.scaleEx = OVMapGetScaleEx(id);
        s.dirEx = OVMapGetDirEx(id);
        char a[16] = {}, b[16] = {}, c[16] = {}, d[16] = {};
        EXPECT_EQ(OVMapGetViewRect(id, a, b, c, d), 1);
        s.viewRect = std::string(a) + " " + b + " " + c + " " + d;
        EXPECT_EQ(OVMapGetUsedDataKind(id, &s.baseKinds, &s.level5Kind), 1);
        MapTakeResult();
        return s;
    }
    static void ExpectSame(const Seen& got, const Seen& fresh) {
        EXPECT_EQ(got.answer, fresh.answer);
        EXPECT_EQ(got.result, fresh.result);
        EXPECT_TRUE(got.pixels == fresh.pixels);
        EXPECT_EQ(got.centre, fresh.centre);
        EXPECT_EQ(got.scale, fresh.scale);
        EXPECT_EQ(got.scaleEx, fresh.scaleEx);
        EXPECT_EQ(got.dirEx, fresh.dirEx);
        EXPECT_EQ(got.viewRect, fresh.viewRect);
        EXPECT_EQ(got.baseKinds, fresh.baseKinds);
        EXPECT_EQ(got.level5Kind, fresh.level5Kind);
    }
};

// After a move that cannot be drawn, a zoom, a turn, a scroll, a new road map type or a plain
// redraw acts on the view the window shows: the window, what the map reports and the answer
// are those of the same call on that view drawn fresh.
TEST_F(UndrawnFollowUpTest, AFollowUpOfAMoveThatCannotBeDrawnStartsFromTheShownView) {
    struct Call {
        const char* name;
        int (*call)(int);
    };
    const Call moves[] = {
        {"SetCenter", [](int m) { return OVMapSetCenter(m, kFarLon, kFarLat); }},
        {"Jump", [](int m) { return OVMapJump(m, kFarLon, kFarLat, 11, 2); }},
        {"JumpEx", [](int m) { return OVMapJumpEx(m, kFarLon, kFarLat, 11, 100); }},
        {"SetHomePosition", [](int m) { return OVMapSetHomePosition(m, kFarLon, kFarLat); }},
    };
    const Call followUps[] = {
        {"Refresh", [](int m) { return OVMapRefresh(m); }},
        {"SetScale 10", [](int m) { return OVMapSetScale(m, 10); }},
        {"SetScale 12", [](int m) { return OVMapSetScale(m, 12); }},
        // Level-3 data, of which the sample has none here: drawn with every mesh missing.
        {"SetScale 8", [](int m) { return OVMapSetScale(m, 8); }},
        {"SetScaleEx 4000", [](int m) { return OVMapSetScaleEx(m, 4000); }},
        {"SetDirEx 64", [](int m) { return OVMapSetDirEx(m, 64); }},
        {"SetDir 1", [](int m) { return OVMapSetDir(m, 1); }},
        {"Scroll 2", [](int m) { return OVMapScroll(m, 2); }},
        {"Scroll 2 wide", [](int m) {
             OVMapSetScrollWidth(m, 150);
             const int r = OVMapScroll(m, 2);
             OVMapSetScrollWidth(m, 10);
             return r;
         }},
        {"RoadMapType 1, Refresh", [](int m) {
             OVMapSetRoadMapType(m, 1);
             return OVMapRefresh(m);
         }},
    };
    for (const Call& f : followUps) {
        SCOPED_TRACE(f.name);
        ASSERT_NO_FATAL_FAILURE(ShowStart());
        const Seen fresh = SeenAfter(f.call(id));
        for (const Call& m : moves) {
            SCOPED_TRACE(m.name);
            ASSERT_NO_FATAL_FAILURE(ShowStart());
            const Seen start = SeenAfter(0);
            EXPECT_EQ(m.call(id), 0);
            EXPECT_EQ(MapTakeResult(), kMapMeshMissing);
            ExpectSame(SeenAfter(0), start);
            ExpectSame(SeenAfter(f.call(id)), fresh);
            // The next redraw draws the same view again.
            EXPECT_EQ(OVMapRefresh(id), fresh.scale == 8 ? 0 : 1);
            Seen again = SeenAfter(0);
            EXPECT_TRUE(again.pixels == fresh.pixels);
            EXPECT_EQ(again.centre, fresh.centre);
        }
    }
}

}  // namespace
