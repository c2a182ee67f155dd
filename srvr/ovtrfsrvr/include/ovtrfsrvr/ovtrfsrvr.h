// The traffic information client: fetches the time of the traffic information now on the
// traffic server and the traffic data of secondary meshes on four worker threads, keeps the
// data in a memory cache (512 blocks within 10 MiB) valid only for the traffic time under which
// it was fetched, and announces each finished request to the window that asked by posting it a
// message: wParam the result code, lParam the number of requests still queued. The requester
// then reads the time with OVTrfSrvrGetTime and copies a block out of the cache with
// OVTrfSrvrGetCacheData.
//
// Result codes of the messages: 0 success; 3002 network or protocol failure; 3003 no memory
// for the body; 4002 cancelled (the library ending); 4005 the server answered success without a
// body; any other value (1000 among them) is the server's status for the request.
//
// The library starts on the first call of any of its functions: it reads the access ID, the
// access password and the server address from the registry values "KALDO_NX_USERID",
// "KALDO_NX_PASSWD" and "KALDO_NX_URL" under HKEY_LOCAL_MACHINE\SOFTWARE\KTW\Orvandel\2.00 (the
// address counts only when all three are present) and starts its workers. It ends when the
// process exits or the library is unloaded.
#pragma once

#include <cstdint>

#include "geodata/mesh_types.h"
#include "platform/win.h"

#define OVTRFSRVR_API extern "C" __attribute__((visibility("default")))

// The key of a traffic data block: kind 0x10011, the mesh code of the secondary mesh, type 100.
inline constexpr MapDataKind kTrfDataKind = 0x10011;
inline constexpr std::int32_t kTrfDataType = 100;

// Queues a request for the current traffic time, unless one for the same window and message is
// queued (it then moves to the front) or a time request is being fetched (the window and
// message are then answered with it). 1; 0 while no server address is known.
OVTRFSRVR_API int OVTrfSrvrTimeDownload(plat::HWND window, plat::UINT message);
// Queues the secondary meshes of the range (inclusive) whose data is not cached for the current
// traffic time, the middle row first, columns ascending; a mesh being fetched answers this
// window and message too, and a mesh that this window and message already queued moves to the
// front. Returns the number of meshes newly queued or joined to a fetch; 0 while no server
// address is known. `unused` is not read.
OVTRFSRVR_API int OVTrfSrvrDataDownload(plat::HWND window, plat::UINT message, const MeshRange* range, int unused);
// 1 and the traffic time (hours x 100 + minutes); 0 while it is unknown.
OVTRFSRVR_API int OVTrfSrvrGetTime(int* time);
// A copy of the block cached for the current traffic time and its length: 1; 0 when there is
// none (outputs untouched) or no memory is left for the copy (*data null). The copy is freed
// with OVTrfSrvrFreeData.
OVTRFSRVR_API int OVTrfSrvrGetCacheData(MapDataKind kind, MeshCode code, int type, void** data, int* length);
// Forgets the traffic time and makes every cached block stale.
OVTRFSRVR_API int OVTrfSrvrClearChacheData();
OVTRFSRVR_API int OVTrfSrvrFreeData(void* data);
OVTRFSRVR_API int OVTrfSrvrSetTimeout(int seconds);
OVTRFSRVR_API int OVTrfSrvrSetProxyNameUsed(int used);
OVTRFSRVR_API int OVTrfSrvrSetProxyName(const char* name);
// 0 (nothing changed) when the registry gave the address, or for an address longer than 252
// characters; else 1.
OVTRFSRVR_API int OVTrfSrvrSetURL(const char* url);
// The account of the server's Basic authentication. Both return the text's length + 1 (of the
// first 259 characters kept).
OVTRFSRVR_API int OVTrfSrvrSetUserID(const char* userId);
OVTRFSRVR_API int OVTrfSrvrSetPassword(const char* password);
