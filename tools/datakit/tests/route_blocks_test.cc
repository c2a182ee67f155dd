// Tests of the writers of the route blocks the search reads.
#include "datakit/route_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using datakit::ByteReader;
using datakit::Bytes;

std::vector<std::uint16_t> wordsOf(const Bytes& b, std::size_t from = 0) {
    std::vector<std::uint16_t> w;
    ByteReader r(b);
    r.seek(from);
    while (r.remaining() >= 2) w.push_back(r.u16le());
    return w;
}

// Words 0..15 of a route block header.
std::vector<std::uint16_t> headerOf(const Bytes& b) {
    auto w = wordsOf(b);
    w.resize(16);
    return w;
}

TEST(DetailBlock, RecordsPointsNodesBoundariesAndParcels) {
    datakit::DetailBlock b;
    b.mesh = 0x13A21A83;
    b.width = 2260;
    b.height = 1848;
    datakit::DetailLink r0;
    r0.attr = 0x8C00;
    datakit::DetailPoint p0{10, 20};
    p0.stretchLink = 5;
    p0.node = 7;
    datakit::DetailPoint p1{100, 20};
    p1.reverseLink = 6;
    p1.crossing = datakit::kCrossEast << 13 | 9;
    r0.points = {p0, p1};
    datakit::DetailLink r1;
    r1.attr = 0x0C00;
    r1.flags = 0x1000;
    r1.trailer = true;
    r1.regulationIndexes = {1, 2, 3};
    r1.regulations = {0x4007};
    datakit::DetailPoint q0{10, 20};
    q0.node = 7;
    q0.turnRegulations = std::array<std::uint16_t, 3>{0xA000, 0, 0x1234};
    r1.points = {q0, datakit::DetailPoint{10, 200}};
    b.groups.push_back({3, {r0, r1}});
    b.parcels.push_back({0x101, 512, 512});

    datakit::DetailBlockLayout layout;
    const Bytes out = datakit::buildDetailBlock(b, &layout);
    ASSERT_EQ(out.size(), 32u + 45 * 2);
    const std::vector<std::uint16_t> header = {1, 0x13, 0x1A83, 0x13A2, 0, 0, 0, 0, 2260, 0, 1848, 0, 8, 0, 0, 0};
    EXPECT_EQ(headerOf(out), header);
    const std::vector<std::uint16_t> dir = {
        37, 41, 1, 0, 0x0006, 0x3002,                            // tables, one group: 2 records of class 3 at word 6
        0x8C00, 0, 2,                                            // record 0
        0x880A, 0x0014, 5, 14,                                   //   stretch link 5, node circle +14
        0x4464, 0x3814, 6, 0x6009,                               //   reverse link 6, crossing east 9, code 7
        11,                                                      //   back link
        0x0C00, 0x1800, 0, 19, 2,                                // record 1 with its length field (19 words)
        0x080A, 0x8014, 0xFFF2, 0xA000, 0, 0x1234,               //   node circle -14, turn regulations
        0x000A, 0x38C8,                                          //   last point
        13,                                                      //   back link
        3, 1, 0x0102, 0x0300, 0x4007,                            //   trailer: k 3, m 1, bytes 1 2 3, one word
        1, 0, 13, 9,                                             // boundary table: point at word 13, number 9
        1, 0, 0x8080, 0x0101,                                    // parcel table
    };
    EXPECT_EQ(wordsOf(out, 32), dir);
    EXPECT_EQ(layout.directory, 32u);
    EXPECT_EQ(layout.boundaryTable, 32u + 2 * 37);
    EXPECT_EQ(layout.parcelTable, 32u + 2 * 41);
    EXPECT_EQ(layout.records[0], (std::vector<std::size_t>{32 + 12, 32 + 36}));
    EXPECT_EQ(layout.points[0][1], (std::vector<std::size_t>{32 + 46, 32 + 58}));
}

TEST(DetailBlock, OptionalHeaderFieldsExtraWordsAndLongYFields) {
    datakit::DetailBlock b;
    b.kind = datakit::kKindCoarseLinks;
    b.mesh = 0x13A01A80;
    datakit::DetailLink l;
    l.field5 = std::array<std::uint8_t, 4>{1, 2, 3, 4};
    l.field4 = std::array<std::uint8_t, 4>{5, 6, 7, 8};
    l.pointWords = true;
    datakit::DetailPoint p{5, 6};
    p.yExtra = std::vector<std::uint16_t>{0x1111, 0x00C0, 0x2222};
    p.extraWord = 0xBEEF;
    l.points = {p};
    b.groups.push_back({15, {l}});
    const Bytes out = datakit::buildDetailBlock(b);
    EXPECT_EQ(wordsOf(out)[1], 0x11);
    EXPECT_EQ(wordsOf(out)[8], 0);  // no width: the reader's default
    const std::vector<std::uint16_t> dir = {
        20, 22, 1, 0, 0x0006, 0xF001,
        0x0070, 0, 0x0201, 0x0403, 0x0605, 0x0807, 1,
        0x0005, 0x7806, 0x1111, 0x00C0, 0x2222, 0xBEEF,
        13,
        0, 0,   // no boundary
        0, 0,   // no parcel
    };
    EXPECT_EQ(wordsOf(out, 32), dir);

    datakit::DetailBlock empty;
    empty.noDirectory = true;
    const Bytes e = datakit::buildDetailBlock(empty);
    ASSERT_EQ(e.size(), 32u);
    EXPECT_EQ(wordsOf(e)[12], 0);
}

// Crossing names: a pair of kind 0x10 in the point's y field, or a list of two pairs behind it;
// each target is 0x9F00, the length byte and the CP932 bytes, after the parcel table.
TEST(DetailBlock, CrossingNamesAsAttributePairsAndLists) {
    datakit::DetailBlock b;
    datakit::DetailLink l;
    datakit::DetailPoint p0{10, 20};
    p0.crossingName = "AB";
    datakit::DetailPoint p1{30, 40};
    p1.crossingName = std::string("1\x93\x8C\x8B\x9E");  // "1" and two double-byte characters
    p1.crossingNameListed = true;
    l.points = {p0, p1};
    b.groups.push_back({1, {l}});
    const Bytes out = datakit::buildDetailBlock(b);
    const std::vector<std::uint16_t> dir = {
        18, 20, 1, 0, 0x0006, 0x1001,
        0, 0, 2,
        0x000A, 0x4014, 22, 0x1040,              // the name's own pair: word 22, kind 0x10
        0x001E, 0x7828, 25, 0x0280,              // a list of two pairs at word 25
        11,
        0, 0,                                    // no boundary
        0, 0,                                    // no parcel
        0x9F00, 0x4102, 0x0042,                  // "AB", padded
        29, 0x0540, 30, 0x1040,                  // the list: kind 5 at word 29, the name at word 30
        0,
        0x9F00, 0x3105, 0x8C93, 0x9E8B,          // five bytes
    };
    EXPECT_EQ(wordsOf(out, 32), dir);
}

TEST(DetailBlock, RefusesWhatTheLayoutCannotHold) {
    const auto base = [] {
        datakit::DetailBlock b;
        datakit::DetailLink l;
        l.points = {datakit::DetailPoint{1, 2}};
        b.groups.push_back({1, {l}});
        return b;
    };
    const std::vector<std::pair<const char*, std::function<void(datakit::DetailBlock&)>>> cases = {
        {"kind 0x12", [](auto& b) { b.kind = 0x12; }},
        {"x 1024", [](auto& b) { b.groups[0].links[0].points[0].x = 1024; }},
        {"code 8", [](auto& b) { b.groups[0].links[0].points[0].code = 8; }},
        {"no points", [](auto& b) { b.groups[0].links[0].points.clear(); }},
        {"five parcels", [](auto& b) { b.parcels.resize(5); }},
        {"limit 514", [](auto& b) { b.parcels.push_back({1, 514, 512}); }},
        {"group class 16", [](auto& b) { b.groups[0].groupClass = 16; }},
        {"short long y fields",
         [](auto& b) { b.groups[0].links[0].points[0].yExtra = std::vector<std::uint16_t>{1, 0xC0}; }},
        {"long short y fields",
         [](auto& b) { b.groups[0].links[0].points[0].yExtra = std::vector<std::uint16_t>{1, 2, 3}; }},
        {"name of 256 bytes",
         [](auto& b) { b.groups[0].links[0].points[0].crossingName = std::string(256, 'a'); }},
        {"name beside y fields",
         [](auto& b) {
             b.groups[0].links[0].points[0].crossingName = "a";
             b.groups[0].links[0].points[0].yExtra = std::vector<std::uint16_t>{1, 2};
         }},
        {"name beyond 18-bit offsets",
         [](auto& b) {
             datakit::DetailPoint p{1, 2};
             p.crossingName = std::string(255, 'a');
             b.groups[0].links[0].points.assign(2100, p);
         }},
        {"node and next node",
         [](auto& b) {
             b.groups[0].links[0].points[0].node = 1;
             b.groups[0].links[0].points[0].nextNode = 3;
         }},
    };
    EXPECT_NO_THROW(datakit::buildDetailBlock(base()));
    for (const auto& [what, change] : cases) {
        auto b = base();
        change(b);
        EXPECT_THROW(datakit::buildDetailBlock(b), std::invalid_argument) << what;
    }
}

TEST(AreaIndex, DescriptorsAtTheirCellsAndRecordsAtByte386) {
    datakit::AreaIndex a;
    a.key = 0x13A41AC5;  // the primary mesh's key is taken
    a.lead = 0x7777;
    a.cells[datakit::AreaIndex::cell(2, 3)] = {1, 0, 0x101};
    a.cells[datakit::AreaIndex::cell(7, 7)] = {3, 0x22, -1};
    a.records.push_back({0x101, 5, 0x2222, {1, 2, 3}, 3});
    const Bytes out = datakit::buildAreaIndex(a);
    ASSERT_EQ(out.size(), 32u + 388 + 14);
    EXPECT_EQ(headerOf(out), (std::vector<std::uint16_t>{3, 0x3103, 0x1A80, 0x1380, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}));
    const auto w = wordsOf(out, 32);
    EXPECT_EQ(w[0], 0x7777);
    EXPECT_EQ(w[1 + 2 * 38], 0x0001);
    EXPECT_EQ(w[2 + 2 * 38], 0x0101);
    EXPECT_EQ(w[1 + 2 * 91], 0x2203);
    EXPECT_EQ(w[2 + 2 * 91], 0xFFFF);
    int set = 0;
    for (int i = 0; i < 96; ++i) set += w[1 + 2 * i] != 0;
    EXPECT_EQ(set, 2);
    EXPECT_EQ(std::vector<std::uint16_t>(w.begin() + 193, w.end()),
              (std::vector<std::uint16_t>{1, 0x101, 5, 0x2222, 1, 2, 3, 3}));
}

TEST(CorridorAndUpperParcels, ListsAtTheirWordOffsets) {
    datakit::CorridorBlock c;
    c.key = 0x13801A80;
    c.parcelCount = 2;
    c.lists = {{datakit::CorridorRecord{0x13801A00, {{{7, 8}}, {{}}}}}, {}};
    const Bytes out = datakit::buildCorridorBlock(c);
    const std::vector<std::uint16_t> expected = {
        3, 0x3107, 0x1A80, 0x1380, 0, 0, 0, 0, 2, 0, 0, 0, 16, 28, 0, 0,
        1, 0x1A00, 0x1380, 2,   // part 0: one record, the other mesh, m = 2
        2, 29, 0, 0,            //   group 0: two parcels at word 29
        0, 31, 0, 0,            //   group 1: none
        0,                      // part 1: no record
        7, 8,
    };
    EXPECT_EQ(wordsOf(out), expected);

    const Bytes upper = datakit::buildUpperParcelTable({{0x13801A80, 0x2203, 0x40}, {0x13001A00, 0, 0}});
    EXPECT_EQ(wordsOf(upper), (std::vector<std::uint16_t>{3, 0x3010, 0, 1, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2,
                                                         0x1A80, 0x1380, 0x2203, 0x40, 0x1A00, 0x1300, 0, 0}));
    c.lists.resize(5);
    EXPECT_THROW(datakit::buildCorridorBlock(c), std::invalid_argument);
}

TEST(ExpansionBlock, OffsetsEvenForwardOddBackward) {
    datakit::ExpansionBlock l2;
    l2.kind = datakit::kKindExpansion;
    l2.parcel = 0x12;
    datakit::ExpansionRecord r0;
    r0.expansion = {{0x0101, {{3, 0x0020}, {4, 0x4030}}}};
    l2.records = {r0, datakit::ExpansionRecord{}};
    l2.links = {{0, false}, {0, true}, {1, false}};
    std::vector<std::size_t> offsets;
    const Bytes out = datakit::buildExpansionBlock(l2, &offsets);
    const std::vector<std::uint16_t> expected = {
        3, 0x2110, 0x12, 0, 0, 0, 0, 0, 3, 0, 0, 0,
        16, 17, 24, 0,                         // link table, then padding to an even word
        1, 0x0101, 2, 3, 0x0020, 4, 0x4030, 0, // record 0
        0,                                     // record 1
    };
    EXPECT_EQ(wordsOf(out), expected);
    EXPECT_EQ(offsets, (std::vector<std::size_t>{16, 24}));

    datakit::ExpansionBlock l1;
    l1.parcel = 0x101;
    datakit::ExpansionRecord s;
    s.key = 0x13001A00;
    s.shapes = {{0x0083, {0x1234, 0x5678}}};
    l1.records = {s};
    l1.links = {{0, false}};
    EXPECT_EQ(wordsOf(datakit::buildExpansionBlock(l1)),
              (std::vector<std::uint16_t>{3, 0x2208, 0x101, 0, 0, 0, 0, 0, 1, 0, 0, 0, 14, 0, 0x1A00, 0x1300, 1,
                                          0x0083, 2, 0x1234, 0x5678}));

    l1.links = {{1, false}};
    EXPECT_THROW(datakit::buildExpansionBlock(l1), std::invalid_argument);
    l1.kind = 0x2204;
    EXPECT_THROW(datakit::buildExpansionBlock(l1), std::invalid_argument);
}

TEST(RegulationBlocks, IndexTablesAndDateWindows) {
    EXPECT_EQ(wordsOf(datakit::buildRegulationIndex({0x4001}, {0x101, 0x102})),
              (std::vector<std::uint16_t>{4, 0x1101, 0, 1, 0, 0, 0, 0, 16, 18, 0, 0, 0, 0, 0, 0, 1, 0x4001, 2, 0x101,
                                          0x102}));
    const Bytes d = datakit::buildDateRegulationBlock(
        datakit::kKindBaseRegulations, 0x101, {{12, 20, 1, 10, {3, 4}}, {5, 1, 5, 5, {9}}});
    EXPECT_EQ(wordsOf(d), (std::vector<std::uint16_t>{4, 0x1221, 0x101, 0, 0, 0, 0, 0, 16, 23, 0, 0, 0, 0, 0, 0, 2,
                                                      0x0C14, 0x010A, 0, 0x0501, 0x0505, 3, 2, 3, 4, 1, 9}));
    EXPECT_THROW(datakit::buildDateRegulationBlock(0x1101, 1, {}), std::invalid_argument);
    EXPECT_THROW(datakit::buildDateRegulationBlock(0x1111, 1, {{16, 1, 1, 1, {}}}), std::invalid_argument);
}

TEST(TollNameTable, PairsFromWord14AndLengthPrefixedNames) {
    const Bytes t = datakit::buildTollNameTable(datakit::kKindTollLineNames, 1, {{7, "ABC"}, {9, "XY"}});
    const Bytes expected = {5, 0, 0x01, 0x11, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            2, 0, 0, 0,                    // two pairs, word 13 not read
                            7, 0, 18, 0, 9, 0, 20, 0,      // (7, word 18), (9, word 20)
                            3, 'A', 'B', 'C', 2, 'X', 'Y'};
    EXPECT_EQ(t, expected);
    EXPECT_THROW(datakit::buildTollNameTable(0x1293, 1, {}), std::invalid_argument);
    EXPECT_THROW(datakit::buildTollNameTable(0x1291, 1, {{1, std::string(256, 'x')}}), std::invalid_argument);
}

// The gate-to-link table: entries of four words from word 14, their number at word 12.
TEST(TollGateLinks, EntriesFromWord14AscendingByKey) {
    const Bytes t = datakit::buildTollGateLinks(2u << 16, {{5, 11, 1, datakit::kGateEntrance},
                                                           {5, 12, 2, datakit::kGateExit},
                                                           {9, 13, 0, 0x1000}});
    const std::vector<std::uint16_t> want = {5, 0x1221, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0,
                                             5, 11, 1, 0xC000, 5, 12, 2, 0x3000, 9, 13, 0, 0x1000};
    EXPECT_EQ(wordsOf(t), want);
    EXPECT_EQ(wordsOf(datakit::buildTollGateLinks(1, {})).size(), 14u);
    EXPECT_THROW(datakit::buildTollGateLinks(1, {{9, 1, 0, 0}, {5, 2, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(datakit::buildTollGateLinks(1, std::vector<datakit::TollGateLink>(0x10000)), std::invalid_argument);
}

// The fare block: the groups at word 8's offset (n, entrance position, entries of five words,
// the fare table by exit position), the gate list at word 9's offset.
TEST(TollFares, GroupsAndGateListAtTheirWordOffsets) {
    datakit::TollFareGroup g;
    g.gates = 2;
    g.entrance = 1;
    g.entries = {{1, 0x101, 4, 0x102, 6}};
    g.fares = {datakit::kNoFare, 50, 80, datakit::kNoFare};
    const Bytes t = datakit::buildTollFares(0x60000007, {21, 22}, {g});
    const std::vector<std::uint16_t> want = {
        5, 0x1293, 0x6000, 0x0007, 0, 0, 0, 0, 16, 29, 0, 0, 0, 0, 0, 0,
        1,                                   // one group at word 16
        2, 1, 1, 1, 0x101, 4, 0x102, 6,      // n 2, entrance 1, one entry
        0xFFFF, 50, 80, 0xFFFF,              // exit 1, exit 2
        2, 21, 22,                           // the gate list at word 29
    };
    EXPECT_EQ(wordsOf(t), want);

    const std::vector<std::pair<const char*, std::function<void(datakit::TollFareGroup&)>>> cases = {
        {"entrance 0", [](auto& x) { x.entrance = 0; }},
        {"entrance above n", [](auto& x) { x.entrance = 3; }},
        {"fare table too short", [](auto& x) { x.fares.pop_back(); }},
        {"gate list beyond 16-bit offsets", [](auto& x) { x.gates = 40000; x.fares.assign(80000, 1); }},
    };
    for (const auto& [what, change] : cases) {
        auto x = g;
        change(x);
        EXPECT_THROW(datakit::buildTollFares(1, {21, 22}, {x}), std::invalid_argument) << what;
    }
}

// Special charges: the count, 24-byte records of six i32, four bytes not read.
TEST(SpecialCharges, CountRecordsAndFourTrailingBytes) {
    const Bytes one = datakit::buildSpecialCharges({{0x101, 4, 0x102, -7, 250, 9}});
    const Bytes want = {1, 0, 0, 0,
                        0x01, 0x01, 0, 0, 4, 0, 0, 0, 0x02, 0x01, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 250, 0, 0, 0, 9, 0, 0, 0,
                        0, 0, 0, 0};
    EXPECT_EQ(one, want);
    EXPECT_EQ(datakit::buildSpecialCharges({}), Bytes(8, 0));
    EXPECT_EQ(datakit::specialChargesFile(3), "BODY03/OVCHG002.STD");
    EXPECT_THROW(datakit::specialChargesFile(7), std::invalid_argument);
}

TEST(ReverseNetworkFiles, NamedByClassKindAndParcel) {
    EXPECT_EQ(datakit::reverseNetworkPath(0x3206, 0x123), "REV/00033206/01230000.r2p");
    EXPECT_EQ(datakit::reverseNetworkPath(0x3104, 0x11), "REV/00033104/00110000.r3a");
    EXPECT_EQ(datakit::reverseNetworkPath(0x3105, 0x3FFF), "REV/00033105/3fff0000.r3b");
    EXPECT_THROW(datakit::reverseNetworkPath(0x3206, 0x4000), std::invalid_argument);
    EXPECT_THROW(datakit::reverseNetworkPath(0x2208, 1), std::invalid_argument);
}

// A reverse network file word by word: the header's class, kind, key and table words, five
// words per link and two per connection, the last connection of a link marked, one leading
// into the other mesh marked too.
TEST(ReverseNetworkFiles, LinksAndTheirFollowingLinks) {
    datakit::ReverseNetwork n;
    n.parcel = 0x101;
    n.links = {{0xFFFF, 40, {{43, 1, false}, {50, 2, false}}}, {0x102, 7, {{12, 9, true}}}, {0xFFFF, 3, {}}};
    const Bytes b = datakit::buildReverseNetworkFile(n);
    const std::vector<std::uint16_t> want = {
        3, 0x3206, 0x101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 3, 31, 3,  // header: links at 16, connections at 31
        0xFFFF, 0, 0, 40, 0,                                         // link 0: connections 0 and 1
        0x102, 2, 0, 7, 0,                                           // link 1: connection 2
        0xFFFF, 0xFFFF, 0, 3, 0,                                     // link 2: none
        43, 1, 50, 0x4000 | 2,                                       // link 0 -> 1 (left), -> 2 (right)
        12, 0xC000 | 9};                                             // link 1 -> 9 of the other mesh
    EXPECT_EQ(wordsOf(b), want);
    n.links[0].connections[0].code = 0x4000;
    EXPECT_THROW(datakit::buildReverseNetworkFile(n), std::invalid_argument);
    n.links[0].connections[0].code = 1;
    n.kind = 0x2208;
    EXPECT_THROW(datakit::buildReverseNetworkFile(n), std::invalid_argument);
}

// The network blocks list the links that lead into each link; the reverse network lists, per
// link, the links of its level it leads into, with its base code plus the turn code.
TEST(ReverseNetworkFiles, ReverseOfTheNetworksConnections) {
    std::vector<datakit::NetworkBlock> blocks(3);
    blocks[0].parcel = 0x101;
    blocks[1].parcel = 0x102;
    blocks[2].kind = datakit::kKindMiddleNetwork;
    blocks[2].parcel = 0x3F00;
    blocks[0].links.resize(2);
    blocks[0].links[0].cost = 10;
    blocks[0].links[1].cost = 20;
    blocks[1].links.resize(1);
    blocks[1].links[0].cost = 30;
    blocks[2].links.resize(1);
    // 0x101/1 is entered from 0x101/0 with a left turn; 0x102/0 from 0x101/1 with a right turn;
    // 0x101/0 from 0x102/0 straight on; the middle link from 0x101/1.
    blocks[0].links[1].connections = {{0, false, 3}};
    blocks[1].links[0].adjacentMesh = 0x101;
    blocks[1].links[0].connections = {{1, true, 5}};
    blocks[0].links[0].adjacentMesh = 0x102;
    blocks[0].links[0].connections = {{0, true, 0}};
    blocks[2].links[0].adjacentMesh = 0x101;
    blocks[2].links[0].connections = {{1, true, 0}};

    const auto a = datakit::reverseNetworkOf(blocks, 0);
    ASSERT_EQ(a.links.size(), 2u);
    EXPECT_EQ(a.links[0].baseCode, 10);
    EXPECT_EQ(a.links[0].otherMesh, 0xFFFF);
    ASSERT_EQ(a.links[0].connections.size(), 1u);
    EXPECT_EQ(a.links[0].connections[0].next, 1);
    EXPECT_EQ(a.links[0].connections[0].code, 13);
    EXPECT_FALSE(a.links[0].connections[0].otherMesh);
    EXPECT_EQ(a.links[1].otherMesh, 0x102);
    ASSERT_EQ(a.links[1].connections.size(), 1u) << "not the middle link";
    EXPECT_EQ(a.links[1].connections[0].next, 0);
    EXPECT_EQ(a.links[1].connections[0].code, 25);
    EXPECT_TRUE(a.links[1].connections[0].otherMesh);
    const auto b = datakit::reverseNetworkOf(blocks, 1);
    ASSERT_EQ(b.links[0].connections.size(), 1u);
    EXPECT_EQ(b.links[0].otherMesh, 0x101);
    EXPECT_EQ(b.links[0].connections[0].code, 30);
    EXPECT_EQ(b.links[0].connections[0].next, 0);

    // A link that leads into two other blocks cannot be listed.
    blocks.push_back({});
    blocks[3].parcel = 0x201;
    blocks[3].links.resize(1);
    blocks[3].links[0].adjacentMesh = 0x101;
    blocks[3].links[0].connections = {{1, true, 0}};
    EXPECT_THROW(datakit::reverseNetworkOf(blocks, 0), std::invalid_argument);
}

}  // namespace
