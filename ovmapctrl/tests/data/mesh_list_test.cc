// The mesh list's block check as the drawing sees it: what adding a mesh returns and what the
// drawing callback is handed, for one block over several lists at different data levels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "../../src/data/mesh_list.h"
#include "datakit/mesh_block.h"

namespace {

namespace dk = datakit;

// The block the server loader of these tests hands out for every mesh.
std::vector<std::uint8_t> g_block;

void ServeBlock(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    MemPoolBlock* b = MeshCacheAllocData(g_block.size());
    if (b == nullptr) {
        s->status = kMeshSlotFailed;
        return;
    }
    std::memcpy(MemPoolLock(b), g_block.data(), g_block.size());
    MemPoolUnlock(b);
    s->block = b;
    s->length = std::uint32_t(g_block.size());
    s->status = kMeshSlotLoaded;
}

std::vector<std::int32_t> g_visits;
void RecordVisit(const MeshVisit& v) { g_visits.push_back(v.status); }

class MeshListCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        MeshCacheInit();
        DataSetServerLoader(ServeBlock);
        DataApplyServerUsed(1);
    }
    void TearDown() override {
        DataApplyServerUsed(0);
        DataSetServerLoader(nullptr);
        MeshCacheFree();
    }

    // One redraw's list at `level` over the mesh: what adding it returned and the status the
    // drawing callback was handed.
    struct Drawn {
        std::int32_t added;
        std::int32_t visited;
    };
    static Drawn DrawAt(int level, std::uint32_t kind, std::uint32_t code) {
        static MapMeshList list;
        MeshListInit(&list, level);
        g_visits.clear();
        const Drawn d{MeshListAdd(&list, MeshCacheFetch(kind, code, 0), MeshPosition{0, 0}),
                      (MeshForEach(&list, RecordVisit), g_visits.empty() ? 99 : g_visits[0])};
        MeshListRelease(&list);
        return d;
    }
};

// A wide block whose polyline has the flags word's length bit set in the word that the plain
// walker of data levels 0 to 2 skips: read in plain form it is sound; read in detailed form
// (levels 3 to 5) its length, the first point's x word, ends inside the polyline itself.
TEST_F(MeshListCheckTest, ABlockIsJudgedForTheLevelOfEachList) {
    dk::MeshBlock m;
    m.kind = 0x10003;
    m.code = 0x00010002;
    dk::Polyline line;
    line.attribute = 0x0100;
    line.word2 = 0x0800;
    line.points = {dk::RoadPoint{1, 1}, dk::RoadPoint{2, 2}};
    m.roads = dk::RoadSection{0, {dk::RoadGroup{1, {line}}}};
    g_block = dk::writeMeshBlock(m);

    const Drawn sound{0, kMeshSlotLoaded};
    const Drawn damaged{kDrawStatusFailed, kMeshSlotFailed};
    // Levels alternate over the same cached block, every result twice in a row.
    const struct {
        int level;
        Drawn expect;
    } steps[] = {{2, sound}, {2, sound}, {4, damaged}, {4, damaged}, {2, sound},
                 {3, damaged}, {0, sound}, {5, damaged}, {2, sound}};
    const std::uint64_t loads = MeshCacheLoadCount();
    for (const auto& s : steps) {
        const Drawn d = DrawAt(s.level, m.kind, m.code);
        EXPECT_EQ(d.added, s.expect.added) << "level " << s.level;
        EXPECT_EQ(d.visited, s.expect.visited) << "level " << s.level;
    }
    EXPECT_EQ(MeshCacheLoadCount(), loads + 1);  // one block, read once

    // Another block for the same mesh, read after the slot was given up: judged afresh.
    line.word2 = 0;
    m.roads = dk::RoadSection{0, {dk::RoadGroup{1, {line}}}};
    g_block = dk::writeMeshBlock(m);
    while (MeshCacheEvictOne()) {
    }
    for (int level : {4, 2}) {
        const Drawn d = DrawAt(level, m.kind, m.code);
        EXPECT_EQ(d.added, 0) << "level " << level;
        EXPECT_EQ(d.visited, kMeshSlotLoaded) << "level " << level;
    }
}

}  // namespace
