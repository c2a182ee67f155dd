// The on-map widgets: the three tiles (direction mark, scale bar, traffic time caption) and when
// the redraw repaints them, the widget drag, the back pictures, the home mark, the mesh grid and
// the mesh-code labels.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../../src/figure/fig_geometry.h"
#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/view/map_scale.h"
#include "../../src/data/map_source.h"
#include "../../src/widget/map_widget.h"
#include "../../src/style/palette.h"
#include "../../src/pin/pin_bitmaps.h"
#include "../../src/widget/widget_bitmaps.h"
#include "datakit/bytes.h"
#include "../../../geodata/tests/volume_fixture.h"
#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "../draw_helpers.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/win.h"

namespace {

namespace dk = datakit;

using maphost::kTokyoStation;
using volfix::TempDir;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kSlateBlue = 0x6A5ACD;  // the direction mark's face

class WidgetTest : public maphost::MapFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenMap("WidgetHost", 640, 480)); }

    MapTile& Tile(int n) { return inst->surface.tiles[n]; }
    std::uint32_t TilePixel(int n, int x, int y) { return Tile(n).bitmap.Pixel(x, y) & 0xFFFFFF; }
    // The calls of a tile's context while f runs.
    template <class F>
    std::vector<plat::DcCall> TileCalls(int n, F f) {
        plat::Dc& dc = *Tile(n).dc;
        dc.StartRecording();
        dc.ClearLog();
        f();
        dc.StopRecording();
        return dc.Log();
    }
    static std::vector<plat::DcCall> Only(const std::vector<plat::DcCall>& calls, plat::DcOp op) {
        return drawtest::CallsWithOp(calls, op);
    }
    // The calls of the surface's context during a full redraw.
    std::vector<plat::DcCall> RecordRefresh(int* result = nullptr) {
        plat::Dc& dc = *inst->surface.dc;
        const int r = drawtest::RecordedRefresh(dc, id);
        if (result) *result = r;
        return dc.Log();
    }
    std::uint32_t WindowPixel(int x, int y) { return maphost::WindowPixel(window, x, y); }
    void UseSampleAtTokyoStation() { maphost::UseSampleAtTokyoStation(inst, dir.path()); }
    // The window point of a position text pair.
    MapDot Win(const char* lon, const char* lat) {
        int x = 0, y = 0;
        EXPECT_EQ(OVMapBearingToWin(id, lon, lat, &x, &y), 1) << lon << " " << lat;
        return MapDot{x, y};
    }
    std::string File(const std::string& name) { return dir.path() + "/" + name; }
    // A picture file of one colour.
    std::string SolidBmp(const std::string& name, std::uint32_t rgb, int w = 8, int h = 8) {
        plat::Dib d = plat::Dib::Create(w, h);
        d.Fill(rgb);
        EXPECT_TRUE(plat::WriteBmpFile(d, File(name), 24));
        return File(name);
    }

    TempDir dir;
};

// ---- the tiles ----

TEST(WidgetBitmaps, PicturesHaveTheirSizesAndDepths) {
    struct Case {
        const char* name;
        const std::uint8_t* bytes;
        std::size_t size;
        int width, height, bits;
    };
    const Case cases[] = {
        {"101", kWidgetBitmap101, kWidgetBitmap101Size, 156, 24, 8},
        {"103", kWidgetBitmap103, kWidgetBitmap103Size, 32, 32, 8},
        {"123", kWidgetBitmap123, kWidgetBitmap123Size, 156, 20, 24},
        {"pin 6", kPinBitmapUprightCross, kPinBitmapUprightCrossSize, 16, 16, 1},
    };
    auto le = [](const std::uint8_t* p, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.size, 54u) << c.name;
        EXPECT_EQ(c.bytes[0], 'B') << c.name;
        EXPECT_EQ(le(c.bytes + 2, 4), c.size) << c.name;
        EXPECT_EQ(int(le(c.bytes + 18, 4)), c.width) << c.name;
        EXPECT_EQ(int(le(c.bytes + 22, 4)), c.height) << c.name;
        EXPECT_EQ(int(le(c.bytes + 28, 2)), c.bits) << c.name;
        const plat::Dib d = plat::ReadBmp(std::span<const std::uint8_t>(c.bytes, c.size));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d.Width(), c.width);
    }
    // The cross: black through the middle, white in the corners.
    const plat::Dib cross = plat::ReadBmp(
        std::span<const std::uint8_t>(kPinBitmapUprightCross, kPinBitmapUprightCrossSize));
    EXPECT_EQ(cross.Pixel(7, 2) & 0xFFFFFF, kBlack);
    EXPECT_EQ(cross.Pixel(2, 8) & 0xFFFFFF, kBlack);
    EXPECT_EQ(cross.Pixel(2, 2) & 0xFFFFFF, kWhite);
}

TEST_F(WidgetTest, ScaleBarReadsTheScaleAndTheGroundLengthOfItsRuler) {
    struct Case {
        std::uint32_t denominator;
        const char* ratio;
        const char* ground;  // 4 cm on the ground
    };
    const Case cases[] = {
        {12000, "1/12000", "480.0m"},
        {100000, "1/100000", "4.000km"},
        {1000, "1/1000", "40.0m"},
        {20000, "1/20000", "800.0m"},
        {12800000, "1/12800000", "512.000km"},
    };
    for (const Case& c : cases) {
        const auto texts = Only(TileCalls(kTileScaleBar, [&] { WidgetDrawScaleBar(c.denominator); }),
                                plat::DcOp::TextOut);
        ASSERT_EQ(texts.size(), 2u) << c.denominator;
        EXPECT_EQ(texts[0].text, c.ratio);
        EXPECT_EQ(texts[0].points[0], (plat::Point{15, 10}));
        EXPECT_EQ(texts[1].text, c.ground);
        EXPECT_EQ(texts[1].points[0], (plat::Point{95, 10}));
        for (const auto& t : texts) {
            EXPECT_EQ(t.fontFace, plat::Sjis("ＭＳ ゴシック"));
            EXPECT_EQ(t.fontHeight, -11);
            EXPECT_EQ(t.bkMode, plat::BkMode::Opaque);
        }
    }
}

TEST_F(WidgetTest, ScaleBarShowsItsBackgroundAndText) {
    WidgetDrawScaleBar(12000);
    EXPECT_EQ(TilePixel(kTileScaleBar, 0, 0), kBlack);      // the frame
    EXPECT_EQ(TilePixel(kTileScaleBar, 0, 23), kBlack);
    EXPECT_EQ(TilePixel(kTileScaleBar, 80, 1), kWhite);     // the box above the ruler
    EXPECT_EQ(TilePixel(kTileScaleBar, 80, 7), kBlack);     // the ruler's base line
    int ink = 0;  // dark dots of "1/12000"
    for (int y = 10; y < 23; ++y) {
        for (int x = 15; x < 60; ++x) ink += TilePixel(kTileScaleBar, x, y) == kBlack;
    }
    EXPECT_GT(ink, 20);
}

// At 1 : 50,000 the bar reads "2.000km": its period sits on the baseline of the digits (no ink
// of the text below the "2"), so it cannot be taken for a comma.
TEST_F(WidgetTest, ScaleBarPeriodSitsOnTheBaseline) {
    WidgetDrawScaleBar(50000);
    // The text's box: from (95, 10), 7 half-width characters of 6 dots, 11 dots high.
    auto lowestInk = [&](int x0, int x1) {
        int lowest = -1;
        for (int y = 10; y < 21; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (TilePixel(kTileScaleBar, x, y) == kBlack) lowest = y;
            }
        }
        return lowest;
    };
    const int two = lowestInk(95, 101);
    ASSERT_GT(two, 10);
    EXPECT_EQ(lowestInk(101, 107), two);  // the period
    EXPECT_EQ(lowestInk(95, 95 + 7 * 6), two);
    // The period is a dot on the baseline row.
    int dot = 0;
    for (int x = 101; x < 107; ++x) dot += TilePixel(kTileScaleBar, x, two) == kBlack;
    EXPECT_GE(dot, 1);
}

TEST_F(WidgetTest, TrafficCaptionShowsTheTime) {
    struct Case {
        std::int32_t time;
        const char* utf8;
    };
    const Case cases[] = {
        {905, "交通情報　09時 05分現在"},
        {0, "交通情報　00時 00分現在"},
        {2359, "交通情報　23時 59分現在"},
    };
    for (const Case& c : cases) {
        const auto texts = Only(TileCalls(kTileTraffic, [&] { WidgetDrawTrafficTime(c.time); }),
                                plat::DcOp::TextOut);
        ASSERT_EQ(texts.size(), 1u) << c.time;
        EXPECT_EQ(texts[0].text, plat::Sjis(c.utf8));
        EXPECT_EQ(texts[0].points[0], (plat::Point{8, 6}));
        EXPECT_EQ(texts[0].fontHeight, -11);
    }
    EXPECT_EQ(TilePixel(kTileTraffic, 0, 0), kBlack);
    EXPECT_EQ(TilePixel(kTileTraffic, 150, 3), kWhite);
}

TEST_F(WidgetTest, TrafficCaptionWithoutATimeDrawsNothing) {
    const auto calls = TileCalls(kTileTraffic, [] { WidgetDrawTrafficTime(-1); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(TilePixel(kTileTraffic, 10, 10), 0u);
}

TEST_F(WidgetTest, DirectionArrowTurnsWithTheDirection) {
    struct Case {
        std::int32_t step;
        plat::Point tip;    // the arrow's point
        plat::Point shaft;  // a dot of its shaft
        plat::Point face;   // a dot beside it that stays slate blue
    };
    // A quarter turn (64) puts the tip (2, -14) at (-14, -2) from the centre (16, 16).
    const Case cases[] = {
        {0, {18, 2}, {16, 24}, {8, 16}},
        {64, {2, 14}, {24, 16}, {16, 24}},
        {128, {14, 30}, {16, 8}, {24, 16}},
        {192, {30, 18}, {8, 16}, {16, 8}},
    };
    for (const Case& c : cases) {
        const auto polys = Only(TileCalls(kTileDirection, [&] { WidgetDrawDirection(c.step); }),
                                plat::DcOp::Polygon);
        ASSERT_EQ(polys.size(), 1u) << c.step;
        ASSERT_EQ(polys[0].points.size(), 14u);
        EXPECT_EQ(polys[0].points[12], c.tip) << c.step;
        EXPECT_EQ(polys[0].pen.style, plat::PenStyle::Null);
        EXPECT_EQ(TilePixel(kTileDirection, c.shaft.x, c.shaft.y), kWhite) << c.step;
        EXPECT_EQ(TilePixel(kTileDirection, c.face.x, c.face.y), kSlateBlue) << c.step;
    }
}

TEST_F(WidgetTest, TileVectorListStopsAtItsEndAndSkipsBadLists) {
    TilePointList square{3, {10, 10, 20, 10, 20, 20, 10, 20}};
    TilePointList tooLong{kTilePointsMax, {}};
    const TilePointList* lists[] = {&square, &tooLong};
    const std::uint32_t commands[] = {kTileCmdColour | 216, kTileCmdPolygon, 1,  // too long
                                      kTileCmdPolygon, 7,                         // no such list
                                      kTileCmdPolygon, 0, kTileCmdEnd, kTileCmdPolygon, 0};
    const auto calls = TileCalls(kTileDirection, [&] {
        TileRunVectors(kTileDirection, commands, int(std::size(commands)), lists, 2);
    });
    EXPECT_EQ(Only(calls, plat::DcOp::Polygon).size(), 1u);
    EXPECT_EQ(TilePixel(kTileDirection, 15, 15), kWhite);
    // A polygon command at the end of the words names nothing.
    const std::uint32_t cut[] = {kTileCmdPolygon};
    EXPECT_TRUE(Only(TileCalls(kTileDirection, [&] { TileRunVectors(kTileDirection, cut, 1, lists, 2); }),
                     plat::DcOp::Polygon)
                    .empty());
}

TEST_F(WidgetTest, RedrawRepaintsATileOnlyWhenItsValueChanged) {
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The first redraw painted both tiles.
    EXPECT_EQ(TilePixel(kTileDirection, 16, 24), kWhite);
    EXPECT_EQ(TilePixel(kTileScaleBar, 0, 0), kBlack);
    auto both = [&](auto f) {
        std::vector<plat::DcCall> scale;
        auto dir = TileCalls(kTileDirection, [&] { scale = TileCalls(kTileScaleBar, f); });
        return std::make_pair(dir.size(), scale.size());
    };
    auto same = both([&] { OVMapRefresh(id); });
    EXPECT_EQ(same.first, 0u);
    EXPECT_EQ(same.second, 0u);
    auto turned = both([&] { OVMapSetDirEx(id, 64); });
    EXPECT_GT(turned.first, 0u);
    EXPECT_EQ(turned.second, 0u);
    EXPECT_EQ(TilePixel(kTileDirection, 24, 16), kWhite);
    auto scaled = both([&] { OVMapSetScaleEx(id, 25000); });
    EXPECT_EQ(scaled.first, 0u);
    EXPECT_GT(scaled.second, 0u);
    // Without traffic drawn the caption stays hidden: the window shows the map at its place.
    EXPECT_EQ(Tile(kTileTraffic).shown, 0);
    for (int x : {0, 10, 80}) {
        EXPECT_EQ(WindowPixel(640 - 159 + x, 4 + 10), WindowPixel(640 - 159 + x, 4 + 30)) << x;
    }
}

// The demo's view: the sample around Tokyo station shows the white arrow on the slate-blue
// square and the scale bar with its text, where the tiles were black before they were drawn.
TEST_F(WidgetTest, FullDrawShowsTheDirectionMarkAndTheScaleBar) {
    UseSampleAtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The direction mark at (4, 4).
    EXPECT_EQ(WindowPixel(4 + 16, 4 + 24), kWhite);
    EXPECT_EQ(WindowPixel(4 + 8, 4 + 16), kSlateBlue);
    // The scale bar at (640 - 159, 480 - 30).
    const int bx = 640 - 159, by = 480 - 30;
    EXPECT_EQ(WindowPixel(bx, by), kBlack);
    EXPECT_EQ(WindowPixel(bx + 80, by + 1), kWhite);
    int ink = 0;
    for (int y = by + 10; y < by + 23; ++y) {
        for (int x = bx + 15; x < bx + 150; ++x) ink += WindowPixel(x, y) == kBlack;
    }
    EXPECT_GT(ink, 40);  // "1/6200" and "248.0m"
    // The window shows both tiles as they are.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(WindowPixel(4 + x, 4 + y), TilePixel(kTileDirection, x, y)) << x << "," << y;
        }
    }
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 155; ++x) {
            ASSERT_EQ(WindowPixel(bx + x, by + y), TilePixel(kTileScaleBar, x, y)) << x << "," << y;
        }
    }
}

// ---- the widget drag ----

TEST_F(WidgetTest, HitTestIncludesTheTileEdges) {
    // The scale bar: left 481, top 450, 156 x 24.
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {{481, 450, 1}, {637, 474, 1}, {638, 474, 0}, {480, 460, 0},
                          {500, 449, 0}, {500, 475, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(WidgetHitTest(kMapWidgetScaleBar, c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    EXPECT_EQ(WidgetHitTest(kMapWidgetDirection, 4, 4), 1);
    EXPECT_EQ(WidgetHitTest(kMapWidgetDirection, 36, 36), 1);
    EXPECT_EQ(WidgetHitTest(kTileTraffic, 500, 10), 0);  // the caption is not a drag widget
}

TEST_F(WidgetTest, ScaleBarDragStopsAtTheFormsRightEdge) {
    ASSERT_EQ(OVMapRefresh(id), 1);
    const MapDot origin = inst->surface.windowOrigin;
    MapDragOutline& outline = inst->surface.dragOutline;
    // Grab the bar 19 dots right of and 10 below its corner (481, 450).
    ASSERT_EQ(WidgetDragStart(kMapWidgetScaleBar, 500, 460), 1);
    EXPECT_EQ(WidgetDragMove(kMapWidgetScaleBar, 500, 460), 0);  // not moved
    // Left and up by 10: the outline is armed there, in surface coordinates.
    ASSERT_EQ(WidgetDragMove(kMapWidgetScaleBar, 490, 450), 1);
    EXPECT_EQ(outline.pending, 1);
    EXPECT_EQ(outline.x, 471 + origin.x);
    EXPECT_EQ(outline.y, 440 + origin.y);
    EXPECT_EQ(outline.width, 156);
    EXPECT_EQ(outline.height, 24);
    EXPECT_EQ(outline.colour, 0);
    outline.pending = 0;
    // Right by 5 dots past that would put the bar's right edge at 641: refused.
    EXPECT_EQ(WidgetDragMove(kMapWidgetScaleBar, 505, 450), 0);
    EXPECT_EQ(outline.pending, 0);
    // Releasing there puts the bar where the outline was last shown.
    ASSERT_EQ(WidgetDragStop(kMapWidgetScaleBar, 505, 450), 1);
    EXPECT_EQ(Tile(kTileScaleBar).rightOffset, 640 - 471);
    EXPECT_EQ(Tile(kTileScaleBar).top, 440);
    // Released where it fits: placed there; up to the right edge exactly.
    ASSERT_EQ(WidgetDragStart(kMapWidgetScaleBar, 471, 440), 1);
    ASSERT_EQ(WidgetDragStop(kMapWidgetScaleBar, 484, 456), 1);
    EXPECT_EQ(Tile(kTileScaleBar).rightOffset, 156);
    EXPECT_EQ(Tile(kTileScaleBar).top, 456);
}

TEST_F(WidgetTest, DragStopWithoutAnAcceptedMoveReturnsToTheStart) {
    ASSERT_EQ(WidgetDragStart(kMapWidgetDirection, 10, 10), 1);
    EXPECT_EQ(WidgetDragMove(kMapWidgetDirection, 0, 10), 0);  // left edge at -6
    ASSERT_EQ(WidgetDragStop(kMapWidgetDirection, 0, 10), 1);
    EXPECT_EQ(640 - Tile(kTileDirection).rightOffset, 4);
    EXPECT_EQ(Tile(kTileDirection).top, 4);
}

// With the form starting inside the window the tile must still fit inside the form, whose right
// edge in window points is its start plus its width.
TEST_F(WidgetTest, DragLimitIsTheFormWithAnOffsetFormStart) {
    ASSERT_EQ(OVMapSetFormStart(id, 100, 0), 1);
    ASSERT_EQ(inst->surface.formWidth, 540);
    const int left = 100 + 540 - Tile(kTileScaleBar).rightOffset;  // 481 in the window
    ASSERT_EQ(WidgetHitTest(kMapWidgetScaleBar, left, 450), 1);
    ASSERT_EQ(WidgetDragStart(kMapWidgetScaleBar, left, 450), 1);
    EXPECT_EQ(WidgetDragMove(kMapWidgetScaleBar, left + 3, 450), 1);  // right edge at 640
    EXPECT_EQ(WidgetDragMove(kMapWidgetScaleBar, left + 4, 450), 0);  // 641: outside the form
}

// With the form starting at (100, 40) the tiles stand in the form, not at the window's corner:
// the direction mark at (104, 44), the traffic caption at (100 + 540 - 159, 44), the scale bar
// 30 dots above the form's bottom; the hit test and the drag outline take the same offset.
TEST_F(WidgetTest, TilesHitTestAndDragOutlineFollowTheFormStart) {
    UseSampleAtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);
    ASSERT_EQ(OVMapSetFormStart(id, 100, 40), 1);
    // The caption as a traffic drawing would leave it, shown on the window again.
    Tile(kTileTraffic).shown = 1;
    WidgetDrawTrafficTime(905);
    MapSurfacePresent();
    struct Place {
        int tile, x, y;
    };
    const Place places[] = {{kTileDirection, 104, 44}, {kTileTraffic, 481, 44},
                            {kTileScaleBar, 481, 450}};
    for (const Place& p : places) {
        const int w = p.tile == kTileDirection ? 32 : 155;
        const int h = Tile(p.tile).height;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(WindowPixel(p.x + x, p.y + y), TilePixel(p.tile, x, y))
                    << p.tile << ": " << x << "," << y;
            }
        }
    }
    // The hit test takes window points.
    EXPECT_EQ(OVMapDirHitCheck(id, 104, 44), 1);
    EXPECT_EQ(OVMapDirHitCheck(id, 136, 76), 1);
    EXPECT_EQ(OVMapDirHitCheck(id, 103, 44), 0);
    EXPECT_EQ(OVMapDirHitCheck(id, 10, 10), 0);
    EXPECT_EQ(OVMapScaleHitCheck(id, 481, 450), 1);
    EXPECT_EQ(OVMapScaleHitCheck(id, 480, 450), 0);

    // Dragging the mark 20 dots right and down shows its outline there (where the tile, still in
    // its place up to (136, 76), does not cover it).
    ASSERT_EQ(OVMapDirMoveStart(id, 110, 50), 1);
    ASSERT_EQ(OVMapDirMove(id, 130, 70), 1);
    EXPECT_EQ(WindowPixel(124, 80), kBlack);
    EXPECT_EQ(WindowPixel(124 + 20, 64), kBlack);
    EXPECT_EQ(WindowPixel(124 + 32, 64 + 20), kBlack);
    EXPECT_EQ(WindowPixel(124, 64 + 32), kBlack);
    // Released there: the tile stands at (124, 64) and is hit there.
    ASSERT_EQ(OVMapDirMoveStop(id, 130, 70), 1);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(WindowPixel(124 + x, 64 + y), TilePixel(kTileDirection, x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(OVMapDirHitCheck(id, 124, 64), 1);
    EXPECT_EQ(OVMapDirHitCheck(id, 123, 64), 0);
    // The form's left edge bounds the drag: the mark cannot leave the form to the left.
    ASSERT_EQ(OVMapDirMoveStart(id, 130, 70), 1);
    EXPECT_EQ(WidgetDragMove(kMapWidgetDirection, 106, 70), 1);  // corner at 100
    EXPECT_EQ(WidgetDragMove(kMapWidgetDirection, 105, 70), 0);  // 99: outside
    EXPECT_EQ(WidgetDragMove(kMapWidgetDirection, 106, 45), 0);  // top at 39: outside
}

// Drag points far apart are refused, never wrapped into a short move inside the form.
TEST_F(WidgetTest, FarDragPointsAreRefused) {
    ASSERT_EQ(OVMapRefresh(id), 1);
    ASSERT_EQ(WidgetDragStart(kMapWidgetDirection, INT_MIN, INT_MIN), 1);
    EXPECT_EQ(WidgetDragMove(kMapWidgetDirection, INT_MAX, INT_MAX), 0);
    EXPECT_EQ(inst->surface.dragOutline.pending, 0);
    ASSERT_EQ(WidgetDragStop(kMapWidgetDirection, INT_MAX, INT_MAX), 1);
    EXPECT_EQ(640 - Tile(kTileDirection).rightOffset, 4);  // back at the start
    EXPECT_EQ(Tile(kTileDirection).top, 4);
    ASSERT_EQ(WidgetDragStart(kMapWidgetScaleBar, INT_MAX, INT_MAX), 1);
    EXPECT_EQ(WidgetDragMove(kMapWidgetScaleBar, INT_MIN, INT_MIN), 0);
    ASSERT_EQ(WidgetDragStop(kMapWidgetScaleBar, INT_MIN, INT_MIN), 1);
    EXPECT_EQ(Tile(kTileScaleBar).rightOffset, 159);
    EXPECT_EQ(Tile(kTileScaleBar).top, 450);
}

// ---- back pictures ----

TEST_F(WidgetTest, BackPictureFileNamesAndResults) {
    const std::string bmp = SolidBmp("MAP.BMP", 0xFF0000);
    std::filesystem::copy_file(bmp, File("map.gif"));
    std::filesystem::copy_file(bmp, File("x.bmp"));
    std::filesystem::copy_file(bmp, File(".bmp"));
    struct Case {
        std::string name;
        int id;
    };
    const Case cases[] = {
        {File("MAP.BMP"), 1},       // accepted as a bitmap, whatever the case
        {File("map.gif"), 0},       // another ending
        {File("missing.bmp"), 0},   // cannot be read
        {File("map.gif") + ".ico", 0},  // an icon ending, but no such file
        {File("x.bmp"), 2},
        {"x.bmp", 0},               // five characters, not found here
        {".bmp", 0},                // shorter than five characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OVMapAddBackBitmap(id, c.name.c_str(), "E139.4600", "N35.4000", "E139.4700",
                                     "N35.4100"),
                  c.id)
            << c.name;
    }
    EXPECT_EQ(BackPictureCount(), 2);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(OVMapAddBackBitmap(id + 1, bmp.c_str(), "E139", "N35", "E140", "N36"), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
    EXPECT_EQ(OVMapRemoveBackPicture(id + 1, 1), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
    EXPECT_EQ(OVMapClearBackPicture(id + 1), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
}

TEST_F(WidgetTest, BackPictureIdsCountOnPerMap) {
    const std::string bmp = SolidBmp("a.bmp", 0x00FF00);
    auto add = [&](int map) {
        return OVMapAddBackBitmap(map, bmp.c_str(), "E139.4600", "N35.4000", "E139.4700",
                                  "N35.4100");
    };
    EXPECT_EQ(add(id), 1);
    EXPECT_EQ(add(id), 2);
    EXPECT_EQ(OVMapRemoveBackPicture(id, 1), 1);
    EXPECT_EQ(BackPictureCount(), 1);
    EXPECT_EQ(OVMapRemoveBackPicture(id, 99), 1);  // unknown picture: still 1
    EXPECT_EQ(BackPictureCount(), 1);
    EXPECT_EQ(OVMapClearBackPicture(id), 1);
    EXPECT_EQ(BackPictureCount(), 0);
    EXPECT_EQ(add(id), 3);  // the counter keeps its value
    // Another map counts from 1.
    plat::HWND other = plat::CreateWindow("WidgetHost", "", 0, 0, 0, 100, 100, nullptr, nullptr);
    const int second = OVMapSetWindow(other);
    ASSERT_GT(second, 0);
    EXPECT_EQ(add(second), 1);
    EXPECT_EQ(BackPictureCount(), 1);
    // Deleting the second map drops its pictures (a map made next, perhaps in the same memory,
    // starts without any); the first keeps its own.
    ASSERT_EQ(OVMapDeleteLayer(second), 1);
    const int third = OVMapSetWindow(other);
    ASSERT_GT(third, 0);
    EXPECT_EQ(BackPictureCount(), 0);
    EXPECT_EQ(add(third), 1);
    EXPECT_EQ(add(id), 4);
    EXPECT_EQ(BackPictureCount(), 2);
    // Changing the pictures asks for a full redraw.
    inst->draw.current.redrawMask = 0;
    OVMapClearBackPicture(id);
    EXPECT_NE(inst->draw.current.redrawMask & 1u, 0u);
}

TEST_F(WidgetTest, BackPicturesOverlapInTheOrderTheyWereAdded) {
    const std::string red = SolidBmp("red.bmp", 0xFF0000);
    const std::string blue = SolidBmp("blue.bmp", 0x0000FF);
    ASSERT_EQ(OVMapRefresh(id), 1);
    // Corners given in either order.
    ASSERT_EQ(OVMapAddBackBitmap(id, red.c_str(), "E139.4620", "N35.4035", "E139.4610",
                                 "N35.4045"),
              1);
    ASSERT_EQ(OVMapAddBackBitmap(id, blue.c_str(), "E139.4615", "N35.4030", "E139.4625",
                                 "N35.4040"),
              2);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const MapDot redOnly = Win("E139.4612", "N35.4043");
    const MapDot both = Win("E139.4617", "N35.4037");
    const MapDot blueOnly = Win("E139.4623", "N35.4032");
    const MapDot outside = Win("E139.4630", "N35.4050");
    const std::uint32_t ground = WindowPixel(outside.x, outside.y);
    EXPECT_EQ(WindowPixel(redOnly.x, redOnly.y), 0xFF0000u);
    EXPECT_EQ(WindowPixel(both.x, both.y), 0x0000FFu);
    EXPECT_EQ(WindowPixel(blueOnly.x, blueOnly.y), 0x0000FFu);
    EXPECT_NE(ground, 0xFF0000u);
    EXPECT_NE(ground, 0x0000FFu);
    // Without the later picture the earlier shows through.
    ASSERT_EQ(OVMapRemoveBackPicture(id, 2), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(WindowPixel(both.x, both.y), 0xFF0000u);
    EXPECT_EQ(WindowPixel(blueOnly.x, blueOnly.y), ground);
}

// An ICO file of one 16 x 16 image, 32 bits per pixel, written from the format's description:
// the directory, then a DIB header of twice the height, the pixels bottom-up and the AND mask.
std::vector<std::uint8_t> IconFile(std::uint32_t rgb) {
    dk::ByteWriter w;
    w.u16le(0);
    w.u16le(1);  // icon
    w.u16le(1);  // one image
    const std::uint32_t pixels = 16 * 16 * 4, mask = 16 * 4;
    w.u8(16);
    w.u8(16);
    w.u8(0);
    w.u8(0);
    w.u16le(1);
    w.u16le(32);
    w.u32le(40 + pixels + mask);
    w.u32le(6 + 16);
    w.u32le(40);
    w.i32le(16);
    w.i32le(32);
    w.u16le(1);
    w.u16le(32);
    w.u32le(0);
    w.u32le(pixels + mask);
    w.i32le(0);
    w.i32le(0);
    w.u32le(0);
    w.u32le(0);
    for (int i = 0; i < 16 * 16; ++i) w.u32le(0xFF000000u | rgb);
    for (std::uint32_t i = 0; i < mask; ++i) w.u8(0);  // every dot opaque
    return w.take();
}

TEST_F(WidgetTest, IconBackPictureFillsItsRectangle) {
    const auto bytes = IconFile(0x00FF00);
    const std::string path = File("green.ICO");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(OVMapRefresh(id), 1);
    ASSERT_EQ(OVMapAddBackBitmap(id, path.c_str(), "E139.4610", "N35.4030", "E139.4620",
                                 "N35.4045"),
              1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The rectangle is 10 seconds wide (about 75 dots): well beyond the icon's 16 dots.
    const MapDot nw = Win("E139.4610", "N35.4045"), se = Win("E139.4620", "N35.4030");
    ASSERT_GT(se.x - nw.x, 40);
    for (const MapDot& p : {MapDot{nw.x + 2, nw.y + 2}, MapDot{se.x - 3, se.y - 3},
                            MapDot{(nw.x + se.x) / 2, (nw.y + se.y) / 2}}) {
        EXPECT_EQ(WindowPixel(p.x, p.y), 0x00FF00u) << p.x << "," << p.y;
    }
}

// ---- the home mark ----

TEST_F(WidgetTest, HomeMarkStandsWithItsTipOnTheHome) {
    UseSampleAtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);
    char lon[32], lat[32];
    ASSERT_EQ(OVMapGetCenter(id, lon, lat), 1);
    const MapDot home = Win(lon, lat);
    const std::uint32_t before = WindowPixel(home.x, home.y - 8);
    ASSERT_EQ(OVMapSetHome(id, lon, lat), 1);
    // The downward triangle in palette colour 1 (black): its tip on the point, its top row 15
    // dots above from 7 left to 7 right.
    EXPECT_EQ(PaletteRgb(1), kBlack);
    EXPECT_EQ(WindowPixel(home.x, home.y), kBlack);
    EXPECT_EQ(WindowPixel(home.x - 7, home.y - 15), kBlack);
    EXPECT_EQ(WindowPixel(home.x + 7, home.y - 15), kBlack);
    EXPECT_EQ(WindowPixel(home.x, home.y - 8), kBlack);
    // Hidden: the map shows again.
    ASSERT_EQ(OVMapSetHomeVisible(id, 0), 1);
    EXPECT_EQ(WindowPixel(home.x, home.y - 8), before);
}

// ---- the mesh grid and the mesh codes ----

std::vector<plat::DcCall> LinesOf(const std::vector<plat::DcCall>& calls, plat::ColorRef colour) {
    std::vector<plat::DcCall> out;
    for (const auto& c : calls) {
        if (c.op == plat::DcOp::Polyline && c.pen.color == colour) out.push_back(c);
    }
    return out;
}

plat::ColorRef GridColour(MapInstance* inst) {
    return PaletteWin(inst->draw.viewTable.entries[kViewMeshGrid].colour);
}

TEST_F(WidgetTest, GridModeTwoDrawsSecondaryMeshLinesUpToOneToOnePointSixMillion) {
    ASSERT_EQ(OVMapSetMeshGrid(id, 2), 1);
    ASSERT_EQ(OVMapSetScaleEx(id, 1600001), 1);
    EXPECT_TRUE(LinesOf(RecordRefresh(), GridColour(inst)).empty());
    ASSERT_EQ(OVMapSetScaleEx(id, 1600000), 1);
    const auto lines = LinesOf(RecordRefresh(), GridColour(inst));
    ASSERT_FALSE(lines.empty());
    // E139 degrees 45 minutes and N35 degrees 40 minutes are secondary-mesh edges (7.5 minutes
    // by 5 minutes, JIS X 0410): a vertical and a horizontal line pass through their crossing.
    const MapDot corner = Win("E139.450000", "N35.400000");
    const MapDot o = inst->surface.windowOrigin;
    bool vertical = false, horizontal = false;
    for (const auto& l : lines) {
        ASSERT_EQ(l.points.size(), 2u);
        const plat::Point a = l.points[0], b = l.points[1];
        if (a.x == b.x && std::abs(a.x - o.x - corner.x) <= 1) vertical = true;
        if (a.y == b.y && std::abs(a.y - o.y - corner.y) <= 1) horizontal = true;
        EXPECT_EQ(l.pen.width, 1);
    }
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(horizontal);
}

TEST_F(WidgetTest, GridModeOneOutlinesEachMeshAndCodeModeOneLabelsIt) {
    UseSampleAtTokyoStation();
    ASSERT_EQ(OVMapSetMeshGrid(id, 1), 1);
    ASSERT_EQ(OVMapSetMeshCode(id, 1), 1);
    int result = 0;
    const auto calls = RecordRefresh(&result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(inst->draw.current.dataLevel, 4);
    // The northern edge of mesh (5590, 7540) of level 4 runs about 240 m north of the station,
    // across the window.
    const AbsolutePoint onEdge{kTokyoStation.x, 7541 * 512 * 64};
    LatLongDms dms{};
    AbsToLatLong(&dms, &onEdge);
    char lon[32], lat[32];
    BearingFormat(&dms, lon, lat);
    const MapDot edge = Win(lon, lat);
    const MapDot o = inst->surface.windowOrigin;
    bool found = false;
    for (const auto& l : LinesOf(calls, GridColour(inst))) {
        for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
            const plat::Point a = l.points[i], b = l.points[i + 1];
            if (a.y == b.y && std::abs(a.y - o.y - edge.y) <= 1 &&
                std::min(a.x, b.x) - o.x <= edge.x && std::max(a.x, b.x) - o.x >= edge.x) {
                found = true;
            }
        }
    }
    EXPECT_TRUE(found);
    // The labels of the level-4 meshes of the sample: kind and mesh code as four words.
    std::set<std::string> labels;
    for (const auto& c : calls) {
        if (c.op == plat::DcOp::DrawText) labels.insert(c.text);
    }
    int sampleMeshes = 0;
    for (const auto& m : dk::sampleMeshes()) {
        if (m.level != 4 || (m.block.kind & 0x100) != 0) continue;
        ++sampleMeshes;
        char want[32];
        std::snprintf(want, sizeof want, "%04X%04X\r\n%04X%04X", unsigned(m.block.kind >> 16),
                      unsigned(m.block.kind & 0xFFFF), unsigned(m.block.code >> 16),
                      unsigned(m.block.code & 0xFFFF));
        EXPECT_EQ(labels.count(want), 1u) << want;
    }
    EXPECT_EQ(sampleMeshes, 4);
}

// The labels of code mode 2 among the texts drawn: "dddd-dd" and a line end.
std::set<std::string> RegionalLabels(const std::vector<plat::DcCall>& calls) {
    std::set<std::string> out;
    for (const auto& c : calls) {
        if (c.op == plat::DcOp::DrawText && c.text.size() == 9 && c.text[4] == '-' &&
            c.text.substr(7) == "\r\n") {
            out.insert(c.text);
        }
    }
    return out;
}

TEST_F(WidgetTest, CodeModeTwoUpToOneToTwoHundredThousand) {
    ASSERT_EQ(OVMapSetMeshCode(id, 2), 1);
    ASSERT_EQ(OVMapSetScaleEx(id, 200001), 1);
    EXPECT_TRUE(RegionalLabels(RecordRefresh()).empty());
    ASSERT_EQ(OVMapSetScaleEx(id, 200000), 1);
    const auto calls = RecordRefresh();
    const auto labels = RegionalLabels(calls);
    // About 36 by 27 km around the default centre near Tokyo station, which lies in the
    // secondary mesh 5339-46 (JIS X 0410), with its neighbours.
    EXPECT_GE(labels.size(), 4u);
    for (const char* code : {"5339-46\r\n", "5339-45\r\n", "5339-47\r\n", "5339-36\r\n"}) {
        EXPECT_EQ(labels.count(code), 1u) << code;
    }
    for (const auto& c : calls) {
        if (c.op == plat::DcOp::DrawText && labels.count(c.text)) {
            EXPECT_EQ(c.textColor, GridColour(inst));
            EXPECT_EQ(c.fontFace, plat::Sjis("ＭＳ Ｐゴシック"));
            EXPECT_EQ(c.fontHeight, -16);
        }
    }
}

// ---- the distance rings ----

TEST(FigGeometry, MetresToAbsoluteUnits) {
    struct Case {
        std::uint32_t metres;
        int ok;
        FigVector v;
    };
    const Case cases[] = {
        {100, 1, {1442, 1765}},
        {0, 1, {0, 0}},
        {928 * 32768 + 927, 1, {std::int32_t(std::int64_t(928 * 32768 + 927) * 16384 / 1136),
                                32768 * 16384 + 927 * 16384 / 928}},
        {928 * 32769, 0, {}},  // y: 32,769 times 928 m is too far
        {0xFFFFFFFF, 0, {}},
    };
    for (const Case& c : cases) {
        FigVector v{-1, -1};
        EXPECT_EQ(FigMetresToAbs(c.metres, &v), c.ok) << c.metres;
        if (c.ok) {
            EXPECT_EQ(v.x, c.v.x) << c.metres;
            EXPECT_EQ(v.y, c.v.y) << c.metres;
        }
    }
}

TEST(FigGeometry, MetresToDotsAtTheViewsScale) {
    // Secondary meshes (11,360 by 9,280 m) at 1:12,000: a dot is 3.36 m on the ground.
    MapViewTransform v{};
    v.denominator = 12000;
    v.level.metresX = 11360;
    v.level.metresY = 9280;
    EXPECT_EQ(FigMetresToDots(v, 1136).x, 338);   // 94.7 mm on paper
    EXPECT_EQ(FigMetresToDots(v, -1136).x, -338);
    EXPECT_EQ(FigMetresToDots(v, 928).y, 276);
    v.denominator = 1000;  // 1:1,000: 0.28 m a dot, 40,571 dots a mesh side (floored)
    EXPECT_EQ(FigMetresToDots(v, 280).x, 999);
    EXPECT_EQ(FigMetresToDots(v, 2800).x, 9999);
}

TEST(FigGeometry, CirclePolygonRunsRoundFromTheEast) {
    const AbsolutePoint c{1000000, 2000000};
    const FigVector r{10000, 20000};
    AbsolutePoint pts[kFigCirclePoints];
    FigCirclePolygon(c, r, pts);
    EXPECT_EQ(pts[0].x, c.x + r.x);
    EXPECT_EQ(pts[0].y, c.y);
    EXPECT_EQ(pts[360].x, pts[0].x);
    EXPECT_EQ(pts[90].y, c.y + r.y);
    EXPECT_EQ(pts[180].x, c.x - r.x);
    EXPECT_EQ(pts[270].y, c.y - r.y);
    // 30 degrees: cos 0.866, sin 0.5.
    EXPECT_NEAR(pts[30].x - c.x, 8660, 2);
    EXPECT_NEAR(pts[30].y - c.y, 10000, 2);
    EXPECT_EQ(pts[150].x - c.x, -(pts[30].x - c.x));
    EXPECT_EQ(pts[330].y - c.y, -(pts[30].y - c.y));
}

// The ring labels among the texts drawn: digits and "m".
std::vector<std::string> TextsOf(const std::vector<plat::DcCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.op != plat::DcOp::DrawText || c.text.size() < 2 || c.text.back() != 'm') continue;
        if (c.text.find_first_not_of("0123456789") == c.text.size() - 1) out.push_back(c.text);
    }
    return out;
}

// Position texts of an absolute point.
std::pair<std::string, std::string> Texts(const AbsolutePoint& p) {
    LatLongDms dms{};
    AbsToLatLong(&dms, &p);
    char lon[32] = {}, lat[32] = {};
    BearingFormat(&dms, lon, lat);
    return {lon, lat};
}

TEST_F(WidgetTest, RangeRingsOfThreeHundredMetreSteps) {
    UseSampleAtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);
    // Around Tokyo station.
    const auto [lonText, latText] = Texts(kTokyoStation);
    const char* lon = lonText.c_str();
    const char* lat = latText.c_str();
    plat::Dc& dc = *inst->surface.dc;
    dc.StartRecording();
    ASSERT_EQ(OVMapDrawRange(id, lon, lat, 1000, 300, 1), 1);
    dc.StopRecording();
    EXPECT_EQ(TextsOf(dc.Log()), (std::vector<std::string>{"300m", "600m", "900m", "1000m"}));
    // The cross on the centre, 16 x 16, black on the map.
    const MapDot centre = Win(lon, lat);
    EXPECT_EQ(WindowPixel(centre.x, centre.y), kBlack);
    int stretches = 0;
    for (const auto& c : dc.Log()) {
        if (c.op == plat::DcOp::StretchBlt || c.op == plat::DcOp::BitBlt) {
            ++stretches;
            EXPECT_EQ(c.rect.Width(), 16);
            EXPECT_EQ(c.value, std::uint32_t(plat::Rop::PSDPxax));
        }
    }
    EXPECT_EQ(stretches, 1);
    // The 300 m ring passes 9.74 seconds of latitude north of the centre (30.8 m a second).
    const AbsolutePoint northPoint{kTokyoStation.x, kTokyoStation.y + 974 * 1966080 / 360000};
    const MapDot north = Win(lon, Texts(northPoint).second.c_str());
    bool ink = false;
    for (int dy = -2; dy <= 2; ++dy) ink = ink || WindowPixel(north.x, north.y + dy) == kBlack;
    EXPECT_TRUE(ink);
    // Its label sits above the ring: bottom centre 300 m (173 dots at 1:6,200) plus 3 above the
    // centre.
    for (const auto& c : dc.Log()) {
        if (c.op != plat::DcOp::DrawText || c.text != "300m") continue;
        const int bottom = c.rect.bottom - inst->surface.windowOrigin.y;
        EXPECT_NEAR(centre.y - bottom, 173 + 3, 2);
        EXPECT_NEAR((c.rect.left + c.rect.right) / 2 - inst->surface.windowOrigin.x, centre.x, 1);
    }
    // Cleared: no rings.
    dc.StartRecording();
    dc.ClearLog();
    ASSERT_EQ(OVMapDrawRange(id, lon, lat, 0, 0, 0), 1);
    dc.StopRecording();
    EXPECT_TRUE(TextsOf(dc.Log()).empty());
}

// Rings within a dot of the ring drawn before, and rings that can show nothing in the view
// (around it, with their labels far above it), are left out: however small the step, a redraw
// draws no more rings than the view has dots. The ring of the range is always drawn.
TEST_F(WidgetTest, RingsWithinADotOrOutOfSightAreLeftOut) {
    UseSampleAtTokyoStation();  // 1:6,200, about 1.7 m a dot
    ASSERT_EQ(OVMapRefresh(id), 1);
    const auto [lon, lat] = Texts(kTokyoStation);
    struct Case {
        int range, step;
        std::size_t fewest, most;  // labels drawn
        const char* first;
        int largestStep;  // metres of the largest step ring drawn, at most
    };
    const Case cases[] = {
        {1500000, 1, 100, 1000, "1m", 2000},
        {100, 1, 40, 70, "1m", 99},
        {1500000, 1000, 1, 3, nullptr, 2000},
        {1000, 300, 4, 4, "300m", 900},
    };
    plat::Dc& dc = *inst->surface.dc;
    for (const Case& c : cases) {
        dc.ClearLog();
        dc.StartRecording();
        ASSERT_EQ(OVMapDrawRange(id, lon.c_str(), lat.c_str(), c.range, c.step, 1), 1) << c.range;
        dc.StopRecording();
        std::vector<plat::DcCall> labels;
        for (const auto& call : dc.Log()) {
            if (call.op == plat::DcOp::DrawText && !TextsOf({call}).empty()) labels.push_back(call);
        }
        ASSERT_GE(labels.size(), c.fewest) << c.range << "/" << c.step;
        ASSERT_LE(labels.size(), c.most) << c.range << "/" << c.step;
        if (c.first != nullptr) {
            EXPECT_EQ(labels.front().text, c.first) << c.range << "/" << c.step;
        }
        EXPECT_EQ(labels.back().text, std::to_string(c.range) + "m") << c.range << "/" << c.step;
        // Each ring of a step stands at least a dot beyond the one before it.
        for (std::size_t i = 1; i + 1 < labels.size(); ++i) {
            EXPECT_LT(labels[i].rect.bottom, labels[i - 1].rect.bottom)
                << c.range << "/" << c.step << ": " << labels[i - 1].text << " " << labels[i].text;
        }
        if (labels.size() >= 2) {
            EXPECT_LE(std::stoi(labels[labels.size() - 2].text), c.largestStep) << c.range;
        }
    }
    // Rings of 5 km steps around a view about 1 km across draw no circle at all.
    dc.ClearLog();
    dc.StartRecording();
    ASSERT_EQ(OVMapDrawRange(id, lon.c_str(), lat.c_str(), 1500000, 5000, 1), 1);
    dc.StopRecording();
    EXPECT_TRUE(LinesOf(dc.Log(), 0x000000).empty());
}

TEST_F(WidgetTest, RingAroundTheWholeViewIsLabelledButNotDrawn) {
    UseSampleAtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);
    plat::Dc& dc = *inst->surface.dc;
    dc.StartRecording();
    const auto [lon, lat] = Texts(kTokyoStation);
    ASSERT_EQ(OVMapDrawRange(id, lon.c_str(), lat.c_str(), 20000, 20000, 1), 1);
    dc.StopRecording();
    EXPECT_EQ(TextsOf(dc.Log()), (std::vector<std::string>{"20000m"}));
    EXPECT_TRUE(LinesOf(dc.Log(), 0x000000).empty());
}

}  // namespace
