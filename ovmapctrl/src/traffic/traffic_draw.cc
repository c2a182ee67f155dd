// Drawing the traffic overlay: the meshes of the view, their blocks from the traffic cache, and
// per section the shifted congestion lines with their heads, the regulation and obstacle lines,
// their signs beside the line's start, and the parking and area signs.
#include "traffic_draw.h"

#include <algorithm>
#include <new>
#include <vector>

#include "draw_pass.h"
#include "fig_geometry.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "map_scale.h"
#include "map_server_source.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "palette.h"
#include "style_convert.h"
#include "traffic_bitmaps.h"
#include "traffic_cache.h"
#include "view_table.h"

namespace {

// The secondary meshes.
constexpr std::int32_t kTrafficMeshLevel = 3;
// The largest number of meshes one drawing or hit test looks at.
constexpr std::int64_t kTrafficMaxMeshes = 4096;

constexpr int kJamColourFirst = kViewTrafficFirst;          // + level + 4 x road kind
constexpr int kRegColourFirst = kViewTrafficFirst + 16;     // + road kind
constexpr std::int32_t kBlack = 0x000000;
// Pen kind and fill word of the traffic lines and heads: no pen of its own, so that a line is
// its solid underlay in the gap colour; a head is filled solid with a solid outline.
constexpr std::uint16_t kTrafficPen = 0x8181;

// Shift levels and head sizes by road kind, at data levels 2 and 3 / otherwise.
constexpr std::int32_t kJamShift[2][kTrafficRoadKinds] = {{5, 5, 4, 4}, {6, 6, 5, 5}};
constexpr std::int32_t kRegShift[2][kTrafficRoadKinds] = {{3, 3, 2, 2}, {4, 4, 3, 3}};
constexpr std::int32_t kJamHead[2] = {3, 5};
constexpr std::int32_t kRegHead = 3;

// The box around a sign's point that must meet the view, left, top, right, bottom.
constexpr std::int32_t kSignBox[4] = {-25, -12, 12, 12};
constexpr std::int32_t kAreaBox[4] = {-25, -12, 16, 12};

constexpr std::int32_t kMarkShiftLevel = 3;

int Coarse(std::int32_t dataLevel) { return dataLevel == 2 || dataLevel == 3 ? 0 : 1; }

// What one drawing entry works with.
struct TrafficScene {
    MapInstance* inst;
    const MapViewTransform* view;
    FigFrame frame;
    MeshRange meshes;
};

// The scene of the current map, when traffic is drawn at its scale.
bool Scene(TrafficScene* s) {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr || !DrawPassIsOpen()) return false;
    const MapViewTransform* view = &inst->draw.next;
    if (!TrafficAtScale(view->denominator)) return false;
    s->inst = inst;
    s->view = view;
    s->frame = FigDrawFrame(view);
    s->meshes = TrafficMeshesOf(DrawPassViewRect());
    return true;
}

std::int32_t ColourOf(const MapInstance* inst, int entry) {
    return std::int32_t(PaletteWin(inst->draw.viewTable.entries[entry].colour));
}

DrawStyle Style(std::int32_t colour, std::int32_t width) {
    DrawStyle s{};
    for (std::int32_t& c : s.Colour) c = -1;
    s.Colour[0] = colour;
    s.Colour[1] = colour;
    s.Width = width;
    s.Flags = kTrafficPen;
    return s;
}

DrawRuns RunsOf(const MapDot* dots, std::size_t n) {
    DrawRuns runs;
    for (std::size_t i = 0; i < n; ++i) runs.dots.push_back(plat::Point{dots[i].x, dots[i].y});
    if (n > 0) runs.sizes.push_back(std::int32_t(n));
    return runs;
}

void Line(const std::vector<MapDot>& dots, std::int32_t colour, std::int32_t width) {
    if (dots.size() < 2) return;
    DrawRunsLines(RunsOf(dots.data(), dots.size()), Style(colour, width));
}

void Head(const FigOffsetLine& built, std::int32_t pen, std::int32_t fill, std::int32_t width) {
    if (!built.hasHead) return;
    DrawStyle s = Style(pen, width);
    s.Colour[1] = fill;
    DrawRunFill(RunsOf(built.head, 4), s);
}

// A traffic line in colour c: road kind 2 plain and `wide` dots wide, the others 4 dots wide in
// black with 2 dots of c on top.
void TrafficLine(const std::vector<MapDot>& dots, std::uint32_t roadKind, std::int32_t c,
                 std::int32_t wide) {
    if (roadKind == 2) {
        Line(dots, c, wide);
    } else {
        Line(dots, kBlack, 4);
        Line(dots, c, 2);
    }
}

// Converts points [from, to) of a run to positions.
void RunPositions(const TrafficBase& base, const std::uint8_t* points, std::uint32_t from,
                  std::uint32_t to, std::vector<AbsolutePoint>* out) {
    out->clear();
    for (std::uint32_t i = from; i < to; ++i)
        out->push_back(TrafficPointToAbs(base, TrafficPointAt(points, i)));
}

// Calls f(from, to) for every run of a point list: a run ends at a point whose x has one of the
// `end` bits. Points after the last run end belong to no run.
template <class F>
void ForEachRun(const std::uint8_t* points, std::uint32_t count, std::uint16_t end, F f) {
    std::uint32_t from = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (TrafficPointAt(points, i).x & end) {
            f(from, i + 1);
            from = i + 1;
        }
    }
}

bool BoxMeetsClip(const MapDot& d, const std::int32_t box[4]) {
    const GeoRect c = DrawPassClip();
    return std::int64_t(d.x) + box[0] <= c.right && std::int64_t(d.x) + box[2] >= c.left &&
           std::int64_t(d.y) + box[1] <= c.bottom && std::int64_t(d.y) + box[3] >= c.top;
}

// The signs of one drawing entry (parking, areas, obstacle marks, regulation marks) take cells
// of a sign's size over the drawn area, one sign a cell, the first one drawn keeping it: a block
// from the server that puts signs on every dot, or stacks them on a few, costs a redraw no more
// than signs side by side over the whole surface. The cells live with the map and start empty
// in every entry.
constexpr std::int32_t kSignCellWidth = kTrafficSymbolWidth;
constexpr std::int32_t kSignCellHeight = kTrafficSymbolHeight;
// How far a sign's point may lie outside the clip rectangle with its box still meeting it.
constexpr std::int32_t kSignReachLeft = 16, kSignReachRight = 25, kSignReachUp = 12,
                       kSignReachDown = 12;
static_assert(kSignReachLeft >= kAreaBox[2] && kSignReachLeft >= kSignBox[2] &&
              kSignReachRight >= -kSignBox[0] && kSignReachRight >= -kAreaBox[0] &&
              kSignReachUp >= kSignBox[3] && kSignReachDown >= -kSignBox[1]);

void SignCellsBegin(MapInstance* inst) { inst->traffic.signCells.clear(); }

// Takes the cell of a sign's point for a sign; false when a sign holds it already.
bool TakeSignCell(std::vector<std::uint8_t>* cells, const MapDot& d) {
    const GeoRect c = DrawPassClip();
    const std::int64_t left = std::int64_t(c.left) - kSignReachLeft;
    const std::int64_t top = std::int64_t(c.top) - kSignReachUp;
    const std::int64_t width = std::int64_t(c.right) + kSignReachRight - left + 1;
    const std::int64_t height = std::int64_t(c.bottom) + kSignReachDown - top + 1;
    const std::int64_t columns = (width + kSignCellWidth - 1) / kSignCellWidth;
    const std::int64_t rows = (height + kSignCellHeight - 1) / kSignCellHeight;
    const std::int64_t x = d.x - left, y = d.y - top;
    if (x < 0 || y < 0 || x >= width || y >= height) return true;  // outside every box's reach
    try {
        if (cells->empty()) cells->assign(std::size_t(columns * rows), 0);
    } catch (const std::bad_alloc&) {
        return true;  // without room to remember it the sign is drawn all the same
    }
    std::uint8_t& cell = (*cells)[std::size_t(y / kSignCellHeight * columns + x / kSignCellWidth)];
    if (cell != 0) return false;
    cell = 1;
    return true;
}

void Sign(MapInstance* inst, const SymbolRecord* symbol, const MapDot& d,
          const std::int32_t box[4]) {
    if (symbol == nullptr || !BoxMeetsClip(d, box)) return;
    if (!TakeSignCell(&inst->traffic.signCells, d)) return;
    DrawStyle s{};
    StyleFromSymbol(*symbol, &s);
    DrawSymbol(kZoomNormal, d.x, d.y, s);
}

// Runs `draw` over the blocks of the scene's meshes whose section is present and sound; marks
// the traffic drawn when a section was processed and `showsCaption` (every section but
// congestion).
template <class Read, class Draw>
void EachSection(const TrafficScene& s, Read read, Draw draw, bool showsCaption) {
    auto visitBlock = [&](const TrafficBlockReader& block) {
        auto visitItem = [&](const auto& item) { draw(item); };
        if (read(block, visitItem) == 1 && showsCaption) s.inst->traffic.drawn = 1;
    };
    TrafficForEachBlock(s.meshes, visitBlock);
}

// ---- the regulation and obstacle lines and signs ----

template <class Item>
bool LineShown(const TrafficScene& s, const Item& item, const std::int32_t flags[4],
               TrafficChoice* choice) {
    const std::uint32_t head = item.record.head;
    return TrafficRoadKindShown(flags, TrafficRoadKind(head), s.view->dataLevel) &&
           TrafficRegulationChoice(TrafficKindA(head), TrafficKindB(head), item.valueC,
                                   item.valueD, choice);
}

template <class Item>
void DrawItemLines(const TrafficScene& s, const Item& item, const std::int32_t flags[4],
                   std::vector<AbsolutePoint>* run) {
    TrafficChoice choice{};
    if (!LineShown(s, item, flags, &choice)) return;
    const std::uint32_t k = TrafficRoadKind(item.record.head);
    const std::int32_t c = ColourOf(s.inst, kRegColourFirst + int(k));
    const std::int32_t shift = kRegShift[Coarse(s.view->dataLevel)][k];
    ForEachRun(item.points, item.count, kTrafficRunEnd, [&](std::uint32_t from, std::uint32_t to) {
        if (to - from < 2) return;
        RunPositions(item.base, item.points, from, to, run);
        FigOffsetLine built;
        if (FigOffsetLineBuild(s.frame, run->data(), std::int32_t(run->size()), shift, 0,
                               kRegHead + 2, &built)) {
            TrafficLine(built.line, k, c, 3);
        }
        s.inst->traffic.drawn = 1;
    });
}

template <class Item>
void DrawItemMarks(const TrafficScene& s, const Item& item, const std::int32_t flags[4]) {
    TrafficChoice choice{};
    if (!LineShown(s, item, flags, &choice)) return;
    const SymbolRecord* symbol = TrafficSymbolFor(choice, TrafficRoadKind(item.record.head));
    if (symbol == nullptr) return;
    ForEachRun(item.points, item.count, kTrafficRunEnd, [&](std::uint32_t from, std::uint32_t to) {
        const TrafficPoint first = TrafficPointAt(item.points, from);
        if (!(first.x & kTrafficMark)) return;
        const AbsolutePoint at = TrafficPointToAbs(item.base, first);
        MapDot d{};
        if (!MapAbsToSurface(s.view, &at, &d)) return;
        if (to - from >= 2) {
            // Beside the line's start, on the side its line is moved to (left of its first segment).
            const AbsolutePoint a = TrafficPointToAbs(item.base, TrafficPointAt(item.points, from + 1));
            MapDot e{};
            if (MapAbsToSurface(s.view, &a, &e)) {
                const int sector = FigSector(std::int64_t(e.x) - d.x, std::int64_t(e.y) - d.y);
                const MapDot v = FigSectorShift(sector, kMarkShiftLevel);
                d = MapDot{d.x + v.x, d.y + v.y};
            }
        }
        Sign(s.inst, symbol, d, kSignBox);
    });
}

using RoadKindFlags = std::int32_t (MapTrafficSettings::*)[kTrafficRoadKinds];

template <class Item, class Read>
void DrawLinesOrMarks(int marks, RoadKindFlags field, Read read) {
    TrafficScene s{};
    if (!Scene(&s)) return;
    if (marks) SignCellsBegin(s.inst);
    std::vector<AbsolutePoint> run;
    EachSection(
        s, read,
        [&](const Item& item) {
            const std::int32_t* flags = s.inst->traffic.*field;
            if (marks) {
                DrawItemMarks(s, item, flags);
            } else {
                DrawItemLines(s, item, flags, &run);
            }
        },
        true);
}

}  // namespace

int TrafficAtScale(std::int32_t denominator) {
    return denominator >= kTrafficScaleMin && denominator <= kTrafficScaleMax ? 1 : 0;
}

MapInstance* TrafficMapAtScale(int id) {
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr || inst->draw.current.state < kMapViewCommitted) return nullptr;
    return TrafficAtScale(inst->draw.current.denominator) ? inst : nullptr;
}

bool TrafficSurfaceMeshes(MapInstance* inst, MeshRange* out) {
    const MapMargin& around = MapMarginTable[kMapMarginSurface];
    const MapDotRect surface{-around.left, -around.top, inst->surface.formWidth - 1 + around.right,
                             inst->surface.formHeight - 1 + around.bottom};
    return MapRangeFromWindowRect(surface, kTrafficMeshLevel, out);
}

MeshRange TrafficMeshesOf(const GeoRect& abs) {
    const AbsolutePoint a{abs.left, abs.top}, b{abs.right, abs.bottom};
    MeshPosition p{}, q{};
    MeshPositionFromAbs(&p, &a, kTrafficMeshLevel);
    MeshPositionFromAbs(&q, &b, kTrafficMeshLevel);
    return MeshRange{std::min(p.column, q.column), std::min(p.row, q.row),
                     std::max(p.column, q.column), std::max(p.row, q.row)};
}

void TrafficForEachBlock(const MeshRange& range, TrafficVisit<TrafficBlockReader> visit) {
    const std::int64_t cols = std::int64_t(range.lastColumn) - range.firstColumn + 1;
    const std::int64_t rows = std::int64_t(range.lastRow) - range.firstRow + 1;
    if (cols <= 0 || rows <= 0 || cols * rows > kTrafficMaxMeshes) return;
    for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
        for (std::int32_t col = range.firstColumn; col <= range.lastColumn; ++col) {
            const MeshPosition pos{col, row};
            MeshCode code = 0;
            std::int32_t sub = 0;
            if (!MeshCodeFromPosition(&pos, kTrfDataKind, &code, &sub)) continue;
            const int slot = TrafficCacheFetch(kTrfDataKind, code, kTrfDataType);
            if (slot == kTrafficCacheNoSlot) continue;
            std::uint32_t length = 0;
            if (const std::uint8_t* data = TrafficCacheData(slot, &length)) {
                visit(TrafficBlockReader(data, length));
                TrafficCacheUnlock(slot);
            }
            TrafficCacheRelease(slot);
        }
    }
}

int TrafficRoadKindShown(const std::int32_t flags[kTrafficRoadKinds], std::uint32_t roadKind,
                         std::int32_t dataLevel) {
    if (roadKind >= std::uint32_t(kTrafficRoadKinds)) return 0;
    if (dataLevel == 2 && roadKind == 2) return 0;
    return flags[roadKind] != 0 ? 1 : 0;
}

void TrafficDrawBegin() {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr) return;
    inst->traffic.drawn = 0;
    int time = 0;
    inst->traffic.time = OVTrfSrvrGetTime(&time) == 1 ? time : -1;
}

void TrafficDrawCongestion() {
    TrafficScene s{};
    if (!Scene(&s)) return;
    const int coarse = Coarse(s.view->dataLevel);
    std::vector<AbsolutePoint> run;
    auto draw = [&](const TrafficCongestionGroup& g) {
        ForEachRun(g.points, g.count, std::uint16_t(kTrafficRunEnd | kTrafficMark),
                   [&](std::uint32_t from, std::uint32_t to) {
            const TrafficPoint first = TrafficPointAt(g.points, from);
            const TrafficPoint last = TrafficPointAt(g.points, to - 1);
            const std::uint32_t level = (first.x >> 12) & 3;
            const std::uint32_t k = (last.y >> 10) & 3;
            if (!(s.inst->traffic.jamMasks[k] & (1u << level))) return;
            if (s.view->dataLevel == 2 && k == 2) return;
            RunPositions(g.base, g.points, from, to, &run);
            FigOffsetLine built;
            const int head = (last.x & kTrafficMark) ? 1 : 0;
            if (!FigOffsetLineBuild(s.frame, run.data(), std::int32_t(run.size()),
                                    kJamShift[coarse][k], head, kJamHead[coarse] + 2, &built)) {
                return;
            }
            const std::int32_t c = ColourOf(s.inst, kJamColourFirst + int(level) + 4 * int(k));
            if (k == 2) {
                Head(built, c, c, 4);
                Line(built.line, c, 3);
            } else {
                Head(built, kBlack, kBlack, 4);
                Line(built.line, kBlack, 4);
                Line(built.line, c, 2);
                Head(built, c, c, 2);
            }
        });
    };
    EachSection(
        s, [](const TrafficBlockReader& b, auto& v) { return b.Congestion(v); }, draw, false);
}

void TrafficDrawParking() {
    TrafficScene s{};
    if (!Scene(&s) || !s.inst->traffic.parking) return;
    SignCellsBegin(s.inst);
    auto draw = [&](const TrafficParkingItem& item) {
        const SymbolRecord* symbol = TrafficParkingSymbol(item.record.p >> 29);
        if (symbol == nullptr) return;
        const AbsolutePoint at = TrafficPointToAbs(item.base, item.point);
        MapDot d{};
        if (MapAbsToSurface(s.view, &at, &d)) Sign(s.inst, symbol, d, kSignBox);
    };
    EachSection(s, [](const TrafficBlockReader& b, auto& v) { return b.Parking(v); }, draw, true);
}

void TrafficDrawAreas() {
    TrafficScene s{};
    if (!Scene(&s) || !s.inst->traffic.serviceAreas) return;
    SignCellsBegin(s.inst);
    auto draw = [&](const TrafficAreaItem& item) {
        const SymbolRecord* symbol = TrafficAreaSymbol(
            TrafficAreaSymbolNumber(item.record.name, kTrafficTextBytes - 1));
        const AbsolutePoint at = TrafficPointToAbs(item.base, item.point);
        MapDot d{};
        if (MapAbsToSurface(s.view, &at, &d)) Sign(s.inst, symbol, d, kAreaBox);
    };
    EachSection(s, [](const TrafficBlockReader& b, auto& v) { return b.Areas(v); }, draw, true);
}

void TrafficDrawObstacles(int marks) {
    DrawLinesOrMarks<TrafficObstacleItem>(
        marks, &MapTrafficSettings::obstacles,
        [](const TrafficBlockReader& b, auto& v) { return b.Obstacles(v); });
}

void TrafficDrawRegulations(int marks) {
    DrawLinesOrMarks<TrafficRegulationItem>(
        marks, &MapTrafficSettings::regulations,
        [](const TrafficBlockReader& b, auto& v) { return b.Regulations(v); });
}

void TrafficDrawAll() {
    TrafficDrawBegin();
    TrafficDrawCongestion();
    TrafficDrawParking();
    TrafficDrawAreas();
    TrafficDrawObstacles(0);
    TrafficDrawRegulations(0);
    TrafficDrawObstacles(1);
    TrafficDrawRegulations(1);
}

void TrafficInstallHooks(MapLayerHooks* hooks) { hooks->traffic = TrafficDrawAll; }
