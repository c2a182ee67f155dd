// The find dialog: genre, level and place lists from the find library narrowed by kana rows,
// a preview map of the selected place, the detail dialog of a place, and the chosen place
// handed back to the control.
#pragma once

#include <cstdint>
#include <string>

#include "../submap/submap.h"
#include "find_browser.h"
#include "platform/dlg.h"
#include "platform/gdi_types.h"

namespace qmv20 {

inline constexpr int kFindDialog = 12010;
inline constexpr int kFindDetailDialog = 12011;
// Items of the find dialog.
inline constexpr int kIdFindForward = 21;
inline constexpr int kIdFindBack = 22;
inline constexpr int kIdFindInfo = 5200;
inline constexpr int kIdFindKanaRow0 = 5202;  // 5202-5212, the last "ＡＬＬ"
inline constexpr int kIdFindList = 5213;
inline constexpr int kIdFindPreviewCheck = 5215;
inline constexpr int kIdFindLevelLabel = 5217;
inline constexpr int kIdFindPreview = 5218;
inline constexpr int kIdFindScale = 5221;
inline constexpr int kIdFindGenre = 5222;
// The list box's notification of a double click on an entry.
inline constexpr int kLbnDblClk = 2;
// Items of the detail dialog.
inline constexpr int kIdDetailText = 5219;
inline constexpr int kIdDetailLabel = 5220;

// Adds dialogs 12010 and 12011 (and the scale menu) to the process's resources (once).
void AddFindResources();

// What the control hands the find dialog, and what comes back on OK.
struct FindParams {
    FindLibrary* library = nullptr;
    std::string dataDir, genre, prefList;
    // The preview's start: the control's view.
    std::int32_t scale = 0;
    std::string centerX, centerY;
    std::int32_t direction = 0;
    bool shadow = false;
    std::int32_t sourceMap = 0;
    plat::LogFont textFont{}, pinFont{}, addressFont{};
    // On OK: the first opened level (empty when none), the genre shown, the place, and the
    // preview's final centre.
    std::string firstLevel, genreShown, placeName, x, y;
};

// The preview: the place's map with the find mark on the found point when the preview is on
// (and the map can then be dragged), else bitmap 15001 stretched over the area.
class C_FindMapWnd : public CSubMapBase {
public:
    bool preview_ = false;
    std::string foundX_, foundY_;

    void DrawMap(plat::Dc& dc) override;

protected:
    void OnPaint() override;
};

class C_FindDlg : public plat::Dialog {
public:
    explicit C_FindDlg(FindParams& params);

    bool OnInitDialog() override;
    bool OnOK() override;
    bool OnCommand(int id, int code, plat::HWND control) override;

    const FindBrowser& Browser() const { return browser_; }
    C_FindMapWnd& SubMap() { return map_; }

private:
    void FillList();
    void Failed();
    void Update();
    void Selected();
    void PreviewChanged();
    void SelectRowButton(int row);
    void ShowDetail();
    void SetLabel();

    FindParams& params_;
    FindLibrary& lib_;
    FindBrowser browser_;
    C_FindMapWnd map_;
    int fullWidth_ = 0, previewLeft_ = 0;
};

// The detail dialog: the place's name and its text; "＜＜" ends it as a cancel with Back() set.
class C_FindDetailDlg : public plat::Dialog {
public:
    C_FindDetailDlg(std::string name, std::string text);
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    bool Back() const { return back_; }

private:
    std::string name_, text_;
    bool back_ = false;
};

}  // namespace qmv20
