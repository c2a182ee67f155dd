// The scale bar control: a slider over 141 map scales with an arrow button at each end, linked
// to a map view control whose scale it follows and sets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/control.h"
#include "platform/dlg.h"
#include "platform/server.h"

namespace qmv20 {

class CQMV20Ctrl;

inline constexpr plat::CLSID kClsidQMSBar = plat::Guid("{6E51E98C-0DF0-4836-BF10-A3A8DBE80BCA}");
inline constexpr plat::IID kIidDQMSBar = plat::Guid("{59698E35-7493-471E-A325-8E35C723973D}");
inline constexpr plat::IID kIidDQMSBarEvents = plat::Guid("{558F8004-8A2B-4334-8EF7-51DE8A78F149}");
inline constexpr const char* kSBarProgId = "ZZZZ.QMSBarCtrl.1";

// ---- The scale table ----------------------------------------------------------------------

struct ScaleBarEntry {
    std::uint32_t denominator;
    std::uint32_t standard;  // 1 at the 17 scales of the map's steps (a tick mark each)
};
inline constexpr int kScaleBarEntries = 141;
// Widest view first.
const std::array<ScaleBarEntry, kScaleBarEntries>& ScaleBarTable();
// The first index whose denominator is at most d; the last index when there is none.
int ScaleBarIndexOf(std::int64_t d);

// ---- The dialog and its controls ----------------------------------------------------------

inline constexpr int kScaleBarDialog = 1850;
inline constexpr int kIdScaleSlider = 1851;
inline constexpr int kIdScaleUp = 1852;
inline constexpr int kIdScaleDown = 1853;
inline constexpr int kIdScaleFrame = 1854;
// The arrow buttons as created.
inline constexpr int kScaleButtonSide = 16;
// A held arrow steps at once, then after kScaleStepDelayMs every kScaleStepRepeatMs.
inline constexpr plat::UINT kScaleStepDelayMs = 300;
inline constexpr plat::UINT kScaleStepRepeatMs = 10;
// The window classes of the slider and the arrow buttons.
inline constexpr const char* kScaleSliderClass = "QMSBarSlider";
inline constexpr const char* kScaleButtonClass = "QMSBarButton";

// Adds dialog 1850 to the process's resources and registers the two window classes (once).
void AddScaleBarResources();
// A bitmap of the arrow buttons (279 to 290); empty for another id.
plat::Dib ScaleBarBitmap(int resourceId);

// The slider: a track bar that moves its thumb straight to a click outside the thumb (and
// tells its dialog as a thumb drag would); double clicks do nothing.
class C_ScaleSliderCtrl : public plat::TrackBar {
public:
    explicit C_ScaleSliderCtrl(plat::HWND h) : TrackBar(h) {}
    plat::LRESULT Handle(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
};

// An arrow button: a bitmap button that steps once at the press and keeps stepping after a
// delay while it is held.
class C_ScaleScrollButton : public plat::Button {
public:
    explicit C_ScaleScrollButton(plat::HWND h) : Button(h) {
        SetAutoRepeat(kScaleStepRepeatMs, kScaleStepDelayMs);
    }
};

class CQMSBarCtrl;

class C_ScaleBarDlg : public plat::Dialog {
public:
    explicit C_ScaleBarDlg(CQMSBarCtrl& ctrl) : Dialog(kScaleBarDialog), ctrl_(ctrl) {}

    // The range and the position, by denominator. The range setters answer the previous
    // denominator, or -1 (nothing changed) when the new end would pass the other end.
    std::int64_t SetRangeTop(std::int64_t d);
    std::int64_t SetRangeLast(std::int64_t d);
    // Moves the slider to the scale of d without telling the map; answers the previous
    // denominator.
    std::int64_t SetPosition(std::int64_t d);
    // Sets the linked map's scale to d.
    void ApplyScale(std::int64_t d);

    int TopIndex() const { return top_; }
    int LastIndex() const { return last_; }
    int PositionIndex() const { return pos_; }
    std::int32_t Style() const { return style_; }
    void SetStyle(std::int32_t style);
    C_ScaleSliderCtrl* Slider() const { return ItemControl<C_ScaleSliderCtrl>(kIdScaleSlider); }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    plat::LRESULT OnMessage(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void Layout();

private:
    void SetupSlider();
    // The slider moved (by the user) to index i: the position follows and the map takes it.
    void MovedTo(int i);
    CQMSBarCtrl& ctrl_;
    int top_ = 0;
    int last_ = kScaleBarEntries - 1;
    int pos_ = 90;
    std::int32_t style_ = 0;
};

// ---- The control --------------------------------------------------------------------------

const plat::DispatchTable& DQMSBarTable();
const plat::EventTable& DQMSBarEventTable();
const plat::TypeInfo& QMSBarCoClass();

class CQMSBarCtrl : public plat::Control {
public:
    CQMSBarCtrl();
    static plat::IUnknown* CreateInstance() { return (new CQMSBarCtrl)->Unknown(); }

    std::int32_t GetSBStyle() { return dlg_.Style(); }
    void SetSBStyle(std::int32_t v);
    std::int32_t GetScaleRangeTop() { return static_cast<std::int32_t>(rangeTop_ / 100); }
    void SetScaleRangeTop(std::int32_t v);
    std::int32_t GetScaleRangeLast() { return static_cast<std::int32_t>(rangeLast_ / 100); }
    void SetScaleRangeLast(std::int32_t v);
    void SetMapScaleEx(std::int32_t v);
    // The map view control object (any interface of it); empty or null ends the link.
    void SetTargetQMCtrl(const plat::Variant& v);

    // The linked map view control; null without a link.
    CQMV20Ctrl* Target() const;
    // Ends the link when it is to ctrl (the map view ends its side).
    void Unlink(const CQMV20Ctrl* ctrl);
    C_ScaleBarDlg& Dlg() { return dlg_; }
    // The scale bar behind a dispatch interface of this library's scale bars; null for
    // another object.
    static CQMSBarCtrl* FromDispatch(plat::IDispatch* d);

    plat::HRESULT Close() override;

protected:
    ~CQMSBarCtrl() override;
    const plat::DispatchTable& DispTable() const override { return DQMSBarTable(); }
    const plat::EventTable& Events() const override { return DQMSBarEventTable(); }
    const plat::TypeInfo* ClassInfo() const override { return &QMSBarCoClass(); }
    std::uint32_t MiscStatus() const override;
    void DoPropExchange(plat::PropExchange& px) override;
    void OnDraw(plat::Dc& dc, const plat::Rect& bounds, const plat::Rect& invalid) override;
    void OnDestroy() override;

private:
    plat::ComPtr<plat::IUnknown> target_;
    std::int32_t targetHandle_ = 0;
    std::int64_t rangeTop_ = 12800000;
    std::int64_t rangeLast_ = 1000;
    C_ScaleBarDlg dlg_{*this};
};

}  // namespace qmv20
