// Finding and checking the route data path: the installed data set or a CD-ROM that holds it.
// Finding it is the map engine's operation, shared through geodata.
#include <cstring>

#include "geodata/data_path.h"
#include "ovrtectrl.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kPathMax = 259;

// At most `max` bytes of `path` (never cutting a double-byte character) without one trailing
// separator.
std::string TrimmedPath(const char* path, std::size_t max) {
    std::string p(path, strnlen(path, max + 1));
    p.resize(plat::Cp932CutLength(p, max));
    return std::string(plat::WithoutTrailingSeparator(p));
}

}  // namespace

extern "C" {

OVRTE_API int OVRteCheckPath(const char* path) {
    if (!path) return 0;
    const std::string p = TrimmedPath(path, kPathMax);
    // A folder whose files the engines could not all name is refused here, not when a route is
    // calculated.
    if (!geodata::DataFolderFits(p)) return 0;
    if (geodata::DataIsCdromRoot(p)) return 1;
    std::string install;
    const int kind = geodata::RegGetInstallPath(&install);
    if (kind == geodata::kInstallNone || !geodata::PathIsLocalDrive(install)) return 0;
    // The path must name the registered data set: compared by the folder each names (absolute,
    // normalised, the drive table applied), so that a relative path or one written another way
    // is taken as the engine that reads it takes it.
    if (!geodata::SameDataPath(p, install)) return 0;
    if (kind == geodata::kInstallImage) return 1;
    const auto entries = plat::ListDirectory(p);
    if (!entries) return 0;
    bool route = false, toll = false;
    for (const plat::DirEntry& e : *entries) {
        if (!e.isDirectory) continue;
        if (e.name == "00030000") route = true;
        if (e.name == "00040000") toll = true;
    }
    return route && toll ? 1 : 0;
}

OVRTE_API int OVRteInitPath(char* path) { return geodata::DataInitPath(path); }

}  // extern "C"
