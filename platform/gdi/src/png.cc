// PNG output for tests and the demo.
#include "impl.h"
#include "platform/picture.h"

namespace plat {

bool WritePngFile(const Dib& dib, const std::string& path) {
    if (!dib) return false;
    dib.Impl()->beginDirect();
    return cairo_surface_write_to_png(dib.Impl()->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace plat
