// Writer of the mesh address files: naming by quarter, header, index, blocks and record sets.
#include "datakit/search_mesh_address.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

#include "platform/text.h"

namespace datakit {

namespace {

// 65,535 items still pass and 65,536 throw, so a count is refused rather than wrapped to a small
// number. `what` only names the items in the message.
std::uint16_t u16Count(std::size_t n, const char* what) {
    if (n > 0xFFFF) throw std::invalid_argument(std::string("too many ") + what + " for a u16 count");
    return static_cast<std::uint16_t>(n);
}

// Offsets and sizes are stored in 32 bits, so a larger value throws here instead of being cut by
// the cast.
std::uint32_t u32Size(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("mesh address file too large for 32-bit offsets");
    return static_cast<std::uint32_t>(n);
}

// Holds the row in the high four bits and the column in the low four, each 0 to 9. 0x37 is row 3,
// column 7; 0x3A throws because its column is 10.
void checkThird(std::uint8_t third) {
    if ((third >> 4) > 9 || (third & 0x0F) > 9) throw std::invalid_argument("third-level row or column above 9");
}

// A given count is written as it stands, without comparing it with the vertices, which all follow
// either way. Without one the real number is used and must fit 16 bits.
void writeVertices(ByteWriter& w, const std::vector<MeshVertex>& vertices, std::optional<std::uint16_t> count) {
    w.u16be(count ? *count : u16Count(vertices.size(), "vertices"));
    for (const auto& v : vertices) w.u16be(v.x).u16be(v.y);
}

// The order of the tests matters: 0x1000 wins over 0x2000, so 0x3000 gives 4. With 0x2000 alone
// the remaining bits count byte pairs, so 0x2003 gives 6. Other non-zero words mean no tail.
std::size_t textTailBytes(std::uint16_t word) {
    if (word == 0) return 2;
    if (word & 0x1000) return 4;
    if (word & 0x2000) return 2u * (word & ~0x2000u);
    return 0;
}

}  // namespace

std::string_view meshAddressFolder(MeshAddressKind kind) {
    return kind == MeshAddressKind::CityBlocks ? "QMSTD3/QM400/40/" : "QMSTD3/QM400/50/";
}

std::string_view meshAddressExtension(MeshAddressKind kind) {
    return kind == MeshAddressKind::CityBlocks ? ".hkg" : ".hkK";
}

std::string meshAddressHeaderText(MeshAddressKind kind) {
    return plat::Sjis(kind == MeshAddressKind::CityBlocks ? "Norvakarto メッシュデータ Ver1.0 街区データ"
                                                          : "Norvakarto メッシュデータ Ver1.0 家型データ");
}

// Columns 5 to 9 add 1 and rows 5 to 9 add 2: 0x37 lies in quarter 2, 0x72 in quarter 3.
int meshQuarterOf(std::uint8_t third) {
    checkThird(third);
    const int row = third >> 4, column = third & 0x0F;
    return 1 + (column >= 5 ? 1 : 0) + (row >= 5 ? 2 : 0);
}

// Gives the lowest row and column of the quarter, which indexOf later subtracts. It must agree
// with the numbering in meshQuarterOf: quarter 3 starts at row 5, column 0.
std::uint8_t meshQuarterFirstThird(int quarter) {
    switch (quarter) {
    case 1: return 0x00;
    case 2: return 0x05;
    case 3: return 0x50;
    case 4: return 0x55;
    default: throw std::invalid_argument("quarter outside 1..4");
    }
}

// In hexadecimal the quarter takes the last digit and the secondary mesh the two before it,
// provided it stays below 256. Primary 5339 (0x14DB), secondary 0x23 and third 0x37 give
// 0x14DB232.
std::uint32_t meshAddressFileKey(const AddrMeshPoint& mesh) {
    return static_cast<std::uint32_t>(mesh.primary) * 4096u + static_cast<std::uint32_t>(mesh.secondary) * 16u +
           static_cast<std::uint32_t>(meshQuarterOf(mesh.third));
}

// Lower-case hexadecimal, padded with zeros to seven digits. The buffer also holds the eight
// digits of the largest 32-bit key.
std::string meshAddressFileNameOfKey(std::uint32_t key, MeshAddressKind kind) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%07lx", static_cast<unsigned long>(key));
    return std::string(buf) + std::string(meshAddressExtension(kind));
}

std::string meshAddressFileName(const AddrMeshPoint& mesh, MeshAddressKind kind) {
    return meshAddressFileNameOfKey(meshAddressFileKey(mesh), kind);
}

std::string meshAddressFilePath(const AddrMeshPoint& mesh, MeshAddressKind kind) {
    return std::string(meshAddressFolder(kind)) + meshAddressFileName(mesh, kind);
}

// ---- record sets ------------------------------------------------------------------------------

MeshRecordSet meshCodeTableSet(const std::vector<AddressCode>& codes) {
    ByteWriter w;
    w.u16be(u16Count(codes.size(), "codes"));
    for (const auto& c : codes) w.raw(c.data(), c.size());
    return {kMeshSetCodes, 0, w.take()};
}

// The kind goes into the returned set and not into the body, so different kinds can share this
// layout. The tag and both words are copied unchecked.
MeshRecordSet meshPolygonSet(std::uint32_t kind, const std::vector<MeshCityBlock>& records) {
    ByteWriter w;
    w.u16be(u16Count(records.size(), "polygon records"));
    for (const auto& r : records) {
        w.u32be(r.tag).u16be(r.word4).u16be(r.word6);
        writeVertices(w, r.vertices, r.count);
    }
    return {kind, 0, w.take()};
}

MeshRecordSet meshCityBlockSet(const std::vector<MeshCityBlock>& blocks) {
    return meshPolygonSet(kMeshSetCityBlocks, blocks);
}

MeshRecordSet meshHouseSet(const std::vector<MeshHouse>& houses) {
    ByteWriter w;
    w.u16be(u16Count(houses.size(), "houses"));
    for (const auto& h : houses) {
        // The code index is written as given; nothing here compares it with the size of the code
        // table.
        w.u16be(h.word0).u16be(h.codeIndex).u16be(h.banchi).u16be(h.go).u16be(h.word8);
        writeVertices(w, h.vertices, h.count);
    }
    return {kMeshSetHouses, 0, w.take()};
}

MeshRecordSet meshFixed16Set(const std::vector<std::array<std::uint8_t, 16>>& records) {
    ByteWriter w;
    w.u16be(u16Count(records.size(), "records"));
    for (const auto& r : records) w.raw(r.data(), r.size());
    return {kMeshSetFixed16, 0, w.take()};
}

MeshRecordSet meshTextSet(const std::vector<MeshTextRecord>& records) {
    ByteWriter w;
    w.u16be(u16Count(records.size(), "text records"));
    for (const auto& r : records) {
        // Bytes 8 and 9 of the head, high byte first, decide how long the tail must be. A mismatch
        // throws, since the record stores no tail length of its own.
        const std::uint16_t word = static_cast<std::uint16_t>(r.head[8] << 8 | r.head[9]);
        if (r.tail.size() != textTailBytes(word))
            throw std::invalid_argument("text record tail does not match its head");
        w.raw(r.head.data(), r.head.size());
        w.u16be(r.length ? *r.length : u16Count(r.text.size(), "text bytes"));
        w.raw(r.text);
        // The padding follows the real text size, not a given length: five bytes of text get one
        // zero byte, while the stored length stays 5 unless overridden.
        if (r.text.size() % 2) w.u8(0);
        w.raw(r.tail);
    }
    return {kMeshSetText, 0, w.take()};
}

// ---- blocks and files -------------------------------------------------------------------------

MeshAddressBlock meshAddressBlock(const std::vector<AddressCode>& codes, const std::vector<MeshCityBlock>& blocks,
                                  const std::vector<MeshHouse>& houses) {
    MeshAddressBlock b;
    // The code table comes first and is written even when empty, as long as there are blocks or
    // houses. With all three lists empty the block has no sets at all.
    if (!codes.empty() || !blocks.empty() || !houses.empty()) b.sets.push_back(meshCodeTableSet(codes));
    if (!blocks.empty()) b.sets.push_back(meshCityBlockSet(blocks));
    if (!houses.empty()) b.sets.push_back(meshHouseSet(houses));
    return b;
}

Bytes writeMeshAddressBlock(const MeshAddressBlock& block) {
    ByteWriter w;
    // Placeholders for the allocation and the size, filled in once the sets have been written.
    w.u32be(0).u32be(0);
    w.u32be(block.setCount ? *block.setCount : u32Size(block.sets.size()));
    const std::size_t descriptors = w.size();
    // All descriptors precede the bodies, so their offsets are still unknown and start as zero.
    for (const auto& s : block.sets) w.u32be(s.kind).u32be(0).u32be(s.spare);
    for (std::size_t i = 0; i < block.sets.size(); ++i) {
        const auto& given = block.sets[i].offset;
        // Offsets count from the start of the block. With two sets the descriptors fill bytes 12
        // to 35, the first body starts at 36 and the second offset field is at 12 + 12 + 4 = 28.
        // kMeshDescriptorBytes must match the three words written above. A given offset changes
        // only this field; the body is still appended at the end.
        w.putU32be(descriptors + i * kMeshDescriptorBytes + 4, given ? *given : u32Size(w.size()));
        w.raw(block.sets[i].body);
    }
    const std::uint32_t written = u32Size(w.size());
    const std::uint32_t b = block.size ? *block.size : written;
    // A given size may cut the block short but not lengthen it: with 40 bytes written, 36 drops
    // the last four. The minimum of 8 keeps the two leading words whole.
    if (b < 8 || b > written) throw std::invalid_argument("block size below 8 or beyond the bytes written");
    // The allocation defaults to the final size. A given value is only recorded; no bytes are
    // added to reach it.
    w.putU32be(0, block.allocation ? *block.allocation : b);
    w.putU32be(4, b);
    Bytes out = w.take();
    out.resize(b);
    return out;
}

// Starts with 25 empty slots, one for each mesh of the quarter. Any third-level mesh in the
// quarter gives the same corner: 0x37 and 0x05 both lead to 0x05.
MeshAddressFile MeshAddressFile::quarterOf(const AddrMeshPoint& mesh, MeshAddressKind kind) {
    MeshAddressFile f;
    f.kind = kind;
    f.primary = mesh.primary;
    f.secondary = mesh.secondary;
    f.firstThird = meshQuarterFirstThird(meshQuarterOf(mesh.third));
    f.columns = 5;
    f.rows = 5;
    f.blocks.assign(25, std::nullopt);
    return f;
}

// Entries run row by row. Rows and columns are subtracted separately as signed numbers, so a mesh
// before the corner is caught. From corner 0x05, mesh 0x37 is 3 rows down and 2 columns across: 3
// * 5 + 2 = 17.
std::size_t MeshAddressFile::indexOf(std::uint8_t third) const {
    const int dr = (third >> 4) - (firstThird >> 4);
    const int dc = (third & 0x0F) - (firstThird & 0x0F);
    if (dr < 0 || dc < 0 || dr >= rows || dc >= columns)
        throw std::invalid_argument("third-level mesh outside the file's index");
    return static_cast<std::size_t>(dr) * columns + static_cast<std::size_t>(dc);
}

Bytes writeMeshAddressFile(const MeshAddressFile& file, MeshAddressFileLayout* layout) {
    const std::size_t entries = static_cast<std::size_t>(file.rows) * file.columns;
    // Fewer blocks than entries are allowed; the remaining index entries stay zero.
    if (file.blocks.size() > entries) throw std::invalid_argument("more blocks than index entries");
    const std::string text = file.headerText ? *file.headerText : meshAddressHeaderText(file.kind);
    // The field is 64 bytes, so this limit leaves room for at least one zero after the text.
    if (text.size() > 63) throw std::invalid_argument("header text longer than 63 bytes");

    ByteWriter w;
    w.fixed(text, 64, 0);
    for (auto v : file.words64) w.u16be(v);
    w.u32be(static_cast<std::uint32_t>(file.primary) << 16 | static_cast<std::uint32_t>(file.secondary) << 8 |
            file.firstThird);
    w.u16be(file.columns).u16be(file.rows);
    // The index follows the padding directly, so kMeshAddressHeaderBytes and kMeshAddressIndexAt
    // must agree, or the offsets patched in below would miss their entries.
    w.padTo(kMeshAddressHeaderBytes);
    w.zeros(4 * entries);

    std::vector<std::uint32_t> index(entries, 0);
    for (std::size_t i = 0; i < file.blocks.size(); ++i) {
        if (!file.blocks[i]) continue;
        // Taken before the block is appended, so it is the block's start counted from the start of
        // the file. Empty slots keep the entry 0.
        index[i] = u32Size(w.size());
        w.putU32be(kMeshAddressIndexAt + 4 * i, index[i]);
        w.raw(writeMeshAddressBlock(*file.blocks[i]));
    }
    if (layout) {
        layout->index = index;
        layout->size = w.size();
    }
    return w.take();
}

// The bytes are complete before writeFile is called, so invalid input throws without touching the
// path.
void writeMeshAddressFile(const std::string& path, const MeshAddressFile& file) {
    writeFile(path, writeMeshAddressFile(file));
}

}  // namespace datakit
