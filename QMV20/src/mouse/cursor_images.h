// The control's own cursors, kept as generated data (cursor_images.py writes
// cursor_images.cc): whole CUR files of 32 x 32 dots, resource 272 (smooth scrolling) and 273
// (dragging the map), in that order.
#pragma once

#include <cstddef>
#include <cstdint>

struct CursorFile {
    const std::uint8_t* bytes;
    std::size_t size;
};
extern const CursorFile kCursorFiles[2];
