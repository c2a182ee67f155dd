// The figure control's list and links, seen by a recording map view: ids never given twice,
// list operations and what each sends, index and figure errors, the link handshake, a figure
// that another control lists, the icon size, the switches and their persistence, clicks and
// label moves reported by a map view.
#include <gtest/gtest.h>

#include "../qmfig_fixture.h"
#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/testcontainer.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// Drives the control through its named members and compares, call by call, what it sends to
// recording map views. Call, Put and Get give results as text, with a failure as "!" and its
// message, and Take returns the calls recorded since the last Take, so tests call it to drop the
// setup traffic. In those records Add shows id, figure type and redraw, Del id and redraw, Move
// the moved id and the one above it, and Set mode and id. Ids start at 1 and name figures towards
// the map, while the control's own members take list indices from 0 at the bottom.
TEST(QMFIGCtrlTest, IdsAreNeverGivenTwice) {
    LinkedCtrl l;
    auto a = Make<C_FigCircle>();
    auto b = Make<C_FigPoint>();
    EXPECT_EQ(l.Add(a.get()), 0);
    EXPECT_EQ(l.Add(b.get()), 1);
    EXPECT_EQ(l.map->Take(), "Add(1,2,1) Add(2,6,1)");
    Call(l.ctrl.get(), "RemoveFigure", {Variant::I4(0)});
    EXPECT_EQ(a->Id(), 0);
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_EQ(l.Add(a.get()), 1);  // back on top, with a new id
    Call(l.ctrl.get(), "ClearFigure");
    EXPECT_EQ(l.map->Take(), "Del(1,1) Add(3,2,1) Del(2,0) Del(3,0) Redraw");
    EXPECT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "0");
    auto c = Make<C_FigRect>();
    EXPECT_EQ(l.Add(c.get()), 0);
    EXPECT_EQ(l.map->Take(), "Add(4,1,1)");
    // The removed figures live on with the host, detached: their changes reach no map.
    Put(a.get(), "Radius", Variant::I4(5));
    EXPECT_EQ(l.map->Take(), "");
}

TEST(QMFIGCtrlTest, ListOperationsReorderAndAreSentInOrder) {
    LinkedCtrl l;
    std::vector<ComPtr<C_FigPolygon>> f;
    for (int i = 0; i < 4; ++i) {
        f.push_back(Make<C_FigPolygon>());
        l.Add(f.back().get());
    }
    l.map->Take();
    // Reads the ids from bottom to top through member 25, FigList, so the expected strings show
    // the whole stacking order.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < 4; ++i) {
            Variant v = DispatchDriver::Borrowing(l.ctrl.get()).Get(25, {Variant::I4(i)});
            s += std::to_string(C_Fig::FromDispatch(v.dispatch())->Id());
        }
        return s;
    };
    // Index 2 is id 3. It goes to index 0, directly below id 1, which the map is told as
    // Move(3,1).
    Call(l.ctrl.get(), "MoveFigure", {Variant::I4(2), Variant::I4(0)});
    EXPECT_EQ(order(), "3124");
    Call(l.ctrl.get(), "MoveFigure", {Variant::I4(0), Variant::I4(3)});  // upward: just below 4
    EXPECT_EQ(order(), "1234");
    // A move onto its own index leaves the order alone but is still sent, as Move(2,2) with the
    // figure's own id in both places.
    Call(l.ctrl.get(), "MoveFigure", {Variant::I4(1), Variant::I4(1)});
    EXPECT_EQ(order(), "1234");
    Call(l.ctrl.get(), "MoveFigureBottom", {Variant::I4(3)});
    EXPECT_EQ(order(), "4123");
    Call(l.ctrl.get(), "MoveFigureTop", {Variant::I4(0)});
    EXPECT_EQ(order(), "1234");
    // Index 1 holds id 2 by now, so the map sees Del(2,1): members take the index, the map gets
    // the id.
    Call(l.ctrl.get(), "RemoveFigure", {Variant::I4(1)});
    EXPECT_EQ(l.map->Take(), "Move(3,1) Move(3,4) Move(2,2) Bottom(4) Top(4) Del(2,1)");
    EXPECT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "3");
}

TEST(QMFIGCtrlTest, BadIndicesAndFiguresAreRefusedWithNothingChanged) {
    LinkedCtrl l;
    auto a = Make<C_FigCircle>();
    l.Add(a.get());
    l.map->Take();
    const std::string index = "!インデックスの値が有効範囲ではありません。";
    const std::string figure = "!図形オブジェクトの値が不正です。";
    const std::string twice = "!指定した値は既に登録されています。";
    // With one figure listed, 0 is the only valid index, for the source as well as for the target
    // of a move.
    EXPECT_EQ(Call(l.ctrl.get(), "MoveFigure", {Variant::I4(0), Variant::I4(1)}), index);
    EXPECT_EQ(Call(l.ctrl.get(), "MoveFigure", {Variant::I4(-1), Variant::I4(0)}), index);
    EXPECT_EQ(Call(l.ctrl.get(), "MoveFigureBottom", {Variant::I4(1)}), index);
    EXPECT_EQ(Call(l.ctrl.get(), "MoveFigureTop", {Variant::I4(-1)}), index);
    EXPECT_EQ(Call(l.ctrl.get(), "RemoveFigure", {Variant::I4(1)}), index);
    try {
        DispatchDriver::Borrowing(l.ctrl.get()).Get(25, {Variant::I4(1)});
        ADD_FAILURE() << "FigList(1)";
    } catch (const AutomationError& e) {
        // The error text arrives in code page 932 and is converted before comparing; substr(1)
        // drops the "!" that only the Call helper puts in front.
        EXPECT_EQ(Cp932ToUtf8(e.description()).value_or(""), index.substr(1));
    }
    auto bare = Make<C_Fig>();
    // Four objects that must not enter the list: null, a plain C_Fig without a concrete kind, an
    // object that is no figure, and a figure already listed, which has a message of its own.
    EXPECT_EQ(Call(l.ctrl.get(), "AddFigure", {Variant::Dispatch(nullptr)}), figure);
    EXPECT_EQ(Call(l.ctrl.get(), "AddFigure", {Variant::Dispatch(bare.get())}), figure);
    EXPECT_EQ(Call(l.ctrl.get(), "AddFigure", {Variant::Dispatch(l.map.get())}), figure);
    EXPECT_EQ(Call(l.ctrl.get(), "AddFigure", {Variant::Dispatch(a.get())}), twice);
    EXPECT_EQ(Call(l.ctrl.get(), "GetFigureCount"), "1");
    EXPECT_EQ(l.map->Take(), "");
    // FigureType cannot be set; FigList cannot be set.
    EXPECT_EQ(Put(a.get(), "FigureType", Variant::I4(3)).substr(0, 1), "!");
    EXPECT_EQ(Get(a.get(), "FigureType"), "2");
}

TEST(QMFIGCtrlTest, AFigureListedByAnotherControlIsRefused) {
    LinkedCtrl first;
    LinkedCtrl second;
    auto a = Make<C_FigPoint>();
    first.Add(a.get());
    first.map->Take();
    // A figure has one owner at a time, so the second control refuses it with the same message as
    // for a duplicate in its own list.
    EXPECT_EQ(Call(second.ctrl.get(), "AddFigure", {Variant::Dispatch(a.get())}),
              "!指定した値は既に登録されています。");
    EXPECT_EQ(Call(second.ctrl.get(), "GetFigureCount"), "0");
    // Its changes keep going to the first control's maps only.
    Put(a.get(), "IconID", Variant::I4(3));
    EXPECT_EQ(first.map->Take(), "Set(0,1)");
    EXPECT_EQ(second.map->Take(), "");
    // Once the first control lets it go, the second takes it.
    Call(first.ctrl.get(), "RemoveFigure", {Variant::I4(0)});
    EXPECT_EQ(Call(second.ctrl.get(), "AddFigure", {Variant::Dispatch(a.get())}), "0");
    // The second control numbers from its own counter, so the figure is id 1 there. The refused
    // attempt used up no id.
    EXPECT_EQ(second.map->Take(), "Add(1,6,1)");
}

TEST(QMFIGCtrlTest, LinkHandshakeSendsNothingBeforeTheLayerAndEverythingAfter) {
    auto ctrl = NewCtrl();
    auto map = MapRecorder::Make();
    auto other = MapRecorder::Make();
    // Makes this recorder put the layer in brackets after the call name, as in Add[5]; the other
    // recorder leaves it out.
    map->showLayer = true;
    auto a = Make<C_FigCircle>();
    auto b = Make<C_FigString>();
    Call(ctrl.get(), "AddFigure", {Variant::Dispatch(a.get())});
    // Linking alone gives the map no layer yet. Until SetLayerID answers with one, figures and
    // switches change only in the control.
    EXPECT_EQ(Put(ctrl.get(), "LinkMap", Variant::Dispatch(map.get())), "");
    EXPECT_EQ(Put(ctrl.get(), "LinkMap", Variant::Dispatch(map.get())), "!指定した値は既に登録されています。");
    EXPECT_EQ(Get(ctrl.get(), "LinkMap").substr(0, 1), "!");
    Call(ctrl.get(), "AddFigure", {Variant::Dispatch(b.get())});
    Put(a.get(), "Radius", Variant::I4(9));
    Put(ctrl.get(), "InMapVisible", Variant::Bool(false));
    // Ids are used up even while nothing is sent: the two figures had 1 and 2, and after being
    // cleared and added again they are 3 and 4, as the handshake below shows.
    Call(ctrl.get(), "ClearFigure");
    Call(ctrl.get(), "AddFigure", {Variant::Dispatch(a.get())});
    Call(ctrl.get(), "AddFigure", {Variant::Dispatch(b.get())});
    EXPECT_EQ(map->Take(), "");  // layer 0: not even a redraw
    // A map view that is not linked: false, and the linked ones (none with a layer) redraw.
    EXPECT_EQ(Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(other.get()), Variant::I4(4)}), "False");
    EXPECT_EQ(other->Take(), "");
    Put(ctrl.get(), "InMapActionEnabled", Variant::Bool(true));
    EXPECT_EQ(Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(map.get()), Variant::I4(5)}), "True");
    // The handshake sends the whole list from the bottom up with redraw off, then both switches as
    // they stand now, and a single Redraw at the end, so the map paints once.
    EXPECT_EQ(map->Take(), "Add[5](3,2,0) Add[5](4,5,0) Vis[5](0) Act[5](1) Redraw");
    // A second map view: its handshake redraws both.
    Put(ctrl.get(), "LinkMap", Variant::Dispatch(other.get()));
    Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(other.get()), Variant::I4(9)});
    EXPECT_EQ(map->Take(), "Redraw");
    EXPECT_EQ(other->Take(), "Add(3,2,0) Add(4,5,0) Vis(0) Act(1) Redraw");
    // A figure is no linked map view, so the answer is False, yet both views that have a layer
    // still redraw.
    EXPECT_EQ(Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(a.get()), Variant::I4(4)}), "False");
    EXPECT_EQ(map->Take(), "Redraw");
    EXPECT_EQ(other->Take(), "Redraw");
    // Unlinked: nothing more reaches it; an unknown map view is ignored.
    Call(ctrl.get(), "DeleteLinkMap", {Variant::Dispatch(map.get())});
    Call(ctrl.get(), "DeleteLinkMap", {Variant::Dispatch(a.get())});
    // Index 0 is id 3. Only the view that is still linked hears of the removal.
    Call(ctrl.get(), "RemoveFigure", {Variant::I4(0)});
    EXPECT_EQ(map->Take(), "");
    EXPECT_EQ(other->Take(), "Del(3,1)");
}

TEST(QMFIGCtrlTest, IconSizeResendsOnlyPointFigures) {
    LinkedCtrl l;
    auto p1 = Make<C_FigPoint>();
    auto c = Make<C_FigCircle>();
    auto p2 = Make<C_FigPoint>();
    l.Add(p1.get());
    l.Add(c.get());
    l.Add(p2.get());
    // The recorder keeps the last block by figure id; 16 is the icon width a new control starts
    // with.
    EXPECT_EQ(l.map->blocks[1].block.tail.point.IconWidth, 16);
    l.map->Take();
    Call(l.ctrl.get(), "SetIconSize", {Variant::I4(24), Variant::I4(20)});
    // The circle, id 2, has no icon and is skipped. The points 1 and 3 are sent again as changes
    // to existing figures, not added anew.
    EXPECT_EQ(l.map->Take(), "Set(0,1) Set(0,3)");
    EXPECT_EQ(l.map->blocks[3].block.tail.point.IconWidth, 24);
    EXPECT_EQ(l.map->blocks[3].block.tail.point.IconHeight, 20);
    std::int32_t x = 0, y = 0;
    // The size comes back through the two by-reference arguments, so x and y start at 0 to show
    // that they were written.
    DispatchDriver::Borrowing(l.ctrl.get()).CallByName("GetIconSize", {Variant::RefI4(&x), Variant::RefI4(&y)});
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 20);
}

TEST(QMFIGCtrlTest, SwitchesAreSentMarkedAndPersisted) {
    TestContainer c;
    auto ctrl = NewCtrl();
    ASSERT_EQ(c.Attach(ctrl->Unknown()), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_EQ(Get(ctrl.get(), "InMapVisible"), "True");
    EXPECT_EQ(Get(ctrl.get(), "InMapActionEnabled"), "False");
    // Attaching and initialising must not count as a change; only the two switches set below make
    // the control dirty.
    EXPECT_FALSE(c.IsDirty());
    auto map = MapRecorder::Make();
    Put(ctrl.get(), "LinkMap", Variant::Dispatch(map.get()));
    Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(map.get()), Variant::I4(2)});
    map->Take();
    Put(ctrl.get(), "InMapVisible", Variant::Bool(false));
    Put(ctrl.get(), "InMapActionEnabled", Variant::Bool(true));
    EXPECT_EQ(map->Take(), "Vis(0) Act(1)");
    EXPECT_TRUE(c.IsDirty());
    // Both switches now differ from their defaults, so a value that was not saved or not loaded
    // would show in the second control.
    const std::string bag = c.SaveBagText();
    c.Close();

    TestContainer d;
    auto again = NewCtrl();
    ASSERT_EQ(d.Attach(again->Unknown()), S_OK);
    ASSERT_EQ(d.LoadBag(bag), S_OK);
    EXPECT_EQ(Get(again.get(), "InMapVisible"), "False");
    EXPECT_EQ(Get(again.get(), "InMapActionEnabled"), "True");
    // The control keeps a fixed size: a request for 100 by 80 is answered in the same structure
    // with 32 by 32.
    Size s{100, 80};
    d.Control()->SetExtent(&s);
    EXPECT_EQ(s.cx, 32);
    EXPECT_EQ(s.cy, 32);
    std::uint32_t misc = 0;
    d.Control()->GetMiscStatus(&misc);
    EXPECT_EQ(misc, 0x20591u);
    d.Close();
}

TEST(QMFIGCtrlTest, ClicksFireEventsWithTheIndexAndLabelMovesAreKept) {
    TestContainer c;
    auto ctrl = NewCtrl();
    ASSERT_EQ(c.Attach(ctrl->Unknown()), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    LinkedCtrl other;
    auto foreign = Make<C_FigRect>();
    other.Add(foreign.get());
    auto a = Make<C_FigCircle>();
    auto b = Make<C_FigPolyline>();
    Call(ctrl.get(), "AddFigure", {Variant::Dispatch(a.get())});
    Call(ctrl.get(), "AddFigure", {Variant::Dispatch(b.get())});
    Call(ctrl.get(), "MoveFigureBottom", {Variant::I4(1)});  // b (id 2) at index 0
    const Variant x = Text("E139.1"), y = Text("N35.2");
    // A map view reports clicks by figure id and the host's event carries the list index. Id 2 was
    // moved to the bottom, so FigClickL(2) fires FigClick(0), and id 1 fires with index 1.
    EXPECT_EQ(Call(ctrl.get(), "FigClickL", {Variant::I4(2), x, y}), "True");
    EXPECT_EQ(Call(ctrl.get(), "FigClickR", {Variant::I4(1), x, y}), "True");
    EXPECT_EQ(Call(ctrl.get(), "FigDblClickL", {Variant::I4(1), x, y}), "True");
    EXPECT_EQ(Call(ctrl.get(), "FigDblClickR", {Variant::I4(2), x, y}), "True");
    // The other control's figure has id 1 there, but 3 is nobody's here.
    EXPECT_EQ(Call(ctrl.get(), "FigClickL", {Variant::I4(3), x, y}), "False");
    std::string events;
    for (const RecordedEvent& e : c.Events()) events += e.Describe() + " ";
    EXPECT_EQ(events,
              "FigClick(0, \"E139.1\", \"N35.2\") FigClickR(1, \"E139.1\", \"N35.2\") "
              "FigDblClick(1, \"E139.1\", \"N35.2\") FigDblClickR(0, \"E139.1\", \"N35.2\") ");

    auto map = MapRecorder::Make();
    Put(ctrl.get(), "LinkMap", Variant::Dispatch(map.get()));
    Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(map.get()), Variant::I4(2)});
    map->Take();
    // The offsets come from the map view itself, so the control stores them without sending the
    // figure back; Take is empty afterwards. Id 9 is not listed and gives False.
    EXPECT_EQ(Call(ctrl.get(), "DetailMove", {Variant::I4(1), Variant::I4(-12), Variant::I4(40)}), "True");
    EXPECT_EQ(Call(ctrl.get(), "DetailMove", {Variant::I4(9), Variant::I4(1), Variant::I4(1)}), "False");
    EXPECT_EQ(map->Take(), "");
    EXPECT_EQ(Get(a.get(), "xDetailOffset"), "-12");
    EXPECT_EQ(Get(a.get(), "yDetailOffset"), "40");
    // The next push carries the moved label.
    Put(a.get(), "Radius", Variant::I4(3));
    EXPECT_EQ(map->blocks[1].block.xDetailOffset, -12);
    c.Close();
}

TEST(QMFIGCtrlTest, ReleasingTheControlDetachesItsFiguresAndLetsItsMapsGo) {
    auto map = MapRecorder::Make();
    auto a = Make<C_FigCircle>();
    {
        // The inner block ends the control's life while the figure and the map are still held
        // outside, so the state after its release can be checked.
        LinkedCtrl l;
        l.Add(a.get());
        Put(l.ctrl.get(), "LinkMap", Variant::Dispatch(map.get()));
        EXPECT_EQ(a->Owner(), l.ctrl.get());
    }
    // A figure that outlives its control must not keep a pointer to it. With no owner and id 0,
    // setting the radius has nowhere to send the change.
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_EQ(a->Id(), 0);
    Put(a.get(), "Radius", Variant::I4(3));
    EXPECT_EQ(map->Take(), "");
}

}  // namespace

namespace {

TEST(QMFIGCtrlTest, TheTypeLibraryDescribesTheControlTheFiguresAndTheirValues) {
    const plat::TypeLibInfo& lib = qmfig::TypeLib();
    EXPECT_EQ(lib.major, 2);
    EXPECT_EQ(lib.minor, 0);
    const plat::TypeInfo* fig = lib.FindByName("I_FigPolylineArrow");
    ASSERT_TRUE(fig);
    // Members are looked up by number. Hosts may bind to these numbers, so a changed one breaks
    // them even if the name stays; the list tests above read FigList as 25 in this way.
    const plat::MemberInfo* m = fig->FindMember(24);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "PointY");
    const plat::TypeInfo* kinds = lib.FindByName("FIGTYPE");
    ASSERT_TRUE(kinds);
    ASSERT_EQ(kinds->values.size(), 8u);
    // The values count from 1, so the eighth entry, at index 7, has the value 8.
    EXPECT_EQ(kinds->values[7].name, "FK_POLYLINEARROW");
    EXPECT_EQ(kinds->values[7].value, 8);
    const plat::TypeInfo* ctrl = lib.FindByName("_DQMFIG");
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->FindMember(25)->name, "FigList");
    EXPECT_TRUE(lib.FindByName("_DQMFIGEvents"));
}

}  // namespace

namespace {

using namespace qmfig_test;

TEST(QMFIGCtrlTest, DesignTimeEmblemAndAboutBox) {
    std::vector<std::string> titles;
    // Answers each modal request with OK and notes its title, so that the about box cannot stop
    // the test waiting for a user.
    plat::SetModalHook([&](plat::ModalRequest& r) {
        titles.push_back(r.dialog ? r.dialog->Title() : r.caption);
        return plat::IDOK;
    });
    TestContainer c;
    auto ctrl = NewCtrl();
    ASSERT_EQ(c.Attach(ctrl->Unknown()), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    // Leaving user mode puts the control at design time, where it paints its emblem.
    c.SetUserMode(false);
    ASSERT_EQ(c.Show(64, 64), S_OK);
    c.Repaint();
    const Dib design = c.Snapshot();
    // The control stays 32 by 32; its emblem: a blue square, a red line, a black frame.
    EXPECT_EQ(design.Pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(design.Pixel(0, 20) & 0xFFFFFF, 0x000000u);
    int red = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) red += (design.Pixel(x, y) & 0xFFFFFF) == 0xFF0000u ? 1 : 0;
    // A lower bound is enough to prove that the line is there, without fixing which pixels it
    // covers.
    EXPECT_GT(red, 20);
    c.Call("AboutBox");
    EXPECT_EQ(titles, std::vector<std::string>{"About QMFIG Control"});
    c.Close();
    // The hook refers to the local titles, so it has to be cleared before the test returns.
    plat::SetModalHook({});
}

}  // namespace
