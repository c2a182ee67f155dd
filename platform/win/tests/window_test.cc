// Window objects, their properties and life cycle.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/win.h"
#include "window_scope.h"

using namespace plat;

namespace {

// Follows windows from class registration to destruction and checks their properties and the
// messages sent on the way. RecordProc appends each message to g_log under g_logMutex, and
// MessagesOf picks out those of one window in order of arrival. The fixture registers the class
// and resets the log and g_createResult, so a test can rely on positions in the log. Tests that
// look at a later step empty the log again just before it.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

std::mutex g_logMutex;
std::vector<Seen> g_log;
// What RecordProc answers to WM_CREATE; -1 makes CreateWindow fail. SetUp puts it back to 0 for
// each test.
LRESULT g_createResult = 0;

// Logs first and unlocks before going on, since DefWindowProc may lead to another message for this
// procedure on the same thread, which would need the mutex again. WM_CREATE does not reach
// DefWindowProc, so that a test decides its result.
LRESULT RecordProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    {
        std::lock_guard lk(g_logMutex);
        g_log.push_back({h, msg, wp, lp});
    }
    if (msg == WM_CREATE) return g_createResult;
    return DefWindowProc(h, msg, wp, lp);
}

std::vector<UINT> MessagesOf(HWND h) {
    std::lock_guard lk(g_logMutex);
    std::vector<UINT> out;
    for (auto& s : g_log) {
        if (s.hwnd == h) out.push_back(s.msg);
    }
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    wintest::WindowScope scope_;
    void SetUp() override {
        WNDCLASS wc;
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "TestWindow";
        ASSERT_NE(scope_.Register(wc), 0);
        std::lock_guard lk(g_logMutex);
        g_log.clear();
        g_createResult = 0;
    }
};

TEST_F(WindowTest, ClassNamesAreUniqueWithoutCase) {
    WNDCLASS wc;
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "testwindow";
    // Differs from the fixture's "TestWindow" in case alone, so it counts as already registered.
    EXPECT_EQ(RegisterClass(wc), 0);
    wc.lpszClassName = "";
    EXPECT_EQ(RegisterClass(wc), 0);
    wc.lpszClassName = "Other";
    wc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClass(wc), 0);

    HWND h = scope_.Keep(CreateWindow("TESTWINDOW", "", 0, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_NE(h, nullptr);
    // The spelling given at registration comes back, not the one passed to CreateWindow.
    EXPECT_EQ(GetClassName(h), "TestWindow");
    EXPECT_FALSE(UnregisterClass("TestWindow"));  // a window of the class exists
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClass("testWINDOW"));
    EXPECT_EQ(scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr)), nullptr);
}

TEST_F(WindowTest, CreationSendsCreateSizeMoveAndKeepsProperties) {
    int param = 7;
    HWND h = scope_.Keep(CreateWindow("TestWindow", "map", WS_VISIBLE, 3, 4, 640, 480, nullptr, &param));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(GetWindowText(h), "map");
    EXPECT_EQ(MessagesOf(h), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
    {
        std::lock_guard lk(g_logMutex);
        // Positions 1 and 2 hold the size and the move because the log was emptied in SetUp and
        // this is the first window since. The low word carries the width or x, the high word the
        // height or y.
        EXPECT_EQ(g_log[1].lp, MAKELPARAM(640, 480));
        EXPECT_EQ(g_log[2].lp, MAKELPARAM(3, 4));
    }

    Rect r{};
    ASSERT_TRUE(GetClientRect(h, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    ASSERT_TRUE(GetWindowRect(h, &r));
    EXPECT_EQ(r.left, 3);
    // Right and bottom lie one past the last pixel: 4 + 480 = 484.
    EXPECT_EQ(r.bottom, 484);

    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindowEnabled(h));
    // The result tells whether the window was disabled before the call, not whether the call
    // worked: false here, then true when it is enabled again. ShowWindow below likewise returns
    // the earlier visibility.
    EXPECT_FALSE(EnableWindow(h, false));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, true));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));

    // Returns the value that was stored before, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 0x1234);
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_ID, 42), 0);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_ID), 42);

    std::vector<std::uint32_t> px;
    int w = 0, hgt = 0;
    ASSERT_TRUE(GetWindowPixels(h, &px, &w, &hgt));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(hgt, 480);
    EXPECT_EQ(px.size(), 640u * 480u);
}

TEST_F(WindowTest, CreateRefusedByWindowProcedure) {
    g_createResult = -1;
    // Keep passes the null through and stores nothing, so a refused window leaves nothing to clean
    // up.
    EXPECT_EQ(scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr)), nullptr);
    g_createResult = 0;
}

TEST_F(WindowTest, BadArgumentsAreRefused) {
    EXPECT_EQ(scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, -1, 10, nullptr, nullptr)), nullptr);
    EXPECT_EQ(scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 10, kMaxWindowSide + 1, nullptr, nullptr)),
              nullptr);
    // A WS_CHILD window can't exist without a parent.
    EXPECT_EQ(scope_.Keep(CreateWindow("TestWindow", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr)), nullptr);
    // A parent handle that names no window is refused too, rather than treated as no parent.
    EXPECT_EQ(scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 10, 10, reinterpret_cast<HWND>(0x7777777),
                           nullptr)),
              nullptr);
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(GetClientRect(reinterpret_cast<HWND>(0x7777777), nullptr));
}

TEST_F(WindowTest, HandlesAreNeverReused) {
    HWND a = scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr));
    ASSERT_TRUE(DestroyWindow(a));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(DestroyWindow(a));
    HWND b = scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr));
    // The old handle stays dead even after another window is created, so code that held on to it
    // can't reach the newcomer by mistake.
    EXPECT_NE(a, b);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, DestroyTakesOwnedWindowsAndChildrenInOrder) {
    HWND top = scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 100, 100, nullptr, nullptr));
    HWND child = scope_.Keep(CreateWindow("TestWindow", "", WS_CHILD, 10, 20, 30, 30, top, nullptr));
    // Without WS_CHILD the same argument names an owner, not a parent: GetOwner gives top and
    // GetParent gives null, the reverse of the child above.
    HWND owned = scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 30, 30, top, nullptr));
    ASSERT_TRUE(child && owned);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetOwner(child), nullptr);
    EXPECT_EQ(GetOwner(owned), top);
    EXPECT_EQ(GetParent(owned), nullptr);
    {
        std::lock_guard lk(g_logMutex);
        // Drops the creation messages of the three windows, so that the order compared below is
        // that of destruction alone.
        g_log.clear();
    }
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
    std::vector<std::pair<HWND, UINT>> order;
    {
        std::lock_guard lk(g_logMutex);
        for (auto& s : g_log) order.emplace_back(s.hwnd, s.msg);
    }
    // The owned window goes completely before top hears anything. Top then gets WM_DESTROY ahead
    // of its child, while the child still exists, and WM_NCDESTROY after it, so a parent may still
    // use its children in WM_DESTROY but not in WM_NCDESTROY.
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},
        {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
}

TEST_F(WindowTest, ResizeReplacesPixelsAndSendsSize) {
    HWND h = scope_.Keep(CreateWindow("TestWindow", "", 0, 0, 0, 20, 10, nullptr, nullptr));
    {
        std::lock_guard lk(g_logMutex);
        g_log.clear();
    }
    ASSERT_TRUE(MoveWindow(h, 5, 5, 30, 40, false));
    // Size comes before move, as at creation; both are sent because this call changes both.
    EXPECT_EQ(MessagesOf(h), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    int w = 0, hgt = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(GetWindowPixels(h, &px, &w, &hgt));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(hgt, 40);
    // The buffer follows the new size, 30 x 40 = 1200 pixels, in place of the earlier 20 x 10 =
    // 200.
    EXPECT_EQ(px.size(), 1200u);
    EXPECT_FALSE(MoveWindow(h, 0, 0, -5, 4, false));
}

TEST_F(WindowTest, ChildCoordinatesAddUpToTheScreen) {
    HWND top = scope_.Keep(CreateWindow("TestWindow", "", 0, 100, 50, 300, 300, nullptr, nullptr));
    HWND child = scope_.Keep(CreateWindow("TestWindow", "", WS_CHILD, 10, 20, 100, 100, top, nullptr));
    Point p{1, 2};
    ASSERT_TRUE(ClientToScreen(child, &p));
    // The child's position is relative to top: x is 100 + 10 + 1 = 111 and y is 50 + 20 + 2 = 72.
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 72);
    ASSERT_TRUE(ScreenToClient(top, &p));
    // The point still holds the screen position, and taking off top's origin gives 111 - 100 = 11
    // and 72 - 50 = 22, which is the child's offset plus the starting point (1, 2).
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
}

}  // namespace
