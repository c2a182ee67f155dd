// The time-bound memory cache and the traffic time, driven through the library's own steps.
#include "fixture.h"

namespace {

using TrfSrvrCache = TrfSrvrFixture;

void Store(MeshCode code, const std::string& bytes) {
    TrfSrvrStoreBlock(TrfSrvr(), TrfSrvrRegionalMeshCode(code), kTrfDataKind, code, kTrfDataType,
                      reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

std::int32_t Budget() {
    TrfSrvrState& s = TrfSrvr();
    std::lock_guard lock(s.client.mutex);
    return s.cache.pool;
}

int UsedSlots() {
    TrfSrvrState& s = TrfSrvr();
    std::lock_guard lock(s.client.mutex);
    int n = 0;
    for (int i = s.cache.First(); i != s.cache.kUsedHead; i = s.cache.next[i]) ++n;
    return n;
}

TEST(TrfSrvrTimeAnswer, HoursAndMinutes) {
    struct Case {
        const char* answer;
        bool ok;
        std::int32_t time;
    } cases[] = {
        {"14:35", true, 1435}, {"09:05\r\n", true, 905}, {"00:00", true, 0},   {"23:59 JST", true, 2359},
        {" 9: 5", true, 905},  {"14-35", true, 1435},    {"ab:cd", false, 0},  {"1:5x", false, 0},
        {"14:3", false, 0},    {"", false, 0},           {"99:99", false, 0},  {"24:00", false, 0},
        {"12:60", false, 0},   {"1a:05", false, 0},      {"  :05", false, 0},  {"-1:05", false, 0},
        {"<!DOCTYPE html><html><body>busy</body></html>", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string a = c.answer;
        // An exact-size copy, so that a read past the answer would be caught by the sanitizers.
        std::vector<std::uint8_t> body(a.begin(), a.end());
        std::int32_t time = -7;
        EXPECT_EQ(TrfSrvrReadTime(body.data(), body.size(), &time), c.ok);
        if (c.ok) {
            EXPECT_EQ(time, c.time);
        }
    }
}

TEST_F(TrfSrvrCache, TheTimeIsMidnightAtLoadAndUnknownAfterClearing) {
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(OVTrfSrvrClearChacheData(), 1);
    EXPECT_EQ(Time(), -2);
    EXPECT_EQ(OVTrfSrvrGetTime(nullptr), 0);
    ASSERT_TRUE(SetTime("14:35"));
    EXPECT_EQ(Time(), 1435);
    // An answer too short to hold a time changes nothing.
    EXPECT_FALSE(SetTime("9:05"));
    EXPECT_EQ(Time(), 1435);
}

TEST_F(TrfSrvrCache, CopiesTheWholeBlockAndLeavesTheOutputsOfAMissAlone) {
    const MeshCode code = TrfCode(kTokyoColumn, kTokyoRow);
    const std::string block = MeshBytes(code, 1, 300);
    Store(code, block);
    void* data = nullptr;
    int length = -1;
    ASSERT_EQ(OVTrfSrvrGetCacheData(kTrfDataKind, code, kTrfDataType, &data, &length), 1);
    ASSERT_EQ(length, 300);
    EXPECT_EQ(std::string(static_cast<const char*>(data), 300), block);
    // The copy is the caller's: changing it leaves the cache alone.
    static_cast<char*>(data)[0] ^= 0x55;
    EXPECT_EQ(OVTrfSrvrFreeData(data), 1);
    EXPECT_EQ(Cached(code), block);
    EXPECT_EQ(OVTrfSrvrFreeData(nullptr), 1);

    // Another code, kind or type is a miss, and the outputs stay as they were.
    struct Key {
        MapDataKind kind;
        MeshCode code;
        int type;
    } misses[] = {{kTrfDataKind, code + 0x10, kTrfDataType}, {0x10021, code, kTrfDataType}, {kTrfDataKind, code, 0}};
    for (const auto& k : misses) {
        data = reinterpret_cast<void*>(0x1);
        length = -5;
        EXPECT_EQ(OVTrfSrvrGetCacheData(k.kind, k.code, k.type, &data, &length), 0);
        EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
        EXPECT_EQ(length, -5);
    }
    EXPECT_EQ(OVTrfSrvrGetCacheData(kTrfDataKind, code, kTrfDataType, nullptr, &length), 0);
}

TEST_F(TrfSrvrCache, BlocksOfAnotherTimeAreStale) {
    const MeshCode a = TrfCode(1118, 1508), b = TrfCode(1119, 1508);
    ASSERT_TRUE(SetTime("14:35"));
    Store(a, "a at 14:35");
    // The same answer again keeps the blocks of its time.
    ASSERT_TRUE(SetTime("14:35"));
    EXPECT_EQ(Cached(a), "a at 14:35");
    ASSERT_TRUE(SetTime("14:40"));
    EXPECT_EQ(Cached(a), "<none>");
    // A newer download of the same mesh takes a new slot; the stale one stays until evicted.
    Store(a, "a at 14:40");
    Store(b, "b at 14:40");
    EXPECT_EQ(Cached(a), "a at 14:40");
    EXPECT_EQ(UsedSlots(), 3);
    // Going back to the earlier time does not bring a stale block back.
    ASSERT_TRUE(SetTime("14:35"));
    EXPECT_EQ(Cached(a), "<none>");
    EXPECT_EQ(Cached(b), "<none>");
}

TEST_F(TrfSrvrCache, ClearingMakesEveryBlockStaleAndLaterBlocksAreNeverHandedOut) {
    const MeshCode a = TrfCode(1118, 1508), b = TrfCode(1119, 1508);
    ASSERT_TRUE(SetTime("08:00"));
    Store(a, "a");
    EXPECT_EQ(OVTrfSrvrClearChacheData(), 1);
    EXPECT_EQ(Cached(a), "<none>");
    // Stored while the time is unknown: kept, never returned, also not after a time arrives.
    Store(b, "b");
    EXPECT_EQ(Cached(b), "<none>");
    EXPECT_EQ(UsedSlots(), 2);
    ASSERT_TRUE(SetTime("08:05"));
    EXPECT_EQ(Cached(b), "<none>");
}

TEST_F(TrfSrvrCache, StoringACachedMeshKeepsTheFirstBlock) {
    const MeshCode a = TrfCode(1118, 1508);
    Store(a, "first");
    Store(a, "second");
    EXPECT_EQ(Cached(a), "first");
    EXPECT_EQ(UsedSlots(), 1);
}

TEST_F(TrfSrvrCache, EvictionTakesTheOldestAndTheBudgetBoundsTheCache) {
    const std::int32_t budget = Budget();
    EXPECT_EQ(budget, 0xA00000);
    // 513 blocks in 512 slots: the first stored goes.
    for (int i = 0; i < 513; ++i) Store(TrfCode(1000 + i % 100, 1400 + i / 100), "block " + std::to_string(i));
    EXPECT_EQ(UsedSlots(), 512);
    EXPECT_EQ(Cached(TrfCode(1000, 1400)), "<none>");
    EXPECT_EQ(Cached(TrfCode(1001, 1400)), "block 1");
    EXPECT_EQ(Cached(TrfCode(1012, 1405)), "block 512");

    // A block larger than the whole budget empties the cache and is not kept.
    Store(TrfCode(1118, 1508), std::string(0xA00000, 'x'));
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_EQ(Budget(), budget);
    EXPECT_EQ(Cached(TrfCode(1118, 1508)), "<none>");
    // Blocks of 3 MiB: the fourth evicts the first.
    for (int i = 0; i < 4; ++i) Store(TrfCode(1100 + i, 1500), std::string(3 << 20, static_cast<char>('a' + i)));
    EXPECT_EQ(UsedSlots(), 3);
    EXPECT_EQ(Cached(TrfCode(1100, 1500)), "<none>");
    EXPECT_EQ(Cached(TrfCode(1103, 1500)), std::string(3 << 20, 'd'));
}

}  // namespace
