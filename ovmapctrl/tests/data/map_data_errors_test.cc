// Data errors as a redraw reports them: blocks that name another mesh than the one asked for,
// blocks whose data is replaced between redraws, and views with several kinds of bad data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <utility>
#include <vector>

#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/view/map_scale.h"
#include "../../../geodata/tests/volume_fixture.h"
#include "../map_host.h"
#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "ovmapctrl/map.h"

namespace {

namespace dk = datakit;

class MapDataErrorsTest : public maphost::MapFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenMap("DataErrorsHost", 320, 240)); }
    void TearDown() override {
        DataSetServerLoader(nullptr);
        DataReleaseSource();
    }
    // The four level-4 meshes of the sample around Tokyo station.
    void ShowLevel4AtTokyoStation() {
        inst->view.request.roadMapType = 2;
        inst->view.request.centreX = maphost::kTokyoStation.x;
        inst->view.request.centreY = maphost::kTokyoStation.y;
        inst->view.request.scaleStep = 11;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(11));
    }
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        maphost::WindowPixels(window, &px, &w, &h);
        return px;
    }
    volfix::TempDir dir;
};

TEST_F(MapDataErrorsTest, ABlockOfAnotherMeshIsDamagedData) {
    // The intact sample draws without errors.
    dk::DataSet set = dk::sampleDataSet();
    dk::writeDataSet(set, dir / "GOOD");
    ASSERT_EQ(DataSetSource(dir / "GOOD", kDataSourceImage), 1);
    ShowLevel4AtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(OVMapGetResult(), 0);
    const std::vector<std::uint32_t> intact = Pixels();

    // Two level-4 meshes with their index records swapped: each record leads to the other's
    // block. Neither is drawn in the other's place, and the redraw says data was unreadable.
    std::vector<dk::VolumeBlock*> level4;
    for (auto& v : set.volumes) {
        for (auto& b : v.blocks) {
            if (b.kind == 0x10013) level4.push_back(&b);
        }
    }
    ASSERT_GE(level4.size(), 2u);
    std::swap(level4[0]->data, level4[1]->data);
    dk::writeDataSet(set, dir / "SWAPPED");
    ASSERT_EQ(DataSetSource(dir / "SWAPPED", kDataSourceImage), 1);
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_EQ(OVMapGetResult(), kMapMeshUnreadable);
    EXPECT_NE(Pixels(), intact);

    // A second redraw reads the same: the damaged blocks are not taken for good ones later.
    inst->view.request.centreX += 64;
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_EQ(OVMapGetResult(), kMapMeshUnreadable);
}

// The server's blocks of this test: the first mesh asked for cannot be read, the rest are missing.
int g_loads = 0;
void UnreadableThenMissing(int slot) {
    MeshCacheSlotForLoad(slot)->status = g_loads++ == 0 ? kMeshSlotFailed : kMeshSlotNotFound;
}

TEST_F(MapDataErrorsTest, UnreadableAndMissingMeshesStoreAResult) {
    g_loads = 0;
    DataApplyServerUsed(1);  // the server source is never retried with coarser data
    DataSetServerLoader(UnreadableThenMissing);
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_GT(g_loads, 1);
    // Missing data is what a host acts on (it starts a download): it is not hidden.
    EXPECT_EQ(OVMapGetResult(), kMapMeshMissing);
    DataApplyServerUsed(0);
}

// ---- blocks whose data changes between redraws ----

// The folder that ServerFromFolder serves.
std::string g_servedFolder;

// A server loader that hands out the block files of g_servedFolder as they are at the time of
// the load (header and LZW payload as the server's cache holds them).
void ServerFromFolder(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    std::ifstream in(g_servedFolder + "/" + dk::stdFilePath(s->kind, s->code, s->sub),
                     std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    if (file.size() <= kMapBlockHeader) {
        s->status = kMeshSlotNotFound;
        return;
    }
    DataFillSlotFromPayload(s, file.data() + kMapBlockHeader, file.size() - kMapBlockHeader);
}

// The level-4 blocks of the sample, in the volume and as block files.
std::vector<dk::Bytes*> Level4Blocks(dk::DataSet& set) {
    std::vector<dk::Bytes*> out;
    for (auto& v : set.volumes) {
        for (auto& b : v.blocks) {
            if (b.kind == 0x10013) out.push_back(&b.data);
        }
    }
    for (auto& b : set.stdBlocks) {
        if (b.kind == 0x10013) out.push_back(&b.data);
    }
    return out;
}

// The name counts of the level-4 blocks claim more names than the blocks hold.
void CutNames(dk::DataSet& set) {
    for (dk::Bytes* data : Level4Blocks(set)) {
        dk::Bytes& b = *data;
        const std::size_t names = (std::size_t(b[28]) | std::size_t(b[29]) << 8) * 4;
        if (names == 0) continue;
        b[names] = 0xFF;
        b[names + 1] = 0x7F;
    }
}

// Two level-4 meshes exchange their blocks, in the volume and as block files.
void SwapMeshes(dk::DataSet& set) {
    std::vector<dk::Bytes*> inVolume, asFiles;
    for (auto& b : set.volumes[0].blocks) {
        if (b.kind == 0x10013) inVolume.push_back(&b.data);
    }
    for (auto& b : set.stdBlocks) {
        if (b.kind == 0x10013) asFiles.push_back(&b.data);
    }
    for (auto* l4 : {&inVolume, &asFiles}) {
        ASSERT_GE(l4->size(), 2u);
        std::swap(*(*l4)[0], *(*l4)[1]);
    }
}

// A redraw over blocks it drew before checks them again once their data was read anew: a sound
// block replaced by a damaged one (or by another mesh's) is set aside and the redraw says so, on
// every redraw; mended data read anew is drawn again. Each way below reads the data anew as the
// kit does: the source set again, slots given up under memory pressure, the cache freed, the
// server switched off and on.
TEST_F(MapDataErrorsTest, ReplacedBlocksAreCheckedAgain) {
    struct Way {
        const char* what;
        void (*use)(const std::string& folder);
        void (*reload)(const std::string& folder);
    } const ways[] = {
        {"image set again",
         [](const std::string& f) { ASSERT_EQ(DataSetSource(f, kDataSourceImage), 1); },
         [](const std::string& f) {
             DataReleaseSource();
             ASSERT_EQ(DataSetSource(f, kDataSourceImage), 1);
         }},
        {"directory set again",
         [](const std::string& f) { ASSERT_EQ(DataSetSource(f, kDataSourceDirectory), 1); },
         [](const std::string& f) {
             DataReleaseSource();
             ASSERT_EQ(DataSetSource(f, kDataSourceDirectory), 1);
         }},
        {"slots evicted",
         [](const std::string& f) { ASSERT_EQ(DataSetSource(f, kDataSourceDirectory), 1); },
         [](const std::string&) {
             while (MeshCacheEvictOne()) {
             }
         }},
        {"cache freed",
         [](const std::string& f) { ASSERT_EQ(DataSetSource(f, kDataSourceDirectory), 1); },
         [](const std::string&) {
             MeshCacheFree();
             MeshCacheInit();
         }},
        {"server switched off and on",
         [](const std::string& f) {
             g_servedFolder = f;
             DataSetServerLoader(ServerFromFolder);
             DataApplyServerUsed(1);
         },
         [](const std::string&) {
             DataApplyServerUsed(0);
             DataApplyServerUsed(1);
         }},
    };
    struct Fault {
        const char* what;
        void (*make)(dk::DataSet& set);
    } const faults[] = {{"names cut", CutNames}, {"meshes swapped", SwapMeshes}};

    ShowLevel4AtTokyoStation();
    int n = 0;
    for (const Way& way : ways) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(way.what) + ", " + fault.what);
            const std::string folder = dir / ("SET" + std::to_string(n++));
            const dk::DataSet good = dk::sampleDataSet(true);
            dk::DataSet bad = good;
            ASSERT_NO_FATAL_FAILURE(fault.make(bad));

            dk::writeDataSet(good, folder);
            ASSERT_NO_FATAL_FAILURE(way.use(folder));
            ASSERT_EQ(OVMapRefresh(id), 1);
            EXPECT_EQ(OVMapGetResult(), 0);
            const std::vector<std::uint32_t> intact = Pixels();
            ASSERT_EQ(OVMapRefresh(id), 1);
            EXPECT_EQ(OVMapGetResult(), 0);

            dk::writeDataSet(bad, folder);
            ASSERT_NO_FATAL_FAILURE(way.reload(folder));
            for (int redraw = 0; redraw < 2; ++redraw) {
                EXPECT_EQ(OVMapRefresh(id), 0) << redraw;
                EXPECT_EQ(OVMapGetResult(), kMapMeshUnreadable) << redraw;
                EXPECT_NE(Pixels(), intact) << redraw;
            }

            dk::writeDataSet(good, folder);
            ASSERT_NO_FATAL_FAILURE(way.reload(folder));
            EXPECT_EQ(OVMapRefresh(id), 1);
            EXPECT_EQ(OVMapGetResult(), 0);
            EXPECT_EQ(Pixels(), intact);

            DataApplyServerUsed(0);
            DataSetServerLoader(nullptr);
            DataReleaseSource();
        }
    }
}

}  // namespace

namespace {

// A source whose volumes cannot be read: nothing of the map was read, and the redraw says so
// (a map without any source draws its background and succeeds).
TEST_F(MapDataErrorsTest, NothingReadableIsAFailedRedraw) {
    ShowLevel4AtTokyoStation();
    ASSERT_EQ(OVMapRefresh(id), 1);  // no source at all

    struct Case {
        const char* what;
        void (*make)(const std::string& folder);
    } cases[] = {
        {"volume listed but absent",
         [](const std::string& folder) {
             dk::DataSet set = dk::sampleDataSet();
             dk::writeDataSet(set, folder);
             for (const auto& v : set.volumes) std::filesystem::remove(folder + "/" + v.fileName);
         }},
        {"volumes are pipes",
         [](const std::string& folder) {
             dk::DataSet set = dk::sampleDataSet();
             dk::writeDataSet(set, folder);
             for (const auto& v : set.volumes) {
                 if (!v.listed) continue;
                 std::filesystem::remove(folder + "/" + v.fileName);
                 ASSERT_EQ(::mkfifo((folder + "/" + v.fileName).c_str(), 0600), 0);
             }
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = dir / ("SET" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        ASSERT_NO_FATAL_FAILURE(c.make(folder)) << c.what;
        ASSERT_EQ(DataSetSource(folder, kDataSourceImage), 1) << c.what;
        EXPECT_EQ(OVMapRefresh(id), 0) << c.what;
        EXPECT_EQ(OVMapGetResult(), kMapMeshUnreadable) << c.what;
        // Again: the second redraw of the same view says the same.
        EXPECT_EQ(OVMapRefresh(id), 0) << c.what;
        DataReleaseSource();
    }
}

}  // namespace
