// The route data store: opening a data set, locating and reading blocks, the block cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../../../platform/tests/fifo_watch.h"
#include "../route_store_fixture.h"
#include "geodata/volume.h"
#include "store/block_cache.h"

namespace {

using routefix::Bytes;
using routefix::Pattern;
using routefix::Prefix;
using routefix::TempDir;

namespace fs = std::filesystem;

struct Expected {
    std::uint32_t kind;
    std::uint32_t key;
    Bytes data;
};

// The bytes a slot holds.
Bytes SlotBytes(std::uint16_t slot) {
    rte::RteCacheSlot r;
    EXPECT_EQ(rte::RteCacheGetSlot(slot, &r), 0);
    void* data = nullptr;
    EXPECT_EQ(rte::RteCacheGetData(slot, &data), 0);
    if (data == nullptr) return {};
    return Prefix(static_cast<const std::uint8_t*>(data), r.size);
}

std::int8_t SlotState(std::uint16_t slot) {
    rte::RteCacheSlot r;
    if (rte::RteCacheGetSlot(slot, &r) != 0) return 99;
    return r.state;
}

// The state a load of the block ends in; the slot is let go of again.
std::int8_t LoadState(std::uint32_t kind, std::uint32_t key) {
    const std::uint16_t slot = rte::RteCacheLoad(1, kind, key, 0, 0);
    const std::int8_t state = SlotState(slot);
    rte::RteCacheRelease(1, slot, 1);
    return state;
}

// Loads a block as user 1 and checks that its data starts with `expected`.
void ExpectBlock(std::uint32_t kind, std::uint32_t key, const Bytes& expected) {
    SCOPED_TRACE(testing::Message() << std::hex << "kind 0x" << kind << " key 0x" << key);
    std::uint16_t slot = 0;
    void* data = nullptr;
    ASSERT_EQ(rte::RteOpenBlock(kind, key, &slot, &data), 0);
    rte::RteCacheSlot r;
    ASSERT_EQ(rte::RteCacheGetSlot(slot, &r), 0);
    ASSERT_GE(r.size, expected.size());
    EXPECT_EQ(Prefix(static_cast<const std::uint8_t*>(data), expected.size()), expected);
    EXPECT_EQ(r.users, 2u);
    rte::RteCacheRelease(rte::kUserCaller, slot, 0);
}

datakit::VolumeBlock MapBlock(std::uint32_t kind, std::uint32_t code, const Bytes& data) {
    datakit::VolumeBlock b;
    b.kind = kind;
    b.code = code;
    b.data = data;
    return b;
}

datakit::RouteBlock RouteBlock(std::uint32_t kind, std::uint32_t key, const Bytes& data) {
    datakit::RouteBlock b;
    b.kind = kind;
    b.key = key;
    b.data = data;
    return b;
}

datakit::NetworkBlock Network(std::uint16_t kind, std::uint16_t parcel, std::size_t links) {
    datakit::NetworkBlock n;
    n.kind = kind;
    n.parcel = parcel;
    for (std::size_t i = 0; i < links; ++i) {
        datakit::RouteLink l;
        l.cost = static_cast<std::uint16_t>(10 + i);
        l.length = static_cast<std::uint16_t>(100 + i);
        n.links.push_back(l);
    }
    return n;
}

// A data set in volumes with a block of every row of the locating table.
struct VolumeSetFixture {
    TempDir dir;
    datakit::RouteDataSetLayout layout;
    std::vector<Expected> expected;

    explicit VolumeSetFixture(int routeDataNo = 5, std::uint32_t version = 20700) {
        datakit::RouteDataSet set;
        set.form = datakit::RouteDataForm::Volumes;
        set.routeDataNo = routeDataNo;
        set.routeVersion = version;
        set.groupStarts = std::vector<std::uint16_t>{0x0010, 0x0100};

        datakit::Volume map;
        map.fileName = "QMSTD1.DAT";
        auto addMap = [&](std::uint32_t kind, std::uint32_t code, std::uint8_t seed) {
            const Bytes data = Pattern(40, seed);
            map.blocks.push_back(MapBlock(kind, code, data));
            expected.push_back({kind, code, data});
        };
        addMap(0x10005, 0x00200030, 1);   // bits 4-7 = 0: the root index
        addMap(0x10011, 0x5E4145E3, 2);   // bits 4-7 = 1: (0x10002, key & 0xFF80FF80)
        addMap(0x10021, 0x5E4245E5, 3);   // bits 4-7 = 2: (0x10014, key & 0xFFF0FFF0)
        set.mapVolumes.push_back(map);

        auto addRoute = [&](std::uint32_t kind, std::uint32_t key, std::uint8_t seed) {
            const Bytes data = Pattern(60, seed);
            set.blocks.push_back(RouteBlock(kind, key, data));
            expected.push_back({kind, key, data});
        };
        std::uint8_t seed = 20;
        for (std::uint32_t kind : {0x32104u, 0x32108u, 0x32110u, 0x33010u, 0x33103u, 0x33107u,
                                   0x33108u, 0x33117u, 0x41101u, 0x41111u})
            addRoute(kind, 0x00420017, seed++);
        addRoute(0x33211, 0x5E4145E3, seed++);  // listed in (0x33108, key & 0xFF80FF80)
        addRoute(0x32204, 0x00050000, seed++);  // mesh group kinds: key below every start
        addRoute(0x32208, 0x00100000, seed++);  // the first start
        addRoute(0x41221, 0x01230000, seed++);  // the second start
        // Network blocks of the base level (group index kind 0x33206) and of the middle level.
        set.networks = {Network(0x3206, 0x0005, 2), Network(0x3206, 0x0100, 3),
                        Network(0x3206, 0x3FFF, 1), Network(0x3104, 0x0011, 2)};

        auto addToll = [&](std::uint32_t kind, std::uint32_t key, std::uint8_t seed2) {
            const Bytes data = Pattern(30, seed2);
            set.tollBodies[2].push_back(RouteBlock(kind, key, data));
            expected.push_back({kind, key, data});
        };
        addToll(0x51101, 0x00000001, 70);
        addToll(0x51291, 0x00070008, 71);  // listed in (0x51102, 1)
        addToll(0x51293, 0x00090001, 72);  // listed in (0x51104, 1)
        addToll(0x51221, 0x02000000, 73);  // toll mesh group kind
        set.tollBodies[5].push_back(RouteBlock(0x51101, 0x00000001, Pattern(30, 90)));

        layout = datakit::writeRouteDataSet(set, dir.path());

        for (const datakit::NetworkBlock& n : set.networks) {
            const Bytes data = datakit::buildNetworkBlock(n);
            expected.push_back({0x30000u | n.kind, static_cast<std::uint32_t>(n.parcel) << 16, data});
        }
    }

    // The bytes of a placed block as the volume file holds them.
    Bytes Placed(std::size_t volume, std::uint32_t kind, std::uint32_t code) const {
        const datakit::VolumeLayout& v = layout.files.volumes.at(volume);
        const datakit::PlacedBlock* p = v.find(kind, code);
        if (p == nullptr) return {};
        const Bytes file = datakit::readFile(v.path);
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(p->fileOffset()),
                     file.begin() + static_cast<std::ptrdiff_t>(p->fileOffset() + p->length));
    }
};

bool IsMapOrRoute(std::uint32_t kind) { return (kind >> 16) != 5; }

TEST(RouteStore, LocatesABlockOfEveryKindRow) {
    VolumeSetFixture f;
    rte::RteOpenDataSet(f.dir.path().c_str(), 5);
    const rte::RteDataSetInfo info = rte::RteDataSetState();
    EXPECT_EQ(info.mapVolumes, 1u);
    EXPECT_TRUE(info.routeVolume);
    EXPECT_FALSE(info.routeIsMapVolume);
    EXPECT_EQ(info.routeVersion, 20700);
    EXPECT_EQ(info.bodies, (1u << 2) | (1u << 5));
    EXPECT_EQ(info.budget, rte::kCacheBudgetBytes);

    for (const Expected& e : f.expected)
        if (IsMapOrRoute(e.kind)) ExpectBlock(e.kind, e.key, e.data);

    // Toll blocks only from the selected body's file.
    std::uint16_t slot = 0;
    void* data = nullptr;
    EXPECT_EQ(rte::RteOpenBlock(0x51101, 1, &slot, &data), -1);
    EXPECT_EQ(slot, rte::kCacheNoSlot);
    EXPECT_EQ(LoadState(0x51101, 1), rte::kCacheNotFound);
    std::string bodyDir;
    ASSERT_EQ(rte::RteSelectBody(2, &bodyDir), 0);
    EXPECT_EQ(bodyDir, f.dir.path() + "\\BODY02");
    for (const Expected& e : f.expected)
        if (!IsMapOrRoute(e.kind)) ExpectBlock(e.kind, e.key, e.data);

    // Another body's block of the same kind and key is another block.
    ASSERT_EQ(rte::RteSelectBody(5, nullptr), 0);
    ASSERT_EQ(rte::RteOpenBlock(0x51101, 1, &slot, &data), 0);
    EXPECT_EQ(Prefix(static_cast<const std::uint8_t*>(data), 30), Pattern(30, 90));
    rte::RteCacheSlot r;
    rte::RteCacheGetSlot(slot, &r);
    EXPECT_EQ(r.key3, 1u << 5);

    // Kinds that nothing locates.
    for (std::uint32_t kind : {0x10031u, 0x33999u, 0x20000u, 0x60001u, 0x01033103u}) {
        EXPECT_EQ(rte::RteOpenBlock(kind, 0x00420017, &slot, &data), -1);
        EXPECT_EQ(LoadState(kind, 0x00420017), rte::kCacheNotFound);
    }
    // Nothing that failed stays in the cache.
    EXPECT_EQ(rte::RteCacheEvictClass(1), -1);
    rte::RteCloseDataSet();
}

TEST(RouteStore, TopLevelKindsComeFromTheDirectorySector) {
    VolumeSetFixture f;
    rte::RteOpenDataSet(f.dir.path().c_str(), 5);
    const std::size_t route = *f.layout.routeVolume;
    for (const auto& [volume, kind] : {std::pair<std::size_t, std::uint32_t>{0, 0x10000},
                                       {route, 0x30000}, {route, 0x40000}}) {
        SCOPED_TRACE(kind);
        const Bytes placed = f.Placed(volume, kind, 0);
        ASSERT_FALSE(placed.empty());
        ASSERT_EQ(placed.size() % 2048, 0u);
        std::uint16_t slot = 0;
        void* data = nullptr;
        ASSERT_EQ(rte::RteOpenBlock(kind, 0, &slot, &data), 0);
        EXPECT_EQ(SlotBytes(slot), placed);
    }
    rte::RteCloseDataSet();
}

TEST(RouteStore, MeshGroupTableLookup) {
    datakit::ByteWriter w;
    w.zeros(16).u16le(12);           // word 8: the table at word 12
    w.zeros(6);                       // words 9..11
    w.u16le(3).u16le(0x0010).u16le(0x0100).u16le(0x2000);
    const Bytes table = w.take();
    struct Case {
        std::uint32_t key;
        std::uint16_t group;
    };
    for (const Case& c : {Case{0x00000000, 0}, Case{0x000FFFFF, 0}, Case{0x00100000, 0x10},
                          Case{0x00FF1234, 0x10}, Case{0x01000000, 0x100},
                          Case{0x1FFF0000, 0x100}, Case{0x20000000, 0x2000},
                          Case{0xFFFFFFFF, 0x2000}}) {
        std::uint16_t g = 0xEEEE;
        ASSERT_TRUE(rte::RteMeshGroupOf(table.data(), table.size(), c.key, &g));
        EXPECT_EQ(g, c.group) << std::hex << c.key;
    }
    // A table that does not lie inside its block.
    std::uint16_t g = 0;
    EXPECT_FALSE(rte::RteMeshGroupOf(table.data(), table.size() - 1, 0x01000000, &g));
    Bytes far = table;
    far[16] = 0xFF;
    EXPECT_FALSE(rte::RteMeshGroupOf(far.data(), far.size(), 0, &g));
    Bytes many = table;
    many[24] = 4;
    EXPECT_FALSE(rte::RteMeshGroupOf(many.data(), many.size(), 0, &g));
    EXPECT_FALSE(rte::RteMeshGroupOf(table.data(), 10, 0, &g));
    // An empty table puts every key into group 0.
    Bytes empty = table;
    empty[24] = 0;
    ASSERT_TRUE(rte::RteMeshGroupOf(empty.data(), empty.size(), 0x30000000, &g));
    EXPECT_EQ(g, 0);
}

TEST(RouteStore, DamagedGroupTableLocatesNoMeshGroupBlock) {
    VolumeSetFixture f;
    // Point the group table's word 8 past its block.
    const std::size_t route = *f.layout.routeVolume;
    const datakit::VolumeLayout& v = f.layout.files.volumes.at(route);
    const datakit::PlacedBlock* p = v.find(0x3300A, 1);
    ASSERT_NE(p, nullptr);
    Bytes file = datakit::readFile(v.path);
    file[p->fileOffset() + 16] = 0xF0;
    file[p->fileOffset() + 17] = 0xFF;
    datakit::writeFile(v.path, file);

    rte::RteOpenDataSet(f.dir.path().c_str(), 5);
    std::uint16_t slot = 0;
    void* data = nullptr;
    EXPECT_EQ(rte::RteOpenBlock(0x33206, 0x01000000, &slot, &data), -1);
    EXPECT_EQ(LoadState(0x33206, 0x01000000), rte::kCacheNotFound);
    EXPECT_EQ(rte::RteOpenBlock(0x32104, 0x00420017, &slot, &data), 0);  // other kinds unharmed
    rte::RteCloseDataSet();
}

TEST(RouteStore, DamagedIndexEntryReadsAsNotFound) {
    VolumeSetFixture f;
    const std::size_t route = *f.layout.routeVolume;
    const datakit::VolumeLayout& v = f.layout.files.volumes.at(route);
    const datakit::PlacedBlock* root = v.find(0x30000, 0);
    ASSERT_NE(root, nullptr);
    Bytes file = datakit::readFile(v.path);
    // Every kind entry of the class's root index announces a record table far too long.
    for (const datakit::IndexEntryLayout& e : root->entries) {
        const std::size_t at = root->fileOffset() + e.entry + 6;
        file[at] = 0xFF;
        file[at + 1] = 0x7F;
    }
    datakit::writeFile(v.path, file);

    rte::RteOpenDataSet(f.dir.path().c_str(), 5);
    std::uint16_t slot = 0;
    void* data = nullptr;
    EXPECT_EQ(rte::RteOpenBlock(0x32104, 0x00420017, &slot, &data), -1);
    EXPECT_EQ(LoadState(0x32104, 0x00420017), rte::kCacheNotFound);
    ExpectBlock(0x10005, 0x00200030, Pattern(40, 1));  // the map volume is unharmed
    rte::RteCloseDataSet();
}

TEST(RouteStore, RouteDataNumberZeroReadsTheFirstMapVolume) {
    VolumeSetFixture f(0, 0);
    rte::RteOpenDataSet(f.dir.path().c_str(), 0);
    const rte::RteDataSetInfo info = rte::RteDataSetState();
    EXPECT_TRUE(info.routeVolume);
    EXPECT_TRUE(info.routeIsMapVolume);
    EXPECT_EQ(info.routeVersion, 0);
    for (const Expected& e : f.expected)
        if (IsMapOrRoute(e.kind)) ExpectBlock(e.kind, e.key, e.data);
    rte::RteCloseDataSet();

    // The same folder opened with a route data number whose file is missing has no route
    // volume: route blocks are not found, map blocks still are.
    rte::RteOpenDataSet(f.dir.path().c_str(), 7);
    EXPECT_FALSE(rte::RteDataSetState().routeVolume);
    std::uint16_t slot = 0;
    void* data = nullptr;
    EXPECT_EQ(rte::RteOpenBlock(0x32104, 0x00420017, &slot, &data), -1);
    ExpectBlock(0x10005, 0x00200030, Pattern(40, 1));
    rte::RteCloseDataSet();
}

TEST(RouteStore, RouteVersionIsTheNumberAtTheStartOfTheRouteFile) {
    VolumeSetFixture f(12, 31);
    // The route file of number 12 is "ROUTE01\OVRTE012.STD".
    rte::RteOpenDataSet((f.dir.path() + "\\").c_str(), 12);
    const rte::RteDataSetInfo info = rte::RteDataSetState();
    EXPECT_EQ(info.path, f.dir.path());  // one trailing separator dropped
    EXPECT_TRUE(info.routeVolume);
    EXPECT_EQ(info.routeVersion, 31);
    rte::RteCloseDataSet();
}

TEST(RouteStore, VolumesAreTriedInTurnFromTheCurrentOne) {
    TempDir dir;
    datakit::DataSet set;
    for (int v = 0; v < 3; ++v) {
        datakit::Volume vol;
        vol.fileName = "DISC" + std::to_string(v + 1) + "\\QMSTD.DAT";
        vol.blocks.push_back(MapBlock(0x10005, 0x00010001u + static_cast<std::uint32_t>(v),
                                      Pattern(20, static_cast<std::uint8_t>(v * 10))));
        set.volumes.push_back(vol);
    }
    datakit::writeDataSet(set, dir.path());
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    ASSERT_EQ(rte::RteDataSetState().mapVolumes, 3u);

    struct Step {
        std::uint32_t code;
        bool found;
        std::size_t currentAfter;
    };
    // A block of the third volume, then of the first (wrapping), then one of no volume, which
    // takes one whole round and leaves the current volume where it was.
    for (const Step& s : {Step{0x00010003, true, 2}, Step{0x00010001, true, 0},
                          Step{0x00010002, true, 1}, Step{0x00019999, false, 1},
                          Step{0x00010002, true, 1}}) {
        SCOPED_TRACE(s.code);
        std::uint16_t slot = 0;
        void* data = nullptr;
        EXPECT_EQ(rte::RteOpenBlock(0x10005, s.code, &slot, &data), s.found ? 0 : -1);
        EXPECT_EQ(rte::RteDataSetState().currentVolume, s.currentAfter);
        if (s.found)
            EXPECT_EQ(Prefix(static_cast<const std::uint8_t*>(data), 20),
                      Pattern(20, static_cast<std::uint8_t>((s.code & 0xF) * 10 - 10)));
        else
            EXPECT_EQ(slot, rte::kCacheNoSlot);
    }
    rte::RteCloseDataSet();
}

// A block read from a volume is stamped with the current volume and found again while that
// volume stays current, an index block as any other.
TEST(RouteStore, VolumeBlocksAreFoundAgain) {
    VolumeSetFixture f;
    rte::RteOpenDataSet(f.dir.path().c_str(), 5);
    std::uint16_t first = 0, second = 0;
    void* data = nullptr;
    ASSERT_EQ(rte::RteOpenBlock(0x32104, 0x00420017, &first, &data), 0);
    const std::uint16_t root = rte::RteCacheFind(0x30000, 0, 0, 0);
    ASSERT_NE(root, rte::kCacheNoSlot);
    rte::RteCacheSlot r;
    rte::RteCacheGetSlot(root, &r);
    EXPECT_EQ(r.volumeTag, 0);
    EXPECT_EQ(r.users, 0u);  // released after the lookup
    rte::RteCacheGetSlot(first, &r);
    EXPECT_EQ(r.volumeTag, 0);
    const void* firstData = data;

    ASSERT_EQ(rte::RteOpenBlock(0x32104, 0x00420017, &second, &data), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(data, firstData);
    EXPECT_EQ(rte::RteCacheFind(0x30000, 0, 0, 0), root);
    EXPECT_EQ(rte::RteCacheFind(0x32104, 0x00420017, 0, 0), first);
    rte::RteCloseDataSet();
}

// ---- block files ----

TEST(RouteStore, WithoutListedVolumesEveryBlockComesFromBlockFiles) {
    TempDir dir;
    routefix::WriteEmptyVolumeList(dir.path());
    routefix::WriteStdFile(dir.path(), 0x32104, 0x0000C5A0, Pattern(300, 5), {1, 2, 3, 4, 5, 6});
    routefix::WriteStdFile(dir.path(), 0x41101, 0x00010000, Pattern(10, 9));
    // Map kinds: "<kind>\<directory key>\<key>.STD".
    const struct {
        std::uint32_t kind, key, dirKey;
    } maps[] = {{0x10003, 0x12345678, 0x12005600}, {0x10011, 0x12345678, 0x12005600},
                {0x10004, 0x12345678, 0x10005000}, {0x10005, 0x12345678, 0x10005000},
                {0x10013, 0x12345678, 0x12305670}, {0x10021, 0x12345678, 0x12305670}};
    for (const auto& m : maps) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "/%08X/%08X/%08X.STD", m.kind, m.dirKey, m.key);
        datakit::StdBlock b;
        b.kind = m.kind;
        b.data = Pattern(12, static_cast<std::uint8_t>(m.kind));
        datakit::writeFile(dir.path() + rel, datakit::buildStdFile(b));
    }

    rte::RteOpenDataSet(dir.path().c_str(), 3);
    const rte::RteDataSetInfo info = rte::RteDataSetState();
    EXPECT_EQ(info.mapVolumes, 0u);
    EXPECT_FALSE(info.routeVolume);
    EXPECT_EQ(info.bodies, 0u);  // no toll body files (see TollBodiesOfADataDirectoryAreRead)
    for (int body = 0; body < rte::kTollBodies; ++body)
        EXPECT_EQ(rte::RteSelectBody(body, nullptr), -1);
    EXPECT_EQ(rte::RteSelectBody(-1, nullptr), 0);

    std::uint16_t slot = 0;
    void* data = nullptr;
    ASSERT_EQ(rte::RteOpenBlock(0x32104, 0x0000C5A0, &slot, &data), 0);
    rte::RteCacheSlot r;
    rte::RteCacheGetSlot(slot, &r);
    EXPECT_EQ(r.size, 300u);
    EXPECT_EQ(r.volumeTag, rte::kTagBlockFiles);
    EXPECT_EQ(r.header, (std::array<std::uint32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(SlotBytes(slot), Pattern(300, 5));
    ExpectBlock(0x41101, 0x00010000, Pattern(10, 9));
    for (const auto& m : maps) ExpectBlock(m.kind, m.key, Pattern(12, static_cast<std::uint8_t>(m.kind)));

    // Kinds without block files: class 5, other map kinds, the group table's index kinds of
    // other classes.
    for (std::uint32_t kind : {0x51101u, 0x10002u, 0x10000u, 0x20001u})
        EXPECT_EQ(LoadState(kind, 1), rte::kCacheNotFound) << std::hex << kind;
    rte::RteCloseDataSet();
}

// The toll bodies of a data directory of block files are volumes as in the volumes form: they
// open, and the toll blocks of the selected body are read from its volume (the mesh group table
// from its block file).
TEST(RouteStore, TollBodiesOfADataDirectoryAreRead) {
    TempDir dir;
    datakit::RouteDataSet set;
    set.form = datakit::RouteDataForm::Directory;
    set.emptyVolumeList = true;
    set.routeDataNo = 3;
    set.groupStarts = std::vector<std::uint16_t>{0x0010, 0x0100};
    set.blocks.push_back(RouteBlock(0x32104, 0x0000C5A0, Pattern(50, 4)));
    std::vector<Expected> tolls;
    auto addToll = [&](std::uint32_t kind, std::uint32_t key, std::uint8_t seed) {
        set.tollBodies[2].push_back(RouteBlock(kind, key, Pattern(30, seed)));
        tolls.push_back({kind, key, Pattern(30, seed)});
    };
    addToll(0x51101, 0x00000001, 70);
    addToll(0x51291, 0x00070008, 71);
    addToll(0x51293, 0x00090001, 72);
    addToll(0x51221, 0x02000000, 73);
    set.tollBodies[5].push_back(RouteBlock(0x51101, 0x00000001, Pattern(30, 90)));
    datakit::writeRouteDataSet(set, dir.path());

    rte::RteOpenDataSet(dir.path().c_str(), 3);
    const rte::RteDataSetInfo info = rte::RteDataSetState();
    EXPECT_EQ(info.mapVolumes, 0u);
    EXPECT_EQ(info.bodies, (1u << 2) | (1u << 5));
    EXPECT_EQ(rte::RteSelectBody(0, nullptr), -1);
    std::string bodyDirectory;
    ASSERT_EQ(rte::RteSelectBody(2, &bodyDirectory), 0);
    EXPECT_EQ(bodyDirectory, dir.path() + "\\BODY02");
    for (const Expected& e : tolls) ExpectBlock(e.kind, e.key, e.data);
    ExpectBlock(0x32104, 0x0000C5A0, Pattern(50, 4));
    // Another body's blocks are its own.
    ASSERT_EQ(rte::RteSelectBody(5, nullptr), 0);
    ExpectBlock(0x51101, 0x00000001, Pattern(30, 90));
    EXPECT_EQ(LoadState(0x51291, 0x00070008), rte::kCacheNotFound);
    rte::RteCloseDataSet();
}

TEST(RouteStore, FifosHugeListsAndFoldersAreNoFiles) {
    TempDir dir;
    // A FIFO as the volume list: no volumes, at once.
    ASSERT_EQ(::mkfifo((dir / "MAPDATA.INF").c_str(), 0600), 0);
    fifowatch::NotBlockedBy(dir / "MAPDATA.INF", [&] {
        rte::RteOpenDataSet(dir.path().c_str(), 3);
        return 0;
    });
    EXPECT_EQ(rte::RteDataSetState().mapVolumes, 0u);
    rte::RteCloseDataSet();

    // A sparse volume list of 1 TiB: refused, nothing thrown.
    ::unlink((dir / "MAPDATA.INF").c_str());
    routefix::WriteEmptyVolumeList(dir.path());
    ASSERT_EQ(::truncate((dir / "MAPDATA.INF").c_str(), std::int64_t{1} << 40), 0);
    EXPECT_NO_THROW(rte::RteOpenDataSet(dir.path().c_str(), 3));
    EXPECT_EQ(rte::RteDataSetState().mapVolumes, 0u);
    rte::RteCloseDataSet();

    // A FIFO and a folder named like block files: not found.
    ::unlink((dir / "MAPDATA.INF").c_str());
    routefix::WriteEmptyVolumeList(dir.path());
    const std::string fifo = routefix::StdFileOf(dir.path(), 0x32104, 1);
    std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(routefix::StdFileOf(dir.path(), 0x32104, 2));
    rte::RteOpenDataSet(dir.path().c_str(), 3);
    EXPECT_EQ(fifowatch::NotBlockedBy(fifo, [] { return LoadState(0x32104, 1); }), rte::kCacheNotFound);
    EXPECT_EQ(LoadState(0x32104, 2), rte::kCacheNotFound);
    rte::RteCloseDataSet();
}

TEST(RouteStore, BlockFilesOfTwentyFourBytesOrDamagedData) {
    TempDir dir;
    routefix::WriteEmptyVolumeList(dir.path());
    const std::string headerOnly = routefix::StdFileOf(dir.path(), 0x32104, 1);
    datakit::writeFile(headerOnly, Bytes(24, 0));
    const std::string shortFile = routefix::StdFileOf(dir.path(), 0x32104, 2);
    datakit::writeFile(shortFile, Bytes(10, 0));
    // A header and the size word of an LzwBlock that announces 100 bytes but holds no code.
    Bytes cut(24, 0);
    for (std::uint8_t b : {100, 0, 0, 0}) cut.push_back(b);
    datakit::writeFile(routefix::StdFileOf(dir.path(), 0x32104, 3), cut);
    // An LzwBlock that announces more than the whole budget.
    Bytes huge(24, 0);
    for (std::uint8_t b : {0x00, 0x00, 0x50, 0x00}) huge.push_back(b);  // 5,242,880 bytes
    huge.resize(huge.size() + 16, 0);
    datakit::writeFile(routefix::StdFileOf(dir.path(), 0x32104, 4), huge);
    // A block of no bytes at all is a block.
    routefix::WriteStdFile(dir.path(), 0x32104, 5, Bytes{});

    rte::RteOpenDataSet(dir.path().c_str(), 0);
    struct Case {
        std::uint32_t key;
        std::int8_t state;
    };
    for (const Case& c : {Case{1, rte::kCacheNotFound}, Case{2, rte::kCacheNotFound},
                          Case{3, rte::kCacheReadFailed}, Case{4, rte::kCacheReadFailed},
                          Case{5, rte::kCacheLoaded}, Case{6, rte::kCacheNotFound}}) {
        SCOPED_TRACE(c.key);
        const std::uint16_t slot = rte::RteCacheLoad(1, 0x32104, c.key, 0, 0);
        ASSERT_LT(slot, rte::kCacheSlots);
        EXPECT_EQ(SlotState(slot), c.state);
    }
    EXPECT_EQ(rte::RteDataSetState().budget, rte::kCacheBudgetBytes - 16);  // the empty block
    rte::RteCloseDataSet();
}

TEST(RouteStore, StdFileNamesAreUpperCaseHexadecimal) {
    TempDir dir;
    datakit::writeFile(dir / "00030000/00032104/0000C5A0.STD", std::string_view("abc"));
    plat::File f = rte::StdFileOpenIn(dir.path(), 0x30000, 0x32104, 0xC5A0);
    ASSERT_TRUE(f.IsOpen());
    char buf[8] = {};
    EXPECT_EQ(rte::StdFileRead(f, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(rte::StdFileRead(f, buf, sizeof buf), 0);
    EXPECT_FALSE(rte::StdFileOpenIn(dir.path(), 0x30000, 0x32104, 0xC5A1).IsOpen());

    rte::RteOpenDataSet(dir.path().c_str(), 0);  // no volume list at all
    EXPECT_TRUE(rte::StdFileOpen(0x30000, 0x32104, 0xC5A0).IsOpen());
    rte::RteCloseDataSet();
}

// ---- the cache ----

// A data directory with `count` block files of kind 0x32104, keys 1..count, each `size`
// bytes.
void WriteBlocks(const TempDir& dir, int count, std::size_t size) {
    routefix::WriteEmptyVolumeList(dir.path());
    for (int k = 1; k <= count; ++k)
        routefix::WriteStdFile(dir.path(), 0x32104, static_cast<std::uint32_t>(k),
                               Pattern(size, static_cast<std::uint8_t>(k)));
}

TEST(RouteStore, LoadingALoadedBlockAddsTheUserWithoutReading) {
    TempDir dir;
    WriteBlocks(dir, 2, 100);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    const std::uint16_t a = rte::RteCacheLoad(0, 0x32104, 1, 0, 0);
    const std::uint16_t b = rte::RteCacheLoad(2, 0x32104, 2, 0, 0);  // user 2 holds nothing
    ASSERT_EQ(SlotState(a), rte::kCacheLoaded);
    ASSERT_EQ(SlotState(b), rte::kCacheLoaded);
    fs::remove(routefix::StdFileOf(dir.path(), 0x32104, 1));

    EXPECT_EQ(rte::RteCacheLoad(1, 0x32104, 1, 0, 0), a);
    rte::RteCacheSlot r;
    rte::RteCacheGetSlot(a, &r);
    EXPECT_EQ(r.users, 3u);
    rte::RteCacheGetSlot(b, &r);
    EXPECT_EQ(r.users, 0u);
    EXPECT_EQ(SlotBytes(a), Pattern(100, 1));

    // a is now the most recently used: once nobody holds either, b goes first.
    rte::RteCacheRelease(rte::kCacheNoSlot, rte::kCacheNoSlot, 0);  // user 512: no bit
    rte::RteCacheGetSlot(a, &r);
    EXPECT_EQ(r.users, 3u);
    rte::RteCacheRelease(0, rte::kCacheNoSlot, 0);
    rte::RteCacheRelease(1, rte::kCacheNoSlot, 0);
    rte::RteCacheGetSlot(a, &r);
    EXPECT_EQ(r.users, 0u);
    EXPECT_EQ(rte::RteCacheEvictClass(0), 0);
    EXPECT_EQ(SlotState(b), rte::kCacheFree);
    EXPECT_EQ(SlotState(a), rte::kCacheLoaded);
    EXPECT_EQ(rte::RteCacheEvictClass(1), -1);  // no block of another reader number
    EXPECT_EQ(rte::RteCacheEvictClass(0), 0);
    EXPECT_EQ(rte::RteCacheEvictClass(0), -1);
    EXPECT_EQ(rte::RteDataSetState().budget, rte::kCacheBudgetBytes);
    rte::RteCloseDataSet();
}

TEST(RouteStore, BudgetEvictsTheLeastRecentlyUsedUnheldBlock) {
    TempDir dir;
    // Five blocks of 1,000,000 bytes: four fit the 4 MB budget, the fifth does not.
    WriteBlocks(dir, 5, 1000000);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    std::uint16_t slots[6] = {};
    for (int k = 1; k <= 4; ++k) {
        slots[k] = rte::RteCacheLoad(1, 0x32104, static_cast<std::uint32_t>(k), 0, 0);
        ASSERT_EQ(SlotState(slots[k]), rte::kCacheLoaded);
    }
    EXPECT_EQ(rte::RteDataSetState().budget, rte::kCacheBudgetBytes - 4 * 1000016);

    // Every block held: the fifth cannot be paid for.
    slots[5] = rte::RteCacheLoad(1, 0x32104, 5, 0, 0);
    EXPECT_EQ(SlotState(slots[5]), rte::kCacheReadFailed);
    rte::RteCacheRelease(1, slots[5], 1);
    EXPECT_EQ(SlotState(slots[5]), rte::kCacheFree);

    // Nobody holds 1, 2 and 3; 1 is used again, so 2 is the least recently used.
    for (int k = 1; k <= 3; ++k) rte::RteCacheRelease(1, slots[k], 0);
    EXPECT_EQ(rte::RteCacheLoad(2, 0x32104, 1, 0, 0), slots[1]);
    const std::uint16_t fifth = rte::RteCacheLoad(1, 0x32104, 5, 0, 0);
    ASSERT_EQ(SlotState(fifth), rte::kCacheLoaded);
    EXPECT_EQ(SlotBytes(fifth), Pattern(1000000, 5));
    EXPECT_EQ(rte::RteCacheFind(0x32104, 2, 0, 0), rte::kCacheNoSlot);
    for (int k : {1, 3, 4}) EXPECT_NE(rte::RteCacheFind(0x32104, static_cast<std::uint32_t>(k), 0, 0), rte::kCacheNoSlot) << k;
    rte::RteCloseDataSet();
}

TEST(RouteStore, FullCacheAnswersNoSlot) {
    TempDir dir;
    WriteBlocks(dir, 1, 16);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    // 512 blocks that do not exist, each slot held by user 1: the free list is used in order.
    for (std::uint32_t k = 0; k < rte::kCacheSlots; ++k) {
        const std::uint16_t s = rte::RteCacheLoad(1, 0x32104, 1000 + k, 0, 0);
        ASSERT_EQ(s, k);
        ASSERT_EQ(SlotState(s), rte::kCacheNotFound);
    }
    EXPECT_EQ(rte::RteCacheLoad(1, 0x32104, 1, 0, 0), rte::kCacheNoSlot);
    EXPECT_EQ(rte::RteCacheAllocSlot(0, 0x32104, 1, 0, 0), rte::kCacheNoSlot);
    void* data = reinterpret_cast<void*>(1);
    std::uint16_t slot = 0;
    EXPECT_EQ(rte::RteOpenBlock(0x32104, 1, &slot, &data), -1);

    // One slot let go: the next load takes it over.
    rte::RteCacheRelease(1, 300, 0);
    const std::uint16_t s = rte::RteCacheLoad(1, 0x32104, 1, 0, 0);
    EXPECT_EQ(s, 300);
    EXPECT_EQ(SlotState(s), rte::kCacheLoaded);
    rte::RteCloseDataSet();
}

TEST(RouteStore, ReleaseEvictsWithFlagOneOnly) {
    TempDir dir;
    WriteBlocks(dir, 3, 64);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    const std::uint16_t a = rte::RteCacheLoad(1, 0x32104, 1, 0, 0);
    const std::uint16_t b = rte::RteCacheLoad(1, 0x32104, 2, 0, 0);
    const std::uint16_t c = rte::RteCacheLoad(0, 0x32104, 3, 0, 0);
    rte::RteCacheLoad(1, 0x32104, 3, 0, 0);
    rte::RteCacheRelease(1, a, 0);
    EXPECT_EQ(SlotState(a), rte::kCacheLoaded);
    rte::RteCacheRelease(1, b, 1);
    EXPECT_EQ(SlotState(b), rte::kCacheFree);
    rte::RteCacheRelease(1, c, 1);  // user 0 still holds it
    EXPECT_EQ(SlotState(c), rte::kCacheLoaded);
    rte::RteCacheRelease(0, rte::kCacheNoSlot, 1);  // every used slot: a and c go
    EXPECT_EQ(SlotState(a), rte::kCacheFree);
    EXPECT_EQ(SlotState(c), rte::kCacheFree);
    EXPECT_EQ(rte::RteDataSetState().budget, rte::kCacheBudgetBytes);

    // Slot numbers out of range.
    rte::RteCacheSlot r;
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(rte::RteCacheGetSlot(512, &r), -1);
    EXPECT_EQ(rte::RteCacheGetData(512, &data), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(rte::RteCacheEvict(512), -1);
    EXPECT_EQ(rte::RteCacheEvict(7), -1);  // not in use
    rte::RteCacheRelease(1, 600, 1);
    // A slot that did not load hands out no data.
    const std::uint16_t missing = rte::RteCacheLoad(1, 0x32104, 99, 0, 0);
    data = reinterpret_cast<void*>(1);
    EXPECT_EQ(rte::RteCacheGetData(missing, &data), 0);
    EXPECT_EQ(data, reinterpret_cast<void*>(1));
    rte::RteCloseDataSet();
}

TEST(RouteStore, ResetAndReopenFreeEveryBlock) {
    TempDir dir;
    WriteBlocks(dir, 3, 5000);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    for (std::uint32_t k = 1; k <= 3; ++k) rte::RteCacheLoad(1, 0x32104, k, 0, 0);
    rte::RteCacheReset();
    EXPECT_EQ(rte::RteDataSetState().budget, rte::kCacheBudgetBytes);
    EXPECT_EQ(rte::RteCacheFind(0x32104, 1, 0, 0), rte::kCacheNoSlot);
    // The free list is whole again, in order.
    EXPECT_EQ(rte::RteCacheLoad(1, 0x32104, 2, 0, 0), 0);
    // Opening again while blocks are held frees them (no leak, no stale slot).
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    EXPECT_EQ(rte::RteCacheFind(0x32104, 2, 0, 0), rte::kCacheNoSlot);
    EXPECT_EQ(rte::RteDataSetState().budget, rte::kCacheBudgetBytes);
    rte::RteCacheLoad(1, 0x32104, 3, 0, 0);
    rte::RteCloseDataSet();
    const rte::RteDataSetInfo info = rte::RteDataSetState();
    EXPECT_EQ(info.budget, 0);
    EXPECT_TRUE(info.path.empty());
    EXPECT_EQ(rte::RteCacheFind(0x32104, 3, 0, 0), rte::kCacheNoSlot);
}

TEST(RouteStore, BlockChargeNeverWraps) {
    MemPool budget = rte::kCacheBudgetBytes;
    struct Case {
        std::size_t length;
        bool ok;
        std::int32_t charge;
    };
    for (const Case& c : {Case{0, true, 16}, Case{1, true, 20}, Case{4, true, 20},
                          Case{5, true, 24}, Case{4194288, true, 4194304},
                          Case{4194289, false, 0}, Case{0xFFFFFFF0u, false, 0},
                          Case{0xFFFFFFFFu, false, 0}, Case{SIZE_MAX - 3, false, 0}}) {
        SCOPED_TRACE(c.length);
        MemPoolBlock* b = rte::RteBlockAlloc(&budget, c.length);
        EXPECT_EQ(b != nullptr, c.ok);
        EXPECT_EQ(budget, rte::kCacheBudgetBytes - c.charge);
        rte::RteBlockFree(b);
        EXPECT_EQ(budget, rte::kCacheBudgetBytes);
    }
}

TEST(RouteStore, ReadVolumeChecksTheFile) {
    TempDir dir;
    datakit::DataSet set;
    datakit::Volume vol;
    vol.fileName = "V.DAT";
    vol.blocks.push_back(MapBlock(0x10005, 0x00010001, Pattern(20, 3)));
    set.volumes.push_back(vol);
    const datakit::DataSetLayout layout = datakit::writeDataSet(set, dir.path());
    const auto v = geodata::Volume::open(layout.volumes[0].path);
    ASSERT_TRUE(v);
    const datakit::PlacedBlock* p = layout.volumes[0].find(0x10005, 0x00010001);
    ASSERT_NE(p, nullptr);
    std::uint8_t buf[20];
    EXPECT_EQ(rte::RteReadVolume(v.get(), buf, p->position, 20), 0);
    EXPECT_EQ(Prefix(buf, 20), Pattern(20, 3));
    EXPECT_EQ(rte::RteReadVolume(v.get(), buf, 100, 20), -1);  // before the first sector
    EXPECT_EQ(rte::RteReadVolume(v.get(), buf, 307200 + v->fileSize() - 10, 20), -1);
    EXPECT_EQ(rte::RteReadVolume(nullptr, buf, p->position, 20), -1);
}

}  // namespace
