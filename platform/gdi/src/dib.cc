/*
 * Creates and edits 32-bit pixel images held in cairo RGB24 surfaces, over memory that is either
 * cairo's or the caller's. Direct access first flushes the surface, and a write must then be
 * followed by marking it dirty so that cairo sees it. SetPixel and Fill do both steps themselves,
 * while code writing through Row or BottomUpWord has to call MarkChanged afterwards.
 */
#include "platform/dib.h"

#include <cstring>

#include "impl.h"

namespace plat {

using gdi_detail::DibImpl;

Dib Dib::Create(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return {};
    // Widened before multiplying, so the area test cannot overflow int.
    if (std::int64_t(width) * height > kMaxPixels) return {};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface, not null, and it is released like any other.
        cairo_surface_destroy(s);
        return {};
    }
    auto impl = std::make_shared<DibImpl>();
    impl->surface = s;
    impl->width = width;
    impl->height = height;
    impl->stride = cairo_image_surface_get_stride(s);
    impl->data = cairo_image_surface_get_data(s);
    // New image surfaces start cleared; make it explicit for the words' top bytes too.
    std::memset(impl->data, 0, std::size_t(impl->stride) * std::size_t(height));
    cairo_surface_mark_dirty(s);
    return Dib(std::move(impl));
}

Dib Dib::Wrap(std::uint32_t* pixels, int width, int height, int strideBytes) {
    if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return {};
    // Rows are addressed as 32-bit words, so a width of 3 needs a stride of at least 12, in
    // multiples of 4; negative strides fail here too.
    if (strideBytes % 4 != 0 || std::int64_t(strideBytes) < std::int64_t(width) * 4) return {};
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width, height, strideBytes);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    auto impl = std::make_shared<DibImpl>();
    impl->surface = s;
    impl->width = width;
    impl->height = height;
    impl->stride = strideBytes;
    // The pixels are not copied, so the caller's buffer must outlive this surface.
    impl->data = reinterpret_cast<std::uint8_t*>(pixels);
    return Dib(std::move(impl));
}

int Dib::Width() const { return impl_ ? impl_->width : 0; }
int Dib::Height() const { return impl_ ? impl_->height : 0; }
int Dib::Stride() const { return impl_ ? impl_->stride : 0; }

std::uint32_t* Dib::Row(int y) {
    impl_->beginDirect();
    return impl_->row(y);
}

const std::uint32_t* Dib::Row(int y) const {
    impl_->beginDirect();
    return impl_->row(y);
}

std::uint32_t& Dib::BottomUpWord(std::size_t i) {
    std::size_t w = std::size_t(impl_->width);
    impl_->beginDirect();
    // Word 0 is the left end of the bottom row: at width 4 and height 3, i = 5 gives row 3 - 1 - 1
    // = 1, column 1.
    return impl_->row(impl_->height - 1 - int(i / w))[i % w];
}

std::uint32_t Dib::Pixel(int x, int y) const {
    if (!impl_ || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return 0;
    impl_->beginDirect();
    // The top byte is dropped because Fill can store one.
    return impl_->row(y)[x] & 0x00FFFFFFu;
}

void Dib::MarkChanged() {
    if (impl_) impl_->endDirect();
}

void Dib::SetPixel(int x, int y, std::uint32_t rgb) {
    if (!impl_ || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return;
    impl_->beginDirect();
    impl_->row(y)[x] = rgb & 0x00FFFFFFu;
    impl_->endDirect();
}

void Dib::Fill(std::uint32_t word) {
    if (!impl_) return;
    impl_->beginDirect();
    for (int y = 0; y < impl_->height; ++y) {
        std::uint32_t* r = impl_->row(y);
        for (int x = 0; x < impl_->width; ++x) r[x] = word;
    }
    impl_->endDirect();
}

Dib Dib::Clone() const {
    if (!impl_) return {};
    Dib copy = Create(impl_->width, impl_->height);
    if (!copy) return {};
    impl_->beginDirect();
    for (int y = 0; y < impl_->height; ++y) {
        // Copied row by row because a wrapped source may have a longer stride than the new image.
        std::memcpy(copy.impl_->row(y), impl_->row(y), std::size_t(impl_->width) * 4);
    }
    copy.impl_->endDirect();
    return copy;
}

}  // namespace plat
