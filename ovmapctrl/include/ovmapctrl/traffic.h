// The map engine's traffic exports: the traffic shown by each map per section and road kind, the
// traffic colours of a map, the downloads of the traffic time and of the meshes in a map's view,
// and the traffic server's settings, which go to the traffic client unchanged.
//
// Every export that takes a map id returns 0 for an unknown map; the others return 1 unless
// said otherwise.
#pragma once

#include <cstdint>

#include "platform/win.h"

#ifndef OVMAP_EXPORT
#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Per road kind 0..3, bit k set shows congestion level k (0..3). 0 for a null array.
OVMAP_EXPORT int OVTrfGetJamInfo(int id, std::uint32_t masks[4]);
OVMAP_EXPORT int OVTrfSetJamInfo(int id, const std::uint32_t masks[4]);
// Regulations and obstacles shown, per road kind 0..3. 0 for a null array.
OVMAP_EXPORT int OVTrfGetRegInfo(int id, std::int32_t flags[4]);
OVMAP_EXPORT int OVTrfSetRegInfo(int id, const std::int32_t flags[4]);
OVMAP_EXPORT int OVTrfGetObsInfo(int id, std::int32_t flags[4]);
OVMAP_EXPORT int OVTrfSetObsInfo(int id, const std::int32_t flags[4]);
// Parking, and service and parking areas, shown. 0 for a null output.
OVMAP_EXPORT int OVTrfGetParkInfo(int id, std::int32_t* flag);
OVMAP_EXPORT int OVTrfSetParkInfo(int id, std::int32_t flag);
OVMAP_EXPORT int OVTrfGetSaPaInfo(int id, std::int32_t* flag);
OVMAP_EXPORT int OVTrfSetSaPaInfo(int id, std::int32_t flag);

// The palette index of congestion level 0..3 (the same on every road kind when set here), and
// of regulations and obstacles. 0 for a level outside 0..3 or a null output; nothing changes.
OVMAP_EXPORT int OVTrfGetJamColor(int id, int level, std::uint32_t* colour);
OVMAP_EXPORT int OVTrfSetJamColor(int id, int level, std::uint8_t colour);
OVMAP_EXPORT int OVTrfGetRegColor(int id, std::uint32_t* colour);
OVMAP_EXPORT int OVTrfSetRegColor(int id, std::uint8_t colour);

// Asks the traffic client for the current traffic time, answered by posting `message` to
// `window`: the client's result, or 0 while the map's scale is not between 1:6,500 and
// 1:100,000 (or the map has not been drawn).
OVMAP_EXPORT int OVTrfGetTimeInfomation(int id, plat::HWND window, plat::UINT message);
// Asks the traffic client for the traffic of the secondary meshes under the map's drawing
// surface, each answered by posting `message` to `window`, after making every block of the
// engine's traffic cache stale: the client's result (the meshes queued), or 0 at other scales.
OVMAP_EXPORT int OVTrfGetDataInfomation(int id, plat::HWND window, plat::UINT message);
// Empties the traffic client's cache and makes every block of the engine's cache stale.
OVMAP_EXPORT int OVTrfDeleteInfomation(int id);

// The traffic items whose mark lies under a position (longitude and latitude bearing texts) in
// the map's last drawn view: regulations and obstacles shown on their road kind with a sign,
// parking places shown with a sign, and service or parking areas; each mark under the point adds
// its item once more. The items stay in the map's four hit lists until the next call. 1 and the
// four counts (a null output is skipped); 0 for an unknown map, a scale outside the traffic
// scales, a null text or a position the view cannot place.
OVMAP_EXPORT int OVTrfHitByPoint(int id, const char* lon, const char* lat, int* regulations,
                                 int* obstacles, int* parking, int* areas);
// The four comma-separated texts (CP932, each at most 300 bytes and terminated) of item `index`
// (from 0) of a hit list: kind 7 regulations, 8 obstacles, 9 parking places, 10 areas. A null
// buffer is skipped. 1; 0 for an unknown map, another kind or an index outside the list.
OVMAP_EXPORT int OVTrfGetHitInfomaion(int id, int index, int kind, char* text1, char* text2,
                                      char* text3, char* text4);

// The traffic server's address, the account of its Basic authentication, and the proxy: the
// traffic client's result.
OVMAP_EXPORT int OVTrfSetServerURL(const char* url);
OVMAP_EXPORT int OVTrfSetUserID(const char* userId);
OVMAP_EXPORT int OVTrfSetPassword(const char* password);
OVMAP_EXPORT int OVTrfSetProxyNameUsed(int used);
OVMAP_EXPORT int OVTrfSetProxyName(const char* name);
