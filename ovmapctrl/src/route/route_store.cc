// The route exports: making, deleting and clearing route displays, taking a route result block
// after checking it, and setting a display's visibility, crossing names and route points.
#include "route_store.h"
#include "export_guard.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "map_instance.h"
#include "platform/text.h"

namespace {

// Keeps the route displays that the drawing code reads, and offers them to callers as exports
// keyed by map id and route id. Each export resolves the map through Routes, most go on to the
// display through Find, and an unknown id ends the call without a change. OVMapGetRouteID has to
// come first, since the other calls only work on ids it has handed out.
RouteDisplayState* Routes(int id) {
    MapInstance* inst = MapSelect(id, 0);
    return inst != nullptr && inst->view.overlays ? &inst->view.overlays->routes : nullptr;
}

// The pointer leads into a list node, so it stays valid while other displays are added or removed,
// and ends with its own display.
RouteDisplay* Find(int id, int routeId) {
    RouteDisplayState* s = Routes(id);
    if (s == nullptr) return nullptr;
    for (RouteDisplay& d : s->displays) {
        if (d.id == routeId) return &d;
    }
    return nullptr;
}

}  // namespace

OVMAP_EXPORT int OVMapGetRouteID(int id) try {
    RouteDisplayState* s = Routes(id);
    // Refusing at INT32_MAX keeps the increment below from overflowing.
    if (s == nullptr || s->lastId == INT32_MAX) return -1;
    try {
        s->displays.emplace_back();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The counter moves only after the display exists, so a failed allocation uses up no id. The
    // first id is 1.
    s->displays.back().id = ++s->lastId;
    return s->lastId;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDelRouteID(int id, int routeId) try {
    RouteDisplayState* s = Routes(id);
    if (s == nullptr) return 0;
    for (auto it = s->displays.begin(); it != s->displays.end(); ++it) {
        if (it->id != routeId) continue;
        // The erase invalidates `it`, so the loop must be left here.
        s->displays.erase(it);
        return 1;
    }
    return 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapAllClearRoute(int id) try {
    RouteDisplayState* s = Routes(id);
    if (s == nullptr) return 0;
    s->displays.clear();  // the id counter stays: ids are not reused
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetRouteResult(int id, int routeId, const RouteResult* result, int size) try {
    RouteDisplay* d = Find(id, routeId);
    if (d == nullptr) return 0;
    // The previous result goes first: a block that is refused leaves the route without one.
    d->hasResult = false;
    d->result = {};
    d->routes = {};
    // A null block or size 0 is the way to remove a result and counts as success, while a negative
    // size clears it too but returns 0.
    if (result == nullptr || size == 0) return 1;
    if (size < 0) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(result);
    RouteDecoded routes;
    if (!RouteBlockDecode(bytes, std::size_t(size), &routes)) return 0;
    try {
        // Copied into a local first: if memory runs out, the display keeps its empty result and
        // hasResult stays false.
        std::vector<std::uint8_t> copy(bytes, bytes + size);
        d->result = std::move(copy);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    d->routes = std::move(routes);
    // Set last, so that drawing sees a result only when both the copy and the decoded routes are
    // in place.
    d->hasResult = true;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetRouteVisible(int id, int routeId, int visible) try {
    RouteDisplay* d = Find(id, routeId);
    if (d == nullptr) return 0;
    d->visible = visible;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetCrossPoint(int id, int routeId, int* shown) try {
    RouteDisplay* d = Find(id, routeId);
    if (d == nullptr) return 0;
    if (shown != nullptr) *shown = d->crossNamesShown;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetCrossPoint(int id, int routeId, int shown) try {
    RouteDisplay* d = Find(id, routeId);
    if (d == nullptr) return 0;
    d->crossNamesShown = shown;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetRoutePoint(int id, int routeId, int index, const RoutePointBlock* point) try {
    RouteDisplay* d = Find(id, routeId);
    // All checks come before the first write, so a refused call leaves the point as it was.
    if (d == nullptr || point == nullptr || index < 0 || index >= kRoutePointCount) return 0;
    RouteDisplayPoint& p = d->points[index];
    BearingToAbs(&p.position, point->position.x, point->position.y);
    // Setting a point puts its comment box back to the default offset.
    p.commentX = 25;
    p.commentY = -25;
    // strnlen stops at the end of the caller's field, so a comment that fills it without a
    // terminator isn't read past.
    plat::Cp932Copy(p.comment, sizeof p.comment,
                    std::string_view(point->comment, strnlen(point->comment, sizeof point->comment)));
    p.commentVisible = point->commentVisible;
    // When this is 0, DrawRoutePoints skips the point whatever the other two flags say.
    p.enabled = point->enabled;
    p.markerVisible = point->markerVisible;
    return 1;
} OVMAP_EXPORT_GUARD
