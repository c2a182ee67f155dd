// The common file dialog of the control's dialogs: the hook (or the user) fills in a file name;
// OK checks it as the dialog's flags ask.
#pragma once

#include <string>

#include "platform/modal.h"

namespace qmv20 {

class C_FileDialog : public plat::ModalDialog {
public:
    static constexpr int kDialogId = 1536;
    enum Mode { kOpen, kSave };

    // filter: "name|pattern|..." as the control's string tables give it (CP932); defaultExt
    // without its dot (empty for none).
    C_FileDialog(Mode mode, std::string defaultExt, std::string filter)
        : mode_(mode), defaultExt_(std::move(defaultExt)), filter_(std::move(filter)) {}

    int DialogId() const override { return kDialogId; }
    std::string Title() const override;
    // Open: the file must exist. Save: an existing file is replaced only when the user
    // confirms it in a message box.
    bool OnOK() override;

    Mode GetMode() const { return mode_; }
    const std::string& Filter() const { return filter_; }
    // The name typed or picked (a system path, CP932).
    std::string fileName;
    // The path chosen: the name, with the default extension added when it has none.
    std::string PathName() const;

private:
    Mode mode_;
    std::string defaultExt_;
    std::string filter_;
};

}  // namespace qmv20
