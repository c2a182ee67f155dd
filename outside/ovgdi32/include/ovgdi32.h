// The device-independent bitmap library (libovgdi32.so): packed DIBs made from bitmaps or bitmap
// resources, their headers, palettes and pixel rows, stretched drawing, bitmap files and
// printing at real size.
//
// A packed DIB is a moveable global memory block (plat::GlobalAlloc, GMEM_MOVEABLE) holding a
// 40-byte BITMAPINFOHEADER, the colour table and the pixel rows, bottom-up when the header's
// height is positive. Its owner frees it with plat::GlobalFree. Every function that takes a
// block checks the header, the colour table and the rows against the block's size first and
// refuses a block that does not hold them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dc.h"
#include "platform/dib.h"
#include "platform/gdi_objects.h"
#include "platform/memory.h"

#define OVGDI32_API __attribute__((visibility("default")))

// The printing mode of OvgdiPrintOutDIB: one page, one pixel of the DIB 0.28 mm on paper,
// from the top-left corner of the printable area.
inline constexpr int kOvgdiPrintRealSize = 3;

// The fields of a DIB's 40-byte BITMAPINFOHEADER.
struct OvgdiBitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;  // negative: top-down rows
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

extern "C" {

// A packed DIB made from a bitmap resource: a program keeps its bitmap resources as the bytes of
// a packed DIB (header, colour table, rows); the DIB holds those parts of `resource` (`size`
// bytes) and nothing after them. 0 when the bytes do not hold a DIB that the other calls
// accept, or when memory is short.
OVGDI32_API plat::HGLOBAL OvgdiLoadResourceDIB(const void* resource, std::size_t size);

// Copies the DIB's header fields into *header: nonzero when the block holds a DIB; 0 (and
// nothing written) otherwise or for a null `header`.
OVGDI32_API int OvgdiGetDIBInfoHeader(plat::HGLOBAL dib, OvgdiBitmapInfoHeader* header);

// Draws the part (sx, sy, sw, sh) of the DIB, its rows counted from the top of the picture,
// stretched over (x, y, w, h) of the context (the nearest source pixel for each one drawn).
// Nonzero when drawn; 0 for a null context or a block that is not a DIB.
OVGDI32_API int OvgdiStretchDIBits(plat::Dc* dc, int x, int y, int w, int h, plat::HGLOBAL dib,
                                   int sx, int sy, int sw, int sh);


// A packed DIB of the bitmap at 24 or 32 bits per pixel (the device context is the one the
// bitmap is selected into and may be null); 0 for another bit count, an empty bitmap or when
// memory is short.
OVGDI32_API plat::HGLOBAL OvgdiCreateDIB(plat::Dc* dc, const plat::Dib* bitmap,
                                         int bitsPerPixel);

// The palette of a DIB with a colour table (1, 4 or 8 bits per pixel): nonzero with *palette
// set. 0 when the DIB needs none (16, 24 and 32 bits), for a block that is not a DIB, or a null
// `palette`.
OVGDI32_API int OvgdiCreateDIBPalette(plat::HGLOBAL dib, plat::Palette* palette);

// The pixel rows of a DIB from its header (the start of the locked block): the header's size
// plus its colour table (and the three masks of a BI_BITFIELDS header) past it; null for a
// null header. The header is trusted: check the block first (OvgdiCreateDIBPalette or the
// other calls refuse a bad one).
OVGDI32_API void* OvgdiGetDIBBits(void* header);

// Prints the DIB as one document named `docName` (CP932) on the printer context: StartDoc,
// one page, EndDoc. Mode kOvgdiPrintRealSize only. Nonzero when the whole document was
// written; on any failure the document is abandoned and 0 returned.
OVGDI32_API int OvgdiPrintOutDIB(plat::Dc* printer, plat::HGLOBAL dib, const char* docName,
                                 int mode);

// Writes the DIB as a bitmap file: the 14-byte file header ("BM", file size, two reserved
// words, the offset of the pixel rows) and the packed DIB as it is. The file name is a system
// path (CP932, platform/path.h); an existing file is replaced only once the new one is written
// whole. Nonzero on success.
OVGDI32_API int OvgdiSaveDIBFile(plat::HGLOBAL dib, const char* fileName);

}  // extern "C"
