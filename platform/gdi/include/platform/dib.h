// Device-independent bitmaps: 32-bit pixels on a cairo RGB24 image surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi_types.h"

namespace plat {

namespace gdi_detail {
struct DibImpl;
}

// A 32-bit bitmap. The pixel word is 0x00RRGGBB (blue in the lowest byte in memory, as in a
// 32-bit DIB). The top byte of a word carries no colour: drawing may leave it 0x00 or 0xFF, so
// compare colours through Pixel() or mask with 0x00FFFFFF.
//
// Rows are stored top row first, `Stride()` bytes apart. The bottom-up addressing of a DIB whose
// header height is positive is available through BottomUpRow() and BottomUpWord(): bottom-up row
// r is top-down row Height() - 1 - r.
//
// Dib is a shared handle: copies name the same pixels. A default-constructed Dib is empty.
class PLAT_GDI_API Dib {
public:
    // Limits of a bitmap made here (the pixel count bounds the allocation to 256 MiB).
    static constexpr int kMaxSide = 32767;
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;

    Dib() = default;

    // A new bitmap with every word 0; empty when a side is outside 1..kMaxSide, the pixel count
    // exceeds kMaxPixels, or memory is short.
    static Dib Create(int width, int height);
    // A bitmap over pixels the caller owns and keeps alive while any copy of the handle (or a
    // device context drawing into it) exists. `strideBytes` must be a multiple of 4 and at least
    // width x 4; empty otherwise.
    static Dib Wrap(std::uint32_t* pixels, int width, int height, int strideBytes);

    explicit operator bool() const { return impl_ != nullptr; }
    bool SameAs(const Dib& other) const { return impl_ == other.impl_; }

    int Width() const;
    int Height() const;
    int Stride() const;  // bytes between rows

    std::uint32_t* Row(int y);  // top-down row y
    const std::uint32_t* Row(int y) const;
    std::uint32_t* BottomUpRow(int r) { return Row(Height() - 1 - r); }
    const std::uint32_t* BottomUpRow(int r) const { return Row(Height() - 1 - r); }
    // Word i of the bitmap as a bottom-up DIB of Width() words per row: row i / Width() from the
    // bottom, column i % Width().
    std::uint32_t& BottomUpWord(std::size_t i);

    // The colour of a pixel as 0x00RRGGBB; 0 outside the bitmap.
    std::uint32_t Pixel(int x, int y) const;
    // Ends a run of writes through Row(), BottomUpRow() or BottomUpWord(): drawing into the
    // bitmap and copies out of it see the written pixels from then on. Nothing for an empty
    // bitmap.
    void MarkChanged();
    // Sets a pixel (ignored outside the bitmap).
    void SetPixel(int x, int y, std::uint32_t rgb);
    // Sets every word to `word`.
    void Fill(std::uint32_t word);
    // A new bitmap with a copy of the pixels (empty when this one is).
    Dib Clone() const;

    gdi_detail::DibImpl* Impl() const { return impl_.get(); }

private:
    explicit Dib(std::shared_ptr<gdi_detail::DibImpl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<gdi_detail::DibImpl> impl_;
};

}  // namespace plat
