// The view exports: argument checks and result codes, and what each changes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "geodata/coords.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "platform/win.h"

namespace {

// Holds one position in the text form the exports use, such as "E139.461429", which takes 12 bytes
// with its terminator. Both buffers start zeroed, so they read as empty strings until an export
// fills them.
struct Texts {
    char lon[16] = {};
    char lat[16] = {};
};

// Turns a pair of texts into absolute coordinates through the degree form, so that tests can
// compare places as numbers with less, greater or near. In the result x grows to the east and y to
// the north, the opposite vertical sense from window points.
AbsolutePoint Parse(const Texts& t) {
    LatLongDms d{};
    BearingParse(&d, t.lon, t.lat);
    AbsolutePoint p{};
    LatLongToAbs(&p, &d);
    return p;
}

// Opens one 640 x 480 map per test and leaves it undrawn. A test that needs a ready view calls
// Draw first; BeforeTheFirstRedraw and PrintContextNeedsTheSurfaceBitmaps leave that call out on
// purpose.
class MapViewExportsTest : public maphost::MapFixture {
protected:
    void SetUp() override {
        // A failed ASSERT inside OpenMap returns from OpenMap alone, so the wrapper is what stops
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(OpenMap("MapHost", 640, 480));
        ASSERT_EQ(id, 1);
    }
    // The first redraw: afterwards the view is ready.
    void Draw() {
        // Setting the direction is used here for the redraw it causes. Direction 0 also gives the
        // tests the starting view that their window coordinates and compass directions rely on.
        ASSERT_EQ(OVMapSetDirEx(id, 0), 1);
        ASSERT_EQ(MapTakeResult(), 0);
    }
    // Uses EXPECT because gtest's ASSERT macros can stand only in functions returning void. If the
    // export fails, the texts come back as they stand and the comparison in the test reports it.
    Texts Centre() {
        Texts t;
        EXPECT_EQ(OVMapGetCenter(id, t.lon, t.lat), 1);
        return t;
    }
};

// One row of a table test: the call, the value it must return and the code MapTakeResult must give
// straight afterwards. std::function lets rows that capture output buffers stand beside rows that
// capture nothing.
struct CodeCase {
    const char* name;
    std::function<int(int)> call;  // called with the map id
    int result;
    int code;
};

// The map is drawn first, so a refusal here comes from the id and not from a missing view. The
// rows record that exports answer an unknown id in different ways: many set kMapUnknownId, the
// form calls have a code of their own, and several return quietly with code 0. The mesh getters
// return -1, since 0 is a valid mesh setting.
TEST_F(MapViewExportsTest, UnknownMapIds) {
    Draw();
    char a[16], b[16], c[16], d[16];
    int x = 0, y = 0;
    // Rows with [&] write into the buffers above, so the table must not outlive them. When adding
    // an export, find out whether it reports a code or stays quiet, because both columns are
    // checked exactly.
    const CodeCase cases[] = {
        {"GetCenter", [&](int m) { return OVMapGetCenter(m, a, b); }, 0, kMapUnknownId},
        {"SetCenter", [](int m) { return OVMapSetCenter(m, "E139.4", "N35.4"); }, 0,
         kMapUnknownId},
        {"GetDir", [](int m) { return OVMapGetDir(m); }, 0, kMapUnknownId},
        {"SetDir", [](int m) { return OVMapSetDir(m, 1); }, 0, kMapUnknownId},
        {"GetDirEx", [](int m) { return OVMapGetDirEx(m); }, 0, kMapUnknownId},
        {"SetDirEx", [](int m) { return OVMapSetDirEx(m, 1); }, 0, kMapUnknownId},
        {"GetScale", [](int m) { return OVMapGetScale(m); }, 0, kMapUnknownId},
        {"SetScale", [](int m) { return OVMapSetScale(m, 3); }, 0, kMapUnknownId},
        {"GetScaleEx", [](int m) { return OVMapGetScaleEx(m); }, 0, kMapUnknownId},
        {"SetScaleEx", [](int m) { return OVMapSetScaleEx(m, 5000); }, 0, kMapUnknownId},
        {"GetVisible", [](int m) { return OVMapGetVisible(m); }, 0, 0},
        {"GetDirVisible", [](int m) { return OVMapGetDirVisible(m); }, 0, 0},
        {"GetScaleVisible", [](int m) { return OVMapGetScaleVisible(m); }, 0, 0},
        {"GetHomeVisible", [](int m) { return OVMapGetHomeVisible(m); }, 0, 0},
        {"GetDrawText", [](int m) { return OVMapGetDrawText(m); }, 0, 0},
        {"SetVisible", [](int m) { return OVMapSetVisible(m, 1); }, 0, kMapUnknownId},
        {"SetDirVisible", [](int m) { return OVMapSetDirVisible(m, 1); }, 0, kMapUnknownId},
        {"SetScaleVisible", [](int m) { return OVMapSetScaleVisible(m, 1); }, 0,
         kMapUnknownId},
        {"SetDrawText", [](int m) { return OVMapSetDrawText(m, 1); }, 0, kMapUnknownId},
        {"LayerAbove", [](int m) { return OVMapLayerAbove(m, 1); }, 0, kMapUnknownId},
        {"SetMeshGrid", [](int m) { return OVMapSetMeshGrid(m, 1); }, 0, kMapUnknownId},
        {"SetMeshCode", [](int m) { return OVMapSetMeshCode(m, 1); }, 0, kMapUnknownId},
        {"GetMeshGrid", [](int m) { return OVMapGetMeshGrid(m); }, -1, 0},
        {"GetMeshCode", [](int m) { return OVMapGetMeshCode(m); }, -1, 0},
        {"GetHome", [&](int m) { return OVMapGetHome(m, a, b); }, 0, 0},
        {"SetHome", [](int m) { return OVMapSetHome(m, "E139.4", "N35.4"); }, 0, kMapUnknownId},
        {"SetHomeVisible", [](int m) { return OVMapSetHomeVisible(m, 1); }, 0, kMapUnknownId},
        {"SetHomePosition", [](int m) { return OVMapSetHomePosition(m, "E139.4", "N35.4"); }, 0,
         kMapUnknownId},
        {"GetScrollWidth", [](int m) { return OVMapGetScrollWidth(m); }, 0, 0},
        {"SetScrollWidth", [](int m) { return OVMapSetScrollWidth(m, 5); }, 0, kMapUnknownId},
        {"Scroll", [](int m) { return OVMapScroll(m, 0); }, 0, kMapUnknownId},
        {"Jump", [](int m) { return OVMapJump(m, "E139.4", "N35.4", 3, 1); }, 0,
         kMapUnknownId},
        {"JumpEx", [](int m) { return OVMapJumpEx(m, "E139.4", "N35.4", 3, 1); }, 0,
         kMapUnknownId},
        {"DrawRange", [](int m) { return OVMapDrawRange(m, "E139.4", "N35.4", 900, 300, 1); },
         0, kMapUnknownId},
        {"BearingToWin", [&](int m) { return OVMapBearingToWin(m, "E139.4", "N35.4", &x, &y); },
         0, 0},
        {"WinToBearing", [&](int m) { return OVMapWinToBearing(m, 1, 1, a, b); }, 0, 0},
        {"GetViewRect", [&](int m) { return OVMapGetViewRect(m, a, b, c, d); }, 0, 0},
        {"MoveStart", [](int m) { return OVMapMoveStart(m, 1, 1); }, 0, kMapUnknownId},
        {"Move", [](int m) { return OVMapMove(m, 1, 1); }, 0, kMapUnknownId},
        {"MoveStop", [](int m) { return OVMapMoveStop(m, 1, 1); }, 0, kMapUnknownId},
        {"DirHitCheck", [](int m) { return OVMapDirHitCheck(m, 1, 1); }, 0, kMapUnknownId},
        {"ScaleHitCheck", [](int m) { return OVMapScaleHitCheck(m, 1, 1); }, 0, kMapUnknownId},
        {"DirMoveStart", [](int m) { return OVMapDirMoveStart(m, 1, 1); }, 0, kMapUnknownId},
        {"ScaleMoveStart", [](int m) { return OVMapScaleMoveStart(m, 1, 1); }, 0,
         kMapUnknownId},
        {"DirMove", [](int m) { return OVMapDirMove(m, 1, 1); }, 0, kMapUnknownId},
        {"ScaleMove", [](int m) { return OVMapScaleMove(m, 1, 1); }, 0, kMapUnknownId},
        {"DirMoveStop", [](int m) { return OVMapDirMoveStop(m, 1, 1); }, 0, kMapUnknownId},
        {"ScaleMoveStop", [](int m) { return OVMapScaleMoveStop(m, 1, 1); }, 0, kMapUnknownId},
        {"GetFormStart", [&](int m) { return OVMapGetFormStart(m, &x, &y); }, 0,
         kMapFormUnknownId},
        {"GetFormSize", [&](int m) { return OVMapGetFormSize(m, &x, &y); }, 0,
         kMapFormUnknownId},
        {"SetFormStart", [](int m) { return OVMapSetFormStart(m, 0, 0); }, 0, kMapFormUnknownId},
        {"SetFormSize", [](int m) { return OVMapSetFormSize(m, 9, 9); }, 0, kMapFormUnknownId},
        {"SetPrint", [](int m) { return OVMapSetPrint(m, 1); }, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(99), c.result) << c.name;
        // The code has to be read straight after the call it belongs to. GetVisible expects 0
        // directly after SetScaleEx has reported kMapUnknownId, so a code carried over from one
        // row to the next would fail here.
        EXPECT_EQ(MapTakeResult(), c.code) << c.name;
        EXPECT_EQ(OVMapGetSelectLayer(), id) << c.name;  // the current map stays
    }
}

// Draw is left out, so the map exists but has no finished view. Calls that need a position,
// direction or scale report kMapNotDrawn, while plain settings can already be read: the scroll
// width gives its default of 10. Scroll is refused with kMapOutsideArea instead, and MoveStart
// returns 0 without a code.
TEST_F(MapViewExportsTest, BeforeTheFirstRedraw) {
    Texts t;
    int x = 0, y = 0;
    const CodeCase cases[] = {
        {"GetCenter", [&](int m) { return OVMapGetCenter(m, t.lon, t.lat); }, 0, kMapNotDrawn},
        {"GetDir", [](int m) { return OVMapGetDir(m); }, 0, kMapNotDrawn},
        {"GetDirEx", [](int m) { return OVMapGetDirEx(m); }, 0, kMapNotDrawn},
        {"GetScale", [](int m) { return OVMapGetScale(m); }, 0, kMapNotDrawn},
        {"GetScaleEx", [](int m) { return OVMapGetScaleEx(m); }, 0, kMapNotDrawn},
        {"GetHome", [&](int m) { return OVMapGetHome(m, t.lon, t.lat); }, 0, kMapNotDrawn},
        {"BearingToWin",
         [&](int m) { return OVMapBearingToWin(m, "E139.4614", "N35.4038", &x, &y); }, 0,
         kMapNotDrawn},
        {"WinToBearing", [&](int m) { return OVMapWinToBearing(m, 1, 1, t.lon, t.lat); }, 0,
         kMapNotDrawn},
        {"GetVisible", [](int m) { return OVMapGetVisible(m); }, 0, 0},
        {"GetMeshGrid", [](int m) { return OVMapGetMeshGrid(m); }, -1, 0},
        {"MoveStart", [](int m) { return OVMapMoveStart(m, 1, 1); }, 0, 0},
        {"GetScrollWidth", [](int m) { return OVMapGetScrollWidth(m); }, 10, 0},
        {"Scroll", [](int m) { return OVMapScroll(m, 0); }, 0, kMapOutsideArea},
    };
    // The rows share one map and run in order, so none of them may bring about the first redraw;
    // the kMapNotDrawn rows after it would then fail.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(id), c.result) << c.name;
        EXPECT_EQ(MapTakeResult(), c.code) << c.name;
    }
}

// Most numbers lie one step past a limit, and AcceptedValues checks many of the limits themselves:
// directions 0 to 7 or 0 to 255, scale steps 0 to 16, scales 1000 to 12800000, scroll widths 0 to
// 999. The "Jump step" row has both a bad scale (17) and a bad direction (8) and expects
// kMapBadScale, which fixes the order of the two checks.
TEST_F(MapViewExportsTest, ArgumentRanges) {
    Draw();
    const CodeCase cases[] = {
        {"SetDir 8", [](int m) { return OVMapSetDir(m, 8); }, 0, kMapBadDirection},
        {"SetDir -1", [](int m) { return OVMapSetDir(m, -1); }, 0, kMapBadDirection},
        {"SetDirEx 256", [](int m) { return OVMapSetDirEx(m, 256); }, 0, kMapBadDirection},
        {"SetDirEx -1", [](int m) { return OVMapSetDirEx(m, -1); }, 0, kMapBadDirection},
        {"SetScale 17", [](int m) { return OVMapSetScale(m, 17); }, 0, kMapBadScale},
        {"SetScale -1", [](int m) { return OVMapSetScale(m, -1); }, 0, kMapBadScale},
        {"SetScaleEx 999", [](int m) { return OVMapSetScaleEx(m, 999); }, 0, kMapBadScale},
        {"SetScaleEx 12800001", [](int m) { return OVMapSetScaleEx(m, 12800001); }, 0,
         kMapBadScale},
        {"SetScrollWidth 1000", [](int m) { return OVMapSetScrollWidth(m, 1000); }, 0,
         kMapBadScrollWidth},
        {"SetScrollWidth -1", [](int m) { return OVMapSetScrollWidth(m, -1); }, 0,
         kMapBadScrollWidth},
        {"Scroll 8", [](int m) { return OVMapScroll(m, 8); }, 0, kMapBadDirection},
        {"SetCenter outside", [](int m) { return OVMapSetCenter(m, "E119.595999", "N35.4"); },
         0, kMapOutsideArea},
        {"SetCenter no text", [](int m) { return OVMapSetCenter(m, nullptr, "N35.4"); }, 0,
         kMapOutsideArea},
        {"Jump step", [](int m) { return OVMapJump(m, "E139.4", "N35.4", 17, 8); }, 0,
         kMapBadScale},
        {"Jump dir", [](int m) { return OVMapJump(m, "E139.4", "N35.4", 3, 8); }, 0,
         kMapBadDirection},
        {"Jump place", [](int m) { return OVMapJump(m, "E139.4", "N48.41", 3, 7); }, 0,
         kMapOutsideArea},
        {"JumpEx dir", [](int m) { return OVMapJumpEx(m, "E139.4", "N35.4", 3, 256); }, 0,
         kMapBadDirection},
        {"DrawRange range below step",
         [](int m) { return OVMapDrawRange(m, "E139.4", "N35.4", 100, 200, 1); }, 0,
         kMapBadDrawRange},
        {"DrawRange no step", [](int m) { return OVMapDrawRange(m, "E139.4", "N35.4", 0, 0, 1); },
         0, kMapBadDrawRange},
        {"DrawRange too far",
         [](int m) { return OVMapDrawRange(m, "E139.4", "N35.4", 1500001, 1000, 1); }, 0,
         kMapBadDrawRange},
        {"DrawRange outside",
         [](int m) { return OVMapDrawRange(m, "E153.0", "N35.4", 1000, 300, 1); }, 0,
         kMapBadDrawRange},
        {"SetHome outside", [](int m) { return OVMapSetHome(m, "E139.4", "N21.595999"); }, 0,
         kMapOutsideArea},
        {"SetHomePosition outside",
         [](int m) { return OVMapSetHomePosition(m, "E152.0001", "N35.4"); }, 0,
         kMapOutsideArea},
        {"SetFormStart beyond", [](int m) { return OVMapSetFormStart(m, 641, 0); }, 0,
         kMapFormNotSet},
        {"SetFormStart negative", [](int m) { return OVMapSetFormStart(m, 0, -1); }, 0,
         kMapFormNotSet},
    };
    // A copy by value, taken before the refusals and compared as one block afterwards, so a field
    // added to MapViewSettings is covered without a change here. The scroll width lives outside
    // the request and needs its own copy.
    const MapViewSettings before = MapCurrentInstance()->view.request;
    const std::int32_t scrollBefore = MapCurrentInstance()->view.scrollWidth;
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(id), c.result) << c.name;
        EXPECT_EQ(MapTakeResult(), c.code) << c.name;
    }
    // A refused request changes nothing.
    EXPECT_EQ(std::memcmp(&before, &MapCurrentInstance()->view.request, sizeof before), 0);
    EXPECT_EQ(MapCurrentInstance()->view.scrollWidth, scrollBefore);
}

// The counterpart of ArgumentRanges: values on or inside the limits are taken, and read back
// through the getters or, where no getter is used, from the instance itself.
TEST_F(MapViewExportsTest, AcceptedValues) {
    Draw();
    // The coarse and fine directions are two views of one setting, with 256 fine units to the turn
    // and 32 to each coarse step. Fine 40 lies between 32 and 64 and reads as coarse 1.
    EXPECT_EQ(OVMapSetDirEx(id, 40), 1);
    EXPECT_EQ(OVMapGetDir(id), 1);
    EXPECT_EQ(OVMapGetDirEx(id), 40);
    EXPECT_EQ(OVMapSetDirEx(id, 255), 1);
    EXPECT_EQ(OVMapSetDir(id, 7), 1);
    // Coarse 7 is stored as 7 * 32 = 224, which replaces the 255 set just before.
    EXPECT_EQ(OVMapGetDirEx(id), 224);

    // A scale set by number is kept exactly, while GetScale names a step for it: 1200 reads back
    // as 1200 and as step 15. Steps run against the numbers, with step 0 at 12800000 and step 16
    // reported for 1000.
    EXPECT_EQ(OVMapSetScaleEx(id, 1200), 1);
    EXPECT_EQ(OVMapGetScale(id), 15);
    EXPECT_EQ(OVMapGetScaleEx(id), 1200);
    EXPECT_EQ(OVMapSetScaleEx(id, 1000), 1);
    EXPECT_EQ(OVMapGetScale(id), 16);
    EXPECT_EQ(OVMapSetScale(id, 3), 1);
    // Setting a step stores that step's own scale, here 1600000 for step 3, and drops the 1000 set
    // before.
    EXPECT_EQ(OVMapGetScaleEx(id), 1600000);
    EXPECT_EQ(OVMapSetScale(id, 16), 1);
    EXPECT_EQ(OVMapSetScaleEx(id, 12800000), 1);
    EXPECT_EQ(OVMapGetScale(id), 0);

    // Both ends of the range are valid. Zero is a real setting and must not be treated as missing
    // or replaced by the default of 10.
    EXPECT_EQ(OVMapSetScrollWidth(id, 0), 1);
    EXPECT_EQ(OVMapGetScrollWidth(id), 0);
    EXPECT_EQ(OVMapSetScrollWidth(id, 999), 1);
    EXPECT_EQ(OVMapGetScrollWidth(id), 999);

    EXPECT_EQ(OVMapSetMeshGrid(id, 2), 1);
    EXPECT_EQ(OVMapGetMeshGrid(id), 2);
    EXPECT_EQ(OVMapSetMeshCode(id, 1), 1);
    EXPECT_EQ(OVMapGetMeshCode(id), 1);
    EXPECT_EQ(OVMapSetVisible(id, 0), 1);
    EXPECT_EQ(OVMapGetVisible(id), 0);
    // The flag has to reach the surface as well as the getter.
    EXPECT_EQ(MapCurrentInstance()->surface.visible, 0);
    EXPECT_EQ(OVMapSetDirVisible(id, 0), 1);
    EXPECT_EQ(OVMapGetDirVisible(id), 0);
    EXPECT_EQ(OVMapSetScaleVisible(id, 0), 1);
    EXPECT_EQ(OVMapGetScaleVisible(id), 0);
    EXPECT_EQ(OVMapSetDrawText(id, 1), 1);
    EXPECT_EQ(OVMapGetDrawText(id), 1);
    EXPECT_EQ(OVMapLayerAbove(id, 1), 1);
    EXPECT_EQ(MapCurrentInstance()->draw.layerAbove, 1);
    EXPECT_EQ(OVMapSetPrint(id, 1), 1);
    EXPECT_EQ(MapCurrentInstance()->surface.printCopy, 1);

    // The last argument switches the rings on, and the two numbers before it are the range and the
    // step, so 1000 with 300 stores a step of 300 metres.
    EXPECT_EQ(OVMapDrawRange(id, "E139.4614", "N35.4038", 1000, 300, 1), 1);
    EXPECT_EQ(MapCurrentInstance()->draw.rings.shown, 1);
    EXPECT_EQ(MapCurrentInstance()->draw.rings.stepMetres, 300);
    // With the switch at 0 the place and distances are not checked, so null texts and zeros are
    // accepted. The same zeros with the switch at 1 are refused in ArgumentRanges.
    EXPECT_EQ(OVMapDrawRange(id, nullptr, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(MapCurrentInstance()->draw.rings.shown, 0);
    EXPECT_EQ(MapTakeResult(), 0);
}

// Texts given with six decimals must come back character for character, so the conversion to the
// stored centre and back may not lose the last digit.
TEST_F(MapViewExportsTest, CentreTextsRoundTrip) {
    Draw();
    Texts t = Centre();
    EXPECT_STREQ(t.lon, "E139.461429");  // the default centre
    EXPECT_STREQ(t.lat, "N35.403845");
    EXPECT_EQ(OVMapSetCenter(id, "E135.301234", "N34.415678"), 1);
    t = Centre();
    EXPECT_STREQ(t.lon, "E135.301234");
    EXPECT_STREQ(t.lat, "N34.415678");
    // Jump sets place, scale step and direction in one call. Its direction is the coarse kind: 2
    // is read back as 2 * 32 = 64.
    EXPECT_EQ(OVMapJump(id, "E141.210000", "N43.033300", 6, 2), 1);
    t = Centre();
    EXPECT_STREQ(t.lon, "E141.210000");
    EXPECT_EQ(OVMapGetScale(id), 6);
    EXPECT_EQ(OVMapGetDirEx(id), 64);
}

TEST_F(MapViewExportsTest, HomePosition) {
    Draw();
    Texts t;
    EXPECT_EQ(OVMapGetHome(id, t.lon, t.lat), 0);
    // A map without a home is told apart from an unknown map: both return 0, but only this case
    // gives kMapNoHome, while UnknownMapIds expects code 0.
    EXPECT_EQ(MapTakeResult(), kMapNoHome);
    EXPECT_EQ(OVMapSetHome(id, "E139.441000", "N35.394500"), 1);
    ASSERT_EQ(OVMapGetHome(id, t.lon, t.lat), 1);
    EXPECT_STREQ(t.lon, "E139.441000");
    EXPECT_STREQ(t.lat, "N35.394500");
    // Setting a home also shows its mark, with no separate SetHomeVisible call.
    EXPECT_EQ(MapCurrentInstance()->draw.home.shown, 1);
    EXPECT_EQ(OVMapSetHomeVisible(id, 0), 1);
    EXPECT_EQ(OVMapGetHomeVisible(id), 0);
    EXPECT_EQ(MapCurrentInstance()->draw.home.shown, 0);
    // Unlike the SetHome check above, this one looks at the view: the call must bring the centre
    // to the given place.
    EXPECT_EQ(OVMapSetHomePosition(id, "E140.000000", "N36.000000"), 1);
    Texts c = Centre();
    EXPECT_STREQ(c.lon, "E140.000000");
    EXPECT_STREQ(c.lat, "N36.000000");
}

// Checks the scroll directions by comparing absolute centres. Direction numbers go clockwise in
// eighths of a turn from 0 at the top, so 2 is to the right.
TEST_F(MapViewExportsTest, ScrollMovesTheCentreAndARefusedScrollKeepsIt) {
    Draw();
    const AbsolutePoint start = Parse(Centre());
    ASSERT_EQ(OVMapScroll(id, 0), 1);  // up: north
    AbsolutePoint p = Parse(Centre());
    // The axis that should stay still may drift by up to 30 units, which leaves room for rounding
    // on the way through window dots and texts.
    EXPECT_NEAR(p.x, start.x, 30);
    EXPECT_GT(p.y, start.y);
    ASSERT_EQ(OVMapScroll(id, 2), 1);  // right: east
    AbsolutePoint q = Parse(Centre());
    EXPECT_GT(q.x, p.x);
    EXPECT_NEAR(q.y, p.y, 30);

    // Near the northern edge of the service area, a long scroll north is refused.
    ASSERT_EQ(OVMapJump(id, "E141.000000", "N48.395000", 5, 0), 1);
    // The widest scroll allowed makes the step north long enough to pass the edge from N48.395000;
    // ArgumentRanges shows N48.41 already outside.
    ASSERT_EQ(OVMapSetScrollWidth(id, 999), 1);
    const MapViewSettings before = MapCurrentInstance()->view.request;
    EXPECT_EQ(OVMapScroll(id, 0), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
    // The stored request is checked as well as the text from GetCenter: a refused scroll must not
    // leave its target behind for the next redraw to pick up.
    EXPECT_EQ(MapCurrentInstance()->view.request.centreX, before.centreX);
    EXPECT_EQ(MapCurrentInstance()->view.request.centreY, before.centreY);
    EXPECT_STREQ(Centre().lat, "N48.395000");
}

TEST_F(MapViewExportsTest, DraggingTheMap) {
    Draw();
    const AbsolutePoint start = Parse(Centre());
    // A drag runs as MoveStart, some Moves, then MoveStop. The moves leave the centre to MoveStop,
    // which applies the whole way from the start point.
    EXPECT_EQ(OVMapMoveStart(id, 320, 240), 1);
    EXPECT_EQ(OVMapMove(id, 300, 250), 1);
    // The same point again is not an error, so a host may pass on repeated pointer messages
    // unfiltered.
    EXPECT_EQ(OVMapMove(id, 300, 250), 1);
    EXPECT_EQ(MapCurrentInstance()->surface.dragNow.x, 300);
    // Dragged 20 dots left and 10 down: the new centre lies east and north of the old one.
    EXPECT_EQ(OVMapMoveStop(id, 300, 250), 1);
    AbsolutePoint moved = Parse(Centre());
    EXPECT_GT(moved.x, start.x);
    EXPECT_GT(moved.y, start.y);

    // A drag that would put the centre outside the service area leaves it where it was.
    ASSERT_EQ(OVMapJump(id, "E151.595000", "N35.000000", 0, 0), 1);
    // The jump used scale step 0, the coarsest one, close to the eastern edge. The drag below goes
    // 320 - 100 = 220 dots to the left, which would carry the centre east past that edge.
    const AbsolutePoint edge = Parse(Centre());
    EXPECT_EQ(OVMapMoveStart(id, 320, 240), 1);
    EXPECT_EQ(OVMapMoveStop(id, 100, 240), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
    AbsolutePoint after = Parse(Centre());
    // Exact equality is right here: both points are parsed from centre texts, and an unchanged
    // centre gives the same text twice.
    EXPECT_EQ(after.x, edge.x);
    EXPECT_EQ(after.y, edge.y);
}

// While the user drags, each new pointer position shows the image moved with it and grey where
// it left; the image itself is not redrawn.
TEST_F(MapViewExportsTest, MoveShowsTheDragPreview) {
    Draw();
    // Something to follow: a home mark in the middle of the map.
    const Texts c = Centre();
    ASSERT_EQ(OVMapSetHome(id, c.lon, c.lat), 1);
    std::vector<std::uint32_t> before;
    int w = 0, h = 0;
    ASSERT_TRUE(maphost::WindowPixels(window, &before, &w, &h));
    ASSERT_EQ(w, 640);
    // Pixels are stored row by row from the top. The lambda reads w by reference, so the later
    // WindowPixels calls must report the same width for its indexes to stay right.
    auto px = [&](const std::vector<std::uint32_t>& v, int x, int y) {
        return v[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    // The tiles are painted over the preview in their places.
    auto inTile = [](int x, int y) {
        // The first box covers the direction mark at (4, 4) together with the margin around it.
        // The second is the scale bar, which starts at 640 - 159 = 481 and 480 - 30 = 450.
        return (x < 36 && y < 36) || (x >= 481 && x <= 637 && y >= 450 && y <= 474);
    };
    // Counts the pixels that differ from a background pixel at (0, 100). On a blank window the
    // shift comparison below would pass whatever the preview did, so there must be something to
    // follow.
    int marked = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) marked += px(before, x, y) != px(before, 0, 100);
    }
    ASSERT_GT(marked, 40);  // the mark and the tiles

    ASSERT_EQ(OVMapMoveStart(id, 320, 240), 1);
    ASSERT_EQ(OVMapMove(id, 300, 250), 1);  // 20 left, 10 down
    std::vector<std::uint32_t> after;
    ASSERT_TRUE(maphost::WindowPixels(window, &after, &w, &h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (inTile(x, y)) continue;
            // The image moved 20 left and 10 down, which uncovers the 20 rightmost columns (from
            // 640 - 20 = 620) and the top 10 rows.
            if (x >= 620 || y < 10) {
                ASSERT_EQ(px(after, x, y), 0xC0C0C0u) << x << "," << y;
            } else if (!inTile(x + 20, y - 10)) {
                // Each pixel comes from 20 further right and 10 higher: the home mark's middle,
                // once at (320, 240), now shows at (300, 250). Pixels whose source lay under a
                // tile are left out, since the earlier picture holds the tile there and not the
                // map beneath it. The branch above keeps both source indexes inside the window.
                ASSERT_EQ(px(after, x, y), px(before, x + 20, y - 10)) << x << "," << y;
            }
        }
    }
    // The tiles stay as they were.
    EXPECT_EQ(px(after, 20, 20), px(before, 20, 20));
    EXPECT_EQ(px(after, 500, 460), px(before, 500, 460));
    // Ending the drag redraws the map at its new centre: the window has no grey strip left.
    ASSERT_EQ(OVMapMoveStop(id, 300, 250), 1);
    std::vector<std::uint32_t> done;
    ASSERT_TRUE(maphost::WindowPixels(window, &done, &w, &h));
    // The point (630, 200) lies in the strip that was grey during the drag, so this fails if
    // MoveStop leaves the preview standing.
    EXPECT_NE(px(done, 630, 200), 0xC0C0C0u);
    EXPECT_EQ(px(done, 630, 200), px(before, 630, 200));
}

// Window points are worked out in 64 bits: points that no surface can hold are refused with
// 1007, and a drag between far points is not wrapped into a short one.
TEST_F(MapViewExportsTest, FarWindowPointsAreRefusedNotWrapped) {
    Draw();
    const Texts c = Centre();
    Texts t;
    // The pairs put opposite extremes on the two axes, and then one extreme beside a plain 0, so
    // an overflow in either axis shows by itself.
    const int far[][2] = {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, 0}, {0, INT_MIN}};
    for (const auto& p : far) {
        EXPECT_EQ(OVMapWinToBearing(id, p[0], p[1], t.lon, t.lat), 0) << p[0] << "," << p[1];
        EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
        EXPECT_EQ(OVMapMoveStart(id, p[0], p[1]), 0);
    }
    // From far left to far right: the way is 2^32 - 1 dots, not 1.
    ASSERT_EQ(OVMapMoveStart(id, INT_MIN, 240), 0);
    // The 0 from MoveStart does not cancel the drag: the far start point is kept, and this Move
    // still measures from it. In 32 bits INT_MAX - INT_MIN would wrap to -1 and shift the image by
    // a single dot.
    EXPECT_EQ(OVMapMove(id, INT_MAX, 240), 1);
    // The middle pixel is grey only if the image has left the window entirely, which a wrapped
    // shift of one dot would not do.
    EXPECT_EQ(maphost::WindowPixel(window, 320, 240), 0xC0C0C0u);  // all moved away
    EXPECT_EQ(OVMapMoveStop(id, INT_MAX, 240), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
    Texts after = Centre();
    EXPECT_STREQ(after.lon, c.lon);
    EXPECT_STREQ(after.lat, c.lat);
    // The same check downwards to upwards: INT_MIN - INT_MAX is -(2^32 - 1), which would wrap to
    // +1, a short move that would be accepted.
    ASSERT_EQ(OVMapMoveStart(id, 0, INT_MAX), 0);
    EXPECT_EQ(OVMapMoveStop(id, 0, INT_MIN), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
    after = Centre();
    EXPECT_STREQ(after.lat, c.lat);
    // The map is still usable.
    ASSERT_EQ(OVMapWinToBearing(id, 320, 240, t.lon, t.lat), 1);
}

TEST_F(MapViewExportsTest, WindowPointsAndTexts) {
    Draw();
    Texts c = Centre();
    int x = -1, y = -1;
    // The centre stands in the middle of the window; one dot either way is allowed for rounding.
    ASSERT_EQ(OVMapBearingToWin(id, c.lon, c.lat, &x, &y), 1);
    EXPECT_NEAR(x, 320, 1);
    EXPECT_NEAR(y, 240, 1);

    Texts t;
    // The way through text must be exact to the dot, with no tolerance, so the six decimals have
    // to be finer than one dot at this scale.
    ASSERT_EQ(OVMapWinToBearing(id, 100, 50, t.lon, t.lat), 1);
    ASSERT_EQ(OVMapBearingToWin(id, t.lon, t.lat, &x, &y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    // Outside the drawn area: 1007, the results still written.
    ASSERT_EQ(OVMapWinToBearing(id, 700, 50, t.lon, t.lat), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
    // Resetting both values shows that the failing call below wrote them; otherwise the 100 and 50
    // from the round trip would still be there. A caller therefore cannot take written results as
    // a sign of success.
    x = y = -1;
    EXPECT_EQ(OVMapBearingToWin(id, t.lon, t.lat, &x, &y), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 50);
    // Too far for the surface: 1007.
    EXPECT_EQ(OVMapBearingToWin(id, "E150.0", "N45.0", &x, &y), 0);
    EXPECT_EQ(MapTakeResult(), kMapOutsideArea);

    // The view rectangle: south-west and north-east corners of the window.
    Texts sw, ne;
    // The order of the arguments is longitude and latitude of the south-west corner, then of the
    // north-east one. Comparing parsed points avoids relying on how the texts sort.
    ASSERT_EQ(OVMapGetViewRect(id, sw.lon, sw.lat, ne.lon, ne.lat), 1);
    AbsolutePoint a = Parse(sw), b = Parse(ne), m = Parse(c);
    EXPECT_LT(a.x, m.x);
    EXPECT_LT(a.y, m.y);
    EXPECT_GT(b.x, m.x);
    EXPECT_GT(b.y, m.y);
}

TEST_F(MapViewExportsTest, DrawnArea) {
    Draw();
    int x = -1, y = -1;
    ASSERT_EQ(OVMapGetFormStart(id, &x, &y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(OVMapGetFormSize(id, &x, &y), 1);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
    // A reference into the instance, so the later checks see the sizes after each rebuild without
    // fetching it again.
    const MapSurface& s = MapCurrentInstance()->surface;
    // The bitmap is larger than the window so that small moves need no rebuild: (640 + 155) & ~3 =
    // 792, rounded down to a multiple of four, and 480 + 212 = 692.
    EXPECT_EQ(s.bitmapWidth, 792);
    EXPECT_EQ(s.bitmapHeight, 692);

    EXPECT_EQ(OVMapSetFormStart(id, 0, 0), 1);
    EXPECT_EQ(OVMapSetFormStart(id, 40, 30), 1);
    ASSERT_EQ(OVMapGetFormSize(id, &x, &y), 1);
    // Moving the start to (40, 30) takes the area down to what is left of the window: 640 - 40 =
    // 600 by 480 - 30 = 450.
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 450);
    EXPECT_EQ(OVMapSetFormSize(id, 400, 300), 1);
    ASSERT_EQ(OVMapGetFormSize(id, &x, &y), 1);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // The bitmap spans the start offset as well as the area: 40 + 400 + 155 = 595, rounded down to
    // 592, and 30 + 300 + 212 = 542 high.
    EXPECT_EQ(s.bitmapWidth, (40 + 400 + 155) & ~3);
    EXPECT_EQ(s.bitmapHeight, 30 + 300 + 212);
    // The new view is made for the new area: its centre stands at the area's middle.
    Texts c = Centre();
    ASSERT_EQ(OVMapBearingToWin(id, c.lon, c.lat, &x, &y), 1);
    // Points are counted from the start of the area, not of the window, so the middle is 400 / 2 =
    // 200 and not 240.
    EXPECT_NEAR(x, 200, 1);
    EXPECT_NEAR(y, 150, 1);
}

TEST_F(MapViewExportsTest, SmallMovesOnlyShiftTheWindowOverTheSurface) {
    Draw();
    MapInstance* inst = MapCurrentInstance();
    // Copied by value, because the view it comes from is replaced further down.
    const MapDot base = inst->draw.current.windowBase;
    Texts t;
    // Converts a window point 30 dots right and 20 up into texts, so that SetCenter asks for a
    // move of a known number of dots.
    ASSERT_EQ(OVMapWinToBearing(id, 320 + 30, 240 - 20, t.lon, t.lat), 1);
    ASSERT_EQ(OVMapSetCenter(id, t.lon, t.lat), 1);
    // Same view, window moved: nothing was rebuilt.
    EXPECT_EQ(inst->draw.current.windowBase.x, base.x);
    EXPECT_NEAR(inst->draw.current.windowOffset.x, base.x + 30, 1);
    EXPECT_NEAR(inst->draw.current.windowOffset.y, base.y - 20, 1);
    // The surface must follow the new offset, since it is the place the window is shown from.
    EXPECT_EQ(inst->surface.windowOrigin.x, inst->draw.current.windowOffset.x);
    // A redraw level forces a new view around the centre.
    ASSERT_EQ(OVMapSetMeshGrid(id, 0), 1);
    // The mesh setting need not matter to the picture: setting it rebuilds the view and brings the
    // offset back to the base. This also gives the next step a clean start.
    EXPECT_EQ(inst->draw.current.windowOffset.x, inst->draw.current.windowBase.x);
    EXPECT_EQ(inst->surface.windowOrigin.x, base.x);
    // 200 dots away: a new view.
    ASSERT_EQ(OVMapWinToBearing(id, 320 + 200, 240, t.lon, t.lat), 1);
    // 200 dots cannot be taken up by shifting, as the bitmap is just 792 - 640 = 152 dots wider
    // than the window. The view is rebuilt, and the offset is the base again.
    ASSERT_EQ(OVMapSetCenter(id, t.lon, t.lat), 1);
    EXPECT_EQ(inst->draw.current.windowOffset.x, base.x);
}

TEST_F(MapViewExportsTest, Fonts) {
    // "ＭＳ Ｐゴシック" in code page 932.
    const char* face = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    // The map keeps two separate fonts, one for general text and one for addresses. The values
    // below are their defaults, and they differ in height, precision and pitch though they share a
    // face.
    plat::LogFont lf{};
    ASSERT_EQ(OVMapGetFont(id, &lf), 1);
    EXPECT_EQ(lf.height, -16);
    EXPECT_EQ(lf.width, 0);
    EXPECT_EQ(lf.weight, 400);
    EXPECT_EQ(lf.charSet, 128);
    EXPECT_EQ(lf.outPrecision, 3);
    EXPECT_EQ(lf.clipPrecision, 2);
    EXPECT_EQ(lf.quality, 1);
    EXPECT_EQ(lf.pitchAndFamily, 0x32);
    EXPECT_STREQ(lf.faceName, face);
    plat::LogFont addr{};
    ASSERT_EQ(OVMapGetAddressFont(id, &addr), 1);
    EXPECT_EQ(addr.height, -12);
    EXPECT_EQ(addr.weight, 400);
    EXPECT_EQ(addr.charSet, 128);
    EXPECT_EQ(addr.outPrecision, 0);
    EXPECT_EQ(addr.pitchAndFamily, 0);
    EXPECT_STREQ(addr.faceName, face);

    // A face that fills the whole field is kept terminated.
    lf.height = -20;
    // Fills the field to its last byte and leaves no terminator. The 31 letters read back show
    // that the export gives up the last of the 32 bytes to end the string.
    std::memset(lf.faceName, 'A', sizeof lf.faceName);
    EXPECT_EQ(OVMapSetFont(id, &lf), 1);
    plat::LogFont back{};
    ASSERT_EQ(OVMapGetFont(id, &back), 1);
    EXPECT_EQ(back.height, -20);
    EXPECT_EQ(std::string(back.faceName), std::string(31, 'A'));
    EXPECT_EQ(OVMapSetAddressFont(id, &lf), 1);
    ASSERT_EQ(OVMapGetAddressFont(id, &back), 1);
    EXPECT_EQ(back.height, -20);

    // A copy takes the fonts along.
    plat::HWND print = plat::CreateWindow("MapHost", "", 0, 0, 0, 100, 100, nullptr, nullptr);
    // The copy is a map with its own id, and reading through that id shows that it took the
    // changed height and not the default.
    const int copy = OVMapCopyWindow(print, id);
    ASSERT_EQ(OVMapGetFont(copy, &back), 1);
    EXPECT_EQ(back.height, -20);

    // As with other getters in UnknownMapIds, reading with an unknown id is quiet, while setting
    // reports kMapUnknownId.
    EXPECT_EQ(OVMapGetFont(99, &back), 0);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(OVMapSetFont(99, &lf), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
    // A null font is refused with 0 even for a known map.
    EXPECT_EQ(OVMapGetFont(id, nullptr), 0);
    EXPECT_EQ(OVMapSetFont(id, nullptr), 0);
}

TEST_F(MapViewExportsTest, PrintContextNeedsTheSurfaceBitmaps) {
    int x = -1, y = -1, w = -1, h = -1;
    // No redraw has happened yet: the context depends on the bitmaps, which exist once the map is
    // open, and not on a finished view.
    EXPECT_NE(OVMapGetDC(id, &x, &y, &w, &h), nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(OVMapGetDC(99, &x, &y, &w, &h), nullptr);
    EXPECT_EQ(MapTakeResult(), 0);
    // A resize whose bitmaps cannot be made leaves the map without them.
    EXPECT_EQ(OVMapSetFormSize(id, 40000, 100), 0);
    // After a failed resize the map is still known but has no context, so a caller must test for
    // null even with a good id.
    EXPECT_EQ(OVMapGetDC(id, &x, &y, &w, &h), nullptr);
}

// The window's pixels of the form (the whole client area here).
std::vector<std::uint32_t> Shown(plat::HWND window) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(maphost::WindowPixels(window, &px, &w, &h));
    // Drops the top byte here and in Printed, so window and print pixels are compared by colour
    // alone.
    for (auto& p : px) p &= 0xFFFFFF;
    return px;
}

// The form's area of the print context, as a saving host copies it out.
std::vector<std::uint32_t> Printed(plat::Dc* dc, int x, int y, int w, int h) {
    std::vector<std::uint32_t> px;
    // A missing context gives an empty list, so the comparison in the test fails instead of the
    // read crashing.
    if (dc == nullptr) return px;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) px.push_back(dc->Bitmap().Pixel(x + c, y + r) & 0xFFFFFF);
    return px;
}

// A save as the control does it: print copy on, redraw, copy out of the print context, print
// copy off.
std::vector<std::uint32_t> SaveMap(int id) {
    // The order matters: the copy is made by a redraw while the flag is on, so the flag comes
    // first and the refresh second. Without the refresh the context would still hold the previous
    // copy.
    EXPECT_EQ(OVMapSetPrint(id, 1), 1);
    EXPECT_EQ(OVMapRefresh(id), 1);
    int x = -1, y = -1, w = -1, h = -1;
    plat::Dc* dc = OVMapGetDC(id, &x, &y, &w, &h);
    EXPECT_NE(dc, nullptr);
    // The pixels are taken out into a list of their own, so later draws cannot change a saved
    // result.
    std::vector<std::uint32_t> px = Printed(dc, x, y, w, h);
    EXPECT_EQ(OVMapSetPrint(id, 0), 1);
    return px;
}

TEST_F(MapViewExportsTest, SavesGiveTheShownPixels) {
    Draw();
    // Before any print copy, the print context is cleared.
    int x = -1, y = -1, w = -1, h = -1;
    plat::Dc* dc = OVMapGetDC(id, &x, &y, &w, &h);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(w * h, 640 * 480);
    EXPECT_EQ(Printed(dc, x, y, w, h), std::vector<std::uint32_t>(std::size_t(w) * h, 0u));

    // Two saves in a row, with draws before and between them: each gives what the window shows.
    const std::vector<std::uint32_t> first = SaveMap(id);
    EXPECT_EQ(first, Shown(window));
    // Changes the picture between the saves, so the second one cannot pass by handing out the
    // first copy again.
    ASSERT_EQ(OVMapSetDirEx(id, 90), 1);
    const std::vector<std::uint32_t> turned = Shown(window);
    EXPECT_NE(turned, first);
    const std::vector<std::uint32_t> second = SaveMap(id);
    EXPECT_EQ(second, turned);
    EXPECT_EQ(SaveMap(id), turned);

    // With the print copy off, draws leave the last copy in the print context.
    ASSERT_EQ(OVMapSetDirEx(id, 0), 1);
    EXPECT_NE(Shown(window), turned);
    dc = OVMapGetDC(id, &x, &y, &w, &h);
    // The window now shows direction 0 while the context still holds the turned picture, so a host
    // must not take the context for the current view without a save.
    EXPECT_EQ(Printed(dc, x, y, w, h), turned);

    // A new form size: the print context has the new bitmaps' size, cleared, and the next save
    // gives the new view.
    ASSERT_EQ(OVMapSetFormSize(id, 320, 240), 1);
    // The context is fetched again because the resize makes new bitmaps; x, y, w and h are
    // refreshed by the same call.
    dc = OVMapGetDC(id, &x, &y, &w, &h);
    ASSERT_NE(dc, nullptr);
    // For the smaller form this gives 475 & ~3 = 472 by 452.
    EXPECT_EQ(dc->Bitmap().Width(), (320 + 155) & ~3);
    EXPECT_EQ(dc->Bitmap().Height(), 240 + 212);
    EXPECT_EQ(Printed(dc, x, y, w, h), std::vector<std::uint32_t>(std::size_t(w) * h, 0u));
    std::vector<std::uint32_t> small = Shown(window);
    const std::vector<std::uint32_t> saved = SaveMap(id);
    ASSERT_EQ(saved.size(), std::size_t(320) * 240);
    // The window keeps its client size; its top-left 320 x 240 is the form.
    std::vector<std::uint32_t> form;
    // Each window row is still 640 pixels long, so row r starts at r * 640 and its first 320
    // pixels belong to the form.
    for (int r = 0; r < 240; ++r)
        form.insert(form.end(), small.begin() + r * 640, small.begin() + r * 640 + 320);
    EXPECT_EQ(saved, form);
    EXPECT_EQ(MapTakeResult(), 0);
}

TEST_F(MapViewExportsTest, WidgetExportsReachTheTiles) {
    Draw();
    // The direction mark lies at (4, 4), the scale bar at (640 - 159, 480 - 30).
    EXPECT_EQ(OVMapDirHitCheck(id, 10, 10), 1);
    EXPECT_EQ(OVMapScaleHitCheck(id, 600, 460), 1);
    EXPECT_EQ(OVMapScaleHitCheck(id, 10, 10), 0);
    // A hidden widget is never hit.
    ASSERT_EQ(OVMapSetDirVisible(id, 0), 1);
    EXPECT_EQ(OVMapDirHitCheck(id, 10, 10), 0);
    ASSERT_EQ(OVMapSetDirVisible(id, 1), 1);
    // Dragging the direction mark 20 dots right and down moves it there.
    EXPECT_EQ(OVMapDirMoveStart(id, 10, 10), 1);
    // The mark keeps its distance from the pointer: from (10, 10) to (30, 30) it goes from (4, 4)
    // to (24, 24). The checks below test that corner, with column 24 inside and column 23 just
    // outside.
    EXPECT_EQ(OVMapDirMove(id, 30, 30), 1);
    EXPECT_EQ(OVMapDirMoveStop(id, 30, 30), 1);
    EXPECT_EQ(OVMapDirHitCheck(id, 24, 24), 1);
    EXPECT_EQ(OVMapDirHitCheck(id, 23, 24), 0);
    EXPECT_EQ(MapTakeResult(), 0);
}

}  // namespace
