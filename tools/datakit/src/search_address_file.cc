// Search positions, address codes and the writer of the address search file.
#include "datakit/search_address_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "platform/text.h"

namespace datakit {

namespace {

// Drops the fraction toward zero, so -0.5 becomes 0 and not -1. The text in what only names the
// axis in the error message.
std::int32_t truncToInt32(double v, const char* what) {
    const double t = std::trunc(v);
    // Written as a negated test because comparisons with NaN are false, so NaN is refused here
    // together with values that are too large or too small. The static_cast below would be
    // undefined for any of them.
    if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max()))
        throw std::invalid_argument(std::string("position out of range: ") + what);
    return static_cast<std::int32_t>(t);
}

// Holds for 0 to 99 only: 39 gives 3 * 16 + 9 = 0x39. splitAxis refuses negative positions and
// codes above 99 before a value gets here.
std::uint8_t bcd(std::int32_t n) { return static_cast<std::uint8_t>((n / 10) * 16 + n % 10); }

std::int32_t fromBcd(std::uint8_t b) {
    const int tens = b >> 4, units = b & 0x0F;
    if (tens > 9 || units > 9) throw std::invalid_argument("primary mesh code is not BCD");
    return tens * 10 + units;
}

struct AxisMesh {
    std::int32_t code, secondary, third, offset;
};

// Peels one axis down level by level, each remainder feeding the next division. With third-level
// meshes of 16384 units, ten to a secondary and eighty to a primary mesh, x = 52127334 gives code
// 39 with 1009254 left, secondary 6 with 26214 left, third 1 and offset 9830.
AxisMesh splitAxis(std::int32_t v) {
    if (v < 0) throw std::invalid_argument("position west of 100 degrees east or south of the equator");
    AxisMesh a{};
    a.code = v / kPrimaryMeshUnits;
    // The code has to fit two BCD digits, one byte of the primary mesh code.
    if (a.code > 99) throw std::invalid_argument("position beyond mesh code 99");
    const std::int32_t r = v % kPrimaryMeshUnits;
    a.secondary = r / kSecondaryMeshUnits;
    const std::int32_t r2 = r % kSecondaryMeshUnits;
    a.third = r2 / kThirdMeshUnits;
    a.offset = r2 % kThirdMeshUnits;
    return a;
}

// Returns -1 for a character that is no digit. Only lower-case letters count as hex, matching the
// digits placeIdFromAddressCode writes, so an ID comes back unchanged from a round trip.
int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::uint32_t toU32(std::size_t v) {
    if (v > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("address search file too large for 32-bit offsets");
    return static_cast<std::uint32_t>(v);
}

}  // namespace

// x counts from 100 degrees east and y from the equator. Negative results are let through here and
// refused later by splitAxis when a mesh code is needed.
SearchAbsPoint searchAbsFromDegrees(double longitude, double latitude) {
    return {truncToInt32((longitude - 100.0) * kSearchUnitsPerDegreeX, "longitude"),
            truncToInt32(latitude * kSearchUnitsPerDegreeY, "latitude")};
}

SearchAbsPoint searchAbsFromDms(int lonDeg, int lonMin, int lonSec, int lonMs, int latDeg,
                                int latMin, int latSec, int latMs) {
    // A third-level mesh is 45 seconds of longitude by 30 seconds of latitude, 16384 units each
    // way, hence the two scales below. For 139 degrees 46 minutes 12 seconds this is 143172
    // seconds past 100 degrees, and 143172 * 16384 / 45 truncates to 52127334.
    const double lonSeconds = ((lonDeg - 100) * 60.0 + lonMin) * 60.0 + lonMs * 0.001 + lonSec;
    const double latSeconds = (latDeg * 60.0 + latMin) * 60.0 + latMs * 0.001 + latSec;
    return {truncToInt32(lonSeconds * 16384.0 / 45.0, "longitude"),
            truncToInt32(latSeconds * 16384.0 / 30.0, "latitude")};
}

AddrMeshPoint addrMeshFromSearchAbs(SearchAbsPoint p) {
    const AxisMesh x = splitAxis(p.x), y = splitAxis(p.y);
    AddrMeshPoint m;
    // Latitude takes the high half and longitude the low half in each of the three codes. Latitude
    // code 53 with longitude code 39 gives 0x5339, and secondary row 4 with column 6 gives 0x46.
    m.primary = static_cast<std::uint16_t>(bcd(y.code) << 8 | bcd(x.code));
    m.secondary = static_cast<std::uint8_t>(y.secondary << 4 | x.secondary);
    m.third = static_cast<std::uint8_t>(y.third << 4 | x.third);
    m.xOffset = static_cast<std::uint16_t>(x.offset);
    m.yOffset = static_cast<std::uint16_t>(y.offset);
    return m;
}

// Inverse of addrMeshFromSearchAbs. Each part is range-checked first, because a digit that is too
// large would otherwise carry into the next level and name a different mesh. Longitude code 39,
// column 6, third column 1 and offset 9830 give (39 * 8 + 6) * 10 + 1 = 3181 meshes, and 3181 *
// 16384 + 9830 = 52127334.
SearchAbsPoint searchAbsFromAddrMesh(const AddrMeshPoint& m) {
    const std::int32_t yCode = fromBcd(static_cast<std::uint8_t>(m.primary >> 8));
    const std::int32_t xCode = fromBcd(static_cast<std::uint8_t>(m.primary & 0xFF));
    const int secRow = m.secondary >> 4, secCol = m.secondary & 0x0F;
    const int thirdRow = m.third >> 4, thirdCol = m.third & 0x0F;
    if (secRow > 7 || secCol > 7) throw std::invalid_argument("secondary mesh out of range");
    if (thirdRow > 9 || thirdCol > 9) throw std::invalid_argument("third-level mesh out of range");
    // An offset equal to kThirdMeshUnits already belongs to the neighbouring mesh, so it is
    // refused too.
    if (m.xOffset >= kThirdMeshUnits || m.yOffset >= kThirdMeshUnits)
        throw std::invalid_argument("mesh offset out of range");
    return {((xCode * 8 + secCol) * 10 + thirdCol) * kThirdMeshUnits + m.xOffset,
            ((yCode * 8 + secRow) * 10 + thirdRow) * kThirdMeshUnits + m.yOffset};
}

// Packs the characters two to a byte, high nibble first. Eleven is odd, so the low nibble of the
// sixth byte stays 0: "13101001002" becomes 13 10 10 01 00 20.
AddressCode addressCodeFromPlaceId(std::string_view placeId, bool hexDistrict) {
    if (placeId.size() != 11)
        throw std::invalid_argument("a place ID has 11 characters: " + std::string(placeId));
    AddressCode code{};
    for (std::size_t i = 0; i < 11; ++i) {
        // Letters are accepted only at positions 5 to 7 and only when the caller asks for them;
        // the other eight positions stay decimal.
        const bool hex = hexDistrict && i >= 5 && i <= 7;
        const int v = digitValue(placeId[i], hex);
        if (v < 0) throw std::invalid_argument("bad character in place ID: " + std::string(placeId));
        code[i / 2] = static_cast<std::uint8_t>(code[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
    return code;
}

// Inverse of addressCodeFromPlaceId. The twelfth nibble is not part of the ID and is ignored.
std::string placeIdFromAddressCode(const AddressCode& code, bool hexDistrict) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < 11; ++i) {
        const int v = i % 2 == 0 ? code[i / 2] >> 4 : code[i / 2] & 0x0F;
        const bool hex = hexDistrict && i >= 5 && i <= 7;
        // Reading a code that holds letters without hexDistrict fails here, so this cannot return
        // an ID that the packing function would refuse with the same flag.
        if (v > 9 && !hex) throw std::invalid_argument("address code nibble is not a decimal digit");
        id += kDigits[v];
    }
    return id;
}

// The masked-out nibble is the first one of blockKeyOf, so the two keys split a code without
// overlap. 13 10 10 01 00 20 gives the city key 13 10 10.
AddressKey cityKeyOf(const AddressCode& code) {
    // Nibbles 0..4, then a 0 nibble.
    return {code[0], code[1], static_cast<std::uint8_t>(code[2] & 0xF0)};
}

AddressKey blockKeyOf(const AddressCode& code) {
    // Nibbles 5..10.
    AddressKey k{};
    // The block part starts in the middle of a byte, so whole bytes cannot be copied; each nibble
    // is picked out and shifted to a new place. 13 10 10 01 00 20 gives the block key 00 10 02.
    for (int i = 0; i < 6; ++i) {
        const int n = 5 + i;
        const int v = n % 2 == 0 ? code[n / 2] >> 4 : code[n / 2] & 0x0F;
        k[i / 2] = static_cast<std::uint8_t>(k[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
    return k;
}

std::string addressSearchHeaderText() { return plat::Sjis("Norvakarto Ver1.0 住所検索データ"); }

// The text field is as wide as the version's offset, which puts the version right behind it. The
// padding brings the result to the length writeAddressSearchFile demands.
Bytes addressSearchHeader() {
    ByteWriter w;
    w.fixed(addressSearchHeaderText(), kAddressSearchVersionAt, 0);
    w.u16be(kAddressSearchVersion);
    w.padTo(kAddressSearchHeaderBytes);
    return w.take();
}

namespace {

// The bytes of the go table whose entries are `count` from file entry `first` on: 12 each and
// their tails.
std::size_t goEntriesBytes(const AddressSearchFile& file, std::size_t first, std::size_t count) {
    std::size_t bytes = kAshGoEntryBytes * count;
    // goTails is ordered by file-wide entry number, so the tails of one table are a contiguous run
    // starting at lower_bound.
    for (auto t = file.goTails.lower_bound(first); t != file.goTails.end() && t->first < first + count; ++t)
        bytes += t->second.size();
    // The total includes the tails, so a table that passed the check on its entry count can still
    // be refused here.
    if (bytes > 0xFFFF) throw std::invalid_argument("go table longer than its u16 byte length allows");
    return bytes;
}

}  // namespace

// Builds the four levels (cities, blocks, banchi, go entries) in three passes: count, place the
// tables, write. The passes walk the input in the same nested order, and the running table indexes
// match only as long as they do.
Bytes writeAddressSearchFile(const AddressSearchFile& file, AddressSearchLayout* layoutOut) {
    if (file.header.size() != kAddressSearchHeaderBytes)
        throw std::invalid_argument("address search header must be 128 bytes");

    // Counts and the region starts first: every offset depends on them.
    AddressSearchLayout lay;
    std::size_t m = 0, k = 0, g = 0, tails = 0;
    for (const auto& c : file.cities) {
        m += c.blocks.size();
        for (const auto& b : c.blocks) {
            k += b.banchi.size();
            for (const auto& n : b.banchi) {
                if (n.gos.size() > kAshMaxGoPerTable)
                    throw std::invalid_argument("go table longer than its u16 byte length allows");
                g += n.gos.size();
            }
        }
    }
    for (const auto& [entry, bytes] : file.goTails) {
        // The writing loop would never reach such a tail, yet its bytes would already be counted
        // in the file size.
        if (entry >= g) throw std::invalid_argument("go tail of an entry the file does not have");
        tails += bytes.size();
    }
    const std::size_t n1 = file.cities.size();
    lay.n1 = toU32(n1);
    lay.m = toU32(m);
    lay.k = toU32(k);
    lay.g = toU32(g);
    // Each region opens with a u32 count, and each table below the cities has a 4-byte head of its
    // own. One city, one block, one banchi and two go entries without tails give r2 = 128 + 4 + 8
    // = 140, r3 = 140 + 4 + 4 + 8 = 156, r4 = 156 + 4 + 4 + 6 = 170 and size = 170 + 4 + 4 + 24 =
    // 202.
    lay.r2 = kAddressSearchHeaderBytes + 4 + kAshCityEntryBytes * n1;
    lay.r3 = lay.r2 + 4 + 4 * n1 + kAshBlockEntryBytes * m;
    lay.r4 = lay.r3 + 4 + 4 * m + kAshBanchiEntryBytes * k;
    lay.size = lay.r4 + 4 + 4 * k + kAshGoEntryBytes * g + tails;
    // Called only for its exception: once the total fits 32 bits, so does each offset inside the
    // file.
    toU32(lay.size);

    // Table positions, each level's tables in the order of the entries above them.
    std::size_t at = lay.r2 + 4;
    for (const auto& c : file.cities) {
        lay.blockTableAt.push_back(at);
        at += 4 + kAshBlockEntryBytes * c.blocks.size();
    }
    at = lay.r3 + 4;
    for (const auto& c : file.cities)
        for (const auto& b : c.blocks) {
            lay.banchiTableAt.push_back(at);
            at += 4 + kAshBanchiEntryBytes * b.banchi.size();
        }
    at = lay.r4 + 4;
    // Numbers the go entries across the whole file, as the keys of goTails do; it does not restart
    // with each table.
    std::size_t goEntry = 0;
    for (const auto& c : file.cities)
        for (const auto& b : c.blocks)
            for (const auto& n : b.banchi) {
                lay.goTableAt.push_back(at);
                at += 4 + goEntriesBytes(file, goEntry, n.gos.size());
                goEntry += n.gos.size();
            }

    ByteWriter w;
    w.raw(file.header);
    w.u32be(lay.n1);
    for (std::size_t i = 0; i < n1; ++i) {
        const auto& c = file.cities[i];
        lay.cityEntryAt.push_back(w.size());
        // Stored offsets count from the region's first table, just after its u32 count, so the
        // first city always stores 0. The lower levels do the same with r3 and r4.
        w.raw(c.key.data(), c.key.size()).u8(c.spare).u32be(toU32(lay.blockTableAt[i] - (lay.r2 + 4)));
    }
    w.u32be(lay.m);
    // Runs on across cities, because banchiTableAt is one flat list for all blocks of the file.
    std::size_t nextBanchiTable = 0;
    for (const auto& c : file.cities) {
        w.u32be(toU32(c.blocks.size()));
        for (const auto& b : c.blocks)
            w.raw(b.key.data(), b.key.size())
                .u8(b.spare)
                .u32be(toU32(lay.banchiTableAt[nextBanchiTable++] - (lay.r3 + 4)));
    }
    w.u32be(lay.k);
    std::size_t nextGoTable = 0;
    for (const auto& c : file.cities)
        for (const auto& b : c.blocks) {
            w.u32be(toU32(b.banchi.size()));
            for (const auto& n : b.banchi)
                w.u16be(n.banchi).u32be(toU32(lay.goTableAt[nextGoTable++] - (lay.r4 + 4)));
        }
    w.u32be(lay.g);
    goEntry = 0;
    for (const auto& c : file.cities)
        for (const auto& b : c.blocks)
            for (const auto& n : b.banchi) {
                // The count and the byte length together fill the 4-byte table head that the
                // placing pass reserved. The length covers entries and tails but not the head.
                w.u16be(static_cast<std::uint32_t>(n.gos.size()))
                    .u16be(static_cast<std::uint32_t>(goEntriesBytes(file, goEntry, n.gos.size())));
                for (const auto& e : n.gos) {
                    w.u16be(e.go)
                        .u16be(e.pos.primary)
                        .u8(e.pos.secondary)
                        .u8(e.pos.third)
                        .u16be(e.pos.xOffset)
                        .u16be(e.pos.yOffset)
                        .u8(e.length)
                        .u8(e.spare);
                    // goEntry advances for entries without a tail as well. A tail directly follows
                    // its own entry, so entries in such a table are not evenly spaced.
                    if (const auto t = file.goTails.find(goEntry++); t != file.goTails.end()) w.raw(t->second);
                }
            }
    // Catches any drift between the sizes used for placing and the bytes actually written.
    if (w.size() != lay.size) throw std::logic_error("address search file size mismatch");
    // Handed over only after everything has succeeded; when an exception is thrown the caller's
    // layout is left untouched.
    if (layoutOut) *layoutOut = std::move(lay);
    return w.take();
}

void writeAddressSearchFile(const std::string& path, const AddressSearchFile& file) {
    // The whole image is built in memory first, so input that is refused never gets as far as
    // writeFile.
    writeFile(path, writeAddressSearchFile(file));
}

AddressSearchBuilder& AddressSearchBuilder::add(std::string_view placeId, std::uint16_t banchi,
                                                std::uint16_t go, const AddrMeshPoint& pos) {
    const AddressCode code = addressCodeFromPlaceId(placeId, hexDistrict_);
    // The position is not compared, so the same address at a different place is still a duplicate.
    // The scan covers all earlier rows, which makes the total cost grow with the square of their
    // number.
    for (const auto& r : rows_)
        if (r.code == code && r.banchi == banchi && r.go == go)
            throw std::invalid_argument("address added twice: " + std::string(placeId) + " " +
                                        std::to_string(banchi) + "-" + std::to_string(go));
    rows_.push_back({code, banchi, go, pos});
    return *this;
}

AddressSearchBuilder& AddressSearchBuilder::add(std::string_view placeId, std::uint16_t banchi,
                                                std::uint16_t go, SearchAbsPoint pos) {
    // Positions outside the mesh grid throw during the conversion, before a row is stored.
    return add(placeId, banchi, go, addrMeshFromSearchAbs(pos));
}

// Sorts a copy of the rows and groups them in one pass. Sorting by the full code makes equal city
// keys adjacent, and equal block keys adjacent within a city, so comparing with the last group is
// enough.
AddressSearchFile AddressSearchBuilder::build() const {
    std::vector<Row> rows = rows_;
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.code, a.banchi, a.go) < std::tie(b.code, b.banchi, b.go);
    });
    AddressSearchFile file;
    for (const auto& r : rows) {
        const AddressKey city = cityKeyOf(r.code), block = blockKeyOf(r.code);
        if (file.cities.empty() || file.cities.back().key != city) file.cities.push_back({city, 0, {}});
        // Taken after the push_back above, which may move the cities. A new city starts with no
        // blocks, so the tests below open a new block and banchi for it even when their keys
        // repeat.
        auto& blocks = file.cities.back().blocks;
        if (blocks.empty() || blocks.back().key != block) blocks.push_back({block, 0, {}});
        auto& banchi = blocks.back().banchi;
        if (banchi.empty() || banchi.back().banchi != r.banchi) banchi.push_back({r.banchi, {}});
        banchi.back().gos.push_back({r.go, r.pos, 0, 0});
    }
    return file;
}

}  // namespace datakit
