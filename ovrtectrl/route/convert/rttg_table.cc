// The RTTG table: route-mesh files gathered into the shared segment.
#include "convert/rttg_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "calc/calculation.h"
#include "convert/process_services.h"
#include "platform/file.h"

namespace rte {

namespace {

// Gathers many route-mesh files into one segment, where a mesh's data is found by its number.
// make_rttg_tbl adds the 3-layer folder, then the 2-layer folders listed in an index file, handing
// rttg_add_dir the running end of the segment. That call appends the files to a common byte list
// and notes their starts in a common offset array. The segment is created last, when its full size
// is known, and receives the header and then the file bytes.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The whole file, at most `maxBytes`; nothing when it cannot be opened, is empty, larger, or
// cannot be read in full.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path, std::size_t maxBytes) {
    plat::File f = plat::File::Open(path, plat::FileAccess::Read);
    if (!f.IsOpen()) return std::nullopt;
    const std::optional<std::uint64_t> size = f.Size();
    if (!size || *size == 0 || *size > maxBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (!f.ReadExact(bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

// The decimal value of the leading digits of a name's first four characters.
std::uint32_t RouteMeshOfName(const char* name) {
    std::uint32_t v = 0;
    // A name without a leading digit gives 0 and so counts as mesh 0. Four digits reach 9,999 at
    // most, which fits the u16 range ends.
    for (int i = 0; i < 4 && name[i] >= '0' && name[i] <= '9'; ++i) v = v * 10 + static_cast<std::uint32_t>(name[i] - '0');
    return v;
}

std::string Hex8(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    return s;
}

}  // namespace

// Returns the new running end, or -1. After -1 the content and offsets may still hold the files
// added so far and the range outputs are not set, so the caller has to drop them all.
std::int64_t rttg_add_dir(std::string_view folder, std::vector<std::uint8_t>* content, int layer,
                          std::uint32_t* offsets, std::uint32_t runningOffset, std::uint16_t* highest,
                          std::uint16_t* lowest) {
    if (layer != 2 && layer != 3) return -1;
    DirListing* listing = dir_open(folder);
    if (!listing) return -1;
    const char* const match = layer == 2 ? "r2l" : "r3l";
    // After the loop hi is below lo only when no file matched; both ends are then reported as
    // 0xFFFF.
    std::uint16_t lo = 0xFFFF, hi = 0;
    std::uint64_t running = runningOffset;
    bool failed = false;
    // Entries that do not match are counted too; past the limit the rest of the folder is left out
    // without an error.
    std::size_t looked = 0;
    try {
        for (const char* name; !failed && looked < kRttgDirEntriesMax && (name = dir_next(listing)) != nullptr;) {
            ++looked;
            if (!std::strstr(name, match)) continue;
            const std::uint32_t number = RouteMeshOfName(name);
            if (number >= RTEMESH_MAX) {
                failed = true;
                break;
            }
            lo = std::min(lo, static_cast<std::uint16_t>(number));
            hi = std::max(hi, static_cast<std::uint16_t>(number));
            const std::optional<std::vector<std::uint8_t>> bytes = ReadWhole(icnv_join(folder, name), kRttgFileMax);
            // Keeping the sum within kShmSizeMax makes each offset fit 32 bits and the total
            // acceptable to shm_get.
            if (!bytes || running + bytes->size() > kShmSizeMax) {
                failed = true;
                break;
            }
            content->insert(content->end(), bytes->begin(), bytes->end());
            // Offsets count from the segment start, because the first call passes in the header
            // size: files of 100 and 60 bytes begin at header + 0 and header + 100.
            offsets[number] = static_cast<std::uint32_t>(running);
            running += bytes->size();
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    dir_close(listing);
    if (failed) return -1;
    *lowest = lo;
    *highest = hi < lo ? lo : hi;
    return static_cast<std::int64_t>(running);
}

std::int32_t rttg_shm_remove(std::uint32_t key) { return shm_remove(key) == 0 ? 0 : -1; }

std::int32_t make_rttg_tbl() {
    // shm_get would hand back an existing segment of this key at its old size, so the old table
    // has to go first. From here on a failure leaves no table.
    if (rttg_shm_remove(IVCS_R2V_SHMKEY) != 0) return -1;
    const char* lib = RteGetEnv("VICSLIB");
    const std::string base = lib ? icnv_join(lib, "RTTG") : std::string();
    if (base.empty()) return -1;
    std::uint8_t header[kRttgHeaderBytes] = {};
    std::uint32_t offsets[RTEMESH_MAX] = {};
    std::vector<std::uint8_t> content;
    try {
        std::uint16_t hi3 = 0, lo3 = 0;
        std::int64_t running = rttg_add_dir(base + "/" + Hex8(kRttgKind3Layer), &content, 3, offsets,
                                             static_cast<std::uint32_t>(kRttgHeaderBytes), &hi3, &lo3);
        if (running < 0) return -1;

        const std::optional<std::vector<std::uint8_t>> index =
            ReadWhole(base + "/" + Hex8(kRttgKindIndex) + "/" + Hex8(1) + ".r02", kRttgFileMax);
        if (!index || index->size() < 26) return -1;
        const std::size_t count = (*index)[24] | (*index)[25] << 8;
        // The folder numbers follow the count from byte 26: a 32-byte index has room for three,
        // and a larger count is refused before the loop could read past the end.
        if (count > (index->size() - 26) / 2) return -1;
        std::uint16_t lo2 = 0xFFFF, hi2 = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned folder = (*index)[26 + 2 * i] | (*index)[27 + 2 * i] << 8;
            char name[64];
            // Folder number 53 becomes 00530000 in the path: four padded digits, then four zeros.
            std::snprintf(name, sizeof name, "/%08x/%04u0000/%08x", kRttgKindGroup, folder, kRttgKind2Layer);
            std::uint16_t hi = 0, lo = 0;
            running = rttg_add_dir(base + name, &content, 2, offsets, static_cast<std::uint32_t>(running), &hi, &lo);
            if (running < 0) return -1;
            // A folder without files (0xFFFF for both) widens neither end of the range.
            if (lo == 0xFFFF) continue;
            lo2 = std::min(lo2, lo);
            hi2 = std::max(hi2, hi);
        }
        if (hi2 < lo2) hi2 = lo2;
        Put16(header, lo3);
        Put16(header + 2, hi3);
        Put16(header + 4, lo2);
        Put16(header + 6, hi2);
        for (std::size_t m = 0; m < RTEMESH_MAX; ++m) Put32(header + 8 + 4 * m, offsets[m]);

        const std::size_t size = static_cast<std::size_t>(running);
        // The size covers header and content, so both copies below fit.
        std::uint8_t* seg = shm_attach(shm_get(IVCS_R2V_SHMKEY, size, 0x3A4));
        if (!seg) return -1;
        std::memcpy(seg, header, kRttgHeaderBytes);
        if (!content.empty()) std::memcpy(seg + kRttgHeaderBytes, content.data(), content.size());
        shm_detach(seg);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

}  // namespace rte
