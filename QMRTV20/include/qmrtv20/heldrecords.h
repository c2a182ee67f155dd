// The records that the route controls of this process hold and hand out (route results and
// toll record arrays), each with a serial of its own: an object given a record address checks
// it here, so that it reads only a record a control still holds, never an address a script
// made up nor one that was released (and perhaps reused) since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qmrt {

enum class HeldKind { RouteResult, TollRecords };

// A held record as an object keeps it: its address and serial (serial 0: none).
struct HeldRef {
    const void* data = nullptr;
    std::uint64_t serial = 0;
    bool None() const { return serial == 0; }
};

// Records `bytes` bytes at data as held; a null address gives none.
HeldRef HoldRecord(HeldKind kind, const void* data, std::size_t bytes);
// The record is released: no reference to it is live any more.
void DropRecord(const HeldRef& ref);
// The held record of that kind that starts at data, and its size; nullopt when none does.
std::optional<HeldRef> FindHeld(HeldKind kind, const void* data, std::size_t* bytes = nullptr);
// True while the record ref names is held; its size in bytes.
bool IsHeld(HeldKind kind, const HeldRef& ref, std::size_t* bytes = nullptr);

}  // namespace qmrt
