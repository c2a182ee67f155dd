#!/usr/bin/env python3
"""Reads a BMP file with nothing but the standard library and prints its pixels.

Output: "WIDTH HEIGHT BPP", then one line per row, top row first, of 0xRRGGBB words in hex.
Written from the file format's description: BITMAPFILEHEADER, BITMAPINFOHEADER, uncompressed
24- or 32-bit rows padded to four bytes, bottom-up when the height is positive.
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    magic, file_size, _, _, off_bits = struct.unpack_from("<2sIHHI", data, 0)
    if magic != b"BM":
        raise SystemExit("not a BMP file")
    if file_size != len(data):
        raise SystemExit("file size field %d, file %d bytes" % (file_size, len(data)))
    (hsize, width, height, planes, bpp, compression, size_image,
     _, _, clr_used, _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    if hsize != 40 or planes != 1 or compression != 0 or bpp not in (24, 32):
        raise SystemExit("unexpected header")
    stride = (width * bpp + 31) // 32 * 4
    rows = abs(height)
    if size_image not in (0, stride * rows) or off_bits + stride * rows > len(data):
        raise SystemExit("bad image size")
    step = bpp // 8
    out = ["%d %d %d" % (width, rows, bpp)]
    for y in range(rows):
        stored = rows - 1 - y if height > 0 else y
        base = off_bits + stored * stride
        words = []
        for x in range(width):
            b, g, r = data[base + x * step: base + x * step + 3]
            if bpp == 32 and data[base + x * step + 3] != 0:
                raise SystemExit("reserved byte not zero")
            words.append("%06x" % (r << 16 | g << 8 | b))
        for pad in data[base + width * step: base + stride]:
            if pad != 0:
                raise SystemExit("padding not zero")
        out.append(" ".join(words))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
