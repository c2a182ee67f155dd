// The traffic exports: each map's traffic settings and colours, the downloads of the traffic time
// and of the meshes in a map's view, deleting the traffic, and the traffic server's settings
// handed to the traffic client.
#include <cstring>
#include "export_guard.h"

#include "map_instance.h"
#include "ovmapctrl/traffic.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "traffic_cache.h"
#include "traffic_draw.h"

namespace {

// The view table's traffic colours: congestion at first + level + 4 x road kind, regulations and
// obstacles at first + 16 + road kind. The getters answer for road kind 2.
constexpr int kJamColourFirst = kViewTrafficFirst;
// Congestion fills the 16 entries before this one, four levels for each of four road kinds. Level
// 3 of road kind 2 is at first + 3 + 8, which is first + 11.
constexpr int kRegColourFirst = kViewTrafficFirst + 16;
// The colour setters below write the same colour for each road kind, so after a set the entry of
// this one kind speaks for all of them.
constexpr int kColourRoadKind = 2;

// Points into the map itself, so a write through it changes the map's settings at once. Null when
// there is no map of this id.
MapTrafficSettings* Settings(int id) {
    MapInstance* inst = MapSelect(id, 0);
    return inst ? &inst->traffic : nullptr;
}

// The member pointer picks the setting, so one body serves masks and flags alike. `out` needs room
// for kTrafficRoadKinds values and is left untouched when 0 is returned.
template <typename T>
int GetFour(T (MapTrafficSettings::*field)[kTrafficRoadKinds], int id, T* out) {
    MapTrafficSettings* s = Settings(id);
    if (s == nullptr || out == nullptr) return 0;
    std::memcpy(out, s->*field, sizeof(T) * kTrafficRoadKinds);
    return 1;
}

// Stores the values as given, one for each road kind. Nothing here starts a redraw.
template <typename T>
int SetFour(T (MapTrafficSettings::*field)[kTrafficRoadKinds], int id, const T* in) {
    MapTrafficSettings* s = Settings(id);
    if (s == nullptr || in == nullptr) return 0;
    std::memcpy(s->*field, in, sizeof(T) * kTrafficRoadKinds);
    return 1;
}

// The form for settings that hold one flag for the whole map rather than one for each road kind.
int GetOne(std::int32_t MapTrafficSettings::*field, int id, std::int32_t* out) {
    MapTrafficSettings* s = Settings(id);
    if (s == nullptr || out == nullptr) return 0;
    *out = s->*field;
    return 1;
}

int SetOne(std::int32_t MapTrafficSettings::*field, int id, std::int32_t in) {
    MapTrafficSettings* s = Settings(id);
    if (s == nullptr) return 0;
    s->*field = in;
    return 1;
}

// Keeps a level inside its own road kind's entries. Level 4 of road kind 0 would land on level 0
// of road kind 1.
bool ValidLevel(int level) { return level >= 0 && level < kTrafficJamLevels; }

}  // namespace

// In the arrays of four, here and in the exports below, the index is the road kind, 0 to 3.
OVMAP_EXPORT int OVTrfGetJamInfo(int id, std::uint32_t masks[4]) try {
    return GetFour(&MapTrafficSettings::jamMasks, id, masks);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetJamInfo(int id, const std::uint32_t masks[4]) try {
    return SetFour(&MapTrafficSettings::jamMasks, id, masks);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfGetRegInfo(int id, std::int32_t flags[4]) try {
    return GetFour(&MapTrafficSettings::regulations, id, flags);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetRegInfo(int id, const std::int32_t flags[4]) try {
    // The hit test reads these flags too, so a road kind switched off here can no longer be hit.
    return SetFour(&MapTrafficSettings::regulations, id, flags);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfGetObsInfo(int id, std::int32_t flags[4]) try {
    return GetFour(&MapTrafficSettings::obstacles, id, flags);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetObsInfo(int id, const std::int32_t flags[4]) try {
    return SetFour(&MapTrafficSettings::obstacles, id, flags);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfGetParkInfo(int id, std::int32_t* flag) try {
    return GetOne(&MapTrafficSettings::parking, id, flag);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetParkInfo(int id, std::int32_t flag) try {
    // With 0 the hit test passes over the parking places and reports a count of 0 for them. The
    // service area flag works in the same way.
    return SetOne(&MapTrafficSettings::parking, id, flag);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfGetSaPaInfo(int id, std::int32_t* flag) try {
    return GetOne(&MapTrafficSettings::serviceAreas, id, flag);
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetSaPaInfo(int id, std::int32_t flag) try {
    return SetOne(&MapTrafficSettings::serviceAreas, id, flag);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfGetJamColor(int id, int level, std::uint32_t* colour) try {
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr || !ValidLevel(level) || colour == nullptr) return 0;
    *colour =
        inst->draw.viewTable.entries[kJamColourFirst + level + kTrafficJamLevels * kColourRoadKind]
            .colour;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfSetJamColor(int id, int level, std::uint8_t colour) try {
    // The colour comes in as 8 bits although the getter hands out 32, so a colour set here reads
    // back as 0 to 255.
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr || !ValidLevel(level)) return 0;
    // Level 1 goes to first + 1, + 5, + 9 and + 13, one entry for each road kind.
    for (int k = 0; k < kTrafficRoadKinds; ++k)
        inst->draw.viewTable.entries[kJamColourFirst + level + kTrafficJamLevels * k].colour =
            colour;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfGetRegColor(int id, std::uint32_t* colour) try {
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr || colour == nullptr) return 0;
    *colour = inst->draw.viewTable.entries[kRegColourFirst + kColourRoadKind].colour;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfSetRegColor(int id, std::uint8_t colour) try {
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr) return 0;
    for (int k = 0; k < kTrafficRoadKinds; ++k)
        inst->draw.viewTable.entries[kRegColourFirst + k].colour = colour;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfGetTimeInfomation(int id, plat::HWND window, plat::UINT message) try {
    // The map serves only as a gate here: the time is asked for just when this map was last drawn
    // at a traffic scale. The client's own result is handed back.
    if (TrafficMapAtScale(id) == nullptr) return 0;
    return OVTrfSrvrTimeDownload(window, message);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfGetDataInfomation(int id, plat::HWND window, plat::UINT message) try {
    MapInstance* inst = TrafficMapAtScale(id);
    if (inst == nullptr) return 0;
    // The next drawing takes every block anew from the traffic client.
    TrafficCacheMarkStale();
    MeshRange range;
    // The blocks are already marked stale at this point, so they are taken anew even when the view
    // gives no range and no download starts.
    if (!TrafficSurfaceMeshes(inst, &range)) return 0;
    // The download covers the meshes the hit test would search for this view, at the scale now
    // drawn.
    return OVTrfSrvrDataDownload(window, message, &range, inst->draw.current.denominator);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVTrfDeleteInfomation(int id) try {
    // The id must name a map, but the deletion is not limited to it: neither call below takes a
    // map.
    if (MapSelect(id, 0) == nullptr) return 0;
    // The client is emptied before the engine's blocks are marked stale, so blocks taken anew come
    // from the emptied client and not from its old data.
    OVTrfSrvrClearChacheData();
    TrafficCacheMarkStale();
    return 1;
} OVMAP_EXPORT_GUARD

// The traffic server's settings go to the traffic client as they are.

OVMAP_EXPORT int OVTrfSetServerURL(const char* url) try { return OVTrfSrvrSetURL(url); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetUserID(const char* userId) try { return OVTrfSrvrSetUserID(userId); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetPassword(const char* password) try { return OVTrfSrvrSetPassword(password); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetProxyNameUsed(int used) try { return OVTrfSrvrSetProxyNameUsed(used); } OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVTrfSetProxyName(const char* name) try { return OVTrfSrvrSetProxyName(name); } OVMAP_EXPORT_GUARD
