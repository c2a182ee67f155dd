// The four data files of a lookup folder and the three keys, looked up as a caller would. The
// input is seven sections, each a 32-bit little-endian length and its bytes: the telephone,
// prefix, postal and master files, then a telephone number, a prefix and a postal code.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Dlovndel/Dlovndel.h"

namespace {

const char* const kNames[] = {"Dbovtel", "Dbovprfx", "Dbovpos", "Dbovmst"};

char gFolder[] = "/tmp/fuzz_dlovndel_XXXXXX";

// Removes the folder and its files when the fuzzer ends.
void RemoveFolder() {
    for (const char* name : kNames) unlink((std::string(gFolder) + "/" + name).c_str());
    rmdir(gFolder);
}

const std::string& Folder() {
    static const std::string folder = [] {
        if (mkdtemp(gFolder) == nullptr) std::abort();
        std::atexit(RemoveFolder);
        return std::string(gFolder);
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> sections;
    std::size_t pos = 0;
    while (sections.size() < 7) {
        if (pos + 4 > size) {
            sections.emplace_back();
            continue;
        }
        std::size_t n = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16) |
                        (std::size_t{data[pos + 3]} << 24);
        pos += 4;
        n = std::min(n, size - pos);
        sections.emplace_back(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
    }
    for (int i = 0; i < 4; ++i)
        WriteFile(Folder() + "/" + kNames[i], sections[static_cast<std::size_t>(i)]);

    LookupRecord record;
    Ovtel(sections[4].c_str(), &record, Folder().c_str());
    std::vector<LookupRecord> records(4);
    for (int i = 5; i < 7; ++i) {
        int count = static_cast<int>(records.size());
        const int status = (i == 5 ? Ovprfx : Ovpos)(sections[static_cast<std::size_t>(i)].c_str(),
                                                     &count, records.data(), Folder().c_str());
        if (status == kLookupOk && count < 0) __builtin_trap();
    }
    return 0;
}
