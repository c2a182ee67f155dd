// Map instances and the engine-wide state: creating, copying, selecting and deleting maps, the
// map events, the server-used flags of the maps, and the library's load and unload steps.
#include "map_instance.h"
#include "export_guard.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "map_result.h"
#include "map_source.h"
#include "map_pipeline.h"
#include "mesh_cache.h"
#include "ovmapctrl/map.h"
#include "platform/text.h"
#include "style_templates.h"
#include "traffic_cache.h"

namespace {

MapInstance* g_list = nullptr;     // newest first
MapInstance* g_current = nullptr;
std::int32_t g_lastId = 0;         // ids count up from 1 and are never reused
plat::UINT g_events[2] = {0, 0};   // window messages of events 0 and 1

constexpr MapViewSettings kDefaultView{
    1,          // visible
    183200168,  // centre: 139 degrees 46 minutes 14.29 seconds east
    247091718,  // 35 degrees 40 minutes 38.45 seconds north
    0,          // direction
    1,          // direction widget shown
    11,         // scale step
    0,          // scale record
    12000,      // scale denominator
    0,          // map-type row
    1,          // scale bar shown
    0, 0,       // no home
    1,          // home mark shown
    0,          // names not last
    0,          // layer order
    0,          // mesh grid
    0,          // mesh codes
    0,          // city-block type
    1,          // road type
    0,          // road map type
};

MapViewSettings AllMinusOne() {
    MapViewSettings s;
    auto* f = reinterpret_cast<std::int32_t*>(&s);
    for (std::size_t i = 0; i < sizeof(s) / sizeof(std::int32_t); ++i) f[i] = -1;
    return s;
}

void ViewDefaults(MapViewBlock* v) {
    v->scrollWidth = 10;
    v->request = kDefaultView;
    v->current = AllMinusOne();
    v->overlays = std::make_shared<MapSharedOverlays>();
    PinStateInit(&v->pins);
}

// The face of both map fonts.
void SetDefaultFace(plat::LogFont* lf) {
    plat::Cp932Copy(lf->faceName, sizeof lf->faceName, plat::Sjis("ＭＳ Ｐゴシック"));
}

void DrawDefaults(MapDrawContext* d) {
    d->status = 0;
    MeshListInit(&d->meshes);
    d->current.state = kMapViewNone;
    d->next.state = kMapViewNone;
    d->mapFont = MapDefaultFont();
    d->addressFont = plat::LogFont{};
    d->addressFont.height = -12;
    d->addressFont.weight = 400;
    d->addressFont.charSet = 128;
    SetDefaultFace(&d->addressFont);
    ViewTableInit(&d->viewTable);
}

bool WindowHasMap(plat::HWND window) {
    for (MapInstance* p = g_list; p; p = p->next) {
        if (p->surface.window == window) return true;
    }
    return false;
}

void MapFreeInstance(MapInstance* inst) {
    MapSurfaceFree(&inst->surface);
    // The shared overlays go with the last map that holds them (a copy's source may go first).
    inst->view.overlays.reset();
    delete inst;
}

// Gives a new instance its id, puts it at the head of the list and makes it current.
std::int32_t Adopt(MapInstance* inst) {
    inst->id = ++g_lastId;
    inst->next = g_list;
    g_list = inst;
    g_current = inst;
    return inst->id;
}

// A new, empty instance while ids remain; nullptr, with the result stored, otherwise.
MapInstance* NewInstance() {
    if (g_lastId == INT_MAX) {
        MapStoreResult(kMapInstanceNoMemory);
        return nullptr;
    }
    auto* inst = new (std::nothrow) MapInstance{};
    if (inst == nullptr) MapStoreResult(kMapInstanceNoMemory);
    return inst;
}

}  // namespace

plat::LogFont MapDefaultFont() {
    plat::LogFont lf{};
    lf.height = -16;
    lf.weight = 400;
    lf.charSet = 128;
    lf.outPrecision = 3;
    lf.clipPrecision = 2;
    lf.quality = 1;
    lf.pitchAndFamily = 0x32;
    SetDefaultFace(&lf);
    return lf;
}

MapInstance* MapCurrentInstance() { return g_current; }

MapInstance* MapFirstInstance() { return g_list; }

int MapSelectInstance(std::int32_t id) {
    if (g_current == nullptr) return 0;
    if (g_current->id == id) return 1;
    for (MapInstance* p = g_list; p; p = p->next) {
        if (p->id == id) {
            g_current = p;
            return 1;
        }
    }
    return 0;
}

MapInstance* MapSelect(std::int32_t id, std::int32_t unknownCode) {
    if (!MapSelectInstance(id)) {
        if (unknownCode != 0) MapStoreResult(unknownCode);
        return nullptr;
    }
    return g_current;
}

void MapPostEvent(int index) {
    if (index < 0 || index > 1 || g_current == nullptr) return;
    if (g_events[index] != 0) {
        plat::PostMessage(g_current->surface.window, g_events[index], 0, 0);
    }
}

bool MapAnyInstanceUsesServer() {
    for (MapInstance* p = g_list; p; p = p->next) {
        if (p->serverUsed) return true;
    }
    return false;
}

OVMAP_EXPORT int OVMapSetWindow(plat::HWND window) try {
    if (WindowHasMap(window)) {
        MapStoreResult(kMapWindowHasMap);
        return -1;
    }
    MapInstance* inst = NewInstance();
    if (inst == nullptr) return -1;
    if (!MapSurfaceCreate(window, &inst->surface)) {
        MapFreeInstance(inst);
        MapStoreResult(kMapInstanceNoMemory);
        return -1;
    }
    ViewDefaults(&inst->view);
    DrawDefaults(&inst->draw);
    return Adopt(inst);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapCopyWindow(plat::HWND window, int sourceId) try {
    MapInstance* source = nullptr;
    for (MapInstance* p = g_list; p; p = p->next) {
        if (p->surface.window == window) {
            MapStoreResult(kMapWindowHasMap);
            return -1;
        }
        if (p->id == sourceId) source = p;
    }
    if (source == nullptr) return -1;
    MapInstance* inst = NewInstance();
    if (inst == nullptr) return -1;
    inst->copy = 1;
    if (!MapSurfaceCreate(window, &inst->surface)) {
        MapFreeInstance(inst);
        MapStoreResult(kMapInstanceNoMemory);
        return -1;
    }
    // The view block: the request, the pin layer records and the overlays; no current view yet
    // and no scrolling.
    inst->view.request = source->view.request;
    inst->view.current = AllMinusOne();
    inst->view.scrollWidth = 0;
    if (!PinStateCopy(&inst->view.pins, source->view.pins)) {
        MapFreeInstance(inst);
        MapStoreResult(kMapInstanceNoMemory);
        return -1;
    }
    inst->view.overlays = source->view.overlays;
    // The drawing context: fonts, layer settings, range rings and home mark; no view yet.
    DrawDefaults(&inst->draw);
    inst->draw.mapFont = source->draw.mapFont;
    inst->draw.addressFont = source->draw.addressFont;
    inst->draw.namesLast = source->draw.namesLast;
    inst->draw.layerAbove = source->draw.layerAbove;
    inst->draw.rings = source->draw.rings;
    inst->draw.home = source->draw.home;
    ViewTableCopy(&inst->draw.viewTable, &source->draw.viewTable);
    return Adopt(inst);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDeleteLayer(int id) try {
    MapInstance** link = &g_list;
    while (*link && (*link)->id != id) link = &(*link)->next;
    MapInstance* inst = *link;
    if (inst == nullptr) {
        MapStoreResult(kMapDeleteUnknownId);
        return 0;
    }
    *link = inst->next;
    if (g_current == inst) g_current = inst->next ? inst->next : g_list;
    MapFreeInstance(inst);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT plat::HWND OVMapGetWindow(int id) try {
    MapInstance* inst = MapSelect(id, 0);
    return inst ? inst->surface.window : nullptr;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetSelectLayer() try { return g_current ? g_current->id : -1; } OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetEvent(int, int index, plat::UINT message) try {
    if (index < 0 || index > 1) return 0;
    g_events[index] = message;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDelEvent(int, int index) try {
    if (index < 0 || index > 1) return 0;
    g_events[index] = 0;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetServerUsed(int id, int flag) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    inst->serverUsed = flag;
    DataApplyServerUsed(flag);
    return 1;
} OVMAP_EXPORT_GUARD

// Answered from the maps alive now, so that deleting a map that used the server counts.
OVMAP_EXPORT int OVMapGetServerUsed() try { return MapAnyInstanceUsesServer() ? 1 : 0; } OVMAP_EXPORT_GUARD

void MapEngineAttach() {
    MeshCacheInit();
    TrafficCacheInit();
    DataSourceGetMode();  // the source's state exists from here on (see OnLoad)
}

void MapEngineDetach() {
    MeshCacheFree();
    TrafficCacheFreeAll();
    while (g_list) {
        MapInstance* inst = g_list;
        g_list = inst->next;
        MapFreeInstance(inst);
    }
    g_current = nullptr;
}

void MapEngineReload() {
    MapEngineDetach();
    g_lastId = 0;
    g_events[0] = g_events[1] = 0;
    MapStoreResult(0);
    DataSourceReset();
    StyleTemplatesReset();
    MapSetPassObserver(nullptr);
    MapLayerHooksReset();
    MapEngineAttach();
}

// For the tests of the libraries that load the engine: MapEngineReload through the C interface.
// No host calls it.
OVMAP_EXPORT int OVMapTestReload() try {
    MapEngineReload();
    return 1;
} OVMAP_EXPORT_GUARD

namespace {

void OnUnload() { MapEngineDetach(); }

// Load of the library. The unload step is registered after the mesh cache and the data source
// exist, so it runs (at exit, or when the library is unloaded) before they are torn down.
__attribute__((constructor)) void OnLoad() {
    MapEngineAttach();
    std::atexit(OnUnload);
}

}  // namespace
