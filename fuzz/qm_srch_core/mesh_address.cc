// Feeds mesh address files to the header and index reader, every block the index names to the
// block decoder, and the decoded polygons to the crossing test at a point taken from the
// input's last bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mesh_file.h"
#include "point_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    std::int32_t x = 100, y = 100;
    if (size >= 4) {
        x = (data[size - 4] | data[size - 3] << 8) & 0x7FFF;
        y = (data[size - 2] | data[size - 1] << 8) & 0x7FFF;
    }
    qmsrch::MeshFileHeader header;
    if (!qmsrch::ParseMeshHeader(file, qmsrch::kMeshKindBlocks, header)) return 0;
    const AddrMeshPoint m{static_cast<std::uint16_t>(header.mesh >> 16),
                          static_cast<std::uint8_t>(header.mesh >> 8),
                          static_cast<std::uint8_t>(header.mesh), 0, 0};
    std::int16_t status = 0;
    qmsrch::MeshIndexPosition(header, m, status);
    for (std::uint32_t offset : header.index) {
        if (offset == 0 || offset >= size) continue;
        qmsrch::MeshBlockData block;
        if (!qmsrch::DecodeMeshBlock(file.subspan(offset), block)) continue;
        for (const auto* set : {&block.blocks, &block.houses})
            for (const qmsrch::MeshPolygon& p : *set) qmsrch::MeshPolygonContains(p.vertices, x, y);
    }
    return 0;
}
