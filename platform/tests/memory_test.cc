/*
 * Checks the handle-based global heap calls: what a handle is for fixed and for moveable blocks,
 * how locks are counted, when a block may move, and which requests are refused. A test allocates,
 * locks the handle to reach the bytes, and frees the handle at the end. Sizes and contents are
 * read back after each successful resize, so a lost byte or a stale size shows. The last test runs
 * the same cycle from several threads at once.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/error.h"

namespace {

using namespace plat;

bool allZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i]) return false;
    }
    return true;
}

// GPTR asks for a fixed, zeroed block. Locking it just gives back the address and holds no count,
// which is why a single unlock already returns 0.
TEST(GlobalMemory, FixedBlockHandleIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 100);
    ASSERT_NE(h, nullptr);
    void* p = GlobalLock(h);
    EXPECT_EQ(p, static_cast<void*>(h));
    EXPECT_TRUE(allZero(p, 100));
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalUnlock(h), 0);
    // A caller that kept only the address frees it through the same value.
    EXPECT_EQ(GlobalFree(static_cast<HGLOBAL>(p)), nullptr);
    // A second free is refused, not a double free.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemory, MoveableBlockCountsLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, static_cast<void*>(h));
    EXPECT_TRUE(allZero(p, 16));
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_NE(GlobalUnlock(h), 0);  // still locked once
    EXPECT_EQ(GlobalUnlock(h), 0);  // now unlocked
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ReAllocMovesOnlyWhenAllowed) {
    // Fixed, grown without GMEM_MOVEABLE: refused, the block intact.
    HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
    std::memcpy(GlobalLock(f), "abcdefgh", 8);
    EXPECT_EQ(GlobalReAlloc(f, 4096, 0), nullptr);
    EXPECT_EQ(GlobalSize(f), 8u);
    // With GMEM_MOVEABLE it may move; the new handle is the new address.
    HGLOBAL g = GlobalReAlloc(f, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GlobalLock(g), static_cast<void*>(g));
    EXPECT_EQ(std::memcmp(g, "abcdefgh", 8), 0);
    EXPECT_TRUE(allZero(reinterpret_cast<char*>(g) + 8, 4096 - 8));
    // Shrinking works in place; growing back within the block clears with GMEM_ZEROINIT.
    EXPECT_EQ(GlobalReAlloc(g, 4, 0), g);
    EXPECT_EQ(GlobalSize(g), 4u);
    // Bytes 4 and 5 held "ef" before the shrink, so zeros here show that the regrown part is
    // cleared and not merely uncovered.
    EXPECT_EQ(GlobalReAlloc(g, 6, GMEM_ZEROINIT), g);
    EXPECT_EQ(std::memcmp(g, "abcd\0\0", 6), 0);
    EXPECT_EQ(GlobalFree(g), nullptr);

    // Moveable: keeps its handle; a locked block does not move unless asked.
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(m), "wxyz", 4);
    // The lock taken for the memcpy is still held, so without GMEM_MOVEABLE growing from 4 to
    // 65536 bytes is refused. Once unlocked, the block may move with flags 0.
    EXPECT_EQ(GlobalReAlloc(m, 1 << 16, 0), nullptr);
    EXPECT_EQ(GlobalReAlloc(m, 1 << 16, GMEM_MOVEABLE), m);
    GlobalUnlock(m);
    EXPECT_EQ(GlobalReAlloc(m, 1 << 17, 0), m);
    EXPECT_EQ(GlobalSize(m), 1u << 17);
    EXPECT_EQ(std::memcmp(GlobalLock(m), "wxyz", 4), 0);
    GlobalUnlock(m);
    EXPECT_EQ(GlobalFree(m), nullptr);
}

TEST(GlobalMemory, RefusesBadRequestsAndForeignHandles) {
    struct Case {
        UINT flags;
        SIZE_T bytes;
        LONG error;
    } cases[] = {
        {GMEM_FIXED, GLOBAL_ALLOC_MAX + 1, ERROR_NOT_ENOUGH_MEMORY},
        {GMEM_FIXED, SIZE_MAX, ERROR_NOT_ENOUGH_MEMORY},
        {0x8000, 4, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobalAlloc(c.flags, c.bytes), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    }
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    // A refused resize leaves the handle valid, so it must still be freed.
    EXPECT_EQ(GlobalReAlloc(empty, SIZE_MAX, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);

    // The address of a local was never handed out as a handle. Each call answers with its own
    // failure value, which for GlobalFree is the handle itself.
    int local = 0;
    auto foreign = reinterpret_cast<HGLOBAL>(&local);
    EXPECT_EQ(GlobalLock(foreign), nullptr);
    EXPECT_EQ(GlobalSize(foreign), 0u);
    EXPECT_EQ(GlobalReAlloc(foreign, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFree(foreign), foreign);
}

TEST(GlobalMemory, BlocksFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                // Odd rounds take moveable blocks and even rounds fixed ones, so both kinds are in
                // use at once. A failed ASSERT ends only its own thread's lambda.
                HGLOBAL h = GlobalAlloc(i % 2 ? GHND : GPTR, 32);
                ASSERT_NE(h, nullptr);
                static_cast<char*>(GlobalLock(h))[31] = 1;
                GlobalUnlock(h);
                ASSERT_EQ(GlobalFree(h), nullptr);
            }
        });
    }
    // Destroying a std::thread that is still joinable ends the program, so all are joined before
    // the vector goes.
    for (auto& t : threads) t.join();
}

}  // namespace
