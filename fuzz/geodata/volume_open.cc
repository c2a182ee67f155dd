// The volume open path on damaged files: the input is written once as the volume list and once as
// a volume file of a data path, which is then opened, located in and read from; and it is loaded
// whole under a limit smaller than itself and one larger.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geodata/volume.h"

namespace {

// A folder of the process's own, removed when it exits (kept alive until then).
const std::string& Folder() {
    static const std::string* folder = [] {
        char tmpl[] = "/tmp/fuzz-volume-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        auto* f = new std::string(tmpl);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return f;
    }();
    return *folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = Folder();
    std::vector<std::uint8_t> whole;
    // The input as the volume list: whatever names it holds are opened (most do not exist).
    Write(dir + "/MAPDATA.INF", data, size);
    geodata::FileLoadWhole(dir + "/MAPDATA.INF", &whole, size / 2);
    geodata::FileLoadWhole(dir + "/MAPDATA.INF", &whole, size + 1, 3);
    geodata::VolumeSet set;
    set.open(dir);

    // The input as the one volume of a fixed list.
    static const char kList[] = "MAPDATA\r\n1.00\r\nDISC\r\nV.DAT\r\n";
    Write(dir + "/MAPDATA.INF", reinterpret_cast<const std::uint8_t*>(kList), sizeof kList - 1);
    Write(dir + "/V.DAT", data, size);
    if (!set.open(dir) || set.empty()) return 0;
    const geodata::Volume& v = *set.current();
    for (std::uint32_t kind : {0x10000u, 0x10005u, 0x10011u, 0x10021u, 0x10113u}) {
        for (std::uint32_t code : {0u, 0x12345678u, 0x00200030u}) {
            const geodata::VolumeExtent e = geodata::VolumeLocate(v, kind, code);
            std::vector<std::uint8_t> block;
            if (e.found() && e.length <= (1u << 20)) geodata::VolumeReadBlock(v, e, &block);
        }
    }
    return 0;
}
