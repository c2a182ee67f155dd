// The unit selection dialog: its list of the pins under a click and the line the user chose.
#include "unitselect.h"


#include "../core/ctrl_util.h"
#include "ovmapctrl/pin.h"
#include "platform/text.h"

namespace qmv20 {

namespace {

// A text in a column of `width` bytes: cut before a double-byte character that would not fit,
// padded with spaces on the right.
std::string Column(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, plat::Cp932CutLength(text, width));
    s.resize(width, ' ');
    return s;
}

}  // namespace

std::string C_UnitSelectDlg::Title() const { return plat::Sjis("ユニット選択"); }

void C_UnitSelectDlg::Fill() {
    lines_.clear();
    for (std::int32_t i = 0; i < count_; ++i) {
        int layer = 0, unit = 0;
        if (OVMapGetActionPinUnit(mapId_, i, &layer, &unit) == 0) continue;
        int visible = 0, icon = 0;
        char layerComment[256] = {};
        OVMapGetPinLayer(mapId_, layer, &visible, layerComment, &icon);
        PinUnitRecord rec{};
        OVMapGetPinUnit(mapId_, layer, unit, &rec);
        lines_.push_back(Column(Text(layerComment, sizeof layerComment), 20) + " " +
                         Column(Text(rec.comment, sizeof rec.comment), 50) + " ");
    }
    selected_ = lines_.empty() ? -1 : 0;
}

bool C_UnitSelectDlg::Select(std::int32_t line) {
    if (line < 0 || line >= static_cast<std::int32_t>(lines_.size())) return false;
    selected_ = line;
    return true;
}

bool C_UnitSelectDlg::OnOK() {
    if (selected_ < 0) return false;
    chosen_ = selected_;
    return true;
}

}  // namespace qmv20
