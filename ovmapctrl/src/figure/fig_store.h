// The figure store of a map: figure layers in drawing order, their figures (kept in drawing order
// and by id), the label drag and the change marks that decide how much a redraw repaints.
//
// A copy of a map (OVMapCopyWindow) shares the whole store with its source; the last map that
// holds it frees it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "geodata/coords.h"
#include "map_box_drag.h"
#include "platform/gdi_objects.h"

inline constexpr int kFigDetailKept = 255;
// The most points a figure record may carry.
inline constexpr std::int32_t kFigMaxPoints = 1 << 20;

enum FigResultCode : std::int32_t {
    kFigNoMemory = 7001,
    kFigBadId = 7002,
    kFigBadLayer = 7003,
    kFigBadKind = 7004,
    kFigBadIcon = 7005,
};

struct FigItem {
    std::int32_t redrawPending = 1;  // from its adding or replacing until it is drawn
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::int32_t visible = 0;
    std::uint32_t brushColour = 0;  // String: the frame colour
    std::int32_t hatch = 0;
    char detail[kFigDetailKept + 1] = {};
    std::int32_t detailVisible = 0;
    std::int32_t hasAnchor = 0;
    AbsolutePoint anchor{};  // the label's anchor
    std::int32_t xDetailOffset = 0;
    std::int32_t yDetailOffset = 0;
    std::int32_t commentLineVisible = 0;
    std::uint32_t penColour = 0;
    std::int32_t penWidth = 0;
    std::int32_t penStyle = 0;
    std::int32_t showScale = 0;
    std::int32_t selectFlag = 0;
    // The tails of the kinds.
    std::int32_t radius = 0;  // Circle, metres
    std::int32_t centreVisible = 0;
    std::int32_t connectPosition = 0;  // Polyline, PolylineArrow, OffsetLine, PolylineArea
    std::int32_t hitWidth = 0;         // MouseHitcheckWidth
    std::int32_t areaWidth = 0;        // PolylineArea, metres
    std::int32_t arrowType = 0;
    std::int32_t arrowAngle = 0;
    std::int32_t arrowUnitType = 0;
    std::int32_t arrowLength = 0;
    std::int32_t arrowDir = 0;
    std::int32_t offsetLevel = 0;
    std::int32_t endArrow = 0;
    std::int32_t outlinedLine = 0;
    std::int32_t labelOnLine = 0;
    std::int32_t hasMiddle = 0;   // OffsetLine: the middle point and the start of its segment
    AbsolutePoint middleStart{};
    AbsolutePoint middle{};
    plat::LogFont font;           // String
    std::int32_t frameVisible = 0;
    std::uint32_t iconColour = 0; // Point
    std::int32_t iconIndex = -1;
    std::int32_t iconWidth = 0;
    std::int32_t iconHeight = 0;
    std::vector<AbsolutePoint> points;
};

using FigItemList = std::list<std::unique_ptr<FigItem>>;

struct FigLayer {
    std::int32_t id = 0;
    std::int32_t visible = 1;
    std::int32_t hitCheck = 1;
    FigItemList items;  // drawing order: the first drawn first
    std::unordered_map<std::int32_t, FigItemList::iterator> byId;

    FigItem* Find(std::int32_t figId) const;
};

// A label drag, by the ids of the dragged figure.
using FigLabelDrag = MapBoxDrag;

struct FigState {
    std::int32_t lastLayerId = 0;
    std::list<FigLayer> layers;  // drawing order
    FigLabelDrag drag{};
    // Counts every change that a figure update cannot repaint over the current image (a figure
    // gone, moved down or made smaller); each map remembers the count it last drew in full.
    std::uint64_t changes = 0;
    std::unordered_map<std::int32_t, std::uint64_t> drawnChanges;  // by map id

    FigLayer* FindLayer(std::int32_t layerId);
};

// The figure store of the current map, or none.
FigState* FigCurrentState();

// 1 when a point figure shows the registered pin picture of this index.
int FigIconUsed(const FigState& state, std::int32_t index);
// The registered picture of this index went: point figures of later pictures take their new
// indices.
void FigIconRenumber(FigState* state, std::int32_t removed);
