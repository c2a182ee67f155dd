// The master file: the place name of an address code's first five digits and the record of the
// code, read through the descrambler and turned into a LookupRecord.
#include <cstring>
#include <vector>

#include "lookup_files.h"
#include "platform/text.h"

namespace lookup {

namespace {

constexpr std::size_t kNameBytes = 40;
constexpr std::size_t kTownBytes = 53;
constexpr std::size_t kHeadBytes = 13;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Reads one unit of the master file and descrambles it; false on a short read.
bool ReadUnit(plat::File& master, std::uint64_t offset, std::uint8_t* data, std::size_t n) {
    if (!ReadAt(master, offset, data, n)) return false;
    DescrambleMasterBlock(data, n);
    return true;
}

// Reads one block (fewer bytes at the end of the file), descrambled; its length, 0 when
// nothing could be read. The rest of `data` is zero.
std::size_t ReadBlock(plat::File& master, std::uint64_t offset, std::vector<std::uint8_t>& data) {
    std::fill(data.begin(), data.end(), 0);
    const std::size_t got = ReadUpTo(master, offset, data.data(), data.size());
    DescrambleMasterBlock(data.data(), got);
    return got;
}

// The number of key entries of `bytes` bytes at `offset` whose value is at most `key`; an
// entry of value 0 (or one that is not a number) ends the table.
template <class Value>
std::uint32_t CountKeys(plat::File& master, std::uint64_t offset, std::size_t bytes,
                        std::uint32_t key, Value value) {
    std::uint32_t count = 0;
    std::uint8_t entry[8];
    while (ReadUnit(master, offset + std::uint64_t{count} * bytes, entry, bytes)) {
        const std::optional<std::uint32_t> v = value(entry);
        if (!v || *v == 0 || *v > key) break;
        ++count;
        if (*v == key) break;
    }
    return count;
}

std::optional<std::uint32_t> FiveDigits(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        if (!IsDigit(p[i])) return std::nullopt;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The length of the CP932 character at data[pos] within `end` bytes.
std::size_t CharLength(const std::uint8_t* data, std::size_t pos, std::size_t end) {
    return plat::IsCp932LeadByte(data[pos]) && pos + 1 < end ? 2 : 1;
}

// The name of the five digits in a name block (the last record's name when the block ends
// before a record of them).
std::string FindName(const std::uint8_t* data, std::size_t n, std::uint32_t five) {
    std::string last;
    std::size_t pos = 0;
    while (pos + 5 <= n) {
        const auto digits = FiveDigits(data + pos);
        if (!digits) break;
        pos += 5;
        std::string name;
        while (pos < n && data[pos] != 0 && !IsDigit(data[pos])) {
            const std::size_t len = CharLength(data, pos, n);
            name.append(reinterpret_cast<const char*>(data + pos), len);
            pos += len;
        }
        if (*digits == five) return name;
        last = std::move(name);
        if (pos >= n || data[pos] == 0) break;
    }
    return last;
}

// Writes `digits` BCD digits of p (high nibble first) as text.
void BcdText(char* out, const std::uint8_t* p, int digits) {
    for (int i = 0; i < digits; ++i) {
        const int nibble = (i % 2 == 0) ? p[i / 2] >> 4 : p[i / 2] & 0x0F;
        out[i] = nibble <= 9 ? static_cast<char>('0' + nibble) : '0';
    }
}

void CopyText(char* field, std::size_t fieldSize, std::size_t maxBytes, const std::string& text) {
    plat::Cp932Copy(field, std::min(fieldSize, maxBytes + 1), text);
}

// Walks the records of a record block; fills `record` from the first of `code`: true then.
bool FillFromBlock(const std::uint8_t* data, std::size_t n, std::uint32_t code,
                   LookupRecord* record) {
    static const std::string kChome = plat::Sjis("丁目");
    std::size_t pos = 0;
    while (pos + kHeadBytes <= n && data[pos] != 0) {
        const std::uint8_t* head = data + pos;
        pos += kHeadBytes;
        std::string town;
        bool closed = false;
        while (pos < n && data[pos] != 0) {
            const std::uint8_t c = data[pos];
            if (c == ',' || c == '-') {
                if (c == '-') town += kChome;
                closed = true;
                ++pos;
                break;
            }
            if (IsDigit(c)) {
                // The full-width digit: 0x824F is "０".
                town += static_cast<char>(0x82);
                town += static_cast<char>(0x4F + (c - '0'));
                ++pos;
                continue;
            }
            const std::size_t len = CharLength(data, pos, n);
            town.append(reinterpret_cast<const char*>(data + pos), len);
            pos += len;
        }
        const auto headCode = BcdValue(head, 8);
        if (headCode && *headCode == code) {
            BcdText(record->code, head + 4, 8);
            BcdText(record->digits1, head + 8, 4);
            std::memcpy(record->digits1 + 4, "00", 2);
            BcdText(record->digits2, head + 10, 4);
            std::memcpy(record->digits2 + 4, "00", 2);
            CopyText(record->town, sizeof record->town, kTownBytes, town);
            record->mark[0] = static_cast<char>(head[12]);
            return true;
        }
        if (!closed) break;  // the text ran to the end of the block's data
    }
    return false;
}

}  // namespace

int BuildRecord(plat::File& master, std::string_view code, LookupRecord* record) {
    std::memset(record, 0, sizeof *record);
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i) {
        std::uint8_t word[4];
        if (!ReadUnit(master, 4u * i, word, sizeof word)) return kLookupMasterRead;
        w[i] = BigEndian32(word);
    }
    std::uint32_t value = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return kLookupOk;  // no address code: nothing to find
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    const std::uint32_t five = value / 1000;
    std::vector<std::uint8_t> block(kMasterBlockBytes);

    // The place name.
    std::string name;
    const std::uint32_t nameBlocks = CountKeys(master, w[0], 5, five, FiveDigits);
    if (nameBlocks > 0) {
        const std::size_t got =
            ReadBlock(master, w[1] + std::uint64_t{nameBlocks - 1} * kMasterBlockBytes, block);
        if (got == 0) return kLookupMasterRead;
        name = FindName(block.data(), got, five);
    }

    // The record of the code.
    const std::uint32_t recordBlocks =
        CountKeys(master, w[2], 4, value, [](const std::uint8_t* p) { return BcdValue(p, 8); });
    if (recordBlocks == 0) return kLookupOk;
    const std::size_t got =
        ReadBlock(master, w[3] + std::uint64_t{recordBlocks - 1} * kMasterBlockBytes, block);
    if (got == 0) return kLookupMasterRead;
    if (FillFromBlock(block.data(), got, value, record))
        CopyText(record->name, sizeof record->name, kNameBytes, name);
    return kLookupOk;
}

}  // namespace lookup
