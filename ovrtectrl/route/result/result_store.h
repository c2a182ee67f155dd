// The result blocks that this library has handed out and not yet freed.
//
// A handle is the address of a fixed block. Every accessor looks its handle up here first, so a
// null, released or foreign pointer is refused instead of read, and every read is bounded by the
// block's recorded size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rte {

struct BlockSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// A zero-filled fixed block of `size` bytes (at least 1), registered as live; null when out of
// memory.
void* ResultAlloc(std::size_t size);
// True with the block's bytes when `handle` is a live block of this library.
bool ResultFind(const void* handle, BlockSpan& out);
// Frees a live block; false (and nothing done) for null or an unknown pointer.
bool ResultFree(void* handle);
// Number of live blocks (for tests of ownership).
std::size_t ResultLiveCount();

}  // namespace rte
