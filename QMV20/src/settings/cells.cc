// The colour cell and symbol sample window classes.
#include "cells.h"

#include <mutex>

#include "ovmapctrl/style.h"
#include "platform/dc.h"

namespace qmv20 {

using namespace plat;

namespace {

// The button face of the standard controls, the fill of an empty cell.
constexpr ColorRef kButtonFace = Rgb(192, 192, 192);
// The background the engine draws a sample's symbol on.
constexpr ColorRef kSampleBack = Rgb(212, 208, 200);

// Holds the map whose symbols the samples draw. It is one value for the process, shared by all
// C_SignCell windows, and the latest RegisterCellClasses call decides it.
std::int32_t& SymbolMap() {
    static std::int32_t map = 0;
    return map;
}

void FrameBlack(Dc& dc, const Rect& r) { dc.FrameRect(r, Brush::Solid(Rgb(0, 0, 0))); }

}  // namespace

PaletteBlock EnginePaletteBlock(std::int32_t map) {
    PaletteBlock b;
    b.entries.resize(Palette::kMaxEntries);
    for (int i = 0; i < Palette::kMaxEntries; ++i) {
        // The engine's colour has red in bits 16 to 23 and blue in the lowest byte: 0x102030
        // becomes red 0x10, green 0x20, blue 0x30. The entry's position is the cell number.
        const auto rgb = static_cast<std::uint32_t>(OVMapGetPalColor(map, i));
        b.entries[static_cast<std::size_t>(i)] =
            PaletteEntry{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 0};
    }
    return b;
}

Palette PaletteOf(const PaletteBlock& block) { return Palette::Create(block.entries); }

// A palette takes precedence, and the block is not consulted when there is one. The range check
// comes first because Resolve takes a 16-bit index, into which a negative cell would wrap.
ColorRef CellColour(int cell, const Palette& palette, const PaletteBlock* block) {
    if (cell < 0 || cell >= Palette::kMaxEntries) return Rgb(0, 0, 0);
    if (palette) return palette.Resolve(static_cast<std::uint16_t>(cell));
    if (block != nullptr && static_cast<std::size_t>(cell) < block->entries.size()) {
        const PaletteEntry& e = block->entries[static_cast<std::size_t>(cell)];
        return Rgb(e.red, e.green, e.blue);
    }
    return Rgb(0, 0, 0);
}

void RegisterCellClasses(std::int32_t symbolMap) {
    // Set outside call_once on purpose of effect: the classes are registered a single time, but a
    // later dialog for another map must still switch the samples to that map.
    SymbolMap() = symbolMap;
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterControlClass(kColorWndClass, [](HWND h) -> DlgControl* { return new C_ColorCell(h); });
        RegisterControlClass(kSignWndClass, [](HWND h) -> DlgControl* { return new C_SignCell(h); });
    });
}

// ---- Colour cell ----------------------------------------------------------------------------

LRESULT C_ColorCell::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COLORCELL_SETCOLOR:
            // An empty cell arrives as -1 widened to WPARAM; narrowing to 32 bits gives -1 back.
            // Other numbers outside the palette are also stored as -1, so painting and clicks have
            // one empty value to test.
            cell_ = static_cast<int>(static_cast<std::int32_t>(wp));
            if (cell_ < 0 || cell_ >= Palette::kMaxEntries) cell_ = -1;
            return 0;
        case WM_CELL_SETPALETTE: {
            const auto* block = reinterpret_cast<const PaletteBlock*>(wp);
            const auto* palette = reinterpret_cast<const Palette*>(lp);
            // Remembered separately because, after the copy, a null block and a block without
            // entries look the same. Paint needs to know whether a colour source was given.
            hasBlock_ = block != nullptr;
            block_ = block != nullptr ? *block : PaletteBlock{};
            palette_ = palette != nullptr ? *palette : Palette();
            Repaint();
            return 0;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hwnd_);
            // An empty cell takes the focus but reports nothing. SendMessage waits for the parent,
            // so a dialog opened in answer to the click runs before this handler returns.
            if (cell_ != -1) {
                if (HWND parent = GetParent(hwnd_))
                    SendMessage(parent, WM_COLORCELL_CLICKED, static_cast<WPARAM>(id()), cell_);
            }
            return 0;
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

void C_ColorCell::Paint(Dc& dc, const Rect& r) {
    Palette previous;
    // The palette has to be selected before filling, since PaletteIndex colours are looked up in
    // the palette of the drawing context. The previous one is put back at the end.
    if (palette_) previous = dc.SelectPalette(palette_);
    if (cell_ == -1) {
        dc.FillRect(r, Brush::Solid(kButtonFace));
    } else {
        // A cell without any colour source shows the button face, framed as any other cell.
        const bool haveSource = palette_ || hasBlock_;
        const ColorRef c = !haveSource ? kButtonFace
                           : palette_  ? PaletteIndex(static_cast<std::uint16_t>(cell_))
                                       : CellColour(cell_, Palette(), &block_);
        dc.FillRect(r, Brush::Solid(kButtonFace));
        // For a cell of 30 by 20 at the origin, the colour fills 2,2 to 28,18 and the black frame
        // runs round it at 1,1 to 29,19, leaving one pixel of button face outside.
        const Rect inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        dc.FillRect(inner, Brush::Solid(c));
        FrameBlack(dc, Rect{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1});
    }
    if (palette_) dc.SelectPalette(previous);
}

// ---- Symbol sample --------------------------------------------------------------------------

LRESULT C_SignCell::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SIGNCELL_SETITEM:
            item_ = static_cast<std::int32_t>(wp);
            size_ = static_cast<int>(lp);
            return 0;
        case WM_CELL_SETPALETTE: {
            // The block in wParam is ignored here, and unlike the colour cell the sample does not
            // repaint itself.
            const auto* palette = reinterpret_cast<const Palette*>(lp);
            palette_ = palette != nullptr ? *palette : Palette();
            return 0;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hwnd_);
            return 0;
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

void C_SignCell::Paint(Dc& dc, const Rect& r) {
    Palette previous;
    if (palette_) previous = dc.SelectPalette(palette_);
    dc.FillRect(r, Brush::Solid(Rgb(255, 255, 255)));
    // The empty value must be tested before unpacking, as -1 would otherwise read as kind 0xFFFF
    // and item 0xFF.
    if (item_ != -1) {
        // The kind is in the high word and the item in the low byte: 0x00020005 is kind 2, item 5.
        const int kind = static_cast<int>((static_cast<std::uint32_t>(item_) >> 16) & 0xFFFF);
        const int item = static_cast<int>(static_cast<std::uint32_t>(item_) & 0xFF);
        OVMapDispViewSymbol(SymbolMap(), &dc, r.left + r.right - 16, r.top + r.bottom - 16, kind,
                            item, size_, static_cast<int>(kSampleBack));
    }
    if (palette_) dc.SelectPalette(previous);
}

}  // namespace qmv20
