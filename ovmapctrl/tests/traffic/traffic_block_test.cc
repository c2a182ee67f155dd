// The traffic block reader on blocks from the datakit writer: positions of points against the
// arithmetic of the degree grid, the records of every section, point count words with their top
// bits set, groups that name the same bytes over and over, and the choice of signs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../src/traffic/traffic_block.h"
#include "../../src/traffic/traffic_draw.h"
#include "datakit/traffic_block.h"
#include "platform/text.h"

namespace {

using datakit::Bytes;

struct Read {
    std::vector<TrafficRegulationItem> regulations;
    std::vector<TrafficObstacleItem> obstacles;
    std::vector<TrafficParkingItem> parking;
    std::vector<TrafficAreaItem> areas;
    std::vector<TrafficCongestionGroup> congestion;
    int results[5] = {};
};

Read ReadAll(const Bytes& b) {
    Read r;
    const TrafficBlockReader reader(b.data(), b.size());
    auto jam = [&](const TrafficCongestionGroup& g) { r.congestion.push_back(g); };
    auto reg = [&](const TrafficRegulationItem& i) { r.regulations.push_back(i); };
    auto obs = [&](const TrafficObstacleItem& i) { r.obstacles.push_back(i); };
    auto park = [&](const TrafficParkingItem& i) { r.parking.push_back(i); };
    auto area = [&](const TrafficAreaItem& i) { r.areas.push_back(i); };
    r.results[0] = reader.Congestion(jam);
    r.results[1] = reader.Regulations(reg);
    r.results[2] = reader.Obstacles(obs);
    r.results[3] = reader.Parking(park);
    r.results[4] = reader.Areas(area);
    return r;
}

// A base at whole multiples of 45 seconds of longitude and 15 of latitude lies on whole third
// meshes' sub-grid: 16,384 units per 45 seconds east, 8,192 units per 15 seconds north, from 90
// degrees south. Offsets add 64 units a step; the flag bits do not move the point. Half a second
// of fraction adds 182 units east (1,310,720 / 7,200) and 273 north (1,966,080 / 7,200).
TEST(TrafficBlock, PointPositionsOnTheDegreeGrid) {
    struct Case {
        std::uint32_t lonSec, latSec, frac;
        std::uint16_t x, y;
        std::int32_t dx, dy;  // beyond the grid arithmetic
    } cases[] = {
        {139 * 3600 + 45 * 15, 35 * 3600 + 40 * 60 + 30, 0, 0, 0, 0, 0},
        {139 * 3600 + 45 * 16, 35 * 3600 + 41 * 60 + 15, 0, 1023, 1023, 0, 0},
        {135 * 3600, 34 * 3600, 0, 0xFC00 | 5, 0xFC00 | 7, 0, 0},
        {135 * 3600, 34 * 3600, 1024, 0, 0, 182, 273},
    };
    for (const Case& c : cases) {
        const TrafficBase base{c.lonSec * 2048 + c.frac, c.latSec * 2048 + c.frac};
        const AbsolutePoint p = TrafficPointToAbs(base, TrafficPoint{c.x, c.y});
        const std::int64_t ex = std::int64_t(c.lonSec) / 45 * 16384 + 64 * (c.x & 0x3FF) + c.dx;
        const std::int64_t ey =
            (std::int64_t(c.latSec) / 15 + 90 * 240) * 8192 + 64 * (c.y & 0x3FF) + c.dy;
        EXPECT_EQ(p.x, ex) << c.lonSec;
        EXPECT_EQ(p.y, ey) << c.latSec;
    }
}

// Every part of every section comes back as written, in block order, and a point count word
// with bits 30 and 31 set counts only its bits 0..29.
TEST(TrafficBlock, RecordsOfEverySection) {
    using namespace datakit;
    TrafficBlockDesc d;
    const datakit::TrafficBase b1 = datakit::TrafficBase::fromSeconds(503000, 128000);
    TrafficJam jam;
    jam.level = 3;
    jam.roadKind = 2;
    jam.points = {{1, 2}, {3, 4}, {5, 6}};
    d.congestion = TrafficSectionDesc<TrafficJam>{{TrafficGroup<TrafficJam>{b1, {jam, jam}}}};
    TrafficRegulation r;
    r.kindA = 9;
    r.kindB = 14;
    r.roadKind = 6;
    r.values = std::array<std::uint8_t, 2>{200, 100};
    TrafficTextPart t;
    t.text2 = plat::Sjis("規制");
    t.codedEntries = {{"only", 42}};
    r.text = t;
    r.lines.runs = {{{1, 1, true}, {2, 2}}, {{3, 3}}};
    r.lines.countHighBits = 3;
    TrafficRegulation r2;
    r2.kindA = 1;
    r2.lines.countHighBits = 1;
    r2.lines.runs = {{{9, 9}}};
    d.regulations = TrafficSectionDesc<TrafficRegulation>{
        {std::nullopt, TrafficGroup<TrafficRegulation>{b1, {r, r2}}}};
    TrafficObstacle o;
    o.kindA = 4;
    o.w2 = 1u << 19;
    o.texts = {"", "", "third", ""};
    o.wordE = 0x05000000;
    o.lines.runs = {{{7, 7, true}}};
    d.obstacles = TrafficSectionDesc<TrafficObstacle>{{TrafficGroup<TrafficObstacle>{b1, {o}}}};
    TrafficParking p;
    p.kind = 7;
    p.point = {10, 20};
    p.wordQ = 0x12345678;
    d.parking = TrafficSectionDesc<TrafficParking>{{TrafficGroup<TrafficParking>{b1, {p}}}};
    TrafficArea a;
    a.kind = 3;
    a.name = std::string(32, 'n');
    a.flag14 = true;
    a.word = 99;
    d.areas = TrafficSectionDesc<TrafficArea>{{TrafficGroup<TrafficArea>{b1, {a}}}};
    const Bytes block = writeTrafficBlock(d);
    const Read got = ReadAll(block);  // the items point into the block
    for (int s = 0; s < 5; ++s) EXPECT_EQ(got.results[s], 1) << s;

    ASSERT_EQ(got.congestion.size(), 1u);
    EXPECT_EQ(got.congestion[0].count, 6u);
    EXPECT_EQ(got.congestion[0].base.lon, 503000u * 2048);
    const TrafficPoint last = TrafficPointAt(got.congestion[0].points, 2);
    EXPECT_EQ(last.x & 0x3FF, 5);
    EXPECT_EQ((last.y >> 10) & 3, 2);

    ASSERT_EQ(got.regulations.size(), 2u);
    const TrafficRegulationItem& g = got.regulations[0];
    EXPECT_EQ(TrafficKindA(g.record.head), 9u);
    EXPECT_EQ(TrafficKindB(g.record.head), 14u);
    EXPECT_EQ(TrafficRoadKind(g.record.head), 6u);
    EXPECT_EQ(g.valueC, 200u);
    EXPECT_EQ(g.valueD, 100u);
    EXPECT_EQ(g.count, 3u);
    EXPECT_EQ(std::string(g.record.text2), plat::Sjis("規制"));
    EXPECT_EQ(g.record.text1[0], '\0');
    EXPECT_EQ(std::string(g.record.firstText), "only");
    EXPECT_EQ(g.record.firstCode, 42u);
    EXPECT_EQ(g.record.lastCode, 42u);
    EXPECT_EQ(TrafficPointAt(g.points, 2).x & 0x3FF, 3);
    EXPECT_EQ(got.regulations[1].count, 1u);
    EXPECT_EQ(got.regulations[1].valueC, 255u);
    EXPECT_EQ(TrafficKindA(got.regulations[1].record.head), 1u);

    ASSERT_EQ(got.obstacles.size(), 1u);
    EXPECT_EQ(std::string(got.obstacles[0].record.text3), "third");
    EXPECT_EQ(got.obstacles[0].valueD, 5u);
    EXPECT_EQ(got.obstacles[0].valueC, 255u);
    EXPECT_EQ(got.obstacles[0].count, 1u);

    ASSERT_EQ(got.parking.size(), 1u);
    EXPECT_EQ(got.parking[0].record.p >> 29, 7u);
    EXPECT_EQ(got.parking[0].record.wordQ, 0x12345678u);
    EXPECT_EQ(got.parking[0].record.wordP, 0u);
    EXPECT_EQ(got.parking[0].point.x & 0x3FF, 10);
    ASSERT_EQ(got.areas.size(), 1u);
    EXPECT_EQ(got.areas[0].record.wordR, 99u);
    EXPECT_EQ(std::string(got.areas[0].record.name, 32), std::string(32, 'n'));
}

// Groups that all name the same records would multiply the work of a small block: the section is
// damaged. A block of absent sections reads as absent.
TEST(TrafficBlock, GroupsMayNotReadTheSameBytesOverAndOver) {
    using namespace datakit;
    TrafficParking p;
    std::vector<std::optional<TrafficGroup<TrafficParking>>> groups;
    groups.push_back(TrafficGroup<TrafficParking>{{}, std::vector<TrafficParking>(100, p)});
    for (int i = 0; i < 40; ++i) groups.push_back(TrafficGroup<TrafficParking>{{}, {p}});
    TrafficBlockDesc d;
    d.parking = TrafficSectionDesc<TrafficParking>{groups};
    TrafficBlockLayout layout;
    Bytes b = writeTrafficBlock(d, &layout);
    EXPECT_EQ(ReadAll(b).parking.size(), 140u);
    const TrafficSectionLayout& s = layout.sections[3];
    const auto first = std::uint32_t((s.groups[0]->start - s.start) / 4);
    for (std::size_t g = 1; g < groups.size(); ++g)
        b = trafficWithGroupOffset(b, datakit::TrafficSection::Parking, g, first);
    const Read got = ReadAll(b);
    EXPECT_EQ(got.results[3], -1);
    EXPECT_TRUE(got.parking.empty());
    EXPECT_EQ(got.results[0], 0);
    const Read none = ReadAll(writeTrafficBlock(TrafficBlockDesc{}));
    for (int r : none.results) EXPECT_EQ(r, 0);
}

// The sign of a regulation or obstacle: the rules in order, table A or B, the pair by road kind,
// value 255 the last pair, values past a row and the rows' empty pairs none.
TEST(TrafficBlock, SignChoice) {
    struct Case {
        std::uint32_t a, b, c, d;
        int kind, value, tableB;  // kind -1: no choice
        int other, highway;       // sign numbers for road kinds 0 and 2
    } cases[] = {
        {0, 0, 1, 1, -1, 0, 0, -1, -1},
        {3, 0, 255, 255, 3, 255, 0, 38, 39},     // row 3's last pair
        {3, 0, 14, 255, 3, 14, 0, 15, 78},
        {3, 0, 17, 255, 3, 17, 0, -1, -1},       // past the row
        {10, 1, 0, 5, 10, 0, 0, 32, 33},         // A = 10 before B = 1
        {7, 1, 1, 3, 7, 1, 0, 25, 26},           // A = 7 with C = 1
        {7, 1, 2, 3, 1, 3, 1, 34, 35},           // B = 1 then
        {5, 4, 3, 9, 4, 9, 1, 50, 51},
        {5, 2, 3, 0, 5, 3, 0, 21, 22},           // A 1..9 before B = 2
        {0, 8, 0, 7, 8, 7, 1, 44, 45},
        {0, 8, 0, 9, 8, 9, 1, 54, 55},
        {0, 8, 0, 255, 8, 255, 1, 38, 39},
        {0, 5, 0, 12, 5, 12, 1, -1, -1},         // an empty pair
        {0, 5, 0, 14, 5, 14, 1, 40, 41},
        {0, 11, 0, 0, -1, 0, 0, -1, -1},         // B = 11 chooses nothing
        {0, 14, 0, 1, 14, 1, 1, 38, 39},
        {11, 0, 0, 0, 0, 0, 1, 38, 39},          // A = 11: B = 0 then
        {12, 15, 0, 0, 15, 0, 1, 38, 39},
        {1, 0, 0, 0, 1, 0, 0, 0, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b << "," << c.c << "," << c.d);
        TrafficChoice ch{};
        const int r = TrafficRegulationChoice(c.a, c.b, c.c, c.d, &ch);
        if (c.kind < 0) {
            EXPECT_EQ(r, 0);
            continue;
        }
        ASSERT_EQ(r, 1);
        EXPECT_EQ(int(ch.kind), c.kind);
        EXPECT_EQ(int(ch.value), c.value);
        EXPECT_EQ(ch.tableB, c.tableB);
        EXPECT_EQ(TrafficSymbolNumber(ch, 0), c.other);
        EXPECT_EQ(TrafficSymbolNumber(ch, 1), c.other);
        EXPECT_EQ(TrafficSymbolNumber(ch, 3), c.other);
        EXPECT_EQ(TrafficSymbolNumber(ch, 2), c.highway);
        EXPECT_EQ(TrafficSymbolFor(ch, 2) != nullptr, c.highway >= 0);
    }
    // Parking kinds 0, 1, 2, 3, 7 give signs 0, 1, 2, 4, 3; 4, 5, 6 none.
    const int parking[8] = {0, 1, 2, 4, -1, -1, -1, 3};
    for (std::uint32_t k = 0; k < 8; ++k) {
        const SymbolRecord* s = TrafficParkingSymbol(k);
        EXPECT_EQ(s ? int(s - TrafficParkingSymbol(0)) : -1, parking[k]) << k;
    }
    // Area names, up to their first NUL.
    struct Name {
        std::string bytes;
        int sign;
    } names[] = {
        {plat::Sjis("談合坂ＳＡ"), 0}, {"SA", 0}, {"xSA", 0}, {plat::Sjis("ＳＡ"), 0},
        {"A", 1}, {"", 1}, {"Sa", 1}, {plat::Sjis("談合坂ＰＡ"), 1},
        {std::string("\x83\x53", 2) + "A", 1},             // a trail byte 53 is no "S"
        {std::string("\x88\x82\x72\x82\x60", 5), 1},       // 88 82, "r", "Ａ"
        {std::string("SA\0xx", 5), 0},
        {std::string(31, 'x') + "S", 1},                    // "A" would be the 33rd byte
    };
    for (const Name& n : names) {
        char field[32] = {};
        std::memcpy(field, n.bytes.data(), std::min<std::size_t>(n.bytes.size(), 32));
        EXPECT_EQ(TrafficAreaSymbolNumber(field, 32), n.sign) << n.bytes;
    }
}

}  // namespace

namespace {

// Road kinds 0..3 show by their flag; 4 and up never; road kind 2 never at data level 2.
TEST(TrafficBlock, RoadKindFilter) {
    const std::int32_t on[4] = {1, 1, 1, 1}, some[4] = {0, 1, 0, 1};
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(TrafficRoadKindShown(on, k, 4), k < 4 ? 1 : 0) << k;
        EXPECT_EQ(TrafficRoadKindShown(on, k, 2), k < 4 && k != 2 ? 1 : 0) << k;
        EXPECT_EQ(TrafficRoadKindShown(on, k, 3), k < 4 ? 1 : 0) << k;
        EXPECT_EQ(TrafficRoadKindShown(some, k, 4), k == 1 || k == 3 ? 1 : 0) << k;
    }
}

}  // namespace
