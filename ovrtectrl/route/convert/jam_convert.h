// The congestion conversion of the converter's file mode: a VICS congestion ("JAM") file onto
// route links, through the ICNV table.
#pragma once

#include <cstdint>
#include <span>

namespace rte {

// Converts the congestion file `inputName` (a system path) with the ICNV table (the attached
// segment, `icnvTable` its bytes) and the mesh list (the bytes of mesh_list.log): 0 when at least
// one layer-1 block was written, else -1.
std::int32_t cnv_jam(const char* inputName, std::span<const std::uint8_t> icnvTable,
                     std::span<const std::uint8_t> meshList);

}  // namespace rte
