// The map data client: fetches map data blocks from the map data server on four worker
// threads, keeps them in a memory cache (512 blocks within 10 MiB) and, when switched on, in a
// disk cache tree under a root folder, and announces each finished block to the window that
// asked by posting it a message: wParam the result code, lParam the number of requests still
// queued. The requester then copies the block out of the cache with OVMapSrvrGetCacheData.
//
// Result codes of the messages: 0 and 1000 success; 3002 network or protocol failure; 3003 no
// memory for the body; 4002 cancelled (downloads stopped, or the library ending); 4005 the
// server answered success without a body; any other value is the server's status for the block.
//
// The library starts (reads the server address from the registry value "KALDO_NX_MAPURL" under
// HKEY_LOCAL_MACHINE\SOFTWARE\KTW\Orvandel\2.00 and starts its workers) on the first call of
// any of its functions, and ends when the process exits or the library is unloaded.
#pragma once

#include <cstdint>

#include "geodata/mesh_types.h"
#include "platform/win.h"

#define OVMAPSRVR_API extern "C" __attribute__((visibility("default")))

// Queues the blocks of the mesh range (inclusive) of `kind` that no cache holds, the middle row
// first; a block that `window` and `message` already queued moves to the front. With `wake` set
// the workers start on the queue. Returns the number of blocks newly queued; 0 while no server
// address is known. `unused` is not read.
OVMAPSRVR_API int OVMapSrvrStartDownload(plat::HWND window, plat::UINT message, const MeshRange* range,
                                         MapDataKind kind, int unused, int wake);
// Every request in progress and every later one ends with 4002 until the library ends.
OVMAPSRVR_API int OVMapSrvrStopDownload();
// A copy of the cached block (24-byte header and payload) and its length: 1; 0 when it is not
// cached (outputs untouched) or no memory is left for the copy (*data null). The copy is freed
// with OVMapSrvrFreeData.
OVMAPSRVR_API int OVMapSrvrGetCacheData(MapDataKind kind, MeshCode code, int subMesh, void** data,
                                        int* length);
OVMAPSRVR_API int OVMapSrvrFreeData(void* data);
OVMAPSRVR_API int OVMapSrvrSetTimeout(int seconds);
OVMAPSRVR_API int OVMapServerSetPath(const char* root);
OVMAPSRVR_API int OVMapSrvrSetProxyNameUsed(int used);
OVMAPSRVR_API int OVMapSrvrSetProxyName(const char* name);
OVMAPSRVR_API int OVMapSrvrSetCacheUsed(int used);
// 0 (nothing changed) when the registry gave the address, or for an address longer than 252
// characters; else 1.
OVMAPSRVR_API int OVMapSrvrSetURL(const char* url);
// 0 when the server's data version differs from the one kept in the disk cache root; 1 when
// they are equal or no difference is known.
OVMAPSRVR_API int OVMapSrvrCheckVersion();
// Both return the text's length + 1 (of the first 259 characters kept).
OVMAPSRVR_API int OVMapSrvrSetUserID(const char* userId);
OVMAPSRVR_API int OVMapSrvrSetPassword(const char* password);
