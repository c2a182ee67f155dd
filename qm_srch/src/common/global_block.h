// The global memory helpers of the search library: moveable, zero-initialised blocks of the
// platform's GlobalAlloc family, and a growing array of fixed-size records in one block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

namespace qmsrch {

// n bytes, moveable and zero-initialised; null when memory is short.
plat::HGLOBAL GlobalBlockAlloc(std::size_t n);
// The block's address (locked); null for a null handle.
void* GlobalBlockLock(plat::HGLOBAL h);
// Unlocks; always 0.
int GlobalBlockUnlock(plat::HGLOBAL h);
// Frees a block; a null handle is ignored.
void GlobalBlockFree(plat::HGLOBAL h);
std::size_t GlobalBlockSize(plat::HGLOBAL h);
// Resizes (moveable; new bytes are not zeroed); null on failure, the block unchanged.
plat::HGLOBAL GlobalBlockReAlloc(plat::HGLOBAL h, std::size_t n);
// Grows an array of records of `size` bytes in `*h` (a null handle is an empty array) by one
// and copies `record` into the new last slot. 0, or -21 when the block cannot grow.
std::int16_t GlobalBlockAppend(const void* record, plat::HGLOBAL* h, std::size_t size);

}  // namespace qmsrch
