// Reads the route point texts of a calculation request: any 32 bytes as a longitude and a
// latitude text of 16 bytes each (without a terminating NUL), turned into engine units and into
// a cell position, which must lie inside its cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "calc/calculation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 32) return 0;
    rte::RteInternalPoint p;
    std::memcpy(p.longitude, data, 16);
    std::memcpy(p.latitude, data + 16, 16);
    std::int32_t x = 0, y = 0;
    rte::RteParseCoordText(p, &x, &y);
    if (x < 0 || y < 0) std::abort();
    rte::RteCellPosition cell{};
    rte::RteToMeshPosition(x, y, &cell);
    if (cell.x > 511 || cell.y > 511) std::abort();
    return 0;
}
