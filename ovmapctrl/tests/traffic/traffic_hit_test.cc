// The traffic hit test through the map engine's exports: the four hit lists under a window
// point, the texts of an item of each kind in CP932, marks hit twice, the display switches, the
// lists replaced by the next test, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "traffic_map.h"

namespace {

using namespace datakit;
using trftest::TrafficMap;

struct Counts {
    int result = -1;
    int regulations = -1, obstacles = -1, parking = -1, areas = -1;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.result << ": " << c.regulations << " " << c.obstacles << " " << c.parking << " "
              << c.areas;
}

class TrafficHitTest : public TrafficMap {
protected:
    Counts Hit(int x, int y) {
        char lon[kBearingTextSize] = {}, lat[kBearingTextSize] = {};
        EXPECT_EQ(OVMapWinToBearing(id, x, y, lon, lat), 1);
        Counts c;
        c.result = OVTrfHitByPoint(id, lon, lat, &c.regulations, &c.obstacles, &c.parking, &c.areas);
        return c;
    }

    // The four texts of an item, or a single "refused" when the export returns 0.
    std::vector<std::string> Texts(int kind, int index) {
        std::vector<char> buf(4 * 4096, 'x');
        if (!OVTrfGetHitInfomaion(id, index, kind, &buf[0], &buf[4096], &buf[8192], &buf[12288]))
            return {"refused"};
        return {&buf[0], &buf[4096], &buf[8192], &buf[12288]};
    }
    static std::vector<std::string> Sjis(std::vector<std::string> utf8) {
        for (auto& s : utf8) s = plat::Sjis(s);
        return utf8;
    }

    static TrafficTime Time(int month, int day, int hour, int minute) {
        return TrafficTime{std::uint8_t(month), std::uint8_t(day), std::uint8_t(hour),
                           std::uint8_t(minute)};
    }
};

// Items of every kind around (200, 200) and elsewhere; a click takes those whose mark lies
// within 12 dots (areas 16 dots left and right), in block order, each with its texts.
TEST_F(TrafficHitTest, ItemsOfEveryKindAndTheirTexts) {
    TrafficBlockDesc d;
    // Regulation 1: every part; A = 1, C = 2 (table A, row 1), road kind 1.
    TrafficRegulation r1;
    r1.kindA = 1;
    r1.kindB = 0;
    r1.roadKind = 1;
    r1.values = std::array<std::uint8_t, 2>{2, 34};
    r1.period = std::array<TrafficTime, 2>{Time(1, 2, 3, 4), Time(12, 31, 23, 59)};
    TrafficTextPart t;
    t.text1 = plat::Sjis("通行止");
    t.text2 = plat::Sjis("工事");
    t.entries = {"a", "b"};
    t.codedEntries = {{plat::Sjis("東京"), 101}, {plat::Sjis("大手町"), 150}, {plat::Sjis("神田"), 202}};
    r1.text = t;
    r1.lines.runs = {{LinePt(200, 200, true), LinePt(300, 200)}};
    // Regulation 2: no values, period or texts; B = 3 (table B), road kind 7 is never shown.
    TrafficRegulation r2;
    r2.kindB = 3;
    r2.roadKind = 0;
    r2.lines.runs = {{LinePt(203, 197, true), LinePt(203, 100)}};
    TrafficRegulation hidden = r2;
    hidden.roadKind = 7;
    // Regulation 3: texts without coded entries; its mark lies 15 dots away.
    TrafficRegulation r3 = r2;
    TrafficTextPart t3;
    t3.text1 = "one";
    t3.text2 = "two";
    t3.entries = {"x"};
    r3.text = t3;
    r3.lines.runs = {{LinePt(185, 200, true), LinePt(100, 200)}};
    d.regulations = OneGroup<TrafficRegulation>({r1, r2, hidden, r3});

    // Obstacle 1: every part.
    TrafficObstacle o1;
    o1.kindA = 2;
    o1.roadKind = 3;
    o1.extentKind = 2;
    o1.extentUnit = 1;
    o1.extentValue = 12;
    o1.w1 = (5u << 24) | (1u << 19);
    o1.w2 = (6u << 24) | (3u << 14);
    o1.texts = {plat::Sjis("首都高"), "", "", plat::Sjis("出口")};
    o1.timeWord = (3u << 26) | (1u << 25) | (12u << 16) | (31u << 11) | (23u << 6) | 59u;
    o1.wordE = (7u << 24) | (5u << 19) | (6u << 14) | (7u << 8) | 1u;
    o1.textE = plat::Sjis("迂回");
    o1.wordF = (9u << 24) | (4u << 16) | (15u << 11) | (10u << 6) | 30u;
    o1.wordG = 77;
    o1.lines.runs = {{LinePt(195, 205, true), LinePt(195, 300)}};
    // Obstacle 2: nothing optional; extent value 63.
    TrafficObstacle o2;
    o2.kindB = 2;
    o2.extentKind = 3;
    o2.extentValue = 63;
    o2.lines.runs = {{LinePt(200, 190, true)}};
    d.obstacles = OneGroup<TrafficObstacle>({o1, o2});

    TrafficParking p1;
    p1.kind = 2;
    p1.point = Off(205, 195);
    p1.name = plat::Sjis("八重洲駐車場");
    p1.wordP = (1u << 28) | (2u << 24) | (3u << 21) | (1u << 19) | (4u << 16);
    p1.wordQ = (2u << 30) | (5u << 27) | (1000u << 16) | (17u << 11) | (6u << 8) | (25u << 3) | 3u;
    TrafficParking p2;
    p2.kind = 0;
    p2.point = Off(200, 200);
    TrafficParking p5;  // kind 5 has no sign and is never hit
    p5.kind = 5;
    p5.point = Off(200, 200);
    d.parking = OneGroup<TrafficParking>({p1, p2, p5});

    TrafficArea a1;
    a1.kind = 1;
    a1.point = Off(214, 200);  // 14 dots right: an area's box is 16 wide
    a1.name = plat::Sjis("海老名ＳＡ");
    a1.flag14 = true;
    a1.flag13 = true;
    a1.word = (2u << 29) | (1u << 26) | (20u << 21) | (15u << 16) | 0xAA80u | 45u;
    TrafficArea a2;
    a2.kind = 6;
    a2.point = Off(200, 200);
    a2.flag13 = true;
    a2.word = 0x0000FFFFu;
    d.areas = OneGroup<TrafficArea>({a1, a2});
    ASSERT_EQ(ServeAndDraw(d), 1);

    EXPECT_EQ(Hit(200, 200), (Counts{1, 2, 2, 2, 2}));
    EXPECT_EQ(Texts(7, 0), Sjis({"1,0,2,34,1", "01/02/03/04,12/31/23/59",
                                 "101,通行止,東京,202,工事,神田", ""}));
    EXPECT_EQ(Texts(7, 1), Sjis({"0,3,,,0", ",", ",,,,,", ""}));
    EXPECT_EQ(Texts(8, 0), Sjis({"2,0,9,7,3", "2,12000", "5,首都高,,6,,出口",
                                 "3,12/31/23/59,/05/06/07,迂回,04/15/10/30"}));
    EXPECT_EQ(Texts(8, 1), Sjis({"0,2,,,0", "3,63", "0,,,0,,", ",,,,"}));
    EXPECT_EQ(Texts(9, 0), Sjis({"2,八重洲駐車場", "1,2,3,1,4", "2,5,1000", "17/6,25/3"}));
    EXPECT_EQ(Texts(9, 1), Sjis({"0,", ",,,,", ",,", ","}));
    EXPECT_EQ(Texts(10, 0), Sjis({"1,海老名ＳＡ", "2,1,20,15", "1,0,1,0,1,0,1,0,1,45", ""}));
    EXPECT_EQ(Texts(10, 1), Sjis({"6,", ",,,", "1,1,1,1,1,1,1,1,1,63", ""}));
    // Past the end of a list, another kind, a negative index: refused.
    EXPECT_EQ(Texts(7, 2), std::vector<std::string>{"refused"});
    EXPECT_EQ(Texts(9, -1), std::vector<std::string>{"refused"});
    EXPECT_EQ(Texts(6, 0), std::vector<std::string>{"refused"});
    EXPECT_EQ(Texts(11, 0), std::vector<std::string>{"refused"});

    // Regulation 3 is hit from its own side; the next test replaces the lists.
    EXPECT_EQ(Hit(180, 200), (Counts{1, 1, 0, 0, 0}));
    EXPECT_EQ(Texts(7, 0), Sjis({"0,3,,,0", ",", ",one,,,two,", ""}));
    EXPECT_EQ(Texts(10, 0), std::vector<std::string>{"refused"});
    // Far from everything: nothing, and result 1.
    EXPECT_EQ(Hit(500, 400), (Counts{1, 0, 0, 0, 0}));
    EXPECT_EQ(Texts(7, 0), std::vector<std::string>{"refused"});
}

// Two marks of one record under the click add it twice; switching a section off empties its list.
TEST_F(TrafficHitTest, MarksAddTheirRecordEachAndSwitchesHideSections) {
    TrafficBlockDesc d;
    TrafficRegulation r;
    r.kindA = 7;
    r.values = std::array<std::uint8_t, 2>{1, 0};
    r.lines.runs = {{LinePt(300, 300, true), LinePt(400, 300)}, {LinePt(305, 305, true), LinePt(305, 400)}};
    d.regulations = OneGroup<TrafficRegulation>({r});
    TrafficParking p;
    p.point = Off(300, 300);
    d.parking = OneGroup<TrafficParking>({p});
    TrafficArea a;
    a.point = Off(300, 300);
    d.areas = OneGroup<TrafficArea>({a});
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(Hit(302, 302), (Counts{1, 2, 0, 1, 1}));
    EXPECT_EQ(Texts(7, 1), Texts(7, 0));

    const std::int32_t off[4] = {0, 0, 0, 0};
    ASSERT_EQ(OVTrfSetRegInfo(id, off), 1);
    ASSERT_EQ(OVTrfSetParkInfo(id, 0), 1);
    ASSERT_EQ(OVTrfSetSaPaInfo(id, 0), 1);
    EXPECT_EQ(Hit(302, 302), (Counts{1, 0, 0, 0, 0}));
}

// A block from the server may stack any number of marks under one click: each list keeps its
// first 1,000 items, the other lists fill on their own, and the next click starts afresh.
TEST_F(TrafficHitTest, OneClickKeepsAtMostAThousandItemsPerList) {
    TrafficBlockDesc d;
    TrafficRegulation stacked;
    stacked.kindA = 7;
    stacked.values = std::array<std::uint8_t, 2>{1, 0};
    // 3,000 one-point runs, every one a mark on the same dot.
    stacked.lines.runs.assign(3000, {LinePt(300, 300, true)});
    TrafficRegulation after = stacked;
    after.lines.runs = {{LinePt(302, 302, true)}, {LinePt(330, 302, true), LinePt(400, 302)}};
    d.regulations = OneGroup<TrafficRegulation>({stacked, after});
    TrafficObstacle o;
    o.kindB = 8;
    o.wordE = 7u << 24;
    o.lines.runs.assign(1500, {LinePt(301, 301, true)});
    d.obstacles = OneGroup<TrafficObstacle>({o});
    TrafficParking p;
    p.point = Off(300, 300);
    d.parking = OneGroup<TrafficParking>({p});
    ASSERT_EQ(ServeAndDraw(d), 1);
    EXPECT_EQ(Hit(302, 302), (Counts{1, 1000, 1000, 1, 0}));
    EXPECT_EQ(Texts(7, 999), Texts(7, 0));
    EXPECT_EQ(Texts(7, 1000), std::vector<std::string>{"refused"});
    EXPECT_EQ(Texts(8, 1000), std::vector<std::string>{"refused"});
    // Two clicks in a row: away from the marks, then on them again.
    EXPECT_EQ(Hit(500, 100), (Counts{1, 0, 0, 0, 0}));
    EXPECT_EQ(Texts(7, 0), std::vector<std::string>{"refused"});
    EXPECT_EQ(Hit(302, 302), (Counts{1, 1000, 1000, 1, 0}));
    // Beside the stack only the record after it, once.
    EXPECT_EQ(Hit(335, 302), (Counts{1, 1, 0, 0, 0}));
}

// Refusals: an unknown map, a scale outside the traffic scales, texts that are missing.
TEST_F(TrafficHitTest, Refusals) {
    TrafficBlockDesc d;
    TrafficParking p;
    p.point = Off(300, 300);
    d.parking = OneGroup<TrafficParking>({p});
    ASSERT_EQ(ServeAndDraw(d), 1);
    char lon[kBearingTextSize] = {}, lat[kBearingTextSize] = {};
    ASSERT_EQ(OVMapWinToBearing(id, 300, 300, lon, lat), 1);
    int n[4] = {-1, -1, -1, -1};
    EXPECT_EQ(OVTrfHitByPoint(id, lon, lat, &n[0], &n[1], &n[2], &n[3]), 1);
    EXPECT_EQ(n[2], 1);
    EXPECT_EQ(OVTrfHitByPoint(id + 100, lon, lat, &n[0], &n[1], &n[2], &n[3]), 0);
    EXPECT_EQ(OVTrfHitByPoint(id, nullptr, lat, &n[0], &n[1], &n[2], &n[3]), 0);
    EXPECT_EQ(OVTrfGetHitInfomaion(id + 100, 0, 9, nullptr, nullptr, nullptr, nullptr), 0);
    // The failed test emptied the lists.
    EXPECT_EQ(Texts(9, 0), std::vector<std::string>{"refused"});
    ASSERT_NO_FATAL_FAILURE(ShowStep(11));  // 1:6,200
    ASSERT_EQ(OVMapWinToBearing(id, 320, 240, lon, lat), 1);
    EXPECT_EQ(OVTrfHitByPoint(id, lon, lat, &n[0], &n[1], &n[2], &n[3]), 0);
}

}  // namespace
