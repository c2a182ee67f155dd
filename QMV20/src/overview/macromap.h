// The overview map dialog: a sub-map two scale steps wider than the control's, the control's
// view area drawn on it as a red frame, picking a new centre by click, widgets or scale list,
// and confirming it with the dialog's OK button or a double click.
#pragma once

#include <cstdint>

#include "platform/dlg.h"
#include "../submap/submap.h"

namespace qmv20 {

class CQMV20Ctrl;
class C_MacroMapDlg;

inline constexpr int kMacroMapDialog = 22005;
// Items of the dialog.
inline constexpr int kIdMacroMapArea = 6200;
inline constexpr int kIdMacroMapScale = 209;

// Adds dialog 22005 (and the scale menu) to the process's resources (once).
void AddMacroMapResources();

class C_JumpMapWnd : public CSubMapBase {
public:
    explicit C_JumpMapWnd(C_MacroMapDlg& owner) : owner_(owner) {}

    // The map, the centre's mark and the frame of the control's view area.
    void DrawMap(plat::Dc& dc) override;
    // Deletes the map instance ahead of the window.
    void DeleteMap();

    // The control's view extent in AbsCrd units (signed as measured).
    std::int32_t viewWidth_ = 0;
    std::int32_t viewHeight_ = 0;

protected:
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void OnLButtonDown(plat::Point p) override;

private:
    void DrawViewFrame(plat::Dc& dc);
    C_MacroMapDlg& owner_;
};

class C_MacroMapDlg : public plat::Dialog {
public:
    explicit C_MacroMapDlg(CQMV20Ctrl& ctrl);

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;

    C_JumpMapWnd& SubMap() { return map_; }
    // The confirmation by a double click on the map.
    void Confirm();

private:
    C_JumpMapWnd map_;
};

}  // namespace qmv20
