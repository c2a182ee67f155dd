// PNG output for tests and the demo.
#include "impl.h"
#include "platform/picture.h"

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace plat {

namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WritePngFile(const Dib& dib, const std::string& path) {
    if (!dib) return false;
    dib.Impl()->beginDirect();
    std::vector<std::uint8_t> bytes;
    if (cairo_surface_write_to_png_stream(dib.Impl()->surface, Append, &bytes) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    // A failed write leaves the file that was there as it was.
    return WriteFileAtomic(path, bytes);
}

}  // namespace plat
