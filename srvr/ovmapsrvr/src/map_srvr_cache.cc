// The memory cache of 512 slots within the pool budget, the disk cache tree of .STD files and
// the version check.
#include <cstdio>
#include <cstring>
#include <new>

#include "map_srvr.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

// The largest version file, read or written: an answer larger than this is never stored, so
// that the file kept is always one that the check can read back.
constexpr std::size_t kVersionFileMax = 1 << 20;

// Stores a copy of the data in a new slot under the key; -1 when the block cannot be had.
int KeepBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub, const std::uint8_t* data,
              std::uint32_t length) {
    const int slot = s.cache.Keep(data, length);
    if (slot < 0) return -1;
    s.cache.slots[slot].kind = kind;
    s.cache.slots[slot].code = code;
    s.cache.slots[slot].sub = sub;
    return slot;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Creates a folder; one that exists already is fine.
bool MakeDir(const std::string& path) {
    if (plat::CreateDirectory(path)) return true;
    if (plat::GetLastError() != static_cast<plat::DWORD>(plat::ERROR_ALREADY_EXISTS)) return false;
    const plat::DWORD attrs = plat::GetFileAttributes(path);
    return attrs != plat::INVALID_FILE_ATTRIBUTES && (attrs & plat::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Reads a whole file of at most `max` bytes; false when it cannot be opened or read, or is larger.
bool ReadWhole(const std::string& path, std::size_t max, std::vector<std::uint8_t>* out) {
    plat::File f = plat::File::Open(path, plat::FileAccess::Read, plat::FileCreate::OpenExisting);
    if (!f) return false;
    auto size = f.Size();
    if (!size || *size > max) return false;
    try {
        out->resize(static_cast<std::size_t>(*size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return out->empty() || f.ReadExact(out->data(), out->size());
}

std::string_view FirstLine(const std::uint8_t* data, std::size_t n) {
    std::string_view text(reinterpret_cast<const char*>(data), n);
    return text.substr(0, text.find('\n'));
}

}  // namespace

void MapSrvrCacheInit(MapSrvrState& s) {
    s.cache.Init(kMapSrvrBudget);
}

void MapSrvrCacheFree(MapSrvrState& s) {
    s.cache.FreeAll();
}

bool MapSrvrDiskInUse(const MapSrvrState& s) {
    return s.diskUsed && !s.root.empty();
}

int MapSrvrLookupCache(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub) {
    for (int i = s.cache.First(); i != s.cache.kUsedHead; i = s.cache.next[i]) {
        const SrvrCacheEntry& e = s.cache.slots[i];
        if (e.kind == kind && e.code == code && e.sub == sub) return i;
    }
    if (!MapSrvrDiskInUse(s)) return -1;
    std::vector<std::uint8_t> file;
    if (!MapSrvrReadDiskBlock(s, kind, code, sub, &file)) return -1;
    return KeepBlock(s, kind, code, sub, file.data(), static_cast<std::uint32_t>(file.size()));
}

bool MapSrvrStoreBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub,
                       const std::uint8_t* data, std::uint32_t length) {
    // A block without its whole header is of no use to anyone.
    if (length < kMapSrvrBlockHeader) return false;
    std::lock_guard lock(s.client.mutex);
    int slot = MapSrvrLookupCache(s, kind, code, sub);
    if (slot >= 0) {
        s.cache.MoveToHead(slot);
        return true;
    }
    if (KeepBlock(s, kind, code, sub, data, length) < 0) return false;
    MapSrvrWriteDiskBlock(s, kind, code, sub, data, length);
    return true;
}

std::string MapSrvrCacheDirName(MapDataKind kind, MeshCode code) {
    std::string dir = "\\" + Hex8(kind);
    std::uint32_t mask = 0;
    switch (kind) {
        case 0x10003: case 0x10103: case 0x10011: case 0x10111: mask = 0xFF00FF00; break;
        case 0x10004: case 0x10104: case 0x10005: case 0x10105: mask = 0xF000F000; break;
        case 0x10013: case 0x10113: case 0x10021: case 0x10121: mask = 0xFFF0FFF0; break;
        default: break;
    }
    if (mask != 0) dir += "\\" + Hex8(code & mask);
    return dir;
}

std::string MapSrvrCacheFileName(MeshCode code, std::int32_t sub) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08X%02d.STD", code, sub);
    return buf;
}

bool MapSrvrReadDiskBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub,
                          std::vector<std::uint8_t>* out) {
    if (!MapSrvrDiskInUse(s)) return false;
    const std::string path = s.root + MapSrvrCacheDirName(kind, code) + "\\" + MapSrvrCacheFileName(code, sub);
    if (path.size() > kMapSrvrPathChars) return false;
    // A file larger than the whole budget could never be kept; one shorter than the block
    // header is no block.
    if (!ReadWhole(path, static_cast<std::size_t>(kMapSrvrBudget), out)) return false;
    return out->size() >= kMapSrvrBlockHeader;
}

bool MapSrvrMakeCacheDirs(MapSrvrState& s, MapDataKind kind, MeshCode code) {
    const std::string& root = s.root;
    if (root.size() > kMapSrvrPathChars) return false;
    // Each folder above the root, found character by character: a second byte may be 0x5C.
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (plat::IsCp932LeadByte(static_cast<unsigned char>(root[i])) && i + 1 < root.size()) {
            ++i;
        } else if (i >= 3 && IsSeparator(root[i]) && !MakeDir(root.substr(0, i))) {
            return false;
        }
    }
    if (!MakeDir(root)) return false;
    const std::string dirs = MapSrvrCacheDirName(kind, code);
    for (std::size_t i = 1; i <= dirs.size(); ++i) {
        if ((i == dirs.size() || dirs[i] == '\\') && !MakeDir(root + dirs.substr(0, i))) return false;
    }
    return true;
}

void MapSrvrWriteDiskBlock(MapSrvrState& s, MapDataKind kind, MeshCode code, std::int32_t sub,
                           const std::uint8_t* data, std::uint32_t length) {
    if (!MapSrvrDiskInUse(s)) return;
    const std::string path = s.root + MapSrvrCacheDirName(kind, code) + "\\" + MapSrvrCacheFileName(code, sub);
    if (path.size() > kMapSrvrPathChars) return;
    if (!MapSrvrMakeCacheDirs(s, kind, code)) return;
    // Written aside and renamed into place: a failed write never leaves a partial block that a
    // later lookup would trust.
    plat::WriteFileAtomic(path, std::span<const std::uint8_t>(data, length));
}

int MapSrvrCheckVersion(MapSrvrState& s) {
    SrvrRequest r(&s.client);
    if (!SrvrOpenSession(&r)) return 1;
    std::string url;
    {
        std::lock_guard lock(s.client.mutex);
        url = s.versionUrl;
    }
    if (url.empty() || url.size() > kSrvrUrlChars) return 1;
    std::snprintf(r.url, sizeof r.url, "%s", url.c_str());
    // No status header: only an answer whose HTTP status line says success counts, so an error
    // page never passes for a version.
    r.statusName.clear();
    SrvrGetUrl(&r);
    if (r.result != kSrvrSuccess || !r.response || r.length == 0) return 1;

    std::lock_guard lock(s.client.mutex);
    if (!MapSrvrDiskInUse(s)) return 1;
    const std::string path = s.root + "\\ovmapver.inf";
    std::vector<std::uint8_t> stored;
    if (ReadWhole(path, kVersionFileMax, &stored)) {
        return FirstLine(stored.data(), stored.size()) == FirstLine(r.response.get(), r.length) ? 1 : 0;
    }
    if (r.length <= kVersionFileMax && plat::GetFileAttributes(path) == plat::INVALID_FILE_ATTRIBUTES) {
        plat::WriteFileAtomic(path, std::span<const std::uint8_t>(r.response.get(), r.length));
    }
    return 1;
}
