// The display settings dialog: four tab pages (colours, visibility, map symbols, block maps)
// editing a working copy of the map's styles, a preview of it, and the changes written into
// the control's map only on OK.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cells.h"
#include "platform/dlg.h"
#include "platform/gdi_types.h"
#include "workcopy.h"

namespace qmv20 {

inline constexpr int kSetMapDialog = 247;
// Items of the dialog.
inline constexpr int kIdSetMapHelp = 9;
inline constexpr int kIdSetMapPreview = 17;
inline constexpr int kIdSetMapDefault = 20;
inline constexpr int kIdBlockDefault = 21;
inline constexpr int kIdSetMapTab = 6500;
inline constexpr int kIdColorCell0 = 6600;
inline constexpr int kIdColorLabel0 = 6620;
inline constexpr int kIdColorKind = 6640;
inline constexpr int kIdVisibleCheck0 = 6700;
inline constexpr int kIdVisibleKind = 6720;
inline constexpr int kIdVisibleClearAll = 6722;
inline constexpr int kIdBlockHideAll = 6723;
inline constexpr int kIdBlockPatternAll = 6724;
inline constexpr int kIdShadow = 6725;
inline constexpr int kIdSymbolSample0 = 6800;
inline constexpr int kIdSymbolName0 = 6806;
inline constexpr int kIdSymbolVisible0 = 6812;
inline constexpr int kIdSymbolSize0 = 6818;
inline constexpr int kIdSymbolKind = 6824;
inline constexpr int kIdSymbolScroll = 6825;
inline constexpr int kIdSymbolClearAll = 6827;
inline constexpr int kIdSymbolAllLarge = 6828;
inline constexpr int kIdSymbolAllSmall = 6829;
inline constexpr int kIdBlockKind = 6830;
inline constexpr int kIdBlockScroll = 6831;
// Block-map row r: colour cell 6642 + 2r, name 6643 + 2r, "表示" 6833 + 2r, pattern 6834 + 2r.
inline constexpr int kIdBlockCell0 = 6642;
inline constexpr int kIdBlockName0 = 6643;
inline constexpr int kIdBlockVisible0 = 6833;
inline constexpr int kIdBlockPattern0 = 6834;

inline constexpr int kColorRows = 20;
inline constexpr int kSymbolRows = 6;
inline constexpr int kBlockRows = 10;

// Adds dialog 247 to the process's resources (once).
void AddSetMapResources();

// What the control hands the dialog; the dialog writes the shadow flag back.
struct SetMapParams {
    bool shadow = false;
    plat::LogFont textFont{}, pinFont{}, addressFont{};
    std::int32_t map = 0;
};

class C_SetMapDlg : public plat::Dialog {
public:
    explicit C_SetMapDlg(SetMapParams& params);

    bool OnInitDialog() override;
    bool OnOK() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    bool OnNotify(const plat::NMHDR& n) override;
    plat::LRESULT OnMessage(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

    int Page() const { return page_; }
    int Kind(int page) const { return kind_[static_cast<std::size_t>(page)]; }
    int FirstRow(int page) const { return page == 2 ? symbolRow_ : page == 3 ? blockRow_ : 0; }
    const SetMapWorkingCopy& Work() const { return work_; }

    // Shows a page (0 colours, 1 visibility, 2 symbols, 3 block maps).
    void ShowPage(int page);

private:
    void FillPage();
    void FillColours();
    void FillVisibility();
    void FillSymbols();
    void FillBlocks();
    void SelectKind(int page, int kind);
    void Scroll(int page, int code, int thumb);
    void ColourCellClicked(int id, int cell);
    void Preview();
    int KindCount(int page) const;
    int ItemCount(int page, int kind) const;  // kind from 0
    void Show(int id, bool show);
    void SetText(int id, const std::string& text);
    void SetCheck(int id, bool on);
    bool Checked(int id) const;

    SetMapParams& params_;
    SetMapWorkingCopy work_;
    PaletteBlock palette_;
    plat::Palette paletteHandle_;
    int page_ = 0;
    std::array<int, 4> kind_{};
    int symbolRow_ = 0;
    int blockRow_ = 0;
    bool serverUsed_ = false;
};

}  // namespace qmv20
