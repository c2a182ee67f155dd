// Feeds block outlines to the outline decoder, and whole outline files (an index record that
// points into the input as a data file, and the input as an outline file of a place without
// block group) to the outline lookups of a temporary search data folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outlines.h"
#include "scramble.h"
#include "search_state.h"

namespace {

std::string MakeFolder() {
    char pattern[] = "/tmp/fuzz_qm_srch_outline_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) std::abort();
    static std::string folder = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return std::string(dir) + "/";
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool scramble) {
    std::vector<std::uint8_t> out = bytes;
    if (scramble)
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>(
                out[i] + qmsrch::kDescrambleKey[i % qmsrch::kDescrambleKeyLength]);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

std::vector<std::uint8_t> Record(const char* text, std::size_t size) {
    std::vector<std::uint8_t> r(size, ' ');
    std::memcpy(r.data(), text, std::strlen(text));
    r[size - 1] = '\n';
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = MakeFolder();
    std::vector<PolygonVertex> out;
    qmsrch::DecodeBlockOutline(std::span<const std::uint8_t>(data, size), out);

    qmsrch::SetSearchDataFolder(dir);
    const std::vector<std::uint8_t> bytes(data, data + size);
    WriteFile(dir + "b13101.dat", bytes, false);
    WriteFile(dir + "a13.idx", Record("101001001 b13101 0", 24), true);
    qmsrch::PlaceIdToOutline("13101001001", out);

    WriteFile(dir + "hilA13BL.POL", bytes, true);
    WriteFile(dir + "hilA13bl.idx", Record("101001000 0", 22), true);
    qmsrch::PlaceIdToOutline("13101001000", out);
    return 0;
}
