// Centres and outlines of places.
#include "outlines.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "le_fields.h"
#include "place_ids.h"
#include "platform/file.h"
#include "scramble.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Finds a place id's records in the scrambled files of its prefecture and decodes its centre or
// outline. The id's first two characters choose the files, and the nine after them (city,
// district, block) choose the record. PlaceIdToOutline sends ids with a block to BlockOutline,
// which measures the data before DecodeBlockOutline turns it into vertices, and other ids to
// AreaOutline; both add up deltas from a start point. Outline lookups answer 1 for found and 0 for
// none, while PlaceIdToCentre answers 0 for found and 1 for none; -1 is an error in both.
constexpr std::size_t kChunkRecords = 10240;
constexpr std::size_t kCentreRecord = 10;
constexpr std::size_t kAreaIndexRecord = 22;
constexpr std::size_t kBlockIndexRecord = 24;
constexpr std::size_t kAreaHead = 13;

// Hex digits are accepted in lower case only.
bool AllDigits(std::string_view s, bool hex) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The key of 9 characters (city, district, block) in the id's format.
bool KeyOfGroups(std::string_view groups, std::uint32_t& key) {
    if (groups.size() != 9) return false;
    const bool hex = HexIdMode();
    // Only the district group may be hexadecimal. Checking the digits first also keeps std::stoul
    // from throwing on text that is no number, or from accepting a sign or blanks.
    if (!AllDigits(groups.substr(0, 3), false) || !AllDigits(groups.substr(3, 3), hex) ||
        !AllDigits(groups.substr(6, 3), false))
        return false;
    const std::uint32_t city =
        static_cast<std::uint32_t>(std::stoul(std::string(groups.substr(0, 3))));
    const std::uint32_t district = static_cast<std::uint32_t>(
        std::stoul(std::string(groups.substr(3, 3)), nullptr, hex ? 16 : 10));
    const std::uint32_t block =
        static_cast<std::uint32_t>(std::stoul(std::string(groups.substr(6, 3))));
    // Decimal 101, 002, 003 gives 101002003; in hex mode 101, 00a, 003 gives (101 * 4096 + 10) *
    // 1000 + 3 = 413706003. The largest hex key, 4095999999, still fits 32 bits unsigned.
    key = hex ? (city * 4096 + district) * 1000 + block : city * 1000000 + district * 1000 + block;
    return true;
}

// A text record of an index file as a terminated text.
std::string RecordText(std::span<const std::uint8_t> r) {
    // The string copy supplies the terminator that a completely filled record lacks, so the sscanf
    // calls on it stop at the record's end.
    std::string s(reinterpret_cast<const char*>(r.data()), r.size());
    s.resize(::strnlen(s.c_str(), s.size()));
    return s;
}

int AreaOutline(std::string_view id, std::vector<PolygonVertex>& out) {
    const std::string pp(id.substr(0, 2));
    const std::string folder = SearchDataFolder();
    std::uint32_t key = 0;
    if (!NumericPlaceKey(id, key)) return -1;
    std::vector<std::uint8_t> record;
    const std::int16_t st = SearchScrambledRecords(
        folder + "hilA" + pp + "bl.idx", kAreaIndexRecord, kChunkRecords,
        [&](std::span<const std::uint8_t> r) {
            // The record's first nine characters are compared as a number, in the same id format
            // as the wanted key.
            const std::string text = RecordText(r);
            std::uint32_t k = 0;
            return text.size() >= 9 && KeyOfGroups(std::string_view(text).substr(0, 9), k) &&
                   k == key;
        },
        record);
    // Here -1 from the search means that no record matched, which is an answer (no outline) and
    // not an error.
    if (st == -1) return 0;
    if (st != 0) return -1;
    char keyText[kAreaIndexRecord + 1] = {};
    long offset = -1;
    if (std::sscanf(RecordText(record).c_str(), "%22s%ld", keyText, &offset) != 2 || offset < 0)
        return -1;
    plat::File file = plat::File::Open(folder + "hilA" + pp + "BL.POL", plat::FileAccess::Read);
    if (!file || !file.Seek(offset)) return -1;
    std::uint8_t head[kAreaHead];
    if (!file.ReadExact(head, kAreaHead)) return -1;
    // The key is set for the head's position in the file. It is not set again for the deltas,
    // which follow the head directly, so both must be descrambled in file order.
    SeekDescrambleKey(offset);
    DescrambleData(head, static_cast<int>(kAreaHead), 1);
    plat::ByteReader h(head, kAreaHead);
    std::uint32_t n = 0;
    std::int8_t w = 0;
    PolygonVertex v{};
    // The 13 bytes are 4 skipped, 2 for the count, 1 for the delta width and 3 each for the
    // start's longitude and latitude.
    h.skip(4);
    ReadUnsignedLe(h, 2, n);
    h.i8(w);
    ReadSignedLe(h, 3, v.longitude);
    ReadSignedLe(h, 3, v.latitude);
    // Tested before the width, so an empty outline is no error whatever its width byte holds.
    if (n == 0) return 0;
    if (w < 1 || w > 4) return -1;
    const std::size_t width = static_cast<std::size_t>(w);
    // The count comes from two bytes and the width is at most 4, so this is at most 65535 * 4 * 2
    // = 524280 bytes and fits the int passed below.
    std::vector<std::uint8_t> deltas(static_cast<std::size_t>(n) * width * 2);
    if (!file.ReadExact(deltas.data(), deltas.size())) return -1;
    DescrambleData(deltas.data(), static_cast<int>(deltas.size()), 1);
    out.clear();
    out.reserve(n + 2);
    out.push_back(v);
    plat::ByteReader d(deltas.data(), deltas.size());
    for (std::uint32_t k = 1; k < n; ++k) {
        std::int32_t dx = 0, dy = 0;
        ReadSignedLe(d, width, dx);
        ReadSignedLe(d, width, dy);
        // Each delta is relative to the vertex before it, not to the start.
        v.longitude = AddWrapping(v.longitude, dx);
        v.latitude = AddWrapping(v.latitude, dy);
        out.push_back(v);
    }
    return 1;
}

// The size of a block outline from its ring heads, walking the file without keeping data.
bool SizeBlockOutline(plat::File& file, std::uint64_t fileSize, std::uint64_t at,
                      std::uint64_t& bytes) {
    std::uint8_t two[2];
    if (!file.Seek(static_cast<std::int64_t>(at)) || !file.ReadExact(two, 2)) return false;
    const std::uint32_t polygons = static_cast<std::uint32_t>(two[0] | two[1] << 8);
    std::uint64_t pos = at + 2;
    int rings = 0;
    auto ring = [&]() {
        std::uint8_t head[8];
        // The limit covers outer rings and holes together, since damaged counts could otherwise
        // ask for 65535 holes in each of 65535 polygons.
        if (++rings > kMaxOutlineRings) return false;
        if (!file.Seek(static_cast<std::int64_t>(pos)) || !file.ReadExact(head, 8)) return false;
        const std::uint32_t h = static_cast<std::uint32_t>(head[0] | head[1] << 8);
        const std::uint64_t n = h & 0x3FFF, w = h >> 14;
        // A ring is a 2-byte head, a 6-byte start and one delta pair per further vertex: head
        // 0x8005 means width 2 and 5 vertices, so 8 + 2 * 4 * 2 = 24 bytes.
        pos += 8 + w * (n > 0 ? n - 1 : 0) * 2;
        // Keeping the position within the file also bounds the buffer BlockOutline allocates from
        // this size.
        return pos <= fileSize;
    };
    for (std::uint32_t p = 0; p < polygons; ++p) {
        if (!ring()) return false;
        if (!file.Seek(static_cast<std::int64_t>(pos)) || !file.ReadExact(two, 2)) return false;
        pos += 2;
        const std::uint32_t holes = static_cast<std::uint32_t>(two[0] | two[1] << 8);
        for (std::uint32_t h = 0; h < holes; ++h)
            if (!ring()) return false;
    }
    bytes = pos - at;
    return true;
}

int BlockOutline(std::string_view id, std::vector<PolygonVertex>& out) {
    const std::string pp(id.substr(0, 2));
    const std::string folder = SearchDataFolder();
    std::vector<std::uint8_t> record;
    const std::int16_t st = SearchScrambledRecords(
        folder + "a" + pp + ".idx", kBlockIndexRecord, kChunkRecords,
        [&](std::span<const std::uint8_t> r) {
            // Unlike the area index, this one is matched on the id's characters as they stand. The
            // id must already have been checked, as PlaceIdToOutline does, because nine bytes are
            // read after the prefecture.
            return std::memcmp(r.data(), id.data() + 2, 9) == 0;
        },
        record);
    if (st == -1) return 0;
    if (st != 0) return -1;
    char keyText[kBlockIndexRecord + 1] = {};
    char base[kBlockIndexRecord + 1] = {};
    long offset = -1;
    // The record holds a key, the data file's base name and the offset. The field widths leave
    // room for the terminator in both buffers.
    if (std::sscanf(RecordText(record).c_str(), "%24s%24s%ld", keyText, base, &offset) != 3 ||
        offset < 0)
        return -1;
    // The data file lies in the search data folder: a name that leads elsewhere is refused.
    const std::string_view b(base);
    if (b.find('/') != b.npos || b.find('\\') != b.npos || b.find(':') != b.npos ||
        b.find("..") != b.npos)
        return -1;
    plat::File file = plat::File::Open(folder + base + ".dat", plat::FileAccess::Read);
    if (!file) return -1;
    const auto size = file.Size();
    std::uint64_t bytes = 0;
    if (!size || !SizeBlockOutline(file, *size, static_cast<std::uint64_t>(offset), bytes))
        return -1;
    std::vector<std::uint8_t> data(bytes);
    if (!file.Seek(offset) || !file.ReadExact(data.data(), data.size())) return -1;
    return DecodeBlockOutline(data, out) ? 1 : -1;
}

}  // namespace

bool NumericPlaceKey(std::string_view id, std::uint32_t& key) {
    // The prefecture is left out of the key because it already selects the file.
    return id.size() == kPlaceIdLength && KeyOfGroups(id.substr(2, 9), key);
}

// Joins all rings into one run of vertices. On false, out may hold part of the outline, which
// PlaceIdToOutline clears.
bool DecodeBlockOutline(std::span<const std::uint8_t> bytes, std::vector<PolygonVertex>& out) {
    out.clear();
    plat::ByteReader r(bytes);
    std::uint32_t polygons = 0;
    if (!ReadUnsignedLe(r, 2, polygons)) return false;
    std::vector<PolygonVertex> starts;
    auto ring = [&]() {
        std::uint32_t h = 0, x0 = 0, y0 = 0;
        if (starts.size() >= static_cast<std::size_t>(kMaxOutlineRings) ||
            !ReadUnsignedLe(r, 2, h) || !ReadUnsignedLe(r, 3, x0) || !ReadUnsignedLe(r, 3, y0))
            return false;
        const std::size_t n = h & 0x3FFF, w = h >> 14;
        const std::size_t deltas = n > 0 ? n - 1 : 0;
        // Checked before the loop, so a count larger than the data fails before any vertex of the
        // ring is added.
        if (deltas * w * 2 > r.remaining()) return false;
        const PolygonVertex first{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)};
        out.push_back(first);
        starts.push_back(first);
        PolygonVertex v = first;
        for (std::size_t k = 0; k < deltas; ++k) {
            std::int32_t dx = 0, dy = 0;
            // Width 0 stores no deltas, so the remaining vertices all repeat the start.
            if (w > 0 && (!ReadSignedLe(r, w, dx) || !ReadSignedLe(r, w, dy))) return false;
            v.longitude = AddWrapping(v.longitude, dx);
            v.latitude = AddWrapping(v.latitude, dy);
            out.push_back(v);
        }
        // Closes the ring only when its last vertex is not already the start, so no closing vertex
        // is doubled.
        if (v.longitude != first.longitude || v.latitude != first.latitude) out.push_back(first);
        return true;
    };
    for (std::uint32_t p = 0; p < polygons; ++p) {
        std::uint32_t holes = 0;
        if (!ring() || !ReadUnsignedLe(r, 2, holes)) return false;
        for (std::uint32_t h = 0; h < holes; ++h)
            if (!ring()) return false;
    }
    // Walks back over the ring starts so that the joined rings end where they began: starts A, B,
    // C add B, then A. A single ring adds nothing.
    for (std::size_t k = starts.size() >= 2 ? starts.size() - 1 : 0; k-- > 0;)
        out.push_back(starts[k]);
    return true;
}

int PlaceIdToCentre(std::string_view id, std::string& out) {
    out.clear();
    if (!IsCallerPlaceId(id)) return -1;
    std::uint32_t key = 0;
    if (!NumericPlaceKey(id, key)) return -1;
    // The lowest level in use picks the file: id 13101000000 has no block or district and a city
    // above 100, so it gets 2 and reads a1332bl.cnt.
    const char n = id.substr(8, 3) > "000"   ? '4'
                   : id.substr(5, 3) > "000" ? '3'
                   : id.substr(2, 3) > "100" ? '2'
                                             : '1';
    const std::string path =
        SearchDataFolder() + "a" + std::string(id.substr(0, 2)) + "3" + n + "bl.cnt";
    std::vector<std::uint8_t> record;
    const std::int16_t st = SearchScrambledRecords(
        path, kCentreRecord, kChunkRecords,
        [&](std::span<const std::uint8_t> r) {
            std::uint32_t k = 0;
            plat::ByteReader reader(r);
            return reader.u32le(k) && k == key;
        },
        record);
    if (st == -1) return 1;
    if (st != 0) return -1;
    char text[64];
    plat::ByteReader fields(record.data(), record.size());
    std::int32_t lon = 0, lat = 0;
    fields.skip(4);
    ReadSignedLe(fields, 3, lon);
    ReadSignedLe(fields, 3, lat);
    // Normally 19 characters (a blank, 9, a blank, 8), which with the terminator fill the 20 bytes
    // the export writes.
    std::snprintf(text, sizeof text, " %9.4lf %8.4lf", lon * 0.0001, lat * 0.0001);
    out = text;
    return 0;
}

int PlaceIdToOutline(std::string_view id, std::vector<PolygonVertex>& out) {
    out.clear();
    if (!IsCallerPlaceId(id)) return -1;
    const int r = id.substr(8, 3) != "000" ? BlockOutline(id, out) : AreaOutline(id, out);
    // Drops vertices left by a decode that failed part way.
    if (r != 1) out.clear();
    return r;
}

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t VandelPlaceID2CenterPoint(const char* id, char* out) {
    if (!id || !out) return -1;
    try {
        std::string text;
        // Up to 12 characters are taken, one more than the 2 + 9 of an id, so a longer text is not
        // cut down to look like a valid one.
        const int st = PlaceIdToCentre(std::string_view(id, ::strnlen(id, 12)), text);
        if (st == 0) CopyBounded(text, out, 20);
        return static_cast<std::int16_t>(st);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

QMSRCH_EXPORT int VandelPlaceID2Polygon(const char* id, PolygonVertex** out) {
    if (!id || !out) return -1;
    *out = nullptr;
    try {
        std::vector<PolygonVertex> vertices;
        const int st = PlaceIdToOutline(std::string_view(id, ::strnlen(id, 12)), vertices);
        // No outline (0) and errors (-1) are returned as they are, with the caller's pointer
        // already null.
        if (st != 1) return st;
        if (vertices.empty()) return 0;
        // The block has room for two vertices beyond the returned count and belongs to the caller
        // once handed over.
        auto* block = static_cast<PolygonVertex*>(
            AllocResultBlock((vertices.size() + 2) * sizeof(PolygonVertex)));
        if (!block) return -1;
        std::memcpy(block, vertices.data(), vertices.size() * sizeof(PolygonVertex));
        *out = block;
        return static_cast<int>(vertices.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
