// The extension library's checks and conversions on arbitrary texts: the input is split at its
// first zero code unit into a longitude and a latitude text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "qmexv20.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | data[i + 1] << 8));
    const std::size_t cut = text.find(u'\0');
    const std::u16string lon = text.substr(0, cut);
    const std::u16string lat = cut == std::u16string::npos ? u"" : text.substr(cut + 1);
    ExCheckBearingX(lon.c_str());
    ExCheckBearingY(lat.c_str());
    std::int32_t x = 0, y = 0;
    if (ExBearingToAbsCrd(lon.c_str(), lat.c_str(), &x, &y)) {
        char16_t* backLon = nullptr;
        char16_t* backLat = nullptr;
        ExAbsCrdToBearing(x, y, &backLon, &backLat);
        std::int32_t x2 = 0, y2 = 0;
        // The texts written come back to the same pair.
        if (!ExBearingToAbsCrd(backLon, backLat, &x2, &y2) || x2 != x || y2 != y) __builtin_trap();
        plat::GlobalFree(reinterpret_cast<plat::HGLOBAL>(backLon));
        plat::GlobalFree(reinterpret_cast<plat::HGLOBAL>(backLat));
    }
    return 0;
}
