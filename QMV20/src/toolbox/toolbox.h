// The map view control's toolbox: an owned tool window with eight auto-repeating arrow buttons
// that scroll the map, the list of the 17 scale steps and up to four buttons.
#pragma once

#include <cstdint>

#include "platform/dlg.h"

namespace qmv20 {

class CQMV20Ctrl;

inline constexpr int kToolboxDialog = 203;
inline constexpr int kScaleMenu = 245;
inline constexpr int kScaleSteps = 17;
// Items of the toolbox.
inline constexpr int kIdArrowFirst = 201;
inline constexpr int kIdArrowLast = 208;
inline constexpr int kIdScaleList = 209;
inline constexpr int kIdMacroMap = 210;
inline constexpr int kIdFind = 211;
inline constexpr int kIdSetMap = 212;
inline constexpr int kIdPrint = 213;

// Messages between an arrow button and the toolbox (wParam: the button's item id).
inline constexpr plat::UINT WM_SCROLLBTN_START = 0x7E8;
inline constexpr plat::UINT WM_SCROLLBTN_END = 0x7E9;
inline constexpr plat::UINT WM_SCROLLBTN_STEP = 0x7EA;
inline constexpr plat::UINT WM_TOOLBOX_ENABLESYNC = 0x7EB;

// Kernel clock ticks between the scroll steps of a held arrow.
inline constexpr plat::UINT kScrollRepeatMs = 10;

// The desktop's work area the toolbox is placed in.
inline constexpr plat::Rect kWorkArea{0, 0, 1024, 768};

// Adds dialog 203 and menu 245 to the process's resources (once).
void AddToolboxResources();

// A bitmap resource of the arrow buttons (29 x 29); empty for an unknown id.
plat::Dib ToolboxBitmap(int resourceId);
// A picture kept as rows of letters, one a dot: W white, D dark grey, P pressed face, K black,
// G grey, anything else the button face.
plat::Dib LetterPicture(const char* const* rows, int width, int height);

class ToolBoxDlg : public plat::Dialog {
public:
    explicit ToolBoxDlg(CQMV20Ctrl& ctrl) : Dialog(kToolboxDialog), ctrl_(ctrl) {}
    // The scroll direction of an arrow item (any other id is its own direction).
    static std::int32_t Direction(int item);

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    plat::LRESULT OnMessage(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    // Selects the map's scale and places the enabled buttons; resizes the window to fit them.
    void LayoutToolBox();
    // Selects a scale step in the scale list.
    void SelectScale(std::int32_t step);
    // Shows the toolbox at its corner of the work area (when it was hidden) or hides it.
    void Show(bool show);

private:
    // Reports a member's failure inside the toolbox's message handling.
    void Report(const std::exception& e);
    CQMV20Ctrl& ctrl_;
};

}  // namespace qmv20
