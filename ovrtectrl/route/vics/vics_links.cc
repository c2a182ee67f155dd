// The VICS links along a route link, from the RTTG and ICNV tables.
#include "vics/vics_links.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "convert/icnv_table.h"
#include "convert/process_services.h"
#include "convert/rttg_table.h"
#include "geodata/coords.h"
#include "geodata/mesh.h"
#include "platform/file.h"
#include "result/shape_writer.h"

namespace rte {

namespace {

constexpr std::uint16_t kLinkIndexId = 66;
// A directory entry counts as the link index when both its id and its flags match; an entry with
// id 66 and other flags is passed over.
constexpr std::uint16_t kLinkIndexFlags = 0x8000;
// Stands for "none" in two places: a route link's entry in the link index, and the first-record
// word of a VICS link.
constexpr std::uint16_t kNoData = 0xFFFF;
constexpr std::size_t kMeshListPathMax = 200;
constexpr std::size_t kRecordBytes = 10;

// A view of a shared segment, not an owner; null data means Attach has yet to look it up.
struct Segment {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Kept between calls. The list that rte_to_vics_links hands out points into `buffer`, so a later
// call overwrites it and may move it.
struct State {
    std::vector<VicsLinkPart> buffer;  // its size is the capacity
    Segment rttg, icnv;
    std::vector<std::uint8_t> meshList;
};
State g_state;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A u16 at byte `at` of `s`, when it lies inside.
std::optional<std::uint16_t> Word(std::span<const std::uint8_t> s, std::size_t at) {
    // Testing `at` against the size first keeps the subtraction from wrapping for a position past
    // the end.
    if (at > s.size() || s.size() - at < 2) return std::nullopt;
    return U16(s.data() + at);
}

// Looks the key up once; afterwards the stored pointer answers until vics_link_reset or
// vics_link_free clears it.
bool Attach(std::uint32_t key, Segment* seg) {
    if (seg->data) return true;
    const std::int32_t slot = shm_get(key, 0);
    const std::uint8_t* data = shm_attach(slot);
    if (!data) return false;
    seg->data = data;
    seg->size = shm_size(slot);
    return true;
}

}  // namespace

// Puts the mesh in the upper 16 bits and marks numbers below 16384 with bit 15: column 2, row 3,
// packed 5 give 0x02038005. Numbers from 16384 to 32767 get an id without that bit, and only when
// `allow` is 1: 16389 gives 0x02030005. The timing code masks the id with 0x3FFF, which drops the
// mark.
std::uint32_t vics_link_id(std::uint8_t column, std::uint8_t row, std::uint32_t packed, int allow) {
    const std::uint32_t mesh = std::uint32_t{column} << 8 | row;
    if (packed < 16384) return mesh << 16 | 0x8000 | packed;
    if (allow == 1 && packed < 32768) return mesh << 16 | (packed - 16384);
    return kNoVicsLink;
}

// Finds the mesh's record through the offset table, then its link index through the record's
// directory. A mesh with no links succeeds with only the layer set, and rte_to_vics_links turns
// that into one stretch without a VICS link; links without a directory entry for their index are a
// failure.
std::int32_t rttg_route_mesh_record(std::uint16_t mesh, RttgRecord* out) {
    *out = RttgRecord{};
    if (!Attach(IVCS_R2V_SHMKEY, &g_state.rttg)) return -1;
    const Segment& seg = g_state.rttg;
    if (seg.size < kRttgHeaderBytes || mesh >= RTEMESH_MAX) return -1;
    const std::uint16_t lo3 = U16(seg.data), hi3 = U16(seg.data + 2);
    const std::uint16_t lo2 = U16(seg.data + 4), hi2 = U16(seg.data + 6);
    std::uint16_t layer = 0;
    // Layer 2 is tested first, so it wins if the two mesh ranges overlap.
    if (mesh >= lo2 && mesh <= hi2)
        layer = 2;
    else if (mesh >= lo3 && mesh <= hi3)
        layer = 3;
    else
        return -1;
    const std::uint32_t offset = U32(seg.data + 8 + 4 * std::size_t{mesh});
    if (offset == 0 || offset >= seg.size) return -1;
    // The span runs to the end of the segment, not of the mesh's record, so later bounds checks
    // guard the segment only.
    const std::span<const std::uint8_t> record(seg.data + offset, seg.size - offset);
    const auto count = Word(record, 16);
    const auto dirPos = Word(record, 18);
    if (!count || !dirPos) return -1;
    out->layer = layer;
    if (*count == 0) return 0;
    // Positions inside the record count 16-byte units: 3 means byte 48.
    const std::size_t dir = std::size_t{*dirPos} * 16;
    const auto entries = Word(record, dir);
    if (!entries) return -1;
    for (std::size_t e = 0; e < *entries; ++e) {
        const std::size_t at = dir + 2 + 6 * e;
        const auto id = Word(record, at), flags = Word(record, at + 2), pos = Word(record, at + 4);
        if (!id || !flags || !pos) return -1;
        if (*id != kLinkIndexId || *flags != kLinkIndexFlags) continue;
        const std::size_t index = std::size_t{*pos} * 16;
        // The whole index must fit, so a link number below linkCount can be looked up without
        // running past the record.
        if (index > record.size() || (record.size() - index) / 2 < *count) return -1;
        out->record = record;
        out->linkIndex = index;
        out->linkCount = *count;
        return 0;
    }
    return -1;
}

// The mesh's place in the mesh list is also its place in the position table, so list and segment
// must belong together. Both steps count 16-byte units, the second from the block's start:
// position 3 and sub-position 4 give byte 48 + 64 = 112. An empty span means failure; otherwise it
// reaches to the segment's end.
std::span<const std::uint8_t> icnv_mesh_subtable(std::span<const std::uint8_t> meshList, std::uint32_t meshKey,
                                                 int layer) {
    if (layer != 2 && layer != 3) return {};
    if (!Attach(IVCS_V2R_SHMKEY, &g_state.icnv)) return {};
    const Segment& seg = g_state.icnv;
    if (seg.size < kIcnvHeaderBytes) return {};
    const std::uint32_t i = mesh_index_search(meshList, meshKey);
    if (i == kMeshNotListed) return {};
    const std::uint32_t pos = U32(seg.data + kIcnv2LayerPositions + 4 * std::size_t{i});
    if (pos == kNoPosition) return {};
    const std::span<const std::uint8_t> all(seg.data, seg.size);
    const std::size_t block = std::size_t{pos} * 16;
    const auto sub = Word(all, block + (layer == 3 ? 16 : 18));
    if (!sub) return {};
    const std::size_t at = block + std::size_t{*sub} * 16;
    if (at >= seg.size) return {};
    return all.subspan(at);
}

// Goes from group to index entry to records. An index entry is two words, first record and length,
// and its position counts u16 units: with indexPos 50 and first 4001, link 4004 is at byte 2 * (50
// + 2 * 3) = 112. `out` stays empty on failure.
std::int32_t vics_link_length(std::span<const std::uint8_t> sub, std::uint32_t linkNumber, VicsLinkLength* out) {
    *out = VicsLinkLength{};
    const auto groups = Word(sub, 2);
    if (!groups || *groups == 0) return -1;
    const std::size_t tail = 4 + 6 * std::size_t{*groups};
    // These words follow the group table, so reading them also proves that every group entry lies
    // inside `sub`; the loop below can then use U16 directly.
    const auto recordsPos = Word(sub, tail), records = Word(sub, tail + 2);
    if (!recordsPos || !records) return -1;
    // The group of the link's range of 2,000 numbers, else the last group.
    std::size_t g = *groups - 1;
    // Link 4100 takes the first group whose first number is in 4000 to 5999; no second group is
    // tried if its count turns out too small.
    for (std::size_t k = 0; k < *groups; ++k)
        if (U16(sub.data() + 4 + 6 * k + 2) / 2000 == linkNumber / 2000) {
            g = k;
            break;
        }
    const std::uint8_t* entry = sub.data() + 4 + 6 * g;
    const std::uint32_t indexPos = U16(entry), first = U16(entry + 2), count = U16(entry + 4);
    if (linkNumber < first || linkNumber - first >= count) return -1;
    const std::size_t at = 2 * (std::size_t{indexPos} + 2 * std::size_t{linkNumber - first});
    const auto firstRecord = Word(sub, at), length = Word(sub, at + 2);
    if (!firstRecord || !length || *firstRecord == kNoData) return -1;
    const std::size_t table = 2 * std::size_t{*recordsPos};
    // Every record up to the last one of the link lies inside the record table and the segment.
    for (std::size_t r = *firstRecord; r < *records; ++r) {
        const std::size_t rec = table + kRecordBytes * r;
        if (rec > sub.size() || sub.size() - rec < kRecordBytes) return -1;
        // Bit 15 of a record's second word marks the link's last record; a run that reaches the
        // table's end without it is refused.
        if (U16(sub.data() + rec + 2) & 0x8000) {
            out->length = *length;
            out->first = sub.data() + table + kRecordBytes * *firstRecord;
            out->count = static_cast<std::uint16_t>(r - *firstRecord + 1);
            return 0;
        }
    }
    return -1;
}

// Reads the list once and keeps it until reset or free. A failure is not remembered, so the next
// call tries the file again.
std::span<const std::uint8_t> vics_mesh_list() {
    if (!g_state.meshList.empty()) return g_state.meshList;
    const char* lib = RteGetEnv("VICSLIB");
    if (!lib) return {};
    const std::string path = icnv_join(lib, "mesh_list.log");
    if (path.empty() || path.size() > kMeshListPathMax) return {};
    plat::File f = plat::File::Open(path, plat::FileAccess::Read);
    if (!f.IsOpen()) return {};
    const std::optional<std::uint64_t> size = f.Size();
    if (!size || *size == 0) return {};
    // Entries past the 5,000th are never looked at.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kMeshListBytes));
    try {
        // Read into a local vector first, so that a short read leaves the kept list empty rather
        // than half filled.
        std::vector<std::uint8_t> bytes(n);
        if (!f.ReadExact(bytes.data(), n)) return {};
        g_state.meshList = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return g_state.meshList;
}

std::size_t vics_link_capacity() { return g_state.buffer.size(); }

// Clearing the segments makes the next Attach look the keys up again. The emptied buffer is sized
// afresh by the next rte_to_vics_links, and lists handed out before are no longer valid.
void vics_link_reset() {
    g_state.rttg = {};
    g_state.icnv = {};
    g_state.meshList.clear();
    g_state.buffer.clear();
}

void vics_link_free() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<VicsLinkPart>().swap(g_state.buffer);
    std::vector<std::uint8_t>().swap(g_state.meshList);
    g_state.rttg = {};
    g_state.icnv = {};
}

// Walks the route link's VICS links group by group, trims them to the span and returns their
// number, or -1 with a null list. 0 is possible when nothing falls inside the span;
// vics_link_seq_time then uses the default time. One link that cannot be resolved fails the whole
// call.
std::int32_t rte_to_vics_links(const RouteLinkSpan& span, const VicsLinkPart** list) {
    if (list) *list = nullptr;
    try {
        if (g_state.buffer.empty()) g_state.buffer.assign(kVicsBufferFirst, VicsLinkPart{0, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const bool startAtLink = span.flags & kSpanStartAtLink;
    const bool startAtOffset = span.flags & kSpanStartAtOffset;
    bool started = !startAtLink && !startAtOffset;
    bool ended = false;
    // Net length passed since the route link's start, skipped links included; the span's offsets
    // are compared with it.
    std::uint64_t running = 0;

    RttgRecord rec;
    if (rttg_route_mesh_record(span.mesh, &rec) != 0) return -1;
    std::optional<std::uint16_t> entry;
    if (span.link < rec.linkCount) entry = Word(rec.record, rec.linkIndex + 2 * std::size_t{span.link});
    if (!entry || *entry == kNoData) {
        // A link number past a nonzero count is an error, while a mesh without links falls through
        // to the single stretch.
        if (rec.linkCount != 0 && span.link >= rec.linkCount) return -1;
        // No VICS data for the link: one stretch without a VICS link.
        const std::uint32_t end = (span.flags & kSpanEndAtOffset) ? span.endValue : span.length;
        const std::uint32_t start = startAtOffset ? span.startValue : 0;
        g_state.buffer[0] = {kNoVicsLink, end > start ? end - start : 0, 0, 0};
        if (list) *list = g_state.buffer.data();
        return 1;
    }

    // The link's VICS data.
    const std::size_t data = rec.linkIndex + 2 * std::size_t{*entry};
    const auto rowPart = Word(rec.record, data), colPart = Word(rec.record, data + 2);
    const auto groups = Word(rec.record, data + 4);
    if (!rowPart || !colPart || !groups) return -1;
    // The reference point supplies the part of the mesh code that the groups leave alone; each
    // group replaces only `secondary` and `third`.
    AbsolutePoint ref{};
    RteLayerPosToAbs(&ref, RteLayerPosition{*colPart, *rowPart}, 2);
    RegionalMeshCode code{};
    RteAbsToMeshCode(&code, ref);
    const std::span<const std::uint8_t> meshList = vics_mesh_list();
    if (meshList.empty()) return -1;

    std::size_t written = 0;
    std::vector<VicsLinkPart> work;
    std::size_t at = data + 6;
    for (std::size_t g = 0; g < *groups && !ended; ++g) {
        const auto digits = Word(rec.record, at), k = Word(rec.record, at + 2);
        if (!digits || !k || *k > kVicsGroupWorkMax) return -1;
        at += 4;
        code.secondary = static_cast<std::uint8_t>(*digits);
        code.third = static_cast<std::uint8_t>(*digits >> 8);
        AbsolutePoint corner{};
        RteMeshCodeToAbs(&corner, code);
        RteMesh2Index grid{};
        RteAbsToMesh2Index(&grid, corner);
        RteLayerPosition pos{};
        RteAbsToLayerPos(&pos, corner, 2);
        const std::uint32_t key = std::uint32_t{pos.y} << 16 | pos.x;
        // The position is taken in layer 2 even for a layer 3 mesh; the layer only selects the
        // subtable within the block.
        const std::span<const std::uint8_t> sub = icnv_mesh_subtable(meshList, key, rec.layer);
        if (sub.empty()) return -1;

        work.clear();
        // The step of 6 bytes sits in the loop header so that skipped links advance `at` too.
        for (std::size_t e = 0; e < *k && !ended; ++e, at += 6) {
            const auto number = Word(rec.record, at), cutStart = Word(rec.record, at + 2),
                       cutEnd = Word(rec.record, at + 4);
            if (!number || !cutStart || !cutEnd) return -1;
            VicsLinkLength len;
            if (vics_link_length(sub, *number, &len) != 0) return -1;
            VicsLinkPart p;
            p.id = vics_link_id(grid.column, grid.row, vics_packed_number(*number), 0);
            // Lengths and cuts are stored in tens: 57 becomes 570.
            p.length = std::uint32_t{len.length} * 10;
            p.startCut = std::uint32_t{*cutStart} * 10;
            p.endCut = std::uint32_t{*cutEnd} * 10;
            // Cuts longer than the link would wrap the net length below; they become a net of 0
            // instead.
            if (p.startCut + p.endCut > p.length) {
                p.startCut = p.length;
                p.endCut = 0;
            }
            const std::uint32_t net = p.length - p.startCut - p.endCut;
            if (!started) {
                bool skip = true;
                if (startAtLink) {
                    skip = p.id != span.startValue;
                    started = !skip;
                } else if (span.startValue <= running + net) {
                    started = true;
                    skip = false;
                    // With 200 passed, a net of 150 and a start at 260, the start cut grows by 60.
                    // Earlier links ended before the start value, so the difference is not
                    // negative. `net` keeps its old value, so `running` still measures from the
                    // route link's start.
                    p.startCut += static_cast<std::uint32_t>(span.startValue - running);
                }
                if (skip) {
                    running += net;
                    continue;
                }
            }
            // The named link itself is left out. Links before the start never get here, so an
            // earlier match does not end the walk.
            if ((span.flags & kSpanEndBeforeLink) && p.id == span.endValue) {
                ended = true;
                continue;
            }
            if ((span.flags & kSpanEndAtOffset) && span.endValue <= running + net) {
                ended = true;
                // The end cut grows by what lies beyond the end; it never passes the start cut.
                const std::uint64_t grow = running + net - span.endValue;
                // With 200 passed, a net of 150 and an end at 320, the end cut grows by 30. The
                // limit matters when the start falls in the same link or the end lies before the
                // start: the net is then 0, not negative.
                p.endCut = static_cast<std::uint32_t>(std::min<std::uint64_t>(p.endCut + grow, p.length - p.startCut));
            }
            running += net;
            work.push_back(p);
        }
        if (!started || work.empty()) continue;
        if (written + work.size() > g_state.buffer.size()) {
            try {
                // Resizing keeps the parts of earlier groups but may move them, so the caller's
                // pointer is taken only after the last group.
                g_state.buffer.resize(written + work.size() + kVicsBufferFirst, VicsLinkPart{0, 0, 0, 0});
            } catch (const std::bad_alloc&) {
                return -1;
            }
        }
        std::copy(work.begin(), work.end(), g_state.buffer.begin() + static_cast<std::ptrdiff_t>(written));
        written += work.size();
    }
    if (list) *list = g_state.buffer.data();
    return static_cast<std::int32_t>(written);
}

}  // namespace rte
