// The map engine's exports for the map data server: starting the download of a map's meshes,
// and the server settings, which go to the map data client unchanged.
#pragma once

#include "platform/win.h"

#ifndef OVMAP_API
#define OVMAP_API __attribute__((visibility("default")))
#endif

extern "C" {

// Queues the download of the meshes of the map's view at its current data level: the view
// with a wide margin around it without waking the download workers, then the view itself with
// the wake. Each finished block is announced by posting `message` to `window` (wParam the
// result code, lParam the requests still queued). Returns the number of blocks newly queued; 0
// for an unknown map, a map not drawn yet, or while no server address is known.
OVMAP_API int OVMapStartDownload(int id, plat::HWND window, plat::UINT message, int value);

OVMAP_API int OVMapStopDownload(void);
OVMAP_API int OVMapSetTimeout(int seconds);
OVMAP_API int OVMapSetProxyNameUsed(int used);
OVMAP_API int OVMapSetProxyName(const char* name);
OVMAP_API int OVMapSetCacheUsed(int used);
OVMAP_API int OVMapSetCachePath(const char* path);
OVMAP_API int OVMapSetServerURL(const char* url);
OVMAP_API int OVMapCheckVersion(void);
OVMAP_API int OVMapSetUserID(const char* userId);
OVMAP_API int OVMapSetPassword(const char* password);

}
