// The route control's icon and its about box: a modal dialog with the control's name and
// version, its icon and an OK button.
#pragma once

#include "platform/dlg.h"
#include "platform/gdi_objects.h"

namespace qmrt {

inline constexpr int kAboutDialog = 1;
inline constexpr int kIdAboutIcon = 100;
inline constexpr int kIdAboutText = 101;
inline constexpr const char* kAboutTitle = "About QMRT20 Control";
inline constexpr const char* kAboutText = "QMRT20 Control, Version 1.0";
// The window class of the about box's icon item.
inline constexpr const char* kAboutIconClass = "QMRT20AboutIcon";

// The control's icon, 32 by 32: a framed sheet with a route between two flags.
const plat::Icon& ControlIcon();

// The about box: its resource (made again before each showing) and its items.
class CAboutDlg final : public plat::Dialog {
public:
    CAboutDlg();
    // The text item answers its text as the window shows it.
    bool OnInitDialog() override;
};

// Shows the about box through the modal hook, owned by owner.
void ShowAboutBox(plat::HWND owner);

}  // namespace qmrt
