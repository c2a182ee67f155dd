// The outside find library behind the find window: its blocks measured by their own counts,
// checked against the heap block that holds them, copied, then handed back to it.
#include "find_library.h"

#include <malloc.h>

#include "ovfndctrl.h"

namespace qmv20 {

namespace {

// The blocks as the library lays them out are the blocks the window reads.
static_assert(kOvFndListRecordBytes == kFndListRecordSize && kOvFndPlaceRecordBytes == kFndPlaceRecordSize);
static_assert(kOvFndTextFieldBytes == kFndNameBytes && kOvFndTextFieldBytes == kFndReadingOffset);
static_assert(kOvFndListRecordBytes >= kFndPlacePosOffset && kOvFndDetailRecordBytes > kFndDetailAddressOffset);
static_assert(kOvFndKindList == kFndKindList && kOvFndKindPlace == kFndKindPlace);

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Frees a block of the library when it goes.
struct Block {
    void* p = nullptr;
    ~Block() { OVFndFreeInfo(p); }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(p); }
    // The bytes that may be read of it. The library's blocks are C heap blocks (it frees them
    // with free), so the heap's own measure of the block bounds them, whatever the block's
    // count says.
    std::size_t size() const { return p != nullptr ? malloc_usable_size(p) : 0; }
};

}  // namespace

void OvFndLibrary::SetPath(const std::string& dataDir) { OVFndSetPath(dataDir.c_str()); }

std::optional<std::vector<std::uint8_t>> OvFndLibrary::GetInfo(const std::string& path, int* kind, bool all) {
    Block block;
    int k = 0;
    if (!OVFndGetInfo(path.c_str(), &block.p, &k, all ? 1 : 0) || block.p == nullptr) return std::nullopt;
    // The block's size follows from its count (a list of other kinds is its count alone); a
    // block shorter than its count says is refused as a failed query.
    const std::size_t held = block.size();
    if (held < 4) return std::nullopt;
    const std::uint64_t count = U32(block.bytes());
    std::uint64_t size = 4;
    if (k == kFndKindList) size = 4 + count * kFndListRecordSize;
    if (k == kFndKindPlace) size = 8 + count * kFndPlaceRecordSize;
    if (size > held) return std::nullopt;
    *kind = k;
    return std::vector<std::uint8_t>(block.bytes(), block.bytes() + size);
}

bool OvFndLibrary::ChangeBearing(const std::array<std::uint16_t, 4>& position, std::string* x, std::string* y) {
    char bx[kOvFndBearingBytes] = {}, by[kOvFndBearingBytes] = {};
    if (!OVFndChangeBearing(position[0], position[1], position[2], position[3], bx, by)) return false;
    *x = bx;
    *y = by;
    return true;
}

std::optional<std::vector<std::uint8_t>> OvFndLibrary::GetDetail(const std::string& path) {
    Block record;
    if (!OVFndGetDetail(path.c_str(), &record.p) || record.p == nullptr) return std::nullopt;
    if (record.size() < kOvFndDetailRecordBytes) return std::nullopt;
    return std::vector<std::uint8_t>(record.bytes(), record.bytes() + kOvFndDetailRecordBytes);
}

FindLibrary& DefaultFindLibrary() {
    static OvFndLibrary library;
    return library;
}

}  // namespace qmv20
