// The engine's traffic cache: blocks copied unchanged out of the traffic client's cache, found
// again while loaded, its 512 slots and its 10 MB budget, and eviction of slot and block.
#include <string>
#include <vector>

#include "ovmapctrl/map.h"
#include "traffic_fixture.h"

namespace {

using namespace trftest;

MeshPosition Near(int i) { return {kTokyoMesh.column + i % 8, kTokyoMesh.row + i / 8}; }

// The charge of a pool block of n bytes: a 16-byte header and the data rounded up to 4 bytes.
std::int32_t Charge(std::size_t n) { return static_cast<std::int32_t>((n + 19) / 4 * 4); }

class TrafficCacheTest : public TrafficFixture {};

TEST_F(TrafficCacheTest, BlocksArriveUnchangedAndAreFoundAgain) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_EQ(FetchTime(), 0);
    const std::string a = BlockBytes(Near(0), 1000), b = BlockBytes(Near(1), 3);
    Serve(Near(0), a);
    Serve(Near(1), b);
    ASSERT_EQ(Download(Near(0)), 0);
    ASSERT_EQ(Download(Near(1)), 0);

    const Fetched fa = Fetch(Near(0));
    EXPECT_EQ(fa.state, kTrafficSlotLoaded);
    EXPECT_EQ(fa.bytes, a);
    const Fetched fb = Fetch(Near(1));
    EXPECT_EQ(fb.bytes, b);
    EXPECT_NE(fa.slot, fb.slot);
    EXPECT_EQ(TrafficCacheBudgetLeft(), kTrafficCacheBudget - Charge(1000) - Charge(3));
    // Found again without a new copy.
    EXPECT_EQ(Fetch(Near(0)).slot, fa.slot);
    EXPECT_EQ(TrafficCacheUsedCount(), 2);
    EXPECT_EQ(TrafficCacheBudgetLeft(), kTrafficCacheBudget - Charge(1000) - Charge(3));
}

TEST_F(TrafficCacheTest, AMissingBlockGivesANewSlotOnceItArrives) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_EQ(FetchTime(), 0);
    const Fetched missing = Fetch(Near(2));
    EXPECT_EQ(missing.state, kTrafficSlotNotCached);
    EXPECT_EQ(missing.bytes, "");

    const std::string bytes = BlockBytes(Near(2), 77);
    Serve(Near(2), bytes);
    ASSERT_EQ(Download(Near(2)), 0);
    const Fetched loaded = Fetch(Near(2));
    EXPECT_NE(loaded.slot, missing.slot);
    EXPECT_EQ(loaded.state, kTrafficSlotLoaded);
    EXPECT_EQ(loaded.bytes, bytes);
}

TEST_F(TrafficCacheTest, DeleteMakesEveryBlockStaleUntilNewDataArrives) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_EQ(FetchTime(), 0);
    Serve(Near(0), BlockBytes(Near(0), 50));
    ASSERT_EQ(Download(Near(0)), 0);
    const Fetched first = Fetch(Near(0));
    ASSERT_EQ(first.state, kTrafficSlotLoaded);

    plat::HWND host = plat::CreateWindow("TrafficMessages", "", 0, 0, 0, 50, 50, nullptr, nullptr);
    const int map = OVMapSetWindow(host);
    ASSERT_GT(map, 0);
    EXPECT_EQ(OVTrfDeleteInfomation(map + 1000), 0);
    EXPECT_EQ(Fetch(Near(0)).slot, first.slot);  // an unknown map deletes nothing
    EXPECT_EQ(OVTrfDeleteInfomation(map), 1);
    // The old copy is stale and cannot be read; the client holds nothing any more.
    TrafficCacheSlot old;
    ASSERT_EQ(TrafficCacheGetSlot(first.slot, &old), 1);
    EXPECT_EQ(old.state, kTrafficSlotStale);
    EXPECT_EQ(TrafficCacheData(first.slot), nullptr);
    EXPECT_EQ(Fetch(Near(0)).state, kTrafficSlotNotCached);

    // New data after a new time.
    const std::string fresh = BlockBytes(Near(0), 60, 1);
    Serve(Near(0), fresh);
    ASSERT_EQ(FetchTime(), 0);
    ASSERT_EQ(Download(Near(0)), 0);
    const Fetched again = Fetch(Near(0));
    EXPECT_EQ(again.state, kTrafficSlotLoaded);
    EXPECT_EQ(again.bytes, fresh);
    OVMapDeleteLayer(map);
    plat::DestroyWindow(host);
}

// Blocks of 3,000,000 bytes: three fit into the budget, a fourth makes the least recently used
// block not in use give way, slot and all.
TEST_F(TrafficCacheTest, TheBudgetEvictsTheOldestBlockNotInUse) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_EQ(FetchTime(), 0);
    constexpr std::size_t kSize = 3000000;
    std::vector<Fetched> held;
    for (int i = 0; i < 3; ++i) {
        Serve(Near(i), BlockBytes(Near(i), kSize, i));
        ASSERT_EQ(Download(Near(i)), 0);
        held.push_back(Fetch(Near(i), /*release=*/i != 0));  // block 0 stays in use
        ASSERT_EQ(held.back().state, kTrafficSlotLoaded);
    }
    EXPECT_EQ(TrafficCacheBudgetLeft(), kTrafficCacheBudget - 3 * Charge(kSize));
    // Block 1 is used again: block 2 is now the oldest not in use.
    EXPECT_EQ(Fetch(Near(1)).slot, held[1].slot);

    Serve(Near(3), BlockBytes(Near(3), kSize, 3));
    ASSERT_EQ(Download(Near(3)), 0);
    const Fetched fourth = Fetch(Near(3));
    EXPECT_EQ(fourth.state, kTrafficSlotLoaded);
    EXPECT_EQ(fourth.bytes, BlockBytes(Near(3), kSize, 3));
    EXPECT_EQ(TrafficCacheUsedCount(), 3);
    EXPECT_EQ(TrafficCacheBudgetLeft(), kTrafficCacheBudget - 3 * Charge(kSize));
    // Block 2's slot went with its block: it is free and reads nothing.
    TrafficCacheSlot gone;
    EXPECT_EQ(TrafficCacheGetSlot(held[2].slot, &gone), 0);
    EXPECT_EQ(TrafficCacheData(held[2].slot), nullptr);
    // The others still read as they came.
    EXPECT_EQ(Fetch(Near(0), false).bytes, BlockBytes(Near(0), kSize, 0));
    EXPECT_EQ(Fetch(Near(1), false).bytes, BlockBytes(Near(1), kSize, 1));
    // With 0, 1 and 3 in use nothing can give way: a fifth block finds no memory.
    TrafficCacheFetch(kTrfDataKind, Code(Near(3)), kTrfDataType);
    Serve(Near(4), BlockBytes(Near(4), kSize, 4));
    ASSERT_EQ(Download(Near(4)), 0);
    const Fetched fifth = Fetch(Near(4), false);
    EXPECT_EQ(fifth.state, kTrafficSlotNoMemory);
    EXPECT_EQ(fifth.bytes, "");
    EXPECT_EQ(TrafficCacheBudgetLeft(), kTrafficCacheBudget - 3 * Charge(kSize));
}

TEST_F(TrafficCacheTest, AllSlotsInUseLeaveNoSlot) {
    // No server: every fetch gives a slot the client holds nothing for.
    std::vector<int> slots;
    for (int i = 0; i < kTrafficCacheSlots; ++i) {
        const int slot = TrafficCacheFetch(kTrfDataKind, Code(Near(i)), kTrfDataType);
        ASSERT_NE(slot, kTrafficCacheNoSlot);
        slots.push_back(slot);
    }
    EXPECT_EQ(TrafficCacheFetch(kTrfDataKind, Code(Near(600)), kTrfDataType), kTrafficCacheNoSlot);
    // Releasing one lets the next fetch take that one's slot, which forgets its mesh.
    TrafficCacheRelease(slots[5]);
    const int again = TrafficCacheFetch(kTrfDataKind, Code(Near(600)), kTrfDataType);
    EXPECT_EQ(again, slots[5]);
    TrafficCacheSlot s;
    ASSERT_EQ(TrafficCacheGetSlot(again, &s), 1);
    EXPECT_EQ(s.code, Code(Near(600)));
    EXPECT_EQ(TrafficCacheUsedCount(), kTrafficCacheSlots);
    TrafficCacheRelease(kTrafficCacheNoSlot);
    EXPECT_NE(TrafficCacheFetch(kTrfDataKind, Code(Near(601)), kTrfDataType), kTrafficCacheNoSlot);
}

}  // namespace
