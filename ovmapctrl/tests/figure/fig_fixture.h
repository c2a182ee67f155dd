// What the figure tests share: a map over the sample data at Tokyo station, figure records of
// every kind placed by window points, and the window's pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <list>
#include <vector>

#include "../../../geodata/tests/volume_fixture.h"
#include "../../src/view/map_instance.h"
#include "../../src/view/map_view_ops.h"
#include "../map_host.h"
#include "ovmapctrl/figure.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"

namespace figtest {

// Colours as a caller gives them (0x00BBGGRR) and as the window's pixels show them.
inline constexpr std::int32_t kRedRef = 0x0000FF;
inline constexpr std::int32_t kGreenRef = 0x00FF00;
inline constexpr std::int32_t kBlueRef = 0xFF0000;
// Pixels hold red in the high byte, the reverse of the caller's order, so a figure given kRedRef
// (0x0000FF) has to be looked for as kRed (0xFF0000). Green is the same number in both orders, so
// a mix-up shows only with red or blue.
inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kGreen = 0x00FF00;
inline constexpr std::uint32_t kBlue = 0x0000FF;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

inline BearingPoint Bearing(const AbsolutePoint& p) {
    BearingPoint b{};
    AbsToBearing(&p, b.x, b.y);
    return b;
}

// The head fields every shape record starts with: visible, pen 1 dot solid in the colour, no
// fill, no label.
inline void ShapeHead(FigShapeHead* h, std::int32_t kind, std::int32_t figId, std::int32_t pen) {
    // Only these six fields are written. The absence of a fill and a label rests on the caller
    // passing a record it has just cleared with r{}.
    h->Kind = kind;
    h->FigId = figId;
    h->FigureVisible = 1;
    h->PenColor = pen;
    h->PenWidth = 1;
    h->PenStyle = 1;
}

inline void LineHead(FigLineHead* h, std::int32_t kind, std::int32_t figId, std::int32_t pen) {
    h->Kind = kind;
    h->FigId = figId;
    h->FigureVisible = 1;
    h->PenColor = pen;
    h->PenWidth = 1;
    h->PenStyle = 1;
}

// A map of 640 x 480 showing the sample data at Tokyo station at 1:6,200; figures are placed by
// window points of that view.
class FigMap : public maphost::MapFixture {
protected:
    // An ASSERT inside a helper returns from that helper only, so the wrappers are what stop SetUp
    // when opening the map or its data fails. The refresh comes before any test converts window
    // points or reads pixels.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenMap("FigHost", 640, 480));
        ASSERT_NO_FATAL_FAILURE(maphost::UseSampleAtTokyoStation(inst, dir.path()));
        ASSERT_EQ(OVMapRefresh(id), 1);
        layer = OVFigAddLayer(id);
        ASSERT_EQ(layer, 1);
    }

    // The position under a window point, and back.
    AbsolutePoint At(int x, int y) {
        // EXPECT is used because gtest's ASSERT macros need a function returning void. After a
        // failed conversion the test goes on with whatever p holds.
        AbsolutePoint p{};
        const MapDot d{x, y};
        EXPECT_EQ(MapWindowToAbs(&p, &d), 1);
        return p;
    }
    MapDot Win(const AbsolutePoint& p) {
        MapDot d{};
        EXPECT_EQ(MapAbsToWindow(&p, &d), 1);
        return d;
    }

    // The bearing points of window points, kept alive for a record.
    const BearingPoint* Points(std::initializer_list<MapDot> dots) {
        // Each call gets a vector of its own in kept, which later calls never touch, so pointers
        // in earlier records stay valid until the fixture is destroyed.
        std::vector<BearingPoint>& v = kept.emplace_back();
        for (const MapDot& d : dots) v.push_back(Bearing(At(d.x, d.y)));
        // The pointer is taken after the last push_back, since growing the vector may move its
        // elements.
        return v.data();
    }

    // The window points are converted when the record is built, so a record made before the view
    // changes keeps its old map position.
    FigRecord Polygon(std::int32_t kind, std::int32_t figId, std::int32_t pen,
                      std::initializer_list<MapDot> dots) {
        FigRecord r{};
        ShapeHead(&r.polygon.head, kind, figId, pen);
        r.polygon.PointCount = std::int32_t(dots.size());
        r.polygon.Points = Points(dots);
        return r;
    }
    // A rectangle of window dots.
    FigRecord Rect(std::int32_t figId, std::int32_t pen, int l, int t, int r, int b) {
        // The corners run clockwise on screen from the top left, and the first is not repeated at
        // the end.
        return Polygon(kFigRect, figId, pen, {{l, t}, {r, t}, {r, b}, {l, b}});
    }
    // A rectangle filled solid in its pen's colour.
    FigRecord Filled(std::int32_t figId, std::int32_t colour, int l, int t, int r, int b) {
        FigRecord rec = Rect(figId, colour, l, t, r, b);
        // Outline and inside share one colour, so a count of that colour takes in both.
        rec.polygon.head.BrushHatch = 1;
        rec.polygon.head.BrushColor = colour;
        return rec;
    }
    FigRecord Polyline(std::int32_t figId, std::int32_t pen, std::initializer_list<MapDot> dots) {
        FigRecord r{};
        LineHead(&r.polyline.head, kFigPolyline, figId, pen);
        r.polyline.MouseHitcheckWidth = 5;
        r.polyline.PointCount = std::int32_t(dots.size());
        r.polyline.Points = Points(dots);
        return r;
    }
    FigRecord Circle(std::int32_t figId, std::int32_t pen, int x, int y, std::int32_t metres) {
        FigRecord r{};
        ShapeHead(&r.circle.head, kFigCircle, figId, pen);
        // The radius is in metres, so its size in dots follows the scale; by the geometry test's
        // figures for 1:6,200, 100 m is 57 dots.
        r.circle.Radius = metres;
        r.circle.Center = Points({{x, y}});
        return r;
    }
    FigRecord Text(std::int32_t figId, std::int32_t pen, int x, int y, const char* text) {
        FigRecord r{};
        r.text.Kind = kFigString;
        r.text.FigId = figId;
        r.text.FigureVisible = 1;
        r.text.FrameColor = -1;
        r.text.PenColor = pen;
        // Longer text is cut to leave one byte free, and strncpy adds no terminator then, so the
        // string's end relies on r{} having zeroed that last byte.
        std::strncpy(r.text.Detail, text, sizeof r.text.Detail - 1);
        r.text.Point = Points({{x, y}});
        return r;
    }
    FigRecord Point(std::int32_t figId, std::int32_t icon, std::int32_t colour, int x, int y) {
        FigRecord r{};
        r.point.Kind = kFigPoint;
        r.point.FigId = figId;
        r.point.FigureVisible = 1;
        r.point.IconIndex = icon;
        r.point.IconColor = colour;
        r.point.IconWidth = 16;
        r.point.IconHeight = 16;
        r.point.Point = Points({{x, y}});
        return r;
    }
    FigRecord Arrow(std::int32_t figId, std::int32_t pen, std::initializer_list<MapDot> dots) {
        FigRecord r{};
        ShapeHead(&r.arrow.head, kFigPolylineArrow, figId, pen);
        r.arrow.MouseHitcheckWidth = 1;
        r.arrow.ArrowType = 3;
        r.arrow.ArrowAngle = 30;
        r.arrow.ArrowUnitType = 0;
        r.arrow.ArrowLength = 20;
        r.arrow.ArrowDir = 1;
        r.arrow.PointCount = std::int32_t(dots.size());
        r.arrow.Points = Points(dots);
        return r;
    }
    FigRecord Area(std::int32_t figId, std::int32_t pen, std::int32_t metres,
                   std::initializer_list<MapDot> dots) {
        FigRecord r{};
        ShapeHead(&r.area.head, kFigPolylineArea, figId, pen);
        r.area.AreaWidth = metres;
        r.area.PointCount = std::int32_t(dots.size());
        r.area.Points = Points(dots);
        return r;
    }
    FigRecord OffsetLine(std::int32_t figId, std::int32_t pen, std::int32_t level,
                         std::initializer_list<MapDot> dots) {
        FigRecord r{};
        LineHead(&r.offsetLine.head, kFigOffsetLine, figId, pen);
        r.offsetLine.MouseHitcheckWidth = 3;
        // The geometry test has levels 1 to 6 shift to the left of travel and 0 or 7 shift
        // nothing: an eastward line at level 3 moves 3 dots up. Reversing the dots therefore moves
        // the line to the other side.
        r.offsetLine.OffsetLevel = level;
        r.offsetLine.PointCount = std::int32_t(dots.size());
        r.offsetLine.Points = Points(dots);
        return r;
    }

    void Redraw() { ASSERT_EQ(OVMapRefresh(id), 1); }
    // A figure update (mode 4) painted.
    void FigureUpdate() {
        // The draw follows the update so that pixels read afterwards show the new figures; a
        // failed update returns before it.
        ASSERT_EQ(OVMapUpdate(id, 4), 1);
        ASSERT_EQ(OVMapDraw(id, nullptr), 1);
    }

    std::uint32_t Pixel(int x, int y) { return maphost::WindowPixel(window, x, y); }
    // The number of pixels of a colour in a window rectangle.
    int Count(int left, int top, int width, int height, std::uint32_t colour) {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        maphost::WindowPixels(window, &px, &w, &h);
        int n = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                // The bounds are tested before px is indexed, so parts of the rectangle outside
                // the window count as nothing. Right and bottom edges are excluded: left 10 and
                // width 5 cover x 10 to 14. Only exact colour matches count, so a blended edge
                // pixel would be missed.
                if (x >= 0 && y >= 0 && x < w && y < h && px[std::size_t(y) * w + x] == colour) ++n;
            }
        }
        return n;
    }

    volfix::TempDir dir;
    int layer = 0;
    // Owns the points that the records merely point to, so no record may be used after the fixture
    // is gone.
    std::list<std::vector<BearingPoint>> kept;
};

}  // namespace figtest
