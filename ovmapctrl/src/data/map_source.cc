// The engine's data source and its exports: the install path from the registry, CD-ROM roots,
// data paths, the volumes of a CD image, the block files of a data directory and the loader that
// fills a mesh cache slot from the current source.
#include "map_source.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "geodata/lzw.h"
#include "geodata/mesh.h"
#include "geodata/volume.h"
#include "map_result.h"
#include "ovmapctrl/source.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/registry.h"

namespace {

// ---- the machine: paths, files, drives, the registry ----

// The host path of a system path; empty when it cannot name a file.
std::string HostPath(std::string_view path) {
    std::optional<std::string> native = plat::NativePath(path);
    return native ? *native : std::string();
}

bool FileReadable(const std::string& path) {
    return plat::File::Open(path, plat::FileAccess::Read).IsOpen();
}

bool IsFolder(const std::string& path) {
    plat::DWORD a = plat::GetFileAttributes(path);
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY);
}

// ---- source state ----

struct SourceState {
    int mode = kDataSourceNone;
    std::string path;
    geodata::VolumeSet volumes{HostPath};
    int serverKind = 0;
    DataServerLoader serverLoader = nullptr;
    DataServerLoader loadedLoader = nullptr;  // the first one set: the engine's own, at load
};

SourceState& Source() {
    static SourceState state;
    return state;
}

// Copies a path given to an export and drops one trailing separator. False when it is longer
// than a data path may be.
bool TakePath(const char* given, std::string* out) {
    if (!given) return false;
    std::size_t n = strnlen(given, geodata::kDataPathMax + 1);
    if (n > geodata::kDataPathMax) return false;
    out->assign(plat::WithoutTrailingSeparator(std::string_view(given, n)));
    return true;
}

// A path that names its folder from the current folder (neither a drive letter nor a leading
// separator) is joined to the current folder, so that it names the same folder after the host
// changes its current folder; other paths stay as given. False when the current folder cannot
// be read or written in CP932, or the joined path is longer than a data folder may be (one that
// the engines can read whole, geodata::kDataFolderMax).
bool AnchorPath(std::string* path) {
    std::optional<std::string> anchored = plat::AnchoredPath(*path);
    if (!anchored || anchored->size() > geodata::kDataFolderMax) return false;
    *path = std::move(*anchored);
    return true;
}

// The registry's path names the given one: both name one folder (geodata::SameDataPath), so
// that a relative path or one written another way reaches the registered data set.
bool SameInstallPath(std::string_view given, std::string_view installed) {
    return geodata::SameDataPath(given, installed);
}

// Writes a path to an export's 260-byte out buffer.
void PutPath(char* out, std::string_view path) {
    std::size_t n = std::min(path.size(), geodata::kDataPathMax);
    std::memcpy(out, path.data(), n);
    out[n] = 0;
}

// Kinds with a folder in a data directory, and the mask that gives their group folder.
bool DirectoryGroupMask(std::uint32_t kind, std::uint32_t* mask) {
    switch (kind) {
    case 0x10004: case 0x10005: case 0x10104: case 0x10105:
        *mask = 0xF000F000u;
        return true;
    case 0x10013: case 0x10021: case 0x10113: case 0x10121:
        *mask = 0xFFF0FFF0u;
        return true;
    case 0x10003: case 0x10011: case 0x10103: case 0x10111:
        *mask = 0xFF00FF00u;
        return true;
    default:
        return false;
    }
}

// Copies `n` bytes into a new pool block of the slot: status 1, or -5 without memory.
void FillSlot(MeshCacheSlot* s, const std::uint8_t* data, std::size_t n) {
    MemPoolBlock* block = MeshCacheAllocData(n);
    if (!block) {
        s->status = kMeshSlotFailed;
        return;
    }
    if (n) std::memcpy(MemPoolLock(block), data, n);
    MemPoolUnlock(block);
    s->block = block;
    s->length = static_cast<std::uint32_t>(n);
    s->status = kMeshSlotLoaded;
}

// Mode 2: the block file of the slot's mesh under the data directory.
void DirectoryLoad(MeshCacheSlot* s) {
    std::uint32_t mask;
    if (!DirectoryGroupMask(s->kind, &mask)) {
        s->status = kMeshSlotNotFound;
        return;
    }
    const bool quarter = MapDataKindIsQuarter(s->kind);
    char name[64];
    if (quarter) {
        std::snprintf(name, sizeof name, "%08X\\%08X\\%08X%02d.STD", s->kind, s->code & mask,
                      s->code, s->sub);
    } else {
        std::snprintf(name, sizeof name, "%08X\\%08X\\%08X.STD", s->kind, s->code & mask,
                      s->code);
    }
    std::string path;
    std::vector<std::uint8_t> file;
    if (!geodata::VolumeJoinPath(Source().path, name, &path) ||
        !geodata::FileLoadWhole(HostPath(path), &file, kMapBlockHeader + kMeshCacheBudget) ||
        file.size() <= kMapBlockHeader) {
        s->status = kMeshSlotNotFound;
        return;
    }
    DataFillSlotFromPayload(s, file.data() + kMapBlockHeader, file.size() - kMapBlockHeader);
}

// Modes 1 and 3: locate the block in the current volume, then read it.
void VolumeLoad(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    if ((s->kind >> 16) != 1) return;  // not map data: the status stays as it is

    geodata::VolumeExtent extent;
    if (s->kind == kMapKindRootDirectory) {
        extent = Source().volumes.findKind(s->kind);
    } else {
        std::uint32_t indexKind, indexCode;
        if (!geodata::VolumeIndexParent(s->kind, s->code, &indexKind, &indexCode)) {
            s->status = kMeshSlotNotFound;
            return;
        }
        int index = MeshCacheFetch(indexKind, indexCode, 0);
        if (index == kMeshCacheNoSlot) {
            s->status = kMeshSlotFailed;
            return;
        }
        MeshCacheSlot indexSlot;
        MeshCacheGetSlot(index, &indexSlot);
        if (indexSlot.status != kMeshSlotLoaded) {
            // Nothing worth keeping: a slot that is not loaded is never found again.
            s->status = indexSlot.status;
            MeshCacheRelease(index, true);
            return;
        }
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        MeshCacheLock(index, &data, &length);
        extent = geodata::VolumeFindMesh({data, length}, s->kind, s->code);
        MeshCacheUnlock(index);
        MeshCacheRelease(index, false);
    }

    if (!extent.found()) {
        s->status = kMeshSlotNotFound;
        return;
    }
    const geodata::Volume* volume = Source().volumes.current();
    // A block that would lie outside its volume file is damaged data: refused before any
    // memory is taken for it.
    if (extent.position == geodata::VolumeExtent::kNoPosition || !volume ||
        !volume->holds(extent.position, extent.length)) {
        s->status = kMeshSlotFailed;
        return;
    }
    MemPoolBlock* block = MeshCacheAllocData(extent.length);
    if (!block) {
        s->status = kMeshSlotFailed;
        return;
    }
    bool read = volume->readAt(extent.position, MemPoolLock(block), extent.length);
    MemPoolUnlock(block);
    if (!read) {
        MemPoolFree(block);
        s->status = kMeshSlotFailed;
        return;
    }
    s->block = block;
    s->position = extent.position;
    s->length = extent.length;
    s->volume = volume->serial();
    s->status = kMeshSlotLoaded;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Source state

int DataSourceGetMode() { return Source().mode; }

const std::string& DataSourcePath() { return Source().path; }

std::size_t DataVolumeCount() { return Source().volumes.count(); }

MeshVolumeId DataCurrentVolumeId() {
    const geodata::Volume* v = Source().volumes.current();
    return v ? v->serial() : 0;
}

void DataAdvanceVolume() { Source().volumes.advance(); }

int DataOpenVolumes() {
    SourceState& st = Source();
    return st.volumes.open(st.path) ? 1 : 0;
}

void DataCloseVolumes() { Source().volumes.close(); }

void DataReleaseSource() {
    MeshCacheMarkStale();
    DataCloseVolumes();
    Source().mode = kDataSourceNone;
}

void DataSourceReset() {
    DataReleaseSource();
    SourceState& st = Source();
    st.path.clear();
    st.serverKind = 0;
    st.serverLoader = st.loadedLoader;
    MapSetDataKindSet(0);
}

int DataSetSource(std::string_view path, int mode) {
    SourceState& st = Source();
    if (mode == kDataSourceCdrom || mode == kDataSourceDirectory || mode == kDataSourceImage) {
        if (st.mode == mode && st.path == path) return 1;
        DataReleaseSource();
        st.path.assign(path);
    } else {
        DataReleaseSource();
    }
    st.mode = mode;
    if (mode == kDataSourceCdrom || mode == kDataSourceImage) {
        if (!DataOpenVolumes()) {
            st.mode = kDataSourceNone;
            return 0;
        }
    }
    return 1;
}

void DataFillSlotFromPayload(MeshCacheSlot* s, const std::uint8_t* payload, std::size_t n) {
    if (MapDataKindIsQuarter(s->kind)) {
        FillSlot(s, payload, n);
        return;
    }
    std::uint32_t size = 0;
    std::uint8_t* decoded = LzwDecode(payload, n, &size, kMeshCacheBudget);
    if (!decoded) {
        s->status = kMeshSlotFailed;
        return;
    }
    FillSlot(s, decoded, size);
    std::free(decoded);
}

void DataLoad(int mode, int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    if (!s) return;
    switch (mode) {
    case kDataSourceServer:
        if (Source().serverLoader) {
            Source().serverLoader(slot);
        } else {
            s->status = kMeshSlotNotFound;
        }
        break;
    case kDataSourceDirectory:
        DirectoryLoad(s);
        break;
    case kDataSourceCdrom:
    case kDataSourceImage:
        VolumeLoad(slot);
        break;
    default:
        s->status = kMeshSlotNotFound;
        break;
    }
}

void DataSetServerLoader(DataServerLoader loader) {
    SourceState& st = Source();
    if (st.loadedLoader == nullptr) st.loadedLoader = loader;
    st.serverLoader = loader;
}

void DataApplyServerUsed(int flag) {
    DataSetSource({}, flag ? kDataSourceServer : kDataSourceNone);
    // The server draws the kind that OVMapGetDataKind answers, also when it was set while another
    // source was read.
    if (flag) MapSetDataKindSet(Source().serverKind);
}

// ---------------------------------------------------------------------------------------------
// Installed data sets and drives

bool DataCheckDir(std::string_view path, int mode) {
    std::string joined;
    if (mode == kDataSourceImage &&
        geodata::VolumeJoinPath(path, geodata::kVolumeListName, &joined) && FileReadable(joined)) {
        return true;
    }
    static const char* const kKindFolders[] = {
        "00010005", "00010004", "00010003", "00010011", "00010013", "00010021",
        "00010105", "00010104", "00010103", "00010111", "00010113", "00010121",
    };
    for (const char* name : kKindFolders) {
        if (geodata::VolumeJoinPath(path, name, &joined) && IsFolder(joined)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Exports

OVMAP_EXPORT int OVMapInitPath(char* path) try { return geodata::DataInitPath(path); } OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPath(char* path) try {
    const std::string& p = Source().path;
    if (p.empty() || !path) return 0;
    PutPath(path, p);
    return 1;
} OVMAP_EXPORT_GUARD

namespace {

// Makes (path, mode) the source afresh, also when it is the current one: the disc in the drive
// or the files of the folder may have been replaced since, so the volumes are opened again and
// what the cache holds is stale.
int DataSetSourceAgain(const std::string& path, int mode) {
    if (Source().mode == mode && Source().path == path) DataReleaseSource();
    return DataSetSource(path, mode);
}

}  // namespace

OVMAP_EXPORT int OVMapSetPath(const char* given) try {
    std::string path;
    if (!TakePath(given, &path) || !AnchorPath(&path) || !PathIsLocalDrive(path)) return 0;
    if (DataIsCdromRoot(path)) return DataSetSourceAgain(path, kDataSourceCdrom);
    std::string installed;
    int mode = RegGetInstallPath(&installed);
    if (mode == kDataSourceNone || !SameInstallPath(path, installed) || !DataCheckDir(path, mode)) {
        return 0;
    }
    return DataSetSourceAgain(path, mode);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapCheckPath(const char* given) try {
    std::string path;
    if (!TakePath(given, &path) || !AnchorPath(&path)) return 0;
    if (DataIsCdromRoot(path)) {
        // Without a source of its own the engine takes the path as its data path, so that it is
        // reported; volumes are opened only by a source that reads them.
        SourceState& st = Source();
        if (st.mode == kDataSourceNone || st.mode == kDataSourceServer) st.path = path;
        return 1;
    }
    std::string installed;
    int mode = RegGetInstallPath(&installed);
    return mode != kDataSourceNone && PathIsLocalDrive(path) && SameInstallPath(path, installed) &&
                   DataCheckDir(path, mode)
               ? 1
               : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDataKind() try { return Source().serverKind; } OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetDataKind(int kind) try {
    if (kind != 0 && kind != 1) return 0;
    Source().serverKind = kind;
    if (Source().mode == kDataSourceServer) MapSetDataKindSet(kind);
    return 1;
} OVMAP_EXPORT_GUARD
