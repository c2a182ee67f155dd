// The sub-map window base: the item it takes over, its own map instance, painting, the widget
// drags and the conversions between AbsCrd pairs and window points.
#include "submap.h"

#include <map>

#include "../core/ctrl_util.h"
#include "../mouse/cursors.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/style.h"
#include "platform/dc.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "qmexv20.h"

namespace qmv20 {

using namespace plat;

namespace {

// The sub-maps by the item window they took over.
std::map<HWND, CSubMapBase*>& Attached() {
    // Built on first use and shared by every instance. The pointers don't own their objects, so
    // Detach has to erase an entry before its object dies, otherwise Proc would call into freed
    // memory.
    static std::map<HWND, CSubMapBase*> m;
    return m;
}

// The engine's view table: 349 entries of 12 bytes.
constexpr std::size_t kViewTableBytes = 349 * 12;

// A text the extension library handed out, taken over and freed.
std::string TakeWide(char16_t* text) {
    // A null text gives an empty string. A text that can't be converted to CP932 also gives an
    // empty string, but is still freed.
    if (text == nullptr) return {};
    std::string s = Utf16ToCp932(std::u16string_view(text)).value_or(std::string());
    GlobalFree(reinterpret_cast<HGLOBAL>(text));
    return s;
}

}  // namespace

// False when either text can't be converted or the library reports 0. In the first case the
// library isn't called, so absX and absY stay as they were.
bool BearingToAbsCrd(const std::string& x, const std::string& y, std::int32_t* absX,
                     std::int32_t* absY) {
    auto wx = Cp932ToUtf16(x), wy = Cp932ToUtf16(y);
    if (!wx || !wy) return false;
    return ExBearingToAbsCrd(wx->c_str(), wy->c_str(), absX, absY) != 0;
}

bool AbsCrdToBearing(std::int32_t absX, std::int32_t absY, std::string* x, std::string* y) {
    char16_t* wx = nullptr;
    char16_t* wy = nullptr;
    ExAbsCrdToBearing(absX, absY, &wx, &wy);
    const bool ok = wx != nullptr && wy != nullptr;
    // Both texts are taken over even when only one arrived, so the single one is still freed. The
    // outputs are written only when both are there.
    std::string sx = TakeWide(wx), sy = TakeWide(wy);
    if (!ok) return false;
    *x = std::move(sx);
    *y = std::move(sy);
    return true;
}

// Detach comes first so that the item's messages no longer reach this object while its map is
// being deleted.
CSubMapBase::~CSubMapBase() {
    Detach();
    // The engine never reuses a map id: a second delete only fails quietly.
    if (map_ != 0) OVMapDeleteLayer(map_);
}

// Gives the item its own procedure back and drops the registration. It does nothing when no item
// is attached, so repeated calls are harmless, and afterwards the object can attach again. A
// window that is already gone is only unregistered.
void CSubMapBase::Detach() {
    if (hwnd_ == nullptr) return;
    if (IsWindow(hwnd_) && itemProc_ != nullptr) {
        SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(itemProc_));
    }
    Attached().erase(hwnd_);
    hwnd_ = nullptr;
}

bool CSubMapBase::AttachSubMap(HWND item) {
    // One object holds at most one item, and one item belongs to at most one object. A second
    // takeover would save Proc itself as the item's own procedure, and Default would then call
    // itself without end.
    if (!IsWindow(item) || hwnd_ != nullptr || Attached().count(item) != 0) return false;
    itemProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtr(item, GWLP_WNDPROC));
    if (itemProc_ == nullptr) return false;
    hwnd_ = item;
    // Registered before the procedure is swapped, because Proc looks the object up by window and
    // sends messages of unknown windows to DefWindowProc.
    Attached()[item] = this;
    SetWindowLongPtr(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSubMapBase::Proc));

    Rect rc{};
    GetClientRect(item, &rc);
    styleTable_.assign(kViewTableBytes, 0);
    // Copies the source map's view table so that the small map is drawn in the same styles. When
    // the engine gives none, the new map keeps the table it starts with.
    const bool haveTable = OVMapGetUserLut(sourceMap_, styleTable_.data()) != 0;
    map_ = OVMapSetWindow(item);
    if (map_ <= 0) {
        // Zero marks "no map" for the destructor. Detach then hands the item back, so a failed
        // call leaves nothing attached.
        map_ = 0;
        Detach();
        return false;
    }
    OVMapSetFormStart(map_, 0, 0);
    OVMapSetFormSize(map_, rc.Width(), rc.Height());
    if (haveTable) OVMapSetUserLut(map_, styleTable_.data());
    OVMapSetScale(map_, scale_);
    OVMapSetScaleVisible(map_, 1);
    OVMapSetCenter(map_, centerX_.c_str(), centerY_.c_str());
    OVMapSetDir(map_, direction_);
    OVMapSetDirVisible(map_, 1);
    OVMapSetHomeVisible(map_, 0);
    OVMapSetGaikuType(map_, shadow_ ? 2 : 0);
    OVMapSetFont(map_, &textFont_);
    OVMapSetPinFont(map_, &pinFont_);
    OVMapSetAddressFont(map_, &addressFont_);
    // The first picture is drawn at once, without waiting for a paint message. It calls the engine
    // directly, so an override of DrawMap takes part only from the first OnPaint on.
    if (Dc* dc = GetDC(item)) {
        OVMapDraw(map_, dc);
        ReleaseDC(item, dc);
    }
    return true;
}

void CSubMapBase::DrawMap(Dc& dc) { OVMapDraw(map_, &dc); }

void CSubMapBase::SetCenter(const std::string& x, const std::string& y) {
    centerX_ = x;
    centerY_ = y;
    OVMapSetCenter(map_, x.c_str(), y.c_str());
}

// Moves the centre to the place now under window point (x, y). The centre is then read back, so
// centerX_ and centerY_ hold the engine's own texts. If the point can't be converted nothing
// changes, and if the read-back fails the old texts stay.
void CSubMapBase::CenterAtPoint(int x, int y) {
    char lon[16] = {}, lat[16] = {};
    if (OVMapWinToBearing(map_, x, y, lon, lat) == 0) return;
    OVMapSetCenter(map_, lon, lat);
    char cx[16] = {}, cy[16] = {};
    if (OVMapGetCenter(map_, cx, cy) != 0) {
        centerX_ = Text(cx, sizeof cx);
        centerY_ = Text(cy, sizeof cy);
    }
}

void CSubMapBase::SetScale(std::int32_t scale) {
    scale_ = scale;
    OVMapSetScale(map_, scale);
}

// Finds the window point of the stored centre and centres on the point dx, dy away from it. With
// the centre at (100, 80), a call with 10 and -5 centres on (110, 75), so the view goes right and
// up while the picture shifts left and down.
void CSubMapBase::ScrollByPixels(int dx, int dy) {
    int x = 0, y = 0;
    if (OVMapBearingToWin(map_, centerX_.c_str(), centerY_.c_str(), &x, &y) == 0) return;
    CenterAtPoint(x + dx, y + dy);
}

// Goes through bearing texts, since the engine converts only between those and window points.
// False when either of the two steps fails.
bool CSubMapBase::AbsToWindow(std::int32_t absX, std::int32_t absY, int* x, int* y) const {
    std::string lon, lat;
    if (!AbsCrdToBearing(absX, absY, &lon, &lat)) return false;
    return OVMapBearingToWin(map_, lon.c_str(), lat.c_str(), x, y) != 0;
}

bool CSubMapBase::WindowToAbs(int x, int y, std::int32_t* absX, std::int32_t* absY) const {
    char lon[16] = {}, lat[16] = {};
    if (OVMapWinToBearing(map_, x, y, lon, lat) == 0) return false;
    return BearingToAbsCrd(Text(lon, sizeof lon), Text(lat, sizeof lat), absX, absY);
}

// ---- Messages ----------------------------------------------------------------------------

LRESULT CSubMapBase::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto it = Attached().find(h);
    if (it == Attached().end()) return DefWindowProc(h, msg, wp, lp);
    // The pointer is copied out of the entry because Detach erases the entry below.
    CSubMapBase* self = it->second;
    if (msg == WM_NCDESTROY) {
        // The window is gone: so is the map drawn into it.
        WNDPROC proc = self->itemProc_;
        self->Detach();
        OVMapDeleteLayer(self->map_);
        // Calls the saved procedure with h itself. Default can't be used here, since Detach has
        // already cleared hwnd_.
        return proc != nullptr ? proc(h, msg, wp, lp) : 0;
    }
    return self->WindowProc(msg, wp, lp);
}

LRESULT CSubMapBase::Default(UINT msg, WPARAM wp, LPARAM lp) {
    return itemProc_ != nullptr ? itemProc_(hwnd_, msg, wp, lp) : DefWindowProc(hwnd_, msg, wp, lp);
}

LRESULT CSubMapBase::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The macros keep the sign: while the mouse is captured, points left of or above the item are
    // negative. For messages other than the mouse ones the value means nothing and isn't used.
    const Point p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
        case WM_LBUTTONDOWN:
            OnLButtonDown(p);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(p);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(p);
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_CLOSE:
            OVMapDeleteLayer(map_);
            return Default(msg, wp, lp);
        default:
            return Default(msg, wp, lp);
    }
}

void CSubMapBase::OnPaint() {
    PAINTSTRUCT ps{};
    Dc* dc = BeginPaint(hwnd_, &ps);
    if (dc == nullptr) return;
    Rect rc{};
    GetClientRect(hwnd_, &rc);
    dc->IntersectClipRect(rc);
    DrawMap(*dc);
    EndPaint(hwnd_, &ps);
}

void CSubMapBase::OnLButtonDown(Point p) {
    // The widgets are tested before the map, so a press on one of them never starts a map drag.
    // They work even when dragEnabled_ is false, which blocks only moving the map itself.
    if (OVMapScaleHitCheck(map_, p.x, p.y) == 1) {
        dragMode_ = kDragScale;
        OVMapScaleMoveStart(map_, p.x, p.y);
        SetCapture(hwnd_);
    } else if (OVMapDirHitCheck(map_, p.x, p.y) == 1) {
        dragMode_ = kDragTurn;
        OVMapDirMoveStart(map_, p.x, p.y);
        SetCapture(hwnd_);
    } else if (dragEnabled_) {
        SetCursor(kCursorDragging);
        OVMapMoveStart(map_, p.x, p.y);
        dragMode_ = kDragMove;
        SetCapture(hwnd_);
    }
}

// The smooth cursor appears only where a press would start a map drag, which takes dragEnabled_
// and a point off both widgets.
void CSubMapBase::ShowCursorAt(Point p) {
    const bool overWidget =
        OVMapScaleHitCheck(map_, p.x, p.y) == 1 || OVMapDirHitCheck(map_, p.x, p.y) == 1;
    SetCursor(dragEnabled_ && !overWidget ? kCursorSmooth : kCursorArrow);
}

// The stop call of the drag in progress; the mode returns to none.
void CSubMapBase::StopDrag(Point p) {
    const std::int32_t mode = dragMode_;
    // Cleared before the engine call, so each drag gets exactly one stop call.
    dragMode_ = kDragNone;
    if (mode == kDragMove) OVMapMoveStop(map_, p.x, p.y);
    else if (mode == kDragTurn) OVMapDirMoveStop(map_, p.x, p.y);
    else if (mode == kDragScale) OVMapScaleMoveStop(map_, p.x, p.y);
}

void CSubMapBase::OnMouseMove(Point p) {
    const bool captured = GetCapture() == hwnd_;
    switch (dragMode_) {
        case kDragNone:
            ShowCursorAt(p);
            return;
        case kDragMove:
            SetCursor(kCursorDragging);
            // The move goes on only while this window has the capture and the engine accepts the
            // step. Otherwise the break leads to the common end below, which stops the drag.
            if (captured && OVMapMove(map_, p.x, p.y) != 0) return;
            break;
        case kDragTurn:
            // For the two widgets only the capture counts and the engine's result is ignored. A
            // capture lost to another window ends the drag at the next mouse move here.
            if (captured) {
                OVMapDirMove(map_, p.x, p.y);
                return;
            }
            break;
        case kDragScale:
            if (captured) {
                OVMapScaleMove(map_, p.x, p.y);
                return;
            }
            break;
        default:
            return;
    }
    if (captured) ReleaseCapture();
    StopDrag(p);
}

void CSubMapBase::OnLButtonUp(Point p) {
    if (dragMode_ != kDragNone) {
        StopDrag(p);
        if (GetCapture() == hwnd_) ReleaseCapture();
    }
    ShowCursorAt(p);
    // A map drag changes the centre inside the engine only, so it is read back here.
    // ScrollByPixels starts from these texts and would otherwise jump back to the place before the
    // drag.
    char cx[16] = {}, cy[16] = {};
    if (OVMapGetCenter(map_, cx, cy) != 0) {
        centerX_ = Text(cx, sizeof cx);
        centerY_ = Text(cy, sizeof cy);
    }
    InvalidateRect(hwnd_, nullptr, true);
}

}  // namespace qmv20
