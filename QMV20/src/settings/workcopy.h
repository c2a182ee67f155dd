// The working copy of a map's styles that the display settings edit: one record per colour,
// symbol and block-map item, addressed by a flat index over the kinds of a family, with the
// bits of the values that differ from the map's.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qmv20 {

// Items per kind, as the settings edit them.
inline constexpr std::array<int, 5> kColorKindItems{20, 8, 11, 8, 1};
inline constexpr std::array<int, 8> kSymbolKindItems{92, 16, 16, 21, 32, 12, 25, 21};
inline constexpr std::array<int, 5> kBlockKindItems{6, 15, 8, 4, 5};
inline constexpr int kColorItems = 48;
inline constexpr int kSymbolItems = 235;
inline constexpr int kBlockItems = 38;

// Changed bits.
inline constexpr int kChangedColour = 1;
inline constexpr int kChangedVisible = 2;
// Symbols: 1 visibility, 2 size.
inline constexpr int kSymbolChangedVisible = 1;
inline constexpr int kSymbolChangedSize = 2;
inline constexpr int kChangedPattern = 4;

struct SetMapColorItem {
    std::int32_t colour = 0;
    std::int32_t visible = 0;
    std::int32_t changed = 0;
};
struct SetMapSymbolItem {
    std::int32_t visible = 0;
    std::int32_t size = 0;
    std::int32_t changed = 0;
};
struct SetMapBlockItem {
    std::int32_t colour = 0;
    std::int32_t visible = 0;
    std::int32_t pattern = 0;
    std::int32_t changed = 0;  // the mask of the block-map setter
};

// Flat index of (kind, item), both from 1; -1 outside the counts.
int FlatIndex(std::span<const int> counts, int kind, int item);
// Kind and item (from 1) of a flat index; false outside the counts.
bool KindItemOf(std::span<const int> counts, int flat, int* kind, int* item);

struct SetMapWorkingCopy {
    std::array<SetMapColorItem, kColorItems> colours{};
    std::array<SetMapSymbolItem, kSymbolItems> symbols{};
    std::array<SetMapBlockItem, kBlockItems> blocks{};

    // Every item as the map has it now, nothing changed. A failed query leaves an item zero.
    void Load(std::int32_t map);
    // A new working value: stored, and its changed bit set exactly when it differs from the
    // value the map has at this moment.
    void SetColour(std::int32_t map, int flat, std::int32_t colour);
    void SetColourVisible(std::int32_t map, int flat, std::int32_t visible);
    void SetSymbolVisible(std::int32_t map, int flat, std::int32_t visible);
    void SetSymbolSize(std::int32_t map, int flat, std::int32_t size);
    void SetBlockColour(std::int32_t map, int flat, std::int32_t colour);
    void SetBlockVisible(std::int32_t map, int flat, std::int32_t visible);
    void SetBlockPattern(std::int32_t map, int flat, std::int32_t pattern);
    // Writes the changed values into a map (the control's on OK, a preview's own).
    void ApplyTo(std::int32_t map) const;
};

}  // namespace qmv20
