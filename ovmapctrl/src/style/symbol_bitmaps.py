#!/usr/bin/env python3
"""Writes symbol_bitmaps.cc: the engine's built-in symbol pictures.

Every picture is a SymbolBitmap: u8 plane count, u8 width, u8 height, then for each plane
`height` rows of (width + 7) / 8 bytes, top row first, most significant bit leftmost. Each plane
is painted in its own colour; clear bits are transparent.

The pictures are our own and as plain as they can be:
- 244 map symbols: a small set of geometric shapes in four sizes and five plane layouts, so that
  every symbol number has a picture of its own;
- the route-number shield (21 x 19, plane 0 the face, plane 1 the border) and the digits 0 to 9
  (5 x 7) written over it;
- the home mark (16 x 16, one plane): a triangle pointing down, its tip at (7, 15).

Run from this folder: python3 symbol_bitmaps.py > symbol_bitmaps.cc
"""

import math

MAP_SYMBOLS = 244


def pack(planes, width, height):
    """planes: list of sets of (x, y) dots."""
    out = [len(planes), width, height]
    stride = (width + 7) // 8
    for dots in planes:
        for y in range(height):
            row = [0] * stride
            for x in range(width):
                if (x, y) in dots:
                    row[x >> 3] |= 0x80 >> (x & 7)
            out += row
    return out


def grid(size):
    return [(x, y) for y in range(size) for x in range(size)]


# Shapes on a size x size grid, as a test of a dot (x, y) with the centre c = (size - 1) / 2 and
# radius r = size / 2.
def circle(x, y, c, r):
    return (x - c) ** 2 + (y - c) ** 2 <= (r - 0.3) ** 2


def square(x, y, c, r):
    return abs(x - c) <= r - 1 and abs(y - c) <= r - 1


def diamond(x, y, c, r):
    return abs(x - c) + abs(y - c) <= r - 0.5


def triangle_up(x, y, c, r):
    return abs(x - c) <= y / 2


def triangle_down(x, y, c, r):
    return triangle_up(x, 2 * c - y, c, r)


def plus(x, y, c, r):
    w = max(1, int(r / 3))
    return abs(x - c) <= w or abs(y - c) <= w


def cross(x, y, c, r):
    return abs(abs(x - c) - abs(y - c)) <= 1.0


def star(x, y, c, r):
    a = math.atan2(y - c, x - c)
    d = math.hypot(x - c, y - c)
    k = 0.55 + 0.45 * abs(math.cos(2.5 * (a + math.pi / 2)))
    return d <= (r - 0.3) * k


def hexagon(x, y, c, r):
    dx, dy = abs(x - c), abs(y - c)
    return dy <= r * 0.87 - 0.3 and dx + dy * 0.58 <= r - 0.3


def flag(x, y, c, r):
    size = int(2 * r)
    pole = x == 1
    cloth = 2 <= x <= size - 2 and 1 <= y <= size // 2
    return pole or cloth


def house(x, y, c, r):
    size = int(2 * r)
    roof = y <= size // 2 and abs(x - c) <= y + 0.5
    body = y > size // 2 and 1 <= x <= size - 2
    return roof or body


def bar(x, y, c, r):
    return abs(y - c) <= r / 3


SHAPES = [circle, square, diamond, triangle_up, triangle_down, plus, cross, star, hexagon, flag,
          house, bar]
SIZES = [9, 11, 13, 15]


def shape_dots(shape, size):
    c = (size - 1) / 2
    r = size / 2
    return {(x, y) for (x, y) in grid(size) if shape(x, y, c, r)}


def outline(dots):
    """The dots of a shape that touch a dot outside it (four neighbours)."""
    return {(x, y) for (x, y) in dots
            if any((x + dx, y + dy) not in dots for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}


def map_symbol(n):
    shape = SHAPES[n % len(SHAPES)]
    size = SIZES[(n // len(SHAPES)) % len(SIZES)]
    layout = (n // (len(SHAPES) * len(SIZES))) % 5
    dots = shape_dots(shape, size)
    edge = outline(dots)
    inner = dots - edge
    c = size // 2
    centre = {(x, y) for (x, y) in dots if abs(x - c) <= 1 and abs(y - c) <= 1}
    if layout == 0:
        planes = [dots]                    # filled
    elif layout == 1:
        planes = [inner, edge]             # face and border
    elif layout == 2:
        planes = [dots, centre]            # filled with a centre mark
    elif layout == 3:
        planes = [inner, edge, centre]     # face, border and centre mark
    else:
        planes = [edge]                    # border only
    return pack(planes, size, size)


# 5 x 7 digits, top row first.
DIGITS = [
    ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
]


def digit(d):
    dots = {(x, y) for y, row in enumerate(DIGITS[d]) for x, ch in enumerate(row) if ch == "1"}
    return pack([dots], 5, 7)


def shield():
    """21 x 19: straight sides for 12 rows, then narrowing to a point at the bottom centre."""
    w, h = 21, 19
    shape = set()
    for y in range(h):
        if y == 0:
            left, right = 1, w - 2
        elif y < 12:
            left, right = 0, w - 1
        else:
            k = y - 11  # 1..7
            left = round(k * 10 / 7)
            right = w - 1 - left
        for x in range(left, right + 1):
            shape.add((x, y))
    edge = outline(shape)
    return pack([shape - edge, edge], w, h)


def home_mark():
    dots = set()
    for y in range(16):
        left = round(y * 7 / 15)
        for x in range(left, 15 - left):
            dots.add((x, y))
    return pack([dots], 16, 16)


def array(name, data, comment):
    lines = [f"// {comment}", f"const std::uint8_t {name}[{len(data)}] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join(f"0x{b:02X}," for b in data[i:i + 16]))
    lines.append("};")
    return "\n".join(lines)


def main():
    parts = [
        "// Generated by symbol_bitmaps.py; do not edit.",
        '#include "symbol_bitmaps.h"',
        "",
        "namespace {",
        "",
    ]
    for n in range(MAP_SYMBOLS):
        parts.append(array(f"kSymbol{n}", map_symbol(n), f"map symbol {n}"))
        parts.append("")
    parts.append("}  // namespace")
    parts.append("")
    parts.append("const std::uint8_t* const kMapSymbolBitmaps[kMapSymbolCount] = {")
    for n in range(MAP_SYMBOLS):
        parts.append(f"    kSymbol{n},")
    parts.append("};")
    parts.append("")
    parts.append(array("kRouteShieldBitmap", shield(), "the route-number shield: face, border"))
    parts.append("")
    parts.append(f"const std::uint8_t kRouteDigitBitmaps[10][{len(digit(0))}] = {{")
    for d in range(10):
        parts.append("    {" + ", ".join(f"0x{b:02X}" for b in digit(d)) + "},")
    parts.append("};")
    parts.append("")
    parts.append(array("kHomeMarkBitmap", home_mark(), "the home mark, tip at (7, 15)"))
    print("\n".join(parts))


if __name__ == "__main__":
    main()
