// Drawing the pin layers: for each unit its comment box (with a leader line to the pin), its
// picture centred on the pin at the unit's icon size, and the selection mark of a selected unit.
#include "pin_draw.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "draw_pass.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "pin_icons.h"
#include "pin_store.h"

namespace {

constexpr std::int32_t kSelectionDarken = 56;
constexpr std::int32_t kSelectionMargin = 16;

// Each colour byte less 56, floored at 0.
std::uint32_t Darker(std::uint32_t c) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t b = std::int32_t((c >> shift) & 0xFF) - kSelectionDarken;
        out |= std::uint32_t(b > 0 ? b : 0) << shift;
    }
    return out;
}

// A side of the selection mark: the picture's side and 16 more (sizes are the caller's, so
// kept within 32 bits).
std::int32_t Widened(std::int32_t side) {
    return std::int32_t(std::min<std::int64_t>(INT32_MAX, std::int64_t(side) + kSelectionMargin));
}

void DrawComment(const PinUnit& u) {
    if (!u.commentVisible || u.comment[0] == '\0') return;
    DrawLabelRecord label{};
    label.anchor = u.position;
    label.dx = u.commentX;
    label.dy = u.commentY;
    label.textColour = std::int32_t(u.selected ? Darker(u.penColour) : u.penColour);
    label.boxColour = std::int32_t(u.selected ? Darker(u.brushColour) : u.brushColour);
    label.text = u.comment;
    label.mode = 1;
    DrawLabel(&label);
}

void DrawUnit(const MapViewTransform& view, const PinState& s, const PinLayer& l,
              const PinUnit& u) {
    MapDot d{};
    if (!MapAbsToSurface(&view, &u.position, &d)) {
        DrawComment(u);
        return;
    }
    const std::int32_t icon = u.iconIndex == -1 ? l.iconIndex : u.iconIndex;
    // The icon box must meet the drawn area.
    const GeoRect clip = DrawPassClip();
    const std::int64_t hw = u.iconWidth / 2, hh = u.iconHeight / 2;
    if (d.x + hw < clip.left || d.x - hw > clip.right || d.y + hh < clip.top ||
        d.y - hh > clip.bottom) {
        DrawComment(u);
        return;
    }
    const PinPicture picture = PinPictureOf(s, icon);
    if (picture.bitmap != nullptr) {
        DrawComment(u);
        DrawBitmapAt(u.iconWidth, u.iconHeight, std::int32_t(u.iconColour), d.x, d.y,
                     *picture.bitmap);
    } else if (picture.icon != nullptr) {
        DrawComment(u);
        DrawIconAt(u.iconWidth, u.iconHeight, d.x, d.y, *picture.icon);
    }
    if (u.selected) {
        DrawIconAt(Widened(u.iconWidth), Widened(u.iconHeight), d.x, d.y, PinSelectionMark());
    }
}

}  // namespace

void PinDrawAll(int changedOnly) {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr || !DrawPassIsOpen()) return;
    PinState& s = inst->view.pins;
    if (!changedOnly) s.changed = 0;
    if (s.layers.empty()) return;
    MapFontScope font(&inst->surface, s.font);
    DrawSetViewTransform();
    const MapViewTransform& view = inst->draw.next;
    for (const PinLayer& l : s.layers) {
        if (!l.visible) continue;
        for (const auto& u : l.units) {
            if (changedOnly && !u->redrawPending) continue;
            u->redrawPending = 0;
            DrawUnit(view, s, l, *u);
        }
    }
}

int PinDrawNeedsBase() {
    MapInstance* inst = MapCurrentInstance();
    return inst != nullptr && inst->view.pins.changed ? 1 : 0;
}

void PinInstallHooks(MapLayerHooks* hooks) {
    hooks->pins = PinDrawAll;
    hooks->pinsNeedBase = PinDrawNeedsBase;
}
