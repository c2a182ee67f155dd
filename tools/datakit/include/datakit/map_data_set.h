// Writer of whole map data sets: the volume list MAPDATA.INF, the volume files with their
// directory sector and index blocks, and the block files of an installed data directory.
//
// MAPDATA.INF is text with CR LF line ends; each listed volume takes four lines, the fourth being
// the volume file's name relative to the data path.
//
// A volume file is a CD image of 2,048-byte sectors whose first byte is CD sector 150: logical
// byte position L lies at file offset L - 307,200. The directory sector lies at logical 0x53000
// (file offset 32,768): u16 count A at byte 930, u16 count B at 932, A entries of 8 bytes from
// 940, then B class entries of 10 bytes (u16 not read, u16 data class = kind >> 16, u16 not read,
// minutes, seconds and frames of the class's root index block, its length in sectors). A CD
// sector number is (minutes x 60 + seconds) x 75 + frames; its logical position is sector x 2,048.
//
// An index block is a 16-byte header, a u16 count of kind entries, kind entries of 10 bytes
// (u16 kind high half, u16 kind low half, u16 record table type, u16 record count n, u16 table
// position in 16-bit words from the block start) and the record tables. A record gives a block's
// logical position and length in 512-byte units, packed (u32: position << 8 | length) or wide
// (u24 position, a byte not read, u16 length). The six record table types:
//   0x1101 u16 base, n packed records, record i for (code >> 16) = base + i
//   0x1102 u16 base, n wide records,   record i for (code >> 16) = base + i
//   0x101  n x (u16 key = code >> 16, packed record)
//   0x102  n x (u16 key = code >> 16, wide record)
//   0x201  n x (u16 code high half, u16 code low half, packed record)
//   0x202  n x (u16 code high half, u16 code low half, wide record)
// The root index block of a class (kind class << 16, code 0) is found through the class entry
// and is read whole sectors at a time; every other block is listed in exactly one index block:
// map kinds by bits 4..7 of the kind (0: the root; 1: (0x10002, code & 0xFF80FF80); 2: (0x10014,
// code & 0xFFF0FFF0)), the route engine's kinds by its own table (indexBlockOf).
//
// The data directory form holds one file per block: a 24-byte header (six u32 words) and the
// block's data, normally as an LzwBlock, at "<kind>/<group>/<code>.STD" for map kinds
// ("<kind>/<group>/<code><sub, 2 digits>.STD" for quarter kinds) and
// "<class kind>/<kind>/<code>.STD" for route classes 3 and 4, each number as eight upper-case
// hexadecimal digits.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::uint64_t kVolumeBase = 307200;        // logical position of file offset 0
inline constexpr std::uint64_t kDirectorySectorPos = 0x53000;
inline constexpr std::size_t kSectorBytes = 2048;
inline constexpr std::size_t kRecordUnit = 512;
inline constexpr std::size_t kStdHeaderBytes = 24;

struct BlockKey {
    std::uint32_t kind = 0;
    std::uint32_t code = 0;
    friend auto operator<=>(const BlockKey&, const BlockKey&) = default;
};

enum class RecordTableType : std::uint16_t {
    DirectPacked = 0x1101,
    DirectWide = 0x1102,
    KeyPacked = 0x101,
    KeyWide = 0x102,
    CodePacked = 0x201,
    CodeWide = 0x202,
};

// The index block that lists (kind, code): map kinds by bits 4..7 of the kind; the route
// engine's kinds of classes 3, 4 and 5 by its table ((class kind, 0), (0x33108, code &
// 0xFF80FF80) for 0x33211, (0x51102, 1) for 0x51291, (0x51104, 1) for 0x51293). nullopt for a
// class's top-level kind (low half 0, found through the directory sector) and for kinds the
// chain cannot locate, among them the mesh group kinds (see meshGroupIndex).
std::optional<BlockKey> indexBlockOf(std::uint32_t kind, std::uint32_t code);

// The index block of a mesh group kind (0x32204, 0x32208, 0x33206, 0x41221, 0x51221) for group
// g: (0x33401, g << 16) for class 3, (0x41141, g << 16) for class 4, (0x51141, g << 16) for
// class 5. Throws std::invalid_argument for other kinds.
BlockKey meshGroupIndex(std::uint32_t kind, std::uint16_t group);

// The group of a key in a table of ascending group starts: the last start not above the key's
// high half, 0 when the key lies below all.
std::uint16_t meshGroupOf(const std::vector<std::uint16_t>& starts, std::uint32_t key);

struct VolumeBlock {
    std::uint32_t kind = 0;
    std::uint32_t code = 0;
    Bytes data{};                          // stored as is, then zeros to a whole 512-byte unit
    std::optional<BlockKey> indexedBy{};   // the index block that lists it; indexBlockOf unless given
};

// The record table of one kind in the index blocks that list it. typeFlag sets bit 15 of the
// entry type, which readers ignore.
struct RecordTableChoice {
    RecordTableType type = RecordTableType::CodePacked;
    bool typeFlag = false;
};

struct Volume {
    // The fourth line of the volume's MAPDATA.INF group: its file name relative to the data
    // path. A "\" in it is a folder separator on disk.
    std::string fileName{};
    bool listed = true;  // false for volumes opened by name (toll bodies, the route file)
    std::array<std::string, 3> infoLines{"MAPDATA", "1.00", "DISC"};  // not read by the readers
    std::string head{};  // bytes at file offset 0 (the route file's version number)
    std::vector<std::array<std::uint8_t, 8>> directoryEntries{};  // the count-A entries
    std::vector<VolumeBlock> blocks{};
    // Record table per listed kind. The writer chooses otherwise: a direct table when every
    // listed code of the kind has a zero low half and the codes are dense, the 16-bit key table
    // when their low halves are zero but sparse, the code table else; packed unless a length
    // needs the wide form.
    std::map<std::uint32_t, RecordTableChoice> recordTables{};
};

// Where the writer put things. Offsets inside index blocks are from the block's start; file
// offsets are from the volume file's start.
struct IndexRecordLayout {
    BlockKey key{};
    std::size_t offset = 0;  // the record (after its key, if any)
};

struct IndexEntryLayout {
    std::uint32_t kind = 0;
    RecordTableType type = RecordTableType::CodePacked;
    std::uint16_t count = 0;  // n
    std::size_t entry = 0;    // the 10-byte kind entry
    std::size_t table = 0;    // the record table
    std::vector<IndexRecordLayout> records;
};

struct PlacedBlock {
    BlockKey key{};
    bool index = false;           // written by the writer as an index block
    std::uint64_t position = 0;   // logical byte position
    std::uint32_t length = 0;     // bytes as the volume records them (whole units or sectors)
    std::size_t dataSize = 0;     // bytes of data before the padding
    std::vector<IndexEntryLayout> entries;  // index blocks only
    std::uint64_t fileOffset() const { return position - kVolumeBase; }
};

struct ClassEntryLayout {
    std::uint16_t dataClass = 0;
    std::size_t offset = 0;       // file offset of the 10-byte class entry
    std::uint32_t sector = 0;     // CD sector of the root index block
    std::uint8_t sectors = 0;     // its length in sectors
};

struct VolumeLayout {
    std::string path{};           // the file written (empty when only built)
    std::uint64_t fileSize = 0;
    std::size_t directorySector = kDirectorySectorPos - kVolumeBase;
    std::vector<ClassEntryLayout> classes;
    std::vector<PlacedBlock> blocks;  // index blocks first (roots, then by key), then the data blocks
    const PlacedBlock* find(std::uint32_t kind, std::uint32_t code) const;
};

// Builds one volume file. Throws std::invalid_argument for a description the format cannot hold
// (two blocks with one key, a block the chain cannot locate, a key that is both a data block and
// an index, a record table type that cannot tell the listed codes apart, counts or positions
// beyond their fields).
Bytes buildVolume(const Volume& volume, VolumeLayout* layout = nullptr);

// MAPDATA.INF for the listed volumes. Throws std::invalid_argument for a line holding CR, LF
// or NUL, an empty line, or a line longer than 31, 15, 15 or 259 characters.
std::string volumeListText(const std::vector<Volume>& volumes);

enum class StdForm {
    Lzw,         // an LzwBlock with dictionary codes
    LzwLiteral,  // an LzwBlock of literal codes only
    Raw,         // the data as is
};

struct StdBlock {
    std::uint32_t kind = 0;
    std::uint32_t code = 0;
    int sub = 0;                                 // quarter kinds: sub-mesh number 0..99
    Bytes data{};                                // decoded data
    StdForm form = StdForm::Lzw;
    std::array<std::uint32_t, 6> header{};       // the six header words
    std::optional<std::string> path{};           // relative path; stdFilePath unless given
};

// The relative path ("/" separators) of a block file. Throws std::invalid_argument for kinds
// without a naming rule.
std::string stdFilePath(std::uint32_t kind, std::uint32_t code, int sub = 0);

Bytes buildStdFile(const StdBlock& block);

struct DataSet {
    std::vector<Volume> volumes{};
    std::vector<StdBlock> stdBlocks{};
    // MAPDATA.INF: written when some volume is listed unless set (true writes it even empty).
    std::optional<bool> volumeList{};
};

struct DataSetLayout {
    std::vector<VolumeLayout> volumes;   // in the description's order
    std::vector<std::string> stdFiles;   // full paths, in the description's order
    std::string volumeListPath{};        // empty when not written
};

// Writes the data set into `folder` (created when missing).
DataSetLayout writeDataSet(const DataSet& set, const std::string& folder);

}  // namespace datakit
