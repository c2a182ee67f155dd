// Files for the fuzz targets that read their input from disk: temporary folders removed when the
// process ends, and writing an input to a file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzfiles {

inline std::vector<std::string>& Folders() {
    static std::vector<std::string> folders;
    return folders;
}

// A new temporary folder named after `stem`, ending with "/"; removed when the process ends.
inline std::string MakeFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
    const char* dir = ::mkdtemp(pattern.data());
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

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The big-endian u32 at `at`, or 0 beyond the input.
inline std::uint32_t U32beAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
    if (at + 4 > size) return 0;
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

// The address code of an address search file's first city and first block entries (zeros where
// the input ends before them).
inline void FirstAddressCode(const std::uint8_t* data, std::size_t size, std::uint8_t code[6]) {
    for (int i = 0; i < 6; ++i) code[i] = 0;
    if (size >= 135) {
        code[0] = data[132];
        code[1] = data[133];
        code[2] = data[134] & 0xF0;
    }
    const std::uint64_t r2 = 132 + 8ull * U32beAt(data, size, 128);
    if (r2 + 11 <= size) {
        const std::uint8_t* b = data + r2 + 8;
        code[2] |= b[0] >> 4;
        code[3] = static_cast<std::uint8_t>(b[0] << 4 | b[1] >> 4);
        code[4] = static_cast<std::uint8_t>(b[1] << 4 | b[2] >> 4);
        code[5] = static_cast<std::uint8_t>(b[2] << 4);
    }
}

}  // namespace fuzzfiles
