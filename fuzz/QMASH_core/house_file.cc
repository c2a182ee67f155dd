// Feeds house-shape files to the position-to-house call at a point of the mesh their header
// names (offsets from the input's last bytes), and every block their index names to the block
// decoder and the polygon-region test.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "QMASH/qmash.h"
#include "house_file.h"
#include "mesh_format.h"
#include "search_coords.h"

namespace {

std::string g_folder;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_folder.empty()) {
        char pattern[] = "/tmp/fuzz_qmash_hkk_XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        if (!dir) std::abort();
        g_folder = std::string(dir) + "/";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_folder, ec);
        });
    }
    const std::span<const std::uint8_t> file(data, size);
    std::uint16_t x = 100, y = 100;
    if (size >= 4) {
        x = static_cast<std::uint16_t>((data[size - 4] | data[size - 3] << 8) & 0x3FFF);
        y = static_cast<std::uint16_t>((data[size - 2] | data[size - 1] << 8) & 0x3FFF);
    }
    // The mesh of the header's first third-level mesh, moved by the offsets' low bits.
    AddrMeshPoint mesh{};
    if (size >= 74) {
        mesh.primary = static_cast<std::uint16_t>(data[70] << 8 | data[71]);
        mesh.secondary = data[72];
        mesh.third = static_cast<std::uint8_t>(data[73] + (x & 0x11));
    }
    mesh.xOffset = x;
    mesh.yOffset = y;
    const std::string path = qmash::HouseFilePath(g_folder, mesh);
    WriteFile(path, data, size);

    // The whole call, at the search position of that mesh point.
    const qmsrch::SearchAbsPoint p = qmsrch::AddrMeshToAbs(mesh);
    QmashRecord r{};
    std::memcpy(r.folder, g_folder.data(), g_folder.size());
    r.point = {p.x, p.y};
    if (AbsCrdToAdrsCode(&r) == 0) plat::GlobalFree(r.vertices);
    std::remove(path.c_str());

    // Every block the index names.
    qmsrch::MeshFileHeader header;
    if (!qmsrch::ParseMeshHeader(file, qmsrch::kMeshKindHouses, header)) return 0;
    for (std::uint32_t offset : header.index) {
        if (offset == 0 || offset >= size) continue;
        qmash::HouseBlock block;
        if (qmash::DecodeHouseBlock(file.subspan(offset), block)) qmash::HouseAt(block, x, y);
    }
    return 0;
}
