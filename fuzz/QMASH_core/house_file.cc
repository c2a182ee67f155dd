// Feeds house-shape files to the position-to-house call at a point of the mesh their header
// names (offsets from the input's last bytes), and every block their index names to the block
// decoder and the polygon-region test.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../fuzz_files.h"
#include "QMASH/qmash.h"
#include "house_file.h"
#include "mesh_format.h"
#include "search_coords.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = fuzzfiles::MakeFolder("fuzz_qmash_hkk");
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
    const std::string path = qmash::HouseFilePath(folder, mesh);
    fuzzfiles::WriteFile(path, data, size);

    // The whole call, at the search position of that mesh point.
    const qmsrch::SearchAbsPoint p = qmsrch::AddrMeshToAbs(mesh);
    QmashRecord r{};
    std::memcpy(r.folder, folder.data(), folder.size());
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
