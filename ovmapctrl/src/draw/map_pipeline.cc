// The drawing pipeline: the collection of the new view's meshes over the mesh rows of its
// quadrilateral, and the layer passes (base map, saved base image, grid and codes, names and
// overlays in their order, rings and home mark) with the hooks the other parts install.
#include "map_pipeline.h"

#include <algorithm>
#include <climits>

#include "draw_symbol.h"
#include "geodata/coords.h"
#include "geodata/mesh.h"
#include "map_instance.h"
#include "map_surface.h"
#include "map_widget.h"
#include "fig_draw.h"
#include "pin_draw.h"
#include "route_draw.h"
#include "traffic_draw.h"
#include "platform/dc.h"
#include "mesh_cache.h"
#include "mesh_draw.h"

namespace {

MapPassObserver g_observer = nullptr;
int g_drawBands = kMapDrawBands;

void Observe(MapPass pass, int a = 0, int b = 0) {
    if (g_observer) g_observer(pass, a, b);
}

// The corners of the service area.
constexpr AbsolutePoint kServiceLow{kServiceAreaLeft, kServiceAreaBottom};
constexpr AbsolutePoint kServiceHigh{kServiceAreaRight, kServiceAreaTop};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

struct DataPoint {
    std::int64_t x;
    std::int64_t y;
};

// The spans of mesh columns per mesh row of the view.
class RowSpans {
public:
    RowSpans(std::int64_t first, std::int64_t last, std::int64_t pointsX, std::int64_t pointsY)
        : first_(first), last_(last), w_(pointsX), h_(pointsY) {
        for (int i = 0; i < kMapCollectRows; ++i) {
            low_[i] = LLONG_MAX;
            high_[i] = LLONG_MIN;
        }
    }
    // A mark at a data point extends its mesh row's span to its mesh column.
    void Mark(std::int64_t x, std::int64_t y) {
        const std::int64_t row = FloorDiv(y, h_);
        if (row < first_ || row > last_) return;
        const std::int64_t col = FloorDiv(x, w_);
        const auto i = std::size_t(row - first_);
        low_[i] = std::min(low_[i], col);
        high_[i] = std::max(high_[i], col);
    }
    // Marks the start of an edge and the points on either side of each mesh row boundary that
    // it crosses.
    void Edge(const DataPoint& p, const DataPoint& q) {
        Mark(p.x, p.y);
        if (p.y == q.y) return;
        const std::int64_t lo = std::min(p.y, q.y);
        const std::int64_t hi = std::max(p.y, q.y);
        const std::int64_t k0 = std::max(FloorDiv(lo, h_) + 1, first_);
        const std::int64_t k1 = std::min(FloorDiv(hi, h_), last_ + 1);
        for (std::int64_t k = k0; k <= k1; ++k) {
            for (const std::int64_t y : {k * h_ - 1, k * h_}) {
                const std::int64_t x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
                Mark(x, y);
            }
        }
    }
    bool Has(std::int64_t row) const { return low_[std::size_t(row - first_)] <= high_[std::size_t(row - first_)]; }
    std::int64_t Low(std::int64_t row) const { return low_[std::size_t(row - first_)]; }
    std::int64_t High(std::int64_t row) const { return high_[std::size_t(row - first_)]; }

private:
    std::int64_t first_, last_, w_, h_;
    std::int64_t low_[kMapCollectRows];
    std::int64_t high_[kMapCollectRows];
};

bool InRange(const MapDataRange& r, std::int64_t col, std::int64_t row) {
    return col >= r.low.column && col <= r.high.column && row >= r.low.row && row <= r.high.row;
}

bool IsLevel5Kind(std::uint32_t kind) {
    return kind == kMapKindLevel5 || kind == kMapKindQuarterLevel5;
}

// The overlays in their order: back pictures, route, then figures and pins by the layer-above
// switch (traffic first).
void DrawOverlays(MapInstance* inst) {
    const MapLayerHooks& h = MapLayerHooksOf();
    Observe(MapPass::Traffic);
    if (h.traffic) h.traffic();
    Observe(MapPass::BackPictures);
    if (h.backPictures) h.backPictures();
    Observe(MapPass::Route);
    if (h.route) h.route();
    auto figures = [&] {
        Observe(MapPass::Figures, 0);
        if (h.figures) h.figures(0);
    };
    auto pins = [&] {
        Observe(MapPass::Pins, 0);
        if (h.pins) h.pins(0);
    };
    if (inst->draw.layerAbove) {
        figures();
        pins();
    } else {
        pins();
        figures();
    }
}

void DrawNames(MapInstance* inst) {
    Observe(MapPass::Names);
    MeshForEach(&inst->draw.meshes, MeshDrawNames);
}

// The frame of the base map ends: what it kept is drawn, and symbols are drawn at once again.
void EndBaseFrame(MapInstance* inst) {
    plat::Dc* dc = inst->surface.dc.get();
    if (!dc || !dc->InFrame()) return;
    SymbolBlitKeepIn(nullptr, {});
    dc->EndFrame();
}

// The base map, mesh by mesh, kept in a frame of the surface's context and drawn in bands on
// threads of their own; then its copy kept for overlay-only redraws. The frame stays open for
// the names that may follow (EndBaseFrame ends it).
void DrawBaseMap(MapInstance* inst) {
    MapMeshList* list = &inst->draw.meshes;
    const MapViewTransform& v = inst->draw.next;
    plat::Dc* dc = inst->surface.dc.get();
    if (dc) {
        dc->StartFrame(g_drawBands);
        SymbolBlitKeepIn(dc, inst->surface.bitmap);
    }
    Observe(MapPass::Background);
    MeshDrawBackground();
    Observe(MapPass::Missing);
    MeshForEach(list, MeshDrawMissing);
    if (v.blockType != 0 && v.dataLevel == 5) {
        Observe(MapPass::Blocks);
        MeshForEach(list, MeshDrawBlocks);
    }
    Observe(MapPass::Areas);
    MeshForEach(list, MeshDrawAreas);
    if (v.roadType == 1) {
        for (int level = 11; level >= 1; --level) {
            for (int pass = 0; pass <= 1; ++pass) {
                Observe(MapPass::Roads, level, pass);
                MeshSetRoadPass(level, pass);
                MeshForEach(list, MeshDrawRoads);
            }
        }
    } else {
        Observe(MapPass::Roads, 0, 0);
        MeshSetRoadPass(0, 0);
        MeshForEach(list, MeshDrawRoads);
    }
    Observe(MapPass::Symbols);
    MeshForEach(list, MeshDrawSymbols);
    // The copy follows the base map in the frame: each band saves its rows once they are drawn.
    Observe(MapPass::SaveBase);
    MapSurfaceSaveBaseInFrame();
}

}  // namespace

MapDataRange MapDataRangeOf(int level) {
    MapDataRange r{};
    MeshPositionFromAbs(&r.low, &kServiceLow, level);
    MeshPositionFromAbs(&r.high, &kServiceHigh, level);
    return r;
}

bool MapCollectMeshes(MapInstance* inst) {
    MapViewTransform& v = inst->draw.next;
    MapMeshList& list = inst->draw.meshes;
    std::int32_t& status = inst->draw.status;
    list.level = v.dataLevel;
    inst->view.usedBaseKinds = 0;
    inst->view.usedLevel5Kind = 0;

    // The collection rectangle's corners as positions (the drawing pass keeps their bounds as
    // the view's absolute rectangle).
    const MapDotRect& cr = v.collectRect;
    const MapDot corners[4] = {
        {cr.left, cr.top}, {cr.right, cr.top}, {cr.right, cr.bottom}, {cr.left, cr.bottom}};
    AbsolutePoint abs[4];
    for (int i = 0; i < 4; ++i) {
        abs[i] = v.origin;
        MapSurfaceToAbs(&v, &corners[i], &abs[i]);
    }

    const MapDataLevel& L = v.level;
    const MapDataRange range = MapDataRangeOf(v.dataLevel);
    auto toPoints = [&](const AbsolutePoint& a) {
        return DataPoint{(std::int64_t(a.x) - L.originX) * L.unitDenX / L.unitNumX,
                         (std::int64_t(a.y) - L.originY) * L.unitDenY / L.unitNumY};
    };
    DataPoint pts[4];
    std::int64_t first = LLONG_MAX, last = LLONG_MIN;
    for (int i = 0; i < 4; ++i) {
        pts[i] = toPoints(abs[i]);
        const std::int64_t row = FloorDiv(pts[i].y, L.pointsY);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last - first + 1 > kMapCollectRows) {
        // Too tall for the row spans: keep the rows around the centre's row.
        const std::int64_t centre = FloorDiv(toPoints(v.centre).y, L.pointsY);
        first = std::clamp(centre - kMapCollectRows / 2, first, last - kMapCollectRows + 1);
        last = first + kMapCollectRows - 1;
        status |= kDrawStatusListFull;
    }
    RowSpans spans(first, last, L.pointsX, L.pointsY);
    for (int i = 0; i < 4; ++i) spans.Edge(pts[i], pts[(i + 1) % 4]);

    const auto kind = static_cast<std::uint32_t>(L.kind);
    bool fetched = false;
    for (std::int64_t row = first; row <= last; ++row) {
        if (!spans.Has(row)) continue;
        for (std::int64_t col = spans.Low(row); col <= spans.High(row); ++col) {
            const MeshPosition pos{std::int32_t(col), std::int32_t(row)};
            MeshCode code = 0;
            std::int32_t sub = 0;
            if (InRange(range, col, row) && MeshCodeFromPosition(&pos, kind, &code, &sub)) {
                fetched = true;
                status |= MeshListAdd(&list, MeshCacheFetch(kind, code, sub), pos);
            } else {
                status |= MeshListAdd(&list, kMeshNoData, pos);
            }
        }
    }
    if (fetched) {
        if (IsLevel5Kind(kind)) {
            inst->view.usedLevel5Kind = 1;
        } else {
            inst->view.usedBaseKinds = 1;
        }
    }
    if (!inst->view.usedBaseKinds && !inst->view.usedLevel5Kind) inst->view.usedBaseKinds = 1;
    return (status & kDrawStatusMissing) == 0;
}

void MapDrawLayers(MapInstance* inst) {
    const MapLayerHooks& h = MapLayerHooksOf();
    std::uint32_t m = inst->draw.current.redrawMask;
    if ((m == 4 || m == 8) && ((h.pinsNeedBase && h.pinsNeedBase()) ||
                               (h.figuresNeedBase && h.figuresNeedBase()))) {
        m = 2;
    }
    MapMeshList* list = &inst->draw.meshes;
    MapFontScope font(&inst->surface, inst->draw.mapFont);
    MeshPassBegin();
    // The base map's frame ends on every way out, a failed pass included.
    struct FrameEnd {
        MapInstance* inst;
        ~FrameEnd() { EndBaseFrame(inst); }
    } frameEnd{inst};

    if (m == 4 || m == 8) {
        // Pin or figure update over the current image.
        Observe(MapPass::Traffic);
        if (h.traffic) h.traffic();
        if (m == 4) {
            Observe(MapPass::Pins, 1);
            if (h.pins) h.pins(1);
            if (!inst->draw.layerAbove) {
                Observe(MapPass::Figures, 0);
                if (h.figures) h.figures(0);
            }
        } else {
            Observe(MapPass::Figures, 1);
            if (h.figures) h.figures(1);
            if (inst->draw.layerAbove) {
                Observe(MapPass::Pins, 0);
                if (h.pins) h.pins(0);
            }
        }
        if (inst->draw.namesLast) DrawNames(inst);
    } else {
        if (m != 2) {
            DrawBaseMap(inst);
        } else {
            Observe(MapPass::RestoreBase);
            MapSurfaceRestoreBase();
        }
        const MapViewTransform& v = inst->draw.next;
        // Names drawn straight after the base map join its frame; anything else ends it first.
        if (v.meshGrid != 0 || v.meshCode != 0 || inst->draw.namesLast) EndBaseFrame(inst);
        if (v.meshGrid == 1) {
            Observe(MapPass::MeshGrid, 1);
            if (h.meshGridMesh) MeshForEach(list, h.meshGridMesh);
        } else if (v.meshGrid == 2) {
            Observe(MapPass::MeshGrid, 2);
            if (h.meshGridView) h.meshGridView();
        }
        if (v.meshCode == 1) {
            Observe(MapPass::MeshCodes, 1);
            if (h.meshCodeMesh) MeshForEach(list, h.meshCodeMesh);
        } else if (v.meshCode == 2) {
            Observe(MapPass::MeshCodes, 2);
            if (h.meshCodeView) h.meshCodeView();
        }
        if (inst->draw.namesLast) {
            DrawOverlays(inst);
            DrawNames(inst);
        } else {
            DrawNames(inst);
            EndBaseFrame(inst);
            DrawOverlays(inst);
        }
    }
    Observe(MapPass::RangeRings);
    if (h.rangeRings) h.rangeRings();
    Observe(MapPass::HomeMark);
    if (h.homeMark) h.homeMark();
    // The meshes go back to the cache; the new view is drawn.
    MeshListRelease(list);
    inst->draw.next.state = kMapViewDrawn;
    MeshPassEnd();
}

namespace {

MapLayerHooks BuiltLayerHooks() {
    MapLayerHooks h;
    WidgetInstallHooks(&h);
    PinInstallHooks(&h);
    FigInstallHooks(&h);
    RouteInstallHooks(&h);
    TrafficInstallHooks(&h);
    return h;
}

}  // namespace

MapLayerHooks& MapLayerHooksOf() {
    static MapLayerHooks hooks = BuiltLayerHooks();
    return hooks;
}

void MapLayerHooksReset() { MapLayerHooksOf() = BuiltLayerHooks(); }

void MapSetPassObserver(MapPassObserver observer) { g_observer = observer; }

void MapSetDrawBands(int bands) { g_drawBands = std::clamp(bands, 1, 16); }
