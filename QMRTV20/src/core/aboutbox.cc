// The route control's icon, drawn once, and its about box: the dialog resource, the item that
// shows the icon, and the modal run.
#include "qmrtv20/aboutbox.h"

#include <mutex>

#include "platform/dc.h"
#include "qmrtv20/dlgunits.h"

namespace qmrt {

using namespace plat;

namespace {

constexpr int kIconSide = 32;

Icon DrawControlIcon() {
    Dib color = Dib::Create(kIconSide, kIconSide);
    if (!color) return {};
    std::unique_ptr<Dc> dc = Dc::CreateOnDib(color);
    if (!dc) return {};
    dc->FillRect(Rect{0, 0, kIconSide, kIconSide}, Brush::Solid(Rgb(255, 255, 255)));
    dc->FrameRect(Rect{0, 0, kIconSide, kIconSide}, Brush::Solid(Rgb(0, 0, 0)));
    const Pen oldPen = dc->SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(0, 0, 255)));
    const Point route[] = {{5, 26}, {12, 18}, {20, 20}, {26, 6}};
    dc->Polyline(route);
    dc->FillRect(Rect{3, 24, 8, 29}, Brush::Solid(Rgb(0, 160, 0)));
    dc->FillRect(Rect{24, 4, 29, 9}, Brush::Solid(Rgb(255, 0, 0)));
    dc->SelectPen(oldPen);
    dc.reset();
    // No bit of the mask is set: every pixel of the icon is drawn.
    return Icon::Create(color, MonoBitmap(kIconSide, kIconSide));
}

// The item that shows the control's icon at its top-left corner on the dialog's face.
class CAboutIcon final : public DlgControl {
public:
    explicit CAboutIcon(HWND h) : DlgControl(h) {}

protected:
    void Paint(Dc& dc, const Rect& r) override {
        DlgControl::Paint(dc, r);
        if (const Icon& icon = ControlIcon()) dc.DrawIcon(r.left, r.top, icon);
    }
};

// The resource is made again before each showing: another library of the process may have
// put a dialog of its own under the same number.
void AddAboutResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterControlClass(kAboutIconClass, [](HWND h) -> DlgControl* { return new CAboutIcon(h); });
    });
    DialogBuilder d = DialogBuilder::Modal(kAboutDialog, kAboutTitle, kPGothicFont, DuX(217), DuY(55));
    DuItem(d, kIdAboutIcon, kAboutIconClass, "", 0, 11, 17, 22, 20);
    DuItem(d, kIdAboutText, kStaticClass, kAboutText, 0, 40, 10, 119, 8);
    DuItem(d, IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 178, 7, 32, 14);
    d.Add();
}

}  // namespace

const Icon& ControlIcon() {
    static const Icon icon = DrawControlIcon();
    return icon;
}

CAboutDlg::CAboutDlg() : Dialog(kAboutDialog) { AddAboutResources(); }

bool CAboutDlg::OnInitDialog() {
    if (auto* text = ItemControl<Static>(kIdAboutText)) text->SetText(kAboutText);
    return true;
}

void ShowAboutBox(HWND owner) {
    CAboutDlg dlg;
    dlg.DoModal(owner);
}

}  // namespace qmrt
