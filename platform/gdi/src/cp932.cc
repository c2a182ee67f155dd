// CP932 text for drawing: splitting into characters and conversion to UTF-8.
#include <iconv.h>

#include "impl.h"

namespace plat::gdi_detail {

std::vector<CharSpan> SplitCp932(std::string_view text) {
    std::vector<CharSpan> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto b = std::uint8_t(text[i]);
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead && i + 1 < text.size()) {
            out.push_back({i, 2, (std::uint32_t(b) << 8) | std::uint8_t(text[i + 1])});
            i += 2;
        } else {
            out.push_back({i, 1, b});
            i += 1;
        }
    }
    return out;
}

// The platform's text helper is not available to this library yet; this is the one place that
// converts, with glibc's "CP932" table (which maps "～" and the NEC and IBM rows).
std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return std::nullopt;
    std::string out(cp932.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == std::size_t(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace plat::gdi_detail
