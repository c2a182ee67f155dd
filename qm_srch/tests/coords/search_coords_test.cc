// Search coordinates: degree records, regional mesh positions against the JIS X 0410 vectors and
// the prefectural offices, address codes and area cell keys.
#include "search_coords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "../../../geodata/tests/oracle_files.h"

using namespace qmsrch;

namespace {

// Takes plain ints so that callers can pass computed values, and narrows each to the 16-bit
// fields; a value above 65535 would wrap.
SearchDms Dms(int lonDeg, int lonMin, int lonSec, int lonMs, int latDeg, int latMin, int latSec, int latMs) {
    return SearchDms{static_cast<std::uint16_t>(lonDeg), static_cast<std::uint16_t>(lonMin),
                     static_cast<std::uint16_t>(lonSec), static_cast<std::uint16_t>(lonMs),
                     static_cast<std::uint16_t>(latDeg), static_cast<std::uint16_t>(latMin),
                     static_cast<std::uint16_t>(latSec), static_cast<std::uint16_t>(latMs)};
}

// Splits whole milliseconds into fields by division and remainder. For example 503135129 gives 139
// degrees, 45 minutes, 35 seconds and 129 ms. Inputs are expected to be zero or positive, as the
// fields are unsigned.
SearchDms DmsFromMilliseconds(long lonMs, long latMs) {
    return Dms(lonMs / 3600000, lonMs / 60000 % 60, lonMs / 1000 % 60, lonMs % 1000, latMs / 3600000,
               latMs / 60000 % 60, latMs / 1000 % 60, latMs % 1000);
}

// Inverse of the split above, counted from 0 degrees and not from the 100-degree origin of the
// search units: 139 degrees 45 minutes 35.129 seconds gives 503135129.
long LonMilliseconds(const SearchDms& d) { return ((d.lonDeg * 60L + d.lonMin) * 60 + d.lonSec) * 1000 + d.lonMs; }
long LatMilliseconds(const SearchDms& d) { return ((d.latDeg * 60L + d.latMin) * 60 + d.latSec) * 1000 + d.latMs; }

// Writes a two-digit number so that its hex digits read like the decimal ones: 53 becomes 5 * 16 +
// 3 = 0x53. Holds for 0 to 99 only.
int Bcd(int n) { return (n / 10) * 16 + n % 10; }

}  // namespace

// Longitude 35.129 s comes back as 35.128 s. The position is 52113910.08 units, kept as 52113910,
// and that unit starts at about 35.1288 s, which is cut to whole milliseconds. The loss comes from
// dropping fractions, never from rounding up.
TEST(SearchCoords, DmsRoundTripTruncatesOnce) {
    SearchAbsPoint p{};
    DmsToAbs(p, Dms(139, 45, 35, 129, 35, 40, 38, 998));
    SearchDms back{};
    AbsToDms(p, back);
    EXPECT_EQ(back.lonDeg, 139);
    EXPECT_EQ(back.lonMin, 45);
    EXPECT_EQ(back.lonSec, 35);
    EXPECT_EQ(back.lonMs, 128);
    // x is (39 degrees 45 minutes 35.129 seconds) x 16384 / 45, truncated
    EXPECT_EQ(p.x, static_cast<std::int32_t>(143135129LL * 16384 / 45000));
    // Latitude is counted from the equator, so the full 35 degrees 40 minutes 38.998 seconds
    // enter, while the longitude above has 100 degrees taken off first.
    EXPECT_EQ(p.y, static_cast<std::int32_t>(128438998LL * 16384 / 30000));
}

// Degree records whose units do not fit 32 bits are held at the ends of the range.
TEST(SearchCoords, PositionsBeyondTheRangeAreHeldAtItsEnds) {
    SearchAbsPoint p{};
    DmsToAbs(p, Dms(65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535));
    EXPECT_EQ(p.x, INT32_MAX);
    EXPECT_EQ(p.y, INT32_MAX);
    DmsToAbs(p, Dms(0, 0, 0, 0, 0, 0, 0, 0));
    // Longitude 0 lies 100 degrees west of the origin: -360000 s / 45 * 16384 = -131072000. This
    // still fits 32 bits, so it is not clamped.
    EXPECT_EQ(p.x, -131072000);
    EXPECT_EQ(p.y, 0);
    // Converting a double outside the int range is undefined in C++, so the helper has to compare
    // before it casts. In range it cuts toward zero (-7.9 gives -7), and NaN, which fails every
    // ordered comparison, is given 0.
    EXPECT_EQ(ClampToInt32(-1e300), INT32_MIN);
    EXPECT_EQ(ClampToInt32(2147483647.5), INT32_MAX);
    EXPECT_EQ(ClampToInt32(-7.9), -7);
    EXPECT_EQ(ClampToInt32(std::nan("")), 0);
}

TEST(SearchCoords, OriginAndCorners) {
    const AddrMeshPoint origin = AbsToAddrMesh({0, 0});
    EXPECT_EQ(origin.primary, 0);
    EXPECT_EQ(origin.secondary, 0);
    EXPECT_EQ(origin.third, 0);
    EXPECT_EQ(origin.xOffset, 0);
    EXPECT_EQ(origin.yOffset, 0);
    // Row in the upper 16 bits, column in the lower. The origin is 100 degrees east, 100 * 128 =
    // 12800 columns, and on the equator, 135 primary rows of 40 minutes above 90 degrees south,
    // 135 * 128 = 17280.
    EXPECT_EQ(AreaCellKeyOf(SearchAbsPoint{0, 0}), 17280u * 65536 + 12800);
    SearchDms d{};
    AbsToDms({0, 0}, d);
    EXPECT_EQ(d.lonDeg, 100);
    EXPECT_EQ(d.latDeg, 0);

    // A third-level corner has offsets 0; one unit before the next corner has 16383.
    const SearchAbsPoint corner{39 * kPrimaryMeshUnits + 4 * kSecondaryMeshUnits + 6 * kThirdMeshUnits,
                                53 * kPrimaryMeshUnits + 3 * kSecondaryMeshUnits + 9 * kThirdMeshUnits};
    const AddrMeshPoint m = AbsToAddrMesh(corner);
    // Latitude digits fill the upper half and longitude digits the lower half at every level: row
    // 53 and column 39 here, then 3 and 4, then 9 and 6.
    EXPECT_EQ(m.primary, 0x5339);
    EXPECT_EQ(m.secondary, 0x34);
    EXPECT_EQ(m.third, 0x96);
    EXPECT_EQ(m.xOffset, 0);
    EXPECT_EQ(m.yOffset, 0);
    const AddrMeshPoint last = AbsToAddrMesh({corner.x - 1, corner.y - 1});
    EXPECT_EQ(last.third, 0x85);  // row 9 - 1, column 6 - 1
    // Offsets run from 0 to 16383 within a third-level mesh, so stepping back one unit borrows
    // from the row and column digits.
    EXPECT_EQ(last.xOffset, 16383);
    EXPECT_EQ(last.yOffset, 16383);
    // The offsets keep full unit precision, so the way back from mesh to position is exact, unlike
    // the way through degrees.
    const SearchAbsPoint back = AddrMeshToAbs(last);
    EXPECT_EQ(back.x, corner.x - 1);
    EXPECT_EQ(back.y, corner.y - 1);
}

TEST(SearchCoords, NegativePointsDivideTowardZero) {
    // West of 100 degrees and south of the equator: no valid mesh position, but no failure.
    const AddrMeshPoint m = AbsToAddrMesh({-1, -1});
    // -1 divided by the mesh size gives 0 and not -1, so the point shares its primary code with
    // the origin's mesh. Callers can't tell from this code alone that a point lies outside.
    EXPECT_EQ(m.primary, 0);
    SearchDms d{};
    AbsToDms({-16384, -16384}, d);
    // -16384 units are exactly -45 s. The seconds keep the negative remainder instead of borrowing
    // from the degrees (99 degrees 59 minutes 15 seconds), and the cast reads the 16-bit field as
    // signed.
    EXPECT_EQ(static_cast<std::int16_t>(d.lonSec), -45);
}

// The JIS X 0410 reference vectors: the primary, secondary and third-level digits of every point.
TEST(SearchCoords, MeshCodesMatchJisX0410Vectors) {
    const std::vector<MeshVector> vectors = LoadMeshVectors();
    // An empty list would let the loop below pass without checking anything, so a file that was
    // not found must stop the test here and show its path.
    ASSERT_GE(vectors.size(), 1000u) << OracleFilePath("mesh_vectors.txt");
    for (const MeshVector& v : vectors) {
        SearchAbsPoint p{};
        DmsToAbs(p, DmsFromMilliseconds(v.lonMs, v.latMs));
        const AddrMeshPoint m = AbsToAddrMesh(p);
        SCOPED_TRACE(testing::Message() << v.latMs << " " << v.lonMs);
        // The primary number is two decimal pairs stored as hex digits, so 53 and 39 give 0x5339.
        // The lower levels have one digit per axis, each at most 9, and need no such conversion.
        EXPECT_EQ(m.primary, Bcd(v.p) * 256 + Bcd(v.u));
        EXPECT_EQ(m.secondary, v.q * 16 + v.v);
        EXPECT_EQ(m.third, v.r * 16 + v.w);
        const SearchAbsPoint back = AddrMeshToAbs(m);
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
    }
}

// The prefectural offices (public positions, whole seconds of the Japanese geodetic datum 2011).
struct Office {
    // Two-digit code, used here only to label a failing row.
    const char* prefecture;
    const char* lat;  // "DD MM SS"
    const char* lon;  // "DDD MM SS"
};

constexpr Office kOffices[] = {
    {"01", "43 03 51", "141 20 49"}, {"02", "40 49 28", "140 44 24"}, {"03", "39 42 13", "141 09 09"},
    {"04", "38 16 08", "140 52 19"}, {"05", "39 43 07", "140 06 09"}, {"06", "38 14 26", "140 21 48"},
    {"07", "37 45 00", "140 28 04"}, {"08", "36 20 29", "140 26 48"}, {"09", "36 33 57", "139 53 01"},
    {"10", "36 23 28", "139 03 39"}, {"11", "35 51 25", "139 38 56"}, {"12", "35 36 17", "140 07 24"},
    {"13", "35 41 22", "139 41 30"}, {"14", "35 26 52", "139 38 33"}, {"15", "37 54 08", "139 01 25"},
    {"16", "36 41 43", "137 12 41"}, {"17", "36 35 40", "136 37 32"}, {"18", "36 03 55", "136 13 19"},
    {"19", "35 39 50", "138 34 06"}, {"20", "36 39 05", "138 10 52"}, {"21", "35 23 28", "136 43 20"},
    {"22", "34 58 37", "138 22 59"}, {"23", "35 10 49", "136 54 24"}, {"24", "34 43 49", "136 30 31"},
    {"25", "35 00 16", "135 52 06"}, {"26", "35 01 17", "135 45 20"}, {"27", "34 41 11", "135 31 12"},
    {"28", "34 41 29", "135 10 59"}, {"29", "34 41 07", "135 49 58"}, {"30", "34 13 34", "135 10 03"},
    {"31", "35 30 13", "134 14 18"}, {"32", "35 28 20", "133 03 02"}, {"33", "34 39 42", "133 56 06"},
    {"34", "34 23 47", "132 27 34"}, {"35", "34 11 09", "131 28 17"}, {"36", "34 03 57", "134 33 34"},
    {"37", "34 20 25", "134 02 36"}, {"38", "33 50 30", "132 45 58"}, {"39", "33 33 35", "133 31 52"},
    {"40", "33 36 23", "130 25 05"}, {"41", "33 14 58", "130 17 56"}, {"42", "32 44 41", "129 52 25"},
    {"43", "32 47 23", "130 44 30"}, {"44", "33 14 17", "131 36 45"}, {"45", "31 54 40", "131 25 26"},
    {"46", "31 33 37", "130 33 29"}, {"47", "26 12 45", "127 40 52"},
};

TEST(SearchCoords, PrefecturalOffices) {
    // Guards the table against a lost or doubled row, one entry for each of the 47 prefectures.
    ASSERT_EQ(std::size(kOffices), 47u);
    for (const Office& o : kOffices) {
        SCOPED_TRACE(o.prefecture);
        int latD, latM, latS, lonD, lonM, lonS;
        // %d reads "08" and "09" as decimal; %i would take the leading zero for octal and stop
        // early.
        ASSERT_EQ(std::sscanf(o.lat, "%d %d %d", &latD, &latM, &latS), 3);
        ASSERT_EQ(std::sscanf(o.lon, "%d %d %d", &lonD, &lonM, &lonS), 3);
        const SearchDms dms = Dms(lonD, lonM, lonS, 0, latD, latM, latS, 0);
        SearchAbsPoint p{};
        DmsToAbs(p, dms);
        // Units: 16384 per 45 seconds of longitude and per 30 seconds of latitude.
        const long long lonSeconds = ((lonD - 100) * 60LL + lonM) * 60 + lonS;
        // No origin is subtracted for latitude. Row "13" gives 128482 s here and 142890 s of
        // longitude, so p.x is 142890 * 16384 / 45 = 52024661 after the cut.
        const long long latSeconds = (latD * 60LL + latM) * 60 + latS;
        EXPECT_EQ(p.x, lonSeconds * 16384 / 45);
        EXPECT_EQ(p.y, latSeconds * 16384 / 30);

        // Back to degrees: at most one unit (2.75 ms of longitude, 1.84 ms of latitude) lost.
        SearchDms back{};
        AbsToDms(p, back);
        // Lost time is original minus result, so a negative value would mean the conversion
        // rounded up. Less than 2.75 ms is lost to units and the rest is cut to whole
        // milliseconds, which makes 3 the most for longitude; less than 1.84 ms makes it 2 for
        // latitude.
        const long lonLost = LonMilliseconds(dms) - LonMilliseconds(back);
        const long latLost = LatMilliseconds(dms) - LatMilliseconds(back);
        EXPECT_GE(lonLost, 0);
        EXPECT_LE(lonLost, 3);
        EXPECT_GE(latLost, 0);
        EXPECT_LE(latLost, 2);

        // The regional mesh by its definition: primary 40 minutes by 1 degree, secondary an
        // eighth, third a tenth of that (30 by 45 seconds).
        const long long latIn = latSeconds, lonIn = lonSeconds;
        // Worked out from seconds alone, independent of the unit arithmetic under test. For row
        // "13", latitude 128482 s gives 53, then 4, then 2, and longitude 142890 s gives 39, then
        // 5, then 5, so the codes are 0x5339, 0x45 and 0x25.
        const int p1 = static_cast<int>(latIn / 2400), u1 = static_cast<int>(lonIn / 3600);
        const int q = static_cast<int>(latIn % 2400 / 300), v = static_cast<int>(lonIn % 3600 / 450);
        const int r = static_cast<int>(latIn % 300 / 30), w = static_cast<int>(lonIn % 450 / 45);
        const AddrMeshPoint m = AbsToAddrMesh(p);
        EXPECT_EQ(m.primary, Bcd(p1) * 256 + Bcd(u1));
        EXPECT_EQ(m.secondary, q * 16 + v);
        EXPECT_EQ(m.third, r * 16 + w);
    }
}

TEST(SearchCoords, AddressCodeOfPlaceId) {
    // The eleven digits are packed two to a byte from the left, so the last one sits alone in the
    // upper half of byte six: 0x20.
    const AddressCode code = PlaceIdToAddressCode("13101001002");
    EXPECT_EQ(code, (AddressCode{0x13, 0x10, 0x10, 0x01, 0x00, 0x20}));
    EXPECT_EQ(CityKeyOf(code), (AddressKey{0x13, 0x10, 0x10}));
    // The last six digits, 001002, packed again from a byte boundary. In the address code they
    // start in the lower half of the third byte, so the key needs a shift by half a byte and not a
    // plain copy.
    EXPECT_EQ(BlockKeyOf(code), (AddressKey{0x00, 0x10, 0x02}));
    EXPECT_EQ(AddressCodeToPlaceId(code, false), "13101001002");

    // Hex-id mode: district 171 is written 0ab.
    const AddressCode hex = PlaceIdToAddressCode("131010ab002");
    // The letters a and b take one half-byte each, like digits, so the hex form has the same
    // length and layout as the decimal one.
    EXPECT_EQ(hex, (AddressCode{0x13, 0x10, 0x10, 0xab, 0x00, 0x20}));
    EXPECT_EQ(AddressCodeToPlaceId(hex, true), "131010ab002");

    // A short text counts 0 for its missing characters.
    EXPECT_EQ(PlaceIdToAddressCode("13"), (AddressCode{0x13, 0, 0, 0, 0, 0}));
}

TEST(SearchCoords, AreaCellKeyBothOriginsAndThroughTheMesh) {
    // The fixed seed keeps the generator's sequence the same from run to run, so a failing point
    // can be met again.
    std::mt19937 rng(41);
    // Columns 20 to 53 and rows 30 to 69 span 120 to 153 degrees east and 20 to 46 degrees north.
    // Both axes use the same constant because 1 degree of longitude and 40 minutes of latitude
    // hold equally many units.
    std::uniform_int_distribution<std::int32_t> xs(20 * kPrimaryMeshUnits, 53 * kPrimaryMeshUnits);
    std::uniform_int_distribution<std::int32_t> ys(30 * kPrimaryMeshUnits, 69 * kPrimaryMeshUnits);
    for (int i = 0; i < 2000; ++i) {
        const SearchAbsPoint p{xs(rng), ys(rng)};
        // The same place counted from the other origin; the overload for each point type must give
        // one key.
        const AbsolutePoint a{p.x + kSearchOriginAbsX, p.y + kSearchOriginAbsY};
        const std::uint32_t key = AreaCellKeyOf(p);
        EXPECT_EQ(key, AreaCellKeyOf(a));
        // The same cell from the third-level position: 16 cells per secondary mesh, 128 per
        // degree of longitude from 0 degrees east and per primary row from 90 degrees south.
        const AddrMeshPoint m = AbsToAddrMesh(p);
        // Turns the hex-written pair back into a number: 0x39 gives 3 * 10 + 9 = 39.
        const int xCode = (m.primary & 0xFF) / 16 * 10 + (m.primary & 0x0F);
        const int yCode = (m.primary >> 8) / 16 * 10 + ((m.primary >> 8) & 0x0F);
        // Area cells do not line up with third-level meshes (16 cells against 10 meshes per
        // secondary mesh), so the third digit and the offset are first joined into units within
        // the secondary mesh and only then divided. Dividing the offset alone would give wrong
        // columns.
        const int col = (100 + xCode) * 128 + (m.secondary & 0x0F) * 16 +
                        ((m.third & 0x0F) * kThirdMeshUnits + m.xOffset) / kAreaCellUnits;
        // 90 * 3 / 2 = 135 is the number of 40-minute rows between 90 degrees south and the
        // equator. The multiplication comes first, as 3 / 2 alone would be cut to 1.
        const int row = (90 * 3 / 2 + yCode) * 128 + (m.secondary >> 4) * 16 +
                        ((m.third >> 4) * kThirdMeshUnits + m.yOffset) / kAreaCellUnits;
        // Rows and columns stay far below 65536 in this range, at most 26112 and 19584, so the two
        // halves of the key cannot run into each other.
        EXPECT_EQ(key, static_cast<std::uint32_t>(row) * 65536 + static_cast<std::uint32_t>(col));
    }
}
