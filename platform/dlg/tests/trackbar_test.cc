// The track bar, a child dialog with a control class of its own, and an auto-repeating button
// whose repeat starts after a delay, driven through injected input.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dlg.h"
#include "platform/time.h"

using namespace plat;

namespace {

// These tests build one child dialog from an in-memory resource and drive its controls with
// injected mouse and key input. Injected input takes effect when PumpDialogMessages runs, so each
// test injects, pumps and then checks. The controls report to the dialog, which records button
// codes and scroll messages in two vectors, while painting is checked by reading single pixels
// back from the windows. The fixture rebuilds parent, dialog and track bar state for each test.
constexpr int kDlg = 610;
constexpr int kTrack = 1;
constexpr int kHorz = 2;
constexpr int kRepeat = 3;
constexpr int kOwn = 4;

// A button of a class of its own: a button model that counts what it was made for.
int g_made = 0;
// The counter goes up in the constructor, so it shows whether the registered factory ran and how
// often.
class CountingButton : public Button {
public:
    explicit CountingButton(HWND h) : Button(h) { ++g_made; }
};

void AddDialog() {
    RegisterControlClass("CountingButton", [](HWND h) -> DlgControl* { return new CountingButton(h); });
    DialogResource r;
    r.id = kDlg;
    r.style = WS_CHILD;
    r.cx = 300;
    r.cy = 300;
    // The lengths give whole pixels per step: 228 leaves a 200-pixel channel, 2 pixels a step for
    // the range 0 to 100, and the 128 of the next item leaves 100 pixels.
    r.items.push_back(DialogItem{kTrack, kTrackBarClass, "", TBS_VERT | WS_VISIBLE, 10, 10, 30, 228});
    r.items.push_back(DialogItem{kHorz, kTrackBarClass, "", TBS_HORZ | TBS_TOP | WS_VISIBLE, 60, 10, 128, 30});
    r.items.push_back(DialogItem{kRepeat, kButtonClass, "", BS_PUSHBUTTON | WS_VISIBLE, 60, 60, 20, 20});
    r.items.push_back(DialogItem{kOwn, "CountingButton", "", BS_PUSHBUTTON | WS_VISIBLE, 60, 90, 20, 20});
    AddDialogResource(r);
}

struct Scroll {
    UINT msg;
    int code;
    int pos;
};

class ChildDialog : public Dialog {
public:
    ChildDialog() : Dialog(kDlg) {}
    bool OnCommand(int id, int code, HWND c) override {
        if (id == kRepeat) {
            commands.push_back(code);
            return true;
        }
        // Codes from the other controls stay out of the vector, so its size counts the repeat
        // button alone.
        return Dialog::OnCommand(id, code, c);
    }
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
            // The low word of wp carries the scroll code and the high word the position, for
            // example 60 after the drag below.
            scrolls.push_back({msg, LOWORD(wp), HIWORD(wp)});
            return 0;
        }
        return Dialog::OnMessage(msg, wp, lp);
    }
    std::vector<int> commands;
    std::vector<Scroll> scrolls;
};

class TrackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_made = 0;  // counts the controls of this test's dialog alone
        // The resource and the control class must be registered before Create looks them up.
        AddDialog();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TrackBarTestParent";
        RegisterClass(wc);
        parent = CreateWindow("TrackBarTestParent", "", WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(dlg.Create(parent));
        ShowWindow(dlg.hwnd(), SW_SHOW);
        track = dlg.ItemControl<TrackBar>(kTrack);
        ASSERT_NE(track, nullptr);
        track->SetRange(0, 100, true);
        // Neither setter reports to the dialog: the drag test counts exactly three scroll messages
        // without clearing the vector first.
        track->SetPos(50, true);
    }
    void TearDown() override {
        dlg.Destroy();
        DestroyWindow(parent);
    }
    // Pending painting is flushed first, so the pixels show the current state. Rows are w words
    // long: (15, 114) in the 30-pixel-wide track bar is word 114 * 30 + 15 = 3435. The mask drops
    // the top byte, which carries no colour.
    std::uint32_t Pixel(HWND h, int x, int y) {
        UpdateWindow(h);
        std::vector<std::uint32_t> px;
        int w = 0, ht = 0;
        EXPECT_TRUE(GetWindowPixels(h, &px, &w, &ht));
        return px.at(static_cast<std::size_t>(y * w + x)) & 0xFFFFFF;
    }
    HWND parent = nullptr;
    ChildDialog dlg;
    TrackBar* track = nullptr;
};

TEST_F(TrackBarTest, ChildDialogHoldsTheControlsOfItsClasses) {
    EXPECT_EQ(GetParent(dlg.hwnd()), parent);
    EXPECT_EQ(GetOwner(dlg.hwnd()), nullptr);
    EXPECT_NE(dlg.ItemControl<CountingButton>(kOwn), nullptr);
    EXPECT_EQ(g_made, 1);
    // AddDialog has already taken this name, so a second registration is refused.
    EXPECT_FALSE(RegisterControlClass("CountingButton", [](HWND h) -> DlgControl* { return new Button(h); }));
    // The point in the parent lands in the deepest child under it.
    Point p{60 + 10, 10 + 5};
    // The call also rewrites p in the child's coordinates: (70, 15) less the child's corner (60,
    // 10) is (10, 5).
    EXPECT_EQ(ChildWindowFromPoint(parent, &p), dlg.Item(kHorz));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 5);
}

TEST_F(TrackBarTest, ThumbDragsTracksAndChannelClickPages) {
    // 228 pixels: the channel runs from 14 to 214, 2 pixels a step.
    EXPECT_EQ(track->PixelOf(50), 114);
    // Pixels beyond either end of the channel clamp to the range: 5 lies before 14, and 220 lies
    // past 214.
    EXPECT_EQ(track->PosAt(5), 0);
    EXPECT_EQ(track->PosAt(220), 100);
    EXPECT_EQ(track->PosAt(115), 51);  // 50.5 rounds up
    // The thumb is drawn where the position puts it.
    EXPECT_EQ(Pixel(track->hwnd(), 15, 114), 0x000080u);
    EXPECT_EQ(Pixel(track->hwnd(), 15, 100), 0xFFFFFFu);  // the channel
    InjectMouse(track->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 15, 114);
    // Moving 20 pixels is 10 steps, from 50 to 60. The second move at the same point changes
    // nothing and sends no further TB_THUMBTRACK.
    InjectMouse(track->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, 15, 134);
    InjectMouse(track->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, 15, 134);
    InjectMouse(track->hwnd(), WM_LBUTTONUP, 0, 15, 134);
    PumpDialogMessages();
    EXPECT_EQ(track->Pos(), 60);
    ASSERT_EQ(dlg.scrolls.size(), 3u);
    EXPECT_EQ(dlg.scrolls[0].msg, WM_VSCROLL);
    EXPECT_EQ(dlg.scrolls[0].code, TB_THUMBTRACK);
    EXPECT_EQ(dlg.scrolls[0].pos, 60);
    EXPECT_EQ(dlg.scrolls[1].code, TB_THUMBPOSITION);
    EXPECT_EQ(dlg.scrolls[2].code, TB_ENDTRACK);
    EXPECT_EQ(Pixel(track->hwnd(), 15, 134), 0x000080u);
    // The old thumb place must be painted over with the channel.
    EXPECT_EQ(Pixel(track->hwnd(), 15, 114), 0xFFFFFFu);
    // A click on the channel above the thumb pages up; keys step; the range limits.
    dlg.scrolls.clear();
    // The thumb does not jump to the clicked pixel, which would be position 8; it moves one page
    // of 10, from 60 to 50.
    InjectMouse(track->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 15, 30);
    InjectMouse(track->hwnd(), WM_LBUTTONUP, 0, 15, 30);
    PumpDialogMessages();
    EXPECT_EQ(track->Pos(), 50);
    ASSERT_EQ(dlg.scrolls.size(), 2u);
    EXPECT_EQ(dlg.scrolls[0].code, TB_PAGEUP);
    InjectKey(track->hwnd(), WM_KEYDOWN, VK_END);
    // The position is already 100 after VK_END, so this step has nowhere to go.
    InjectKey(track->hwnd(), WM_KEYDOWN, VK_DOWN);
    PumpDialogMessages();
    EXPECT_EQ(track->Pos(), 100);
}

TEST_F(TrackBarTest, TicksFollowTheStyleSide) {
    auto* h = dlg.ItemControl<TrackBar>(kHorz);
    ASSERT_NE(h, nullptr);
    h->SetRange(0, 10, false);
    h->SetTick(0);
    h->SetTick(5);
    h->SetTick(11);  // outside the range: no tick
    EXPECT_EQ(h->Ticks().size(), 2u);
    // 128 pixels: 100 from 14 to 114; tick 5 at 64, on top.
    EXPECT_EQ(Pixel(h->hwnd(), 64, 1), 0u);
    EXPECT_EQ(Pixel(h->hwnd(), 64, 28), 0xC0C0C0u);
    // This replaces the whole style word, so the visible and child bits are given again; only
    // TBS_TOP is dropped, which moves the ticks to the bottom edge.
    SetWindowLongPtr(h->hwnd(), GWL_STYLE, static_cast<LONG_PTR>(TBS_HORZ | WS_VISIBLE | WS_CHILD));
    h->Repaint();
    EXPECT_EQ(Pixel(h->hwnd(), 64, 1), 0xC0C0C0u);
    EXPECT_EQ(Pixel(h->hwnd(), 64, 28), 0u);
    h->ClearTicks(true);
    EXPECT_EQ(Pixel(h->hwnd(), 64, 28), 0xC0C0C0u);
}

TEST_F(TrackBarTest, RepeatStartsAfterTheFirstDelay) {
    ManualClock clock{1000};
    auto* b = dlg.ItemControl<Button>(kRepeat);
    ASSERT_NE(b, nullptr);
    // Repeats come every 10 ms after a first wait of 300 ms. The press itself sends BN_PUSHED and
    // one BN_REPEAT at once, so the third code is due at 300 and the next two at 310 and 320.
    b->SetAutoRepeat(10, 300);
    InjectMouse(b->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    PumpDialogMessages();
    EXPECT_EQ(dlg.commands, (std::vector<int>{BN_PUSHED, BN_REPEAT}));
    clock.Advance(290);
    PumpDialogMessages();
    EXPECT_EQ(dlg.commands.size(), 2u);  // nothing before the delay
    clock.Advance(10);
    PumpDialogMessages();
    EXPECT_EQ(dlg.commands.size(), 3u);
    clock.Advance(10);
    PumpDialogMessages();
    clock.Advance(10);
    PumpDialogMessages();
    EXPECT_EQ(dlg.commands.size(), 5u);
    InjectMouse(b->hwnd(), WM_LBUTTONUP, 0, 5, 5);
    PumpDialogMessages();
    EXPECT_EQ(dlg.commands.back(), BN_UNPUSHED);
    // A second press waits the delay again.
    dlg.commands.clear();
    InjectMouse(b->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    PumpDialogMessages();
    clock.Advance(10);
    PumpDialogMessages();
    // The two codes are those of the press itself. Had the 10 ms interval carried over from the
    // first press, a third would be here.
    EXPECT_EQ(dlg.commands.size(), 2u);
    InjectMouse(b->hwnd(), WM_LBUTTONUP, 0, 5, 5);
    PumpDialogMessages();
}

}  // namespace
