// The route overlay's checked reader of route result blocks: the route table or bare record,
// each record's sections, their base tables, shape points (positioned from their base entries)
// and crossing tables with the names of their name blocks.
#include "route_block.h"

#include <algorithm>
#include <new>

#include "platform/bytes.h"

namespace {

constexpr std::uint32_t kTableFlag = 0x80000000u;
constexpr std::uint32_t kNoRoute = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxSections = 11;
constexpr std::size_t kRecordHeaderWords = 19;   // up to the first section
constexpr std::size_t kSectionHeaderWords = 11;  // up to the base table
constexpr std::uint32_t kNamePresent = 0x8000;
constexpr std::size_t kNameField = 16;

class Decoder {
public:
    Decoder(const std::uint8_t* data, std::size_t size) : r_(data, size), size_(size) {}

    bool Route(std::size_t at, std::int32_t number, bool inTable, RouteDecoded* out) {
        RouteDrawRoute route;
        route.number = number;
        route.inTable = inTable;
        if (!Fits(at, kRecordHeaderWords * 4)) return false;
        const std::uint32_t count = U32(at + 12);
        if (count > kMaxSections) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t words = U32(at + 32 + 4 * std::size_t(i));
            if (words == 0) break;
            RouteDrawSection section;
            if (!Section(at + std::size_t(words) * 4, &section)) return false;
            route.sections.push_back(std::move(section));
        }
        out->routes.push_back(std::move(route));
        return true;
    }

private:
    bool Fits(std::size_t at, std::size_t n) const { return at <= size_ && n <= size_ - at; }

    // Callers check that the word lies in the block.
    std::uint32_t U32(std::size_t at) {
        std::uint32_t v = 0;
        r_.seek(at);
        r_.u32le(v);
        return v;
    }
    std::uint16_t U16(std::size_t at) {
        std::uint16_t v = 0;
        r_.seek(at);
        r_.u16le(v);
        return v;
    }

    // A table of entries of `entry` bytes at word `words` of the section: its count, when the
    // count word and all its entries lie in the block.
    bool Table(std::size_t section, std::uint32_t words, std::size_t entry, std::size_t* at,
               std::uint32_t* count) {
        *at = section + std::size_t(words) * 4;
        if (!Fits(*at, 4)) return false;
        *count = U32(*at);
        return std::size_t(*count) <= (size_ - *at - 4) / entry;
    }

    bool Section(std::size_t at, RouteDrawSection* out) {
        if (!Fits(at, kSectionHeaderWords * 4)) return false;
        out->leading = U32(at + 24);
        // Word 7 holds the trailing access points less one (0 for none; a single trailing
        // point cannot be told from none and is read as a middle point).
        const std::uint32_t trailingWord = U32(at + 28);
        out->trailing = trailingWord == 0 ? 0 : std::uint32_t(std::uint64_t(trailingWord) + 1);
        if (trailingWord == 0xFFFFFFFFu) return false;
        std::size_t bases = 0, points = 0, crosses = 0;
        std::uint32_t nb = 0, np = 0, nc = 0;
        if (!Table(at, U32(at + 32), 8, &bases, &nb) || !Table(at, U32(at + 36), 4, &points, &np) ||
            !Table(at, U32(at + 40), 8, &crosses, &nc)) {
            return false;
        }
        if (std::uint64_t(out->leading) + out->trailing > np) return false;
        total_ += np;
        if (total_ > kRouteMaxDecodedPoints) return false;

        out->points.reserve(np);
        std::uint32_t base = 0, crossing = 0;
        for (std::uint32_t i = 0; i < np; ++i) {
            RouteDrawPoint p{};
            p.x = U16(points + 4 + 4 * std::size_t(i));
            p.y = U16(points + 6 + 4 * std::size_t(i));
            if (p.x & kRouteNextBase) ++base;
            if (base >= nb) return false;
            const RouteBasePoint b{std::int32_t(U32(bases + 4 + 8 * std::size_t(base))),
                                   std::int32_t(U32(bases + 8 + 8 * std::size_t(base)))};
            const RouteShapePoint s{p.x, p.y};
            RouteShapePointToAbs(&b, &s, &p.at);
            out->points.push_back(p);
            if (!(p.x & kRouteCrossing)) continue;
            if (crossing >= nc) return false;
            RouteDrawCrossing c;
            if (!Crossing(crosses, crossing, &c)) return false;
            out->crossings.push_back(std::move(c));
            ++crossing;
        }
        return r_.ok();
    }

    // Entry j of the crossing table at `table`: its name when its name block is flagged, cut at
    // the block's name length, at the room its block size leaves and at the name field.
    bool Crossing(std::size_t table, std::uint32_t j, RouteDrawCrossing* out) {
        const std::size_t entry = table + 4 + 8 * std::size_t(j);
        const std::uint32_t flags = U32(entry);
        if (!(flags & kNamePresent)) return true;
        const std::size_t block = table + std::size_t(U32(entry + 4)) * 4;
        if (!Fits(block, 4)) return false;
        const std::size_t blockSize = U16(block);
        const std::size_t length = U16(block + 2);
        const std::size_t n =
            std::min({length, blockSize >= 4 ? blockSize - 4 : std::size_t(0), kNameField});
        if (!Fits(block + 4, n)) return false;
        r_.seek(block + 4);
        if (!r_.text(out->name, n)) return false;
        out->named = true;
        return true;
    }

    plat::ByteReader r_;
    std::size_t size_;
    std::uint64_t total_ = 0;
};

int Decode(const std::uint8_t* data, std::size_t size, RouteDecoded* out) {
    if (data == nullptr || size < 4 || size > kRouteBlockMaxBytes) return 0;
    Decoder d(data, size);
    plat::ByteReader r(data, size);
    std::uint32_t first = 0;
    r.u32le(first);
    if (!(first & kTableFlag)) return d.Route(0, 0, false, out) ? 1 : 0;
    const std::uint32_t count = first & ~kTableFlag;
    if (std::size_t(count) > (size - 4) / 4) return 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t at = 0;
        r.u32le(at);
        if (at == 0 || at == kNoRoute) continue;
        if (!d.Route(at, std::int32_t(k), true, out)) return 0;
    }
    return r.ok() ? 1 : 0;
}

}  // namespace

int RouteBlockDecode(const std::uint8_t* data, std::size_t size, RouteDecoded* out) {
    out->routes.clear();
    int ok = 0;
    try {
        ok = Decode(data, size, out);
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    if (!ok) out->routes.clear();
    return ok;
}
