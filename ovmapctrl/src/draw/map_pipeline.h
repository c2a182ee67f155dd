// The drawing pipeline of the current map: collecting the meshes of the new view through the mesh
// cache, and running the layer passes into the surface in their fixed order.
#pragma once

#include <cstdint>

#include "map_surface.h"
#include "mesh_list.h"
#include "platform/dc.h"

struct MapInstance;

// The service area's corners as mesh positions of a data level: the data range.
struct MapDataRange {
    MeshPosition low;
    MeshPosition high;
};
MapDataRange MapDataRangeOf(int level);

// The largest number of mesh rows a view collects; a taller view keeps the rows nearest its
// centre and reports the list full.
inline constexpr int kMapCollectRows = 32;

// Collects the meshes of the new view at its data level: sets the used kinds, fetches every mesh
// of the view and adds it to the mesh list. true when no mesh of the view is missing from the
// source.
bool MapCollectMeshes(MapInstance* inst);

// Runs the layer passes for the current view's redraw mask (full, base restore, pin update or
// figure update) into the surface, then releases the meshes and marks the new view drawn.
void MapDrawLayers(MapInstance* inst);

// ---- the layers other parts of the engine draw ----

// The passes, in the names a pass observer receives.
enum class MapPass {
    Background,
    Missing,
    Blocks,
    Areas,
    Roads,          // arguments: road level (0 in one-pass drawing) and pass (0 casing, 1 fill)
    Symbols,
    SaveBase,
    RestoreBase,
    MeshGrid,       // argument: grid mode 1 or 2
    MeshCodes,      // argument: code mode 1 or 2
    Traffic,
    BackPictures,
    Route,
    Figures,        // argument: 1 from the first changed figure, 0 all
    Pins,           // argument: 1 the changed units only, 0 all
    Names,
    RangeRings,
    HomeMark,
};

// Drawing steps of the overlays and widgets, set by the code that draws them; a step that is not
// set draws nothing.
struct MapLayerHooks {
    void (*traffic)() = nullptr;
    void (*backPictures)() = nullptr;
    void (*route)() = nullptr;
    void (*figures)(int fromChanged) = nullptr;
    void (*pins)(int changedOnly) = nullptr;
    // 1 when pins moved, changed or went since they were last drawn in full: a pin or figure
    // update then redraws the overlays over the saved base image instead.
    int (*pinsNeedBase)() = nullptr;
    // The same for figures.
    int (*figuresNeedBase)() = nullptr;
    MeshCallback meshGridMesh = nullptr;
    void (*meshGridView)() = nullptr;
    MeshCallback meshCodeMesh = nullptr;
    void (*meshCodeView)() = nullptr;
    void (*rangeRings)() = nullptr;
    void (*homeMark)() = nullptr;
    // After every redraw: the direction mark when the direction changed, the scale bar when the
    // denominator changed, and the traffic time caption.
    void (*directionWidget)(int direction) = nullptr;
    void (*scaleBarWidget)(int denominator) = nullptr;
    void (*trafficCaption)() = nullptr;
};
MapLayerHooks& MapLayerHooksOf();
// The hooks as the overlays install them at load.
void MapLayerHooksReset();

// Sees every pass as it starts (for measurements and the engine's own tests); null for none.
using MapPassObserver = void (*)(MapPass pass, int arg1, int arg2);
void MapSetPassObserver(MapPassObserver observer);

// The number of horizontal bands, each drawn on a thread of its own, that the base map is drawn
// in (1 to 16; 4 unless set). Process-wide; the pixels are the same for any number.
inline constexpr int kMapDrawBands = 4;
void MapSetDrawBands(int bands);

// A font selected into the surface's context while the scope lives (the map font for the whole
// draw, the pin font for the pins), then the previous one.
class MapFontScope {
public:
    MapFontScope(MapSurface* surface, const plat::LogFont& lf) {
        if (surface == nullptr || !surface->dc) return;
        dc_ = surface->dc.get();
        previous_ = dc_->SelectFont(plat::Font::Create(lf));
    }
    ~MapFontScope() {
        if (dc_) dc_->SelectFont(previous_);
    }
    MapFontScope(const MapFontScope&) = delete;
    MapFontScope& operator=(const MapFontScope&) = delete;

private:
    plat::Dc* dc_ = nullptr;
    plat::Font previous_;
};
