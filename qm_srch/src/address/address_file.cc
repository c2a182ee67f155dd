// Reading the address search file: the header check, the region counts and the tables.
#include "address_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text.h"

namespace qmsrch {
namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of `p`
// matters. Each byte is widened before its shift, because a promoted int shifted by 24 could reach
// the sign bit. Bytes 00 00 01 2C give 300.
std::uint32_t U32be(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint16_t U16be(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// City and block entries share this 8-byte form: key in bytes 0 to 2, spare in byte 3, table
// offset in bytes 4 to 7.
AshKeyEntry KeyEntryAt(const std::uint8_t* p) {
    return AshKeyEntry{{p[0], p[1], p[2]}, p[3], U32be(p + 4)};
}

}  // namespace

const std::string& AshHeaderText() {
    static const std::string text = plat::Sjis("Norvakarto Ver1.0 住所検索データ");
    return text;
}

// `header` must hold all 128 bytes. The NUL required straight after the text refuses a header that
// merely begins with it.
bool IsAshHeader(const std::uint8_t* header) {
    const std::string& text = AshHeaderText();
    if (std::memcmp(header, text.data(), text.size()) != 0 || header[text.size()] != 0) return false;
    return U16be(header + kAshVersionOffset) == kAshVersion;
}

// Adds no separator, so `folder` must already end with one.
std::string AshMainPath(std::string_view folder) {
    std::string path(folder);
    path += "VANDELKIT.ASH";
    return path;
}

// Walks the four regions in file order, since a region's start is known only once the counts
// before it are read. The table readers rely on the sizes and positions set here, so they may be
// called only after this returned 0.
std::int16_t AshFile::Open(std::string_view path) {
    file_ = plat::File::Open(path, plat::FileAccess::Read);
    if (!file_) return kSrchMissingFile;
    if (!file_.Seek(0)) return kSrchCloseFailed;
    const auto size = file_.Size();
    if (!size) return kSrchBadFile;
    // Must be set before the first ReadAt, which checks its range against it.
    size_ = *size;
    std::uint8_t count[4];
    // A file shorter than the header fails ReadAt's range check; the status is changed so that it
    // differs from a complete header with the wrong content.
    if (const auto st = ReadAt(0, header_, kAshHeaderSize); st != 0) return st == kSrchBadFile ? kSrchNotFound : st;
    if (!IsAshHeader(header_)) return kSrchBadFile;
    // Each region's count, where the regions above put it; a count the file cannot hold is
    // damage.
    auto countAt = [&](std::uint64_t at, std::uint32_t& n) -> std::int16_t {
        if (at + 4 > size_) return kSrchNotFound;
        if (const auto st = ReadAt(at, count, 4); st != 0) return st;
        n = U32be(count);
        return 0;
    };
    if (const auto st = countAt(kAshHeaderSize, n1_); st != 0) return st;
    // With 2 cities, 3 blocks, 5 banchi and 7 go entries: r2_ = 128 + 4 + 16 = 148, r3_ = 148 + 4
    // + (8 + 24) = 184, r4_ = 184 + 4 + (12 + 30) = 230. Each length needs the region's own count,
    // so that count is read before the next start is computed.
    r2_ = kAshHeaderSize + 4 + 8ull * n1_;
    if (const auto st = countAt(r2_, m_); st != 0) return st;
    r3_ = r2_ + 4 + blockRegionLength();
    if (const auto st = countAt(r3_, k_); st != 0) return st;
    r4_ = r3_ + 4 + banchiRegionLength();
    if (const auto st = countAt(r4_, g_); st != 0) return st;
    // In the same example the go region takes 20 + 84 bytes, so the file needs at least 338. Extra
    // bytes behind it are accepted.
    if (r4_ + 4 + goRegionLength() > size_) return kSrchNotFound;
    return 0;
}

std::int16_t AshFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
    // Compares `n` with what remains instead of adding it to `offset`, so a huge value cannot wrap
    // round; the first test keeps the subtraction from going below zero.
    if (offset > size_ || n > size_ - offset) return kSrchBadFile;
    if (!file_.Seek(static_cast<std::int64_t>(offset))) return kSrchBadFile;
    // An empty table asks for 0 bytes, possibly with a null buffer, and succeeds without a read.
    if (n && !file_.ReadExact(buffer, n)) return kSrchNotFound;
    return 0;
}

std::int16_t AshFile::ReadTable(std::uint64_t region, std::uint64_t regionLength,
                                std::uint32_t offset, std::size_t entrySize, std::uint32_t& count,
                                std::vector<std::uint8_t>& bytes) {
    count = 0;
    bytes.clear();
    if (offset > regionLength || 4 > regionLength - offset) return kSrchBadFile;
    std::uint8_t head[4] = {};
    const std::uint64_t at = region + 4 + offset;
    if (const auto st = ReadAt(at, head, 4); st != 0) return st;
    count = U32be(head);
    const std::uint64_t need = static_cast<std::uint64_t>(count) * entrySize;
    // Checked before the allocation, so a damaged count cannot ask for more memory than the region
    // is long. In a region of 32 bytes, a table at offset 12 has 32 - 12 - 4 = 16 bytes for
    // entries, at most two of 8 bytes.
    if (need > regionLength - offset - 4) return kSrchBadFile;
    try {
        bytes.resize(static_cast<std::size_t>(need));
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
    return ReadAt(at + 4, bytes.data(), bytes.size());
}

// The directory's count stands at the region's start and is already in n1_, so this bypasses
// ReadTable; Open has established that the entries fit in the file.
std::int16_t AshFile::ReadCities(std::vector<AshKeyEntry>& out) {
    out.clear();
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(8ull * n1_));
        out.reserve(n1_);
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
    if (const auto st = ReadAt(kAshHeaderSize + 4, bytes.data(), bytes.size()); st != 0) return st;
    for (std::size_t i = 0; i < n1_; ++i) out.push_back(KeyEntryAt(&bytes[8 * i]));
    return 0;
}

// `out` is filled only after the whole table has been read, so it stays empty on every failure.
template <class Entry, class Parse>
std::int16_t AshFile::ReadEntries(std::uint64_t region, std::uint64_t regionLength, std::uint32_t offset,
                                  std::size_t entrySize, Parse parse, std::vector<Entry>& out) {
    out.clear();
    std::uint32_t n = 0;
    std::vector<std::uint8_t> bytes;
    if (const auto st = ReadTable(region, regionLength, offset, entrySize, n, bytes); st != 0) return st;
    try {
        out.reserve(n);
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
    for (std::size_t i = 0; i < n; ++i) out.push_back(parse(&bytes[entrySize * i]));
    return 0;
}

std::int16_t AshFile::ReadBlockTable(std::uint32_t offset, std::vector<AshKeyEntry>& out) {
    return ReadEntries(r2_, blockRegionLength(), offset, kAshBlockEntrySize, KeyEntryAt, out);
}

std::int16_t AshFile::ReadBanchiTable(std::uint32_t offset, std::vector<AshBanchiEntry>& out) {
    return ReadEntries(r3_, banchiRegionLength(), offset, kAshBanchiEntrySize,
                       [](const std::uint8_t* p) { return AshBanchiEntry{U16be(p), U32be(p + 2)}; }, out);
}

std::int16_t AshFile::ReadGoTable(std::uint32_t offset, std::vector<AshGoEntry>& out) {
    out.clear();
    std::vector<std::uint8_t> bytes;
    if (const auto st = ReadGoTableBytes(offset, bytes); st != 0) return st;
    // The raw bytes are the 4-byte head plus whole entries, so the count follows from the size: 40
    // bytes give (40 - 4) / 12 = 3.
    const std::size_t n = (bytes.size() - 4) / kAshGoEntrySize;
    try {
        out.reserve(n);
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &bytes[4 + kAshGoEntrySize * i];
        AshGoEntry e{};
        e.go = U16be(p);
        e.point.primary = U16be(p + 2);
        e.point.secondary = p[4];
        e.point.third = p[5];
        e.point.xOffset = U16be(p + 6);
        e.point.yOffset = U16be(p + 8);
        e.length = p[10];
        e.last = p[11];
        out.push_back(e);
    }
    return 0;
}

std::int16_t AshFile::ReadGoTableBytes(std::uint32_t offset, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::uint64_t length = goRegionLength();
    if (offset > length || 4 > length - offset) return kSrchBadFile;
    std::uint8_t head[4];
    if (const auto st = ReadAt(r4_ + 4 + offset, head, 4); st != 0) return st;
    // u16 count, u16 byte length (not needed: entries are 12 bytes)
    const std::uint64_t need = static_cast<std::uint64_t>(U16be(head)) * kAshGoEntrySize;
    if (need > length - offset - 4) return kSrchBadFile;
    try {
        out.resize(4 + static_cast<std::size_t>(need));
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
    // Reads from the head again, so that `out` is the table exactly as stored and can be copied as
    // one piece.
    return ReadAt(r4_ + 4 + offset, out.data(), out.size());
}

// Both levels are searched linearly and the first matching key wins. `banchiTable` is written only
// on success and is an offset for ReadBanchiTable.
std::int16_t AshFindBlock(AshFile& file, const AddressCode& code, std::uint32_t& banchiTable) {
    const AddressKey cityKey = CityKeyOf(code);
    const AddressKey blockKey = BlockKeyOf(code);
    std::vector<AshKeyEntry> entries;
    if (const auto st = file.ReadCities(entries); st != 0) return st;
    const auto city = std::find_if(entries.begin(), entries.end(),
                                   [&](const AshKeyEntry& e) { return e.key == cityKey; });
    if (city == entries.end()) return kSrchNotFound;
    // Copied out first, because the next read refills `entries` and invalidates `city`.
    const std::uint32_t blockTable = city->offset;
    if (const auto st = file.ReadBlockTable(blockTable, entries); st != 0) return st;
    const auto block = std::find_if(entries.begin(), entries.end(),
                                    [&](const AshKeyEntry& e) { return e.key == blockKey; });
    if (block == entries.end()) return kSrchNotFound;
    banchiTable = block->offset;
    return 0;
}

}  // namespace qmsrch
