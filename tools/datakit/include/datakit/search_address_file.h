// Search positions, address codes and the address search file "VANDELKIT.ASH".
//
// Positions. A `SearchAbsPoint` is (x, y) with x = (east longitude - 100 degrees) x 1,310,720
// per degree and y = north latitude x 1,966,080 per degree: a primary mesh (1 degree by 40
// minutes) is 1,310,720 units each way, a secondary mesh 163,840, a third-level mesh 16,384. An
// `AddrMeshPoint` names the third-level mesh and the offsets inside it: the primary code (high
// byte the BCD latitude code = row, low byte the BCD longitude code = east longitude - 100;
// code 53/39 is 0x5339), the secondary byte (row << 4 | column, 0..7), the third byte
// (row << 4 | column, 0..9), and the x and y offsets 0..16383.
//
// Address codes. A `PlaceID` is 11 characters: prefecture (2), city (3), district (3), block (3),
// "000" where a level is absent. Its `AddressCode` is 6 bytes = 12 nibbles, high nibble first:
// nibbles 0..10 the characters' digit values (the district hexadecimal in hex-ID mode), nibble
// 11 zero. The city key is nibbles 0..4 and a 0 nibble, the block key nibbles 5..10.
// ID 13101001002 gives 13 10 10 01 00 20, city key 13 10 10, block key 00 10 02.
//
// The file. Every number is big-endian; offsets are byte counts.
//   0    header, 128 bytes: NUL-terminated CP932 text "Norvakarto Ver1.0 住所検索データ",
//        at 64 a u16 version 3000; the other bytes are not interpreted.
//   128  city directory: u32 N1, N1 entries of 8 bytes: 3-byte city key, 1 spare byte,
//        u32 offset of the city's block table relative to R2 + 4.
//   R2 = 132 + 8 N1: u32 M (all block entries), then the block tables: u32 n, n entries of
//        8 bytes: 3-byte block key, 1 spare byte, u32 offset of the block's banchi table
//        relative to R3 + 4. 4 N1 + 8 M bytes after M.
//   R3 = R2 + 4 + 4 N1 + 8 M: u32 K (all banchi entries), then the banchi tables: u32 n, n
//        entries of 6 bytes: u16 banchi, u32 offset of its go table relative to R4 + 4,
//        ascending banchi. 4 M + 6 K bytes after K.
//   R4 = R3 + 4 + 4 M + 6 K: u32 G (all go entries), then the go tables: u16 n, u16 12 n, n
//        entries of 12 bytes: u16 go, the `AddrMeshPoint` (u16 primary, u8 secondary, u8 third,
//        u16 x offset, u16 y offset), a length byte (0 or 1), 1 spare byte; ascending go.
//        4 K + 12 G bytes after G. A length byte L > 1 makes the entry L - 1 bytes longer (a
//        field of L bytes from the spare byte on); the byte length then counts them too.
// The tables of one level follow the order of the entries of the level above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::int32_t kSearchUnitsPerDegreeX = 1310720;
inline constexpr std::int32_t kSearchUnitsPerDegreeY = 1966080;
inline constexpr std::int32_t kPrimaryMeshUnits = 1310720;
inline constexpr std::int32_t kSecondaryMeshUnits = 163840;
inline constexpr std::int32_t kThirdMeshUnits = 16384;

struct SearchAbsPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const SearchAbsPoint&, const SearchAbsPoint&) = default;
};

struct AddrMeshPoint {
    std::uint16_t primary = 0;
    std::uint8_t secondary = 0;
    std::uint8_t third = 0;
    std::uint16_t xOffset = 0;
    std::uint16_t yOffset = 0;
    friend bool operator==(const AddrMeshPoint&, const AddrMeshPoint&) = default;
};

using AddressCode = std::array<std::uint8_t, 6>;
using AddressKey = std::array<std::uint8_t, 3>;

// The point of a position in degrees east and north (each axis truncated toward zero).
SearchAbsPoint searchAbsFromDegrees(double longitude, double latitude);
// The point of degrees, minutes, seconds and milliseconds of longitude and latitude (truncated).
SearchAbsPoint searchAbsFromDms(int lonDeg, int lonMin, int lonSec, int lonMs, int latDeg,
                                int latMin, int latSec, int latMs);

// The third-level mesh position of a point. Throws std::invalid_argument for a point west of
// 100 degrees east, south of the equator, or beyond latitude code 99 / longitude code 99.
AddrMeshPoint addrMeshFromSearchAbs(SearchAbsPoint p);
// The point of a mesh position. Throws std::invalid_argument for a field out of its range
// (non-BCD primary code, secondary row or column above 7, third above 9, offset above 16383).
SearchAbsPoint searchAbsFromAddrMesh(const AddrMeshPoint& m);

// The `AddressCode` of an 11-character `PlaceID`. Without hex-ID mode every character is a
// decimal digit; in hex-ID mode the district group (characters 5..7) may hold lower-case
// hexadecimal digits. Throws std::invalid_argument otherwise.
AddressCode addressCodeFromPlaceId(std::string_view placeId, bool hexDistrict = false);
// The `PlaceID` of a code (the district group in lower-case hexadecimal in hex-ID mode).
std::string placeIdFromAddressCode(const AddressCode& code, bool hexDistrict = false);
AddressKey cityKeyOf(const AddressCode& code);
AddressKey blockKeyOf(const AddressCode& code);

// ---- the file -------------------------------------------------------------------------------

inline constexpr std::string_view kAddressSearchFileName = "VANDELKIT.ASH";
inline constexpr std::size_t kAddressSearchHeaderBytes = 128;
inline constexpr std::size_t kAddressSearchVersionAt = 64;
inline constexpr std::uint16_t kAddressSearchVersion = 3000;
inline constexpr std::size_t kAshCityEntryBytes = 8;
inline constexpr std::size_t kAshBlockEntryBytes = 8;
inline constexpr std::size_t kAshBanchiEntryBytes = 6;
inline constexpr std::size_t kAshGoEntryBytes = 12;
// The most go entries one go table can hold (its byte length is a u16).
inline constexpr std::size_t kAshMaxGoPerTable = 65535 / kAshGoEntryBytes;

// The CP932 bytes of the header text (without its NUL).
std::string addressSearchHeaderText();
// The standard 128-byte header: the text, NUL, zeros, the version at 64, zeros.
Bytes addressSearchHeader();

struct AshGoEntry {
    std::uint16_t go = 0;
    AddrMeshPoint pos;
    std::uint8_t length = 0;  // the entry's length byte
    std::uint8_t spare = 0;   // the byte after it, not interpreted
};

struct AshBanchi {
    std::uint16_t banchi = 0;
    std::vector<AshGoEntry> gos;
};

struct AshBlock {
    AddressKey key{};
    std::uint8_t spare = 0;
    std::vector<AshBanchi> banchi;
};

struct AshCity {
    AddressKey key{};
    std::uint8_t spare = 0;
    std::vector<AshBlock> blocks;
};

// A whole file as the writer lays it out: cities, blocks, banchi and go in the order given
// (the writer neither sorts nor merges, so tests can build unsorted or duplicate entries).
struct AddressSearchFile {
    Bytes header = addressSearchHeader();  // must be 128 bytes
    std::vector<AshCity> cities;
    // Bytes written straight after a go entry, keyed by the entry's number in file order (0 =
    // the first go entry of the file): the rest of a field of `length` bytes that starts at the
    // spare byte (length - 1 bytes when length > 1). The search's own files have none.
    std::map<std::size_t, Bytes> goTails;
};

// Where the writer put things, as absolute file offsets, every list in file order.
struct AddressSearchLayout {
    std::uint32_t n1 = 0, m = 0, k = 0, g = 0;  // entry counts of the four levels
    std::size_t r2 = 0, r3 = 0, r4 = 0;         // the block, banchi and go regions (their count)
    std::size_t size = 0;                        // file size
    std::vector<std::size_t> cityEntryAt;        // each city directory entry
    std::vector<std::size_t> blockTableAt;       // each block table (its u32 count)
    std::vector<std::size_t> banchiTableAt;      // each banchi table (its u32 count)
    std::vector<std::size_t> goTableAt;          // each go table (its u16 count)
};

// The file's bytes. Throws std::invalid_argument when the header is not 128 bytes or a go table
// holds more than kAshMaxGoPerTable entries.
Bytes writeAddressSearchFile(const AddressSearchFile& file, AddressSearchLayout* layout = nullptr);
// Writes the file to `path`, creating parent folders.
void writeAddressSearchFile(const std::string& path, const AddressSearchFile& file);

// Collects addresses one by one and lays them out as the search expects them: cities and
// blocks in ascending key order, banchi and go in ascending number order.
class AddressSearchBuilder {
public:
    explicit AddressSearchBuilder(bool hexDistrict = false) : hexDistrict_(hexDistrict) {}
    // Adds the address (place, banchi, go) at `pos`. Throws std::invalid_argument for a bad
    // `PlaceID` or an address added twice.
    AddressSearchBuilder& add(std::string_view placeId, std::uint16_t banchi, std::uint16_t go,
                              const AddrMeshPoint& pos);
    AddressSearchBuilder& add(std::string_view placeId, std::uint16_t banchi, std::uint16_t go,
                              SearchAbsPoint pos);
    std::size_t size() const { return rows_.size(); }
    AddressSearchFile build() const;

private:
    struct Row {
        AddressCode code;
        std::uint16_t banchi;
        std::uint16_t go;
        AddrMeshPoint pos;
    };
    bool hexDistrict_;
    std::vector<Row> rows_;
};

}  // namespace datakit
