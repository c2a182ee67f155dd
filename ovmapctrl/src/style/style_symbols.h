// Map symbol records: which bitmap a symbol number draws, where it is anchored and in which
// palette colours its planes are painted.
#pragma once

#include <cstdint>

inline constexpr int kSymbolRecordCount = 244;

struct SymbolRecord {
    // The symbol bitmap (plane count, width, height, then the planes' rows), or null when the
    // symbol has no picture.
    const std::uint8_t* bitmap;
    std::uint8_t anchor;  // bits 0..1 horizontal, 2..3 vertical placement, as DrawSymbol reads them
    std::uint8_t hotX;
    std::uint8_t hotY;
    std::uint8_t planes[8];  // palette indices of the planes
};
