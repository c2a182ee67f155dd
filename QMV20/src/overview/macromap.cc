// The overview map dialog and its map: resources, the frame of the control's view area, picking
// a centre, and the control's member that opens the dialog and moves its map.
#include "macromap.h"

#include <algorithm>
#include <mutex>

#include "../core/ctrl_util.h"
#include "../core/dialog_builder.h"
#include "../core/find_mark_image.h"
#include "../toolbox/toolbox.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "platform/dc.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

constexpr DISPID kEvOnJumpMapComplete = 17;
// The frame of the control's view area.
constexpr int kFrameWidth = 2;
constexpr ColorRef kFrameColour = Rgb(255, 0, 0);

}  // namespace

void AddMacroMapResources() {
    AddToolboxResources();  // menu 245 with the scale steps
    static std::once_flag once;
    std::call_once(once, [] {
        DialogBuilder::Modal(kMacroMapDialog, "マクロマップ", kGothicFont, 302, 219)
            .Item(kIdMacroMapArea, kStaticClass, "", 0, 10, 10, 280, 180)
            .Item(kIdMacroMapScale, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 200, 100,
                  300)
            .Item(IDOK, kButtonClass, "位置検索", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 198, 60, 16)
            .Item(IDCANCEL, kButtonClass, "ｷｬﾝｾﾙ", BS_PUSHBUTTON | WS_TABSTOP, 235, 198, 55, 16)
            .Add();
    });
}

// ---- The map of the dialog -----------------------------------------------------------------

void C_JumpMapWnd::DeleteMap() { OVMapDeleteLayer(map_); }

void C_JumpMapWnd::DrawMap(Dc& dc) {
    CSubMapBase::DrawMap(dc);
    int x = 0, y = 0;
    if (OVMapBearingToWin(map_, centerX_.c_str(), centerY_.c_str(), &x, &y) != 0) {
        static const Icon icon = ReadIcon({kFindMarkIcon, sizeof kFindMarkIcon});
        dc.DrawIcon(x - 16, y - 16, icon);
    }
    DrawViewFrame(dc);
}

// The control's view area around the centre, each edge drawn where it crosses the overview
// and cut to it. The AbsCrd axes may run either way, so both ranges are taken low to high.
void C_JumpMapWnd::DrawViewFrame(Dc& dc) {
    std::int32_t cx = 0, cy = 0;
    if (!BearingToAbsCrd(centerX_, centerY_, &cx, &cy)) return;
    const std::int64_t halfW = viewWidth_ / 2, halfH = viewHeight_ / 2;
    const std::int64_t left = std::min(cx - halfW, cx + halfW), right = std::max(cx - halfW, cx + halfW);
    const std::int64_t low = std::min(cy + halfH, cy - halfH), high = std::max(cy + halfH, cy - halfH);

    Rect client{};
    GetClientRect(hwnd(), &client);
    std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
    if (!WindowToAbs(client.left, client.bottom - 1, &ax, &ay) ||
        !WindowToAbs(client.right - 1, client.top, &bx, &by)) {
        return;
    }
    const std::int64_t minX = std::min(ax, bx), maxX = std::max(ax, bx);
    const std::int64_t minY = std::min(ay, by), maxY = std::max(ay, by);

    Pen oldPen = dc.SelectPen(Pen::Geometric(PenStyle::Solid, kFrameWidth, kFrameColour));
    auto line = [&](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
        Point a{}, b{};
        if (AbsToWindow(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), &a.x, &a.y) &&
            AbsToWindow(static_cast<std::int32_t>(x2), static_cast<std::int32_t>(y2), &b.x, &b.y)) {
            dc.MoveTo(a);
            dc.LineTo(b);
        }
    };
    const std::int64_t fromX = std::max(left, minX), toX = std::min(right, maxX);
    const std::int64_t fromY = std::max(low, minY), toY = std::min(high, maxY);
    if (fromX <= toX) {
        for (const std::int64_t y : {low, high})
            if (y >= minY && y <= maxY) line(fromX, y, toX, y);
    }
    if (fromY <= toY) {
        for (const std::int64_t x : {left, right})
            if (x >= minX && x <= maxX) line(x, fromY, x, toY);
    }
    dc.SelectPen(oldPen);
}

void C_JumpMapWnd::OnLButtonDown(Point p) {
    CSubMapBase::OnLButtonDown(p);
    if (dragMode_ != kDragNone) return;
    CenterAtPoint(p.x, p.y);
    InvalidateRect(hwnd(), nullptr, true);
}

LRESULT C_JumpMapWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDBLCLK) {
        owner_.Confirm();
        return 0;
    }
    return CSubMapBase::WindowProc(msg, wp, lp);
}

// ---- The dialog ----------------------------------------------------------------------------

C_MacroMapDlg::C_MacroMapDlg(CQMV20Ctrl&) : Dialog(kMacroMapDialog), map_(*this) {}

bool C_MacroMapDlg::OnInitDialog() {
    auto* scale = ItemControl<ComboBox>(kIdMacroMapScale);
    const MenuResource* menu = FindMenuResource(kScaleMenu);
    if (scale == nullptr || menu == nullptr || menu->items.empty() ||
        menu->items[0].submenu.empty()) {
        return false;
    }
    for (const MenuItem& it : menu->items[0].submenu[0].submenu) scale->Add(it.text.substr(0, 256));
    scale->Select(map_.scale_);
    if (!map_.AttachSubMap(Item(kIdMacroMapArea))) return false;
    // As in the print dialog: the new instance's view is placed on its first change of scale.
    const std::int32_t step = map_.scale_;
    map_.SetScale(step == 0 ? 1 : 0);
    map_.SetScale(step);
    return true;
}

void C_MacroMapDlg::Confirm() { OnCommand(IDOK, BN_CLICKED, Item(IDOK)); }

bool C_MacroMapDlg::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case kIdMacroMapScale:
            if (code == CBN_SELCHANGE) {
                auto* combo = ItemControl<ComboBox>(kIdMacroMapScale);
                if (combo != nullptr && combo->Selection() >= 0) {
                    map_.SetScale(combo->Selection());
                    if (map_.hwnd() != nullptr) InvalidateRect(map_.hwnd(), nullptr, true);
                }
            }
            return true;
        case IDOK:
        case IDCANCEL:
            map_.DeleteMap();
            return Dialog::OnCommand(id, code, control);
        default:
            return Dialog::OnCommand(id, code, control);
    }
}

}  // namespace qmv20

// ---- The control's member ------------------------------------------------------------------

namespace qmv20 {

bool CQMV20Ctrl::ShowMacroMap() {
    AddMacroMapResources();
    C_MacroMapDlg dlg(*this);
    C_JumpMapWnd& sub = dlg.SubMap();
    std::int32_t scale = 0;
    ShownPlace(&sub.centerX_, &sub.centerY_, &scale);  // the overview opens on it
    sub.scale_ = std::max(0, scale - 2);
    sub.direction_ = std::max(0, OVMapGetDir(mapId_));
    sub.shadow_ = p_.mapShadowVisible;
    sub.sourceMap_ = mapId_;
    OVMapGetFont(mapId_, &sub.textFont_);
    OVMapGetPinFont(mapId_, &sub.pinFont_);
    OVMapGetAddressFont(mapId_, &sub.addressFont_);

    // The control's view in AbsCrd units, from its lower left and upper right pixels (the
    // engine places no point beyond the last pixel), stretched to the whole window.
    Rect rc{};
    GetClientRect(Window(), &rc);
    const std::int64_t w = rc.Width(), h = rc.Height();
    char lx[16] = {}, ly[16] = {}, rx[16] = {}, ry[16] = {};
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (w > 1 && h > 1 && OVMapWinToBearing(mapId_, rc.left, rc.bottom - 1, lx, ly) != 0 &&
        OVMapWinToBearing(mapId_, rc.right - 1, rc.top, rx, ry) != 0 &&
        BearingToAbsCrd(Text(lx, sizeof lx), Text(ly, sizeof ly), &x1, &y1) &&
        BearingToAbsCrd(Text(rx, sizeof rx), Text(ry, sizeof ry), &x2, &y2)) {
        sub.viewWidth_ = static_cast<std::int32_t>((std::int64_t{x2} - x1) * w / (w - 1));
        sub.viewHeight_ = static_cast<std::int32_t>((std::int64_t{y1} - y2) * h / (h - 1));
    }

    const int ended = dlg.DoModal(Window());
    OVMapSetHomeVisible(mapId_, p_.homeVisible ? 1 : 0);
    if (ended != IDOK) return false;

    // The map moves to the picked centre at its scale and direction; a centre it cannot show
    // is refused, as JumpMap refuses one, and nothing changes.
    const std::string x = sub.CenterX(), y = sub.CenterY();
    const std::int32_t step = OVMapGetScale(mapId_), dir = OVMapGetDir(mapId_);
    if (!TookMove(OVMapSetCenter(mapId_, x.c_str(), y.c_str()), x, y, step, dir)) return false;
    p_.centerX = x;
    p_.centerY = y;
    SetFindMark(true, x, y);
    InvalidateControl();
    FireEvent(kEvOnJumpMapComplete);
    return true;
}

}  // namespace qmv20
