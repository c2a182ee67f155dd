// The global memory helpers: zeroed moveable blocks, resizing, freeing and the growing record
// array.
#include "global_block.h"

#include <gtest/gtest.h>

#include <cstring>

#include "search_state.h"
#include "search_state_guard.h"

using namespace qmsrch;

// The handle stays valid across locks, but the pointer belongs to one lock only, so the test locks
// again after resizing and takes a new pointer.
TEST(GlobalBlock, AllocLockResizeFree) {
    plat::HGLOBAL h = GlobalBlockAlloc(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalBlockSize(h), 16u);
    auto* p = static_cast<std::uint8_t*>(GlobalBlockLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    std::memset(p, 0x11, 16);
    // 0 means the single lock is balanced and no lock remains, so the resize below acts on an
    // unlocked block.
    EXPECT_EQ(GlobalBlockUnlock(h), 0);
    h = GlobalBlockReAlloc(h, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalBlockSize(h), 64u);
    p = static_cast<std::uint8_t*>(GlobalBlockLock(h));
    // Byte 15 is the last of the old 16, so the whole old content must survive growth to 64.
    EXPECT_EQ(p[15], 0x11);
    GlobalBlockUnlock(h);
    GlobalBlockFree(h);
    GlobalBlockFree(nullptr);
    EXPECT_EQ(GlobalBlockLock(nullptr), nullptr);
    EXPECT_EQ(GlobalBlockSize(nullptr), 0u);
}

// Starting from a null handle, the first append must create the block and store its handle through
// the second argument. The size stays exactly count times record size, which lets a reader derive
// the count from it.
TEST(GlobalBlock, AppendGrowsARecordArray) {
    struct Rec {
        std::uint32_t a;
        std::uint16_t b;
    };
    plat::HGLOBAL h = nullptr;
    for (std::uint32_t i = 0; i < 5; ++i) {
        const Rec r{i * 10, static_cast<std::uint16_t>(i)};
        ASSERT_EQ(GlobalBlockAppend(&r, &h, sizeof r), 0);
    }
    ASSERT_EQ(GlobalBlockSize(h), 5 * sizeof(Rec));
    const auto* recs = static_cast<const Rec*>(GlobalBlockLock(h));
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recs[i].a, i * 10);
        EXPECT_EQ(recs[i].b, i);
    }
    GlobalBlockUnlock(h);
    GlobalBlockFree(h);
}

TEST(SearchState, DefaultsAndSettings) {
    SearchStateGuard guard;
    EXPECT_EQ(SearchDataFolder(), "./Data/");
    EXPECT_FALSE(HexIdMode());
    SetSearchDataFolder("/srv/search/");
    SetHexIdMode(true);
    EXPECT_EQ(SearchDataFolder(), "/srv/search/");
    EXPECT_TRUE(HexIdMode());
}
