// The colour selection dialog (a grid of the 252 palette cells with a sample of the chosen
// one) and the preview dialog, which shows a working copy of the styles on a map of its own.
#pragma once

#include <cstdint>

#include "../submap/submap.h"
#include "cells.h"
#include "platform/dlg.h"
#include "workcopy.h"

namespace qmv20 {

inline constexpr int kColorSelectDialog = 248;
inline constexpr int kIdColorGrid = 5900;
inline constexpr int kIdColorSample = 5901;
inline constexpr int kPreviewDialog = 278;
inline constexpr int kIdPreviewArea = 6200;

// Adds dialogs 248 and 278 to the process's resources (once).
void AddColorDialogResources();

// In and out: the palette the cells show (none: black cells) and the selected cell number.
struct ColorSelectRecord {
    const PaletteBlock* palette = nullptr;
    std::int32_t cell = 0;
};

class C_ColorSelectDlg : public plat::Dialog {
public:
    explicit C_ColorSelectDlg(ColorSelectRecord& record);

    bool OnInitDialog() override;
    bool OnOK() override;
    void OnCancel() override;
    plat::LRESULT OnMessage(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

    std::int32_t Selected() const { return selected_; }
    // The rectangle of a cell (1..252) in the dialog's client pixels; empty outside.
    plat::Rect CellRect(int cell) const;
    // The cell under a point of the dialog; 0 for none.
    int CellAt(plat::Point p) const;

private:
    void Paint();
    ColorSelectRecord& record_;
    plat::Palette palette_;
    plat::Rect grid_{};
    plat::Rect sample_{};
    std::int32_t selected_ = 0;
};

class C_PreviewWnd : public CSubMapBase {};

class C_PreviewDlg : public plat::Dialog {
public:
    C_PreviewDlg();

    bool OnInitDialog() override;

    // Filled by the caller before running the dialog.
    C_PreviewWnd& SubMap() { return map_; }
    const SetMapWorkingCopy* work_ = nullptr;

private:
    C_PreviewWnd map_;
};

}  // namespace qmv20
