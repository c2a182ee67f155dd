// Packed DIBs in global memory: made from bitmaps through the graphics layer's DIB encoder or
// copied from bitmap resources, checked against their block before every use, drawn stretched,
// written as bitmap files and printed at real size.
#include "ovgdi32.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.h"
#include "platform/picture.h"

namespace {

// Calls that take a memory block hold it locked through LockedDib, whose span is empty when the
// handle cannot be locked, and pass that span to CheckDib. The resulting DibLayout, or its
// absence, decides whether the call goes on, and its sizes bound the palette reads and file writes
// that follow. OvgdiLoadResourceDIB runs the same check on the caller's bytes before copying them
// into a new block. OvgdiGetDIBBits works apart from this: it has only a header pointer, so it
// repeats the offset arithmetic without a size to test against.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::size_t kFileHeaderSize = 14;

// Assembles the value byte by byte, so the address needs no alignment and the result does not
// depend on the host's byte order.
std::uint32_t Rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Rd16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Where the parts of a packed DIB lie, once checked against the block that holds it.
struct DibLayout {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down rows
    int bits = 0;
    std::size_t tableEntries = 0;
    std::size_t bitsOffset = 0;  // header, masks and colour table
    // Computed from width, height and depth; the header's own biSizeImage is not consulted.
    std::size_t imageBytes = 0;
};

// Tests each field before it enters the arithmetic, so a damaged header ends in nullopt and not in
// a wrong offset. An empty span fails the first test, which is how null and unlockable handles are
// refused.
std::optional<DibLayout> CheckDib(std::span<const std::uint8_t> b) {
    if (b.size() < 40) return std::nullopt;
    DibLayout d;
    d.headerSize = Rd32(&b[0]);
    d.width = std::int32_t(Rd32(&b[4]));
    d.height = std::int32_t(Rd32(&b[8]));
    d.bits = Rd16(&b[14]);
    const std::uint32_t compression = Rd32(&b[16]);
    const std::uint32_t clrUsed = Rd32(&b[32]);
    if (d.headerSize < 40 || d.headerSize > b.size() || Rd16(&b[12]) != 1) return std::nullopt;
    // The lower bound on height also refuses the most negative 32-bit value, which has no positive
    // counterpart.
    if (d.width <= 0 || d.width > plat::Dib::kMaxSide || d.height == 0 ||
        d.height < -plat::Dib::kMaxSide || d.height > plat::Dib::kMaxSide) {
        return std::nullopt;
    }
    switch (d.bits) {
    case 1: case 4: case 8:
        if (compression != kBiRgb) return std::nullopt;
        // A zero count means a full table: 2 entries at 1 bit, 16 at 4 bits, 256 at 8 bits.
        d.tableEntries = clrUsed ? clrUsed : std::size_t(1) << d.bits;
        if (d.tableEntries > (std::size_t(1) << d.bits)) return std::nullopt;
        break;
    case 16: case 24: case 32:
        if (compression != kBiRgb && !(compression == kBiBitfields && d.bits != 24)) {
            return std::nullopt;
        }
        // Pixels at these depths do not index a table, but one may still be present, and its
        // entries push the rows further into the block.
        if (clrUsed > 256) return std::nullopt;
        d.tableEntries = clrUsed;
        break;
    default: return std::nullopt;
    }
    // A 40-byte header with bit fields is followed by its three masks.
    const std::size_t masks = (compression == kBiBitfields && d.headerSize == 40) ? 12 : 0;
    // With a 40-byte header, 8 bits and 3 colours the rows start at 40 + 0 + 12 = 52.
    d.bitsOffset = d.headerSize + masks + d.tableEntries * 4;
    const std::size_t rows = std::size_t(d.height < 0 ? -std::int64_t(d.height) : d.height);
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes.
    const std::size_t stride = ((std::size_t(d.width) * std::size_t(d.bits) + 31) / 32) * 4;
    d.imageBytes = stride * rows;
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (d.bitsOffset > b.size() || d.imageBytes > b.size() - d.bitsOffset) return std::nullopt;
    return d;
}

// The bytes of a locked block; unlocks when it goes.
class LockedDib {
public:
    explicit LockedDib(plat::HGLOBAL mem) : mem_(mem) {
        const std::size_t size = mem ? plat::GlobalSize(mem) : 0;
        void* p = size ? plat::GlobalLock(mem) : nullptr;
        if (p) bytes_ = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(p), size);
    }
    ~LockedDib() {
        // The span is non-empty exactly when the lock succeeded, so each lock is paired with one
        // unlock.
        if (!bytes_.empty()) plat::GlobalUnlock(mem_);
    }
    // A copy would unlock the same block a second time.
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    plat::HGLOBAL mem_;
    std::span<const std::uint8_t> bytes_;
};

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

extern "C" {

OVGDI32_API plat::HGLOBAL OvgdiCreateDIB(plat::Dc*, const plat::Dib* bitmap, int bitsPerPixel) {
    if (!bitmap || !*bitmap) return nullptr;
    std::vector<std::uint8_t> packed;
    try {
        packed = plat::EncodePackedDib(*bitmap, bitsPerPixel);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // An empty result is how a bit count the encoder does not produce is told apart from a packed
    // DIB.
    if (packed.empty()) return nullptr;
    plat::HGLOBAL mem = plat::GlobalAlloc(plat::GMEM_MOVEABLE, packed.size());
    if (!mem) return nullptr;
    void* p = plat::GlobalLock(mem);
    if (!p) {
        // The caller never receives this handle, so it has to be freed here.
        plat::GlobalFree(mem);
        return nullptr;
    }
    std::memcpy(p, packed.data(), packed.size());
    plat::GlobalUnlock(mem);
    return mem;
}

OVGDI32_API plat::HGLOBAL OvgdiLoadResourceDIB(const void* resource, std::size_t size) {
    if (!resource) return nullptr;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(resource), size);
    const auto layout = CheckDib(bytes);
    if (!layout) return nullptr;
    // Leaves out bytes that follow the rows in the resource; CheckDib has shown that this sum is
    // at most `size`.
    const std::size_t dibBytes = layout->bitsOffset + layout->imageBytes;
    plat::HGLOBAL mem = plat::GlobalAlloc(plat::GMEM_MOVEABLE, dibBytes);
    if (!mem) return nullptr;
    void* p = plat::GlobalLock(mem);
    if (!p) {
        plat::GlobalFree(mem);
        return nullptr;
    }
    std::memcpy(p, bytes.data(), dibBytes);
    plat::GlobalUnlock(mem);
    return mem;
}

OVGDI32_API int OvgdiGetDIBInfoHeader(plat::HGLOBAL dib, OvgdiBitmapInfoHeader* header) {
    if (!header) return 0;
    LockedDib locked(dib);
    // Checked before the first assignment, so a refused block leaves *header as it was.
    if (!CheckDib(locked.bytes())) return 0;
    const std::uint8_t* b = locked.bytes().data();
    header->biSize = Rd32(b);
    header->biWidth = std::int32_t(Rd32(b + 4));
    header->biHeight = std::int32_t(Rd32(b + 8));
    header->biPlanes = Rd16(b + 12);
    header->biBitCount = Rd16(b + 14);
    header->biCompression = Rd32(b + 16);
    header->biSizeImage = Rd32(b + 20);
    header->biXPelsPerMeter = std::int32_t(Rd32(b + 24));
    header->biYPelsPerMeter = std::int32_t(Rd32(b + 28));
    header->biClrUsed = Rd32(b + 32);
    header->biClrImportant = Rd32(b + 36);
    return 1;
}

OVGDI32_API int OvgdiStretchDIBits(plat::Dc* dc, int x, int y, int w, int h, plat::HGLOBAL dib,
                                   int sx, int sy, int sw, int sh) {
    if (!dc) return 0;
    plat::Dib image;
    {
        // The inner scope unlocks the block before the drawing starts.
        LockedDib locked(dib);
        if (!CheckDib(locked.bytes())) return 0;
        try {
            image = plat::ReadPackedDib(locked.bytes());
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    if (!image) return 0;
    return dc->StretchDib(x, y, w, h, image, sx, sy, sw, sh, plat::Rop::SrcCopy) ? 1 : 0;
}

OVGDI32_API int OvgdiCreateDIBPalette(plat::HGLOBAL dib, plat::Palette* palette) {
    if (!palette) return 0;
    LockedDib locked(dib);
    auto layout = CheckDib(locked.bytes());
    // The depth is tested by itself because a 16, 24 or 32-bit DIB can also carry table entries.
    if (!layout || layout->bits > 8 || layout->tableEntries == 0) return 0;
    std::vector<plat::PaletteEntry> entries(layout->tableEntries);
    // No masks to skip: CheckDib accepts these depths only with BI_RGB.
    const std::uint8_t* table = locked.bytes().data() + layout->headerSize;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Table entries are stored blue, green, red and a fourth byte, which is not carried over.
        entries[i].blue = table[4 * i];
        entries[i].green = table[4 * i + 1];
        entries[i].red = table[4 * i + 2];
    }
    plat::Palette made = plat::Palette::Create(entries);
    if (!made) return 0;
    *palette = made;
    return 1;
}

// Must keep to the same offset rule as CheckDib. A 1-bit DIB with a zero count gives 40 + 2 * 4 =
// 48. The result points into the caller's block, so it is good only while that stays locked.
OVGDI32_API void* OvgdiGetDIBBits(void* header) {
    if (!header) return nullptr;
    auto* h = static_cast<std::uint8_t*>(header);
    const std::uint32_t headerSize = Rd32(h);
    const int bits = Rd16(h + 14);
    const std::uint32_t compression = Rd32(h + 16);
    std::size_t entries = Rd32(h + 32);
    if (entries == 0 && bits <= 8) entries = std::size_t(1) << bits;
    const std::size_t masks = (compression == kBiBitfields && headerSize == 40) ? 12 : 0;
    return h + headerSize + masks + entries * 4;
}

OVGDI32_API int OvgdiPrintOutDIB(plat::Dc* printer, plat::HGLOBAL dib, const char* docName,
                                 int mode) {
    if (!printer || printer->GetKind() != plat::Dc::Kind::Printer ||
        mode != kOvgdiPrintRealSize) {
        return 0;
    }
    plat::Dib image;
    {
        LockedDib locked(dib);
        if (!CheckDib(locked.bytes())) return 0;
        image = plat::ReadPackedDib(locked.bytes());
    }
    if (!image) return 0;
    // One pixel is 0.28 mm: 28 / 2540 inch.
    const std::int64_t dpiX = printer->GetDeviceCaps(plat::DeviceCap::LogPixelsX);
    const std::int64_t dpiY = printer->GetDeviceCaps(plat::DeviceCap::LogPixelsY);
    // Multiplies before dividing, in 64 bits, since 28 / 2540 alone would be zero. 100 pixels at
    // 254 dpi give 100 * 28 * 254 / 2540 = 280 device pixels, or 28 mm; fractions are dropped.
    const int w = int(std::int64_t(image.Width()) * 28 * dpiX / 2540);
    const int h = int(std::int64_t(image.Height()) * 28 * dpiY / 2540);
    if (!printer->StartDoc(docName ? docName : "")) return 0;
    // Each step runs only if the one before it succeeded, and a failure at any of them leads to
    // the single AbortDoc below.
    bool ok = printer->StartPage();
    ok = ok && printer->StretchDib(0, 0, w, h, image, 0, 0, image.Width(), image.Height(),
                                   plat::Rop::SrcCopy);
    ok = ok && printer->EndPage();
    if (!ok) {
        printer->AbortDoc();
        return 0;
    }
    return printer->EndDoc() ? 1 : 0;
}

OVGDI32_API int OvgdiSaveDIBFile(plat::HGLOBAL dib, const char* fileName) {
    if (!fileName) return 0;
    LockedDib locked(dib);
    auto layout = CheckDib(locked.bytes());
    if (!layout) return 0;
    const std::size_t dibBytes = layout->bitsOffset + layout->imageBytes;
    const std::size_t fileSize = kFileHeaderSize + dibBytes;
    // The file header stores the size in 32 bits.
    if (fileSize > 0xFFFFFFFFu) return 0;
    // The remaining bytes start as zero, which fills the two reserved words at offsets 6 to 9.
    std::uint8_t header[kFileHeaderSize] = {'B', 'M'};
    Put32(header + 2, std::uint32_t(fileSize));
    // Counted from the start of the file: 14 + 40 = 54 for a 24-bit DIB without a table.
    Put32(header + 10, std::uint32_t(kFileHeaderSize + layout->bitsOffset));
    plat::AtomicFile file = plat::AtomicFile::Create(fileName);
    if (!file) return 0;
    // Writes the DIB's own length, as the block may be larger. Returning before Commit leaves an
    // existing file in place.
    if (!file.Write(header, sizeof header) || !file.Write(locked.bytes().data(), dibBytes)) {
        return 0;
    }
    return file.Commit() ? 1 : 0;
}

}  // extern "C"
