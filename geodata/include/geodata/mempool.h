// Budgeted memory pool: heap blocks charged against a byte budget that the caller owns.
//
// Every cache of the system (mesh cache, traffic cache, route block cache, the download caches)
// limits the memory it holds with one budget. An allocation that would overdraw the budget is
// refused, and the cache then evicts and tries again; freeing a block returns its charge.
// The allocator itself keeps no state and takes no lock: a budget shared by several threads is
// guarded by its owner.
#pragma once

#include <cstddef>
#include <cstdint>

// A budget: the number of bytes that may still be allocated from it. Owned by the caller.
using MemPool = std::int32_t;

// One allocation. The caller's data lies directly behind this header.
struct MemPoolBlock {
    std::int32_t access;    // -1 when allocated; changed by lock and unlock, read by nothing
    MemPool* budget;        // the budget the block is charged to
    std::uint32_t charge;   // the bytes charged to the budget
    void* data;             // the caller's data, directly behind the header
};
static_assert(offsetof(MemPoolBlock, access) == 0);
static_assert(offsetof(MemPoolBlock, budget) == 8);
static_assert(offsetof(MemPoolBlock, charge) == 16);
static_assert(offsetof(MemPoolBlock, data) == 24);
static_assert(sizeof(MemPoolBlock) == 32);

// Sets the budget to `bytes`.
void MemPoolInit(MemPool* pool, std::int32_t bytes);

// A new block of n data bytes charged to `pool`, or null when the charge would overdraw the
// budget (or does not fit in 32 bits) or memory is short; a refusal leaves the budget unchanged.
// The charge is what the block costs in the system's block layout: a header of four 32-bit words
// plus the data rounded up to a multiple of 4, i.e. (n + 19) rounded down to a multiple of 4.
// Budgets count that size whatever the header takes in memory here, so a budget holds the same
// blocks on every platform. The data is aligned for any type and not initialised.
MemPoolBlock* MemPoolAlloc(MemPool* pool, std::size_t n);

// The charge of a block of n data bytes as MemPoolAlloc counts it, or 0 when it does not fit in
// 32 bits (such a block is always refused).
std::uint32_t MemPoolCharge(std::size_t n);

// Returns the block's charge to its budget and frees the block. Null is ignored.
void MemPoolFree(MemPoolBlock* block);

// Begins an access to the block's data and returns the data address (null for a null block).
void* MemPoolLock(MemPoolBlock* block);

// Ends the access begun by MemPoolLock.
void MemPoolUnlock(MemPoolBlock* block);
