// The mesh cache against data sets written by the datakit: hits and misses, volumes tried in turn,
// damaged volumes, the budget and eviction, locks, data directories, the server source, and
// outside files that are no files or too large.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "geodata/volume.h"
#include "../source_fixture.h"
#include "../../../platform/tests/fifo_watch.h"

namespace {

using srcfix::Mesh;

class MeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        MeshCacheInit();
        data_ = machine_.hd() + "/QMIMG";
        std::filesystem::create_directories(data_);
        srcfix::WriteDataSet(data_);
    }
    void TearDown() override { MeshCacheFree(); }

    // Fetches a mesh and checks that it holds its own data; returns the slot.
    int FetchLoaded(const Mesh& m, int sub = 0) {
        int slot = MeshCacheFetch(m.kind, m.code, sub);
        EXPECT_NE(slot, kMeshCacheNoSlot);
        if (slot == kMeshCacheNoSlot) return slot;
        MeshCacheSlot s;
        MeshCacheGetSlot(slot, &s);
        EXPECT_EQ(s.status, kMeshSlotLoaded) << std::hex << m.kind;
        EXPECT_EQ(s.locked, 1);
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        EXPECT_EQ(MeshCacheLock(slot, &data, &length), 1);
        EXPECT_EQ(length, m.length);
        if (data && length == m.length) {
            EXPECT_EQ(volfix::Bytes(data, data + length), volfix::Payload(m.tag, m.length))
                << std::hex << m.kind;
        }
        MeshCacheUnlock(slot);
        return slot;
    }

    int Status(int slot) {
        MeshCacheSlot s;
        return MeshCacheGetSlot(slot, &s) ? s.status : 999;
    }

    // Used slots holding (kind, code).
    static int SlotsHolding(std::uint32_t kind, std::uint32_t code) {
        int n = 0;
        for (int i = 0; i < kMeshCacheSlots; ++i) {
            MeshCacheSlot s;
            MeshCacheGetSlot(i, &s);
            if (s.kind == kind && s.code == code) ++n;
        }
        return n;
    }

    srcfix::Machine machine_;
    std::string data_;
};

TEST_F(MeshCacheTest, MeshesOfEveryLevelFoundThroughTwoVolumes) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    ASSERT_EQ(DataVolumeCount(), 2u);
    const Mesh meshes[] = {srcfix::kM5, srcfix::kM11a, srcfix::kM113, srcfix::kM4,
                           srcfix::kM11b, srcfix::kM21};
    std::uint64_t serials[2] = {};
    for (const Mesh& m : meshes) {
        int slot = FetchLoaded(m, m.kind == srcfix::kM113.kind ? 23 : 0);
        // The volume that held the mesh is now current, and the slot names it.
        EXPECT_EQ(DataVolumeCount(), 2u);
        MeshCacheSlot s;
        MeshCacheGetSlot(slot, &s);
        EXPECT_EQ(s.volume, DataCurrentVolumeId());
        if (serials[m.volume] == 0) serials[m.volume] = s.volume;
        EXPECT_EQ(s.volume, serials[m.volume]) << std::hex << m.kind;
        MeshCacheRelease(slot, false);
    }
    EXPECT_NE(serials[0], serials[1]);
}

TEST_F(MeshCacheTest, SecondFetchIsAHitWithoutARead) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    int slot = FetchLoaded(srcfix::kM21);
    MeshCacheRelease(slot, false);
    std::uint64_t loads = MeshCacheLoadCount();
    EXPECT_EQ(FetchLoaded(srcfix::kM21), slot);
    EXPECT_EQ(MeshCacheLoadCount(), loads);
    // The index blocks were cached too: a sibling mesh reads only its own block.
    MeshCacheRelease(slot, false);
    FetchLoaded(srcfix::kM11b);
    EXPECT_EQ(MeshCacheLoadCount(), loads + 1);
}

TEST_F(MeshCacheTest, FallBackAcrossVolumes) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    MeshCacheRelease(FetchLoaded(srcfix::kM4), false);  // volume two becomes current
    const MeshVolumeId two = DataCurrentVolumeId();
    MeshCacheRelease(FetchLoaded(srcfix::kM5), false);  // only in volume one
    EXPECT_NE(DataCurrentVolumeId(), two);
    MeshCacheRelease(FetchLoaded(srcfix::kM11b), false);  // group index in both, mesh in two
    EXPECT_EQ(DataCurrentVolumeId(), two);

    // In no volume: one slot with -2, the earlier try's slot freed.
    const std::uint32_t missing = srcfix::kM11a.code + 0x00200000;
    int slot = MeshCacheFetch(0x10011, missing, 0);
    ASSERT_NE(slot, kMeshCacheNoSlot);
    EXPECT_EQ(Status(slot), kMeshSlotNotFound);
    EXPECT_EQ(SlotsHolding(0x10011, missing), 1);
    // A level-5 mesh whose cell index exists in no volume.
    slot = MeshCacheFetch(0x10021, 0x00010001, 0);
    EXPECT_EQ(Status(slot), kMeshSlotNotFound);
    EXPECT_EQ(SlotsHolding(0x10021, 0x00010001), 1);
    EXPECT_EQ(SlotsHolding(0x10014, 0x00000000), 0);  // failed index slots are not kept
}

TEST_F(MeshCacheTest, NoSourceOrNoVolumeGivesNoSlot) {
    EXPECT_EQ(MeshCacheFetch(0x10005, 0, 0), kMeshCacheNoSlot);  // mode 0
    std::string empty = machine_.hd() + "/EMPTY";
    std::filesystem::create_directories(empty);
    datakit::writeFile(empty + "/MAPDATA.INF", volfix::VolumeList({"NONE.DAT"}));
    ASSERT_EQ(DataSetSource(empty, kDataSourceImage), 1);
    EXPECT_EQ(DataVolumeCount(), 0u);
    EXPECT_EQ(MeshCacheFetch(0x10005, 0, 0), kMeshCacheNoSlot);
    // A folder without a volume list cannot be a CD image source.
    EXPECT_EQ(DataSetSource(machine_.hd(), kDataSourceImage), 0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
}

TEST_F(MeshCacheTest, KindOutsideTheMapClassKeepsItsStatus) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    int slot = MeshCacheFetch(0x30011, 0, 0);
    ASSERT_NE(slot, kMeshCacheNoSlot);
    EXPECT_EQ(Status(slot), kMeshSlotNew);
    EXPECT_EQ(SlotsHolding(0x30011, 0), 1);
}

TEST_F(MeshCacheTest, DamagedVolumes) {
    std::string bad = machine_.hd() + "/BAD";
    std::filesystem::create_directories(bad);
    // Volume one: the level-3 record points past the end of the file; the group index block
    // announces more records than it holds. Volume two: its directory sector is cut short.
    volfix::VolumeImage one;
    one.directory({{1, srcfix::kRoot, 1}});
    one.put(srcfix::kRoot, volfix::IndexBlock({
        {0x10005, 0x202, 0, {{srcfix::kM5.code, 0x7FFFF000, 2048}}},
        {0x10002, 0x201, 0, {{srcfix::kGroup, srcfix::kGroupIndex, 512}}},
        {0x10004, 0x102, 0, {{srcfix::kM4.code >> 16, 0x100000, 1024}}},  // before the end...
    }));
    volfix::Bytes group = volfix::IndexBlock({
        {0x10011, 0x101, 0, {{srcfix::kM11a.code >> 16, srcfix::kBlocks, 512}}},
    });
    group[18 + 6] = 0xFF;  // record count 255: the table does not fit in the block
    one.put(srcfix::kGroupIndex, group);
    one.put(srcfix::kBlocks, volfix::Payload(1, 512));
    one.bytes().resize(0x100000 - volfix::kFileBase + 512);  // ...but cut in the middle
    one.write(bad + "/ONE.DAT");
    volfix::VolumeImage two = srcfix::VolumeTwo();
    two.bytes().resize(32768 + 1000);
    two.write(bad + "/TWO.DAT");
    datakit::writeFile(bad + "/MAPDATA.INF", volfix::VolumeList({"ONE.DAT", "TWO.DAT"}));

    ASSERT_EQ(DataSetSource(bad, kDataSourceImage), 1);
    EXPECT_EQ(DataVolumeCount(), 1u);  // the truncated volume is left out

    int slot = MeshCacheFetch(srcfix::kM5.kind, srcfix::kM5.code, 0);
    EXPECT_EQ(Status(slot), kMeshSlotFailed);
    MeshCacheRelease(slot, true);
    slot = MeshCacheFetch(srcfix::kM4.kind, srcfix::kM4.code, 0);
    EXPECT_EQ(Status(slot), kMeshSlotFailed);
    MeshCacheRelease(slot, true);
    slot = MeshCacheFetch(srcfix::kM11a.kind, srcfix::kM11a.code, 0);
    EXPECT_EQ(Status(slot), kMeshSlotNotFound);
    MeshCacheRelease(slot, true);
    // Only the index blocks that were read hold memory.
    MeshCacheFree();
    EXPECT_EQ(MeshCacheBudgetLeft(), kMeshCacheBudget);
}

TEST_F(MeshCacheTest, EvictionKeepsWithinTheBudget) {
    // Twelve blocks of 1 MB: more than the 10 MB budget holds.
    std::string big = machine_.hd() + "/BIG";
    std::filesystem::create_directories(big);
    constexpr std::uint32_t kMb = 1 << 20;
    volfix::VolumeImage img;
    img.directory({{1, srcfix::kRoot, 1}});
    volfix::KindTable table{0x10005, 0x1102, 0, {}};
    for (std::uint32_t i = 0; i < 12; ++i) {
        table.records.push_back({0, 0x100000 + i * kMb, kMb});
    }
    // A block larger than the whole budget.
    table.records.push_back({0, 0x100000 + 12 * kMb, 0xFFFF * 512});
    img.put(srcfix::kRoot, volfix::IndexBlock({table}));
    for (std::uint32_t i = 0; i < 12; ++i) img.put(0x100000 + i * kMb, volfix::Payload(i, kMb));
    img.write(big + "/BIG.DAT");
    std::filesystem::resize_file(big + "/BIG.DAT", 0x100000 + 12 * kMb + 0xFFFF * 512);
    datakit::writeFile(big + "/MAPDATA.INF", volfix::VolumeList({"BIG.DAT"}));
    ASSERT_EQ(DataSetSource(big, kDataSourceImage), 1);

    auto code = [](std::uint32_t i) { return i << 16; };
    for (std::uint32_t i = 0; i < 12; ++i) {
        int slot = FetchLoaded({0x10005, code(i), i, kMb, 0});
        MeshCacheRelease(slot, false);
        EXPECT_GE(MeshCacheBudgetLeft(), 0);
    }
    // The most recent blocks are still there; the oldest gave way.
    std::uint64_t loads = MeshCacheLoadCount();
    MeshCacheRelease(FetchLoaded({0x10005, code(11), 11, kMb, 0}), false);
    MeshCacheRelease(FetchLoaded({0x10005, code(10), 10, kMb, 0}), false);
    EXPECT_EQ(MeshCacheLoadCount(), loads);
    MeshCacheRelease(FetchLoaded({0x10005, code(0), 0, kMb, 0}), false);
    EXPECT_GT(MeshCacheLoadCount(), loads);
    EXPECT_GE(MeshCacheBudgetLeft(), 0);

    // A locked block is never evicted.
    int held = FetchLoaded({0x10005, code(5), 5, kMb, 0});
    for (std::uint32_t i = 6; i < 12; ++i) {
        MeshCacheRelease(FetchLoaded({0x10005, code(i), i, kMb, 0}), false);
    }
    EXPECT_EQ(Status(held), kMeshSlotLoaded);

    // Too large for the whole budget: the slot fails at once and nothing gives way for it.
    const int used = MeshCacheUsedCount();
    const std::int32_t left = MeshCacheBudgetLeft();
    int slot = MeshCacheFetch(0x10005, code(12), 0);
    EXPECT_EQ(Status(slot), kMeshSlotFailed);
    EXPECT_EQ(Status(held), kMeshSlotLoaded);
    EXPECT_EQ(MeshCacheUsedCount(), used + 1);
    EXPECT_EQ(MeshCacheBudgetLeft(), left);
    loads = MeshCacheLoadCount();
    MeshCacheRelease(FetchLoaded({0x10005, code(11), 11, kMb, 0}), false);
    EXPECT_EQ(MeshCacheLoadCount(), loads);  // still cached
    MeshCacheRelease(slot, true);
    MeshCacheRelease(held, true);
    MeshCacheFree();
    EXPECT_EQ(MeshCacheBudgetLeft(), kMeshCacheBudget);
}

TEST_F(MeshCacheTest, AllSlotsLocked) {
    std::string dir = machine_.hd() + "/DIR";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(DataSetSource(dir, kDataSourceDirectory), 1);
    // Every fetch of the data directory returns a locked slot, found or not.
    std::vector<int> slots;
    for (std::uint32_t i = 0; i < kMeshCacheSlots; ++i) {
        int slot = MeshCacheFetch(0x10011, i << 4, 0);
        ASSERT_NE(slot, kMeshCacheNoSlot) << i;
        EXPECT_EQ(Status(slot), kMeshSlotNotFound);
        slots.push_back(slot);
    }
    EXPECT_EQ(MeshCacheFetch(0x10011, 0xFFFF0000, 0), kMeshCacheNoSlot);
    EXPECT_EQ(MeshCacheEvictOne(), 0);

    // Releasing one slot makes room for exactly one fetch.
    MeshCacheRelease(slots[100], false);
    int slot = MeshCacheFetch(0x10011, 0xFFFF0000, 0);
    EXPECT_EQ(slot, slots[100]);
    EXPECT_EQ(MeshCacheFetch(0x10011, 0xFFFE0000, 0), kMeshCacheNoSlot);

    // A CD image source now: the mesh gets the last free slot only when one is released, but its
    // root index block has none: the mesh fails.
    MeshCacheRelease(slots[7], true);
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    slot = MeshCacheFetch(srcfix::kM5.kind, srcfix::kM5.code, 0);
    ASSERT_NE(slot, kMeshCacheNoSlot);
    EXPECT_EQ(Status(slot), kMeshSlotFailed);

    // The sentinel releases every lock at once.
    MeshCacheRelease(kMeshCacheNoSlot, false);
    EXPECT_EQ(MeshCacheEvictOne(), 1);
    MeshCacheRelease(FetchLoaded(srcfix::kM5), false);
}

TEST_F(MeshCacheTest, ReleaseOfWhatIsNotAUsedSlotChangesNothing) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    int slot = FetchLoaded(srcfix::kM5);
    const int used = MeshCacheUsedCount();
    MeshCacheRelease(-1, true);
    MeshCacheRelease(513, true);
    MeshCacheRelease(100000, true);
    // A free slot released with the free flag stays free and the lists stay whole.
    int freeSlot = slot == 0 ? 1 : 0;
    MeshCacheSlot s;
    MeshCacheGetSlot(freeSlot, &s);
    if (s.kind == 0) MeshCacheRelease(freeSlot, true);
    EXPECT_EQ(MeshCacheUsedCount(), used);
    MeshCacheSlot copy;
    EXPECT_EQ(MeshCacheGetSlot(512, &copy), 0);
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(1);
    EXPECT_EQ(MeshCacheLock(512, &data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(MeshCacheUnlock(-3), 0);
    EXPECT_EQ(Status(slot), kMeshSlotLoaded);
    EXPECT_EQ(MeshCacheGetSlot(slot, &copy), 1);
    EXPECT_EQ(copy.locked, 1);
}

TEST_F(MeshCacheTest, SwitchingSourcesReadsAgain) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    int first = FetchLoaded(srcfix::kM11a);
    MeshCacheRelease(first, false);
    // The same path and mode again changes nothing.
    const MeshVolumeId volume = DataCurrentVolumeId();
    EXPECT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    EXPECT_EQ(DataCurrentVolumeId(), volume);
    EXPECT_EQ(Status(first), kMeshSlotLoaded);

    // A data directory that holds the same mesh as a block file.
    std::string dir = machine_.hd() + "/DIR";
    const Mesh& m = srcfix::kM11a;
    datakit::writeFile(dir + "/00010011/12005600/12305670.STD",
                       srcfix::BlockFile(datakit::lzwEncode(volfix::Payload(m.tag, m.length))));
    ASSERT_EQ(DataSetSource(dir, kDataSourceDirectory), 1);
    EXPECT_EQ(DataVolumeCount(), 0u);
    EXPECT_EQ(Status(first), kMeshSlotStale);
    int second = FetchLoaded(m);
    EXPECT_NE(second, first);
    MeshCacheRelease(second, false);

    // Back to the image: read again into yet another slot.
    std::uint64_t loads = MeshCacheLoadCount();
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    int third = FetchLoaded(m);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_GT(MeshCacheLoadCount(), loads);

    // No source: nothing is fetched, nothing stays open.
    DataReleaseSource();
    EXPECT_EQ(DataVolumeCount(), 0u);
    EXPECT_EQ(MeshCacheFetch(m.kind, m.code, 0), kMeshCacheNoSlot);
}

TEST_F(MeshCacheTest, DataDirectoryBlockFiles) {
    std::string dir = machine_.hd() + "/DIR";
    const volfix::Bytes level5 = volfix::Payload(0x5555, 3000);
    // Level 5: compressed with dictionary codes; a quarter mesh: stored raw, named with its
    // sub-mesh number; level 1 as a literal-only stream.
    datakit::writeFile(dir + "/00010021/12305670/12345678.STD",
                       srcfix::BlockFile(datakit::lzwEncode(level5)));
    datakit::writeFile(dir + "/00010113/12F0F010/12F1F01207.STD",
                       srcfix::BlockFile(volfix::Payload(0x113, 700)));
    datakit::writeFile(dir + "/00010004/00000000/00000300.STD",
                       srcfix::BlockFile(datakit::lzwEncode(volfix::Payload(4, 40), true)));
    // A file of only its header, and one whose stream starts with a dictionary code.
    datakit::writeFile(dir + "/00010003/00000000/00000040.STD", srcfix::BlockFile({}));
    datakit::writeFile(dir + "/00010005/00000000/00000400.STD",
                       srcfix::BlockFile({4, 0, 0, 0, 0x80, 0, 0, 0}));
    ASSERT_EQ(DataSetSource(dir, kDataSourceDirectory), 1);

    FetchLoaded({0x10021, 0x12345678, 0x5555, 3000, 0});
    FetchLoaded({0x10113, 0x12F1F012, 0x113, 700, 0}, 7);
    FetchLoaded({0x10004, 0x00000300, 4, 40, 0});

    struct Case {
        std::uint32_t kind, code;
        std::int32_t sub;
        int status;
    } const cases[] = {
        {0x10113, 0x12F1F012, 8, kMeshSlotNotFound},  // another sub-mesh
        {0x10021, 0x12345679, 0, kMeshSlotNotFound},
        {0x10003, 0x00000040, 0, kMeshSlotNotFound},  // header only
        {0x10005, 0x00000400, 0, kMeshSlotFailed},    // invalid stream
        {0x10000, 0x00000000, 0, kMeshSlotNotFound},  // no block files for index kinds
    };
    for (const Case& c : cases) {
        int slot = MeshCacheFetch(c.kind, c.code, c.sub);
        ASSERT_NE(slot, kMeshCacheNoSlot);
        EXPECT_EQ(Status(slot), c.status) << std::hex << c.kind << " " << c.code;
    }
}

TEST_F(MeshCacheTest, DataDirectoryPathTooLong) {
    // The data path is as long as a path may be: no block file name fits behind it.
    std::string dir = machine_.hd() + "/";
    dir += std::string(geodata::kDataPathMax - dir.size(), 'D');
    ASSERT_EQ(dir.size(), geodata::kDataPathMax);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(DataSetSource(dir, kDataSourceDirectory), 1);
    int slot = MeshCacheFetch(0x10011, 0, 0);
    EXPECT_EQ(Status(slot), kMeshSlotNotFound);
}

using fifowatch::NotBlockedBy;

TEST_F(MeshCacheTest, OutsideFilesThatAreNoFilesOrTooLarge) {
    // A FIFO as the volume list of a CD image: no source, at once.
    std::string image = machine_.hd() + "/FIFOIMG";
    std::filesystem::create_directories(image);
    ASSERT_EQ(::mkfifo((image + "/MAPDATA.INF").c_str(), 0600), 0);
    EXPECT_EQ(NotBlockedBy(image + "/MAPDATA.INF",
                           [&] { return DataSetSource(image, kDataSourceImage); }),
              0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);

    // Block files of a data directory: a FIFO and a folder are no files; a file larger than the
    // whole mesh cache budget (a sparse 1 TiB one, and one a byte over) fails without taking
    // memory or evicting anything.
    std::string dir = machine_.hd() + "/DIR";
    const std::string fifo = dir + "/00010021/12305670/12345678.STD";
    std::filesystem::create_directories(dir + "/00010021/12305670/12345679.STD");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir + "/00010113/12F0F010/12F1F01207.STD";
    datakit::writeFile(huge, srcfix::BlockFile(volfix::Payload(1, 64)));
    ASSERT_EQ(::truncate(huge.c_str(), std::int64_t{1} << 40), 0);
    const std::string over = dir + "/00010113/12F0F010/12F1F01208.STD";
    datakit::writeFile(over, srcfix::BlockFile(volfix::Bytes(kMeshCacheBudget + 1, 7)));
    datakit::writeFile(dir + "/00010004/00000000/00000300.STD",
                       srcfix::BlockFile(datakit::lzwEncode(volfix::Payload(4, 40), true)));
    ASSERT_EQ(DataSetSource(dir, kDataSourceDirectory), 1);
    const int kept = FetchLoaded({0x10004, 0x00000300, 4, 40, 0});
    MeshCacheRelease(kept, false);
    const std::int32_t left = MeshCacheBudgetLeft();
    struct Case {
        std::uint32_t kind, code;
        std::int32_t sub;
    } const cases[] = {
        {0x10021, 0x12345678, 0},  // the FIFO
        {0x10021, 0x12345679, 0},  // the folder
        {0x10113, 0x12F1F012, 7},  // 1 TiB
        {0x10113, 0x12F1F012, 8},  // one byte more than the budget holds
    };
    for (const Case& c : cases) {
        const int slot = NotBlockedBy(fifo, [&] { return MeshCacheFetch(c.kind, c.code, c.sub); });
        ASSERT_NE(slot, kMeshCacheNoSlot);
        EXPECT_NE(Status(slot), kMeshSlotLoaded) << std::hex << c.code << " " << c.sub;
        MeshCacheRelease(slot, true);
    }
    EXPECT_EQ(MeshCacheBudgetLeft(), left);
    const std::uint64_t loads = MeshCacheLoadCount();
    MeshCacheRelease(FetchLoaded({0x10004, 0x00000300, 4, 40, 0}), false);
    EXPECT_EQ(MeshCacheLoadCount(), loads);  // never evicted
}

int g_serverCalls = 0;
void TestServerLoader(int slot) {
    ++g_serverCalls;
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    volfix::Bytes data = volfix::Payload(s->code, 64);
    MemPoolBlock* b = MeshCacheAllocData(data.size());
    std::memcpy(MemPoolLock(b), data.data(), data.size());
    MemPoolUnlock(b);
    s->block = b;
    s->length = 64;
    s->status = kMeshSlotLoaded;
}

TEST_F(MeshCacheTest, ServerSource) {
    g_serverCalls = 0;
    DataApplyServerUsed(1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceServer);
    // Without the server client's loader every mesh is missing.
    int slot = MeshCacheFetch(0x10011, 0x1234, 0);
    EXPECT_EQ(Status(slot), kMeshSlotNotFound);
    MeshCacheRelease(slot, false);

    DataSetServerLoader(TestServerLoader);
    slot = FetchLoaded({0x10011, 0x4321, 0x4321, 64, 0});
    MeshCacheRelease(slot, false);
    EXPECT_EQ(FetchLoaded({0x10011, 0x4321, 0x4321, 64, 0}), slot);
    EXPECT_EQ(g_serverCalls, 1);

    DataApplyServerUsed(0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    EXPECT_EQ(Status(slot), kMeshSlotStale);
    EXPECT_EQ(MeshCacheFetch(0x10011, 0x4321, 0), kMeshCacheNoSlot);
    DataSetServerLoader(nullptr);
}

TEST_F(MeshCacheTest, FreeReturnsTheBudgetAndClosesTheVolumes) {
    ASSERT_EQ(DataSetSource(data_, kDataSourceImage), 1);
    FetchLoaded(srcfix::kM21);
    FetchLoaded(srcfix::kM5);
    EXPECT_LT(MeshCacheBudgetLeft(), kMeshCacheBudget);
    MeshCacheFree();
    EXPECT_EQ(MeshCacheBudgetLeft(), kMeshCacheBudget);
    EXPECT_EQ(MeshCacheUsedCount(), 0);
    EXPECT_EQ(DataVolumeCount(), 0u);
}

}  // namespace
