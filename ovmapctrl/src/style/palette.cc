// The fixed 256-colour palette (built from its rule) and the look-up of an entry by its index
// byte.
#include "palette.h"

#include <array>

namespace {

constexpr std::uint32_t PaletteRule(int i) {
    if (i >= 1 && i <= 216) {
        const int n = i - 1;
        const std::uint32_t r = static_cast<std::uint32_t>(n / 36) * 0x33u;
        const std::uint32_t g = static_cast<std::uint32_t>((n / 6) % 6) * 0x33u;
        const std::uint32_t b = static_cast<std::uint32_t>(n % 6) * 0x33u;
        return (r << 16) | (g << 8) | b;
    }
    switch (i) {
        case 0:
        case 217:
            return 0xC0C0C0u;
        case 218:
            return 0xFAFAFFu;
        case 219:
            return 0xF5F5F5u;
        default:
            return 0xFFFFFFu;  // 220 to 255
    }
}

constexpr std::array<PaletteColor, kPaletteSize> BuildPalette() {
    std::array<PaletteColor, kPaletteSize> p{};
    for (int i = 0; i < kPaletteSize; ++i) {
        p[i] = PaletteColor{static_cast<std::uint8_t>(i), PaletteRule(i)};
    }
    return p;
}

}  // namespace

const std::array<PaletteColor, kPaletteSize> kPalette = BuildPalette();

// Entry i holds index i, and every index byte has its entry.
static_assert(kPaletteSize == 256);

std::int32_t PaletteFind(std::uint8_t index) {
    return static_cast<std::int32_t>(kPalette[index].colour);
}
