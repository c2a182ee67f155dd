/*
 * Serves a registry-style API of keys and values from one text file shared between processes. Each
 * process keeps a parsed copy of the file in a single mutex-guarded Store and reloads it when the
 * file's stat data no longer matches the stamp taken at the last load or write. Lookups go through
 * readOp; changes go through writeOp, which also takes a lock file, applies the change to the
 * newest content and writes the whole store back. Handles hold a root and a path instead of a tree
 * pointer, so they outlive reloads and are looked up again on use.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "internal.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/text.h"
#include "registry_format.h"

namespace plat {

// What an HKEY from an open or create call points to. It holds no RegNode pointer because load
// replaces the whole tree, which would leave such a pointer dangling.
struct RegistryKey {
    int root;
    std::vector<std::string> path;  // CP932 names below the root
    // Fixed when the handle is made; later operations check it with allowed before they touch the
    // key.
    REGSAM access;
};

namespace {

using internal::RegNode;
using internal::RegTree;
using internal::RegValue;

// Identity and age of the store file, used to tell whether the tree in memory still matches it. A
// replaced file shows up by its inode, an edited one by size or time. The default value stands for
// a missing file, so a store that stays missing compares equal and is not loaded again.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    // Seconds and nanoseconds in one number: 1 s and 500000000 ns give 1500000000.
    long long mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

Stamp stampOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? stampOf(st) : Stamp{};
}

// State of the whole process. The mutex guards every other field, so helpers that take a Store&
// expect the caller to hold it.
struct Store {
    std::mutex mu;
    // Cleared to force the next refresh to read the file even if its stamp is unchanged.
    bool loaded = false;
    std::string path;
    Stamp stamp;
    LONG unusable = ERROR_SUCCESS;  // why the file can be neither read nor written
    RegTree tree;
    // Owns the open handles and decides which are valid: a pointer is looked up here before it is
    // dereferenced, so a closed or foreign handle gives an error instead of a bad read.
    std::unordered_set<RegistryKey*> handles;
};

// Never destroyed: other libraries may close keys from their static destructors.
Store& store() {
    static Store* s = new Store;
    return *s;
}

void warn(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "orvandel: registry store %s: %s\n", path.c_str(), what.c_str());
}

// Gives "." for "a", "/" for "/a" and "/x" for "/x/y".
std::string folderOf(const std::string& p) {
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// Replaces everything known about the store with what is at path. loaded is set before anything
// can fail, so a failure is remembered too: refresh neither retries nor warns again until the path
// or the stamp changes.
void load(Store& s, const std::string& path) {
    s.tree = RegTree{};
    s.path = path;
    s.loaded = true;
    s.unusable = ERROR_SUCCESS;
    s.stamp = Stamp{};
    // Opened without waiting, so that a FIFO in its place cannot hang the store (and every
    // thread behind its lock).
    const int fd = OpenRegularFileNative(path.c_str(), O_RDONLY);
    if (fd < 0) {
        // Saved now because the stat calls below overwrite errno.
        const int err = errno;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return;  // no store yet
        // An unusable file is stamped as well, so that replacing it with another one triggers a
        // new load.
        s.stamp = stampOf(path);
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            s.unusable = ERROR_BADDB;
            warn(path, "not a regular file; left alone");
        } else {
            s.unusable = ERROR_ACCESS_DENIED;
            warn(path, std::string("cannot be read: ") + std::strerror(err));
        }
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 ||
        static_cast<std::uint64_t>(st.st_size) > internal::kRegMaxStoreBytes) {
        ::close(fd);
        s.stamp = stampOf(path);
        s.unusable = ERROR_BADDB;
        warn(path, "larger than 16 MiB; left alone");
        return;
    }
    // Taken from the open descriptor and before reading, so it describes the file actually read.
    // If the file changes during the read, its stamp differs and the next refresh loads it again.
    s.stamp = stampOf(st);
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    // A read may deliver fewer bytes than asked, so got advances by what arrived; a call
    // interrupted by a signal is repeated.
    while (got < text.size()) {
        const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    text.resize(got);
    const auto result = internal::ParseRegistry(text, s.tree);
    // Marking the store unusable blocks writes as well as reads. Otherwise the next change would
    // replace the newer file with this format and drop what could not be read.
    if (result.newerVersion) {
        s.tree = RegTree{};
        s.unusable = ERROR_BADDB;
        warn(path, "written by a newer version; left alone");
        return;
    }
    for (const auto& p : result.problems) warn(path, p + " (skipped)");
    // The parser lists only the first few problems but counts them all: with 14 found and 10
    // listed, this reports 4 more.
    if (result.problemCount > result.problems.size()) {
        warn(path, std::to_string(result.problemCount - result.problems.size()) +
                       " more damaged lines skipped");
    }
}

// The file a write of the store replaces: the store's path with its symbolic links followed, so
// that a link to the store stays a link (a dangling link names the file it would create).
std::string writeTarget(std::string path) {
    // The limit on hops ends a chain of links that loops back on itself.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // Some file systems report size 0 for a link, hence the fallback of 255. The extra byte
        // exposes truncation: a 10-byte target gets an 11-byte buffer and readlink returns 10,
        // while a result of 11 means the target may have been cut off.
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "/a/reg" pointing to "../b/reg"
        // becomes "/a/../b/reg".
        path = link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    return path;
}

// Brings the tree up to date; s.mu must be held. The path is worked out anew each time, so a
// changed environment variable switches to another store. A reload invalidates all RegNode
// pointers taken earlier.
void refresh(Store& s) {
    const std::string path = RegistryStorePath();
    if (s.loaded && path == s.path && stampOf(path) == s.stamp) return;
    load(s, path);
}

// Predefined roots are plain numbers from 0x80000000 up, not pointers. The offset is the index
// into RegTree::roots: 0x80000002 gives root 2, and 0x80000003 is rejected because there are three
// roots.
bool pseudoRoot(HKEY key, int& root) {
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    if (v < 0x80000000u || v >= 0x80000000u + internal::kRegRootCount) return false;
    root = static_cast<int>(v - 0x80000000u);
    return true;
}

// A copy of what a handle refers to. The default access applies to predefined roots, which have no
// RegistryKey and are therefore granted everything.
struct Resolved {
    int root = 0;
    std::vector<std::string> path;
    REGSAM access = KEY_ALL_ACCESS;
};

// Needs s.mu, so that no other thread can close the handle between the lookup and the copy. It
// does not check that the key still exists; callers learn that from findNode.
LONG resolve(Store& s, HKEY key, Resolved& out) {
    if (pseudoRoot(key, out.root)) return ERROR_SUCCESS;
    if (!key || !s.handles.count(key)) return ERROR_INVALID_HANDLE;
    out.root = key->root;
    out.path = key->path;
    out.access = key->access;
    return ERROR_SUCCESS;
}

// Splits a "\"-separated key path (double-byte aware) onto `out`.
LONG splitKeyPath(const char* subKey, std::vector<std::string>& out) {
    // A null or empty subkey adds nothing, so the caller ends up with the base key itself.
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    const std::string_view s = subKey;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        // The second byte of a double-byte character can be 0x5C, the code of "\", so the pair is
        // skipped as a unit and never taken for a separator.
        if (i < s.size() && IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            ++i;
            continue;
        }
        if (i == s.size() || s[i] == '\\') {
            const std::string_view name = s.substr(start, i - start);
            // With "A\B\" the last name is empty at the end of the string and is ignored. A
            // leading or doubled "\" also yields an empty name, but before the end, and is an
            // error.
            if (name.empty()) {
                if (i == s.size() && start > 0) break;  // one trailing "\"
                return ERROR_BAD_PATHNAME;
            }
            if (!internal::ValidKeyName(name)) return ERROR_INVALID_PARAMETER;
            out.emplace_back(name);
            // out already holds the base key's path, so the limit applies to the full depth below
            // the root.
            if (out.size() > internal::kRegMaxDepth) return ERROR_INVALID_PARAMETER;
            if (i == s.size()) break;
            start = i + 1;
        }
    }
    return ERROR_SUCCESS;
}

// Walks down by folded names, so the caller's spelling need not match the stored one. An empty
// path gives the root. The pointer is good only while the lock is held and the tree is neither
// reloaded nor stripped of that key.
RegNode* findNode(RegTree& tree, int root, const std::vector<std::string>& path) {
    RegNode* node = &tree.roots[root];
    for (const auto& name : path) {
        auto it = node->keys.find(FoldCp932(name));
        if (it == node->keys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

// True only if every bit of need is granted; a partial match is not enough.
bool allowed(REGSAM granted, REGSAM need) { return (granted & need) == need; }

// Runs `f` on the current content of the store.
template <class F>
LONG readOp(F f) {
    // The lock is held while f runs, so f may use node pointers freely but must not call another
    // Reg function: the mutex is not recursive and the thread would block on itself.
    Store& s = store();
    std::lock_guard lock(s.mu);
    refresh(s);
    if (s.unusable != ERROR_SUCCESS) return s.unusable;
    return f(s);
}

// Runs `f(store, changed)` under the store's file lock on the newest content and writes the
// store when `f` succeeds and changed something. `f` changes nothing when it fails.
template <class F>
LONG writeOp(F f) {
    // The mutex orders threads and the file lock orders processes. f runs with both held, so the
    // same ban on calling other Reg functions applies as in readOp. Closing lockFd at the end
    // releases the file lock.
    Store& s = store();
    std::lock_guard lock(s.mu);
    const std::string path = RegistryStorePath();
    if (!internal::MakeFolders(folderOf(path), 0700)) return ERROR_CANTWRITE;
    // A separate file is locked because a write replaces the store file: a lock on the old file
    // would not hold off a process that opens the new one.
    const int lockFd = OpenRegularFileNative((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (lockFd < 0) return ERROR_CANTWRITE;
    while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Must come after the lock is obtained. Another process may have written while this one
    // waited, and a change based on the older tree would undo that write.
    refresh(s);
    LONG r = s.unusable;
    if (r == ERROR_SUCCESS) {
        bool changed = false;
        r = f(s, changed);
        if (r == ERROR_SUCCESS && changed) {
            const std::string text = internal::FormatRegistry(s.tree);
            // The same limit as in load, so the store never writes a file that it would then
            // refuse to read.
            if (text.size() > internal::kRegMaxStoreBytes ||
                !internal::WriteAtomicNative(writeTarget(path), text, 0600)) {
                s.loaded = false;  // forget the change; the file is as it was
                r = ERROR_CANTWRITE;
            } else {
                // Recorded while the file lock is still held, so that this write does not cause a
                // reload and a later writer's file is not mistaken for this one.
                s.stamp = stampOf(path);
            }
        }
    }
    ::close(lockFd);
    return r;
}

// Registers the handle, which lives until RegCloseKey deletes it; s.mu must be held.
HKEY newHandle(Store& s, int root, std::vector<std::string> path, REGSAM access) {
    auto* k = new RegistryKey{root, std::move(path), access};
    s.handles.insert(k);
    return k;
}

// Copies a name with its NUL into a caller's buffer of *size bytes.
LONG putName(const std::string& name, char* out, DWORD* size) {
    if (!out || !size) return ERROR_INVALID_PARAMETER;
    // On entry *size counts the whole buffer, on return only the name without its NUL: an 8-byte
    // name needs *size of at least 9 and returns 8. If the buffer is too small, *size stays as it
    // was.
    if (*size < name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Gives out a value's type, data and size, each optional. With data null and size set, only the
// needed size is returned, so a caller can ask first and allocate. The type is set even when the
// data does not fit.
LONG putData(const RegValue& v, DWORD* type, BYTE* data, DWORD* size) {
    // Text counts its NUL, so "abc" needs 4 bytes.
    const DWORD need = v.type == REG_DWORD ? 4 : static_cast<DWORD>(v.text.size() + 1);
    if (type) *type = v.type;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (!size) return ERROR_SUCCESS;
    if (data) {
        if (*size < need) {
            *size = need;
            return ERROR_MORE_DATA;
        }
        if (v.type == REG_DWORD) {
            // Lowest byte first on any host: 60000 is 0xEA60 and comes out as 60 EA 00 00.
            for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(v.dword >> (8 * i));
        } else {
            std::memcpy(data, v.text.data(), v.text.size());
            data[v.text.size()] = 0;
        }
    }
    *size = need;
    return ERROR_SUCCESS;
}

}  // namespace

// The first usable setting wins: an explicit file, then an absolute XDG_CONFIG_HOME, then the home
// folder from HOME or the user database. Empty variables count as unset, and a relative
// XDG_CONFIG_HOME is passed over.
std::string RegistryStorePath() {
    if (const char* p = std::getenv("ORVANDEL_REGISTRY"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        return std::string(x) + "/orvandel/registry";
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        passwd pw;
        passwd* found = nullptr;
        char buf[4096];
        // pw_dir points into buf, so it is copied into home before buf goes out of scope.
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found) home = pw.pw_dir;
    }
    return home + "/.config/orvandel/registry";
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return readOp([&](Store& s) {
        Resolved base;
        if (LONG r = resolve(s, key, base)) return r;
        // Checked apart from the full path, so that a handle whose own key is gone is told from a
        // subkey that does not exist.
        if (!findNode(s.tree, base.root, base.path)) return ERROR_KEY_DELETED;
        std::vector<std::string> path = base.path;
        if (LONG r = splitKeyPath(subKey, path)) return r;
        if (!findNode(s.tree, base.root, path)) return ERROR_FILE_NOT_FOUND;
        *result = newHandle(s, base.root, std::move(path), access);
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD options, REGSAM access, void*,
                    HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Keys made here go to the file, so the non-volatile option is the only one accepted.
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    return writeOp([&](Store& s, bool& changed) {
        Resolved base;
        if (LONG r = resolve(s, key, base)) return r;
        RegNode* node = findNode(s.tree, base.root, base.path);
        if (!node) return ERROR_KEY_DELETED;
        std::vector<std::string> path = base.path;
        if (LONG r = splitKeyPath(subKey, path)) return r;
        if (!findNode(s.tree, base.root, path)) {
            // The right to create is needed only if something is missing; opening an existing key
            // this way does not ask for it.
            if (!allowed(base.access, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            // Starts at the base key and adds one level per step. From base "A" with subkey "B\C",
            // index 1 gives B and index 2 gives C; ChildKey returns levels that already exist.
            for (std::size_t i = base.path.size(); i < path.size(); ++i) {
                node = &internal::ChildKey(*node, path[i]);
            }
            changed = true;
        }
        if (disposition) *disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = newHandle(s, base.root, std::move(path), access);
        return ERROR_SUCCESS;
    });
}

// Does not refresh or check the store, so handles can be closed even while the file is unusable.
// Predefined roots are accepted and left alone.
LONG RegCloseKey(HKEY key) {
    int root;
    if (pseudoRoot(key, root)) return ERROR_SUCCESS;
    Store& s = store();
    std::lock_guard lock(s.mu);
    // Erasing first makes a second close of the same handle fail here instead of deleting twice.
    if (!key || !s.handles.erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* dataSize) {
    return readOp([&](Store& s) {
        Resolved k;
        if (LONG r = resolve(s, key, k)) return r;
        if (!allowed(k.access, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        RegNode* node = findNode(s.tree, k.root, k.path);
        if (!node) return ERROR_KEY_DELETED;
        // A null name means the value with the empty name.
        auto it = node->values.find(FoldCp932(valueName ? valueName : ""));
        if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
        return putData(it->second, type, data, dataSize);
    });
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD dataSize) {
    // The value is checked and built before writeOp, so bad arguments never touch the locks or the
    // file.
    RegValue v;
    v.name = valueName ? valueName : "";
    v.type = type;
    if (v.name.size() > REG_MAX_VALUE_NAME) return ERROR_INVALID_PARAMETER;
    if (dataSize > 0 && !data) return ERROR_INVALID_PARAMETER;
    if (type == REG_SZ) {
        const auto* text = reinterpret_cast<const char*>(data);
        // Stops at the first NUL or at dataSize, whichever comes first, so the terminator is
        // optional and is not stored: "abc" with its NUL and size 4 keeps 3 bytes.
        v.text.assign(text, dataSize ? ::strnlen(text, dataSize) : 0);
        // Leaves room for the NUL that putData adds; ParseRegistry applies the same limit.
        if (v.text.size() >= REG_MAX_VALUE_DATA) return ERROR_INVALID_PARAMETER;
    } else if (type == REG_DWORD) {
        if (dataSize != 4) return ERROR_INVALID_PARAMETER;
        // Lowest byte first, the reverse of putData. The top byte is widened to DWORD before the
        // shift, since shifting it as an int could reach the sign bit.
        v.dword = data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
    } else {
        return ERROR_NOT_SUPPORTED;
    }
    return writeOp([&](Store& s, bool& changed) {
        Resolved k;
        if (LONG r = resolve(s, key, k)) return r;
        if (!allowed(k.access, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        RegNode* node = findNode(s.tree, k.root, k.path);
        if (!node) return ERROR_KEY_DELETED;
        auto it = node->values.find(FoldCp932(v.name));
        // Setting an equal value again writes nothing. The name's spelling is not compared,
        // because PutValue keeps the stored one anyway.
        changed = it == node->values.end() || it->second.type != v.type ||
                  it->second.text != v.text || it->second.dword != v.dword;
        if (changed) internal::PutValue(*node, std::move(v));
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* keyClass,
                  DWORD* keyClassSize, void*) {
    return readOp([&](Store& s) {
        Resolved k;
        if (LONG r = resolve(s, key, k)) return r;
        if (!allowed(k.access, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
        RegNode* node = findNode(s.tree, k.root, k.path);
        if (!node) return ERROR_KEY_DELETED;
        if (index >= node->keys.size()) return ERROR_NO_MORE_ITEMS;
        // The index counts in order of folded names, not of creation. Adding or deleting keys
        // between calls shifts the positions, so a loop that deletes as it goes can skip entries.
        auto it = std::next(node->keys.begin(), index);
        if (LONG r = putName(it->second->name, name, nameSize)) return r;
        // Key classes are not stored, so the caller gets an empty one.
        if (keyClass && keyClassSize && *keyClassSize > 0) keyClass[0] = '\0';
        if (keyClassSize) *keyClassSize = 0;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type,
                  BYTE* data, DWORD* dataSize) {
    return readOp([&](Store& s) {
        Resolved k;
        if (LONG r = resolve(s, key, k)) return r;
        if (!allowed(k.access, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        RegNode* node = findNode(s.tree, k.root, k.path);
        if (!node) return ERROR_KEY_DELETED;
        if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
        const RegValue& v = std::next(node->values.begin(), index)->second;
        // The name is delivered before the data. If putData then reports ERROR_MORE_DATA,
        // *nameSize already holds the bare length, and the caller must set it back to the buffer
        // size before trying again.
        if (LONG r = putName(v.name, name, nameSize)) return r;
        return putData(v, type, data, dataSize);
    });
}

namespace {
// Deletes the key `subKey` below `key`; with `tree` its subkeys go too, otherwise it must have
// none.
LONG deleteKey(HKEY key, const char* subKey, bool tree) {
    return writeOp([&](Store& s, bool& changed) {
        Resolved k;
        if (LONG r = resolve(s, key, k)) return r;
        RegNode* node = findNode(s.tree, k.root, k.path);
        if (!node) return ERROR_KEY_DELETED;
        std::vector<std::string> rel;
        if (LONG r = splitKeyPath(subKey, rel)) return r;
        // Without a subkey a tree delete empties the key that the handle refers to, but the key
        // itself stays.
        if (rel.empty()) {
            if (!tree) return ERROR_INVALID_PARAMETER;
            if (!allowed(k.access, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
            changed = !node->keys.empty() || !node->values.empty();
            node->keys.clear();
            node->values.clear();
            return ERROR_SUCCESS;
        }
        std::vector<std::string> path = k.path;
        // All names but the last lead to the parent: "A\B" looks up A below the key and then
        // removes B from it.
        path.insert(path.end(), rel.begin(), rel.end() - 1);
        RegNode* parent = findNode(s.tree, k.root, path);
        if (!parent) return ERROR_FILE_NOT_FOUND;
        auto it = parent->keys.find(FoldCp932(rel.back()));
        if (it == parent->keys.end()) return ERROR_FILE_NOT_FOUND;
        // Only subkeys block a plain delete; values go with the key.
        if (!tree && !it->second->keys.empty()) return ERROR_ACCESS_DENIED;
        // Erasing the entry frees the whole subtree. Open handles to it stay valid as handles but
        // give ERROR_KEY_DELETED, until a key is created again at the same path.
        parent->keys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}
}  // namespace

LONG RegDeleteKey(HKEY key, const char* subKey) { return deleteKey(key, subKey, false); }
LONG RegDeleteTree(HKEY key, const char* subKey) { return deleteKey(key, subKey, true); }

LONG RegDeleteValue(HKEY key, const char* valueName) {
    return writeOp([&](Store& s, bool& changed) {
        Resolved k;
        if (LONG r = resolve(s, key, k)) return r;
        if (!allowed(k.access, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        RegNode* node = findNode(s.tree, k.root, k.path);
        if (!node) return ERROR_KEY_DELETED;
        // erase returns the number of entries removed, so 0 means there was no such value.
        if (!node->values.erase(FoldCp932(valueName ? valueName : ""))) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

}  // namespace plat
