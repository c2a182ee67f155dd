// The map print dialog: a sub-map overlaid with the grid of print pages at a print scale,
// picking pages with the mouse, the print and display scales, scrolling, print mesh files, and
// printing every picked page at real size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dlg.h"
#include "printmesh.h"
#include "../submap/submap.h"

namespace qmv20 {

class CQMV20Ctrl;
class C_PrintExMapDlg;

inline constexpr int kPrintExMapDialog = 13000;
// Items of the dialog.
inline constexpr int kIdPexLoad = 21008;
inline constexpr int kIdPexSave = 21009;
inline constexpr int kIdPrintScale = 21010;
inline constexpr int kIdViewScale = 209;
inline constexpr int kIdPrintMapArea = 13001;
inline constexpr int kIdScrollUp = 202;
inline constexpr int kIdScrollLeft = 204;
inline constexpr int kIdScrollRight = 205;
inline constexpr int kIdScrollDown = 207;
// Pixels the arrows scroll the sub-map by.
inline constexpr int kPrintScrollPixels = 40;
// Above this ratio of the display and print denominators the area shows black.
inline constexpr std::int32_t kMaxScaleRatio = 128;

// Adds dialog 13000 (and the scale menu) to the process's resources (once).
void AddPrintExMapResources();

class C_PrintExMapWnd : public CSubMapBase {
public:
    explicit C_PrintExMapWnd(C_PrintExMapDlg& owner) : owner_(owner) {}

    void DrawMap(plat::Dc& dc) override;
    // The grid at the print scale, its anchor taken from the centre texts on first use.
    PrintGrid Grid();

    std::int32_t paperWidthMm_ = 0, paperHeightMm_ = 0;
    std::int32_t printScale_ = 0;
    std::int32_t anchorX_ = 0, anchorY_ = 0;

protected:
    void OnLButtonDown(plat::Point p) override;

private:
    C_PrintExMapDlg& owner_;
};

class C_PrintExMapDlg : public plat::Dialog {
public:
    C_PrintExMapDlg(CQMV20Ctrl& ctrl, std::int32_t paperWidthMm, std::int32_t paperHeightMm);

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;

    C_PrintExMapWnd& SubMap() { return map_; }
    const std::vector<PrintMeshCell>& Selection() const { return selection_; }
    // A click on the map area at a point of the window: toggles the page under it.
    void TogglePageAt(plat::Point p);
    // Redraws the map area.
    void RedrawMap();
    // The buttons' work, also for a hook that drives the model.
    void Save();
    void Load();
    void Print();

private:
    void SetPrintScale(std::int32_t step);
    CQMV20Ctrl& ctrl_;
    C_PrintExMapWnd map_;
    std::vector<PrintMeshCell> selection_;
};

}  // namespace qmv20
