// Travel times of route links by their VICS links: the time context, slot values and the walk.
#include "travel/vics_time.h"

#include <algorithm>
#include <ctime>

#include "vics/vics_links.h"

namespace rte {

namespace {

// Default speeds by table (F, H, N) and VICS road class.
constexpr std::uint32_t kVicsSpeeds[3][4] = {
    {VLNK_TRV_TOSHIKAN_F, VLNK_TRV_TOSHINAI_F, VLNK_TRV_IPPAN_F, VLNK_TRV_SONOTA_F},
    {VLNK_TRV_TOSHIKAN_H, VLNK_TRV_TOSHINAI_H, VLNK_TRV_IPPAN_H, VLNK_TRV_SONOTA_H},
    {VLNK_TRV_TOSHIKAN_N, VLNK_TRV_TOSHINAI_N, VLNK_TRV_IPPAN_N, VLNK_TRV_SONOTA_N},
};

constexpr std::int64_t kSlotSeconds = 300;
constexpr std::int64_t kDaySeconds = 86400;
// The forecast's slot 0 begins 15 minutes before its (rounded) time; it covers up to 9,900 s
// after it (slots 3 to 35).
constexpr std::int64_t kForecastLead = 900;
constexpr std::int64_t kForecastSpan = 9900;

// Sources of the context.
constexpr int kSrcForecast = 0, kSrcDay1 = 1, kSrcDay2 = 2, kSrcMeshIndex = 3, kSrcMeshRanges = 4;

TrafficTimeContext g_context;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::uint32_t AddSeconds(std::uint32_t sum, std::uint64_t d) {
    const std::uint64_t s = std::uint64_t{sum} + d;
    return s > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(s);
}

void Take(VicsSlotRecord* record, std::int32_t step, std::uint64_t d, VicsWalkResult* sums) {
    record->clock += step * static_cast<std::int64_t>(d);
    sums->known = AddSeconds(sums->known, d);
    sums->total = AddSeconds(sums->total, d);
}

// The 0-based row of a VICS link in the slot tables, from the mesh index and the row ranges;
// false when the mesh or the link has none.
bool FindRow(const TrafficTimeContext& c, std::uint16_t mesh, std::uint16_t link, std::uint64_t* row) {
    const TravelTimeSource* index = c.sources[kSrcMeshIndex];
    const TravelTimeSource* ranges = c.sources[kSrcMeshRanges];
    if (!index || !ranges || !c.meshIndex || !c.meshRanges) return false;
    // Binary search of the sorted mesh numbers.
    std::size_t lo = 0, hi = index->size / 2;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (U16(c.meshIndex + 2 * mid) < mesh)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= index->size / 2 || U16(c.meshIndex + 2 * lo) != mesh) return false;
    if (lo >= ranges->size / kMeshRangeBytes) return false;
    const unsigned roadClass = (link >> 12) & 3;
    const std::uint32_t m = link & 0xFFF;
    const std::uint8_t* entry = c.meshRanges + kMeshRangeBytes * lo + 8 * roadClass;
    const std::uint32_t first = U32(entry), last = U32(entry + 4);
    if (first == 0 || last == 0 || first > last) return false;
    if (m < 1 || m > last - first + 1) return false;
    *row = std::uint64_t{first} - 1 + (m - 1);
    return true;
}

// The link's row in a source's rows of `width` slot values, or null when the source does not
// hold it.
const std::uint8_t* RowOf(const TravelTimeSource* source, const std::uint8_t* rows, std::uint64_t row,
                          std::size_t width) {
    if (!source || !rows) return nullptr;
    const std::uint64_t bytes = 2 * width;
    if (row >= source->size / bytes) return nullptr;
    return rows + row * bytes;
}

}  // namespace

bool vics_find_rows(const TrafficTimeContext& c, VicsSlotRecord* record) {
    std::uint64_t row = 0;
    if (!FindRow(c, record->mesh, record->link, &row)) return false;
    const std::uint8_t* present[3] = {c.forecastRows, c.day1Rows, c.day2Rows};
    const std::size_t widths[3] = {kForecastSlots, kStatisticsSlots, kStatisticsSlots};
    for (int s = 0; s < 3; ++s) {
        record->rows[s] = nullptr;
        if (!present[s]) continue;
        record->rows[s] = RowOf(c.sources[s], present[s], row, widths[s]);
        if (!record->rows[s]) return false;
    }
    record->base[0] = c.forecastTime;
    record->base[1] = c.day1;
    record->base[2] = c.day2;
    return true;
}

std::uint32_t vics_default_speed(std::int32_t table, std::uint32_t roadClass) {
    if (table < 0 || table > 2 || roadClass > 3) return 0;
    return kVicsSpeeds[table][roadClass];
}

bool vics_slot_value(VicsSlotRecord* record, std::int64_t t, std::uint16_t* value) {
    const std::int64_t forecastTime = record->base[0], day1 = record->base[1], day2 = record->base[2];
    int source = -1;
    std::int64_t slot = 0;
    if (t < forecastTime) {
        source = t < day1 + kDaySeconds ? kSrcDay1 : kSrcDay2;
    } else if (record->rows[kSrcForecast] && t < forecastTime + kForecastSpan) {
        source = kSrcForecast;
        slot = (t - forecastTime + kForecastLead) / kSlotSeconds;
    } else if (t < day2) {
        source = kSrcDay1;
    } else if (t < day2 + kDaySeconds) {
        source = kSrcDay2;
    }
    record->source = -1;
    if (source < 0) return false;
    std::size_t width = kForecastSlots;
    if (source != kSrcForecast) {
        // The statistics cover day 1 and day 2 and nothing around them.
        if (t < day1 || t >= day2 + kDaySeconds) return false;
        slot = FloorDiv(t - record->base[source], kSlotSeconds);
        width = kStatisticsSlots;
    }
    const std::uint8_t* row = record->rows[source];
    if (!row || slot < 0 || slot >= static_cast<std::int64_t>(width)) return false;
    record->source = source;
    record->slot = static_cast<std::int32_t>(slot);
    *value = U16(row + 2 * slot);
    return true;
}

void vics_default_time(std::int32_t table, VicsSlotRecord* record, std::int32_t step, VicsWalkResult* sums) {
    if (record->length == 0) return;
    const std::uint64_t speed = vics_default_speed(table, (record->link >> 12) & 3);
    if (speed == 0) return;
    const std::uint64_t whole = std::uint64_t{record->length} * 18 / (speed * 5);
    Take(record, step, whole * record->remaining / record->length, sums);
    record->remaining = 0;
}

void vics_slot_integrate(VicsSlotRecord* record, std::int32_t step, VicsWalkResult* sums) {
    // Each round either finishes the link or moves the clock by a whole slot's room (at least
    // 60 s); slot values exist on a bounded stretch of time (the forecast and two days), so the
    // rounds end.
    for (;;) {
        std::uint16_t v = 0;
        // A slot without a usable value (zero included) takes the default speed.
        if (!vics_slot_value(record, record->clock, &v) || v == 0) return vics_default_time(kVicsTableN, record, step, sums);
        if (v == 0xFFFF) return vics_default_time(kVicsTableF, record, step, sums);
        if (v & 0x8000) return vics_default_time(kVicsTableH, record, step, sums);
        const std::int64_t m = FloorDiv(record->clock, 60) % 5;
        const std::int64_t minutes = m == 0 ? 5 : (step > 0 ? 5 - m : m);
        const std::uint64_t room = static_cast<std::uint64_t>(minutes) * 60;
        if (record->length == 0) {
            // A VICS link of unknown length takes its whole slot time.
            Take(record, step, v, sums);
            record->remaining = 0;
            return;
        }
        const std::uint64_t d = std::uint64_t{record->remaining} * v / record->length;
        if (d <= room) {
            Take(record, step, d, sums);
            record->remaining = 0;
            return;
        }
        Take(record, step, room, sums);
        const std::uint64_t done = room * record->length / v;
        record->remaining = done >= record->remaining ? 0 : record->remaining - static_cast<std::uint32_t>(done);
        if (record->remaining == 0) return;
    }
}

std::int32_t vics_link_seq_time(std::int32_t direction, std::int64_t time, const RouteLinkSpan& span,
                                std::uint32_t defaultTime, VicsWalkResult* result) {
    if (direction != 0 && direction != 1) return -1;
    const VicsLinkPart* list = nullptr;
    const std::int32_t count = rte_to_vics_links(span, &list);
    // No sequence, or one without a single VICS link on the route link: the default time.
    if (count <= 0 || !list) {
        *result = {0, defaultTime};
        return 0;
    }
    TrafficTimeContext context;
    const bool timed = time != 0 && trv_time_context(&context) == 0;
    const std::int32_t step = direction == 0 ? 1 : -1;
    VicsWalkResult sums;
    std::int64_t clock = timed ? time : 0;
    std::uint64_t walked = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const VicsLinkPart& part = list[direction == 0 ? k : count - 1 - k];
        const std::uint64_t cuts = std::uint64_t{part.startCut} + part.endCut;
        const std::uint32_t net = cuts >= part.length ? 0 : static_cast<std::uint32_t>(part.length - cuts);
        walked += net;
        if (part.id == kNoVicsLink) {
            // A stretch without a known VICS link: its share of the route link's default time.
            if (part.length == 0) continue;
            const std::uint64_t d = std::uint64_t{defaultTime} * net / part.length;
            clock += step * static_cast<std::int64_t>(d);
            sums.total = AddSeconds(sums.total, d);
            continue;
        }
        VicsSlotRecord record;
        record.clock = clock;
        record.mesh = static_cast<std::uint16_t>(part.id >> 16);
        record.link = static_cast<std::uint16_t>(part.id & 0x3FFF);
        record.length = part.length;
        record.remaining = net;
        if (!timed || !vics_find_rows(context, &record))
            vics_default_time(kVicsTableN, &record, step, &sums);
        else
            vics_slot_integrate(&record, step, &sums);
        clock = record.clock;
    }
    // A stretch of road is never passed in no time.
    if (walked > 0 && sums.total == 0) sums.total = 1;
    *result = sums;
    return 0;
}

// ---- the time context ----

std::int32_t trv_time_init(std::int32_t timeKind, std::int64_t departureTime) {
    if (g_context.initialised) return g_context.status;
    g_context = TrafficTimeContext{};
    g_context.now = static_cast<std::int64_t>(std::time(nullptr));
    g_context.initialised = 1;
    g_context.status = 0;
    // Day 1 is the departure day, or the day before it for an arrival time.
    g_context.day1 = tt_local_midnight(departureTime, timeKind == 1 ? -1 : 0);
    g_context.day2 = g_context.day1 + kDaySeconds;

    TravelTimeSource** sources = g_context.sources;
    sources[kSrcForecast] = tt_source_open(kTtForecast, 0);
    if (sources[kSrcForecast]) {
        g_context.forecastRows = sources[kSrcForecast]->data;
        g_context.forecastTime = FloorDiv(sources[kSrcForecast]->time, kSlotSeconds) * kSlotSeconds;
    } else {
        g_context.forecastTime = FloorDiv(g_context.now, kSlotSeconds) * kSlotSeconds;
    }
    sources[kSrcDay1] = tt_source_open(kTtStatistics, g_context.day1);
    if (sources[kSrcDay1]) g_context.day1Rows = sources[kSrcDay1]->data;
    sources[kSrcDay2] = tt_source_open(kTtStatistics, g_context.day2);
    if (sources[kSrcDay2]) g_context.day2Rows = sources[kSrcDay2]->data;
    sources[kSrcMeshIndex] = tt_source_open(kTtMeshIndex, 0);
    sources[kSrcMeshRanges] = tt_source_open(kTtMeshRanges, 0);
    if (!sources[kSrcMeshIndex] || !sources[kSrcMeshRanges]) {
        g_context.status = -1;
        return -1;
    }
    g_context.meshIndex = sources[kSrcMeshIndex]->data;
    g_context.meshRanges = sources[kSrcMeshRanges]->data;
    return 0;
}

void trv_time_term() {
    for (TravelTimeSource*& source : g_context.sources) {
        tt_source_close(source);
        source = nullptr;
    }
    g_context.forecastRows = g_context.day1Rows = g_context.day2Rows = nullptr;
    g_context.meshIndex = g_context.meshRanges = nullptr;
    g_context.initialised = 0;
}

void trv_time_reset() { g_context = TrafficTimeContext{}; }

std::int32_t trv_time_context(TrafficTimeContext* out) {
    if (!g_context.initialised) return -1;
    if (out) *out = g_context;
    return g_context.status;
}

}  // namespace rte
