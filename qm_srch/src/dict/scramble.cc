// The descrambling routine with its running key position, and the chunked record search.
#include "scramble.h"

#include <new>

#include "platform/file.h"

namespace qmsrch {
namespace {
// One position shared by every descrambling in the process. The chunks of one file must be
// descrambled in order, with no other file's data in between.
std::size_t g_keyPosition = 0;
}  // namespace

// Subtracts the key byte modulo 256, so 5 minus a key byte of 10 gives 251. Zero for continueKey
// restarts the key; any other value goes on from where the last call stopped.
int DescrambleData(unsigned char* buffer, int length, int continueKey) {
    if (continueKey == 0) g_keyPosition = 0;
    for (int i = 0; i < length; ++i) {
        if (g_keyPosition >= kDescrambleKeyLength) g_keyPosition = 0;
        buffer[i] = static_cast<unsigned char>(buffer[i] - static_cast<unsigned char>(kDescrambleKey[g_keyPosition]));
        ++g_keyPosition;
    }
    return 0;
}

// Takes effect only if the next DescrambleData call passes a nonzero continueKey, as zero resets
// the position.
void SeekDescrambleKey(long offset) {
    g_keyPosition = offset < 1 ? 0 : static_cast<std::size_t>(offset % static_cast<long>(kDescrambleKeyLength));
}

std::int16_t SearchScrambledRecords(std::string_view path, std::size_t recordSize,
                                    std::size_t chunkRecords,
                                    const std::function<bool(std::span<const std::uint8_t>)>& match,
                                    std::vector<std::uint8_t>& record) {
    record.clear();
    if (recordSize == 0 || chunkRecords == 0) return -1;
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return -14;
    std::vector<std::uint8_t> chunk;
    try {
        chunk.resize(recordSize * chunkRecords + 1);
    } catch (const std::bad_alloc&) {
        return -21;
    }
    const std::size_t chunkBytes = recordSize * chunkRecords;
    bool first = true;
    for (;;) {
        std::size_t got = 0;
        if (!file.Read(chunk.data(), chunkBytes, got) || got == 0) break;
        DescrambleData(chunk.data(), static_cast<int>(got), first ? 0 : 1);
        first = false;
        for (std::size_t at = 0; at + recordSize <= got; at += recordSize) {
            const std::span<const std::uint8_t> r(chunk.data() + at, recordSize);
            // `match` must not descramble anything itself, since that would move the key position
            // the next chunk relies on.
            if (match(r)) {
                record.assign(r.begin(), r.end());
                return 0;
            }
        }
        // A short chunk is taken as the end of the file. With 10-byte records, 25 bytes give two
        // records and the last 5 bytes are ignored.
        if (got < chunkBytes) break;
    }
    return -1;
}

}  // namespace qmsrch
