// Reading the house-shape files: the path of a quarter, the header and index check, the block of
// a third-level mesh, its decoding and the polygon-region test of its houses.
#include "house_file.h"

#include <algorithm>
#include <cstdio>

#include "QMASH/qmash.h"
#include "mesh_format.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/gdi_objects.h"

namespace qmash {
namespace {

// Takes a third-level mesh to the house under a point in separate steps: HouseFilePath names the
// file, ReadHouseBlock copies one mesh's block from it into a buffer, DecodeHouseBlock parses that
// buffer, and HouseAt searches the decoded houses. The steps share no state, so the caller carries
// each result to the next and must stop when one fails. After a successful decode, the code index
// of a house that HouseAt returns is within the code table and can be used without another check.
constexpr std::uint32_t kSetCodes = 0xA000;
constexpr std::uint32_t kSetHouses = 0xB000;
constexpr std::uint16_t kNoCode = 0xFFFF;
// Keeps bits 0 to 13, so an offset is at most 16383: a stored 0xCBB8 becomes 0x0BB8, which is
// 3000.
constexpr std::uint16_t kVertexMask = 0x3FFF;

// Appends to out, so several house sets of a block accumulate in order. On false, records read
// before the failure stay in out.
bool ReadHouses(plat::ByteReader& r, std::vector<HouseRecord>& out) {
    std::uint16_t n = 0;
    if (!r.u16be(n)) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        HouseRecord h{};
        std::uint16_t count = 0;
        // A vertex takes 4 bytes, so a count of 400 needs 1600 bytes still unread. Testing this
        // before the resize bounds the allocation and is why the vertex reads below go unchecked.
        if (!r.skip(2) || !r.u16be(h.codeIndex) || !r.u16be(h.banchi) || !r.u16be(h.go) || !r.skip(2) ||
            !r.u16be(count) || std::size_t{count} * 4 > r.remaining())
            return false;
        h.vertices.resize(count);
        for (HouseVertex& v : h.vertices) {
            r.u16be(v.x);
            r.u16be(v.y);
            v.x &= kVertexMask;
            v.y &= kVertexMask;
        }
        out.push_back(std::move(h));
    }
    return r.ok();
}

}  // namespace

std::string HouseFilePath(std::string_view folder, const AddrMeshPoint& mesh) {
    char name[32];
    // The folder is put in front as it stands, so it must bring its own trailing separator. Mesh
    // 5339-46-11 lies in quarter 1 and gives 5339461.hkK.
    std::snprintf(name, sizeof name, "%04x%02x%01d.hkK", static_cast<unsigned>(mesh.primary),
                  static_cast<unsigned>(mesh.secondary), qmsrch::MeshQuarterOf(mesh.third));
    std::string path(folder);
    path += name;
    return path;
}

bool DecodeHouseBlock(std::span<const std::uint8_t> block, HouseBlock& out) {
    out = HouseBlock{};
    std::span<const std::uint8_t> bytes;
    std::vector<qmsrch::MeshSetDescriptor> sets;
    if (!qmsrch::MeshBlockSets(block, bytes, sets)) return false;
    bool haveCodes = false;
    for (const auto& [kind, offset] : sets) {
        // A second code table is skipped, because code indexes refer to the first one.
        if (kind != kSetHouses && (kind != kSetCodes || haveCodes)) continue;
        plat::ByteReader r(bytes);
        if (!r.seek(offset)) return false;
        if (kind == kSetCodes) {
            if (!qmsrch::ReadMeshCodeTable(r, out.codes)) return false;
            haveCodes = true;
        } else if (!ReadHouses(r, out.houses)) {
            return false;
        }
    }
    // Every address a house names must be in the code table.
    return std::none_of(out.houses.begin(), out.houses.end(), [&](const HouseRecord& h) {
        // Tested after the loop because a house set may come before the code table. With two
        // codes, indexes 0, 1 and 0xFFFF pass and 2 fails.
        return h.codeIndex != kNoCode && h.codeIndex >= out.codes.size();
    });
}

const HouseRecord* HouseAt(const HouseBlock& block, std::uint16_t x, std::uint16_t y) {
    std::vector<plat::Point> ring;
    for (const HouseRecord& h : block.houses) {
        if (h.codeIndex == kNoCode || h.vertices.size() > static_cast<std::size_t>(kQmashMaxHouseVertices)) continue;
        // A pixel of the region lies inside the vertices' bounding box.
        const auto [minX, maxX] = std::minmax_element(h.vertices.begin(), h.vertices.end(),
                                                      [](const HouseVertex& a, const HouseVertex& b) { return a.x < b.x; });
        const auto [minY, maxY] = std::minmax_element(h.vertices.begin(), h.vertices.end(),
                                                      [](const HouseVertex& a, const HouseVertex& b) { return a.y < b.y; });
        // The size test must come first: without vertices, minX is the end iterator and cannot be
        // dereferenced. The high edges are excluded, so a square from 1000 to 2000 takes x from
        // 1000 to 1999.
        if (h.vertices.size() < 3 || x < minX->x || x >= maxX->x || y < minY->y || y >= maxY->y) continue;
        ring.clear();
        for (const HouseVertex& v : h.vertices) ring.push_back(plat::Point{v.x, v.y});
        // The result points into block.houses and is valid only while the block lives unchanged.
        if (plat::Region::FromPolygon(ring, plat::FillMode::Alternate).Contains(x, y)) return &h;
    }
    return nullptr;
}

std::int16_t ReadHouseBlock(std::string_view path, const AddrMeshPoint& mesh, std::vector<std::uint8_t>& block) {
    // Cleared first, so an early failure cannot leave an earlier mesh's bytes in a reused buffer.
    block.clear();
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return kQmashOpenFailed;
    std::uint8_t head[qmsrch::kMeshHeaderBytes + 4 * qmsrch::kMeshIndexMax];
    std::size_t got = 0;
    qmsrch::MeshFileHeader header;
    // The parser gets just the bytes that were read, as a short file fills only part of head.
    if (!file.Read(head, sizeof head, got) ||
        !qmsrch::ParseMeshHeader(std::span(head, got), qmsrch::kMeshKindHouses, header) || !header.textMatches)
        return kQmashOpenFailed;
    std::int16_t status = kQmashOk;
    const auto position = qmsrch::MeshIndexPosition(header, mesh, status);
    if (!position) return status;
    const std::uint32_t offset = header.index[*position];
    // No block, or one that cannot be read whole, is a block that cannot be read.
    if (offset == 0 || qmsrch::ReadMeshBlockBytes(file, offset, block) != kSrchOk) return kQmashOpenFailed;
    return kQmashOk;
}

}  // namespace qmash
