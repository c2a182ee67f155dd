// Dialogs and controls driven through injected mouse and key input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dlg.h"
#include "platform/time.h"

using namespace plat;

namespace {

constexpr int kDlg = 500;
enum { kPush = 10, kCheck = 11, kOwner = 12, kBitmap = 13, kEdit = 14, kList = 15, kCombo = 16,
       kTab = 17, kLabel = 18 };

// The order of the items is the tab order the focus tests count on: push, check, edit, list,
// combo, tab, OK. The owner-drawn buttons and the label have no WS_TABSTOP, so Tab passes them by.
// Moving or resizing an item also shifts the points and pixels the tests use.
void AddTestDialog() {
    DialogResource r;
    r.id = kDlg;
    r.title = "Test";
    r.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    r.exStyle = WS_EX_TOOLWINDOW;
    r.cx = 300;
    r.cy = 300;
    auto item = [&](int id, const char* cls, const char* text, UINT style, int x, int y, int cx,
                    int cy) {
        r.items.push_back(DialogItem{id, cls, text, style | WS_VISIBLE, x, y, cx, cy});
    };
    item(kPush, kButtonClass, "Push", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 60, 23);
    item(kCheck, kButtonClass, "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 80, 10, 60, 20);
    item(kOwner, kButtonClass, "", BS_OWNERDRAW, 150, 10, 20, 20);
    item(kBitmap, kButtonClass, "", BS_OWNERDRAW, 180, 10, 29, 29);
    item(kLabel, kStaticClass, "Label", 0, 220, 10, 60, 20);
    item(kEdit, kEditClass, "", WS_TABSTOP, 10, 50, 100, 20);
    item(kList, kListBoxClass, "", WS_TABSTOP | LBS_NOTIFY, 10, 80, 100, 64);
    item(kCombo, kComboBoxClass, "", WS_TABSTOP | CBS_DROPDOWNLIST, 120, 80, 100, 100);
    item(kTab, kTabControlClass, "", WS_TABSTOP, 10, 200, 200, 80);
    item(IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 230, 200, 60, 23);
    AddDialogResource(r);
}

// One recorded notification, from either OnCommand or OnNotify, so that Count can answer for
// buttons and tab controls alike.
struct Note {
    int id;
    int code;
};

class TestDialog : public Dialog {
public:
    TestDialog() : Dialog(kDlg) {}
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    bool OnCommand(int id, int code, HWND c) override {
        // Recorded before the base class acts, since its handling of a command can end the dialog.
        notes.push_back({id, code});
        return Dialog::OnCommand(id, code, c);
    }
    bool OnNotify(const NMHDR& n) override {
        notes.push_back({static_cast<int>(n.idFrom), n.code});
        return true;
    }
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        // Owner-drawn buttons are painted here: each request leaves its state in drawStates and a
        // plain green face that the pixel checks can recognise.
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            drawStates.push_back(dis->itemState);
            dis->hDC->FillRect(dis->rcItem, Brush::Solid(Rgb(0, 255, 0)));
            return 1;
        }
        return Dialog::OnMessage(msg, wp, lp);
    }
    // With okAllowed false the dialog refuses to close on OK, which lets the tests cover both
    // outcomes.
    bool OnOK() override { return okAllowed; }
    // Counts over the object's whole life. The notes are not cleared between steps, so the
    // expected numbers in the tests are running totals.
    int Count(int id, int code) const {
        int n = 0;
        for (auto& x : notes) n += x.id == id && x.code == code;
        return n;
    }
    std::vector<Note> notes;
    std::vector<UINT> drawStates;
    int inits = 0;
    bool okAllowed = true;
};

std::uint32_t PixelAt(HWND h, int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, hh = 0;
    EXPECT_TRUE(GetWindowPixels(h, &px, &w, &hh));
    // A point outside the window gives 0xFFFFFFFF, which no real pixel can equal because the
    // colours are masked to 24 bits; white comes back as 0xFFFFFF.
    if (x < 0 || y < 0 || x >= w || y >= hh) return 0xFFFFFFFF;
    return px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
}

// Press and release at the same point, followed by a pump, so the caller can check the outcome at
// once.
void Click(HWND h, int x, int y) {
    InjectMouse(h, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    InjectMouse(h, WM_LBUTTONUP, 0, x, y);
    PumpDialogMessages();
}

// Gives each test a visible modeless dialog with its first messages already handled. A failed
// Create is a fatal failure in SetUp, so the test body does not run.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddTestDialog();
        ASSERT_TRUE(dlg.Create(nullptr));
        ShowWindow(dlg.hwnd(), SW_SHOW);
        PumpDialogMessages();
    }
    // Declared before the dialog, so it is constructed first and destroyed last: the dialog and
    // its timers live wholly under the manual clock.
    ManualClock clock{1000};
    TestDialog dlg;
};

TEST_F(DialogTest, ItemsFromTheResource) {
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(GetWindowText(dlg.hwnd()), "Test");
    EXPECT_EQ(dlg.ExStyle(), WS_EX_TOOLWINDOW);
    HWND push = dlg.Item(kPush);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(GetClassName(push), kButtonClass);
    EXPECT_EQ(GetParent(push), dlg.hwnd());
    EXPECT_EQ(GetWindowText(push), "Push");
    Rect r{};
    GetWindowRect(dlg.Item(kCombo), &r);
    // The window rectangle has the resource's own numbers: they are taken as pixels, not scaled as
    // dialog units.
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(dlg.ItemControl<Static>(kLabel)->Text(), "Label");
    EXPECT_EQ(dlg.Item(999), nullptr);
    // Asking for the wrong kind of control gives null instead of a miscast pointer.
    EXPECT_EQ(dlg.ItemControl<ListBox>(kPush), nullptr);
    // The focus starts on the first tab stop.
    EXPECT_EQ(GetFocus(), push);
}

TEST_F(DialogTest, PushButtonClicksOnlyWhenReleasedOverIt) {
    HWND push = dlg.Item(kPush);
    // The button is 60 wide, so x = 100 further down lies outside it. The press takes the capture,
    // and the release out there has to give it back without a click.
    InjectMouse(push, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    PumpDialogMessages();
    EXPECT_TRUE(dlg.ItemControl<Button>(kPush)->Pressed());
    EXPECT_EQ(GetCapture(), push);
    EXPECT_EQ(PixelAt(push, 1, 1), 0x808080u);  // drawn pressed
    InjectMouse(push, WM_MOUSEMOVE, MK_LBUTTON, 100, 5);  // dragged off: drawn up
    PumpDialogMessages();
    EXPECT_FALSE(dlg.ItemControl<Button>(kPush)->Pressed());
    InjectMouse(push, WM_LBUTTONUP, 0, 100, 5);
    PumpDialogMessages();
    EXPECT_EQ(dlg.Count(kPush, BN_CLICKED), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // The clock stands still between these two clicks, yet both have to count as BN_CLICKED.
    Click(push, 5, 5);
    Click(push, 5, 5);
    EXPECT_EQ(dlg.Count(kPush, BN_CLICKED), 2);
    EXPECT_EQ(PixelAt(push, 1, 1), 0xC0C0C0u);

    // Disabled: no click; enabled again: clicks.
    EnableWindow(push, false);
    Click(push, 5, 5);
    EXPECT_EQ(dlg.Count(kPush, BN_CLICKED), 2);
    EnableWindow(push, true);
    Click(push, 5, 5);
    EXPECT_EQ(dlg.Count(kPush, BN_CLICKED), 3);
}

// Space presses on key down and clicks on key up, so the pressed state is checked between the two.
// The key and the mouse share one toggle: Space checks the box and the click unchecks it.
TEST_F(DialogTest, SpaceKeyPressesTheFocusedButton) {
    HWND check = dlg.Item(kCheck);
    SetFocus(check);
    InjectKey(check, WM_KEYDOWN, VK_SPACE);
    PumpDialogMessages();
    EXPECT_TRUE(dlg.ItemControl<Button>(kCheck)->Pressed());
    InjectKey(check, WM_KEYUP, VK_SPACE);
    PumpDialogMessages();
    EXPECT_TRUE(dlg.ItemControl<Button>(kCheck)->Checked());
    EXPECT_EQ(dlg.Count(kCheck, BN_CLICKED), 1);
    Click(check, 2, 5);
    EXPECT_FALSE(dlg.ItemControl<Button>(kCheck)->Checked());
    EXPECT_EQ(dlg.Count(kCheck, BN_CLICKED), 2);
    EXPECT_EQ(PixelAt(check, 6, 9), 0xFFFFFFu);  // the box, unchecked
    dlg.ItemControl<Button>(kCheck)->SetChecked(true);
    // Nothing is pumped after SetChecked, so the repaint has to be forced before the pixel is
    // read.
    UpdateWindow(check);
    EXPECT_EQ(PixelAt(check, 6, 9), 0x000000u);
    EXPECT_EQ(dlg.Count(kCheck, BN_CLICKED), 2);  // a program's change does not notify
}

TEST_F(DialogTest, AutoRepeatStepsWhileHeldOnTheClock) {
    HWND b = dlg.Item(kBitmap);
    auto* btn = dlg.ItemControl<Button>(kBitmap);
    btn->SetAutoRepeat(50);
    InjectMouse(b, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    PumpDialogMessages();
    // The press itself sends BN_PUSHED and a first BN_REPEAT, before any time has passed.
    EXPECT_EQ(dlg.Count(kBitmap, BN_PUSHED), 1);
    EXPECT_EQ(dlg.Count(kBitmap, BN_REPEAT), 1);
    // Each period is pumped on its own, so the total is 1 + 4 = 5 without depending on how one
    // pump treats several elapsed periods.
    for (int i = 0; i < 4; ++i) {
        clock.Advance(50);
        PumpDialogMessages();
    }
    EXPECT_EQ(dlg.Count(kBitmap, BN_REPEAT), 5);
    // Off the button: no steps; back over it: steps again.
    InjectMouse(b, WM_MOUSEMOVE, MK_LBUTTON, 60, 5);
    // The button is 29 wide, so x = 60 is off it. A full period passes there and the count has to
    // stay at 5.
    clock.Advance(50);
    PumpDialogMessages();
    EXPECT_EQ(dlg.Count(kBitmap, BN_REPEAT), 5);
    InjectMouse(b, WM_MOUSEMOVE, MK_LBUTTON, 5, 5);
    clock.Advance(50);
    PumpDialogMessages();
    EXPECT_EQ(dlg.Count(kBitmap, BN_REPEAT), 6);
    InjectMouse(b, WM_LBUTTONUP, 0, 5, 5);
    PumpDialogMessages();
    // An auto-repeat button reports its release as BN_UNPUSHED and sends no BN_CLICKED.
    EXPECT_EQ(dlg.Count(kBitmap, BN_UNPUSHED), 1);
    EXPECT_EQ(dlg.Count(kBitmap, BN_CLICKED), 0);
    // Ten periods' worth of time, enough to show a timer that was still running.
    clock.Advance(500);
    PumpDialogMessages();
    EXPECT_EQ(dlg.Count(kBitmap, BN_REPEAT), 6);  // the timer stopped with the release
}

TEST_F(DialogTest, OwnerDrawnAndBitmapButtonsDrawTheirState) {
    HWND owner = dlg.Item(kOwner);
    UpdateWindow(owner);
    ASSERT_FALSE(dlg.drawStates.empty());
    EXPECT_EQ(PixelAt(owner, 3, 3), 0x00FF00u);
    InjectMouse(owner, WM_LBUTTONDOWN, MK_LBUTTON, 3, 3);
    PumpDialogMessages();
    // The last entry is the latest drawing. The press also gives the button the focus, although it
    // is no tab stop.
    EXPECT_TRUE(dlg.drawStates.back() & ODS_SELECTED);
    EXPECT_TRUE(dlg.drawStates.back() & ODS_FOCUS);
    InjectMouse(owner, WM_LBUTTONUP, 0, 3, 3);
    PumpDialogMessages();
    EXPECT_FALSE(dlg.drawStates.back() & ODS_SELECTED);
    EXPECT_EQ(dlg.Count(kOwner, BN_CLICKED), 1);

    // A single-coloured image of the button's own size, so one pixel is enough to tell which image
    // was drawn.
    auto image = [](std::uint32_t rgb) {
        Dib d = Dib::Create(29, 29);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 29; ++x) d.SetPixel(x, y, rgb);
        return d;
    };
    HWND b = dlg.Item(kBitmap);
    // The first image is expected while the button is up, the second while it is pressed and the
    // fourth while it is disabled. The third is left empty.
    dlg.ItemControl<Button>(kBitmap)->SetImages(image(0x112233), image(0x445566), Dib(),
                                                image(0x778899));
    UpdateWindow(b);
    EXPECT_EQ(PixelAt(b, 10, 10), 0x112233u);
    InjectMouse(b, WM_LBUTTONDOWN, MK_LBUTTON, 3, 3);
    PumpDialogMessages();
    EXPECT_EQ(PixelAt(b, 10, 10), 0x445566u);
    InjectMouse(b, WM_LBUTTONUP, 0, 3, 3);
    EnableWindow(b, false);
    PumpDialogMessages();
    EXPECT_EQ(PixelAt(b, 10, 10), 0x778899u);
}

TEST_F(DialogTest, EditTakesCharactersAndBackspace) {
    HWND e = dlg.Item(kEdit);
    Click(e, 5, 5);
    EXPECT_EQ(GetFocus(), e);
    InjectKeystroke(e, 'A', 'a');
    InjectKeystroke(e, 'B', 'b');
    // A double-byte character arrives as two WM_CHAR bytes.
    InjectKey(e, WM_CHAR, 0x93);
    InjectKey(e, WM_CHAR, 0x8C);
    PumpDialogMessages();
    auto* edit = dlg.ItemControl<Edit>(kEdit);
    EXPECT_EQ(edit->Text(), "ab\x93\x8C");
    // Three changes for four bytes: the two bytes of the double-byte character count as one
    // change.
    EXPECT_EQ(dlg.Count(kEdit, EN_CHANGE), 3);
    InjectKeystroke(e, VK_BACK, '\b');
    PumpDialogMessages();
    EXPECT_EQ(edit->Text(), "ab");  // the whole double-byte character
    // The limit counts what is already there: "ab" has room for one more byte, so 'c' goes in and
    // 'd' is refused.
    edit->SetLimit(3);
    InjectKeystroke(e, 'C', 'c');
    InjectKeystroke(e, 'D', 'd');
    PumpDialogMessages();
    EXPECT_EQ(edit->Text(), "abc");
}

// A read-only edit keeps the text its program gave it, whatever the user types.
TEST_F(DialogTest, AReadOnlyEditTakesNoTyping) {
    HWND e = dlg.Item(kEdit);
    auto* edit = dlg.ItemControl<Edit>(kEdit);
    // The style is changed on the live control, so it has to be consulted when a key arrives and
    // not only at creation. The other bits are kept by or-ing.
    SetWindowLongPtr(e, GWL_STYLE, GetWindowLongPtr(e, GWL_STYLE) | ES_READONLY | ES_MULTILINE);
    edit->SetText("one\r\ntwo");
    Click(e, 5, 5);
    EXPECT_EQ(GetFocus(), e);
    InjectKeystroke(e, 'A', 'a');
    InjectKeystroke(e, VK_BACK, '\b');
    InjectKey(e, WM_CHAR, 0x93);
    InjectKey(e, WM_CHAR, 0x8C);
    PumpDialogMessages();
    EXPECT_EQ(edit->Text(), "one\r\ntwo");
    // Neither the refused keys nor the program's own SetText may report a change.
    EXPECT_EQ(dlg.Count(kEdit, EN_CHANGE), 0);
    // The cast makes the complement as wide as the style value, so only ES_READONLY is cleared.
    // The same key then gets through, which shows that the style was what stopped it.
    SetWindowLongPtr(e, GWL_STYLE, GetWindowLongPtr(e, GWL_STYLE) & ~static_cast<LONG_PTR>(ES_READONLY));
    InjectKeystroke(e, 'A', 'a');
    PumpDialogMessages();
    EXPECT_EQ(edit->Text(), "one\r\ntwoa");
}

TEST_F(DialogTest, ListBoxSelectsByClickAndKeys) {
    HWND l = dlg.Item(kList);
    auto* list = dlg.ItemControl<ListBox>(kList);
    for (const char* s : {"one", "two", "three"}) list->Add(s);
    // Two pixels into the second line, which is index 1.
    Click(l, 5, ListBox::kItemHeight + 2);
    EXPECT_EQ(list->Selection(), 1);
    EXPECT_EQ(dlg.Count(kList, LBN_SELCHANGE), 1);
    EXPECT_EQ(PixelAt(l, 5, ListBox::kItemHeight + 2), 0x000080u);
    EXPECT_EQ(PixelAt(l, 5, 2), 0xFFFFFFu);
    Click(l, 5, 60);  // below the last item
    EXPECT_EQ(list->Selection(), 1);
    // The first Down goes from 1 to 2 and the second has nowhere to go. The total of LBN_SELCHANGE
    // therefore rises by one, to 2.
    InjectKeystroke(l, VK_DOWN, 0);
    InjectKeystroke(l, VK_DOWN, 0);  // stays on the last
    PumpDialogMessages();
    EXPECT_EQ(list->Selection(), 2);
    EXPECT_EQ(dlg.Count(kList, LBN_SELCHANGE), 2);
    InjectKeystroke(l, VK_HOME, 0);
    PumpDialogMessages();
    EXPECT_EQ(list->Selection(), 0);
    // With three lines the valid indices are 0 to 2, so 3 is refused, while -1 is accepted and
    // clears the selection. Starting from none, the double click that follows has to make the
    // selection itself.
    EXPECT_FALSE(list->Select(3));
    EXPECT_TRUE(list->Select(-1));
    // A double click on a line selects it and tells so; below the last line it does nothing.
    InjectMouse(l, WM_LBUTTONDBLCLK, MK_LBUTTON, 5, ListBox::kItemHeight + 2);
    PumpDialogMessages();
    EXPECT_EQ(list->Selection(), 1);
    EXPECT_EQ(dlg.Count(kList, LBN_DBLCLK), 1);
    InjectMouse(l, WM_LBUTTONDBLCLK, MK_LBUTTON, 5, 60);
    PumpDialogMessages();
    EXPECT_EQ(list->Selection(), 1);
    EXPECT_EQ(dlg.Count(kList, LBN_DBLCLK), 1);
}

TEST_F(DialogTest, DropDownListOpensSelectsAndCloses) {
    HWND c = dlg.Item(kCombo);
    auto* combo = dlg.ItemControl<ComboBox>(kCombo);
    for (const char* s : {"a", "b", "c"}) combo->Add(s);
    combo->Select(0);
    Click(c, 5, 5);
    EXPECT_TRUE(combo->Dropped());
    EXPECT_EQ(dlg.Count(kCombo, CBN_DROPDOWN), 1);
    // The open list lies below the field in the control's own coordinates. Skipping the field and
    // two lines lands 3 pixels into the third, index 2.
    Click(c, 5, ComboBox::kFieldHeight + 2 * ComboBox::kItemHeight + 3);
    EXPECT_FALSE(combo->Dropped());
    EXPECT_EQ(combo->Selection(), 2);
    EXPECT_EQ(dlg.Count(kCombo, CBN_SELCHANGE), 1);
    // Keys: Up while closed selects; Enter on an open list closes it without ending the dialog.
    InjectKeystroke(c, VK_UP, 0);
    PumpDialogMessages();
    EXPECT_EQ(combo->Selection(), 1);
    Click(c, 5, 5);
    // Enter would normally press the default button, so the absence of a BN_CLICKED from IDOK
    // shows that the open list took the key.
    InjectKeystroke(c, VK_RETURN, '\r');
    PumpDialogMessages();
    EXPECT_FALSE(combo->Dropped());
    EXPECT_EQ(dlg.Count(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(dlg.hwnd()));
}

TEST_F(DialogTest, TabControlSwitchesByClickAndArrows) {
    HWND t = dlg.Item(kTab);
    auto* tab = dlg.ItemControl<TabControl>(kTab);
    tab->Add("First");
    tab->Add("Second");
    // The first tab added becomes the selection without a call to select it.
    EXPECT_EQ(tab->Selection(), 0);
    // Five pixels into the second tab. The selected tab is drawn white and the other one grey,
    // which the two pixel checks tell apart.
    Click(t, TabControl::kTabWidth + 5, 5);
    EXPECT_EQ(tab->Selection(), 1);
    EXPECT_EQ(dlg.Count(kTab, TCN_SELCHANGE), 1);
    EXPECT_EQ(PixelAt(t, TabControl::kTabWidth + 5, 5), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(t, 5, 5), 0x808080u);
    Click(t, 5, 50);  // the page, not a tab
    EXPECT_EQ(tab->Selection(), 1);
    // The first Left moves from 1 to 0 and the second stays there, so only one more TCN_SELCHANGE
    // arrives.
    InjectKeystroke(t, VK_LEFT, 0);
    InjectKeystroke(t, VK_LEFT, 0);
    PumpDialogMessages();
    EXPECT_EQ(tab->Selection(), 0);
    EXPECT_EQ(dlg.Count(kTab, TCN_SELCHANGE), 2);
}

TEST_F(DialogTest, TabKeysMoveTheFocusOverEnabledVisibleStops) {
    HWND push = dlg.Item(kPush);
    ASSERT_EQ(GetFocus(), push);
    // The keys are addressed to the push button throughout, even after the focus has left it: the
    // next stop is counted from the focused control, not from the window the key was sent to.
    InjectKeystroke(push, VK_TAB, '\t');
    PumpDialogMessages();
    EXPECT_EQ(GetFocus(), dlg.Item(kCheck));
    EnableWindow(dlg.Item(kEdit), false);
    InjectKeystroke(push, VK_TAB, '\t');
    PumpDialogMessages();
    EXPECT_EQ(GetFocus(), dlg.Item(kList));  // the disabled edit is skipped
    ShowWindow(dlg.Item(kCombo), SW_HIDE);
    InjectKeystroke(push, VK_TAB, 0);
    PumpDialogMessages();
    EXPECT_EQ(GetFocus(), dlg.Item(kTab));  // so is the hidden list
    // Shift stays down for both Tabs, so the focus goes back from the tab control to the list and
    // then to the check box, passing the hidden combo box and the disabled edit. Its key up has to
    // follow, or the later Tab would go backwards too.
    InjectKey(push, WM_KEYDOWN, VK_SHIFT);
    InjectKeystroke(push, VK_TAB, 0);
    InjectKeystroke(push, VK_TAB, 0);
    InjectKey(push, WM_KEYUP, VK_SHIFT);
    PumpDialogMessages();
    EXPECT_EQ(GetFocus(), dlg.Item(kCheck));
    // Wraps from the last stop to the first.
    SetFocus(dlg.Item(IDOK));
    InjectKeystroke(push, VK_TAB, 0);
    PumpDialogMessages();
    EXPECT_EQ(GetFocus(), push);
}

TEST_F(DialogTest, ModelessEndsOnEscapeAndOnOk) {
    InjectKeystroke(dlg.hwnd(), VK_ESCAPE, 0x1B);
    PumpDialogMessages();
    EXPECT_FALSE(IsWindow(dlg.hwnd()));
    EXPECT_EQ(dlg.hwnd(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);

    // The same object can be created again once its window is gone; inits reaches 2 at the end
    // because OnInitDialog runs for each window.
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.okAllowed = false;
    Click(dlg.Item(IDOK), 5, 5);
    EXPECT_NE(dlg.hwnd(), nullptr);  // refused: stays
    dlg.okAllowed = true;
    // Enter in the edit acts as the default button, so it goes through OnOK, which now agrees.
    InjectKeystroke(dlg.Item(kEdit), VK_RETURN, '\r');
    PumpDialogMessages();
    EXPECT_EQ(dlg.hwnd(), nullptr);
    EXPECT_EQ(dlg.inits, 2);
}

TEST(ModalDialogTest, AnsweredThroughTheHookAfterDrivingControls) {
    AddTestDialog();
    ManualClock clock{1000};
    ModalScript script;
    TestDialog dlg;
    HWND seen = nullptr;
    // Answers are used in the order they were added, one for each time the dialog asks. This one
    // drives real controls inside the modal dialog and has its OK refused, so the second is asked
    // with attempt 1.
    script.Answer([&](ModalRequest& r) {
        Dialog* d = Dialog::FromRequest(r);
        if (d == nullptr) return IDCANCEL;
        seen = d->hwnd();
        HWND e = d->Item(kEdit);
        Click(e, 5, 5);
        InjectKeystroke(e, 'X', 'x');
        PumpDialogMessages();
        dlg.okAllowed = false;
        Click(d->Item(IDOK), 5, 5);
        return d->EndedWith();
    });
    script.Answer([&](ModalRequest& r) {
        EXPECT_EQ(r.attempt, 1);  // the first IDOK was refused
        dlg.okAllowed = true;
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
    ASSERT_EQ(script.records().size(), 2u);
    EXPECT_EQ(script.records()[0].dialogId, kDlg);
    EXPECT_EQ(script.records()[0].title, "Test");
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(dlg.hwnd(), nullptr);

    // A window that held the mouse when the dialog opened loses it: the dialog's clicks are
    // the dialog's.
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ModalCaptureTest";
    RegisterClass(wc);
    HWND holder = CreateWindow("ModalCaptureTest", "", 0, 0, 0, 50, 50, nullptr, nullptr);
    ASSERT_NE(holder, nullptr);
    SetCapture(holder);
    // Starts as the holder and not as null, so the check for null after DoModal also proves that
    // the answer ran.
    HWND captured = holder;
    script.Answer([&](ModalRequest&) {
        captured = GetCapture();
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(captured, nullptr);
    DestroyWindow(holder);

    // Without an answer the dialog is cancelled; an unknown resource never reaches the hook.
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    Dialog unknown(12345);
    EXPECT_EQ(unknown.DoModal(nullptr), IDCANCEL);
    // Two records from the refused and repeated dialog, one from the capture check and one from
    // the unanswered call make 4; the unknown resource adds none.
    EXPECT_EQ(script.records().size(), 4u);
}

TEST(MenuResourceTest, TreeAndReplace) {
    MenuResource m;
    m.id = 77;
    m.items.push_back(MenuItem{0, "File", {MenuItem{1, "Open", {}}, MenuItem{}, MenuItem{2, "Quit", {}}}});
    AddMenuResource(m);
    const MenuResource* got = FindMenuResource(77);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->items.size(), 1u);
    // Index 2, because the default-constructed item between "Open" and "Quit" takes a place of its
    // own.
    EXPECT_EQ(got->items[0].submenu[2].text, "Quit");
    m.items[0].text = "Edit";
    // Adding the same id again has to replace the contents in place: the pointer obtained earlier
    // is read once more and must show the new text.
    AddMenuResource(m);
    EXPECT_EQ(got->items[0].text, "Edit");  // the same entry, replaced
    EXPECT_EQ(FindMenuResource(78), nullptr);
}

TEST(OwnedWindowTest, DialogIsOwnedAndGoesWithItsOwner) {
    AddTestDialog();
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
    wc.lpszClassName = "OwnerWin";
    RegisterClass(wc);
    HWND owner = CreateWindow("OwnerWin", "", 0, 0, 0, 50, 50, nullptr, nullptr);
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(owner));
    EXPECT_EQ(GetOwner(dlg.hwnd()), owner);
    // Create leaves the window hidden, which is why the fixture calls ShowWindow itself.
    EXPECT_FALSE(IsWindowVisible(dlg.hwnd()));
    // Destroying the owner takes the dialog's window with it and must also reset the handle in the
    // dialog object, which outlives the window here.
    DestroyWindow(owner);
    EXPECT_EQ(dlg.hwnd(), nullptr);
}

}  // namespace
