// The traffic overlay in the window's pixels: congestion lines beside the road in the colour of
// their level with a head at the end they run to, the display filters, regulation and obstacle
// lines with their signs, parking and area signs, the caption, damaged blocks, and the scales at
// which traffic shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../src/traffic/traffic_block.h"
#include "../../src/traffic/traffic_draw.h"
#include "platform/text.h"
#include "traffic_map.h"

namespace {

using namespace datakit;
using trftest::TrafficMap;

constexpr std::uint32_t kBlack = 0x000000;

class TrafficDrawTest : public TrafficMap {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TrafficMap::SetUp());
        // A colour of its own for each congestion level, on every road kind.
        const std::uint8_t colours[4] = {30, 31, 199, 181};
        for (int v = 0; v < 4; ++v) ASSERT_EQ(OVTrfSetJamColor(id, v, colours[v]), 1);
    }

    // A congestion run through window points.
    TrafficJam Jam(int level, int roadKind, bool head, std::vector<std::pair<int, int>> pts) {
        TrafficJam j;
        j.level = level;
        j.roadKind = roadKind;
        j.head = head;
        for (const auto& [x, y] : pts) j.points.push_back(Off(x, y));
        return j;
    }

    // The rows of column x between y0 and y1 that show the colour.
    std::vector<int> Rows(std::uint32_t colour, int x, int y0, int y1) {
        const auto c = Column(x, y0, y1);
        std::vector<int> out;
        for (int i = 0; i < int(c.size()); ++i)
            if (c[std::size_t(i)] == colour) out.push_back(y0 + i);
        return out;
    }

    // Regulation A = 3, C = 255 on road kind 0 from (100, 300) east to (300, 300), its first
    // point a mark.
    TrafficRegulation EastRegulation() {
        TrafficRegulation r;
        r.kindA = 3;
        r.kindB = 0;
        r.roadKind = 0;
        r.values = std::array<std::uint8_t, 2>{255, 0};
        r.lines.runs = {{LinePt(100, 300, true), LinePt(200, 300), LinePt(300, 300)}};
        return r;
    }
};

// Four runs east at y = 60, 120, 180, 240 with levels 0 to 3 on road kind 0, one run west at
// y = 360 (level 3). At data level 4 road kind 0 lies 6 dots to the left of its direction of
// travel: above an eastward run, below a westward one. Each is 4 dots of black with 2 dots of
// its level's colour in the middle, and its head (7 dots long) points the way it runs.
TEST_F(TrafficDrawTest, CongestionColoursByLevelAndHeadsByDirection) {
    TrafficBlockDesc d;
    // Level 1's run ends with x bit 15 alone, which ends a run as well.
    TrafficJam headOnly = Jam(1, 0, true, {{100, 120}, {300, 120}});
    headOnly.endBit = false;
    d.congestion = OneGroup<TrafficJam>({
        Jam(0, 0, true, {{100, 60}, {200, 60}, {300, 60}}),
        headOnly,
        Jam(2, 0, true, {{100, 180}, {300, 180}}),
        Jam(3, 0, true, {{100, 240}, {300, 240}}),
        Jam(3, 0, true, {{300, 360}, {100, 360}}),
    });
    ASSERT_EQ(ServeAndDraw(d), 1);

    const int ys[4] = {60, 120, 180, 240};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const std::uint32_t c = JamColour(v, 0);
        const int y = ys[v];
        // The line beside the road: two rows of the colour 5 to 8 dots above, black around them.
        const std::vector<int> rows = Rows(c, 200, y - 14, y + 14);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_GE(rows.front(), y - 8);
        EXPECT_LE(rows.back(), y - 4);
        EXPECT_EQ(Pixel(200, rows.front() - 1), kBlack);
        EXPECT_EQ(Pixel(200, rows.back() + 1), kBlack);
        EXPECT_EQ(Pixel(200, y), Pixel(200, y + 30));  // nothing on the road's point itself
        // The head: the colour beside the line's east end, above it; none at the west end.
        EXPECT_GT(Count(c, 292, y - 16, 302, rows.front() - 1), 6);
        EXPECT_EQ(Count(c, 96, y - 16, 106, rows.front() - 1), 0);
        // The colour is the level's own.
        for (int w = 0; w < 4; ++w)
            if (w != v) {
                EXPECT_EQ(Count(JamColour(w, 0), 90, y - 20, 310, y + 20), 0) << w;
            }
    }
    // The westward run lies below its road with its head at the west end, below the line.
    const std::uint32_t c3 = JamColour(3, 0);
    const std::vector<int> rows = Rows(c3, 200, 346, 374);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GE(rows.front(), 364);
    EXPECT_LE(rows.back(), 368);
    EXPECT_GT(Count(c3, 98, rows.back() + 1, 108, 376), 6);
    EXPECT_EQ(Count(c3, 292, rows.back() + 1, 302, 376), 0);
    // Congestion alone does not show the caption.
    EXPECT_EQ(inst->surface.tiles[kTileTraffic].shown, 0);
}

// Road kind 2 is one line 3 dots wide in its colour, 5 dots beside the road (shift level 5),
// without a black rim; a run without a head ends at its point.
TEST_F(TrafficDrawTest, RoadKindTwoIsAPlainWiderLine) {
    TrafficBlockDesc d;
    d.congestion = OneGroup<TrafficJam>({Jam(2, 2, false, {{100, 200}, {300, 200}})});
    ASSERT_EQ(ServeAndDraw(d), 1);
    const std::uint32_t c = JamColour(2, 2);
    const std::vector<int> rows = Rows(c, 200, 186, 214);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_GE(rows.front(), 193);
    EXPECT_LE(rows.back(), 198);
    EXPECT_NE(Pixel(200, rows.front() - 1), kBlack);
    EXPECT_NE(Pixel(200, rows.back() + 1), kBlack);
    // No head: nothing of the colour above the line near its end.
    EXPECT_EQ(Count(c, 285, 180, 305, rows.front() - 1), 0);
}

// The masks choose per road kind which levels show; road kinds 4 to 7 of regulations never show.
TEST_F(TrafficDrawTest, FiltersByLevelAndRoadKind) {
    TrafficBlockDesc d;
    d.congestion = OneGroup<TrafficJam>({
        Jam(2, 1, false, {{100, 100}, {300, 100}}),
        Jam(1, 1, false, {{100, 200}, {300, 200}}),
        Jam(2, 3, false, {{100, 300}, {300, 300}}),
    });
    TrafficRegulation far = EastRegulation();
    far.roadKind = 5;
    d.regulations = OneGroup<TrafficRegulation>({far});
    const std::uint32_t masks[4] = {0, 1u << 2, 0, 15};
    ASSERT_EQ(OVTrfSetJamInfo(id, masks), 1);
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(Rows(JamColour(2, 1), 200, 86, 114).size(), 2u);   // level 2 on road kind 1
    EXPECT_EQ(Rows(JamColour(1, 1), 200, 186, 214).size(), 0u);  // level 1 is off there
    EXPECT_EQ(Rows(JamColour(2, 3), 200, 286, 314).size(), 2u);  // road kind 3 shows all
    EXPECT_EQ(Count(RegColour(0), 90, 280, 310, 320), 0);        // road kind 5
    // With level 2 off on road kind 1 the first run goes too.
    const std::uint32_t fewer[4] = {0, 0, 0, 15};
    ASSERT_EQ(OVTrfSetJamInfo(id, fewer), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Rows(JamColour(2, 1), 200, 86, 114).size(), 0u);
}

// A regulation line on road kind 0 (4 dots beside the road at data level 4) with the sign of
// table A row 3's last pair at its mark, moved 3 dots to the left of the first segment; an
// obstacle on road kind 2 with value D = 7 of table B row 8 (its sign 45 for road kind 2); a
// record that chooses nothing shows nothing; regulations switched off hide their line and sign.
TEST_F(TrafficDrawTest, RegulationsAndObstaclesShowLinesAndSigns) {
    TrafficBlockDesc d;
    TrafficRegulation none = EastRegulation();
    none.kindA = 0;
    none.lines.runs = {{LinePt(100, 100, true), LinePt(300, 100)}};
    d.regulations = OneGroup<TrafficRegulation>({EastRegulation(), none});
    TrafficObstacle o;
    o.kindA = 0;
    o.kindB = 8;
    o.roadKind = 2;
    o.wordE = 7u << 24;
    o.lines.runs = {{LinePt(400, 200, true), LinePt(400, 400)}};  // south
    d.obstacles = OneGroup<TrafficObstacle>({o});
    ASSERT_EQ(ServeAndDraw(d), 1);

    const std::uint32_t reg = RegColour(0);
    const std::vector<int> rows = Rows(reg, 250, 286, 314);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GE(rows.front(), 295);
    EXPECT_LE(rows.back(), 298);
    EXPECT_EQ(Pixel(250, rows.front() - 1), kBlack);
    const TrafficChoice choice{3, 255, 0};
    ASSERT_EQ(TrafficSymbolNumber(choice, 0), 38);
    EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(38), 100, 297), 0);
    // The record without a kind: no line, no sign.
    EXPECT_EQ(Count(reg, 90, 80, 310, 110), 0);

    // The obstacle runs south: its line lies 3 dots to the east (road kind 2, shift level 3),
    // 3 dots wide; its sign stands 3 dots east of its first point.
    const std::uint32_t obs = RegColour(2);
    int wide = 0;
    for (int x = 395; x <= 410; ++x) wide += Pixel(x, 300) == obs;
    EXPECT_EQ(wide, 3);
    EXPECT_EQ(Pixel(400, 300), Pixel(380, 300));
    EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(45), 403, 200), 0);
    EXPECT_EQ(inst->surface.tiles[kTileTraffic].shown, 1);

    const std::int32_t off[4] = {0, 0, 0, 0};
    ASSERT_EQ(OVTrfSetRegInfo(id, off), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(reg, 90, 280, 310, 320), 0);
    EXPECT_GT(SignMismatches(*TrafficSymbolRecord(38), 100, 297), 20);
    EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(45), 403, 200), 0);
}

// Marks stacked on a few dots show each dot's sign as one sign would, in every redraw; a sign
// of another kind on the same dot still shows over it.
TEST_F(TrafficDrawTest, SignsStackedOnADotShowOnceInEveryRedraw) {
    TrafficBlockDesc d;
    TrafficRegulation stacked = EastRegulation();
    stacked.lines.runs.assign(20000, {LinePt(100, 300, true)});
    stacked.lines.runs.push_back({LinePt(400, 300, true)});
    TrafficObstacle o;
    o.kindB = 8;
    o.roadKind = 0;
    o.wordE = 7u << 24;  // sign 44 on road kind 0
    o.lines.runs.assign(5000, {LinePt(250, 200, true)});
    d.regulations = OneGroup<TrafficRegulation>({stacked});
    d.obstacles = OneGroup<TrafficObstacle>({o});
    ASSERT_EQ(ServeAndDraw(d), 1);
    for (int redraw = 0; redraw < 2; ++redraw) {
        EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(38), 100, 300), 0) << redraw;
        EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(38), 400, 300), 0) << redraw;
        EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(44), 250, 200), 0) << redraw;
        ASSERT_EQ(OVMapRefresh(id), 1);
    }
    // A regulation sign on the obstacle's dot is drawn after it, on top.
    TrafficRegulation over = EastRegulation();
    over.lines.runs = {{LinePt(250, 200, true)}};
    d.regulations = OneGroup<TrafficRegulation>({stacked, over});
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(38), 250, 200), 0);
    EXPECT_EQ(SignMismatches(*TrafficSymbolRecord(38), 100, 300), 0);
}

// Marks on every dot of an area show as signs side by side, each sign whole where it stands,
// not as a smear of signs one dot from the next: however many signs a block puts on a window,
// a redraw draws no more than the window holds side by side. The next block's signs show as
// they stand.
TEST_F(TrafficDrawTest, MarksOnEveryDotShowAsSignsSideBySide) {
    TrafficBlockDesc d;
    TrafficRegulation every = EastRegulation();
    every.lines.runs.clear();
    for (int y = 200; y < 310; ++y)
        for (int x = 100; x < 250; ++x) every.lines.runs.push_back({LinePt(x, y, true)});
    d.regulations = OneGroup<TrafficRegulation>({every});
    ASSERT_EQ(ServeAndDraw(d), 1);
    const SymbolRecord& sign = *TrafficSymbolRecord(38);
    const std::uint8_t* b = sign.bitmap;
    const int planes = b[0], w = b[1], h = b[2], stride = (w + 7) / 8;
    const std::vector<std::uint32_t> px = Pixels();
    // Whether the sign shows whole centred on a window point.
    auto whole = [&](int cx, int cy) {
        for (int p = 0; p < planes; ++p) {
            const std::uint32_t colour = PaletteRgb(sign.planes[p]);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!(b[3 + (p * h + y) * stride + x / 8] & (0x80 >> (x % 8)))) continue;
                    const int wx = cx - w / 2 + x, wy = cy - h / 2 + y;
                    if (px[std::size_t(wy) * 640 + std::size_t(wx)] != colour) return false;
                }
        }
        return true;
    };
    int shown = 0;
    for (int y = 195; y < 315; ++y)
        for (int x = 95; x < 255; ++x) shown += whole(x, y) ? 1 : 0;
    // The area holds 10 x 10 signs side by side and meets at most 11 x 11 places of one; signs
    // beside its edges may be covered in part.
    EXPECT_GE(shown, 64);
    EXPECT_LE(shown, 121);

    d.regulations = OneGroup<TrafficRegulation>({EastRegulation()});
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(SignMismatches(sign, 100, 297), 0);
    EXPECT_EQ(Count(PaletteRgb(sign.planes[0]), 120, 200, 250, 290), 0);
}

// Parking signs by kind (kind 3 shows sign 4, kind 5 none); area signs by the name's last two
// characters read in CP932: "ＳＡ" and "SA" give sign 0, "ＰＡ", an empty name, and a name whose
// last bytes spell "SA" only with a trail byte taken for "S" give sign 1.
TEST_F(TrafficDrawTest, ParkingAndAreaSigns) {
    TrafficBlockDesc d;
    TrafficParking p3, p5;
    p3.kind = 3;
    p3.point = Off(100, 100);
    p3.name = plat::Sjis("駐車場");
    p5.kind = 5;
    p5.point = Off(200, 100);
    d.parking = OneGroup<TrafficParking>({p3, p5});
    struct AreaCase {
        std::string name;
        int x;
        int sign;
    };
    const AreaCase areas[] = {
        {plat::Sjis("海老名ＳＡ"), 100, 0},
        {"Ebina SA", 180, 0},
        {plat::Sjis("足柄ＰＡ"), 260, 1},
        {"", 340, 1},
        {std::string("\x83\x53", 2) + "A", 420, 1},  // "サ" (83 53) then "A"
        {std::string("\x88\x82", 2) + "r" + plat::Sjis("Ａ"), 500, 1},
    };
    std::vector<TrafficArea> items;
    for (const AreaCase& a : areas) {
        TrafficArea t;
        t.point = Off(a.x, 300);
        if (!a.name.empty()) t.name = a.name;
        items.push_back(t);
    }
    d.areas = OneGroup<TrafficArea>(items);
    ASSERT_EQ(ServeAndDraw(d), 1);

    EXPECT_EQ(SignMismatches(*TrafficParkingSymbol(3), 100, 100), 0);
    EXPECT_EQ(TrafficParkingSymbol(3), TrafficParkingSymbol(0) + 4);
    const std::uint32_t parkingFace = PaletteRgb(TrafficParkingSymbol(0)->planes[1]);
    EXPECT_EQ(Count(parkingFace, 180, 80, 220, 120), 0);  // kind 5
    const std::uint32_t areaFace = PaletteRgb(TrafficAreaSymbol(0)->planes[1]);
    for (const AreaCase& a : areas) {
        EXPECT_EQ(SignMismatches(*TrafficAreaSymbol(a.sign), a.x, 300), 0) << a.x;
        EXPECT_GT(SignMismatches(*TrafficAreaSymbol(1 - a.sign), a.x, 300), 0) << a.x;
    }
    EXPECT_EQ(inst->surface.tiles[kTileTraffic].shown, 1);

    // Switched off, neither shows.
    ASSERT_EQ(OVTrfSetParkInfo(id, 0), 1);
    ASSERT_EQ(OVTrfSetSaPaInfo(id, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(parkingFace, 80, 80, 120, 120), 0);
    EXPECT_EQ(Count(areaFace, 80, 280, 520, 320), 0);
    EXPECT_EQ(inst->surface.tiles[kTileTraffic].shown, 0);
}

// The caption shows after a drawing that processed a section other than congestion, even one
// without groups, with the traffic client's time; a block with all offsets 0 leaves it hidden.
TEST_F(TrafficDrawTest, CaptionFollowsWhatTheLastDrawingShowed) {
    const MapTile& tile = inst->surface.tiles[kTileTraffic];
    ASSERT_EQ(ServeAndDraw(TrafficBlockDesc{}), 1);
    EXPECT_EQ(tile.shown, 0);
    TrafficBlockDesc d;
    d.obstacles = TrafficSectionDesc<TrafficObstacle>{};
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(tile.shown, 1);
    EXPECT_EQ(inst->traffic.time, 1435);
    // The caption's place in the window shows the tile.
    const int left = 640 - tile.rightOffset;
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 155; x += 7)
            ASSERT_EQ(Pixel(left + x, tile.top + y), tile.bitmap.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

// Damaged blocks: the damaged section draws nothing, the sound ones still draw, and nothing is
// read past the block's end (the sanitizer builds check that).
TEST_F(TrafficDrawTest, ADamagedSectionIsSkippedAndTheOthersDraw) {
    TrafficBlockDesc d;
    d.congestion = OneGroup<TrafficJam>({Jam(2, 0, false, {{100, 100}, {300, 100}})});
    d.regulations = OneGroup<TrafficRegulation>({EastRegulation()});
    TrafficBlockLayout layout;
    const Bytes block = writeTrafficBlock(d, &layout);
    const auto R = datakit::TrafficSection::Regulations;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"offset past the end", trafficWithSectionOffset(block, R, std::uint32_t(block.size() + 4))},
        {"offset at the last byte", trafficWithSectionOffset(block, R, std::uint32_t(block.size() - 1))},
        {"group count", trafficWithGroupCount(block, R, 0xFFFFFFFFu)},
        {"group offset", trafficWithGroupOffset(block, R, 0, 0x40000000u)},
        {"record count", trafficWithGroupItemCount(block, R, 0, 0xFFFFFFFFu)},
        {"two records", trafficWithGroupItemCount(block, R, 0, 2)},
        {"point count", trafficWithPointCount(block, layout, R, 0, 0, 0x3FFFFFFFu)},
        {"point count past the end", trafficWithPointCount(block, layout, R, 0, 0, 4)},
    };
    const std::uint32_t jam = JamColour(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ServeAndDraw(c.bytes), 1);
        EXPECT_EQ(Rows(jam, 200, 86, 114).size(), 2u);
        EXPECT_EQ(Count(RegColour(0), 90, 280, 310, 320), 0);
        EXPECT_GT(SignMismatches(*TrafficSymbolRecord(38), 100, 297), 20);
        // The damaged section was not processed.
        EXPECT_EQ(inst->surface.tiles[kTileTraffic].shown, 0);
    }
    // A block cut anywhere draws what its sound sections hold and no more.
    for (std::size_t n : {std::size_t(3), std::size_t(19), layout.sections[1].start + 6,
                          block.size() - 1}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(ServeAndDraw(trafficTruncated(block, n)), 1);
        EXPECT_EQ(Count(RegColour(0), 90, 280, 310, 320), 0);
    }
    // The sound block draws both.
    ASSERT_EQ(ServeAndDraw(block), 1);
    EXPECT_EQ(Rows(RegColour(0), 250, 286, 314).size(), 2u);
}

// Traffic shows only between 1:6,500 and 1:100,000.
TEST_F(TrafficDrawTest, OnlyAtTheTrafficScales) {
    TrafficBlockDesc d;
    d.congestion = OneGroup<TrafficJam>({Jam(2, 0, false, {{100, 100}, {300, 100}})});
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(Rows(JamColour(2, 0), 200, 86, 114).size(), 2u);
    ASSERT_NO_FATAL_FAILURE(ShowStep(11));  // 1:6,200
    EXPECT_EQ(Count(JamColour(2, 0), 0, 0, 639, 479), 0);
    ASSERT_NO_FATAL_FAILURE(ShowStep(6));  // 1:200,000
    EXPECT_EQ(Count(JamColour(2, 0), 0, 0, 639, 479), 0);
    ASSERT_NO_FATAL_FAILURE(ShowStep(9));
    EXPECT_EQ(Rows(JamColour(2, 0), 200, 86, 114).size(), 2u);
}

}  // namespace
