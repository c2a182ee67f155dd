// The unit selection dialog (resource 266): the pins under a click, one line each, from which
// the user picks the one the click means.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dlg.h"

namespace qmv20 {

class C_UnitSelectDlg final : public plat::Dialog {
public:
    static constexpr int kDialogId = 266;
    static constexpr int kListId = 274;

    // The lines of the pins of the map's last click hit list (`count` pins): each pin's layer
    // comment and its own comment, padded to 20 and 50 characters (CP932).
    static std::vector<std::string> Lines(std::int32_t mapId, std::int32_t count);

    // A dialog listing `lines`, line 0 selected when it opens.
    explicit C_UnitSelectDlg(std::vector<std::string> lines);

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::HWND control) override;
    // OK takes the selected line; without one the dialog stays open.
    bool OnOK() override;
    // The chosen line once the dialog ended with OK; -1 before.
    std::int32_t Chosen() const { return chosen_; }

private:
    std::vector<std::string> lines_;
    std::int32_t chosen_ = -1;
};

// Registers the dialog's resource (once).
void AddUnitSelectResource();

}  // namespace qmv20
