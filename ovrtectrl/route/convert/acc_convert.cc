// The regulation conversion of the converter's file mode.
#include "convert/acc_convert.h"

#include <algorithm>
#include <new>

#include "convert/icnv_table.h"
#include "convert/process_services.h"

namespace rte {

namespace {

// Little-endian and assembled byte by byte, so p needs no alignment. Packed link numbers are the
// other way round, high bits first, and are put together by hand in the parsers.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
// Tests at before subtracting, so s.size() - at cannot wrap, and a huge offset read from the file
// cannot overflow as at + n could.
bool Holds(std::span<const std::uint8_t> s, std::size_t at, std::size_t n) { return at <= s.size() && s.size() - at >= n; }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

constexpr std::uint32_t kUnits[4] = {1, 10, 20, 50};

// A distance byte (unit << 6 | value): 62 "to the end" (for the first two), 63 none.
std::uint16_t Distance(std::uint8_t b, bool toEnd) {
    // Example: 0x8C is unit 2 and value 12, so 12 * 20 = 240. The largest result is 62 * 50 =
    // 3100, which fits 16 bits.
    const std::uint32_t v = b & 63;
    if (v == 63) return kAccNone;
    // Without toEnd, 62 is an ordinary value and is scaled like the others.
    if (toEnd && v == 62) return kAccToEnd;
    return static_cast<std::uint16_t>(v * kUnits[b >> 6]);
}

// The six input bytes of a time condition as the output's twelve; false when a value is out of
// range.
bool TimeCondition(const std::uint8_t* t, std::array<std::uint8_t, 12>* out) {
    // Month 0 passes as well as 1 to 12. On false the output may already be partly filled, so the
    // caller has to drop the whole record.
    const unsigned fromMonth = t[1] >> 4, toMonth = t[1] & 15;
    if (fromMonth > 12 || toMonth > 12) return false;
    std::uint8_t* o = out->data();
    o[0] = (t[0] & 0x80) ? 1 : 0;
    const std::uint16_t moments[2] = {be16(t + 2), be16(t + 4)};
    const unsigned months[2] = {fromMonth, toMonth};
    for (int k = 0; k < 2; ++k) {
        // Five bits of day, five of hour, six of minute: 0x6D9E gives day 13, 22:30.
        const unsigned day = moments[k] >> 11, hour = (moments[k] >> 6) & 31, minute = moments[k] & 63;
        // Hour 31 and minute 63, the all-ones values of their fields, are let through and copied
        // unchanged. The day is not checked.
        if ((hour > 23 && hour != 31) || (minute > 59 && minute != 63)) return false;
        // Byte 0 holds the flag, bytes 1 to 4 month, day, hour and minute of the first moment,
        // bytes 5 to 8 those of the second.
        o[1 + 4 * k] = static_cast<std::uint8_t>(months[k]);
        o[2 + 4 * k] = static_cast<std::uint8_t>(day);
        o[3 + 4 * k] = static_cast<std::uint8_t>(hour);
        o[4 + 4 * k] = static_cast<std::uint8_t>(minute);
    }
    o[9] = o[10] = o[11] = 0;
    return true;
}

// Reads bytes off the front of a record.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> s) : s_(s) {}
    bool Take(std::size_t n, const std::uint8_t** p) {
        // A failed Take moves neither the position nor the caller's pointer. The pointers handed
        // out point into the record's own bytes and live only as long as they do.
        if (!Holds(s_, at_, n)) return false;
        *p = s_.data() + at_;
        at_ += n;
        return true;
    }
    std::span<const std::uint8_t> Rest() const { return s_.subspan(at_); }

private:
    std::span<const std::uint8_t> s_;
    std::size_t at_ = 0;
};

// Adds count consecutive links or none at all, as both limits are tested before the first push.
// Link 0xFFE with count 2 ends at 0xFFF and passes; count 3 is refused. Callers rule out count 0
// beforehand, since link + count - 1 would wrap for link 0.
bool AddRun(AccWork* w, std::uint8_t roadClass, std::uint32_t link, std::uint32_t count) {
    if (link + count - 1 > 0xFFF || w->middle.size() + count > kAccLinksMax) return false;
    for (std::uint32_t i = 0; i < count; ++i) w->middle.push_back(AccLink{roadClass, static_cast<std::uint16_t>(link + i)});
    return true;
}

// A record of this kind has no length field: its end is known only by reading through every part
// its flags announce. Parts that are not kept must therefore still be taken, in this order, or the
// next record would start at the wrong byte.
std::int32_t ParseKind0(Cursor* c, std::uint16_t vicsMesh, AccWork* w) {
    const std::uint8_t* p;
    if (!c->Take(3, &p)) return -1;
    const std::uint8_t flags = p[0];
    w->typeByte = p[1];
    w->flags = flags & 3;
    const std::size_t groups = p[2] & 63;
    if (groups == 0) return -1;
    for (std::size_t g = 0; g < groups; ++g) {
        if (!c->Take(2, &p)) return -1;
        const std::uint8_t b0 = p[0];
        const std::uint8_t roadClass = (b0 >> 4) & 3;
        // Bytes 0x21 0x34 give road class 2 and link 0x134, which is 308.
        const std::uint32_t link = std::uint32_t{b0 & 15u} << 8 | p[1];
        std::uint32_t count = 1;
        // The first two groups name single links; a count byte follows only from the third group
        // on.
        if (g >= 2) {
            if (!c->Take(1, &p)) return -1;
            count = p[0];
            if (count == 0) return -1;
        }
        bool here = true;
        if (b0 & 0x80) {
            if (!c->Take(2, &p)) return -1;
            // A group that names another mesh is still read to its end and dropped afterwards, so
            // a record can come out without its first or last link.
            here = be16(p) == vicsMesh;
        }
        if (b0 & 0x40) {
            if (!c->Take(1, &p)) return -1;
            // The length is passed by value, so p can be overwritten by the same call that skips
            // the bytes.
            if (!c->Take(p[0], &p)) return -1;
        }
        if (!here) continue;
        const AccLink l{roadClass, static_cast<std::uint16_t>(link)};
        if (g == 0) {
            w->first = l;
            w->linkFlags |= kAccFirstLink;
        } else if (g == 1) {
            w->last = l;
            w->linkFlags |= kAccLastLink;
        } else if (!AddRun(w, roadClass, link, count)) {
            return -1;
        }
    }
    // The one link of a single-link record is its first and its last.
    if (groups == 1) w->linkFlags |= kAccSingleLink | ((w->linkFlags & kAccFirstLink) ? kAccSameEnds : 0);
    // Also catches a record whose two separate end groups name the same link; acctype then maps
    // that link once.
    if ((w->linkFlags & kAccFirstLink) && (w->linkFlags & kAccLastLink) && w->first == w->last)
        w->linkFlags |= kAccSameEnds;
    if (flags & 0x80) {
        if (!c->Take(3, &p)) return -1;
        w->distance1 = Distance(p[0], true);
        w->distance2 = Distance(p[1], true);
        // No "to the end" here: 62 is scaled as a plain number.
        w->distance3 = Distance(p[2], false);
        w->linkFlags |= kAccDistances;
        // The output has its own flag bits: 0x10 for a distance, 0x08 for the code, 0x04 for the
        // time. ParseKind1 sets the same ones from different input bits.
        w->flags |= 0x10;
    }
    if (flags & 0x40) {
        if (!c->Take(2, &p)) return -1;
        w->code = {p[0], p[1]};
        w->flags |= 0x08;
    }
    if (flags & 0x20) {
        if (!c->Take(6, &p) || !TimeCondition(p, &w->time)) return -1;
        w->flags |= 0x04;
    }
    // Nothing of this list is kept. Each entry takes one byte plus four or two more, so lead bytes
    // 0x80 and 0x00 make 5 + 3 = 8 bytes to pass over.
    if (flags & 0x10) {
        if (!c->Take(1, &p)) return -1;
        const std::size_t entries = p[0] & 63;
        for (std::size_t i = 0; i < entries; ++i) {
            if (!c->Take(1, &p)) return -1;
            const std::size_t more = (p[0] & 0x80) ? 4 : 2;
            if (!c->Take(more, &p)) return -1;
        }
    }
    return 0;
}

// Here the optional values have fixed places in a 22-byte head, and bits only tell whether they
// count. The link runs follow, three bytes each. No first link is ever set, and distance1 and
// distance2 keep their AccWork defaults.
std::int32_t ParseKind1(Cursor* c, AccWork* w) {
    const std::uint8_t* p;
    if (!c->Take(22, &p)) return -1;
    w->typeByte = p[0];
    const std::uint16_t bits = U16(p + 1);
    w->flags = (bits >> 8) & 3;
    const std::size_t runs = U16(p + 3);
    if (runs == 0) return -1;
    const std::uint32_t length = U32(p + 12);
    // Both the head bit and the marker bit within the length are needed; the low 15 bits are the
    // distance, so 0x80FA gives 250.
    if ((bits & 0x1000) && (length & 0x8000)) {
        w->distance3 = static_cast<std::uint16_t>(length & 0x7FFF);
        w->flags |= 0x10;
    }
    if (bits & 0x800) {
        w->code = {p[14], p[15]};
        w->flags |= 0x08;
    }
    if (bits & 0x400) {
        if (!TimeCondition(p + 16, &w->time)) return -1;
        w->flags |= 0x04;
    }
    for (std::size_t r = 0; r < runs; ++r) {
        if (!c->Take(3, &p)) return -1;
        const std::uint8_t roadClass = (p[0] >> 4) & 3;
        const std::uint32_t link = std::uint32_t{p[0] & 15u} << 8 | p[1];
        const std::uint32_t count = p[2];
        if (count == 0) return -1;
        // The high bit marks the last link, which must be a single one. If several runs carry it,
        // the latest replaces the earlier ones.
        if (p[0] & 0x80) {
            if (count != 1) return -1;
            w->last = AccLink{roadClass, static_cast<std::uint16_t>(link)};
            w->linkFlags |= kAccLastLink;
        } else if (!AddRun(w, roadClass, link, count)) {
            return -1;
        }
    }
    return 0;
}

struct IcnvRecord {
    std::uint16_t mesh, link, length, offset, second;
};

// Appends the link entries of one VICS link for the stretch [start, start + length).
bool MapLink(const AccLink& l, const IcnvMeshGroups& groups, int layer, std::uint32_t start, std::uint32_t length,
             std::vector<std::uint8_t>* entries) {
    // The lookup key: class 2, link 308 gives 4308, found in part 2.
    const std::uint32_t n = std::uint32_t{l.roadClass} * 2000 + l.link;
    // The layers are numbered differently on the two sides: output layer 1 uses the table's layer
    // 2, output layer 2 its layer 3.
    const auto& parts = layer == 1 ? groups.layer2 : groups.layer3;
    if (n / 2000 >= parts.size()) return false;
    IcnvLinkRecords links;
    // One link that cannot be looked up makes acctype refuse the whole record, not just that link.
    if (icnv_group_link(parts[n / 2000], n, &links) != 0) return false;
    std::uint32_t running = 0;
    for (std::size_t i = 0; i < links.count; ++i) {
        const std::uint8_t* q = links.first + kIcnvRecordBytes * i;
        const IcnvRecord r{U16(q), U16(q + 2), U16(q + 4), U16(q + 6), U16(q + 8)};
        // A part with offset 0 and second 0xFFFF covers its link's full length; otherwise second
        // is the part's length.
        const std::uint32_t partLength = (r.offset == 0 && r.second == 0xFFFF) ? r.length : r.second;
        const std::uint32_t partStart = r.offset == 0 ? running : 0;
        const std::uint32_t s = start == kAccToEnd ? running : start;
        const std::uint32_t len = length == kAccToEnd ? (links.length > s ? links.length - s : 0) : length;
        // Advanced only now, because partStart and s above need the sum of the parts before this
        // one.
        running += partLength;
        // Overlap of the part with the stretch. With two parts of 300 and 200, both at offset 0, a
        // total of 500 and a stretch from 100 to the end, the first part gives covered 200 at
        // offset 100, the second covered 200 at offset 0.
        const std::uint32_t lo = std::max(partStart, s), hi = std::min(partStart + partLength, s + len);
        std::uint32_t covered = 0, offset = r.offset;
        if (lo < hi) {
            covered = hi - lo;
            if (s > partStart) offset += s - partStart;
        }
        // The limit holds for the whole record, as all its links share entries. A part outside the
        // stretch gets an entry too, with covered 0.
        if (entries->size() / 8 >= kAccEntriesMax) return false;
        std::uint8_t e[8];
        Put16(e, r.mesh);
        Put16(e + 2, r.link & 0x7FFF);
        Put16(e + 4, covered);
        Put16(e + 6, offset);
        entries->insert(entries->end(), e, e + 8);
    }
    return true;
}

// Writes a layer-1 block at `*position` and advances it.
bool acccnv2(plat::File& f, const std::vector<std::vector<std::uint8_t>>& records, std::uint32_t* position) {
    // The offset table has its full size whatever the number of records, and unused slots stay 0.
    // There must be no more than kAccBlockRecords records, which Map sees to.
    std::vector<std::uint8_t> block(4 + 4 * kAccBlockRecords);
    Put32(block.data(), static_cast<std::uint32_t>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Taken before the record is appended, so it is the record's start counted from the start
        // of the block.
        Put32(block.data() + 4 + 4 * i, static_cast<std::uint32_t>(block.size()));
        block.insert(block.end(), records[i].begin(), records[i].end());
    }
    // The position counts 16-byte units and moves only after a complete write. A block of 400
    // bytes advances it by 400 / 16 + 1 = 26, so an exact multiple of 16 leaves one spare unit.
    if (!converted_seek(f, *position) || write_items(block.data(), 1, block.size(), f) != 0) return false;
    *position += static_cast<std::uint32_t>(block.size() / 16 + 1);
    return true;
}

// Writes layer-2 records under their route meshes; false on a file error or too many route
// meshes. A record beyond a route mesh's 1,600 is left out.
bool acccnv3(plat::File& f, const std::vector<std::vector<std::uint8_t>>& records, std::vector<ConvertedRouteMesh>* routes,
             std::uint32_t* position) {
    for (const std::vector<std::uint8_t>& rec : records) {
        // The mesh of the record's first entry decides where the whole record is filed. The read
        // stays inside the record because acctype never returns one without entries.
        const std::uint16_t route = U16(rec.data() + kAccRecordHead);
        if (route == 0xFFFF) continue;
        // The list belongs to the caller, so route meshes already in it are reused and count
        // towards the limit.
        auto it = std::find_if(routes->begin(), routes->end(), [&](const ConvertedRouteMesh& r) { return r.mesh == route; });
        if (it == routes->end()) {
            if (routes->size() >= kAccRouteMeshes) return false;
            routes->push_back(ConvertedRouteMesh{route, {}});
            it = routes->end() - 1;
        }
        if (it->positions.size() >= kAccRouteRecords) continue;
        if (!converted_seek(f, *position) || write_items(rec.data(), 1, rec.size(), f) != 0) return false;
        // Stored before the position advances, so it points at the start of this record.
        it->positions.push_back(*position);
        *position += static_cast<std::uint32_t>(rec.size() / 16 + 1);
    }
    return true;
}

}  // namespace

std::int32_t accana(std::uint16_t kind, std::span<const std::uint8_t>* record, std::uint16_t vicsMesh, AccWork* out) {
    *out = AccWork{};
    Cursor c(*record);
    std::int32_t rc = -1;
    try {
        rc = kind == 0 ? ParseKind0(&c, vicsMesh, out) : kind == 1 ? ParseKind1(&c, out) : -1;
    } catch (const std::bad_alloc&) {
        rc = -1;
    }
    // The caller's span moves on only after success. After a failure the start of the next record
    // is unknown, and Map gives up the item.
    if (rc == 0) *record = c.Rest();
    return rc;
}

std::int32_t acctype(const AccWork& w, const IcnvMeshGroups& groups, int layer, std::vector<std::uint8_t>* out) {
    out->clear();
    const unsigned type = w.typeByte >> 4;
    if (!(kAccTypesAccepted >> type & 1) || (layer != 1 && layer != 2)) return -1;
    const bool first = w.linkFlags & kAccFirstLink, last = w.linkFlags & kAccLastLink;
    if (!first && !last && w.middle.empty()) return -1;
    // The regulated stretch along each VICS link.
    std::uint32_t start = 0, length = kAccToEnd;
    // Without both distances the stretch stays the whole link. The same start and length are
    // applied to each link of the record.
    if (w.distance2 != kAccNone && w.distance3 != kAccNone) {
        switch (w.linkFlags & 15) {
        case 3:
            length = w.distance1;
            break;
        case 5:
            start = w.distance2;
            // A start at the end leaves nothing to cover; the entries are still made, with covered
            // 0.
            if (start == kAccToEnd) length = 0;
            break;
        case 15:
            start = w.distance2;
            // From distance2 to distance1: 100 and 250 give start 100, length 150. If distance1 is
            // not beyond distance2 the length is 0 instead of wrapping.
            if (w.distance1 != kAccToEnd) length = w.distance1 > w.distance2 ? w.distance1 - w.distance2 : 0;
            break;
        default:
            break;
        }
    }
    std::vector<std::uint8_t> entries;
    try {
        if (first && !MapLink(w.first, groups, layer, start, length, &entries)) return -1;
        for (const AccLink& l : w.middle)
            if (!MapLink(l, groups, layer, start, length, &entries)) return -1;
        // A last link equal to the first is already mapped and would otherwise be entered twice.
        if (last && !(first && w.first == w.last) && !MapLink(w.last, groups, layer, start, length, &entries)) return -1;
        if (entries.empty()) return -1;
        out->assign(kAccRecordHead, 0);
        std::uint8_t* h = out->data();
        h[0] = w.flags;
        h[1] = w.typeByte;
        Put16(h + 2, static_cast<std::uint32_t>(entries.size() / 8));
        Put16(h + 4, w.distance3);
        h[6] = w.code[0];
        h[7] = w.code[1];
        std::copy(w.time.begin(), w.time.end(), h + 8);
        out->insert(out->end(), entries.begin(), entries.end());
    } catch (const std::bad_alloc&) {
        // Leaves no half-built record behind when memory runs out.
        out->clear();
        return -1;
    }
    return 0;
}

namespace {

// The regulation file's mapping: every record of a mesh's items parsed once and typed for the
// layers the mesh has.
class AccMapping final : public ConvertedMapping {
public:
    bool Map(std::uint16_t vicsMesh, std::span<const std::uint8_t> mesh, const IcnvMeshGroups& groups, bool has2,
             bool has3) override {
        if (!Holds(mesh, 0, 2)) return false;
        const std::size_t items = U16(mesh.data());
        // One object serves mesh after mesh, so both layers have to be written before the next Map
        // clears them.
        layer1_.clear();
        layer2_.clear();
        for (std::size_t i = 0; i < items; ++i) {
            // The item table has a 16-byte stride: item 0 has its kind at byte 6 and its offset at
            // byte 16. Once one entry does not fit, no later one can.
            if (!Holds(mesh, 16 + 16 * i, 4)) break;
            const std::uint16_t kind = U16(mesh.data() + 6 + 16 * i);
            const std::size_t itemAt = U32(mesh.data() + 16 + 16 * i);
            // An unknown kind or an offset outside the mesh costs only this item.
            if (kind > 1 || !Holds(mesh, itemAt, 3)) continue;
            const std::size_t count = kind == 0 ? mesh[itemAt + 2] : mesh[itemAt];
            std::span<const std::uint8_t> cursor = mesh.subspan(itemAt + (kind == 0 ? 3 : 2));
            for (std::size_t r = 0; r < count; ++r) {
                if (accana(kind, &cursor, vicsMesh, &work_) != 0) break;  // the rest of the item is lost
                // The record is parsed once and typed per layer, since acctype leaves work_
                // unchanged. Layer-1 records beyond the block's capacity are dropped here; layer 2
                // is limited later, per route mesh, in acccnv3.
                if (has2 && layer1_.size() < kAccBlockRecords && acctype(work_, groups, 1, &record_) == 0)
                    layer1_.push_back(record_);
                if (has3 && acctype(work_, groups, 2, &record_) == 0) layer2_.push_back(record_);
            }
        }
        return true;
    }
    Block WriteLayer1(plat::File& f, std::uint32_t* position) override {
        // Nothing is written and the position stays where it is, unlike a failed write.
        if (layer1_.empty()) return Block::kNone;
        return acccnv2(f, layer1_, position) ? Block::kWritten : Block::kFailed;
    }
    bool WriteLayer2(plat::File& f, std::vector<ConvertedRouteMesh>* routes, std::uint32_t* position) override {
        return layer2_.empty() || acccnv3(f, layer2_, routes, position);
    }

private:
    AccWork work_;
    std::vector<std::uint8_t> record_;
    std::vector<std::vector<std::uint8_t>> layer1_, layer2_;
};

}  // namespace

// The stamps of the pair lie before the first block or record of each file.
static_assert(kConvertedStamp1At + 4 <= std::size_t{kAccLayer1FirstBlock} * 16);
static_assert(converted_stamp2_at(kAccRouteEntryBytes, kAccRouteMeshes) + 4 <= std::size_t{kAccLayer2FirstRecord} * 16);

// Supplies only the file layout and the mapping of regulation records; converted_convert does the
// run itself, and its answer is returned unchanged.
std::int32_t cnv_acc(const char* inputName, std::span<const std::uint8_t> icnvTable,
                     std::span<const std::uint8_t> meshList) {
    static constexpr ConvertedLayout kLayout{"cnv_acc", kAccLayer1FirstBlock, kAccLayer2FirstRecord,
                                             kAccRouteEntryBytes, kAccRouteMeshes, true};
    AccMapping mapping;
    return converted_convert(inputName, icnvTable, meshList, kLayout, mapping);
}

}  // namespace rte
