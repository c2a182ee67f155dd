// The picture readers on arbitrary bytes: BMP files, packed DIBs, ICO and CUR files. Whatever
// they accept is drawn, so that the decoded sizes and masks are used as well.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    static auto dc = plat::Dc::CreateMemory(plat::Dib::Create(64, 64));

    if (plat::Dib bmp = plat::ReadBmp(bytes)) {
        auto src = plat::Dc::CreateMemory(bmp);
        dc->StretchBlt(0, 0, 64, 64, *src, 0, 0, bmp.Width(), bmp.Height(), plat::Rop::SrcCopy);
    }
    if (plat::Dib dib = plat::ReadPackedDib(bytes)) {
        dc->StretchDib(3, 5, 17, 9, dib, 0, 0, dib.Width(), dib.Height(), plat::Rop::PSDPxax);
    }
    if (plat::Icon icon = plat::ReadIcon(bytes)) {
        dc->DrawIcon(-3, -3, icon);
        dc->DrawIcon(10, 10, icon, 7, 33);
    }
    return 0;
}
