// The data path of the installed data set or of the CD-ROM that holds it: the implementation.
#include "geodata/data_path.h"

#include <cstring>
#include <optional>

#include "geodata/volume.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace geodata {

namespace {

// Finds the folder or drive the data set is read from, and explains why a given folder cannot
// stand for the registered one. DataInitPath takes the registry's path if it is local and short
// enough, and otherwise searches the drives for a CD-ROM that holds the volume list.
// DataPathRefusal tests a caller's path against the same registered data set and returns the
// reason as text, empty when there is none. Paths are handled as CP932 bytes, compared as full
// native paths and turned into UTF-8 for messages.
bool QueryString(plat::HKEY key, const char* name, std::string* out) {
    char data[kDataPathMax + 1] = {};
    plat::DWORD type = 0, size = sizeof data;
    if (plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(data),
                              &size) != plat::ERROR_SUCCESS ||
        type != plat::REG_SZ)
        return false;
    // A registry string need not end in a zero byte, so the buffer size bounds the length.
    out->assign(data, strnlen(data, sizeof data));
    return true;
}

bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// `inner` is `outer` or lies below it (native paths).
bool Inside(const std::string& inner, const std::string& outer) {
    if (outer.empty() || inner.compare(0, outer.size(), outer) != 0) return false;
    // A shared prefix is not enough: "/mnt/data2" starts with "/mnt/data" but is not below it, so
    // a separator must follow unless outer already ends in one.
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

}  // namespace

// The image value wins when both values are present. *path is written only when one is found, so
// the caller's string keeps its content on kInstallNone.
int RegGetInstallPath(std::string* path) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kInstallKey, 0, plat::KEY_READ, &key) !=
        plat::ERROR_SUCCESS)
        return kInstallNone;
    std::string value;
    int kind = kInstallNone;
    if (QueryString(key, kInstallImageValue, &value))
        kind = kInstallImage;
    else if (QueryString(key, kInstallDataValue, &value))
        kind = kInstallDirectory;
    plat::RegCloseKey(key);
    if (kind != kInstallNone) *path = value;
    return kind;
}

// With a drive letter the drive type decides. Any other path is resolved first and counts as
// remote when it lies in a folder mapped to a network drive; one that cannot be resolved is not
// local.
bool PathIsLocalDrive(std::string_view path) {
    if (HasDriveLetter(path)) {
        const std::string letter(path.substr(0, 2));
        return plat::GetDriveType(letter.c_str()) != plat::DRIVE_REMOTE;
    }
    // A drive prefix without a drive letter ("1:\QM") names no folder of this machine.
    if (path.empty() || (path.size() >= 2 && path[1] == ':')) return false;
    const std::optional<std::string> native = plat::FullNativePath(path);
    if (!native) return false;
    const plat::DWORD drives = plat::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const auto m = plat::GetDriveMapping(static_cast<char>('A' + i));
        if (m && m->type == plat::DRIVE_REMOTE && Inside(*native, m->folder)) return false;
    }
    return true;
}

// A path that does not resolve matches nothing, not even itself.
bool SameDataPath(std::string_view a, std::string_view b) {
    const std::optional<std::string> x = plat::FullNativePath(a);
    if (!x) return false;
    const std::optional<std::string> y = plat::FullNativePath(b);
    return y && *x == *y;
}

// Measures the path after joining it to the current folder, without a trailing separator. With no
// result, DataFolderFits says no, while DataFolderLengthRefusal stays silent and leaves the case
// to the next test in DataPathRefusal.
std::optional<std::size_t> DataFolderLength(std::string_view path) {
    const std::optional<std::string> joined = plat::AnchoredPath(plat::WithoutTrailingSeparator(path));
    if (!joined) return std::nullopt;
    return plat::WithoutTrailingSeparator(*joined).size();
}

bool DataFolderFits(std::string_view path) {
    const std::optional<std::size_t> n = DataFolderLength(path);
    return n && *n <= kDataFolderMax;
}

std::string DataFolderLengthRefusal(std::string_view path) {
    const std::optional<std::size_t> n = DataFolderLength(path);
    if (!n || *n <= kDataFolderMax) return {};
    const std::string given = plat::Cp932ToUtf8(path).value_or(std::string(path));
    const bool joined = plat::AnchoredPath(path) != std::string(path);
    return given + " is too long for a data folder: its path is " + std::to_string(*n) + " bytes in CP932" +
           (joined ? " when joined to the current folder" : "") +
           ", and the map and route engines read data folders of at most " + std::to_string(kDataFolderMax) +
           " bytes";
}

// The first failing test supplies the text, so the order matters: the path must have resolved
// before *native is read, and a data set must be registered before it is compared.
std::string DataPathRefusal(std::string_view path) {
    if (std::string tooLong = DataFolderLengthRefusal(path); !tooLong.empty()) return tooLong;
    const std::string given = plat::Cp932ToUtf8(path).value_or(std::string(path));
    const std::optional<std::string> native = plat::FullNativePath(path);
    if (!native) return given + " names no folder of this machine (an unknown drive letter or an invalid name)";
    std::string installed;
    const int kind = RegGetInstallPath(&installed);
    const std::string install = plat::Cp932ToUtf8(installed).value_or(installed);
    const std::string names = *native == given ? given : given + " names " + *native;
    if (kind == kInstallNone)
        return names + ", and no data set is registered";
    const char* value = kind == kInstallImage ? kInstallImageValue : kInstallDataValue;
    if (!PathIsLocalDrive(installed))
        return names + ", but the registered data set (" + value + ") " + install + " is on a network drive";
    if (!SameDataPath(path, installed)) {
        const std::optional<std::string> other = plat::FullNativePath(installed);
        return names + ", but the registered data set (" + value + ") is " + install +
               (other && *other != install ? " (" + *other + ")" : std::string());
    }
    return {};
}

bool DataIsCdromRoot(std::string_view path) {
    // The one extra character leaves room for a trailing separator, which is removed before the
    // drive is asked for its type.
    if (path.size() > kDataPathMax + 1) return false;
    const std::string p(plat::WithoutTrailingSeparator(path));
    if (plat::GetDriveType(p.c_str()) != plat::DRIVE_CDROM) return false;
    std::string list;
    return VolumeJoinPath(p, kVolumeListName, &list) &&
           plat::File::Open(list, plat::FileAccess::Read).IsOpen();
}

bool DataFindCdrom(std::string* drive) {
    const plat::DWORD drives = plat::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const char root[] = {static_cast<char>('A' + i), ':', '\\', '\0'};
        if (DataIsCdromRoot(root)) {
            // Keeps two characters, such as "D:", and drops the backslash.
            drive->assign(root, 2);
            return true;
        }
    }
    drive->clear();
    return false;
}

int DataInitPath(char* out) {
    if (out == nullptr) return 0;
    std::string found;
    // The drive search runs only if the registered path fails one of its tests, and then replaces
    // found. On failure out is left untouched; on success it needs room for the path and a zero
    // byte.
    if (!(RegGetInstallPath(&found) != kInstallNone && found.size() <= kDataPathMax &&
          PathIsLocalDrive(found) && DataFolderFits(found)) &&
        !DataFindCdrom(&found))
        return 0;
    std::memcpy(out, found.data(), found.size());
    out[found.size()] = '\0';
    return 1;
}

}  // namespace geodata
