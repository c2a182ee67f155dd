// The map engine's figure exports: figure layers and their figures (rectangles, circles,
// polylines, polygons, texts, icon points, wide polylines, polylines with arrow heads and offset
// lines), the records a caller hands over to add or replace a figure, the hit test and the label
// drag.
//
// A figure record is read only during the call; the engine keeps its own copy. The record of a
// kind is its struct below, passed as a `FigRecord*` (the union of them all): only the member of
// the record's kind is read. Pointers take 8 bytes; the fields keep their order.
//
// Unknown maps give 0 (OVFigAddLayer -1) and store no result. Failures store 7001 (no memory, or
// a record whose point count or texts do not fit what it holds), 7002 (figure id below 1, present
// on an add, absent on a replace, delete or move), 7003 (layer not found), 7004 (replace with
// another kind) or 7005 (point figure with an icon index that is not registered). No export
// redraws: OVMapUpdate mode 4 draws the figures from the first changed one upward.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coord_types.h"
#include "platform/gdi_objects.h"

#ifndef OVMAP_EXPORT
#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Figure kinds.
enum FigKind : std::int32_t {
    kFigRect = 1,
    kFigCircle = 2,
    kFigPolyline = 3,
    kFigPolygon = 4,
    kFigString = 5,
    kFigPoint = 6,
    kFigPolylineArea = 7,
    kFigPolylineArrow = 8,
    kFigOffsetLine = 9,
};

inline constexpr std::size_t kFigDetailBytes = 256;  // the field; 255 bytes are kept

// The head of the kinds with a brush (Rect, Circle, Polygon, PolylineArea, PolylineArrow).
// Colours are 0x00BBGGRR.
struct FigShapeHead {
    std::int32_t Kind;
    std::int32_t FigId;           // 1 and up
    std::int32_t FigureVisible;   // 1: drawn and hit-tested
    std::int32_t BrushColor;
    std::int32_t BrushHatch;      // 0 no fill, 1 solid, 2..7 hatches
    char Detail[kFigDetailBytes]; // the label, CP932, terminated
    std::int32_t DetailVisible;
    std::int32_t xDetailOffset;   // the label from its anchor, dots
    std::int32_t yDetailOffset;
    std::int32_t CommentLineVisible;
    std::int32_t PenColor;
    std::int32_t PenWidth;
    std::int32_t PenStyle;        // 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 wave
    std::int32_t ShowScale;       // drawn and hit from this scale step up
    std::int32_t SelectFlag;
};
static_assert(sizeof(FigShapeHead) == 312);
static_assert(offsetof(FigShapeHead, Detail) == 20);
static_assert(offsetof(FigShapeHead, DetailVisible) == 276);
static_assert(offsetof(FigShapeHead, SelectFlag) == 308);

// The head of Polyline and OffsetLine (no brush).
struct FigLineHead {
    std::int32_t Kind;
    std::int32_t FigId;
    std::int32_t FigureVisible;
    char Detail[kFigDetailBytes];
    std::int32_t DetailVisible;
    std::int32_t xDetailOffset;
    std::int32_t yDetailOffset;
    std::int32_t CommentLineVisible;
    std::int32_t PenColor;
    std::int32_t PenWidth;
    std::int32_t PenStyle;
    std::int32_t ShowScale;
    std::int32_t SelectFlag;
};
static_assert(sizeof(FigLineHead) == 304);
static_assert(offsetof(FigLineHead, DetailVisible) == 268);

// Rect (exactly 4 corners in order round it) and Polygon.
struct FigPolygonRecord {
    FigShapeHead head;
    std::int32_t PointCount;
    const BearingPoint* Points;
};

struct FigCircleRecord {
    FigShapeHead head;
    std::int32_t Radius;         // metres
    std::int32_t CenterVisible;  // 1: a cross on the centre
    const BearingPoint* Center;
};

struct FigAreaRecord {
    FigShapeHead head;
    std::int32_t CommentConnectPosition;  // kept, not used
    std::int32_t HitWidth;                // kept, not used
    std::int32_t AreaWidth;               // metres from the centre line to the edge
    std::int32_t PointCount;
    const BearingPoint* Points;
};

struct FigArrowRecord {
    FigShapeHead head;
    std::int32_t CommentConnectPosition;
    std::int32_t MouseHitcheckWidth;  // dots
    std::int32_t ArrowType;           // 0..5
    std::int32_t ArrowAngle;          // degrees between shaft and barb
    std::int32_t ArrowUnitType;       // 0 ArrowLength in dots, 1 in metres
    std::int32_t ArrowLength;
    std::int32_t ArrowDir;            // 0 none, 1 at the last point, 2 at the first, 3 both
    std::int32_t PointCount;
    const BearingPoint* Points;
};

struct FigPolylineRecord {
    FigLineHead head;
    std::int32_t CommentConnectPosition;  // the label at 0 the start, 1 the end, 2 the middle
    std::int32_t MouseHitcheckWidth;      // dots, 0..100
    std::int32_t PointCount;
    const BearingPoint* Points;
};

struct FigOffsetLineRecord {
    FigLineHead head;
    std::int32_t CommentConnectPosition;
    std::int32_t MouseHitcheckWidth;
    std::int32_t OffsetLevel;  // 0..6 dots to the left of the direction of travel
    std::int32_t EndArrow;     // not 0: a head at the last point
    std::int32_t OutlinedLine; // 1: black with a narrower line of the pen colour inside
    std::int32_t LabelOnLine;  // 1: the label also boxed beside the middle of the line
    std::int32_t PointCount;
    const BearingPoint* Points;
};

struct FigPointRecord {
    std::int32_t Kind;
    std::int32_t FigId;
    std::int32_t FigureVisible;
    char Detail[kFigDetailBytes];
    std::int32_t DetailVisible;
    std::int32_t xDetailOffset;
    std::int32_t yDetailOffset;
    std::int32_t CommentLineVisible;
    std::int32_t ShowScale;
    std::int32_t SelectFlag;
    std::int32_t IconColor;
    std::int32_t IconIndex;  // -1 none, 0..7 built in, 8 and up registered pin pictures
    std::int32_t IconWidth;  // dots
    std::int32_t IconHeight;
    const BearingPoint* Point;
};
static_assert(offsetof(FigPointRecord, IconColor) == 292);

struct FigStringRecord {
    std::int32_t Kind;
    std::int32_t FigId;
    std::int32_t FigureVisible;
    std::int32_t FrameColor;  // the box behind the text, -1 transparent
    char Detail[kFigDetailBytes];  // the text
    std::int32_t PenColor;         // the text colour
    std::int32_t ShowScale;
    std::int32_t SelectFlag;
    const plat::LogFont* Font;  // null: the default font
    std::int32_t FrameVisible;
    const BearingPoint* Point;
};
static_assert(offsetof(FigStringRecord, PenColor) == 272);

// A figure record of any kind: the member of its kind is read.
union FigRecord {
    std::int32_t Kind;
    FigPolygonRecord polygon;  // Rect and Polygon
    FigCircleRecord circle;
    FigPolylineRecord polyline;
    FigStringRecord text;
    FigPointRecord point;
    FigAreaRecord area;
    FigArrowRecord arrow;
    FigOffsetLineRecord offsetLine;
};

// Layers: ids 1, 2, ... per map, counted again from 1 after OVFigDeleteAll. A new layer is drawn
// last.
OVMAP_EXPORT int OVFigAddLayer(int id);
OVMAP_EXPORT int OVFigDelLayer(int id, int layerId);
OVMAP_EXPORT int OVFigDeleteAll(int id);
OVMAP_EXPORT int OVFigLayerDisp(int id, int layerId, int visible);
OVMAP_EXPORT int OVFigSetHitCheckEnabled(int id, int layerId, int enabled);

// Adding (on top of the layer) and replacing (in place) a figure of each kind.
OVMAP_EXPORT int OVFigAddRect(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddCircle(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddPolyline(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddPolygon(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddString(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddPoint(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddPolylineArea(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddPolylineArrow(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigAddOffsetLine(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetRect(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetCircle(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetPolyline(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetPolygon(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetString(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetPoint(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetPolylineArea(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetPolylineArrow(int id, int layerId, const FigRecord* record);
OVMAP_EXPORT int OVFigSetOffsetLine(int id, int layerId, const FigRecord* record);

OVMAP_EXPORT int OVFigDeleteData(int id, int layerId, int figId);
// The drawing order in a layer: last (on top), first, or immediately before another figure.
OVMAP_EXPORT int OVFigMoveTop(int id, int layerId, int figId);
OVMAP_EXPORT int OVFigMoveBottom(int id, int layerId, int figId);
OVMAP_EXPORT int OVFigMove(int id, int layerId, int figId, int beforeFigId);

// The figure or label under a window point, from the top: 1 and its layer, id and part (1 the
// figure, 2 its label), else 0. noLabel 1 tests the shapes only.
OVMAP_EXPORT int OVFigHitCheck(int id, int x, int y, int* layerId, int* figId, int* part,
                               int noLabel);

// Dragging a figure's label: start on it (window points), move (the outline follows), stop (the
// new offsets). Deleting the figure or its layer ends the drag.
OVMAP_EXPORT int OVFigDetailMoveStart(int id, int x, int y, int layerId, int figId);
OVMAP_EXPORT int OVFigDetailMove(int id, int x, int y);
OVMAP_EXPORT int OVFigDetailMoveStop(int id, int x, int y, int unused1, int unused2,
                                     int* xOffset, int* yOffset);

// The heads of an arrow figure as position texts: four points at its first point, four at its
// last; (0, 0) for a head it does not have.
OVMAP_EXPORT int OVFigGetArrowCrd(int id, int layerId, int figId, BearingPoint* first,
                                  BearingPoint* last);
