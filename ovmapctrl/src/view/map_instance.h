// Map instances: one per host window, kept in an engine-wide list (newest first). Every export
// selects its instance first; the selected instance is the current one that the rest of the
// engine works on.
#pragma once

#include <cstdint>
#include <memory>

#include "fig_store.h"
#include "geodata/coords.h"
#include "map_result.h"
#include "map_surface.h"
#include "map_view.h"
#include "mesh_list.h"
#include "pin_store.h"
#include "route_store.h"
#include "traffic_settings.h"
#include "platform/gdi_objects.h"
#include "platform/win.h"
#include "view_table.h"

// The requested or the current view of a map: twenty signed 32-bit fields in this order.
struct MapViewSettings {
    std::int32_t visible;
    std::int32_t centreX;
    std::int32_t centreY;
    std::int32_t direction;         // 0..255
    std::int32_t directionVisible;
    std::int32_t scaleStep;         // 0..16
    std::int32_t scaleRecord;       // derived by the redraw
    std::int32_t scaleDenominator;  // 1,000..12,800,000
    std::int32_t mapTypeRow;        // derived by the redraw
    std::int32_t scaleVisible;
    std::int32_t homeX;
    std::int32_t homeY;
    std::int32_t homeVisible;
    std::int32_t namesLast;
    std::int32_t layerAbove;
    std::int32_t meshGrid;
    std::int32_t meshCode;
    std::int32_t blockType;
    std::int32_t roadType;
    std::int32_t roadMapType;       // 0..2
};
static_assert(sizeof(MapViewSettings) == 80);

// The overlays that a map and the copies made from it share: pin units, figure layers and
// route records. Shared by reference count, so that a copy never outlives them whichever map
// is deleted first. The overlay code fills this record in.
struct MapSharedOverlays {
    FigState figures;
    RouteDisplayState routes;
};

struct MapViewBlock {
    std::int32_t scrollWidth;  // pixels per OVMapScroll, 0..999
    AbsolutePoint drawnCentre;  // centre of the last redraw that drew the map
    std::int32_t redrawPending;
    std::int32_t styleChangePending;
    std::int32_t usedBaseKinds;   // flags of the last mesh collection
    std::int32_t usedLevel5Kind;
    MapViewSettings request;
    MapViewSettings current;   // all -1 until the first redraw
    PinState pins;  // its layer records are copied into a copy; the units they name are shared
    std::shared_ptr<MapSharedOverlays> overlays;
};

// The distance rings of OVMapDrawRange.
struct MapRangeRings {
    std::int32_t shown;
    AbsolutePoint centre;
    std::int32_t rangeMetres;
    std::int32_t stepMetres;
};

// The home mark: shown flag and position (its symbol comes with the widget drawing).
struct MapHomeMark {
    std::int32_t shown;
    AbsolutePoint position;
};

struct MapDrawContext {
    std::int32_t status;          // drawing status bits of the redraw
    MapViewTransform current;     // the view last drawn
    MapViewTransform next;        // the view being built
    std::uint32_t currentMaskCopy;  // the current view's redraw mask, kept until a commit
    MapMeshList meshes;           // the meshes of the view being drawn
    MapRangeRings rings;
    MapHomeMark home;
    std::int32_t namesLast;
    std::int32_t layerAbove;
    plat::LogFont mapFont;      // the names
    plat::LogFont addressFont;
    ViewTable viewTable;        // the map's drawing styles
};

struct MapInstance {
    MapInstance* next;
    std::int32_t id;
    std::int32_t copy;        // made by OVMapCopyWindow: shares the overlays of its source
    std::int32_t serverUsed;  // set by OVMapSetServerUsed
    MapSurface surface;
    MapDrawContext draw;
    MapViewBlock view;
    MapTrafficSettings traffic;
};

// The default map font: "ＭＳ Ｐゴシック" 16 pixels high, regular, character set 128. New maps
// draw their names in it, and text figures without a font of their own use it.
plat::LogFont MapDefaultFont();

// The current instance, or none.
MapInstance* MapCurrentInstance();
// The first instance of the engine-wide list (walk on by `next`), or none.
MapInstance* MapFirstInstance();
// 1 when the id names an instance, which is then current; else 0 (the current one stays).
int MapSelectInstance(std::int32_t id);
// Selects the map of `id` and returns it; for an unknown id stores `unknownCode` (nothing when
// it is 0) and returns null.
MapInstance* MapSelect(std::int32_t id, std::int32_t unknownCode = kMapUnknownId);
// Posts the message registered for event 0 or 1 (when not 0) to the current map's window.
void MapPostEvent(int index);
// True when some map has its server-used flag set.
bool MapAnyInstanceUsesServer();

// The library's load and unload steps.
void MapEngineAttach();
void MapEngineDetach();
// An unload followed by a fresh load: every map freed, map ids and event messages as at load,
// no data source, the caches empty, the drawing templates as built. Tests call it to leave the
// process as they found it.
void MapEngineReload();
