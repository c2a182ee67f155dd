// Driving the control's dialogs in tests: clicks injected into a dialog's items, the answers a
// scripted hook gives the file dialog, and the texts of the message boxes it saw.
#pragma once

#include <gtest/gtest.h>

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
