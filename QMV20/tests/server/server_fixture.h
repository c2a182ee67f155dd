// What the tests of the server members share: the view near Tokyo station and the comparison
// of two window pictures.
#pragma once

#include <cstddef>

#include "platform/dib.h"

namespace qmv20_server_test {

// Near Tokyo station, inside the sample's detailed meshes.
inline constexpr const char* kLon = "E139.4600";
inline constexpr const char* kLat = "N35.4052";

// The number of pixels in which two pictures differ; the largest size_t for pictures of
// different sizes.
inline std::size_t Differing(const plat::Dib& a, const plat::Dib& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return ~std::size_t{0};
    std::size_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

}  // namespace qmv20_server_test
