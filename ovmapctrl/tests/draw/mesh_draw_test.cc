// The drawing of mesh elements, watched on the surface's recording device context and in its
// pixels: absent sections, oversized elements, the order of layered and one-pass roads, route
// number shields, the rim of shadowed city blocks, the border outline of level-5 areas, and one
// small mesh against an expected image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "../../src/style/palette.h"
#include "datakit/mesh_block.h"
#include "geodata/mesh.h"
#include "../draw_helpers.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "platform/dc.h"
#include "platform/picture.h"
#include "platform/win.h"

namespace {

namespace dk = datakit;

using drawtest::RoadPt;

using Bytes = std::vector<std::uint8_t>;

// The blocks the map data server's cache holds, by kind and code; every other mesh is an empty
// block.
std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> g_blocks;

void Loader(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    Bytes data;
    auto it = g_blocks.find({s->kind, s->code});
    if (it != g_blocks.end()) {
        data = it->second;
    } else {
        dk::MeshBlock empty;
        empty.kind = s->kind;
        empty.code = s->code;
        data = dk::writeMeshBlock(empty);
    }
    MemPoolBlock* b = MeshCacheAllocData(data.size());
    std::memcpy(MemPoolLock(b), data.data(), data.size());
    MemPoolUnlock(b);
    s->block = b;
    s->length = std::uint32_t(data.size());
    s->status = kMeshSlotLoaded;
}

// Windows-order colour of a palette index.
plat::ColorRef Win(std::uint8_t index) { return PaletteWin(index); }

// The mesh the tests draw, in the middle of the window: level 4 (5590, 7540), shown at step 11
// through map-type row 1 (1:6,200), and level 5 (17890, 24130) at step 11.
constexpr MeshPosition kMesh4{5590, 7540};
constexpr MeshPosition kMesh5{17890, 24130};

class MeshDrawTest : public maphost::MapFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenMap("MeshDrawHost", 320, 240));
        ASSERT_EQ(OVMapSetServerUsed(id, 1), 1);
        DataSetServerLoader(Loader);
        g_blocks.clear();
    }
    void TearDown() override { DataSetServerLoader(nullptr); }

    // Puts a block at a mesh and centres the view on it.
    void Show(int level, const MeshPosition& pos, dk::MeshBlock block, int step = 11) {
        const std::uint32_t kind = level == 5 ? 0x10021 : 0x10013;
        MeshCode code = 0;
        std::int32_t sub = 0;
        ASSERT_EQ(MeshCodeFromPosition(&pos, kind, &code, &sub), 1);
        block.kind = kind;
        block.code = code;
        g_blocks[{kind, code}] = dk::writeMeshBlock(block);
        // A new source: what the cache holds of the last one is never found again.
        DataApplyServerUsed(0);
        DataApplyServerUsed(1);
        const MapDataLevel* L = MapDataLevelRow(level);
        const std::int64_t unitsX = std::int64_t(L->pointsX) * L->unitNumX / L->unitDenX;
        const std::int64_t unitsY = std::int64_t(L->pointsY) * L->unitNumY / L->unitDenY;
        MapViewSettings& r = inst->view.request;
        r.centreX = std::int32_t(pos.column * unitsX + unitsX / 2);
        r.centreY = std::int32_t(pos.row * unitsY + unitsY / 2);
        r.scaleStep = step;
        r.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
        r.roadMapType = level == 5 || step < 11 ? 0 : 2;
    }
    // A full redraw watched on the surface's context.
    int Draw() { return drawtest::RecordedRefresh(*inst->surface.dc, id); }
    std::vector<plat::DcCall> Calls(plat::DcOp op) const {
        return drawtest::CallsWithOp(inst->surface.dc->Log(), op);
    }
    // The border outline's runs (lines in palette colour 86), in drawing order.
    std::vector<std::vector<plat::Point>> Outlines() const {
        std::vector<std::vector<plat::Point>> outlines;
        for (const auto& c : Calls(plat::DcOp::Polyline)) {
            if (c.pen.color == Win(86)) outlines.push_back(c.points);
        }
        return outlines;
    }
    // The window's pixel at a window point (0x00RRGGBB).
    std::uint32_t Pixel(int x, int y) { return maphost::WindowPixel(window, x, y); }
    std::vector<std::uint32_t> Pixels(int* w, int* h) {
        std::vector<std::uint32_t> px;
        maphost::WindowPixels(window, &px, w, h);
        return px;
    }
};

dk::AreaElement Element(int code, int cls, int sub, std::vector<dk::MeshPoint> pts) {
    dk::AreaElement e;
    e.code = std::uint8_t(code);
    e.areaClass = std::uint8_t(cls);
    e.subtype = std::uint8_t(sub);
    e.points = std::move(pts);
    if (code >= 36) e.extraWords.assign(std::size_t(code - 35), 0);
    return e;
}

dk::Polyline Line(std::vector<std::pair<int, int>> pts, std::uint16_t attribute = 0) {
    dk::Polyline p;
    p.attribute = attribute;
    for (auto [x, y] : pts) p.points.push_back(RoadPt(x, y));
    return p;
}

TEST_F(MeshDrawTest, AbsentRoadsAndAnOversizedElement) {
    dk::MeshBlock b;
    dk::AreaSection areas;
    dk::AreaGroup g;
    std::vector<dk::MeshPoint> many;
    for (int i = 0; i < 5121; ++i) many.push_back({std::uint16_t(100 + i % 300), std::uint16_t(100 + (i * 7) % 300)});
    g.elements = {Element(33, 23, 0, many),
                  Element(33, 23, 0, {{200, 200}, {300, 200}, {300, 300}, {200, 300}}),
                  Element(32, 20, 0, {{0, 256}, {512, 256}})};
    areas.groups = {g};
    b.areas = areas;
    inst->view.request.roadType = 0;
    Show(4, kMesh4, b);
    EXPECT_EQ(Draw(), 1);
    EXPECT_EQ(MapTakeResult(), 0);
    // The water polygon after the skipped one, and nothing of the skipped one.
    int water = 0;
    for (const auto& c : Calls(plat::DcOp::Polygon)) {
        EXPECT_LT(c.points.size(), 5120u);
        if (c.bkColor == Win(96)) {  // the pattern's set dots: the fill colour
            ++water;
            EXPECT_EQ(c.points.size(), 4u);
        }
    }
    EXPECT_EQ(water, 1);
    // The rail line, and no road: the block has no road section.
    const auto lines = Calls(plat::DcOp::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen.color, Win(87));
}

// Two roads crossing: class 5 in the first index entry, class 2 in the second.
dk::MeshBlock Crossing() {
    dk::MeshBlock b;
    dk::RoadSection roads;
    dk::RoadGroup five, two;
    five.roadClass = 5;
    five.polylines = {Line({{50, 256}, {450, 256}})};
    two.roadClass = 2;
    two.polylines = {Line({{256, 50}, {256, 450}})};
    roads.groups = {five, two};
    b.roads = roads;
    return b;
}

// The index of the last polyline drawn with all points on one row (horizontal) or one column.
int LastOf(const std::vector<plat::DcCall>& lines, bool horizontal) {
    int last = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        const auto& p = lines[std::size_t(i)].points;
        if (p.size() < 2) continue;
        const bool h = p.front().y == p.back().y && p.front().x != p.back().x;
        const bool v = p.front().x == p.back().x && p.front().y != p.back().y;
        if ((horizontal && h) || (!horizontal && v)) last = i;
    }
    return last;
}

TEST_F(MeshDrawTest, LayeredRoadsPutTheLowerClassOnTop) {
    inst->view.request.roadType = 1;
    Show(4, kMesh4, Crossing());
    ASSERT_EQ(Draw(), 1);
    const auto lines = Calls(plat::DcOp::Polyline);
    // Casing and fill of each road, class 5 before class 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_LT(LastOf(lines, true), LastOf(lines, false));
    EXPECT_EQ(lines[0].pen.color, Win(87));   // class 5 casing
    EXPECT_EQ(lines[2].pen.color, Win(44));   // class 2 casing
    EXPECT_EQ(lines[3].pen.color, Win(inst->draw.viewTable.entries[237].colour));
}

TEST_F(MeshDrawTest, OnePassRoadsFollowTheIndexFromTheLast) {
    inst->view.request.roadType = 0;
    Show(4, kMesh4, Crossing());
    ASSERT_EQ(Draw(), 1);
    const auto lines = Calls(plat::DcOp::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    // The second entry (class 2) first, the first entry (class 5) on top.
    EXPECT_GT(LastOf(lines, true), LastOf(lines, false));
}

TEST_F(MeshDrawTest, RouteNumberShields) {
    struct Case {
        const char* text;
        bool shield;
    };
    const Case cases[] = {{"R246", true}, {"12", true}, {"R1234", false}, {"A12", false}};
    for (const Case& c : cases) {
        dk::MeshBlock b;
        dk::NameSection names;
        names.records = {{.code = 0xFF00, .x = 256, .y = 256, .kind = 0x0C00, .extraWords = {}, .text = c.text}};
        b.names = names;
        Show(4, kMesh4, b);
        ASSERT_EQ(Draw(), 1);
        int texts = 0;
        for (const auto& call : inst->surface.dc->Log()) {
            if ((call.op == plat::DcOp::DrawText || call.op == plat::DcOp::TextOut) &&
                call.text.find(c.text) != std::string::npos) {
                ++texts;
            }
        }
        int w = 0, h = 0;
        const auto px = Pixels(&w, &h);
        const auto face = std::count(px.begin(), px.end(), PaletteRgb(16));
        if (c.shield) {
            EXPECT_EQ(texts, 0) << c.text;
            EXPECT_GT(face, 50) << c.text;
            EXPECT_EQ(Pixel(w / 2, h / 2 - 6), PaletteRgb(16)) << c.text;  // above the digits
        } else {
            EXPECT_GT(texts, 0) << c.text;
            EXPECT_EQ(face, 0) << c.text;
        }
    }
}

TEST_F(MeshDrawTest, ShadowedBlockLeavesAOneDotRim) {
    // A level-5 block of class 29: template 3, whose shadow template draws the rim.
    dk::MeshBlock b;
    dk::AreaSection areas;
    dk::AreaGroup g;
    g.elements = {Element(33, 29, 0, {{1548, 1548}, {2548, 1548}, {2548, 2548}, {1548, 2548}, {1548, 1548}})};
    areas.groups = {g};
    b.areas = areas;
    inst->view.request.blockType = 2;
    Show(5, kMesh5, b);
    ASSERT_EQ(Draw(), 1);
    const ViewEntry* e = inst->draw.viewTable.entries;
    const std::uint32_t fill = PaletteRgb(e[322].colour);
    const std::uint32_t dark = PaletteRgb(e[324].colour);
    const std::uint32_t light = PaletteRgb(e[323].colour);
    int w = 0, h = 0;
    Pixels(&w, &h);
    const int cx = w / 2, cy = h / 2;
    ASSERT_EQ(Pixel(cx, cy), fill);
    auto walk = [&](int dx, int dy) {
        int x = cx, y = cy;
        while (Pixel(x, y) == fill) {
            x += dx;
            y += dy;
        }
        return std::make_pair(Pixel(x, y), Pixel(x + dx, y + dy));
    };
    const std::uint32_t ground = PaletteRgb(e[kViewBlockMapLand].colour);
    EXPECT_EQ(walk(1, 0), std::make_pair(dark, ground));   // right: shadow
    EXPECT_EQ(walk(0, 1), std::make_pair(dark, ground));   // bottom: shadow
    EXPECT_EQ(walk(-1, 0), std::make_pair(light, ground)); // left: highlight
    EXPECT_EQ(walk(0, -1), std::make_pair(light, ground)); // top: highlight
}

TEST_F(MeshDrawTest, BorderOutlineHidesMeshEdgesAndDoubledEdges) {
    dk::MeshBlock b;
    dk::AreaSection areas;
    dk::AreaGroup g;
    g.elements = {
        // Touches the mesh's left edge.
        Element(33, 39, 0, {{0, 1000}, {1500, 1000}, {1500, 2000}, {0, 2000}, {0, 1000}}),
        // A slit: the edge to (3000, 1000) and back.
        Element(33, 39, 0, {{2500, 500}, {3500, 500}, {3500, 1500}, {3000, 1500}, {3000, 1000},
                            {3000, 1500}, {2500, 1500}, {2500, 500}}),
    };
    areas.groups = {g};
    b.areas = areas;
    Show(5, kMesh5, b);
    ASSERT_EQ(Draw(), 1);
    const auto outlines = Outlines();
    ASSERT_EQ(outlines.size(), 3u);
    // The first: three edges, its open ends both on the mesh's left edge.
    EXPECT_EQ(outlines[0].size(), 4u);
    EXPECT_EQ(outlines[0].front().x, outlines[0].back().x);
    // The second in two runs, the slit left out.
    EXPECT_EQ(outlines[1].size(), 4u);
    EXPECT_EQ(outlines[2].size(), 3u);
    EXPECT_EQ(outlines[1].back().x, outlines[2].front().x);
    EXPECT_EQ(outlines[1].back().y, outlines[2].front().y);
}

// Edges run over several times: each edge pairs with the newest earlier edge that runs the other
// way, on a polygon as long as the drawing takes.
TEST_F(MeshDrawTest, BorderOutlinePairsEachEdgeWithTheNewestReverse) {
    // a b a b c: the first edge pairs with the second, the third with the second again; only
    // b-c is left. Then a staircase of 5,000 points out and back, and a last edge away from it.
    std::vector<dk::MeshPoint> pts = {{1000, 1000}, {1200, 1000}, {1000, 1000}, {1200, 1000}, {1200, 1300}};
    std::vector<dk::MeshPoint> stair;
    for (int i = 0; i < 2500; ++i) stair.push_back({std::uint16_t(1300 + i / 2 + i % 2), std::uint16_t(1300 + i / 2)});
    pts.insert(pts.end(), stair.begin() + 1, stair.end());
    pts.insert(pts.end(), stair.rbegin() + 1, stair.rend());
    pts.push_back({1300, 1600});
    ASSERT_LE(pts.size(), 5120u);
    dk::MeshBlock b;
    dk::AreaSection areas;
    dk::AreaGroup g;
    g.elements = {Element(33, 39, 0, pts)};
    areas.groups = {g};
    b.areas = areas;
    Show(5, kMesh5, b);
    ASSERT_EQ(Draw(), 1);
    const auto outlines = Outlines();
    // The staircase left c for its second point, so the way back keeps its last step: the runs
    // are b c s1 and s1 s0 (1300, 1600); the lone a at the start is no line.
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].size(), 3u);
    EXPECT_EQ(outlines[1].size(), 3u);
    EXPECT_EQ(outlines[0].back().x, outlines[1].front().x);
    EXPECT_EQ(outlines[0].back().y, outlines[1].front().y);
}

// A small mesh of areas, roads of several classes and a rail, against the image it must give.
TEST_F(MeshDrawTest, SmallMeshMatchesItsImage) {
    dk::MeshBlock b;
    dk::AreaSection areas;
    dk::AreaGroup g;
    g.elements = {
        Element(33, 23, 0, {{0, 0}, {180, 0}, {140, 200}, {0, 240}, {0, 0}}),          // water
        Element(33, 50, 0, {{300, 300}, {420, 300}, {420, 400}, {300, 400}, {300, 300}}),  // park
        Element(32, 20, 0, {{0, 120}, {200, 260}, {512, 300}}),                           // rail
    };
    areas.groups = {g};
    b.areas = areas;
    dk::RoadSection roads;
    dk::RoadGroup main, side, narrow;
    main.roadClass = 1;
    main.polylines = {Line({{0, 200}, {250, 210}, {512, 230}})};
    side.roadClass = 4;
    side.polylines = {Line({{260, 0}, {250, 210}, {240, 512}})};
    narrow.roadClass = 7;
    narrow.polylines = {Line({{250, 210}, {400, 450}}), Line({{100, 400}, {240, 380}})};
    roads.groups = {narrow, side, main};
    b.roads = roads;
    Show(4, kMesh4, b, 9);  // 1:25,000: the whole mesh
    // The widget tiles are not part of the map.
    inst->view.request.directionVisible = 0;
    inst->view.request.scaleVisible = 0;
    ASSERT_EQ(OVMapRefresh(id), 1);
    int w = 0, h = 0;
    auto px = Pixels(&w, &h);
    plat::Dib dib = plat::Dib::Create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) dib.SetPixel(x, y, px[std::size_t(y) * w + x]);
    }
    // OV_WRITE_EXPECTED=folder writes what was drawn there (BMP to compare, PNG to look at).
    if (const char* out = std::getenv("OV_WRITE_EXPECTED")) {
        ASSERT_TRUE(plat::WriteBmpFile(dib, std::string(out) + "/small_mesh.bmp"));
        ASSERT_TRUE(plat::WritePngFile(dib, std::string(out) + "/small_mesh.png"));
    }
    const std::string expected =
        std::string(OV_SOURCE_DIR) + "/ovmapctrl/tests/draw/data/small_mesh.bmp";
    plat::Dib want = plat::ReadBmpFile(expected);
    ASSERT_TRUE(want) << expected;
    ASSERT_EQ(want.Width(), w);
    ASSERT_EQ(want.Height(), h);
    int differ = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) differ += (want.Pixel(x, y) & 0xFFFFFF) != px[std::size_t(y) * w + x];
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
