// Tests of the budgeted memory pool.
#include "geodata/mempool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(MemPool, InitSetsTheBudget) {
    MemPool pool = 12345;
    MemPoolInit(&pool, 0xA00000);
    EXPECT_EQ(pool, 10485760);
}

// A block costs a header of four 32-bit words plus its data rounded up to a multiple of 4.
TEST(MemPool, ChargeIsHeaderPlusDataRoundedUpToFour) {
    struct Case {
        std::size_t n;
        std::uint32_t charge;
    };
    const Case cases[] = {
        {0, 16}, {1, 20}, {3, 20}, {4, 20}, {5, 24}, {8, 24}, {80, 96}, {81, 100}, {4096, 4112},
    };
    for (const Case& c : cases) {
        MemPool pool;
        MemPoolInit(&pool, 100000);
        MemPoolBlock* b = MemPoolAlloc(&pool, c.n);
        ASSERT_NE(b, nullptr) << c.n;
        EXPECT_EQ(b->charge, c.charge) << c.n;
        EXPECT_EQ(pool, 100000 - static_cast<std::int32_t>(c.charge)) << c.n;
        MemPoolFree(b);
        EXPECT_EQ(pool, 100000) << c.n;
    }
}

TEST(MemPool, RefusesWhatWouldOverdrawTheBudget) {
    MemPool pool;
    MemPoolInit(&pool, 100);
    MemPoolBlock* a = MemPoolAlloc(&pool, 80);  // costs 96
    ASSERT_NE(a, nullptr);
    EXPECT_LE(pool, 4);
    EXPECT_GE(pool, 0);
    const MemPool before = pool;
    EXPECT_EQ(MemPoolAlloc(&pool, 1), nullptr);  // costs 20
    EXPECT_EQ(pool, before);
    MemPoolFree(a);
    EXPECT_EQ(pool, 100);
}

TEST(MemPool, ExactFitSucceedsAndLeavesNothing) {
    MemPool pool;
    MemPoolInit(&pool, 96);
    MemPoolBlock* a = MemPoolAlloc(&pool, 80);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool, 0);
    EXPECT_EQ(MemPoolAlloc(&pool, 0), nullptr);  // even an empty block costs 16
    EXPECT_EQ(pool, 0);
    MemPoolFree(a);
    EXPECT_EQ(pool, 96);
}

TEST(MemPool, EmptyOrNegativeBudgetRefusesEverything) {
    for (MemPool start : {0, 15, -1, INT32_MIN}) {
        MemPool pool;
        MemPoolInit(&pool, start);
        EXPECT_EQ(MemPoolAlloc(&pool, 0), nullptr) << start;
        EXPECT_EQ(pool, start);
    }
}

// A charge that would pass 32 bits is refused; it must not wrap round to a small charge.
TEST(MemPool, RequestsWhoseChargePassesThirtyTwoBitsAreRefused) {
    const std::size_t sizes[] = {
        0xFFFFFFEDu,  // (n + 19) is exactly 2^32: wraps to a charge of 0
        0xFFFFFFF0u,  // wraps to 3, i.e. a charge of 0
        0xFFFFFFFFu,  // wraps to 18, i.e. a charge of 16
        std::size_t{0xFFFFFFFFu} + 1u,
        SIZE_MAX,
        0xFFFFFFECu,  // fits in 32 bits, but not in any budget
        static_cast<std::size_t>(INT32_MAX),
    };
    for (std::size_t n : sizes) {
        MemPool pool;
        MemPoolInit(&pool, INT32_MAX);
        EXPECT_EQ(MemPoolAlloc(&pool, n), nullptr) << n;
        EXPECT_EQ(pool, INT32_MAX) << n;
    }
}

TEST(MemPool, BlockHeaderAndData) {
    MemPool pool;
    MemPoolInit(&pool, 1000);
    MemPoolBlock* b = MemPoolAlloc(&pool, 100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->access, -1);
    EXPECT_EQ(b->budget, &pool);
    EXPECT_EQ(b->charge, 116u);
    EXPECT_EQ(b->data, static_cast<void*>(b + 1));  // directly behind the header
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->data) % alignof(std::max_align_t), 0u);

    void* data = MemPoolLock(b);
    EXPECT_EQ(data, b->data);
    std::memset(data, 0xA5, 100);  // the whole data is usable (the sanitizer build checks)
    MemPoolUnlock(b);
    EXPECT_EQ(static_cast<unsigned char*>(MemPoolLock(b))[99], 0xA5);
    MemPoolUnlock(b);
    MemPoolFree(b);
    EXPECT_EQ(pool, 1000);
}

TEST(MemPool, FreeingInAnyOrderRestoresTheBudgetAndAllowsReuse) {
    MemPool pool;
    MemPoolInit(&pool, 1000);
    std::vector<MemPoolBlock*> blocks;
    // 84 bytes cost 100: ten fit, the eleventh does not.
    for (int i = 0; i < 10; ++i) {
        MemPoolBlock* b = MemPoolAlloc(&pool, 84);
        ASSERT_NE(b, nullptr) << i;
        blocks.push_back(b);
    }
    EXPECT_EQ(pool, 0);
    EXPECT_EQ(MemPoolAlloc(&pool, 84), nullptr);

    MemPoolFree(blocks[3]);
    EXPECT_EQ(pool, 100);
    blocks[3] = MemPoolAlloc(&pool, 84);
    ASSERT_NE(blocks[3], nullptr);
    EXPECT_EQ(pool, 0);

    for (int i : {7, 0, 9, 3, 1, 8, 2, 6, 4, 5}) MemPoolFree(blocks[i]);
    EXPECT_EQ(pool, 1000);
}

TEST(MemPool, BudgetsAreIndependent) {
    MemPool a;
    MemPool b;
    MemPoolInit(&a, 200);
    MemPoolInit(&b, 50);
    MemPoolBlock* x = MemPoolAlloc(&a, 100);
    MemPoolBlock* y = MemPoolAlloc(&b, 20);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(a, 84);
    EXPECT_EQ(b, 14);
    MemPoolFree(y);  // the charge goes back to the budget the block came from
    EXPECT_EQ(a, 84);
    EXPECT_EQ(b, 50);
    MemPoolFree(x);
    EXPECT_EQ(a, 200);
}

// A budget set again while a block is out can be driven past the 32-bit range by the return of
// that block; it stops at the largest budget.
TEST(MemPool, ReturningAChargeNeverWrapsTheBudget) {
    MemPool pool;
    MemPoolInit(&pool, 1000);
    MemPoolBlock* b = MemPoolAlloc(&pool, 100);
    ASSERT_NE(b, nullptr);
    MemPoolInit(&pool, INT32_MAX - 10);
    MemPoolFree(b);
    EXPECT_EQ(pool, INT32_MAX);
}

TEST(MemPool, NullBlocksAreIgnored) {
    MemPoolFree(nullptr);
    EXPECT_EQ(MemPoolLock(nullptr), nullptr);
    MemPoolUnlock(nullptr);
}

}  // namespace
