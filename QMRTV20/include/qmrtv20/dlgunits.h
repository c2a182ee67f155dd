// The route control's dialogs: dialog units of their 9-point font as pixels, and their visible
// items placed in dialog units.
#pragma once

#include <string_view>

#include "platform/dialog_builder.h"

namespace qmrt {

inline int DuX(int x) { return x * 3 / 2; }
inline int DuY(int y) { return y * 13 / 8; }

// An item shown with the dialog, `x`, `y`, `cx` and `cy` in dialog units.
inline plat::DialogBuilder& DuItem(plat::DialogBuilder& d, int id, const char* cls, std::string_view text,
                                   plat::UINT style, int x, int y, int cx, int cy) {
    return d.Item(id, cls, text, style, DuX(x), DuY(y), DuX(cx), DuY(cy));
}

}  // namespace qmrt
