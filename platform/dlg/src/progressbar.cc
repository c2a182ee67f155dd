// The progress bar: its range, position and step, its messages and its drawing.
#include <algorithm>

#include "dlg_paint.h"
#include "platform/dlg.h"

namespace plat {

using namespace dlgpaint;

// Keeps a position within a range and draws it as a bar filled from the left. Handle maps the PBM_
// messages onto the setters, which return the earlier value, and Paint takes its fill from
// FilledWidth. SetRange raises a maximum below the minimum up to it, because the clamps here need
// min_ <= max_.
int ProgressBar::SetRange(int min, int max) {
    const int old = static_cast<int>(MAKELPARAM(min_, max_));
    min_ = min;
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
    Repaint();
    return old;
}

int ProgressBar::SetPos(int pos) {
    const int old = pos_;
    pos_ = std::clamp(pos, min_, max_);
    if (pos_ != old) Repaint();
    return old;
}

int ProgressBar::DeltaPos(int delta) { return SetPos(pos_ + delta); }

int ProgressBar::SetStep(int step) {
    const int old = step_;
    step_ = step;
    return old;
}

int ProgressBar::StepIt() {
    const int old = pos_;
    int next = pos_ + step_;
    // Overshoot carries on from the other end: in 0 to 100, a step of 10 from 95 gives 105, then
    // 5; a step of -10 from 5 gives -5, then 95.
    if (next > max_) next = min_ + (next - max_);
    if (next < min_) next = max_ - (min_ - next);
    // A step longer than the range can still land outside after wrapping once.
    pos_ = std::clamp(next, min_, max_);
    if (pos_ != old) Repaint();
    return old;
}

int ProgressBar::FilledWidth() const {
    Rect r{};
    GetClientRect(hwnd_, &r);
    const int inner = std::max(0, r.Width() - 2);
    if (max_ == min_) return 0;
    // Multiplying first keeps the fraction, in 64 bits against overflow: 198 pixels at 33 of 100
    // give 65.
    return static_cast<int>(static_cast<long long>(inner) * (pos_ - min_) / (max_ - min_));
}

LRESULT ProgressBar::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case PBM_SETRANGE:
            // GET_X_LPARAM sign-extends, so the mask keeps a limit of 40000 from becoming -25536.
            return SetRange(GET_X_LPARAM(lp) & 0xFFFF, (static_cast<std::uint32_t>(lp) >> 16) & 0xFFFF);
        case PBM_SETPOS:
            return SetPos(static_cast<int>(wp));
        case PBM_DELTAPOS:
            return DeltaPos(static_cast<int>(wp));
        case PBM_SETSTEP:
            return SetStep(static_cast<int>(wp));
        case PBM_STEPIT:
            return StepIt();
        case PBM_GETPOS:
            return pos_;
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

void ProgressBar::Paint(Dc& dc, const Rect& r) {
    // A shadow frame round a window-coloured channel, filled from the left up to the position.
    Fill(dc, r, kShadow);
    const Rect inner{r.left + 1, r.top + 1, std::max(r.left + 1, r.right - 1), std::max(r.top + 1, r.bottom - 1)};
    Fill(dc, inner, kWindow);
    const int w = FilledWidth();
    if (w > 0) Fill(dc, Rect{inner.left, inner.top, inner.left + w, inner.bottom}, kHighlight);
}

}  // namespace plat
