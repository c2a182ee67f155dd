// Tests of positions, latitude and longitude records and bearing texts.
#include "geodata/coords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

LatLongAxis Axis(int deg, int min, int sec, int ms) {
    return LatLongAxis{static_cast<std::int16_t>(deg), static_cast<std::uint8_t>(min),
                       static_cast<std::uint8_t>(sec), static_cast<std::uint16_t>(ms)};
}

LatLongDms Dms(LatLongAxis lat, LatLongAxis lon) { return LatLongDms{lat, lon}; }

AbsolutePoint ToAbs(const LatLongDms& d) {
    AbsolutePoint p{};
    LatLongToAbs(&p, &d);
    return p;
}

LatLongDms ToDms(AbsolutePoint p) {
    LatLongDms d{};
    AbsToLatLong(&d, &p);
    return d;
}

// Seconds of arc of one axis of a degree record (degrees read unsigned, as the conversion does).
double AxisSeconds(const LatLongAxis& a) {
    return static_cast<std::uint16_t>(a.deg) * 3600.0 + a.min * 60.0 + a.sec + a.ms / 1000.0;
}

void ExpectAxis(const LatLongAxis& a, int deg, int min, int sec, int ms) {
    EXPECT_EQ(a.deg, deg);
    EXPECT_EQ(a.min, min);
    EXPECT_EQ(a.sec, sec);
    EXPECT_EQ(a.ms, ms);
}

// Text of one axis at the hundredth of a second, written independently of the formatter.
void AxisText(char letter, long hundredths, char* out) {
    const long deg = hundredths / 360000;
    const long rem = hundredths % 360000;
    const long fields[3] = {rem / 6000, (rem % 6000) / 100, rem % 100};
    std::size_t n = 0;
    out[n++] = letter;
    if (deg >= 100) out[n++] = static_cast<char>('0' + deg / 100);
    if (deg >= 10) out[n++] = static_cast<char>('0' + deg / 10 % 10);
    out[n++] = static_cast<char>('0' + deg % 10);
    out[n++] = '.';
    for (long f : fields) {
        out[n++] = static_cast<char>('0' + f / 10);
        out[n++] = static_cast<char>('0' + f % 10);
    }
    out[n] = '\0';
}

std::string AxisText(char letter, long hundredths) {
    char buf[16];
    AxisText(letter, hundredths, buf);
    return buf;
}

constexpr long kHundredthsPerDegree = 360000;

// Units of the absolute grid per second of arc.
constexpr double kUnitsPerSecondX = 1310720.0 / 3600.0;
constexpr double kUnitsPerSecondY = 1966080.0 / 3600.0;

TEST(LatLongToAbs, WholeDegreesMinutesAndSecondsLandOnTheGrid) {
    struct Case {
        LatLongDms in;
        std::int32_t x, y;
    };
    const Case cases[] = {
        {Dms(Axis(0, 0, 0, 0), Axis(0, 0, 0, 0)), 0, 176947200},
        {Dms(Axis(35, 0, 0, 0), Axis(139, 0, 0, 0)), 182190080, 245760000},
        // Three minutes of longitude are 65,536 units, one minute of latitude 32,768.
        {Dms(Axis(35, 1, 0, 0), Axis(139, 3, 0, 0)), 182190080 + 65536, 245760000 + 32768},
        {Dms(Axis(35, 59, 0, 0), Axis(139, 59, 0, 0)), 182190080 + 19 * 65536 + 43691,
         245760000 + 59 * 32768},
        // One second: 364.09 x units and 546.13 y units, rounded to the nearest unit.
        {Dms(Axis(35, 0, 1, 0), Axis(139, 0, 1, 0)), 182190080 + 364, 245760000 + 546},
        // 0.125 s is exactly 32/256 s: 45.51 x units and 68.27 y units.
        {Dms(Axis(35, 0, 0, 125), Axis(139, 0, 0, 125)), 182190080 + 46, 245760000 + 68},
        // The north edge of the service area.
        {Dms(Axis(48, 40, 0, 0), Axis(152, 0, 0, 0)), 199229440, 272629760},
    };
    for (const Case& c : cases) {
        const AbsolutePoint p = ToAbs(c.in);
        EXPECT_EQ(p.x, c.x) << c.in.lon.deg << " " << int(c.in.lon.min);
        EXPECT_EQ(p.y, c.y) << c.in.lat.deg << " " << int(c.in.lat.min);
    }
}

TEST(LatLongToAbs, StaysWithinTheCutOfMillisecondsOfTheExactPosition) {
    // Milliseconds are cut to 1/256 s (at most 3.9 ms low), the rest rounds to the nearest unit.
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> lonMs(120L * 3600000, 152L * 3600000 - 1);
    std::uniform_int_distribution<long> latMs(22L * 3600000, 48L * 3600000 + 40 * 60000);
    for (int i = 0; i < 20000; ++i) {
        const long lo = lonMs(rng);
        const long la = latMs(rng);
        const LatLongDms d = Dms(Axis(la / 3600000, la / 60000 % 60, la / 1000 % 60, la % 1000),
                                 Axis(lo / 3600000, lo / 60000 % 60, lo / 1000 % 60, lo % 1000));
        const AbsolutePoint p = ToAbs(d);
        const double ex = lo / 1000.0 * kUnitsPerSecondX;
        const double ey = (la / 1000.0 + 90 * 3600.0) * kUnitsPerSecondY;
        ASSERT_GE(p.x, ex - kUnitsPerSecondX / 256 - 0.5 - 1e-6) << lo;
        ASSERT_LE(p.x, ex + 23.0 / 45 + 1e-6) << lo;  // rounded with +23/45
        ASSERT_GE(p.y, ey - kUnitsPerSecondY / 256 - 0.5 - 1e-6) << la;
        ASSERT_LE(p.y, ey + 0.5 + 1e-6) << la;
    }
}

TEST(LatLongToAbs, ReadsDegreesAsUnsigned) {
    // A southern latitude written as -1 degree reads as 65,535 degrees; the arithmetic wraps at
    // 32 bits instead of failing.
    const AbsolutePoint p = ToAbs(Dms(Axis(-1, 0, 0, 0), Axis(0, 0, 0, 0)));
    EXPECT_EQ(static_cast<std::uint32_t>(p.y), static_cast<std::uint32_t>(65625u * 60u * 32768u));
}

TEST(AbsToLatLong, GridPositionsComeBackExactly) {
    LatLongDms d = ToDms({182190080, 245760000});
    ExpectAxis(d.lon, 139, 0, 0, 0);
    ExpectAxis(d.lat, 35, 0, 0, 0);
    d = ToDms({182190080 + 65536 + 364, 245760000 + 32768 + 546});
    ExpectAxis(d.lon, 139, 3, 1, 0);  // 364 units are 0.99976 s, rounded to 256/256 s
    ExpectAxis(d.lat, 35, 1, 1, 0);
    d = ToDms({0, 0});
    ExpectAxis(d.lon, 0, 0, 0, 0);
    ExpectAxis(d.lat, -90, 0, 0, 0);
}

TEST(AbsToLatLong, FoldsBeyondThePoleAndWrapsTheLongitude) {
    // One degree beyond the north pole is 89 degrees north, half a turn round.
    LatLongDms d = ToDms({139 * 1310720, 353894400 + 1966080});
    ExpectAxis(d.lat, 89, 0, 0, 0);
    ExpectAxis(d.lon, 319, 0, 0, 0);
    // A negative longitude wraps into 0..360 degrees.
    d = ToDms({-1310720, 245760000});
    ExpectAxis(d.lon, 359, 0, 0, 0);
    ExpectAxis(d.lat, 35, 0, 0, 0);
    // One degree beyond the south pole is 89 degrees south, half a turn round.
    d = ToDms({0, -1966080});
    ExpectAxis(d.lat, -89, 0, 0, 0);
    ExpectAxis(d.lon, 180, 0, 0, 0);
    // Exactly the north pole does not fold.
    d = ToDms({10 * 1310720, 353894400});
    ExpectAxis(d.lat, 90, 0, 0, 0);
    ExpectAxis(d.lon, 10, 0, 0, 0);
}

TEST(AbsToLatLong, LastUnitBelowADegreeOfLatitudeCarriesIntoTheDegree) {
    // 0.0009 s below 36 degrees rounds to 36 degrees 0 minutes, not to 35 degrees 60 minutes.
    LatLongDms d = ToDms({182190080, 176947200 + 36 * 1966080 - 1});
    ExpectAxis(d.lat, 36, 0, 0, 0);
    char x[16], y[16];
    BearingFormat(&d, x, y);
    EXPECT_STREQ(y, "N36.000000");
    // The unit before it stays in the old degree.
    d = ToDms({182190080, 176947200 + 36 * 1966080 - 2});
    ExpectAxis(d.lat, 35, 59, 59, 996);
}

TEST(AbsToLatLong, StaysWithinRoundingOfTheExactPosition) {
    // Rounded to 1/256 s (at most 1.95 ms either way), then milliseconds cut (3.9 ms at most).
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::int32_t> xs(kServiceAreaLeft, kServiceAreaRight);
    std::uniform_int_distribution<std::int32_t> ys(kServiceAreaBottom, kServiceAreaTop);
    for (int i = 0; i < 20000; ++i) {
        const AbsolutePoint p{xs(rng), ys(rng)};
        const LatLongDms d = ToDms(p);
        const double lon = p.x / kUnitsPerSecondX;
        const double lat = p.y / kUnitsPerSecondY - 90 * 3600.0;
        ASSERT_NEAR(AxisSeconds(d.lon), lon - 0.00196, 0.0040) << p.x;
        ASSERT_NEAR(AxisSeconds(d.lat), lat - 0.00196, 0.0040) << p.y;
        ASSERT_LT(d.lon.min, 60);
        ASSERT_LT(d.lat.min, 60);
    }
}

TEST(BearingParseOne, ReadsFieldsAsTheTextHoldsThem) {
    struct Case {
        const char* text;
        int deg, min, sec, ms;
    };
    const Case cases[] = {
        {"139", 139, 0, 0, 0},     // no point: degrees only
        {"139.4", 139, 40, 0, 0},  // a single minute digit reads as tens
        {"139.45", 139, 45, 0, 0},
        {"139.453", 139, 45, 30, 0},
        {"139.4535129", 139, 45, 35, 120},  // two fraction digits; the third is ignored
        {"139.45351", 139, 45, 35, 100},
        {"35.403900", 35, 40, 39, 0},
        {"139.", 139, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {".", 0, 0, 0, 0},
        {"139.7299", 139, 72, 99, 0},  // out-of-range fields pass through
        {"abc.defghi", 0, 0, 0, 0},    // letters read as 0
        {"1x9.4y3z12", 1, 4, 3, 120},  // digits up to the first other character
        {"139.45 5", 139, 45, 5, 0},   // a blank before a digit is skipped
    };
    for (const Case& c : cases) {
        LatLongAxis a = Axis(9, 9, 9, 9);
        BearingParseOne(&a, c.text);
        ExpectAxis(a, c.deg, c.min, c.sec, c.ms);
        if (HasFailure()) {
            ADD_FAILURE() << "text \"" << c.text << "\"";
            return;
        }
    }
}

TEST(BearingParseOne, ReadsNoMoreThanFifteenCharacters) {
    // Fifteen zeros: the point and the minutes after them are out of reach.
    LatLongAxis a{};
    BearingParseOne(&a, "000000000000000.45");
    ExpectAxis(a, 0, 0, 0, 0);
    // A degree part of fifteen digits wraps like any other integer; the 16th character is unread.
    BearingParseOne(&a, "1234567890123459");
    EXPECT_EQ(a.deg, static_cast<std::int16_t>(123456789012345 % 65536));
    // Fields are cut by the fifteenth character as well.
    BearingParseOne(&a, "139.45351299999999");
    ExpectAxis(a, 139, 45, 35, 120);
    BearingParseOne(&a, "1234567890.12345");  // the 15th character is the "4" of seconds
    ExpectAxis(a, static_cast<std::int16_t>(1234567890 % 65536), 12, 34, 0);
}

TEST(BearingParse, SkipsTheHemisphereLetterOfBothTexts) {
    LatLongDms d{};
    BearingParse(&d, "E139.4535129", "N35.403899");
    ExpectAxis(d.lon, 139, 45, 35, 120);
    ExpectAxis(d.lat, 35, 40, 38, 990);
    // Whatever the first character is, it is skipped unread: a text without its letter loses its
    // first digit.
    BearingParse(&d, "139.453512", "X35.4039");
    ExpectAxis(d.lon, 39, 45, 35, 120);
    ExpectAxis(d.lat, 35, 40, 39, 0);
    // An empty text reads as zero and is not skipped past its end.
    BearingParse(&d, "", "N");
    ExpectAxis(d.lon, 0, 0, 0, 0);
    ExpectAxis(d.lat, 0, 0, 0, 0);
}

TEST(BearingParse, FullSixteenByteFieldsNeedNoTerminator) {
    // Exactly 16 bytes on the heap, no zero byte: a read past the field fails under the address
    // sanitizer.
    auto lon = std::make_unique<char[]>(16);
    auto lat = std::make_unique<char[]>(16);
    std::memcpy(lon.get(), "E139.45351299999", 16);
    std::memcpy(lat.get(), "N35.403899999999", 16);
    LatLongDms d{};
    BearingParse(&d, lon.get(), lat.get());
    ExpectAxis(d.lon, 139, 45, 35, 120);
    ExpectAxis(d.lat, 35, 40, 38, 990);

    std::memcpy(lon.get(), "E111111111111111", 16);
    BearingParse(&d, lon.get(), lat.get());
    EXPECT_EQ(d.lon.deg, static_cast<std::int16_t>(111111111111111 % 65536));
}

// Texts at the hundredth of a second come back as they were through absolute units.
TEST(BearingToAbs, TextsRoundTripThroughAbsoluteUnits) {
    const char* texts[][2] = {{"E139.453513", "N35.403900"}, {"E120.000000", "N22.000000"},
                              {"E151.595999", "N48.400000"}, {"E135.300001", "N34.415050"}};
    for (const auto& t : texts) {
        AbsolutePoint p{};
        BearingToAbs(&p, t[0], t[1]);
        LatLongDms d{};
        BearingParse(&d, t[0], t[1]);
        AbsolutePoint q{};
        LatLongToAbs(&q, &d);
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        char x[16], y[16];
        AbsToBearing(&p, x, y);
        EXPECT_STREQ(x, t[0]);
        EXPECT_STREQ(y, t[1]);
    }
}

TEST(BearingFormat, WritesHundredthsRoundedFromTheMilliseconds) {
    struct Case {
        LatLongAxis lon, lat;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        {Axis(139, 45, 35, 129), Axis(35, 40, 38, 998), "E139.453513", "N35.403900"},
        {Axis(139, 59, 59, 996), Axis(35, 59, 59, 994), "E140.000000", "N35.595999"},
        {Axis(0, 0, 0, 0), Axis(5, 0, 0, 4), "E0.000000", "N5.000000"},
        {Axis(120, 1, 2, 995), Axis(22, 9, 59, 995), "E120.010300", "N22.100000"},
        {Axis(151, 59, 59, 994), Axis(48, 40, 0, 0), "E151.595999", "N48.400000"},
    };
    for (const Case& c : cases) {
        LatLongDms d = Dms(c.lat, c.lon);
        char x[16], y[16];
        BearingFormat(&d, x, y);
        EXPECT_STREQ(x, c.x);
        EXPECT_STREQ(y, c.y);
    }
}

TEST(BearingFormat, RoundsTheRecordInPlace) {
    LatLongDms d = Dms(Axis(35, 40, 38, 998), Axis(139, 59, 59, 996));
    char x[16], y[16];
    BearingFormat(&d, x, y);
    ExpectAxis(d.lon, 140, 0, 0, 0);
    ExpectAxis(d.lat, 35, 40, 39, 0);
    d = Dms(Axis(35, 40, 38, 123), Axis(139, 0, 0, 0));
    BearingFormat(&d, x, y);
    ExpectAxis(d.lat, 35, 40, 38, 128);
    ExpectAxis(d.lon, 139, 0, 0, 5);
}

TEST(BearingFormat, ExtremeRecordsStayInsideTheField) {
    // Degrees print as an unsigned 16-bit number; out-of-range fields give odd digits but never
    // more than 15 characters.
    LatLongDms d = Dms(Axis(-1, 255, 255, 999), Axis(-32768, 255, 255, 65535));
    char x[16], y[16];
    std::memset(x, 0x7F, sizeof x);
    std::memset(y, 0x7F, sizeof y);
    BearingFormat(&d, x, y);
    EXPECT_LE(std::strlen(x), 15u);
    EXPECT_LE(std::strlen(y), 15u);
    EXPECT_EQ(std::string(x, 7), "E32768.");
    EXPECT_EQ(std::string(y, 7), "N65535.");
    // A southern latitude as AbsToLatLong gives it.
    d = ToDms({0, 176947200 - 1966080});
    BearingFormat(&d, x, y);
    EXPECT_STREQ(y, "N65535.000000");
}

TEST(BearingAppendField, AppendsTwoDigitsOfTheKind) {
    char t[16] = "E1.";
    BearingAppendField(7, t, kBearingFieldTwoDigits);
    EXPECT_STREQ(t, "E1.07");
    BearingAppendField(59, t, kBearingFieldTwoDigits);
    EXPECT_STREQ(t, "E1.0759");
    BearingAppendField(129, t, kBearingFieldHundredths);  // 129 ms: hundredths "12"
    EXPECT_STREQ(t, "E1.075912");
    BearingAppendField(5, t, 3);  // no such kind
    EXPECT_STREQ(t, "E1.075912");
    // A field with 14 characters takes one more digit; a full one takes none.
    char full[16] = "E12345.67890123";
    full[14] = '\0';
    BearingAppendField(45, full, kBearingFieldTwoDigits);
    EXPECT_STREQ(full, "E12345.67890124");
    BearingAppendField(45, full, kBearingFieldTwoDigits);
    EXPECT_STREQ(full, "E12345.67890124");
}

// Every hundredth of a second of longitude over the service area survives
// text -> LatLongDms -> AbsolutePoint -> LatLongDms -> text. Each axis converts independently of
// the other, so walking both axes in full covers every position of the area.
TEST(BearingRoundTrip, EveryHundredthOfLongitudeInTheServiceArea) {
    long failures = 0;
    char in[16];
    for (long h = 120 * kHundredthsPerDegree; h <= 152 * kHundredthsPerDegree; ++h) {
        AxisText('E', h, in);
        LatLongDms d{};
        BearingParse(&d, in, "N35.403900");
        AbsolutePoint p{};
        LatLongToAbs(&p, &d);
        AbsToLatLong(&d, &p);
        char x[16], y[16];
        BearingFormat(&d, x, y);
        if (std::strcmp(in, x) != 0 && ++failures <= 5) {
            ADD_FAILURE() << in << " came back as " << x;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(BearingRoundTrip, EveryHundredthOfLatitudeInTheServiceArea) {
    long failures = 0;
    const long last = 48 * kHundredthsPerDegree + 40 * 6000;
    char in[16];
    for (long h = 22 * kHundredthsPerDegree; h <= last; ++h) {
        AxisText('N', h, in);
        LatLongDms d{};
        BearingParse(&d, "E139.453513", in);
        AbsolutePoint p{};
        LatLongToAbs(&p, &d);
        AbsToLatLong(&d, &p);
        char x[16], y[16];
        BearingFormat(&d, x, y);
        if (std::strcmp(in, y) != 0 && ++failures <= 5) {
            ADD_FAILURE() << in << " came back as " << y;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(BearingRoundTrip, SampledPointsKeepBothTexts) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<long> lon(120 * kHundredthsPerDegree, 152 * kHundredthsPerDegree);
    std::uniform_int_distribution<long> lat(22 * kHundredthsPerDegree,
                                            48 * kHundredthsPerDegree + 40 * 6000);
    for (int i = 0; i < 50000; ++i) {
        const std::string inX = AxisText('E', lon(rng));
        const std::string inY = AxisText('N', lat(rng));
        BearingPoint bp{};
        std::memcpy(bp.x, inX.c_str(), inX.size() + 1);
        std::memcpy(bp.y, inY.c_str(), inY.size() + 1);
        LatLongDms d{};
        BearingParse(&d, bp.x, bp.y);
        AbsolutePoint p{};
        LatLongToAbs(&p, &d);
        ASSERT_EQ(MapCheckServiceArea(&p), 1) << inX << " " << inY;
        AbsToLatLong(&d, &p);
        BearingPoint out{};
        BearingFormat(&d, out.x, out.y);
        ASSERT_STREQ(out.x, bp.x);
        ASSERT_STREQ(out.y, bp.y);
    }
}

TEST(BearingRoundTrip, AbsolutePointsComeBackWithinAHundredthOfASecond) {
    // Through a text an arbitrary point moves by at most the rounding to a hundredth (5 ms), the
    // cut of milliseconds on both ways (3.9 ms each), the rounding to 1/256 s (1.95 ms) and half a
    // unit: about 15 ms, 5.4 x units or 8.1 y units.
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int32_t> xs(kServiceAreaLeft, kServiceAreaRight);
    std::uniform_int_distribution<std::int32_t> ys(kServiceAreaBottom, kServiceAreaTop);
    for (int i = 0; i < 50000; ++i) {
        const AbsolutePoint p{xs(rng), ys(rng)};
        LatLongDms d{};
        AbsToLatLong(&d, &p);
        char x[16], y[16];
        BearingFormat(&d, x, y);
        BearingParse(&d, x, y);
        AbsolutePoint q{};
        LatLongToAbs(&q, &d);
        ASSERT_LE(std::abs(q.x - p.x), 6) << x;
        ASSERT_LE(std::abs(q.y - p.y), 9) << y;
    }
}

TEST(MapCheckServiceArea, EdgesAreInside) {
    struct Case {
        std::int32_t x, y;
        int inside;
    };
    const Case cases[] = {
        {199229440, 245760000, 1},
        {199229441, 245760000, 0},
        {157286400, 245760000, 1},
        {157286399, 245760000, 0},
        {182190080, 220200960, 1},
        {182190080, 220200959, 0},
        {182190080, 272629760, 1},
        {182190080, 272629761, 0},
        {157286400, 220200960, 1},
        {199229440, 272629760, 1},
        {0, 0, 0},
        {-182190080, 245760000, 0},
    };
    for (const Case& c : cases) {
        const AbsolutePoint p{c.x, c.y};
        EXPECT_EQ(MapCheckServiceArea(&p), c.inside) << c.x << ", " << c.y;
    }
    // The edges are the stated degrees.
    AbsolutePoint sw = ToAbs(Dms(Axis(22, 0, 0, 0), Axis(120, 0, 0, 0)));
    AbsolutePoint ne = ToAbs(Dms(Axis(48, 40, 0, 0), Axis(152, 0, 0, 0)));
    EXPECT_EQ(sw.x, kServiceAreaLeft);
    EXPECT_EQ(sw.y, kServiceAreaBottom);
    EXPECT_EQ(ne.x, kServiceAreaRight);
    EXPECT_EQ(ne.y, kServiceAreaTop);
}

TEST(RouteShapePointToAbs, BaseCornersOfThirdMeshesAndFlaggedOffsets) {
    // A base at a third-mesh corner (multiples of 45 and 30 arc-seconds in 1/2048 s) is the same
    // absolute point as the degree conversion gives; offsets count 4 units a step and the flag
    // bits are ignored.
    const std::int32_t lonSec = 139 * 3600 + 45 * 61;  // 139 degrees 45 minutes 45 seconds
    const std::int32_t latSec = 35 * 3600 + 30 * 81;   // 35 degrees 40 minutes 30 seconds
    const RouteBasePoint base{lonSec * 2048, latSec * 2048};
    const AbsolutePoint corner = ToAbs(Dms(Axis(35, 40, 30, 0), Axis(139, 45, 45, 0)));
    struct Case {
        std::uint16_t sx, sy;
        std::int32_t dx, dy;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {5, 7, 20, 28},
        {0x8000 | 0x4000 | 5, 0x8000 | 0x4000 | 7, 20, 28},
        {0x1FFF, 0x1FFF, 4 * 8191, 4 * 8191},
        {0x2000 | 1, 0x2000 | 2, 4, 8},
    };
    for (const Case& c : cases) {
        const RouteShapePoint sp{c.sx, c.sy};
        AbsolutePoint out{};
        RouteShapePointToAbs(&base, &sp, &out);
        EXPECT_EQ(out.x, corner.x + c.dx);
        EXPECT_EQ(out.y, corner.y + c.dy);
    }
    // A base off the corner: whole seconds only (the 1/2048 s below are cut), the seconds within
    // the third mesh scaled by 16,384 / 45 and 16,384 / 30, cut.
    const RouteBasePoint off{(lonSec + 10) * 2048 + 2047, (latSec + 7) * 2048 + 100};
    const RouteShapePoint zero{0, 0};
    AbsolutePoint out{};
    RouteShapePointToAbs(&off, &zero, &out);
    EXPECT_EQ(out.x, corner.x + 10 * 16384 / 45);
    EXPECT_EQ(out.y, corner.y + 7 * 16384 / 30);
}

}  // namespace
