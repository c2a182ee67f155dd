// The route control's dialogs: dialog units of their 9-point font as pixels, and their visible
// items placed in dialog units.
#pragma once

#include <string>
#include <utility>

#include "platform/dlg.h"

namespace qmrt {

inline int DuX(int x) { return x * 3 / 2; }
inline int DuY(int y) { return y * 13 / 8; }

inline plat::DialogItem DuItem(int id, const char* cls, std::string text, plat::UINT style, int x, int y, int cx,
                               int cy) {
    return plat::DialogItem{id, cls, std::move(text), style | plat::WS_VISIBLE, DuX(x), DuY(y), DuX(cx), DuY(cy)};
}

}  // namespace qmrt
