// Scrambling of the search dictionary files and the plain bytes of fixed-size record files.
#include "datakit/search_scramble.h"

#include <stdexcept>

namespace datakit {

// Scrambles bytes by adding a repeating 12-letter key and descrambles them by subtracting it, and
// builds padded fixed-size records. Both directions go through shift, which validates the key here
// and picks the starting key letter from the file offset, so a piece of a file can be handled
// alone if its own offset is passed. fixedRecords only pads and does no scrambling.
void checkScrambleKey(std::string_view key) {
    if (key.size() != kScrambleKeyBytes)
        throw std::invalid_argument("scramble key must be 12 letters: " + std::string(key));
    for (char c : key)
        if (c < 'a' || c > 'z')
            throw std::invalid_argument("scramble key must be lower-case ASCII letters: " +
                                        std::string(key));
}

namespace {

// Adds (sign +1) or subtracts (sign -1) the key byte of each byte's file offset.
Bytes shift(const std::uint8_t* data, std::size_t n, std::uint64_t fileOffset,
            std::string_view key, int sign) {
    checkScrambleKey(key);
    Bytes out(n);
    // Offset 30 starts at key letter 6, as if the file had been processed from its beginning.
    std::size_t at = static_cast<std::size_t>(fileOffset % kScrambleKeyBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const int k = static_cast<unsigned char>(key[at]);
        // The cast wraps modulo 256, which makes the two signs exact inverses: 200 plus 'z' (122)
        // stores 66, and 66 minus 122 comes back as 200.
        out[i] = static_cast<std::uint8_t>(data[i] + sign * k);
        if (++at == kScrambleKeyBytes) at = 0;
    }
    return out;
}

}  // namespace

Bytes scrambleBytes(const Bytes& plain, std::uint64_t fileOffset, std::string_view key) {
    return shift(plain.data(), plain.size(), fileOffset, key, +1);
}

Bytes scrambleBytes(std::string_view plain, std::uint64_t fileOffset, std::string_view key) {
    return shift(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), fileOffset,
                 key, +1);
}

Bytes descrambleBytes(const Bytes& stored, std::uint64_t fileOffset, std::string_view key) {
    return shift(stored.data(), stored.size(), fileOffset, key, -1);
}

void writeScrambledFile(const std::string& path, const Bytes& plain, std::string_view key) {
    writeFile(path, scrambleBytes(plain, 0, key));
}

void writeScrambledFile(const std::string& path, std::string_view plain, std::string_view key) {
    writeFile(path, scrambleBytes(plain, 0, key));
}

std::size_t recordChunkBytes(std::size_t recordBytes) { return kRecordsPerChunk * recordBytes; }

Bytes fixedRecords(const std::vector<std::string>& records, std::size_t recordBytes,
                   std::uint8_t fill) {
    if (recordBytes == 0) throw std::invalid_argument("record size 0");
    ByteWriter w;
    for (const auto& r : records) {
        if (r.size() > recordBytes)
            throw std::invalid_argument("record longer than " + std::to_string(recordBytes) +
                                        " bytes: " + r);
        // A record of exactly recordBytes gets no fill, and an empty one becomes all fill.
        w.raw(r).fill(recordBytes - r.size(), fill);
    }
    return w.take();
}

}  // namespace datakit
