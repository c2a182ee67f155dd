// The pin store of a map: pin layers in drawing order, their units, the registered pictures, the
// pin font, the comment drag and the comment hit of the last click.
//
// A copy of a map (OVMapCopyWindow) starts with a copy of the layer records; the units and the
// registered pictures are shared by reference, so that either map can go first and the other
// still shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "geodata/coords.h"
#include "map_box_drag.h"
#include "platform/gdi_objects.h"

inline constexpr int kPinMaxLayers = 256;
inline constexpr int kPinCommentBytes = 255;
inline constexpr int kPinFirstRegistered = 8;  // indices 0..7 are the built-in pictures
inline constexpr int kPinDefaultIconSize = 16;

// Result codes of the pin exports.
enum PinResultCode : std::int32_t {
    kPinBadLayer = 3001,
    kPinBadIcon = 3002,
    kPinBadUnit = 3003,
    kPinBadColour = 3004,
    kPinNoMemory = 3005,
};

struct PinUnit {
    std::int32_t redrawPending;  // 1 from its adding until it is drawn
    std::int32_t id;
    AbsolutePoint position;
    std::int32_t commentX;
    std::int32_t commentY;
    std::uint32_t penColour;    // 0x00BBGGRR
    std::uint32_t brushColour;
    std::int32_t commentVisible;
    char comment[kPinCommentBytes + 1];
    std::uint32_t iconColour;   // 0xFFFFFFFF: the picture's own colours
    std::int32_t iconIndex;     // -1: the layer's
    std::int32_t iconWidth;
    std::int32_t iconHeight;
    std::int32_t hitNumber;     // k: the k-th hit of the last query from the top, 0 none
    std::int32_t actionNumber;  // the same for the last click
    std::int32_t selected;
};

struct PinLayer {
    std::int32_t id;
    char comment[kPinCommentBytes + 1];
    std::int32_t iconIndex;
    std::int32_t iconWidth;
    std::int32_t iconHeight;
    std::int32_t visible;
    std::int32_t checkEnabled;
    std::vector<std::shared_ptr<PinUnit>> units;  // drawing order: the first drawn first
    std::unordered_map<std::int32_t, std::shared_ptr<PinUnit>> byId;

    PinUnit* Find(std::int32_t unitId) const;
};

// A registered picture: an icon (kind 1) or a bitmap (kind 2).
struct PinIconEntry {
    std::int32_t kind;
    plat::Icon icon;
    plat::Dib bitmap;
};
inline constexpr std::int32_t kPinIconKindIcon = 1;
inline constexpr std::int32_t kPinIconKindBitmap = 2;
using PinIconList = std::vector<std::shared_ptr<const PinIconEntry>>;

// A comment drag, by the ids of the dragged unit.
using PinCommentDrag = MapBoxDrag;

struct PinState {
    std::int32_t enabled = 1;  // 0: clicks test the comments only
    std::vector<PinLayer> layers;  // at most kPinMaxLayers, in drawing order
    std::shared_ptr<PinIconList> icons = std::make_shared<PinIconList>();
    plat::LogFont font;
    PinCommentDrag drag{};
    std::int32_t commentHitLayer = 0;  // the comment hit of the last click, 0 none
    std::int32_t commentHitUnit = 0;
    // A unit moved, changed or went since the pins were last drawn in full: a pin update then
    // redraws over the saved base map, so that no trace of it stays.
    std::int32_t changed = 0;

    PinLayer* FindLayer(std::int32_t layerId);
    int LayerIndex(std::int32_t layerId) const;  // -1 when absent
    // The number of registered pictures.
    std::int32_t IconCount() const { return std::int32_t(icons->size()); }
};

// Sets up the pin state of a new map: no layers, pins enabled, the default pin font (the
// default map font).
void PinStateInit(PinState* state);
// The pin state of a copy: the layer records copied, units and pictures shared; no drag, no hits.
// false (and the copy unchanged) without memory.
bool PinStateCopy(PinState* copy, const PinState& source);
