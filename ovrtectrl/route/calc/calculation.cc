// The local calculation sequence: path table, route points, search conditions, the search run,
// the summary of the route and the packed result.
#include "calc/calculation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "calc/section_driver.h"
#include "convert/icnv_main.h"
#include "convert/process_services.h"
#include "ovrte_result.h"
#include "request/rte_error.h"
#include "result/link_lists.h"
#include "result/result_slot.h"
#include "result/shape_writer.h"
#include "search/avoid_road.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"
#include "store/block_cache.h"
#include "traffic/traffic_cache.h"
#include "travel/holiday_calendar.h"
#include "travel/link_time.h"
#include "vics/vics_links.h"

namespace rte {

namespace {

void* DefaultAllocator(std::size_t size) { return std::malloc(size); }
RteCalcAllocator g_allocator = DefaultAllocator;

// A block of the calculation's allocator, freed when it goes out of scope. The blocks hold the
// calculation's memory for the run (an allocation that fails ends it); nothing is written into
// them or read from them, so they are not filled.
struct CalcBlock {
    explicit CalcBlock(std::size_t size) : data(g_allocator(size)) {}
    ~CalcBlock() { std::free(data); }
    CalcBlock(const CalcBlock&) = delete;
    CalcBlock& operator=(const CalcBlock&) = delete;
    void* data;
};

struct EnvEntry {
    const char* name;
    const char* suffix;
    std::string value;
};
std::array<EnvEntry, 3> g_env{{{"VICSLIB", "\\", {}}, {"VICSETC", "\\ETC\\", {}}, {"FOREDIR", "\\", {}}}};

// The route data blocks read again for the summary: parcel -> the block as stored.
struct RawBlock {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint16_t linkTable = 0, linkCount = 0;
    std::uint16_t connectionTable = 0, connectionCount = 0;
};
std::map<std::uint16_t, RawBlock> g_raw;

std::uint8_t g_trafficMode = 0;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The stored link record of a parcel-group link (first connection, attributes, time / 4,
// length / 4); null when its block or the link is not there.
struct RawLink {
    const RawBlock* block = nullptr;
    std::uint16_t firstConnection = 0xFFFF;
    std::uint16_t attributes = 0;
    std::uint32_t seconds = 0;
    std::uint32_t metres = 0;
};
bool FindRawLink(std::uint16_t parcel, std::uint16_t link, RawLink* out) {
    const auto it = g_raw.find(parcel & 0x3FFF);
    if (it == g_raw.end()) return false;
    const RawBlock& b = it->second;
    if (link >= b.linkCount) return false;
    const std::size_t at = 2u * b.linkTable + kLinkRecordBytes * link;
    if (at + kLinkRecordBytes > b.size) return false;
    const std::uint8_t* r = b.data + at;
    out->block = &b;
    out->firstConnection = Word(r + 2);
    out->attributes = Word(r + 4);
    out->seconds = 4u * Word(r + 6);
    out->metres = 4u * Word(r + 8);
    return true;
}

// The time of a connection of `link` (x 4) whose link number is `previous`: the connections
// from the link's first up to the block's last; 0 when none is found.
std::uint32_t ConnectionTime(const RawLink& link, std::uint16_t previous) {
    const RawBlock& b = *link.block;
    for (std::size_t c = link.firstConnection; c < b.connectionCount; ++c) {
        const std::size_t at = 2u * b.connectionTable + 4 * c;
        if (at + 4 > b.size) return 0;
        if ((Word(b.data + at + 2) & 0x3FFF) == previous) return 4u * Word(b.data + at);
    }
    return 0;
}

// A link time under the speed factors (the switch on, attribute bit 10 clear): by road class 1
// and 2, else by the highway flag.
std::uint32_t SpeedFactored(std::uint32_t seconds, std::uint16_t attributes, std::uint32_t speedSwitch) {
    if (speedSwitch == 0 || (attributes & 0x400)) return seconds;
    const unsigned roadClass = (attributes >> 4) & 15;
    const double divisor = roadClass == 1 ? 1.3 : roadClass == 2 ? 1.8 : (attributes & 0x8) ? 1.4 : 2.8;
    return static_cast<std::uint32_t>(seconds / divisor);
}

std::uint16_t CountLinks(RteStreamBytes stream2, std::uint16_t s) {
    std::uint16_t count = 0;
    RteLinkInfo info;
    while (count < 0xFFFF && RteLinkInfoAt(stream2, s, count, 0, &info) == 0) ++count;
    return count;
}

}  // namespace

void RteSetCalcAllocator(RteCalcAllocator allocator) { g_allocator = allocator ? allocator : DefaultAllocator; }

// ---- path table ----

void RteSetEnvTable(const char* dataPath) {
    const std::string path = dataPath ? dataPath : "";
    for (EnvEntry& e : g_env) {
        const std::string v = path + e.suffix;
        e.value = v.size() >= kEnvValueMax ? std::string() : v;
    }
}

const char* RteGetEnv(const char* name) {
    if (!name) return nullptr;
    for (const EnvEntry& e : g_env)
        if (std::strcmp(e.name, name) == 0) return e.value.c_str();
    return nullptr;
}

// ---- route points ----

namespace {

// One axis text: degrees, minutes and milliseconds; false when it has no digits at all.
struct AxisValue {
    std::int64_t degrees = 0, minutes = 0, millis = 0;
    bool any = false;
};
AxisValue ParseAxis(const char* text) {
    AxisValue v;
    std::size_t n = 0;
    while (n < 16 && text[n] != '\0') ++n;
    std::size_t i = 0;
    for (; i < n && text[i] != '.'; ++i)
        if (text[i] >= '0' && text[i] <= '9') {
            v.degrees = std::min<std::int64_t>(v.degrees * 10 + (text[i] - '0'), 100000);
            v.any = true;
        }
    if (i < n) ++i;  // the point
    static constexpr int kWeights[7] = {10, 1, 10000, 1000, 100, 10, 1};
    for (int k = 0; i < n && k < 7; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        v.any = true;
        (k < 2 ? v.minutes : v.millis) += (text[i] - '0') * kWeights[k];
        ++k;
    }
    return v;
}

std::int64_t AxisUnits(const AxisValue& v, std::int64_t degrees) {
    return degrees * 655360 + (v.minutes * 655360) / 60 + static_cast<std::int64_t>(v.millis * 0.18204444444444445);
}

}  // namespace

void RteParseCoordText(const RteInternalPoint& point, std::int32_t* x, std::int32_t* y) {
    const AxisValue lon = ParseAxis(point.longitude), lat = ParseAxis(point.latitude);
    *x = *y = 0;
    if (!lon.any || !lat.any || lon.degrees > 180 || lat.degrees > 90) return;
    *x = static_cast<std::int32_t>(AxisUnits(lon, lon.degrees));
    *y = static_cast<std::int32_t>(3 * AxisUnits(lat, lat.degrees + 90) / 2);
}

namespace {
constexpr std::int32_t kRegionalOriginX = 100 * 655360;  // 100 degrees east
constexpr std::int32_t kRegionalOriginY = 135 * 655360;  // the equator, 90 degrees from the south pole
}  // namespace

void RteToMeshPosition(std::int32_t x, std::int32_t y, RteCellPosition* cell) {
    const auto round = [](std::int32_t v) {
        const std::int32_t r = v % 32;
        return r < 16 ? v - r : v - r + 32;
    };
    const auto word = [](std::int32_t v) {
        return static_cast<std::uint16_t>((v / 655360) << 7 | ((v % 655360) / 81920) << 4 | ((v % 81920) >> 14));
    };
    const auto in = [](std::int32_t v) { return static_cast<std::uint16_t>(((v % 81920) >> 5) & 511); };
    // The mesh words count primary meshes of the regional grid (from 100 degrees east and from
    // the equator), the frame of every block key of the route data.
    x = round(x) - kRegionalOriginX;
    y = round(y) - kRegionalOriginY;
    if (x < 0 || y < 0) {
        *cell = RteCellPosition{};
        return;
    }
    cell->yMesh = word(y);
    cell->xMesh = word(x);
    cell->x = in(x);
    cell->y = in(y);
}

std::uint16_t RteSetRoutePoints(const RteInternalRequest& request) {
    RteRoutePointTable& t = RteRoutePoints();
    t = {};
    std::uint16_t ends = 0, n = 0;
    for (int slot = 0; slot < kRteRequestPoints; ++slot) {
        const RteInternalPoint& p = request.points[slot];
        if (p.longitude[0] == '\0' || p.latitude[0] == '\0') continue;
        std::int32_t x = 0, y = 0;
        RteParseCoordText(p, &x, &y);
        if (x == 0 || y == 0) continue;
        RteRoutePoint rp{};
        RteToMeshPosition(x, y, &rp.position);
        rp.role = slot == 0 ? kRoleStart : slot == kRteRequestPoints - 1 ? kRoleGoal : static_cast<std::uint16_t>(slot);
        rp.level = 0;
        if (slot == 0) ends |= 1;
        if (slot == kRteRequestPoints - 1) ends |= 2;
        t.points[n++] = rp;
    }
    t.count = n;
    if (ends != 3) {
        RteSetError(kErrRoutePointMissing, 1, ends);
        return kErrRoutePointMissing;
    }
    return 0;
}

// ---- conditions ----

std::uint16_t RteConditionWord(const RteInternalRequest& r, std::uint16_t number) {
    std::uint16_t w = 0;
    if (r.turnWeightingOff) w |= 0x4;
    if (r.laneWeighting) w |= r.laneWeighting == 1 ? 0x10 : 0x30;
    if (r.classWeightingOff == 1) w |= 0x100;
    if (number == 0 || number == 1)
        w |= r.distancePriority == 1 ? 0x800 : 0x400;
    else
        w |= 0xC00;
    if (r.ferryUse) w |= r.ferryUse == 1 ? 0x1000 : r.ferryUse == 3 ? 0x3000 : 0x2000;
    if (r.tollRoadUse) w |= r.tollRoadUse == 2 ? 0x8000 : r.tollRoadUse == 3 ? 0xC000 : 0x4000;
    return w;
}

void RteSetConditions(const RteInternalRequest& request, std::uint16_t number) {
    RteSearchSettings& s = RteSearchConditions();
    if (number == 1) {
        s = RteSearchSettings{};
        // The link preference table as the request gives it; the first u32 of a row is a
        // VICS link id.
        std::memcpy(s.linkPreference, request.linkPreference, sizeof s.linkPreference);
        for (std::size_t row = 0; row < s.vicsPreference.size(); ++row) {
            const std::uint8_t* p = request.linkPreference[row];
            s.vicsPreference[row] = static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
                                    static_cast<std::uint32_t>(p[3]) << 24;
        }
    }
    // The traffic mode: bits 4 and 5 of the flag byte, and the traffic flag (bit 0 regulations,
    // bit 2 time-dependent costs) 0, 1, 4 or 5 for modes 0 to 3.
    static constexpr std::uint8_t kTrafficFlag[4] = {0x0, 0x1, 0x4, 0x5};
    const std::uint8_t mode = request.trafficMode <= 3 ? request.trafficMode : 0;
    s.flags = static_cast<std::uint8_t>(0x0C | mode << 4 | (s.reverse ? 1 : 0));
    s.options = static_cast<std::uint8_t>((request.directionEffective ? 0x1 : 0) | (request.narrowWay ? 0x2 : 0) |
                                          (request.goalRoad == 1 ? 0x4 : request.goalRoad == 2 ? 0x8 : 0) |
                                          (request.startRoad == 1 ? 0x10 : request.startRoad == 2 ? 0x20 : 0));
    s.condition = RteConditionWord(request, number);
    s.trafficBits = kTrafficFlag[mode];
    s.costAtSearch = 1;
    s.time = static_cast<std::uint32_t>(request.requestTime);
    s.month = s.day = 0xFF;
    RteSearchMethod& m = RteSearchMethodOf();
    m = RteSearchMethod{};
    m.method = 3;
    m.subMethod = static_cast<std::uint8_t>((number & 15) | 16);
    m.narrowWay = request.narrowWay != 0;
    m.startRoad = request.startRoad;
    m.tollPreferred = (s.condition & 0xC000) == 0x8000;
    m.startHeading = request.directionEffective != 0;
    m.heading = request.directionEffective ? request.direction : 0;
}

// ---- summary and packing ----

bool RteLoadRouteBlocks(RteStreamBytes stream2) {
    RteUnloadRouteBlocks();
    std::vector<std::uint32_t> keys;
    const std::uint16_t sections = RteStreamSectionCount(stream2);
    for (std::uint16_t s = 0; s < sections; ++s) {
        RteLinkInfo info;
        for (std::uint16_t k = 0; k < 0xFFFF && RteLinkInfoAt(stream2, s, k, 0, &info) == 0; ++k)
            if (info.where == 0 && std::find(keys.begin(), keys.end(), info.parcel & 0x3FFFu) == keys.end())
                keys.push_back(info.parcel & 0x3FFFu);
    }
    for (std::size_t at = 0; at < keys.size(); at += kKeyListMax) {
        std::vector<std::uint32_t> part(keys.begin() + static_cast<std::ptrdiff_t>(at),
                                        keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), at + kKeyListMax)));
        part.push_back(kKeyListEnd);
        if (RteMeshLoadKind(kKindBaseNetwork, part.data()) != 0) return false;
    }
    for (std::uint32_t k : keys) {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (RteReadBlockSized(kKindBaseNetwork, k, &data, &size) != 0) return false;
        RteNetworkTables t;
        if (!RteNetworkTablesOf(const_cast<std::uint8_t*>(data), size, &t)) return false;
        g_raw[static_cast<std::uint16_t>(k)] = {data, size, Word(data + 24), t.linkCount, Word(data + 28),
                                                Word(data + 30)};
    }
    return true;
}

void RteUnloadRouteBlocks() {
    if (!g_raw.empty()) RteMeshUnloadKind(kKindBaseNetwork, nullptr);
    g_raw.clear();
}

int RteBuildRouteSummary(RteStreamBytes stream2, std::uint32_t speedSwitch, RouteSummary* summary,
                         std::uint32_t* accessSeconds) {
    std::memset(summary, 0, sizeof *summary);
    if (accessSeconds) *accessSeconds = 0;
    CalcBlock record(kSummaryRecordBytes);
    if (!record.data) return -1;
    const std::uint16_t sections = std::min<std::uint16_t>(RteStreamSectionCount(stream2), kRouteMaxSections);
    for (std::uint16_t s = 0; s < sections; ++s) {
        const std::uint16_t count = CountLinks(stream2, s);
        bool havePrevious = false;
        std::uint16_t previous = 0;
        for (std::uint16_t k = 0; k < count; ++k) {
            RteLinkInfo info;
            if (RteLinkInfoAt(stream2, s, k, count, &info) != 0) return 0;
            if (info.where != 0) {
                // An access path run: its length (the partial one at the section's ends) as a
                // class 10 road off the highway, timed at 20 km/h.
                std::uint32_t metres = 0;
                RteLinkLength(stream2, info, s, &metres);
                const std::uint32_t seconds = RteLinkTime(0, metres);
                summary->words[SummaryDistanceWord(10, 0)] += metres;
                summary->words[kSummaryOtherTime] += seconds;
                if (accessSeconds) *accessSeconds += seconds;
                continue;
            }
            RawLink l;
            if (!FindRawLink(info.parcel, info.link, &l)) return 0;  // the summary keeps what was added so far
            // The section's first and last links count the length driven on them, and their time
            // in the same share.
            std::uint32_t metres = l.metres;
            double share = 1;
            if (info.sectionStart || info.sectionEnd) {
                RteLinkLength(stream2, info, s, &metres);
                if (l.metres != 0) share = static_cast<double>(metres) / l.metres;
            }
            // The time of the connection from the link before (the link's time with the turn
            // onto it) takes the place of the link's own time.
            std::uint32_t seconds = l.seconds;
            if (havePrevious && l.firstConnection != 0xFFFF) {
                const std::uint32_t connection = ConnectionTime(l, previous);
                if (connection != 0) seconds = connection;
            }
            seconds = SpeedFactored(seconds, l.attributes, speedSwitch);
            seconds = static_cast<std::uint32_t>(seconds * share);
            havePrevious = true;
            previous = static_cast<std::uint16_t>(info.link & 0x3FFF);
            if (l.attributes & 0x4) {
                summary->words[kSummaryFerryTime] += seconds;
                continue;
            }
            const unsigned highway = (l.attributes >> 3) & 1;
            summary->words[highway ? kSummaryHighwayTime : kSummaryOtherTime] += seconds;
            summary->words[SummaryDistanceWord((l.attributes >> 4) & 15, highway)] += metres;
        }
    }
    return 0;
}

int RtePackResult(RteStreamBytes stream2, std::int64_t requestTime, std::vector<std::uint8_t>* packed) {
    if (RteStreamSectionCount(stream2) == 0) return -1;
    std::vector<std::uint8_t> record;
    RteTravelClock clock{requestTime, 0};
    const RteShapeAdvance advance = [](std::uint32_t seconds, void* context) {
        auto* c = static_cast<RteTravelClock*>(context);
        if (c->time != 0) c->time += c->direction == 1 ? -std::int64_t{seconds} : std::int64_t{seconds};
    };
    if (RteMakeShape(stream2, &record, RteShapeTravelTime, &clock, advance) != 0) return -1;
    if (record.size() > kShapeScratchBytes || 16 + record.size() > kPackingBytes) return -1;
    packed->assign(16 + record.size(), 0);
    Put32(packed->data(), kRouteTableFlag | 1);
    Put32(packed->data() + 4, 16);
    std::memcpy(packed->data() + 16, record.data(), record.size());
    return 0;
}

// ---- the sequence ----

namespace {

// The time base of the route's pieces: the clock from which the shape writer times them. The
// summary's work record holds the request time, the route count (bit 31 set for a request of
// time kind 1) and the time of the access path runs that the summary advanced the request time
// by.
struct TimeBaseRecord {
    std::int64_t requestTime = 0;
    std::uint32_t routeCount = 0;
    std::uint32_t totalSeconds = 0;
};
constexpr std::uint32_t kRouteCountTimeKind = 0x80000000u;
std::int64_t g_timeBase = 0;

// With bit 31 of the route count, route 0 starts at the request time less the access path runs'
// time; otherwise at the request time. A request time of 0 (none given) leaves the clock unknown.
void RteTimeBase(const TimeBaseRecord& record) {
    g_timeBase = record.requestTime;
    if (record.requestTime != 0 && (record.routeCount & kRouteCountTimeKind))
        g_timeBase = record.requestTime - std::int64_t{record.totalSeconds};
}

// The time base of route index 0; 0 for any other index.
std::int64_t RteGetTimeBase(int index) { return index == 0 ? g_timeBase : 0; }

// Search number 1 over the request's route points: 0, or the recorded error code.
int SearchRoute(const RteInternalRequest& request, const char* avoidText, std::size_t avoidLength,
                RteOutputHeader* header) {
    CalcBlock work(kSearchWorkBytes);
    if (!work.data) return kErrWorkNoMemory;
    RteResetError();
    RteMeshSlotsInit();
    AvoidTable().clear();
    if (request.avoidRoad && avoidText) AvoidTable().parseText(avoidText, avoidLength);
    const auto closing = [&](int code) {
        RteMeshReleaseAll();
        RteWorkSlotFreeAll();
        AvoidTable().clear();
        return code;
    };
    const std::uint16_t points = RteSetRoutePoints(request);
    if (points != 0) return closing(points);
    header->errors = {0, 0};
    RteSetConditions(request, 1);
    // The holiday calendars of the run, for the times of the search.
    struct Calendars {
        HolidayCalendar* set;
        ~Calendars() { cal_free(set); }
    } calendars{cal_load(RteGetEnv("VICSLIB") ? RteGetEnv("VICSLIB") : "")};
    // The network search runs only while a calculation is under way.
    RteSearchConditions().sectionState = 0x10000;
    const std::uint16_t code = RteRunSearch(1);
    RteSearchConditions().sectionState = 0;
    if (code != 0) {
        // The driver's own code names what failed; after a step that recorded its own error
        // (0x8D02) the recorded code does.
        const std::uint16_t failed = code == kDriverStepFailed && RteGetError() ? RteGetError() : code;
        header->errors[1] = failed;
        return closing(failed);
    }
    // The turns between the route's links, from the reverse network files.
    RteStreamBytes stream2;
    if (RteGetSearchRouteData(1, 2, &stream2.data, &stream2.size) != 0) return closing(-1);
    if (RteBuildLinkLists(request.dataPath, stream2) != 0) return closing(-1);
    closing(0);
    return 0;
}

// Enters the traffic time mode: the converter builds its tables in table mode and the travel-time
// sources are opened; when either fails the calculation runs in mode 0, without tables.
void EnterTrafficTimeMode(const RteInternalRequest& request, std::uint32_t routeDataNo) {
    static const char* const kArgs[] = {"icnv_proc", "-i"};
    bool entered = icnv_main(2, kArgs) == 0;
    // The converter read its blocks with the data set opened at the VICS library folder: the
    // calculation's own data set is opened again, with an empty cache.
    RteOpenDataSet(request.dataPath, static_cast<int>(routeDataNo));
    if (entered) entered = trv_time_init(static_cast<std::int32_t>(request.timeKind), request.requestTime) == 0;
    if (entered) return;
    trv_time_term();
    shm_free_all();
    vics_link_reset();
    g_trafficMode = 0;
}

int RunCalculation(const RteInternalRequest& request, std::uint32_t routeDataNo, const char* avoidText,
                   std::size_t avoidLength, RteOutputHeader* header, RouteSummary* summary) {
    RteSetEnvTable(request.dataPath);
    g_timeBase = 0;
    RteSelectBody(-1, nullptr);
    shm_reset();
    trv_time_reset();
    vics_link_reset();
    vics_cache_reset();
    struct Term {
        ~Term() {
            shm_free_all();
            trv_time_term();
            vics_link_free();
        }
    } term;
    g_trafficMode = request.trafficMode;
    if (g_trafficMode == 2) EnterTrafficTimeMode(request, routeDataNo);
    // A traffic time mode that could not be entered leaves the calculation in mode 0.
    RteInternalRequest effective = request;
    effective.trafficMode = g_trafficMode == 0 && request.trafficMode == 2 ? 0 : request.trafficMode;
    const int code = SearchRoute(effective, avoidText, avoidLength, header);
    if (code != 0) return code;
    RteStreamBytes stream2;
    if (RteGetSearchRouteData(1, 2, &stream2.data, &stream2.size) != 0) return -1;
    // Tolls per toll body; a body without data has no result, the route stands.
    std::vector<RteTollLink> route;
    if (RteTollRouteFromStream(stream2, &route)) RteCalcTollBodies(route, &header->tolls);
    RteSelectBody(-1, nullptr);

    struct Unload {
        ~Unload() { RteUnloadRouteBlocks(); }
    } unload;
    RteLoadRouteBlocks(stream2);
    // The data's link times take the speed factors from route data version 20700 on.
    const RteDataSetInfo data = RteDataSetState();
    const std::uint32_t speedSwitch = data.routeVersion >= kSpeedFactorVersion ? routeDataNo : 0;
    std::uint32_t accessSeconds = 0;
    if (RteBuildRouteSummary(stream2, speedSwitch, summary, &accessSeconds) != 0) return -1;
    RteTimeBase({request.requestTime, 1u | (request.timeKind == 1 ? kRouteCountTimeKind : 0u), accessSeconds});
    CalcBlock packing(kPackingBytes);
    if (!packing.data) return -1;
    if (RtePackResult(stream2, RteGetTimeBase(0), &header->packed) != 0) return -1;
    CalcBlock final(header->packed.size());
    if (!final.data) {
        header->packed.clear();
        return -1;
    }
    header->havePacked = true;
    // A section of a calculation with narrow roads that the near access search did not settle by
    // itself ends in success code 1.
    return RteLastDriverRun().nearAccess != 0 ? 1 : 0;
}

}  // namespace

std::uint8_t RteTrafficMode() { return g_trafficMode; }

int RteCalculate(const RteInternalRequest& request, std::uint32_t* routeDataNo, const char* avoidText,
                 std::size_t avoidLength, RteOutputHeader* header, RouteSummary* summary) {
    // The data set of the last calculation stays open while its folder and files are the same.
    RteReuseDataSet(request.dataPath, routeDataNo ? static_cast<int>(*routeDataNo) : 0);
    int code = -1;
    try {
        code = RunCalculation(request, routeDataNo ? *routeDataNo : 0, avoidText, avoidLength, header, summary);
    } catch (const std::bad_alloc&) {
        code = -1;
    }
    RteUnloadRouteBlocks();
    RteFreeLinkLists();
    RteMeshReleaseAll();
    RteWorkSlotFreeAll();
    // The files stay open for the next calculation; the blocks go.
    RteSelectBody(-1, nullptr);
    RteCacheReset();
    RteEndKeptReads();
    if (code != 0 && code != 1) {
        header->packed.clear();
        header->havePacked = false;
    }
    return code;
}

}  // namespace rte
