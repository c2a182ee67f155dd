// Finding and checking the route data path.
#include "data_path.h"

#include <cctype>
#include <cstring>

#include "ovrtectrl.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace rte {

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

bool QueryString(plat::HKEY key, const char* name, std::string& out) {
    char data[plat::MAX_PATH];
    plat::DWORD type = 0, size = sizeof data;
    if (plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(data),
                              &size) != 0 ||
        type != plat::REG_SZ)
        return false;
    out.assign(data, strnlen(data, size < sizeof data ? size : sizeof data));
    return true;
}

bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           std::isalpha(static_cast<unsigned char>(path[0])) &&
           static_cast<unsigned char>(path[0]) < 0x80;
}

// `inner` is `outer` or lies below it (native paths).
bool Inside(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return false;
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

}  // namespace

int RegGetInstallPath(std::string& path) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kInstallKey, 0, plat::KEY_READ, &key) != 0)
        return kInstallNone;
    int kind = kInstallNone;
    if (QueryString(key, kInstallImageValue, path))
        kind = kInstallImage;
    else if (QueryString(key, kInstallDataValue, path))
        kind = kInstallDirectory;
    plat::RegCloseKey(key);
    return kind;
}

bool PathIsLocalDrive(std::string_view path) {
    if (HasDriveLetter(path)) {
        const std::string letter(path.substr(0, 2));
        const plat::UINT type = plat::GetDriveType(letter.c_str());
        return type == plat::DRIVE_FIXED || type == plat::DRIVE_CDROM;
    }
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) return false;
    const auto native = plat::NativePath(path);
    if (!native) return false;
    const plat::DWORD drives = plat::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const auto m = plat::GetDriveMapping(static_cast<char>('A' + i));
        if (m && m->type == plat::DRIVE_REMOTE && Inside(*native, m->folder)) return false;
    }
    return true;
}

bool DataIsCdromRoot(std::string_view path) {
    std::string p(path.substr(0, plat::Cp932CutLength(path, 260)));
    if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    if (plat::GetDriveType(p.c_str()) != plat::DRIVE_CDROM) return false;
    plat::File f = plat::File::Open(p + "\\MAPDATA.INF", plat::FileAccess::Read);
    return f.IsOpen();
}

}  // namespace rte

using namespace rte;

extern "C" {

OVRTE_API int OVRteCheckPath(const char* path) {
    if (!path) return 0;
    const std::string p = TrimmedPath(path, kPathMax);
    if (DataIsCdromRoot(p)) return 1;
    std::string install;
    const int kind = RegGetInstallPath(install);
    if (kind == kInstallNone || !PathIsLocalDrive(install)) return 0;
    // The first two characters (the drive letter and colon) match without regard to case.
    if (p.size() != install.size()) return 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const bool same = i < 2 ? std::tolower(static_cast<unsigned char>(p[i])) ==
                                      std::tolower(static_cast<unsigned char>(install[i]))
                                : p[i] == install[i];
        if (!same) return 0;
    }
    if (kind == kInstallImage) return 1;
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

OVRTE_API int OVRteInitPath(char* path) {
    if (!path) return 0;
    std::string found;
    if (RegGetInstallPath(found) != kInstallNone && PathIsLocalDrive(found)) {
        plat::Cp932Copy(path, plat::MAX_PATH, found);
        return 1;
    }
    const plat::DWORD drives = plat::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const char root[] = {static_cast<char>('A' + i), ':', '\\', '\0'};
        if (DataIsCdromRoot(root)) {
            std::memcpy(path, root, 2);
            path[2] = '\0';
            return 1;
        }
    }
    return 0;
}

}  // extern "C"
