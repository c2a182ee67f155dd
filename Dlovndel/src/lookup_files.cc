// The data files of the caller's folder, their fixed-width fields, the master file's
// descrambler, and the nibble stream of the telephone index.
#include "lookup_files.h"

#include <cstring>

#include "platform/path.h"

namespace lookup {

namespace {

// The master file's keystream: a linear congruential recurrence over 32 bits, restarted from
// the seed for every unit read; a zero state is first replaced by kScrambleZeroState, and every
// new state is folded with its high half.
constexpr std::uint32_t kScrambleSeed = 0x4F564E44u;
constexpr std::uint32_t kScrambleZeroState = 0x2545F491u;
constexpr std::uint32_t kScrambleMultiplier = 1103515245u;
constexpr std::uint32_t kScrambleIncrement = 12345u;
constexpr int kScrambleShift = 16;

std::uint32_t NextState(std::uint32_t state) {
    if (state == 0) state = kScrambleZeroState;
    state = state * kScrambleMultiplier + kScrambleIncrement;
    return state ^ (state >> kScrambleShift);
}

}  // namespace

std::string DataPath(const char* folder, const char* name) {
    std::string path = folder != nullptr ? std::string(folder) : std::string();
    if (!path.empty() && !plat::EndsWithSeparator(path)) path += '\\';
    return path + name;
}

bool FileExists(const std::string& path) {
    const plat::DWORD a = plat::GetFileAttributes(path);
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadAt(plat::File& file, std::uint64_t offset, void* buffer, std::size_t n) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return file.Seek(static_cast<std::int64_t>(offset)) && file.ReadExact(buffer, n);
}

std::size_t ReadUpTo(plat::File& file, std::uint64_t offset, void* buffer, std::size_t n) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    std::size_t got = 0;
    if (!file.Seek(static_cast<std::int64_t>(offset)) || !file.Read(buffer, n, got)) return 0;
    return got;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

std::uint16_t BigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::optional<std::uint32_t> BcdValue(const std::uint8_t* p, int digits) {
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int nibble = (i % 2 == 0) ? p[i / 2] >> 4 : p[i / 2] & 0x0F;
        if (nibble > 9) return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(nibble);
    }
    return v;
}

void DescrambleMasterBlock(std::uint8_t* data, std::size_t n) {
    std::uint32_t state = kScrambleSeed;
    for (std::size_t i = 0; i < n; i += 4) {
        state = NextState(state);
        for (std::size_t k = 0; k < 4 && i + k < n; ++k)
            data[i + k] ^= static_cast<std::uint8_t>(state >> (8 * k));
    }
}

std::string KeyDigits(const char* text, std::size_t max) {
    std::string digits;
    if (text == nullptr) return digits;
    for (std::size_t i = 0; i < max && text[i] != '\0'; ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits += text[i];
    }
    return digits;
}

namespace {

// Reads the symbols of a nibble stream: a data symbol is 4 bits of value 0..11, the escape is
// the 2 bits 11.
class SymbolReader {
public:
    SymbolReader(const std::uint8_t* data, std::size_t n) : data_(data), bits_(n * 8) {}

    static constexpr int kEscape = -1;
    static constexpr int kEnd = -2;

    int Next() {
        if (pos_ + 2 > bits_) return kEnd;
        const int top = Bits(pos_, 2);
        if (top == 3) {
            pos_ += 2;
            return kEscape;
        }
        if (pos_ + 4 > bits_) return kEnd;
        const int v = Bits(pos_, 4);
        pos_ += 4;
        return v;
    }

private:
    // `count` bits (at most 4) from bit `at`, most significant first.
    int Bits(std::size_t at, int count) const {
        int v = 0;
        for (int i = 0; i < count; ++i, ++at) v = (v << 1) | ((data_[at / 8] >> (7 - at % 8)) & 1);
        return v;
    }

    const std::uint8_t* data_;
    std::size_t bits_;
    std::size_t pos_ = 0;
};

// Adds the decimal digit text `diff` (empty: 1) to a 9-digit number; false when the sum has
// more than 9 digits.
bool AddDecimal(std::string& number, const std::string& diff) {
    std::uint64_t a = std::stoull(number);
    std::uint64_t d = diff.empty() ? 1 : std::stoull(diff);
    const std::uint64_t sum = a + d;
    if (sum > 999999999u) return false;
    char text[16];
    std::snprintf(text, sizeof text, "%09llu", static_cast<unsigned long long>(sum));
    number = text;
    return true;
}

}  // namespace

void DecodeTelBlock(const std::uint8_t* block, std::size_t n,
                    const std::function<bool(const TelEntry&)>& visit) {
    SymbolReader reader(block, n);
    TelEntry previous;
    bool first = true;
    while (true) {
        std::string part[2];
        bool ended[2] = {false, false};  // a symbol 10 or 11 ended the part's digit text
        int side = 0;
        int symbols = 0;
        bool blockEnd = false;
        while (side < 2) {
            const int s = reader.Next();
            if (s == SymbolReader::kEnd) {
                blockEnd = true;
                break;
            }
            if (s == SymbolReader::kEscape) {
                ++side;
                continue;
            }
            if (!first && side == 0 && symbols == 0 && part[0].empty() && s == 0)
                return;                                // end of the data
            if (++symbols > kTelEntrySymbols) return;  // no entry is this long: damaged data
            if (s >= 10)
                ended[side] = true;
            else if (!ended[side])
                part[side] += static_cast<char>('0' + s);
        }
        // Nothing of an entry was read before the block ended.
        if (blockEnd && side == 0 && symbols == 0) return;
        TelEntry entry;
        if (first) {
            if (part[0].size() != 9 || part[1].empty() || part[1].size() > 8) return;
            entry.number = part[0];
            entry.code = part[1];
        } else {
            if (part[0].size() > 9) return;
            entry.number = previous.number;
            if (!AddDecimal(entry.number, part[0])) return;
            entry.code = previous.code;
            const std::size_t k = std::min(part[1].size(), entry.code.size());
            entry.code.replace(entry.code.size() - k, k, part[1].substr(part[1].size() - k));
        }
        if (!visit(entry)) return;
        if (blockEnd) return;
        previous = entry;
        first = false;
    }
}

}  // namespace lookup
