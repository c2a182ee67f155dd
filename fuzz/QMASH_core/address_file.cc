// Feeds address search files to the address code lookup (a code taken from the file's first city
// and block entries, banchi and go from its last bytes), with and without long go entries.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "QMASH/qmash.h"

namespace {

std::string g_folder;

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
    if (g_folder.empty()) {
        char pattern[] = "/tmp/fuzz_qmash_ash_XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        if (!dir) std::abort();
        g_folder = std::string(dir) + "/";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_folder, ec);
        });
    }
    WriteFile(g_folder + "VANDELKIT.ASH", data, size);

    QmashRecord r{};
    std::memcpy(r.folder, g_folder.data(), g_folder.size());
    if (size >= 135) {
        r.code[0] = data[132];
        r.code[1] = data[133];
        r.code[2] = data[134] & 0xF0;
    }
    const std::uint64_t r2 = 132 + 8ull * U32At(data, size, 128);
    if (r2 + 11 <= size) {
        const std::uint8_t* b = data + r2 + 8;
        r.code[2] |= b[0] >> 4;
        r.code[3] = static_cast<std::uint8_t>(b[0] << 4 | b[1] >> 4);
        r.code[4] = static_cast<std::uint8_t>(b[1] << 4 | b[2] >> 4);
        r.code[5] = static_cast<std::uint8_t>(b[2] << 4);
    }
    r.banchi = size >= 4 ? data[size - 4] << 8 | data[size - 3] : 0;
    r.go = size >= 2 ? data[size - 2] << 8 | data[size - 1] : 0;
    AdrsCodeToAbsCrd(&r);
    r.go = 0xFFFF;  // read every go entry of the banchi's table
    AdrsCodeToAbsCrd(&r);
    return 0;
}
