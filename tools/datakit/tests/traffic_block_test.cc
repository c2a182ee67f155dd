// The traffic block writer checked against a block worked out by hand from the format (one item
// in every section, offset by offset), its refusals, the damaged copies, and the traffic server's
// answers.
#include "datakit/traffic_block.h"

#include <gtest/gtest.h>

#include <functional>

#include "byte_literals.h"
#include "platform/text.h"

namespace {

using namespace datakit;
using datakit_test::B;
using datakit_test::H;

std::uint32_t U32(const Bytes& b, std::size_t at) {
    ByteReader r(b);
    r.seek(at);
    return r.u32le();
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// A 32-byte text field.
Bytes Text32(std::string_view s) {
    Bytes b = B(s);
    b.resize(32, 0);
    return b;
}

// The block of the hand-worked layout below: one group with one item in every section, each
// group with a base of its own.
TrafficBlockDesc SampleBlock() {
    TrafficBlockDesc d;

    TrafficJam jam;
    jam.level = 2;
    jam.roadKind = 1;
    jam.head = true;
    jam.points = {{1, 2}, {3, 4}};
    d.congestion.emplace().groups.push_back(
        TrafficGroup<TrafficJam>{TrafficBase{0x11111111, 0x22222222}, {jam}});

    TrafficRegulation reg;
    reg.kindA = 3;
    reg.kindB = 0;
    reg.roadKind = 2;
    reg.values = std::array<std::uint8_t, 2>{5, 7};
    reg.period = std::array<TrafficTime, 2>{TrafficTime{12, 31, 23, 59}, TrafficTime{1, 2, 3, 4}};
    TrafficTextPart tp;
    tp.text1 = "AB";
    tp.entries = {"E"};
    tp.codedEntries = {{"F", 9}};
    reg.text = tp;
    reg.lines.runs = {{{10, 20, true}, {30, 40, false}}};
    d.regulations.emplace().groups.push_back(
        TrafficGroup<TrafficRegulation>{TrafficBase{0x33333333, 0x44444444}, {reg}});

    TrafficObstacle obs;
    obs.kindA = 1;
    obs.kindB = 4;
    obs.roadKind = 3;
    obs.extentKind = 2;
    obs.extentUnit = 1;
    obs.extentValue = 12;
    obs.w1 = 0x05080000;  // bits 24..27 = 5, bits 19..23 = 1, bits 14..18 = 0
    obs.w2 = 0x00004000;  // bits 19..23 = 0, bits 14..18 = 1
    obs.texts = {"T1", "", "", "T4"};
    obs.timeWord = 0x12345678;
    obs.wordE = 0x07000001;
    obs.textE = "X";
    obs.wordF = 0x02000000;
    obs.lines.runs = {{{5, 6, true}}};
    obs.lines.countHighBits = 1;
    d.obstacles.emplace().groups.push_back(
        TrafficGroup<TrafficObstacle>{TrafficBase{0x55555555, 0x66666666}, {obs}});

    TrafficParking park;
    park.kind = 7;
    park.point = {100, 200};
    park.name = "P";
    park.wordP = 0xAAAA0001;
    d.parking.emplace().groups.push_back(
        TrafficGroup<TrafficParking>{TrafficBase{0x77777777, 0x88888888}, {park}});

    TrafficArea area;
    area.kind = 1;
    area.point = {1023, 0};
    area.name = plat::Sjis("海老名ＳＡ");
    area.flag13 = true;
    area.word = 0x0000FFFF;
    d.areas.emplace().groups.push_back(
        TrafficGroup<TrafficArea>{TrafficBase{0x99999999, 0xAAAAAAAA}, {area}});
    return d;
}

TEST(TrafficBlock, OneItemPerSectionAtTheOffsetsOfTheFormat) {
    TrafficBlockLayout layout;
    const Bytes b = writeTrafficBlock(SampleBlock(), &layout);
    ASSERT_EQ(b.size(), 484u);

    // Head: the five section offsets.
    EXPECT_EQ(U32(b, 0), 20u);
    EXPECT_EQ(U32(b, 4), 52u);
    EXPECT_EQ(U32(b, 8), 204u);
    EXPECT_EQ(U32(b, 12), 356u);
    EXPECT_EQ(U32(b, 16), 420u);

    // Every section: word 0, one group, the group at word 3 of the section.
    for (std::size_t s : {20u, 52u, 204u, 356u, 420u}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(U32(b, s), 0u);
        EXPECT_EQ(U32(b, s + 4), 1u);
        EXPECT_EQ(U32(b, s + 8), 3u);
    }

    // Section 0 at 20, group at 32: base, two points; level 2 in x bits 12..13 of the first,
    // run end (bit 14) and head (bit 15) in the last x, road kind 1 in its y bits 10..11.
    EXPECT_EQ(U32(b, 32), 0x11111111u);
    EXPECT_EQ(U32(b, 36), 0x22222222u);
    EXPECT_EQ(U32(b, 40), 2u);
    EXPECT_EQ(Slice(b, 44, 8), H({0x01, 0x20, 0x02, 0x00, 0x03, 0xC0, 0x04, 0x04}));

    // Section 1 at 52, group at 64, record at 76.
    EXPECT_EQ(U32(b, 64), 0x33333333u);
    EXPECT_EQ(U32(b, 68), 0x44444444u);
    EXPECT_EQ(U32(b, 72), 1u);
    EXPECT_EQ(U32(b, 76), 0x30270507u);  // A 3, B 0, road 2, bits 16..18, C 5, D 7
    EXPECT_EQ(U32(b, 80), 0x0C1F173Bu);  // from 12/31 23:59
    EXPECT_EQ(U32(b, 84), 0x01020304u);  // to
    EXPECT_EQ(U32(b, 88), 0x80000101u);  // text 1, one 36-byte entry, one 32-byte entry
    EXPECT_EQ(Slice(b, 92, 32), Text32("AB"));
    EXPECT_EQ(Slice(b, 124, 32), Text32("E"));
    EXPECT_EQ(Slice(b, 156, 32), Text32("F"));
    EXPECT_EQ(U32(b, 188), 9u);
    EXPECT_EQ(U32(b, 192), 2u);
    EXPECT_EQ(Slice(b, 196, 8), H({0x0A, 0x80, 0x14, 0x00, 0x1E, 0x40, 0x28, 0x00}));

    // Section 2 at 204, group at 216, record at 228.
    EXPECT_EQ(U32(b, 216), 0x55555555u);
    EXPECT_EQ(U32(b, 220), 0x66666666u);
    EXPECT_EQ(U32(b, 224), 1u);
    EXPECT_EQ(U32(b, 228), 0x1437404Cu);  // A 1, B 4, road 3, bits 16..18, extent 2, 1, 12
    EXPECT_EQ(U32(b, 232), 0x05080000u);
    EXPECT_EQ(U32(b, 236), 0x00004000u);
    EXPECT_EQ(Slice(b, 240, 32), Text32("T1"));  // w1 bits 19..23
    EXPECT_EQ(Slice(b, 272, 32), Text32("T4"));  // w2 bits 14..18
    EXPECT_EQ(U32(b, 304), 0x12345678u);         // time word
    EXPECT_EQ(U32(b, 308), 0x07000001u);         // word E, low byte 1: its text follows
    EXPECT_EQ(Slice(b, 312, 32), Text32("X"));
    EXPECT_EQ(U32(b, 344), 0x02000000u);  // word F
    EXPECT_EQ(U32(b, 348), 0x40000001u);  // one point, bit 30 set
    EXPECT_EQ(Slice(b, 352, 4), H({0x05, 0xC0, 0x06, 0x00}));

    // Section 3 at 356, group at 368, record at 380: p = x 0xE064 (kind 7, x 100), y 0xC0C8
    // (name and word P, y 200).
    EXPECT_EQ(U32(b, 368), 0x77777777u);
    EXPECT_EQ(U32(b, 372), 0x88888888u);
    EXPECT_EQ(U32(b, 376), 1u);
    EXPECT_EQ(U32(b, 380), 0xE064C0C8u);
    EXPECT_EQ(Slice(b, 384, 32), Text32("P"));
    EXPECT_EQ(U32(b, 416), 0xAAAA0001u);

    // Section 4 at 420, group at 432, record at 444: p = x 0x23FF (kind 1, x 1023), y 0xA000
    // (name and y bit 13, y 0); the name's CP932 bytes; the word.
    EXPECT_EQ(U32(b, 432), 0x99999999u);
    EXPECT_EQ(U32(b, 436), 0xAAAAAAAAu);
    EXPECT_EQ(U32(b, 440), 1u);
    EXPECT_EQ(U32(b, 444), 0x23FFA000u);
    EXPECT_EQ(Slice(b, 448, 32),
              datakit_test::cat({H({0x8A, 0x43, 0x98, 0x56, 0x96, 0xBC, 0x82, 0x72, 0x82, 0x60}),
                                 Bytes(22, 0)}));
    EXPECT_EQ(U32(b, 480), 0x0000FFFFu);

    // The layout names the same places.
    const auto& sec = layout.sections;
    EXPECT_EQ(sec[0].start, 20u);
    EXPECT_EQ(sec[0].end, 52u);
    EXPECT_EQ(sec[1].groups.at(0)->start, 64u);
    EXPECT_EQ(sec[1].groups.at(0)->items, std::vector<std::size_t>{76});
    EXPECT_EQ(sec[1].groups.at(0)->pointCounts, std::vector<std::size_t>{192});
    EXPECT_EQ(sec[2].groups.at(0)->pointCounts, std::vector<std::size_t>{348});
    EXPECT_EQ(sec[0].groups.at(0)->items, std::vector<std::size_t>{44});
    EXPECT_EQ(sec[4].groups.at(0)->items, std::vector<std::size_t>{444});
    EXPECT_EQ(sec[4].end, 484u);
}

TEST(TrafficBlock, AbsentSectionsAndGroupsAreZeroOffsets) {
    // Nothing: five zero offsets.
    EXPECT_EQ(writeTrafficBlock({}), Bytes(20, 0));

    // Parking present without groups; areas with an absent group between two present ones.
    TrafficBlockDesc d;
    d.parking.emplace();
    TrafficArea a;
    a.point = {7, 8};
    auto& groups = d.areas.emplace().groups;
    groups.push_back(TrafficGroup<TrafficArea>{TrafficBase{1, 2}, {a}});
    groups.push_back(std::nullopt);
    groups.push_back(TrafficGroup<TrafficArea>{TrafficBase{3, 4}, {a, a}});
    const Bytes b = writeTrafficBlock(d);
    ASSERT_EQ(b.size(), 84u);
    EXPECT_EQ(Slice(b, 0, 12), Bytes(12, 0));
    EXPECT_EQ(U32(b, 12), 20u);  // parking: word 0, no group
    EXPECT_EQ(U32(b, 20), 0u);
    EXPECT_EQ(U32(b, 24), 0u);
    EXPECT_EQ(U32(b, 16), 28u);  // areas: three groups at words 5, 0, 9
    EXPECT_EQ(U32(b, 32), 3u);
    EXPECT_EQ(U32(b, 36), 5u);
    EXPECT_EQ(U32(b, 40), 0u);
    EXPECT_EQ(U32(b, 44), 9u);
    EXPECT_EQ(U32(b, 48), 1u);  // group 0 at byte 48: base, one record
    EXPECT_EQ(U32(b, 56), 1u);
    EXPECT_EQ(U32(b, 60), 0x00070008u);
    EXPECT_EQ(U32(b, 64), 3u);  // group 2 at byte 64: base, two records
    EXPECT_EQ(U32(b, 72), 2u);
    EXPECT_EQ(U32(b, 76), 0x00070008u);
    EXPECT_EQ(U32(b, 80), 0x00070008u);
}

TEST(TrafficBlock, CongestionGroupCountsThePointsOfAllItsRuns) {
    // Three runs in one group: a one-point run carries level, end and road kind on its one
    // point; a run without head ends with bit 14 alone; a head run may end with bit 15 alone.
    TrafficJam one{3, 3, false, {{0, 0}}};
    TrafficJam three{0, 2, false, {{1, 1}, {2, 2}, {3, 3}}};
    TrafficJam headOnly{1, 0, true, {{4, 4}, {5, 5}}};
    headOnly.endBit = false;
    TrafficBlockDesc d;
    d.congestion.emplace().groups.push_back(TrafficGroup<TrafficJam>{{}, {one, three, headOnly}});
    TrafficBlockLayout layout;
    const Bytes b = writeTrafficBlock(d, &layout);
    EXPECT_EQ(U32(b, 40), 6u);
    EXPECT_EQ(Slice(b, 44, 24), H({0x00, 0x70, 0x00, 0x0C, 0x01, 0x00, 0x01, 0x00,  //
                                   0x02, 0x00, 0x02, 0x00, 0x03, 0x40, 0x03, 0x08,  //
                                   0x04, 0x10, 0x04, 0x00, 0x05, 0x80, 0x05, 0x00}));
    EXPECT_EQ(layout.sections[0].groups[0]->items, (std::vector<std::size_t>{44, 48, 60}));
    EXPECT_EQ(b.size(), 68u);
}

TEST(TrafficBlock, RecordsWithoutOptionalParts) {
    // A regulation with only head, count and points: C and D bits stay 0; a free bit (23) shows.
    TrafficRegulation r;
    r.kindA = 15;
    r.kindB = 15;
    r.roadKind = 7;
    r.freeHeadBits = 0x00800000;
    r.lines.runs = {{{1, 2}}, {{3, 4, true}, {5, 6}}};
    // An obstacle with no text fields and no words: head, w1, w2, count.
    TrafficObstacle o;
    o.w1 = 0x0F003FFF;
    TrafficParking p;  // only its word
    p.kind = 3;
    TrafficBlockDesc d;
    d.regulations.emplace().groups.push_back(TrafficGroup<TrafficRegulation>{{}, {r}});
    d.obstacles.emplace().groups.push_back(TrafficGroup<TrafficObstacle>{{}, {o}});
    d.parking.emplace().groups.push_back(TrafficGroup<TrafficParking>{{}, {p}});
    const Bytes b = writeTrafficBlock(d);
    // Regulations at 20, group at 32, record at 44.
    EXPECT_EQ(U32(b, 44), 0xFFF00000u);
    EXPECT_EQ(U32(b, 48), 3u);
    EXPECT_EQ(Slice(b, 52, 12), H({0x01, 0x40, 0x02, 0x00, 0x03, 0x80, 0x04, 0x00,  //
                                   0x05, 0x40, 0x06, 0x00}));
    // Obstacles at 64, record at 88.
    EXPECT_EQ(U32(b, 8), 64u);
    EXPECT_EQ(U32(b, 88), 0u);
    EXPECT_EQ(U32(b, 92), 0x0F003FFFu);
    EXPECT_EQ(U32(b, 96), 0u);
    EXPECT_EQ(U32(b, 100), 0u);
    // Parking at 104, record at 128.
    EXPECT_EQ(U32(b, 12), 104u);
    EXPECT_EQ(U32(b, 128), 0x60000000u);
    EXPECT_EQ(b.size(), 132u);
}

TEST(TrafficBlock, TextsFillTheirFieldsWithoutLoss) {
    // A 32-byte name fills its field with no NUL; a name whose field is present but empty is 32
    // NUL bytes.
    const std::string full = plat::Sjis("東名高速道路上り線海老名ＳＡ");
    ASSERT_EQ(full.size(), 28u);
    const std::string name32 = full + "ABCD";
    TrafficParking p;
    p.name = name32;
    TrafficArea a;
    a.name = "";
    TrafficBlockDesc d;
    d.parking.emplace().groups.push_back(TrafficGroup<TrafficParking>{{}, {p}});
    d.areas.emplace().groups.push_back(TrafficGroup<TrafficArea>{{}, {a}});
    const Bytes b = writeTrafficBlock(d);
    EXPECT_EQ(Slice(b, 48, 32), B(name32));
    EXPECT_EQ(U32(b, 16), 80u);
    EXPECT_EQ(U32(b, 104), 0x00008000u);
    EXPECT_EQ(Slice(b, 108, 32), Bytes(32, 0));
    EXPECT_EQ(b.size(), 140u);
}

TEST(TrafficBlock, RefusesWhatTheFieldsCannotHold) {
    using Edit = std::function<void(TrafficBlockDesc&)>;
    auto jam = [](TrafficBlockDesc& d) -> TrafficJam& { return d.congestion->groups[0]->items[0]; };
    auto reg = [](TrafficBlockDesc& d) -> TrafficRegulation& {
        return d.regulations->groups[0]->items[0];
    };
    auto obs = [](TrafficBlockDesc& d) -> TrafficObstacle& {
        return d.obstacles->groups[0]->items[0];
    };
    auto park = [](TrafficBlockDesc& d) -> TrafficParking& { return d.parking->groups[0]->items[0]; };
    auto area = [](TrafficBlockDesc& d) -> TrafficArea& { return d.areas->groups[0]->items[0]; };
    const std::string text33(33, 'a');
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"congestion level 4", [&](auto& d) { jam(d).level = 4; }},
        {"congestion road kind 4", [&](auto& d) { jam(d).roadKind = 4; }},
        {"congestion run without points", [&](auto& d) { jam(d).points.clear(); }},
        {"congestion run that does not end", [&](auto& d) {
             jam(d).head = false;
             jam(d).endBit = false;
         }},
        {"point x 1024", [&](auto& d) { jam(d).points[1].x = 1024; }},
        {"point y 1024", [&](auto& d) { reg(d).lines.runs[0][0].y = 1024; }},
        {"kind A 16", [&](auto& d) { reg(d).kindA = 16; }},
        {"kind B -1", [&](auto& d) { obs(d).kindB = -1; }},
        {"regulation road kind 8", [&](auto& d) { reg(d).roadKind = 8; }},
        {"regulation run without points", [&](auto& d) { reg(d).lines.runs.push_back({}); }},
        {"count high bits 4", [&](auto& d) { reg(d).lines.countHighBits = 4; }},
        {"text 1 of 33 bytes", [&](auto& d) { reg(d).text->text1 = text33; }},
        {"entry with a NUL", [&](auto& d) { reg(d).text->entries[0] = std::string("a\0b", 3); }},
        {"256 entries", [&](auto& d) { reg(d).text->entries.resize(256); }},
        {"256 coded entries", [&](auto& d) { reg(d).text->codedEntries.resize(256); }},
        {"free bits over values", [&](auto& d) { reg(d).freeHeadBits = 0x1; }},
        {"free bits over road kind", [&](auto& d) { reg(d).freeHeadBits = 0x00400000; }},
        {"extent kind 8", [&](auto& d) { obs(d).extentKind = 8; }},
        {"extent unit 4", [&](auto& d) { obs(d).extentUnit = 4; }},
        {"extent value 64", [&](auto& d) { obs(d).extentValue = 64; }},
        {"obstacle text without its field", [&](auto& d) { obs(d).texts[1] = "x"; }},
        {"text E without word E's low byte", [&](auto& d) { obs(d).wordE = 0x07000000; }},
        {"text E without word E", [&](auto& d) { obs(d).wordE.reset(); }},
        {"obstacle free bits over flags", [&](auto& d) { obs(d).freeHeadBits = 0x00080000; }},
        {"parking kind 8", [&](auto& d) { park(d).kind = 8; }},
        {"parking name of 33 bytes", [&](auto& d) { park(d).name = text33; }},
        {"area word without flags", [&](auto& d) { area(d).flag13 = false; }},
        {"area flag without word", [&](auto& d) { area(d).word.reset(); }},
        {"area kind -1", [&](auto& d) { area(d).kind = -1; }},
    };
    ASSERT_NO_THROW(writeTrafficBlock(SampleBlock()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficBlockDesc d = SampleBlock();
        c.edit(d);
        EXPECT_THROW(writeTrafficBlock(d), std::invalid_argument);
    }
}

TEST(TrafficBlock, DamagedCopiesChangeOnlyTheWordNamed) {
    TrafficBlockLayout layout;
    const Bytes b = writeTrafficBlock(SampleBlock(), &layout);
    auto onlyWordDiffers = [&](const Bytes& damaged, std::size_t at, std::uint32_t value) {
        ASSERT_EQ(damaged.size(), b.size());
        EXPECT_EQ(U32(damaged, at), value);
        Bytes back = damaged;
        for (std::size_t i = 0; i < 4; ++i) back[at + i] = b[at + i];
        EXPECT_EQ(back, b);
    };
    onlyWordDiffers(trafficWithSectionOffset(b, TrafficSection::Obstacles, 484), 8, 484);
    onlyWordDiffers(trafficWithGroupCount(b, TrafficSection::Parking, 0x40000000), 360, 0x40000000);
    onlyWordDiffers(trafficWithGroupOffset(b, TrafficSection::Congestion, 0, 200), 28, 200);
    onlyWordDiffers(trafficWithGroupItemCount(b, TrafficSection::Congestion, 0, 3), 40, 3);
    onlyWordDiffers(trafficWithGroupItemCount(b, TrafficSection::Areas, 0, 2), 440, 2);
    onlyWordDiffers(
        trafficWithPointCount(b, layout, TrafficSection::Regulations, 0, 0, 0x3FFFFFFF), 192,
        0x3FFFFFFF);
    onlyWordDiffers(trafficWithPointCount(b, layout, TrafficSection::Obstacles, 0, 0, 2), 348, 2);
    EXPECT_EQ(trafficTruncated(b, 100), Slice(b, 0, 100));

    // What is not in the block is refused.
    const Bytes empty = writeTrafficBlock({});
    EXPECT_THROW(trafficWithGroupCount(empty, TrafficSection::Congestion, 1), std::invalid_argument);
    EXPECT_THROW(trafficWithGroupOffset(b, TrafficSection::Congestion, 1, 3), std::invalid_argument);
    EXPECT_THROW(trafficWithPointCount(b, layout, TrafficSection::Parking, 0, 0, 1),
                 std::invalid_argument);
    EXPECT_THROW(trafficWithPointCount(b, layout, TrafficSection::Obstacles, 0, 1, 1),
                 std::invalid_argument);
    EXPECT_THROW(trafficTruncated(b, 485), std::invalid_argument);
}

TEST(TrafficBlock, MeshBaseIsTheSouthWestCorner) {
    // Tokyo station's secondary mesh 533946: 139.75 degrees east, 35 degrees 40 minutes north.
    const TrafficBase t = TrafficBase::ofMesh(1118, 1508);
    EXPECT_EQ(t.longitude, (139u * 3600 + 45 * 60) * 2048);
    EXPECT_EQ(t.latitude, (35u * 3600 + 40 * 60) * 2048);
    EXPECT_THROW(TrafficBase::ofMesh(1118, 1079), std::invalid_argument);
    EXPECT_THROW(TrafficBase::ofMesh(-1, 1508), std::invalid_argument);
}

TEST(TrafficServer, MeshValueIsTheRegionalCode) {
    // JIS X 0410: Tokyo station 5339-46, Sapporo station 6441-42, Naha 3927-25.
    EXPECT_EQ(trafficMeshValue(1118, 1508), "533946");
    EXPECT_EQ(trafficMeshValue(800 + 41 * 8 + 2, 1080 + 64 * 8 + 4), "644142");
    EXPECT_EQ(trafficMeshValue(800 + 27 * 8 + 5, 1080 + 39 * 8 + 2), "392725");
    EXPECT_THROW(trafficMeshValue(799, 1508), std::invalid_argument);
    EXPECT_THROW(trafficMeshValue(1118, 1080 + 79), std::invalid_argument);
    EXPECT_THROW(trafficMeshValue(800 + 800, 1508), std::invalid_argument);
}

TEST(TrafficServer, DataAnswerOfServedAndOtherMeshes) {
    const std::vector<TrafficServedMesh> meshes = {{1118, 1508, SampleBlock()}, {1119, 1508, {}}};
    const TrafficAnswer tokyo = trafficDataAnswer(meshes, "533946");
    EXPECT_EQ(tokyo.status, 0);
    EXPECT_EQ(tokyo.body, writeTrafficBlock(SampleBlock()));
    const TrafficAnswer east = trafficDataAnswer(meshes, "533947");
    EXPECT_EQ(east.status, 0);
    EXPECT_EQ(east.body, Bytes(20, 0));
    const TrafficAnswer other = trafficDataAnswer(meshes, "533945");
    EXPECT_EQ(other.status, 1003);
    EXPECT_TRUE(other.body.empty());
    EXPECT_THROW(trafficServerConfigJson({{1118, 1508, {}}, {1118, 1508, {}}}),
                 std::invalid_argument);
}

}  // namespace
