// The route shape writer and the position conversions: the implementation.
#include "result/shape_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "ovrte_result.h"
#include "result/link_lists.h"
#include "search/section_data.h"

namespace rte {

namespace {

struct LayerRow {
    std::int64_t unit, multiplier, divisor;
};
constexpr std::array<LayerRow, kLayerCount> kLayers{{{10240, 5, 2},
                                                     {32768, 64, 1},
                                                     {163840, 320, 1},
                                                     {655360, 1280, 1},
                                                     {2621440, 5120, 1},
                                                     {10485760, 20480, 1}}};
constexpr std::int32_t kSecondary = 163840;
constexpr std::int32_t kThird = 16384;
constexpr std::int32_t kOriginX = 0x7D00000;  // 100 degrees east
constexpr std::int32_t kOriginY = 0xA8C0000;  // 0 degrees north
constexpr std::int32_t kGridX = 0x9880000, kGridY = 0xD700000, kGridStep = 0x28000;

int Digits(std::uint8_t packed) { return (packed & 0x0F) * 10 + (packed >> 4); }

std::int32_t LayerAxis(std::uint16_t v, std::uint16_t layer) {
    std::int64_t a = static_cast<std::int64_t>(v >> 4) * kSecondary;
    if (layer <= 1) a += (v & 15) * kLayers[layer].unit;
    return static_cast<std::int32_t>(a);
}

std::uint16_t AbsAxis(std::int32_t p, std::uint16_t layer) {
    const std::int64_t unit = kLayers[layer].unit;
    std::int64_t v = ((p / unit) * unit / 10240) & 0xFFF0;
    if (layer <= 1) v += (p % kSecondary) / unit;
    return static_cast<std::uint16_t>(v);
}

}  // namespace

void RteMeshCodeToAbs(AbsolutePoint* point, const RegionalMeshCode& code) {
    const int column = Digits(code.primaryLon) * 80 + (code.secondary >> 4) * 10 + (code.third >> 4);
    const int row = Digits(code.primaryLat) * 80 + (code.secondary & 15) * 10 + (code.third & 15);
    point->x = kThird * column + kOriginX;
    point->y = kThird * row + kOriginY;
}

void RteAbsToMeshCode(RegionalMeshCode* code, const AbsolutePoint& point) {
    AbsToRegionalMeshCode(code, &point, 8);
}

void RteAbsToMeshCodeOffset(RteMeshCodeOffset* out, const AbsolutePoint& point) {
    RteAbsToMeshCode(&out->code, point);
    out->x = static_cast<std::uint16_t>(point.x & 0x3FFF);
    out->y = static_cast<std::uint16_t>(point.y & 0x3FFF);
}

void RteMesh2IndexToAbs(AbsolutePoint* point, RteMesh2Index index) {
    point->x = index.column * kGridStep + kGridX;
    point->y = index.row * kGridStep + kGridY;
}

int RteAbsToMesh2Index(RteMesh2Index* index, const AbsolutePoint& point) {
    int r = 0;
    auto axis = [&](std::int32_t v, std::int32_t origin) {
        const std::int64_t i = v < origin ? -1 : (static_cast<std::int64_t>(v) - origin) / kGridStep;
        if (i < 0 || i > 255) r = -1;
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(i, 0, 255));
    };
    index->column = axis(point.x, kGridX);
    index->row = axis(point.y, kGridY);
    return r;
}

int RteLayerPosToAbs(AbsolutePoint* point, RteLayerPosition position, std::uint16_t layer) {
    if (layer >= kLayerCount) return -1;
    point->x = LayerAxis(position.x, layer);
    point->y = LayerAxis(position.y, layer);
    return 0;
}

int RteAbsToLayerPos(RteLayerPosition* position, const AbsolutePoint& point, std::uint16_t layer) {
    if (layer >= kLayerCount) return -1;
    position->x = AbsAxis(point.x, layer);
    position->y = AbsAxis(point.y, layer);
    return 0;
}

int RteLayerPointToAbs(AbsolutePoint* point, const RteLayerPoint& p, std::uint16_t layer) {
    if (RteLayerPosToAbs(point, p.position, layer) != 0) return -1;
    const LayerRow& row = kLayers[layer];
    point->x += static_cast<std::int32_t>((p.dx * row.multiplier + row.divisor / 2) / row.divisor);
    point->y += static_cast<std::int32_t>((p.dy * row.multiplier + row.divisor / 2) / row.divisor);
    return 0;
}

bool RteMeshPointToAbs(std::uint16_t meshHigh, std::uint16_t meshLow, std::uint16_t level, int x, int y,
                       AbsolutePoint* out) {
    if (level != 1 && level != 2) return false;
    // The mesh words count primary meshes from 100 degrees east and from 0 degrees north; a layer
    // position counts secondary meshes from 0 degrees east and from 90 degrees south.
    const auto axis = [&](std::uint16_t word, int primaryOrigin) {
        const int secondary = ((word >> 7) + primaryOrigin) * 8 + ((word >> 4) & 7);
        const int cell = level == 1 ? (word & 15) : 0;
        return static_cast<std::uint16_t>(secondary << 4 | cell);
    };
    RteLayerPoint lp;
    lp.position = {axis(meshHigh, 100), axis(meshLow, 135)};
    lp.dx = static_cast<std::int16_t>(x);
    lp.dy = static_cast<std::int16_t>(y);
    return RteLayerPointToAbs(out, lp, level == 1 ? 1 : 2) == 0;
}

bool RteTracePointToAbs(const RteTracePoint& p, AbsolutePoint* out) {
    RteDetailBlock block;
    if (!RteRouteBlock(p.meshHigh, p.meshLow, p.level, &block)) return false;
    RteDetailSections s;
    if (!RteDetailBlockSections(block, &s) || !s.directory) return false;
    int x = 0, y = 0;
    if (!RteDetailPointXY(block, s.directory + 2u * p.point, &x, &y)) return false;
    return RteMeshPointToAbs(p.meshHigh, p.meshLow, p.level, x, y, out);
}

namespace {

struct Name {
    std::uint16_t length = 0;
    char bytes[kCrossNameMax] = {};
};

// One section as it is collected.
struct Section {
    std::vector<RouteBasePoint> bases;
    std::vector<RouteShapePoint> points;
    std::vector<Name> names;  // one per crossing entry
    AbsolutePoint last{};
    bool hasLast = false;
    std::uint32_t leading = 0, trailing = 0;
    std::uint32_t highwayTime = 0, otherTime = 0;
};

struct Emitting {
    Section* section = nullptr;
    bool toll = false;
    bool lookForName = false;  // the link's start node has not been looked at yet
    // A route piece (a link of the parcel groups) writes its own first point even where the
    // piece before ended at the same position, so that each piece runs from its start point.
    bool pieceStart = false;
    std::uint16_t error = 0;
};

void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// The crossing name at a node: the first of at most 8 ring points that has one.
bool NodeName(const RteTracePoint& p, Name* name) {
    RteDetailBlock block;
    if (!RteRouteBlock(p.meshHigh, p.meshLow, p.level, &block)) return false;
    RteDetailSections s;
    if (!RteDetailBlockSections(block, &s) || !s.directory) return false;
    std::uint16_t offset = p.point;
    for (int i = 0; i < kTraceRingMax; ++i) {
        if (RteCrossingName(block, offset, name->bytes, &name->length) == 0) return true;
        const std::uint8_t* at = s.directory + 2u * offset;
        const int next = RteDetailPointStep(block, 3, at);
        if (next == 0) return false;
        const std::ptrdiff_t o = (at + 2 * next - s.directory) / 2;
        if (o <= 0 || o >= 0xFFFF || o == p.point) return false;
        offset = static_cast<std::uint16_t>(o);
    }
    return false;
}

// Writes one shape point at `a` (with the crossing name `name` when given).
std::uint16_t Put(const RteLinkInfo& info, const AbsolutePoint& a, const Name* name, Emitting* e) {
    Section& s = *e->section;
    const bool named = name != nullptr;
    const bool first = e->pieceStart;
    e->pieceStart = false;
    if (!first && s.hasLast && a.x == s.last.x && a.y == s.last.y) {
        // The same position as the point before (a node or a mesh edge shared by two
        // records): written once; a name found here goes to that point.
        if (named && !s.points.empty() && !(s.points.back().x & kShapeXCrossing)) {
            if (s.names.size() >= kShapeCrossingsMax) return kShapeErrFull;
            s.points.back().x |= kShapeXCrossing;
            s.names.push_back(*name);
        }
        return 0;
    }
    RteMeshCodeOffset mo;
    RteAbsToMeshCodeOffset(&mo, a);
    AbsolutePoint corner;
    RteMeshCodeToAbs(&corner, mo.code);
    // The corner in 1/2048 arc-second: 45 seconds a third-level column, 30 a row.
    const std::int64_t column = (corner.x - kOriginX) / kThird + 100 * 80;
    const std::int64_t row = (corner.y - kOriginY) / kThird;
    const RouteBasePoint base{static_cast<std::int32_t>(column * 45 * 2048), static_cast<std::int32_t>(row * 30 * 2048)};
    RouteShapePoint sp{static_cast<std::uint16_t>(mo.x / 4), static_cast<std::uint16_t>(mo.y / 4)};
    if (s.bases.empty() || s.bases.back().lon != base.lon || s.bases.back().lat != base.lat) {
        if (s.bases.size() >= kShapeBasesMax) return kShapeErrFull;
        if (!s.bases.empty()) sp.x |= kShapeXNextBase;
        s.bases.push_back(base);
    }
    if (named) {
        if (s.names.size() >= kShapeCrossingsMax) return kShapeErrFull;
        sp.x |= kShapeXCrossing;
        s.names.push_back(*name);
    }
    if (e->toll) sp.y |= kShapeYTollRoad;
    if (s.points.size() >= kShapePointsMax) return kShapeErrFull;
    s.points.push_back(sp);
    if (info.where == 1) ++s.leading;
    if (info.where == 2) ++s.trailing;
    s.last = a;
    s.hasLast = true;
    return 0;
}

std::uint16_t Emit(const RteLinkInfo& info, const RteTracePoint* points, std::size_t count, void* context) {
    auto* e = static_cast<Emitting*>(context);
    for (std::size_t i = 0; i < count; ++i) {
        AbsolutePoint a;
        if (!RteTracePointToAbs(points[i], &a)) return kShapeErrBlock;
        Name name;
        const bool named = e->lookForName && i == 0 && NodeName(points[i], &name);
        if (i == 0) e->lookForName = false;
        if (const std::uint16_t r = Put(info, a, named ? &name : nullptr, e); r != 0) return r;
    }
    return 0;
}

// The squared distance from `p` to the segment (a, b).
double SegmentDistance2(const AbsolutePoint& p, const AbsolutePoint& a, const AbsolutePoint& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
    double t = l2 == 0 ? 0 : ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = double(p.x) - a.x - t * dx, ey = double(p.y) - a.y - t * dy;
    return ex * ex + ey * ey;
}

// Within this distance of a segment (a detailed unit and a half) a route point's foot lies on it.
constexpr double kFootOnSegment = 96;

// Puts a route point's foot at the front (`front`) or the back of a link's points: it takes the
// place of the end point of the segment it lies on, or is added before or after the points.
void PlaceFoot(std::vector<AbsolutePoint>& points, const AbsolutePoint& foot, bool front) {
    const std::size_t n = points.size();
    if (n >= 2) {
        const AbsolutePoint& a = front ? points[0] : points[n - 2];
        const AbsolutePoint& b = front ? points[1] : points[n - 1];
        if (SegmentDistance2(foot, a, b) <= kFootOnSegment * kFootOnSegment) {
            (front ? points[0] : points[n - 1]) = foot;
            return;
        }
    }
    if (front)
        points.insert(points.begin(), foot);
    else
        points.push_back(foot);
}

// Appends a section's words and tables to the record; false when the area would be full.
bool WriteSection(std::vector<std::uint8_t>& out, const Section& s, std::uint32_t highway, std::uint32_t other) {
    const std::size_t start = out.size();
    const std::size_t names = s.names.size();
    const std::size_t size = sizeof(RouteSectionHeader) + 4 + 8 * s.bases.size() + 4 + 4 * s.points.size() + 4 +
                             8 * names + sizeof(RouteCrossName) * names + kRouteSectionTrailer;
    if (start + size > kShapeAreaBytes) return false;
    out.resize(start + size, 0);
    std::uint32_t words[11] = {};
    words[0] = highway + other;
    words[1] = s.highwayTime + s.otherTime;
    words[2] = highway;
    words[3] = s.highwayTime;
    words[4] = other;
    words[5] = s.otherTime;
    words[6] = s.leading;
    words[7] = s.trailing ? s.trailing - 1 : 0;
    words[8] = 11;
    std::size_t at = start + sizeof(RouteSectionHeader);
    Put32(out, at, static_cast<std::uint32_t>(s.bases.size()));
    at += 4;
    for (const RouteBasePoint& b : s.bases) {
        Put32(out, at, static_cast<std::uint32_t>(b.lon));
        Put32(out, at + 4, static_cast<std::uint32_t>(b.lat));
        at += 8;
    }
    words[9] = static_cast<std::uint32_t>((at - start) / 4);
    Put32(out, at, static_cast<std::uint32_t>(s.points.size()));
    at += 4;
    for (const RouteShapePoint& p : s.points) {
        Put32(out, at, p.x | static_cast<std::uint32_t>(p.y) << 16);
        at += 4;
    }
    words[10] = static_cast<std::uint32_t>((at - start) / 4);
    const std::size_t table = at;
    Put32(out, at, static_cast<std::uint32_t>(names));
    at += 4;
    std::size_t nameAt = at + 8 * names;
    for (const Name& n : s.names) {
        Put32(out, at, kCrossHasName);
        Put32(out, at + 4, static_cast<std::uint32_t>((nameAt - table) / 4));
        at += 8;
        out[nameAt] = sizeof(RouteCrossName);
        out[nameAt + 2] = static_cast<std::uint8_t>(n.length);
        std::memcpy(&out[nameAt + 4], n.bytes, n.length);
        nameAt += sizeof(RouteCrossName);
    }
    for (int w = 0; w < 11; ++w) Put32(out, start + 4 * w, words[w]);
    return true;
}

}  // namespace

std::uint16_t RteMakeShape(RteStreamBytes stream2, std::vector<std::uint8_t>* record, RteShapeLinkTime time,
                           void* context, RteShapeAdvance advance) {
    // The route blocks the trace kept are released however the writing ends.
    struct Release {
        ~Release() { RteRouteBlocksRelease(); }
    } release;
    try {
        record->assign(sizeof(RouteRecordHeader), 0);
        const std::uint16_t sections = std::min<std::uint16_t>(RteStreamSectionCount(stream2), kRouteMaxSections);
        std::uint32_t distance = 0, seconds = 0;
        for (std::uint16_t s = 0; s < sections; ++s) {
            Section out;
            std::uint16_t count = 0;
            RteLinkInfo info;
            while (RteLinkInfoAt(stream2, s, count, 0, &info) == 0 && count < 0xFFFF) ++count;
            // The cursor starts at the section's start point; the trim ends at its two end points.
            std::uint16_t pa[4], pb[4], kind = 0, value = 0;
            RteSectionEndPoints(stream2, s, 1, pa, pb, &kind, &value);
            RteTracePoint cursor{pb[0], pb[1], static_cast<std::uint16_t>(kind == 2 ? 2 : 1), value};
            RteTraceEnds ends;
            ends.startPoint = value, ends.startMeshHigh = pb[0], ends.startMeshLow = pb[1], ends.startMode = kind;
            // The route points' feet on their roads: where the section's first piece starts and
            // its last piece ends (the start or end access path's when the section has one).
            std::uint16_t hasStartPath = 0, hasLinks = 0, hasEndPath = 0;
            RteSectionFlags(stream2, s, &hasStartPath, &hasLinks, &hasEndPath);
            const auto footOf = [](const std::uint16_t w[4], bool given, AbsolutePoint* at) {
                return given && (w[0] | w[1]) != 0 && RteMeshPointToAbs(w[0], w[1], 1, w[2], w[3], at);
            };
            AbsolutePoint startFoot{}, endFoot{};
            const bool haveStartFoot = footOf(hasStartPath ? pa : pb, hasStartPath || value != 0, &startFoot);
            RteSectionEndPoints(stream2, s, 2, pa, pb, &kind, &value);
            ends.endPoint = value, ends.endMeshHigh = pb[0], ends.endMeshLow = pb[1], ends.endMode = kind;
            const bool haveEndFoot = footOf(hasEndPath ? pa : pb, hasEndPath || value != 0, &endFoot);
            std::vector<RteTracePoint> list;
            // The turn classes of the section's links, one list entry per link in order.
            std::uint32_t turns = 0, mainLinks = 0;
            const std::uint32_t* turn = nullptr;
            if (RteGetLinkList(1, s, &turns, &turn) != 0) turns = 0;
            for (std::uint16_t k = 0; k < count; ++k) {
                if (RteLinkInfoAt(stream2, s, k, count, &info) != 0) return kShapeErrSection;
                Emitting e;
                e.section = &out;
                e.toll = info.where == 0 && info.oneClassBit;
                e.lookForName = info.where == 0 && !info.sectionStart && !info.sectionEnd && !info.firstLink &&
                                !info.lastLink;
                // The section's start point trims its first link only, its end point its last:
                // a middle link whose record also holds one of them is traced whole.
                RteTraceEnds linkEnds = ends;
                if (info.where == 0 && !info.sectionStart) linkEnds.startPoint = 0;
                if (info.where == 0 && !info.sectionEnd) linkEnds.endPoint = 0;
                // Each link of the parcel groups is a piece of its own: it begins with its own
                // start point and its last point ends the drawn line.
                e.pieceStart = info.where == 0;
                const std::size_t pieceFirst = out.points.size();
                // Middle links are emitted by the tracer; the first and last ones come back.
                const std::uint16_t r = RteTraceLinkShape(info, &cursor, 1, linkEnds, &list, Emit, &e);
                if (r != 0) return r;
                const bool startsAtFoot = k == 0 && haveStartFoot, endsAtFoot = k + 1 == count && haveEndFoot;
                if (startsAtFoot || endsAtFoot) {
                    // The section's first piece starts at the start point, its last ends at the
                    // end point.
                    std::vector<AbsolutePoint> at(list.size());
                    for (std::size_t i = 0; i < list.size(); ++i)
                        if (!RteTracePointToAbs(list[i], &at[i])) return kShapeErrBlock;
                    if (startsAtFoot) PlaceFoot(at, startFoot, true);
                    if (endsAtFoot) PlaceFoot(at, endFoot, false);
                    for (const AbsolutePoint& a : at)
                        if (const std::uint16_t w = Put(info, a, nullptr, &e); w != 0) return w;
                    list.clear();
                } else if (!list.empty()) {
                    const std::uint16_t w = Emit(info, list.data(), list.size(), &e);
                    if (w != 0) return w;
                    list.clear();
                }
                if (info.where == 0 && out.points.size() > pieceFirst) out.points.back().y |= kShapeYBreak;
                std::uint32_t metres = 0, t = 0;
                RteLinkLength(stream2, info, s, &metres);
                if (time && !time(info, metres, &t, context)) return kShapeErrTime;
                if (info.where == 0 && mainLinks++ < turns) {
                    const std::uint32_t seconds = RteTurnTime(turn[mainLinks - 1]);
                    t += seconds;
                    if (advance) advance(seconds, context);
                }
                (e.toll ? out.highwayTime : out.otherTime) += t;
            }
            // The drawn line of the section ends at its last point, whatever piece wrote it.
            if (!out.points.empty()) out.points.back().y |= kShapeYBreak;
            std::uint32_t other = 0, highway = 0;
            RteSectionLengths(stream2, s, &other, &highway);
            const std::size_t offset = record->size() / 4;
            if (!WriteSection(*record, out, highway, other)) return kShapeErrFull;
            Put32(*record, offsetof(RouteRecordHeader, sectionOffset) + 4u * s, static_cast<std::uint32_t>(offset));
            distance += highway + other;
            seconds += out.highwayTime + out.otherTime;
        }
        Put32(*record, 0, kRouteRecordKind);
        Put32(*record, offsetof(RouteRecordHeader, distance), distance);
        Put32(*record, offsetof(RouteRecordHeader, time), seconds);
        Put32(*record, offsetof(RouteRecordHeader, sectionCount), sections);
        return 0;
    } catch (const std::bad_alloc&) {
        return kShapeErrMemory;
    }
}

}  // namespace rte
