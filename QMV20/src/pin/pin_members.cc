// The pin layer and pin unit members of the map view control: each forwards to the engine's
// pin exports for the control's map, records the engine's result when the export fails and asks
// for the redraw the member needs.
#include <cstring>
#include <vector>

#include "ctrl_util.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "pin_util.h"
#include "platform/text.h"
#include "qmv20/bearing_list.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// The comment of a unit AddUnit makes: 40 dots right of and 40 above the pin, black on white.
constexpr std::int32_t kCommentOffsetX = 40;
constexpr std::int32_t kCommentOffsetY = -40;
constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 0x00FFFFFF;

// The recorded text of a selection query on a unit that does not exist.
const char* const kNoSuchUnitUtf8 = "指定のﾚｲﾔｰID、もしくはﾕﾆｯﾄIDは存在しません。";

void SetPosition(PinUnitRecord& r, const std::string& x, const std::string& y) {
    // SetUnit passes a record the engine has filled, so the old texts are wiped before shorter
    // ones are written over them.
    std::memset(&r.position, 0, sizeof r.position);
    Cp932Copy(r.position.x, sizeof r.position.x, x);
    Cp932Copy(r.position.y, sizeof r.position.y, y);
}

void SetComment(PinUnitRecord& r, const std::string& comment) {
    // Cleared for the same reason as the position: no tail of the former comment may stay behind
    // the new text.
    std::memset(r.comment, 0, sizeof r.comment);
    Cp932Copy(r.comment, sizeof r.comment, comment);
}

}  // namespace

// ---- Common pieces -----------------------------------------------------------------------

std::int32_t CQMV20Ctrl::PinResult(std::int32_t r, bool failed) {
    // The caller decides what counts as a failure, because the exports differ: most report it with
    // 0, OVMapFirstPinLayer with -1, and some members accept nothing but 1. The result itself is
    // handed back unchanged, so a caller can record and return in one step.
    if (failed) RaiseMapError();
    return r;
}

void CQMV20Ctrl::RedrawPins(std::int32_t mode, bool invalidate) {
    // The mode goes to the engine as given: 2 from AddUnit, 1 from the other members here.
    // Invalidating the control is a separate step that only some members ask for.
    OVMapUpdate(mapId_, mode);
    if (invalidate) InvalidateControl();
}

// ---- Pin layers --------------------------------------------------------------------------

bool CQMV20Ctrl::AddLayer(std::int32_t layerId, bool visible, const std::string& comment,
                          std::int32_t pinIconId) {
    // The engine knows pictures by index, callers by id. With 3 user pictures, id 9 stays index 9,
    // but id 258 becomes 258 - 257 + 8 + 3 = 12. No redraw is asked for here, unlike in SetLayer.
    const int r = OVMapAddPinLayer(mapId_, layerId, visible ? 1 : 0, comment.c_str(),
                                   PinIconIdToIndex(pinIconId));
    return PinResult(r, r == 0) != 0;
}

bool CQMV20Ctrl::SetLayer(std::int32_t layerId, bool visible, const std::string& comment,
                          std::int32_t pinIconId) {
    const int r = OVMapSetPinLayer(mapId_, layerId, visible ? 1 : 0, comment.c_str(),
                                   PinIconIdToIndex(pinIconId));
    // A failure is only recorded at this point; the redraw below is asked for either way, and the
    // caller learns the outcome from the return value.
    PinResult(r, r == 0);
    RedrawPins(1, false);
    return r != 0;
}

bool CQMV20Ctrl::DeleteLayer(std::int32_t layerId) {
    const int r = OVMapDelPinLayer(mapId_, layerId);
    PinResult(r, r == 0);
    RedrawPins(1, false);
    return r != 0;
}

std::int32_t CQMV20Ctrl::FirstLayer() {
    const int r = OVMapFirstPinLayer(mapId_);
    // The failure value is -1 here, not 0 as in NextLayer and the unit walk, so a 0 is passed on
    // without recording an error.
    return PinResult(r, r == -1);
}

std::int32_t CQMV20Ctrl::NextLayer(std::int32_t layerId) {
    const int r = OVMapNextPinLayer(mapId_, layerId);
    // For this export 0 is the failure value and gets recorded.
    return PinResult(r, r == 0);
}

// The count is passed on as it comes; no value of it is treated as an error.
std::int32_t CQMV20Ctrl::GetLayerCount() { return OVMapGetPinLayerCount(mapId_); }

bool CQMV20Ctrl::GetLayer(std::int32_t layerId, bool* visible, std::string* comment,
                          std::int32_t* pinIconId) {
    // All three outputs are written even when the export fails, so the locals start as hidden,
    // empty text and icon 0 to give them defined values. GetUnit differs: it leaves its outputs
    // alone on failure.
    int shown = 0, icon = 0;
    char text[256] = {};
    const int r = OVMapGetPinLayer(mapId_, layerId, &shown, text, &icon);
    // The index is turned back into an id below, the reverse of AddLayer: with 3 user pictures,
    // index 12 becomes 12 - 11 + 257 = 258.
    PinResult(r, r == 0);
    *visible = shown != 0;
    *comment = Text(text, sizeof text);
    *pinIconId = PinIconIndexToId(icon);
    return r != 0;
}

bool CQMV20Ctrl::GetLayerVbs(std::int32_t layerId, Variant* visible, Variant* comment,
                             Variant* pinIconId) {
    // The Variant form goes through typed locals and sets every Variant whatever the result, so a
    // caller must look at the return value before using them.
    bool v = false;
    std::string c;
    std::int32_t icon = 0;
    const bool r = GetLayer(layerId, &v, &c, &icon);
    *visible = Variant::Bool(v);
    *comment = Variant::Text(c);
    *pinIconId = Variant::I4(icon);
    return r;
}

bool CQMV20Ctrl::MoveLayerTop(std::int32_t layerId) {
    const int r = OVMapMovePinLayerTop(mapId_, layerId);
    PinResult(r, r == 0);
    RedrawPins(1, false);
    return r != 0;
}

bool CQMV20Ctrl::MoveLayerBottom(std::int32_t layerId) {
    const int r = OVMapMovePinLayerBottom(mapId_, layerId);
    PinResult(r, r == 0);
    RedrawPins(1, false);
    return r != 0;
}

bool CQMV20Ctrl::MoveLayer(std::int32_t layerId, std::int32_t prevLayerId) {
    // As with the moves to top and bottom, a refused move is recorded and still followed by the
    // redraw.
    const int r = OVMapMovePinLayer(mapId_, layerId, prevLayerId);
    PinResult(r, r == 0);
    RedrawPins(1, false);
    return r != 0;
}

void CQMV20Ctrl::SetEnableLayerEvent(std::int32_t layerId, bool enabled) {
    // The member returns nothing, so the recorded error is the caller's only sign of failure.
    // Clearing it first keeps an older error from being taken for one of this call.
    ClearLastErr();
    const int r = OVMapSetPinLayerCheckEnabled(mapId_, layerId, enabled ? 1 : 0);
    PinResult(r, r == 0);
}

void CQMV20Ctrl::SetLayerIconSize(std::int32_t layerId, std::int32_t width, std::int32_t height) {
    // Width and height are not checked here; the engine's result alone decides whether an error is
    // recorded.
    const int r = OVMapSetPinLayerIconSize(mapId_, layerId, width, height);
    PinResult(r, r == 0);
    RedrawPins(1, false);
}

// ---- Pin units ---------------------------------------------------------------------------

bool CQMV20Ctrl::AddUnit(std::int32_t layerId, std::int32_t unitId, const std::string& x,
                         const std::string& y, std::int32_t colorId, const std::string& name,
                         std::int32_t pinIconId) {
    // Starts as all zeros, so a field not set below reaches the engine as 0 and not as leftover
    // memory.
    PinUnitRecord rec{};
    SetPosition(rec, x, y);
    rec.commentX = kCommentOffsetX;
    rec.commentY = kCommentOffsetY;
    rec.penColour = kBlack;
    rec.brushColour = kWhite;
    // The comment starts hidden, but its offset and colours are already set, so ShowUnitComment
    // can show it later without further data.
    rec.commentVisible = 0;
    // The name of a unit is kept in the record's comment field; GetUnit reads it back from there.
    SetComment(rec, name);
    rec.iconColour = colorId;
    rec.iconIndex = PinIconIdToIndex(pinIconId);
    const int r = OVMapAddPinUnit(mapId_, layerId, unitId, &rec);
    PinResult(r, r == 0);
    RedrawPins(2, true);
    return r != 0;
}

bool CQMV20Ctrl::AddUnitEx(std::int32_t layerId, std::int32_t unitId, const std::string& x,
                           const std::string& y, std::int32_t offsetX, std::int32_t offsetY,
                           std::int32_t penColor, std::int32_t brushColor, bool visible,
                           const std::string& comment, std::int32_t iconColor,
                           std::int32_t iconId, bool redraw) {
    // Builds the same record as AddUnit, with the offset, colours and visibility of the comment
    // taken from the caller instead of the constants.
    PinUnitRecord rec{};
    SetPosition(rec, x, y);
    rec.commentX = offsetX;
    rec.commentY = offsetY;
    rec.penColour = penColor;
    rec.brushColour = brushColor;
    rec.commentVisible = visible ? 1 : 0;
    SetComment(rec, comment);
    rec.iconColour = iconColor;
    rec.iconIndex = PinIconIdToIndex(iconId);
    const int r = OVMapAddPinUnit(mapId_, layerId, unitId, &rec);
    PinResult(r, r == 0);
    // Passing false lets a caller add many pins and pay for one redraw at the end. The caller then
    // has to bring that redraw about, for example by passing true with the last pin.
    if (redraw) RedrawPins(1, true);
    return r != 0;
}

bool CQMV20Ctrl::SetUnit(std::int32_t layerId, std::int32_t unitId, const std::string& x,
                         const std::string& y, std::int32_t colorId, const std::string& name,
                         std::int32_t pinIconId) {
    PinUnitRecord rec{};
    // The record is read first because this member has no parameters for the comment's offset,
    // colours and visibility; writing a fresh record would reset them to zero. A unit that cannot
    // be read ends the call before anything is written.
    if (OVMapGetPinUnit(mapId_, layerId, unitId, &rec) == 0) {
        RaiseMapError();
        return false;
    }
    SetPosition(rec, x, y);
    SetComment(rec, name);
    rec.iconColour = colorId;
    rec.iconIndex = PinIconIdToIndex(pinIconId);
    const int r = OVMapSetPinUnit(mapId_, layerId, unitId, &rec);
    // A refused write returns ahead of the redraw, unlike in SetLayer.
    if (r == 0) {
        RaiseMapError();
        return false;
    }
    RedrawPins(1, true);
    return true;
}

bool CQMV20Ctrl::GetUnit(std::int32_t layerId, std::int32_t unitId, std::string* x,
                         std::string* y, std::int32_t* colorId, std::string* name,
                         std::int32_t* pinIconId) {
    PinUnitRecord rec{};
    // On failure the outputs stay as the caller left them, so GetUnitVbs sets up its own defaults.
    if (OVMapGetPinUnit(mapId_, layerId, unitId, &rec) != 1) {
        RaiseMapError();
        return false;
    }
    *x = Text(rec.position.x, sizeof rec.position.x);
    *y = Text(rec.position.y, sizeof rec.position.y);
    *colorId = rec.iconColour;
    *name = Text(rec.comment, sizeof rec.comment);
    *pinIconId = PinIconIndexToId(rec.iconIndex);
    return true;
}

bool CQMV20Ctrl::GetUnitVbs(std::int32_t layerId, std::int32_t unitId, Variant* x, Variant* y,
                            Variant* colorId, Variant* name, Variant* pinIconId) {
    // GetUnit writes nothing when it fails, so these empty texts and zeros are then what the
    // Variants receive.
    std::string sx, sy, sn;
    std::int32_t colour = 0, icon = 0;
    const bool r = GetUnit(layerId, unitId, &sx, &sy, &colour, &sn, &icon);
    *x = Variant::Text(sx);
    *y = Variant::Text(sy);
    *colorId = Variant::I4(colour);
    *name = Variant::Text(sn);
    *pinIconId = Variant::I4(icon);
    return r;
}

bool CQMV20Ctrl::DeleteUnit(std::int32_t layerId, std::int32_t unitId) {
    const int r = OVMapDelPinUnit(mapId_, layerId, unitId);
    PinResult(r, r == 0);
    // Only the engine's map is updated here; the control is not invalidated, as it is after
    // AddUnit.
    RedrawPins(1, false);
    return r != 0;
}

std::int32_t CQMV20Ctrl::FirstUnit(std::int32_t layerId) {
    const int r = OVMapFirstPinUnit(mapId_, layerId);
    // Here 0 means failure, where FirstLayer looks for -1.
    return PinResult(r, r == 0);
}

std::int32_t CQMV20Ctrl::NextUnit(std::int32_t layerId, std::int32_t unitId) {
    const int r = OVMapNextPinUnit(mapId_, layerId, unitId);
    return PinResult(r, r == 0);
}

std::int32_t CQMV20Ctrl::GetUnitCount(std::int32_t layerId) {
    // Nothing is recorded here, whatever the engine answers for the layer.
    return OVMapGetPinUnitCount(mapId_, layerId);
}

bool CQMV20Ctrl::IsUnitCommentVisible(std::int32_t layerId, std::int32_t unitId) {
    int flag = 0;
    // FALSE has two meanings, a hidden comment or a failed query; only the failed query records an
    // error.
    if (OVMapGetPinUnitCommentVisible(mapId_, layerId, unitId, &flag) != 1) {
        RaiseMapError();
        return false;
    }
    return flag != 0;
}

void CQMV20Ctrl::ShowUnitComment(std::int32_t layerId, std::int32_t unitId, bool visible) {
    // Only 1 counts as success; anything else is recorded and leaves without a redraw.
    if (OVMapSetPinUnitCommentVisible(mapId_, layerId, unitId, visible ? 1 : 0) != 1) {
        RaiseMapError();
        return;
    }
    RedrawPins(1, true);
}

bool CQMV20Ctrl::SetCommentPoint(std::int32_t layerId, std::int32_t unitId, std::int32_t x,
                                 std::int32_t y) {
    const int r = OVMapSetPinUnitCommentPoint(mapId_, layerId, unitId, x, y);
    PinResult(r, r != 1);
    // The redraw is asked for after a refused change as well.
    RedrawPins(1, true);
    return r != 0;
}

bool CQMV20Ctrl::GetCommentPoint(std::int32_t layerId, std::int32_t unitId, std::int32_t* x,
                                 std::int32_t* y) {
    // The caller's pointers go straight to the engine, so this member sets no defaults of its own
    // for a failed call.
    const int r = OVMapGetPinUnitCommentPoint(mapId_, layerId, unitId, x, y);
    PinResult(r, r != 1);
    return r != 0;
}

bool CQMV20Ctrl::GetCommentPointVbs(std::int32_t layerId, std::int32_t unitId, Variant* x,
                                    Variant* y) {
    // Zeroed because GetCommentPoint does not preset them; a call that writes nothing then gives 0
    // and 0.
    std::int32_t vx = 0, vy = 0;
    const bool r = GetCommentPoint(layerId, unitId, &vx, &vy);
    *x = Variant::I4(vx);
    *y = Variant::I4(vy);
    return r;
}

// A colour the engine refuses when the unit is written back is a failure of the member: it
// records the engine's result and answers FALSE instead of reporting success.
bool CQMV20Ctrl::SetCommentColor(std::int32_t layerId, std::int32_t unitId,
                                 std::int32_t penColor, std::int32_t backColor) {
    PinUnitRecord rec{};
    // The engine takes a unit only as a whole record, so the current one is read and just its two
    // colours are replaced; position, text and icon go back unchanged.
    if (OVMapGetPinUnit(mapId_, layerId, unitId, &rec) != 1) {
        RaiseMapError();
        return false;
    }
    rec.penColour = penColor;
    rec.brushColour = backColor;
    if (OVMapSetPinUnit(mapId_, layerId, unitId, &rec) != 1) {
        RaiseMapError();
        return false;
    }
    RedrawPins(1, false);
    return true;
}

bool CQMV20Ctrl::GetCommentColor(std::int32_t layerId, std::int32_t unitId,
                                 std::int32_t* penColor, std::int32_t* backColor) {
    PinUnitRecord rec{};
    // Both colours are handed out only after a successful read.
    if (OVMapGetPinUnit(mapId_, layerId, unitId, &rec) != 1) {
        RaiseMapError();
        return false;
    }
    *penColor = rec.penColour;
    *backColor = rec.brushColour;
    return true;
}

bool CQMV20Ctrl::GetCommentColorVbs(std::int32_t layerId, std::int32_t unitId, Variant* penColor,
                                    Variant* backColor) {
    // After a failed read both Variants hold 0, which is also the value of black, so only the
    // return value tells the two cases apart.
    std::int32_t pen = 0, back = 0;
    const bool r = GetCommentColor(layerId, unitId, &pen, &back);
    *penColor = Variant::I4(pen);
    *backColor = Variant::I4(back);
    return r;
}

bool CQMV20Ctrl::SelectUnit(std::int32_t layerId, std::int32_t unitId, bool select) {
    // Selecting and deselecting share this path; a failure is recorded and skips the redraw.
    if (OVMapSetPinUnitSelect(mapId_, layerId, unitId, select ? 1 : 0) == 0) {
        RaiseMapError();
        return false;
    }
    RedrawPins(1, false);
    return true;
}

bool CQMV20Ctrl::IsUnitSelect(std::int32_t layerId, std::int32_t unitId) {
    int flag = 0;
    if (OVMapGetPinUnitSelect(mapId_, layerId, unitId, &flag) == 0) {
        // This query records its own text in place of the engine's result. Since FALSE also means
        // an existing unit that is not selected, that text is what marks a missing one.
        ClearLastErr();
        SetLastErr(kScMapError, 0, Sjis(kNoSuchUnitUtf8).c_str());
        return false;
    }
    return flag != 0;
}

void CQMV20Ctrl::SetUnitIconSize(std::int32_t layerId, std::int32_t unitId, std::int32_t width,
                                 std::int32_t height) {
    const int r = OVMapSetPinUnitIconSize(mapId_, layerId, unitId, width, height);
    PinResult(r, r == 0);
    RedrawPins(1, false);
}

// ---- Hit tests ---------------------------------------------------------------------------

std::int32_t CQMV20Ctrl::HitCheckUnitByPoint(const std::string& x, const std::string& y) {
    // The hit tests return the engine's answer as it is and record no error. The units hit are
    // then fetched one by one with GetHitUnit, which passes only the map and an index, so the
    // engine holds the hits between the calls.
    return OVMapHitPinUnitByPoint(mapId_, x.c_str(), y.c_str());
}

std::int32_t CQMV20Ctrl::HitCheckUnitByCircle(const std::string& x, const std::string& y,
                                              std::int32_t radius) {
    return OVMapHitPinUnitByCircle(mapId_, x.c_str(), y.c_str(), radius);
}

std::int32_t CQMV20Ctrl::HitCheckUnitByPolygon(IDispatch* bearingList) {
    const C_BearingList* list = C_BearingList::FromDispatch(bearingList);
    // A null argument and an object of another class both end here, with an exception and not just
    // a recorded error.
    if (list == nullptr) ThrowCtrlError(kScMapError, kMsgBadBearingList);
    // A copy of the points made for this call; it has to stay in a local because the engine is
    // given a pointer into it. An empty list gives a count of 0 and a block of 36 bytes, so the
    // pointer is never null.
    const std::vector<std::uint32_t> block = list->PolygonBlock();
    return OVMapHitPinUnitByPolygon(mapId_, reinterpret_cast<const BearingPolygon*>(block.data()));
}

void CQMV20Ctrl::GetHitUnit(std::int32_t index, std::int32_t* layerId, std::int32_t* unitId) {
    // The export's result is not looked at, so this member gives no sign of an index without a
    // hit.
    OVMapGetHitPinUnit(mapId_, index, layerId, unitId);
}

void CQMV20Ctrl::GetHitUnitVbs(std::int32_t index, Variant* layerId, Variant* unitId) {
    // Zeroed so that the Variants get 0 and 0 if the engine writes nothing for the index.
    std::int32_t layer = 0, unit = 0;
    OVMapGetHitPinUnit(mapId_, index, &layer, &unit);
    *layerId = Variant::I4(layer);
    *unitId = Variant::I4(unit);
}

}  // namespace qmv20
