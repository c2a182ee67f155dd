// The pin layer and pin unit members driven by name from a container, checked against what
// the map engine then holds and against the window's pixels; the conversion of pin icon ids;
// the BearingList object as the polygon of a hit test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../src/pin/pin_util.h"
#include "platform/server.h"
#include "qmv20/bearing_list.h"
#include "pin_fixture.h"

namespace {

using namespace plat;
using qmv20::C_BearingList;

class PinMembersTest : public qmv20_test::PinFixture {
protected:
    PinMembersTest() : PinFixture("qmv20pin") {}

    bool AddLayer(int layer, bool visible, const std::string& comment, int icon) {
        return c.Call("AddLayer", {Variant::I4(layer), Variant::Bool(visible), Variant::Text(comment),
                                   Variant::I4(icon)})
                   .boolVal() != 0;
    }
    bool AddUnit(int layer, int unit, int wx, int wy, int colour, const std::string& name, int icon) {
        auto [x, y] = At(wx, wy);
        return c.Call("AddUnit", {Variant::I4(layer), Variant::I4(unit), Variant::Text(x), Variant::Text(y),
                                  Variant::I4(colour), Variant::Text(name), Variant::I4(icon)})
                   .boolVal() != 0;
    }
    // The layer ids in drawing order as the engine holds them.
    std::vector<int> EngineLayers() {
        std::vector<int> ids;
        for (int l = OVMapFirstPinLayer(id); l != -1; l = OVMapNextPinLayer(id, l)) ids.push_back(l);
        return ids;
    }
    // The layer ids in drawing order as the container walks them.
    std::vector<int> WalkedLayers() {
        std::vector<int> ids;
        for (int l = c.Call("FirstLayer").i4(); l > 0; l = c.Call("NextLayer", {Variant::I4(l)}).i4())
            ids.push_back(l);
        return ids;
    }
    std::vector<int> WalkedUnits(int layer) {
        std::vector<int> ids;
        for (int u = c.Call("FirstUnit", {Variant::I4(layer)}).i4(); u > 0;
             u = c.Call("NextUnit", {Variant::I4(layer), Variant::I4(u)}).i4())
            ids.push_back(u);
        return ids;
    }
};

// ---- Pin icon ids -----------------------------------------------------------------------------

TEST(PinIconIds, ConversionAroundItsBoundaries) {
    struct Case {
        int pictures, id, index;
    };
    const Case cases[] = {
        // No user pictures: ids up to 256 unchanged, 257 the first registered picture at 8.
        {0, -5, -1}, {0, -1, -1}, {0, 0, 0}, {0, 7, 7}, {0, 8, 8}, {0, 256, 256}, {0, 257, 8},
        {0, 300, 51},
        // Three user pictures at 8..10: 257 is index 11, 300 is 54; 100 stays 100.
        {3, -5, -1}, {3, 8, 8}, {3, 10, 10}, {3, 100, 100}, {3, 256, 256}, {3, 257, 11}, {3, 300, 54},
        // 248 and 249 user pictures still leave 257 for the first registered picture.
        {248, 255, 255}, {248, 256, 256}, {248, 257, 256}, {249, 256, 256}, {249, 257, 257},
        {249, 258, 258},
        // From 250 user pictures on, the user pictures keep their ids 8..P+7 and the registered
        // pictures follow them: no id names two pictures.
        {250, 256, 256}, {250, 257, 257}, {250, 258, 258}, {250, 259, 259},
        {257, 264, 264}, {257, 265, 265}, {257, 300, 300}, {257, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.pictures) + " pictures, id " + std::to_string(k.id));
        EXPECT_EQ(qmv20::PinIconIdToIndex(k.id, k.pictures), k.index);
    }
    // Every index of a built-in, user or registered picture comes back to an id that leads to
    // it again, and no two such indices share an id.
    for (int pictures : {0, 3, 248, 249, 250, 251, 257}) {
        SCOPED_TRACE(pictures);
        std::vector<int> ids;
        for (int index = 0; index < pictures + 8 + 40; ++index) {
            const int back = qmv20::PinIconIndexToId(index, pictures);
            EXPECT_EQ(qmv20::PinIconIdToIndex(back, pictures), index) << index;
            for (int seen : ids) EXPECT_NE(seen, back) << index;
            ids.push_back(back);
        }
        EXPECT_EQ(qmv20::PinIconIndexToId(-1, pictures), -1);
    }
}

// ---- Layers ----------------------------------------------------------------------------------

TEST_F(PinMembersTest, LayersAddWalkOrderAndDelete) {
    ShowMap();
    // No layers: FirstLayer answers -1 and records; the count records nothing.
    // (The engine keeps no result of its own for an empty walk: the control records a map
    // error with whatever result the engine holds.)
    EXPECT_EQ(c.Call("FirstLayer").i4(), -1);
    EXPECT_EQ(ctrl->LastErr().scode, static_cast<SCODE>(0x800A2712));
    ctrl->ClearLastErr();
    EXPECT_EQ(c.Call("GetLayerCount").i4(), 0);

    ASSERT_TRUE(AddLayer(1, true, "one", 0));
    ASSERT_TRUE(AddLayer(2, false, Sjis("店舗"), 2));
    ASSERT_TRUE(AddLayer(3, true, "three", 4));
    EXPECT_EQ(c.Call("GetLayerCount").i4(), 3);
    EXPECT_EQ(EngineLayers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(WalkedLayers(), (std::vector<int>{1, 2, 3}));
    // The walk's end: the engine answers -1 after the last layer, which the container sees.
    EXPECT_EQ(c.Call("NextLayer", {Variant::I4(3)}).i4(), -1);

    // The second add of an id fails with the engine's message.
    EXPECT_FALSE(AddLayer(2, true, "again", 0));
    EXPECT_EQ(LastErr(), std::make_pair(20005, Sjis("ﾚｲﾔｰIDの値が不正です。")));
    // A layer refuses "the layer's icon".
    EXPECT_FALSE(AddLayer(9, true, "none", -5));
    EXPECT_EQ(LastErr().first, 20007);

    // Out-parameters: visibility, comment and icon id.
    VARIANT_BOOL visible = -1;
    Bstr comment;
    std::int32_t icon = -9;
    EXPECT_NE(c.Call("GetLayer", {Variant::I4(2), Variant::RefBool(&visible), Variant::RefStr(&comment),
                                  Variant::RefI4(&icon)})
                  .boolVal(),
              0);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(Cp932(comment), Sjis("店舗"));
    EXPECT_EQ(icon, 2);
    Variant v1, v2, v3;
    EXPECT_NE(c.Call("GetLayerVbs", {Variant::I4(1), Variant::RefVariant(&v1), Variant::RefVariant(&v2),
                                     Variant::RefVariant(&v3)})
                  .boolVal(),
              0);
    EXPECT_EQ(v1.vt(), VT_BOOL);
    EXPECT_EQ(v1.boolVal(), -1);
    EXPECT_EQ(v2.vt(), VT_BSTR);
    EXPECT_EQ(Cp932(v2.bstr()), "one");
    EXPECT_EQ(v3.vt(), VT_I4);
    EXPECT_EQ(v3.i4(), 0);

    // SetLayer replaces visibility, comment and icon.
    EXPECT_NE(c.Call("SetLayer", {Variant::I4(1), Variant::Bool(false), Variant::Text("uno"), Variant::I4(6)})
                  .boolVal(),
              0);
    int vis = 1, ic = 0;
    char text[256] = {};
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &vis, text, &ic), 1);
    EXPECT_EQ(vis, 0);
    EXPECT_STREQ(text, "uno");
    EXPECT_EQ(ic, 6);

    // Order: 1 before 3 gives 2, 1, 3; 3 before 1 then 2, 3, 1; top and bottom.
    EXPECT_NE(c.Call("MoveLayer", {Variant::I4(1), Variant::I4(3)}).boolVal(), 0);
    EXPECT_EQ(EngineLayers(), (std::vector<int>{2, 1, 3}));
    EXPECT_NE(c.Call("MoveLayer", {Variant::I4(3), Variant::I4(1)}).boolVal(), 0);
    EXPECT_EQ(EngineLayers(), (std::vector<int>{2, 3, 1}));
    EXPECT_NE(c.Call("MoveLayerTop", {Variant::I4(2)}).boolVal(), 0);
    EXPECT_EQ(EngineLayers(), (std::vector<int>{3, 1, 2}));
    EXPECT_NE(c.Call("MoveLayerBottom", {Variant::I4(2)}).boolVal(), 0);
    EXPECT_EQ(WalkedLayers(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(c.Call("MoveLayerTop", {Variant::I4(7)}).boolVal(), 0);
    EXPECT_EQ(LastErr().first, 20005);

    // Delete: gone from the engine; a second delete fails.
    EXPECT_NE(c.Call("DeleteLayer", {Variant::I4(3)}).boolVal(), 0);
    EXPECT_EQ(EngineLayers(), (std::vector<int>{2, 1}));
    EXPECT_EQ(c.Call("DeleteLayer", {Variant::I4(3)}).boolVal(), 0);
    EXPECT_EQ(c.Call("GetLayerCount").i4(), 2);

    // The hit check switch clears the last error first and records a failure.
    c.Call("SetEnableLayerEvent", {Variant::I4(1), Variant::Bool(false)});
    EXPECT_EQ(LastErr().first, 0);
    int flag = 1;
    ASSERT_EQ(OVMapGetPinLayerCheckEnabled(id, 1, &flag), 1);
    EXPECT_EQ(flag, 0);
    c.Call("SetEnableLayerEvent", {Variant::I4(42), Variant::Bool(true)});
    EXPECT_EQ(ctrl->LastErr().scode, static_cast<SCODE>(0x800A2712));

    c.Call("SetLayerIconSize", {Variant::I4(1), Variant::I4(24), Variant::I4(20)});
    int w = 0, h = 0;
    ASSERT_EQ(OVMapGetPinLayerIconSize(id, 1, &w, &h), 1);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 20);
}

// ---- Units -----------------------------------------------------------------------------------

TEST_F(PinMembersTest, UnitsAddSetGetWalkAndDelete) {
    ShowMap();
    ASSERT_TRUE(AddLayer(1, true, "L", 0));
    ASSERT_TRUE(AddUnit(1, 5, 200, 150, 0x0000FF, Sjis("東京駅"), 3));
    ASSERT_TRUE(AddUnit(1, 25, 100, 100, -1, "b", -1));
    ASSERT_TRUE(AddUnit(1, 2, 300, 200, 0, "c", 0));

    // What AddUnit gave the engine.
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 5, &r), 1);
    auto [x, y] = At(200, 150);
    EXPECT_STREQ(r.position.x, x.c_str());
    EXPECT_STREQ(r.position.y, y.c_str());
    EXPECT_EQ(r.commentX, 40);
    EXPECT_EQ(r.commentY, -40);
    EXPECT_EQ(r.penColour, 0);
    EXPECT_EQ(r.brushColour, 0x00FFFFFF);
    EXPECT_EQ(r.commentVisible, 0);
    EXPECT_EQ(std::string(r.comment), Sjis("東京駅"));
    EXPECT_EQ(r.iconColour, 0x0000FF);
    EXPECT_EQ(r.iconIndex, 3);
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 25, &r), 1);
    EXPECT_EQ(r.iconIndex, -1);

    // A unit id present already, a layer that is not there.
    EXPECT_FALSE(AddUnit(1, 5, 10, 10, 0, "dup", 0));
    EXPECT_EQ(LastErr().first, 20006);
    EXPECT_FALSE(AddUnit(4, 1, 10, 10, 0, "no layer", 0));
    EXPECT_EQ(LastErr().first, 20005);

    EXPECT_EQ(WalkedUnits(1), (std::vector<int>{5, 25, 2}));
    EXPECT_EQ(c.Call("GetUnitCount", {Variant::I4(1)}).i4(), 3);
    EXPECT_EQ(c.Call("GetUnitCount", {Variant::I4(9)}).i4(), -1);

    // GetUnit through typed out-parameters and the script twin.
    Bstr bx, by, name;
    std::int32_t colour = 0, icon = 0;
    EXPECT_NE(c.Call("GetUnit", {Variant::I4(1), Variant::I4(5), Variant::RefStr(&bx), Variant::RefStr(&by),
                                 Variant::RefI4(&colour), Variant::RefStr(&name), Variant::RefI4(&icon)})
                  .boolVal(),
              0);
    EXPECT_EQ(Cp932(bx), x);
    EXPECT_EQ(Cp932(by), y);
    EXPECT_EQ(colour, 0x0000FF);
    EXPECT_EQ(Cp932(name), Sjis("東京駅"));
    EXPECT_EQ(icon, 3);
    std::vector<Variant> out(5);
    EXPECT_NE(c.Call("GetUnitVbs", {Variant::I4(1), Variant::I4(2), Variant::RefVariant(&out[0]),
                                    Variant::RefVariant(&out[1]), Variant::RefVariant(&out[2]),
                                    Variant::RefVariant(&out[3]), Variant::RefVariant(&out[4])})
                  .boolVal(),
              0);
    EXPECT_EQ(out[0].vt(), VT_BSTR);
    EXPECT_EQ(out[2].vt(), VT_I4);
    EXPECT_EQ(Cp932(out[3].bstr()), "c");
    EXPECT_EQ(out[4].i4(), 0);
    // A unit that is not there leaves the outputs as they were.
    name = Bstr(u"kept");
    EXPECT_EQ(c.Call("GetUnit", {Variant::I4(1), Variant::I4(77), Variant::RefStr(&bx), Variant::RefStr(&by),
                                 Variant::RefI4(&colour), Variant::RefStr(&name), Variant::RefI4(&icon)})
                  .boolVal(),
              0);
    EXPECT_EQ(Cp932(name), "kept");
    EXPECT_EQ(LastErr().first, 20006);

    // Comment shown, then SetUnit: the new position, comment, colour and icon; the comment
    // stays shown, the offsets and box colours stay.
    c.Call("ShowUnitComment", {Variant::I4(1), Variant::I4(5), Variant::Bool(true)});
    EXPECT_NE(c.Call("IsUnitCommentVisible", {Variant::I4(1), Variant::I4(5)}).boolVal(), 0);
    EXPECT_NE(c.Call("SetCommentPoint", {Variant::I4(1), Variant::I4(5), Variant::I4(-30), Variant::I4(25)})
                  .boolVal(),
              0);
    EXPECT_NE(c.Call("SetCommentColor", {Variant::I4(1), Variant::I4(5), Variant::I4(0x0000FF),
                                         Variant::I4(0x00FFFF)})
                  .boolVal(),
              0);
    auto [x2, y2] = At(250, 120);
    EXPECT_NE(c.Call("SetUnit", {Variant::I4(1), Variant::I4(5), Variant::Text(x2), Variant::Text(y2),
                                 Variant::I4(0x00FF00), Variant::Text("moved"), Variant::I4(1)})
                  .boolVal(),
              0);
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 5, &r), 1);
    EXPECT_STREQ(r.position.x, x2.c_str());
    EXPECT_STREQ(r.comment, "moved");
    EXPECT_EQ(r.iconColour, 0x00FF00);
    EXPECT_EQ(r.iconIndex, 1);
    EXPECT_EQ(r.commentVisible, 1);
    EXPECT_EQ(r.commentX, -30);
    EXPECT_EQ(r.commentY, 25);
    EXPECT_EQ(r.penColour, 0x0000FF);
    EXPECT_EQ(r.brushColour, 0x00FFFF);
    std::int32_t px = 0, py = 0, pen = 0, back = 0;
    EXPECT_NE(c.Call("GetCommentPoint", {Variant::I4(1), Variant::I4(5), Variant::RefI4(&px), Variant::RefI4(&py)})
                  .boolVal(),
              0);
    EXPECT_EQ(px, -30);
    EXPECT_EQ(py, 25);
    EXPECT_NE(c.Call("GetCommentColor", {Variant::I4(1), Variant::I4(5), Variant::RefI4(&pen), Variant::RefI4(&back)})
                  .boolVal(),
              0);
    EXPECT_EQ(pen, 0x0000FF);
    EXPECT_EQ(back, 0x00FFFF);
    Variant vx, vy;
    c.Call("GetCommentColorVbs", {Variant::I4(1), Variant::I4(5), Variant::RefVariant(&vx), Variant::RefVariant(&vy)});
    EXPECT_EQ(vx.vt(), VT_I4);
    EXPECT_EQ(vy.i4(), 0x00FFFF);
    c.Call("GetCommentPointVbs", {Variant::I4(1), Variant::I4(5), Variant::RefVariant(&vx), Variant::RefVariant(&vy)});
    EXPECT_EQ(vx.i4(), -30);

    // SetUnit on a unit that is not there: FALSE with the engine's message, nothing written.
    EXPECT_EQ(c.Call("SetUnit", {Variant::I4(1), Variant::I4(99), Variant::Text(x2), Variant::Text(y2),
                                 Variant::I4(0), Variant::Text("x"), Variant::I4(0)})
                  .boolVal(),
              0);
    EXPECT_EQ(LastErr(), std::make_pair(20006, Sjis("ﾕﾆｯﾄIDの値が不正です。")));
    // SetUnit to a place outside the service area: FALSE, and the unit stays where it was.
    EXPECT_EQ(c.Call("SetUnit", {Variant::I4(1), Variant::I4(5), Variant::Text("E100.0000"), Variant::Text(y2),
                                 Variant::I4(0), Variant::Text("far"), Variant::I4(0)})
                  .boolVal(),
              0);
    EXPECT_EQ(LastErr().first, 2033);
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 5, &r), 1);
    EXPECT_STREQ(r.comment, "moved");

    // A colour the engine refuses is a failure, not a success.
    EXPECT_EQ(c.Call("SetCommentColor", {Variant::I4(1), Variant::I4(5), Variant::I4(0x01000000), Variant::I4(0)})
                  .boolVal(),
              0);
    EXPECT_EQ(LastErr().first, -1);  // 3004 has no message
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 5, &r), 1);
    EXPECT_EQ(r.penColour, 0x0000FF);

    // Selection.
    EXPECT_NE(c.Call("SelectUnit", {Variant::I4(1), Variant::I4(25), Variant::Bool(true)}).boolVal(), 0);
    EXPECT_NE(c.Call("IsUnitSelect", {Variant::I4(1), Variant::I4(25)}).boolVal(), 0);
    EXPECT_EQ(c.Call("IsUnitSelect", {Variant::I4(1), Variant::I4(2)}).boolVal(), 0);
    EXPECT_EQ(c.Call("IsUnitSelect", {Variant::I4(1), Variant::I4(3)}).boolVal(), 0);
    EXPECT_EQ(LastErr(), std::make_pair(0, Sjis("指定のﾚｲﾔｰID、もしくはﾕﾆｯﾄIDは存在しません。")));
    ctrl->ClearLastErr();
    EXPECT_EQ(c.Call("SelectUnit", {Variant::I4(1), Variant::I4(3), Variant::Bool(true)}).boolVal(), 0);
    EXPECT_EQ(ctrl->LastErr().scode, static_cast<SCODE>(0x800A2712));

    c.Call("SetUnitIconSize", {Variant::I4(1), Variant::I4(2), Variant::I4(30), Variant::I4(12)});
    int w = 0, h = 0;
    ASSERT_EQ(OVMapGetPinUnitIconSize(id, 1, 2, &w, &h), 1);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 12);

    // Delete: the walk goes on without the unit; a second delete fails.
    EXPECT_NE(c.Call("DeleteUnit", {Variant::I4(1), Variant::I4(25)}).boolVal(), 0);
    EXPECT_EQ(WalkedUnits(1), (std::vector<int>{5, 2}));
    EXPECT_EQ(c.Call("DeleteUnit", {Variant::I4(1), Variant::I4(25)}).boolVal(), 0);
    EXPECT_EQ(LastErr().first, 20006);
    EXPECT_EQ(c.Call("IsUnitCommentVisible", {Variant::I4(1), Variant::I4(25)}).boolVal(), 0);
}

// A pin added with AddUnit shows at once; AddUnitEx shows it only when bRedraw is TRUE.
TEST_F(PinMembersTest, AddUnitShowsThePinAtOnceAddUnitExOnlyWhenAsked) {
    ShowMap();
    ASSERT_TRUE(AddLayer(1, true, "L", 2));  // filled square, black on white
    const Dib before = Shot().Clone();
    ASSERT_TRUE(AddUnit(1, 1, 100, 100, -1, "a", -1));
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 100), 0x000000u);

    auto add = [&](int unit, int wx, int wy, const Variant& redraw) {
        auto [x, y] = At(wx, wy);
        return c.Call("AddUnitEx", {Variant::I4(1), Variant::I4(unit), Variant::Text(x), Variant::Text(y),
                                    Variant::I4(0), Variant::I4(-30), Variant::I4(-1), Variant::I4(-1),
                                    Variant::Bool(true), Variant::Text("ex"), Variant::I4(-1), Variant::I4(2),
                                    redraw})
                   .boolVal() != 0;
    };
    // bRedraw is a BOOL: a script's True (-1) redraws as 1 does, FALSE leaves the map.
    ASSERT_TRUE(add(2, 200, 150, Variant::I4(0)));
    c.Pump();
    EXPECT_EQ(Shot().Pixel(200, 150), before.Pixel(200, 150));
    ASSERT_TRUE(add(3, 300, 150, Variant::Bool(true)));
    c.Pump();
    // The redraw draws every pin that waits, with the comment of unit 2 above it.
    EXPECT_EQ(Shot().Pixel(300, 150), 0x000000u);
    EXPECT_EQ(Shot().Pixel(200, 150), 0x000000u);
    EXPECT_NE(Shot().Pixel(200, 120), before.Pixel(200, 120));
    ASSERT_TRUE(add(4, 100, 220, Variant::Bool(false)));
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 220), before.Pixel(100, 220));
    ASSERT_TRUE(add(5, 300, 250, Variant::I4(1)));
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 220), 0x000000u);
    EXPECT_EQ(Shot().Pixel(300, 250), 0x000000u);
    // Deleting the pin takes it off the map.
    EXPECT_NE(c.Call("DeleteUnit", {Variant::I4(1), Variant::I4(1)}).boolVal(), 0);
    c.Pump();
    EXPECT_EQ(Shot().Pixel(100, 100), before.Pixel(100, 100));
}

// ---- Hit tests and the BearingList -----------------------------------------------------------

TEST_F(PinMembersTest, BearingListIsThePolygonOfTheHitTest) {
    ShowMap();
    ASSERT_TRUE(AddLayer(1, true, "L", 0));
    ASSERT_TRUE(AddLayer(2, false, "hidden", 0));
    ASSERT_TRUE(AddUnit(1, 7, 200, 150, -1, "in", 0));
    ASSERT_TRUE(AddUnit(2, 8, 210, 160, -1, "in, hidden layer", 0));
    ASSERT_TRUE(AddUnit(1, 9, 350, 250, -1, "out", 0));

    ComPtr<C_BearingList> list = C_BearingList::Create();
    DispatchDriver drv = DispatchDriver::Borrowing(list.get());
    const int polygon[][2] = {{150, 100}, {260, 100}, {260, 200}, {150, 200}};
    for (auto [wx, wy] : polygon) {
        auto [x, y] = At(wx, wy);
        drv.CallByName("AddPoint", {Variant::Text(x), Variant::Text(y)});
    }
    EXPECT_EQ(drv.GetByName("PointCount")->i4(), 4);

    EXPECT_EQ(c.Call("HitCheckUnitByPolygon", {Variant::Dispatch(list.get())}).i4(), 2);
    // Hit 0 is the one drawn on top: layer 2 over layer 1.
    std::int32_t layer = 0, unit = 0;
    c.Call("GetHitUnit", {Variant::I4(0), Variant::RefI4(&layer), Variant::RefI4(&unit)});
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(unit, 8);
    Variant vl, vu;
    c.Call("GetHitUnitVbs", {Variant::I4(1), Variant::RefVariant(&vl), Variant::RefVariant(&vu)});
    EXPECT_EQ(vl.vt(), VT_I4);
    EXPECT_EQ(vl.i4(), 1);
    EXPECT_EQ(vu.i4(), 7);

    // Moving one corner out past the third pin takes it in.
    auto [fx, fy] = At(380, 270);
    drv.Put(*drv.IdOfName("xPoint"), {Variant::I2(2), Variant::Text(fx)});
    drv.Put(*drv.IdOfName("yPoint"), {Variant::I2(2), Variant::Text(fy)});
    EXPECT_EQ(Cp932(drv.Get(*drv.IdOfName("xPoint"), {Variant::I2(2)}).bstr()), fx);
    EXPECT_EQ(c.Call("HitCheckUnitByPolygon", {Variant::Dispatch(list.get())}).i4(), 3);

    // Fewer than three points find nothing; an empty list reaches the engine as count 0.
    drv.CallByName("RemovePoint", {Variant::I4(0)});
    drv.CallByName("RemovePoint", {Variant::I4(0)});
    EXPECT_EQ(drv.GetByName("PointCount")->i4(), 2);
    EXPECT_EQ(c.Call("HitCheckUnitByPolygon", {Variant::Dispatch(list.get())}).i4(), 0);
    drv.CallByName("ClearPoint");
    EXPECT_EQ(drv.GetByName("PointCount")->i4(), 0);
    EXPECT_EQ(list->PolygonBlock()[0], 0u);
    EXPECT_EQ(list->PolygonBlock().size() * 4, 4u + 32u);
    EXPECT_EQ(c.Call("HitCheckUnitByPolygon", {Variant::Dispatch(list.get())}).i4(), 0);

    // Point and circle.
    auto [cx, cy] = At(200, 150);
    EXPECT_EQ(c.Call("HitCheckUnitByPoint", {Variant::Text(cx), Variant::Text(cy)}).i4(), 1);
    EXPECT_EQ(c.Call("HitCheckUnitByCircle", {Variant::Text(cx), Variant::Text(cy), Variant::I4(0)}).i4(), 0);
    EXPECT_GE(c.Call("HitCheckUnitByCircle", {Variant::Text(cx), Variant::Text(cy), Variant::I4(100000)}).i4(), 3);

    // Anything but a BearingList of this library is refused with the control's error.
    const ComPtr<IDispatch> picture = Picture(0xFF0000);
    for (IDispatch* d : {static_cast<IDispatch*>(nullptr), picture.get(), c.Dispatch()}) {
        auto [sc, text] = Raised([&] { c.Call("HitCheckUnitByPolygon", {Variant::Dispatch(d)}); });
        EXPECT_EQ(sc, static_cast<SCODE>(0x800A2712));
        EXPECT_EQ(text, Sjis("BearingListの値が不正です。"));
    }
    // Hit tests record nothing.
    EXPECT_EQ(LastErr().first, 0);
}

TEST_F(PinMembersTest, BearingListRefusesBadTextsAndIndices) {
    ComPtr<C_BearingList> list = C_BearingList::Create();
    DispatchDriver drv = DispatchDriver::Borrowing(list.get());
    drv.CallByName("AddPoint", {Variant::Text("E139.4535129"), Variant::Text("N35.4045044")});
    struct Case {
        const char* x;
        const char* y;
    };
    for (const Case& k : {Case{"E139.4535129", "X"}, Case{"N35.4045044", "N35.4045044"},
                          Case{"E139.45351290000", "N35.4045044"}, Case{"", ""}}) {
        SCOPED_TRACE(std::string(k.x) + " " + k.y);
        auto [sc, text] = Raised([&] { drv.CallByName("AddPoint", {Variant::Text(k.x), Variant::Text(k.y)}); });
        EXPECT_EQ(sc, static_cast<SCODE>(0x80030057));
        EXPECT_EQ(drv.GetByName("PointCount")->i4(), 1);
    }
    EXPECT_EQ(Raised([&] { drv.CallByName("RemovePoint", {Variant::I4(1)}); }).first, DISP_E_BADINDEX);
    EXPECT_EQ(Raised([&] { drv.CallByName("RemovePoint", {Variant::I4(-1)}); }).first, DISP_E_BADINDEX);
    const DISPID xp = *drv.IdOfName("xPoint");
    const DISPID yp = *drv.IdOfName("yPoint");
    EXPECT_EQ(Raised([&] { drv.Get(xp, {Variant::I2(1)}); }).first, DISP_E_BADINDEX);
    EXPECT_EQ(Raised([&] { drv.Put(yp, {Variant::I2(1), Variant::Text("N35.0000")}); }).first, DISP_E_BADINDEX);
    auto [sc, text] = Raised([&] { drv.Put(xp, {Variant::I2(0), Variant::Text("N35.0000")}); });
    EXPECT_EQ(sc, static_cast<SCODE>(0x800A017C));
    EXPECT_EQ(text, StandardErrorText(static_cast<SCODE>(0x800A017C)));
    EXPECT_EQ(Cp932(drv.Get(xp, {Variant::I2(0)}).bstr()), "E139.4535129");
    EXPECT_EQ(Raised([&] { drv.Put(yp, {Variant::I2(0), Variant::Text("E1.0000")}); }).first,
              static_cast<SCODE>(0x800A017C));
    EXPECT_EQ(Raised([&] { drv.PutByName("PointCount", {Variant::I4(3)}); }).first, CTL_E_SETNOTSUPPORTED);
    // The stored texts are terminated within their fields.
    EXPECT_STREQ(list->Entries()[0].y, "N35.4045044");
}

// The library registers the BearingList; a container creates it by its ProgID and hands it to a
// map view control of the same library.
TEST_F(PinMembersTest, BearingListIsCreatableByProgId) {
    void* lib = RegisterLibrary();
    ASSERT_TRUE(lib);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("QM.BearingListV20", &clsid), S_OK);
    EXPECT_EQ(clsid, qmv20::kClsidBearingList);

    UseSampleData();
    ASSERT_EQ(c.Create("QMV20.QMV20Ctrl.1"), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(400, 300), S_OK);
    c.Put("CenterX", Variant::Text(qmv20_test::kPinLon));
    c.Put("CenterY", Variant::Text(qmv20_test::kPinLat));
    c.Put("MapScale", Variant::I4(11));
    c.Repaint();
    ASSERT_NE(c.Call("AddLayer", {Variant::I4(1), Variant::Bool(true), Variant::Text("L"), Variant::I4(0)})
                  .boolVal(),
              0);
    ASSERT_NE(c.Call("AddUnit", {Variant::I4(1), Variant::I4(1), Variant::Text(qmv20_test::kPinLon),
                                 Variant::Text(qmv20_test::kPinLat), Variant::I4(-1), Variant::Text("c"),
                                 Variant::I4(0)})
                  .boolVal(),
              0);

    HRESULT hr = E_FAIL;
    ComPtr<IDispatch> list = CreateObject<IDispatch>("QM.BearingListV20", &hr);
    ASSERT_EQ(hr, S_OK);
    DispatchDriver drv = DispatchDriver::Borrowing(list.get());
    for (auto [x, y] : {std::pair{"E139.4500", "N35.4000"}, {"E139.4700", "N35.4000"},
                        {"E139.4700", "N35.4100"}, {"E139.4500", "N35.4100"}})
        drv.CallByName("AddPoint", {Variant::Text(x), Variant::Text(y)});
    EXPECT_EQ(c.Call("HitCheckUnitByPolygon", {Variant::Dispatch(list.get())}).i4(), 1);
    // While a list lives the library cannot unload.
    auto canUnload = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllCanUnloadNow"));
    c.Close();
    EXPECT_EQ(canUnload(), S_FALSE);
    list.reset();
    EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
