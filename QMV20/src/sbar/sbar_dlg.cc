// The scale bar's dialog: its resource, the slider and arrow button classes, the range and
// position by denominator, the layout by style, and the steps that set the map's scale.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "../core/dialog_builder.h"
#include "../toolbox/toolbox.h"
#include "qmv20/qmv20ctrl.h"
#include "sbar.h"
#include "sbar_images.h"

namespace qmv20 {

using namespace plat;

namespace {

// The trackbar style bits of each bar style: vertical with ticks left or right, horizontal
// with ticks above or below.
UINT SliderStyleBits(std::int32_t style) {
    switch (style) {
        case 0: return TBS_VERT | TBS_LEFT;
        case 1: return TBS_VERT;
        case 2: return TBS_HORZ | TBS_TOP;
        default: return TBS_HORZ;
    }
}

}  // namespace

void AddScaleBarResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterControlClass(kScaleSliderClass,
                             [](HWND h) -> DlgControl* { return new C_ScaleSliderCtrl(h); });
        RegisterControlClass(kScaleButtonClass,
                             [](HWND h) -> DlgControl* { return new C_ScaleScrollButton(h); });
        // 18 x 207 dialog units of the dialog font, as pixels; the control moves the dialog
        // over its whole area anyway. The frame comes first, so that the controls lie above it.
        DialogBuilder::Child(kScaleBarDialog, nullptr, 27, 336)
            .Item(kIdScaleFrame, kStaticClass, "", 0, 0, 0, 27, 336)
            .Item(kIdScaleSlider, kScaleSliderClass, "", TBS_VERT | TBS_LEFT | WS_TABSTOP, 0, 32,
                  30, 272)
            .Item(kIdScaleUp, kScaleButtonClass, "", BS_OWNERDRAW, 8, 8, kScaleButtonSide,
                  kScaleButtonSide)
            .Item(kIdScaleDown, kScaleButtonClass, "", BS_OWNERDRAW, 8, 312, kScaleButtonSide,
                  kScaleButtonSide)
            .Add();
    });
}

Dib ScaleBarBitmap(int resourceId) {
    for (const ScaleBarImage& img : kScaleBarImages) {
        if (img.resourceId == resourceId)
            return LetterPicture(img.rows, kScaleButtonSide, kScaleButtonSide);
    }
    return Dib();
}

// ---- The slider ---------------------------------------------------------------------------

LRESULT C_ScaleSliderCtrl::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDBLCLK) return 0;
    if (msg == WM_LBUTTONDOWN && IsWindowEnabled(hwnd())) {
        const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        const Rect t = ThumbRect();
        if (!(x >= t.left && x < t.right && y >= t.top && y < t.bottom)) {
            SetFocus(hwnd());
            SetPos(PosAt(Vertical() ? y : x), true);
            // WM_VSCROLL in both orientations, as the dialog takes either.
            if (HWND parent = GetParent(hwnd())) {
                SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, Pos()),
                            reinterpret_cast<LPARAM>(hwnd()));
            }
            return 0;
        }
    }
    return TrackBar::Handle(msg, wp, lp);
}

// ---- The dialog ---------------------------------------------------------------------------

std::int64_t C_ScaleBarDlg::SetRangeTop(std::int64_t d) {
    const int i = ScaleBarIndexOf(d);
    if (i > last_) return -1;
    const std::int64_t previous = ScaleBarTable()[top_].denominator;
    top_ = i;
    pos_ = std::max(pos_, top_);
    SetupSlider();
    return previous;
}

std::int64_t C_ScaleBarDlg::SetRangeLast(std::int64_t d) {
    const int i = ScaleBarIndexOf(d);
    if (i < top_) return -1;
    const std::int64_t previous = ScaleBarTable()[last_].denominator;
    last_ = i;
    pos_ = std::min(pos_, last_);
    SetupSlider();
    return previous;
}

std::int64_t C_ScaleBarDlg::SetPosition(std::int64_t d) {
    const std::int64_t previous = ScaleBarTable()[pos_].denominator;
    const int i = ScaleBarIndexOf(d);
    if (i == pos_) return previous;
    pos_ = std::clamp(i, top_, last_);
    if (hwnd() != nullptr && Item(kIdScaleFrame) != nullptr) {
        if (C_ScaleSliderCtrl* s = Slider()) s->SetPos(pos_, true);
    }
    return previous;
}

void C_ScaleBarDlg::ApplyScale(std::int64_t d) {
    CQMV20Ctrl* target = ctrl_.Target();
    if (target == nullptr) return;
    target->SetMapScaleEx(static_cast<std::int32_t>(d / 100));
    InvalidateRect(target->GetControlWindow(), nullptr, true);
}

void C_ScaleBarDlg::SetStyle(std::int32_t style) {
    style_ = style;
    Layout();
}

void C_ScaleBarDlg::SetupSlider() {
    if (hwnd() == nullptr || Item(kIdScaleFrame) == nullptr) return;
    C_ScaleSliderCtrl* s = Slider();
    if (s == nullptr) return;
    s->SetRange(top_, last_, false);
    s->ClearTicks(false);
    const auto& t = ScaleBarTable();
    for (int i = top_; i <= last_; ++i)
        if (t[i].standard) s->SetTick(i);
    s->SetPos(pos_, true);
}

bool C_ScaleBarDlg::OnInitDialog() {
    auto* up = ItemControl<C_ScaleScrollButton>(kIdScaleUp);
    auto* down = ItemControl<C_ScaleScrollButton>(kIdScaleDown);
    if (up == nullptr || down == nullptr || Slider() == nullptr) return false;
    SetupSlider();
    Layout();
    return true;
}

void C_ScaleBarDlg::Layout() {
    if (hwnd() == nullptr) return;
    Rect client{};
    GetClientRect(hwnd(), &client);
    const int w = client.Width(), h = client.Height();
    MoveWindow(Item(kIdScaleFrame), 0, 0, w, h, true);
    auto* up = ItemControl<C_ScaleScrollButton>(kIdScaleUp);
    auto* down = ItemControl<C_ScaleScrollButton>(kIdScaleDown);
    C_ScaleSliderCtrl* slider = Slider();
    if (up == nullptr || down == nullptr || slider == nullptr) return;
    Rect b{};
    GetWindowRect(up->hwnd(), &b);
    const int bw = b.Width(), bh = b.Height();
    const bool vertical = style_ == 0 || style_ == 1;
    if (vertical) {
        const int x = std::max(8, (w - bw) / 2);
        MoveWindow(up->hwnd(), x, 8, bw, bh, true);
        up->SetImages(ScaleBarBitmap(279), ScaleBarBitmap(280), Dib(), ScaleBarBitmap(281));
        MoveWindow(down->hwnd(), x, h - bh - 8, bw, bh, true);
        down->SetImages(ScaleBarBitmap(282), ScaleBarBitmap(283), Dib(), ScaleBarBitmap(284));
        MoveWindow(slider->hwnd(), std::max(4, (w - 30) / 2), 32, 30, std::max(0, h - 64), true);
    } else {
        const int y = std::max(8, (h - bh) / 2);
        MoveWindow(up->hwnd(), 8, y, bw, bh, true);
        up->SetImages(ScaleBarBitmap(285), ScaleBarBitmap(286), Dib(), ScaleBarBitmap(287));
        MoveWindow(down->hwnd(), w - bw - 8, y, bw, bh, true);
        down->SetImages(ScaleBarBitmap(288), ScaleBarBitmap(289), Dib(), ScaleBarBitmap(290));
        MoveWindow(slider->hwnd(), 32, std::max(4, (h - 30) / 2), std::max(0, w - 64), 30, true);
    }
    const UINT keep = static_cast<UINT>(GetWindowLongPtr(slider->hwnd(), GWL_STYLE)) &
                      ~(TBS_VERT | TBS_TOP | TBS_BOTH);
    SetWindowLongPtr(slider->hwnd(), GWL_STYLE, static_cast<LONG_PTR>(keep | SliderStyleBits(style_)));
    slider->Repaint();
}

void C_ScaleBarDlg::MovedTo(int i) {
    C_ScaleSliderCtrl* s = Slider();
    if (s != nullptr) s->SetPos(i, true);
    pos_ = std::clamp(i, top_, last_);
    try {
        ApplyScale(ScaleBarTable()[pos_].denominator);
    } catch (const AutomationError& e) {
        // The map refused the scale: said as the framework says an error inside a window
        // message.
        MessageBox(hwnd(), e.description(), "", MB_OK | MB_ICONEXCLAMATION);
    }
}

bool C_ScaleBarDlg::OnCommand(int id, int code, HWND control) {
    if (id == kIdScaleUp || id == kIdScaleDown) {
        // Each step of a held arrow (the first at the press), and a click that no press of
        // the mouse or the space bar made (a key of the dialog, or the host).
        if (code == BN_REPEAT || code == BN_CLICKED) {
            C_ScaleSliderCtrl* s = Slider();
            const int at = s != nullptr ? s->Pos() : pos_;
            MovedTo(id == kIdScaleUp ? std::max(at - 1, top_) : std::min(at + 1, last_));
        }
        return true;
    }
    if (id == IDOK || id == IDCANCEL) return true;  // Enter and Esc leave the bar as it is
    return Dialog::OnCommand(id, code, control);
}

LRESULT C_ScaleBarDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_VSCROLL:
        case WM_HSCROLL: {
            C_ScaleSliderCtrl* s = Slider();
            if (s != nullptr && reinterpret_cast<HWND>(lp) == s->hwnd() && LOWORD(wp) != TB_ENDTRACK)
                MovedTo(s->Pos());
            return 0;
        }
        case WM_SIZE: {
            LRESULT r = Dialog::OnMessage(msg, wp, lp);
            Layout();
            return r;
        }
        case WM_CLOSE:
            return 0;
        default:
            return Dialog::OnMessage(msg, wp, lp);
    }
}

}  // namespace qmv20
