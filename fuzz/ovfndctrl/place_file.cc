// Feeds place files to the find library and walks every list it then answers: each level
// opened, each place's position texts and detail record asked, the texts of every block checked
// to end inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "../fuzz_files.h"
#include "ovfndctrl.h"

namespace {

// Looks for a zero byte within the field's own bytes only, so an unterminated text aborts here
// instead of being read past its end.
void MustEnd(const char* field, std::size_t bytes) {
    if (std::memchr(field, 0, bytes) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = fuzzfiles::MakeFolder("fuzz_ovfndctrl_place");
    fuzzfiles::WriteFile(folder + kOvFndPlaceFileName, data, size);
    if (!OVFndSetPath(folder.c_str())) return 0;
    std::deque<std::string> levels{"\\"};
    int queries = 0;
    // Levels are taken breadth first. The cap counts failed queries too and bounds the walk: an
    // empty name under the root would give "\" again and requeue the root.
    while (!levels.empty() && queries++ < 4000) {
        const std::string path = levels.front();
        levels.pop_front();
        void* block = nullptr;
        int kind = 0;
        // The counter has already been raised, so the last argument is 1 for the root and then
        // alternates between 0 and 1.
        if (!OVFndGetInfo(path.c_str(), &block, &kind, queries & 1)) continue;
        const auto* b = static_cast<const std::uint8_t*>(block);
        std::uint32_t count = 0;
        std::memcpy(&count, b, 4);
        const std::size_t header = kind == kOvFndKindPlace ? 8 : 4;
        const std::size_t stride = kind == kOvFndKindPlace ? kOvFndPlaceRecordBytes : kOvFndListRecordBytes;
        // The root adds no prefix, so its child "A" becomes "\A" and not "\\A".
        const std::string prefix = path == "\\" ? "" : path;
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* r = reinterpret_cast<const char*>(b + header + i * stride);
            // Must come before the name is joined into the child path, which reads it up to its
            // zero byte.
            MustEnd(r, kOvFndTextFieldBytes);
            MustEnd(r + kOvFndTextFieldBytes, kOvFndTextFieldBytes);
            const std::string child = prefix + "\\" + r;
            if (kind == kOvFndKindList) {
                levels.push_back(child);
                continue;
            }
            std::uint16_t pos[4];
            // Copied out because the record's address need not be aligned for 16-bit reads.
            std::memcpy(pos, r + 128, sizeof pos);
            char x[kOvFndBearingBytes], y[kOvFndBearingBytes];
            OVFndChangeBearing(pos[0], pos[1], pos[2], pos[3], x, y);
            MustEnd(x, sizeof x);
            MustEnd(y, sizeof y);
            void* record = nullptr;
            if (OVFndGetDetail(child.c_str(), &record)) {
                MustEnd(static_cast<const char*>(record) + 10, kOvFndAddressBytes);
                OVFndFreeInfo(record);
            }
        }
        // Freed only after the loop, as each r points into this block.
        OVFndFreeInfo(block);
    }
    return 0;
}
