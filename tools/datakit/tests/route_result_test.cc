#include "datakit/route_result.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

namespace {

using datakit::ByteReader;
using datakit::Bytes;
using datakit::RouteBasePoint;
using datakit::RouteCrossEntry;
using datakit::RouteNameBlock;
using datakit::RouteRecord;
using datakit::RouteRecordLayout;
using datakit::RouteSection;
using datakit::RouteShapePoint;
using datakit::RouteTable;
using datakit::RouteTableLayout;

// Little-endian bytes of a list of u32 words.
Bytes wordBytes(std::initializer_list<std::uint32_t> words) {
    Bytes b;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

constexpr std::uint32_t pt(std::uint32_t x, std::uint32_t y) { return x | (y << 16); }
constexpr std::uint32_t sec(std::int64_t seconds) { return static_cast<std::uint32_t>(seconds * 2048); }

const char kShinjuku[] = "\x90\x56\x8F\x68";  // 新宿 in CP932

// Two sections: the first with two bases, three points (a toll crossing with a name, a base
// advance that also ends the line) and leading/trailing access counts; the second with one
// crossing that has no name.
RouteRecord sampleRecord() {
    RouteSection s0;
    s0.highwayDistance = 1000;
    s0.highwayTime = 60;
    s0.otherDistance = 2500;
    s0.otherTime = 300;
    s0.leadingPoints = 2;
    s0.trailingPoints = 3;
    s0.bases = {RouteBasePoint::fromSeconds(503100, 128400), RouteBasePoint::fromSeconds(503145, 128400)};
    RouteShapePoint p0{.x = 10, .y = 20};
    RouteShapePoint p1{.x = 8191, .y = 0, .toll = true,
                       .cross = RouteCrossEntry{.name = RouteNameBlock{.name = kShinjuku}}};
    RouteShapePoint p2{.x = 1, .y = 2, .nextBase = true, .lineEnd = true};
    s0.points = {p0, p1, p2};

    RouteSection s1;
    s1.otherDistance = 300;
    s1.otherTime = 30;
    s1.bases = {RouteBasePoint::fromSeconds(503145, 128430)};
    s1.points = {RouteShapePoint{.x = 5, .y = 7, .cross = RouteCrossEntry{}}};

    RouteRecord r;
    r.sections = {s0, s1};
    return r;
}

// The record above, word by word from the record start.
Bytes sampleRecordBytes() {
    return wordBytes({
        // record header
        3, 3800, 390, 2,        // marker, distance 3500 + 300, time 360 + 30, sections
        0, 0, 0, 0,             // words 4 to 7
        19, 55,                 // section offsets in words: right after the header, then 19 + 36
        0, 0, 0, 0, 0, 0, 0, 0, 0,
        // section 0 (36 words)
        3500, 360, 1000, 60, 2500, 300,  // totals, highway, other
        2, 2,                            // leading points, trailing points 3 minus 1
        11, 16, 20,                      // base table, point list, crossing table
        2, sec(503100), sec(128400), sec(503145), sec(128400),
        3, pt(10, 20), pt(0x4000 | 8191, 0x8000), pt(0x8000 | 1, 0x4000 | 2),
        1, 0x8000, 3,                    // one entry with a name block 3 words after the table start
        pt(20, 4), 0x688F5690, 0, 0, 0,  // size 20, length 4, the name NUL-padded to 16 bytes
        0, 0, 0, 0, 0, 0, 0, 0,          // 32 zero bytes
        // section 1 (27 words)
        300, 30, 0, 0, 300, 30, 0, 0, 11, 14, 16,
        1, sec(503145), sec(128430),
        1, pt(0x4000 | 5, 7),
        1, 0, 0,                         // an entry without a name block
        0, 0, 0, 0, 0, 0, 0, 0,
    });
}

TEST(RouteResultWriter, TableFormGoldenBytes) {
    RouteTable t;
    t.routes.push_back({.record = sampleRecord()});
    RouteTableLayout layout;
    const Bytes got = writeRouteTable(t, &layout);

    const Bytes want = concat({wordBytes({0x80000001, 16, 0, 0}), sampleRecordBytes()});
    ASSERT_EQ(got.size(), 16u + 4 * (19 + 36 + 27));
    EXPECT_EQ(got, want);

    ASSERT_EQ(layout.routes.size(), 1u);
    ASSERT_TRUE(layout.routes[0]);
    const RouteRecordLayout& r = *layout.routes[0];
    EXPECT_EQ(r.start, 16u);
    EXPECT_EQ(r.size, 4u * (19 + 36 + 27));
    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_EQ(r.sections[0].start, 16u + 4 * 19);
    EXPECT_EQ(r.sections[0].baseTable, 16u + 4 * (19 + 11));
    EXPECT_EQ(r.sections[0].pointList, 16u + 4 * (19 + 16));
    EXPECT_EQ(r.sections[0].crossTable, 16u + 4 * (19 + 20));
    EXPECT_EQ(r.sections[0].end, 16u + 4 * 55);
    ASSERT_EQ(r.sections[0].nameBlocks.size(), 1u);
    EXPECT_EQ(r.sections[0].nameBlocks[0], 16u + 4 * (19 + 23));
    EXPECT_EQ(r.sections[1].start, 16u + 4 * 55);
    ASSERT_EQ(r.sections[1].nameBlocks.size(), 1u);
    EXPECT_FALSE(r.sections[1].nameBlocks[0]);
    EXPECT_EQ(r.sections[1].end, got.size());
}

TEST(RouteResultWriter, OffsetsLeadFromTheTableToTheName) {
    // Follow the chain of offsets as a reader would: table entry -> record -> section 0 ->
    // crossing table -> entry 0 -> name block.
    RouteTable t;
    t.routes.push_back({.record = sampleRecord()});
    const Bytes b = writeRouteTable(t);
    ByteReader rd(b);
    rd.seek(4);
    const std::size_t record = rd.u32le();
    rd.seek(record + 4 * 8);
    const std::size_t section = record + 4 * rd.u32le();
    rd.seek(section + 4 * 10);
    const std::size_t crossTable = section + 4 * rd.u32le();
    rd.seek(crossTable);
    EXPECT_EQ(rd.u32le(), 1u);
    EXPECT_EQ(rd.u32le() & 0xC000, 0x8000u);
    rd.seek(crossTable + 4 * rd.u32le());
    EXPECT_EQ(rd.u16le(), 20);
    EXPECT_EQ(rd.u16le(), 4);
    EXPECT_EQ(rd.fixed(16), kShinjuku);
}

TEST(RouteResultWriter, BareRecordIsTheRecordAlone) {
    const Bytes b = writeRouteRecord(sampleRecord());
    EXPECT_EQ(b, sampleRecordBytes());
    EXPECT_EQ(b[3] & 0x80, 0);  // bit 31 of the first word clear
}

TEST(RouteResultWriter, TableWithNoRouteEntries) {
    RouteRecord small;
    small.sections = {RouteSection{}};
    const Bytes smallBytes = writeRouteRecord(small);
    ASSERT_EQ(smallBytes.size(), 4u * (19 + 22));

    RouteTable t;
    t.routes = {{}, {.record = sampleRecord()}, {.noRouteEntry = 0}, {.record = small}};
    RouteTableLayout layout;
    const Bytes b = writeRouteTable(t, &layout);

    // 4 + 4 x 4 = 20 bytes of table, zero to byte 32, then the records back to back.
    const std::uint32_t second = 32 + 4 * (19 + 36 + 27);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 32),
              wordBytes({0x80000004, 0xFFFFFFFF, 32, 0, second, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + second), sampleRecordBytes());
    EXPECT_EQ(Bytes(b.begin() + second, b.end()), smallBytes);
    ASSERT_EQ(layout.routes.size(), 4u);
    EXPECT_FALSE(layout.routes[0]);
    EXPECT_FALSE(layout.routes[2]);
    EXPECT_EQ(layout.routes[3]->start, second);

    // Three entries end the table at byte 16: no padding.
    RouteTable three;
    three.routes = {{.record = small}, {}, {}};
    const Bytes b3 = writeRouteTable(three);
    EXPECT_EQ(Bytes(b3.begin(), b3.begin() + 16), wordBytes({0x80000003, 16, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(RouteResultWriter, EmptySectionAndEmptyRecord) {
    RouteRecord r;
    r.sections = {RouteSection{}};
    EXPECT_EQ(writeRouteRecord(r), wordBytes({3, 0, 0, 1, 0, 0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              // 11 header words, three empty tables, 32 bytes
                                              0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writeRouteRecord(RouteRecord{}),
              wordBytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RouteResultWriter, NameBlocksFollowTheEntriesInOrder) {
    RouteSection s;
    const std::string sixteen = "0123456789ABCDEF";
    s.points = {
        RouteShapePoint{.cross = RouteCrossEntry{}},
        RouteShapePoint{.x = 1, .cross = RouteCrossEntry{.name = RouteNameBlock{.name = "A"}}},
        RouteShapePoint{.x = 2},  // not a crossing
        RouteShapePoint{.x = 3,
                        .cross = RouteCrossEntry{.name = RouteNameBlock{.name = sixteen},
                                                 .second = RouteNameBlock{.name = "Z", .blockSize = 24}}},
        RouteShapePoint{.x = 4, .cross = RouteCrossEntry{.name = RouteNameBlock{.name = "ABCD", .blockSize = 6,
                                                                                .nameLength = 17}}},
    };
    RouteRecord r;
    r.sections = {s};
    RouteRecordLayout layout;
    const Bytes b = writeRouteRecord(r, &layout);

    const auto& sl = layout.sections.at(0);
    // Table: count, 4 entries (8 words): the name blocks start 9 words after the table start.
    const Bytes table(b.begin() + sl.crossTable, b.begin() + sl.end);
    const Bytes want = concat({
        wordBytes({4, 0, 0, 0x8000, 9, 0xC000, 14, 0x8000, 24}),
        wordBytes({pt(20, 1), 'A', 0, 0, 0}),
        wordBytes({pt(20, 16), 0x33323130, 0x37363534, 0x42413938, 0x46454443}),
        wordBytes({pt(24, 1), 'Z', 0, 0, 0}),
        wordBytes({pt(6, 17), 0x44434241, 0, 0, 0}),
        Bytes(32, 0),
    });
    EXPECT_EQ(table, want);
    EXPECT_EQ(sl.nameBlocks, (std::vector<std::optional<std::size_t>>{
                                 std::nullopt, sl.crossTable + 36, sl.crossTable + 56, sl.crossTable + 96}));
    // The crossing points carry x bit 14; the plain point does not.
    ByteReader rd(b);
    rd.seek(sl.pointList);
    EXPECT_EQ(rd.u32le(), 5u);
    for (std::uint32_t want : {0x4000u, 0x4001u, 0x0002u, 0x4003u, 0x4004u}) {
        EXPECT_EQ(rd.u16le(), want);
        rd.u16le();
    }
}

TEST(RouteResultWriter, HeaderWordsFromTheDescription) {
    struct Case {
        std::uint32_t trailing;
        std::uint32_t word7;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{7, 6}}) {
        RouteRecord r;
        r.sections = {RouteSection{.trailingPoints = c.trailing}};
        const Bytes b = writeRouteRecord(r);
        ByteReader rd(b);
        rd.seek(4 * (19 + 7));
        EXPECT_EQ(rd.u32le(), c.word7) << c.trailing;
    }

    // Given totals and a section count above the sections written: the later offsets stay 0.
    RouteRecord r;
    r.sections = {RouteSection{.otherDistance = 5}, RouteSection{.highwayDistance = 7}};
    r.distance = 99;
    r.time = 1234;
    r.sectionCount = 5;
    const Bytes b = writeRouteRecord(r);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4 * 19),
              wordBytes({3, 99, 1234, 5, 0, 0, 0, 0, 19, 19 + 22, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Eleven sections fill every offset slot.
    RouteRecord full;
    full.sections.resize(11);
    const Bytes fb = writeRouteRecord(full);
    ByteReader rd(fb);
    rd.seek(4 * 8);
    for (std::uint32_t i = 0; i < 11; ++i) EXPECT_EQ(rd.u32le(), 19 + 22 * i);
}

TEST(RouteResultWriter, RefusesWhatTheFormatCannotHold) {
    RouteRecord twelve;
    twelve.sections.resize(12);
    EXPECT_THROW(writeRouteRecord(twelve), std::invalid_argument);

    auto withPoint = [](RouteShapePoint p) {
        RouteRecord r;
        r.sections = {RouteSection{.points = {p}}};
        return r;
    };
    EXPECT_THROW(writeRouteRecord(withPoint({.x = 8192})), std::invalid_argument);
    EXPECT_THROW(writeRouteRecord(withPoint({.y = 0xFFFF})), std::invalid_argument);
    EXPECT_NO_THROW(writeRouteRecord(withPoint({.x = 8191, .y = 8191})));
    EXPECT_THROW(writeRouteRecord(withPoint(
                     {.cross = RouteCrossEntry{.name = RouteNameBlock{.name = "0123456789ABCDEFG"}}})),
                 std::invalid_argument);
    EXPECT_THROW(writeRouteRecord(withPoint({.cross = RouteCrossEntry{.second = RouteNameBlock{.name = "A"}}})),
                 std::invalid_argument);

    RouteRecord big;
    big.sections = {RouteSection{.highwayDistance = 0xFFFFFFFF, .otherDistance = 1}};
    EXPECT_THROW(writeRouteRecord(big), std::overflow_error);
    big.sections = {RouteSection{.otherTime = 0xFFFFFFFF}, RouteSection{.otherTime = 1}};
    EXPECT_THROW(writeRouteRecord(big), std::overflow_error);
}

}  // namespace
