// The conversion of a figure data block into the map engine's figure record of its kind: the
// colour rule, the pin icon index of a point figure, the font of a text and the copy of the
// points, each point count checked before a point is read.
#include "figconvert.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "../core/ctrl_util.h"
#include "pin_util.h"
#include "ovmapctrl/style.h"
#include "platform/text.h"

namespace qmv20 {

namespace {

constexpr std::int32_t kPaletteFlag = 0x01000000;

// The label of a block into a record's field: bounded by both fields, terminated, and not
// cutting a double-byte character.
void CopyDetail(char* to, const FigDataBlock& b) {
    plat::Cp932Copy(to, kFigDetailBytes, Text(b.Detail, kFigDataDetailBytes));
}

// The fields every kind with a label takes as they stand (a String has none of them).
template <class R>
void FillLabelled(R& r, const FigDataBlock& b, std::int32_t kind, std::int32_t figId) {
    r.Kind = kind;
    r.FigId = figId;
    r.FigureVisible = b.FigureVisible;
    CopyDetail(r.Detail, b);
    r.DetailVisible = b.DetailVisible;
    r.xDetailOffset = b.xDetailOffset;
    r.yDetailOffset = b.yDetailOffset;
    r.CommentLineVisible = b.CommentLineVisible;
    r.ShowScale = b.ShowScale;
    r.SelectFlag = b.SelectFlag;
}

// The head of the kinds drawn with a pen: the label fields and the pen.
template <class H>
void FillPenHead(H& h, const FigDataBlock& b, std::int32_t kind, std::int32_t figId,
                 std::int32_t mapId) {
    FillLabelled(h, b, kind, figId);
    h.PenColor = FigColorToColorRef(mapId, b.PenColor);
    h.PenWidth = b.PenWidth;
    h.PenStyle = b.PenStyle;
}

// The head of the kinds with a brush.
void FillShapeHead(FigShapeHead& h, const FigDataBlock& b, std::int32_t kind, std::int32_t figId,
                   std::int32_t mapId) {
    FillPenHead(h, b, kind, figId, mapId);
    h.BrushColor = FigColorToColorRef(mapId, b.BrushColor);
    h.BrushHatch = b.BrushHatch;
}

// The number of points a figure of the type reads from a block of `count`; -1 when the count
// does not suit it.
std::int32_t PointsToRead(std::int32_t type, std::int32_t count, const BearingPoint* points) {
    if (count < 0 || count > kFigDataMaxPoints || (count > 0 && points == nullptr)) return -1;
    switch (type) {
    case kFigRect: return count == 4 ? 4 : -1;
    case kFigCircle:
    case kFigString:
    case kFigPoint: return count >= 1 ? 1 : -1;
    default: return count;
    }
}

}  // namespace

std::int32_t FigColorToColorRef(std::int32_t mapId, std::int32_t colour) {
    if (colour == -1) return -1;  // no colour: no pen or no brush
    if ((colour & kPaletteFlag) == 0) return colour;
    const std::int32_t p = colour & 0x00FFFFFF;
    const std::uint32_t rgb = static_cast<std::uint32_t>(OVMapGetPalColor(mapId, p + 1));
    return static_cast<std::int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

bool FigDataToRecord(const FigDataBlock& b, std::int32_t type, std::int32_t figId,
                     std::int32_t mapId, std::size_t pictureCount, FigRecordCopy* out) {
    if (type < kFigRect || type > kFigPolylineArrow) return false;
    const std::int32_t n = PointsToRead(type, b.PointCount, b.Points);
    if (n < 0) return false;
    out->points.assign(b.Points, b.Points + n);
    const BearingPoint* pts = out->points.empty() ? nullptr : out->points.data();
    FigRecord& r = out->record;
    std::memset(&r, 0, sizeof r);
    switch (type) {
    case kFigRect:
    case kFigPolygon:
        FillShapeHead(r.polygon.head, b, type, figId, mapId);
        r.polygon.PointCount = n;
        r.polygon.Points = pts;
        break;
    case kFigCircle:
        FillShapeHead(r.circle.head, b, type, figId, mapId);
        r.circle.Radius = b.tail.circle.Radius;
        r.circle.CenterVisible = b.tail.circle.CenterVisible;
        r.circle.Center = pts;
        break;
    case kFigPolyline:
        FillPenHead(r.polyline.head, b, kFigPolyline, figId, mapId);
        r.polyline.CommentConnectPosition = b.tail.polyline.CommentConnectPosition;
        r.polyline.MouseHitcheckWidth = b.tail.polyline.MouseHitcheckWidth;
        r.polyline.PointCount = n;
        r.polyline.Points = pts;
        break;
    case kFigPolylineArea:
        FillShapeHead(r.area.head, b, type, figId, mapId);
        r.area.CommentConnectPosition = 0;
        r.area.HitWidth = b.tail.area.AreaWidth;
        r.area.AreaWidth = b.tail.area.AreaWidth;
        r.area.PointCount = n;
        r.area.Points = pts;
        break;
    case kFigPolylineArrow:
        FillShapeHead(r.arrow.head, b, type, figId, mapId);
        r.arrow.CommentConnectPosition = 0;
        r.arrow.MouseHitcheckWidth = b.PenWidth;
        r.arrow.ArrowType = b.tail.arrow.ArrowType;
        r.arrow.ArrowAngle = b.tail.arrow.ArrowAngle;
        r.arrow.ArrowUnitType = b.tail.arrow.ArrowUnitType;
        r.arrow.ArrowLength = b.tail.arrow.ArrowLength;
        r.arrow.ArrowDir = b.tail.arrow.ArrowDir;
        r.arrow.PointCount = n;
        r.arrow.Points = pts;
        break;
    case kFigString: {
        FigStringRecord& t = r.text;
        const FigDataStringTail& tail = b.tail.text;
        t.Kind = kFigString;
        t.FigId = figId;
        t.FigureVisible = b.FigureVisible;
        t.FrameColor = tail.FrameColor < 0 ? tail.FrameColor : FigColorToColorRef(mapId, tail.FrameColor);
        CopyDetail(t.Detail, b);
        t.PenColor = FigColorToColorRef(mapId, b.PenColor);
        t.ShowScale = b.ShowScale;
        t.SelectFlag = b.SelectFlag;
        if (tail.Font) {
            out->font = tail.Font->Log();
            t.Font = &out->font;
        }
        t.FrameVisible = tail.FrameVisible;
        t.Point = pts;
        break;
    }
    case kFigPoint: {
        FigPointRecord& p = r.point;
        const FigDataPointTail& tail = b.tail.point;
        FillLabelled(p, b, kFigPoint, figId);
        p.IconColor = tail.IconColor;
        p.IconIndex = PinIconIdToIndex(tail.IconID, static_cast<std::int32_t>(pictureCount));
        p.IconWidth = tail.IconWidth;
        p.IconHeight = tail.IconHeight;
        p.Point = pts;
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace qmv20
