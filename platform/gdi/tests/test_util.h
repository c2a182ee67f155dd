// Helpers shared by the graphics layer's tests: picture fixtures written from the file formats'
// descriptions, pixel dumps and running outside tools.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "platform/gdi.h"

namespace gditest {

// BITMAPINFOHEADER (40 bytes) fields.
struct InfoHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
};

inline void PutInfoHeader(datakit::ByteWriter& w, const InfoHeader& h, std::uint32_t size = 40) {
    w.u32le(size).i32le(h.width).i32le(h.height).u16le(h.planes).u16le(h.bpp);
    w.u32le(h.compression).u32le(h.sizeImage).i32le(2835).i32le(2835);
    w.u32le(h.clrUsed).u32le(0);
    w.zeros(size - 40);
}

// Packs rows of palette indices or 0x00RRGGBB pixels (given top row first) into DIB rows of
// `bpp` bits, each padded to four bytes, in the stored order (bottom-up unless topDown).
inline datakit::Bytes PackRows(const std::vector<std::vector<std::uint32_t>>& rows, int bpp,
                               bool topDown, bool alphaFromHighByte = false) {
    datakit::ByteWriter w;
    int n = int(rows.size());
    for (int k = 0; k < n; ++k) {
        const auto& row = rows[std::size_t(topDown ? k : n - 1 - k)];
        std::size_t start = w.size();
        if (bpp >= 24) {
            for (std::uint32_t v : row) {
                w.u8(v & 0xFF).u8((v >> 8) & 0xFF).u8((v >> 16) & 0xFF);
                if (bpp == 32) w.u8(alphaFromHighByte ? (v >> 24) : 0);
            }
        } else {
            int perByte = 8 / bpp;
            for (std::size_t i = 0; i < row.size(); i += std::size_t(perByte)) {
                std::uint32_t b = 0;
                for (int j = 0; j < perByte; ++j) {
                    std::uint32_t v = i + std::size_t(j) < row.size() ? row[i + std::size_t(j)] : 0;
                    b |= v << (8 - bpp * (j + 1));
                }
                w.u8(b);
            }
        }
        while ((w.size() - start) % 4) w.u8(0);
    }
    return w.take();
}

// A BMP file: file header, 40-byte info header, colour table (0x00RRGGBB entries), pixels.
inline datakit::Bytes MakeBmp(const std::vector<std::vector<std::uint32_t>>& rows, int bpp,
                              bool topDown, const std::vector<std::uint32_t>& table = {}) {
    InfoHeader h;
    h.width = std::int32_t(rows.at(0).size());
    h.height = topDown ? -std::int32_t(rows.size()) : std::int32_t(rows.size());
    h.bpp = std::uint16_t(bpp);
    h.clrUsed = std::uint32_t(table.size());
    datakit::Bytes pixels = PackRows(rows, bpp, topDown);
    std::uint32_t off = 14 + 40 + 4 * std::uint32_t(table.size());
    datakit::ByteWriter w;
    w.raw("BM").u32le(off + std::uint32_t(pixels.size())).u16le(0).u16le(0).u32le(off);
    PutInfoHeader(w, h);
    for (std::uint32_t c : table) w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF).u8(0);
    w.raw(pixels);
    return w.take();
}

// The pixels of a bitmap, top row first, as 0x00RRGGBB.
inline std::vector<std::vector<std::uint32_t>> Pixels(const plat::Dib& d) {
    std::vector<std::vector<std::uint32_t>> out(std::size_t(d.Height()));
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) out[std::size_t(y)].push_back(d.Pixel(x, y));
    }
    return out;
}

// One character per pixel of row y from x0 to x1 (exclusive): '#' where the pixel equals `on`,
// '.' otherwise.
inline std::string RowString(const plat::Dib& d, int y, int x0, int x1, std::uint32_t on) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += d.Pixel(x, y) == on ? '#' : '.';
    return s;
}
inline std::string ColumnString(const plat::Dib& d, int x, int y0, int y1, std::uint32_t on) {
    std::string s;
    for (int y = y0; y < y1; ++y) s += d.Pixel(x, y) == on ? '#' : '.';
    return s;
}

// Runs a shell command; its standard output, and its exit status in `status`.
inline std::string Run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

inline std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/ovgdi_" + std::to_string(::getpid()) + "_" +
           name;
}

}  // namespace gditest
