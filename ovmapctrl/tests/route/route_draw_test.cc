// Routes on the map, in the window's pixels: a two-section route with a highway portion (line
// colour, width and pen, markers at their points), breaks, alternative routes set beside the
// first, hiding and showing, the view style switch, the point skipping of small scales, and a
// copy of the map.
#include <gtest/gtest.h>

#include <set>

#include "../../src/route/route_bitmaps.h"
#include "../../src/route/route_draw.h"
#include "route_fixture.h"

namespace {

using routetest::WinPt;

class RouteDrawTest : public routetest::RouteMap {
protected:
    // Section 0: (60,100) -> (300,100) on an ordinary road, (300,100) -> (580,100) -> (580,200)
    // on the highway. Section 1: (580,200) -> (580,380) -> (100,380) on ordinary roads. Start at
    // (60,100), via point 1 at (580,200), goal at (100,380).
    datakit::Bytes TwoSections() {
        datakit::RouteRecord r;
        r.sections.push_back(Section({{60, 100}, {300, 100, true}, {580, 100, true}, {580, 200}}));
        r.sections.push_back(Section({{580, 200}, {580, 380}, {100, 380}}));
        datakit::RouteTable t;
        t.routes.push_back({r});
        return datakit::writeRouteTable(t);
    }

    int NewRoute() {
        const int r = OVMapGetRouteID(id);
        EXPECT_GT(r, 0);
        EXPECT_EQ(SetResult(r, TwoSections()), 1);
        EXPECT_EQ(SetPoint(r, 0, 60, 100), 1);
        EXPECT_EQ(SetPoint(r, 1, 580, 200), 1);
        EXPECT_EQ(SetPoint(r, 11, 100, 380), 1);
        EXPECT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
        return r;
    }
};

TEST_F(RouteDrawTest, TwoSectionsWithAHighwayPortion) {
    NewRoute();
    ASSERT_EQ(OVMapRefresh(id), 1);
    const std::uint32_t c = RouteColour();
    ASSERT_NE(Pixel(200, 250), c);  // the background is another colour
    const int w = RouteLineWidth(11);
    ASSERT_EQ(w, 8);

    // Ordinary road: a solid line 8 dots wide.
    for (int x : {100, 150, 200, 250}) EXPECT_EQ(Pixel(x, 100), c) << x;
    EXPECT_EQ(CountInColumn(c, 180, 80, 120), w);
    // The highway: the same colour with a dotted pen, continuous with the ordinary line.
    const int dotted = CountInRow(c, 100, 340, 540);
    EXPECT_GT(dotted, 40);
    EXPECT_LT(dotted, 170);
    EXPECT_EQ(CountInRow(c, 100, 280, 300), 21);
    // It turns at (580,100) and ends at (580,200), dotted down there too.
    const int down = CountInColumn(c, 580, 120, 180);
    EXPECT_GT(down, 10);
    EXPECT_LT(down, 55);
    // Section 1: solid again, 8 dots wide.
    for (int y : {250, 300, 350}) EXPECT_EQ(Pixel(580, y), c) << y;
    EXPECT_EQ(CountInRow(c, 300, 560, 600), w);
    for (int x : {150, 300, 450}) EXPECT_EQ(Pixel(x, 380), c) << x;
    // Nothing between the lines.
    EXPECT_EQ(CountInRow(c, 250, 0, 560), 0);

    // The markers stand on their points: each 16 x 16 box holds its own picture, the face colour
    // of the start, via point and goal markers, and the lines do not show through the face.
    struct Marker {
        int index, x, y;
    } markers[] = {{0, 60, 100}, {1, 580, 200}, {11, 100, 380}};
    std::set<std::vector<std::uint32_t>> pictures;
    for (const Marker& m : markers) {
        std::int32_t colours[3];
        RouteMarkerColours(m.index, colours);
        const auto box = Box(m.x, m.y);
        int face = 0, glyph = 0;
        for (std::uint32_t p : box) {
            face += p == std::uint32_t(colours[1]) ? 1 : 0;
            glyph += p == std::uint32_t(colours[2]) ? 1 : 0;
        }
        EXPECT_GT(face, 60) << m.index;
        EXPECT_GT(glyph, 6) << m.index;
        pictures.insert(box);
        // Outside the box: no marker colour.
        EXPECT_NE(Pixel(m.x + 12, m.y + 12), std::uint32_t(colours[1])) << m.index;
    }
    EXPECT_EQ(pictures.size(), 3u);
}

TEST_F(RouteDrawTest, MarkerPicturesDifferForEveryIndex) {
    std::set<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < kRouteMarkerCount; ++i) {
        const std::uint8_t* b = kRouteMarkerBitmaps[i];
        ASSERT_EQ(b[0], kRouteMarkerPlanes);
        ASSERT_EQ(b[1], kRouteMarkerSide);
        ASSERT_EQ(b[2], kRouteMarkerSide);
        pictures.insert(std::vector<std::uint8_t>(b, b + 3 + 3 * 16 * 2));
    }
    EXPECT_EQ(pictures.size(), std::size_t(kRouteMarkerCount));
    // Every via point drawn on the map: twelve markers, twelve pictures.
    const int r = OVMapGetRouteID(id);
    OVMapSetRouteVisible(id, r, 1);
    for (int i = 0; i < kRoutePointCount; ++i) ASSERT_EQ(SetPoint(r, i, 40 + 50 * i, 240), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    std::set<std::vector<std::uint32_t>> drawn;
    for (int i = 0; i < kRoutePointCount; ++i) drawn.insert(Box(40 + 50 * i, 240));
    EXPECT_EQ(drawn.size(), std::size_t(kRoutePointCount));
}

TEST_F(RouteDrawTest, HiddenAndShown) {
    const int r = NewRoute();
    const std::uint32_t c = RouteColour();
    std::int32_t start[3];
    RouteMarkerColours(0, start);

    ASSERT_EQ(OVMapSetRouteVisible(id, r, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(c), 0);
    EXPECT_EQ(Count(std::uint32_t(start[1])), 0);

    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_GT(Count(c), 1000);
    EXPECT_GT(Count(std::uint32_t(start[1])), 60);

    // Hidden again: an overlay redraw over the saved base image leaves no trace.
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 0), 1);
    ASSERT_EQ(OVMapRedraw(id), 1);
    EXPECT_EQ(Count(c), 0);

    // The view style switch of the route entry hides lines and points of every route.
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    inst->draw.viewTable.entries[kViewRoute].visible = 0;
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(c), 0);
    EXPECT_EQ(Count(std::uint32_t(start[1])), 0);

    // A marker or comment switched off draws nothing of it.
    inst->draw.viewTable.entries[kViewRoute].visible = 1;
    ASSERT_EQ(SetPoint(r, 0, 60, 100, "", 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(std::uint32_t(start[1])), 0);
    EXPECT_GT(Count(c), 1000);
}

TEST_F(RouteDrawTest, ResultOfSizeZeroRemovesTheLineAndKeepsThePoints) {
    const int r = NewRoute();
    ASSERT_EQ(OVMapSetRouteResult(id, r, nullptr, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    std::int32_t goal[3];
    RouteMarkerColours(11, goal);
    EXPECT_EQ(Count(RouteColour()), 0);
    EXPECT_GT(Count(std::uint32_t(goal[1])), 60);
    // A result again: the line is back.
    ASSERT_EQ(SetResult(r, TwoSections()), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_GT(Count(RouteColour()), 1000);
}

TEST_F(RouteDrawTest, BreakEndsTheLine) {
    datakit::RouteRecord rec;
    WinPt brk{200, 300};
    brk.lineEnd = true;
    rec.sections.push_back(Section({{100, 300}, brk, {300, 300}, {400, 300}}));
    const int r = OVMapGetRouteID(id);
    ASSERT_EQ(SetResult(r, datakit::writeRouteRecord(rec)), 1);  // a bare record
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const std::uint32_t c = RouteColour();
    EXPECT_EQ(Pixel(150, 300), c);
    EXPECT_EQ(Pixel(350, 300), c);
    EXPECT_EQ(CountInRow(c, 300, 215, 285), 0);
}

TEST_F(RouteDrawTest, AlternativeRoutesLieBesideTheFirst) {
    // Three routes of one table over the same points: route 1 is set one line width right of and
    // below route 0, route 2 one line width left of and above it, each in its own colour.
    datakit::RouteRecord rec;
    rec.sections.push_back(Section({{100, 240}, {540, 240}}));
    datakit::RouteTable t;
    for (int k = 0; k < 3; ++k) t.routes.push_back({rec});
    const int r = OVMapGetRouteID(id);
    ASSERT_EQ(SetResult(r, datakit::writeRouteTable(t)), 1);
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    // Distinct colours for the three entries.
    inst->draw.viewTable.entries[kViewRoute].colour = 1;
    inst->draw.viewTable.entries[kViewRoute + 1].colour = 2;
    inst->draw.viewTable.entries[kViewRoute + 2].colour = 3;
    ASSERT_EQ(OVMapRefresh(id), 1);
    const std::uint32_t c0 = RouteColour(0), c1 = RouteColour(1), c2 = RouteColour(2);
    ASSERT_NE(c0, c1);
    ASSERT_NE(c1, c2);
    ASSERT_NE(c0, c2);
    const int d = RouteLineWidth(11);
    // Each line is d dots wide and the lines follow each other down the column: route 2 (up),
    // route 0, then route 1 (down), each exactly d rows.
    EXPECT_EQ(CountInColumn(c0, 320, 200, 280), d);
    EXPECT_EQ(CountInColumn(c1, 320, 200, 280), d);
    EXPECT_EQ(CountInColumn(c2, 320, 200, 280), d);
    int first0 = -1, first1 = -1, first2 = -1;
    for (int y = 200; y <= 280; ++y) {
        const std::uint32_t p = Pixel(320, y);
        if (p == c0 && first0 < 0) first0 = y;
        if (p == c1 && first1 < 0) first1 = y;
        if (p == c2 && first2 < 0) first2 = y;
    }
    EXPECT_EQ(first1 - first0, d);
    EXPECT_EQ(first0 - first2, d);
    // And right and left: route 1 reaches d dots further right, route 2 starts d dots earlier.
    EXPECT_EQ(Pixel(540 + d + d / 2 - 1, first1), c1);
    EXPECT_EQ(Pixel(100 - d - d / 2, first2), c2);
}

TEST_F(RouteDrawTest, SmallScalesKeepEveryFifthPoint) {
    // At step 6 a route keeps one point of every five: a spike on the eighth point of a piece
    // is left out, whatever came before in the piece.
    ASSERT_NO_FATAL_FAILURE(ShowStep(6));
    ASSERT_EQ(RouteSkipStep(6), 5);
    std::vector<WinPt> pts;
    for (int i = 0; i < 13; ++i) pts.push_back({100 + i, i == 7 ? 312 : 300});
    datakit::RouteRecord rec;
    rec.sections.push_back(Section(pts, 100, 312));
    const int r = OVMapGetRouteID(id);
    ASSERT_EQ(SetResult(r, datakit::writeRouteRecord(rec)), 1);
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const std::uint32_t c = RouteColour();
    // Points 0, 5 and 10 are kept: a straight line from x 100 to 110, 4 dots wide; the spike
    // and the points after 10 are left out.
    EXPECT_EQ(Pixel(105, 300), c);
    EXPECT_EQ(CountInColumn(c, 105, 290, 320), RouteLineWidth(6));
    for (int y = 304; y <= 316; ++y) EXPECT_EQ(CountInRow(c, y, 90, 130), 0) << y;
}

TEST_F(RouteDrawTest, CrossingNamesAlternateBelowAndAbove) {
    datakit::RouteRecord rec;
    datakit::RouteSection s = Section({{100, 240}, {300, 240}, {500, 240}});
    for (int i : {1, 2}) {
        datakit::RouteCrossEntry e;
        e.name = datakit::RouteNameBlock{"XING"};
        s.points[i].cross = e;
    }
    rec.sections.push_back(s);
    const int r = OVMapGetRouteID(id);
    ASSERT_EQ(SetResult(r, datakit::writeRouteRecord(rec)), 1);
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const auto white = [&](int x, int y0, int y1) {
        int n = 0;
        for (int x1 = x - 10; x1 <= x + 10; ++x1) n += CountInColumn(0xFFFFFF, x1, y0, y1);
        return n;
    };
    EXPECT_EQ(white(300, 255, 275), 0);  // not shown yet
    int shown = 0;
    ASSERT_EQ(OVMapSetCrossPoint(id, r, 1), 1);
    ASSERT_EQ(OVMapGetCrossPoint(id, r, &shown), 1);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The first label's box below its crossing, the second's above.
    EXPECT_GT(white(300, 258, 272), 20);
    EXPECT_EQ(white(300, 208, 222), 0);
    EXPECT_GT(white(500, 208, 222), 20);
    EXPECT_EQ(white(500, 258, 272), 0);
}

TEST_F(RouteDrawTest, CommentBoxStandsUpRightOfItsPoint) {
    const int r = OVMapGetRouteID(id);
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    ASSERT_EQ(SetPoint(r, 0, 300, 240, "START", 1, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const auto white = [&] {
        int n = 0;
        for (int y = 205; y <= 225; ++y) n += CountInRow(0xFFFFFF, y, 305, 345);
        return n;
    };
    EXPECT_EQ(white(), 0);
    ASSERT_NE(Pixel(330, 215), 0x000000u);
    ASSERT_EQ(SetPoint(r, 0, 300, 240, "START", 1, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The box centred 25 dots right of and above the point, black text in it.
    EXPECT_GT(white(), 60);
    int black = 0;
    for (int y = 205; y <= 225; ++y) black += CountInRow(0x000000, y, 305, 345);
    EXPECT_GT(black, 5);
}

TEST_F(RouteDrawTest, CopyOfTheMapDrawsTheSameRoutes) {
    const int r = NewRoute();
    plat::HWND other = maphost::OpenPlainHost("RouteHost", 640, 480);
    const int copy = OVMapCopyWindow(other, id);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(OVMapRefresh(copy), 1);
    EXPECT_EQ(maphost::WindowPixel(other, 200, 100), RouteColour());
    // Changes through either map show in both; ids come from the one counter.
    ASSERT_EQ(OVMapSetRouteVisible(copy, r, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(RouteColour()), 0);
    EXPECT_EQ(OVMapGetRouteID(copy), r + 1);
    // The source map goes first: the copy still draws the routes.
    ASSERT_EQ(OVMapSetRouteVisible(copy, r, 1), 1);
    const std::uint32_t c = RouteColour();
    ASSERT_EQ(OVMapDeleteLayer(id), 1);
    inst = nullptr;
    ASSERT_EQ(OVMapRefresh(copy), 1);
    EXPECT_EQ(maphost::WindowPixel(other, 200, 100), c);
}

}  // namespace
