// ICO and CUR files: the hardened reader.
#include <algorithm>

#include "impl.h"
#include "picture_impl.h"
#include "platform/picture.h"

namespace plat {

using gdi_detail::Rd16;
using gdi_detail::Rd32;

namespace {

// A directory entry that passed ReadIcon's checks; offset and bytes give its image's range within
// the whole file.
struct Candidate {
    std::size_t index;
    std::size_t offset;
    std::size_t bytes;
    gdi_detail::DibHeader header;
    Point hotSpot;
};

// Expects the header, then the colour rows, then a one-bit mask of the same size. Returns an empty
// Icon if they don't fit, which lets ReadIcon try the next candidate.
Icon Decode(std::span<const std::uint8_t> data, const Candidate& c) {
    std::span<const std::uint8_t> image = data.subspan(c.offset, c.bytes);
    const gdi_detail::DibHeader& h = c.header;
    std::size_t colorBytes = h.stride * std::size_t(h.height);
    // Mask rows are padded to 32 bits: a width of 33 gives 64 / 32 = 2 words, or 8 bytes.
    std::size_t maskStride = ((std::size_t(h.width) + 31) / 32) * 4;
    std::size_t maskBytes = maskStride * std::size_t(h.height);
    // Each subtraction relies on the test before it, so the unsigned sizes cannot wrap.
    if (h.end > image.size() || colorBytes > image.size() - h.end ||
        maskBytes > image.size() - h.end - colorBytes) {
        return {};
    }
    Dib color = gdi_detail::DecodeDibPixels(image, h.end, h);
    if (!color) return {};
    MonoBitmap mask(h.width, h.height);
    const std::uint8_t* m = &image[h.end + colorBytes];
    for (int r = 0; r < h.height; ++r) {
        const std::uint8_t* row = m + std::size_t(r) * maskStride;
        int y = h.height - 1 - r;  // rows are stored bottom-up
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        for (int x = 0; x < h.width; ++x) mask.SetBit(x, y, (row[x >> 3] >> (7 - (x & 7))) & 1);
    }
    std::vector<std::uint8_t> alpha;
    if (h.bpp == 32) {
        alpha.resize(std::size_t(h.width) * std::size_t(h.height));
        bool any = false;
        for (int r = 0; r < h.height; ++r) {
            const std::uint8_t* row = &image[h.end + std::size_t(r) * h.stride];
            // Alpha is flipped to top-down order, matching the mask.
            int y = h.height - 1 - r;
            for (int x = 0; x < h.width; ++x) {
                std::uint8_t a = row[4 * std::size_t(x) + 3];
                alpha[std::size_t(y) * std::size_t(h.width) + std::size_t(x)] = a;
                any = any || a != 0;
            }
        }
        if (!any) alpha.clear();  // an image without alpha is drawn through its mask
    }
    return Icon::Create(color, mask, std::move(alpha), c.hotSpot);
}

}  // namespace

Icon ReadIcon(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6) return {};
    std::uint16_t reserved = Rd16(&bytes[0]), type = Rd16(&bytes[2]), count = Rd16(&bytes[4]);
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) return {};
    // Checked once here, so the loop can read all 16 bytes of every entry.
    if (6 + std::size_t(count) * 16 > bytes.size()) return {};
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &bytes[6 + i * 16];
        std::size_t size = Rd32(e + 8), offset = Rd32(e + 12);
        // A bad entry is skipped without rejecting the file. The offset is tested first to keep
        // the subtraction from wrapping, and the minimum of 4 bytes covers the signature read
        // below.
        if (offset > bytes.size() || size > bytes.size() - offset || size < 4) continue;
        std::span<const std::uint8_t> image = bytes.subspan(offset, size);
        if (image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G') continue;
        auto h = gdi_detail::ReadDibHeader(image, 0, true);
        if (!h) continue;
        // Only cursors (type 2) keep a hotspot in these two fields; for icons it stays at the
        // default.
        Point hot = type == 2 ? Point{Rd16(e + 4), Rd16(e + 6)} : Point{};
        candidates.push_back(Candidate{i, offset, size, std::move(*h), hot});
    }
    // Depth outranks area, so 16x16 at 32 bits comes before 48x48 at 8 bits; full ties keep
    // directory order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.header.bpp != b.header.bpp) return a.header.bpp > b.header.bpp;
                         return std::int64_t(a.header.width) * a.header.height >
                                std::int64_t(b.header.width) * b.header.height;
                     });
    // The first candidate that decodes wins, so a damaged best image falls back to the next.
    for (const Candidate& c : candidates) {
        Icon icon = Decode(bytes, c);
        if (icon) return icon;
    }
    return {};
}

Icon ReadIconFile(const std::string& path) {
    auto data = gdi_detail::ReadWholeFile(path);
    return data ? ReadIcon(*data) : Icon{};
}

}  // namespace plat
