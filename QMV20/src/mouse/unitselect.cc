// The unit selection dialog: its resource, its list of the pins under a click and the line the
// user chose.
#include "unitselect.h"

#include <mutex>

#include "../core/ctrl_util.h"
#include "../core/dialog_builder.h"
#include "ovmapctrl/pin.h"
#include "platform/text.h"

namespace qmv20 {

using namespace plat;

namespace {

// A text in a column of `width` bytes: cut before a double-byte character that would not fit,
// padded with spaces on the right.
std::string Column(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, Cp932CutLength(text, width));
    s.resize(width, ' ');
    return s;
}

}  // namespace

void AddUnitSelectResource() {
    static std::once_flag once;
    std::call_once(once, [] {
        DialogBuilder::Modal(C_UnitSelectDlg::kDialogId, "ユニット選択", kGothicFont, 520, 230)
            .Item(C_UnitSelectDlg::kListId, kListBoxClass, "", LBS_NOTIFY | WS_TABSTOP, 10, 10, 500,
                  170)
            .Item(IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 330, 192, 80, 26)
            .Item(IDCANCEL, kButtonClass, "CANCEL", BS_PUSHBUTTON | WS_TABSTOP, 420, 192, 80, 26)
            .Add();
    });
}

std::vector<std::string> C_UnitSelectDlg::Lines(std::int32_t mapId, std::int32_t count) {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < count; ++i) {
        int layer = 0, unit = 0;
        if (OVMapGetActionPinUnit(mapId, i, &layer, &unit) == 0) continue;
        int visible = 0, icon = 0;
        char layerComment[256] = {};
        OVMapGetPinLayer(mapId, layer, &visible, layerComment, &icon);
        PinUnitRecord rec{};
        OVMapGetPinUnit(mapId, layer, unit, &rec);
        lines.push_back(Column(Text(layerComment, sizeof layerComment), 20) + " " +
                        Column(Text(rec.comment, sizeof rec.comment), 50) + " ");
    }
    return lines;
}

C_UnitSelectDlg::C_UnitSelectDlg(std::vector<std::string> lines)
    : Dialog(kDialogId), lines_(std::move(lines)) {
    AddUnitSelectResource();
}

bool C_UnitSelectDlg::OnInitDialog() {
    auto* list = ItemControl<ListBox>(kListId);
    if (list == nullptr || lines_.empty()) return false;
    for (const std::string& line : lines_) list->Add(line);
    list->Select(0);
    return true;
}

bool C_UnitSelectDlg::OnCommand(int id, int code, HWND control) {
    if (id == kListId) {
        // A double click on a line chooses it as OK does.
        if (code == LBN_DBLCLK)
            SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDOK)));
        return true;
    }
    return Dialog::OnCommand(id, code, control);
}

bool C_UnitSelectDlg::OnOK() {
    auto* list = ItemControl<ListBox>(kListId);
    const int line = list != nullptr ? list->Selection() : -1;
    if (line < 0) return false;
    chosen_ = line;
    return true;
}

}  // namespace qmv20
