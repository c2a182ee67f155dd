// The builder of dialog resources.
#include "platform/dialog_builder.h"

#include <utility>

#include "platform/text.h"

namespace plat {

namespace {

// Gathers a dialog's frame and items in d_ through chained calls, then moves the result into the
// resource table. Modal, Popup and Child differ in the window style they start from. Items are
// kept in the order of the calls, which later becomes the order of creation and of Tab.
constexpr int kDialogPointSize = 9;

}  // namespace

DialogBuilder::DialogBuilder(int id, UINT style, const char* font, int cx, int cy) {
    d_.id = id;
    d_.style = style;
    // Without a font, both the font and the point size keep the resource's defaults.
    if (font != nullptr) {
        d_.font = Sjis(font);
        d_.pointSize = kDialogPointSize;
    }
    d_.cx = cx;
    d_.cy = cy;
}

DialogBuilder DialogBuilder::Modal(int id, std::string_view title, const char* font, int cx, int cy) {
    DialogBuilder b(id, WS_POPUP | WS_CAPTION | DS_MODALFRAME, font, cx, cy);
    b.d_.title = Sjis(title);
    return b;
}

DialogBuilder DialogBuilder::Popup(int id, const char* font, int cx, int cy) {
    return DialogBuilder(id, WS_POPUP, font, cx, cy);
}

DialogBuilder DialogBuilder::Child(int id, const char* font, int cx, int cy) {
    return DialogBuilder(id, WS_CHILD, font, cx, cy);
}

DialogBuilder& DialogBuilder::ExStyle(UINT exStyle) {
    d_.exStyle = exStyle;
    return *this;
}

DialogBuilder& DialogBuilder::Item(int id, const char* cls, std::string_view text, UINT style, int x, int y, int cx,
                                   int cy) {
    return HiddenItem(id, cls, text, style | WS_VISIBLE, x, y, cx, cy);
}

DialogBuilder& DialogBuilder::HiddenItem(int id, const char* cls, std::string_view text, UINT style, int x, int y,
                                         int cx, int cy) {
    d_.items.push_back(DialogItem{id, cls, Sjis(text), style, x, y, cx, cy});
    return *this;
}

// Ends the chain: d_ is moved out, so the builder can't be used to add a second dialog.
void DialogBuilder::Add() { AddDialogResource(std::move(d_)); }

}  // namespace plat
