// Ovtel: the address record of a telephone number, through the two key levels of the
// telephone index and the entries of its data blocks.
#include <cstring>
#include <vector>

#include "lookup_files.h"

namespace lookup {

namespace {

// A key of the index: 0 stands above every number.
std::uint64_t KeyValue(std::uint32_t key) { return key == 0 ? 1000000000u : key; }

// Counts the big-endian keys at `offset` that are at most `n`, reading at most `limit` keys and
// stopping at the first greater one or at the end of the file.
std::uint32_t CountKeys(plat::File& file, std::uint64_t offset, std::uint64_t n,
                        std::uint64_t limit) {
    std::uint32_t count = 0;
    std::uint8_t buffer[4 * 256];
    while (count < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(256, limit - count)) * 4;
        const std::size_t got = ReadUpTo(file, offset + std::uint64_t{count} * 4, buffer, want) / 4;
        if (got == 0) return count;
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint64_t key = KeyValue(BigEndian32(buffer + 4 * i));
            if (key > n) return count;
            ++count;
            if (key == n) return count;
        }
    }
    return count;
}

struct Match {
    std::string code;
    bool exact = false;
};

// The search over the data blocks from `block` on.
class TelSearch {
public:
    TelSearch(std::string significant, bool belowFirstKeys)
        : key_(std::move(significant)), n_(std::stoull(key_)), belowFirst_(belowFirstKeys) {}

    // Decodes one block: true when it decided (found_ says whether with a result).
    bool Block(const std::uint8_t* data, std::size_t size) {
        bool firstOfBlock = true;
        DecodeTelBlock(data, size, [&](const TelEntry& e) {
            const bool firstOfCall = firstOfBlock && belowFirst_;
            firstOfBlock = false;
            const std::uint64_t value = std::stoull(e.number);
            if (value == n_) return Decide(e.code, true);
            if (firstOfCall) {
                if (SameArea(e.number)) return Decide(e.code, false);
                return Decide("", false);
            }
            if (value < n_) {
                previous_ = e;
                havePrevious_ = true;
                return true;
            }
            if (SameArea(e.number)) return Decide(e.code, false);
            if (havePrevious_ && SameArea(previous_.number)) return Decide(previous_.code, false);
            return Decide("", false);
        });
        belowFirst_ = false;
        return decided_;
    }

    // The end of the data without a decision.
    void End() {
        if (havePrevious_ && SameArea(previous_.number))
            Decide(previous_.code, false);
        else
            Decide("", false);
    }

    const Match& result() const { return match_; }

private:
    bool SameArea(const std::string& number) const { return number.compare(0, 5, key_, 0, 5) == 0; }

    bool Decide(const std::string& code, bool exact) {
        decided_ = true;
        match_.code = code;
        match_.exact = exact;
        return false;
    }

    std::string key_;
    std::uint64_t n_;
    bool belowFirst_;
    bool decided_ = false;
    bool havePrevious_ = false;
    TelEntry previous_;
    Match match_;
};

}  // namespace

int TelephoneLookup(const char* number, LookupRecord* record, const char* folder) {
    if (record == nullptr) return kLookupNotFound;
    std::memset(record, 0, sizeof *record);
    std::string digits = KeyDigits(number, 16);
    if (digits.empty() || digits[0] != '0' || (digits.size() != 9 && digits.size() != 10))
        return kLookupNotFound;
    if (digits.size() == 10 && digits[1] == '6' && digits[2] == '6') digits.erase(2, 1);
    const std::string significant = digits.size() == 10 ? digits.substr(1) : digits;
    const std::uint64_t n = std::stoull(significant);

    const std::string indexPath = DataPath(folder, kTelFile);
    const std::string masterPath = DataPath(folder, kMasterFile);
    if (!FileExists(indexPath) || !FileExists(masterPath)) return kLookupMissingFile;
    plat::File index = plat::File::Open(indexPath, plat::FileAccess::Read);
    if (!index) return kLookupTelOpen;
    plat::File master = plat::File::Open(masterPath, plat::FileAccess::Read);
    if (!master) return kLookupMasterOpen;
    std::uint8_t header[12];
    if (!ReadAt(index, 0, header, sizeof header)) return kLookupTelRead;
    const std::uint64_t w0 = BigEndian32(header), w1 = BigEndian32(header + 4),
                        w2 = BigEndian32(header + 8);

    // The two key levels; the level-1 table has one key per level-2 block.
    const std::uint32_t c1 = CountKeys(index, w0, n, UINT32_MAX);
    const std::uint64_t level2 = w1 + std::uint64_t{c1 == 0 ? 0 : c1 - 1} * kTelBlockBytes;
    const std::uint32_t c2 = CountKeys(index, level2, n, kTelKeysPerBlock);
    std::uint64_t block =
        (c1 == 0 || c2 == 0) ? 0 : std::uint64_t{c1 - 1} * kTelKeysPerBlock + (c2 - 1);

    TelSearch search(significant, c1 == 0 && c2 == 0);
    std::vector<std::uint8_t> data(kTelBlockBytes);
    bool firstBlock = true;
    while (true) {
        std::fill(data.begin(), data.end(), 0);
        const std::size_t got =
            ReadUpTo(index, w2 + block * kTelBlockBytes, data.data(), data.size());
        if (got == 0) {
            if (firstBlock) return kLookupTelRead;
            search.End();
            break;
        }
        if (search.Block(data.data(), got)) break;
        firstBlock = false;
        ++block;
    }
    const Match& m = search.result();
    if (m.code.size() != 8) return kLookupNotFound;
    const int status = BuildRecord(master, m.code, record);
    if (status != kLookupOk) {
        std::memset(record, 0, sizeof *record);
        return status;
    }
    return m.exact ? kLookupOk : kLookupApproximate;
}

}  // namespace lookup
