// The network data slots: loading and unloading by kind and key, the header check, work slots,
// sizes, the load list and the mesh groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../route_store_fixture.h"
#include "platform/text.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

using routefix::Bytes;
using routefix::Pattern;
using routefix::TempDir;
using routefix::WithHeader;

constexpr std::uint32_t kEnd = 0xFFFFFFFF;

std::uint32_t Swap(std::uint32_t v) { return v << 16 | v >> 16; }

datakit::NetworkBlock Network(std::uint16_t kind, std::uint16_t parcel, std::size_t links) {
    datakit::NetworkBlock n;
    n.kind = kind;
    n.parcel = parcel;
    n.links.resize(links);
    return n;
}

datakit::RouteBlock Block(std::uint16_t kind, std::uint32_t meshKey, const Bytes& body) {
    datakit::RouteBlock b;
    b.kind = datakit::routeFullKind(kind);
    b.key = datakit::blockCacheKey(kind, meshKey);
    b.data = WithHeader(kind, meshKey, body);
    return b;
}

// A primary-mesh cell key: x word 0x1C80 (primary 57), y word 0x1A00 (primary 52).
constexpr std::uint32_t kAccessKey = 0x1C801A00;
constexpr std::uint32_t kCorridorKey = 0x1D001A80;
constexpr std::uint32_t kDetailKey = 0x1CA41A13;

// A data directory of block files with network blocks, a size index, access and corridor
// blocks, a detailed block, and one block filed under a key its header does not name.
struct SlotData {
    TempDir dir;

    SlotData() {
        datakit::RouteDataSet set;
        set.form = datakit::RouteDataForm::Directory;
        set.emptyVolumeList = true;
        set.networks = {Network(0x3206, 0x0123, 3), Network(0x3206, 0x0124, 2),
                        Network(0x3104, 0x0011, 2), Network(0x3105, 0x0002, 1)};
        datakit::SizeIndex sizes;
        sizes.accessIndex = {{kAccessKey & 0xFFFF, 6, 0}, {0x0080, 13, 0}};
        sizes.middle = {{0x0011, 5}, {0x0012, 8}};
        sizes.top = {{0x0002, 1}};
        sizes.corridor = {{kCorridorKey, 70}};
        set.sizeIndex = sizes;
        set.blocks = {Block(0x3103, kAccessKey, Pattern(20, 1)),
                      Block(0x3107, kCorridorKey, Pattern(20, 2)),
                      Block(0x2108, 0x0123, Pattern(8, 3)), Block(0x2110, 0x0123, Pattern(8, 4)),
                      Block(0x1101, 0, Pattern(8, 5))};
        // A block filed as parcel 0x0200 whose header names parcel 0x0201.
        datakit::RouteBlock wrong = Block(0x2104, 0x0201, Pattern(8, 6));
        wrong.key = datakit::blockCacheKey(0x2104, 0x0200);
        set.blocks.push_back(wrong);
        // A middle-level network block whose link table runs past its end.
        datakit::RouteHeader bad;
        bad.kind = 0x3104;
        bad.meshKey = 0x0031;
        bad.linkTable = 16;
        bad.linkCount = 3;
        datakit::RouteBlock tables;
        tables.kind = datakit::routeFullKind(0x3104);
        tables.key = datakit::blockCacheKey(0x3104, 0x0031);
        tables.data = datakit::buildRouteHeader(bad);
        tables.data.resize(tables.data.size() + 29);  // room for 2.9 links
        set.blocks.push_back(tables);
        // A nationwide block whose header names another kind.
        datakit::RouteBlock otherKind = Block(0x3010, 0, Pattern(8, 7));
        otherKind.data[2] = 0x11;
        set.blocks.push_back(otherKind);
        datakit::writeRouteDataSet(set, dir.path());

        // The detailed block of kind 0x13 is map data: "<kind>\<key & 0xFFF0FFF0>\<key>.STD".
        datakit::StdBlock detail;
        detail.kind = 0x10013;
        detail.code = Swap(kDetailKey);
        detail.data = WithHeader(0x13, kDetailKey, Pattern(16, 8));
        datakit::writeFile(dir.path() + "/" + datakit::stdFilePath(detail.kind, detail.code),
                           datakit::buildStdFile(detail));

        rte::RteOpenDataSet(dir.path().c_str(), 0);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
    }
    ~SlotData() {
        rte::RteMeshReleaseAll();
        rte::RteWorkSlotFreeAll();
        rte::RteCloseDataSet();
    }
};

int BusySlots() {
    int n = 0;
    for (std::uint16_t s = 0; s < rte::kMeshSlots; ++s)
        if (rte::RteMeshSlotAt(s)->state != rte::kMeshFree) ++n;
    return n;
}

std::int8_t CacheState(std::uint16_t cacheSlot) {
    rte::RteCacheSlot r;
    return rte::RteCacheGetSlot(cacheSlot, &r) == 0 ? r.state : 99;
}

TEST(MeshSlots, KeysAreNormalisedByKind) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t key;
        std::uint32_t norm;
    };
    for (const Case& c : {Case{0x1101, 0x12345678, 0x10000}, Case{0x3009, 0, 0x10000},
                          Case{0x300A, 7, 0x10000}, Case{0x3010, 0xFFFFFFFF, 0x10000},
                          Case{0x3103, 0x1CA41A13, 0x1C801A00}, Case{0x3107, 0xFFFFFFFF, 0xFF80FF80},
                          Case{0x11, 0x1CA41A13, 0x1CA41A13}, Case{0x13, 0xFFFFFFFF, 0xFFFFFFFF},
                          Case{0x3206, 0x1CA4C123, 0x0123}, Case{0x3104, 0x4011, 0x0011},
                          Case{0x2118, 0xFFFFFFFF, 0x3FFF}, Case{0x8013, 0x1CA41A13, 0x1CA41A13},
                          Case{0x33103, 0x1CA41A13, 0x1C801A00}, Case{0x7009, 5, 0x10000}}) {
        EXPECT_EQ(rte::RteNormMeshKey(c.kind, c.key), c.norm) << std::hex << c.kind << " " << c.key;
        // The fixture writer files blocks under the same keys.
        if (datakit::routeKindClass(static_cast<std::uint16_t>(c.kind & 0x3FFF))) {
            EXPECT_EQ(datakit::normMeshKey(static_cast<std::uint16_t>(c.kind), c.key), c.norm);
        }
    }
    for (std::uint16_t k : {0x0002, 0x0011, 0x0013, 0x8013}) EXPECT_EQ(rte::RteKindClass(k), 1);
    for (std::uint16_t k : {0x2104, 0x2108, 0x2110, 0x2204, 0x2208, 0x3009, 0x300A, 0x3010,
                            0x3103, 0x3104, 0x3105, 0x3107, 0x3206, 0x3401, 0x7206})
        EXPECT_EQ(rte::RteKindClass(k), 3);
    for (std::uint16_t k : {0x1101, 0x1111, 0x1141, 0x1221}) EXPECT_EQ(rte::RteKindClass(k), 4);
    rte::RteResetError();
    EXPECT_EQ(rte::RteKindClass(0x2118), 0xFFFF);
    EXPECT_EQ(rte::RteGetError(), rte::kErrUnknownKind);
}

TEST(MeshSlots, LoadAndUnloadByNormalisedKey) {
    SlotData d;
    const std::uint32_t keys[] = {0x0123, 0x4124, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, keys), 0);
    EXPECT_EQ(BusySlots(), 2);
    // Other keys of the same parcels are the blocks already loaded.
    const std::uint32_t same[] = {0xC123, 0x8124, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, same), 0);
    EXPECT_EQ(BusySlots(), 2);
    const rte::MeshSlot* s0 = rte::RteMeshSlotAt(0);
    EXPECT_EQ(s0->state, rte::kMeshLoaded);
    EXPECT_EQ(s0->kind, 0x3206);
    EXPECT_EQ(s0->key, 0x0123u);
    EXPECT_EQ(s0->check, rte::kCheckPending);
    EXPECT_LT(s0->cacheSlot, rte::kCacheSlots);
    EXPECT_EQ(rte::RteFindMeshSlot(0x4123), 0);
    EXPECT_EQ(rte::RteFindMeshSlot(0x0124), 1);
    EXPECT_EQ(rte::RteFindMeshSlot(0x0125), -1);
    EXPECT_EQ(rte::RteSlotKey(1), 0x4124u);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x3206, 0x8123), 0);

    // The block's data: the header names the kind and the parcel.
    void* data = nullptr;
    ASSERT_EQ(rte::RteMeshGetData(0x3206, 0xC123, &data), 0);
    EXPECT_EQ(data, rte::RteSlotData(0));
    const auto* w = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(w[2] | w[3] << 8, 0x3206);
    EXPECT_EQ(w[4] | w[5] << 8, 0x0123);
    EXPECT_EQ(rte::RteMeshSlotAt(0)->check, rte::kCheckGood);

    // Unloading a network block evicts it from the cache.
    const std::uint16_t cacheSlot = s0->cacheSlot;
    const std::uint32_t unload[] = {0x8123, 0x0999, kEnd};
    EXPECT_EQ(rte::RteMeshUnloadKind(0x3206, unload), -1);  // 0x0999 was not loaded
    EXPECT_EQ(s0->state, rte::kMeshFree);
    EXPECT_EQ(CacheState(cacheSlot), rte::kCacheFree);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x3206, 0x0123), -1);
    EXPECT_EQ(rte::RteFindMeshSlot(0x0123), -1);
    EXPECT_EQ(BusySlots(), 1);

    // Other kinds stay in the cache for later loads.
    const std::uint32_t access[] = {kAccessKey | 0x00420017, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3103, access), 0);
    ASSERT_EQ(rte::RteMeshGetData(0x3103, kAccessKey, &data), 0);  // another key of its primary
    const std::uint16_t accessSlot = rte::RteMeshSlotAt(rte::kLinkSlotLimit)->cacheSlot;
    EXPECT_EQ(rte::RteMeshUnloadKind(0x3103, access), 0);
    EXPECT_EQ(CacheState(accessSlot), rte::kCacheLoaded);
    EXPECT_EQ(rte::RteGetError(), 0);
}

TEST(MeshSlots, NationwideAndDetailedBlocks) {
    SlotData d;
    ASSERT_EQ(rte::RteMeshLoadKind(0x3009, nullptr), 0);  // no list: the key 0
    ASSERT_EQ(rte::RteMeshLoadKind(0x1101, nullptr), 0);
    const std::uint32_t empty[] = {kEnd};
    EXPECT_EQ(rte::RteMeshLoadKind(0x3104, empty), 0);
    EXPECT_EQ(BusySlots(), 2);
    void* data = nullptr;
    EXPECT_EQ(rte::RteMeshGetData(0x3009, 0x12345678, &data), 0);
    EXPECT_EQ(rte::RteMeshGetData(0x1101, 0, &data), 0);

    // Detailed map data of class 1, loaded for the end side (kind bit 14).
    const std::uint32_t detail[] = {kDetailKey, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x4013, detail), 0);
    EXPECT_EQ(rte::RteReadBlock(0x13, kDetailKey, &data), 0);
    EXPECT_EQ(static_cast<const std::uint8_t*>(data)[32], 8);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x4013, kDetailKey), 0);
    // Unloading is by the whole kind: the start side's kind does not unload it.
    EXPECT_EQ(rte::RteMeshUnloadKind(0x8013, detail), -1);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x13, kDetailKey), 0);
    EXPECT_EQ(rte::RteMeshUnloadKind(0x4013, nullptr), 0);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x13, kDetailKey), -1);
}

TEST(MeshSlots, OneBlockLoadedForBothSidesStaysUntilBothLetGo) {
    SlotData d;
    const std::uint32_t detail[] = {kDetailKey, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x4013, detail), 0);
    ASSERT_EQ(rte::RteMeshLoadKind(0x8013, detail), 0);
    ASSERT_EQ(BusySlots(), 2);
    const std::uint16_t cacheSlot = rte::RteMeshSlotAt(rte::kLinkSlotLimit)->cacheSlot;
    EXPECT_EQ(rte::RteMeshSlotAt(rte::kLinkSlotLimit + 1)->cacheSlot, cacheSlot);
    ASSERT_EQ(rte::RteMeshUnloadKind(0x4013, detail), 0);
    // The other side's slot still holds the block: nothing can evict it.
    rte::RteCacheSlot r;
    rte::RteCacheGetSlot(cacheSlot, &r);
    EXPECT_EQ(r.holds, 1u);
    EXPECT_EQ(rte::RteCacheEvictClass(0), -1);
    EXPECT_EQ(rte::RteCacheEvict(cacheSlot), -1);
    void* data = nullptr;
    ASSERT_EQ(rte::RteMeshGetData(0x13, kDetailKey, &data), 0);
    EXPECT_EQ(data, r.block->data);
    ASSERT_EQ(rte::RteMeshUnloadKind(0x8013, detail), 0);
    rte::RteCacheGetSlot(cacheSlot, &r);
    EXPECT_EQ(r.holds, 0u);
    EXPECT_EQ(r.users, 0u);
}

// The store frees every block on a reset, on opening a data set and on closing it; a release by
// its users leaves the blocks that slots hold. Either way no slot hands out a freed block.
TEST(MeshSlots, SlotsNeverHandOutAFreedBlock) {
    struct Case {
        const char* what;
        void (*op)(const std::string& path);
        bool blockStays;
    };
    const Case cases[] = {
        {"cache reset", [](const std::string&) { rte::RteCacheReset(); }, false},
        {"data set opened again",
         [](const std::string& path) { rte::RteOpenDataSet(path.c_str(), 0); }, false},
        {"data set closed", [](const std::string&) { rte::RteCloseDataSet(); }, false},
        {"every slot released by user 1",
         [](const std::string&) { rte::RteCacheRelease(1, rte::kCacheNoSlot, 1); }, true},
        {"every slot released by user 0",
         [](const std::string&) { rte::RteCacheRelease(0, rte::kCacheNoSlot, 1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlotData d;
        const std::uint32_t parcel[] = {0x0123, kEnd};
        const std::uint32_t detail[] = {kDetailKey, kEnd};
        ASSERT_EQ(rte::RteMeshLoadKind(0x3206, parcel), 0);
        ASSERT_EQ(rte::RteMeshLoadKind(0x13, detail), 0);
        void* data = nullptr;
        ASSERT_EQ(rte::RteMeshGetData(0x3206, 0x0123, &data), 0);
        const std::uint16_t cacheSlot = rte::RteMeshSlotAt(0)->cacheSlot;

        c.op(d.dir.path());
        if (c.blockStays) {
            EXPECT_EQ(CacheState(cacheSlot), rte::kCacheLoaded);
            ASSERT_EQ(rte::RteMeshGetData(0x3206, 0x0123, &data), 0);
            const auto* w = static_cast<const std::uint8_t*>(data);
            EXPECT_EQ(w[2] | w[3] << 8, 0x3206);
            ASSERT_EQ(rte::RteReadBlock(0x13, kDetailKey, &data), 0);
            EXPECT_EQ(static_cast<const std::uint8_t*>(data)[32], 8);
            EXPECT_EQ(rte::RteGetError(), 0);
        } else {
            EXPECT_EQ(BusySlots(), 0);
            EXPECT_EQ(rte::RteMeshGetData(0x3206, 0x0123, &data), rte::kErrBlockMissing);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(rte::RteReadBlock(0x13, kDetailKey, &data), -1);
            EXPECT_EQ(rte::RteMeshIsLoaded(0x3206, 0x0123), -1);
        }
        // Unloading afterwards lets go of nothing that is not held.
        rte::RteMeshUnloadKind(0x3206, nullptr);
        rte::RteMeshUnloadKind(0x13, nullptr);
        EXPECT_EQ(BusySlots(), 0);
    }
}

TEST(MeshSlots, InitLetsGoOfTheBlocksOfTheSlotsItClears) {
    SlotData d;
    const std::uint32_t parcel[] = {0x0123, kEnd};
    const std::uint32_t access[] = {kAccessKey, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, parcel), 0);
    ASSERT_EQ(rte::RteMeshLoadKind(0x3103, access), 0);
    const std::uint16_t network = rte::RteMeshSlotAt(0)->cacheSlot;
    const std::uint16_t accessSlot = rte::RteMeshSlotAt(rte::kLinkSlotLimit)->cacheSlot;
    EXPECT_EQ(rte::RteCacheEvictClass(0), -1);  // both held
    rte::RteMeshSlotsInit();
    EXPECT_EQ(BusySlots(), 0);
    for (std::uint16_t cs : {network, accessSlot}) {
        rte::RteCacheSlot r;
        ASSERT_EQ(rte::RteCacheGetSlot(cs, &r), 0);
        EXPECT_EQ(r.users, 0u);
        EXPECT_EQ(r.holds, 0u);
    }
    // Nobody holds them now: the cache can evict both.
    EXPECT_EQ(rte::RteCacheEvictClass(0), 0);
    EXPECT_EQ(rte::RteCacheEvictClass(0), 0);
    EXPECT_EQ(rte::RteCacheEvictClass(0), -1);
}

TEST(MeshSlots, NetworkTablesAreCheckedAgainstTheBlock) {
    // The header words against the block's size.
    struct Case {
        const char* what;
        std::uint16_t linkTable, linkCount, connectionTable, connectionCount;
        std::size_t size;
        bool good;
    };
    const Case cases[] = {
        {"tables end at the block's end", 16, 2, 26, 3, 32 + 20 + 12, true},
        {"one byte short", 16, 2, 26, 3, 32 + 20 + 11, false},
        {"links past the end", 16, 7, 16, 0, 32 + 60, false},
        {"empty tables anywhere", 0xFFFF, 0, 0, 0, 32, true},
        {"links over the header", 15, 1, 16, 0, 64, false},
        {"connections over the header", 16, 0, 2, 1, 64, false},
        {"an offset beyond the block", 0x8000, 1, 16, 0, 64, false},
        {"the largest counts", 16, 0xFFFF, 16, 0, 64, false},
        {"a block shorter than its header", 16, 0, 16, 0, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> block(std::max<std::size_t>(c.size, 32), 0);
        auto put = [&](std::size_t at, std::uint16_t v) {
            block[at] = static_cast<std::uint8_t>(v);
            block[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        put(24, c.linkTable);
        put(26, c.linkCount);
        put(28, c.connectionTable);
        put(30, c.connectionCount);
        rte::RteNetworkTables t;
        EXPECT_EQ(rte::RteNetworkTablesOf(block.data(), c.size, &t), c.good);
        if (c.good && c.linkCount != 0) {
            EXPECT_EQ(t.links, block.data() + 2 * c.linkTable);
            EXPECT_EQ(t.linkCount, c.linkCount);
            EXPECT_EQ(t.connections, block.data() + 2 * c.connectionTable);
            EXPECT_EQ(t.connectionCount, c.connectionCount);
        }
    }

    // Through the slots: a good block hands out its tables, a damaged one is refused with 32043
    // on every request.
    SlotData d;
    const std::uint32_t base[] = {0x0123, kEnd};
    const std::uint32_t middle[] = {0x0031, 0x0011, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, base), 0);
    ASSERT_EQ(rte::RteMeshLoadKind(0x3104, middle), 0);
    rte::RteNetworkTables t;
    ASSERT_EQ(rte::RteSlotNetworkTables(0, &t), 0);
    EXPECT_EQ(t.linkCount, 3);
    EXPECT_EQ(t.links, static_cast<std::uint8_t*>(rte::RteSlotData(0)) + 32);
    EXPECT_EQ(rte::RteMeshSlotAt(0)->check, rte::kCheckGood);
    ASSERT_EQ(rte::RteSlotNetworkTables(2, &t), 0);
    EXPECT_EQ(t.linkCount, 2);
    EXPECT_EQ(rte::RteGetError(), 0);
    void* data = nullptr;
    for (int request = 0; request < 2; ++request) {
        rte::RteResetError();
        EXPECT_EQ(rte::RteSlotNetworkTables(1, &t), -1);
        EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);
        rte::RteResetError();
        EXPECT_EQ(rte::RteMeshGetData(0x3104, 0x0031, &data), 2);
        EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);
    }
    // A free slot, a slot of another kind and a slot number out of range.
    rte::RteResetError();
    EXPECT_EQ(rte::RteSlotNetworkTables(7, &t), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);
    rte::RteResetError();
    EXPECT_EQ(rte::RteSlotNetworkTables(412, &t), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrSlotNumber);

    // A work block laid out like a network block is checked on every call, as it grows.
    const std::uint16_t w = rte::RteWorkSlotAlloc(10240);
    ASSERT_NE(w, 0xFFFF);
    auto* wb = static_cast<std::uint8_t*>(rte::RteSlotData(w));
    wb[24] = 16;                     // links at word 16
    wb[28] = 0x00, wb[29] = 0x06;    // connections at word 1536
    wb[26] = 44, wb[27] = 1;         // 300 links
    wb[30] = 0x00, wb[31] = 0x07;    // 1792 connections
    rte::RteResetError();
    ASSERT_EQ(rte::RteSlotNetworkTables(w, &t), 0);
    EXPECT_EQ(t.linkCount, 300);
    EXPECT_EQ(t.connectionCount, 1792);
    wb[31] = 0x08;                   // 2048 connections do not fit
    EXPECT_EQ(rte::RteSlotNetworkTables(w, &t), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);
}

TEST(MeshSlots, PairKindLoadsBothHalves) {
    SlotData d;
    const std::uint32_t keys[] = {0x0123, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x2118, keys), 0);
    EXPECT_EQ(rte::RteMeshSlotAt(rte::kLinkSlotLimit)->kind, 0x2108);
    EXPECT_EQ(rte::RteMeshSlotAt(rte::kLinkSlotLimit + 1)->kind, 0x2110);
    void* data = nullptr;
    EXPECT_EQ(rte::RteMeshGetData(0x2108, 0x0123, &data), 0);
    EXPECT_EQ(rte::RteMeshGetData(0x2110, 0x0123, &data), 0);
    // Without a list nothing is of kind 0x2118 itself.
    EXPECT_EQ(rte::RteMeshUnloadKind(0x2118, nullptr), 0);
    EXPECT_EQ(BusySlots(), 2);
    EXPECT_EQ(rte::RteMeshUnloadKind(0x2118, keys), 0);
    EXPECT_EQ(BusySlots(), 0);
}

TEST(MeshSlots, MissingBlocksAndTheirErrors) {
    SlotData d;
    void* data = reinterpret_cast<void*>(1);
    // Kinds that may be absent answer quietly.
    for (std::uint16_t k : {0x3107, 0x3103, 0x13, 0x11, 0x8013}) {
        EXPECT_EQ(rte::RteMeshGetData(k, 0x12341234, &data), rte::kErrBlockAbsent);
        EXPECT_EQ(data, nullptr);
    }
    EXPECT_EQ(rte::RteReadBlock(0x3103, 0x12341234, &data), -1);
    EXPECT_EQ(rte::RteGetError(), 0);
    EXPECT_EQ(rte::RteMeshGetData(0x3206, 0x0999, &data), rte::kErrBlockMissing);
    EXPECT_EQ(rte::RteGetError(), rte::kErrBlockMissing);

    // A block the cache cannot provide leaves its slot failed; asking for it is 32043.
    rte::RteResetError();
    const std::uint32_t missing[] = {0x0999, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, missing), 0);
    const rte::MeshSlot* s = rte::RteMeshSlotAt(0);
    EXPECT_EQ(s->state, rte::kMeshLoadFailed);
    EXPECT_EQ(s->cacheSlot, rte::kNoCacheSlot);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_EQ(rte::RteCacheEvictClass(0), -1);  // the failed cache slot was let go of
    EXPECT_EQ(rte::RteMeshGetData(0x3206, 0x0999, &data), 2);
    EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x3206, 0x0999), -1);
    // Loading it again takes the same slot.
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, missing), 0);
    EXPECT_EQ(BusySlots(), 1);
    EXPECT_EQ(rte::RteMeshUnloadKind(0x3206, missing), -1);  // nothing loaded to unload

    // A kind without a class loads nothing.
    rte::RteResetError();
    EXPECT_EQ(rte::RteMeshLoadKind(0x3999, missing), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrUnknownKind);
}

TEST(MeshSlots, HeaderIsCheckedOnTheFirstRequestOnly) {
    SlotData d;
    const std::uint32_t parcel[] = {0x0123, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, parcel), 0);
    void* data = nullptr;
    ASSERT_EQ(rte::RteMeshGetData(0x3206, 0x0123, &data), 0);
    // A later change of the header (the search packs blocks in place) is not looked at again.
    std::memset(data, 0xEE, 8);
    EXPECT_EQ(rte::RteMeshGetData(0x3206, 0x0123, &data), 0);

    // A block whose header names another parcel, or another kind.
    const std::uint32_t wrong[] = {0x0200, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x2104, wrong), 0);
    ASSERT_EQ(rte::RteMeshLoadKind(0x3010, nullptr), 0);
    struct Case {
        std::uint16_t kind;
        std::uint32_t key;
    };
    for (const Case& c : {Case{0x2104, 0x0200}, Case{0x3010, 0}}) {
        for (int request = 0; request < 2; ++request) {
            rte::RteResetError();
            EXPECT_EQ(rte::RteMeshGetData(c.kind, c.key, &data), 2);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);
        }
    }
    EXPECT_EQ(rte::RteMeshSlotAt(rte::kLinkSlotLimit)->check, rte::kCheckFailed);
    EXPECT_EQ(rte::RteMeshSlotAt(rte::kLinkSlotLimit + 1)->check, rte::kCheckFailed);
}

TEST(MeshSlots, KeyListLimits) {
    SlotData d;
    // The 301st key is not taken by RteMeshLoadKind; the wide form takes up to 412.
    std::vector<std::uint32_t> keys(300, 0x0123);
    keys.push_back(0x0124);
    keys.push_back(kEnd);
    EXPECT_EQ(rte::RteMeshLoadKind(0x3206, keys.data()), 0);
    EXPECT_EQ(BusySlots(), 1);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x3206, 0x0124), -1);
    EXPECT_EQ(rte::RteMeshLoadKindWide(0x3206, keys.data()), 0);
    EXPECT_EQ(rte::RteMeshIsLoaded(0x3206, 0x0124), 0);
    EXPECT_EQ(rte::RteMeshSlotAt(412), nullptr);
    EXPECT_EQ(rte::RteSlotKey(412), 0xFFFFFFFFu);
    EXPECT_EQ(rte::RteSlotData(412), nullptr);
    EXPECT_EQ(rte::RteSlotData(0xFFFF), nullptr);
}

TEST(MeshSlots, LinkTargetsTakeTheSlotsALinkRecordCanName) {
    SlotData d;
    // Keys of blocks that do not exist: every key takes a slot (failed).
    std::vector<std::uint32_t> keys;
    for (std::uint32_t k = 0; k < 300; ++k) keys.push_back(0x1000 + k);
    keys.push_back(kEnd);
    // Network blocks fill slots 0..254; the 256th finds no slot although 157 are free.
    EXPECT_EQ(rte::RteMeshLoadKind(0x3206, keys.data()), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrNoFreeSlot);
    EXPECT_EQ(BusySlots(), 255);
    EXPECT_EQ(rte::RteMeshSlotAt(254)->key, 0x1000u + 254);
    EXPECT_EQ(rte::RteMeshSlotAt(255)->state, rte::kMeshFree);
    // So does a work slot (the search's virtual block is one).
    EXPECT_EQ(rte::RteWorkSlotAlloc(8), 0xFFFF);
    // Other kinds take slots 255..411 only.
    rte::RteResetError();
    EXPECT_EQ(rte::RteMeshLoadKind(0x2104, keys.data()), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrNoFreeSlot);
    EXPECT_EQ(BusySlots(), 412);
    EXPECT_EQ(rte::RteMeshSlotAt(255)->key, 0x1000u);
    EXPECT_EQ(rte::RteMeshSlotAt(411)->key, 0x1000u + 156);
    // Freed low slots go to link targets again, not to other kinds.
    rte::RteMeshSlotsInit();
    rte::RteResetError();
    const std::uint32_t one[] = {0x0123, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x2104, one), 0);
    EXPECT_EQ(rte::RteMeshSlotAt(255)->kind, 0x2104);
    EXPECT_EQ(rte::RteWorkSlotAlloc(8), 0);
    ASSERT_EQ(rte::RteMeshLoadKind(0x3104, one), 0);
    EXPECT_EQ(rte::RteMeshSlotAt(1)->kind, 0x3104);
    EXPECT_EQ(rte::RteGetError(), 0);
}

TEST(MeshSlots, WorkSlots) {
    SlotData d;
    const std::uint32_t parcel[] = {0x0123, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, parcel), 0);  // slot 0
    const std::uint16_t w = rte::RteWorkSlotAlloc(1000);
    ASSERT_EQ(w, 1);
    const rte::MeshSlot* s = rte::RteMeshSlotAt(w);
    EXPECT_EQ(s->kind, rte::kWorkSlotKind);
    EXPECT_EQ(s->cacheSlot, rte::kNoCacheSlot);
    void* data = nullptr;
    ASSERT_EQ(rte::RteWorkSlotGet(w, &data), 0);
    EXPECT_EQ(data, s->data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    EXPECT_TRUE(std::all_of(bytes, bytes + 1000, [](std::uint8_t b) { return b == 0; }));
    ASSERT_EQ(rte::RteWorkSlotGet(0, &data), 0);  // a loaded block is in state 2 as well
    EXPECT_EQ(data, rte::RteSlotData(0));
    EXPECT_EQ(rte::RteFindMeshSlot(0), -1);  // a work slot is no network block

    struct Case {
        const char* what;
        std::uint16_t slot;
        bool get;  // RteWorkSlotGet, else RteWorkSlotFree
        std::uint16_t code;
    };
    for (const Case& c : {Case{"get 412", 412, true, rte::kErrSlotNumber},
                          Case{"get a free slot", 5, true, rte::kErrSlotNotBusy},
                          Case{"free 412", 412, false, rte::kErrSlotNumber},
                          Case{"free a free slot", 5, false, rte::kErrWorkSlotFree},
                          Case{"free a loaded block", 0, false, rte::kErrWorkSlotFree}}) {
        SCOPED_TRACE(c.what);
        rte::RteResetError();
        if (c.get)
            EXPECT_EQ(rte::RteWorkSlotGet(c.slot, &data), -1);
        else
            rte::RteWorkSlotFree(c.slot);
        EXPECT_EQ(rte::RteGetError(), c.code);
    }
    EXPECT_EQ(rte::RteMeshSlotAt(0)->state, rte::kMeshLoaded);

    rte::RteWorkSlotFree(w);
    EXPECT_EQ(rte::RteMeshSlotAt(w)->state, rte::kMeshFree);

    // Every low slot taken: the buffer is given back and 32041 recorded.
    rte::RteResetError();
    for (int i = 1; i < rte::kLinkSlotLimit; ++i) ASSERT_NE(rte::RteWorkSlotAlloc(16), 0xFFFF);
    EXPECT_EQ(rte::RteWorkSlotAlloc(16), 0xFFFF);
    EXPECT_EQ(rte::RteGetError(), rte::kErrNoFreeSlot);
    // Releasing every loaded slot leaves the work slots; freeing them all leaves the block.
    EXPECT_EQ(rte::RteMeshReleaseAll(), -1);  // the network block was evicted on release
    EXPECT_EQ(BusySlots(), rte::kLinkSlotLimit - 1);
    rte::RteWorkSlotFreeAll();
    EXPECT_EQ(BusySlots(), 0);
}

TEST(MeshSlots, SizesFromTheSizeIndex) {
    SlotData d;
    ASSERT_EQ(rte::RteMeshLoadKind(0x3009, nullptr), 0);
    const std::uint32_t network[] = {0x0123, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, network), 0);

    struct Case {
        const char* what;
        std::uint16_t kind;
        std::vector<std::uint32_t> keys;
        std::vector<std::uint32_t> sizes;
        std::uint16_t sum;
    };
    const Case cases[] = {
        {"middle level: rounded up to 4", 0x3104, {0x0011, 0x4012, 0x0013}, {8, 8, 0}, 16},
        {"top level", 0x3105, {0x8002}, {4}, 4},
        // The access-index table keeps 16-bit keys: only keys with an empty high half match.
        {"access index by primary mesh", 0x3103, {0x00001A17, 0x0080, kAccessKey}, {8, 16, 0}, 24},
        {"corridor by 32-bit key", 0x3107, {kCorridorKey | 0x00050005, kAccessKey}, {72, 0}, 72},
        {"shape kinds: 0 when the network block is loaded", 0x220C, {0x0123, 0x8123, 0x0124}, {0, 0, 512}, 512},
        {"pair kind", 0x2118, {0x0124}, {512}, 512},
        {"detailed kinds count nothing", 0x13, {0x0123, 0x0124}, {0, 0}, 0},
        {"regulation kinds count nothing", 0x1221, {7}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<rte::RteSizeEntry> list;
        for (std::uint32_t k : c.keys) list.push_back({k, 0xEEEE});
        list.push_back({});
        EXPECT_EQ(rte::RteMeshDataSize(c.kind, list.data()), c.sum);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(list[i].size, c.sizes[i]) << i;
    }
    // Many meshes: the sum stops at 0xFFFF instead of wrapping.
    std::vector<rte::RteSizeEntry> many(200, rte::RteSizeEntry{0x0999, 0});
    many.push_back({});
    EXPECT_EQ(rte::RteMeshDataSize(0x220C, many.data()), 0xFFFF);
    EXPECT_EQ(rte::RteGetError(), 0);

    rte::RteSizeEntry one[] = {{0x0011, 0}, {}};
    EXPECT_EQ(rte::RteMeshDataSize(0x3206, one), 32767);
    EXPECT_EQ(rte::RteGetError(), rte::kErrNoSizeRule);

    // Without the size index.
    rte::RteResetError();
    EXPECT_EQ(rte::RteMeshUnloadKind(0x3009, nullptr), 0);
    EXPECT_EQ(rte::RteMeshDataSize(0x3104, one), 32767);
    EXPECT_EQ(rte::RteGetError(), rte::kErrBlockMissing);
}

TEST(MeshSlots, SizeIndexTablesAreCheckedAgainstTheBlock) {
    const Bytes index = datakit::buildSizeIndex(datakit::SizeIndex{
        {{0x1C80, 6, 9}}, {{0x11, 5}, {0x12, 65535}}, {}, {{0x1D001A80, 3}}});
    std::uint32_t size = 0;
    ASSERT_TRUE(rte::RteSizeIndexLookup(index.data(), index.size(), 0x3104, 0x12, &size));
    EXPECT_EQ(size, 65536u);  // rounded up past 16 bits
    ASSERT_TRUE(rte::RteSizeIndexLookup(index.data(), index.size(), 0x3105, 0x12, &size));
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(rte::RteSizeIndexLookup(index.data(), index.size(), 0x3107, 0x1D451A93, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(rte::RteSizeIndexLookup(index.data(), index.size(), 0x3206, 0x11, &size));
    // Cut the block anywhere inside a table and its lookups fail instead of reading past it.
    for (std::size_t cut = 0; cut < index.size(); ++cut)
        for (std::uint16_t kind : {0x3103, 0x3104, 0x3105, 0x3107})
            rte::RteSizeIndexLookup(index.data(), cut, kind, 0x12, &size);
    EXPECT_FALSE(rte::RteSizeIndexLookup(index.data(), index.size() - 1, 0x3107, 0x1D001A80, &size));
    Bytes far = index;
    far[18] = 0xFF;  // the 0x3104 table's word offset
    EXPECT_FALSE(rte::RteSizeIndexLookup(far.data(), far.size(), 0x3104, 0x11, &size));
}

TEST(MeshSlots, LoadListCollectsTheSectionsMeshes) {
    SlotData d;
    rte::RteLoadListReset();
    const std::uint32_t network[] = {0x0123, kEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(0x3206, network), 0);
    const std::uint32_t base[] = {0x0123, 0x0124, kEnd};
    const std::uint32_t middle[] = {0x05004011, kEnd};  // a size in the top byte is dropped
    ASSERT_EQ(rte::RtePlanMeshLoad(base, middle, nullptr), 0);
    const std::uint32_t* list = rte::RteLoadList();
    // A mesh not in a slot counts 512, which keeps only its low 8 bits (0) in the entry.
    EXPECT_EQ(list[0], 0x00000123u);
    EXPECT_EQ(list[1], 0x00000124u);
    EXPECT_EQ(list[2], 0x00004011u);
    EXPECT_EQ(list[3], kEnd);

    // At most 500 entries.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t k = 0; k < 300; ++k) keys.push_back(0x2000 + k);
    keys.push_back(kEnd);
    ASSERT_EQ(rte::RtePlanMeshLoad(keys.data(), keys.data(), keys.data()), 0);
    std::size_t n = 0;
    while (list[n] != kEnd) ++n;
    EXPECT_EQ(n, rte::kLoadListMax);
    rte::RteLoadListReset();
    EXPECT_EQ(list[0], kEnd);
}

// ---- mesh groups ----

// A load list with the given (mesh, size) entries.
void SetLoadList(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sized) {
    // A section plan gives every mesh the size 0 or 512 (whose low 8 bits are 0); to reach the
    // group budget the list's documented layout is filled here directly.
    rte::RteLoadListReset();
    auto* list = const_cast<std::uint32_t*>(rte::RteLoadList());
    std::size_t i = 0;
    for (const auto& [mesh, size] : sized) list[i++] = size << 24 | mesh;
    list[i] = kEnd;
}

struct Link {
    std::uint16_t mesh;
    std::uint16_t delta = 0;
};

std::vector<rte::RteRouteLinkEntry> LinkString(const std::vector<Link>& links) {
    std::vector<rte::RteRouteLinkEntry> out;
    std::uint16_t n = 0;
    for (const Link& l : links) out.push_back({l.mesh, n++, 100, l.delta});
    out.push_back({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    return out;
}

std::vector<std::uint32_t> GroupMeshes(const rte::RteMeshGroupArea& a, std::size_t group) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = a.groups[group].firstBlock; b != rte::kNoGroupBlock; b = a.blocks[b].next)
        for (std::uint16_t k = 0; k < a.blocks[b].count; ++k) out.push_back(a.blocks[b].meshes[k]);
    return out;
}

TEST(MeshGroups, BudgetAndClosingMarkSplitTheRoute) {
    rte::RteResetError();
    // 17 meshes of size 220: 16 of them fill the budget of 3,520.
    std::vector<Link> links;
    for (int i = 0; i < 17; ++i) links.push_back({static_cast<std::uint16_t>(0x0101 + i % 2 + 16 * i)});
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (int i = 0; i < 17; ++i) sizes.push_back({static_cast<std::uint32_t>(0x0101 + i % 2 + 16 * i), 220});
    SetLoadList(sizes);
    links.push_back({0x4201});           // already in the group (bits 0-13 compared)
    links.push_back({0x4200});           // level 1, size 0
    links.push_back({0x0300, 13});       // the closing mark
    links.push_back({0x0301});
    const auto string = LinkString(links);

    rte::RteMeshGroupArea area;
    ASSERT_EQ(rte::RteGroupMeshLoad(&area, sizeof area, string.data(), string.size()), 0);
    // 16 meshes of 220 fill 3,520 exactly; the 17th opens group 2.
    const auto g0 = GroupMeshes(area, 0);
    ASSERT_EQ(g0.size(), 16u);
    EXPECT_EQ(area.groups[0].sizeSum, 16 * 220);
    EXPECT_EQ(area.groups[0].firstLink, 0);
    EXPECT_EQ(area.groups[0].firstBlock, 0u);
    EXPECT_EQ(area.groups[0].previousFirstBlock, rte::kNoGroupBlock);
    // 14 words in the first block, 2 in a chained one; shape kind 0x2208 for level 0.
    EXPECT_EQ(area.blocks[0].count, 14);
    EXPECT_EQ(area.blocks[0].shapeKind, 0x2208);
    EXPECT_EQ(area.blocks[0].next, 1u);
    EXPECT_EQ(area.blocks[1].count, 2);

    EXPECT_EQ(area.groups[1].firstLink, 16);
    EXPECT_EQ(area.groups[1].firstBlock, 2u);
    EXPECT_EQ(area.groups[1].previousFirstBlock, 0u);
    const auto g1 = GroupMeshes(area, 1);
    ASSERT_EQ(g1.size(), 2u);
    EXPECT_EQ(g1[0], 0x0101u + 16 * 16);
    EXPECT_EQ(g1[1], 0x4200u);  // a new level starts a new block of kind 0x2118
    EXPECT_EQ(area.blocks[3].shapeKind, 0x2118);
    EXPECT_EQ(area.groups[1].sizeSum, 220);

    // The link with the closing mark opens group 3 and is its first mesh.
    EXPECT_EQ(area.groups[2].firstLink, 19);
    EXPECT_EQ(GroupMeshes(area, 2), (std::vector<std::uint32_t>{0x0300, 0x0301}));
    const std::uint8_t* rest = reinterpret_cast<const std::uint8_t*>(&area.groups[3]);
    EXPECT_TRUE(std::all_of(rest, rest + 16, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(area.groups[0].filler[0], 0xFF);
    EXPECT_EQ(rte::RteGetError(), 0);
}

TEST(MeshGroups, TooManyGroupsOrBlocksAreRefused) {
    // Every link carries the closing mark: 20 groups hold 20 meshes, the 21st is refused.
    SetLoadList({});
    std::vector<Link> links;
    for (int i = 0; i < 21; ++i) links.push_back({static_cast<std::uint16_t>(i + 1), 13});
    auto string = LinkString(links);
    rte::RteMeshGroupArea area;
    rte::RteResetError();
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, sizeof area, string.data(), 20), 0);
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, sizeof area, string.data(), string.size()), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrTooManyGroups);

    // Alternating levels: one block per mesh, 59 blocks in the area.
    links.clear();
    for (int i = 0; i < 60; ++i)
        links.push_back({static_cast<std::uint16_t>((i % 2 ? 0x4000 : 0) | (i + 1))});
    string = LinkString(links);
    rte::RteResetError();
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, sizeof area, string.data(), 59), 0);
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, sizeof area, string.data(), string.size()), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrTooManyGroups);
    // A smaller area holds fewer blocks; one without room for a block holds nothing.
    rte::RteResetError();
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, 320 + 64 * 3, string.data(), 3), 0);
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, 320 + 64 * 3, string.data(), 4), -1);
    EXPECT_EQ(rte::RteGroupMeshLoad(&area, 320, string.data(), 1), -1);
}

TEST(RouteErrors, FirstErrorOfACalculationIsKept) {
    rte::RteResetError();
    EXPECT_EQ(rte::RteGetError(), 0);
    rte::RteSetError(rte::kErrNoFreeSlot, 1, 2);
    rte::RteSetError(rte::kErrBlockMissing);
    EXPECT_EQ(rte::RteGetError(), rte::kErrNoFreeSlot);
    rte::RteResetError();
    rte::RteSetErrorSection(3);
    testing::internal::CaptureStdout();
    rte::RteSetError(rte::kErrStartUnleavable);
    rte::RteSetError(rte::kErrEndUnreachable);
    // The message goes to the engine's log hook (none here), never to standard output.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_EQ(rte::RteGetError(), rte::kErrStartUnleavable);
    rte::RteSetErrorSection(0);
    rte::RteResetError();
}

}  // namespace
