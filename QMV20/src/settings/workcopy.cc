// The working copy of the display settings: flat item addressing, the change rule and writing
// the changes into a map.
#include "workcopy.h"

#include "ovmapctrl/style.h"

namespace qmv20 {

// Adds up the item counts of the kinds before this one, then the item's zero-based place. With the
// colour counts 20, 8, 11, 8, 1, kind 3 item 2 gives 20 + 8 + 2 - 1 = 29. The kind is checked
// before counts is indexed, so a kind of 0 or one past the last never reads outside the span.
int FlatIndex(std::span<const int> counts, int kind, int item) {
    if (kind < 1 || kind > static_cast<int>(counts.size())) return -1;
    int base = 0;
    for (int k = 0; k < kind - 1; ++k) base += counts[static_cast<std::size_t>(k)];
    if (item < 1 || item > counts[static_cast<std::size_t>(kind - 1)]) return -1;
    return base + item - 1;
}

// Inverse of FlatIndex: takes off each kind's count until the rest fits in one. Colour index 29
// becomes 9 after the first kind and 1 after the second, which is below 11, so kind 3 item 2. On
// false, *kind and *item are left untouched.
bool KindItemOf(std::span<const int> counts, int flat, int* kind, int* item) {
    if (flat < 0) return false;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (flat < counts[k]) {
            *kind = static_cast<int>(k) + 1;
            *item = flat + 1;
            return true;
        }
        flat -= counts[k];
    }
    return false;
}

namespace {

// Clearing matters as much as setting: a value put back to what the map has drops its bit, while
// the other bits stay. With changed at 3, clearing bit 2 leaves 1.
void SetBit(std::int32_t& changed, int bit, bool differs) {
    if (differs) changed |= bit;
    else changed &= ~bit;
}

}  // namespace

void SetMapWorkingCopy::Load(std::int32_t map) {
    int kind = 0, item = 0;
    for (int i = 0; i < kColorItems; ++i) {
        SetMapColorItem& c = colours[static_cast<std::size_t>(i)];
        // Resetting the record first clears its changed bits and gives the zeros that stay when a
        // query below fails.
        c = {};
        // The result can be ignored because the loop bound, 48, is the sum of the colour counts;
        // the symbol and block loops rely on 235 and 38 in the same way. Changing a count means
        // changing its total too.
        KindItemOf(kColorKindItems, i, &kind, &item);
        int v = 0;
        if (OVMapGetViewColor(map, kind, item, &v)) c.colour = v;
        if (OVMapGetViewVisible(map, kind, item, &v)) c.visible = v;
    }
    for (int i = 0; i < kSymbolItems; ++i) {
        SetMapSymbolItem& s = symbols[static_cast<std::size_t>(i)];
        s = {};
        KindItemOf(kSymbolKindItems, i, &kind, &item);
        int vis = 0, size = 0;
        if (OVMapGetViewSymbol(map, kind, item, &vis, &size)) {
            s.visible = vis;
            s.size = size;
        }
    }
    for (int i = 0; i < kBlockItems; ++i) {
        SetMapBlockItem& b = blocks[static_cast<std::size_t>(i)];
        b = {};
        KindItemOf(kBlockKindItems, i, &kind, &item);
        int colour = 0, vis = 0, pattern = 0;
        if (OVMapGetViewGaiku(map, kind, item, &colour, &vis, &pattern)) {
            b.colour = colour;
            b.visible = vis;
            b.pattern = pattern;
        }
    }
}

// The pattern shared by all the setters: KindItemOf rejects a flat index outside the family before
// it is used on the array, the value is stored, and the map is asked again for its present value
// rather than the one Load saw.
void SetMapWorkingCopy::SetColour(std::int32_t map, int flat, std::int32_t colour) {
    int kind = 0, item = 0, now = 0;
    if (!KindItemOf(kColorKindItems, flat, &kind, &item)) return;
    SetMapColorItem& c = colours[static_cast<std::size_t>(flat)];
    c.colour = colour;
    const bool known = OVMapGetViewColor(map, kind, item, &now) != 0;
    // A failed query counts as a difference, so ApplyTo still writes the value.
    SetBit(c.changed, kChangedColour, !known || now != colour);
}

void SetMapWorkingCopy::SetColourVisible(std::int32_t map, int flat, std::int32_t visible) {
    int kind = 0, item = 0, now = 0;
    if (!KindItemOf(kColorKindItems, flat, &kind, &item)) return;
    SetMapColorItem& c = colours[static_cast<std::size_t>(flat)];
    c.visible = visible;
    const bool known = OVMapGetViewVisible(map, kind, item, &now) != 0;
    SetBit(c.changed, kChangedVisible, !known || now != visible);
}

void SetMapWorkingCopy::SetSymbolVisible(std::int32_t map, int flat, std::int32_t visible) {
    int kind = 0, item = 0, vis = 0, size = 0;
    if (!KindItemOf(kSymbolKindItems, flat, &kind, &item)) return;
    SetMapSymbolItem& s = symbols[static_cast<std::size_t>(flat)];
    s.visible = visible;
    // The query returns visibility and size together; only visibility is compared here, so the
    // size bit keeps its state.
    const bool known = OVMapGetViewSymbol(map, kind, item, &vis, &size) != 0;
    SetBit(s.changed, kSymbolChangedVisible, !known || vis != visible);
}

void SetMapWorkingCopy::SetSymbolSize(std::int32_t map, int flat, std::int32_t size) {
    int kind = 0, item = 0, vis = 0, now = 0;
    if (!KindItemOf(kSymbolKindItems, flat, &kind, &item)) return;
    SetMapSymbolItem& s = symbols[static_cast<std::size_t>(flat)];
    s.size = size;
    const bool known = OVMapGetViewSymbol(map, kind, item, &vis, &now) != 0;
    SetBit(s.changed, kSymbolChangedSize, !known || now != size);
}

void SetMapWorkingCopy::SetBlockColour(std::int32_t map, int flat, std::int32_t colour) {
    int kind = 0, item = 0, c = 0, v = 0, p = 0;
    if (!KindItemOf(kBlockKindItems, flat, &kind, &item)) return;
    SetMapBlockItem& b = blocks[static_cast<std::size_t>(flat)];
    b.colour = colour;
    const bool known = OVMapGetViewGaiku(map, kind, item, &c, &v, &p) != 0;
    SetBit(b.changed, kChangedColour, !known || c != colour);
}

void SetMapWorkingCopy::SetBlockVisible(std::int32_t map, int flat, std::int32_t visible) {
    int kind = 0, item = 0, c = 0, v = 0, p = 0;
    if (!KindItemOf(kBlockKindItems, flat, &kind, &item)) return;
    SetMapBlockItem& b = blocks[static_cast<std::size_t>(flat)];
    b.visible = visible;
    const bool known = OVMapGetViewGaiku(map, kind, item, &c, &v, &p) != 0;
    SetBit(b.changed, kChangedVisible, !known || v != visible);
}

void SetMapWorkingCopy::SetBlockPattern(std::int32_t map, int flat, std::int32_t pattern) {
    int kind = 0, item = 0, c = 0, v = 0, p = 0;
    if (!KindItemOf(kBlockKindItems, flat, &kind, &item)) return;
    SetMapBlockItem& b = blocks[static_cast<std::size_t>(flat)];
    b.pattern = pattern;
    const bool known = OVMapGetViewGaiku(map, kind, item, &c, &v, &p) != 0;
    SetBit(b.changed, kChangedPattern, !known || p != pattern);
}

// Leaves the changed bits set, so the same edits can be written into more than one map. The bits
// reflect the map last given to each setter, not the one written here.
void SetMapWorkingCopy::ApplyTo(std::int32_t map) const {
    int kind = 0, item = 0;
    for (int i = 0; i < kColorItems; ++i) {
        const SetMapColorItem& c = colours[static_cast<std::size_t>(i)];
        KindItemOf(kColorKindItems, i, &kind, &item);
        if (c.changed & kChangedColour) OVMapSetViewColor(map, kind, item, c.colour);
        if (c.changed & kChangedVisible) OVMapSetViewVisible(map, kind, item, c.visible);
    }
    for (int i = 0; i < kSymbolItems; ++i) {
        const SetMapSymbolItem& s = symbols[static_cast<std::size_t>(i)];
        KindItemOf(kSymbolKindItems, i, &kind, &item);
        // The setter takes both values, so a change to one also writes the other as the working
        // copy holds it.
        if (s.changed != 0) OVMapSetViewSymbol(map, kind, item, s.visible, s.size);
    }
    for (int i = 0; i < kBlockItems; ++i) {
        const SetMapBlockItem& b = blocks[static_cast<std::size_t>(i)];
        KindItemOf(kBlockKindItems, i, &kind, &item);
        // Passes all three values along with the mask that tells which of them changed: 5 means
        // colour (1) and pattern (4), with visibility unchanged.
        if (b.changed != 0)
            OVMapSetViewGaiku(map, kind, item, b.colour, b.visible, b.pattern, b.changed);
    }
}

}  // namespace qmv20
