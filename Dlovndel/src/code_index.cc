// Ovprfx and Ovpos: the address codes of a telephone prefix or a postal code, from the key
// table and the data blocks of their index file, each turned into a LookupRecord.
#include <cstring>
#include <vector>

#include "lookup_files.h"

namespace lookup {

namespace {

struct IndexKind {
    const char* file;
    std::size_t keyChars;    // characters of the caller's text searched for digits
    int keyBytes;            // bytes of a key in the file
    std::uint8_t endByte;    // first byte of the record that ends a block
    std::size_t blockLimit;  // a block is left after this many bytes of records
    int openStatus;
    int readStatus;
};

constexpr IndexKind kPrefix{kPrefixFile, 7, 3, 0xFF, 4088, kLookupPrefixOpen, kLookupPrefixRead};
constexpr IndexKind kPostal{kPostalFile, 8, 4, 0x1F, 4087, kLookupPostalOpen, kLookupPostalRead};

// True when the key entry ends the key table.
bool EndsTable(const IndexKind& k, const std::uint8_t* key) {
    return k.keyBytes == 3 ? key[0] == 0xFF : (key[0] >> 4) == 1;
}

// The key's value, or nullopt for a key that is not all decimal digits.
std::optional<std::uint32_t> KeyOf(const IndexKind& k, const std::uint8_t* key) {
    return BcdValue(key, 2 * k.keyBytes);
}

// The number of key table entries at most `key`.
std::uint32_t CountKeys(plat::File& file, const IndexKind& k, std::uint64_t offset,
                        std::uint32_t key) {
    std::uint32_t count = 0;
    std::uint8_t entry[4];
    while (ReadAt(file, offset + std::uint64_t{count} * k.keyBytes, entry,
                  static_cast<std::size_t>(k.keyBytes))) {
        if (EndsTable(k, entry)) break;
        const auto v = KeyOf(k, entry);
        if (!v || *v > key) break;
        ++count;
        if (*v == key) break;
    }
    return count;
}

}  // namespace

int CodeLookup(CodeIndex kind, const char* text, int* count, LookupRecord* records,
               const char* folder) {
    const IndexKind& k = kind == CodeIndex::Prefix ? kPrefix : kPostal;
    if (count == nullptr) return kLookupNotFound;
    const std::string digits = KeyDigits(text, k.keyChars);
    const bool sizeOk =
        kind == CodeIndex::Prefix ? (digits.size() == 5 || digits.size() == 6) : digits.size() == 7;
    if (!sizeOk) return kLookupNotFound;
    const std::uint32_t key = static_cast<std::uint32_t>(std::stoul(digits));
    if (key == 0) return kLookupNotFound;

    const std::string indexPath = DataPath(folder, k.file);
    const std::string masterPath = DataPath(folder, kMasterFile);
    if (!FileExists(indexPath) || !FileExists(masterPath)) return kLookupMissingFile;
    plat::File index = plat::File::Open(indexPath, plat::FileAccess::Read);
    if (!index) return k.openStatus;
    plat::File master = plat::File::Open(masterPath, plat::FileAccess::Read);
    if (!master) return kLookupMasterOpen;
    std::uint8_t header[8];
    if (!ReadAt(index, 0, header, sizeof header)) return k.readStatus;
    const std::uint64_t w0 = BigEndian32(header), w1 = BigEndian32(header + 4);

    const std::uint32_t c = CountKeys(index, k, w0, key);
    if (c == 0) return kLookupNotFound;
    std::vector<std::uint8_t> block(kCodeBlockBytes, 0);
    const std::size_t got =
        ReadUpTo(index, w1 + std::uint64_t{c - 1} * kCodeBlockBytes, block.data(), block.size());
    if (got == 0) return k.readStatus;

    // The record of the key: its address codes.
    std::vector<std::string> codes;
    bool found = false;
    const std::size_t kb = static_cast<std::size_t>(k.keyBytes);
    for (std::size_t pos = 0;
         pos < k.blockLimit && pos + kb + 2 <= got && block[pos] != k.endByte;) {
        const std::size_t n = BigEndian16(&block[pos + kb]);
        const std::size_t end = pos + kb + 2 + 4 * n;
        if (end > got) break;  // a record that runs past the block: the block's data ends
        const auto v = KeyOf(k, &block[pos]);
        if (v && *v == key) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* p = &block[pos + kb + 2 + 4 * i];
                const auto code = BcdValue(p, 8);
                char textCode[12];
                std::snprintf(textCode, sizeof textCode, "%08u", code ? *code : 0u);
                codes.emplace_back(code ? textCode : "");
            }
            found = true;
            break;
        }
        pos = end;
    }
    if (!found || codes.empty()) return kLookupNotFound;

    const int capacity = *count;
    if (capacity > 0) {
        if (records == nullptr) return kLookupNotFound;
        const std::size_t written =
            std::min<std::size_t>(static_cast<std::size_t>(capacity), codes.size());
        std::memset(records, 0, written * sizeof(LookupRecord));
        for (std::size_t i = 0; i < written; ++i) {
            // A code of the index that is no address code finds no record.
            const int status =
                codes[i].empty() ? kLookupOk : BuildRecord(master, codes[i], &records[i]);
            if (status != kLookupOk) {
                std::memset(records, 0, written * sizeof(LookupRecord));
                return status;
            }
        }
    }
    *count = static_cast<int>(std::min<std::size_t>(codes.size(), INT32_MAX));
    return kLookupOk;
}

}  // namespace lookup
