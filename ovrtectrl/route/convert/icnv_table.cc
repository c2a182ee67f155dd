// The ICNV table: list files, sizes and the shared segment of the conversion blocks.
#include "convert/icnv_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "calc/calculation.h"
#include "convert/icnv_main.h"
#include "convert/process_services.h"
#include "platform/file.h"
#include "store/block_cache.h"

namespace rte {

namespace {

// Bounds of the mesh key scan in make_mesh_list, both ends included, in steps of 0x10: 303 rows by
// 432 columns give 130,896 candidate keys, of which at most kMeshListEntries are kept.
constexpr std::uint16_t kRowFirst = 0x52C0, kRowLast = 0x65A0;
constexpr std::uint16_t kColumnFirst = 0x3000, kColumnLast = 0x4AF0;
// Layout of a 3-layer block as set_tbl_3l reads it: records start at byte 32, and each takes 6
// bytes of head plus 64 u16 offsets, 6 + 128 = 134 bytes.
constexpr std::size_t kPrimaryRecordsAt = 32;
constexpr std::size_t kPrimaryRecordBytes = 134;
constexpr std::size_t kPrimaryOffsets = 64;

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Rounds up to whole 16-byte units: 16 stays 16, 17 becomes 32. The size checks and CopyAtCursor
// must round alike, or the segment would not match what is copied into it.
std::size_t Round16(std::size_t n) { return (n + 15) / 16 * 16; }

// Opens the data set at the VICS library folder (with the route data number of the data set
// open now); false when VICSLIB is missing or names no folder.
bool OpenLibraryDataSet() {
    const char* lib = RteGetEnv("VICSLIB");
    // The name "x" is only a probe: an empty join means that the setting names no usable folder.
    if (!lib || icnv_join(lib, "x").empty()) return false;
    RteOpenDataSet(lib, RteDataSetState().routeDataNo);
    return true;
}

// A loaded block of the cache, held as user 1 until it goes out of scope.
class CachedBlock {
public:
    // A failed step leaves data_ null, which is what loaded() reports. The destructor releases the
    // slot in either case, so callers only test loaded() and must not keep data() beyond the
    // object's scope.
    CachedBlock(std::uint32_t kind, std::uint32_t key) : slot_(RteCacheLoad(kUserCaller, kind, key, 0, 0)) {
        RteCacheSlot record;
        if (RteCacheGetSlot(slot_, &record) != 0 || record.state != kCacheLoaded) return;
        void* data = nullptr;
        RteCacheGetData(slot_, &data);
        if (!data) return;
        data_ = static_cast<const std::uint8_t*>(data);
        size_ = record.size;
    }
    ~CachedBlock() { RteCacheRelease(kUserCaller, slot_, 1); }
    CachedBlock(const CachedBlock&) = delete;
    CachedBlock& operator=(const CachedBlock&) = delete;
    bool loaded() const { return data_ != nullptr; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint16_t slot_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// A list file mapped whole, unmapped when it goes out of scope.
class MappedList {
public:
    explicit MappedList(std::int32_t (*reader)(int*, std::uint8_t**, std::size_t*)) { ok_ = reader(&fd_, &buf_, &size_) == 0; }
    ~MappedList() {
        // A failed reader has left nothing to unmap, so only a successful mapping is undone.
        if (ok_) unmap_file(buf_, size_, fd_);
    }
    MappedList(const MappedList&) = delete;
    MappedList& operator=(const MappedList&) = delete;
    bool ok() const { return ok_; }
    std::span<const std::uint8_t> bytes() const { return {buf_, size_}; }

private:
    bool ok_ = false;
    int fd_ = -1;
    std::uint8_t* buf_ = nullptr;
    std::size_t size_ = 0;
};

// The keys of a mapped mesh list (at most 5,000 whole entries).
std::vector<std::uint32_t> MeshKeys(std::span<const std::uint8_t> list) {
    // Bytes after the last whole entry are dropped: a list of 10 bytes gives 2 keys.
    std::vector<std::uint32_t> keys(std::min(kMeshListEntries, list.size() / 4));
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = U32(list.data() + 4 * i);
    return keys;
}
// The route meshes of a mapped route mesh list (at most 110 entries).
std::vector<std::uint16_t> RouteMeshes(std::span<const std::uint8_t> list) {
    std::vector<std::uint16_t> meshes(std::min<std::size_t>(kRteListMeshes, list.size() / 2));
    for (std::size_t i = 0; i < meshes.size(); ++i) meshes[i] = U16(list.data() + 2 * i);
    return meshes;
}

bool WriteList(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = icnv_library_path(name);
    if (path.empty()) return false;
    return plat::WriteFileAtomic(path, bytes);
}

// The route mesh number fills the high half of the cache key and the low half stays 0: mesh 0x12
// gives 0x00120000.
std::uint32_t RouteBlockKey(std::uint16_t mesh) { return std::uint32_t{mesh} << 16; }

// The records of a 3-layer block that lie inside it; 0 when the count does not fit.
std::size_t PrimaryRecords(const CachedBlock& b) {
    if (b.size() < kPrimaryRecordsAt) return 0;
    const std::uint32_t n = U32(b.data() + 20);
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing. A
    // block of 300 bytes has room for (300 - 32) / 134 = 2 records; a count of 3 makes the whole
    // block count as having none.
    if (n > (b.size() - kPrimaryRecordsAt) / kPrimaryRecordBytes) return 0;
    return n;
}

// Copies a block into the table at the cursor and advances the cursor past it (to the next
// 16-byte boundary); false when the block does not fit.
bool CopyAtCursor(std::uint8_t* table, std::size_t tableSize, std::uint32_t* cursor, const CachedBlock& b) {
    // The cursor counts 16-byte units. With cursor 10, a block of 100 bytes goes to byte 160 and
    // the cursor moves on by 112 / 16 = 7 to 17.
    const std::size_t at = std::size_t{*cursor} * 16;
    // The start is compared first, so that the subtraction cannot wrap below zero.
    if (at > tableSize || b.size() > tableSize - at) return false;
    std::memcpy(table + at, b.data(), b.size());
    *cursor += static_cast<std::uint32_t>(Round16(b.size()) / 16);
    return true;
}

}  // namespace

std::int32_t make_mesh_list() {
    if (!OpenLibraryDataSet()) return -1;
    // Entries without a mesh keep the filler 0xFFFFFFFF. It is larger than any scanned key, so the
    // list stays ascending to its end, as mesh_index_search needs.
    std::vector<std::uint8_t> bytes(kMeshListBytes, 0xFF);
    std::size_t n = 0;
    // Rows outside and columns inside produce the keys in ascending order, starting with
    // 0x52C03000. Changing the loop order would break the binary search, and a mesh's place in
    // this list is also its index in the table.
    for (std::uint32_t row = kRowFirst; row <= kRowLast && n < kMeshListEntries; row += 0x10)
        for (std::uint32_t col = kColumnFirst; col <= kColumnLast && n < kMeshListEntries; col += 0x10) {
            const std::uint32_t key = row << 16 | col;
            if (CachedBlock(kIcnvKind2Layer, key).loaded()) Put32(bytes.data() + 4 * n++, key);
        }
    // The blocks loaded above have already been released by their destructors when the class is
    // evicted.
    RteCacheEvictClass(0);
    return WriteList(kMeshListName, bytes) ? 0 : -1;
}

std::int32_t make_rte_list() {
    if (!OpenLibraryDataSet()) return -1;
    std::vector<std::uint8_t> bytes;
    // Only meshes whose block loads are written, two bytes each in ascending order; unlike the
    // mesh list, this one has no filler and its length gives the count.
    for (std::uint16_t m = 0; m < kRteListMeshes; ++m)
        if (CachedBlock(kIcnvKind3Layer, RouteBlockKey(m)).loaded()) {
            bytes.push_back(static_cast<std::uint8_t>(m));
            bytes.push_back(static_cast<std::uint8_t>(m >> 8));
        }
    RteCacheEvictClass(0);
    return WriteList(kRteListName, bytes) ? 0 : -1;
}

// After a 0 result the caller owns the mapping and has to hand buffer, size and descriptor back to
// unmap_file, as MappedList and the file mode do.
std::int32_t read_2nd_mesh_list(int* descriptor, std::uint8_t** buffer, std::size_t* size) {
    const std::string path = icnv_library_path(kMeshListName);
    if (path.empty()) return -1;
    return map_file(path, descriptor, buffer, size);
}

std::int32_t read_rte_mesh_list(int* descriptor, std::uint8_t** buffer, std::size_t* size) {
    const std::string path = icnv_library_path(kRteListName);
    if (path.empty()) return -1;
    return map_file(path, descriptor, buffer, size);
}

// Adds up the padded sizes of the blocks that set_tbl_3l will copy, so both must walk the same
// list and skip the same blocks. A block of 100 bytes counts as 112. Without a loaded block the
// result is -1.
std::int32_t checksize_3l(std::size_t* size) {
    *size = 0;
    if (!OpenLibraryDataSet()) return -1;
    MappedList list(read_rte_mesh_list);
    if (!list.ok()) return -1;
    bool any = false;
    for (std::uint16_t m : RouteMeshes(list.bytes())) {
        CachedBlock b(kIcnvKind3Layer, RouteBlockKey(m));
        if (!b.loaded()) continue;
        *size += Round16(b.size());
        any = true;
    }
    RteCacheEvictClass(0);
    return any ? 0 : -1;
}

std::int32_t checksize_2l(std::size_t* size) {
    *size = 0;
    if (!OpenLibraryDataSet()) return -1;
    MappedList list(read_2nd_mesh_list);
    if (!list.ok()) return -1;
    bool any = false;
    for (std::uint32_t key : MeshKeys(list.bytes())) {
        // Entries that hold no mesh are passed over without asking the cache for a block.
        if (key == kNoPosition) continue;
        CachedBlock b(kIcnvKind2Layer, key);
        if (!b.loaded()) continue;
        *size += Round16(b.size());
        any = true;
    }
    RteCacheEvictClass(0);
    return any ? 0 : -1;
}

// Copies the 3-layer blocks from the cursor onward and enters, for the meshes their records name,
// where the mesh's group lies. The cursor is left behind the last block, where set_tbl_2l
// continues.
std::int32_t set_tbl_3l(std::uint8_t* table, std::size_t tableSize, std::uint32_t* cursor) {
    if (!table || tableSize < kIcnvHeaderBytes || !OpenLibraryDataSet()) return -1;
    MappedList meshList(read_2nd_mesh_list);
    MappedList routeList(read_rte_mesh_list);
    if (!meshList.ok() || !routeList.ok()) return -1;
    bool any = false;
    for (std::uint16_t m : RouteMeshes(routeList.bytes())) {
        CachedBlock b(kIcnvKind3Layer, RouteBlockKey(m));
        if (!b.loaded() || b.size() == 0) continue;
        // Taken before the copy moves the cursor, because the offsets in the records count from
        // the start of the block.
        const std::uint32_t blockAt = *cursor;
        if (!CopyAtCursor(table, tableSize, cursor, b)) return -1;
        const std::size_t records = PrimaryRecords(b);
        for (std::size_t r = 0; r < records; ++r) {
            const std::uint8_t* rec = b.data() + kPrimaryRecordsAt + kPrimaryRecordBytes * r;
            const std::uint32_t raw = U32(rec);
            // The record stores the row half first, while a mesh key has the row in its high half,
            // so the halves are swapped: 0x300052C0 becomes 0x52C03000.
            const std::uint32_t base = raw << 16 | raw >> 16;
            for (std::size_t j = 0; j < kPrimaryOffsets; ++j) {
                const std::uint16_t offset = U16(rec + 6 + 2 * j);
                // An offset that does not lie inside the block names nothing.
                if (offset == 0xFFFF || std::size_t{offset} * 16 >= b.size()) continue;
                // The 64 offsets form a square of 8 rows by 8 columns, and one step adds 0x10 to
                // the row or column half. For base 0x52C03000, j = 10 is one row and two columns
                // on: 0x52D03020.
                const std::uint32_t key = base + (static_cast<std::uint32_t>(j / 8) << 20) + (static_cast<std::uint32_t>(j % 8) << 4);
                const std::uint32_t i = mesh_index_search(meshList.bytes(), key);
                // Table entries are numbered by the place in the mesh list, so a mesh that is not
                // listed has no entry to fill.
                if (i == kMeshNotListed) continue;
                std::uint8_t* entry = table + kIcnvMeshEntries + kIcnvMeshEntryBytes * i;
                // Both parts are in 16-byte units: a block at 2000 and offset 5 give position
                // 2005, byte 32,080. If two records name the same mesh, the later one overwrites
                // the entry.
                Put32(entry, blockAt + offset);
                Put16(entry + 4, m);
            }
        }
        any = true;
    }
    RteCacheEvictClass(0);
    return any ? 0 : -1;
}

std::int32_t set_tbl_2l(std::uint8_t* table, std::size_t tableSize, std::uint32_t* cursor) {
    if (!table || tableSize < kIcnvHeaderBytes || !OpenLibraryDataSet()) return -1;
    MappedList meshList(read_2nd_mesh_list);
    if (!meshList.ok()) return -1;
    const std::vector<std::uint32_t> keys = MeshKeys(meshList.bytes());
    bool any = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == kNoPosition) continue;
        CachedBlock b(kIcnvKind2Layer, keys[i]);
        if (!b.loaded() || b.size() == 0) continue;
        const std::uint32_t blockAt = *cursor;
        if (!CopyAtCursor(table, tableSize, cursor, b)) return -1;
        // Index i is the mesh's place in the list, the same index that set_tbl_3l gets from
        // mesh_index_search, so both positions of a mesh are found with one search.
        Put32(table + kIcnv2LayerPositions + 4 * i, blockAt);
        any = true;
    }
    RteCacheEvictClass(0);
    return any ? 0 : -1;
}

std::int32_t make_icnv_tbl() {
    // The lists come first because the size checks and both fill steps read them back from the
    // library folder.
    if (make_mesh_list() != 0 || make_rte_list() != 0) return -1;
    std::size_t size3 = 0, size2 = 0;
    if (checksize_3l(&size3) != 0 || checksize_2l(&size2) != 0) return -1;
    const std::size_t size = std::size_t{kIcnvFirstBlock} * 16 + size3 + size2;
    // A table of an earlier run is replaced: a segment found by its key keeps its old size.
    shm_remove(IVCS_V2R_SHMKEY);
    const std::int32_t slot = shm_get(IVCS_V2R_SHMKEY, size, 0x3A4);
    std::uint8_t* table = shm_attach(slot);
    if (!table) return -1;
    // Marks the table as unfinished before anything else is written. An error return below leaves
    // the mark in place, and the file mode then refuses the table.
    Put16(table, kIcnvBuilding);
    Put16(table + 2, 0);
    // Meshes for which the fill steps find no block keep kNoPosition in both places.
    for (std::size_t i = 0; i < kMeshListEntries; ++i) {
        Put32(table + kIcnvMeshEntries + kIcnvMeshEntryBytes * i, kNoPosition);
        Put32(table + kIcnv2LayerPositions + 4 * i, kNoPosition);
    }
    // One cursor runs through both fill steps, so the 2-layer blocks follow the 3-layer blocks
    // directly; the segment size was computed for this packing.
    std::uint32_t cursor = kIcnvFirstBlock;
    if (set_tbl_3l(table, size, &cursor) != 0) return -1;
    if (set_tbl_2l(table, size, &cursor) != 0) return -1;
    // Must stay the last write, since readers take the table as complete once the building mark is
    // gone.
    Put16(table, kIcnvReady);
    shm_detach(table);
    return 0;
}

std::uint32_t mesh_index_search(std::span<const std::uint8_t> list, std::uint32_t key) {
    const std::size_t n = std::min(kMeshListEntries, list.size() / 4);
    // Without this return, n - 1 would wrap for an empty list.
    if (n == 0) return kMeshNotListed;
    std::size_t low = 0, high = n - 1;
    // Narrows to the first entry not below the key. In {10, 20, 30, 40}, key 30 goes from 0..3 to
    // 2..3 to 2..2 and matches; key 25 also ends at index 2, where 30 differs, so it is not
    // listed.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (U32(list.data() + 4 * mid) < key)
            low = mid + 1;
        else
            high = mid;
    }
    return U32(list.data() + 4 * low) == key ? static_cast<std::uint32_t>(low) : kMeshNotListed;
}

}  // namespace rte
