// AddCSVLayer: pin layers and their pins from a pin file; the reading of whole files that the
// pin file and the picture files share.
#include <cstring>
#include <vector>

#include "ctrl_util.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "pin_util.h"
#include "platform/file.h"
#include "platform/text.h"
#include "qmv20/pin_file.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// The longest path of a pin file, in bytes; a longer one is not cut to another file's name but
// refused.
constexpr std::size_t kMaxPathBytes = 259;
// The largest pin file read.
constexpr std::uint64_t kMaxPinFileBytes = 64u << 20;

const char* const kCannotReadUtf8 = "ﾌｧｲﾙが読み込めませんでした。";
const char* const kBadFileUtf8 = "ﾌｧｲﾙの読み込みに失敗しました。";

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path,
                                                       std::uint64_t maxBytes) {
    File f = File::Open(path, FileAccess::Read, FileCreate::OpenExisting);
    if (!f) return std::nullopt;
    const std::optional<std::uint64_t> size = f.Size();
    if (!size || *size == 0 || *size > maxBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (!f.ReadExact(bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

// Each line sets or adds its layer, then adds its pin and sets whether the pin's comment shows.
// When the engine refuses the pin, the line's change of its layer is undone (a new layer is
// deleted again, an existing one gets its old settings back), so no line is half taken.
bool CQMV20Ctrl::AddCSVLayer(const plat::PathText& fileName) {
    const std::optional<std::vector<std::uint8_t>> data =
        fileName.size() <= kMaxPathBytes ? ReadFileBytes(fileName, kMaxPinFileBytes) : std::nullopt;
    if (!data) {
        ClearLastErr();
        SetLastErr(kScMapError, 0, Sjis(kCannotReadUtf8).c_str());
        return false;
    }
    const PinFileContent content = ReadPinFile(*data);

    PinUnitRecord rec{};
    rec.commentX = 40;
    rec.commentY = -40;
    rec.penColour = 0;
    rec.brushColour = 0x00FFFFFF;
    rec.commentVisible = 1;
    bool ok = true;
    for (const PinFileLine& line : content.lines) {
        std::memset(&rec.position, 0, sizeof rec.position);
        Cp932Copy(rec.position.x, sizeof rec.position.x, line.longitude);
        Cp932Copy(rec.position.y, sizeof rec.position.y, line.latitude);
        rec.iconColour = line.iconColour;
        std::memset(rec.comment, 0, sizeof rec.comment);
        Cp932Copy(rec.comment, sizeof rec.comment, line.unitComment);
        rec.iconIndex = PinIconIdToIndex(line.unitPinIconId);

        int oldVisible = 0, oldIcon = 0;
        char oldComment[256] = {};
        const bool existed =
            OVMapGetPinLayer(mapId_, line.layerId, &oldVisible, oldComment, &oldIcon) != 0;
        const int layerIcon = PinIconIdToIndex(line.layerPinIconId);
        const int r = existed ? OVMapSetPinLayer(mapId_, line.layerId, line.layerVisible,
                                                 line.layerComment.c_str(), layerIcon)
                              : OVMapAddPinLayer(mapId_, line.layerId, line.layerVisible,
                                                 line.layerComment.c_str(), layerIcon);
        if (r == 0) {
            RaiseMapError();
            ok = false;
            break;
        }
        if (OVMapAddPinUnit(mapId_, line.layerId, line.unitId, &rec) == 0) {
            RaiseMapError();
            if (existed) {
                OVMapSetPinLayer(mapId_, line.layerId, oldVisible, oldComment, oldIcon);
            } else {
                OVMapDelPinLayer(mapId_, line.layerId);
            }
            ok = false;
            break;
        }
        OVMapSetPinUnitCommentVisible(mapId_, line.layerId, line.unitId, line.commentVisible);
    }
    // The pins of the lines taken are shown, also when a later line failed.
    OVMapUpdate(mapId_, 1);
    if (!ok) return false;
    if (content.formatError) {
        ClearLastErr();
        SetLastErr(kScMapError, 0, Sjis(kBadFileUtf8).c_str());
        return false;
    }
    return true;
}

}  // namespace qmv20
