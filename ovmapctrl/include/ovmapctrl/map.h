// The map engine's exports for host programs: map instances, events and the view.
//
// Every export takes the map id first and works on that map; a failure stores a result code
// that OVMapGetResult returns (and clears). Position texts are bearing texts in buffers of at
// least 16 bytes ("E139.453513", "N35.403900"). Window points are points of the map's drawn
// area. All calls must come from one thread.
#pragma once

#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/win.h"

#ifndef OVMAP_EXPORT
#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Map instances and results.
OVMAP_EXPORT int OVMapSetWindow(plat::HWND window);
OVMAP_EXPORT int OVMapCopyWindow(plat::HWND window, int sourceId);
OVMAP_EXPORT int OVMapDeleteLayer(int id);
OVMAP_EXPORT plat::HWND OVMapGetWindow(int id);
OVMAP_EXPORT int OVMapGetSelectLayer();
OVMAP_EXPORT int OVMapGetResult();
// Stores the map's server-used flag and makes the map data server (flag not 0) or nothing
// (flag 0) the data source of every map.
OVMAP_EXPORT int OVMapSetServerUsed(int id, int flag);
// Event 0: map data is about to be read; event 1: the layers are about to be drawn. The message
// is posted to the map's window with both parameters 0. Indices other than 0 and 1: 0.
OVMAP_EXPORT int OVMapSetEvent(int id, int index, plat::UINT message);
OVMAP_EXPORT int OVMapDelEvent(int id, int index);

// Drawing. OVMapUpdate marks a redraw for the host's next paint (mode 0 everything, 1 the
// overlays over the saved base map, 2 the changed pin units, 3 everything when a style changed,
// 4 the changed figures; other modes as 1) and invalidates the window; OVMapDraw draws what is
// pending, or only copies the drawn map into the device context. OVMapRedraw draws the overlays
// (everything when the centre moved), OVMapRefresh everything; both give 1 when every mesh of the
// view was drawn, else 0 with 1003 (unreadable), 1004 (missing), 1005 or 1006 (too many meshes).
OVMAP_EXPORT int OVMapUpdate(int id, int mode);
OVMAP_EXPORT int OVMapDraw(int id, plat::Dc* dc);
OVMAP_EXPORT int OVMapRedraw(int id);
OVMAP_EXPORT int OVMapRefresh(int id);
// Which map data the last redraw used: base kinds (levels 0 to 4) and the level-5 kind.
OVMAP_EXPORT int OVMapGetUsedDataKind(int id, int* baseKinds, int* level5Kind);

// Centre, direction (0..7 in eighths, or 0..255 with Ex), scale (step 0..16, or the
// denominator 1,000..12,800,000 with Ex).
OVMAP_EXPORT int OVMapGetCenter(int id, char* lon, char* lat);
OVMAP_EXPORT int OVMapSetCenter(int id, const char* lon, const char* lat);
OVMAP_EXPORT int OVMapGetDir(int id);
OVMAP_EXPORT int OVMapSetDir(int id, int direction);
OVMAP_EXPORT int OVMapGetDirEx(int id);
OVMAP_EXPORT int OVMapSetDirEx(int id, int direction);
OVMAP_EXPORT int OVMapGetScale(int id);
OVMAP_EXPORT int OVMapSetScale(int id, int step);
OVMAP_EXPORT int OVMapGetScaleEx(int id);
OVMAP_EXPORT int OVMapSetScaleEx(int id, int denominator);

// Display switches.
OVMAP_EXPORT int OVMapGetVisible(int id);
OVMAP_EXPORT int OVMapSetVisible(int id, int flag);
OVMAP_EXPORT int OVMapGetDirVisible(int id);
OVMAP_EXPORT int OVMapSetDirVisible(int id, int flag);
OVMAP_EXPORT int OVMapGetScaleVisible(int id);
OVMAP_EXPORT int OVMapSetScaleVisible(int id, int flag);
OVMAP_EXPORT int OVMapGetHomeVisible(int id);
OVMAP_EXPORT int OVMapSetHomeVisible(int id, int flag);
OVMAP_EXPORT int OVMapGetDrawText(int id);
OVMAP_EXPORT int OVMapSetDrawText(int id, int flag);
OVMAP_EXPORT int OVMapLayerAbove(int id, int flag);
OVMAP_EXPORT int OVMapGetMeshGrid(int id);
OVMAP_EXPORT int OVMapSetMeshGrid(int id, int mode);
OVMAP_EXPORT int OVMapGetMeshCode(int id);
OVMAP_EXPORT int OVMapSetMeshCode(int id, int mode);

// Home position.
OVMAP_EXPORT int OVMapGetHome(int id, char* lon, char* lat);
OVMAP_EXPORT int OVMapSetHome(int id, const char* lon, const char* lat);
OVMAP_EXPORT int OVMapSetHomePosition(int id, const char* lon, const char* lat);

// Scrolling, jumping, distance rings.
OVMAP_EXPORT int OVMapGetScrollWidth(int id);
OVMAP_EXPORT int OVMapSetScrollWidth(int id, int width);
OVMAP_EXPORT int OVMapScroll(int id, int direction);
OVMAP_EXPORT int OVMapJump(int id, const char* lon, const char* lat, int step, int direction);
OVMAP_EXPORT int OVMapJumpEx(int id, const char* lon, const char* lat, int step,
                             int direction);
OVMAP_EXPORT int OVMapDrawRange(int id, const char* lon, const char* lat, int rangeMetres,
                                int stepMetres, int flag);

// Conversions between window points and positions.
OVMAP_EXPORT int OVMapBearingToWin(int id, const char* lon, const char* lat, int* x, int* y);
OVMAP_EXPORT int OVMapWinToBearing(int id, int x, int y, char* lon, char* lat);
OVMAP_EXPORT int OVMapGetViewRect(int id, char* lon1, char* lat1, char* lon2, char* lat2);

// Dragging the map and the widgets.
OVMAP_EXPORT int OVMapMoveStart(int id, int x, int y);
OVMAP_EXPORT int OVMapMove(int id, int x, int y);
OVMAP_EXPORT int OVMapMoveStop(int id, int x, int y);
OVMAP_EXPORT int OVMapDirHitCheck(int id, int x, int y);
OVMAP_EXPORT int OVMapScaleHitCheck(int id, int x, int y);
OVMAP_EXPORT int OVMapDirMoveStart(int id, int x, int y);
OVMAP_EXPORT int OVMapScaleMoveStart(int id, int x, int y);
OVMAP_EXPORT int OVMapDirMove(int id, int x, int y);
OVMAP_EXPORT int OVMapScaleMove(int id, int x, int y);
OVMAP_EXPORT int OVMapDirMoveStop(int id, int x, int y);
OVMAP_EXPORT int OVMapScaleMoveStop(int id, int x, int y);

// The drawn area inside the window.
OVMAP_EXPORT int OVMapGetFormStart(int id, int* x, int* y);
OVMAP_EXPORT int OVMapSetFormStart(int id, int x, int y);
OVMAP_EXPORT int OVMapGetFormSize(int id, int* width, int* height);
OVMAP_EXPORT int OVMapSetFormSize(int id, int width, int height);
OVMAP_EXPORT int OVMapSetPrint(int id, int flag);
// The device context of the print copy of the surface (none while the surface has no bitmaps),
// with the drawn area's offset and size.
OVMAP_EXPORT plat::Dc* OVMapGetDC(int id, int* x, int* y, int* width, int* height);

// The fonts of the names and of the addresses (ANSI LOGFONT, 60 bytes); used from the next
// redraw.
OVMAP_EXPORT int OVMapGetFont(int id, plat::LogFont* out);
OVMAP_EXPORT int OVMapSetFont(int id, const plat::LogFont* in);
OVMAP_EXPORT int OVMapGetAddressFont(int id, plat::LogFont* out);
OVMAP_EXPORT int OVMapSetAddressFont(int id, const plat::LogFont* in);

// Back pictures: bitmaps (".bmp") or icons (".ico") laid on a geographic rectangle under the
// overlays, given by the position texts of two opposite corners. The picture's id (counting
// from 1 per map), or 0 when the map is unknown (1002), the file name has neither ending or the
// file cannot be read. Removing an unknown id still succeeds; both redraw in full next time.
OVMAP_EXPORT int OVMapAddBackBitmap(int id, const char* fileName, const char* lon1,
                                    const char* lat1, const char* lon2, const char* lat2);
OVMAP_EXPORT int OVMapRemoveBackPicture(int id, int pictureId);
OVMAP_EXPORT int OVMapClearBackPicture(int id);
