// Response header lines as a server might send them, fed to the header reader line by line,
// then the Content-Length and Location lookups on what it kept.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    inet::HttpHeaderReader reader;
    while (!text.empty()) {
        std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1);
        text.remove_prefix(line.size());
        if (!reader.AddLine(line)) break;
    }
    std::uint32_t length = 0;
    inet::HttpFindContentLength(reader.block(), &length);
    inet::HttpFindHeader(reader.block(), "location");
    inet::HttpStatusOfLine(reader.block());
    return 0;
}
