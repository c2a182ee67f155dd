// Position texts of route result points: the implementation.
#include "result/route_text.h"

#include <cstdio>
#include <cstring>

#include "geodata/coords.h"

namespace rte {

namespace {

// The hemisphere letter, the degrees, ".", then minutes, seconds and hundredths appended as the
// bearing texts append them, but from the milliseconds as they are: never rounded up.
void FormatCut(char letter, const LatLongAxis& a, char* out) {
    char text[kBearingTextSize];
    std::snprintf(text, sizeof text, "%c%u.", letter,
                  unsigned(static_cast<std::uint16_t>(a.deg)));
    BearingAppendField(a.min, text, kBearingFieldTwoDigits);
    BearingAppendField(a.sec, text, kBearingFieldTwoDigits);
    BearingAppendField(a.ms, text, kBearingFieldHundredths);
    const std::size_t n = strnlen(text, kCoordTextMax);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

void ShapePointTexts(const RouteBasePoint& base, std::uint16_t x, std::uint16_t y,
                     char* longitude, char* latitude) {
    const RouteShapePoint point{x, y};
    AbsolutePoint abs{};
    RouteShapePointToAbs(&base, &point, &abs);
    LatLongDms dms{};
    AbsToLatLong(&dms, &abs);
    FormatCut('E', dms.lon, longitude);
    FormatCut('N', dms.lat, latitude);
}

}  // namespace rte
