// The DIB library on a packed DIB block of arbitrary bytes: its palette, its file and its
// printing check the block before they read it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ovgdi32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string out = "/tmp/fuzz-ovgdi32-" + std::to_string(::getpid());
    plat::HGLOBAL dib = plat::GlobalAlloc(plat::GMEM_MOVEABLE, size);
    if (!dib) return 0;
    if (size) std::memcpy(plat::GlobalLock(dib), data, size), plat::GlobalUnlock(dib);
    plat::Palette palette;
    OvgdiCreateDIBPalette(dib, &palette);
    if (OvgdiSaveDIBFile(dib, (out + ".bmp").c_str())) ::unlink((out + ".bmp").c_str());
    plat::PrinterSettings printer;
    printer.outputPath = out + ".pdf";
    printer.dpi = 72;
    if (auto dc = plat::Dc::CreatePrinter(printer)) {
        if (OvgdiPrintOutDIB(dc.get(), dib, "fuzz", kOvgdiPrintRealSize)) {
            ::unlink(printer.outputPath.c_str());
        }
    }
    plat::GlobalFree(dib);
    return 0;
}
