// Finding and checking the route data path: the installed data set or a CD-ROM that holds it.
// Finding it is the map engine's operation, shared through geodata.
#include <cctype>
#include <cstring>

#include "geodata/data_path.h"
#include "ovrtectrl.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kPathMax = 259;

// At most `max` bytes of `path` (never cutting a double-byte character) without one trailing
// separator.
std::string TrimmedPath(const char* path, std::size_t max) {
    std::string p(path, strnlen(path, max + 1));
    p.resize(plat::Cp932CutLength(p, max));
    if (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

}  // namespace

extern "C" {

OVRTE_API int OVRteCheckPath(const char* path) {
    if (!path) return 0;
    const std::string p = TrimmedPath(path, kPathMax);
    if (geodata::DataIsCdromRoot(p)) return 1;
    std::string install;
    const int kind = geodata::RegGetInstallPath(&install);
    if (kind == geodata::kInstallNone || !geodata::PathIsLocalDrive(install)) return 0;
    // The first two characters (the drive letter and colon) match without regard to case.
    if (p.size() != install.size()) return 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const bool same = i < 2 ? std::tolower(static_cast<unsigned char>(p[i])) ==
                                      std::tolower(static_cast<unsigned char>(install[i]))
                                : p[i] == install[i];
        if (!same) return 0;
    }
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
