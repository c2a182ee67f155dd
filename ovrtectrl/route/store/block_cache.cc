// The route data store: the implementation.
#include "store/block_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geodata/lzw.h"
#include "geodata/mesh.h"
#include "geodata/volume.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace rte {

namespace {

constexpr std::uint16_t kFreeList = 512;  // sentinel of the free list
constexpr std::uint16_t kUsedList = 513;  // sentinel of the used list
constexpr std::size_t kListNodes = 514;

// The route file's head holds the route data version in decimal.
constexpr std::size_t kRouteHeadBytes = 256;
// A block file larger than this cannot hold a block that the budget could pay for.
constexpr std::uint64_t kStdFileMaxBytes = 32u * 1024u * 1024u;
// The largest data a block may have: its charge must fit the whole budget.
constexpr std::uint32_t kLargestBlock = kCacheBudgetBytes - 16;

// The group table: the class 3 block (0x3300A, key 1).
constexpr std::uint32_t kGroupTableKind = 0x3300A;
constexpr std::uint32_t kGroupTableKey = 1;

// What tells a file of the data set from the one that was opened: a file replaced (another
// device or inode), rewritten (its size, modification or change time) or made or removed since
// is another file.
using plat::FileIdentity;

RteStoreClock g_clock = nullptr;
RteStoreFileTimes g_fileTimes = nullptr;

// What a status call tells of a file, its times as the store's file-times hook gives them.
FileIdentity WithHookTimes(FileIdentity id) {
    if (id.exists && g_fileTimes != nullptr) g_fileTimes(id.device, id.inode, &id.modified, &id.changed);
    return id;
}

FileIdentity IdentityOf(const std::string& host) { return WithHookTimes(plat::FileIdentityOfNative(host)); }

// What an open file is (as IdentityOf tells a named one).
FileIdentity IdentityOfOpen(int fd) { return WithHookTimes(plat::FileIdentityOfDescriptor(fd)); }

// A file the open data set was made from (or looked for and did not find), as it was before it
// was read: its system path, the host path it named then and what the file was.
struct WatchedFile {
    std::string systemPath;
    std::string host;
    FileIdentity identity;
};

// A folder of the data set (the data path's own, a folder of block files "<path>\%08X\%08X", a
// toll body's, ...): where it lies on this machine and the names in it, so that a file in it is
// opened with one call, and a file that is not there costs no search of the folder. The names
// are read again when the folder is another or changed since (device, inode, size or times),
// and every time while its last change is too recent for its times to tell a later change
// apart. A folder is looked at once per calculation, at every use outside one.
struct KeptFolder {
    std::string host;                     // empty: not resolved
    FileIdentity identity;                // the folder when its names were read
    std::int64_t listedAt = 0;            // wall clock (ns) when they were read
    std::uint64_t seenIn = 0;             // the calculation that last found it unchanged
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byUpperName;  // the least name of each spelling
};

// A block file's decoded content, kept for the loads after the first while the data set stays
// open (a block the cache let go of is read again section after section, and calculation after
// calculation). The file is looked at once per calculation, at every load outside one.
struct DecodedFile {
    std::string host;       // where the file lies
    FileIdentity identity;  // the file it was decoded from
    std::uint64_t seenIn = 0;  // the calculation that last found it unchanged
    std::array<std::uint32_t, 6> header{};
    std::vector<std::uint8_t> data;
};
// The decoded content kept at most, in bytes.
constexpr std::size_t kDecodedKeepBytes = kCacheBudgetBytes;

// Where a block lies in a volume: the volume, its address and its size.
using VolumePlace = std::tuple<const geodata::Volume*, std::uint64_t, std::uint32_t>;

struct Store {
    // The data set.
    bool open = false;                  // opened and not closed since
    std::string hostPath;               // where the data path lay when it was opened
    std::vector<WatchedFile> watched;   // the files it was made from, and the folders of those missing
    bool settled = false;               // no watched file had changed shortly before it was opened
    // By the names of the folders below the data path, joined by '\\' ("" is the data path).
    std::map<std::string, KeptFolder> folders;
    std::map<std::array<std::uint32_t, 3>, DecodedFile> decoded;  // by k1, k2, k3
    std::size_t decodedBytes = 0;
    // The bytes of the blocks read from volumes during calculations (at most 4 MB): a block the
    // cache let go of, or that a reset of the cache freed, is read again from them. Used between
    // RteReuseDataSet and RteEndKeptReads, kept while the volumes stay open.
    bool keepReads = false;
    std::uint64_t calculation = 0;  // counts the calls of RteReuseDataSet
    std::map<VolumePlace, std::vector<std::uint8_t>> volumeReads;
    std::size_t volumeReadBytes = 0;
    std::string path;
    geodata::VolumeSet volumes{HostPathOf};
    std::array<std::unique_ptr<geodata::Volume>, kTollBodies> bodies;
    std::unique_ptr<geodata::Volume> routeFile;  // the route volume when it is a file of its own
    const geodata::Volume* route = nullptr;      // the route volume (may be map volume 0)
    std::int32_t routeVersion = 0;
    int routeDataNo = 0;
    int selectedBody = -1;
    std::uint32_t selectedBodyBit = 0;

    // The cache.
    std::array<RteCacheSlot, kCacheSlots> slots{};
    std::array<std::uint16_t, kListNodes> prev{};
    std::array<std::uint16_t, kListNodes> next{};
    std::array<bool, kCacheSlots> used{};
    MemPool budget = 0;

    Store() { EmptyLists(); }

    static std::string HostPathOf(std::string_view systemPath) {
        std::optional<std::string> native = plat::NativePath(systemPath);
        return native ? *native : std::string();
    }

    void EmptyLists() {
        prev[kUsedList] = next[kUsedList] = kUsedList;
        prev[kFreeList] = next[kFreeList] = kFreeList;
        for (std::uint16_t s = 0; s < kCacheSlots; ++s) {
            InsertBefore(s, kFreeList);  // at the tail: the free list runs 0 to 511
            used[s] = false;
        }
    }

    void Unlink(std::uint16_t s) {
        next[prev[s]] = next[s];
        prev[next[s]] = prev[s];
    }
    // Inserts s in front of `at` (before a sentinel: at the tail of its list).
    void InsertBefore(std::uint16_t s, std::uint16_t at) {
        prev[s] = prev[at];
        next[s] = at;
        next[prev[at]] = s;
        prev[at] = s;
    }
    // Inserts s right behind `at` (behind a sentinel: at the head of its list).
    void InsertAfter(std::uint16_t s, std::uint16_t at) {
        next[s] = next[at];
        prev[s] = at;
        prev[next[at]] = s;
        next[at] = s;
    }
};

Store& S() {
    static Store store;
    return store;
}

std::uint32_t ClassOf(std::uint32_t kind) { return (kind >> 16) & 0xFF; }
std::uint32_t ReaderOf(std::uint32_t kind) { return kind >> 24; }

bool VolumesOpen() { return !S().volumes.empty(); }

std::int32_t CurrentVolume() { return static_cast<std::int32_t>(S().volumes.currentIndex()); }

RteCacheDropHook g_dropHook = nullptr;

void FreeAllBlocks() {
    if (g_dropHook != nullptr) g_dropHook();
    Store& st = S();
    for (std::uint16_t s = 0; s < kCacheSlots; ++s) {
        RteBlockFree(st.slots[s].block);
        st.slots[s] = RteCacheSlot{};
    }
    st.EmptyLists();
}

// Forgets the bytes kept of volume blocks and decoded block files (the data set is closed or
// opened anew).
void DropKeptReads() {
    Store& st = S();
    st.volumeReads.clear();
    st.volumeReadBytes = 0;
    st.decoded.clear();
    st.decodedBytes = 0;
}

// A copy of a path given to the store: at most 259 characters (not cutting a double-byte
// character) and one trailing separator dropped.
std::string TakePath(const char* path) {
    if (path == nullptr) return {};
    std::string p(path, strnlen(path, kRteDataPathMax + 1));
    p.resize(plat::Cp932CutLength(p, kRteDataPathMax));
    if (plat::EndsWithSeparator(p)) p.pop_back();
    return p;
}

// Notes what the file of a system path is before it is read, so that a later calculation can
// tell whether the open data set still is the one in the folder. For a file that is missing the
// folders above it are noted up to the data path's, whose times change when it is made.
void Watch(const std::string& systemPath) {
    Store& st = S();
    std::string path = systemPath;
    for (;;) {
        WatchedFile w;
        w.systemPath = path;
        w.host = Store::HostPathOf(path);
        w.identity = IdentityOf(w.host);
        const bool exists = w.identity.exists;
        st.watched.push_back(std::move(w));
        const std::size_t cut = plat::LastSeparator(path);
        if (exists || cut == std::string::npos || cut <= st.path.size()) break;
        path.resize(cut);
    }
}

// A file's times tell a change from the one before only when the two lie in different ticks of
// its file system's clock: whole seconds on many file systems (ext2 and ext3 with small inodes,
// several network and FUSE file systems), two seconds on FAT and exFAT; and the times a file
// gets lag the system's clock by up to a tick of the kernel's own. A file whose last change lies
// less than this before the moment it was noted may change again without its times telling, so
// nothing read from it is kept for later.
constexpr std::int64_t kSettledNanoseconds = 2'000'000'000 + 100'000'000;

std::int64_t WallClockNanoseconds() {
    if (g_clock != nullptr) return g_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether a file noted at `notedAt` as `id` had settled then: its last change (modification or
// status change) lies a whole settling time before.
bool SettledAt(const FileIdentity& id, std::int64_t notedAt) {
    return id.modified < notedAt - kSettledNanoseconds && id.changed < notedAt - kSettledNanoseconds;
}

// True when the data path still lies where it lay and every watched file is still the file it
// was when the data set was opened, which was then settled.
bool WatchedFilesUnchanged() {
    const Store& st = S();
    if (!st.settled || Store::HostPathOf(st.path) != st.hostPath) return false;
    for (const WatchedFile& w : st.watched)
        if (IdentityOf(w.host) != w.identity) return false;
    return true;
}

std::unique_ptr<geodata::Volume> OpenVolumeFile(const std::string& dataPath,
                                                const std::string& name) {
    std::string systemPath;
    if (!geodata::VolumeJoinPath(dataPath, name, &systemPath)) return nullptr;
    Watch(systemPath);
    const std::string host = Store::HostPathOf(systemPath);
    if (host.empty()) return nullptr;
    return geodata::Volume::open(host);
}

// The decimal number at the start of the route file's head; 0 when there is none. Values
// beyond 32 bits stay at the limit.
std::int32_t ParseVersion(const std::uint8_t* head, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (head[i] == ' ' || head[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (head[i] == '+' || head[i] == '-')) negative = head[i++] == '-';
    std::int64_t v = 0;
    for (; i < n && head[i] >= '0' && head[i] <= '9'; ++i) {
        v = v * 10 + (head[i] - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -v : v);
}

void CloseVolumes() {
    Store& st = S();
    st.keepReads = false;
    DropKeptReads();
    st.open = false;
    st.hostPath.clear();
    st.watched.clear();
    st.settled = false;
    st.folders.clear();
    st.volumes.close();
    for (auto& b : st.bodies) b.reset();
    st.routeFile.reset();
    st.route = nullptr;
    st.routeVersion = 0;
    st.selectedBody = -1;
    st.selectedBodyBit = 0;
}

void OpenVolumes(const char* path, int routeDataNo) {
    Store& st = S();
    CloseVolumes();
    st.path = TakePath(path);
    st.open = true;
    st.hostPath = Store::HostPathOf(st.path);
    const std::int64_t openedAt = WallClockNanoseconds();
    // Whatever way the opening ends, the data set is settled when none of its files changed
    // shortly before.
    struct Settle {
        std::int64_t at;
        ~Settle() {
            Store& s = S();
            s.settled = true;
            for (const WatchedFile& w : s.watched)
                if (!SettledAt(w.identity, at)) s.settled = false;
        }
    } settle{openedAt};
    Watch(st.path);

    // The volume list: four lines per volume, the fourth the volume file's name.
    std::string listPath;
    if (!geodata::VolumeJoinPath(st.path, geodata::kVolumeListName, &listPath)) return;
    Watch(listPath);
    std::vector<std::uint8_t> list;
    const std::string listHost = Store::HostPathOf(listPath);
    std::vector<std::string> names;
    if (!listHost.empty() && geodata::FileLoadWhole(listHost, &list, geodata::kVolumeListMaxBytes))
        names = geodata::VolumeListNames(list);
    if (!names.empty()) {
        for (const std::string& name : names) {
            std::string volumePath;
            if (geodata::VolumeJoinPath(st.path, name, &volumePath)) Watch(volumePath);
        }
        st.volumes.open(st.path);
    }

    // The toll bodies are volumes of their own in both forms of the data set: a data directory
    // of block files holds them as the volumes form does.
    for (int b = 0; b < kTollBodies; ++b) {
        char name[32];
        std::snprintf(name, sizeof name, "BODY%02d\\OVCHG001.STD", b);
        st.bodies[static_cast<std::size_t>(b)] = OpenVolumeFile(st.path, name);
    }
    if (names.empty()) return;  // every other block from block files

    if (routeDataNo != 0) {
        char name[48];
        std::snprintf(name, sizeof name, "ROUTE%02d\\OVRTE%03d.STD", routeDataNo / 10,
                      routeDataNo);
        std::unique_ptr<geodata::Volume> v = OpenVolumeFile(st.path, name);
        std::uint8_t head[kRouteHeadBytes];
        if (v && v->readAt(geodata::kVolumeFileBase, head, sizeof head)) {
            st.routeVersion = ParseVersion(head, sizeof head);
            st.routeFile = std::move(v);
            st.route = st.routeFile.get();
        }
    } else {
        st.route = st.volumes.at(0);
        st.routeVersion = 0;
    }
}

// The volume that holds the blocks of a class.
const geodata::Volume* ClassVolume(std::uint32_t cls) {
    Store& st = S();
    switch (cls) {
    case 1:
        return st.volumes.current();
    case 3:
    case 4:
        return st.route;
    case 5:
        return st.selectedBody >= 0 ? st.bodies[static_cast<std::size_t>(st.selectedBody)].get()
                                    : nullptr;
    default:
        return nullptr;
    }
}

bool IsMeshGroupKind(std::uint32_t kind) {
    switch (kind) {
    case 0x32204: case 0x32208: case 0x33206: case 0x41221: case 0x51221:
        return true;
    default:
        return false;
    }
}

// The index block that lists a kind of classes 3, 4 and 5 (mesh group kinds aside).
bool RouteIndexOf(std::uint32_t kind, std::uint32_t key, std::uint32_t* indexKind,
                  std::uint32_t* indexKey) {
    switch (kind) {
    case 0x32104: case 0x32108: case 0x32110: case 0x33009: case 0x3300A: case 0x33010:
    case 0x33103: case 0x33104: case 0x33105: case 0x33107: case 0x33108: case 0x33117:
    case 0x33401: case 0x41101: case 0x41111: case 0x41141: case 0x51101: case 0x51102:
    case 0x51104: case 0x51141:
        *indexKind = kind & 0xFFFF0000u;
        *indexKey = 0;
        return true;
    case 0x33211:
        *indexKind = 0x33108;
        *indexKey = key & 0xFF80FF80u;
        return true;
    case 0x51291:
        *indexKind = 0x51102;
        *indexKey = 1;
        return true;
    case 0x51293:
        *indexKind = 0x51104;
        *indexKey = 1;
        return true;
    default:
        return false;
    }
}

// Loads a block that an index lookup needs, as user 0. Its state when it did not end loaded
// (-5 when no slot could be had), else 0 with its slot. A block read while map volumes are
// open gets the current volume as its tag, so that it is found again while that volume stays
// current.
std::int8_t LoadIndexBlock(std::uint32_t kind, std::uint32_t key, std::uint16_t* slot) {
    const std::uint16_t s = RteCacheLoad(kUserIndex, kind, key, 0, 0);
    if (s == kCacheNoSlot) return kCacheReadFailed;
    RteCacheSlot& r = S().slots[s];
    if (r.state != kCacheLoaded) {
        const std::int8_t state = r.state;
        RteCacheRelease(kUserIndex, s, 0);
        return state == kCacheFree || state == kCacheLoading ? kCacheReadFailed : state;
    }
    if (VolumesOpen()) r.volumeTag = CurrentVolume();
    *slot = s;
    return 0;
}

struct Located {
    const geodata::Volume* volume = nullptr;
    std::uint64_t address = 0;
    std::uint32_t size = 0;
};

// Where the block of slot s lies: 0 with the place, else the state the slot takes.
std::int8_t LocateBlock(std::uint16_t s, Located* out) {
    const std::uint32_t kind = S().slots[s].kind;
    const std::uint32_t key = S().slots[s].key;
    if (ReaderOf(kind) != 0) return kCacheNotFound;
    const std::uint32_t cls = ClassOf(kind);
    const geodata::Volume* volume = ClassVolume(cls);
    if (volume == nullptr) return kCacheNotFound;

    geodata::VolumeExtent extent;
    if ((kind & 0xFFFF) == 0) {
        extent = geodata::VolumeFindKind(volume->directory(), kind);
    } else {
        std::uint32_t indexKind = 0, indexKey = 0;
        if (cls == 1) {
            if (!geodata::VolumeIndexParent(kind, key, &indexKind, &indexKey))
                return kCacheNotFound;
        } else if (IsMeshGroupKind(kind)) {
            std::uint16_t gs = 0;
            const std::int8_t st = LoadIndexBlock(kGroupTableKind, kGroupTableKey, &gs);
            if (st != 0) return st;
            const RteCacheSlot& table = S().slots[gs];
            std::uint16_t group = 0;
            const bool ok = RteMeshGroupOf(static_cast<const std::uint8_t*>(table.block->data),
                                           table.size, key, &group);
            RteCacheRelease(kUserIndex, gs, 0);
            if (!ok) return kCacheNotFound;
            indexKind = cls == 3 ? 0x33401u : cls == 4 ? 0x41141u : 0x51141u;
            indexKey = static_cast<std::uint32_t>(group) << 16;
        } else if (!RouteIndexOf(kind, key, &indexKind, &indexKey)) {
            return kCacheNotFound;
        }
        std::uint16_t is = 0;
        const std::int8_t st = LoadIndexBlock(indexKind, indexKey, &is);
        if (st != 0) return st;
        const RteCacheSlot& index = S().slots[is];
        extent = geodata::VolumeFindMesh(
            std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(index.block->data),
                                          index.size),
            kind, key);
        RteCacheRelease(kUserIndex, is, 0);
    }
    if (!extent.found()) return kCacheNotFound;
    out->volume = volume;
    out->address = extent.position;
    out->size = extent.length;
    return 0;
}

// A block under the budget: when the budget cannot pay, the least recently used block that
// nobody holds is evicted and the allocation tried again.
MemPoolBlock* AllocUnderBudget(std::size_t length) {
    if (length > kLargestBlock) return nullptr;  // no eviction could make room for it
    for (;;) {
        if (MemPoolBlock* b = RteBlockAlloc(&S().budget, length)) return b;
        if (RteCacheEvictClass(0) != 0) return nullptr;
    }
}

std::string UpperAscii(std::string_view name) {
    std::string u(name);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// Whether a folder listed at `listedAt` had settled then.
bool ListedSettled(const KeptFolder& f) { return SettledAt(f.identity, f.listedAt); }

// Reads the names of the folder at `host`: false when it is not a folder that can be read.
bool ListFolder(const std::string& host, KeptFolder* f) {
    *f = KeptFolder{};
    const std::int64_t listedAt = WallClockNanoseconds();
    const FileIdentity identity = IdentityOf(host);
    DIR* dir = identity.exists ? ::opendir(host.c_str()) : nullptr;
    if (dir == nullptr) return false;
    try {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            f->names.emplace(n);
            auto [it, added] = f->byUpperName.emplace(UpperAscii(n), std::string(n));
            if (!added && n < it->second) it->second = std::string(n);
        }
    } catch (const std::bad_alloc&) {
        ::closedir(dir);
        *f = KeptFolder{};
        return false;
    }
    ::closedir(dir);
    f->host = host;
    f->identity = identity;
    f->listedAt = listedAt;
    return true;
}

// The name in a listed folder that the path lookup takes for `name`: the name itself, else the
// least name equal to it without regard to ASCII case; null when there is none.
const std::string* NameIn(const KeptFolder& f, const std::string& name) {
    const auto exact = f.names.find(name);
    if (exact != f.names.end()) return &*exact;
    const auto it = f.byUpperName.find(UpperAscii(name));
    return it == f.byUpperName.end() ? nullptr : &it->second;
}

// The listed folder of the data set whose system path is the data path followed by the first
// `count` of `names` (plain ASCII names), each found as the path lookup finds it; null when
// one of them is missing or cannot be read.
const KeptFolder* FolderOf(const std::vector<std::string>& names, std::size_t count) {
    Store& st = S();
    std::string host;
    std::string key;
    if (count == 0) {
        if (st.hostPath.empty()) return nullptr;
        host = st.hostPath;
    } else {
        const KeptFolder* parent = FolderOf(names, count - 1);
        if (parent == nullptr) return nullptr;
        const std::string* name = NameIn(*parent, names[count - 1]);
        if (name == nullptr) return nullptr;
        host = parent->host + "/" + *name;
        for (std::size_t i = 0; i < count; ++i) {
            if (i != 0) key += '\\';
            key += names[i];
        }
    }
    KeptFolder& f = st.folders[key];
    if (!f.host.empty() && f.host == host && ListedSettled(f)) {
        if (st.keepReads && f.seenIn == st.calculation) return &f;
        if (IdentityOf(host) == f.identity) {
            f.seenIn = st.calculation;
            return &f;
        }
    }
    if (!ListFolder(host, &f)) {
        st.folders.erase(key);
        return nullptr;
    }
    f.seenIn = st.calculation;
    return &f;
}

// Where the file of the data set with the system path `systemPath` lies on this machine, found
// through the listed folders; empty when it is not there. False when the path is not the data
// path's followed by plain names (the path lookup has to find it).
bool DataSetHostOf(std::string_view systemPath, std::string* host) {
    const Store& st = S();
    host->clear();
    if (!st.open || st.path.empty() || systemPath.size() <= st.path.size() ||
        systemPath.substr(0, st.path.size()) != st.path)
        return false;
    const std::string_view rest = systemPath.substr(st.path.size());
    if (rest[0] != '\\' && rest[0] != '/') return false;
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view n = rest.substr(at, end - at);
        at = end + 1;
        if (n.empty() || n == ".") continue;
        if (n == "..") return false;
        for (char c : n)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        names.emplace_back(n);
    }
    if (names.empty()) return false;
    // The path lookup takes no path of MAX_PATH characters or more.
    if (systemPath.size() >= plat::MAX_PATH) return true;
    const KeptFolder* folder = FolderOf(names, names.size() - 1);
    if (folder == nullptr) return true;
    const std::string* name = NameIn(*folder, names.back());
    if (name != nullptr) *host = folder->host + "/" + *name;
    return true;
}

// Where the block file (k1, k2, k3) of the open data set lies, as StdFileOpen would find it:
// false when there is none.
bool BlockFileHost(std::uint32_t k1, std::uint32_t k2, std::uint32_t k3, std::string* host) {
    // The whole path (folder, separator and "%08X.STD") must be one the path lookup takes.
    const std::size_t pathLength =
        plat::Cp932CutLength(S().path, kRteDataPathMax) + 18 + 1 + 12;
    if (pathLength >= plat::MAX_PATH) return false;
    char folder[2][12], name[16];
    std::snprintf(folder[0], sizeof folder[0], "%08X", static_cast<unsigned>(k1));
    std::snprintf(folder[1], sizeof folder[1], "%08X", static_cast<unsigned>(k2));
    std::snprintf(name, sizeof name, "%08X.STD", static_cast<unsigned>(k3));
    const std::vector<std::string> names{folder[0], folder[1]};
    const KeptFolder* f = FolderOf(names, 2);
    if (f == nullptr) return false;
    const std::string* file = NameIn(*f, name);
    if (file == nullptr) return false;
    *host = f->host + "/" + *file;
    return true;
}

// Opens the block file (k1, k2, k3) of the open data set: a descriptor (`host` set to where the
// file lies), or -1 when there is none.
int OpenBlockFile(std::uint32_t k1, std::uint32_t k2, std::uint32_t k3, std::string* host) {
    if (!BlockFileHost(k1, k2, k3, host)) return -1;
    return plat::OpenRegularFileNative(host->c_str(), O_RDONLY);
}

// Reads a whole block file of `size` bytes, at most `max`: 0, -2 for a file of 24 bytes or
// less, -5 for one larger than `max` or that cannot be read.
std::int8_t ReadBlockFile(int fd, std::uint64_t size, std::uint64_t max, std::vector<std::uint8_t>* bytes) {
    if (size <= kStdHeaderBytes) return kCacheNotFound;
    if (size > max) return kCacheReadFailed;
    try {
        bytes->resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return kCacheReadFailed;
    }
    std::size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kCacheReadFailed;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// Reads the block of slot s from its block file.
std::int8_t LoadFileBlock(std::uint16_t s) {
    const std::uint32_t kind = S().slots[s].kind;
    const std::uint32_t key = S().slots[s].key;
    if (ReaderOf(kind) != 0) return kCacheNotFound;
    std::uint32_t k1 = 0, k2 = 0, k3 = 0;
    switch (ClassOf(kind)) {
    case 1: {
        std::uint32_t mask = 0;
        switch (kind) {
        case 0x10003: case 0x10011: mask = 0xFF00FF00u; break;
        case 0x10004: case 0x10005: mask = 0xF000F000u; break;
        case 0x10013: case 0x10021: mask = 0xFFF0FFF0u; break;
        default: return kCacheNotFound;
        }
        k1 = kind;
        k2 = key & mask;
        k3 = key;
        break;
    }
    case 3:
    case 4:
        k1 = kind & 0xFFFF0000u;
        k2 = kind;
        k3 = key;
        break;
    default:
        return kCacheNotFound;
    }

    Store& st = S();
    // The same file decoded before (still where the path lookup finds it, the same file; looked
    // at once in a calculation): its content is taken as it was, without opening the file.
    const std::array<std::uint32_t, 3> name{k1, k2, k3};
    auto kept = st.decoded.find(name);
    if (kept != st.decoded.end() && !(st.keepReads && kept->second.seenIn == st.calculation)) {
        std::string now;
        if (BlockFileHost(k1, k2, k3, &now) && now == kept->second.host &&
            IdentityOf(now) == kept->second.identity) {
            kept->second.seenIn = st.calculation;
        } else {
            st.decodedBytes -= kept->second.data.size();
            st.decoded.erase(kept);
            kept = st.decoded.end();
        }
    }
    if (kept != st.decoded.end()) {
        const std::uint32_t n = static_cast<std::uint32_t>(kept->second.data.size());
        MemPoolBlock* block = AllocUnderBudget(n);
        if (block == nullptr) return kCacheReadFailed;
        if (n != 0) std::memcpy(block->data, kept->second.data.data(), n);
        RteCacheSlot& r = st.slots[s];
        r.block = block;
        r.size = n;
        r.address = 0;
        r.header = kept->second.header;
        return kCacheLoaded;
    }
    std::string host;
    const int fd = OpenBlockFile(k1, k2, k3, &host);
    if (fd < 0) return kCacheNotFound;
    // The moment the file is noted: before its status is taken and its bytes read.
    const std::int64_t notedAt = WallClockNanoseconds();
    const FileIdentity identity = IdentityOfOpen(fd);
    if (!identity.exists) {
        ::close(fd);
        return kCacheNotFound;
    }
    std::vector<std::uint8_t> bytes;
    const std::int8_t read = ReadBlockFile(fd, identity.size, kStdFileMaxBytes, &bytes);
    ::close(fd);
    if (read != 0) return read;

    std::array<std::uint32_t, 6> header{};
    std::uint8_t* decoded = nullptr;
    std::uint32_t n = 0;
    const int rc =
        RteDecodeStdFile(bytes.data(), bytes.size(), kLargestBlock, &header, &decoded, &n);
    if (rc != 0) return static_cast<std::int8_t>(rc);
    bytes.clear();
    bytes.shrink_to_fit();

    MemPoolBlock* block = AllocUnderBudget(n);
    if (block == nullptr) {
        std::free(decoded);
        return kCacheReadFailed;
    }
    if (n != 0) std::memcpy(block->data, decoded, n);
    // Kept for the next load when there is room and the file had settled (a file changed too
    // shortly before might change again without its times telling).
    if (kept != st.decoded.end()) {
        st.decodedBytes -= kept->second.data.size();
        st.decoded.erase(kept);
    }
    if (st.decodedBytes + n <= kDecodedKeepBytes && SettledAt(identity, notedAt)) {
        try {
            DecodedFile d;
            d.host = host;
            d.identity = identity;
            d.seenIn = st.calculation;
            d.header = header;
            d.data.assign(decoded, decoded + n);
            st.decoded.emplace(name, std::move(d));
            st.decodedBytes += n;
        } catch (const std::bad_alloc&) {
        }
    }
    std::free(decoded);
    RteCacheSlot& r = st.slots[s];
    r.block = block;
    r.size = n;
    r.address = 0;
    r.header = header;
    return kCacheLoaded;
}

// RteReadVolume of a located block, from the bytes kept of an earlier read of the same place
// while a calculation keeps them.
int ReadVolumeKept(const Located& at, void* buffer) {
    Store& st = S();
    if (!st.keepReads) return RteReadVolume(at.volume, buffer, at.address, at.size);
    const VolumePlace place{at.volume, at.address, at.size};
    if (const auto it = st.volumeReads.find(place); it != st.volumeReads.end()) {
        if (at.size != 0) std::memcpy(buffer, it->second.data(), at.size);
        return 0;
    }
    if (RteReadVolume(at.volume, buffer, at.address, at.size) != 0) return -1;
    if (st.volumeReadBytes + at.size <= kDecodedKeepBytes) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        try {
            st.volumeReads.emplace(place, std::vector<std::uint8_t>(bytes, bytes + at.size));
            st.volumeReadBytes += at.size;
        } catch (const std::bad_alloc&) {
        }
    }
    return 0;
}

// The reader's read operation, for slot s in state 1: the outcome, which the slot takes.
std::int8_t ReaderRead(std::uint16_t s) {
    Store& st = S();
    if (!VolumesOpen()) {
        if (ClassOf(st.slots[s].kind) != 5) return LoadFileBlock(s);
        // Toll data without map volumes: from the selected body's volume.
        Located at;
        const std::int8_t outcome = LocateBlock(s, &at);
        if (outcome != 0) return outcome;
        MemPoolBlock* block = AllocUnderBudget(at.size);
        if (block == nullptr) return kCacheReadFailed;
        if (ReadVolumeKept(at, block->data) != 0) {
            RteBlockFree(block);
            return kCacheReadFailed;
        }
        RteCacheSlot& r = st.slots[s];
        r.block = block;
        r.address = at.address;
        r.size = at.size;
        return kCacheLoaded;
    }
    // At most one round over the volumes, starting at the current one.
    std::int8_t outcome = kCacheNotFound;
    const std::size_t volumes = st.volumes.count();
    for (std::size_t i = 0; i < volumes; ++i) {
        Located at;
        outcome = LocateBlock(s, &at);
        if (outcome == 0) {
            MemPoolBlock* block = AllocUnderBudget(at.size);
            if (block == nullptr) return kCacheReadFailed;
            if (ReadVolumeKept(at, block->data) == 0) {
                RteCacheSlot& r = st.slots[s];
                // Stamped with the volume it was read under, the block is found again while
                // that volume stays current, as blocks of block files are.
                r.volumeTag = CurrentVolume();
                r.block = block;
                r.address = at.address;
                r.size = at.size;
                return kCacheLoaded;
            }
            RteBlockFree(block);
            outcome = kCacheReadFailed;
        }
        st.volumes.advance();
    }
    return outcome;
}

// A slot may be evicted: it is in use, no network data slot holds it, and its block is not
// being read (a load that needs an index block or room under the budget must not lose the slot
// it is loading into).
bool Evictable(std::uint16_t s) {
    return S().used[s] && S().slots[s].holds == 0 && S().slots[s].state != kCacheLoading;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The data set

void RteOpenDataSet(const char* path, int routeDataNo) {
    FreeAllBlocks();
    OpenVolumes(path, routeDataNo);
    S().routeDataNo = routeDataNo;
    MemPoolInit(&S().budget, kCacheBudgetBytes);
}

bool RteReuseDataSet(const char* path, int routeDataNo) {
    Store& st = S();
    if (!st.open || st.routeDataNo != routeDataNo || TakePath(path) != st.path ||
        !WatchedFilesUnchanged()) {
        RteOpenDataSet(path, routeDataNo);
        ++st.calculation;
        st.keepReads = true;
        return false;
    }
    ++st.calculation;
    st.keepReads = true;
    // As a fresh opening leaves it: an empty cache, the full budget, the first volume current
    // and no toll body selected. The listed folders, the decoded block files and the bytes read
    // from the volumes stay, each looked at again before it is used in this calculation.
    FreeAllBlocks();
    st.volumes.setCurrent(0);
    st.selectedBody = -1;
    st.selectedBodyBit = 0;
    MemPoolInit(&st.budget, kCacheBudgetBytes);
    return true;
}

void RteEndKeptReads() { S().keepReads = false; }

void RteStoreSetClock(RteStoreClock clock) { g_clock = clock; }

void RteStoreSetFileTimes(RteStoreFileTimes times) { g_fileTimes = times; }

int RteReadDataSetFile(std::string_view systemPath, std::uint64_t maxBytes, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    std::string host;
    int fd = -1;
    if (S().keepReads && DataSetHostOf(systemPath, &host)) {
        if (host.empty()) return 0;
        fd = plat::OpenRegularFileNative(host.c_str(), O_RDONLY);
    } else {
        const std::optional<std::string> native = plat::NativePath(systemPath);
        if (!native) return 0;
        fd = plat::OpenRegularFileNative(native->c_str(), O_RDONLY);
    }
    if (fd < 0) return 0;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return -1;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes) return -1;
    try {
        bytes->resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bytes->clear();
            return -1;
        }
        got += static_cast<std::size_t>(n);
    }
    return 1;
}

void RteCloseDataSet() {
    CloseVolumes();
    FreeAllBlocks();
    Store& st = S();
    st.path.clear();
    st.routeDataNo = 0;
    st.budget = 0;
}

int RteSelectBody(int body, std::string* bodyDirectory) {
    Store& st = S();
    if (body == -1) {
        st.selectedBody = -1;
        st.selectedBodyBit = 0;
        return 0;
    }
    if (body < 0 || body >= kTollBodies || !st.bodies[static_cast<std::size_t>(body)]) return -1;
    st.selectedBody = body;
    st.selectedBodyBit = 1u << body;
    if (bodyDirectory != nullptr) {
        char name[16];
        std::snprintf(name, sizeof name, "\\BODY%02d", body);
        *bodyDirectory = st.path + name;
    }
    return 0;
}

RteDataSetInfo RteDataSetState() {
    const Store& st = S();
    RteDataSetInfo info;
    info.path = st.path;
    info.routeDataNo = st.routeDataNo;
    info.mapVolumes = st.volumes.count();
    info.currentVolume = st.volumes.currentIndex();
    info.routeVolume = st.route != nullptr;
    info.routeIsMapVolume = st.route != nullptr && st.route == st.volumes.at(0);
    info.routeVersion = st.routeVersion;
    for (int b = 0; b < kTollBodies; ++b)
        if (st.bodies[static_cast<std::size_t>(b)]) info.bodies |= 1u << b;
    info.selectedBody = st.selectedBody;
    info.selectedBodyBit = st.selectedBodyBit;
    info.budget = st.budget;
    return info;
}

// ---------------------------------------------------------------------------------------------
// The cache

std::uint16_t RteCacheFind(std::uint32_t kind, std::uint32_t key, std::uint32_t key2,
                           std::uint32_t key3) {
    Store& st = S();
    const std::int32_t current = CurrentVolume();
    for (std::uint16_t s = st.next[kUsedList]; s != kUsedList; s = st.next[s]) {
        const RteCacheSlot& r = st.slots[s];
        if (r.kind == kind && r.key == key && r.key2 == key2 && r.key3 == key3 &&
            (r.volumeTag == kTagBlockFiles || r.volumeTag == current) &&
            r.state == kCacheLoaded)
            return s;
    }
    return kCacheNoSlot;
}

std::uint16_t RteCacheAllocSlot(std::uint32_t user, std::uint32_t kind, std::uint32_t key,
                                std::uint32_t key2, std::uint32_t key3) {
    Store& st = S();
    if (st.next[kFreeList] == kFreeList) {
        bool evicted = false;
        for (std::uint16_t s = st.prev[kUsedList]; s != kUsedList;) {
            const std::uint16_t before = st.prev[s];
            if (st.slots[s].users == 0 && RteCacheEvict(s) == 0) {
                evicted = true;
                break;
            }
            s = before;
        }
        if (!evicted) return kCacheNoSlot;
    }
    const std::uint16_t s = st.next[kFreeList];
    st.Unlink(s);
    st.InsertAfter(s, kUsedList);
    st.used[s] = true;
    RteCacheSlot& r = st.slots[s];
    r = RteCacheSlot{};
    r.state = kCacheFree;
    r.users = user < 2 ? 1u << user : 0;
    r.volumeTag = VolumesOpen() ? kTagVolumes : kTagBlockFiles;
    r.kind = kind;
    r.key = key;
    r.key2 = key2;
    r.key3 = key3;
    return s;
}

std::uint16_t RteCacheLoad(std::uint32_t user, std::uint32_t kind, std::uint32_t key,
                           std::uint32_t key2, std::uint32_t key3) {
    Store& st = S();
    if (ClassOf(kind) == 5) key3 = st.selectedBodyBit;
    std::uint16_t s = RteCacheFind(kind, key, key2, key3);
    if (s != kCacheNoSlot) {
        if (user < 2) st.slots[s].users |= 1u << user;
        st.Unlink(s);
        st.InsertAfter(s, kUsedList);
        return s;
    }
    s = RteCacheAllocSlot(user, kind, key, key2, key3);
    if (s == kCacheNoSlot) return s;
    st.slots[s].state = kCacheLoading;
    const std::int8_t outcome = ReaderRead(s);
    st.slots[s].state = outcome;
    return s;
}

int RteCacheGetSlot(std::uint32_t slot, RteCacheSlot* record) {
    if (slot >= kCacheSlots) return -1;
    if (record != nullptr) *record = S().slots[slot];
    return 0;
}

int RteCacheGetData(std::uint32_t slot, void** data) {
    if (slot >= kCacheSlots) {
        if (data != nullptr) *data = nullptr;
        return -1;
    }
    const RteCacheSlot& r = S().slots[slot];
    if (r.state == kCacheLoaded && r.block != nullptr && data != nullptr) *data = r.block->data;
    return 0;
}

void RteCacheRelease(std::uint32_t user, std::uint32_t slot, int evict) {
    Store& st = S();
    const std::uint32_t bit = user < 2 ? 1u << user : 0;
    auto releaseOne = [&](std::uint16_t s) {
        st.slots[s].users &= ~bit;
        if (evict == 1 && st.slots[s].users == 0) RteCacheEvict(s);
    };
    if (slot == kCacheNoSlot) {
        for (std::uint16_t s = st.next[kUsedList]; s != kUsedList;) {
            const std::uint16_t after = st.next[s];
            releaseOne(s);
            s = after;
        }
    } else if (slot < kCacheSlots && st.used[slot]) {
        releaseOne(static_cast<std::uint16_t>(slot));
    }
}

int RteCacheEvict(std::uint32_t slot) {
    if (slot >= kCacheSlots) return -1;
    const std::uint16_t s = static_cast<std::uint16_t>(slot);
    if (!Evictable(s)) return -1;
    Store& st = S();
    RteBlockFree(st.slots[s].block);
    st.slots[s] = RteCacheSlot{};
    st.Unlink(s);
    st.InsertAfter(s, kFreeList);
    st.used[s] = false;
    return 0;
}

int RteCacheEvictClass(std::uint32_t readerNo) {
    Store& st = S();
    for (std::uint16_t s = st.prev[kUsedList]; s != kUsedList; s = st.prev[s]) {
        const RteCacheSlot& r = st.slots[s];
        if (r.users == 0 && ReaderOf(r.kind) == readerNo && Evictable(s))
            return RteCacheEvict(s);
    }
    return -1;
}

void RteCacheReset() { FreeAllBlocks(); }

int RteCacheHold(std::uint32_t slot) {
    if (slot >= kCacheSlots || !S().used[slot]) return -1;
    RteCacheSlot& r = S().slots[slot];
    if (r.state != kCacheLoaded || r.holds == 0xFFFF) return -1;
    ++r.holds;
    return 0;
}

void RteCacheUnhold(std::uint32_t slot, int evict) {
    if (slot >= kCacheSlots || !S().used[slot]) return;
    RteCacheSlot& r = S().slots[slot];
    if (r.holds == 0) return;
    --r.holds;
    if (evict == 1 && r.holds == 0 && r.users == 0) RteCacheEvict(slot);
}

void RteCacheSetDropHook(RteCacheDropHook hook) { g_dropHook = hook; }

int RteOpenBlock(std::uint32_t kind, std::uint32_t key, std::uint16_t* slot, void** data) {
    const std::uint16_t s = RteCacheLoad(kUserCaller, kind, key, 0, 0);
    if (s == kCacheNoSlot || S().slots[s].state != kCacheLoaded) {
        // The caller gets no slot to let go of: a failed slot is not left held.
        if (s != kCacheNoSlot) RteCacheRelease(kUserCaller, s, 1);
        if (slot != nullptr) *slot = kCacheNoSlot;
        return -1;
    }
    if (slot != nullptr) *slot = s;
    if (data != nullptr) *data = S().slots[s].block->data;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Blocks, volumes and block files

MemPoolBlock* RteBlockAlloc(MemPool* budget, std::size_t length) {
    return MemPoolAlloc(budget, length);
}

void RteBlockFree(MemPoolBlock* block) { MemPoolFree(block); }

int RteReadVolume(const geodata::Volume* volume, void* buffer, std::uint64_t address,
                  std::uint32_t size) {
    if (volume == nullptr) return -1;
    return volume->readAt(address, buffer, size) ? 0 : -1;
}

plat::File StdFileOpenIn(std::string_view dataPath, std::uint32_t k1, std::uint32_t k2,
                         std::uint32_t k3) {
    std::string path(dataPath.substr(0, plat::Cp932CutLength(dataPath, kRteDataPathMax)));
    char name[40];
    std::snprintf(name, sizeof name, "\\%08X\\%08X\\%08X.STD", static_cast<unsigned>(k1),
                  static_cast<unsigned>(k2), static_cast<unsigned>(k3));
    path += name;
    return plat::File::Open(path, plat::FileAccess::Read);
}

plat::File StdFileOpen(std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    return StdFileOpenIn(S().path, k1, k2, k3);
}

int StdFileRead(plat::File& file, void* buffer, std::size_t n) {
    std::size_t got = 0;
    if (!file.Read(buffer, n, got)) return 0;
    return got > 0 ? 1 : 0;
}

int RteDecodeStdFile(const std::uint8_t* file, std::size_t size, std::uint32_t maxDecoded,
                     std::array<std::uint32_t, 6>* header, std::uint8_t** decoded,
                     std::uint32_t* decodedSize) {
    *decoded = nullptr;
    *decodedSize = 0;
    if (file == nullptr || size <= kStdHeaderBytes) return kCacheNotFound;
    plat::ByteReader r(file, kStdHeaderBytes);
    for (std::uint32_t& w : *header) r.u32le(w);
    std::uint32_t n = 0;
    std::uint8_t* data =
        LzwDecode(file + kStdHeaderBytes, size - kStdHeaderBytes, &n, maxDecoded);
    if (data == nullptr) return kCacheReadFailed;
    *decoded = data;
    *decodedSize = n;
    return 0;
}

bool RteMeshGroupOf(const std::uint8_t* block, std::size_t size, std::uint32_t key,
                    std::uint16_t* group) {
    plat::ByteReader r(block, size);
    std::uint16_t tableWord = 0, count = 0;
    r.seek(16);
    r.u16le(tableWord);
    r.seek(2u * tableWord);
    r.u16le(count);
    if (!r.ok() || r.remaining() / 2 < count) return false;
    const std::uint16_t high = static_cast<std::uint16_t>(key >> 16);
    std::uint16_t g = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t start = 0;
        r.u16le(start);
        if (start > high) break;
        g = start;
    }
    *group = g;
    return true;
}

}  // namespace rte
