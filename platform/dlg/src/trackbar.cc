// The track bar: a slider's range, position and ticks, its thumb drag, channel paging and keys,
// and its drawing.
#include <algorithm>
#include <cmath>

#include "dlg_paint.h"
#include "platform/dlg.h"

namespace plat {
namespace {

using namespace dlgpaint;
constexpr ColorRef kThumb = kHighlight;
constexpr ColorRef kTick = kText;
// The thumb's half width across the channel, and a tick's length.
constexpr int kThumbHalf = 5;
constexpr int kTickLength = 3;

}  // namespace

// The style is read afresh on each call, so a change of TBS_VERT takes effect at the next hit
// test, notification or drawing.
bool TrackBar::Vertical() const {
    return (static_cast<UINT>(GetWindowLongPtr(hwnd_, GWL_STYLE)) & TBS_VERT) != 0;
}

int TrackBar::Length() const {
    Rect r{};
    GetClientRect(hwnd_, &r);
    return Vertical() ? r.Height() : r.Width();
}

// A max below min collapses the range to the single value min: SetRange(5, 2) leaves 5..5. This
// keeps min_ <= max_, which the std::clamp calls here require.
void TrackBar::SetRange(int min, int max, bool redraw) {
    min_ = min;
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
    if (redraw) Repaint();
}

// The parent is not told. Input handlers that change the position call Scroll themselves, so a
// program's own SetPos raises no notification.
void TrackBar::SetPos(int pos, bool redraw) {
    pos_ = std::clamp(pos, min_, max_);
    if (redraw) Repaint();
}

void TrackBar::ClearTicks(bool redraw) {
    ticks_.clear();
    if (redraw) Repaint();
}

// Positions outside the current range are dropped, so the range has to be set before the ticks.
void TrackBar::SetTick(int pos) {
    if (pos < min_ || pos > max_) return;
    if (std::find(ticks_.begin(), ticks_.end(), pos) == ticks_.end()) ticks_.push_back(pos);
    Repaint();
}

// Maps a position to a pixel along the channel, rounded to the nearest. With a span of 100 and a
// range of 0..10, position 3 gives floor(30.5), so kMargin + 30. The early return avoids dividing
// by zero when the range holds one value.
int TrackBar::PixelOf(int pos) const {
    const int span = Length() - 2 * kMargin;
    if (max_ == min_ || span <= 0) return kMargin;
    const double f = static_cast<double>(std::clamp(pos, min_, max_) - min_) / (max_ - min_);
    return kMargin + static_cast<int>(std::floor(f * span + 0.5));
}

// The inverse of PixelOf, also rounding to the nearest: with a span of 100 and a range of 0..10,
// kMargin + 34 gives 3 and kMargin + 36 gives 4. Pixels beyond the margins give the ends, which
// lets a captured drag run past the window.
int TrackBar::PosAt(int c) const {
    const int length = Length();
    if (c < kMargin) return min_;
    if (c > length - kMargin) return max_;
    const int span = length - 2 * kMargin;
    if (span <= 0) return min_;
    const double f = static_cast<double>(c - kMargin) / span;
    return std::clamp(min_ + static_cast<int>(f * (max_ - min_) + 0.5), min_, max_);
}

// Serves both the hit test and the drawing, so the area that can be grabbed is the area painted.
// It is centred on PixelOf(pos_) and reaches kThumbHalf * 2, 10 pixels, to each side of the
// channel's middle.
Rect TrackBar::ThumbRect() const {
    Rect r{};
    GetClientRect(hwnd_, &r);
    const int at = PixelOf(pos_);
    const int half = kThumbLength / 2;
    if (Vertical()) {
        const int mid = r.Width() / 2;
        return Rect{mid - kThumbHalf * 2, at - half, mid + kThumbHalf * 2, at + half};
    }
    const int mid = r.Height() / 2;
    return Rect{at - half, mid - kThumbHalf * 2, at + half, mid + kThumbHalf * 2};
}

void TrackBar::Scroll(int code) {
    HWND parent = GetParent(hwnd_);
    if (parent == nullptr) return;
    // Only the two thumb codes carry a position, in the high word; for the others the parent has
    // to ask the control.
    const int pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? pos_ : 0;
    SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                reinterpret_cast<LPARAM>(hwnd_));
}

// The position is set before the parent hears of it, so its handler reads the new value. That
// handler may destroy this window, hence the handle copied beforehand and checked before the
// second message.
void TrackBar::Step(int pos, int code) {
    SetPos(pos, true);
    HWND self = hwnd_;
    Scroll(code);
    if (IsWindow(self)) Scroll(TB_ENDTRACK);
}

LRESULT TrackBar::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(hwnd_)) return 0;
            SetFocus(hwnd_);
            const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            const Rect t = ThumbRect();
            if (x >= t.left && x < t.right && y >= t.top && y < t.bottom) {
                dragging_ = true;
                SetCapture(hwnd_);
                return 0;
            }
            const int at = Vertical() ? y : x;
            // The click is compared with the thumb's centre, so paging moves towards the mouse;
            // SetPos stops it at the ends.
            if (at < PixelOf(pos_)) Step(pos_ - kPageSize, TB_PAGEUP);
            else Step(pos_ + kPageSize, TB_PAGEDOWN);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) {
                const int p = PosAt(Vertical() ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp));
                // Moves that stay within one position send nothing.
                if (p != pos_) {
                    SetPos(p, true);
                    Scroll(TB_THUMBTRACK);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                // Cleared before ReleaseCapture, because that call raises WM_CAPTURECHANGED, which
                // would otherwise send a TB_ENDTRACK of its own.
                dragging_ = false;
                ReleaseCapture();
                HWND self = hwnd_;
                Scroll(TB_THUMBPOSITION);
                if (IsWindow(self)) Scroll(TB_ENDTRACK);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // The capture went to another window in mid-drag: the drag ends where it stands, with
            // no TB_THUMBPOSITION.
            if (dragging_ && reinterpret_cast<HWND>(lp) != hwnd_) {
                dragging_ = false;
                Scroll(TB_ENDTRACK);
            }
            return 0;
        case WM_KEYDOWN:
            if (!IsWindowEnabled(hwnd_)) return 0;
            switch (wp) {
                case VK_LEFT:
                case VK_UP: Step(pos_ - 1, TB_LINEUP); break;
                case VK_RIGHT:
                case VK_DOWN: Step(pos_ + 1, TB_LINEDOWN); break;
                case VK_HOME: Step(min_, TB_TOP); break;
                case VK_END: Step(max_, TB_BOTTOM); break;
                default: break;
            }
            return 0;
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

void TrackBar::Paint(Dc& dc, const Rect& r) {
    Fill(dc, r, kFace);
    const UINT style = static_cast<UINT>(GetWindowLongPtr(hwnd_, GWL_STYLE));
    const bool vertical = (style & TBS_VERT) != 0;
    const int length = vertical ? r.Height() : r.Width();
    const int across = vertical ? r.Width() : r.Height();
    const int mid = across / 2;
    // Rectangles given along and across the channel.
    auto box = [&](int a0, int a1, int c0, int c1) {
        // box(3, 8, 0, 2) is Rect{3, 0, 8, 2} on a horizontal bar and Rect{0, 3, 2, 8} on a
        // vertical one.
        return vertical ? Rect{c0, a0, c1, a1} : Rect{a0, c0, a1, c1};
    };
    // The std::max makes the channel empty instead of inverted in a window shorter than its
    // margins. The narrower fill that follows leaves one pixel of shadow along each side.
    Fill(dc, box(kMargin, std::max(kMargin, length - kMargin), mid - 2, mid + 2), kShadow);
    Fill(dc, box(kMargin, std::max(kMargin, length - kMargin), mid - 1, mid + 1), kWindow);
    if ((style & TBS_NOTICKS) == 0) {
        // TBS_TOP alone draws ticks on the near side only, TBS_BOTH on both, and neither flag on
        // the far side only.
        const bool before = (style & (TBS_TOP | TBS_BOTH)) != 0;
        const bool after = (style & TBS_TOP) == 0 || (style & TBS_BOTH) != 0;
        for (int t : ticks_) {
            const int at = PixelOf(t);
            if (before) Fill(dc, box(at, at + 1, 0, kTickLength), kTick);
            if (after) Fill(dc, box(at, at + 1, across - kTickLength, across), kTick);
        }
    }
    const Rect t = ThumbRect();
    Fill(dc, t, IsWindowEnabled(hwnd_) ? kThumb : kShadow);
}

}  // namespace plat
