// The mesh address files as the search reads them: their paths, the decoding of a mesh's block,
// the table of files a load uses and the cache of decoded blocks.
#include "mesh_file.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/text.h"
#include "search_state.h"

namespace qmsrch {
namespace {

constexpr std::uint32_t kSetCodes = 0xA000;
constexpr std::uint32_t kSetBlocks = 0x5000;
constexpr std::uint32_t kSetHouses = 0xB000;
// Marks a polygon without an address code; it is exempt from the range check in DecodeSets.
constexpr std::uint16_t kNoCode = 0xFFFF;

struct MeshFileSlot {
    std::string path;
    std::uint32_t key = 0;
    bool missing = false;  // the file did not open; not tried again while the slot lives
    // Cleared at the start of a load and set for the files it needs; slots left unmarked are
    // dropped at its end.
    bool used = false;
    bool headerOk = false;
    MeshFileHeader header;
    plat::File file;
};

// Kept from one load to the next with the files closed. Nothing here locks the slots or the cache,
// so calls that use them must not overlap.
std::vector<MeshFileSlot> g_slots;
std::vector<MeshBlockEntry> g_cache;

// Compares the mesh numbers alone, so two positions inside one mesh count as equal.
bool SameMesh(const AddrMeshPoint& a, const AddrMeshPoint& b) {
    return a.primary == b.primary && a.secondary == b.secondary && a.third == b.third;
}

// The polygons of a record set: heads of `headBytes` bytes whose fields `read` takes, each
// followed by its vertex list.
template <class ReadHead>
bool ReadPolygons(plat::ByteReader& r, std::size_t headBytes, ReadHead read,
                  std::vector<MeshPolygon>& out) {
    std::uint16_t n = 0;
    if (!r.u16be(n)) return false;
    out.clear();
    // The count is limited by what the data can hold: 65535 polygons claimed with 120 bytes left
    // and 12-byte heads reserve room for 10.
    out.reserve(std::min<std::size_t>(n, r.remaining() / headBytes));
    for (std::uint16_t i = 0; i < n; ++i) {
        std::span<const std::uint8_t> head;
        if (!r.view(head, headBytes)) return false;
        // A reader of its own confines `read` to the head, and r already stands at the vertices
        // whatever `read` consumes.
        plat::ByteReader h(head);
        MeshPolygon p{};
        std::uint16_t count = 0;
        read(h, p, count);
        // A vertex takes 4 bytes. Checking this before the resize means the reads in the loop
        // below cannot run short.
        if (!h.ok() || static_cast<std::size_t>(count) * 4 > r.remaining()) return false;
        p.vertices.resize(count);
        for (MeshVertex& v : p.vertices) {
            r.u16be(v.x);
            r.u16be(v.y);
            // Only the low 15 bits are kept, so 0x8005 becomes 5.
            v.x &= 0x7FFF;
            v.y &= 0x7FFF;
        }
        out.push_back(std::move(p));
    }
    return r.ok();
}

// Opens a slot's file and reads its header and index. False when the file is missing or its
// header cannot be read (the mesh then has no data).
bool OpenSlot(MeshFileSlot& slot) {
    // A file already opened in this load is not parsed again; the earlier result stands.
    if (slot.file) return slot.headerOk;
    if (slot.missing) return false;
    slot.file = plat::File::Open(slot.path, plat::FileAccess::Read);
    if (!slot.file) {
        slot.missing = true;
        return false;
    }
    // Room for the header and the largest index. A shorter file is fine here, as the parser gets
    // only the bytes that were read.
    std::uint8_t head[kMeshHeaderBytes + 4 * kMeshIndexMax];
    std::size_t got = 0;
    slot.headerOk = slot.file.Read(head, sizeof head, got) &&
                    ParseMeshHeader(std::span(head, got), kMeshKindBlocks, slot.header);
    return slot.headerOk;
}

// Reads and decodes the block at `offset`. 0 (with `entry` filled, or without data for a damaged
// block); -1 short; -13 the seek failed.
std::int16_t ReadBlock(plat::File& file, std::uint32_t offset, MeshBlockEntry& entry) {
    std::vector<std::uint8_t> block;
    if (const auto st = ReadMeshBlockBytes(file, offset, block); st != kSrchOk) return st;
    MeshBlockData data;
    // A block that does not decode leaves hasData false but still returns kSrchOk, so one damaged
    // block does not end the load.
    if (DecodeMeshBlock(block, data)) {
        entry.data = std::move(data);
        entry.hasData = true;
    }
    return kSrchOk;
}

}  // namespace

// An unknown kind leaves `path` unchanged.
void MeshFilePath(const AddrMeshPoint& m, std::string& path, int kind) {
    const char* folder = nullptr;
    const char* ext = nullptr;
    if (kind == kMeshKindBlocks) {
        folder = "qmstd3\\QM400\\40\\";
        ext = ".hkg";
    } else if (kind == kMeshKindHouses) {
        folder = "qmstd3\\QM400\\50\\";
        ext = ".hkK";
    } else {
        return;
    }
    char name[32];
    // The key is padded to seven hex digits: 0x12345 gives 0012345 before the extension.
    std::snprintf(name, sizeof name, "%07lx%s", static_cast<unsigned long>(MeshFileKey(m)), ext);
    path = MapDataFolder() + folder + name;
}

namespace {

bool DecodeSets(std::span<const std::uint8_t> block, MeshBlockData& out) {
    std::span<const std::uint8_t> bytes;
    std::vector<MeshSetDescriptor> sets;
    if (!MeshBlockSets(block, bytes, sets)) return false;
    for (const auto& [kind, offset] : sets) {
        if (kind != kSetCodes && kind != kSetBlocks && kind != kSetHouses) continue;
        // Offsets count from the start of `bytes`, so each set gets a new reader and the sets may
        // lie in any order.
        plat::ByteReader r(bytes);
        if (!r.seek(offset)) return false;
        if (kind == kSetCodes) {
            if (!ReadMeshCodeTable(r, out.codes)) return false;
        } else if (kind == kSetBlocks) {
            auto read = [](plat::ByteReader& h, MeshPolygon& p, std::uint16_t& count) {
                std::uint32_t tag = 0;
                h.u32be(tag);
                h.skip(4);
                h.u16be(count);
                // The top byte is the code index and the low 16 bits the banchi: 0x0200000F means
                // code 2, banchi 15.
                p.codeIndex = tag == 0xFFFFFFFF ? kNoCode : static_cast<std::uint16_t>(tag >> 24);
                p.banchi = static_cast<std::uint16_t>(tag);
                // This head has no go field, so the value is fixed.
                p.go = 0xFFFF;
            };
            if (!ReadPolygons(r, 10, read, out.blocks)) return false;
        } else {
            auto read = [](plat::ByteReader& h, MeshPolygon& p, std::uint16_t& count) {
                h.skip(2);
                h.u16be(p.codeIndex);
                h.u16be(p.banchi);
                h.u16be(p.go);
                h.skip(2);
                h.u16be(count);
            };
            if (!ReadPolygons(r, 12, read, out.houses)) return false;
        }
    }
    // Every address a polygon names must be in the block's code table.
    auto badCode = [&](const MeshPolygon& p) {
        // Checked after all sets are read, because the code table may come after the polygons that
        // refer to it.
        return p.codeIndex != kNoCode && p.codeIndex >= out.codes.size();
    };
    return std::none_of(out.blocks.begin(), out.blocks.end(), badCode) &&
           std::none_of(out.houses.begin(), out.houses.end(), badCode);
}

}  // namespace

bool DecodeMeshBlock(std::span<const std::uint8_t> block, MeshBlockData& out) {
    out = MeshBlockData{};
    if (DecodeSets(block, out)) return true;
    // Clears what was decoded before the failure, so the caller gets either a full block or an
    // empty one.
    out = MeshBlockData{};
    return false;
}

// Makes the cache match `meshes`: drops blocks no longer asked for, keeps those still wanted and
// reads the rest. Pointers from FindMeshBlock do not survive this call.
std::int16_t LoadMeshBlocks(std::span<const AddrMeshPoint> meshes) {
    auto requested = [&](const AddrMeshPoint& p) {
        return std::any_of(meshes.begin(), meshes.end(),
                           [&](const AddrMeshPoint& m) { return SameMesh(m, p); });
    };
    std::erase_if(g_cache, [&](const MeshBlockEntry& e) { return !requested(e.point); });
    if (g_cache.empty()) g_cache.shrink_to_fit();
    for (MeshFileSlot& slot : g_slots) slot.used = false;

    std::int16_t status = kSrchOk;
    try {
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            const AddrMeshPoint& m = meshes[i];
            // Skips a mesh that already occurred earlier in the list, so repeated points cost no
            // second read.
            if (std::any_of(meshes.begin(), meshes.begin() + static_cast<std::ptrdiff_t>(i),
                            [&](const AddrMeshPoint& e) { return SameMesh(e, m); }))
                continue;
            const std::uint32_t key = MeshFileKey(m);
            auto slot = std::find_if(g_slots.begin(), g_slots.end(),
                                     [&](const MeshFileSlot& s) { return s.key == key; });
            if (slot == g_slots.end()) {
                if (g_slots.size() >= kMeshFileSlotsMax) {
                    status = kMeshTableFull;
                    break;
                }
            } else {
                slot->used = true;
            }
            // Comes after the slot was marked, so the slot of a cached mesh is not swept away.
            if (FindMeshBlock(m)) continue;
            MeshBlockEntry entry;
            entry.point = m;
            if (slot == g_slots.end()) {
                MeshFileSlot fresh;
                MeshFilePath(m, fresh.path, kMeshKindBlocks);
                fresh.key = key;
                fresh.used = true;
                g_slots.push_back(std::move(fresh));
                // push_back may move the slots, so the iterator has to be taken again.
                slot = g_slots.end() - 1;
            }
            std::int16_t st = kSrchOk;
            if (OpenSlot(*slot) && slot->header.textMatches) {
                const auto position = MeshIndexPosition(slot->header, m, st);
                // An index value of 0 means the file has no block for this mesh.
                if (position && slot->header.index[*position] != 0)
                    st = ReadBlock(slot->file, slot->header.index[*position], entry);
            }
            // Stored with or without data, so a mesh without a block is not looked up again while
            // it stays requested.
            g_cache.push_back(std::move(entry));
            // A short file counts as a mesh without data and the load goes on; other failures end
            // it.
            if (st < 0 && st != kSrchNotFound) {
                status = st;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        status = kSrchNoMemory;
    }
    // Reached after errors too, so no file stays open between loads. headerOk is reset with it
    // because the header belongs to the closed file.
    for (MeshFileSlot& slot : g_slots) {
        slot.file.Close();
        slot.headerOk = false;
    }
    std::erase_if(g_slots, [](const MeshFileSlot& s) { return !s.used; });
    // Tested last, so that a call without meshes still empties the cache and the slots.
    if (meshes.empty()) return kMeshNoMeshes;
    return status;
}

// Null means the mesh was not loaded; an entry may still have hasData false. The pointer is valid
// until the next load or release.
const MeshBlockEntry* FindMeshBlock(const AddrMeshPoint& m) {
    for (const MeshBlockEntry& e : g_cache)
        if (SameMesh(e.point, m)) return &e;
    return nullptr;
}

void ReleaseMeshBlocks() {
    g_cache.clear();
    g_cache.shrink_to_fit();
    // Also forgets which files were missing, so the next load tries them again.
    g_slots.clear();
}

}  // namespace qmsrch
