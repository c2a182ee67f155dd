// The redraw: the order of the layer passes, the redraw levels, the load attempts with coarser
// data, the map events and the result codes, the mesh list, and the saved base image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../src/view/map_instance.h"
#include "../../src/draw/map_pipeline.h"
#include "../../src/draw/map_redraw.h"
#include "../../src/view/map_result.h"
#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "../../src/data/mesh_list.h"
#include "../../../geodata/tests/volume_fixture.h"
#include "datakit/map_data_set.h"
#include "datakit/mesh_block.h"
#include "datakit/mesh_sample.h"
#include "geodata/mesh.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/style.h"
#include "platform/win.h"

namespace {

namespace dk = datakit;

constexpr plat::UINT kEvent0 = 0x1401;
constexpr plat::UINT kEvent1 = 0x1402;

std::vector<std::pair<MapPass, std::pair<int, int>>> g_passes;
void Record(MapPass p, int a, int b) { g_passes.push_back({p, {a, b}}); }

std::vector<MeshPosition> g_visited;
void RecordMesh(const MeshVisit& v) { g_visited.push_back({v.entry->column, v.entry->row}); }

using maphost::kTokyoStation;
using volfix::TempDir;

class PipelineTest : public maphost::MapFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenMap("PipelineHost", 640, 480));
        OVMapSetEvent(id, 0, kEvent0);
        OVMapSetEvent(id, 1, kEvent1);
        MapSetPassObserver(Record);
        g_passes.clear();
        g_visited.clear();
        inst->view.request.roadType = 0;
    }
    void TearDown() override { MapSetPassObserver(nullptr); }

    // Counts and removes the posted event messages.
    std::pair<int, int> TakeEvents() {
        std::pair<int, int> n{0, 0};
        plat::MSG msg;
        while (plat::PeekMessage(&msg, nullptr, kEvent0, kEvent1, plat::PM_REMOVE)) {
            if (msg.message == kEvent0) ++n.first;
            if (msg.message == kEvent1) ++n.second;
        }
        return n;
    }
    static int Count(MapPass pass) {
        return int(std::count_if(g_passes.begin(), g_passes.end(),
                                 [&](const auto& p) { return p.first == pass; }));
    }
    std::vector<MapPass> Passes() const {
        std::vector<MapPass> out;
        for (const auto& p : g_passes) out.push_back(p.first);
        return out;
    }
    // A data set in a folder of its own, made the source as an installed CD image.
    void UseDataSet(const dk::DataSet& set) {
        dk::writeDataSet(set, dir.path());
        ASSERT_EQ(DataSetSource(dir.path(), kDataSourceImage), 1);
    }
    void CentreAt(const AbsolutePoint& p, int step) {
        inst->view.request.centreX = p.x;
        inst->view.request.centreY = p.y;
        inst->view.request.scaleStep = step;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
    }

    TempDir dir;
};

using P = MapPass;

TEST_F(PipelineTest, PassOrderUnderTheNamesAndLayerSwitches) {
    struct Case {
        int namesLast;
        int layerAbove;
        std::vector<MapPass> tail;  // after the symbols and the saved base image
    };
    const Case cases[] = {
        {0, 0, {P::Names, P::Traffic, P::BackPictures, P::Route, P::Pins, P::Figures}},
        {0, 1, {P::Names, P::Traffic, P::BackPictures, P::Route, P::Figures, P::Pins}},
        {1, 0, {P::Traffic, P::BackPictures, P::Route, P::Pins, P::Figures, P::Names}},
        {1, 1, {P::Traffic, P::BackPictures, P::Route, P::Figures, P::Pins, P::Names}},
    };
    for (const Case& c : cases) {
        inst->view.request.namesLast = c.namesLast;
        inst->view.request.layerAbove = c.layerAbove;
        g_passes.clear();
        ASSERT_EQ(OVMapRefresh(id), 1);
        std::vector<MapPass> want = {P::Background, P::Missing, P::Areas, P::Roads, P::Symbols,
                                     P::SaveBase};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        want.insert(want.end(), {P::RangeRings, P::HomeMark});
        EXPECT_EQ(Passes(), want) << c.namesLast << c.layerAbove;
    }
}

TEST_F(PipelineTest, LayeredRoadsBlocksGridAndCodes) {
    inst->view.request.roadType = 1;
    inst->view.request.blockType = 2;
    inst->view.request.meshGrid = 1;
    inst->view.request.meshCode = 2;
    ASSERT_EQ(OVMapRefresh(id), 1);  // step 11: data level 5
    std::vector<std::pair<MapPass, std::pair<int, int>>> roads;
    for (const auto& p : g_passes) {
        if (p.first == P::Roads) roads.push_back(p);
    }
    ASSERT_EQ(roads.size(), 22u);
    EXPECT_EQ(roads.front().second, std::make_pair(11, 0));
    EXPECT_EQ(roads[1].second, std::make_pair(11, 1));
    EXPECT_EQ(roads.back().second, std::make_pair(1, 1));
    const auto passes = Passes();
    const auto at = [&](MapPass p) { return std::find(passes.begin(), passes.end(), p) - passes.begin(); };
    EXPECT_LT(at(P::Missing), at(P::Blocks));
    EXPECT_LT(at(P::Blocks), at(P::Areas));
    EXPECT_LT(at(P::SaveBase), at(P::MeshGrid));
    EXPECT_LT(at(P::MeshGrid), at(P::MeshCodes));
    EXPECT_LT(at(P::MeshCodes), at(P::Names));

    // The city-block pass belongs to level 5 only.
    g_passes.clear();
    CentreAt(kTokyoStation, 9);  // level 4
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(P::Blocks), 0);
}

TEST_F(PipelineTest, RedrawLevels) {
    ASSERT_EQ(OVMapRefresh(id), 1);
    TakeEvents();
    plat::ValidateRect(window, nullptr);
    plat::Rect r{};

    // Mode 3 without a pending style change does nothing.
    EXPECT_EQ(OVMapUpdate(id, 3), 1);
    EXPECT_FALSE(plat::GetUpdateRect(window, &r, false));
    EXPECT_EQ(inst->view.redrawPending, 0);

    struct Case {
        int mode;
        std::vector<MapPass> want;
    };
    const std::vector<MapPass> overlays = {P::Names, P::Traffic, P::BackPictures, P::Route,
                                           P::Pins, P::Figures, P::RangeRings, P::HomeMark};
    std::vector<MapPass> restore = {P::RestoreBase};
    restore.insert(restore.end(), overlays.begin(), overlays.end());
    const Case cases[] = {
        {1, restore},
        {7, restore},  // other modes act as 1
        {2, {P::Traffic, P::Pins, P::Figures, P::RangeRings, P::HomeMark}},
        {4, {P::Traffic, P::Figures, P::RangeRings, P::HomeMark}},
    };
    for (const Case& c : cases) {
        g_passes.clear();
        EXPECT_EQ(OVMapUpdate(id, c.mode), 1);
        EXPECT_TRUE(plat::GetUpdateRect(window, &r, false)) << c.mode;
        EXPECT_EQ(inst->view.redrawPending, 1);
        EXPECT_TRUE(g_passes.empty());  // drawn at the host's next paint
        EXPECT_EQ(OVMapDraw(id, nullptr), 1);
        EXPECT_EQ(Passes(), c.want) << c.mode;
        plat::ValidateRect(window, nullptr);
    }
    // The pin update draws the changed units only; the figure update from the first changed.
    g_passes.clear();
    OVMapUpdate(id, 2);
    OVMapDraw(id, nullptr);
    EXPECT_EQ(g_passes[1].second.first, 1);

    // Without a pending redraw the surface is only copied.
    g_passes.clear();
    const auto loads = MeshCacheLoadCount();
    EXPECT_EQ(OVMapDraw(id, nullptr), 1);
    EXPECT_TRUE(g_passes.empty());
    EXPECT_EQ(MeshCacheLoadCount(), loads);

    // After the centre moved, an overlay update draws everything.
    inst->view.request.centreX += 5000;
    g_passes.clear();
    OVMapUpdate(id, 1);
    OVMapDraw(id, nullptr);
    ASSERT_FALSE(g_passes.empty());
    EXPECT_EQ(g_passes.front().first, P::Background);

    // OVMapRedraw at the drawn centre restores the base image; OVMapRefresh never does.
    g_passes.clear();
    EXPECT_EQ(OVMapRedraw(id), 1);
    EXPECT_EQ(Passes().front(), P::RestoreBase);
    g_passes.clear();
    EXPECT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Passes().front(), P::Background);
}

TEST_F(PipelineTest, OverlayRedrawRestoresTheSavedBaseImage) {
    ASSERT_EQ(OVMapRefresh(id), 1);
    plat::Dib& bitmap = inst->surface.bitmap;
    const plat::Dib drawn = bitmap.Clone();
    const auto same = [&] {
        for (int y = 0; y < drawn.Height(); ++y) {
            for (int x = 0; x < drawn.Width(); ++x) {
                if (drawn.Pixel(x, y) != bitmap.Pixel(x, y)) return false;
            }
        }
        return true;
    };
    bitmap.Fill(0x123456);  // what an overlay drew since
    ASSERT_FALSE(same());
    g_passes.clear();
    EXPECT_EQ(OVMapRedraw(id), 1);
    EXPECT_EQ(Count(P::RestoreBase), 1);
    EXPECT_EQ(Count(P::Background), 0);
    EXPECT_TRUE(same());
    // The window got the restored image too.
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::GetWindowPixels(window, &px, &w, &h));
    EXPECT_NE(px[std::size_t(h / 2) * w + w / 2] & 0xFFFFFF, 0x123456u);
}

TEST_F(PipelineTest, UnknownMaps) {
    EXPECT_EQ(OVMapUpdate(id + 9, 0), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
    EXPECT_EQ(OVMapDraw(id + 9, nullptr), 0);
    EXPECT_EQ(OVMapRedraw(id + 9), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
    EXPECT_EQ(OVMapRefresh(id + 9), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
    int a = 0, b = 0;
    EXPECT_EQ(OVMapGetUsedDataKind(id + 9, &a, &b), 0);
    EXPECT_EQ(MapTakeResult(), kMapUnknownId);
}

TEST_F(PipelineTest, NoSourceDrawsTheBackgroundOnly) {
    ASSERT_EQ(DataSourceGetMode(), kDataSourceNone);
    g_visited.clear();
    MapLayerHooksOf().meshGridMesh = RecordMesh;
    inst->view.request.meshGrid = 1;
    EXPECT_EQ(OVMapRefresh(id), 1);
    MapLayerHooksOf().meshGridMesh = nullptr;
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(TakeEvents(), std::make_pair(1, 1));
    EXPECT_FALSE(g_visited.empty());
    EXPECT_EQ(MeshCacheLoadCount(), 0u);
    int base = 0, level5 = 0;
    EXPECT_EQ(OVMapGetUsedDataKind(id, &base, &level5), 1);
    EXPECT_EQ(base, 0);  // step 11: the level-5 kind, whether or not a mesh could be read
    EXPECT_EQ(level5, 1);
}

TEST_F(PipelineTest, MissingLevel5DataIsReplacedByLevel4) {
    UseDataSet(dk::sampleDataSet());
    CentreAt(kTokyoStation, 11);
    g_passes.clear();
    EXPECT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(TakeEvents(), std::make_pair(1, 1));
    EXPECT_EQ(inst->draw.current.dataLevel, 4);
    EXPECT_EQ(inst->draw.current.scaleRecord, 17);
    EXPECT_EQ(Count(P::Background), 1);
    int base = 0, level5 = 0;
    OVMapGetUsedDataKind(id, &base, &level5);
    EXPECT_EQ(base, 1);
    EXPECT_EQ(level5, 0);
    // Every slot went back to the cache unlocked.
    for (int s = 0; s < kMeshCacheSlots; ++s) {
        MeshCacheSlot slot;
        MeshCacheGetSlot(s, &slot);
        EXPECT_EQ(slot.locked, 0) << s;
    }
}

TEST_F(PipelineTest, ThreeFailedAttemptsGiveUp) {
    // Only the level-5 mesh of the sample: no level-4 or level-3 data around it.
    dk::DataSet set;
    dk::Volume vol;
    vol.fileName = "SAMPLE.DAT";
    for (const auto& m : dk::sampleMeshes()) {
        if (m.level != 5) continue;
        MeshPosition pos{m.column, m.row};
        MeshCode code = 0;
        std::int32_t sub = 0;
        ASSERT_EQ(MeshCodeFromPosition(&pos, m.block.kind, &code, &sub), 1);
        vol.blocks.push_back({m.block.kind, code, dk::writeMeshBlock(m.block)});
    }
    set.volumes = {vol};
    UseDataSet(set);
    CentreAt(kTokyoStation, 11);
    g_passes.clear();
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_EQ(MapTakeResult(), kMapMeshMissing);
    EXPECT_EQ(TakeEvents(), std::make_pair(1, 0));
    EXPECT_TRUE(g_passes.empty());  // nothing drawn
    char lon[16], lat[16];
    EXPECT_EQ(OVMapGetCenter(id, lon, lat), 0);  // no view was drawn
    EXPECT_EQ(MapTakeResult(), kMapNotDrawn);
    for (int s = 0; s < kMeshCacheSlots; ++s) {
        MeshCacheSlot slot;
        MeshCacheGetSlot(s, &slot);
        EXPECT_EQ(slot.locked, 0) << s;
    }
}

TEST_F(PipelineTest, MissingDataBelowLevel4IsDrawnAsMissing) {
    UseDataSet(dk::sampleDataSet());
    CentreAt(kTokyoStation, 7);  // level 3: not in the sample, no retry
    g_passes.clear();
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_EQ(MapTakeResult(), kMapMeshMissing);
    EXPECT_EQ(TakeEvents(), std::make_pair(1, 1));
    EXPECT_EQ(Count(P::Background), 1);
}

// Road types other than one-pass (0) and layered (1) are stored as given and draw as one pass.
TEST_F(PipelineTest, OtherRoadTypesDrawAsOnePass) {
    UseDataSet(dk::sampleDataSet());
    CentreAt(kTokyoStation, 11);
    auto drawn = [&](int type) {
        EXPECT_EQ(OVMapSetRoadType(id, type), 1);
        EXPECT_EQ(OVMapRefresh(id), 1) << type;
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(maphost::WindowPixels(window, &px, &w, &h));
        return px;
    };
    const std::vector<std::uint32_t> onePass = drawn(0);
    EXPECT_NE(drawn(1), onePass);  // layered roads look different
    for (int type : {2, 3, -1}) {
        EXPECT_EQ(drawn(type), onePass) << type;
        EXPECT_EQ(OVMapGetRoadType(id), type);
    }
}

TEST_F(PipelineTest, ServerDataIsNotRetried) {
    DataApplyServerUsed(1);  // no server loader: every mesh is missing
    g_passes.clear();
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_EQ(MapTakeResult(), kMapMeshMissing);
    EXPECT_EQ(TakeEvents(), std::make_pair(1, 1));
    EXPECT_EQ(Count(P::Background), 1);
    EXPECT_EQ(inst->draw.current.dataLevel, 5);
}

TEST_F(PipelineTest, DamagedBlockIsFailedData) {
    dk::DataSet set = dk::sampleDataSet();
    // Cut the level-4 meshes' name sections short: their counts claim more than the block holds.
    for (auto& v : set.volumes) {
        for (auto& b : v.blocks) {
            if (b.kind != 0x10013) continue;
            const std::size_t names = (std::size_t(b.data[28]) | std::size_t(b.data[29]) << 8) * 4;
            if (names == 0) continue;
            b.data[names] = 0xFF;
            b.data[names + 1] = 0x7F;
        }
    }
    UseDataSet(set);
    inst->view.request.roadMapType = 2;  // level 4 at step 11: the four sample meshes
    CentreAt(kTokyoStation, 11);
    std::vector<int> statuses;
    static std::vector<int>* s_statuses;
    s_statuses = &statuses;
    MapLayerHooksOf().meshGridMesh = [](const MeshVisit& v) {
        s_statuses->push_back(v.status);
        EXPECT_EQ(v.block == nullptr, v.status != kMeshSlotLoaded);
    };
    inst->view.request.meshGrid = 1;
    EXPECT_EQ(OVMapRefresh(id), 0);
    MapLayerHooksOf().meshGridMesh = nullptr;
    EXPECT_EQ(MapTakeResult(), kMapMeshUnreadable);
    EXPECT_EQ(statuses.size(), 4u);
    EXPECT_GE(std::count(statuses.begin(), statuses.end(), kMeshSlotFailed), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kMeshSlotFailed) +
                  std::count(statuses.begin(), statuses.end(), kMeshSlotLoaded),
              4);
}

// A view taller than the row spans keeps 32 rows around its centre, each mesh once, and says so.
TEST_F(PipelineTest, TallViewIsClampedWithoutAliasing) {
    ASSERT_EQ(OVMapSetFormSize(id, 320, 3200), 1);
    inst->view.request.roadMapType = 1;  // step 5 takes record 31: level 3 at 1:400,000
    CentreAt(kTokyoStation, 5);
    inst->view.request.meshGrid = 1;
    g_visited.clear();
    MapLayerHooksOf().meshGridMesh = RecordMesh;
    EXPECT_EQ(OVMapRefresh(id), 0);
    MapLayerHooksOf().meshGridMesh = nullptr;
    EXPECT_EQ(MapTakeResult(), kMapMeshListFull);
    EXPECT_EQ(inst->draw.current.dataLevel, 3);
    std::set<std::pair<int, int>> seen;
    int low = INT32_MAX, high = INT32_MIN;
    for (const auto& p : g_visited) {
        EXPECT_TRUE(seen.insert({p.column, p.row}).second) << p.column << "/" << p.row;
        low = std::min(low, p.row);
        high = std::max(high, p.row);
    }
    EXPECT_EQ(high - low + 1, kMapCollectRows);
    MeshPosition centre;
    MeshPositionFromAbs(&centre, &kTokyoStation, 3);
    EXPECT_TRUE(centre.row >= low && centre.row <= high);
}

// The list takes 480 meshes; a further one gives back its own slot and never the "no slot"
// index, which would release every slot.
TEST(MeshList, FullListReleasesOnlyItsOwnSlot) {
    TempDir dir;
    dk::writeDataSet(dk::sampleDataSet(), dir.path());
    ASSERT_EQ(DataSetSource(dir.path(), kDataSourceImage), 1);
    const int held = MeshCacheFetch(0x10013, 0, 0);  // some slot, locked by someone else
    ASSERT_LT(held, kMeshCacheNoSlot);
    MapMeshList list;
    MeshListInit(&list, 4);
    for (int i = 0; i < kMeshListEntries; ++i) {
        EXPECT_EQ(MeshListAdd(&list, kMeshNoData, {i, 0}), kDrawStatusOutsideData);
    }
    EXPECT_EQ(MeshListCount(&list), kMeshListEntries);
    EXPECT_EQ(MeshListAdd(&list, kMeshCacheNoSlot, {0, 1}), kDrawStatusListFull);
    MeshCacheSlot slot;
    MeshCacheGetSlot(held, &slot);
    EXPECT_EQ(slot.locked, 1);  // untouched
    const int extra = MeshCacheFetch(0x10013, 1, 0);
    ASSERT_LT(extra, kMeshCacheNoSlot);
    EXPECT_EQ(MeshListAdd(&list, extra, {0, 2}), kDrawStatusListFull);
    MeshCacheGetSlot(extra, &slot);
    EXPECT_EQ(slot.locked, 0);
    MeshCacheGetSlot(held, &slot);
    EXPECT_EQ(slot.locked, 1);

    // Each walk visits in the reverse order of the previous one.
    MeshListRelease(&list);
    EXPECT_EQ(MeshListCount(&list), 0);
    for (int i = 0; i < 3; ++i) MeshListAdd(&list, kMeshNoData, {i, 0});
    g_visited.clear();
    MeshForEach(&list, RecordMesh);
    MeshForEach(&list, RecordMesh);
    ASSERT_EQ(g_visited.size(), 6u);
    EXPECT_EQ(g_visited[0].column, 2);
    EXPECT_EQ(g_visited[2].column, 0);
    EXPECT_EQ(g_visited[3].column, 0);
    EXPECT_EQ(g_visited[5].column, 2);
    MeshListRelease(&list);
    MeshCacheRelease(held, false);
}

}  // namespace

// The base map drawn in bands, each on a thread of its own, has the pixels of the one drawn on
// one thread: the sample around Tokyo station at step 11, roads in one pass and layered with
// city blocks; two redraws in a row at each number of bands.
TEST_F(PipelineTest, BandsDrawTheMapOfOneThread) {
    UseDataSet(dk::sampleDataSet());
    auto pixels = [&] {
        std::vector<std::uint32_t> out;
        const plat::Dib& b = inst->surface.bitmap;
        for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.Width());
        return out;
    };
    struct Case {
        int step, roadType, blockType;
    };
    for (const Case c : {Case{11, 0, 0}, Case{11, 1, 2}}) {
        CentreAt(kTokyoStation, c.step);
        inst->view.request.roadType = c.roadType;
        inst->view.request.blockType = c.blockType;
        MapSetDrawBands(1);
        ASSERT_EQ(OVMapRefresh(id), 1) << "step " << c.step << " result " << MapTakeResult();
        const std::vector<std::uint32_t> one = pixels();
        // A real map: many colours, not a plain background.
        EXPECT_GT(std::set<std::uint32_t>(one.begin(), one.end()).size(), 8u) << "step " << c.step;
        for (int bands : {4, 3, 16}) {
            MapSetDrawBands(bands);
            for (int again = 0; again < 2; ++again) {
                ASSERT_EQ(OVMapRefresh(id), 1);
                const std::vector<std::uint32_t> banded = pixels();
                ASSERT_EQ(banded.size(), one.size());
                std::size_t differ = 0;
                for (std::size_t i = 0; i < one.size(); ++i) differ += one[i] != banded[i];
                EXPECT_EQ(differ, 0u) << "step " << c.step << " road type " << c.roadType << " in " << bands << " bands";
            }
        }
    }
    MapSetDrawBands(kMapDrawBands);
}

// The base image is saved by the bands, each its own rows: an overlay redraw after a banded
// redraw puts back the picture of one thread, over whatever was drawn since, for two views in a
// row (the second one's save must replace every row of the first).
TEST_F(PipelineTest, BaseImageSavedInBandsRestoresThePictureOfOneThread) {
    UseDataSet(dk::sampleDataSet());
    auto pixels = [&] {
        std::vector<std::uint32_t> out;
        const plat::Dib& b = inst->surface.bitmap;
        for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.Width());
        return out;
    };
    const AbsolutePoint moved{kTokyoStation.x + 3000, kTokyoStation.y - 2000};
    std::vector<std::vector<std::uint32_t>> one;
    MapSetDrawBands(1);
    for (const AbsolutePoint& at : {kTokyoStation, moved}) {
        CentreAt(at, 11);
        ASSERT_EQ(OVMapRefresh(id), 1);
        one.push_back(pixels());
    }
    ASSERT_NE(one[0], one[1]);
    for (int bands : {1, 4, 3, 16}) {
        MapSetDrawBands(bands);
        for (std::size_t v = 0; v < one.size(); ++v) {
            CentreAt(v == 0 ? kTokyoStation : moved, 11);
            ASSERT_EQ(OVMapRefresh(id), 1);
            inst->surface.bitmap.Fill(0x123456);  // what an overlay drew since
            g_passes.clear();
            ASSERT_EQ(OVMapRedraw(id), 1);
            EXPECT_EQ(Count(P::RestoreBase), 1);
            const std::vector<std::uint32_t> back = pixels();
            ASSERT_EQ(back.size(), one[v].size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < back.size(); ++i) differ += back[i] != one[v][i];
            EXPECT_EQ(differ, 0u) << "view " << v << " in " << bands << " bands";
        }
    }
    MapSetDrawBands(kMapDrawBands);
}
