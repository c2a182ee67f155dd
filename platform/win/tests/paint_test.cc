// Device contexts over a window's pixel buffer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi_objects.h"
#include "platform/win.h"
#include "window_scope.h"

using namespace plat;

namespace {

// Draws through device contexts and reads the window's pixels back to see where the drawing
// landed. The fixture makes a visible 40 x 30 window with nothing left to repaint; the tests take
// a context with GetDC or BeginPaint, fill a rectangle and compare single pixels through PixelAt.
// Each context obtained has to be given back through the matching call, with the window it came
// from.
LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

class PaintTest : public ::testing::Test {
protected:
    wintest::WindowScope scope_;
    void SetUp() override {
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "Paint";
        ASSERT_NE(scope_.Register(wc), 0);
        win = scope_.Keep(CreateWindow("Paint", "", WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
        ASSERT_NE(win, nullptr);
        // A visible window starts out due for painting; clearing that leaves the BeginPaint test
        // with just the rectangle it invalidates.
        ValidateRect(win, nullptr);
    }
    // Fetches the pixels anew on each call, so it sees the latest drawing and size. Rows follow
    // one another: at width 40, (5, 6) is element 6 x 40 + 5 = 245. The point must lie inside the
    // window; the top byte is masked off so that colours alone are compared.
    std::uint32_t PixelAt(int x, int y) {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(GetWindowPixels(win, &px, &w, &h));
        return px[static_cast<std::size_t>(y) * w + x] & 0x00FFFFFF;
    }
    HWND win = nullptr;
};

TEST_F(PaintTest, GetDCDrawsIntoTheWindowsPixels) {
    Dc* dc = GetDC(win);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(dc->FillRect(Rect{5, 6, 10, 8}, Brush::Solid(Rgb(0x11, 0x22, 0x33))));
    EXPECT_EQ(PixelAt(5, 6), 0x112233u);  // 0x00RRGGBB
    // Right and bottom are exclusive: the fill covers x 5 to 9 and y 6 to 7, so (9, 7) is its last
    // pixel.
    EXPECT_EQ(PixelAt(9, 7), 0x112233u);
    EXPECT_EQ(PixelAt(10, 7), 0u);
    EXPECT_EQ(PixelAt(5, 8), 0u);
    EXPECT_EQ(ReleaseDC(win, dc), 1);
    EXPECT_EQ(ReleaseDC(win, dc), 0);  // only once
}

TEST_F(PaintTest, ReleaseNeedsTheWindowTheContextCameFrom) {
    HWND other = scope_.Keep(CreateWindow("Paint", "", 0, 0, 0, 5, 5, nullptr, nullptr));
    Dc* dc = GetDC(win);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ReleaseDC(other, dc), 0);
    EXPECT_EQ(ReleaseDC(win, nullptr), 0);
    // The refused release left the context held, so the proper one still succeeds.
    EXPECT_EQ(ReleaseDC(win, dc), 1);
    HWND empty = scope_.Keep(CreateWindow("Paint", "", 0, 0, 0, 0, 5, nullptr, nullptr));
    // A window of width 0 has no pixels to draw into and gets no context.
    EXPECT_EQ(GetDC(empty), nullptr);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x123456)), nullptr);
}

TEST_F(PaintTest, AContextOutlivesResizeAndDestruction) {
    Dc* dc = GetDC(win);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(MoveWindow(win, 0, 0, 4, 4, false));
    EXPECT_TRUE(dc->FillRect(Rect{0, 0, 40, 30}, Brush::Solid(Rgb(255, 0, 0))));
    EXPECT_EQ(PixelAt(1, 1), 0u);  // the new buffer is not the one drawn into
    ASSERT_TRUE(DestroyWindow(win));
    EXPECT_TRUE(dc->FillRect(Rect{0, 0, 40, 30}, Brush::Solid(Rgb(0, 255, 0))));
    EXPECT_EQ(ReleaseDC(win, dc), 1);
}

TEST_F(PaintTest, BeginPaintValidatesAndClipsToTheUpdateRegion) {
    Rect r{10, 10, 20, 15};
    InvalidateRect(win, &r, true);
    PAINTSTRUCT ps{};
    Dc* dc = BeginPaint(win, &ps);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint, r);
    EXPECT_FALSE(GetUpdateRect(win, nullptr, false));
    // Asks for the whole window, but just x 10 to 19 and y 10 to 14 change, the rectangle that was
    // invalid when painting began.
    dc->FillRect(Rect{0, 0, 40, 30}, Brush::Solid(Rgb(0, 0, 255)));
    EXPECT_TRUE(EndPaint(win, &ps));
    EXPECT_EQ(PixelAt(10, 10), 0x0000FFu);
    EXPECT_EQ(PixelAt(19, 14), 0x0000FFu);
    EXPECT_EQ(PixelAt(9, 10), 0u);
    EXPECT_EQ(PixelAt(20, 14), 0u);
    EXPECT_EQ(PixelAt(15, 15), 0u);
}

}  // namespace
