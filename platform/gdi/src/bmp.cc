// BMP files and packed DIBs: the hardened reader and the writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "impl.h"
#include "picture_impl.h"
#include "platform/file.h"
#include "platform/picture.h"

namespace plat {

namespace gdi_detail {

namespace {

// Reads and writes BMP data, both as whole files and as packed DIBs. A read runs in two stages:
// ReadDibHeader checks the header and reduces it to a DibHeader holding size, stride, channel
// masks, colour table and the position after the table, then DecodeDibPixels turns each row into
// 0x00RRGGBB words using that record. The entry points differ only in where the pixels are said to
// start. Writing goes the other way: EncodePackedDib builds header and rows, EncodeBmp puts the
// file header in front, and WriteBmpFile stores the result.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Compares by subtraction because `at + n` could wrap around. With 120 bytes and at = 100, n = 20
// fits and n = 21 does not.
bool Fits(std::span<const std::uint8_t> data, std::size_t at, std::size_t n) {
    return at <= data.size() && n <= data.size() - at;
}

// A channel mask must be one run of bits (or empty).
bool ContiguousMask(std::uint32_t m) {
    // Without this return the shift below would be by 32, which is undefined for a 32-bit value.
    if (m == 0) return true;
    std::uint32_t shifted = m >> std::countr_zero(m);
    // Adding 1 to an unbroken run of ones carries past all of them, so nothing overlaps: 0xFF &
    // 0x100 is 0. A gap leaves bits behind: 0xF0F & 0xF10 is 0xF00.
    return (shifted & (shifted + 1)) == 0;
}

// Scales one masked channel to 0..255. Wider channels lose their low bits, so 10-bit 0x3FF becomes
// 0xFF; narrower ones are stretched, so 5-bit 16 becomes 16 * 255 / 31 = 131. An empty mask gives
// 0, which also avoids dividing by zero.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    std::uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return c >> (bits - 8);
    return (c * 255u) / ((1u << bits) - 1u);
}

}  // namespace

// Parses the header at `at` and refuses with nullopt at the first field it cannot accept. `icon`
// selects the stricter icon rules: no 12-byte header, no bit fields, and a height counted double.
std::optional<DibHeader> ReadDibHeader(std::span<const std::uint8_t> data, std::size_t at,
                                       bool icon) {
    if (!Fits(data, at, 4)) return std::nullopt;
    std::uint32_t size = Rd32(&data[at]);
    if (size != 12 && size != 40 && size != 52 && size != 56 && size != 108 && size != 124) {
        return std::nullopt;
    }
    if (icon && size == 12) return std::nullopt;
    if (!Fits(data, at, size)) return std::nullopt;
    const std::uint8_t* p = &data[at];
    DibHeader h;
    // 64-bit, so that negating the lowest 32-bit height and multiplying the two sides cannot
    // overflow.
    std::int64_t width, height;
    std::uint32_t planes, bpp, compression = kBiRgb, clrUsed = 0;
    if (size == 12) {
        width = Rd16(p + 4);
        height = Rd16(p + 6);
        planes = Rd16(p + 8);
        bpp = Rd16(p + 10);
    } else {
        width = std::int32_t(Rd32(p + 4));
        height = std::int32_t(Rd32(p + 8));
        planes = Rd16(p + 12);
        bpp = Rd16(p + 14);
        compression = Rd32(p + 16);
        clrUsed = Rd32(p + 32);
    }
    if (planes != 1) return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
    if (compression == kBiBitfields) {
        if (bpp != 32 || icon) return std::nullopt;
        h.bitfields = true;
    } else if (compression != kBiRgb) {
        return std::nullopt;
    }
    if (icon) {
        // The height in an icon covers the colour image and the mask stacked together, so 64 means
        // a picture 32 rows high. An odd or negative value cannot be split that way.
        if (height <= 0 || height % 2 != 0) return std::nullopt;
        height /= 2;
    }
    h.topDown = height < 0;
    if (height < 0) height = -height;
    // The sides are tested before the product. Both limits matter: 16,384 by 16,384 passes the
    // side test but is 2^28 pixels, over the limit of 2^26.
    if (width < 1 || height < 1 || width > kPictureMaxSide || height > kPictureMaxSide ||
        width * height > kPictureMaxPixels) {
        return std::nullopt;
    }
    h.width = int(width);
    h.height = int(height);
    h.bpp = int(bpp);
    // Rows are padded to 4 bytes. Five pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    h.stride = ((std::size_t(width) * bpp + 31) / 32) * 4;

    std::size_t pos = at + size;
    if (h.bitfields) {
        const std::uint8_t* m;
        // After a 40-byte header the three masks are separate data, and `pos` must step over them
        // to reach the colour table. Longer headers hold them inside, at offset 40.
        if (size == 40) {
            if (!Fits(data, pos, 12)) return std::nullopt;
            m = &data[pos];
            pos += 12;
        } else {
            m = p + 40;
        }
        for (int i = 0; i < 3; ++i) {
            h.masks[i] = Rd32(m + 4 * i);
            if (!ContiguousMask(h.masks[i])) return std::nullopt;
        }
    }
    std::size_t entry = size == 12 ? 3 : 4;
    std::size_t count;
    if (bpp <= 8) {
        if (clrUsed > (1u << bpp)) return std::nullopt;
        // A count of zero means the full table, for example 16 entries at 4 bits per pixel.
        count = clrUsed ? clrUsed : (std::size_t(1) << bpp);
    } else {
        if (clrUsed > 256) return std::nullopt;
        count = clrUsed;  // an optimisation table that precedes the pixels; not used
    }
    if (!Fits(data, pos, count * entry)) return std::nullopt;
    if (bpp <= 8) {
        // Sized for every index the pixel bits can form, so decoding needs no range check. A 4-bit
        // picture with 10 stored colours still gets 16 entries.
        h.table.resize(std::size_t(1) << bpp, 0);  // indices past the table are black
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = &data[pos + i * entry];
            h.table[i] = (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
        }
    }
    h.end = pos + count * entry;
    return h;
}

// Decodes `h.height` rows starting at `at`; `h` must come from ReadDibHeader, whose checks on
// depth, size and table length the loops rely on.
Dib DecodeDibPixels(std::span<const std::uint8_t> data, std::size_t at, const DibHeader& h) {
    // One test covers the whole pixel block, padding of the last row included, so the loops below
    // read without further checks.
    if (!Fits(data, at, h.stride * std::size_t(h.height))) return {};
    Dib dib = Dib::Create(h.width, h.height);
    if (!dib) return {};
    for (int r = 0; r < h.height; ++r) {
        const std::uint8_t* src = &data[at + std::size_t(r) * h.stride];
        std::uint32_t* out = h.topDown ? dib.Row(r) : dib.BottomUpRow(r);
        for (int x = 0; x < h.width; ++x) {
            std::uint32_t px;
            switch (h.bpp) {
                case 1:
                    // The leftmost pixel is the highest bit of its byte: x = 0 shifts by 7, x = 7
                    // by 0.
                    px = h.table[(src[x >> 3] >> (7 - (x & 7))) & 1];
                    break;
                case 4:
                    // Two pixels share a byte, the even x in the high four bits.
                    px = h.table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    px = h.table[src[x]];
                    break;
                case 24: {
                    const std::uint8_t* b = src + 3 * std::size_t(x);
                    px = (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[1]) << 8) | b[0];
                    break;
                }
                default: {
                    std::uint32_t v = Rd32(src + 4 * std::size_t(x));
                    // Without bit fields the word already has the bitmap's layout, and only its
                    // top byte is dropped.
                    px = h.bitfields ? (Channel(v, h.masks[0]) << 16) |
                                           (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2])
                                     : v & 0x00FFFFFFu;
                    break;
                }
            }
            out[x] = px;
        }
    }
    dib.Impl()->endDirect();
    return dib;
}

}  // namespace gdi_detail

using gdi_detail::Rd16;
using gdi_detail::Rd32;

Dib ReadPackedDib(std::span<const std::uint8_t> bytes) {
    auto h = gdi_detail::ReadDibHeader(bytes, 0, false);
    if (!h) return {};
    return gdi_detail::DecodeDibPixels(bytes, h->end, *h);
}

Dib ReadBmp(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') return {};
    // The file states where its pixels start, so this offset is used in place of `h->end`.
    std::uint32_t offBits = Rd32(&bytes[10]);
    auto h = gdi_detail::ReadDibHeader(bytes, 14, false);
    if (!h) return {};
    // The pixels may lie anywhere after the header, but not inside it.
    std::uint32_t headerSize = Rd32(&bytes[14]);
    if (offBits < 14 + std::size_t(headerSize) || offBits >= bytes.size()) return {};
    return gdi_detail::DecodeDibPixels(bytes, offBits, *h);
}

namespace gdi_detail {
// Returns the bytes of a regular file, or nullopt when it cannot be opened, is too large or cannot
// be read in full.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    // Opened without waiting: a FIFO or a device named like a picture is no picture.
    const int fd = OpenRegularFileNative(path.c_str(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    struct stat st;
    // A picture larger than the reader could ever take is refused before reading it.
    constexpr std::uint64_t kMaxFile = std::uint64_t(kPictureMaxPixels) * 4 + (1 << 20);
    std::optional<std::vector<std::uint8_t>> data;
    if (::fstat(fd, &st) == 0 && std::uint64_t(st.st_size) <= kMaxFile) {
        data.emplace(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < data->size()) {
            const ssize_t n = ::read(fd, data->data() + got, data->size() - got);
            // A read interrupted by a signal is tried again; another error, or the end of the
            // file, stops the loop.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank after fstat would leave zeros at the end of the buffer, so a short
        // read counts as failure.
        if (got != data->size()) data.reset();
    }
    ::close(fd);
    return data;
}
}  // namespace gdi_detail

Dib ReadBmpFile(const std::string& path) {
    auto data = gdi_detail::ReadWholeFile(path);
    return data ? ReadBmp(*data) : Dib{};
}

// ---- Writer

namespace {
// Low byte first, as BMP stores its numbers, whatever the byte order of the machine.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
}  // namespace

std::vector<std::uint8_t> EncodePackedDib(const Dib& dib, int bitsPerPixel) {
    std::vector<std::uint8_t> out;
    if (!dib || (bitsPerPixel != 24 && bitsPerPixel != 32)) return out;
    int w = dib.Width(), h = dib.Height();
    std::size_t stride = ((std::size_t(w) * bitsPerPixel + 31) / 32) * 4;
    std::size_t image = stride * std::size_t(h);
    out.reserve(40 + image);
    Put32(out, 40);
    Put32(out, std::uint32_t(w));
    Put32(out, std::uint32_t(h));  // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, std::uint32_t(bitsPerPixel));
    Put32(out, 0);  // uncompressed
    Put32(out, std::uint32_t(image));
    Put32(out, 3780);  // 96 pixels per inch
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    for (int r = 0; r < h; ++r) {
        const std::uint32_t* row = dib.BottomUpRow(r);
        std::size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = row[x];
            out.push_back(std::uint8_t(px));
            out.push_back(std::uint8_t(px >> 8));
            out.push_back(std::uint8_t(px >> 16));
            if (bitsPerPixel == 32) out.push_back(0);
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    return out;
}

// An empty result from EncodePackedDib, for an empty bitmap or an unsupported depth, is passed on
// as it is, so no file header is written without a picture.
std::vector<std::uint8_t> EncodeBmp(const Dib& dib, int bitsPerPixel) {
    std::vector<std::uint8_t> dibBytes = EncodePackedDib(dib, bitsPerPixel);
    if (dibBytes.empty()) return dibBytes;
    std::vector<std::uint8_t> out;
    out.reserve(14 + dibBytes.size());
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(14 + dibBytes.size()));
    Put16(out, 0);
    Put16(out, 0);
    // The pixel offset: 14 bytes of file header and 40 of DIB header, with no colour table between
    // them and the rows.
    Put32(out, 14 + 40);
    out.insert(out.end(), dibBytes.begin(), dibBytes.end());
    return out;
}

bool WriteBmpFile(const Dib& dib, const std::string& path, int bitsPerPixel) {
    std::vector<std::uint8_t> bytes = EncodeBmp(dib, bitsPerPixel);
    if (bytes.empty()) return false;
    // A failed write leaves the file that was there as it was.
    return WriteFileAtomic(path, bytes);
}

}  // namespace plat
