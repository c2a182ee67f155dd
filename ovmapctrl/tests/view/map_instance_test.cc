// Map instances: ids, the current instance, results across create/copy/delete, and events.
#include <gtest/gtest.h>

#include <vector>

#include <memory>

#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/data/map_source.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/map.h"
#include "platform/win.h"

namespace {

// Exercises the map engine's exports and its internal instance functions on real windows: maps are
// created, copied, selected and deleted, and the tests check which one becomes current, which
// result code is left and which window gets an event. The fixture supplies one window class and
// destroys its windows at the end. The tests share process-wide engine state, namely the id
// counter, the current map, the event table and the data source mode. They compare ids with
// literals starting at 1, and neither SetUp nor TearDown resets that counter.
plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

class MapInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "MapHost";
        plat::RegisterClass(wc);  // once per process: a second registration finds it there
    }
    // Destroys the windows only; maps are deleted by the tests themselves, if at all. The IsWindow
    // check skips a handle that no longer names a window.
    void TearDown() override {
        for (plat::HWND w : windows_) {
            if (plat::IsWindow(w)) plat::DestroyWindow(w);
        }
    }
    plat::HWND NewWindow(int w = 640, int h = 480) {
        plat::HWND win = plat::CreateWindow("MapHost", "", 0, 0, 0, w, h, nullptr, nullptr);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed creation the null handle is still stored and returned,
        // so the caller carries on with it.
        EXPECT_NE(win, nullptr);
        windows_.push_back(win);
        return win;
    }
    // True when a message other than a paint is waiting (windows of earlier tests of this
    // process may still want their paint).
    static bool AnyPosted() {
        plat::MSG m{};
        // Two filter ranges leave out just WM_PAINT. PM_REMOVE takes the found message off the
        // queue, and the second peek runs only if the first finds nothing, so one call consumes at
        // most one message.
        return plat::PeekMessage(&m, nullptr, 0, plat::WM_PAINT - 1, plat::PM_REMOVE) ||
               plat::PeekMessage(&m, nullptr, plat::WM_PAINT + 1, 0xFFFFFFFFu, plat::PM_REMOVE);
    }
    std::vector<plat::HWND> windows_;
};

TEST_F(MapInstanceTest, IdsCountUpAndAreNeverReused) {
    EXPECT_EQ(OVMapGetSelectLayer(), -1);
    plat::HWND a = NewWindow();
    EXPECT_EQ(OVMapSetWindow(a), 1);
    EXPECT_EQ(OVMapGetSelectLayer(), 1);
    EXPECT_EQ(OVMapDeleteLayer(1), 1);
    EXPECT_EQ(OVMapGetSelectLayer(), -1);
    EXPECT_EQ(OVMapSetWindow(a), 2);  // the window is free again; the id is not reused
    plat::HWND b = NewWindow();
    EXPECT_EQ(OVMapSetWindow(b), 3);
    EXPECT_EQ(OVMapGetWindow(2), a);
    EXPECT_EQ(OVMapGetWindow(3), b);
    // Window a holds a map again, but under id 2; the deleted id 1 does not lead back to it.
    EXPECT_EQ(OVMapGetWindow(1), nullptr);
    EXPECT_EQ(MapPeekResult(), 0);  // the window getter stores nothing
}

TEST_F(MapInstanceTest, SecondMapOnAWindowFailsAndLeavesTheFirst) {
    plat::HWND a = NewWindow();
    ASSERT_EQ(OVMapSetWindow(a), 1);
    // The failed call returns -1, the same value as for a bad handle below; only the stored result
    // code tells the two apart.
    EXPECT_EQ(OVMapSetWindow(a), -1);
    EXPECT_EQ(OVMapGetResult(), kMapWindowHasMap);
    EXPECT_EQ(OVMapGetResult(), 0);  // taken once
    EXPECT_EQ(OVMapGetWindow(1), a);
    EXPECT_EQ(OVMapGetSelectLayer(), 1);
}

TEST_F(MapInstanceTest, NotAWindowCannotHoldAMap) {
    EXPECT_EQ(OVMapSetWindow(reinterpret_cast<plat::HWND>(0x4242)), -1);
    // A handle that names no window is reported with the no-memory code, not one of its own.
    EXPECT_EQ(OVMapGetResult(), kMapInstanceNoMemory);
    EXPECT_EQ(OVMapGetSelectLayer(), -1);
}

TEST_F(MapInstanceTest, DeletingTheCurrentMapSelectsTheNextOlder) {
    plat::HWND w1 = NewWindow(), w2 = NewWindow(), w3 = NewWindow();
    ASSERT_EQ(OVMapSetWindow(w1), 1);
    ASSERT_EQ(OVMapSetWindow(w2), 2);
    ASSERT_EQ(OVMapSetWindow(w3), 3);
    EXPECT_EQ(OVMapGetSelectLayer(), 3);
    EXPECT_EQ(OVMapDeleteLayer(3), 1);
    // With maps 1, 2 and 3 alive and 3 current, deleting 3 moves the selection to 2, not to the
    // oldest map.
    EXPECT_EQ(OVMapGetSelectLayer(), 2);  // the next older one
    ASSERT_EQ(OVMapGetWindow(1), w1);     // selects 1
    EXPECT_EQ(OVMapDeleteLayer(1), 1);    // the oldest: the list head takes over
    EXPECT_EQ(OVMapGetSelectLayer(), 2);
    // No map has id 7, so the call returns 0, leaves a code and does not disturb the selection.
    EXPECT_EQ(OVMapDeleteLayer(7), 0);
    EXPECT_EQ(OVMapGetResult(), kMapDeleteUnknownId);
    EXPECT_EQ(OVMapGetSelectLayer(), 2);
    // Selecting an unknown id keeps the current map.
    EXPECT_EQ(MapSelectInstance(9), 0);
    EXPECT_EQ(OVMapGetSelectLayer(), 2);
    EXPECT_EQ(OVMapDeleteLayer(2), 1);
    EXPECT_EQ(OVMapGetSelectLayer(), -1);
    EXPECT_EQ(OVMapDeleteLayer(2), 0);
    EXPECT_EQ(OVMapGetResult(), kMapDeleteUnknownId);
}

TEST_F(MapInstanceTest, CopyAWindowsMap) {
    plat::HWND view = NewWindow(), print = NewWindow(300, 200);
    ASSERT_EQ(OVMapSetWindow(view), 1);
    // Two values that differ from what a fresh copy would show: the scale step 5 must carry over,
    // while the scroll width 33 must come out as 0 in the copy.
    MapCurrentInstance()->view.request.scaleStep = 5;
    MapCurrentInstance()->view.scrollWidth = 33;

    EXPECT_EQ(OVMapCopyWindow(print, 9), -1);  // unknown source: no code
    EXPECT_EQ(OVMapGetResult(), 0);
    EXPECT_EQ(OVMapCopyWindow(view, 1), -1);   // the window has a map
    EXPECT_EQ(OVMapGetResult(), kMapWindowHasMap);

    // The two refused copies used up no id, so this one gets 2.
    ASSERT_EQ(OVMapCopyWindow(print, 1), 2);
    EXPECT_EQ(OVMapGetSelectLayer(), 2);
    MapInstance* copy = MapCurrentInstance();
    EXPECT_EQ(copy->copy, 1);
    EXPECT_EQ(copy->view.request.scaleStep, 5);
    EXPECT_EQ(copy->view.scrollWidth, 0);
    EXPECT_EQ(copy->view.current.centreX, -1);  // no current view
    EXPECT_EQ(copy->draw.current.state, kMapViewNone);
    // The size comes from the copy's own 300 x 200 window, not from the 640 x 480 source.
    EXPECT_EQ(copy->surface.formWidth, 300);
    EXPECT_EQ(copy->surface.window, print);
    ASSERT_TRUE(MapSelectInstance(1));
    EXPECT_EQ(MapCurrentInstance()->copy, 0);
    // The pointer in copy is still valid here: selecting map 1 changes the current map but deletes
    // nothing. Both maps must point to the same overlays object.
    EXPECT_EQ(MapCurrentInstance()->view.overlays, copy->view.overlays);
}

TEST_F(MapInstanceTest, SharedOverlaysOutliveTheSourceOfACopy) {
    plat::HWND view = NewWindow(), print = NewWindow();
    ASSERT_EQ(OVMapSetWindow(view), 1);
    // A weak pointer, so that the test does not keep the overlays alive itself. The use count of 2
    // below is then exactly the source and its copy, and expired() shows when the last map lets
    // go.
    std::weak_ptr<MapSharedOverlays> overlays = MapCurrentInstance()->view.overlays;
    ASSERT_EQ(OVMapCopyWindow(print, 1), 2);
    EXPECT_EQ(overlays.use_count(), 2);

    // The source goes first: the copy still holds the overlays.
    EXPECT_EQ(OVMapDeleteLayer(1), 1);
    EXPECT_FALSE(overlays.expired());
    ASSERT_TRUE(MapSelectInstance(2));
    EXPECT_EQ(MapCurrentInstance()->view.overlays.get(), overlays.lock().get());
    EXPECT_EQ(OVMapDeleteLayer(2), 1);
    EXPECT_TRUE(overlays.expired());

    // And the other way round.
    ASSERT_EQ(OVMapSetWindow(view), 3);
    overlays = MapCurrentInstance()->view.overlays;
    ASSERT_EQ(OVMapCopyWindow(print, 3), 4);
    EXPECT_EQ(OVMapDeleteLayer(4), 1);
    EXPECT_FALSE(overlays.expired());
    EXPECT_EQ(OVMapDeleteLayer(3), 1);
    EXPECT_TRUE(overlays.expired());
}

TEST_F(MapInstanceTest, EventsArePostedToTheMapsWindow) {
    plat::HWND a = NewWindow(), b = NewWindow();
    ASSERT_EQ(OVMapSetWindow(a), 1);
    ASSERT_EQ(OVMapSetWindow(b), 2);
    const plat::UINT before = plat::RegisterWindowMessage("MapEventBeforeRead");
    // Map id 0 is accepted here although the maps are 1 and 2.
    EXPECT_EQ(OVMapSetEvent(0, 0, before), 1);
    EXPECT_EQ(OVMapSetEvent(0, 2, 0x1402), 0);  // only events 0 and 1
    EXPECT_EQ(OVMapSetEvent(0, -1, 0x1402), 0);
    // A rejected event number returns 0 but stores no result code, unlike an unknown map id in the
    // delete call.
    EXPECT_EQ(OVMapGetResult(), 0);

    // Map 2 was made last and is current, so map 1 has to be selected for the event to go to
    // window a.
    ASSERT_TRUE(MapSelectInstance(1));
    MapPostEvent(0);
    MapPostEvent(1);  // nothing registered for event 1
    plat::MSG m{};
    // Unfiltered, so a waiting paint could be returned as well; the check relies on the posted
    // event coming out first.
    ASSERT_TRUE(plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.message, before);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, 0);
    EXPECT_FALSE(AnyPosted());

    // The table is engine-wide: event 1 registered through another map reaches map 2 too.
    EXPECT_EQ(OVMapSetEvent(1, 1, 0x1402), 1);
    ASSERT_TRUE(MapSelectInstance(2));
    MapPostEvent(0);
    MapPostEvent(1);
    // The two events must arrive in the order they were posted: event 0 first, then event 1.
    ASSERT_TRUE(plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_EQ(m.message, before);
    ASSERT_TRUE(plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(m.message, 0x1402u);

    EXPECT_EQ(OVMapDelEvent(0, 0), 1);
    EXPECT_EQ(OVMapDelEvent(0, 5), 0);
    MapPostEvent(0);
    EXPECT_FALSE(AnyPosted());
}

TEST_F(MapInstanceTest, ServerUseIsSeenAcrossMaps) {
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 1);
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 2);
    EXPECT_FALSE(MapAnyInstanceUsesServer());
    ASSERT_TRUE(MapSelectInstance(1));
    // Sets the flag on the instance directly, without the export that also switches the data
    // source.
    MapCurrentInstance()->serverUsed = 1;
    EXPECT_TRUE(MapAnyInstanceUsesServer());
    EXPECT_EQ(OVMapDeleteLayer(1), 1);
    EXPECT_FALSE(MapAnyInstanceUsesServer());
}

TEST_F(MapInstanceTest, SetServerUsedSwitchesTheSourceOfEveryMap) {
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 1);
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 2);
    EXPECT_EQ(OVMapGetServerUsed(), 0);
    EXPECT_EQ(OVMapSetServerUsed(1, 1), 1);
    EXPECT_EQ(OVMapGetServerUsed(), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceServer);
    // Map 2 was current after its creation; naming map 1 in the call above selected it.
    EXPECT_EQ(OVMapGetSelectLayer(), 1);
    // Map 2 turns it off for the process; map 1 still counts as using the server.
    EXPECT_EQ(OVMapSetServerUsed(2, 0), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    EXPECT_EQ(OVMapGetServerUsed(), 1);
    EXPECT_EQ(OVMapSetServerUsed(1, 0), 1);
    EXPECT_EQ(OVMapGetServerUsed(), 0);
    // An unknown id changes neither the flags nor the source mode, which stays at none.
    EXPECT_EQ(OVMapSetServerUsed(5, 1), 0);
    EXPECT_EQ(OVMapGetResult(), kMapUnknownId);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
}

// The answer follows the maps alive now: deleting the only map that used the server ends it.
TEST_F(MapInstanceTest, ServerUsedIsAnsweredFromTheLiveMaps) {
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 1);
    ASSERT_EQ(OVMapSetServerUsed(1, 1), 1);
    ASSERT_EQ(OVMapGetServerUsed(), 1);
    EXPECT_EQ(OVMapDeleteLayer(1), 1);
    EXPECT_EQ(OVMapGetServerUsed(), 0);

    ASSERT_EQ(OVMapSetWindow(NewWindow()), 2);
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 3);
    ASSERT_EQ(OVMapSetServerUsed(2, 1), 1);
    ASSERT_EQ(OVMapSetServerUsed(3, 1), 1);
    // Two maps have the flag set, so deleting one must not clear the answer; it turns 0 only after
    // map 3 goes too.
    EXPECT_EQ(OVMapDeleteLayer(2), 1);
    EXPECT_EQ(OVMapGetServerUsed(), 1);  // map 3 still uses it
    EXPECT_EQ(OVMapDeleteLayer(3), 1);
    EXPECT_EQ(OVMapGetServerUsed(), 0);
}

TEST_F(MapInstanceTest, UnloadFreesEveryMap) {
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 1);
    ASSERT_EQ(OVMapCopyWindow(NewWindow(), 1), 2);
    // Frees the source and its copy together, whatever overlays they share. The id counter
    // survives, so the next map is 3 rather than 1.
    MapEngineDetach();
    EXPECT_EQ(OVMapGetSelectLayer(), -1);
    EXPECT_EQ(OVMapDeleteLayer(1), 0);
    ASSERT_EQ(OVMapSetWindow(NewWindow()), 3);
}

}  // namespace
