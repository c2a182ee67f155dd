// VandelBearInit, OwSrchInit, QmsrchInit with the data root it finds, and QmsrchEnd.
#include "search_init.h"

#include <cstring>
#include <new>
#include <string>

#include "area_lookup.h"
#include "data_drive.h"
#include "dict_cache.h"
#include "mesh_file.h"
#include "patch_tables.h"
#include "plain_state.h"
#include "platform/file.h"
#include "platform/path.h"
#include "qm_srch/place.h"
#include "qm_srch/search.h"
#include "search_state.h"

namespace qmsrch {
namespace {

constexpr std::size_t kHexFlagBytes = 160;

// The root of the data drive QmsrchInit found; empty until then and after QmsrchEnd.
std::string g_dataRoot;

// 0 the file opens and rewinds; `missing` when it does not open; -3 when it cannot be rewound.
std::int16_t CheckFile(const std::string& path, std::int16_t missing) {
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return missing;
    return file.Seek(0) ? kSrchInitOk : kSrchInitNoRewind;
}

}  // namespace

int ReadHexIdFlag(std::string_view folder) {
    plat::File file =
        plat::File::Open(std::string(folder) + "ovadr001.std", plat::FileAccess::Read);
    if (!file) return 0;
    char head[kHexFlagBytes];
    return file.ReadExact(head, sizeof head) ? 1 : 0;
}

int BearInit(std::string_view folder) {
    if (folder.size() > kFolderTextMax) return -1;
    SetSearchDataFolder(folder);
    SetAddressDataFolder(folder);
    // Until the flag is found, each folder is also taken as a map folder of the area lookup.
    if (!HexIdMode()) {
        InitAreaLookup(folder, folder);
        if (ReadHexIdFlag(folder) == 1) SetHexIdMode(true);
    }
    if (!plat::EndsWithSeparator(folder)) return -1;
    LoadPatchTables();
    return 0;
}

int InitSearchFolders(std::string_view dataFolder, std::string_view mapFolder) {
    // A folder text too long for the library's buffers is not taken.
    if (dataFolder.size() <= kFolderTextMax) SetAddressDataFolder(dataFolder);
    if (mapFolder.size() <= kFolderTextMax) SetMapDataFolder(mapFolder);
    // The blocks and file marks of the mesh address files belong to the folders they were read
    // from: a new initialisation reads them again.
    ReleaseMeshBlocks();
    const int found = InitAreaLookup(mapFolder, dataFolder);
    SetHexIdMode(ReadHexIdFlag(dataFolder) == 1);
    return found > 0 ? 1 : 0;
}

const std::string& DataRoot() { return g_dataRoot; }

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t VandelBearInit(const char* folder) {
    if (!folder) return -1;
    try {
        return static_cast<std::int16_t>(
            BearInit(std::string_view(folder, ::strnlen(folder, kFolderTextMax + 1))));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

QMSRCH_EXPORT std::int16_t OwSrchInit(const char* mapFolder, const char* dataFolder) {
    try {
        const std::string data = dataFolder ? dataFolder : "";
        const std::string map = mapFolder ? mapFolder : "";
        VandelBearInit(data.c_str());
        const int areaSource = InitSearchFolders(data, map);
        if (const auto st = CheckFile(data + "dname.txt", kSrchInitNoDictionary); st != kSrchInitOk)
            return st;
        // The map data marker is needed only when the area lookup found no source of its own.
        if (areaSource != 0) return kSrchInitOk;
        return CheckFile(map + "QMSTD3\\QM400\\0.0", kSrchInitNoMapData);
    } catch (const std::bad_alloc&) {
        return kSrchInitNoDictionary;
    }
}

QMSRCH_EXPORT void QmsrchInit() {
    if (!g_dataRoot.empty()) return;
    try {
        std::string root;
        if (FindDataDrive(root) == 0) g_dataRoot = root;
        const std::string folder = g_dataRoot + "data\\";
        BearInit(folder);
        InitSearchFolders(folder, g_dataRoot);
    } catch (const std::bad_alloc&) {
        g_dataRoot.clear();
    }
}

QMSRCH_EXPORT void QmsrchEnd() {
    ReleaseDictCaches();
    ReleaseMeshBlocks();
    g_dataRoot.clear();
    FreeList();
    FreePolygon();
    FreePatchTables();
}

QMSRCH_EXPORT std::int16_t OVSrchInit(const char* mapFolder, const char* dataFolder) {
    return OwSrchInit(mapFolder, dataFolder);
}
QMSRCH_EXPORT void OVSrchEnd() { QmsrchEnd(); }
