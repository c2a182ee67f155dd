// Feeds address search files to the lookups (a code taken from the file's first city and block
// entries, banchi and go from its last bytes), to the division of that code's city and
// prefecture, and to the merge (into an empty folder and into itself).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "address_maintain.h"
#include "qm_srch/address.h"
#include "search_coords.h"
#include "search_state.h"

namespace {

std::vector<std::string>& Folders() {
    static std::vector<std::string> folders;
    return folders;
}

// A new temporary folder, removed when the process ends.
std::string MakeFolder() {
    char pattern[] = "/tmp/fuzz_qm_srch_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) std::abort();
    if (Folders().empty()) {
        std::atexit([] {
            for (const std::string& f : Folders()) {
                std::error_code ec;
                std::filesystem::remove_all(f, ec);
            }
        });
    }
    Folders().push_back(dir);
    return std::string(dir) + "/";
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::uint32_t U32At(const std::uint8_t* data, std::size_t size, std::size_t at) {
    if (at + 4 > size) return 0;
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = MakeFolder();
    static const std::string empty = MakeFolder();
    static const std::string out = MakeFolder();
    const std::string main = dir + "VANDELKIT.ASH";
    WriteFile(main, data, size);
    qmsrch::SetSearchDataFolder(dir);

    // The first city key and the first block key of the file, as an address code.
    std::uint8_t code[6] = {};
    if (size >= 135) {
        code[0] = data[132];
        code[1] = data[133];
        code[2] = data[134] & 0xF0;
    }
    const std::uint64_t r2 = 132 + 8ull * U32At(data, size, 128);
    if (r2 + 11 <= size) {
        const std::uint8_t* b = data + r2 + 8;
        code[2] |= b[0] >> 4;
        code[3] = static_cast<std::uint8_t>(b[0] << 4 | b[1] >> 4);
        code[4] = static_cast<std::uint8_t>(b[1] << 4 | b[2] >> 4);
        code[5] = static_cast<std::uint8_t>(b[2] << 4);
    }
    const std::uint16_t banchi = size >= 4 ? static_cast<std::uint16_t>(data[size - 4] << 8 | data[size - 3]) : 0;
    const std::uint16_t go = size >= 2 ? static_cast<std::uint16_t>(data[size - 2] << 8 | data[size - 1]) : 0;

    AddrMeshPoint point{};
    GetAddressPos(code, banchi, go, &point);
    GetAddressPos(code, banchi, 0, &point);
    for (const std::uint16_t b : {static_cast<std::uint16_t>(0), banchi}) {
        plat::HGLOBAL list = nullptr;
        std::uint32_t count = 0;
        GetAddressPosUnder(code, b, &list, &count);
        FreeAddress(list);
    }

    qmsrch::AddressCode c{};
    for (int i = 0; i < 6; ++i) c[i] = code[i];
    const std::string id = qmsrch::AddressCodeToPlaceId(c, false);
    std::string path;
    qmsrch::DivideAddressFile(id, out, path);
    qmsrch::DivideAddressFile(id.substr(0, 2) + "000", out, path);
    std::remove((out + qmsrch::AreaFileName(id)).c_str());
    std::remove((out + qmsrch::AreaFileName(id.substr(0, 2) + "000")).c_str());

    GetAddressFileAdd(main.c_str(), empty.c_str());
    std::remove((empty + "VANDELKIT.ASH").c_str());
    GetAddressFileAdd(main.c_str(), dir.c_str());
    return 0;
}
