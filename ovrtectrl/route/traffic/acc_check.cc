// Time-restricted regulations and time-dependent costs in the search: the implementation.
#include "traffic/acc_check.h"

#include <ctime>
#include <vector>

#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "traffic/traffic_cache.h"
#include "travel/vics_time.h"
#include "vics/vics_links.h"

namespace rte {

namespace {

// Marks "no value" in several roles: no elapsed time, no VICS link id, no cost. Computed costs are
// capped one below it, so a real cost cannot be read as a failure.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// Indexed by the top two bits of a cost word, so the order of the entries must follow that
// encoding.
constexpr std::uint32_t kTurnCost[4] = {TURN_COST_THRU, TURN_COST_LEFT, TURN_COST_RIGHT, TURN_COST_TURN};
constexpr std::uint8_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A count word with its top bit set reads as zero entries, so such a record names no mesh or link.
std::uint16_t EntryCount(const std::uint8_t* record) {
    const std::uint16_t n = Word(record + 2);
    return (n & 0x8000) ? 0 : n;
}
const std::uint8_t* Entry(const std::uint8_t* record, std::size_t i) { return record + kAccRecordHead + kAccEntryBytes * i; }
unsigned TypeOf(const std::uint8_t* record) { return record[1] >> 4; }

// The moment of a passage (seconds since 1970), or -1 when it lies before 1970.
std::int64_t Moment(std::uint32_t elapsed) {
    // With `reverse` set the search starts at the origin and elapsed time is added; otherwise it
    // is subtracted. With time 1000 and elapsed 300 the moment is 1300 or 700. Callers test for a
    // negative result.
    const RteSearchSettings& s = RteSearchConditions();
    // This bit freezes the clock: every passage is then judged at the time of the search settings,
    // whatever has elapsed.
    const std::int64_t e = (RteSearchConditions().trafficBits & 0x8) ? 0 : elapsed;
    return s.reverse ? std::int64_t{s.time} + e : std::int64_t{s.time} - e;
}

// The packed local time of a moment, 0 when it cannot be broken down.
std::uint32_t Packed(std::int64_t moment) {
    const std::time_t t = static_cast<std::time_t>(moment);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return 0;
    // One byte each for month, day, hour and minute, so values compare in calendar order within a
    // year: 3 May 14:30 becomes 0x05030E1E. The 0 returned on failure has month 0, which
    // acc_in_time_window takes as not decidable.
    return static_cast<std::uint32_t>(tm.tm_mon + 1) << 24 | static_cast<std::uint32_t>(tm.tm_mday) << 16 |
           static_cast<std::uint32_t>(tm.tm_hour) << 8 | static_cast<std::uint32_t>(tm.tm_min);
}

// The VICS sequence of a route link; -1 when it cannot be built.
std::int32_t Sequence(std::uint16_t mesh, std::uint16_t link, std::uint32_t metres, const VicsLinkPart** list) {
    // Mesh and link are cut to 14 bits because the words in records carry other bits above them.
    // Callers that need just the ids pass a length of 0.
    RouteLinkSpan span;
    span.mesh = static_cast<std::uint16_t>(mesh & 0x3FFF);
    span.link = link & 0x3FFF;
    span.length = metres;
    return rte_to_vics_links(span, list);
}

const RteVirtualLink* FindVirtual(const RteVirtualLink* table, std::uint16_t slot, std::uint16_t link) {
    // The table ends at the first entry with mesh slot 0xFFFF or after 64 entries; a null table
    // finds nothing.
    for (std::size_t i = 0; table != nullptr && i < 64 && table[i].meshSlot != 0xFFFF; ++i)
        if (table[i].meshSlot == slot && table[i].link == link) return &table[i];
    return nullptr;
}

}  // namespace

// An unknown slot gives -1 for both values, while a slot with key 0 keeps 0 instead of being
// normalised. trv_link_cost relies on that 0 to notice a slot without a mesh of its own.
void mesh_slot_key(std::int32_t* kind, std::int32_t* key, std::uint16_t slot) {
    const MeshSlot* m = RteMeshSlotAt(slot);
    if (m == nullptr) {
        *kind = -1;
        *key = -1;
        return;
    }
    *kind = m->kind;
    *key = m->key == 0 ? 0 : static_cast<std::int32_t>(RteNormMeshKey(m->kind, m->key));
}

// Fills `list` with pointers to the fetched records, not copies, and needs room for kAccRecordsMax
// of them. It answers -1 both for a slot that holds no regulations and when no record is kept.
std::int32_t acc_collect_records(std::uint32_t* count, const std::uint8_t** list, std::uint16_t dataKind,
                                 std::int32_t cacheSlot) {
    *count = 0;
    const VicsCacheSlot* s = vics_cache_slot(cacheSlot);
    if (s == nullptr || (s->kind & 0xC000) != kCacheRegulation) return -1;
    const bool layer1 = dataKind == kKindBaseNetwork;
    // The base network is looked up with both key words joined, the upper layers with the second
    // word alone.
    const std::uint32_t mesh = layer1 ? (std::uint32_t{s->key[1]} << 16 | s->key[0]) : s->key[1];
    for (std::uint32_t i = 0; i < s->regulationCount && *count < kAccRecordsMax; ++i) {
        const std::uint8_t* r = nullptr;
        // A record that cannot be fetched is passed over, so one failure does not lose the others
        // of the slot.
        if (ifmlib_acc_fetch(layer1 ? 1 : 2, mesh, i, &r) != 0 || r == nullptr) continue;
        const unsigned type = TypeOf(r);
        if (type == 1 || type == 2 || type == 7 || type == 10) list[(*count)++] = r;
    }
    return *count > 0 ? 0 : -1;
}

void virtual_link_origin(std::uint16_t slot, std::uint16_t link, std::uint16_t* originSlot,
                         std::uint16_t* originLink) {
    if (originSlot != nullptr) *originSlot = slot;
    if (originLink != nullptr) *originLink = link;
}

// Distributes the cached regulation records to the mesh slots they name, where acc_time_check
// reads them. The meshes must be loaded before the call, and since it empties the counts and frees
// the cache slots it uses, a further call attaches just what the cache has received since.
void acc_attach_all() {
    for (std::uint16_t m = 0; m < kMeshSlots; ++m) RteMeshSlotMutable(m)->regulationCount = 0;
    std::vector<const std::uint8_t*> records(kAccRecordsMax);
    for (std::int32_t c = 0; c < static_cast<std::int32_t>(kVicsCacheSlots); ++c) {
        const VicsCacheSlot* s = vics_cache_slot(c);
        if ((s->kind & 0xC000) != kCacheRegulation || s->state != kVicsReady) continue;
        const std::uint16_t selector = s->kind & kCacheSelectorMask;
        const std::uint16_t dataKind = selector == kCacheMiddle ? kKindMiddleNetwork
                                       : selector == kCacheTop  ? kKindTopNetwork
                                                                : kKindBaseNetwork;
        std::uint32_t count = 0;
        // Has to come before the slot is freed, because it reads the slot's key and record count.
        // The result is tested after the free, so a slot without usable records is released too.
        const bool kept = acc_collect_records(&count, records.data(), dataKind, c) == 0;
        // Consumed: the records stay in the bound tables, the cache slot is free again.
        vics_cache_ctl(kVicsFree, 0, nullptr, c);
        if (!kept) continue;
        for (std::uint16_t m = 0; m < kMeshSlots; ++m) {
            MeshSlot* slot = RteMeshSlotMutable(m);
            // Only loaded meshes of the same network layer qualify; equal key bits in another
            // layer would name a different mesh.
            if (slot->state != kMeshLoaded || slot->kind == kWorkSlotKind || (slot->kind & 0x3FFF) != dataKind ||
                slot->key == 0)
                continue;
            const std::uint16_t key = slot->key & 0x3FFF;
            const void** list = RteSlotRegulationsMutable(m);
            // A record goes to every matching mesh it names, but once per mesh slot even if
            // several entries name it. Records beyond kMaxSlotRegulations are dropped.
            for (std::uint32_t r = 0; r < count && slot->regulationCount < kMaxSlotRegulations; ++r) {
                bool names = false;
                for (std::size_t e = 0; e < EntryCount(records[r]) && !names; ++e)
                    names = (Word(Entry(records[r], e)) & 0x3FFF) == key;
                if (names) list[slot->regulationCount++] = records[r];
            }
        }
    }
}

// Estimates a cost from the road kind in bits 4 to 7; kinds 1 and 2 take precedence over the
// 0x0008 bit, and kinds above 10 count as 0. trv_link_cost hands the result to the VICS walk as
// its fallback.
std::uint32_t link_cost_weight(std::uint16_t attributes, std::uint32_t value) {
    unsigned kind = (attributes >> 4) & 0xF;
    if (kind > 10) kind = 0;
    std::uint64_t weight = kind == 1 ? COST_KEISU_TOSHIKAN : kind == 2 ? COST_KEISU_TOSHINAI
                           : (attributes & 0x0008)    ? COST_KEISU_SONOTA
                                                      : COST_KEISU_IPPAN;
    // Weights are in tenths and the result is rounded to the nearest unit: weight 13 and value 3
    // give (156 + 5) / 10 = 16. The 64-bit product avoids wrapping before the cap.
    const std::uint64_t v = (weight * value * 4 + 5) / 10;
    return v > 0xFFFFFFFE ? 0xFFFFFFFE : static_cast<std::uint32_t>(v);
}

// Costs a link for the moment it is passed by walking its VICS links, then adds the turn cost from
// the top bits of the cost word. kNone means that the walk failed.
std::uint32_t trv_link_cost(std::uint16_t costWord, std::uint32_t elapsed, std::uint16_t slot, std::uint16_t link,
                            const std::uint8_t* linkRecord) {
    const std::uint32_t value = RteCostValue(costWord & 0x3FFF);
    const std::uint16_t attributes = Word(linkRecord + 4);
    // Links with this attribute bit keep their plain cost value: neither the time-dependent walk
    // nor a turn cost applies.
    if (attributes & 0x0004) return value;
    const RteSearchSettings& s = RteSearchConditions();
    std::int64_t moment = 0;
    // Without an elapsed time, or with a moment before 1970, the walk gets moment 0.
    if (elapsed != kNone) {
        moment = Moment(elapsed);
        if (moment < 0) moment = 0;
    }
    RouteLinkSpan span;
    const RteVirtualLink *seeds = nullptr, *targets = nullptr;
    RteSearchVirtualTables(&seeds, &targets);
    // The origin's candidates are the seeds of a forward search and the targets of a backward one.
    const RteVirtualLink* origin = FindVirtual(s.reverse ? seeds : targets, slot, link);
    // Looked up only when the link is no origin candidate, so a link found in both tables is
    // treated as the origin.
    const RteVirtualLink* destination = origin == nullptr ? FindVirtual(s.reverse ? targets : seeds, slot, link) : nullptr;
    // A virtual link is replaced by the real link behind its candidate. The span is then cut at
    // the candidate's VICS link: it starts there at the origin and ends before it at the
    // destination.
    if (const RteVirtualLink* v = origin != nullptr ? origin : destination; v != nullptr) {
        span.mesh = static_cast<std::uint16_t>(v->candidateParcel & 0x3FFF);
        span.link = v->candidateLink & 0x3FFF;
        span.length = 4 * RteCostValue(v->candidateLength & 0x3FFF);
        if (origin != nullptr) {
            span.flags = kSpanStartAtLink;
            span.startValue = v->vicsLink;
        } else {
            span.flags = kSpanEndBeforeLink;
            span.endValue = v->vicsLink;
        }
    } else {
        std::int32_t kind = 0, key = 0;
        mesh_slot_key(&kind, &key, slot);
        // A slot with key 0 has no mesh to look up, so the slot number in the second byte of the
        // link record supplies it.
        if (key == 0) mesh_slot_key(&kind, &key, linkRecord[1]);
        span.mesh = static_cast<std::uint16_t>(key & 0x3FFF);
        span.link = link & 0x3FFF;
        span.length = 4 * RteCostValue(Word(linkRecord + 8) & 0x3FFF);
    }
    const std::uint32_t fallback = link_cost_weight(attributes, value);
    VicsWalkResult result{};
    if (vics_link_seq_time(s.reverse ? 0 : 1, moment, span, fallback, &result) != 0) return kNone;
    // Summed in 64 bits so that a large total plus the turn cost cannot wrap round to a cheap
    // link.
    const std::uint64_t cost = std::uint64_t{result.total} + kTurnCost[costWord >> 14];
    return cost >= kNone ? kNone - 1 : static_cast<std::uint32_t>(cost);
}

// Answers -1 only when the moment is clearly outside the window; 0 means inside or not decidable.
// `c` holds the type, then month, day, hour and minute of the start and of the end. Type 1 repeats
// its hours daily within the dates, other types run through from start to end.
std::int32_t acc_in_time_window(std::uint32_t moment, const std::uint8_t* c) {
    const unsigned month = moment >> 24, day = (moment >> 16) & 0xFF, hour = (moment >> 8) & 0xFF, minute = moment & 0xFF;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return 0;
    const unsigned type = c[0];
    unsigned fm = c[1], fd = c[2], fh = c[3], fmin = c[4], tm = c[5], td = c[6], th = c[7], tmin = c[8];
    if (fh > 23 || fmin > 59 || th > 23 || tmin > 59) return 0;
    const bool datesUsable = fm >= 1 && fm <= 12 && fd >= 1 && fd <= 31 && tm >= 1 && tm <= 12 && td >= 1 && td <= 31;
    if (!datesUsable && type == 0) return 0;
    if (type == 1) {
        // A day is 24 in the hour byte, 0x1800. Comparing distances from the start modulo a day
        // handles windows over midnight: for 22:00 to 06:00 the length is 0x800, 23:30 lies 0x11E
        // after the start and is inside, 07:00 lies 0x900 after it and is outside.
        constexpr std::int64_t kDay = 0x1800;
        const std::int64_t t = hour << 8 | minute, from = fh << 8 | fmin, to = th << 8 | tmin;
        if (((t - from) % kDay + kDay) % kDay > ((to - from) % kDay + kDay) % kDay) return -1;
        if (!datesUsable) return 0;
        if (from > to) {
            // The window crosses midnight: its last day ends one day after the to-date.
            if (td >= kDaysPerMonth[tm - 1] && !(tm == 2 && td == 28 && month == 2 && day == 29)) {
                td = 1;
                tm = tm == 12 ? 1 : tm + 1;
            } else {
                ++td;
            }
        }
    }
    if (!datesUsable) return 0;
    // The packed values carry no year, so they are compared modulo twelve months. A window from 20
    // December to 10 January therefore contains 5 January but not 1 February.
    constexpr std::int64_t kYear = std::int64_t{12} << 24;
    const std::int64_t m = moment, from = std::int64_t{fm} << 24 | fd << 16 | fh << 8 | fmin,
                       to = std::int64_t{tm} << 24 | td << 16 | th << 8 | tmin;
    return ((m - from) % kYear + kYear) % kYear > ((to - from) % kYear + kYear) % kYear ? -1 : 0;
}

// Counts the VICS links a record runs through, taking equal neighbours as one, also across
// entries: sequences 5, 6 and 6, 7 give 3. On -1 the count is partial and must not be used.
std::int32_t acc_record_vics_count(const std::uint8_t* record, std::uint32_t* count) {
    *count = 0;
    std::uint32_t previous = kNone;
    bool any = false;
    for (std::size_t e = 0; e < EntryCount(record); ++e) {
        const std::uint8_t* p = Entry(record, e);
        const VicsLinkPart* list = nullptr;
        const std::int32_t n = Sequence(Word(p), Word(p + 2), 0, &list);
        if (n <= 0) return -1;
        for (std::int32_t i = 0; i < n; ++i) {
            // `any` makes the first id count even if it equals the start value of `previous`.
            if (any && list[i].id == previous) continue;
            previous = list[i].id;
            any = true;
            ++*count;
        }
    }
    return 0;
}

// Skips trailing parts without an id. Success can still leave kNone in `id`, when the sequence is
// empty or has no id at all; -1 means that the sequence could not be built.
std::int32_t last_vics_link(std::uint16_t mesh, std::uint16_t link, std::uint32_t* id) {
    *id = kNone;
    const VicsLinkPart* list = nullptr;
    const std::int32_t n = Sequence(mesh, link, 0, &list);
    if (n < 0) return -1;
    for (std::int32_t i = n - 1; i >= 0; --i) {
        if (list[i].id == kNone) continue;
        *id = list[i].id;
        break;
    }
    return 0;
}

// Answers -1 when the record forbids passing between the two links. It is considered only if it
// covers exactly two VICS links; failed lookups count as no restriction.
std::int32_t acc_pair_check(std::int32_t direction, std::uint16_t fromLink, std::uint16_t fromMesh,
                            std::uint16_t toLink, std::uint16_t toMesh, const std::uint8_t* record) {
    std::uint32_t count = 0;
    if (acc_record_vics_count(record, &count) != 0 || count != 2) return 0;
    const auto names = [](const std::uint8_t* e, std::uint16_t mesh, std::uint16_t link) {
        return (Word(e) & 0x3FFF) == (mesh & 0x3FFF) && (Word(e + 2) & 0x3FFF) == (link & 0x3FFF);
    };
    const std::size_t n = EntryCount(record);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::uint8_t *a = Entry(record, i), *b = Entry(record, i + 1);
        // Entries stand in driving order. A search from the destination meets the later link
        // first, so for it the pair is compared the other way round.
        const bool match = direction == 0 ? names(a, fromMesh, fromLink) && names(b, toMesh, toLink)
                                          : names(a, toMesh, toLink) && names(b, fromMesh, fromLink);
        if (!match) continue;
        std::uint32_t fromId = kNone, toId = kNone;
        if (last_vics_link(fromMesh, fromLink, &fromId) != 0 || last_vics_link(toMesh, toLink, &toId) != 0) return 0;
        // When both route links end in the same VICS link, the passage does not cross from one
        // VICS link to the other and stays allowed.
        if (fromId != toId) return -1;
    }
    return 0;
}

// Answers -1 when a regulation attached by acc_attach_all bars the passage at its moment,
// otherwise 0. A moment before 1970 is not restricted.
std::int32_t acc_time_check(std::uint32_t elapsed, std::uint16_t fromSlot, std::uint16_t fromLink,
                            std::uint16_t toSlot, std::uint16_t toLink) {
    // The slot first: most passages lead into meshes without regulations.
    const MeshSlot* to = RteMeshSlotAt(toSlot);
    if (to == nullptr || to->key == 0) return 0;
    if (to->state != kMeshLoaded || to->regulationCount == 0) return 0;
    const std::int64_t moment = Moment(elapsed);
    if (moment < 0) return 0;
    const std::uint32_t packed = Packed(moment);
    const std::uint16_t toMesh = to->key & 0x3FFF;
    const MeshSlot* from = RteMeshSlotAt(fromSlot);
    const void* const* list = RteSlotRegulations(toSlot);
    for (std::size_t r = 0; r < to->regulationCount && r < kMaxSlotRegulations; ++r) {
        const auto* record = static_cast<const std::uint8_t*>(list[r]);
        if (record == nullptr) continue;
        // The 0x04 bit says that a time window follows at byte 8. Records without it apply at all
        // times, and so does one whose window cannot be decided, since only -1 skips the record.
        if ((record[0] & 0x04) && acc_in_time_window(packed, record + 8) == -1) continue;
        // Type 2 restricts the passage between two links, so it also needs the mesh the passage
        // comes from; without that mesh loaded the record is ignored.
        if (TypeOf(record) == 2) {
            if (from == nullptr || from->state != kMeshLoaded || from->key == 0) continue;
            if (acc_pair_check(RteSearchConditions().reverse ? 0 : 1, fromLink, from->key & 0x3FFF, toLink, toMesh,
                               record) == -1)
                return -1;
            continue;
        }
        // The other types bar the link itself: one entry naming the entered link is enough,
        // wherever the passage comes from.
        for (std::size_t e = 0; e < EntryCount(record); ++e) {
            const std::uint8_t* p = Entry(record, e);
            if ((Word(p) & 0x3FFF) == toMesh && (Word(p + 2) & 0x3FFF) == (toLink & 0x3FFF)) return -1;
        }
    }
    return 0;
}

// Chooses one VICS link to stand for a route link, or kNone when there is no sequence.
std::uint32_t vics_link_of_route_link(std::uint16_t mesh, std::uint16_t link, std::uint16_t lengthWord) {
    const VicsLinkPart* list = nullptr;
    const std::int32_t n = Sequence(mesh, link, 4 * RteCostValue(lengthWord & 0x3FFF), &list);
    if (n <= 0) return kNone;
    // The order of the preferences decides, not the order along the link: for links 11, 12, 13 and
    // preferences 0, 13, 12 the answer is 13. Without a match the first link is taken.
    for (std::uint32_t preferred : RteSearchConditions().vicsPreference) {
        if (preferred == 0 || preferred == kNone) continue;
        for (std::int32_t i = 0; i < n; ++i)
            if (list[i].id == preferred) return preferred;
    }
    return list[0].id;
}

}  // namespace rte
