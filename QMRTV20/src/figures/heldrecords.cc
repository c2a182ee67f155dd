// The table of the records that the route controls of this process hold.
#include "qmrtv20/heldrecords.h"

#include <map>
#include <mutex>
#include <utility>

namespace qmrt {

namespace {

// Keeps one mutex-guarded table for the process, from a record's address to its kind, size and
// serial number. HoldRecord enters an address and returns it with a new serial; FindHeld looks an
// address up, and IsHeld tells whether a reference still names the current entry. The table
// neither copies nor frees the records.
struct Entry {
    HeldKind kind;
    std::uint64_t serial;
    std::size_t bytes;
};

struct Table {
    std::mutex mutex;
    std::map<const void*, Entry> entries;
    std::uint64_t next = 1;
};

Table& TheTable() {
    static Table t;
    return t;
}

}  // namespace

HeldRef HoldRecord(HeldKind kind, const void* data, std::size_t bytes) {
    if (!data) return {};
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::uint64_t serial = t.next++;
    t.entries[data] = Entry{kind, serial, bytes};
    return HeldRef{data, serial};
}

void DropRecord(const HeldRef& ref) {
    if (ref.None()) return;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.entries.find(ref.data);
    // The serial guards against a reused address: if it was held as serial 3 and again as 7, a
    // late drop of 3 leaves entry 7 in place.
    if (it != t.entries.end() && it->second.serial == ref.serial) t.entries.erase(it);
}

std::optional<HeldRef> FindHeld(HeldKind kind, const void* data, std::size_t* bytes) {
    if (!data) return std::nullopt;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.entries.find(data);
    if (it == t.entries.end() || it->second.kind != kind) return std::nullopt;
    if (bytes) *bytes = it->second.bytes;
    return HeldRef{data, it->second.serial};
}

bool IsHeld(HeldKind kind, const HeldRef& ref, std::size_t* bytes) {
    if (ref.None()) return false;
    // The size is written once address and kind match, even if the serial then differs and the
    // answer is false.
    const std::optional<HeldRef> now = FindHeld(kind, ref.data, bytes);
    return now && now->serial == ref.serial;
}

}  // namespace qmrt
