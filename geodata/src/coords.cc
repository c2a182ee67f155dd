// Positions of the map system: the implementation.
#include "geodata/coords.h"

namespace {

// Latitude units of a full turn (360 degrees), used to fold positions beyond a pole.
constexpr std::int64_t kAbsFullTurnY = 707788800;
// 1/256 second steps in one degree.
constexpr std::int64_t kStepsPerDegree = 921600;

// Milliseconds in 1/256 second, cut.
std::uint32_t MilliToSteps(std::uint16_t ms) {
    return (static_cast<std::uint32_t>(ms) * 256u) / 1000u;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The C library's leading-digit conversion of the first n characters of s: leading blanks, an
// optional sign, then digits up to the first other character. Overflow wraps modulo 2^32.
std::int32_t LeadingDecimal(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint32_t v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        v = v * 10u + static_cast<std::uint32_t>(s[i] - '0');
        ++i;
    }
    if (negative) v = 0u - v;
    return static_cast<std::int32_t>(v);
}

// Length of a text up to its zero byte, reading at most `limit` bytes.
std::size_t BoundedLength(const char* s, std::size_t limit) {
    std::size_t n = 0;
    while (n < limit && s[n] != '\0') ++n;
    return n;
}

// Rounds one axis to the hundredth of a second, carrying into seconds, minutes and degrees.
void RoundAxis(LatLongAxis* a) {
    a->ms = static_cast<std::uint16_t>(a->ms + 5);
    if (a->ms >= 1000) {
        a->ms = 0;
        a->sec = static_cast<std::uint8_t>(a->sec + 1);
        if (a->sec >= 60) {
            a->sec = 0;
            a->min = static_cast<std::uint8_t>(a->min + 1);
            if (a->min >= 60) {
                a->min = 0;
                a->deg = static_cast<std::int16_t>(a->deg + 1);
            }
        }
    }
}

// Writes one axis as a complete text: letter, degrees, ".", minutes, seconds, hundredths.
void FormatAxis(const LatLongAxis& a, char letter, char* text) {
    char digits[8];
    int nd = 0;
    unsigned deg = static_cast<std::uint16_t>(a.deg);
    do {
        digits[nd++] = static_cast<char>('0' + deg % 10);
        deg /= 10;
    } while (deg != 0);
    std::size_t n = 0;
    text[n++] = letter;
    while (nd > 0) text[n++] = digits[--nd];
    text[n++] = '.';
    text[n] = '\0';
    BearingAppendField(a.min, text, kBearingFieldTwoDigits);
    BearingAppendField(a.sec, text, kBearingFieldTwoDigits);
    BearingAppendField(a.ms, text, kBearingFieldHundredths);
}

// Splits 1/256-second steps within a degree into minutes, seconds and milliseconds.
void StepsToAxis(std::int64_t f, LatLongAxis* a) {
    a->min = static_cast<std::uint8_t>(f / 15360);
    a->sec = static_cast<std::uint8_t>((f % 15360) / 256);
    a->ms = static_cast<std::uint16_t>((f % 256) * 1000 / 256);
}

}  // namespace

// The arithmetic is unsigned 32-bit, so a degree field read as a large unsigned value wraps
// instead of overflowing.
void LatLongToAbs(AbsolutePoint* out, const LatLongDms* in) {
    const LatLongAxis& lon = in->lon;
    const LatLongAxis& lat = in->lat;
    const std::uint32_t lonDeg = static_cast<std::uint16_t>(lon.deg);
    const std::uint32_t latDeg = static_cast<std::uint16_t>(lat.deg);

    std::uint32_t x = (lonDeg * 20u + lon.min / 3u) * 65536u;
    x += ((((lon.min % 3u) * 60u + lon.sec) * 256u + MilliToSteps(lon.ms)) * 64u + 23u) / 45u;

    std::uint32_t y = ((latDeg + 90u) * 60u + lat.min) * 32768u;
    y += ((lat.sec * 256u + MilliToSteps(lat.ms)) * 64u + 15u) / 30u;

    out->x = static_cast<std::int32_t>(x);
    out->y = static_cast<std::int32_t>(y);
}

void AbsToLatLong(LatLongDms* out, const AbsolutePoint* in) {
    std::int64_t Y = (static_cast<std::int64_t>(in->y) + kAbsFullTurnY) % kAbsFullTurnY;
    std::int64_t X = in->x;
    if (Y > kAbsNorthPoleY) {
        Y = kAbsFullTurnY - Y;
        X += kAbsFullTurnX / 2;
    }
    X = (X + kAbsFullTurnX) % kAbsFullTurnX;

    std::int64_t lonDeg = X / kAbsUnitsPerDegreeX;
    std::int64_t latDeg = Y / kAbsUnitsPerDegreeY - 90;
    const std::int64_t fx = ((X % kAbsUnitsPerDegreeX) * 45 + 32) / 64;
    std::int64_t fy = ((Y % kAbsUnitsPerDegreeY) * 30 + 32) / 64;
    // The last unit below a whole degree of latitude rounds up to the whole degree; carry it
    // rather than writing 60 minutes.
    if (fy == kStepsPerDegree) {
        fy = 0;
        ++latDeg;
    }

    out->lon.deg = static_cast<std::int16_t>(lonDeg);
    out->lat.deg = static_cast<std::int16_t>(latDeg);
    StepsToAxis(fx, &out->lon);
    StepsToAxis(fy, &out->lat);
}

void BearingParseOne(LatLongAxis* out, const char* text) {
    out->deg = 0;
    out->min = 0;
    out->sec = 0;
    out->ms = 0;

    const std::size_t len = BoundedLength(text, kBearingTextMaxChars);
    std::size_t i = 0;
    while (i < len && text[i] != '.') ++i;
    out->deg = static_cast<std::int16_t>(LeadingDecimal(text, i));
    if (i >= len) return;
    ++i;  // the point

    char field[3];
    field[0] = '0';
    field[1] = '0';
    for (int k = 0; k < 2 && i < len; ++k) field[k] = text[i++];
    out->min = static_cast<std::uint8_t>(LeadingDecimal(field, 2));

    field[0] = '0';
    field[1] = '0';
    for (int k = 0; k < 2 && i < len; ++k) field[k] = text[i++];
    out->sec = static_cast<std::uint8_t>(LeadingDecimal(field, 2));

    field[0] = '0';
    field[1] = '0';
    field[2] = '0';
    for (int k = 0; k < 2 && i < len; ++k) field[k] = text[i++];
    out->ms = static_cast<std::uint16_t>(LeadingDecimal(field, 3));
}

void BearingParse(LatLongDms* out, const char* lonText, const char* latText) {
    // Skip the hemisphere letter, but never past the end of an empty text.
    const char* lon = (lonText[0] != '\0') ? lonText + 1 : lonText;
    const char* lat = (latText[0] != '\0') ? latText + 1 : latText;
    BearingParseOne(&out->lon, lon);
    BearingParseOne(&out->lat, lat);
}

void BearingToAbs(AbsolutePoint* out, const char* lonText, const char* latText) {
    LatLongDms dms{};
    BearingParse(&dms, lonText, latText);
    LatLongToAbs(out, &dms);
}

void AbsToBearing(const AbsolutePoint* in, char* lonText, char* latText) {
    LatLongDms dms{};
    AbsToLatLong(&dms, in);
    BearingFormat(&dms, lonText, latText);
}

void BearingAppendField(std::uint16_t value, char* text, int kind) {
    char d[2];
    if (kind == kBearingFieldTwoDigits) {
        d[0] = static_cast<char>('0' + value / 10);
        d[1] = static_cast<char>('0' + value % 10);
    } else if (kind == kBearingFieldHundredths) {
        d[0] = static_cast<char>('0' + value / 100);
        d[1] = static_cast<char>('0' + (value % 100) / 10);
    } else {
        return;
    }
    std::size_t n = BoundedLength(text, kBearingTextMaxChars);
    for (char c : d) {
        if (n >= kBearingTextMaxChars) break;
        text[n++] = c;
    }
    text[n] = '\0';
}

void BearingFormat(LatLongDms* io, char* lonText, char* latText) {
    RoundAxis(&io->lon);
    RoundAxis(&io->lat);
    FormatAxis(io->lon, 'E', lonText);
    FormatAxis(io->lat, 'N', latText);
}

int MapCheckServiceArea(const AbsolutePoint* p) {
    return (p->x >= kServiceAreaLeft && p->x <= kServiceAreaRight && p->y >= kServiceAreaBottom &&
            p->y <= kServiceAreaTop)
               ? 1
               : 0;
}

void RouteShapePointToAbs(const RouteBasePoint* base, const RouteShapePoint* point,
                          AbsolutePoint* out) {
    const std::int32_t bx = base->lon >> 11;  // whole arc-seconds
    const std::int32_t by = base->lat >> 11;
    out->x = (bx / 45) * 16384 + ((bx % 45) * 16384) / 45 + 4 * (point->x & 0x1FFF);
    out->y = (by / 30 + 10800) * 16384 + ((by % 30) * 16384) / 30 + 4 * (point->y & 0x1FFF);
}
