// The map engine's data source exports: where the map data set is read from.
//
// Paths are CP932 text of at most 259 bytes: a drive-letter path ("D:", "C:\QMDATA") or a
// folder of this machine ("/srv/qmdata"). Out buffers hold 260 bytes.
#pragma once

#ifndef OVMAP_API
#define OVMAP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The default data path: the installed data set's path from the registry when it names a
// local drive, else the first CD-ROM drive ("X:") that holds MAPDATA.INF. 1, or 0 (path not
// written) when there is neither.
OVMAP_API int OVMapInitPath(char* path);
// The data path: 0 when none is set, else 1 with the path.
OVMAP_API int OVMapGetPath(char* path);
// Makes the path the source of every map: a CD-ROM root holding MAPDATA.INF, or the installed
// data set's path as the registry names it. 1 when it is (or already was) the source, else 0.
OVMAP_API int OVMapSetPath(const char* path);
// 1 when the path can be a source.
OVMAP_API int OVMapCheckPath(const char* path);
// The data kind of the map data server: 0 the standard meshes, 1 the quarter meshes.
OVMAP_API int OVMapGetDataKind(void);
// Stores the server's data kind (0 or 1; other values give 0); 1.
OVMAP_API int OVMapSetDataKind(int kind);
// 1 when some map of the process takes its data from the map data server.
OVMAP_API int OVMapGetServerUsed(void);

#ifdef __cplusplus
}
#endif
