// The progress bar: its steps, range and wrap, its drawn fill, and the bar and a static text
// answering a thread that sends to them while the dialog's own thread serves them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dlg.h"

using namespace plat;

namespace {

constexpr int kDlg = 620;
constexpr int kBar = 1;
constexpr int kText = 2;

void AddDialog() {
    DialogResource r;
    r.id = kDlg;
    r.style = WS_POPUP;
    r.cx = 200;
    r.cy = 60;
    r.items.push_back(DialogItem{kBar, kProgressClass, "", WS_VISIBLE, 10, 10, 102, 20});
    r.items.push_back(DialogItem{kText, kStaticClass, "start", WS_VISIBLE, 10, 35, 180, 20});
    AddDialogResource(r);
}

std::uint32_t Pixel(HWND h, int x, int y) {
    UpdateWindow(h);
    std::vector<std::uint32_t> px;
    int w = 0, ht = 0;
    EXPECT_TRUE(GetWindowPixels(h, &px, &w, &ht));
    return px.at(static_cast<std::size_t>(y * w + x)) & 0xFFFFFF;
}

TEST(ProgressBar, StepsWithinItsRangeAndDrawsItsFill) {
    AddDialog();
    Dialog dlg(kDlg);
    ASSERT_TRUE(dlg.Create(nullptr));
    HWND bar = dlg.Item(kBar);
    auto* pb = dlg.ItemControl<ProgressBar>(kBar);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 10)), MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessage(bar, PBM_SETSTEP, 1, 0), 10);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SendMessage(bar, PBM_STEPIT, 0, 0), i);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 4);
    // Inside the frame: filled up to 4/10 of the 100 pixels, the rest the window colour.
    EXPECT_EQ(Pixel(bar, 1 + 39, 10), 0x000080u);
    EXPECT_EQ(Pixel(bar, 1 + 41, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(bar, 0, 10), 0x808080u);
    // Positions stay in the range; a step past the end starts again from the beginning.
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 25, 0), 4);
    EXPECT_EQ(pb->Pos(), 10);
    EXPECT_EQ(SendMessage(bar, PBM_DELTAPOS, static_cast<WPARAM>(-3), 0), 10);
    EXPECT_EQ(pb->Pos(), 7);
    SendMessage(bar, PBM_SETSTEP, 5, 0);
    SendMessage(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(pb->Pos(), 2);
    EXPECT_EQ(Pixel(bar, 1 + 25, 10), 0xFFFFFFu);
    // The static answers its text.
    char buf[4];
    EXPECT_EQ(SendMessage(dlg.Item(kText), WM_GETTEXTLENGTH, 0, 0), 5);
    EXPECT_EQ(SendMessage(dlg.Item(kText), WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_STREQ(buf, "sta");
}

TEST(ProgressBar, AnswersAnotherThreadFromItsOwn) {
    AddDialog();
    std::atomic<HWND> bar{nullptr}, text{nullptr};
    std::thread ui([&] {
        Dialog dlg(kDlg);
        if (!dlg.Create(nullptr)) return;
        SendMessage(dlg.Item(kBar), PBM_SETPOS, 30, 0);
        text = dlg.Item(kText);
        bar = dlg.Item(kBar);
        MSG m{};
        while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    });
    while (bar.load() == nullptr) std::this_thread::yield();
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(SendMessage(bar, PBM_STEPIT, 0, 0), 30);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 40);
    char buf[16] = {};
    EXPECT_EQ(SendMessage(text, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 5);
    EXPECT_STREQ(buf, "start");
    PostMessage(bar, WM_QUIT, 0, 0);
    ui.join();
}

}  // namespace
