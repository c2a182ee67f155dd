// Writers of the route data blocks besides the network blocks: detailed and coarse link blocks,
// area index, corridor, upper parcels, expansion, regulation blocks, reverse network file names.
#include "datakit/route_blocks.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace datakit {
namespace {

// Offsets in these blocks count 16-bit words, so this is the offset of whatever directly follows
// the header.
constexpr std::size_t kHeaderWords = kRouteHeaderBytes / 2;

// Narrows a count or offset to a 16-bit field and throws when it does not fit, so an oversized
// block fails here and is not written with a truncated number; what names the field in the
// message.
std::uint16_t word16(std::size_t v, const char* what) {
    if (v > 0xFFFF) throw std::invalid_argument(std::string(what) + " beyond 16 bits");
    return static_cast<std::uint16_t>(v);
}

// A route header with the given table words 8..11.
ByteWriter headed(std::uint16_t kind, std::uint32_t key, std::array<std::uint16_t, 4> tables = {}) {
    RouteHeader h;
    h.kind = kind;
    h.meshKey = key;
    h.tables = tables;
    return ByteWriter(buildRouteHeader(h));
}

// Point words keep flags above the low ten bits, so a larger coordinate would set one of them.
void checkCoordinate(std::uint16_t v) {
    if (v > 0x3FF) throw std::invalid_argument("point coordinate beyond 10 bits");
}

// A point that takes part in a node: where its next-node word is, and where the point is, in
// the bytes behind the directory.
struct NodeLink {
    std::size_t field;  // byte position of the point's next-node word in d
    std::size_t point;  // byte position of the point in d
};
// A point with a crossing name: where its name pair goes, and the point.
struct NamedPoint {
    std::size_t field;  // byte position in d of the point's first attribute word
    const DetailPoint* point;
};

// The node circles: each point names the next point of its node, the last the first.
void closeNodeCircles(ByteWriter& d, const std::map<std::uint32_t, std::vector<NodeLink>>& nodes) {
    for (const auto& [id, members] : nodes) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            // The modulo leads the last member back to the first. A node with a single member
            // points at itself, with distance 0.
            const std::size_t next = members[(i + 1) % members.size()].point;
            // The distance is in words and signed, since the closing step of a circle goes
            // backwards: points at bytes 40 and 100 get +30 and -30.
            const long distance = (static_cast<long>(next) - static_cast<long>(members[i].point)) / 2;
            if (distance < -32768 || distance > 32767) throw std::invalid_argument("next node beyond 16 bits");
            d.putU16le(members[i].field, static_cast<std::uint16_t>(distance));
        }
    }
}

// The crossing names behind the parcel table, each pointed at from its point; a pair's word
// offset has 18 bits.
void writeCrossingNames(ByteWriter& d, const std::vector<NamedPoint>& named) {
    // Splits a word offset over two words: the low 16 bits in the first, the top two in the lowest
    // bits of the second beside kindBits. Byte position 0x30000 is word 0x18000, giving 0x8000 and
    // kindBits | 1. The target must be an even byte position, as halving it would lose an odd
    // byte.
    const auto pair = [](std::size_t target, std::uint16_t kindBits) {
        const std::size_t offset = target / 2;
        if (offset >= (std::size_t{1} << 18)) throw std::invalid_argument("a name target beyond 18-bit word offsets");
        return std::array<std::uint16_t, 2>{static_cast<std::uint16_t>(offset & 0xFFFF),
                                            static_cast<std::uint16_t>(kindBits | offset >> 16)};
    };
    constexpr std::uint16_t kNamePair = kAttributeCrossingName << 8 | 0x40;
    for (const NamedPoint& n : named) {
        std::array<std::uint16_t, 2> field{};
        std::size_t list = 0;
        // A listed name takes a detour: the point's pair leads to a list of two pairs, the first
        // aimed at a single zero word and the second at the name. Without the list the point's
        // pair leads straight to the name.
        if (n.point->crossingNameListed) {
            list = d.size();
            // Room for the two pairs, filled in once their targets have been written.
            d.zeros(8);
            const std::size_t other = d.size();
            d.u16le(0);
            const auto otherPair = pair(other, 0x05 << 8 | 0x40);
            d.putU16le(list, otherPair[0]);
            d.putU16le(list + 2, otherPair[1]);
            field = pair(list, 2 << 8 | 0x80);
        }
        const std::size_t target = d.size();
        d.u16le(kCrossingNameMark).u8(static_cast<std::uint32_t>(n.point->crossingName->size()));
        d.raw(*n.point->crossingName);
        // The length byte and text can end on an odd byte; padding keeps the next target on a word
        // boundary, which pair needs.
        if (d.size() % 2) d.u8(0);
        const auto namePair = pair(target, kNamePair);
        if (n.point->crossingNameListed) {
            d.putU16le(list + 4, namePair[0]);
            d.putU16le(list + 6, namePair[1]);
        } else {
            field = namePair;
        }
        // Overwrites the two zero words that buildDetailBlock left at the point, so no later
        // position moves.
        d.putU16le(n.field, field[0]);
        d.putU16le(n.field + 2, field[1]);
    }
}

}  // namespace

// Writes the fixed head into w and the rest into d, then appends d. Counts and offsets that are
// known only later are first written as zero and patched. Positions in layoutOut are bytes from
// the start of the block, whereas offsets stored in the block are words from the directory.
Bytes buildDetailBlock(const DetailBlock& block, DetailBlockLayout* layoutOut) {
    if (block.kind != kKindDetailLinks && block.kind != kKindCoarseLinks)
        throw std::invalid_argument("not a link block kind");
    if (block.parcels.size() > 4) throw std::invalid_argument("more than 4 parcels");

    ByteWriter w;
    w.u16le(1).u16le(block.kind).u32le(block.mesh);
    w.zeros(8);
    w.u16le(block.width).zeros(2).u16le(block.height).zeros(2);
    DetailBlockLayout layout;
    // A block without a directory ends after its head with a zero offset; groups and parcels are
    // not written, and the caller gets a default layout.
    if (block.noDirectory) {
        w.u16le(0).zeros(6);
        if (layoutOut) *layoutOut = std::move(layout);
        return w.take();
    }
    // The directory's offset is given in units of four bytes here, unlike the word offsets used
    // inside the directory.
    w.u16le(kRouteHeaderBytes / 4).zeros(6);
    layout.directory = w.size();

    // Everything behind the directory is written into `d`, whose word positions are the word
    // offsets from the directory that the block's tables hold.
    ByteWriter d;
    // The two zero words are placeholders for the boundary table and parcel table offsets, patched
    // at positions 0 and 2 near the end.
    d.u16le(0).u16le(0).u32le(static_cast<std::uint32_t>(block.groups.size()));
    const std::size_t groupEntries = d.size();
    for (std::size_t g = 0; g < block.groups.size(); ++g) d.u32le(0);

    // Nodes are gathered across the groups by id, so points of different links and groups can
    // belong to one circle.
    std::map<std::uint32_t, std::vector<NodeLink>> nodes;
    std::vector<std::pair<std::size_t, std::uint16_t>> boundaries;  // point position, number
    std::vector<NamedPoint> named;

    for (std::size_t g = 0; g < block.groups.size(); ++g) {
        const DetailGroup& group = block.groups[g];
        if (group.groupClass > 15) throw std::invalid_argument("group class above 15");
        if (group.links.size() > 0xFFF) throw std::invalid_argument("more than 4,095 records in a group");
        // Bits 0..15 hold the word offset of the first record, 16..27 the number of records and
        // 28..31 the class. A single group of class 3 with two links starts at word 6 and gives
        // 0x30020006. The two checks above keep the count and the class within their bits.
        const std::uint32_t entry = static_cast<std::uint32_t>(word16(d.size() / 2, "record offset")) |
                                    static_cast<std::uint32_t>(group.links.size()) << 16 |
                                    static_cast<std::uint32_t>(group.groupClass) << 28;
        d.putU32le(groupEntries + 4 * g, entry);
        layout.records.emplace_back();
        layout.points.emplace_back();
        for (const DetailLink& l : group.links) {
            if (l.points.empty()) throw std::invalid_argument("a link record without points");
            if (l.regulationIndexes.size() > 0xFFFF || l.regulations.size() > 0xFFFF)
                throw std::invalid_argument("regulation trailer beyond 16-bit counts");
            const std::size_t start = d.size();
            layout.records.back().push_back(start + layout.directory);
            layout.points.back().emplace_back();
            // The bits 0x0070 announce optional fields, so they are cleared from the caller's
            // value and set again from what is really present; a wrong bit would make a reader
            // misplace the words that follow. The trailer bit in flags is handled the same way.
            std::uint16_t attr = static_cast<std::uint16_t>(l.attr & ~0x0070);
            if (l.field5) attr |= 0x20;
            if (l.field4) attr |= 0x10;
            if (l.pointWords) attr |= 0x40;
            std::uint16_t flags = static_cast<std::uint16_t>(l.flags & ~0x0800);
            if (l.trailer) flags |= 0x0800;
            d.u16le(attr).u16le(flags);
            std::size_t lengthField = 0;
            if (l.trailer) {
                // The length goes into the second of the two words reserved here and is patched
                // after the trailer is written.
                lengthField = d.size() + 2;
                d.u16le(0).u16le(0);
            }
            if (l.field5) d.raw(l.field5->data(), 4);
            if (l.field4) d.raw(l.field4->data(), 4);
            d.u16le(word16(l.points.size(), "point count"));
            for (std::size_t i = 0; i < l.points.size(); ++i) {
                const DetailPoint& p = l.points[i];
                checkCoordinate(p.x);
                checkCoordinate(p.y);
                // Without a code of its own the last point of a link gets kPointLast and the
                // others 0; an explicit code replaces even the last point's default.
                const std::uint16_t code = p.code ? *p.code : (i + 1 == l.points.size() ? kPointLast : 0);
                if (code > 7) throw std::invalid_argument("point code above 7");
                // Both would fill the same word: node has it computed by closeNodeCircles,
                // nextNode gives it directly.
                if (p.node && p.nextNode) throw std::invalid_argument("a node id and a next-node word");
                const bool hasNext = p.node || p.nextNode;
                // The coordinate takes the low ten bits, and each optional word that follows the
                // point has a flag above them. The words are written further down in the order of
                // the flags from 0x8000 to 0x0400, which has to stay in step with this list.
                std::uint16_t xw = p.x;
                if (p.stretchLink) xw |= 0x8000;
                if (p.reverseLink) xw |= 0x4000;
                if (p.field13) xw |= 0x2000;
                if (p.field12) xw |= 0x1000;
                if (hasNext) xw |= 0x0800;
                if (p.crossing) xw |= 0x0400;
                // The code occupies bits 11..13, which is why it may not exceed 7; the two bits
                // above announce turn regulations and y fields.
                std::uint16_t yw = static_cast<std::uint16_t>(p.y | code << 11);
                if (p.turnRegulations) yw |= 0x8000;
                if (p.crossingName) {
                    // A crossing name is stored as y fields under the same flag 0x4000, so a point
                    // can have only one of the two.
                    if (p.yExtra) throw std::invalid_argument("a crossing name beside other y fields");
                    if (p.crossingName->size() > 0xFF) throw std::invalid_argument("a crossing name above 255 bytes");
                    yw |= 0x4000;
                }
                if (p.yExtra) {
                    // The second word tells the length: with both bits of 0xC0 set there are three
                    // words, otherwise two. The pairs made by writeCrossingNames set just one of
                    // these bits, which fits their two words.
                    const std::size_t want = p.yExtra->size() >= 2 && ((*p.yExtra)[1] & 0xC0) == 0xC0 ? 3 : 2;
                    if (p.yExtra->size() != want) throw std::invalid_argument("y fields of the wrong length");
                    yw |= 0x4000;
                }
                const std::size_t at = d.size();
                layout.points.back().back().push_back(at + layout.directory);
                d.u16le(xw).u16le(yw);
                if (p.stretchLink) d.u16le(*p.stretchLink);
                if (p.reverseLink) d.u16le(*p.reverseLink);
                if (p.field13) d.u16le(*p.field13);
                if (p.field12) d.u16le(*p.field12);
                if (hasNext) {
                    // Remembers the position of the word written next, which is 0 until
                    // closeNodeCircles sets it. A given nextNode is written at once and left
                    // alone.
                    if (p.node) nodes[*p.node].push_back({d.size(), at});
                    d.i16le(p.nextNode.value_or(0));
                }
                if (p.crossing) {
                    d.u16le(*p.crossing);
                    // The boundary table keeps the low 13 bits of the crossing word as its number,
                    // while the point itself holds the whole word.
                    boundaries.push_back({at, static_cast<std::uint16_t>(*p.crossing & 0x1FFF)});
                }
                if (p.turnRegulations)
                    for (std::uint16_t v : *p.turnRegulations) d.u16le(v);
                if (p.yExtra)
                    for (std::uint16_t v : *p.yExtra) d.u16le(v);
                if (p.crossingName) {
                    // The pointer refers into the caller's block, which is const and outlives the
                    // later call to writeCrossingNames; p must stay a reference, as a copy would
                    // be gone by then.
                    named.push_back({d.size(), &p});
                    d.u16le(0).u16le(0);
                }
                // The link's flag 0x40 promises this word at each of its points, so it is written
                // even when it is 0.
                if (l.pointWords) d.u16le(p.extraWord);
            }
            // Number of words from the record's start to this one, which allows stepping back from
            // the end of the points to the start. A link with one plain point has attr, flags,
            // count, x and y before it, so the value is 5.
            d.u16le(word16((d.size() - start) / 2, "back link"));
            if (l.trailer) {
                const std::size_t k = l.regulationIndexes.size();
                d.u16le(static_cast<std::uint32_t>(k)).u16le(static_cast<std::uint32_t>(l.regulations.size()));
                // Two indexes share a word, the first in the high byte; an odd count leaves the
                // last low byte 0. Indexes 1, 2, 3 give 0x0102 and 0x0300.
                for (std::size_t j = 0; j < k; j += 2) {
                    const std::uint16_t hi = l.regulationIndexes[j];
                    const std::uint16_t lo = j + 1 < k ? l.regulationIndexes[j + 1] : 0;
                    d.u16le(static_cast<std::uint32_t>(hi << 8 | lo));
                }
                for (std::uint16_t r : l.regulations) d.u16le(r);
                // Covers the whole record with its trailer, so it is taken after the last
                // regulation; the back link stops before the trailer.
                d.putU16le(lengthField, word16((d.size() - start) / 2, "record length"));
            }
        }
    }

    // Waits until the last group is written, because only then are the circles complete. It
    // patches words in place, so the positions already recorded stay right.
    closeNodeCircles(d, nodes);

    d.putU16le(0, word16(d.size() / 2, "boundary table offset"));
    layout.boundaryTable = layout.directory + d.size();
    d.u32le(static_cast<std::uint32_t>(boundaries.size()));
    // Point positions were kept in bytes of d; halving gives the word offset from the directory.
    for (const auto& [point, number] : boundaries) d.u16le(word16(point / 2, "boundary point offset")).u16le(number);

    d.putU16le(2, word16(d.size() / 2, "parcel table offset"));
    layout.parcelTable = layout.directory + d.size();
    d.u32le(static_cast<std::uint32_t>(block.parcels.size()));
    for (const DetailParcel& p : block.parcels) {
        // Limits are stored divided by 4 in one byte each: 1,020 becomes 255, the largest that
        // fits.
        if (p.xLimit % 4 || p.yLimit % 4 || p.xLimit > 1020 || p.yLimit > 1020)
            throw std::invalid_argument("parcel limits must be multiples of 4 up to 1,020");
        d.u32le(static_cast<std::uint32_t>(p.parcel) << 16 | static_cast<std::uint32_t>(p.xLimit / 4) << 8 |
                static_cast<std::uint32_t>(p.yLimit / 4));
    }

    // Names come last, behind the tables, so their size does not count against the 16-bit table
    // offsets; their own pairs have 18 bits.
    writeCrossingNames(d, named);
    w.raw(d.bytes());
    if (layoutOut) *layoutOut = std::move(layout);
    return w.take();
}

// Lays out the header, the lead word with the cell descriptors, and then the counted area records;
// header word 8 gives the descriptors' offset.
Bytes buildAreaIndex(const AreaIndex& index) {
    ByteWriter w = headed(kKindAreaIndex, index.key, {static_cast<std::uint16_t>(kHeaderWords), 0, 0, 0});
    const std::size_t area = w.size();
    w.u16le(index.lead);
    for (const AreaCell& c : index.cells)
        w.u16le(static_cast<std::uint32_t>(c.division) << 8 | c.type).i16le(c.firstParcel);
    // The lead takes 2 bytes and a cell 4, so 386 bytes means exactly 96 cells. The record count
    // follows at once, and a different number of cells would shift it.
    if (w.size() - area != 386) throw std::logic_error("area index descriptors misplaced");
    if (index.records.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 area records");
    w.u16le(static_cast<std::uint32_t>(index.records.size()));
    for (const AreaRecord& r : index.records) {
        w.u16le(r.parcel).u16le(r.valueA).u16le(r.pattern);
        for (std::uint16_t u : r.unread) w.u16le(u);
        w.u16le(r.size);
    }
    return w.take();
}

// Writes the part lists with their records first and the parcel lists behind them. The place of a
// parcel list is unknown while its group is being written, so the group gets a zero word that is
// patched at the end.
Bytes buildCorridorBlock(const CorridorBlock& block) {
    if (block.lists.size() > 4) throw std::invalid_argument("more than 4 part lists");
    ByteWriter w = headed(kKindCorridor, block.key, {block.parcelCount, 0, 0, 0});
    // The header's words 12..15 carry the part lists' offsets.
    struct Pending {
        std::size_t field;
        const std::vector<std::uint16_t>* parcels;
    };
    std::vector<Pending> lists;
    for (std::size_t p = 0; p < block.lists.size(); ++p) {
        // Byte 24 is word 12, with one word for each of up to four lists; the limit above keeps
        // the patching inside the header.
        w.putU16le(24 + 2 * p, word16(w.size() / 2, "record list offset"));
        const auto& records = block.lists[p];
        w.u16le(word16(records.size(), "record count"));
        for (const CorridorRecord& r : records) {
            // The 32-bit mesh number is written low half first, followed by the number of groups
            // in the record.
            w.u16le(r.otherMesh & 0xFFFF).u16le(r.otherMesh >> 16).u16le(word16(r.parts.size(), "part count"));
            for (const CorridorGroup& g : r.parts) {
                w.u16le(word16(g.topParcels.size(), "parcel count"));
                // The pointer stays good because block is const and is not copied here.
                lists.push_back({w.size(), &g.topParcels});
                w.u16le(0).u16le(g.unread[0]).u16le(g.unread[1]);
            }
        }
    }
    for (const Pending& l : lists) {
        w.putU16le(l.field, word16(w.size() / 2, "parcel list offset"));
        // No count precedes the parcels, since the group already holds it. An empty list therefore
        // gets the offset at which the next one starts.
        for (std::uint16_t p : *l.parcels) w.u16le(p);
    }
    return w.take();
}

Bytes buildUpperParcelTable(const std::vector<UpperParcelRecord>& records) {
    ByteWriter w = headed(kKindUpperParcels, 0, {static_cast<std::uint16_t>(kHeaderWords), 0, 0, 0});
    // The count stands directly behind the header, where header word 8 points, and four words for
    // each record follow it.
    w.u16le(word16(records.size(), "record count"));
    for (const UpperParcelRecord& r : records)
        w.u16le(r.key & 0xFFFF).u16le(r.key >> 16).u16le(r.descriptor).u16le(r.firstParcel);
    return w.take();
}

// Writes a table with one offset for each link and then the records. The block kind decides the
// record form: kKindExpansion uses the expansion sub-records, the two shape kinds a 32-bit key and
// the shape sub-records. Several links may name the same record. recordOffsets receives word
// offsets from the block's start.
Bytes buildExpansionBlock(const ExpansionBlock& block, std::vector<std::size_t>* recordOffsets) {
    const bool level2 = block.kind == kKindExpansion;
    if (!level2 && block.kind != kKindShapeBase && block.kind != kKindShapeUpper)
        throw std::invalid_argument("not an expansion block kind");
    if (block.parcel > 0x3FFF) throw std::invalid_argument("parcel above 0x3FFF");
    ByteWriter w = headed(block.kind, block.parcel, {word16(block.links.size(), "link count"), 0, 0, 0});
    // The offset table starts at byte 24, over the header's last four words.
    Bytes b = w.take();
    // Cutting the header to 24 bytes drops words 12..15, so the link table can begin there.
    b.resize(24);
    w = ByteWriter(std::move(b));
    const std::size_t table = w.size();
    for (std::size_t i = 0; i < block.links.size(); ++i) w.u16le(0);
    std::vector<std::size_t> offsets;
    for (const ExpansionRecord& r : block.records) {
        // The even start leaves the lowest bit of the offset free for the direction flag set in
        // the link table below.
        w.align(4);  // records start at an even word
        offsets.push_back(w.size() / 2);
        if (level2) {
            w.u16le(word16(r.expansion.size(), "sub-record count"));
            for (const ExpansionSub& s : r.expansion) {
                w.u16le(s.parcelWord).u16le(word16(s.links.size(), "link count"));
                for (const ExpandedLink& l : s.links) w.u16le(l.link).u16le(l.lengthWord);
            }
        } else {
            w.u32le(r.key).u16le(word16(r.shapes.size(), "sub-record count"));
            for (const ShapeSub& s : r.shapes) {
                w.u16le(s.cellWord).u16le(word16(s.points.size(), "point count"));
                for (std::uint16_t p : s.points) w.u16le(p);
            }
        }
    }
    for (std::size_t i = 0; i < block.links.size(); ++i) {
        const ExpansionRef& ref = block.links[i];
        if (ref.record >= offsets.size()) throw std::invalid_argument("a link naming no record");
        // Adding 1 marks a link that uses the record backwards: a record at word 40 is stored as
        // 40 or 41.
        w.putU16le(table + 2 * i, word16(offsets[ref.record] + (ref.backward ? 1 : 0), "record offset"));
    }
    if (recordOffsets) *recordOffsets = offsets;
    return w.take();
}

Bytes buildRegulationIndex(const std::vector<std::uint16_t>& upperMeshes,
                           const std::vector<std::uint16_t>& baseMeshes) {
    const std::size_t first = kHeaderWords;
    // The first table takes one count word and a word for each upper mesh, so three upper meshes
    // put the second table at first + 4.
    const std::size_t second = first + 1 + upperMeshes.size();
    ByteWriter w = headed(kKindRegulationIndex, 0,
                          {word16(first, "table offset"), word16(second, "table offset"), 0, 0});
    for (const auto* t : {&upperMeshes, &baseMeshes}) {
        w.u16le(word16(t->size(), "mesh count"));
        for (std::uint16_t m : *t) w.u16le(m);
    }
    return w.take();
}

Bytes buildDateRegulationBlock(std::uint16_t kind, std::uint32_t key,
                               const std::vector<DateRegulation>& regulations) {
    if (kind != kKindUpperRegulations && kind != kKindBaseRegulations)
        throw std::invalid_argument("not a date regulation kind");
    const std::size_t first = kHeaderWords;
    // One count word and three words for each regulation precede the link lists.
    const std::size_t second = first + 1 + 3 * regulations.size();
    ByteWriter w = headed(kind, key, {word16(first, "table offset"), word16(second, "table offset"), 0, 0});
    w.u16le(word16(regulations.size(), "record count"));
    std::size_t list = 0;
    for (const DateRegulation& r : regulations) {
        // Month and day are packed as month << 8 | day; the limits are those of 4 and 5 bits, so
        // month 0 or 13 also passes.
        if (r.startMonth > 15 || r.endMonth > 15 || r.startDay > 31 || r.endDay > 31)
            throw std::invalid_argument("a month above 15 or a day above 31");
        w.u16le(static_cast<std::uint32_t>(r.startMonth) << 8 | r.startDay)
            .u16le(static_cast<std::uint32_t>(r.endMonth) << 8 | r.endDay)
            .u16le(word16(list, "list offset"));
        list += 1 + r.links.size();
    }
    for (const DateRegulation& r : regulations) {
        w.u16le(word16(r.links.size(), "link count"));
        for (std::uint16_t l : r.links) w.u16le(l);
    }
    return w.take();
}

// Writes the key and offset pairs first and the names behind them, each with a length byte in
// front. An offset counts words from the start of the block.
Bytes buildTollNameTable(std::uint16_t kind, std::uint32_t key, const std::vector<TollName>& names) {
    if (kind != kKindTollLineNames && kind != kKindTollGateNames) throw std::invalid_argument("not a toll name kind");
    ByteWriter w;
    // The key goes out high half first, the reverse of the order in buildUpperParcelTable.
    w.u16le(5).u16le(kind).u16le(key >> 16).u16le(key & 0xFFFF);
    w.zeros(16);
    w.u16le(word16(names.size(), "name count")).u16le(0);
    const std::size_t pairs = w.size();
    for (std::size_t i = 0; i < names.size(); ++i) w.u16le(names[i].key).u16le(0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].name.size() > 255) throw std::invalid_argument("a toll name longer than 255 bytes");
        // An offset can address only whole words, so a name of even length, which ends on an odd
        // byte with its length byte, is followed by padding before the next one. The last name
        // gets none.
        w.align(2);
        w.putU16le(pairs + 4 * i + 2, word16(w.size() / 2, "name offset"));
        w.u8(static_cast<std::uint32_t>(names[i].name.size())).raw(names[i].name);
    }
    return w.take();
}

namespace {

// Words 0 to 11 of a toll body's block: class 5, the kind, the key's high and low half.
ByteWriter tollHeader(std::uint16_t kind, std::uint32_t key) {
    ByteWriter w;
    w.u16le(5).u16le(kind).u16le(key >> 16).u16le(key & 0xFFFF);
    w.zeros(16);
    return w;
}

}  // namespace

Bytes buildTollGateLinks(std::uint32_t key, const std::vector<TollGateLink>& entries) {
    // Equal neighbouring keys are accepted; only a step downwards is refused. The order is checked
    // and not made here, so the caller has to sort.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].key < entries[i - 1].key) throw std::invalid_argument("gate entries not ascending by key");
    ByteWriter w = tollHeader(kKindTollGateLinks, key);
    w.u16le(word16(entries.size(), "gate entry count")).u16le(0);
    for (const TollGateLink& e : entries) w.u16le(e.key).u16le(e.gate).u16le(e.position).u16le(e.flags);
    return w.take();
}

Bytes buildTollFares(std::uint32_t key, const std::vector<std::uint16_t>& gateList,
                     const std::vector<TollFareGroup>& groups) {
    ByteWriter w = tollHeader(kKindTollFares, key);
    w.zeros(8);  // words 12 to 15
    // Byte 16 is word 8 of the header. The gate list's offset goes into word 9 once the groups,
    // whose size varies, are written.
    w.putU16le(16, word16(w.size() / 2, "fare group offset"));
    w.u16le(word16(groups.size(), "fare group count"));
    for (const TollFareGroup& g : groups) {
        // The entrance counts from 1 up to the number of gates, so 0 is no position.
        if (g.entrance == 0 || g.entrance > g.gates) throw std::invalid_argument("an entrance position outside the group");
        // The table has a fare for each pair of a listed gate and a gate of the group: three
        // listed gates and a group of two need six. No separate fare count is written, so a wrong
        // size would shift what follows.
        if (g.fares.size() != gateList.size() * g.gates)
            throw std::invalid_argument("a fare table of other than (gate list) x n fares");
        w.u16le(g.gates).u16le(g.entrance).u16le(word16(g.entries.size(), "fare group entry count"));
        for (const TollFareEntry& e : g.entries) w.u16le(e.value).u16le(e.mesh1).u16le(e.link1).u16le(e.mesh2).u16le(e.link2);
        for (std::uint16_t f : g.fares) w.u16le(f);
    }
    w.putU16le(18, word16(w.size() / 2, "gate list offset"));
    w.u16le(word16(gateList.size(), "gate count"));
    for (std::uint16_t g : gateList) w.u16le(g);
    return w.take();
}

Bytes buildSpecialCharges(const std::vector<SpecialCharge>& charges) {
    // A charge takes 24 bytes, six values of four bytes each, and the limit keeps their total
    // within 32 bits.
    if (charges.size() > 0xFFFFFFFFu / 24) throw std::invalid_argument("more special charges than the file holds");
    ByteWriter w;
    w.u32le(static_cast<std::uint32_t>(charges.size()));
    for (const SpecialCharge& c : charges)
        for (std::int32_t v : {c.entranceMesh, c.entranceLink, c.exitMesh, c.exitLink, c.charge, c.unread})
            w.u32le(static_cast<std::uint32_t>(v));
    w.zeros(4);
    return w.take();
}

std::string specialChargesFile(int body) {
    std::string path = tollBodyFile(body);  // checks the number
    // Replaces the three characters in front of the path's last four and keeps the rest of the
    // name.
    return path.replace(path.size() - 7, 3, "002");
}

// Builds the relative path from the full kind and the parcel, the parcel standing in the upper
// half of an eight-digit hexadecimal number: 0x12 becomes 00120000. Throws for a kind that is not
// a network kind, which buildReverseNetworkFile uses as its check.
std::string reverseNetworkPath(std::uint16_t kind, std::uint16_t parcel) {
    const char* ext = kind == kKindBaseNetwork     ? "r2p"
                      : kind == kKindMiddleNetwork ? "r3a"
                      : kind == kKindTopNetwork    ? "r3b"
                                                   : nullptr;
    if (!ext) throw std::invalid_argument("not a network kind");
    if (parcel > 0x3FFF) throw std::invalid_argument("parcel above 0x3FFF");
    char buf[48];
    std::snprintf(buf, sizeof buf, "REV/%08x/%08x.%s", routeFullKind(kind), static_cast<unsigned>(parcel) << 16, ext);
    return buf;
}

Bytes buildReverseNetworkFile(const ReverseNetwork& network) {
    reverseNetworkPath(network.kind, network.parcel);  // checks the kind and the parcel
    std::size_t connections = 0;
    for (const ReverseLink& l : network.links) connections += l.connections.size();
    const std::size_t linkTable = kHeaderWords;
    // A link entry has five words, so two links put the connections 10 words behind the start of
    // the link table.
    const std::size_t connectionTable = linkTable + 5 * network.links.size();
    RouteHeader h;
    h.kind = network.kind;
    h.meshKey = network.parcel;
    h.linkTable = word16(linkTable, "link table offset");
    h.linkCount = word16(network.links.size(), "link count");
    h.connectionTable = word16(connectionTable, "connection table offset");
    h.connectionCount = word16(connections, "connection count");
    ByteWriter w(buildRouteHeader(h));
    std::size_t next = 0;
    for (const ReverseLink& l : network.links) {
        if (l.baseCode > 0x3FFF) throw std::invalid_argument("base code beyond 14 bits");
        // A link without connections gets 0xFFFF in place of an index. For the others it is the
        // index of their first connection, counted over the whole table.
        const std::uint16_t first = l.connections.empty() ? 0xFFFF : word16(next, "connection index");
        w.u16le(l.otherMesh).u16le(first).u16le(0).u16le(l.baseCode).u16le(0);
        next += l.connections.size();
    }
    // Has to go through the links in the same order as the loop above, since the indexes written
    // there assume it.
    for (const ReverseLink& l : network.links)
        for (std::size_t i = 0; i < l.connections.size(); ++i) {
            const ReverseConnection& c = l.connections[i];
            if (c.code > 0x3FFF || c.next > 0x3FFF) throw std::invalid_argument("code or link beyond 14 bits");
            // The target takes the low 14 bits. 0x4000 marks the last connection of a link, which
            // ends its list as no count is stored, and 0x8000 a target in the other block.
            std::uint16_t second = c.next;
            if (i + 1 == l.connections.size()) second |= 0x4000;
            if (c.otherMesh) second |= 0x8000;
            w.u16le(c.code).u16le(second);
        }
    return w.take();
}

// Turns the connections around. The blocks list for each link the links it is entered from; the
// result lists for each link of block index the links it leads to, in its own block or in one
// other block. Throws if the index is out of range or a link leads into two other blocks.
ReverseNetwork reverseNetworkOf(const std::vector<NetworkBlock>& blocks, std::size_t index) {
    if (index >= blocks.size()) throw std::invalid_argument("no such network block");
    const NetworkBlock& own = blocks[index];
    const std::uint16_t ownWord = networkMeshWord(own.kind, own.parcel);
    ReverseNetwork out;
    out.kind = own.kind;
    out.parcel = own.parcel;
    out.links.resize(own.links.size());
    // The cost is capped at 0x3FF0, which keeps it inside the 14 bits that buildReverseNetworkFile
    // accepts.
    for (std::size_t i = 0; i < own.links.size(); ++i)
        out.links[i].baseCode = static_cast<std::uint16_t>(std::min<unsigned>(own.links[i].cost, 0x3FF0));
    // Link `into` of block b is entered from link `from` of its own or its adjacent block with
    // `turn`: the transition from -> into, listed under `from` when that lies in our block.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const NetworkBlock& block = blocks[b];
        if (block.kind != own.kind) continue;  // the links of its own level only
        const std::uint16_t blockWord = networkMeshWord(block.kind, block.parcel);
        for (std::size_t into = 0; into < block.links.size(); ++into) {
            const RouteLink& l = block.links[into];
            for (const RouteConnection& c : l.connections) {
                const std::uint16_t fromWord = c.cross ? l.adjacentMesh : blockWord;
                // Skips entries from a link of some other block, and targets beyond our link
                // table, which would index outside out.links.
                if (fromWord != ownWord || c.target >= own.links.size()) continue;
                const std::uint16_t turn =
                    c.costWord ? static_cast<std::uint16_t>(*c.costWord - l.cost) : c.turnCode;
                ReverseLink& from = out.links[c.target];
                ReverseConnection rc;
                // The mask also undoes such a wrap: with base code 100 and turn 65526 the sum is
                // 65626, and its low 14 bits are 90.
                rc.code = static_cast<std::uint16_t>((from.baseCode + turn) & 0x3FFF);
                rc.next = static_cast<std::uint16_t>(into);
                rc.otherMesh = b != index;
                if (rc.otherMesh) {
                    // A link entry has room for a single other mesh word, so its connections to
                    // other blocks must all lead into the same one.
                    if (from.otherMesh != kNoMeshWord && from.otherMesh != blockWord)
                        throw std::invalid_argument("a link leading into two other blocks");
                    from.otherMesh = blockWord;
                }
                from.connections.push_back(rc);
            }
        }
    }
    return out;
}

}  // namespace datakit
