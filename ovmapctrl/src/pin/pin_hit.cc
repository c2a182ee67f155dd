// Pin hits: the queries that number the units under a point, in a circle or in a polygon, and
// the click that numbers the pictures under a window point and records the comment box hit.
#include <cstring>
#include "export_guard.h"
#include <new>
#include <string_view>
#include <vector>

#include "draw_text.h"
#include "geodata/geometry.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "map_view_ops.h"
#include "ovmapctrl/pin.h"
#include "pin_store.h"

namespace {

// The most points a polygon query reads.
constexpr std::uint32_t kPinPolygonMaxPoints = 1u << 20;

MapInstance* Select(int id) { return MapSelect(id, 0); }

AbsolutePoint Parse(const char* lon, const char* lat) {
    AbsolutePoint p{};
    BearingToAbs(&p, lon, lat);
    return p;
}

// Walks every unit from the top of the drawing order down: the last layer first and in each the
// last unit first.
template <class F>
void WalkFromTop(const PinState& s, F f) {
    for (auto l = s.layers.rbegin(); l != s.layers.rend(); ++l) {
        for (auto u = l->units.rbegin(); u != l->units.rend(); ++u) f(*l, **u);
    }
}

// The unit's icon box in window dots contains the point (edges included).
bool IconContains(const PinUnit& u, const MapDot& point) {
    MapDot d{};
    if (!MapAbsToWindow(&u.position, &d)) return false;
    const std::int64_t hw = u.iconWidth / 2, hh = u.iconHeight / 2;
    return point.x >= d.x - hw && point.x <= d.x + hw && point.y >= d.y - hh &&
           point.y <= d.y + hh;
}

// Numbers the units that match from the top down; the number of matches.
template <class Match>
int NumberHits(PinState& s, Match match) {
    int n = 0;
    WalkFromTop(s, [&](const PinLayer&, PinUnit& u) { u.hitNumber = match(u) ? ++n : 0; });
    return n;
}

void ClearHits(PinState& s) {
    WalkFromTop(s, [](const PinLayer&, PinUnit& u) { u.hitNumber = 0; });
}

// The unit numbered k (1 and up) by `number`, and its layer.
template <class Number>
int FindNumbered(const PinState& s, int index, Number number, int* layerId, int* unitId) {
    if (index < 0) return 0;
    int found = 0;
    WalkFromTop(s, [&](const PinLayer& l, const PinUnit& u) {
        if (found || number(u) != index + 1) return;
        found = 1;
        if (layerId) *layerId = l.id;
        if (unitId) *unitId = u.id;
    });
    return found;
}

// The comment box of a unit (visible, not empty) contains the window point: the text's extent
// in the pin font centred on the pin plus the comment offset, three dots wider on each side.
bool CommentContains(plat::Dc& dc, const PinUnit& u, const MapDot& point) {
    if (!u.commentVisible || u.comment[0] == '\0') return false;
    MapDot d{};
    if (!MapAbsToWindow(&u.position, &d)) return false;
    std::int32_t w = 0, h = 0;
    TextExtent(dc, &w, &h, std::string_view(u.comment, strnlen(u.comment, sizeof u.comment)));
    const std::int64_t cx = std::int64_t(d.x) + u.commentX, cy = std::int64_t(d.y) + u.commentY;
    const std::int64_t hw = (std::int64_t(w) + 1) / 2, hh = (std::int64_t(h) + 1) / 2;
    return point.x >= cx - hw - 3 && point.x <= cx + hw + 3 && point.y >= cy - hh &&
           point.y <= cy + hh;
}

}  // namespace

OVMAP_EXPORT int OVMapHitPinUnitByPoint(int id, const char* lon, const char* lat) try {
    MapInstance* inst = Select(id);
    if (!inst) return -1;
    PinState& s = inst->view.pins;
    ClearHits(s);
    if (lon == nullptr || lat == nullptr) return 0;
    const AbsolutePoint p = Parse(lon, lat);
    MapDot point{};
    if (!MapAbsToWindow(&p, &point)) return 0;
    return NumberHits(s, [&](const PinUnit& u) { return IconContains(u, point); });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapHitPinUnitByCircle(int id, const char* lon, const char* lat,
                                         int radiusMetres) try {
    MapInstance* inst = Select(id);
    if (!inst) return -1;
    PinState& s = inst->view.pins;
    ClearHits(s);
    if (radiusMetres < 1 || lon == nullptr || lat == nullptr) return 0;
    const AbsolutePoint centre = Parse(lon, lat);
    return NumberHits(s, [&](const PinUnit& u) {
        std::uint32_t metres = 0;
        GeoDistanceMetres(&metres, &centre, &u.position);
        return metres <= std::uint32_t(radiusMetres);
    });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapHitPinUnitByPolygon(int id, const BearingPolygon* polygon) try {
    MapInstance* inst = Select(id);
    if (!inst) return -1;
    PinState& s = inst->view.pins;
    ClearHits(s);
    if (polygon == nullptr || polygon->count < 3 || polygon->count > kPinPolygonMaxPoints) {
        return 0;
    }
    std::vector<AbsolutePoint> ring;
    try {
        ring.reserve(std::size_t(polygon->count) + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (std::uint32_t i = 0; i < polygon->count; ++i) {
        const BearingPoint& b = polygon->points[i];  // 16-byte fields, read no further
        ring.push_back(Parse(b.x, b.y));
    }
    if (ring.back().x != ring.front().x || ring.back().y != ring.front().y) {
        ring.push_back(ring.front());
    }
    const auto n = std::int32_t(ring.size());
    return NumberHits(s, [&](const PinUnit& u) {
        return GeoPointInPolygon(n, ring.data(), &u.position) != kGeoOutside;
    });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetHitPinUnit(int id, int index, int* layerId, int* unitId) try {
    MapInstance* inst = Select(id);
    if (!inst) return 0;
    return FindNumbered(
        inst->view.pins, index, [](const PinUnit& u) { return u.hitNumber; }, layerId, unitId);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapActionPinUnit(int id, int x, int y) try {
    MapInstance* inst = Select(id);
    if (!inst) return -1;
    PinState& s = inst->view.pins;
    WalkFromTop(s, [](const PinLayer&, PinUnit& u) { u.actionNumber = 0; });
    s.commentHitLayer = 0;
    s.commentHitUnit = 0;
    if (!MapSurfaceReady(&inst->surface)) return 0;
    const MapDot click{x, y};
    MapFontScope font(&inst->surface, s.font);
    plat::Dc& dc = *inst->surface.dc;
    int hits = 0;
    auto commentTest = [&](const PinLayer& l, const PinUnit& u) {
        if (s.commentHitLayer == 0 && CommentContains(dc, u, click)) {
            s.commentHitLayer = l.id;
            s.commentHitUnit = u.id;
        }
    };
    WalkFromTop(s, [&](const PinLayer& l, PinUnit& u) {
        if (!l.visible) return;
        if (s.enabled && l.checkEnabled) {
            if (IconContains(u, click)) u.actionNumber = ++hits;
            if (hits == 0) commentTest(l, u);
        } else {
            commentTest(l, u);
        }
    });
    return hits;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetActionPinUnit(int id, int index, int* layerId, int* unitId) try {
    MapInstance* inst = Select(id);
    if (!inst) return 0;
    return FindNumbered(
        inst->view.pins, index, [](const PinUnit& u) { return u.actionNumber; }, layerId, unitId);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetActionPinUnitComment(int id, int* layerId, int* unitId) try {
    MapInstance* inst = Select(id);
    if (!inst) return 0;
    const PinState& s = inst->view.pins;
    if (layerId) *layerId = s.commentHitLayer;
    if (unitId) *unitId = s.commentHitUnit;
    return s.commentHitLayer != 0 ? 1 : 0;
} OVMAP_EXPORT_GUARD
