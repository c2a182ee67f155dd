// The engine's data source: nothing, the root of a CD-ROM, an installed data directory, an
// installed CD image (volume files on disk) or the map data server. One source at a time for
// the whole process; the mesh cache fills its slots from it through DataLoad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "geodata/data_path.h"
#include "mesh_cache.h"

enum DataSourceMode : int {
    kDataSourceNone = 0,
    kDataSourceCdrom = 1,
    kDataSourceDirectory = 2,
    kDataSourceImage = 3,
    kDataSourceServer = 4,
};

int DataSourceGetMode();
// The data path ("" when none was set). It outlives a change of source to none or the server.
const std::string& DataSourcePath();

// The open data volumes (modes 1 and 3).
std::size_t DataVolumeCount();
// The current volume's identity, 0 when no volume is open.
MeshVolumeId DataCurrentVolumeId();
// The next volume becomes current; after the last, the first.
void DataAdvanceVolume();
// Opens the volumes of the data path's volume list: 1, or 0 when the list cannot be read.
int DataOpenVolumes();
void DataCloseVolumes();

// Makes (path, mode) the source: 1, or 0 when its volumes cannot be opened (the source is then
// none). Modes 1 to 3 with the current mode and path change nothing.
int DataSetSource(std::string_view path, int mode);
// Marks every cached slot stale, closes the volumes and leaves no source.
void DataReleaseSource();
// The source as the library was loaded with it: none, no data path, server data kind 0 and kind
// set 0, the server loader set at load.
void DataSourceReset();

// Every block of map data, in a data directory's block file or from the map data server,
// begins with a header that the engine skips; the payload follows it.
inline constexpr std::size_t kMapBlockHeader = 24;

// Fills a slot (holding kind, code and sub) from a block's payload of `n` bytes: quarter kinds
// are stored raw, other kinds are decoded within the mesh cache's budget. The slot ends with
// status 1 and its data, or with -5 when the payload does not decode or memory is short.
void DataFillSlotFromPayload(MeshCacheSlot* s, const std::uint8_t* payload, std::size_t n);

// Fills cache slot `slot` (holding kind, code and sub) from the source of `mode`: the slot ends
// with status 1 and its data, or with -2 (not in the source) or -5 (read, decode or memory
// failure).
void DataLoad(int mode, int slot);

// The installed data set, local drives and CD-ROM roots: the data path shared with the route
// engine (geodata/data_path.h); the installed kinds are the modes 3 and 2.
using geodata::DataFindCdrom;
using geodata::DataIsCdromRoot;
using geodata::PathIsLocalDrive;
using geodata::RegGetInstallPath;
// The path holds a data set for `mode`: in mode 3 the volume list; in any mode a folder named
// after a map data kind.
bool DataCheckDir(std::string_view path, int mode);

// ---- the map data server ----

// Fills a slot from the map data server's cache (set by the server client's code). Without a
// loader every mesh of the server source is missing (-2).
using DataServerLoader = void (*)(int slot);
void DataSetServerLoader(DataServerLoader loader);

// For OVMapSetServerUsed, after the map's own flag was stored: switches the process to the server
// (flag not 0), whose kind set becomes the stored server data kind, or to no source (flag 0). Whether any map uses the server is read from the live
// maps (OVMapGetServerUsed).
void DataApplyServerUsed(int flag);
