// The map data client's disk cache on damaged files: the input is a block file of the cache tree,
// found through the client's cache look-up and kept in its memory cache.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "../../srvr/ovmapsrvr/src/map_srvr.h"
#include "ovmapsrvr/ovmapsrvr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string root;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz-mapcache-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        root = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        OVMapServerSetPath(root.c_str());
        OVMapSrvrSetCacheUsed(1);
    }
    constexpr MapDataKind kKind = 0x10021;
    constexpr MeshCode kCode = 0x12345678;
    std::string dir = MapSrvrCacheDirName(kKind, kCode);
    for (char& c : dir) c = c == '\\' ? '/' : c;
    std::filesystem::create_directories(root + dir);
    const std::string file = root + dir + "/" + MapSrvrCacheFileName(kCode, 0);
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    MapSrvrCacheFree(s);  // every input is read from the disk again
    MapSrvrCacheInit(s);
    MapSrvrLookupCache(s, kKind, kCode, 0);
    return 0;
}
