// The builder of a library's dialog resources: a modal box, a pop-up or a child page, its items
// in order, texts written in UTF-8 and stored as CP932, the finished resource added to the
// process's resource table.
#pragma once

#include <string_view>

#include "platform/api.h"
#include "platform/dlg.h"

namespace PLAT_VISIBLE plat {

// The dialogs' fonts, drawn at 9 points.
inline constexpr const char* kGothicFont = "ＭＳ ゴシック";
inline constexpr const char* kPGothicFont = "ＭＳ Ｐゴシック";

class DialogBuilder {
public:
    // A modal box: a popup with a caption and a modal frame, `cx` by `cy` pixels.
    static DialogBuilder Modal(int id, std::string_view title, const char* font, int cx, int cy);
    // A popup without caption or frame.
    static DialogBuilder Popup(int id, const char* font, int cx, int cy);
    // A page or pane inside another window; no font gives the dialog layer's own.
    static DialogBuilder Child(int id, const char* font, int cx, int cy);

    DialogBuilder& ExStyle(UINT exStyle);
    // An item shown with the dialog.
    DialogBuilder& Item(int id, const char* cls, std::string_view text, UINT style, int x, int y, int cx, int cy);
    // An item the dialog shows itself when it wants it (a page's item, a drawn area).
    DialogBuilder& HiddenItem(int id, const char* cls, std::string_view text, UINT style, int x, int y, int cx,
                              int cy);
    // Adds the resource, replacing one of the same id.
    void Add();

private:
    DialogBuilder(int id, UINT style, const char* font, int cx, int cy);
    DialogResource d_;
};

}  // namespace plat
