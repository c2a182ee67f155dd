// Feeds the bearing-text parsers arbitrary and truncated texts, in fields of exactly the size the
// parser may read (so any read past them is caught), and formats whatever they produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "geodata/coords.h"

namespace {

// A text as callers hand it over: 16 bytes or more fill a whole field with no zero byte;
// shorter input becomes a terminated text in a buffer of exactly its size.
std::unique_ptr<char[]> Field(const std::uint8_t* p, std::size_t n, std::size_t fieldSize) {
    if (n >= fieldSize) {
        auto f = std::make_unique<char[]>(fieldSize);
        std::memcpy(f.get(), p, fieldSize);
        return f;
    }
    auto f = std::make_unique<char[]>(n + 1);
    if (n > 0) std::memcpy(f.get(), p, n);
    f[n] = '\0';
    return f;
}

void CheckText(const char* text, char letter) {
    const std::size_t n = strnlen(text, kBearingTextSize);
    if (n > kBearingTextMaxChars || text[0] != letter) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte splits the rest into the longitude and the latitude text.
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    const std::size_t split = n == 0 ? 0 : data[0] % (n + 1);
    auto lon = Field(rest, split, kBearingTextSize);
    auto lat = Field(rest + split, n - split, kBearingTextSize);

    LatLongDms d{};
    BearingParse(&d, lon.get(), lat.get());

    // The text after the hemisphere letter alone: at most 15 characters.
    auto one = Field(rest, n, kBearingTextMaxChars);
    LatLongAxis axis{};
    BearingParseOne(&axis, one.get());

    // Whatever was read converts and formats into complete texts.
    AbsolutePoint p{};
    LatLongToAbs(&p, &d);
    LatLongDms back{};
    AbsToLatLong(&back, &p);
    auto x = std::make_unique<char[]>(kBearingTextSize);
    auto y = std::make_unique<char[]>(kBearingTextSize);
    BearingFormat(&back, x.get(), y.get());
    CheckText(x.get(), 'E');
    CheckText(y.get(), 'N');
    // The parsed record itself, however odd its fields, formats inside the fields too.
    BearingFormat(&d, x.get(), y.get());
    CheckText(x.get(), 'E');
    CheckText(y.get(), 'N');
    // And a formatted text reads back without trouble.
    BearingParse(&d, x.get(), y.get());
    (void)MapCheckServiceArea(&p);
    return 0;
}
