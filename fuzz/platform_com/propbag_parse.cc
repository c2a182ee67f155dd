// Property bag text: parse whatever arrives, then check that what was read writes back to a text
// that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/propbag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::BagReadReport report;
    plat::PropertyBag bag = plat::PropertyBag::Parse(text, &report);
    std::string again = bag.Serialize();
    plat::BagReadReport report2;
    plat::PropertyBag back = plat::PropertyBag::Parse(again, &report2);
    if (report2.status != plat::BagReadReport::Status::Ok || report2.skippedLines != 0) std::abort();
    if (back.entries().size() != bag.entries().size()) std::abort();
    for (std::size_t i = 0; i < bag.entries().size(); ++i)
        if (back.entries()[i].key != bag.entries()[i].key ||
            !(back.entries()[i].value == bag.entries()[i].value))
            std::abort();
    // The exchange over a damaged bag only ever yields values or defaults.
    plat::PropExchange px(bag, plat::PropExchange::Mode::Load);
    bool b;
    std::int32_t n;
    std::string s;
    plat::FontDesc f;
    plat::PictureData p;
    for (const auto& e : bag.entries()) {
        px.Bool(e.key, b, false);
        px.Long(e.key, n, 0);
        px.String(e.key, s, "");
        px.Font(e.key, f, plat::FontDesc{});
        px.Picture(e.key, p);
    }
    return 0;
}
