// The DIB layout shared by the BMP and ICO readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dib.h"

namespace plat::gdi_detail {

inline std::uint16_t Rd16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// A bitmap header read and checked: sizes within the picture limits, a supported depth and
// compression, and the colour table inside the data.
struct DibHeader {
    int width = 0;
    int height = 0;  // rows of the image (for icons: half the header's height)
    bool topDown = false;
    int bpp = 0;
    bool bitfields = false;
    std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // red, green, blue
    std::vector<std::uint32_t> table;  // colours 0x00RRGGBB for depths up to 8
    std::size_t end = 0;     // offset just past the header, the masks and the colour table
    std::size_t stride = 0;  // bytes per row of pixels
};

// Reads the header that starts at `at`. With `icon` the height counts the colour image and the
// mask together (it must be positive and even) and only uncompressed images are taken.
std::optional<DibHeader> ReadDibHeader(std::span<const std::uint8_t> data, std::size_t at,
                                       bool icon);

// Decodes the rows that start at `at` (all must lie inside `data`); an empty Dib otherwise.
Dib DecodeDibPixels(std::span<const std::uint8_t> data, std::size_t at, const DibHeader& h);

// A whole file, refused when larger than any picture the readers take.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

}  // namespace plat::gdi_detail
