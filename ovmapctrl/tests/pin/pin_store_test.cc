// The pin store through its exports: layer order moves and walks, the 256-layer table, unit
// records through set and get, the checks and their result codes, icon sizes, and the pins of a
// copied map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/view/map_result.h"
#include "pin_fixture.h"
#include "platform/text.h"

namespace {

using pintest::LayerOrder;
using pintest::Near;
using pintest::Record;
using pintest::UnitOrder;

// Exercises a map's pin layers and units by calling the exported functions and comparing three
// things: the return value, the stored result code and what a later read or walk gives back. The
// code outlives the call that stored it, and MapTakeResult hands it over and resets it to 0, so
// checks on a code first take the old one away. Several tests run a table of cases against one
// map, where rows build on the state left by earlier rows. Refused calls are followed by reads
// that show the stored data unchanged.
class PinStoreTest : public pintest::PinMap {
protected:
    void AddLayers(std::initializer_list<int> ids) {
        // A failed ASSERT in a helper leaves only the helper, not the calling test, so a test
        // would carry on with fewer layers than it asked for. The streamed number tells which
        // layer was refused.
        for (int l : ids) ASSERT_EQ(OVMapAddPinLayer(id, l, 1, "", 0), 1) << l;
    }
};

TEST_F(PinStoreTest, LayerOrderMovesAndWalks) {
    struct Step {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the map id comes in
        // as a parameter instead of being taken from the fixture.
        int (*op)(int id);
        int result;
        std::vector<int> order;
    };
    AddLayers({1, 2, 3});
    EXPECT_EQ(LayerOrder(id), (std::vector<int>{1, 2, 3}));
    // The steps are cumulative: each expected order is the result of applying the row to the order
    // above it. "3 before 1" starts from {3, 2, 1}, takes 3 out to leave {2, 1}, and puts it in
    // front of 1 for {2, 3, 1}. Bottom is the start of the walk and top is its end. Inserting or
    // reordering a row changes what the rows after it must expect.
    const Step steps[] = {
        {"1 before 3", [](int m) { return OVMapMovePinLayer(m, 1, 3); }, 1, {2, 1, 3}},
        {"3 before 2", [](int m) { return OVMapMovePinLayer(m, 3, 2); }, 1, {3, 2, 1}},
        {"3 before 1", [](int m) { return OVMapMovePinLayer(m, 3, 1); }, 1, {2, 3, 1}},
        {"before itself", [](int m) { return OVMapMovePinLayer(m, 2, 2); }, 1, {2, 3, 1}},
        {"before the next", [](int m) { return OVMapMovePinLayer(m, 2, 3); }, 1, {2, 3, 1}},
        {"1 to the bottom", [](int m) { return OVMapMovePinLayerBottom(m, 1); }, 1, {1, 2, 3}},
        {"1 to the top", [](int m) { return OVMapMovePinLayerTop(m, 1); }, 1, {2, 3, 1}},
        {"top to the top", [](int m) { return OVMapMovePinLayerTop(m, 1); }, 1, {2, 3, 1}},
        {"bottom to the bottom", [](int m) { return OVMapMovePinLayerBottom(m, 2); }, 1, {2, 3, 1}},
        {"unknown layer", [](int m) { return OVMapMovePinLayer(m, 9, 1); }, 0, {2, 3, 1}},
        {"before an unknown one", [](int m) { return OVMapMovePinLayer(m, 1, 9); }, 0, {2, 3, 1}},
        {"unknown to the top", [](int m) { return OVMapMovePinLayerTop(m, 9); }, 0, {2, 3, 1}},
    };
    for (const Step& s : steps) {
        MapTakeResult();
        EXPECT_EQ(s.op(id), s.result) << s.what;
        // Moves that change nothing, such as a layer before itself, count as successes and store
        // no code. Only an unknown layer, whether the one moved or the one named as the target,
        // gives 3001.
        EXPECT_EQ(MapTakeResult(), s.result ? 0 : 3001) << s.what;
        EXPECT_EQ(LayerOrder(id), s.order) << s.what;
    }
    // The walk ends at the last layer, also after deletions.
    EXPECT_EQ(OVMapNextPinLayer(id, 1), -1);
    // Layer 3 stands in the middle of {2, 3, 1}, so this deletion has to join its two neighbours.
    // The next one removes the last layer, after which 2 must have become the end of the walk.
    ASSERT_EQ(OVMapDelPinLayer(id, 3), 1);
    EXPECT_EQ(LayerOrder(id), (std::vector<int>{2, 1}));
    EXPECT_EQ(OVMapNextPinLayer(id, 1), -1);
    EXPECT_EQ(OVMapNextPinLayer(id, 3), -1);  // deleted
    ASSERT_EQ(OVMapDelPinLayer(id, 1), 1);
    EXPECT_EQ(OVMapNextPinLayer(id, 2), -1);
    EXPECT_EQ(OVMapGetPinLayerCount(id), 1);
    ASSERT_EQ(OVMapDelPinLayer(id, 2), 1);
    // -1 stands for "no layer" both at the end of a walk and at the start of one over an empty
    // map, so a caller's loop needs just one end test.
    EXPECT_EQ(OVMapFirstPinLayer(id), -1);
    EXPECT_EQ(OVMapDelPinLayer(id, 2), 0);
    EXPECT_EQ(MapTakeResult(), 3001);
}

TEST_F(PinStoreTest, LayerChecksAndTheirCodes) {
    struct Case {
        const char* what;
        int layer;
        int icon;
        int result;
        int code;
    };
    // Order matters here: the second row fails only because the first has already added layer 5,
    // which shows that adding never replaces. Layer number trouble gives 3001 and icon trouble
    // 3002. Layer 7 is named only in refused rows, so it must be absent from the order checked
    // after the loop.
    const Case cases[] = {
        {"layer 5", 5, 0, 1, 0},
        {"layer 5 again", 5, 1, 0, 3001},
        {"layer 0", 0, 0, 0, 3001},
        {"layer -3", -3, 0, 0, 3001},
        {"icon 7", 6, 7, 1, 0},
        {"icon 8 unregistered", 7, 8, 0, 3002},
        {"icon -1", 7, -1, 0, 3002},
    };
    for (const Case& c : cases) {
        MapTakeResult();
        EXPECT_EQ(OVMapAddPinLayer(id, c.layer, 1, "x", c.icon), c.result) << c.what;
        EXPECT_EQ(MapTakeResult(), c.code) << c.what;
    }
    EXPECT_EQ(LayerOrder(id), (std::vector<int>{5, 6}));

    // Replacing: comment, visibility and icon; a failing call changes nothing.
    const std::string name = plat::Sjis("駅");
    // These values differ from those the two refused calls below pass (visible 1, "other"), so the
    // read that follows would reveal a partial write.
    ASSERT_EQ(OVMapSetPinLayer(id, 5, 0, name.c_str(), 3), 1);
    EXPECT_EQ(OVMapSetPinLayer(id, 5, 1, "other", 8), 0);
    EXPECT_EQ(MapTakeResult(), 3002);
    EXPECT_EQ(OVMapSetPinLayer(id, 9, 1, "other", 1), 0);
    EXPECT_EQ(MapTakeResult(), 3001);
    int visible = -1, icon = -1;
    char comment[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 5, &visible, comment, &icon), 1);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(std::string(comment), name);
    EXPECT_EQ(icon, 3);
    EXPECT_EQ(OVMapGetPinLayer(id, 9, &visible, comment, &icon), 0);
    EXPECT_EQ(MapTakeResult(), 3001);

    // A comment of 300 bytes keeps 255, and a double-byte character is not cut.
    std::string longComment = std::string(254, 'a') + name + "zz";
    ASSERT_EQ(OVMapSetPinLayer(id, 6, 1, longComment.c_str(), 0), 1);
    ASSERT_EQ(OVMapGetPinLayer(id, 6, &visible, comment, &icon), 1);
    // The input is 254 + 2 + 2 = 258 bytes. Position 255 would hold just the first half of the
    // double-byte character, so the whole character is dropped and 254 bytes remain, one fewer
    // than the limit.
    EXPECT_EQ(std::string(comment), std::string(254, 'a'));

    // An unknown map stores nothing.
    MapTakeResult();
    // With no such map, the layer count and the enabled flag come back as 0, while the first
    // layer, the unit count and the icon count come back as -1. None of these calls stores a code,
    // so the return value is all a caller has to go by.
    EXPECT_EQ(OVMapAddPinLayer(id + 100, 1, 1, "", 0), 0);
    EXPECT_EQ(OVMapGetPinLayerCount(id + 100), 0);
    EXPECT_EQ(OVMapFirstPinLayer(id + 100), -1);
    EXPECT_EQ(OVMapGetPinUnitCount(id + 100, 5), -1);
    EXPECT_EQ(OVMapGetIconCount(id + 100), -1);
    EXPECT_EQ(OVMapGetPinEnabled(id + 100), 0);
    EXPECT_EQ(MapTakeResult(), 0);
}

TEST_F(PinStoreTest, TableHoldsTwoHundredFiftySixLayers) {
    for (int l = 1; l <= 256; ++l) ASSERT_EQ(OVMapAddPinLayer(id, l, 1, "", 0), 1) << l;
    MapTakeResult();
    // The number 257 is new and valid, so it is the full table that refuses it. The code is the
    // same 3001 as for a duplicate or unknown layer.
    EXPECT_EQ(OVMapAddPinLayer(id, 257, 1, "", 0), 0);
    EXPECT_EQ(MapTakeResult(), 3001);
    EXPECT_EQ(OVMapGetPinLayerCount(id), 256);
    const std::vector<int> order = LayerOrder(id);
    ASSERT_EQ(order.size(), 256u);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 256);
    // The last layer takes units as any other; with one gone another fits.
    ASSERT_EQ(AddUnit(256, 1, Near(0, 0)), 1);
    // Deleting 100 makes room for one more. The new layer goes to the top of the order, not to the
    // place 100 had, and the unit in layer 256 is still counted afterwards.
    ASSERT_EQ(OVMapDelPinLayer(id, 100), 1);
    ASSERT_EQ(OVMapAddPinLayer(id, 257, 1, "", 0), 1);
    EXPECT_EQ(LayerOrder(id).back(), 257);
    EXPECT_EQ(OVMapGetPinUnitCount(id, 256), 1);
}

TEST_F(PinStoreTest, RecordsRoundTripThroughSetAndGet) {
    AddLayers({1});
    PinUnitRecord a = Record(Near(1000, -2000));
    a.commentX = -12;
    a.commentY = 40;
    a.commentVisible = 1;
    std::strcpy(a.comment, plat::Sjis("東京駅 丸の内口").c_str());
    a.iconColour = 0x00123456;
    a.iconIndex = 5;
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 7, &a), 1);
    PinUnitRecord got{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 7, &got), 1);
    // The position comes back at the hundredth of a second; -1 colours as black and white.
    EXPECT_STREQ(got.position.x, a.position.x);
    EXPECT_STREQ(got.position.y, a.position.y);
    EXPECT_EQ(got.commentX, -12);
    EXPECT_EQ(got.commentY, 40);
    EXPECT_EQ(got.penColour, 0);
    EXPECT_EQ(got.brushColour, 0x00FFFFFF);
    EXPECT_EQ(got.commentVisible, 1);
    EXPECT_STREQ(got.comment, a.comment);
    EXPECT_EQ(got.iconColour, 0x00123456);
    EXPECT_EQ(got.iconIndex, 5);

    // Replacing sets every field; the icon size stays.
    ASSERT_EQ(OVMapSetPinUnitIconSize(id, 1, 7, 20, 30), 1);
    // A fresh record, so fields left alone here carry defaults. That is how the checks below can
    // tell that the old comment offset of -12 and the visible flag were overwritten, not merged.
    PinUnitRecord b = Record(Near(-500, 700));
    b.penColour = 0x000000FF;
    b.brushColour = 0x0000FF00;
    b.iconColour = -1;
    b.iconIndex = -1;
    std::memset(b.comment, 'q', sizeof b.comment);  // no terminator: 255 bytes kept
    ASSERT_EQ(OVMapSetPinUnit(id, 1, 7, &b), 1);
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 7, &got), 1);
    EXPECT_STREQ(got.position.x, b.position.x);
    EXPECT_STREQ(got.position.y, b.position.y);
    EXPECT_EQ(got.commentX, 0);
    EXPECT_EQ(got.commentVisible, 0);
    EXPECT_EQ(got.penColour, 0x000000FF);
    EXPECT_EQ(got.brushColour, 0x0000FF00);
    EXPECT_EQ(std::string(got.comment), std::string(255, 'q'));
    // For the icon, -1 is kept as it is in both colour and index, unlike the pen and brush
    // colours, which come back as real colours when -1 is given.
    EXPECT_EQ(got.iconColour, -1);
    EXPECT_EQ(got.iconIndex, -1);
    int w = 0, h = 0;
    ASSERT_EQ(OVMapGetPinUnitIconSize(id, 1, 7, &w, &h), 1);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 30);

    // The single settings.
    int flag = -1, x = 0, y = 0;
    // The replacement above left the comment hidden, so the 1 read back can only come from this
    // setter. The getters return success and hand the value out through the pointer; the two must
    // not be confused.
    ASSERT_EQ(OVMapSetPinUnitCommentVisible(id, 1, 7, 1), 1);
    ASSERT_EQ(OVMapGetPinUnitCommentVisible(id, 1, 7, &flag), 1);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(OVMapSetPinUnitCommentPoint(id, 1, 7, 5, -6), 1);
    ASSERT_EQ(OVMapGetPinUnitCommentPoint(id, 1, 7, &x, &y), 1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, -6);
    ASSERT_EQ(OVMapSetPinUnitSelect(id, 1, 7, 1), 1);
    ASSERT_EQ(OVMapGetPinUnitSelect(id, 1, 7, &flag), 1);
    EXPECT_EQ(flag, 1);
    // Missing units: the getters give 0 without a code.
    MapTakeResult();
    EXPECT_EQ(OVMapGetPinUnitCommentVisible(id, 1, 8, &flag), 0);
    EXPECT_EQ(OVMapGetPinUnitSelect(id, 2, 7, &flag), 0);
    EXPECT_EQ(OVMapGetPinLayerCheckEnabled(id, 2, &flag), 0);
    EXPECT_EQ(MapTakeResult(), 0);

    // The font.
    plat::LogFont font{};
    // This test has set no font so far, so these are the values the map supplies by itself. The
    // change below starts from this filled structure and alters only the height.
    ASSERT_EQ(OVMapGetPinFont(id, &font), 1);
    EXPECT_EQ(font.height, -16);
    EXPECT_EQ(font.weight, 400);
    EXPECT_EQ(font.charSet, 128);
    EXPECT_EQ(font.pitchAndFamily, 0x32);
    EXPECT_EQ(std::string(font.faceName), plat::Sjis("ＭＳ Ｐゴシック"));
    font.height = -20;
    ASSERT_EQ(OVMapSetPinFont(id, &font), 1);
    plat::LogFont again{};
    ASSERT_EQ(OVMapGetPinFont(id, &again), 1);
    EXPECT_EQ(again.height, -20);
}

TEST_F(PinStoreTest, UnitChecksAndTheirCodes) {
    AddLayers({1});
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    struct Case {
        const char* what;
        int layer;
        int unit;
        PinUnitRecord record;
        int code;
    };
    // Starts from an acceptable record and spoils one field, so the code that comes back belongs
    // to that field alone.
    auto with = [](auto change) {
        PinUnitRecord r = Record(Near(100, 100));
        change(r);
        return r;
    };
    // Only the longitude is moved away; the latitude stays at Tokyo station's, so the refusal with
    // 1007 is due to x.
    AbsolutePoint east100{100 * kAbsUnitsPerDegreeX, maphost::kTokyoStation.y};
    // Rows 0, 3 and 8 are used again by index further down, so new rows belong at the end. The
    // colour values sit just outside the accepted range: 0x01000000 is one above 0x00FFFFFF, and
    // -2 is one below the permitted -1. A unit may have icon -1, which a layer may not.
    const Case cases[] = {
        {"no layer", 2, 5, Record(Near(0, 0)), 3001},
        {"unit 0", 1, 0, Record(Near(0, 0)), 3003},
        {"unit 1 again", 1, 1, Record(Near(0, 0)), 3003},
        {"pen 0x01000000", 1, 5, with([](PinUnitRecord& r) { r.penColour = 0x01000000; }), 3004},
        {"brush -2", 1, 5, with([](PinUnitRecord& r) { r.brushColour = -2; }), 3004},
        {"icon colour", 1, 5, with([](PinUnitRecord& r) { r.iconColour = 0x7F000000; }), 3004},
        {"icon 8", 1, 5, with([](PinUnitRecord& r) { r.iconIndex = 8; }), 3002},
        {"icon -2", 1, 5, with([](PinUnitRecord& r) { r.iconIndex = -2; }), 3002},
        {"100 degrees east", 1, 5, Record(east100), 1007},
    };
    for (const Case& c : cases) {
        MapTakeResult();
        EXPECT_EQ(OVMapAddPinUnit(id, c.layer, c.unit, &c.record), 0) << c.what;
        EXPECT_EQ(MapTakeResult(), c.code) << c.what;
        EXPECT_EQ(OVMapGetPinUnitCount(id, 1), 1) << c.what;
    }
    // Replacing checks the same and changes nothing when it fails.
    PinUnitRecord before{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 1, &before), 1);
    EXPECT_EQ(OVMapSetPinUnit(id, 1, 1, &cases[3].record), 0);
    EXPECT_EQ(MapTakeResult(), 3004);
    EXPECT_EQ(OVMapSetPinUnit(id, 1, 1, &cases[8].record), 0);
    EXPECT_EQ(MapTakeResult(), 1007);
    // The record of row 0 is itself valid, since that row failed on its layer. Here the missing
    // unit 2 is therefore the only reason for refusal, and replacing does not create it.
    EXPECT_EQ(OVMapSetPinUnit(id, 1, 2, &cases[0].record), 0);
    EXPECT_EQ(MapTakeResult(), 3003);
    PinUnitRecord after{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 1, &after), 1);
    // Compares the whole structure, including comment bytes after the terminator. Both records
    // start zeroed, so bytes the getter leaves alone do not cause a difference.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(OVMapGetPinUnit(id, 1, 2, &after), 0);
    EXPECT_EQ(MapTakeResult(), 3003);
    EXPECT_EQ(OVMapDelPinUnit(id, 1, 2), 0);
    EXPECT_EQ(MapTakeResult(), 3003);
    EXPECT_EQ(OVMapDelPinUnit(id, 3, 1), 0);
    EXPECT_EQ(MapTakeResult(), 3001);
}

// The unit and layer setters say what was missing; the matching getters report it by 0 alone.
// The code a setter stores is its own, not one left by an earlier call.
TEST_F(PinStoreTest, SettersOfAMissingLayerOrUnitStoreTheirCode) {
    AddLayers({1});
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    struct Case {
        const char* what;
        int (*set)(int id, int layer, int unit);
        int (*get)(int id, int layer, int unit);
        // False for a setting that belongs to the layer and ignores the unit argument. Such a
        // setter would succeed on layer 1 with a missing unit, so the missing-unit target is left
        // out for it.
        bool perUnit;
    };
    const Case cases[] = {
        {"comment visible", [](int m, int l, int u) { return OVMapSetPinUnitCommentVisible(m, l, u, 1); },
         [](int m, int l, int u) { int f = 0; return OVMapGetPinUnitCommentVisible(m, l, u, &f); }, true},
        {"comment point", [](int m, int l, int u) { return OVMapSetPinUnitCommentPoint(m, l, u, 5, 6); },
         [](int m, int l, int u) { int x = 0, y = 0; return OVMapGetPinUnitCommentPoint(m, l, u, &x, &y); },
         true},
        {"select", [](int m, int l, int u) { return OVMapSetPinUnitSelect(m, l, u, 1); },
         [](int m, int l, int u) { int f = 0; return OVMapGetPinUnitSelect(m, l, u, &f); }, true},
        {"layer check", [](int m, int l, int) { return OVMapSetPinLayerCheckEnabled(m, l, 0); },
         [](int m, int l, int) { int f = 0; return OVMapGetPinLayerCheckEnabled(m, l, &f); }, false},
    };
    const PinUnitRecord badColour = [] {
        PinUnitRecord r = Record(Near(0, 0));
        r.penColour = 0x01000000;
        return r;
    }();
    for (const Case& c : cases) {
        struct Target {
            int layer, unit, code;
        };
        std::vector<Target> targets = {{2, 1, 3001}};
        if (c.perUnit) targets.push_back({1, 2, 3003});
        for (const Target& t : targets) {
            // An earlier failure leaves 3004 behind.
            ASSERT_EQ(OVMapAddPinUnit(id, 1, 9, &badColour), 0);
            // The setter must replace the 3004 left by the refused add. If it returned 0 without
            // storing anything, the next check would still see 3004.
            EXPECT_EQ(c.set(id, t.layer, t.unit), 0) << c.what;
            EXPECT_EQ(OVMapGetResult(), t.code) << c.what << " " << t.layer << "/" << t.unit;
            MapTakeResult();
            EXPECT_EQ(c.get(id, t.layer, t.unit), 0) << c.what;
            EXPECT_EQ(MapTakeResult(), 0) << c.what;
        }
        // An unknown map: 0 and no code.
        EXPECT_EQ(c.set(id + 100, 1, 1), 0) << c.what;
        // The code was already back at 0 after the last target, so a 0 here means the call on the
        // unknown map stored nothing.
        EXPECT_EQ(MapTakeResult(), 0) << c.what;
        // The unit and the layer that are there take the setting.
        EXPECT_EQ(c.set(id, 1, 1), 1) << c.what;
        EXPECT_EQ(c.get(id, 1, 1), 1) << c.what;
        EXPECT_EQ(MapTakeResult(), 0) << c.what;
    }
    int x = 0, y = 0, f = 0;
    ASSERT_EQ(OVMapGetPinUnitCommentPoint(id, 1, 1, &x, &y), 1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    ASSERT_EQ(OVMapGetPinLayerCheckEnabled(id, 1, &f), 1);
    EXPECT_EQ(f, 0);
}

TEST_F(PinStoreTest, UnitsWalkInDrawingOrderAndSurviveTheirNeighboursDeletion) {
    AddLayers({1});
    // The numbers are added out of numeric order, so the expected walk shows that drawing order is
    // order of adding and not sorted by number.
    for (int u : {3, 23, 43, 4, 1}) {
        ASSERT_EQ(AddUnit(1, u, Near(u, u)), 1);
    }
    EXPECT_EQ(UnitOrder(id, 1), (std::vector<int>{3, 23, 43, 4, 1}));
    // Removes the first unit of the walk; 23 and 43 must still be found by number. Deleting 4 then
    // takes one from the middle, leaving {23, 43, 1}.
    ASSERT_EQ(OVMapDelPinUnit(id, 1, 3), 1);
    PinUnitRecord r{};
    EXPECT_EQ(OVMapGetPinUnit(id, 1, 23, &r), 1);
    EXPECT_EQ(OVMapGetPinUnit(id, 1, 43, &r), 1);
    ASSERT_EQ(OVMapDelPinUnit(id, 1, 4), 1);
    EXPECT_EQ(UnitOrder(id, 1), (std::vector<int>{23, 43, 1}));
    EXPECT_EQ(OVMapNextPinUnit(id, 1, 1), -1);
    EXPECT_EQ(OVMapNextPinUnit(id, 1, 4), -1);
    EXPECT_EQ(OVMapGetPinUnitCount(id, 1), 3);
    EXPECT_EQ(OVMapGetPinUnitCount(id, 2), -1);
    // Re-added, a unit goes to the end.
    ASSERT_EQ(AddUnit(1, 3, Near(0, 0)), 1);
    EXPECT_EQ(UnitOrder(id, 1), (std::vector<int>{23, 43, 1, 3}));
}

TEST_F(PinStoreTest, LayerIconSizeReachesItsUnitsNowAndLater) {
    AddLayers({1, 2});
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    ASSERT_EQ(AddUnit(2, 1, Near(0, 0)), 1);
    int w = 0, h = 0;
    ASSERT_EQ(OVMapGetPinLayerIconSize(id, 1, &w, &h), 1);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // Unit 1 already exists and unit 2 is added afterwards; both must report 24 x 24. The unit in
    // layer 2 keeps 16, so the size does not spread to other layers.
    ASSERT_EQ(OVMapSetPinLayerIconSize(id, 1, 24, 24), 1);
    ASSERT_EQ(AddUnit(1, 2, Near(0, 0)), 1);
    for (int u : {1, 2}) {
        ASSERT_EQ(OVMapGetPinUnitIconSize(id, 1, u, &w, &h), 1);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 24);
    }
    ASSERT_EQ(OVMapGetPinUnitIconSize(id, 2, 1, &w, &h), 1);
    EXPECT_EQ(w, 16);
    MapTakeResult();
    EXPECT_EQ(OVMapSetPinLayerIconSize(id, 3, 1, 1), 0);
    EXPECT_EQ(MapTakeResult(), 3001);
    // Unlike the getters for the comment and selection flags, this one stores a code when the unit
    // is missing.
    EXPECT_EQ(OVMapGetPinUnitIconSize(id, 1, 9, &w, &h), 0);
    EXPECT_EQ(MapTakeResult(), 3003);
}

// A copy shows the source's units; each map can go first.
TEST_F(PinStoreTest, CopyKeepsShowingTheUnitsWhicheverMapGoesFirst) {
    AddLayers({1});
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    ASSERT_EQ(AddUnit(1, 2, Near(50, 0)), 1);
    // The order of the rounds matters: the first deletes the source and puts a new map with the
    // same layer and units into id, and the second works on that replacement, deleting the copy
    // first.
    for (bool sourceFirst : {true, false}) {
        plat::HWND w2 = maphost::OpenPlainHost("PinCopyHost", 200, 200);
        const int copy = OVMapCopyWindow(w2, id);
        ASSERT_GT(copy, 0);
        EXPECT_EQ(UnitOrder(copy, 1), (std::vector<int>{1, 2}));
        // The layer records are the copy's own.
        ASSERT_EQ(OVMapAddPinLayer(copy, 9, 1, "", 0), 1);
        EXPECT_EQ(LayerOrder(id), (std::vector<int>{1}));
        if (sourceFirst) {
            ASSERT_EQ(OVMapDeleteLayer(id), 1);
            PinUnitRecord r{};
            EXPECT_EQ(OVMapGetPinUnit(copy, 1, 2, &r), 1);
            // Wrapping one side in std::string compares the text; two character arrays would be
            // compared by address. Unit 2's position is still readable through the copy although
            // the map it was added to is gone.
            EXPECT_EQ(r.position.x, std::string(Record(Near(50, 0)).position.x));
            OVMapRefresh(copy);  // draws the units it still shows
            ASSERT_EQ(OVMapDeleteLayer(copy), 1);
            // A new source for the second round.
            id = OVMapSetWindow(plat::CreateWindow("PinHost", "", plat::WS_VISIBLE, 0, 0, 300,
                                                   300, nullptr, nullptr));
            ASSERT_GT(id, 0);
            AddLayers({1});
            ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
            ASSERT_EQ(AddUnit(1, 2, Near(50, 0)), 1);
        } else {
            ASSERT_EQ(OVMapDeleteLayer(copy), 1);
            EXPECT_EQ(UnitOrder(id, 1), (std::vector<int>{1, 2}));
            // With the copy gone, the source must still be able to change its units, not merely
            // list them.
            ASSERT_EQ(OVMapDelPinUnit(id, 1, 1), 1);
        }
        plat::DestroyWindow(w2);
    }
}

}  // namespace
