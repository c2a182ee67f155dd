// Feeds damaged route blocks to the readers of the route data store and the network data
// slots: block files (header and LzwBlock), the group table, the size index and the block
// header check, both directly and through a data directory loaded by the cache.
//
// Input: one byte that selects the form, then the bytes.
//   form 0: the bytes are a whole block file;
//   form 1: the bytes are a block's data, stored as a block file of literal codes.
// Either file becomes the size index, a network block and a group table of a data directory
// that the cache and the slots then read.
#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

class DataDirectory {
public:
    static constexpr const char* kSizeIndex = "00030000/00033009/00000001.STD";

    DataDirectory() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz-rte-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
        std::ofstream(path_ + "/MAPDATA.INF").flush();  // no volume: block files only
        std::filesystem::create_directories(std::filesystem::path(path_) / "00030000/00033009");
        // One file written per input serves as three blocks.
        write(kSizeIndex, {});
        for (const char* rel : {"00030000/0003300A/00000001.STD", "00030000/00033206/01230000.STD"}) {
            const std::filesystem::path p = std::filesystem::path(path_) / rel;
            std::filesystem::create_directories(p.parent_path());
            std::filesystem::create_symlink(std::filesystem::path(path_) / kSizeIndex, p);
        }
    }
    ~DataDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

    void write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path p = std::filesystem::path(path_) / rel;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::string path_;
};

// A block file whose LzwBlock holds only literal codes: a 0 flag bit and 8 bits per byte,
// most significant bit first.
std::vector<std::uint8_t> LiteralBlockFile(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(rte::kStdHeaderBytes, 0);
    const std::uint32_t n = static_cast<std::uint32_t>(size);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        acc = (acc << 9) | data[i];
        bits += 9;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
    return out;
}

std::uint32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | (at + i < size ? data[at + i] : 0);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DataDirectory dir;
    if (size < 1 || size > 1u << 16) return 0;
    const std::uint8_t form = data[0] & 1;
    const std::uint8_t* body = data + 1;
    const std::size_t n = size - 1;

    // The readers on the bytes themselves.
    std::array<std::uint32_t, 6> header{};
    std::uint8_t* decoded = nullptr;
    std::uint32_t decodedSize = 0;
    rte::RteDecodeStdFile(body, n, 1u << 20, &header, &decoded, &decodedSize);
    std::free(decoded);
    std::uint16_t group = 0;
    rte::RteMeshGroupOf(body, n, Word(body, n, 0), &group);
    std::uint32_t meshSize = 0;
    for (std::uint16_t kind : {0x3103, 0x3104, 0x3105, 0x3107})
        rte::RteSizeIndexLookup(body, n, kind, Word(body, n, 4), &meshSize);

    // The same bytes as blocks of a data directory.
    const std::vector<std::uint8_t> file =
        form == 0 ? std::vector<std::uint8_t>(body, body + n) : LiteralBlockFile(body, n);
    dir.write(DataDirectory::kSizeIndex, file);  // also the group table and a network block

    rte::RteOpenDataSet(dir.path().c_str(), 0);
    rte::RteMeshSlotsInit();
    rte::RteResetError();
    rte::RteMeshLoadKind(0x3009, nullptr);
    rte::RteMeshLoadKind(0x300A, nullptr);
    const std::uint32_t parcels[] = {0x0123, 0xFFFFFFFF};
    rte::RteMeshLoadKind(0x3206, parcels);
    void* block = nullptr;
    rte::RteMeshGetData(0x3206, 0x0123, &block);
    rte::RteMeshGetData(0x300A, 0, &block);
    rte::RteSizeEntry list[] = {{Word(body, n, 0), 0}, {Word(body, n, 8), 0}, {0x0123, 0}, {}};
    for (std::uint16_t kind : {0x3103, 0x3104, 0x3105, 0x3107, 0x220C}) rte::RteMeshDataSize(kind, list);
    std::uint16_t slot = 0;
    if (rte::RteOpenBlock(0x3300A, 1, &slot, &block) == 0) {
        rte::RteCacheSlot record;
        rte::RteCacheGetSlot(slot, &record);
        rte::RteMeshGroupOf(static_cast<const std::uint8_t*>(block), record.size, Word(body, n, 12),
                            &group);
        rte::RteCacheRelease(1, slot, 1);
    }
    rte::RteMeshReleaseAll();
    rte::RteCloseDataSet();
    return 0;
}
