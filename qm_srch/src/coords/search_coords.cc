// Conversions between search absolute units, degree records, regional mesh positions, address
// codes and area cell keys.
#include "search_coords.h"

#include <cmath>
#include <limits>

namespace qmsrch {
namespace {

// The pieces of a positive or negative count of arc-seconds, truncated toward zero.
struct Dms {
    // deg already includes the origin given to SplitSeconds; for a negative count the other three
    // fields come out zero or negative.
    std::int64_t deg, min, sec, ms;
};

// With s = 3725.5 and origin 100, sec is 3725 % 60 = 5, min is 62 % 60 = 2, deg is 100 + 1 and ms
// is 500.
Dms SplitSeconds(double s, std::int64_t degOrigin) {
    Dms d{};
    d.sec = static_cast<std::int64_t>(std::trunc(s)) % 60;
    d.min = static_cast<std::int64_t>(std::trunc(s / 60)) % 60;
    const std::int64_t deg = static_cast<std::int64_t>(std::trunc(s / 3600));
    d.deg = degOrigin + deg;
    // The remainder is taken from deg without the origin, because s does not contain the origin.
    d.ms = static_cast<std::int64_t>(std::trunc((s - static_cast<double>(deg * 3600 + d.min * 60 + d.sec)) * 1000));
    return d;
}

// Packs two decimal digits into one byte, so 35 becomes 0x35. n has to be 0..99 for the digits to
// fit.
std::uint8_t Bcd(std::int32_t n) { return static_cast<std::uint8_t>((n / 10) * 16 + n % 10); }
std::int32_t FromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Anything that is not a hexadecimal digit counts as 0, including the NUL that
    // PlaceIdToAddressCode passes for a missing character.
    return 0;
}

}  // namespace

std::int32_t ClampToInt32(double v) {
    // NaN fails both range comparisons below and would reach the integer cast, which is undefined
    // for it.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(v));
}

void AbsToDms(const SearchAbsPoint& in, SearchDms& out) {
    // One degree is 1,310,720 units of x, and 1,310,720 * 45 / 16384 = 3600 arc-seconds; for y,
    // 1,966,080 * 30 / 16384 gives the same 3600. Converting to double first keeps the product
    // from overflowing 32 bits.
    const Dms lon = SplitSeconds(static_cast<double>(in.x) * 45 / 16384, 100);
    const Dms lat = SplitSeconds(static_cast<double>(in.y) * 30 / 16384, 0);
    out.lonDeg = static_cast<std::uint16_t>(lon.deg);
    out.lonMin = static_cast<std::uint16_t>(lon.min);
    out.lonSec = static_cast<std::uint16_t>(lon.sec);
    out.lonMs = static_cast<std::uint16_t>(lon.ms);
    out.latDeg = static_cast<std::uint16_t>(lat.deg);
    out.latMin = static_cast<std::uint16_t>(lat.min);
    out.latSec = static_cast<std::uint16_t>(lat.sec);
    out.latMs = static_cast<std::uint16_t>(lat.ms);
}

void DmsToAbs(SearchAbsPoint& out, const SearchDms& in) {
    const double lonSeconds = ((static_cast<double>(in.lonDeg) - 100) * 60 + in.lonMin) * 60 +
                              in.lonMs * 0.001 + in.lonSec;
    const double latSeconds =
        (static_cast<double>(in.latDeg) * 60 + in.latMin) * 60 + in.latMs * 0.001 + in.latSec;
    out.x = ClampToInt32(lonSeconds * 16384 / 45);
    out.y = ClampToInt32(latSeconds * 16384 / 30);
}

AddrMeshPoint AbsToAddrMesh(const SearchAbsPoint& p) {
    struct Axis {
        std::int32_t code, secondary, third, offset;
    };
    // Each step divides the remainder of the one before. 1,500,000 gives code 1 with 189,280 left,
    // secondary 1 with 25,440 left, third 1 and offset 9,056.
    auto split = [](std::int32_t v) {
        Axis a{};
        a.code = v / kPrimaryMeshUnits;
        const std::int32_t r = v % kPrimaryMeshUnits;
        a.secondary = r / kSecondaryMeshUnits;
        const std::int32_t r2 = r % kSecondaryMeshUnits;
        a.third = r2 / kThirdMeshUnits;
        a.offset = r2 % kThirdMeshUnits;
        return a;
    };
    const Axis x = split(p.x);
    const Axis y = split(p.y);
    AddrMeshPoint m{};
    // Latitude goes in the high byte and longitude in the low byte, both as BCD: codes 35 and 39
    // give 0x3539. AddrMeshToAbs relies on this order.
    m.primary = static_cast<std::uint16_t>(Bcd(y.code) * 256 + Bcd(x.code));
    m.secondary = static_cast<std::uint8_t>(y.secondary * 16 + x.secondary);
    m.third = static_cast<std::uint8_t>(y.third * 16 + x.third);
    m.xOffset = static_cast<std::uint16_t>(x.offset);
    m.yOffset = static_cast<std::uint16_t>(y.offset);
    return m;
}

SearchAbsPoint AddrMeshToAbs(const AddrMeshPoint& m) {
    const std::int32_t xCode = FromBcd(static_cast<std::uint8_t>(m.primary & 0xFF));
    const std::int32_t yCode = FromBcd(static_cast<std::uint8_t>(m.primary >> 8));
    SearchAbsPoint p{};
    // Undoes the split: a primary mesh is 8 secondary meshes wide and a secondary mesh is 10 third
    // meshes wide. Code 1, secondary 1, third 1 and offset 9,056 give 91 * 16384 + 9,056 =
    // 1,500,000.
    p.x = ((xCode * 8 + (m.secondary & 0x0F)) * 10 + (m.third & 0x0F)) * kThirdMeshUnits + m.xOffset;
    p.y = ((yCode * 8 + (m.secondary >> 4)) * 10 + (m.third >> 4)) * kThirdMeshUnits + m.yOffset;
    return p;
}

AddressCode PlaceIdToAddressCode(const char* placeId) {
    AddressCode code{};
    bool ended = false;
    for (int i = 0; i < 11; ++i) {
        // Once the NUL has been met, placeId is not read again, so an id shorter than 11
        // characters is not overrun.
        const char c = ended ? '\0' : placeId[i];
        if (c == '\0') ended = true;
        const int v = DigitValue(c);
        // Even positions fill the high nibble and odd ones the low nibble; "13101" becomes 13 10
        // 10 00 00 00 in hexadecimal.
        code[i / 2] = static_cast<std::uint8_t>(code[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
    return code;
}

std::string AddressCodeToPlaceId(const AddressCode& code, bool hexId) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 11; ++i) {
        const int v = i % 2 == 0 ? code[i / 2] >> 4 : code[i / 2] & 0x0F;
        // In decimal mode a nibble above 9 keeps only its last digit, so 12 is written as '2'.
        id.push_back(hexId ? kHex[v] : static_cast<char>('0' + (v % 10)));
    }
    return id;
}

AddressKey CityKeyOf(const AddressCode& code) {
    // The mask drops nibble 5, which belongs to the district, so codes that differ only from there
    // on share one city key.
    return {code[0], code[1], static_cast<std::uint8_t>(code[2] & 0xF0)};
}

AddressKey BlockKeyOf(const AddressCode& code) {
    // nibbles 5..10: the low nibble of byte 2, bytes 3 and 4, the high nibble of byte 5
    return {static_cast<std::uint8_t>((code[2] << 4) | (code[3] >> 4)),
            static_cast<std::uint8_t>((code[3] << 4) | (code[4] >> 4)),
            static_cast<std::uint8_t>((code[4] << 4) | (code[5] >> 4))};
}

std::uint32_t AreaCellKeyOf(const SearchAbsPoint& p) {
    // The origin is added in 64 bits because the sum can exceed the 32-bit range. The point (0, 0)
    // lies in row 17280 and column 12800, which gives the key 0x43803200.
    const std::int64_t row = (static_cast<std::int64_t>(p.y) + kSearchOriginAbsY) / kAreaCellUnits;
    const std::int64_t column = (static_cast<std::int64_t>(p.x) + kSearchOriginAbsX) / kAreaCellUnits;
    return static_cast<std::uint32_t>(row * 65536 + column);
}

std::uint32_t AreaCellKeyOf(const AbsolutePoint& p) {
    // No origin is added for this point type; the key layout is the same, with the row in the
    // upper 16 bits and the column in the lower.
    const std::int64_t row = p.y / kAreaCellUnits;
    const std::int64_t column = p.x / kAreaCellUnits;
    return static_cast<std::uint32_t>(row * 65536 + column);
}

}  // namespace qmsrch
