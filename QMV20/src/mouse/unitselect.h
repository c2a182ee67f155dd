// The unit selection dialog: the pins under a click, one line each, from which the user picks
// the one the click means.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/modal.h"

namespace qmv20 {

class C_UnitSelectDlg final : public plat::ModalDialog {
public:
    static constexpr int kDialogId = 266;
    static constexpr int kListId = 274;

    // `count` pins of the map's last click hit list.
    C_UnitSelectDlg(std::int32_t mapId, std::int32_t count) : mapId_(mapId), count_(count) {}

    int DialogId() const override { return kDialogId; }
    std::string Title() const override;
    // Fills the list: for each hit pin its layer's comment and its own, padded to 20 and 50
    // characters (CP932).
    void Fill();
    bool OnOK() override;

    const std::vector<std::string>& Lines() const { return lines_; }
    // The selected line; the list box starts with line 0 selected.
    std::int32_t Selected() const { return selected_; }
    // Selects a line; false (and nothing changes) when there is no such line.
    bool Select(std::int32_t line);
    // A double click on a line selects it and ends the dialog as OK does; the caller's hook
    // answers IDOK after it.
    bool DoubleClick(std::int32_t line) { return Select(line); }
    // The chosen line once the dialog ended with OK.
    std::int32_t Chosen() const { return chosen_; }

private:
    std::int32_t mapId_;
    std::int32_t count_;
    std::vector<std::string> lines_;
    std::int32_t selected_ = -1;
    std::int32_t chosen_ = -1;
};

}  // namespace qmv20
