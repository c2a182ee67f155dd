// Feeds reverse network files to the link list builder: the input is the file of mesh 0x101
// under a temporary data path, and the route a section of four links of that mesh.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../fuzz_files.h"
#include "result/link_lists.h"

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A link stream of one section without access paths whose parcel group holds links 0 to 3 of
// mesh 0x101.
std::vector<std::uint8_t> Stream() {
    std::vector<std::uint8_t> b(104 + 44 + 4 + 4 * 4, 0);
    Put16(b, 4, 1);
    Put16(b, 8, 0x0101);
    Put16(b, 10, 0xFFFF);
    Put16(b, 12, 104 / 2);
    Put16(b, 14, 0xFFFF);
    Put16(b, 104 + 36, 1);
    Put16(b, 104 + 44, 0x101);
    Put16(b, 104 + 46, 4);
    for (std::uint16_t l = 0; l < 4; ++l) {
        Put16(b, 104 + 48 + 4 * l, l);
        Put16(b, 104 + 50 + 4 * l, 100);
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = fuzzfiles::MakeFolder("reverse_file");
    static const std::vector<std::uint8_t> stream = Stream();
    std::filesystem::create_directories(folder + "REV/00033206");
    fuzzfiles::WriteFile(folder + "REV/00033206/01010000.r2p", data, size);
    const std::string path = folder.substr(0, folder.size() - 1);
    if (rte::RteBuildLinkLists(path, {stream.data(), stream.size()}) == 0) {
        std::uint32_t count = 0;
        const std::uint32_t* entries = nullptr;
        if (rte::RteGetLinkList(1, 0, &count, &entries) == 0)
            for (std::uint32_t i = 0; i < count; ++i) (void)rte::RteTurnTime(entries[i]);
    }
    rte::RteFreeLinkLists();
    return 0;
}
