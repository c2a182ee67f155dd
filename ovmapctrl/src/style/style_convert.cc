// Resolution of line templates, overlays, area templates, the name style and symbol records into
// the DrawStyle the primitives take.
#include "style_convert.h"

#include "palette.h"

namespace {

// Turns style templates and records into a DrawStyle. Each converter first resets the whole output
// here, then fills in what its source defines, so nothing from an earlier use of the same
// DrawStyle survives. Unset colours are -1, which no palette colour can equal.
void ClearStyle(DrawStyle* out) {
    for (std::int32_t& c : out->Colour) c = -1;
    out->Width = 0;
    out->Flags = kPenNone;
    out->HotX = 0;
    out->HotY = 0;
    out->Bitmap = nullptr;
}

// Palette index 6 is blue, 0x0000FF, and comes out as 0xFF0000.
std::int32_t Win(std::uint8_t index) { return static_cast<std::int32_t>(PaletteWin(index)); }

// Several dash codes share a pen: 1 to 4 are dotted and 7 to 9 dashed, while 10 and above give no
// pen.
std::uint16_t PenKindForDash(std::uint8_t dash) {
    if (dash == 0) return kPenSolid;
    if (dash <= 4) return kPenDot;
    if (dash == 5) return kPenDashDot;
    if (dash == 6) return kPenDashDotDot;
    if (dash <= 9) return kPenDash;
    return kPenNone;
}

}  // namespace

int StyleFromLineTemplate(const LineTemplate& t, DrawStyle* out) {
    ClearStyle(out);
    out->Colour[0] = Win(t.colour);
    switch (t.kind) {
        case 0:
            out->Width = 1;
            out->Flags = kPenSolid;
            return 1;
        case 1:
            out->Width = 2;
            out->Flags = kPenSolid;
            return 1;
        case 2:
            out->Width = t.width;
            out->Flags = PenKindForDash(t.dashKind);
            // Gap colour 0 means none, so Colour[1] stays -1 and palette entry 0 can't be used for
            // a gap.
            if (t.gapColour != 0) out->Colour[1] = Win(t.gapColour);
            return 1;
        case 3:
            out->Width = t.width;
            out->Flags = kPenSolid;
            return 1;
        default:
            return 0;
    }
}

int StyleFromOverlay(const LineTemplate& t, DrawStyle* out) {
    ClearStyle(out);
    if (t.overlayMarker != 10) return 0;
    out->Width = t.overlayWidth;
    out->Flags = kPenUserDash;
    out->Colour[0] = Win(t.overlayColour);
    return 1;
}

int StyleFromAreaTemplate(const AreaTemplate& t, DrawStyle* out) {
    ClearStyle(out);
    out->Flags = t.fillCode;
    if (t.kind == 3) {
        // Kind 3 adds two flag bits to the fill code and keeps the bits already there.
        out->Flags = static_cast<std::uint16_t>(t.fillCode | 0x8100);
        out->Width = 1;
    }
    out->Colour[0] = Win(t.penColour);
    out->Colour[1] = Win(t.fillColour);
    return 1;
}

int StyleFromNameStyle(const NameStyle& n, DrawStyle* out) {
    ClearStyle(out);
    out->Flags = n.frameWord;
    out->Colour[0] = Win(n.colour);
    out->Colour[1] = out->Colour[0];
    return 1;
}

int StyleFromSymbol(const SymbolRecord& s, DrawStyle* out, bool windowsOrder) {
    ClearStyle(out);
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t rgb = PaletteRgb(s.planes[i]);
        // The palette is already in the surface's order, so only the Windows order needs a swap.
        out->Colour[i] = static_cast<std::int32_t>(windowsOrder ? SwapRedBlue(rgb) : rgb);
    }
    out->Flags = s.anchor;
    out->HotX = s.hotX;
    out->HotY = s.hotY;
    out->Bitmap = s.bitmap;
    return 1;
}
