// The exports of the address code conversion library: AdrsCodeToAbsCrd and AbsCrdToAdrsCode.
#include <cstring>
#include <new>
#include <string>

#include "QMASH/qmash.h"
#include "code_position.h"
#include "house_file.h"
#include "platform/memory.h"
#include "search_coords.h"

namespace qmash {
namespace {

// Converts between an address and a search position, with one QmashRecord serving as input and
// output. Towards the position, CodePosition finds the go entry and its mesh position is turned
// into x and y. Towards the address, the point becomes a mesh position that selects the
// house-shape file, whose decoded block is searched for the house. Both directions run inside
// Guarded, which turns exceptions into statuses before they reach the C callers.
constexpr std::size_t kFolderBytes = sizeof(QmashRecord::folder);

// The record's folder, up to its NUL or the end of its field.
std::string FolderOf(const QmashRecord& record) {
    const char* folder = record.folder;
    return std::string(folder, strnlen(folder, kFolderBytes));
}

// The point is written only on success, so a failed call leaves the caller's value. The casts keep
// the low 16 bits: a banchi of 0x10005 is looked up as 5.
std::int16_t CodeToPoint(QmashRecord& record) {
    qmsrch::AddressCode code{};
    std::memcpy(code.data(), record.code, code.size());
    AddrMeshPoint at{};
    const std::int16_t st = CodePosition(qmsrch::AshMainPath(FolderOf(record)), code,
                                         static_cast<std::uint16_t>(record.banchi),
                                         static_cast<std::uint16_t>(record.go), at);
    if (st != kQmashOk) return st;
    const qmsrch::SearchAbsPoint p = qmsrch::AddrMeshToAbs(at);
    record.point = QmashPoint{p.x, p.y};
    return kQmashOk;
}

// The outline of a house as a moveable global memory block of search positions, or null when
// memory is short.
plat::HGLOBAL OutlineOf(const HouseRecord& house, const AddrMeshPoint& mesh) {
    plat::HGLOBAL block = plat::GlobalAlloc(plat::GHND, house.vertices.size() * sizeof(QmashPoint));
    if (!block) return nullptr;
    auto* out = static_cast<std::uint8_t*>(plat::GlobalLock(block));
    if (!out) {
        plat::GlobalFree(block);
        return nullptr;
    }
    for (std::size_t i = 0; i < house.vertices.size(); ++i) {
        // A vertex holds just its offsets inside the mesh; the mesh codes come from the queried
        // point.
        AddrMeshPoint m = mesh;
        m.xOffset = house.vertices[i].x;
        m.yOffset = house.vertices[i].y;
        const qmsrch::SearchAbsPoint p = qmsrch::AddrMeshToAbs(m);
        const QmashPoint q{p.x, p.y};
        std::memcpy(out + i * sizeof q, &q, sizeof q);
    }
    plat::GlobalUnlock(block);
    return block;
}

// Outputs are cleared before the first possible failure. A handle from an earlier call is
// overwritten, not freed, so the caller must free it first.
std::int16_t PointToHouse(QmashRecord& record) {
    std::memset(record.code, 0, sizeof record.code);
    record.banchi = 0;
    record.go = 0;
    record.vertexCount = 0;
    record.vertices = nullptr;
    const AddrMeshPoint mesh = qmsrch::AbsToAddrMesh(qmsrch::SearchAbsPoint{record.point.x, record.point.y});
    std::vector<std::uint8_t> bytes;
    if (const auto st = ReadHouseBlock(HouseFilePath(FolderOf(record), mesh), mesh, bytes); st != kQmashOk)
        return st;
    HouseBlock block;
    if (!DecodeHouseBlock(bytes, block)) return kQmashOpenFailed;
    const HouseRecord* house = HouseAt(block, mesh.xOffset, mesh.yOffset);
    if (!house) return kQmashNotFound;
    // The house refers to its address code by index into the block's table.
    std::memcpy(record.code, block.codes[house->codeIndex].data(), sizeof record.code);
    record.banchi = house->banchi;
    record.go = house->go;
    // Handle and count are set together, so without a block the count stays 0.
    if (plat::HGLOBAL outline = OutlineOf(*house, mesh)) {
        record.vertices = outline;
        record.vertexCount = static_cast<std::int32_t>(house->vertices.size());
    }
    return kQmashOk;
}

// A null record gives kQmashNotFound; exceptions other than bad_alloc become kQmashOpenFailed.
template <class Call>
std::int16_t Guarded(QmashRecord* record, Call call) {
    if (!record) return kQmashNotFound;
    try {
        return call(*record);
    } catch (const std::bad_alloc&) {
        return kQmashNoMemory;
    } catch (...) {
        return kQmashOpenFailed;
    }
}

}  // namespace
}  // namespace qmash

extern "C" std::int16_t AdrsCodeToAbsCrd(QmashRecord* record) {
    return qmash::Guarded(record, qmash::CodeToPoint);
}

extern "C" std::int16_t AbsCrdToAdrsCode(QmashRecord* record) {
    return qmash::Guarded(record, qmash::PointToHouse);
}
