// The records that a figure control and a map view control of one process hand each other
// through the map view's figure members: the figure data block of one figure (AddFigdata,
// SetFigdata, SetFigInfo) and the arrow-head buffer that GetFigArrowCrd fills. Both controls
// include this header; the records travel as typed record pointers in a Variant
// (plat::Variant::Record with the type names below and the byte size of the record).
//
// The block holds a pointer and a font, so it keeps its fields' order with 8-byte pointers: the
// common part (304 bytes), the point count, the point pointer, then the tail of the figure's
// kind. A block is FigDataBlockSize(kind) bytes long; the map view reads no byte beyond it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coords.h"
#include "platform/gdi_objects.h"

namespace qmv20 {

// The type names of the records in a Variant.
inline constexpr const char* kFigDataBlockType = "FigDataBlock";
inline constexpr const char* kFigArrowPointsType = "FigArrowPoints";

inline constexpr std::size_t kFigDataDetailBytes = 256;
// The most points a block may carry.
inline constexpr std::int32_t kFigDataMaxPoints = 1 << 20;

// Tails by figure type. Colours are 0x00BBGGRR, or with bit 24 set a palette index in the low
// bits.
struct FigDataCircleTail {
    std::int32_t Radius;  // metres
    std::int32_t CenterVisible;
};
struct FigDataPolylineTail {
    std::int32_t CommentConnectPosition;  // 0 the start, 1 the end, 2 the middle
    std::int32_t MouseHitcheckWidth;      // dots
};
struct FigDataAreaTail {
    std::int32_t AreaWidth;  // metres
};
struct FigDataArrowTail {
    std::int32_t ArrowType;
    std::int32_t ArrowAngle;
    std::int32_t ArrowUnitType;  // 0 ArrowLength in dots, 1 in metres
    std::int32_t ArrowLength;
    std::int32_t ArrowDir;       // 0 none, 1 at the last point, 2 at the first, 3 both
};
struct FigDataStringTail {
    // The figure's font, owned by the figure control and valid during the call; null: the
    // default font.
    const plat::Font* Font;
    std::int32_t FrameColor;  // bit 31 set: no colour (passed on unchanged)
    std::int32_t FrameVisible;
};
struct FigDataPointTail {
    std::int32_t IconID;  // a pin icon id of the map view
    std::int32_t IconColor;
    std::int32_t IconWidth;  // dots
    std::int32_t IconHeight;
};

union FigDataTail {
    FigDataCircleTail circle;
    FigDataPolylineTail polyline;
    FigDataAreaTail area;
    FigDataArrowTail arrow;
    FigDataStringTail text;
    FigDataPointTail point;
};

struct FigDataBlock {
    std::int32_t FigureVisible;
    std::int32_t BrushColor;
    std::int32_t BrushHatch;
    char Detail[kFigDataDetailBytes];  // the label (a String's text), CP932, terminated
    std::int32_t DetailVisible;
    std::int32_t xDetailOffset;
    std::int32_t yDetailOffset;
    std::int32_t CommentLineVisible;
    std::int32_t PenColor;
    std::int32_t PenWidth;
    std::int32_t PenStyle;
    std::int32_t ShowScale;
    std::int32_t SelectFlag;
    std::int32_t PointCount;
    const BearingPoint* Points;  // PointCount points
    FigDataTail tail;            // of the figure's kind; a Rect or Polygon has none
};
static_assert(offsetof(FigDataBlock, Detail) == 12);
static_assert(offsetof(FigDataBlock, DetailVisible) == 268);
static_assert(offsetof(FigDataBlock, SelectFlag) == 300);
static_assert(offsetof(FigDataBlock, PointCount) == 304);
static_assert(offsetof(FigDataBlock, Points) == 312);
static_assert(offsetof(FigDataBlock, tail) == 320);

// The byte size of the block of a figure type (1 Rect .. 8 PolylineArrow); 0 for another type.
constexpr std::size_t FigDataBlockSize(std::int32_t type) {
    constexpr std::size_t head = offsetof(FigDataBlock, tail);
    switch (type) {
    case 1:
    case 4: return head;
    case 2: return head + sizeof(FigDataCircleTail);
    case 3: return head + sizeof(FigDataPolylineTail);
    case 5: return head + sizeof(FigDataStringTail);
    case 6: return head + sizeof(FigDataPointTail);
    case 7: return head + sizeof(FigDataAreaTail);
    case 8: return head + sizeof(FigDataArrowTail);
    default: return 0;
    }
}

// The heads of an arrow figure as GetFigArrowCrd writes them (256 bytes): four points of the
// head at the first point, four of the head at the last point.
struct FigArrowPoints {
    BearingPoint first[4];
    BearingPoint last[4];
};
static_assert(sizeof(FigArrowPoints) == 256);

}  // namespace qmv20
