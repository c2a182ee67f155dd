// The mesh block walkers against blocks made by the datakit's writer: both layouts, the plain and
// the detailed road polylines, extensions, per-point extra words, oversized elements, skipped
// group entries, and damaged blocks.
#include "../../src/data/mesh_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/mesh_block.h"
#include "datakit/mesh_sample.h"
#include "../draw_helpers.h"

namespace {

using datakit::Bytes;
namespace dk = datakit;

using drawtest::RoadPt;

// Owns a copy of the points, because the point buffer is local to WalkAll and is gone by the time
// a test looks at the record.
struct Area {
    int code;
    int attribute;
    // Kept apart from points.size(), since the two can differ: an oversized element reports 5121
    // here with an empty point list.
    std::uint32_t count;
    std::vector<MeshPt> points;
};
struct Road {
    int roadClass;
    int attribute;
    std::uint32_t count;
    std::vector<MeshPt> points;
};
struct Name {
    int code;
    MeshPt at;
    int kind;
    // A string of its own rather than a view, since several tests pass WalkAll a temporary block
    // that is destroyed at the end of that statement.
    std::string text;
};
struct Symbol {
    int code;
    MeshPt at;
    int kind;
};

// The flags tell a walk that succeeded and found nothing from one that failed, as both leave the
// lists empty.
struct Walk {
    bool areasOk = false, roadsOk = false, namesOk = false, symbolsOk = false;
    std::vector<Area> areas;
    std::vector<Road> roads;
    std::vector<Name> names;
    std::vector<Symbol> symbols;
};

// Opens the block and runs the four walkers over it, copying what they report. The result holds
// nothing that points into the bytes, so a temporary block may be passed. A failed open is
// recorded with EXPECT because ASSERT needs a function that returns void.
Walk WalkAll(const Bytes& bytes, int level) {
    Walk w;
    MeshBlockInfo b;
    EXPECT_TRUE(MeshBlockOpen(bytes.data(), bytes.size(), level, &b));
    MeshPointBuffer buf;
    w.areasOk = MeshWalkAreas(b, buf, [&](const MeshAreaElement& e) {
        w.areas.push_back({e.codeWord, e.attribute, e.pointCount, {e.points.begin(), e.points.end()}});
    });
    // Accepts every road class, so that no group is left out by choice; declining a class has a
    // test of its own.
    w.roadsOk = MeshWalkRoads(
        b, buf, [](int) { return true; },
        [&](const MeshRoadPolyline& p) {
            w.roads.push_back({p.roadClass, p.attribute, p.pointCount, {p.points.begin(), p.points.end()}});
        });
    w.namesOk = MeshWalkNames(b, [&](const MeshName& n) {
        w.names.push_back({n.codeWord, n.at, n.kind, std::string(n.text)});
    });
    w.symbolsOk = MeshWalkSymbols(b, [&](const MeshSymbol& s) {
        w.symbols.push_back({s.codeWord, s.at, s.kind});
    });
    return w;
}

bool Same(const MeshPt& a, int u, int v) { return a.u == u && a.v == v; }

// Builds an area element whose class can be recognised after the walk: the attribute carries the
// class in its high byte and the subtype in its low byte, so class 2 with subtype 1 reads back as
// 0x0201.
dk::AreaElement Polygon(std::uint8_t cls, std::vector<dk::MeshPoint> pts, int code = 33) {
    dk::AreaElement e;
    e.code = std::uint8_t(code);
    e.areaClass = cls;
    e.subtype = 1;
    e.points = std::move(pts);
    // Codes from 36 up take code - 35 extra words: 38 gives three, the default 33 none. The filler
    // 0x5555 is 21845, far from the coordinates used in these tests, so a word mistaken for a
    // point would show.
    if (code >= 36) e.extraWords.assign(std::size_t(code - 35), 0x5555);
    return e;
}

TEST(MeshBlock, HeaderAndAbsentSections) {
    dk::MeshBlock d;
    d.kind = 0x10013;
    d.code = 0x01020304;
    d.sub = 7;
    const Bytes bytes = dk::writeMeshBlock(d);
    MeshBlockInfo b;
    ASSERT_TRUE(MeshBlockOpen(bytes.data(), bytes.size(), 4, &b));
    EXPECT_EQ(b.kind, 0x10013u);
    EXPECT_EQ(b.code, 0x01020304u);
    EXPECT_EQ(b.sub, 7);
    EXPECT_FALSE(b.packed);
    EXPECT_EQ(b.roads + b.areas + b.names + b.symbols, 0u);
    // An absent section counts as a successful walk with no elements, not as damage.
    const Walk w = WalkAll(bytes, 4);
    EXPECT_TRUE(w.areasOk && w.roadsOk && w.namesOk && w.symbolsOk);
    EXPECT_TRUE(w.areas.empty() && w.roads.empty() && w.names.empty() && w.symbols.empty());
    EXPECT_TRUE(MeshBlockCheck(b));
}

// The elements lie one behind the other, so a wrong size for one spoils the next. Reading the
// third correctly shows that the second's four-byte extension and three extra words were both
// stepped over.
TEST(MeshBlock, WideAreasWithExtensionsAndExtraWords) {
    dk::MeshBlock d;
    d.kind = 0x10021;
    dk::AreaSection areas;
    dk::AreaGroup g;
    dk::AreaElement first = Polygon(2, {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}});
    first.extension = Bytes{1, 2, 0xC0, 4, 5, 6};  // 6-byte form
    dk::AreaElement second = Polygon(50, {{10, 20}, {30, 40}, {50, 20}}, 38);
    second.extension = Bytes{1, 2, 0x80, 4};  // 4-byte form: only one top bit set
    dk::AreaElement third = Polygon(20, {{100, 100}, {200, 300}}, 32);
    g.elements = {first, second, third};
    areas.groups = {g};
    d.areas = areas;
    const Walk w = WalkAll(dk::writeMeshBlock(d), 5);
    ASSERT_TRUE(w.areasOk);
    ASSERT_EQ(w.areas.size(), 3u);
    EXPECT_EQ(w.areas[0].code & 0x7F, 33);
    // The top bit of the low byte marks an extension: 33 is 0x21 and arrives as 0xA1, which is why
    // the code itself is compared under the mask 0x7F.
    EXPECT_TRUE(w.areas[0].code & 0x80);
    EXPECT_EQ(w.areas[0].attribute, 0x0201);
    EXPECT_TRUE(Same(w.areas[0].points[2], 4096, 4096));
    EXPECT_EQ(w.areas[1].code & 0x7F, 38);
    ASSERT_EQ(w.areas[1].points.size(), 3u);
    EXPECT_TRUE(Same(w.areas[1].points[1], 30, 40));
    EXPECT_EQ(w.areas[2].code & 0x7F, 32);
    EXPECT_TRUE(Same(w.areas[2].points[1], 200, 300));
}

TEST(MeshBlock, OversizedAreaElementIsSkippedAndTheNextOneRead) {
    dk::MeshBlock d;
    d.kind = 0x10013;
    dk::AreaSection areas;
    dk::AreaGroup g;
    // One point more than the 5120 that are still delivered, so the smallest count that has to be
    // skipped.
    std::vector<dk::MeshPoint> many(5121);
    // Spreads the points over rows of 512, so the last one, number 5120, becomes (0, 10).
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {std::uint16_t(i % 512), std::uint16_t(i / 512)};
    dk::AreaElement big = Polygon(2, many);
    // 0xFF has both top bits set, so this is the six-byte form. The walker has to count it along
    // with the undelivered points to find the next element.
    big.extension = Bytes{9, 9, 0xFF, 9, 9, 9};
    std::vector<dk::MeshPoint> limit(5120, dk::MeshPoint{1, 1});
    g.elements = {big, Polygon(23, {{1, 2}, {3, 4}, {5, 6}}), Polygon(23, limit)};
    areas.groups = {g};
    d.areas = areas;
    const Walk w = WalkAll(dk::writeMeshBlock(d), 4);
    ASSERT_TRUE(w.areasOk);
    ASSERT_EQ(w.areas.size(), 3u);
    // The visitor is still called for an oversized element, with its true count but without
    // points.
    EXPECT_EQ(w.areas[0].count, 5121u);
    EXPECT_TRUE(w.areas[0].points.empty());
    EXPECT_EQ(w.areas[1].attribute >> 8, 23);
    ASSERT_EQ(w.areas[1].points.size(), 3u);
    EXPECT_TRUE(Same(w.areas[1].points[2], 5, 6));
    EXPECT_EQ(w.areas[2].points.size(), 5120u);  // the limit itself is drawn
}

// The three groups differ in area class (2, 3 and 4), so the class of the one element that comes
// back tells which group was read.
TEST(MeshBlock, SkippedGroupEntries) {
    dk::MeshBlock d;
    d.kind = 0x10013;
    dk::AreaSection areas;
    dk::AreaGroup flagged, empty, kept;
    flagged.elements = {Polygon(2, {{1, 1}, {2, 2}, {3, 1}})};
    flagged.flags = 0x3F;
    empty.elements = {Polygon(3, {{1, 1}, {2, 2}, {3, 1}})};
    // The entry announces no elements although the group was given one, so the polygon must not
    // turn up in the walk.
    empty.count = 0;
    kept.elements = {Polygon(4, {{7, 7}, {8, 8}, {9, 7}})};
    kept.flags = 0x3E;  // not every flag set: read
    areas.groups = {flagged, empty, kept};
    d.areas = areas;
    const Walk w = WalkAll(dk::writeMeshBlock(d), 4);
    ASSERT_TRUE(w.areasOk);
    ASSERT_EQ(w.areas.size(), 1u);
    EXPECT_EQ(w.areas[0].attribute >> 8, 4);
}

// Puts polylines of different sizes in front of one another. The size depends on the attribute,
// the extra words and extension of the points, and the padding, and a mistake in one of them would
// misplace the polylines that follow in the group.
TEST(MeshBlock, DetailedRoadsWithPointExtrasAndLengths) {
    dk::MeshBlock d;
    d.kind = 0x10013;
    dk::RoadSection roads;
    roads.word0 = 0xDEADBEEF;
    dk::RoadGroup g1;
    g1.roadClass = 5;
    dk::Polyline p1;
    p1.attribute = 0x0430;  // bits 5 and 4: eight more bytes
    p1.bytes20 = {1, 2, 3, 4};
    p1.bytes10 = {5, 6, 7, 8};
    dk::RoadPoint a;
    a.x = 1023;
    a.y = 5;
    // 0x29 is binary 101001: three bits set, matching the three entries of xWords.
    a.xBits = 0x29;  // three extra words
    a.xWords = {1, 2, 3};
    a.yWords = std::array<std::uint16_t, 3>{7, 8, 9};
    dk::RoadPoint bpt;
    bpt.x = 17;
    bpt.y = 511;
    bpt.extension = Bytes{0, 0, 0xC0, 0, 0, 0};
    dk::RoadPoint c;
    c.x = 0;
    c.y = 1000;
    p1.points = {a, bpt, c};
    dk::Polyline p2;  // length form with padding after its points
    p2.attribute = 0x8000;
    p2.flags = 0x800;
    // The padding lies between the last point and the next polyline, so adding up the points does
    // not lead to p3; the stored length does.
    p2.padWords = 3;
    p2.points = {RoadPt(100, 200), RoadPt(300, 400)};
    dk::Polyline p3;
    // Gives 0x1204. Bits 5 and 4 are cleared so that the polyline has none of the eight additional
    // bytes p1 carries.
    p3.attribute = 0x1234 & ~0x30;
    p3.points = {RoadPt(9, 9), RoadPt(10, 10)};
    g1.polylines = {p1, p2, p3};
    dk::RoadGroup g2;
    g2.roadClass = 2;
    g2.polylines = {p3};
    roads.groups = {g1, g2};
    d.roads = roads;
    const Walk w = WalkAll(dk::writeMeshBlock(d), 4);
    ASSERT_TRUE(w.roadsOk);
    // Three polylines from g1 and one from g2. The groups come in reverse, but the polylines
    // inside a group keep their stored order: p3 of g2, then p1, p2 and p3 of g1.
    ASSERT_EQ(w.roads.size(), 4u);
    // Index entries from the last to the first.
    EXPECT_EQ(w.roads[0].roadClass, 2);
    EXPECT_EQ(w.roads[1].roadClass, 5);
    EXPECT_EQ(w.roads[1].attribute, 0x0430);
    ASSERT_EQ(w.roads[1].points.size(), 3u);
    EXPECT_TRUE(Same(w.roads[1].points[0], 1023, 5));
    EXPECT_TRUE(Same(w.roads[1].points[1], 17, 511));
    EXPECT_TRUE(Same(w.roads[1].points[2], 0, 1000));
    EXPECT_EQ(w.roads[2].attribute, 0x8000);
    EXPECT_TRUE(Same(w.roads[2].points[1], 300, 400));
    EXPECT_EQ(w.roads[3].attribute, 0x1234 & ~0x30);
    EXPECT_TRUE(Same(w.roads[3].points[0], 9, 9));
}

TEST(MeshBlock, RoadGroupsTheVisitorDeclinesAreNotRead) {
    dk::MeshBlock d;
    d.kind = 0x10003;
    dk::RoadSection roads;
    for (int cls : {1, 3, 8}) {
        dk::RoadGroup g;
        g.roadClass = std::uint8_t(cls);
        dk::Polyline p;
        // The attribute repeats the class, so the list of polylines read can be compared directly
        // with the list of classes asked about.
        p.attribute = std::uint16_t(cls);
        p.points = {RoadPt(1, 2), RoadPt(511, 0)};
        g.polylines = {p};
        roads.groups.push_back(g);
    }
    d.roads = roads;
    const Bytes bytes = dk::writeMeshBlock(d);
    MeshBlockInfo b;
    ASSERT_TRUE(MeshBlockOpen(bytes.data(), bytes.size(), 2, &b));
    MeshPointBuffer buf;
    std::vector<int> asked, read;
    // Declining a class is not an error: the walk goes on with the next group and still returns
    // true.
    EXPECT_TRUE(MeshWalkRoads(
        b, buf, [&](int cls) { asked.push_back(cls); return cls != 3; },
        [&](const MeshRoadPolyline& p) {
            read.push_back(p.attribute);
            EXPECT_TRUE(Same(p.points[1], 511, 0));
        }));
    // Class 3 is asked about but missing from the second list. Both run from the last group to the
    // first.
    EXPECT_EQ(asked, (std::vector<int>{8, 3, 1}));
    EXPECT_EQ(read, (std::vector<int>{8, 1}));
}

// Packed coordinates are single bytes, stretched at level 5 by 1029 / 256 with the fraction
// dropped. The same data is then written for level 2, where the bytes come back unchanged.
TEST(MeshBlock, PackedLayoutScalesAtLevelFive) {
    dk::MeshBlock d;
    d.kind = 0x10121;
    dk::AreaSection areas;
    dk::AreaGroup g;
    g.elements = {Polygon(2, {{0, 0}, {255, 0}, {128, 255}})};
    areas.groups = {g};
    d.areas = areas;
    dk::RoadSection roads;
    dk::RoadGroup rg;
    rg.roadClass = 4;
    dk::Polyline p;
    p.attribute = 0x30;
    p.points = {RoadPt(255, 1), RoadPt(2, 128)};
    rg.polylines = {p};
    roads.groups = {rg};
    d.roads = roads;
    dk::NameSection names;
    // The two extra words have to be skipped for the text to come out whole.
    names.records = {{.code = 0xFF00, .x = 255, .y = 64, .kind = 0x0C00, .extraWords = {1, 2}, .text = "R246"}};
    d.names = names;
    dk::SymbolSection symbols;
    symbols.records = {{.code = 0xFF00, .x = 128, .y = 255, .kind = 0x1D00}};
    d.symbols = symbols;
    const Bytes bytes = dk::writeMeshBlock(d);

    const Walk w5 = WalkAll(bytes, 5);
    ASSERT_TRUE(w5.areasOk && w5.roadsOk && w5.namesOk && w5.symbolsOk);
    ASSERT_EQ(w5.areas.size(), 1u);
    EXPECT_TRUE(Same(w5.areas[0].points[1], 1024, 0));  // 255 x 1029 / 256 = 1024
    // 128 x 1029 / 256 is 514.5, which is cut to 514 rather than rounded up.
    EXPECT_TRUE(Same(w5.areas[0].points[2], 514, 1024));
    ASSERT_EQ(w5.roads.size(), 1u);
    // The small value is scaled too: 1 x 1029 / 256 is just over 4.
    EXPECT_TRUE(Same(w5.roads[0].points[0], 1024, 4));
    ASSERT_EQ(w5.names.size(), 1u);
    // 64 x 1029 / 256 = 257.25, cut to 257.
    EXPECT_TRUE(Same(w5.names[0].at, 1024, 257));
    EXPECT_EQ(w5.names[0].text, "R246");
    ASSERT_EQ(w5.symbols.size(), 1u);
    EXPECT_TRUE(Same(w5.symbols[0].at, 514, 1024));
    EXPECT_EQ(w5.symbols[0].kind, 0x1D00);

    // Below level 5 the packed bytes are the points themselves, and the road attribute's bits
    // 4 and 5 add nothing at levels 0 to 2.
    dk::MeshBlock d2 = d;
    d2.kind = 0x10103;
    d2.roads->groups[0].polylines[0].attribute = 0;
    const Walk w2 = WalkAll(dk::writeMeshBlock(d2), 2);
    ASSERT_TRUE(w2.roadsOk);
    EXPECT_TRUE(Same(w2.areas[0].points[1], 255, 0));
    EXPECT_TRUE(Same(w2.roads[0].points[1], 2, 128));
}

TEST(MeshBlock, WideNamesAndSymbolsWithExtensions) {
    dk::MeshBlock d;
    d.kind = 0x10011;
    dk::NameSection names;
    // The records vary in length through extension, extra words and text, down to an empty text,
    // so each position checked after the first depends on the sizes of the records before it.
    names.records = {
        {.code = 0xFF18, .x = 300, .y = 400, .kind = 0x1D00, .extraWords = {}, .text = "\x93\x8C\x8B\x9E\x89\x77",
         .extension = Bytes{1, 1, 0xC0, 1, 1, 1}},
        {.code = 0xFF00, .x = 10, .y = 20, .kind = 0x0100, .extraWords = {5},
         .text = "\x93\xFA\x94\xE4\x92\x4A\r\n\x8C\xF6\x89\x80", .extension = Bytes{1, 1, 0x40, 1}},
        {.code = 0xFF00, .x = 511, .y = 0, .kind = 0x0C00, .extraWords = {}, .text = ""},
    };
    d.names = names;
    dk::SymbolSection symbols;
    // The second symbol is found at (3, 4) only if the six-byte extension of the first is passed
    // over.
    symbols.records = {
        {.code = 0xFF00, .x = 1, .y = 2, .kind = 0x3200, .extension = Bytes{0, 0, 0xFF, 0, 0, 0}},
        {.code = 0xFF00, .x = 3, .y = 4, .kind = 0x3201},
    };
    d.symbols = symbols;
    const Walk w = WalkAll(dk::writeMeshBlock(d), 3);
    ASSERT_TRUE(w.namesOk && w.symbolsOk);
    ASSERT_EQ(w.names.size(), 3u);
    EXPECT_EQ(w.names[0].code & 0xFF, 0x98);  // low byte 24 with the extension bit
    EXPECT_EQ(w.names[0].text, "\x93\x8C\x8B\x9E\x89\x77");
    EXPECT_TRUE(Same(w.names[1].at, 10, 20));
    // Text is handed on byte for byte, with the line break inside it kept.
    EXPECT_EQ(w.names[1].text, "\x93\xFA\x94\xE4\x92\x4A\r\n\x8C\xF6\x89\x80");
    EXPECT_EQ(w.names[2].text, "");
    EXPECT_TRUE(Same(w.names[2].at, 511, 0));
    ASSERT_EQ(w.symbols.size(), 2u);
    EXPECT_TRUE(Same(w.symbols[1].at, 3, 4));
    EXPECT_EQ(w.symbols[1].kind, 0x3201);
}

TEST(MeshBlock, EverySampleMeshChecksAndWalks) {
    for (const auto& m : dk::sampleMeshes()) {
        const Bytes bytes = dk::writeMeshBlock(m.block);
        MeshBlockInfo b;
        // Stops the test here, because the walks below mean nothing for a block that does not
        // open.
        ASSERT_TRUE(MeshBlockOpen(bytes.data(), bytes.size(), m.level, &b)) << m.label;
        EXPECT_TRUE(MeshBlockCheck(b)) << m.label;
        const Walk w = WalkAll(bytes, m.level);
        std::size_t roads = 0, areas = 0;
        if (m.block.roads) for (const auto& g : m.block.roads->groups) roads += g.polylines.size();
        if (m.block.areas) {
            for (const auto& g : m.block.areas->groups) {
                // Groups with all these flags set are passed over by the walker, so their elements
                // must not be expected either.
                if (g.flags != 0x3F) areas += g.elements.size();
            }
        }
        EXPECT_EQ(w.roads.size(), roads) << m.label;
        EXPECT_EQ(w.areas.size(), areas) << m.label;
        EXPECT_EQ(w.names.size(), m.block.names ? m.block.names->records.size() : 0u) << m.label;
        EXPECT_EQ(w.symbols.size(), m.block.symbols ? m.block.symbols->records.size() : 0u)
            << m.label;
    }
}

// Every cut of a block is read within its bytes (the sanitizers watch) and found damaged when a
// section reaches beyond the cut.
TEST(MeshBlock, TruncatedBlocksAreDamaged) {
    const auto& sample = dk::sampleMeshes();
    for (const auto& m : sample) {
        dk::MeshBlockLayout layout;
        const Bytes full = dk::writeMeshBlock(m.block, &layout);
        // Covers every proper prefix, from the empty one to the block short of its last byte. The
        // full length is left out because that block is intact.
        for (std::size_t n = 0; n < full.size(); ++n) {
            // A fresh copy of exactly n bytes, so that a read past the cut is caught.
            std::vector<std::uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
            MeshBlockInfo b;
            // A cut may be refused as early as the open, which is just as good a result; one that
            // does open has to fail the check.
            if (!MeshBlockOpen(cut.data(), cut.size(), m.level, &b)) continue;
            EXPECT_FALSE(MeshBlockCheck(b)) << m.label << " cut at " << n;
        }
    }
}

// Writes a u16 into a block.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    // Low byte first, whatever the byte order of the host: 0x1400 is stored as 00 14. The caller
    // must keep at + 1 inside the block.
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
// The low half goes first, so 0x40000000 is stored as 00 00 00 40.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, std::uint16_t(v));
    Put16(b, at + 2, std::uint16_t(v >> 16));
}

// The check runs only on a block that opened, since b is not filled in otherwise. False therefore
// means refused at either step.
bool Checks(const Bytes& bytes, int level) {
    MeshBlockInfo b;
    return MeshBlockOpen(bytes.data(), bytes.size(), level, &b) && MeshBlockCheck(b);
}

// Starts from a sound block with all four sections and changes one field at a time, so a failure
// points at the check for that field.
TEST(MeshBlock, DamagedFieldsAreFound) {
    dk::MeshBlock d;
    d.kind = 0x10013;
    dk::RoadSection roads;
    dk::RoadGroup g;
    g.roadClass = 3;
    dk::Polyline p;
    // Gives the polyline its length field, which the two length cases below overwrite at poly + 6.
    p.flags = 0x800;
    p.points = {RoadPt(1, 1), RoadPt(2, 2)};
    g.polylines = {p};
    roads.groups = {g};
    d.roads = roads;
    dk::AreaSection areas;
    dk::AreaGroup ag;
    ag.elements = {Polygon(2, {{1, 1}, {2, 2}, {3, 1}})};
    areas.groups = {ag};
    d.areas = areas;
    dk::NameSection names;
    names.records = {{.code = 0xFF00, .x = 1, .y = 1, .kind = 0x0100, .extraWords = {}, .text = "ab"}};
    d.names = names;
    dk::SymbolSection symbols;
    symbols.records = {{.code = 0xFF00, .x = 1, .y = 2, .kind = 0x3200}};
    d.symbols = symbols;
    dk::MeshBlockLayout L;
    // The layout records the byte positions at which the writer placed sections, entries and
    // elements, so the cases need no hand-counted offsets.
    const Bytes good = dk::writeMeshBlock(d, &L);
    // Without this, a block that was refused for some other reason would let all the cases below
    // pass.
    ASSERT_TRUE(Checks(good, 4));

    // The position is in bytes from the start of the block, and the width is 1, 2 or 4 bytes.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;
    };
    const std::size_t poly = L.polylines[0][0];
    const std::size_t elem = L.elements[0][0];
    // Section offsets count units of four bytes. For a block of 100 bytes the road offset becomes
    // 26, byte 104, and the symbol offset 25, byte 100, exactly the end. The area point count
    // 0x1400 is 5120, still an allowed number of points, so it has to be caught for running past
    // the end and not for its size.
    const Case cases[] = {
        {"road offset beyond the end", 24, std::uint32_t(good.size() / 4 + 1), 2},
        {"symbol offset at the end", 30, std::uint32_t((good.size() + 3) / 4), 2},
        {"road group count", L.roads + 4, 0x40000000u, 4},
        {"road group offset", L.roadEntries[0], 0xFFFF, 2},
        {"polyline count", L.roadEntries[0] + 2, 0x3FFF, 2},
        {"length inside the polyline", poly + 6, 2, 2},
        {"length beyond the end", poly + 6, 0xFFFF, 2},
        {"road point count", poly + 8, 0x7FFF, 2},
        {"area group count", L.areas, 0x10000, 4},
        {"area group offset", L.areaEntries[0] + 2, 0xFFFF, 2},
        {"area point count", elem + 4, 0x1400, 2},
        {"name count", L.names, 0x7FFF, 2},
        {"name text length", L.nameRecords[0] + 8, 0xFF, 1},
        {"symbol count", L.symbols, 0x7FFF, 2},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the damage does not add up.
        Bytes bad = good;
        if (c.width == 1) bad[c.at] = std::uint8_t(c.value);
        else if (c.width == 2) Put16(bad, c.at, std::uint16_t(c.value));
        else Put32(bad, c.at, c.value);
        EXPECT_FALSE(Checks(bad, 4)) << c.what;
    }
}

}  // namespace
