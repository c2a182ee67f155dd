// Budgeted memory pool: the implementation.
#include "geodata/mempool.h"

#include <climits>
#include <cstdlib>
#include <new>

std::uint32_t MemPoolCharge(std::size_t n) {
    // Computed in 64 bits so that nothing wraps: a charge past 32 bits is no charge at all.
    if (n > UINT32_MAX - 19u) return 0;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) + 19u) & ~std::uint64_t{3});
}

void MemPoolInit(MemPool* pool, std::int32_t bytes) {
    *pool = bytes;
}

MemPoolBlock* MemPoolAlloc(MemPool* pool, std::size_t n) {
    const std::uint32_t charge = MemPoolCharge(n);
    if (charge == 0) return nullptr;
    if (static_cast<std::int64_t>(*pool) - static_cast<std::int64_t>(charge) < 0) return nullptr;

    // The budget test above bounds n below 2^31, so this sum cannot overflow.
    void* mem = std::malloc(sizeof(MemPoolBlock) + n);
    if (mem == nullptr) return nullptr;

    *pool -= static_cast<std::int32_t>(charge);
    auto* block = ::new (mem) MemPoolBlock;
    block->access = -1;
    block->budget = pool;
    block->charge = charge;
    block->data = block + 1;
    return block;
}

void MemPoolFree(MemPoolBlock* block) {
    if (block == nullptr) return;
    // A budget set again while blocks were out could pass the 32-bit range on their return;
    // it stops at the largest budget instead of wrapping.
    std::int64_t sum = static_cast<std::int64_t>(*block->budget) + block->charge;
    *block->budget = static_cast<std::int32_t>(sum > INT32_MAX ? INT32_MAX : sum);
    block->~MemPoolBlock();
    std::free(block);
}

void* MemPoolLock(MemPoolBlock* block) {
    if (block == nullptr) return nullptr;
    block->access = static_cast<std::int32_t>(static_cast<std::uint32_t>(block->access) - 1u);
    return block->data;
}

void MemPoolUnlock(MemPoolBlock* block) {
    if (block == nullptr) return;
    block->access = static_cast<std::int32_t>(static_cast<std::uint32_t>(block->access) + 2u);
}
