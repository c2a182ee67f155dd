/*
 * Builds a fixed set of sample meshes at levels 2, 4 and 5 and packs them into a data set. The
 * level-4 meshes and the quarter mesh come from one shared list of features in a common grid,
 * which cutFeatures clips to a mesh's rectangle and blockFrom joins with the mesh's key; levelTwo
 * and levelFive write their elements out by hand. sampleMeshes builds the list once, and
 * sampleDataSet serializes it with writeMeshBlock. Neighbouring level-4 meshes are cut from the
 * same features, so a line or area that crosses a shared edge continues in the next mesh.
 */
#include "datakit/mesh_sample.h"

#include <cmath>
#include <string>
#include <utility>

#include "datakit/mesh_code.h"
#include "datakit/mesh_cut.h"

namespace datakit {
namespace {

namespace st = sample_text;
namespace sc = sample_class;

// Features are drawn on the 1,024 x 1,024 level-4 grid of the four meshes (x east, y north) and
// cut into meshes with cutPolyline and cutPolygon.
std::uint16_t coord(double v) { return static_cast<std::uint16_t>(std::lround(v)); }

// The ring is left open, since cutPolygon joins the last corner to the first and closes its result
// itself.
PlanePath box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// --- the features, on the level-4 grid of meshes 5590..5591 / 7540..7541 --------------------------

struct AreaFeature {
    // Codes from 36 up make cutFeatures add code - 35 extra words to the element.
    std::uint8_t code;
    std::uint8_t cls;
    std::uint8_t subtype;
    PlanePath ring;
};

struct LineFeature {
    std::uint8_t cls;
    PlanePath path;
};

struct RoadFeature {
    // Must be one of the classes that cutFeatures loops over (1, 3, 5, 7, 8), or the road is left
    // out of the meshes.
    std::uint8_t roadClass;
    std::uint16_t attribute;
    PlanePath path;
};

struct PointFeature {
    PlanePoint at;
    std::uint16_t kind;
    std::uint16_t codeLow;  // 24: a name with its point's symbol
    SampleText text;        // empty for a symbol
};

const std::vector<AreaFeature>& areaFeatures() {
    // Built on the first call and shared by later ones, so callers may keep references to the
    // features while the program runs.
    static const std::vector<AreaFeature> v = {
        {33, sc::kWater, 0, {{700, 0}, {1024, 0}, {1024, 300}, {850, 260}, {760, 120}}},             // the bay
        {33, sc::kWater, 0, {{880, 1024}, {930, 1024}, {870, 300}, {845, 285}, {820, 300}}},          // the river
        {33, sc::kPark, 0, box(80, 380, 300, 700)},                                                   // the palace
        {33, sc::kWater, 0, box(150, 500, 200, 560)},                                                 // a pond
        {36, sc::kCommercial, 0, box(400, 550, 600, 750)},
        {33, sc::kPark, 1, box(200, 250, 300, 340)},                                                  // the park
    };
    return v;
}

const std::vector<LineFeature>& lineFeatures() {
    static const std::vector<LineFeature> v = {
        {sc::kRail, {{360, 0}, {352, 300}, {350, 445}, {340, 700}, {330, 1024}}},
        {sc::kSubway, {{0, 600}, {350, 610}, {700, 630}, {1024, 640}}},
    };
    return v;
}

const std::vector<RoadFeature>& roadFeatures() {
    static const std::vector<RoadFeature> v = {
        {1, 0x0000, {{100, 100}, {500, 120}, {900, 150}, {950, 500}, {940, 900}}},  // expressway
        {3, 0x0020, {{0, 300}, {512, 310}, {1024, 320}}},                         // national road
        {3, 0x0010, {{200, 1024}, {260, 700}, {330, 512}, {343, 445}}},
        {5, 0x0000, {{500, 0}, {510, 512}, {520, 1024}}},
        {5, 0x0030, {{0, 820}, {600, 800}, {1024, 780}}},
        {7, 0x0000, {{380, 400}, {480, 400}}},
        {7, 0x0000, {{380, 480}, {480, 480}}},
        {7, 0x0000, {{420, 350}, {420, 540}}},
        {7, 0x0000, {{600, 200}, {600, 420}, {700, 420}}},
        {8, 0x0000, {{620, 900}, {700, 950}}},  // a class that no road row draws
    };
    return v;
}

const std::vector<PointFeature>& pointFeatures() {
    static const std::vector<PointFeature> v = {
        {{343, 445}, sc::kStationKind, 0, {}},
        {{343, 445}, sc::kStationKind, 24, st::kTokyoStation},
        {{190, 540}, sc::kPlaceKind, 0, st::kImperialPalace},
        {{250, 295}, sc::kPlaceKind, 0, st::kHibiyaPark},
        {{340, 350}, sc::kPlaceKind, 0, st::kYurakucho},
        {{330, 640}, sc::kPlaceKind, 0, st::kOtemachi},
        {{650, 300}, sc::kPlaceKind, 0, st::kGinza},
        {{420, 470}, sc::kTownKind, 0, st::kMarunouchi},
        {{560, 700}, sc::kPlaceKind, 0, st::kNihonbashi},
        {{900, 100}, sc::kPlaceKind, 0, st::kTokyoBay},
        {{870, 600}, sc::kPlaceKind, 0, st::kSumidaRiver},
        {{60, 290}, sc::kPlaceKind, 0, st::kKasumigaseki},
        {{200, 310}, sc::kRouteNumberKind, 0, {"R1", "R1"}},
        {{700, 318}, sc::kRouteNumberKind, 0, {"R15", "R15"}},
        {{510, 900}, sc::kRouteNumberKind, 0, {"R246", "R246"}},
        {{960, 700}, sc::kRouteNumberKind, 0, {"R1234", "R1234"}},
        {{950, 400}, sc::kRouteNumberKind, 0, {"A12", "A12"}},
        {{700, 420}, 0x1D00, 0, {}},
        {{200, 420}, 0x3200, 0, {}},
    };
    return v;
}

// One mesh's elements from the features inside `r` (level-4 grid) at `scale` points per point.
struct Cut {
    AreaSection areas;
    RoadSection roads;
    NameSection names;
    SymbolSection symbols;
};

// Clips the features to r and writes them relative to its (x0, y0) corner. With wideDetailed the
// class 3 roads also get optional fields, which puts plain and full polylines side by side in one
// mesh.
Cut cutFeatures(const PlaneRect& r, double scale, bool wideDetailed) {
    Cut out;
    AreaGroup land;
    const double w = (r.x1 - r.x0) * scale, h = (r.y1 - r.y0) * scale;
    AreaElement ground{33, 0xFF, sc::kLand, 0};
    // The ground covers the whole mesh: a 512-point rectangle at scale 1 gives corners at 0 and
    // 512, with the first repeated to close the ring as cutPolygon does.
    ground.points = {{0, 0}, {coord(w), 0}, {coord(w), coord(h)}, {0, coord(h)}, {0, 0}};
    land.elements.push_back(std::move(ground));
    AreaGroup areas;
    for (const auto& f : areaFeatures()) {
        auto pts = cutPolygon(f.ring, r, scale);
        // An empty ring means that the feature lies outside this mesh or shrank to fewer than
        // three points.
        if (pts.empty()) continue;
        AreaElement e{f.code, 0xFF, f.cls, f.subtype};
        // Code 36 gets one word and code 40 would get five, the same count that levelFive uses.
        if (f.code >= 36) e.extraWords.assign(f.code - 35u, 0x0101);
        e.points = std::move(pts);
        areas.elements.push_back(std::move(e));
    }
    AreaGroup lines;
    // One line can give several elements, one for each stretch inside the rectangle.
    for (const auto& f : lineFeatures())
        for (auto& run : cutPolyline(f.path, r, scale)) {
            AreaElement e{32, 0xFF, f.cls, 0};
            e.points = std::move(run);
            lines.elements.push_back(std::move(e));
        }
    // The ground's group comes first, then the areas, then the lines. The last two groups are kept
    // even when nothing was cut into them.
    out.areas.groups = {land, areas, lines};

    // Groups are written by ascending class; a full pass over the roads for each class gathers its
    // polylines, whatever their order in the list.
    for (std::uint8_t cls : {1, 3, 5, 7, 8}) {
        RoadGroup g;
        g.roadClass = cls;
        for (const auto& f : roadFeatures()) {
            if (f.roadClass != cls) continue;
            for (const auto& run : cutPolyline(f.path, r, scale)) {
                Polyline p;
                p.attribute = f.attribute;
                p.bytes20 = {0x20, 0x21, 0x22, 0x23};
                p.bytes10 = {0x10, 0x11, 0x12, 0x13};
                for (const auto& m : run) p.points.push_back({m.x, m.y});
                if (wideDetailed && cls == 3) {
                    // National roads carry per-point extra words and their length.
                    p.flags = 0x0800;
                    p.padWords = 1;
                    // cutPolyline returns runs of at least two points, so front and back exist and
                    // are different points.
                    p.points.front().xBits = 0x05;
                    p.points.front().xWords = {0x1234, 0x5678};
                    p.points.back().yWords = std::array<std::uint16_t, 3>{1, 2, 3};
                    // The six-byte extensions in these samples have 0xC0 as their third byte, and
                    // the four-byte ones in levelFive do not.
                    p.points.back().extension = MeshExtension{0x01, 0x02, 0xC0, 0x03, 0x04, 0x05};
                }
                g.polylines.push_back(std::move(p));
            }
        }
        // A class with no stretch in this mesh gets no group, so the number of groups differs
        // between meshes.
        if (!g.polylines.empty()) out.roads.groups.push_back(std::move(g));
    }

    for (const auto& f : pointFeatures()) {
        // The upper limits are exclusive, so a point on the edge between two meshes belongs to the
        // eastern or northern one alone. Lines and areas are cut with both edges included.
        if (f.at.x < r.x0 || f.at.x >= r.x1 || f.at.y < r.y0 || f.at.y >= r.y1) continue;
        // The station at (343, 445) keeps those numbers in the first level-4 mesh and becomes (87,
        // 61) in the quarter mesh, whose corner is (256, 384).
        const std::uint16_t x = coord((f.at.x - r.x0) * scale), y = coord((f.at.y - r.y0) * scale);
        // A feature without text becomes a symbol. The station is listed twice to give both a
        // symbol and a name at the same point.
        if (f.text.cp932.empty()) {
            out.symbols.records.push_back({0xFF00, x, y, f.kind, std::nullopt});
        } else {
            NameSection::Record n;
            // 0xFF00 | 24 gives 0xFF18, the code that levelTwo and levelFive write out for a name
            // standing on a symbol.
            n.code = static_cast<std::uint16_t>(0xFF00 | f.codeLow);
            n.x = x;
            n.y = y;
            n.kind = f.kind;
            n.text = std::string(f.text.cp932);
            out.names.records.push_back(std::move(n));
        }
    }
    return out;
}

// Joins address and contents without comparing them, so the caller must pass the cut of the
// rectangle that belongs to the key.
MeshBlock blockFrom(const MeshKey& key, Cut cut) {
    MeshBlock b;
    b.kind = key.kind;
    b.code = key.code;
    b.sub = static_cast<std::uint16_t>(key.sub);
    b.roads = std::move(cut.roads);
    b.areas = std::move(cut.areas);
    b.names = std::move(cut.names);
    b.symbols = std::move(cut.symbols);
    return b;
}

// Feature point (0, 0) is the south-west corner of this level-4 mesh, so changing the column or
// row moves the whole sample.
constexpr std::int32_t kCol4 = 5590;
constexpr std::int32_t kRow4 = 7540;

SampleMesh levelFour(std::int32_t dc, std::int32_t dr) {
    // A mesh takes 512 grid points a side: dc 1, dr 0 covers x 512..1024 and y 0..512.
    const PlaneRect r{512.0 * dc, 512.0 * dr, 512.0 * (dc + 1), 512.0 * (dr + 1)};
    SampleMesh m;
    m.level = 4;
    m.column = kCol4 + dc;
    m.row = kRow4 + dr;
    m.label = "L4 " + std::to_string(m.column) + "/" + std::to_string(m.row);
    m.block = blockFrom(meshKeyAt(4, 0, m.column, m.row), cutFeatures(r, 1.0, true));
    return m;
}

// The quarter mesh (2, 3) of mesh (5590, 7540): level-4 points 256..384 east, 384..512 north,
// one quarter point per level-4 point.
SampleMesh quarter() {
    SampleMesh m;
    m.level = 4;
    // Quarter columns and rows count four to a mesh: 5590 * 4 + 2 = 22362 and 7540 * 4 + 3 =
    // 30163, which meshKey splits back into the parent mesh and sub 32.
    m.column = kCol4 * 4 + 2;
    m.row = kRow4 * 4 + 3;
    m.label = "L4Q " + std::to_string(m.column) + "/" + std::to_string(m.row);
    m.block = blockFrom(meshKeyAt(4, 1, m.column, m.row), cutFeatures({256, 384, 384, 512}, 1.0, false));
    return m;
}

// A level-2 mesh holding the area in outline: the four level-4 meshes are 1/20 of it each way.
SampleMesh levelTwo() {
    SampleMesh m;
    m.level = 2;
    // Integer division rounds down: 5590 / 20 is 279 and 7540 / 20 is 377.
    m.column = kCol4 / 20;
    m.row = kRow4 / 20;
    m.label = "L2 " + std::to_string(m.column) + "/" + std::to_string(m.row);
    MeshBlock b;
    const MeshKey key = meshKeyAt(2, 0, m.column, m.row);
    b.kind = key.kind;
    b.code = key.code;
    AreaSection areas;
    // These points are typed in directly, without cutPolygon, so the rings must repeat their first
    // point themselves.
    areas.groups.push_back({{AreaElement{33, 0xFF, sc::kLand, 0, {}, {{0, 0}, {512, 0}, {512, 512}, {0, 512}, {0, 0}}}}});
    areas.groups.push_back({{AreaElement{33, 0xFF, sc::kWater, 0, {},
                                         {{300, 0}, {512, 0}, {512, 60}, {400, 40}, {320, 10}, {300, 0}}},
                             AreaElement{32, 0xFF, sc::kRail, 0, {}, {{100, 0}, {276, 21}, {300, 512}}}}});
    b.areas = areas;
    RoadSection roads;
    RoadGroup expressway;
    expressway.roadClass = 1;
    Polyline ring;
    ring.points = {{230, 60}, {280, 30}, {330, 60}, {330, 120}, {280, 150}, {230, 120}, {230, 60}};
    Polyline radial;
    radial.attribute = 0x0400;
    radial.word2 = 0xBEEF;
    // Starts on the ring's eastern side, between (330, 60) and (330, 120).
    radial.points = {{330, 90}, {512, 200}};
    expressway.polylines = {ring, radial};
    RoadGroup national;
    national.roadClass = 3;
    Polyline n1;
    n1.points = {{0, 20}, {276, 24}, {512, 30}};
    Polyline n2;
    // Begins at the middle point of n1, so the two national roads meet at (276, 24).
    n2.points = {{276, 24}, {260, 300}, {240, 512}};
    national.polylines = {n1, n2};
    roads.groups = {expressway, national};
    b.roads = roads;
    NameSection names;
    // Shares its position with the station symbol added below; the low byte of 0xFF18 is 24, as
    // for a name with its symbol in pointFeatures.
    names.records.push_back({0xFF18, 276, 22, sc::kPlaceKind, {}, std::string(st::kTokyo.cp932)});
    names.records.push_back({0xFF00, 200, 120, sc::kPlaceKind, {}, std::string(st::kChiyoda.cp932)});
    names.records.push_back({0xFF00, 360, 80, sc::kPlaceKind, {}, std::string(st::kChuo.cp932)});
    names.records.push_back({0xFF00, 150, 40, sc::kRouteNumberKind, {}, "R20"});
    b.names = names;
    SymbolSection symbols;
    symbols.records.push_back({0xFF00, 276, 22, sc::kStationKind});
    b.symbols = symbols;
    m.block = b;
    return m;
}

// A level-5 mesh of city blocks: 4 x 4 blocks with streets between them, the element codes 36 to
// 40 in turn, one outlined block, one block touching the mesh's west and south edges.
SampleMesh levelFive() {
    SampleMesh m;
    m.level = 5;
    // The level-5 kind packs these plainly as row << 16 | column, here 0x5E4245E2.
    m.column = 17890;
    m.row = 24130;
    m.label = "L5 " + std::to_string(m.column) + "/" + std::to_string(m.row);
    MeshBlock b;
    const MeshKey key = meshKeyAt(5, 0, m.column, m.row);
    b.kind = key.kind;
    b.code = key.code;
    AreaSection areas;
    areas.groups.push_back({{AreaElement{33, 0xFF, sc::kLand, 0, {},
                                         {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}, {0, 0}}}}});
    AreaGroup blocks;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Only block 0 is stretched, from (100, 100) to the corner (0, 0). The others measure
            // 800 by 800, with 200 points of street between neighbours.
            const std::uint16_t x0 = static_cast<std::uint16_t>(i == 0 && j == 0 ? 0 : 100 + 1000 * i);
            const std::uint16_t y0 = static_cast<std::uint16_t>(i == 0 && j == 0 ? 0 : 100 + 1000 * j);
            const std::uint16_t x1 = static_cast<std::uint16_t>(900 + 1000 * i);
            const std::uint16_t y1 = static_cast<std::uint16_t>(900 + 1000 * j);
            // Runs from 0 to 15, northwards first. n % 5 steps the codes through 36 to 40, and
            // blocks 5 and 10, the two special ones below, both have code 36.
            const int n = 4 * i + j;
            AreaElement e;
            e.code = static_cast<std::uint8_t>(36 + n % 5);
            e.areaClass = n == 5 ? sc::kBlockOutlined : sc::kBlockMap;
            e.subtype = static_cast<std::uint8_t>(n == 5 ? 61 : 4 + n % 5);
            // One word for code 36 up to five for code 40, with the block's number in each.
            e.extraWords.assign(e.code - 35u, static_cast<std::uint16_t>(n));
            e.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
            if (n == 10) e.extension = MeshExtension{0xE0, 0x01, 0x00, 0x02};
            blocks.elements.push_back(std::move(e));
        }
    areas.groups.push_back(std::move(blocks));
    b.areas = areas;
    // Streets between the blocks, within the 10-bit road coordinates.
    RoadSection roads;
    RoadGroup streets;
    streets.roadClass = 7;
    // Adds a west-east and a south-north line at 950, then a pair at 50. The lines end at 1023,
    // the largest 10-bit value, although the areas of this mesh reach 4096.
    for (std::uint16_t s : {950, 50}) {
        Polyline across;
        across.points = {{0, s}, {1023, s}};
        Polyline up;
        up.points = {{s, 0}, {s, 1023}};
        streets.polylines.push_back(across);
        streets.polylines.push_back(up);
    }
    roads.groups = {streets};
    b.roads = roads;
    NameSection names;
    // A name with extra words and an extension; the station's name carries its symbol (code
    // low byte 24, so neither extra words nor an extension).
    names.records.push_back({0xFF00, 2048, 2048, sc::kTownKind, {0x0007}, std::string(st::kMarunouchi.cp932),
                             MeshExtension{0x11, 0x22, 0x33, 0x44}});
    names.records.push_back({0xFF18, 590, 3200, sc::kStationKind, {}, std::string(st::kTokyoStation.cp932)});
    b.names = names;
    SymbolSection symbols;
    // Stands at the same point as the station's name above, this time with a six-byte extension.
    symbols.records.push_back({0xFF00, 590, 3200, sc::kStationKind, MeshExtension{9, 9, 0xC0, 9, 9, 9}});
    b.symbols = symbols;
    m.block = b;
    return m;
}

}  // namespace

const std::vector<SampleText>& sampleTexts() {
    // Holds place names only; the route numbers are plain strings in the features and are not
    // listed here.
    static const std::vector<SampleText> v = {
        st::kTokyo,     st::kTokyoStation, st::kImperialPalace, st::kHibiyaPark, st::kYurakucho,
        st::kOtemachi,  st::kGinza,        st::kMarunouchi,     st::kChiyoda,    st::kChuo,
        st::kTokyoBay,  st::kSumidaRiver,  st::kNihonbashi,     st::kKasumigaseki};
    return v;
}

const std::vector<SampleMesh>& sampleMeshes() {
    // The lambda runs once, on the first call, and later calls return the same list: the four
    // level-4 meshes at 0 to 3, then level 2, the quarter mesh and level 5.
    static const std::vector<SampleMesh> v = [] {
        std::vector<SampleMesh> meshes;
        // West to east in the southern row, then in the northern: 5590/7540, 5591/7540, 5590/7541,
        // 5591/7541.
        for (std::int32_t dr = 0; dr < 2; ++dr)
            for (std::int32_t dc = 0; dc < 2; ++dc) meshes.push_back(levelFour(dc, dr));
        meshes.push_back(levelTwo());
        meshes.push_back(quarter());
        meshes.push_back(levelFive());
        return meshes;
    }();
    return v;
}

DataSet sampleDataSet(bool blockFiles) {
    DataSet set;
    Volume v;
    v.fileName = "SAMPLE.DAT";
    v.infoLines = {"ORVANDEL SAMPLE", "1.00", "1"};
    for (const auto& m : sampleMeshes()) {
        // The bytes are made once and used in both places, so the volume and the block files
        // agree.
        const Bytes bytes = writeMeshBlock(m.block);
        // Volume entries carry no sub. The quarter mesh and its parent have the same code and are
        // told apart by kind.
        v.blocks.push_back({m.block.kind, m.block.code, bytes});
        if (blockFiles) set.stdBlocks.push_back({m.block.kind, m.block.code, m.block.sub, bytes});
    }
    set.volumes.push_back(std::move(v));
    return set;
}

}  // namespace datakit
