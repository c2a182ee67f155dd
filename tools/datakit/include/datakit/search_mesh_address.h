// Mesh address files: the polygons of city blocks (banchi) and house shapes (go) of one quarter
// of a secondary mesh, each tagged with an `AddressCode`, next to the map data.
//
// Naming. A third-level `AddrMeshPoint` lies in one quarter of its secondary mesh: quarter 1 =
// third-level rows 0..4 and columns 0..4 (rows count northwards, columns eastwards), 2 = rows
// 0..4 and columns 5..9, 3 = rows 5..9 and columns 0..4, 4 = rows 5..9 and columns 5..9. The file
// key is primary code x 4,096 + secondary byte x 16 + quarter; the name is the key as seven
// lower-case hexadecimal digits ("%07lx") and the extension. Two kinds:
//   1000 city blocks   folder "QMSTD3/QM400/40/"  ".hkg"  "Norvakarto メッシュデータ Ver1.0 街区データ"
//   2000 house shapes  folder "QMSTD3/QM400/50/"  ".hkK"  "Norvakarto メッシュデータ Ver1.0 家型データ"
// (folders relative to the map data folder; the search looks names up without regard to case).
//
// File (every number big-endian; offsets from the file's start unless said otherwise):
//   0    header, 128 bytes: the kind's NUL-terminated CP932 text; u16 at 64, 66, 68 (not used);
//        u32 at 70: primary code << 16 | secondary byte << 8 | third-level byte of the quarter's
//        first (lowest row and column) third-level mesh; u16 at 74 columns; u16 at 76 rows.
//   128  index: rows x columns u32 offsets of the third-level meshes' blocks, row by row
//        (entry = row offset x columns + column offset); 0 = no block for that mesh.
//   block: u32 allocation size S, u32 block size B (B <= S), then B - 8 bytes; offsets inside a
//        block count from its first byte. u32 at 8 = number of record sets; from 12 one 12-byte
//        descriptor per set: u32 record kind, u32 offset of the set, u32 not used.
//   record sets:
//     0xA000 code table: u16 n, n `AddressCode`s of 6 bytes.
//     0x5000 city blocks: u16 n, n records: u32 tag (high byte = code table index, low 16 bits =
//            banchi; 0xFFFFFFFF = no address), u16, u16 (not used), u16 vertex count v, then v
//            vertices (u16 x, u16 y).
//     0xB000 houses: u16 n, n records: u16 (not used), u16 code table index (0xFFFF = no
//            address), u16 banchi, u16 go, 2 bytes (not used), u16 vertex count v, v vertices.
//     0x3000, 0x4000, 0x6000..0x9000: polygon records laid out as 0x5000; 0x2000: u16 n, records
//            of 16 bytes; 0x1000: u16 n, records of a 20-byte head whose last u16 is a text
//            length L, the text padded to an even length, then a tail (see MeshTextRecord).
//   Vertices are offsets inside the third-level mesh in `SearchAbsPoint` units (0..16,384: a
//   polygon may reach the mesh's far edge); the search reads their low 15 bits.
//
// The writer lays a block out as: S, B, the set count, the descriptors, then the sets in the
// descriptors' order, each straight after the one before. Blocks follow the index in index
// order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/search_address_file.h"

namespace datakit {

enum class MeshAddressKind : int { CityBlocks = 1000, Houses = 2000 };

inline constexpr std::size_t kMeshAddressHeaderBytes = 128;
inline constexpr std::size_t kMeshAddressIndexAt = 128;
inline constexpr std::size_t kMeshAddressMaxIndex = 25;  // a quarter: 5 x 5 third-level meshes
inline constexpr std::size_t kMeshDescriptorBytes = 12;
inline constexpr std::uint32_t kMeshNoAddressTag = 0xFFFFFFFF;
inline constexpr std::uint16_t kMeshNoCodeIndex = 0xFFFF;

// Record kinds.
inline constexpr std::uint32_t kMeshSetText = 0x1000;
inline constexpr std::uint32_t kMeshSetFixed16 = 0x2000;
inline constexpr std::uint32_t kMeshSetCityBlocks = 0x5000;
inline constexpr std::uint32_t kMeshSetCodes = 0xA000;
inline constexpr std::uint32_t kMeshSetHouses = 0xB000;

// The folder ("QMSTD3/QM400/40/" or ".../50/"), the extension (".hkg" or ".hkK") and the CP932
// header text (without its NUL) of a kind.
std::string_view meshAddressFolder(MeshAddressKind kind);
std::string_view meshAddressExtension(MeshAddressKind kind);
std::string meshAddressHeaderText(MeshAddressKind kind);

// The quarter 1..4 of a third-level byte (row << 4 | column). Throws std::invalid_argument for a
// row or column above 9.
int meshQuarterOf(std::uint8_t third);
// The third-level byte of a quarter's first mesh: 0x00, 0x05, 0x50, 0x55.
std::uint8_t meshQuarterFirstThird(int quarter);
// primary x 4,096 + secondary x 16 + quarter of the point's third-level mesh.
std::uint32_t meshAddressFileKey(const AddrMeshPoint& mesh);
// "%07lx" of the key and the kind's extension, e.g. "5339342.hkg".
std::string meshAddressFileName(const AddrMeshPoint& mesh, MeshAddressKind kind = MeshAddressKind::CityBlocks);
std::string meshAddressFileNameOfKey(std::uint32_t key, MeshAddressKind kind = MeshAddressKind::CityBlocks);
// The folder and the name, relative to the map data folder ("QMSTD3/QM400/40/5339342.hkg").
std::string meshAddressFilePath(const AddrMeshPoint& mesh, MeshAddressKind kind = MeshAddressKind::CityBlocks);

struct MeshVertex {
    std::uint16_t x = 0;  // offset inside the third-level mesh, 0..16,384 (or any u16 for tests)
    std::uint16_t y = 0;
    friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

// The tag of a city block: code table index << 24 | banchi.
constexpr std::uint32_t meshBlockTag(std::uint8_t codeIndex, std::uint16_t banchi) {
    return static_cast<std::uint32_t>(codeIndex) << 24 | banchi;
}

struct MeshCityBlock {
    std::uint32_t tag = kMeshNoAddressTag;
    std::uint16_t word4 = 0;  // the two words after the tag, not used by the search
    std::uint16_t word6 = 0;
    std::vector<MeshVertex> vertices;
    std::optional<std::uint16_t> count{};  // vertex count field; vertices.size() unless given
};

struct MeshHouse {
    std::uint16_t word0 = 0;                     // not used by the search
    std::uint16_t codeIndex = kMeshNoCodeIndex;
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;
    std::uint16_t word8 = 0;                     // the two bytes not used
    std::vector<MeshVertex> vertices;
    std::optional<std::uint16_t> count{};
};

// A record of kind 0x1000: a 20-byte head (its u16 at 8 chooses the tail, its last u16 is the
// text length, counted by the writer unless given), the text padded with a zero byte to an even
// length, then the tail: 2 bytes when the word at 8 is 0, 4 bytes when its bit 0x1000 is set,
// twice (word & ~0x2000) bytes when bit 0x2000 is set, none otherwise. `tail` must have that
// size.
struct MeshTextRecord {
    std::array<std::uint8_t, 18> head{};  // bytes 0..17; bytes 8..9 are the tail word (big-endian)
    std::string text;
    std::optional<std::uint16_t> length{};
    Bytes tail;
};

// One record set: its kind, the descriptor's unused word and its bytes. `offset`, when given,
// is written into the descriptor in place of where the body lies (for damaged blocks).
struct MeshRecordSet {
    std::uint32_t kind = 0;
    std::uint32_t spare = 0;
    Bytes body;
    std::optional<std::uint32_t> offset{};
};

// Record set bodies. Throw std::invalid_argument for counts beyond their u16 fields or a text
// record whose tail does not have the size its head asks for.
MeshRecordSet meshCodeTableSet(const std::vector<AddressCode>& codes);
MeshRecordSet meshPolygonSet(std::uint32_t kind, const std::vector<MeshCityBlock>& records);
MeshRecordSet meshCityBlockSet(const std::vector<MeshCityBlock>& blocks);  // kind 0x5000
MeshRecordSet meshHouseSet(const std::vector<MeshHouse>& houses);
MeshRecordSet meshFixed16Set(const std::vector<std::array<std::uint8_t, 16>>& records);
MeshRecordSet meshTextSet(const std::vector<MeshTextRecord>& records);

// The block of one third-level mesh.
struct MeshAddressBlock {
    std::vector<MeshRecordSet> sets;
    std::optional<std::uint32_t> allocation{};  // S; B unless given (tests: S < B)
    std::optional<std::uint32_t> size{};        // B; the bytes written unless given
    std::optional<std::uint32_t> setCount{};    // the u32 at 8; sets.size() unless given
};

// The usual block: the code table, then the city blocks, then the houses (a set is left out when
// its list is empty, the code table only when all three are).
MeshAddressBlock meshAddressBlock(const std::vector<AddressCode>& codes,
                                  const std::vector<MeshCityBlock>& blocks,
                                  const std::vector<MeshHouse>& houses);

// The block's bytes (S, B, count, descriptors, sets). Throws std::invalid_argument when a given
// B is below 8 or above the bytes written.
Bytes writeMeshAddressBlock(const MeshAddressBlock& block);

struct MeshAddressFile {
    MeshAddressKind kind = MeshAddressKind::CityBlocks;
    std::uint16_t primary = 0;         // the header's mesh (u32 at 70)
    std::uint8_t secondary = 0;
    std::uint8_t firstThird = 0;       // the quarter's first third-level byte
    std::uint16_t columns = 5;
    std::uint16_t rows = 5;
    std::array<std::uint16_t, 3> words64{};  // u16 at 64, 66, 68
    std::optional<std::string> headerText{}; // CP932; the kind's text unless given
    // rows x columns entries in index order; nullopt = offset 0. Missing trailing entries are
    // written as 0.
    std::vector<std::optional<MeshAddressBlock>> blocks;

    // The file of a quarter: its header mesh and an empty 5 x 5 index.
    static MeshAddressFile quarterOf(const AddrMeshPoint& mesh,
                                     MeshAddressKind kind = MeshAddressKind::CityBlocks);
    // The index entry of a third-level byte in this file (row and column offsets from
    // firstThird); throws std::invalid_argument outside rows x columns.
    std::size_t indexOf(std::uint8_t third) const;
};

struct MeshAddressFileLayout {
    std::vector<std::uint32_t> index;   // the offsets written, rows x columns
    std::size_t size = 0;
};

// The file's bytes. Throws std::invalid_argument for a header text above 63 bytes (a NUL and the
// u16 at 64 follow it) or more blocks than rows x columns.
Bytes writeMeshAddressFile(const MeshAddressFile& file, MeshAddressFileLayout* layout = nullptr);
// Writes the file to `path`, creating parent folders.
void writeMeshAddressFile(const std::string& path, const MeshAddressFile& file);

}  // namespace datakit
