// The pin file that AddCSVLayer imports: CP932 text, one pin a line, lines ended by CR LF,
// twelve fields a line separated by ",", no quoting and no header.
//
//   layer id, layer visible, layer comment, layer pin icon id, unit id, longitude, latitude,
//   icon colour, unit comment, (not used), comment visible, unit pin icon id
//
// A field keeps at most 255 bytes (15 for the longitude and the latitude), never cutting a
// double-byte character; the bytes after that up to its separator are skipped. A CR that no LF
// follows is dropped. Numbers are decimal with leading blanks and an optional sign; what is not
// a number reads as 0, and a number beyond 32 bits is held at the nearest 32-bit value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qmv20 {

struct PinFileLine {
    std::int32_t layerId = 0;
    std::int32_t layerVisible = 0;
    std::string layerComment;
    std::int32_t layerPinIconId = 0;
    std::int32_t unitId = 0;
    std::string longitude;
    std::string latitude;
    std::int32_t iconColour = 0;
    std::string unitComment;
    std::int32_t commentVisible = 0;
    std::int32_t unitPinIconId = 0;
};

struct PinFileContent {
    // The complete lines, in file order.
    std::vector<PinFileLine> lines;
    // The data does not end right after the last complete line: a line with fewer or more
    // than twelve fields, a blank line or text after the last line. The lines before it are in
    // `lines`; nothing of the damaged line or after it is.
    bool formatError = false;
};

inline constexpr std::size_t kPinFileTextField = 255;
inline constexpr std::size_t kPinFilePositionField = 15;

PinFileContent ReadPinFile(std::span<const std::uint8_t> data);

}  // namespace qmv20
