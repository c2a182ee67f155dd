// The map engine's pin exports: pin layers and pin units, their pictures, the hit queries and
// the clicked pin.
//
// Pin layers carry the caller's ids (1 and up, at most 256 layers a map) and are drawn in their
// order, the first first; units carry ids (1 and up) unique in their layer. Unknown maps give 0
// (the exports that return an id, an index or a count -1; OVMapGetPinLayerCount and
// OVMapGetPinEnabled 0) and store no result. Failures store 3001 (layer id below 1, layer present
// on an add, layer not found, or no room for another layer), 3002 (icon index not registered),
// 3003 (unit id below 1, unit present on an add, or not found), 3004 (a colour above 0x00FFFFFF
// other than -1), 3005 (no memory) or 1007 (position outside the service area). None of the
// exports redraws: the host asks for a redraw (OVMapUpdate mode 2 draws the units added since
// the last drawing; moved, changed and deleted units are redrawn over the saved base map).
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coord_types.h"
#include "platform/gdi_objects.h"

#ifndef OVMAP_EXPORT
#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A pin unit as the caller reads and writes it (316 bytes).
struct PinUnitRecord {
    BearingPoint position;
    std::int32_t commentX;      // the comment box's centre from the pin, in dots
    std::int32_t commentY;
    std::int32_t penColour;     // COLORREF of the comment text and frame; -1 black
    std::int32_t brushColour;   // COLORREF of the comment box; -1 white
    std::int32_t commentVisible;
    char comment[256];          // CP932, terminated; 255 bytes are kept
    std::int32_t iconColour;    // COLORREF that tints a bitmap picture; -1 its own colours
    std::int32_t iconIndex;     // -1 the layer's picture, 0..7 built in, 8 and up registered
};
static_assert(sizeof(PinUnitRecord) == 316);
static_assert(offsetof(PinUnitRecord, commentX) == 32);
static_assert(offsetof(PinUnitRecord, commentY) == 36);
static_assert(offsetof(PinUnitRecord, penColour) == 40);
static_assert(offsetof(PinUnitRecord, brushColour) == 44);
static_assert(offsetof(PinUnitRecord, commentVisible) == 48);
static_assert(offsetof(PinUnitRecord, comment) == 52);
static_assert(offsetof(PinUnitRecord, iconColour) == 308);
static_assert(offsetof(PinUnitRecord, iconIndex) == 312);

// A polygon of positions: the count (at least 3), then the points. The ring is closed by the
// engine.
struct BearingPolygon {
    std::uint32_t count;
    BearingPoint points[1];  // `count` points
};
static_assert(offsetof(BearingPolygon, points) == 4);

// Pin layers. Icon indices are 0..7 (built in) or registered ones. A new layer is drawn last.
OVMAP_EXPORT int OVMapAddPinLayer(int id, int layerId, int visible, const char* comment,
                                  int iconIndex);
OVMAP_EXPORT int OVMapSetPinLayer(int id, int layerId, int visible, const char* comment,
                                  int iconIndex);
// comment: a buffer of 256 bytes.
OVMAP_EXPORT int OVMapGetPinLayer(int id, int layerId, int* visible, char* comment,
                                  int* iconIndex);
OVMAP_EXPORT int OVMapDelPinLayer(int id, int layerId);
OVMAP_EXPORT int OVMapGetPinLayerCount(int id);
// Layer walks in drawing order: the id, or -1 when there is none.
OVMAP_EXPORT int OVMapFirstPinLayer(int id);
OVMAP_EXPORT int OVMapNextPinLayer(int id, int layerId);
// The layer drawn immediately before `beforeLayerId` / first / last.
OVMAP_EXPORT int OVMapMovePinLayer(int id, int layerId, int beforeLayerId);
OVMAP_EXPORT int OVMapMovePinLayerBottom(int id, int layerId);
OVMAP_EXPORT int OVMapMovePinLayerTop(int id, int layerId);

// Pin units.
OVMAP_EXPORT int OVMapAddPinUnit(int id, int layerId, int unitId, const PinUnitRecord* record);
OVMAP_EXPORT int OVMapSetPinUnit(int id, int layerId, int unitId, const PinUnitRecord* record);
OVMAP_EXPORT int OVMapGetPinUnit(int id, int layerId, int unitId, PinUnitRecord* record);
OVMAP_EXPORT int OVMapDelPinUnit(int id, int layerId, int unitId);
OVMAP_EXPORT int OVMapGetPinUnitCount(int id, int layerId);
OVMAP_EXPORT int OVMapFirstPinUnit(int id, int layerId);
OVMAP_EXPORT int OVMapNextPinUnit(int id, int layerId, int unitId);
OVMAP_EXPORT int OVMapGetPinUnitCommentVisible(int id, int layerId, int unitId, int* flag);
OVMAP_EXPORT int OVMapSetPinUnitCommentVisible(int id, int layerId, int unitId, int flag);
OVMAP_EXPORT int OVMapGetPinUnitCommentPoint(int id, int layerId, int unitId, int* x, int* y);
OVMAP_EXPORT int OVMapSetPinUnitCommentPoint(int id, int layerId, int unitId, int x, int y);
OVMAP_EXPORT int OVMapGetPinUnitSelect(int id, int layerId, int unitId, int* flag);
OVMAP_EXPORT int OVMapSetPinUnitSelect(int id, int layerId, int unitId, int flag);

// Switches, sizes and the font.
OVMAP_EXPORT int OVMapGetPinEnabled(int id);
OVMAP_EXPORT int OVMapSetPinEnabled(int id, int flag);
OVMAP_EXPORT int OVMapGetPinLayerCheckEnabled(int id, int layerId, int* flag);
OVMAP_EXPORT int OVMapSetPinLayerCheckEnabled(int id, int layerId, int flag);
OVMAP_EXPORT int OVMapGetPinLayerIconSize(int id, int layerId, int* width, int* height);
OVMAP_EXPORT int OVMapSetPinLayerIconSize(int id, int layerId, int width, int height);
OVMAP_EXPORT int OVMapGetPinUnitIconSize(int id, int layerId, int unitId, int* width,
                                         int* height);
OVMAP_EXPORT int OVMapSetPinUnitIconSize(int id, int layerId, int unitId, int width, int height);
OVMAP_EXPORT int OVMapGetPinFont(int id, plat::LogFont* out);
OVMAP_EXPORT int OVMapSetPinFont(int id, const plat::LogFont* in);

// Dragging a unit's comment box: start on the unit (window points), move (the outline follows),
// stop (the new offsets). A deleted or replaced unit ends the drag.
OVMAP_EXPORT int OVMapPinUnitCommentMoveStart(int id, int x, int y, int layerId, int unitId);
OVMAP_EXPORT int OVMapPinUnitCommentMove(int id, int x, int y);
OVMAP_EXPORT int OVMapPinUnitCommentMoveStop(int id, int x, int y, int unused1, int unused2,
                                             int* offsetX, int* offsetY);

// Pictures: registered pictures take the indices 8, 9, ... in registration order. A file must
// end in ".bmp" or ".ico"; pictures the readers refuse, and empty or oversized handles, give -1.
// The engine keeps its own reference to a handle's picture.
OVMAP_EXPORT int OVMapGetIconCount(int id);
OVMAP_EXPORT int OVMapEntryPinIcon(int id, const char* path);
OVMAP_EXPORT int OVMapEntryPinIconHandle(int id, const plat::Icon* icon);
OVMAP_EXPORT int OVMapEntryPinBitmapHandle(int id, const plat::Dib* bitmap);
// Deletes a registered picture no layer or unit uses; the later ones move down one index.
OVMAP_EXPORT int OVMapDeletePinIcon(int id, int iconIndex);

// Hit queries over all units (whatever their visibility): the number found; hit 0 is the one
// drawn on top.
OVMAP_EXPORT int OVMapHitPinUnitByPoint(int id, const char* lon, const char* lat);
OVMAP_EXPORT int OVMapHitPinUnitByCircle(int id, const char* lon, const char* lat,
                                         int radiusMetres);
OVMAP_EXPORT int OVMapHitPinUnitByPolygon(int id, const BearingPolygon* polygon);
OVMAP_EXPORT int OVMapGetHitPinUnit(int id, int index, int* layerId, int* unitId);
// A click at a window point: the number of pin pictures under it (visible layers with their hit
// check on, while pins are enabled), and the comment box hit when no picture is.
OVMAP_EXPORT int OVMapActionPinUnit(int id, int x, int y);
OVMAP_EXPORT int OVMapGetActionPinUnit(int id, int index, int* layerId, int* unitId);
OVMAP_EXPORT int OVMapGetActionPinUnitComment(int id, int* layerId, int* unitId);
