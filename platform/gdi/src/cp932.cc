// CP932 text for drawing: splitting into characters.
#include "impl.h"
#include "platform/text.h"

namespace plat::gdi_detail {

// Splits CP932 text into spans of offset, length and code: bytes 0x82 0xA0 give one span with code
// 0x82A0, while a lead byte ending the text stands alone.
std::vector<CharSpan> SplitCp932(std::string_view text) {
    std::vector<CharSpan> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto b = std::uint8_t(text[i]);
        if (IsCp932LeadByte(b) && i + 1 < text.size()) {
            out.push_back({i, 2, (std::uint32_t(b) << 8) | std::uint8_t(text[i + 1])});
            i += 2;
        } else {
            out.push_back({i, 1, b});
            i += 1;
        }
    }
    return out;
}

}  // namespace plat::gdi_detail
