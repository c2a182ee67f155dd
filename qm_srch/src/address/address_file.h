// The address search file: its header, its four regions (cities, blocks, banchi, go) and the
// reading of their tables. Every count and offset is checked against the file before it is
// used; a table that does not lie inside its region makes the file damaged.
//
// Layout (big-endian): a 128-byte header; u32 N1 and N1 city entries of 8 bytes at 128; the
// block region at R2 = 132 + 8 N1 (u32 M, then one table per city: u32 n and n entries of 8
// bytes); the banchi region at R3 (u32 K, one table per block entry: u32 n and n entries of 6
// bytes); the go region at R4 (u32 G, one table per banchi entry: u16 n, u16 byte length and n
// entries of 12 bytes). Entry offsets count from the first byte after the region's count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "qm_srch/address.h"
#include "search_coords.h"

namespace qmsrch {

inline constexpr std::size_t kAshHeaderSize = 128;
inline constexpr std::size_t kAshVersionOffset = 64;
inline constexpr std::uint16_t kAshVersion = 3000;
inline constexpr std::size_t kAshCityEntrySize = 8;
inline constexpr std::size_t kAshBlockEntrySize = 8;
inline constexpr std::size_t kAshBanchiEntrySize = 6;
inline constexpr std::size_t kAshGoEntrySize = 12;

// The header text of an address search file (CP932).
const std::string& AshHeaderText();
// True when the 128 bytes carry the header text and version 3000.
bool IsAshHeader(const std::uint8_t* header);

// "<folder>VANDELKIT.ASH".
std::string AshMainPath(std::string_view folder);

// A city or block directory entry.
struct AshKeyEntry {
    AddressKey key;
    std::uint8_t spare;   // not interpreted; kept by the writers
    std::uint32_t offset; // of the table below, inside its region
};

struct AshBanchiEntry {
    std::uint16_t banchi;
    std::uint32_t offset;  // of its go table, inside the go region
};

struct AshGoEntry {
    std::uint16_t go;
    AddrMeshPoint point;
    std::uint8_t length;  // 0 or 1
    std::uint8_t last;    // not interpreted
};

// An open address search file whose header and region counts have been checked.
class AshFile {
public:
    // 0; -14 the file cannot be opened; -12 it cannot be rewound; -13 not an address search
    // file (or a region does not fit in it); -1 it ends before its counts.
    std::int16_t Open(std::string_view path);

    std::uint32_t cityCount() const { return n1_; }
    std::uint32_t blockCount() const { return m_; }
    std::uint32_t banchiCount() const { return k_; }
    std::uint32_t goCount() const { return g_; }
    // Offsets of the regions' counts, and the byte lengths of the regions after their counts.
    std::uint64_t blockRegion() const { return r2_; }
    std::uint64_t banchiRegion() const { return r3_; }
    std::uint64_t goRegion() const { return r4_; }
    std::uint64_t blockRegionLength() const { return 4ull * n1_ + 8ull * m_; }
    std::uint64_t banchiRegionLength() const { return 4ull * m_ + 6ull * k_; }
    std::uint64_t goRegionLength() const { return 4ull * k_ + 12ull * g_; }
    const std::uint8_t* header() const { return header_; }
    plat::File& file() { return file_; }

    // Reads n bytes at an absolute offset: 0, -13 when they do not lie in the file, -1 when
    // the read falls short.
    std::int16_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n);

    // The city directory.
    std::int16_t ReadCities(std::vector<AshKeyEntry>& out);
    // A city's block table, a block's banchi table, a banchi's go table, by their offsets.
    std::int16_t ReadBlockTable(std::uint32_t offset, std::vector<AshKeyEntry>& out);
    std::int16_t ReadBanchiTable(std::uint32_t offset, std::vector<AshBanchiEntry>& out);
    std::int16_t ReadGoTable(std::uint32_t offset, std::vector<AshGoEntry>& out);
    // A go table's raw bytes: its 4-byte head and 12 bytes per entry.
    std::int16_t ReadGoTableBytes(std::uint32_t offset, std::vector<std::uint8_t>& out);

private:
    // The entries of a table that starts `offset` bytes into a region (a u32 count, then
    // entries of `entrySize`), as raw bytes.
    std::int16_t ReadTable(std::uint64_t region, std::uint64_t regionLength, std::uint32_t offset,
                           std::size_t entrySize, std::uint32_t& count,
                           std::vector<std::uint8_t>& bytes);
    // The entries of such a table, each parsed from its bytes.
    template <class Entry, class Parse>
    std::int16_t ReadEntries(std::uint64_t region, std::uint64_t regionLength, std::uint32_t offset,
                             std::size_t entrySize, Parse parse, std::vector<Entry>& out);

    plat::File file_;
    std::uint64_t size_ = 0;
    std::uint8_t header_[kAshHeaderSize] = {};
    std::uint32_t n1_ = 0, m_ = 0, k_ = 0, g_ = 0;
    std::uint64_t r2_ = 0, r3_ = 0, r4_ = 0;
};

// The city and block descent: the offset of the banchi table of the block of `code`. -1 when
// the city or the block is not in the file.
std::int16_t AshFindBlock(AshFile& file, const AddressCode& code, std::uint32_t& banchiTable);

}  // namespace qmsrch
