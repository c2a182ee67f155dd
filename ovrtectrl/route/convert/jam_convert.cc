// The congestion conversion of the converter's file mode, and the ICNV group descriptors of a
// mesh that both file-mode conversions map VICS links through.
#include "convert/jam_convert.h"

#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <new>
#include <optional>

#include "convert/icnv_table.h"
#include "convert/process_services.h"
#include "result/shape_writer.h"

namespace rte {

namespace {

// Little-endian, as in the ICNV segment and the directories of the input; the words inside a VICS
// block are read with be16 instead.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
// The test of `at` comes first so that the subtraction cannot wrap, and `n` is compared with the
// bytes left instead of being added to `at`, which could overflow.
bool Holds(std::span<const std::uint8_t> s, std::size_t at, std::size_t n) { return at <= s.size() && s.size() - at >= n; }

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Reads the groups of the sub-table at byte `at` of `table` into the parts of their ranges;
// true when it holds at least one group.
bool ReadGroups(std::span<const std::uint8_t> table, std::size_t at, std::array<IcnvGroupPart, kIcnvGroupRanges>* parts) {
    // A sub-table starts with a u16 not read here and the u16 group count; 6-byte group entries
    // follow, then a 4-byte tail that gives the place and number of the link records shared by all
    // the groups. With 3 groups the tail lies at 4 + 18 = byte 22.
    if (!Holds(table, at, 4)) return false;
    const std::span<const std::uint8_t> sub = table.subspan(at);
    const std::size_t groups = U16(sub.data() + 2);
    const std::size_t tail = 4 + 6 * groups;
    if (groups == 0 || !Holds(sub, tail, 4)) return false;
    // Offsets in a sub-table count 2-byte units from its start, so they are doubled here and for
    // the index below, and are later used against `sub`, not against the whole table.
    const std::size_t records = 2 * std::size_t{U16(sub.data() + tail)};
    const std::uint16_t recordCount = U16(sub.data() + tail + 2);
    bool any = false;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint8_t* e = sub.data() + 4 + 6 * g;
        const std::uint16_t first = U16(e + 2);
        const std::size_t range = first / 2000;
        // A group is filed under first / 2000, so one starting at 4,001 goes to range 2. The first
        // group of a range wins; later ones and ranges beyond the array are passed over without
        // failing the sub-table.
        if (range >= kIcnvGroupRanges || (*parts)[range].present) continue;
        IcnvGroupPart& part = (*parts)[range];
        part.present = true;
        part.first = first;
        part.count = U16(e + 4);
        // The span and the record pointers taken from it refer to the caller's table, which must
        // stay mapped as long as the groups are used.
        part.sub = sub;
        part.index = 2 * std::size_t{U16(e)};
        part.records = records;
        part.recordCount = recordCount;
        any = true;
    }
    return any;
}

// The part of the VICS link's range, or null.
const IcnvGroupPart* PartOf(const std::array<IcnvGroupPart, kIcnvGroupRanges>& parts, std::uint32_t vicsNumber) {
    // VICS links are numbered road class * 2000 + link, so link 15 of class 2 is 4,015 and is
    // looked up in range 2.
    const std::size_t range = vicsNumber / 2000;
    if (range >= kIcnvGroupRanges || !parts[range].present) return nullptr;
    return &parts[range];
}

// One ICNV route link record.
struct IcnvRecord {
    // `link` also carries the end mark of a link's record list in bit 15. `offset` is where the
    // part begins on the route link, and `second` is 0xFFFF unless the record gives the part's
    // length itself.
    std::uint16_t mesh, link, length, offset, second;
};
IcnvRecord RecordAt(const IcnvLinkRecords& r, std::size_t i) {
    const std::uint8_t* p = r.first + kIcnvRecordBytes * i;
    return {U16(p), U16(p + 2), U16(p + 4), U16(p + 6), U16(p + 8)};
}

// The part of a VICS link that a route link record covers: its length and its start along the
// VICS link, from the running position.
struct PartSpan {
    std::uint32_t start, length;
};
// Must be called once for each record of a VICS link, in order, with `running` starting at 0,
// because a part with offset 0 starts where the parts before it end. Two records with offset 0, no
// `second` and lengths 40 and 60 give the parts 0..40 and 40..100. A record with another offset is
// placed at the start of the VICS link.
PartSpan NextPart(const IcnvRecord& r, std::uint32_t* running) {
    const std::uint32_t length = (r.offset == 0 && r.second == 0xFFFF) ? r.length : r.second;
    const std::uint32_t start = r.offset == 0 ? *running : 0;
    *running += length;
    return {start, length};
}

// Speeds by road class (row) and degree of congestion (column). Only their ratios matter, since
// they weight the shares of a time. Columns 0 and 1 are equal in each row, so moving length
// between these two degrees changes no share.
constexpr std::uint32_t kSpeeds[4][4] = {{70, 70, 50, 20}, {50, 50, 30, 10}, {40, 40, 15, 5}, {40, 40, 15, 5}};
// Length units chosen by bits 12..13 of a position word.
constexpr std::uint32_t kUnits[4] = {1, 10, 20, 50};

// A decoded position within a link: length kJamNoLength when the word gives none.
struct JamPos {
    std::uint8_t kind = 0;
    std::uint16_t start = 0;
    std::uint16_t length = kJamNoLength;
};

// Bits 14..15 hold the kind, 12..13 the unit, 6..11 the head and 0..5 the tail. The word 0x5083
// has kind 1, unit 10, head 2 and tail 3: start 20, length 10.
JamPos DecodePosition(std::uint16_t w, std::uint32_t linkLength) {
    JamPos p;
    p.kind = static_cast<std::uint8_t>(w >> 14);
    const std::uint32_t unit = kUnits[(w >> 12) & 3];
    const std::uint32_t hv = (w >> 6) & 63, tv = w & 63;
    // These values stand for no usable position; the result keeps its kind but has length
    // kJamNoLength, which later keeps a stretch's time from being split.
    if (p.kind == 0 || hv >= 62 || tv == 63) return p;
    const std::uint32_t head = hv * unit;
    std::uint32_t tail = tv * unit;
    // Tail 62 means up to the end of the link, so it depends on the link length. With an unknown
    // length (0) only a head of 0 passes, giving length 0.
    if (tv == 62) {
        if (head > linkLength) return p;
        tail = linkLength;
    }
    if (tail < head) return p;
    p.start = static_cast<std::uint16_t>(head);
    p.length = static_cast<std::uint16_t>(tail - head);
    return p;
}

// A link of the current stretch.
struct JamWork {
    std::uint8_t roadClass = 0, degree = 0;
    bool carried = false;
    std::uint16_t link = 0;
    std::uint16_t length = 0;  // VICS link length, 10 m units (0 unknown)
    std::vector<JamPos> positions;
    bool hasShare = false;
    std::uint16_t share = 0;
};

// A link without any positions gives false here: it counts as wholly covered, not as undecodable.
bool AnyWithoutPosition(const JamWork& w) {
    return std::any_of(w.positions.begin(), w.positions.end(), [](const JamPos& p) { return p.length == kJamNoLength; });
}

// Gathers links until their stretch closes, then shares out the travel time and appends the
// results to `out`. One decoder serves all blocks of a mesh, so that a link found in several
// blocks is emitted only once. It keeps a reference to the groups and a pointer to the output,
// which must both outlive it.
class Decoder {
public:
    Decoder(const IcnvMeshGroups& groups, std::vector<JamDecoded>* out) : groups_(groups), out_(out) {}

    // Adds a link to the stretch; false when the stretch is too long.
    bool Add(JamWork w) {
        if (work_.size() >= kJamStretchMax) return false;
        work_.push_back(std::move(w));
        return true;
    }
    // The length comes from the 2-layer groups even when the result is later converted for the
    // other layer; 0 tells the callers that it is unknown.
    std::uint16_t LengthOf(std::uint32_t roadClass, std::uint32_t link) const {
        const std::uint32_t n = roadClass * 2000 + link;
        const IcnvGroupPart* part = PartOf(groups_.layer2, n);
        IcnvLinkRecords r;
        if (!part || icnv_group_link(*part, n, &r) != 0) return 0;
        return r.length;
    }
    // Closes the stretch with the travel time of its last link (if any) and emits its links;
    // false when the mesh gives too many entries.
    bool Close(std::optional<std::uint32_t> time) {
        // Without a time the links are still emitted, but without the share flag.
        if (time && !work_.empty()) {
            if (work_.size() == 1) {
                work_[0].hasShare = true;
                work_[0].share = static_cast<std::uint16_t>(*time);
            } else {
                // One segment set per link, holding its length by degree, so that slow and long
                // links receive more of the time.
                std::vector<JamSegment> segs(work_.size(), JamSegment{});
                bool none = false;
                for (std::size_t i = 0; i < work_.size(); ++i) {
                    const JamWork& w = work_[i];
                    // One link of unknown length or with an undecodable position makes the whole
                    // stretch impossible to weigh. All its links then keep share 0, still flagged
                    // as having a share.
                    if (w.length == 0 || AnyWithoutPosition(w)) {
                        none = true;
                        break;
                    }
                    if (w.positions.empty()) {
                        segs[i][w.degree] = w.length;
                        continue;
                    }
                    std::uint32_t sum = 0;
                    for (const JamPos& p : w.positions) sum += p.length;
                    // Up to 2 units of excess are accepted: for a link of length 100 a sum of 102
                    // passes and 103 gives up the split.
                    if (sum > std::uint32_t{w.length} + 2u) {
                        none = true;
                        break;
                    }
                    segs[i][w.degree] += sum;
                    // What the positions leave uncovered counts as degree 0. A link of length 100
                    // with degree 3 and positions of 30 and 20 gets 50 at degree 3 and 50 at
                    // degree 0. The maximum keeps the difference from wrapping when the sum
                    // exceeds the length within the tolerance.
                    segs[i][0] += std::max<std::uint32_t>(w.length, sum) - sum;
                }
                std::vector<std::uint16_t> shares(work_.size(), 0);
                // The class of the last link, the one that carries the time, selects the speeds
                // for the whole stretch.
                if (!none) jam_time_split(*time, work_.back().roadClass, segs, shares);
                for (std::size_t i = 0; i < work_.size(); ++i) {
                    work_[i].hasShare = true;
                    work_[i].share = shares[i];
                }
            }
        }
        for (const JamWork& w : work_)
            if (!Emit(w)) return false;
        // Emptied only after each link was emitted; the next Add then starts a new stretch.
        work_.clear();
        return true;
    }

private:
    bool Push(const JamDecoded& d) {
        if (out_->size() >= kJamDecodedMax) return false;
        out_->push_back(d);
        return true;
    }
    bool Emit(const JamWork& w) {
        // Class and 12-bit link number together index the 4 << 12 bits of `emitted_`, so the class
        // must stay below 4 and the link below 4,096, as DecodeBlock ensures.
        const std::size_t key = std::size_t{w.roadClass} << 12 | w.link;
        // A repeated link is dropped, not treated as an error: the first occurrence in the mesh
        // wins.
        if (emitted_[key]) return true;
        emitted_[key] = true;
        JamDecoded d;
        d.roadClass = w.roadClass;
        d.degree = w.degree;
        d.link = w.link;
        d.flags = static_cast<std::uint8_t>((w.hasShare ? kJamHasShare : 0) | (w.carried ? kJamCarried : 0));
        // No positions means that the whole link has the given degree, so it becomes one entry
        // that takes the full share.
        if (w.positions.empty()) {
            d.kind = 1;
            d.start = 0;
            d.length = kJamNoLength;
            d.share = w.share;
            return Push(d);
        }
        std::vector<JamPos> pos = w.positions;
        // Undecodable positions have start 0 and so come to the front; positions with equal starts
        // keep their order in the data.
        std::stable_sort(pos.begin(), pos.end(), [](const JamPos& a, const JamPos& b) { return a.start < b.start; });
        // With an undecodable position the end of the covered length is unknown, so no uncongested
        // rest is made up.
        const bool valid = !AnyWithoutPosition(w);
        std::uint32_t end = 0;
        if (valid)
            for (const JamPos& p : pos) end = std::max<std::uint32_t>(end, std::uint32_t{p.start} + p.length);
        // The rest of the link after its positions, uncongested.
        const bool rest = valid && end < w.length;
        std::vector<JamSegment> segs;
        for (const JamPos& p : pos) {
            JamSegment s{};
            s[w.degree] = p.length;
            segs.push_back(s);
        }
        // The rest goes in last, so that its share is shares.back() and the shares before it match
        // `pos` index by index.
        if (rest) segs.push_back(JamSegment{w.length - end, 0, 0, 0});
        std::vector<std::uint16_t> shares(segs.size(), 0);
        // Second level of the split: the link's share of the stretch is divided among its
        // positions and the rest.
        if (w.hasShare) jam_time_split(w.share, w.roadClass, segs, shares);
        for (std::size_t i = 0; i < pos.size(); ++i) {
            d.kind = pos[i].kind;
            d.start = pos[i].start;
            d.length = pos[i].length;
            d.share = shares[i];
            if (!Push(d)) return false;
        }
        if (rest) {
            d.kind = 1;
            d.degree = 0;
            d.start = static_cast<std::uint16_t>(end);
            d.length = static_cast<std::uint16_t>(w.length - end);
            d.share = shares.back();
            if (!Push(d)) return false;
        }
        return true;
    }

    const IcnvMeshGroups& groups_;
    std::vector<JamDecoded>* out_;
    std::vector<JamWork> work_;
    std::bitset<4 << 12> emitted_;
};

// Decodes one block; false for damaged data or too many entries.
bool DecodeBlock(std::span<const std::uint8_t> b, Decoder* dec) {
    if (!Holds(b, 0, 4)) return false;
    // Words in a block are big-endian. After the 4-byte head come the runs, each a link count byte
    // and a word with the road class in bits 12..13 and the first link number in bits 0..11; the
    // links of a run are numbered consecutively.
    const std::size_t runs = be16(b.data() + 2);
    if (runs == 0) return false;
    std::size_t at = 4;
    for (std::size_t r = 0; r < runs; ++r) {
        if (!Holds(b, at, 3)) return false;
        const std::uint32_t links = b[at];
        const std::uint16_t packed = be16(b.data() + at + 1);
        at += 3;
        if (links == 0) return false;
        const std::uint8_t roadClass = static_cast<std::uint8_t>((packed >> 12) & 3);
        const std::uint32_t first = packed & 0xFFF;
        // The last number of the run must still fit in 12 bits: first 0xFFE with 2 links passes,
        // with 3 links it is damage.
        if (first + links - 1 > 0xFFF) return false;
        for (std::uint32_t i = 0; i < links; ++i) {
            if (!Holds(b, at, 1)) return false;
            // Bit 0: the stretch goes on with the next link; bit 1: carried; bit 2: a time byte
            // follows; bits 3..4: degree; bits 5..7: number of position words. So 0x5C is the last
            // link of a stretch, with a time, degree 3 and two positions.
            const std::uint8_t flags = b[at++];
            // A time belongs to the last link of a stretch, so it cannot come with the bit that
            // continues the stretch.
            if ((flags & 1) && (flags & 4)) return false;
            std::optional<std::uint32_t> time;
            if (flags & 4) {
                if (!Holds(b, at, 1)) return false;
                const std::uint8_t t = b[at++];
                // Values below 128 are taken as they are; with the top bit set the low 7 bits
                // count sixes, so 138 gives 10 * 6 = 60.
                time = t < 128 ? t : (t & 127u) * 6;
            }
            JamWork w;
            w.roadClass = roadClass;
            w.link = static_cast<std::uint16_t>(first + i);
            w.degree = static_cast<std::uint8_t>((flags >> 3) & 3);
            w.carried = flags & 2;
            // Must be set before the positions are decoded, because a tail at the end of the link
            // is resolved with it.
            w.length = dec->LengthOf(roadClass, w.link);
            const std::size_t words = flags >> 5;
            if (!Holds(b, at, 2 * words)) return false;
            for (std::size_t k = 0; k < words; ++k, at += 2) w.positions.push_back(DecodePosition(be16(b.data() + at), w.length));
            if (!dec->Add(std::move(w))) return false;
            // The stretch is closed per link, not per run, so it may reach over several runs of
            // the block.
            if (!(flags & 1) && !dec->Close(time)) return false;
        }
    }
    // A stretch still open at the end of its block ends there, without a travel time.
    return dec->Close(std::nullopt);
}

void SerialiseRecord(const JamRecord& r, std::uint8_t* p) {
    // Clears the whole record first, so that bytes not covered by a field are written as 0.
    std::fill(p, p + kJamRecordBytes, std::uint8_t{0});
    Put16(p, r.mesh);
    Put16(p + 2, r.link);
    Put16(p + 4, r.length);
    Put16(p + 6, r.marks);
    Put16(p + 8, r.part);
    Put16(p + 10, r.offset);
    Put16(p + 12, r.start);
    // The value -1, for no stretch, is stored as 0xFFFF.
    Put16(p + 14, static_cast<std::uint16_t>(r.stretch));
}

// Writes a block at `*position` and advances it.
bool jam_write_block(plat::File& f, const std::vector<JamRecord>& records, std::uint32_t* position) {
    std::vector<std::uint8_t> bytes(4 + kJamRecordBytes * records.size());
    Put32(bytes.data(), static_cast<std::uint32_t>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) SerialiseRecord(records[i], bytes.data() + 4 + kJamRecordBytes * i);
    // The block is a u32 record count and the records, placed at a 16-byte position. Afterwards
    // the position moves on by size / 16 + 1: a block of 52 bytes takes 4 units, and one of
    // exactly 64 takes 5, leaving a unit unused. It is advanced only after a successful write.
    if (!converted_seek(f, *position) || write_items(bytes.data(), 1, bytes.size(), f) != 0) return false;
    *position += static_cast<std::uint32_t>(bytes.size() / 16 + 1);
    return true;
}

}  // namespace

std::int32_t icnv_mesh_links(std::uint32_t meshIndex, std::span<const std::uint8_t> table, IcnvMeshGroups* groups,
                             bool* found2, bool* found3) {
    *groups = IcnvMeshGroups{};
    *found2 = *found3 = false;
    // With the whole header known to be present, the two position reads below need no bounds
    // checks of their own.
    if (meshIndex >= kMeshListEntries || table.size() < kIcnvHeaderBytes) return -1;
    const std::uint32_t pos3 = U32(table.data() + kIcnvMeshEntries + kIcnvMeshEntryBytes * meshIndex);
    const std::uint32_t pos2 = U32(table.data() + kIcnv2LayerPositions + 4 * std::size_t{meshIndex});
    if (pos2 != kNoPosition) {
        const std::size_t block = std::size_t{pos2} * 16;
        // A 2-layer position leads to the start of the block, whose u16 at byte 18 gives the
        // sub-table's offset in 16-byte units. A 3-layer position leads straight to the sub-table.
        if (Holds(table, block + 18, 2))
            *found2 = ReadGroups(table, block + std::size_t{U16(table.data() + block + 18)} * 16, &groups->layer2);
    }
    if (pos3 != kNoPosition) *found3 = ReadGroups(table, std::size_t{pos3} * 16, &groups->layer3);
    // One layer is enough for success; callers must look at the two flags before using a layer.
    return *found2 || *found3 ? 0 : -1;
}

std::int32_t icnv_group_link(const IcnvGroupPart& part, std::uint32_t n, IcnvLinkRecords* out) {
    *out = IcnvLinkRecords{};
    // `n < part.first` is tested first, so the unsigned difference that follows cannot wrap.
    if (!part.present || n < part.first || n - part.first >= part.count) return -1;
    // An index entry of 4 bytes per VICS link holds the number of its first record and the link's
    // length.
    const std::size_t at = part.index + 4 * std::size_t{n - part.first};
    if (!Holds(part.sub, at, 4)) return -1;
    const std::uint16_t firstRecord = U16(part.sub.data() + at);
    // The VICS link is within the group but has no route links.
    if (firstRecord == 0xFFFF) return -1;
    // The list has no stored count: it runs up to the first record with bit 15 set in its link
    // word. From record 7 with the mark on record 9 the count is 3. A list that reaches the end of
    // the records without a mark is rejected.
    for (std::size_t r = firstRecord; r < part.recordCount; ++r) {
        const std::size_t rec = part.records + kIcnvRecordBytes * r;
        if (!Holds(part.sub, rec, kIcnvRecordBytes)) return -1;
        if (U16(part.sub.data() + rec + 2) & 0x8000) {
            out->length = U16(part.sub.data() + at + 2);
            out->first = part.sub.data() + part.records + kIcnvRecordBytes * firstRecord;
            out->count = static_cast<std::uint16_t>(r - firstRecord + 1);
            return 0;
        }
    }
    return -1;
}

std::uint32_t jam_mesh_key(std::uint16_t vicsMesh) {
    AbsolutePoint corner{};
    RteMesh2IndexToAbs(&corner, RteMesh2Index{static_cast<std::uint8_t>(vicsMesh >> 8), static_cast<std::uint8_t>(vicsMesh)});
    RteLayerPosition pos{};
    RteAbsToLayerPos(&pos, corner, 2);
    // The same form as the keys in mesh_list.log, row part in the upper half, so that
    // mesh_index_search can find it.
    return std::uint32_t{pos.y} << 16 | pos.x;
}

std::string jam_output_name(std::string_view input, std::string_view suffix) {
    // The last three characters are replaced, leaving the dot: "a.dat" with "rte2" gives "a.rte2".
    // An empty result tells converted_convert that the input name is too short.
    if (input.size() < 3) return {};
    std::string name(input.substr(0, input.size() - 3));
    name += suffix;
    return name;
}

void jam_time_split(std::uint32_t total, std::uint32_t kind, std::span<const JamSegment> segments,
                    std::span<std::uint16_t> shares) {
    const std::uint32_t* speed = kSpeeds[kind & 3];
    std::vector<std::uint64_t> weights(segments.size(), 0);
    std::uint64_t sum = 0;
    bool empty = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const JamSegment& s = segments[i];
        // One segment without any length makes all shares 0; the time is then not divided among
        // the others either.
        if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0) empty = true;
        // Length divided by speed, scaled by 100 to keep precision in integers. For class 0, 50 at
        // degree 3 weighs 5000 / 20 = 250 and 50 at degree 0 weighs 5000 / 70 = 71.
        for (int d = 0; d < 4; ++d) weights[i] += std::uint64_t{s[d]} * 100 / speed[d];
        sum += weights[i];
    }
    for (std::size_t i = 0; i < shares.size(); ++i) {
        std::uint64_t share = 0;
        // Rounded to the nearest unit through one extra decimal digit. A total of 60 over the
        // weights 250 and 71 gives 47 and 13. Each share is rounded by itself, so they need not
        // add up to the total: 10 over three equal weights gives 3, 3, 3.
        if (!empty && sum != 0 && i < segments.size()) share = (std::uint64_t{total} * weights[i] * 10 / sum + 5) / 10;
        shares[i] = static_cast<std::uint16_t>(std::min<std::uint64_t>(share, 0xFFFF));
    }
}

std::int32_t jamana(std::span<const std::uint8_t> meshData, const IcnvMeshGroups& groups,
                    std::vector<JamDecoded>* decoded) {
    decoded->clear();
    if (!Holds(meshData, 0, 2)) return -1;
    // The count is signed and a negative one is damage. A count of 0 succeeds with nothing
    // decoded, and jamcnv then reports that there is nothing to convert.
    const std::int16_t blocks = static_cast<std::int16_t>(U16(meshData.data()));
    if (blocks < 0) return -1;
    Decoder dec(groups, decoded);
    for (std::size_t k = 0; k < static_cast<std::size_t>(blocks); ++k) {
        // Block entries of 16 bytes start at byte 16; the first u32 of each is the block's offset
        // from the start of the mesh data.
        const std::size_t entry = 16 + 16 * k;
        if (!Holds(meshData, entry, 4)) return -1;
        const std::size_t at = U32(meshData.data() + entry);
        if (at >= meshData.size()) return -1;
        // The span runs to the end of the data, since a block's extent follows only from its own
        // counts. One damaged block rejects the whole mesh.
        if (!DecodeBlock(meshData.subspan(at), &dec)) return -1;
    }
    return 0;
}

std::int32_t jamcnv(const std::vector<JamDecoded>& decoded, const IcnvMeshGroups& groups, int layer,
                    std::vector<JamRecord>* records) {
    records->clear();
    if (decoded.empty() || (layer != 1 && layer != 2)) return -1;
    // Output layer 1 is made from the 2-layer groups and output layer 2 from the 3-layer groups.
    const auto& parts = layer == 1 ? groups.layer2 : groups.layer3;
    for (const JamDecoded& d : decoded) {
        const std::uint32_t n = std::uint32_t{d.roadClass} * 2000 + d.link;
        const IcnvGroupPart* part = PartOf(parts, n);
        IcnvLinkRecords links;
        // A VICS link without route links in this layer gives no record.
        if (!part || icnv_group_link(*part, n, &links) != 0) continue;
        if (records->size() + links.count > kJamRecordsMax) return -1;
        // Remembers where this entry's records begin, because their shares can be added only after
        // all its parts are known.
        const std::size_t base = records->size();
        std::vector<JamSegment> segs;
        std::uint32_t running = 0;
        const std::uint32_t s = d.start;
        std::uint32_t l = d.length;
        // A length up to the end is resolved with this layer's link length; a start at or beyond
        // the end leaves 0, so no part is covered.
        if (l == kJamToEnd) l = links.length > s ? links.length - s : 0;
        for (std::size_t i = 0; i < links.count; ++i) {
            const IcnvRecord r = RecordAt(links, i);
            const PartSpan p = NextPart(r, &running);
            JamRecord out;
            out.mesh = r.mesh;
            // Drops the end mark of the record list, which has no meaning in the output.
            out.link = r.link & 0x7FFF;
            out.part = static_cast<std::uint16_t>(p.length & 0x1FFF);
            // Bit 15 tells that the record gave the part's length itself.
            out.offset = static_cast<std::uint16_t>(r.offset | (r.second != 0xFFFF ? 0x8000 : 0));
            std::uint32_t degree = d.degree;
            JamSegment seg{};
            if (d.length == kJamNoLength) {
                // No stretch given: the whole part is taken.
                out.length = 0xFFFF;
                out.start = 0xFFFF;
                out.stretch = -1;
                seg[degree] = p.length;
            } else {
                // Intersects the part with the congested stretch, both measured along the VICS
                // link. With parts 0..40 and 40..100 and a stretch from 30 of length 50, the first
                // part is covered for 10 from its position 30 and the second for 40 from its
                // position 0.
                const std::uint32_t lo = std::max(p.start, s), hi = std::min(p.start + p.length, s + l);
                if (l != 0 && lo < hi) {
                    const std::uint32_t covered = hi - lo;
                    // Marks the part as touched by the stretch, in the bit just above the 13-bit
                    // part length.
                    out.part |= 0x2000;
                    out.length = static_cast<std::uint16_t>(covered);
                    out.stretch = static_cast<std::int16_t>(covered);
                    const std::uint32_t start = r.offset + (p.start < s ? s - p.start : 0);
                    // The start is counted on the route link, hence the added offset, and shares
                    // its word with the kind in bits 14..15.
                    out.start = static_cast<std::uint16_t>((start & 0x3FFF) | std::uint32_t{d.kind & 3u} << 14);
                    seg[degree] = covered;
                    seg[0] += p.length - covered;
                } else {
                    // A part outside the stretch is marked with degree 1, while its length is
                    // weighed as degree 0; both have the same speed.
                    degree = 1;
                    out.length = 0xFFFF;
                    out.start = 0xFFFF;
                    out.stretch = -1;
                    seg[0] = p.length;
                }
            }
            // Bits 0..12 are left free for the share added below, bits 13..14 hold the degree and
            // bit 15 the carried flag. Degree 3 with the flag gives 0xE000.
            out.marks = static_cast<std::uint16_t>(degree << 13 | ((d.flags & kJamCarried) ? 0x8000 : 0));
            segs.push_back(seg);
            records->push_back(out);
        }
        if (d.flags & kJamHasShare) {
            std::vector<std::uint16_t> shares(segs.size(), 0);
            // Last level of the split: the entry's share is divided among its route links by the
            // length of each degree on them.
            jam_time_split(d.share, d.roadClass, segs, shares);
            for (std::size_t i = 0; i < shares.size(); ++i) (*records)[base + i].marks |= shares[i] & 0x1FFF;
        }
    }
    if (records->empty()) return -1;
    // JamMapping::WriteLayer2 takes the mesh of the first record as the block's route mesh. Bit 14
    // of the link is ignored in the order, so records that differ only in it stay together, and
    // stability keeps the entries of one link in decoded order.
    std::stable_sort(records->begin(), records->end(), [](const JamRecord& a, const JamRecord& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return (a.link & 0x3FFF) < (b.link & 0x3FFF);
    });
    return 0;
}

bool converted_seek(plat::File& f, std::uint64_t position) {
    return f.Seek(static_cast<std::int64_t>(position * 16));
}

std::uint32_t converted_stamp(std::span<const std::uint8_t> file, std::size_t at) {
    // A file too short for a stamp counts as stamp 0, a value NewStamp never gives, so it cannot
    // match a file stamped by it.
    if (at > file.size() || file.size() - at < 4) return 0;
    return U32(file.data() + at);
}

bool converted_pair_matches(std::span<const std::uint8_t> layer1, std::span<const std::uint8_t> layer2,
                            std::size_t entryBytes, std::size_t routeMeshes) {
    return converted_stamp(layer1, kConvertedStamp1At) ==
           converted_stamp(layer2, converted_stamp2_at(entryBytes, routeMeshes));
}

bool converted_finish(plat::AtomicFile& out2, plat::AtomicFile& out3, std::uint32_t written,
                      const std::vector<std::uint32_t>& positions, const std::vector<ConvertedRouteMesh>& routes,
                      std::size_t entryBytes, std::size_t routeMeshes, std::uint32_t stamp) {
    // The heads can be written only after the blocks, when their positions are known. The layer-1
    // head is the number of blocks and one position per mesh index.
    std::vector<std::uint8_t> head2(4 + 4 * positions.size());
    Put32(head2.data(), written);
    for (std::size_t i = 0; i < positions.size(); ++i) Put32(head2.data() + 4 + 4 * i, positions[i]);
    std::vector<std::uint8_t> head3(4 + entryBytes * routeMeshes, 0);
    Put32(head3.data(), static_cast<std::uint32_t>(routes.size()));
    for (std::size_t i = 0; i < routeMeshes; ++i) {
        std::uint8_t* p = head3.data() + 4 + entryBytes * i;
        if (i >= routes.size()) {
            // Entries after the used ones are marked with mesh 0xFFFF; their other bytes stay 0.
            Put16(p, 0xFFFF);
            continue;
        }
        Put16(p, routes[i].mesh);
        Put16(p + 2, static_cast<std::uint32_t>(routes[i].positions.size()));
        // The mapping must keep each list short enough for an entry of `entryBytes`, as this loop
        // does not check it; JamMapping limits it to kJamRouteBlocks.
        for (std::size_t k = 0; k < routes[i].positions.size(); ++k) Put32(p + 4 + 4 * k, routes[i].positions[k]);
    }
    std::uint8_t stampBytes[4];
    Put32(stampBytes, stamp);
    // The chain stops at the first failed step, so the pair is committed only when both heads and
    // both stamps were written.
    return converted_seek(out2.file(), 0) && write_items(head2.data(), 1, head2.size(), out2.file()) == 0 &&
           out2.file().Seek(static_cast<std::int64_t>(kConvertedStamp1At)) &&
           write_items(stampBytes, 1, 4, out2.file()) == 0 && converted_seek(out3.file(), 0) &&
           write_items(head3.data(), 1, head3.size(), out3.file()) == 0 &&
           out3.file().Seek(static_cast<std::int64_t>(converted_stamp2_at(entryBytes, routeMeshes))) &&
           write_items(stampBytes, 1, 4, out3.file()) == 0 &&
           // Readers take the two layers together: they are replaced as a pair.
           plat::AtomicFile::CommitPair(out2, out3);
}

// The stamps lie after the heads and before the first block of each file.
static_assert(kConvertedStamp1At == 4 + 4 * kMeshListEntries);
static_assert(kConvertedStamp1At + 4 <= std::size_t{kJamLayer1FirstBlock} * 16);
static_assert(converted_stamp2_at(kJamRouteEntryBytes, kJamRouteMeshes) + 4 <= std::size_t{kJamLayer2FirstBlock} * 16);

namespace {

// A stamp for a new pair of converted files: not 0 (no stamp), and not the stamp of the layer-2
// file now in place, which a stop between the two renames leaves beside the new layer-1 file.
std::uint32_t NewStamp(const std::string& name3, const ConvertedLayout& layout) {
    std::uint32_t old = 0;
    // Without an earlier layer-2 file, or with one too short, `old` stays 0 and only the value 0
    // is avoided.
    if (plat::File f = plat::File::Open(name3, plat::FileAccess::Read)) {
        std::uint8_t b[4];
        if (f.Seek(static_cast<std::int64_t>(converted_stamp2_at(layout.routeEntryBytes, layout.routeMeshes))) &&
            f.ReadExact(b, 4))
            old = U32(b);
    }
    // A mix of the clock and the process, so that stamps of runs in a row differ.
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(::getpid()) << 32);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    // Both halves are folded into 32 bits. The loop that follows takes at most two steps: from an
    // old stamp 0xFFFFFFFF it wraps to 0 and goes on to 1.
    std::uint32_t stamp = static_cast<std::uint32_t>(x ^ (x >> 32));
    while (stamp == 0 || stamp == old) ++stamp;
    return stamp;
}

}  // namespace

std::int32_t converted_convert(const char* inputName, std::span<const std::uint8_t> icnvTable,
                               std::span<const std::uint8_t> meshList, const ConvertedLayout& layout,
                               ConvertedMapping& mapping) {
    if (!inputName || icnvTable.size() < kIcnvHeaderBytes || meshList.size() < 4) return -1;
    const std::string name2 = jam_output_name(inputName, "rte2"), name3 = jam_output_name(inputName, "rte3");
    if (name2.empty()) return -1;
    int fd = -1;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // From here on each way out must unmap the input, including the early returns inside the try
    // block.
    if (map_file(inputName, &fd, &data, &size) != 0) {
        vlog_print("%s: cannot read %s\n", layout.name, inputName);
        return -1;
    }
    const std::span<const std::uint8_t> input(data, size);
    std::int32_t result = -1;
    try {
        const std::size_t meshes = size >= 2 ? U16(data) : 0;
        // The directory is a u16 count with 8-byte entries from byte 4. Dividing the bytes left by
        // 8 checks the count without a product that could overflow.
        if (size < 4 || (size - 4) / 8 < meshes) {
            vlog_print("%s: damaged directory\n", layout.name);
            unmap_file(data, size, fd);
            return -1;
        }
        plat::AtomicFile out2 = open_for_write(name2), out3 = open_for_write(name3);
        if (!out2 || !out3) {
            unmap_file(data, size, fd);
            return -1;
        }
        std::vector<std::uint32_t> positions(kMeshListEntries, kNoPosition);
        std::vector<ConvertedRouteMesh> routes;
        // Next free positions in 16-byte units; they start behind the heads and stamps, which are
        // filled in at the end.
        std::uint32_t pos1 = layout.layer1First, pos3 = layout.layer2First;
        std::uint32_t written = 0;
        std::bitset<kMeshListEntries> seen;
        bool failed = false;
        IcnvMeshGroups groups;
        for (std::size_t m = 0; m < meshes && !failed; ++m) {
            const std::uint8_t* e = data + 4 + 8 * m;
            const std::uint16_t vicsMesh = U16(e);
            const std::uint32_t index = mesh_index_search(meshList, jam_mesh_key(vicsMesh));
            if (index == kMeshNotListed || seen[index]) continue;  // a mesh listed twice is converted once
            // Set before the mapping, so a second entry is passed over even when the first one
            // turns out to be unusable.
            seen[index] = true;
            bool has2 = false, has3 = false;
            if (icnv_mesh_links(index, icnvTable, &groups, &has2, &has3) != 0) continue;
            const std::size_t at = U32(e + 4);
            // Damaged data costs only this mesh; the conversion goes on with the next. Map must
            // succeed before either write call, as both use what it stored.
            if (at >= size || !mapping.Map(vicsMesh, input.subspan(at), groups, has2, has3)) continue;
            if (has2) {
                // Kept because WriteLayer1 advances pos1 past the block it writes.
                const std::uint32_t blockAt = pos1;
                const ConvertedMapping::Block block = mapping.WriteLayer1(out2.file(), &pos1);
                if (block != ConvertedMapping::Block::kNone) {
                    positions[index] = blockAt;
                    if (block == ConvertedMapping::Block::kFailed) failed = true;
                    ++written;
                }
            }
            // Unlike an unusable mesh, a failed write ends the loop and drops both output files.
            if (!failed && has3 && !mapping.WriteLayer2(out3.file(), &routes, &pos3)) failed = true;
        }
        if (!failed)
            failed = !converted_finish(out2, out3, written, positions, routes, layout.routeEntryBytes, layout.routeMeshes,
                                       NewStamp(name3, layout));
        if (failed) {
            vlog_print("%s: cannot write the converted files\n", layout.name);
            out2.Abandon();
            out3.Abandon();
        } else {
            // The new pair is already in place here, so -1 can also mean that it was written
            // without a usable block.
            result = written > 0 || (layout.layer2Counts && !routes.empty()) ? 0 : -1;
        }
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    unmap_file(data, size, fd);
    return result;
}

namespace {

// The congestion file's mapping: a mesh's blocks decoded once, converted for each layer.
class JamMapping final : public ConvertedMapping {
public:
    bool Map(std::uint16_t, std::span<const std::uint8_t> data, const IcnvMeshGroups& groups, bool, bool) override {
        // Only the address is kept; the caller's groups must stay unchanged until both layers of
        // the mesh are written.
        groups_ = &groups;
        return jamana(data, groups, &decoded_) == 0;
    }
    Block WriteLayer1(plat::File& f, std::uint32_t* position) override {
        // No records is not a failure: the mesh simply keeps no position in the layer-1 head.
        if (jamcnv(decoded_, *groups_, 1, &records_) != 0) return Block::kNone;
        return jam_write_block(f, records_, position) ? Block::kWritten : Block::kFailed;
    }
    bool WriteLayer2(plat::File& f, std::vector<ConvertedRouteMesh>* routes, std::uint32_t* position) override {
        if (jamcnv(decoded_, *groups_, 2, &records_) != 0) return true;
        const std::uint16_t route = records_.front().mesh;
        // 0xFFFF marks an unused route entry in the head, so it cannot be stored as a mesh number.
        if (route == 0xFFFF) return true;
        auto it = std::find_if(routes->begin(), routes->end(), [&](const ConvertedRouteMesh& r) { return r.mesh == route; });
        if (it == routes->end()) {
            // Too many route meshes fail the whole conversion, whereas a route mesh whose block
            // list is full, tested below, only loses the further blocks.
            if (routes->size() >= kJamRouteMeshes) return false;
            routes->push_back(ConvertedRouteMesh{route, {}});
            it = routes->end() - 1;
        }
        if (it->positions.size() >= kJamRouteBlocks) return true;
        // Must come before the write, which advances the position to the next free one.
        it->positions.push_back(*position);
        return jam_write_block(f, records_, position);
    }

private:
    const IcnvMeshGroups* groups_ = nullptr;
    std::vector<JamDecoded> decoded_;
    std::vector<JamRecord> records_;
};

}  // namespace

std::int32_t cnv_jam(const char* inputName, std::span<const std::uint8_t> icnvTable,
                     std::span<const std::uint8_t> meshList) {
    // With the final `false`, only layer-1 blocks count towards success; layer-2 blocks alone give
    // -1.
    static constexpr ConvertedLayout kLayout{"cnv_jam", kJamLayer1FirstBlock, kJamLayer2FirstBlock,
                                             kJamRouteEntryBytes, kJamRouteMeshes, false};
    JamMapping mapping;
    return converted_convert(inputName, icnvTable, meshList, kLayout, mapping);
}

}  // namespace rte
