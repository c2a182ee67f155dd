// The mesh directory shared by the congestion and regulation input files: u16 number of meshes
// at byte 0, two zero bytes, from byte 4 entries of 8 bytes {u16 VICS mesh number, u16 0, u32
// offset of the mesh data from the file start}, then the meshes' data in order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "datakit/bytes.h"
#include "vics_common.h"

namespace datakit::vics {

// `offsets` receives the file offset of each mesh's data; `inner` holds offsets within each
// mesh's data (blocks, items), which become file offsets.
inline Bytes meshDirectoryFile(const std::vector<std::pair<std::uint16_t, Bytes>>& meshes, const char* format,
                               std::vector<std::size_t>* offsets, std::vector<std::vector<std::size_t>>* inner) {
    ByteWriter w;
    w.u16le(field(meshes.size(), 0xFFFF, format, "number of meshes")).u16le(0);
    std::size_t at = 4 + 8 * meshes.size();
    for (const auto& [mesh, data] : meshes) {
        w.u16le(mesh).u16le(0).u32le(field(at, 0xFFFFFFFF, format, "mesh data offset"));
        if (offsets) offsets->push_back(at);
        at += data.size();
    }
    for (const auto& m : meshes) w.raw(m.second);
    if (offsets && inner)
        for (std::size_t i = 0; i < inner->size() && i < offsets->size(); ++i)
            for (auto& o : (*inner)[i]) o += (*offsets)[i];
    return w.take();
}

}  // namespace datakit::vics
