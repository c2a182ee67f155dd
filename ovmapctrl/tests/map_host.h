// What the map tests that draw the datakit sample share: a plain host window and the sample's
// landmark.
#pragma once

#include "geodata/coords.h"
#include "platform/win.h"

namespace maphost {

// Tokyo station in the sample: point (343, 445) of level-4 mesh (5590, 7540).
inline constexpr AbsolutePoint kTokyoStation{(5590 * 512 + 343) * 64, (7540 * 512 + 445) * 64};

inline plat::LRESULT PlainHostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

// A visible window of the given client size whose class (registered here, once per process)
// leaves every message to the default handling; nullptr when it cannot be made.
inline plat::HWND OpenPlainHost(const char* className, int width, int height) {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = PlainHostProc;
    wc.lpszClassName = className;
    plat::RegisterClass(wc);  // a second registration finds the class already there
    return plat::CreateWindow(className, "", plat::WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr);
}

}  // namespace maphost
