// The pin store's exports: pin layers (adding, replacing, deleting, walking and reordering),
// pin units (adding, replacing, reading, deleting, walking and their settings), the pins-enabled
// switch, the pin font and the dragging of a unit's comment box.
#include "pin_store.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "draw_text.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "map_result.h"
#include "ovmapctrl/pin.h"
#include "platform/text.h"

// The raw pointer stays owned by the layer's shared_ptr entries, so it must not be kept past a
// deletion of the unit. An unknown id gives nullptr and stores no result code.
PinUnit* PinLayer::Find(std::int32_t unitId) const {
    const auto it = byId.find(unitId);
    return it == byId.end() ? nullptr : it->second.get();
}

// A linear scan, bounded by the 256-layer limit. The place found is also the drawing position, so
// it goes stale as soon as layers are moved or deleted.
int PinState::LayerIndex(std::int32_t layerId) const {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].id == layerId) return int(i);
    }
    return -1;
}

// The pointer aims into the layers vector: adding, deleting or moving a layer can invalidate it or
// leave it on a different layer, so look the layer up again after such a step.
PinLayer* PinState::FindLayer(std::int32_t layerId) {
    const int i = LayerIndex(layerId);
    return i < 0 ? nullptr : &layers[std::size_t(i)];
}

void PinStateInit(PinState* state) {
    *state = PinState{};
    // The other members take their defaults from PinState{}; the font has no default of its own
    // there and is set here.
    state->font = MapDefaultFont();
}

bool PinStateCopy(PinState* copy, const PinState& source) {
    try {
        // Built aside and moved into place only when complete, so that running out of memory
        // midway leaves *copy as it was. The drag, the comment hit and the changed flag are not
        // taken over and keep their defaults.
        PinState made;
        made.enabled = source.enabled;
        // Copies the layer records, but each units and byId entry is a shared_ptr, so both maps
        // then point at the same PinUnit objects. A unit setter called for one map therefore
        // writes the unit the other map holds too, while adding, deleting or reordering affects
        // one map's lists only.
        made.layers = source.layers;
        made.icons = source.icons;
        made.font = source.font;
        *copy = std::move(made);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// In a record this means "no colour given"; TakeRecord decides what each colour field becomes
// then.
constexpr std::uint32_t kNoColour = 0xFFFFFFFF;  // -1
constexpr std::uint32_t kWhite = 0x00FFFFFF;

// The entry point of nearly every export: nullptr when MapSelect yields no map. The result points
// into the map instance and is not owned by the caller.
PinState* Pins(int id) {
    MapInstance* inst = MapSelect(id, 0);
    return inst ? &inst->view.pins : nullptr;
}

// A caller's text of at most 255 bytes kept, not cutting a double-byte character.
void CopyComment(char (&dst)[kPinCommentBytes + 1], const char* src) {
    if (src == nullptr) {
        dst[0] = '\0';
        return;
    }
    // strnlen looks at no more than 256 bytes, so a source without a terminator is not read beyond
    // that. A length of 256 is one more than the field can keep beside its terminator, and
    // Cp932Copy does the cutting.
    plat::Cp932Copy(dst, sizeof dst, std::string_view(src, strnlen(src, sizeof dst)));
}

// Returns 0, the failure value of the exports using it, so that they can store the code and leave
// in one statement.
int Fail(std::int32_t code) {
    MapStoreResult(code);
    return 0;
}

// Built-in and registered pictures share one index range: with 2 pictures registered, 0 to 7 are
// built in, 8 and 9 registered, and 10 is refused. A layer cannot use -1, since it has nothing to
// fall back on.
bool LayerIconValid(const PinState& s, std::int32_t icon) {
    return icon >= 0 && icon < kPinFirstRegistered + s.IconCount();
}

// -1 is allowed for a unit only, and means the picture of its layer.
bool UnitIconValid(const PinState& s, std::int32_t icon) {
    return icon == -1 || LayerIconValid(s, icon);
}

// Compared unsigned, so that negative values other than -1 become large and fail: 0x00FFFFFF
// passes, 0x01000000 and -2 do not.
bool ColourValid(std::int32_t c) {
    const auto u = std::uint32_t(c);
    return u == kNoColour || u <= kWhite;
}

// Ends a drag of the unit (or of any unit of the layer when unitId is 0).
void EndDragOf(PinState* s, std::int32_t layerId, std::int32_t unitId) {
    PinCommentDrag& d = s->drag;
    // Unit id 0 can serve as "the whole layer" because CheckUnit refuses ids below 1. The drag is
    // reset entirely, so a later stop finds it inactive and returns 0.
    if (d.active && d.layerId == layerId && (unitId == 0 || d.itemId == unitId)) d = {};
}

// The layer checks of adding and replacing.
int CheckLayer(const PinState& s, std::int32_t layerId, std::int32_t icon) {
    // Ids start at 1, which leaves 0 free to mean "none" in the comment hit fields. Whether the id
    // is already taken is left to the callers, since adding and replacing need opposite answers.
    if (layerId < 1) return kPinBadLayer;
    if (!LayerIconValid(s, icon)) return kPinBadIcon;
    return 0;
}

// The unit checks of adding and replacing, and the record's position.
int CheckUnit(const PinState& s, std::int32_t unitId, const PinUnitRecord* r) {
    // The null test has to come first, because the tests below read the record. The position is
    // not tested here: callers run RecordPosition afterwards and report kMapOutsideArea
    // themselves.
    if (unitId < 1 || r == nullptr) return kPinBadUnit;
    if (!ColourValid(r->penColour) || !ColourValid(r->brushColour) || !ColourValid(r->iconColour)) {
        return kPinBadColour;
    }
    if (!UnitIconValid(s, r->iconIndex)) return kPinBadIcon;
    return 0;
}

bool RecordPosition(const PinUnitRecord& r, AbsolutePoint* out) {
    BearingToAbs(out, r.position.x, r.position.y);  // 16-byte fields, read no further
    return MapCheckServiceArea(out) != 0;
}

// Every field of the record into the unit (the icon size and the redraw flag stay).
void TakeRecord(PinUnit* u, const PinUnitRecord& r, const AbsolutePoint& p) {
    // Expects a record that has passed CheckUnit and a position from RecordPosition; nothing is
    // validated here. The unit's id, selection and hit numbers are left alone as well, so
    // replacing a unit keeps it selected.
    u->position = p;
    u->commentX = r.commentX;
    u->commentY = r.commentY;
    // A missing pen colour becomes black and a missing brush colour white. The replacement is what
    // gets stored, so OVMapGetPinUnit returns 0 for a pen that was given as -1.
    u->penColour = std::uint32_t(r.penColour) == kNoColour ? 0 : std::uint32_t(r.penColour);
    u->brushColour =
        std::uint32_t(r.brushColour) == kNoColour ? kWhite : std::uint32_t(r.brushColour);
    u->commentVisible = r.commentVisible;
    CopyComment(u->comment, r.comment);
    // Unlike pen and brush, -1 is kept here, because it has a meaning of its own: the picture is
    // drawn in its own colours.
    u->iconColour = std::uint32_t(r.iconColour);
    u->iconIndex = r.iconIndex;
}

// The unit of a layer, or none (the layer and unit ids as the exports take them).
PinUnit* FindUnit(PinState* s, std::int32_t layerId, std::int32_t unitId) {
    // Accepts a null state, so that getters can pass the result of Pins straight in. It stores no
    // result code; UnitOrCode is the variant that does.
    PinLayer* l = s ? s->FindLayer(layerId) : nullptr;
    return l ? l->Find(unitId) : nullptr;
}

// The unit of a layer, storing 3001 for a missing layer and 3003 for a missing unit.
PinUnit* UnitOrCode(PinState* s, std::int32_t layerId, std::int32_t unitId) {
    // The state must not be null here, unlike in FindUnit; callers test it first.
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) {
        MapStoreResult(kPinBadLayer);
        return nullptr;
    }
    PinUnit* u = l->Find(unitId);
    if (u == nullptr) MapStoreResult(kPinBadUnit);
    return u;
}

// Moves the layer at place `from` to place `to`, the layers between shifting by one.
void MoveLayer(PinState* s, int from, int to) {
    // Leaving early also keeps `changed` untouched when the order stays the same.
    if (from == to) return;
    auto first = s->layers.begin();
    if (from < to) {
        // Rotates left by one. With layers A B C D, from 0 to 2 turns A B C into B C A, giving B C
        // A D.
        std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
        // Rotates right by one. With layers A B C D, from 3 to 1 turns B C D into D B C, giving A
        // D B C.
        std::rotate(first + to, first + from, first + from + 1);
    }
    s->changed = 1;
}

}  // namespace

// ---- layers ----

OVMAP_EXPORT int OVMapAddPinLayer(int id, int layerId, int visible, const char* comment,
                                  int iconIndex) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    if (const int code = CheckLayer(*s, layerId, iconIndex)) return Fail(code);
    // An id already in use is reported with the same code as a bad one. Replacing is left to
    // OVMapSetPinLayer.
    if (s->FindLayer(layerId) != nullptr) return Fail(kPinBadLayer);
    // The table holds 256 layers: no room for another.
    if (s->layers.size() >= std::size_t(kPinMaxLayers)) return Fail(kPinBadLayer);
    try {
        // Appended at the end, so the new layer is drawn last, above the others.
        s->layers.emplace_back();
    } catch (const std::bad_alloc&) {
        return Fail(kPinNoMemory);
    }
    PinLayer& l = s->layers.back();
    l.id = layerId;
    CopyComment(l.comment, comment);
    l.iconIndex = iconIndex;
    // The size is not a parameter of this export; OVMapSetPinLayerIconSize changes it later. Units
    // added to the layer start with the size it has at that moment.
    l.iconWidth = kPinDefaultIconSize;
    l.iconHeight = kPinDefaultIconSize;
    l.visible = visible;
    l.checkEnabled = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinLayer(int id, int layerId, int visible, const char* comment,
                                  int iconIndex) try {
    // Replaces the text, visibility and picture only; the units, the icon size, the check flag and
    // the place in the drawing order stay.
    PinState* s = Pins(id);
    if (!s) return 0;
    if (const int code = CheckLayer(*s, layerId, iconIndex)) return Fail(code);
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    CopyComment(l->comment, comment);
    l->visible = visible;
    l->iconIndex = iconIndex;
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinLayer(int id, int layerId, int* visible, char* comment,
                                  int* iconIndex) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    const PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    if (visible) *visible = l->visible;
    // Copies the whole 256-byte field whatever the text length, so the caller's buffer must have
    // that much room.
    if (comment) std::memcpy(comment, l->comment, sizeof l->comment);
    if (iconIndex) *iconIndex = l->iconIndex;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDelPinLayer(int id, int layerId) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    const int i = s->LayerIndex(layerId);
    if (i < 0) return Fail(kPinBadLayer);
    // The drag knows its unit by ids only. Left active, it could later be applied to a new unit
    // added under the same layer and unit ids.
    EndDragOf(s, layerId, 0);
    s->layers.erase(s->layers.begin() + i);
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinLayerCount(int id) try {
    PinState* s = Pins(id);
    // Gives 0 both for a map without layers and for a missing map, whereas OVMapGetPinUnitCount
    // uses -1 for missing.
    return s ? int(s->layers.size()) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapFirstPinLayer(int id) try {
    PinState* s = Pins(id);
    // -1 marks the end of the walk, which cannot clash with a layer id since those start at 1. The
    // walk runs from the bottom layer up and stores no code.
    if (!s || s->layers.empty()) return -1;
    return s->layers.front().id;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapNextPinLayer(int id, int layerId) try {
    PinState* s = Pins(id);
    if (!s) return -1;
    const int i = s->LayerIndex(layerId);
    // An unknown id ends the walk just as the last layer does. A caller that deletes layers while
    // walking must therefore fetch the next id before deleting the current one.
    if (i < 0 || std::size_t(i) + 1 >= s->layers.size()) return -1;
    return s->layers[std::size_t(i) + 1].id;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapMovePinLayer(int id, int layerId, int beforeLayerId) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    // Answered before the lookup, so equal ids succeed even when no such layer exists.
    if (layerId == beforeLayerId) return 1;
    const int i = s->LayerIndex(layerId);
    const int j = s->LayerIndex(beforeLayerId);
    if (i < 0 || j < 0) return Fail(kPinBadLayer);
    // Taking the layer out shifts the later ones down by one, hence j - 1 when moving up. With A B
    // C D, A before D goes from 0 to 2 and gives B C A D; D before B goes from 3 to 1 and gives A
    // D B C.
    MoveLayer(s, i, i < j ? j - 1 : j);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapMovePinLayerBottom(int id, int layerId) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    const int i = s->LayerIndex(layerId);
    if (i < 0) return Fail(kPinBadLayer);
    // Place 0 is drawn first, so the other layers cover it.
    MoveLayer(s, i, 0);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapMovePinLayerTop(int id, int layerId) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    const int i = s->LayerIndex(layerId);
    if (i < 0) return Fail(kPinBadLayer);
    // The last place is drawn last, above the other layers.
    MoveLayer(s, i, int(s->layers.size()) - 1);
    return 1;
} OVMAP_EXPORT_GUARD

// ---- units ----

OVMAP_EXPORT int OVMapAddPinUnit(int id, int layerId, int unitId, const PinUnitRecord* record) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    if (const int code = CheckUnit(*s, unitId, record)) return Fail(code);
    // Besides refusing duplicates, this makes the clean-up below correct: the erase by unit id in
    // the catch block can then hit only the entry made by this call.
    if (l->Find(unitId) != nullptr) return Fail(kPinBadUnit);
    AbsolutePoint p{};
    if (!RecordPosition(*record, &p)) return Fail(kMapOutsideArea);
    try {
        // make_shared<PinUnit>() zeroes the fields, so selection and hit numbers start at 0.
        auto u = std::make_shared<PinUnit>();
        u->id = unitId;
        TakeRecord(u.get(), *record, p);
        u->iconWidth = l->iconWidth;
        u->iconHeight = l->iconHeight;
        // The pending mark stands for the new unit's drawing; `changed` is not set, as nothing
        // drawn earlier has to be wiped.
        u->redrawPending = 1;
        // Reserving first means the push_back below cannot run out of memory, so a unit never ends
        // up in byId without also being in units. Both containers must hold the same units.
        l->units.reserve(l->units.size() + 1);
        l->byId.emplace(unitId, u);
        l->units.push_back(std::move(u));
    } catch (const std::bad_alloc&) {
        // Does nothing when the failure came before the emplace.
        l->byId.erase(unitId);
        return Fail(kPinNoMemory);
    }
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinUnit(int id, int layerId, int unitId, const PinUnitRecord* record) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    if (const int code = CheckUnit(*s, unitId, record)) return Fail(code);
    PinUnit* u = l->Find(unitId);
    if (u == nullptr) return Fail(kPinBadUnit);
    AbsolutePoint p{};
    // Tested before TakeRecord writes anything, so a refused record leaves the unit as it was.
    if (!RecordPosition(*record, &p)) return Fail(kMapOutsideArea);
    TakeRecord(u, *record, p);
    // The replaced position, offset and text are what a running drag was started from, so it is
    // dropped.
    EndDragOf(s, layerId, unitId);
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinUnit(int id, int layerId, int unitId, PinUnitRecord* record) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    const PinUnit* u = UnitOrCode(s, layerId, unitId);
    if (u == nullptr) return 0;
    // Tested after the lookup, so a missing layer or unit is reported ahead of a null record.
    if (record == nullptr) return Fail(kPinBadUnit);
    *record = PinUnitRecord{};
    // The unit keeps only the absolute position; the bearing is worked out again from it rather
    // than remembered from the caller's record.
    AbsToBearing(&u->position, record->position.x, record->position.y);
    record->commentX = u->commentX;
    record->commentY = u->commentY;
    record->penColour = std::int32_t(u->penColour);
    record->brushColour = std::int32_t(u->brushColour);
    record->commentVisible = u->commentVisible;
    std::memcpy(record->comment, u->comment, sizeof u->comment);
    record->iconColour = std::int32_t(u->iconColour);
    record->iconIndex = u->iconIndex;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDelPinUnit(int id, int layerId, int unitId) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    const auto it = l->byId.find(unitId);
    if (it == l->byId.end()) return Fail(kPinBadUnit);
    // Only compared by address below. The byId entry still owns the unit while the units entry is
    // erased, so the pointer stays valid for the search.
    const PinUnit* u = it->second.get();
    // The search result is not tested against end(): it relies on each unit in byId being in units
    // too, which adding and deleting keep up.
    l->units.erase(std::find_if(l->units.begin(), l->units.end(),
                                [u](const std::shared_ptr<PinUnit>& p) { return p.get() == u; }));
    // Drops this map's last reference of the two containers; the unit itself lives on if a copied
    // map shares it.
    l->byId.erase(it);
    EndDragOf(s, layerId, unitId);
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinUnitCount(int id, int layerId) try {
    PinState* s = Pins(id);
    if (!s) return -1;
    const PinLayer* l = s->FindLayer(layerId);
    // -1 tells a missing map or layer from an empty layer, which gives 0.
    return l ? int(l->units.size()) : -1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapFirstPinUnit(int id, int layerId) try {
    PinState* s = Pins(id);
    const PinLayer* l = s ? s->FindLayer(layerId) : nullptr;
    // No map, no layer and an empty layer give the same -1. Units are walked in drawing order, the
    // first drawn first.
    if (l == nullptr || l->units.empty()) return -1;
    return l->units.front()->id;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapNextPinUnit(int id, int layerId, int unitId) try {
    PinState* s = Pins(id);
    const PinLayer* l = s ? s->FindLayer(layerId) : nullptr;
    if (l == nullptr) return -1;
    // byId has no order, so the unit is looked up there and then searched for in units to find its
    // successor. Each step of a walk thus costs a scan of the layer, and a unit deleted during the
    // walk ends it with -1.
    const PinUnit* u = l->Find(unitId);
    if (u == nullptr) return -1;
    const auto it = std::find_if(l->units.begin(), l->units.end(),
                                 [u](const std::shared_ptr<PinUnit>& p) { return p.get() == u; });
    if (it == l->units.end() || it + 1 == l->units.end()) return -1;
    return (*(it + 1))->id;
} OVMAP_EXPORT_GUARD

// The getters below report a missing layer or unit by 0 alone; the setters also store 3001 for
// a missing layer and 3003 for a missing unit.

OVMAP_EXPORT int OVMapGetPinUnitCommentVisible(int id, int layerId, int unitId, int* flag) try {
    const PinUnit* u = FindUnit(Pins(id), layerId, unitId);
    if (u == nullptr) return 0;
    if (flag) *flag = u->commentVisible;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinUnitCommentVisible(int id, int layerId, int unitId, int flag) try {
    PinState* s = Pins(id);
    PinUnit* u = s ? UnitOrCode(s, layerId, unitId) : nullptr;
    if (u == nullptr) return 0;
    // The flag is stored as given, not reduced to 0 or 1, and the getter hands the same value
    // back.
    u->commentVisible = flag;
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinUnitCommentPoint(int id, int layerId, int unitId, int* x, int* y) try {
    const PinUnit* u = FindUnit(Pins(id), layerId, unitId);
    if (u == nullptr) return 0;
    if (x) *x = u->commentX;
    if (y) *y = u->commentY;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinUnitCommentPoint(int id, int layerId, int unitId, int x, int y) try {
    PinState* s = Pins(id);
    PinUnit* u = s ? UnitOrCode(s, layerId, unitId) : nullptr;
    if (u == nullptr) return 0;
    // An offset set here is not checked against a range, and a running drag is left active.
    u->commentX = x;
    u->commentY = y;
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinUnitSelect(int id, int layerId, int unitId, int* flag) try {
    const PinUnit* u = FindUnit(Pins(id), layerId, unitId);
    if (u == nullptr) return 0;
    if (flag) *flag = u->selected;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinUnitSelect(int id, int layerId, int unitId, int flag) try {
    PinState* s = Pins(id);
    PinUnit* u = s ? UnitOrCode(s, layerId, unitId) : nullptr;
    if (u == nullptr) return 0;
    u->selected = flag;
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

// ---- switches, sizes and the font ----

OVMAP_EXPORT int OVMapGetPinEnabled(int id) try {
    PinState* s = Pins(id);
    // 0 stands for a missing map as well as for pins switched off.
    return s ? s->enabled : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinEnabled(int id, int flag) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    // `changed` is not set: the switch governs what a click tests, and no unit is altered.
    s->enabled = flag;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinLayerCheckEnabled(int id, int layerId, int* flag) try {
    PinState* s = Pins(id);
    const PinLayer* l = s ? s->FindLayer(layerId) : nullptr;
    if (l == nullptr) return 0;
    if (flag) *flag = l->checkEnabled;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinLayerCheckEnabled(int id, int layerId, int flag) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    l->checkEnabled = flag;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinLayerIconSize(int id, int layerId, int* width, int* height) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    const PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    if (width) *width = l->iconWidth;
    if (height) *height = l->iconHeight;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinLayerIconSize(int id, int layerId, int width, int height) try {
    PinState* s = Pins(id);
    if (!s) return 0;
    PinLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kPinBadLayer);
    l->iconWidth = width;
    l->iconHeight = height;
    // Overwrites sizes that were set for single units with OVMapSetPinUnitIconSize; to keep such a
    // size, set it again after this call.
    for (const auto& u : l->units) {
        u->iconWidth = width;
        u->iconHeight = height;
    }
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinUnitIconSize(int id, int layerId, int unitId, int* width,
                                         int* height) try {
    PinState* s = Pins(id);
    // Unlike the getters above, this one goes through UnitOrCode and so stores a code for a
    // missing layer or unit.
    const PinUnit* u = s ? UnitOrCode(s, layerId, unitId) : nullptr;
    if (u == nullptr) return 0;
    if (width) *width = u->iconWidth;
    if (height) *height = u->iconHeight;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinUnitIconSize(int id, int layerId, int unitId, int width, int height) try {
    PinState* s = Pins(id);
    PinUnit* u = s ? UnitOrCode(s, layerId, unitId) : nullptr;
    if (u == nullptr) return 0;
    // Holds until the next OVMapSetPinLayerIconSize on the layer; replacing the unit's record does
    // not touch it.
    u->iconWidth = width;
    u->iconHeight = height;
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPinFont(int id, plat::LogFont* out) try {
    PinState* s = Pins(id);
    if (!s || out == nullptr) return 0;
    *out = s->font;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPinFont(int id, const plat::LogFont* in) try {
    PinState* s = Pins(id);
    if (!s || in == nullptr) return 0;
    s->font = *in;
    // The caller's face name may fill the field without a terminator, so the last byte is forced
    // to zero.
    s->font.faceName[sizeof s->font.faceName - 1] = '\0';
    s->changed = 1;
    return 1;
} OVMAP_EXPORT_GUARD

// ---- dragging a comment ----

OVMAP_EXPORT int OVMapPinUnitCommentMoveStart(int id, int x, int y, int layerId, int unitId) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    PinState* s = &inst->view.pins;
    // Clears an earlier drag before the tests, so a failed start leaves no drag active.
    s->drag = {};
    const PinUnit* u = FindUnit(s, layerId, unitId);
    // A unit without comment text has no box to drag.
    if (u == nullptr || u->comment[0] == '\0') return 0;
    const MapViewTransform& v = inst->draw.current;
    MapDot a{};
    // The box is placed from the unit's dot on the surface, so a committed view and a convertible
    // position are needed.
    if (v.state < kMapViewCommitted || !MapAbsToSurface(&v, &u->position, &a)) return 0;
    // Has to precede the measuring below, which uses the surface's dc.
    if (!MapSurfaceReady(&inst->surface)) return 0;
    std::int32_t w = 0, h = 0;
    {
        // The text is measured in the pin font, so that the dragged box matches the comment's
        // size. The braces end the font scope straight after the measuring.
        MapFontScope font(&inst->surface, s->font);
        TextExtent(*inst->surface.dc, &w, &h, u->comment);
    }
    // Hands over ids, not the unit pointer, so the unit may be deleted during the drag; the stop
    // looks it up again.
    MapBoxDragStart(&s->drag, x, y, a.x, a.y, u->commentX, u->commentY, w, h, u->penColour,
                    layerId, unitId);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapPinUnitCommentMove(int id, int x, int y) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    // Only the drag record is passed on: the unit's own offset stays unchanged until the stop.
    return MapBoxDragMove(&inst->view.pins.drag, x, y);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapPinUnitCommentMoveStop(int id, int x, int y, int, int, int* offsetX,
                                             int* offsetY) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    PinState* s = &inst->view.pins;
    // Copied and cleared before the tests, so the drag is over whatever this call returns.
    const PinCommentDrag d = s->drag;
    s->drag = {};
    if (!d.active) return 0;
    PinUnit* u = FindUnit(s, d.layerId, d.itemId);
    if (u == nullptr) return 0;
    // Adds the distance moved to the old offset: with offset 10, start 100 and stop 130 it becomes
    // 40. The sum is formed in 64 bits so that the intermediate step cannot overflow.
    u->commentX = std::int32_t(std::int64_t(u->commentX) + x - d.startX);
    u->commentY = std::int32_t(std::int64_t(u->commentY) + y - d.startY);
    s->changed = 1;
    // Reports the new offset from the unit, not the pointer position.
    if (offsetX) *offsetX = u->commentX;
    if (offsetY) *offsetY = u->commentY;
    return 1;
} OVMAP_EXPORT_GUARD
