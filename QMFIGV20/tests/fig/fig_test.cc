// The figure properties as a script sets them: for each kind, what is accepted, the error text of
// what is refused (the old value kept), and the redraw mode that reaches a linked map view.
#include <gtest/gtest.h>

#include <functional>

#include "../qmfig_fixture.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// Tables of single property puts are run against real figures attached to a control with a linked
// map view. For each row the tests compare three things: the answer of the put, what the map's log
// received, and the value read back. Every row gets a new control and a new figure, so the figure
// id in the log is always 1 and a refused put reads back the initial value. Further tests read the
// initial values and show that a figure without a control still checks ranges.
const std::string kRange = "!プロパティの値が有効範囲ではありません。";

// Creates a figure from its kind number, 1 to 8. The reference that CreateInstance hands out
// passes to the returned pointer. Another number leaves u null and gives an empty pointer, since
// casting null stays null.
ComPtr<C_Fig> NewOf(std::int32_t kind) {
    IUnknown* u = nullptr;
    switch (kind) {
    case FK_RECTANGLE: u = C_FigRect::CreateInstance(); break;
    case FK_CIRCLE: u = C_FigCircle::CreateInstance(); break;
    case FK_POLYLINE: u = C_FigPolyline::CreateInstance(); break;
    case FK_POLYGON: u = C_FigPolygon::CreateInstance(); break;
    case FK_STRING: u = C_FigString::CreateInstance(); break;
    case FK_POINT: u = C_FigPoint::CreateInstance(); break;
    case FK_POLYLINEAREA: u = C_FigPolylineArea::CreateInstance(); break;
    case FK_POLYLINEARROW: u = C_FigPolylineArrow::CreateInstance(); break;
    }
    // static_cast checks nothing at run time, so what CreateInstance returns must really be the
    // IDispatch side of a C_Fig.
    return ComPtr<C_Fig>::Adopt(static_cast<C_Fig*>(static_cast<IDispatch*>(u)));
}

// One step and its three expected outcomes. The common table runs each row for all eight kinds and
// does not look at kind; the table of the kinds uses kind but does not apply before, so a starting
// value written there would have no effect.
struct Row {
    std::int32_t kind;     // 0: every kind
    const char* property;
    // Empty means the step starts from the initial value; a 0 is a real starting value, as in the
    // row that takes BrushHatch from 0 to 3.
    std::optional<std::int32_t> before;  // set before the step (pushes not looked at)
    Variant value;
    std::string result;  // "" or "!" + the error text
    // The 1 after the mode is the figure's id, the first one in its control.
    std::string push;    // the map view's log: "Set(mode,1)" or ""
    std::string after;   // the value read back
};

Variant I(std::int32_t v) { return Variant::I4(v); }
Variant B(bool v) { return Variant::Bool(v); }

TEST(QMFIGFigTest, CommonPropertiesOfEveryKind) {
    const std::string s255(255, 'a'), s256(256, 'a');
    // A label of 255 bytes with a double-byte character at its end.
    const std::string kanji254 = std::string(253, 'a') + "図";
    // The expected mode depends on the old value as well as the new. Hiding gives 0 and showing
    // gives 1. PenWidth 5 to 3 gives 0, while 3 to 5 and 3 to 3 give 1. BrushHatch 2 to 3 gives 0,
    // but 0 to 3 and 3 to 1 give 1; PenStyle 6 to 1 gives 0, but 2 to 1 gives 1. Tag is the one
    // property here whose accepted value pushes nothing. Refused rows push nothing either and read
    // back the value held before.
    const std::vector<Row> rows = {
        {0, "FigureVisible", {}, B(false), "", "Set(0,1)", "False"},
        {0, "FigureVisible", {}, B(true), "", "Set(1,1)", "True"},
        {0, "BrushColor", {}, I(-1), "", "Set(1,1)", "-1"},
        {0, "BrushColor", {}, I(0x1000003), "", "Set(1,1)", "16777219"},
        {0, "BrushHatch", {}, I(7), "", "Set(0,1)", "7"},
        {0, "BrushHatch", {}, I(8), kRange + "(0-7)", "", "1"},
        {0, "BrushHatch", {}, I(-1), kRange + "(0-7)", "", "1"},
        {0, "BrushHatch", 0, I(3), "", "Set(1,1)", "3"},
        {0, "BrushHatch", 3, I(1), "", "Set(1,1)", "1"},
        {0, "BrushHatch", 2, I(3), "", "Set(0,1)", "3"},
        {0, "DetailVisible", {}, B(false), "", "Set(0,1)", "False"},
        {0, "DetailVisible", {}, B(true), "", "Set(1,1)", "True"},
        {0, "xDetailOffset", {}, I(-7), "", "Set(0,1)", "-7"},
        {0, "yDetailOffset", {}, I(70000), "", "Set(0,1)", "70000"},
        {0, "CommentLineVisible", {}, B(false), "", "Set(0,1)", "False"},
        {0, "CommentLineVisible", {}, B(true), "", "Set(1,1)", "True"},
        {0, "PenColor", {}, I(0xFF), "", "Set(1,1)", "255"},
        {0, "PenWidth", {}, I(300), "", "Set(1,1)", "300"},
        {0, "PenWidth", {}, I(301), kRange + "(0-300)", "", "1"},
        {0, "PenWidth", {}, I(-1), kRange + "(0-300)", "", "1"},
        {0, "PenWidth", 5, I(3), "", "Set(0,1)", "3"},
        {0, "PenWidth", 3, I(5), "", "Set(1,1)", "5"},
        {0, "PenWidth", 3, I(3), "", "Set(1,1)", "3"},
        {0, "PenStyle", {}, I(7), kRange + "(0-6)", "", "1"},
        {0, "PenStyle", 6, I(1), "", "Set(0,1)", "1"},
        {0, "PenStyle", 2, I(1), "", "Set(1,1)", "1"},
        {0, "PenStyle", 1, I(0), "", "Set(0,1)", "0"},
        {0, "ShowScale", {}, I(16), "", "Set(0,1)", "16"},
        {0, "ShowScale", {}, I(17), kRange + "(0-16)", "", "0"},
        {0, "SelectFlag", {}, B(true), "", "Set(0,1)", "True"},
        {0, "Detail", {}, Text(s255.c_str()), "", "Set(0,1)", s255},
        {0, "Detail", {}, Text(s256.c_str()), kRange + "(～255bytes)", "", ""},
        {0, "Tag", {}, Text(s255.c_str()), "", "", s255},
        {0, "Tag", {}, Text(s256.c_str()), kRange + "(～255bytes)", "", ""},
    };
    for (std::int32_t kind = FK_RECTANGLE; kind <= FK_POLYLINEARROW; ++kind) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(kind) + " " + r.property);
            LinkedCtrl l;
            ComPtr<C_Fig> f = NewOf(kind);
            l.Add(f.get());
            if (r.before) Put(f.get(), r.property, I(*r.before));
            // Empties the log of the add and of the starting value, so that the next Take holds
            // the tested step alone.
            l.map->Take();
            EXPECT_EQ(Put(f.get(), r.property, r.value), r.result);
            EXPECT_EQ(l.map->Take(), r.push);
            EXPECT_EQ(Get(f.get(), r.property), r.after);
        }
    }
    // A label in CP932 counts bytes: 253 + one double-byte character is accepted.
    LinkedCtrl l;
    auto f = Make<C_FigCircle>();
    l.Add(f.get());
    // In UTF-8 this label would be 253 + 3 = 256 bytes and over the limit; in CP932 it is 253 + 2
    // = 255. The check must therefore count the CP932 bytes.
    EXPECT_EQ(Put(f.get(), "Detail", Variant::Text(*Utf8ToCp932(kanji254))), "");
    EXPECT_EQ(Get(f.get(), "Detail"), kanji254);
}

TEST(QMFIGFigTest, PropertiesOfTheKinds) {
    // Limits are probed at their edges: 180 passes and 181 is refused for ArrowAngle, 100 and 101
    // for MouseHitcheckWidth. AreaWidth takes a negative value, and MouseHitcheckWidth is the only
    // row to push mode -1. Refused rows also pin the initial values, such as 45 for ArrowAngle and
    // 20 for ArrowLength.
    const std::vector<Row> rows = {
        {FK_CIRCLE, "Radius", {}, I(0), "", "Set(0,1)", "0"},
        {FK_CIRCLE, "Radius", {}, I(-1), kRange + "(0 以上)", "", "0"},
        {FK_CIRCLE, "Radius", {}, I(2147483647), "", "Set(0,1)", "2147483647"},
        {FK_CIRCLE, "CenterVisible", {}, B(true), "", "Set(1,1)", "True"},
        {FK_CIRCLE, "CenterVisible", {}, B(false), "", "Set(0,1)", "False"},
        {FK_POINT, "IconID", {}, I(-1), kRange + "(0 以上)", "", "0"},
        {FK_POINT, "IconID", {}, I(12), "", "Set(0,1)", "12"},
        {FK_POINT, "IconColor", {}, I(0x123456), "", "Set(0,1)", "1193046"},
        {FK_STRING, "FrameColor", {}, I(0xFF), "", "Set(1,1)", "255"},
        {FK_STRING, "FrameVisible", {}, B(false), "", "Set(0,1)", "False"},
        {FK_STRING, "FrameVisible", {}, B(true), "", "Set(1,1)", "True"},
        {FK_POLYLINE, "CommentConnectPosition", {}, I(2), "", "Set(0,1)", "2"},
        {FK_POLYLINE, "CommentConnectPosition", {}, I(3), kRange + "(0-2)", "", "0"},
        {FK_POLYLINE, "MouseHitcheckWidth", {}, I(100), "", "Set(-1,1)", "100"},
        {FK_POLYLINE, "MouseHitcheckWidth", {}, I(101), kRange + "(0-100)", "", "0"},
        {FK_POLYLINEAREA, "AreaWidth", {}, I(-50), "", "Set(0,1)", "-50"},
        {FK_POLYLINEARROW, "ArrowType", {}, I(5), "", "Set(0,1)", "5"},
        {FK_POLYLINEARROW, "ArrowType", {}, I(6), kRange + "(0-5)", "", "0"},
        {FK_POLYLINEARROW, "ArrowAngle", {}, I(0), kRange + "(1-180)", "", "45"},
        {FK_POLYLINEARROW, "ArrowAngle", {}, I(180), "", "Set(0,1)", "180"},
        {FK_POLYLINEARROW, "ArrowAngle", {}, I(181), kRange + "(1-180)", "", "45"},
        {FK_POLYLINEARROW, "ArrowUnitType", {}, I(2), kRange + "(0-1)", "", "0"},
        {FK_POLYLINEARROW, "ArrowUnitType", {}, I(1), "", "Set(0,1)", "1"},
        {FK_POLYLINEARROW, "ArrowLength", {}, I(1000000), "", "Set(0,1)", "1000000"},
        {FK_POLYLINEARROW, "ArrowLength", {}, I(0), kRange + "(1-1000000)", "", "20"},
        {FK_POLYLINEARROW, "ArrowDir", {}, I(3), "", "Set(0,1)", "3"},
        {FK_POLYLINEARROW, "ArrowDir", {}, I(4), kRange + "(0-3)", "", "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.kind) + " " + r.property);
        LinkedCtrl l;
        ComPtr<C_Fig> f = NewOf(r.kind);
        l.Add(f.get());
        l.map->Take();
        EXPECT_EQ(Put(f.get(), r.property, r.value), r.result);
        EXPECT_EQ(l.map->Take(), r.push);
        EXPECT_EQ(Get(f.get(), r.property), r.after);
    }
}

TEST(QMFIGFigTest, InitialValuesAndTypesOfEveryKind) {
    // Indexed by kind, with an unused entry 0; the texts are the kind numbers as FigureType reads
    // back.
    const char* const progIdKinds[] = {"", "1", "2", "3", "4", "5", "6", "7", "8"};
    for (std::int32_t kind = FK_RECTANGLE; kind <= FK_POLYLINEARROW; ++kind) {
        ComPtr<C_Fig> f = NewOf(kind);
        EXPECT_EQ(Get(f.get(), "FigureType"), progIdKinds[kind]);
        EXPECT_EQ(Get(f.get(), "FigureVisible"), "True");
        EXPECT_EQ(Get(f.get(), "BrushColor"), "16777215");
        EXPECT_EQ(Get(f.get(), "BrushHatch"), "1");
        EXPECT_EQ(Get(f.get(), "Detail"), "");
        EXPECT_EQ(Get(f.get(), "xDetailOffset"), "50");
        EXPECT_EQ(Get(f.get(), "yDetailOffset"), "-30");
        EXPECT_EQ(Get(f.get(), "PenColor"), "0");
        EXPECT_EQ(Get(f.get(), "PenWidth"), "1");
        EXPECT_EQ(Get(f.get(), "PenStyle"), "1");
        EXPECT_EQ(Get(f.get(), "ShowScale"), "0");
        EXPECT_EQ(Get(f.get(), "SelectFlag"), "False");
        EXPECT_EQ(Get(f.get(), "Tag"), "");
    }
    auto bare = Make<C_Fig>();
    EXPECT_EQ(Get(bare.get(), "FigureType"), "0");
}

// Without an owner there is no map to tell, yet the range check still runs: 900 is refused and 9
// stays. Adding the figure afterwards sends the map its block with the 9 set earlier.
TEST(QMFIGFigTest, ADetachedFigureOnlyKeepsItsValues) {
    auto f = Make<C_FigPolyline>();
    EXPECT_EQ(Put(f.get(), "PenWidth", I(9)), "");
    EXPECT_EQ(Put(f.get(), "PenWidth", I(900)), kRange + "(0-300)");
    LinkedCtrl l;
    l.Add(f.get());
    EXPECT_EQ(l.map->blocks[1].block.PenWidth, 9);
}

}  // namespace
