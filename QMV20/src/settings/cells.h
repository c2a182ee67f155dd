// The small windows of the display settings: the colour cell class, which shows one palette
// colour and reports clicks, and the symbol sample class, into which the map engine draws one
// map symbol.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dlg.h"
#include "platform/gdi_objects.h"

namespace qmv20 {

inline constexpr const char* kColorWndClass = "ColorWndClass";
inline constexpr const char* kSignWndClass = "SignWndClass";

// Colour cell: wParam the cell number to show, or -1 for an empty cell (the sender repaints).
inline constexpr plat::UINT WM_COLORCELL_SETCOLOR = plat::WM_USER + 2;
// Colour cell to its parent on a left click when not empty: wParam its id, lParam its number.
inline constexpr plat::UINT WM_COLORCELL_CLICKED = plat::WM_USER + 3;
// Colour cell: wParam a PaletteBlock* or 0, lParam a plat::Palette* or 0, both copied; the
// cell repaints at once. Symbol sample: lParam only.
inline constexpr plat::UINT WM_CELL_SETPALETTE = plat::WM_USER + 4;
// Symbol sample: wParam MAKELONG(item, kind) (both from 1) or -1, lParam the size value (0
// small, 1 large); the sender repaints.
inline constexpr plat::UINT WM_SIGNCELL_SETITEM = plat::WM_USER + 5;

// The 256 colours of a palette as entries, in place of a palette handle.
struct PaletteBlock {
    std::vector<plat::PaletteEntry> entries;
};

// The engine's 256 palette colours as a palette and as its entries.
PaletteBlock EnginePaletteBlock(std::int32_t map);
plat::Palette PaletteOf(const PaletteBlock& block);

// The colour of a cell: the palette-index colour when a palette is at hand, else the block's
// entry; black when neither holds the cell.
plat::ColorRef CellColour(int cell, const plat::Palette& palette, const PaletteBlock* block);

// Registers both classes (once per process) and makes `symbolMap` the map whose symbols the
// samples draw.
void RegisterCellClasses(std::int32_t symbolMap);

// The model of a ColorWndClass window.
class C_ColorCell : public plat::DlgControl {
public:
    explicit C_ColorCell(plat::HWND h) : DlgControl(h) {}
    int Cell() const { return cell_; }
    plat::LRESULT Handle(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

protected:
    void Paint(plat::Dc& dc, const plat::Rect& r) override;

private:
    int cell_ = -1;
    plat::Palette palette_;
    PaletteBlock block_;
    bool hasBlock_ = false;
};

// The model of a SignWndClass window.
class C_SignCell : public plat::DlgControl {
public:
    explicit C_SignCell(plat::HWND h) : DlgControl(h) {}
    std::int32_t Item() const { return item_; }
    int Size() const { return size_; }
    plat::LRESULT Handle(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

protected:
    void Paint(plat::Dc& dc, const plat::Rect& r) override;

private:
    std::int32_t item_ = -1;
    int size_ = 0;
    plat::Palette palette_;
};

}  // namespace qmv20
