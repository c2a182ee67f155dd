// Positions of the place-name and address search: search absolute units, degree records,
// positions inside the regional mesh grid, address codes of place ids, and area cell keys.
// Every function is pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geodata/coords.h"
#include "qm_srch/address.h"

namespace qmsrch {

// The map engine's absolute units with the origin at 100 degrees east and 0 degrees north:
// x = (east longitude - 100) x 1,310,720 per degree, y = north latitude x 1,966,080 per degree.
struct SearchAbsPoint {
    std::int32_t x;
    std::int32_t y;
};

inline constexpr std::int32_t kSearchOriginAbsX = 131072000;  // 100 degrees east
inline constexpr std::int32_t kSearchOriginAbsY = 176947200;  // 0 degrees north
inline constexpr std::int32_t kPrimaryMeshUnits = 1310720;
inline constexpr std::int32_t kSecondaryMeshUnits = 163840;
inline constexpr std::int32_t kThirdMeshUnits = 16384;
inline constexpr std::int32_t kAreaCellUnits = 10240;

// Degrees, minutes, seconds and milliseconds, longitude first.
struct SearchDms {
    std::uint16_t lonDeg, lonMin, lonSec, lonMs;
    std::uint16_t latDeg, latMin, latSec, latMs;
};
static_assert(sizeof(SearchDms) == 16);

// A position computed in double precision as a 32-bit unit count: truncated toward zero, and
// held at the nearest end of the range when it lies outside it (NaN gives 0).
std::int32_t ClampToInt32(double v);

void AbsToDms(const SearchAbsPoint& in, SearchDms& out);
void DmsToAbs(SearchAbsPoint& out, const SearchDms& in);

AddrMeshPoint AbsToAddrMesh(const SearchAbsPoint& p);
SearchAbsPoint AddrMeshToAbs(const AddrMeshPoint& m);

// A place id packed into 12 nibbles: the digit value of each of the 11 characters, then 0.
using AddressCode = std::array<std::uint8_t, 6>;
using AddressKey = std::array<std::uint8_t, 3>;

// The digit value of each character (hexadecimal digits allowed, a missing character 0).
AddressCode PlaceIdToAddressCode(const char* placeId);
// The 11-character place id of a code: decimal digits, or lower-case hexadecimal digits in
// hex-id mode.
std::string AddressCodeToPlaceId(const AddressCode& code, bool hexId);
// Prefecture and city (nibbles 0..4 and a 0 nibble); district and block (nibbles 5..10).
AddressKey CityKeyOf(const AddressCode& code);
AddressKey BlockKeyOf(const AddressCode& code);

std::uint32_t AreaCellKeyOf(const SearchAbsPoint& p);
std::uint32_t AreaCellKeyOf(const AbsolutePoint& p);

}  // namespace qmsrch
