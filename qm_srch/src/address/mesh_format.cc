// The format of the mesh address files that the search and the address code library share:
// the header texts of the two kinds, the file key of a quarter, the header with its index and
// the index position of a third-level mesh.
#include "mesh_format.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/text.h"

namespace qmsrch {
namespace {

// Decodes the big-endian mesh address files from a mesh point down to single record sets. A
// third-level byte picks a quarter and with it the file key; the parsed header then turns the mesh
// into an index position, and the offset held there is what ReadMeshBlockBytes takes. Its bytes
// start at the allocation size, the layout MeshBlockSets expects. Counts and lengths are checked
// against the bytes at hand before vectors are sized from them. The only lasting state is the two
// header texts, built on first use.
constexpr std::size_t kBlockHeadBytes = 12;  // allocation size, block size, set count
constexpr std::size_t kDescriptorBytes = 12;

}  // namespace

// Row and column split at 5: 0x47 (row 4, column 7) is quarter 2, 0x52 is quarter 3.
int MeshQuarterOf(std::uint8_t third) {
    return 1 + ((third & 0x0F) >= 5 ? 1 : 0) + ((third >> 4) >= 5 ? 2 : 0);
}

const std::string& MeshHeaderText(int kind) {
    static const std::string blocks = plat::Sjis("Norvakarto メッシュデータ Ver1.0 街区データ");
    static const std::string houses = plat::Sjis("Norvakarto メッシュデータ Ver1.0 家型データ");
    return kind == kMeshKindHouses ? houses : blocks;
}

// The quarter fills the lowest hex digit and the secondary mesh the two above it, so the parts do
// not overlap: primary 0x14DB, secondary 0x23 and quarter 2 give 0x14DB232.
std::uint32_t MeshFileKey(const AddrMeshPoint& m) {
    return std::uint32_t{m.primary} * 4096 + std::uint32_t{m.secondary} * 16 +
           static_cast<std::uint32_t>(MeshQuarterOf(m.third));
}

bool ParseMeshHeader(std::span<const std::uint8_t> bytes, int kind, MeshFileHeader& out) {
    out = MeshFileHeader{};
    plat::ByteReader r(bytes);
    std::string text;
    if (!r.text(text, 64) || !r.skip(6) || !r.u32be(out.mesh) || !r.u16be(out.columns) ||
        !r.u16be(out.rows))
        return false;
    // Checked before the text, so an oversized index fails for foreign files too.
    if (std::size_t{out.columns} * out.rows > kMeshIndexMax) return false;
    out.textMatches = text == MeshHeaderText(kind);
    // A foreign text is no parse failure: the result is true with an empty index, so callers must
    // test textMatches before they use a position.
    if (!out.textMatches) return true;
    r.seek(kMeshHeaderBytes);
    out.index.resize(std::size_t{out.columns} * out.rows);
    for (std::uint32_t& offset : out.index) r.u32be(offset);
    return r.ok();
}

std::optional<std::size_t> MeshIndexPosition(const MeshFileHeader& header, const AddrMeshPoint& m,
                                             std::int16_t& status) {
    status = kSrchOk;
    const std::uint16_t primary = static_cast<std::uint16_t>(header.mesh >> 16);
    const std::uint8_t secondary = static_cast<std::uint8_t>(header.mesh >> 8);
    const std::uint8_t first = static_cast<std::uint8_t>(header.mesh);
    if (primary != m.primary || secondary != m.secondary) {
        status = kMeshWrongFile;
        return std::nullopt;
    }
    // Both are relative to the first mesh of the file and can be negative. With first 0x05 and 5
    // columns, 0x27 is row 2, column 2, hence position 12.
    const int row = (m.third >> 4) - (first >> 4);
    const int column = (m.third & 0x0F) - (first & 0x0F);
    if (row < 0 || column < 0 || row >= header.rows || column >= header.columns) {
        status = kMeshOutsideIndex;
        return std::nullopt;
    }
    return static_cast<std::size_t>(row) * header.columns + static_cast<std::size_t>(column);
}

std::int16_t ReadMeshBlockBytes(plat::File& file, std::uint32_t offset, std::vector<std::uint8_t>& block) {
    block.clear();
    const std::optional<std::uint64_t> size = file.Size();
    if (!file.Seek(offset)) return kSrchBadFile;
    std::uint8_t sizes[8];
    if (!file.ReadExact(sizes, sizeof sizes)) return kSrchNotFound;
    plat::ByteReader r(sizes, sizeof sizes);
    std::uint32_t alloc = 0, length = 0;
    r.u32be(alloc);
    r.u32be(length);
    // The lower bound keeps length - 8 from wrapping, and the 64-bit sum keeps a large offset from
    // passing as a small one.
    if (length < kBlockHeadBytes || length > alloc || !size || offset + std::uint64_t{length} > *size)
        return kSrchNotFound;
    block.resize(length);
    std::copy(sizes, sizes + sizeof sizes, block.begin());
    if (!file.ReadExact(block.data() + sizeof sizes, length - sizeof sizes)) {
        block.clear();
        return kSrchNotFound;
    }
    return kSrchOk;
}

bool MeshBlockSets(std::span<const std::uint8_t> block, std::span<const std::uint8_t>& bytes,
                   std::vector<MeshSetDescriptor>& sets) {
    sets.clear();
    plat::ByteReader head(block);
    std::uint32_t alloc = 0, length = 0, count = 0;
    if (!head.u32be(alloc) || !head.u32be(length) || !head.u32be(count)) return false;
    if (length > alloc || length > block.size() || length < kBlockHeadBytes) return false;
    bytes = block.first(length);
    // Dividing avoids an overflow of count x 12: a block of 36 bytes has room for two descriptors.
    if (count > (length - kBlockHeadBytes) / kDescriptorBytes) return false;
    plat::ByteReader descriptors(bytes);
    descriptors.seek(kBlockHeadBytes);
    sets.resize(count);
    for (MeshSetDescriptor& d : sets) {
        descriptors.u32be(d.kind);
        descriptors.u32be(d.offset);
        descriptors.skip(4);  // not used
    }
    return descriptors.ok();
}

bool ReadMeshCodeTable(plat::ByteReader& r, std::vector<AddressCode>& out) {
    std::uint16_t n = 0;
    if (!r.u16be(n) || std::size_t{n} * 6 > r.remaining()) return false;
    out.resize(n);
    for (AddressCode& code : out) r.bytes(code.data(), code.size());
    return r.ok();
}

}  // namespace qmsrch
