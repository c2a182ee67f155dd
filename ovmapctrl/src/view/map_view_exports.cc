// The view exports: centre, direction, scale, display switches, home, scrolling, jumping,
// dragging, conversions between window points and bearing texts, the drawn area, fonts.
#include <climits>
#include "export_guard.h"

#include "geodata/coords.h"
#include "geodata/geometry.h"
#include "map_instance.h"
#include "map_redraw.h"
#include "map_result.h"
#include "map_scale.h"
#include "map_view_ops.h"
#include "map_widget.h"
#include "ovmapctrl/map.h"

namespace {

// OVMapSetScaleEx accepts both ends of this range: 1000 and 12800000 pass, 999 is refused with
// kMapBadScale. The calls that take a scale step are checked against kMapScaleSteps instead.
constexpr std::int32_t kMinDenominator = 1000;
constexpr std::int32_t kMaxDenominator = 12800000;
// The limit also keeps the width within 16 bits: OVMapScroll negates it and casts it to int16_t,
// and -999 fits.
constexpr std::int32_t kMaxScrollWidth = 999;
constexpr std::int32_t kMaxRangeMetres = 1500000;

// The state comes from the view record in the draw context, while the getters read their values
// from view.current. A view that is drawn (2) or committed (3) but not yet copied to the window
// does not count as ready.
bool ViewReady(const MapInstance* inst) { return inst->draw.current.state == kMapViewShown; }

// Selects the map of a call that needs the shown view: for an unknown id stores `unknownCode`
// (when not 0), before the first redraw stores 1001; null in both cases.
MapInstance* SelectDrawn(int id, std::int32_t unknownCode = kMapUnknownId) {
    MapInstance* inst = MapSelect(id, unknownCode);
    if (!inst) return nullptr;
    if (!ViewReady(inst)) {
        MapStoreResult(kMapNotDrawn);
        return nullptr;
    }
    return inst;
}

// A view setter: for a value within [low, high] applies it to the requested view and redraws;
// another value stores `badCode` and changes nothing.
template <class Apply>
int SetInRangeAndDraw(int id, int value, int low, int high, std::int32_t badCode, Apply apply) {
    // The map is looked up before the value is tested, so a call with both an unknown id and a bad
    // value ends at the id and does not store badCode.
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    if (value < low || value > high) {
        MapStoreResult(badCode);
        return 0;
    }
    // The functors passed in do no checks of their own and rely on the range test above. They
    // write to view.request; MapDrawView then works from it, and its result is what the caller
    // gets.
    apply(inst);
    return MapDrawView();
}

// Bearing texts -> absolute position; false for a missing text.
bool ParsePosition(const char* lon, const char* lat, AbsolutePoint* out) {
    // Tested here so that exports can hand on their text pointers unchecked.
    if (lon == nullptr || lat == nullptr) return false;
    LatLongDms dms{};
    BearingParse(&dms, lon, lat);
    LatLongToAbs(out, &dms);
    return true;
}

// A position from the caller inside the service area.
bool ParseServicePosition(const char* lon, const char* lat, AbsolutePoint* out) {
    // The order matters: MapCheckServiceArea reads *out, which is filled only when parsing
    // succeeded. A missing text and a position outside the area both come back as false, so the
    // callers report them with the same code.
    return ParsePosition(lon, lat, out) && MapCheckServiceArea(out);
}

// The reverse of ParsePosition. It has no null test and no buffer length, so a caller must check
// both pointers first and the buffers must have room for the formatted texts.
void FormatPosition(const AbsolutePoint& p, char* lon, char* lat) {
    LatLongDms dms{};
    AbsToLatLong(&dms, &p);
    BearingFormat(&dms, lon, lat);
}

// Changes the requested view and draws nothing; a MapDrawView call has to follow. The getters read
// view.current, so this function alone does not change what they return.
void SetRequestCentre(MapInstance* inst, const AbsolutePoint& p) {
    inst->view.request.centreX = p.x;
    inst->view.request.centreY = p.y;
}

// Step and denominator describe the same scale and must be changed together. Here the denominator
// follows from the step; OVMapSetScaleEx goes the other way and derives the step from the
// denominator.
void SetRequestStep(MapInstance* inst, int step) {
    inst->view.request.scaleStep = step;
    inst->view.request.scaleDenominator = static_cast<std::int32_t>(MapScaleStepDenominator(step));
}

// The right and bottom edges are outside: with a formWidth of 800, x from 0 to 799 is inside and
// 800 is not.
bool InDrawnArea(const MapInstance* inst, const MapDot& p) {
    return p.x >= 0 && p.y >= 0 && p.x < inst->surface.formWidth &&
           p.y < inst->surface.formHeight;
}

// Places the home mark at the requested home with the given flag.
bool PlaceHome(MapInstance* inst, std::int32_t shown) {
    // The position is taken from the request, so a caller that moves the home must store homeX and
    // homeY before calling. The flag is a separate argument and is not written back to the
    // request.
    AbsolutePoint home{inst->view.request.homeX, inst->view.request.homeY};
    return HomeMarkSet(shown, &home) != 0;
}

// Shared by OVMapSetHome and OVMapSetHomePosition. It stores the result code for a refused
// position or an unplaced mark, so callers just return 0. It neither raises a redraw level nor
// draws; that is left to the caller.
int SetHomeCommon(int id, const char* lon, const char* lat, MapInstance** selected) {
    MapInstance* inst = MapSelect(id);
    *selected = inst;
    if (!inst) return 0;
    AbsolutePoint p{};
    if (!ParseServicePosition(lon, lat, &p)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    // Written before PlaceHome, which reads the home from the request.
    inst->view.request.homeX = p.x;
    inst->view.request.homeY = p.y;
    if (!PlaceHome(inst, inst->view.request.homeVisible)) {
        MapStoreResult(kMapHomeNotPlaced);
        return 0;
    }
    return 1;
}

// Serves both jump exports: maxDir and dirFactor turn the caller's direction unit into 1/256
// turns. With 7 and 32, direction 2 is stored as 64, a quarter turn; with 255 and 1 the caller
// passes 64 itself. Step, direction and position are tested in that order, and the first failure
// decides the code.
int JumpCommon(int id, const char* lon, const char* lat, int step, int direction, int maxDir,
               int dirFactor) {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    if (step < 0 || step >= kMapScaleSteps) {
        MapStoreResult(kMapBadScale);
        return 0;
    }
    if (direction < 0 || direction > maxDir) {
        MapStoreResult(kMapBadDirection);
        return 0;
    }
    AbsolutePoint p{};
    if (!ParseServicePosition(lon, lat, &p)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    // From here on nothing can be refused, so a rejected jump leaves the request as it was. Scale,
    // direction and centre are set together and need a single redraw.
    SetRequestStep(inst, step);
    inst->view.request.direction = direction * dirFactor;
    SetRequestCentre(inst, p);
    return MapDrawView();
}

// A flag that is stored and then redrawn; the result is 1 whatever the redraw gives.
template <class Store>
int SetFlagAndRedraw(int id, Store store, bool fullRedraw) {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    store(inst->view.request);
    // The level has to be pending before MapDrawView runs. MapSetRedrawLevel takes no map
    // argument, so it also relies on the MapSelect call above.
    if (fullRedraw) MapSetRedrawLevel(kMapRedrawFull);
    MapDrawView();
    return 1;
}

// A getter of the current view that fails with 1001 before the first redraw.
template <class Read>
int GetCurrent(int id, Read read) {
    // 0 is also a valid direction and a valid scale step, so the return value alone does not tell
    // a caller that the call failed.
    MapInstance* inst = SelectDrawn(id);
    if (!inst) return 0;
    return read(inst->view.current);
}

// A flag getter: 0 without a code for an unknown map or before the first redraw.
template <class Read>
int GetFlag(int id, Read read) {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst || !ViewReady(inst)) return 0;
    return read(inst->view.current);
}

// The flag is read from the current view, so a widget that has been requested but is not yet in
// the current view cannot be hit. A tile other than kMapWidgetDirection is judged by the scale
// bar's flag.
int WidgetHitCheck(int id, int tile, int x, int y) {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    const MapViewSettings& cur = inst->view.current;
    std::int32_t visible = tile == kMapWidgetDirection ? cur.directionVisible : cur.scaleVisible;
    // The flag setters store the caller's number as it is, so a flag of 2 counts as not visible
    // here.
    if (visible != 1) return 0;
    return WidgetHitTest(tile, x, y);
}

}  // namespace

// ---- Centre, direction, scale ---------------------------------------------------------------

OVMAP_EXPORT int OVMapGetCenter(int id, char* lon, char* lat) try {
    MapInstance* inst = SelectDrawn(id);
    if (!inst) return 0;
    // Tested after SelectDrawn, so an unknown id or an undrawn map still stores its code when the
    // pointers are null. Null pointers alone give 0 with no code from here.
    if (lon == nullptr || lat == nullptr) return 0;
    FormatPosition(AbsolutePoint{inst->view.current.centreX, inst->view.current.centreY}, lon,
                   lat);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetCenter(int id, const char* lon, const char* lat) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    AbsolutePoint p{};
    if (!ParseServicePosition(lon, lat, &p)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    SetRequestCentre(inst, p);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDir(int id) try {
    // The division rounds down to the eighth of a turn below: a direction of 63 set through
    // OVMapSetDirEx reads as 1, 64 reads as 2 and 255 as 7.
    return GetCurrent(id, [](const MapViewSettings& c) { return c.direction / 32; });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetDir(int id, int direction) try {
    return SetInRangeAndDraw(id, direction, 0, 7, kMapBadDirection, [direction](MapInstance* inst) {
        // Eighths of a turn become 1/256 steps: 0 to 7 is stored as 0 to 224.
        inst->view.request.direction = direction * 32;
    });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDirEx(int id) try {
    return GetCurrent(id, [](const MapViewSettings& c) { return c.direction; });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetDirEx(int id, int direction) try {
    return SetInRangeAndDraw(
        id, direction, 0, 255, kMapBadDirection,
        [direction](MapInstance* inst) { inst->view.request.direction = direction; });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetScale(int id) try {
    return GetCurrent(id, [](const MapViewSettings& c) { return c.scaleStep; });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetScale(int id, int step) try {
    return SetInRangeAndDraw(id, step, 0, kMapScaleSteps - 1, kMapBadScale,
                             [step](MapInstance* inst) { SetRequestStep(inst, step); });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetScaleEx(int id) try {
    return GetCurrent(id, [](const MapViewSettings& c) { return c.scaleDenominator; });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetScaleEx(int id, int denominator) try {
    // The lower bound also keeps negative numbers away from the unsigned cast below.
    return SetInRangeAndDraw(id, denominator, kMinDenominator, kMaxDenominator, kMapBadScale,
                             [denominator](MapInstance* inst) {
                                 // The denominator is kept exactly as given, even when it lies
                                 // between two steps; MapScaleStepOf picks the step that goes with
                                 // it.
                                 inst->view.request.scaleDenominator = denominator;
                                 inst->view.request.scaleStep =
                                     MapScaleStepOf(static_cast<std::uint32_t>(denominator));
                             });
} OVMAP_EXPORT_GUARD

// ---- Display switches -----------------------------------------------------------------------

OVMAP_EXPORT int OVMapGetVisible(int id) try {
    return GetFlag(id, [](const MapViewSettings& c) { return c.visible; });
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapGetDirVisible(int id) try {
    return GetFlag(id, [](const MapViewSettings& c) { return c.directionVisible; });
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapGetScaleVisible(int id) try {
    return GetFlag(id, [](const MapViewSettings& c) { return c.scaleVisible; });
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapGetHomeVisible(int id) try {
    return GetFlag(id, [](const MapViewSettings& c) { return c.homeVisible; });
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapGetDrawText(int id) try {
    return GetFlag(id, [](const MapViewSettings& c) { return c.namesLast; });
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetVisible(int id, int flag) try {
    // No redraw level is raised for this switch or the two below it. The text, layer and mesh
    // switches further down ask for a full redraw.
    return SetFlagAndRedraw(id, [flag](MapViewSettings& r) { r.visible = flag; }, false);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetDirVisible(int id, int flag) try {
    return SetFlagAndRedraw(id, [flag](MapViewSettings& r) { r.directionVisible = flag; },
                            false);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetScaleVisible(int id, int flag) try {
    return SetFlagAndRedraw(id, [flag](MapViewSettings& r) { r.scaleVisible = flag; }, false);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetDrawText(int id, int flag) try {
    return SetFlagAndRedraw(id, [flag](MapViewSettings& r) { r.namesLast = flag; }, true);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapLayerAbove(int id, int flag) try {
    return SetFlagAndRedraw(id, [flag](MapViewSettings& r) { r.layerAbove = flag; }, true);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetMeshGrid(int id, int mode) try {
    return SetFlagAndRedraw(id, [mode](MapViewSettings& r) { r.meshGrid = mode; }, true);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetMeshCode(int id, int mode) try {
    return SetFlagAndRedraw(id, [mode](MapViewSettings& r) { r.meshCode = mode; }, true);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetMeshGrid(int id) try {
    MapInstance* inst = MapSelect(id, 0);
    // -1 sets a failure apart from a stored mode of 0, which GetFlag's 0 could not do.
    if (!inst || !ViewReady(inst)) return -1;
    return inst->view.current.meshGrid;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetMeshCode(int id) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst || !ViewReady(inst)) return -1;
    return inst->view.current.meshCode;
} OVMAP_EXPORT_GUARD

// ---- Home -----------------------------------------------------------------------------------

OVMAP_EXPORT int OVMapGetHome(int id, char* lon, char* lat) try {
    // The 0 silences the code for an unknown id, but a map that has not been drawn still stores
    // 1001.
    MapInstance* inst = SelectDrawn(id, 0);
    if (!inst) return 0;
    const MapViewSettings& cur = inst->view.current;
    // A zero in either coordinate stands for no home, so a home lying exactly on one of the zero
    // axes is reported as missing too.
    if (cur.homeX == 0 || cur.homeY == 0) {
        MapStoreResult(kMapNoHome);
        return 0;
    }
    if (lon == nullptr || lat == nullptr) return 0;
    FormatPosition(AbsolutePoint{cur.homeX, cur.homeY}, lon, lat);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetHome(int id, const char* lon, const char* lat) try {
    MapInstance* inst = nullptr;
    // SetHomeCommon has already stored the code for the failure.
    if (!SetHomeCommon(id, lon, lat, &inst)) return 0;
    MapSetRedrawLevel(kMapRedrawFull);
    // The redraw's result is dropped: once the home is placed, the call reports success.
    // OVMapSetHomePosition returns the redraw's result instead.
    MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetHomeVisible(int id, int flag) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    // The flag is stored before the mark is placed, so a later OVMapSetHome uses it even if
    // placing fails here. In that case no redraw is started.
    inst->view.request.homeVisible = flag;
    if (!PlaceHome(inst, flag)) {
        MapStoreResult(kMapHomeNotPlaced);
        return 0;
    }
    MapSetRedrawLevel(kMapRedrawFull);
    MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetHomePosition(int id, const char* lon, const char* lat) try {
    MapInstance* inst = nullptr;
    if (!SetHomeCommon(id, lon, lat, &inst)) return 0;
    // SetHomeCommon has just put the checked position into the request, so the centre needs no
    // second service area test.
    SetRequestCentre(inst, AbsolutePoint{inst->view.request.homeX, inst->view.request.homeY});
    return MapDrawView();
} OVMAP_EXPORT_GUARD

// ---- Scrolling and jumping ------------------------------------------------------------------

OVMAP_EXPORT int OVMapGetScrollWidth(int id) try {
    // Works before the first redraw, because the width belongs to the map and not to a drawn view.
    // An unknown id gives 0, which is also a width that may be set.
    MapInstance* inst = MapSelect(id, 0);
    return inst ? inst->view.scrollWidth : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetScrollWidth(int id, int width) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    // A width of 0 is accepted; OVMapScroll then aims at the middle of the drawn area. No redraw
    // follows, since the width matters only at the next scroll.
    if (width < 0 || width > kMaxScrollWidth) {
        MapStoreResult(kMapBadScrollWidth);
        return 0;
    }
    inst->view.scrollWidth = width;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapScroll(int id, int direction) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    if (direction < 0 || direction > 7) {
        MapStoreResult(kMapBadDirection);
        return 0;
    }
    // The window point `width` dots from the centre toward the screen direction, clockwise
    // from up.
    const std::int32_t s = direction * 32;
    // Negated because y grows downward. With width 100 and direction 0 the sine term is 0 and the
    // cosine term -100, so the target lies 100 dots above the middle. With direction 2 (s = 64)
    // the sine term is about -100 and is subtracted, so the target lies to the right.
    const auto w = static_cast<std::int16_t>(-inst->view.scrollWidth);
    const MapWideDot target{std::int64_t(inst->surface.formWidth / 2) - GeoSinMul(s, w),
                            std::int64_t(inst->surface.formHeight / 2) + GeoCosMul(s, w)};
    AbsolutePoint p{};
    // The conversion must succeed before p is tested. Either failure leaves the requested centre
    // untouched, so the map does not scroll part of the way.
    if (!MapWindowToAbs(&p, &target) || !MapCheckServiceArea(&p)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    SetRequestCentre(inst, p);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapJump(int id, const char* lon, const char* lat, int step, int direction) try {
    return JumpCommon(id, lon, lat, step, direction, 7, 32);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapJumpEx(int id, const char* lon, const char* lat, int step,
                             int direction) try {
    return JumpCommon(id, lon, lat, step, direction, 255, 1);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDrawRange(int id, const char* lon, const char* lat, int rangeMetres,
                                int stepMetres, int flag) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    // Clearing ignores the remaining arguments, so the texts may be null and the distances 0.
    if (flag == 0) {
        RangeRingsClear();
        MapSetRedrawLevel(kMapRedrawFull);
        MapDrawView();
        return 1;
    }
    AbsolutePoint p{};
    // At least one step must fit into the range: 5000 with step 1000 passes, 500 with step 1000
    // does not. The position is parsed last, and a bad one gives kMapBadDrawRange here, not the
    // kMapOutsideArea of the other calls.
    if (rangeMetres <= 0 || stepMetres <= 0 || rangeMetres < stepMetres ||
        rangeMetres > kMaxRangeMetres || !ParseServicePosition(lon, lat, &p)) {
        MapStoreResult(kMapBadDrawRange);
        return 0;
    }
    RangeRingsSet(&p, rangeMetres, stepMetres);
    MapSetRedrawLevel(kMapRedrawFull);
    MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD

// ---- Conversions ----------------------------------------------------------------------------

OVMAP_EXPORT int OVMapBearingToWin(int id, const char* lon, const char* lat, int* x, int* y) try {
    MapInstance* inst = SelectDrawn(id, 0);
    if (!inst) return 0;
    AbsolutePoint p{};
    MapDot w{};
    // ParsePosition is used without the service area test: here it matters whether the view can
    // convert the point. If it cannot, *x and *y stay unchanged.
    if (!ParsePosition(lon, lat, &p) || !MapAbsToWindow(&p, &w)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    // Written before the test of the drawn area, so a caller gets the coordinates of a point
    // beyond the edge together with the result 0. Either pointer may be null.
    if (x) *x = w.x;
    if (y) *y = w.y;
    if (!InDrawnArea(inst, w)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapWinToBearing(int id, int x, int y, char* lon, char* lat) try {
    MapInstance* inst = SelectDrawn(id, 0);
    if (!inst) return 0;
    int result = 1;
    const MapDot w{x, y};
    // A point outside the drawn area does not end the call. With a formWidth of 800, x = 800 still
    // fills both texts if the view can convert it, but the result is 0 and the code is stored.
    if (!InDrawnArea(inst, w)) {
        MapStoreResult(kMapOutsideArea);
        result = 0;
    }
    AbsolutePoint p{};
    if (!MapWindowToAbs(&p, &w)) {
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    if (lon == nullptr || lat == nullptr) return 0;
    FormatPosition(p, lon, lat);
    return result;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetViewRect(int id, char* lon1, char* lat1, char* lon2, char* lat2) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst || !ViewReady(inst)) return 0;
    if (!lon1 || !lat1 || !lon2 || !lat2) return 0;
    const MapSurface& s = inst->surface;
    std::int32_t w = s.formWidth;
    std::int32_t h = s.formHeight;
    plat::Rect client{};
    // If the client rectangle cannot be read, the whole drawn area is used.
    if (plat::GetClientRect(s.window, &client)) {
        // Cuts the area down to the part the window shows. With a client width of 600, formLeft 50
        // and formWidth 800, 600 is less than 850, so w becomes 550. The height is treated the
        // same way.
        if (client.right - client.left < s.formLeft + w) w = client.right - client.left - s.formLeft;
        if (client.bottom - client.top < s.formTop + h) h = client.bottom - client.top - s.formTop;
    }
    // The bottom-left corner goes to the first pair of texts and the top-right to the second.
    // These are screen corners: with direction 0 they are south-west and north-east, but on a
    // turned map they are not the extremes of longitude and latitude.
    const MapDot corner1{0, h};
    const MapDot corner2{w, 0};
    AbsolutePoint p1{}, p2{};
    // Both corners are converted before a text is written, so a failure leaves the four buffers
    // unchanged.
    if (!MapWindowToAbs(&p1, &corner1) || !MapWindowToAbs(&p2, &corner2)) return 0;
    FormatPosition(p1, lon1, lat1);
    FormatPosition(p2, lon2, lat2);
    return 1;
} OVMAP_EXPORT_GUARD

// ---- Dragging the map -----------------------------------------------------------------------

OVMAP_EXPORT int OVMapMoveStart(int id, int x, int y) try {
    MapInstance* inst = MapSelect(id);
    if (!inst || !ViewReady(inst)) return 0;
    // Kept even when the checks below return 0. OVMapMoveStop measures the drag from dragStart, so
    // this call must come before it.
    inst->surface.dragStart = MapDot{x, y};
    // Starting dragNow at the same point makes a first OVMapMove without movement do nothing.
    inst->surface.dragNow = MapDot{x, y};
    AbsolutePoint p{};
    const MapDot start{x, y};
    if (!MapWindowToAbs(&p, &start)) return 0;
    return MapCheckServiceArea(&p);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapMove(int id, int x, int y) try {
    MapInstance* inst = MapSelect(id);
    if (!inst || !ViewReady(inst)) return 0;
    // A reference, so the assignment below updates the surface itself. MapSurfaceDragPreview takes
    // no arguments, so the new point must be in place before it is called.
    MapDot& now = inst->surface.dragNow;
    // A repeated point skips the preview and still counts as success.
    if (now.x == x && now.y == y) return 1;
    now = MapDot{x, y};
    MapSurfaceDragPreview();
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapMoveStop(int id, int x, int y) try {
    MapInstance* inst = MapSelect(id);
    if (!inst || !ViewReady(inst)) return 0;
    const MapSurface& s = inst->surface;
    // The point that comes to the middle of the drawn area, taken wide: a drag between points
    // far apart is refused, not wrapped into a short one.
    const MapWideDot centre{std::int64_t(s.dragStart.x) - x + s.formWidth / 2,
                            std::int64_t(s.dragStart.y) - y + s.formHeight / 2};
    AbsolutePoint p{};
    // With an 800 x 600 area, a drag from (300, 200) to (340, 200) gives centre (360, 300): the
    // point 40 dots left of the middle moves to the middle, so the map follows the pointer to the
    // right.
    if (!MapWindowToAbs(&p, &centre)) {
        // No surface reaches that point: refused like a centre outside the service area.
        MapDrawView();
        // Stored after the redraw, so that a code the redraw stores cannot replace the reason for
        // the refusal.
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    if (!MapCheckServiceArea(&p)) {
        // Refused: the map stays where it was (the redraw restores the window).
        MapDrawView();
        MapStoreResult(kMapOutsideArea);
        return 0;
    }
    SetRequestCentre(inst, p);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

// ---- Widgets --------------------------------------------------------------------------------

OVMAP_EXPORT int OVMapDirHitCheck(int id, int x, int y) try {
    return WidgetHitCheck(id, kMapWidgetDirection, x, y);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapScaleHitCheck(int id, int x, int y) try {
    return WidgetHitCheck(id, kMapWidgetScaleBar, x, y);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDirMoveStart(int id, int x, int y) try {
    // The widget functions are given a tile but no map, so selecting the map first is what ties
    // the drag to this id.
    if (!MapSelect(id)) return 0;
    return WidgetDragStart(kMapWidgetDirection, x, y);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapScaleMoveStart(int id, int x, int y) try {
    if (!MapSelect(id)) return 0;
    return WidgetDragStart(kMapWidgetScaleBar, x, y);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDirMove(int id, int x, int y) try {
    if (!MapSelect(id)) return 0;
    // Redraws when the widget reports a result above 0. The caller gets 1 either way, and also
    // when the redraw fails.
    if (WidgetDragMove(kMapWidgetDirection, x, y) > 0) MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapScaleMove(int id, int x, int y) try {
    if (!MapSelect(id)) return 0;
    if (WidgetDragMove(kMapWidgetScaleBar, x, y) > 0) MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDirMoveStop(int id, int x, int y) try {
    if (!MapSelect(id)) return 0;
    // Here exactly 1 calls for a redraw, while the move calls above accept any positive result.
    if (WidgetDragStop(kMapWidgetDirection, x, y) == 1) MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapScaleMoveStop(int id, int x, int y) try {
    if (!MapSelect(id)) return 0;
    if (WidgetDragStop(kMapWidgetScaleBar, x, y) == 1) MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD

// ---- The drawn area -------------------------------------------------------------------------

OVMAP_EXPORT int OVMapGetFormStart(int id, int* x, int* y) try {
    // The calls for the drawn area's start and size use their own code for an unknown id instead
    // of the default one.
    if (!MapSelect(id, kMapFormUnknownId)) return 0;
    return MapSurfaceGetFormStart(x, y);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetFormSize(int id, int* width, int* height) try {
    if (!MapSelect(id, kMapFormUnknownId)) return 0;
    return MapSurfaceGetFormSize(width, height);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetFormStart(int id, int x, int y) try {
    if (!MapSelect(id, kMapFormUnknownId)) return 0;
    // When the start is not accepted, the call ends before a redraw level is raised, so no drawing
    // is triggered.
    if (!MapSurfaceSetFormStart(x, y)) {
        MapStoreResult(kMapFormNotSet);
        return 0;
    }
    MapSetRedrawLevel(kMapRedrawFull);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetFormSize(int id, int width, int height) try {
    if (!MapSelect(id, kMapFormUnknownId)) return 0;
    // The resize has to succeed before the redraw is requested, because the view is built for the
    // drawn area's size.
    if (!MapSurfaceResize(width, height)) {
        MapStoreResult(kMapFormNotSet);
        return 0;
    }
    MapSetRedrawLevel(kMapRedrawFull);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetPrint(int id, int flag) try {
    if (!MapSelect(id, 0)) return 0;
    // Hands the flag on without starting a redraw.
    MapSurfaceSetPrintCopy(flag);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT plat::Dc* OVMapGetDC(int id, int* x, int* y, int* width, int* height) try {
    // An unknown id gives a null context and stores no code.
    if (!MapSelect(id, 0)) return nullptr;
    return MapSurfacePrintContext(x, y, width, height);
} OVMAP_EXPORT_GUARD

// ---- Fonts ----------------------------------------------------------------------------------

namespace {

// The member pointer selects which font of the draw context is read, so the map font and the
// address font share this code. No drawn view is needed.
int GetFont(int id, plat::LogFont* out, plat::LogFont MapDrawContext::*font) {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst || out == nullptr) return 0;
    *out = inst->draw.*font;
    return 1;
}

// The font is copied into the map, so the caller may release its structure afterwards. No redraw
// is started here.
int SetFont(int id, const plat::LogFont* in, plat::LogFont MapDrawContext::*font) {
    MapInstance* inst = MapSelect(id);
    if (!inst || in == nullptr) return 0;
    plat::LogFont& lf = inst->draw.*font;
    lf = *in;
    // The caller's name may fill the whole array without a terminator. Ending it here keeps later
    // readers inside the array; a name that long loses its last character.
    lf.faceName[sizeof lf.faceName - 1] = '\0';
    return 1;
}

}  // namespace

OVMAP_EXPORT int OVMapGetFont(int id, plat::LogFont* out) try {
    return GetFont(id, out, &MapDrawContext::mapFont);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetFont(int id, const plat::LogFont* in) try {
    return SetFont(id, in, &MapDrawContext::mapFont);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapGetAddressFont(int id, plat::LogFont* out) try {
    return GetFont(id, out, &MapDrawContext::addressFont);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSetAddressFont(int id, const plat::LogFont* in) try {
    return SetFont(id, in, &MapDrawContext::addressFont);
} OVMAP_EXPORT_GUARD
