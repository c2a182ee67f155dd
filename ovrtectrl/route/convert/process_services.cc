// The process services of the VICS converter: segments, mappings, listings, options, log hooks.
#include "convert/process_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "platform/path.h"

namespace rte {

namespace {

// Replaces shared memory, file mappings, folder listings and getopt with heap blocks and static
// tables. A segment is created by shm_get under a key, then reached by its slot number through
// shm_attach and shm_size. Whole files come in through map_file, which has file_map read them into
// a counted buffer, and leave through unmap_file. The tables and the option index are shared by
// all callers without a lock. shm_free_all has to run before shm_reset, which forgets the pointers
// without freeing them.
struct ShmSlot {
    std::uint32_t key = 0;          // 0: free
    std::uint8_t* data = nullptr;   // null after shm_free_all
    std::size_t size = 0;           // as asked, without the slack
};
ShmSlot g_shm[kShmSlots];

struct MapSlot {
    bool used = false;
    int descriptor = -1;
    std::uint8_t* buffer = nullptr;
    std::size_t length = 0;
    std::size_t maps = 0;  // maps not yet unmapped
};
MapSlot g_map[kMapSlots];

int g_optind = 1;
bool g_optRestart = false;  // the last parse ended: the next one starts at argument 1

void FreeMapSlot(MapSlot& s) {
    std::free(s.buffer);
    s = MapSlot{};
}

}  // namespace

// ---- segments ----

std::int32_t shm_get(std::uint32_t key, std::size_t size, std::int32_t) {
    // The search comes before the size check, so a call with size 0 is a pure lookup. A key whose
    // block shm_free_all released no longer matches here and gets a new slot while one is free.
    for (int i = 0; i < kShmSlots; ++i)
        if (g_shm[i].key == key && key != 0 && g_shm[i].data) return i;
    if (size == 0 || key == 0 || size > kShmSizeMax) return -1;
    for (int i = 0; i < kShmSlots; ++i) {
        if (g_shm[i].key != 0) continue;
        auto* data = static_cast<std::uint8_t*>(std::calloc(size + kShmSlack, 1));
        if (!data) return -1;
        g_shm[i] = {key, data, size};
        return i;
    }
    return -1;
}

std::uint8_t* shm_attach(std::int32_t slot, const void*, std::int32_t) {
    // A slot of -1 is accepted, so the result of shm_get can be passed straight in and a failure
    // shows as null.
    if (slot < 0 || slot >= kShmSlots) return nullptr;
    return g_shm[slot].data;
}

std::size_t shm_size(std::int32_t slot) {
    if (slot < 0 || slot >= kShmSlots || !g_shm[slot].data) return 0;
    return g_shm[slot].size;
}

std::int32_t shm_remove(std::uint32_t key) {
    if (key == 0) return 0;
    // The loop does not stop at the first match: a key can hold two slots, one emptied by
    // shm_free_all and one created afterwards.
    for (ShmSlot& s : g_shm)
        if (s.key == key) {
            std::free(s.data);
            s = ShmSlot{};
        }
    return 0;
}

std::int32_t shm_detach(const void*) { return 0; }

void shm_free_all() {
    for (ShmSlot& s : g_shm) {
        std::free(s.data);
        s.data = nullptr;
        s.size = 0;
    }
}

void shm_reset() {
    for (ShmSlot& s : g_shm) s = ShmSlot{};
}

// ---- mappings ----

std::uint8_t* file_map(std::size_t length, int descriptor) {
    if (descriptor < 0 || length == 0 || length > kMapSizeMax) return nullptr;
    for (MapSlot& s : g_map)
        if (s.used && s.descriptor == descriptor) {
            // The buffer is not grown, since earlier callers hold pointers to it: with 100 bytes
            // mapped, a request for 200 gives null and one for 50 gives the same buffer.
            if (length > s.length) return nullptr;
            ++s.maps;
            return s.buffer;
        }
    for (MapSlot& s : g_map) {
        if (s.used) continue;
        auto* buffer = static_cast<std::uint8_t*>(std::malloc(length));
        if (!buffer) return nullptr;
        std::size_t got = 0;
        while (got < length) {
            const ssize_t n = ::read(descriptor, buffer + got, length - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that ended early is refused whole; the slot is filled in only below this point,
        // so it stays free.
        if (got != length) {
            std::free(buffer);
            return nullptr;
        }
        s.used = true;
        s.descriptor = descriptor;
        s.buffer = buffer;
        s.length = length;
        s.maps = 1;
        return buffer;
    }
    return nullptr;
}

std::int32_t file_unmap(const void* buffer, std::size_t) {
    if (!buffer) return -1;
    for (MapSlot& s : g_map)
        if (s.used && s.buffer == buffer) {
            // Two maps of one descriptor need two unmaps: the count goes 2, 1, 0, and only 0 frees
            // the buffer.
            if (--s.maps == 0) FreeMapSlot(s);
            return 0;
        }
    return -1;
}

std::int32_t map_file(std::string_view path, int* descriptor, std::uint8_t** buffer, std::size_t* size) {
    if (descriptor) *descriptor = -1;
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    const std::optional<std::string> native = plat::NativePath(path);
    if (!native) return -1;
    const int fd = plat::OpenRegularFileNative(native->c_str(), O_RDONLY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > kMapSizeMax) {
        ::close(fd);
        return -1;
    }
    const std::size_t length = static_cast<std::size_t>(st.st_size);
    std::uint8_t* data = file_map(length, fd);
    if (!data) {
        ::close(fd);
        return -1;
    }
    if (descriptor) *descriptor = fd;
    if (buffer) *buffer = data;
    if (size) *size = length;
    return 0;
}

std::int32_t unmap_file(const void* buffer, std::size_t length, int descriptor) {
    const std::int32_t rc = file_unmap(buffer, length);
    if (descriptor >= 0) ::close(descriptor);
    return rc;
}

// ---- directory listings ----

struct DirListing {
    std::vector<std::string> names;
    std::size_t next = 0;
    std::string current;
};

DirListing* dir_open(std::string_view path) {
    std::optional<std::vector<plat::DirEntry>> entries = plat::ListDirectory(path);
    if (!entries) return nullptr;
    auto* listing = new (std::nothrow) DirListing;
    if (!listing) return nullptr;
    try {
        listing->names.reserve(entries->size());
        for (plat::DirEntry& e : *entries) listing->names.push_back(std::move(e.name));
    } catch (const std::bad_alloc&) {
        delete listing;
        return nullptr;
    }
    return listing;
}

const char* dir_next(DirListing* listing) {
    if (!listing || listing->next >= listing->names.size()) return nullptr;
    listing->current = std::move(listing->names[listing->next++]);
    return listing->current.c_str();
}

void dir_close(DirListing* listing) { delete listing; }

// ---- the command line ----

std::int32_t icnv_getopt(int argc, const char* const* argv, const char* options) {
    // The position is kept between calls. For {prog, -a, file} with "a" as options, the calls give
    // 'a' with the index at 2, then -1 with it still at 2, and a third call starts over at 1. A
    // parse left before its -1 goes on where it stopped.
    if (g_optRestart || g_optind < 1) g_optind = 1;
    g_optRestart = false;
    if (!argv || g_optind >= argc || !argv[g_optind] || argv[g_optind][0] != '-' || argv[g_optind][1] == '\0') {
        g_optRestart = true;  // icnv_optind() stays at the argument that ended the options
        return -1;
    }
    const char* arg = argv[g_optind++];
    if (std::strcmp(arg, "--") == 0) {
        g_optRestart = true;
        return -1;
    }
    // The index has already moved past the argument, so a caller can go on after '?'. Letters
    // cannot be bundled: -ab gives '?', and so does -: even when the option string contains a
    // colon.
    if (arg[2] != '\0' || !options || !std::strchr(options, arg[1]) || arg[1] == ':') return '?';
    return static_cast<unsigned char>(arg[1]);
}

int icnv_optind() { return g_optind; }

// ---- log hooks ----

std::int32_t vlog_init() { return 0; }
std::int32_t vlog_print(const char*, ...) { return 0; }

// ---- byte and file helpers ----

std::int64_t read_value(const std::uint8_t* address, int width) {
    if (!address) return -1;
    switch (width) {
    case 1: return address[0];
    case 2: return address[0] | address[1] << 8;
    // Each byte is widened to 64 bits before the shift, so FF FF FF FF gives 4,294,967,295 and
    // stays distinct from the -1 of an error.
    case 4: return std::int64_t{address[0]} | std::int64_t{address[1]} << 8 | std::int64_t{address[2]} << 16 |
                   std::int64_t{address[3]} << 24;
    default: return -1;
    }
}

std::uint16_t be16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }

std::int32_t write_items(const void* buffer, std::size_t size, std::size_t count, plat::File& file) {
    // Refuses a product that would wrap around SIZE_MAX, since the write would then be too short
    // and still report success.
    if (size != 0 && count > SIZE_MAX / size) return -1;
    return file.Write(buffer, size * count) ? 0 : -1;
}

plat::AtomicFile open_for_write(std::string_view name) { return plat::AtomicFile::Create(name); }

std::string icnv_join(std::string_view folder, std::string_view name) {
    while (plat::EndsWithSeparator(folder)) folder.remove_suffix(1);
    // Tested after the separators are stripped, so "/" counts as missing too; otherwise the name
    // would land directly under the root. The folder "data//" with "x" gives "data/x".
    if (folder.empty()) return {};
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

}  // namespace rte
