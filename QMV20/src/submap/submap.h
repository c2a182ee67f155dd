// The base of the control's small map windows: a static item of a dialog taken over by a map
// instance of its own, drawn on every paint, with its scale and direction widgets (and, when
// allowed, dragging of the map).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi_types.h"
#include "platform/win.h"

namespace qmv20 {

class CSubMapBase {
public:
    enum DragMode : std::int32_t { kDragNone = 0, kDragMove = 1, kDragTurn = 2, kDragScale = 3 };

    CSubMapBase() = default;
    virtual ~CSubMapBase();
    CSubMapBase(const CSubMapBase&) = delete;
    CSubMapBase& operator=(const CSubMapBase&) = delete;

    // Takes over the item window (its messages come here first) and makes the map instance
    // with the settings below. False when the item is no window or the engine gives no map.
    bool AttachSubMap(plat::HWND item);

    virtual void DrawMap(plat::Dc& dc);
    virtual void SetCenter(const std::string& x, const std::string& y);
    virtual void CenterAtPoint(int x, int y);
    virtual void SetScale(std::int32_t scale);
    virtual void ScrollByPixels(int dx, int dy);

    // AbsCrd pair <-> window point of the sub-map, through the extension library.
    bool AbsToWindow(std::int32_t absX, std::int32_t absY, int* x, int* y) const;
    bool WindowToAbs(int x, int y, std::int32_t* absX, std::int32_t* absY) const;

    plat::HWND hwnd() const { return hwnd_; }
    std::int32_t Map() const { return map_; }
    std::int32_t DragModeNow() const { return dragMode_; }
    const std::string& CenterX() const { return centerX_; }
    const std::string& CenterY() const { return centerY_; }

    // ---- Filled by the owner before attaching ----
    bool dragEnabled_ = false;
    std::int32_t scale_ = 0;
    std::string centerX_, centerY_;
    std::int32_t direction_ = 0;
    bool shadow_ = false;
    std::int32_t sourceMap_ = 0;
    plat::LogFont pinFont_{}, textFont_{}, addressFont_{};

protected:
    // The item's messages; the default handling is the item's own procedure.
    virtual plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    virtual void OnLButtonDown(plat::Point p);
    virtual void OnMouseMove(plat::Point p);
    virtual void OnLButtonUp(plat::Point p);
    virtual void OnPaint();
    plat::LRESULT Default(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    void ShowCursorAt(plat::Point p);
    void Detach();

    std::int32_t dragMode_ = kDragNone;
    std::int32_t map_ = 0;
    std::vector<std::uint8_t> styleTable_;

private:
    static plat::LRESULT Proc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    void StopDrag(plat::Point p);
    plat::HWND hwnd_ = nullptr;
    plat::WNDPROC itemProc_ = nullptr;
};

}  // namespace qmv20

namespace qmv20 {

// The extension library's conversions between bearing texts (CP932) and AbsCrd pairs.
bool BearingToAbsCrd(const std::string& x, const std::string& y, std::int32_t* absX,
                     std::int32_t* absY);
bool AbsCrdToBearing(std::int32_t absX, std::int32_t absY, std::string* x, std::string* y);

}  // namespace qmv20
