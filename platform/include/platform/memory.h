// Global memory blocks (the GlobalAlloc family).
//
// A fixed block's handle is its address, as on Win32: GlobalLock returns the handle itself and
// a caller that kept only the address frees it with GlobalFree(static_cast<HGLOBAL>(p)).
// A moveable block is reached through GlobalLock, which counts locks; its address may change
// on GlobalReAlloc while it is unlocked, its handle never does. Every handle is checked
// against the table of live blocks, so a stale or foreign handle fails instead of corrupting
// memory. Failures set the last error (platform/error.h).
#pragma once

#include "platform/api.h"
#include "platform/types.h"

namespace PLAT_VISIBLE plat {

struct GlobalMemoryBlock;
using HGLOBAL = GlobalMemoryBlock*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Largest block; the system was written for a 32-bit address space, and a request beyond it
// comes from damaged data.
inline constexpr SIZE_T GLOBAL_ALLOC_MAX = 0x7FFFFFFF;

// A new block of `bytes` bytes (0 is allowed), or null (ERROR_NOT_ENOUGH_MEMORY, or
// ERROR_INVALID_PARAMETER for flags other than those above).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);

// The block's address (for a moveable block, the lock count goes up), or null.
void* GlobalLock(HGLOBAL mem);

// Lowers a moveable block's lock count: nonzero while it stays locked, 0 once unlocked (and
// for a fixed block).
BOOL GlobalUnlock(HGLOBAL mem);

// The size asked for when the block was allocated or last resized; 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL mem);

// Resizes a block; GMEM_ZEROINIT clears the bytes it grows by. A fixed block moves only when
// GMEM_MOVEABLE is given (the result is then its new handle); a moveable block moves unless
// it is locked and GMEM_MOVEABLE is not given. Returns the handle, or null with the block
// unchanged when it cannot be resized.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);

// Frees a block; null on success, `mem` itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL mem);

}  // namespace plat
