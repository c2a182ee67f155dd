// The map data server as a data source: a mesh block taken out of the map data client's cache,
// checked and unpacked into its mesh cache slot, and the server settings passed on to the client.
#include "map_server_source.h"
#include "export_guard.h"

#include <algorithm>

#include "geodata/geometry.h"
#include "geodata/mesh.h"
#include "map_instance.h"
#include "map_result.h"
#include "map_scale.h"
#include "map_source.h"
#include "map_view_ops.h"
#include "mesh_cache.h"
#include "ovmapctrl/server.h"
#include "ovmapsrvr/ovmapsrvr.h"

namespace {

// The server source is this file's loader from the moment the engine is loaded.
[[maybe_unused]] const bool kLoaderSet = [] {
    DataSetServerLoader(&ServerLoad);
    return true;
}();

}  // namespace

// The meshes of data level `level` under a rectangle of window points of the current map: its
// corners through the current view, their bounding rectangle, and the mesh positions of that
// rectangle's corners, ordered. False when the view cannot convert a corner.
bool MapRangeFromWindowRect(const MapDotRect& area, std::int32_t level, MeshRange* out) {
    const MapDot corners[4] = {
        {area.left, area.top}, {area.right, area.top}, {area.left, area.bottom}, {area.right, area.bottom}};
    AbsolutePoint points[4];
    for (int i = 0; i < 4; ++i)
        if (!MapWindowToAbs(&points[i], &corners[i])) return false;
    GeoRect bound;
    RectBoundPoints(&bound, 4, points);
    const AbsolutePoint first{bound.left, bound.top};
    const AbsolutePoint last{bound.right, bound.bottom};
    MeshPosition a, b;
    MeshPositionFromAbs(&a, &first, level);
    MeshPositionFromAbs(&b, &last, level);
    out->firstColumn = std::min(a.column, b.column);
    out->lastColumn = std::max(a.column, b.column);
    out->firstRow = std::min(a.row, b.row);
    out->lastRow = std::max(a.row, b.row);
    return true;
}

void ServerLoad(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    if (s == nullptr) return;
    void* copy = nullptr;
    int size = 0;
    if (!OVMapSrvrGetCacheData(s->kind, s->code, s->sub, &copy, &size) || copy == nullptr) {
        s->status = kMeshSlotNotFound;
        return;
    }
    if (size < static_cast<int>(kMapBlockHeader)) {
        OVMapSrvrFreeData(copy);
        s->status = kMeshSlotFailed;
        return;
    }
    DataFillSlotFromPayload(s, static_cast<const std::uint8_t*>(copy) + kMapBlockHeader,
                            static_cast<std::size_t>(size) - kMapBlockHeader);
    OVMapSrvrFreeData(copy);
}

OVMAP_EXPORT int OVMapStartDownload(int id, plat::HWND window, plat::UINT message, int value) try {
    MapInstance* map = MapSelect(id, 0);
    if (map == nullptr) return 0;
    const MapViewTransform& view = map->draw.current;
    if (view.state < kMapViewCommitted) return 0;
    const MapDataLevel* row = MapDataLevelRow(view.dataLevel);
    if (row == nullptr) return 0;
    const auto kind = static_cast<MapDataKind>(row->kind);

    // The drawn area, and around it the surface margin and the widest layer margin, so that
    // the meshes whose symbols and names reach into the view come too.
    const MapDotRect drawn{0, 0, map->surface.formWidth - 1, map->surface.formHeight - 1};
    const MapMargin widest = MapMarginWidest(kMapLayerMargins);
    const MapMargin& around = MapMarginTable[kMapMarginSurface];
    const MapDotRect area{drawn.left - around.left - widest.left, drawn.top - around.top - widest.top,
                          drawn.right + around.right + widest.right, drawn.bottom + around.bottom + widest.bottom};

    MeshRange outer, visible;
    if (!MapRangeFromWindowRect(area, view.dataLevel, &outer) ||
        !MapRangeFromWindowRect(drawn, view.dataLevel, &visible))
        return 0;
    // The wide range first without waking the workers, then the view itself, which so stands
    // first in the queue, with the wake.
    const int n1 = OVMapSrvrStartDownload(window, message, &outer, kind, value, 0);
    const int n2 = OVMapSrvrStartDownload(window, message, &visible, kind, value, 1);
    return n1 + n2;
} OVMAP_EXPORT_GUARD

// The settings go to the map data client as they are.

OVMAP_EXPORT int OVMapStopDownload() try { return OVMapSrvrStopDownload(); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetTimeout(int seconds) try { return OVMapSrvrSetTimeout(seconds); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetProxyNameUsed(int used) try { return OVMapSrvrSetProxyNameUsed(used); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetProxyName(const char* name) try { return OVMapSrvrSetProxyName(name); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetCacheUsed(int used) try { return OVMapSrvrSetCacheUsed(used); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetCachePath(const char* path) try { return OVMapServerSetPath(path); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetServerURL(const char* url) try { return OVMapSrvrSetURL(url); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapCheckVersion() try { return OVMapSrvrCheckVersion(); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetUserID(const char* userId) try { return OVMapSrvrSetUserID(userId); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetPassword(const char* password) try { return OVMapSrvrSetPassword(password); } OVMAP_EXPORT_GUARD
