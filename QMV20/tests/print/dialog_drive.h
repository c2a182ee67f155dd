// Driving the control's dialogs in tests: clicks injected into a dialog's items, the answers a
// scripted hook gives the file dialog, and the texts of the message boxes it saw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "../../src/print/filedialog.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/win.h"

namespace qmv20_test {

// A left click at a point of a window, and the dialogs' messages pumped.
inline void Click(plat::HWND h, int x, int y) {
    plat::InjectMouse(h, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, x, y);
    plat::InjectMouse(h, plat::WM_LBUTTONUP, 0, x, y);
    plat::PumpDialogMessages();
}

// A press at (x1, y1), moves through the middle to (x2, y2) and the release there, each
// followed by the dialogs' messages.
inline void Drag(plat::HWND h, int x1, int y1, int x2, int y2) {
    using namespace plat;
    InjectMouse(h, WM_LBUTTONDOWN, MK_LBUTTON, x1, y1);
    PumpDialogMessages();
    InjectMouse(h, WM_MOUSEMOVE, MK_LBUTTON, (x1 + x2) / 2, (y1 + y2) / 2);
    PumpDialogMessages();
    InjectMouse(h, WM_MOUSEMOVE, MK_LBUTTON, x2, y2);
    PumpDialogMessages();
    InjectMouse(h, WM_LBUTTONUP, 0, x2, y2);
    PumpDialogMessages();
}

// Drops a drop-down list and clicks one of its rows.
inline void PickRow(plat::HWND combo, int row) {
    Click(combo, 10, 10);
    Click(combo, 10, plat::ComboBox::kFieldHeight + row * plat::ListBox::kItemHeight + 8);
}

// A window's pixels (0x00RRGGBB, row by row), and how many of them have one colour (-1 when
// the window has no pixels).
inline std::vector<std::uint32_t> WindowPixels(plat::HWND h) {
    std::vector<std::uint32_t> px;
    int w = 0, ht = 0;
    plat::GetWindowPixels(h, &px, &w, &ht);
    for (std::uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}
inline long CountRgb(plat::HWND h, std::uint32_t rgb) {
    const std::vector<std::uint32_t> px = WindowPixels(h);
    if (px.empty()) return -1;
    return static_cast<long>(std::count(px.begin(), px.end(), rgb & 0xFFFFFF));
}

// The pure red pixels of a window, leaving out a square of `skip` pixels either side of
// `skipAt` (a mark drawn there): how many and their bounding box.
struct RedArea {
    int count = 0;
    plat::Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool Holds(int x, int y) const { return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom; }
};
inline RedArea RedOf(plat::HWND h, plat::Point skipAt = {INT32_MIN / 2, INT32_MIN / 2}, int skip = 0) {
    std::vector<std::uint32_t> px;
    int w = 0, ht = 0;
    RedArea a;
    if (!plat::GetWindowPixels(h, &px, &w, &ht)) return a;
    for (int y = 0; y < ht; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF) != 0xFF0000) continue;
            if (std::abs(x - skipAt.x) <= skip && std::abs(y - skipAt.y) <= skip) continue;
            ++a.count;
            a.box.left = std::min(a.box.left, x);
            a.box.right = std::max(a.box.right, x);
            a.box.top = std::min(a.box.top, y);
            a.box.bottom = std::max(a.box.bottom, y);
        }
    }
    return a;
}

// The file dialog's next answer: the file name, or a cancel for an empty one.
inline void AnswerFile(plat::ModalScript& script, std::string path) {
    script.Answer([path](plat::ModalRequest& r) {
        auto* f = dynamic_cast<qmv20::C_FileDialog*>(r.dialog);
        EXPECT_NE(f, nullptr);
        if (f == nullptr || path.empty()) return plat::IDCANCEL;
        f->fileName = path;
        return plat::IDOK;
    });
}

inline std::vector<std::string> MessageBoxTexts(const plat::ModalScript& script) {
    std::vector<std::string> texts;
    for (const auto& r : script.records())
        if (r.kind == plat::ModalKind::MessageBox) texts.push_back(r.text);
    return texts;
}

}  // namespace qmv20_test
