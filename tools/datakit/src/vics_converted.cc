// Writers of the converted congestion and regulation files (layer 1 and layer 2).
#include "datakit/vics_converted.h"

#include <set>
#include <stdexcept>

namespace datakit {

namespace {

// Lays out converted files as a fixed-size table followed by data on 16-byte boundaries. The table
// holds positions in 16-byte units: the layer builders note pos in it, append the data with PutAt
// and move pos past it. Table places that are not used keep their 0xFF bytes. Layer 1 files have
// one block per mesh, filed under its list index, while layer 2 files list positions under route
// meshes.
constexpr std::size_t kListEntries = 5000;
constexpr std::size_t kRouteMeshes = 110;
constexpr std::size_t kJamRouteBlocks = 256;
constexpr std::size_t kJamEntryBytes = 4 + 4 * kJamRouteBlocks;     // 1,028
constexpr std::size_t kAccRouteRecords = 1600;
constexpr std::size_t kAccEntryBytes = 4 + 4 * kAccRouteRecords;    // 6,404
// The table size rounded up to 16-byte units: 4 + 4 * 5,000 = 20,004 bytes end inside unit 1,250,
// so blocks start at 1,251, byte 20,016. The layer 2 values follow in the same way from 4 bytes
// plus 110 entries: 113,084 bytes give 7,068 and 704,444 give 44,028. A change to an entry size or
// count must be carried over here.
constexpr std::size_t kLayer1First = 1251;
constexpr std::size_t kJamLayer2First = 7068;
constexpr std::size_t kAccLayer2First = 44028;
constexpr std::size_t kAccBlockRecords = 200;

// A mesh owns one slot of the list. Without these checks its position could land outside the list
// or replace that of another mesh; `seen` must therefore last for one whole file.
void CheckIndex(std::uint32_t index, std::set<std::uint32_t>& seen) {
    if (index >= kListEntries) throw std::invalid_argument("mesh list index out of range");
    if (!seen.insert(index).second) throw std::invalid_argument("mesh list index given twice");
}

// Writes `block` at position `pos`; returns the byte size written.
void PutAt(ByteWriter& w, std::size_t pos, const Bytes& block) {
    w.padTo(pos * 16);
    w.raw(block);
}

Bytes JamBlock(const std::vector<ConvertedJamRecord>& records) {
    ByteWriter b;
    b.u32le(static_cast<std::uint32_t>(records.size()));
    for (const auto& r : records) b.raw(buildConvertedJamRecord(r));
    return b.take();
}

// Offsets count from the start of the block, and the table keeps its 200 places however few are
// used, so the first record starts at 804. If that one has three links it takes 44 bytes, and the
// second starts at 848.
Bytes AccBlock(const std::vector<ConvertedRegulation>& records) {
    if (records.size() > kAccBlockRecords) throw std::invalid_argument("more than 200 regulations in a block");
    ByteWriter b;
    b.u32le(static_cast<std::uint32_t>(records.size()));
    b.zeros(4 * kAccBlockRecords);
    for (std::size_t i = 0; i < records.size(); ++i) {
        b.putU32le(4 + 4 * i, static_cast<std::uint32_t>(b.size()));
        b.raw(buildConvertedRegulation(records[i]));
    }
    return b.take();
}

}  // namespace

Bytes buildConvertedJamRecord(const ConvertedJamRecord& r) {
    if (r.time > 0x1FFF || r.partLength > 0x1FFF || r.degree > 3)
        throw std::invalid_argument("congestion record field out of range");
    ByteWriter w;
    w.u16le(r.mesh).u16le(r.link).u16le(r.stretch);
    // Time takes bits 0 to 12, degree 13 and 14, carried bit 15; time 300, degree 2 and carried
    // give 0xC12C. The range check above keeps the fields from overlapping.
    w.u16le(r.time | r.degree << 13 | (r.carried ? 0x8000u : 0u));
    w.u16le(r.partLength | (r.partial ? 0x2000u : 0u));
    w.u16le(r.marks).u16le(r.start).i16le(r.covered);
    w.zeros(28);
    return w.take();
}

Bytes buildConvertedRegulation(const ConvertedRegulation& r) {
    if (r.links.size() > 256) throw std::invalid_argument("more than 256 link entries");
    if (r.type > 15) throw std::invalid_argument("regulation type out of range");
    ByteWriter w;
    w.u8(r.flags | (r.hasTime ? 0x04 : 0x00)).u8(r.type << 4);
    w.u16le(static_cast<std::uint32_t>(r.links.size())).u16le(r.thirdDistance).u8(r.code1).u8(r.code2);
    const TimeCondition& t = r.time;
    // The 12 time bytes are there with or without a time condition, so the links start at byte 20
    // and the size is 20 plus 8 per link.
    if (r.hasTime) {
        w.u8(t.type).u8(t.fromMonth).u8(t.fromDay).u8(t.fromHour).u8(t.fromMinute);
        w.u8(t.toMonth).u8(t.toDay).u8(t.toHour).u8(t.toMinute).zeros(3);
    } else {
        w.zeros(12);
    }
    // Covered comes before start here, the reverse of the congestion record.
    for (const auto& e : r.links) w.u16le(e.mesh).u16le(e.link).u16le(e.covered).u16le(e.start);
    return w.take();
}

Bytes buildConvertedJamLayer1(const std::vector<ConvertedJamMesh>& meshes) {
    std::set<std::uint32_t> seen;
    ByteWriter w;
    w.u32le(static_cast<std::uint32_t>(meshes.size()));
    w.fill(4 * kListEntries, 0xFF);
    std::size_t pos = kLayer1First;
    for (const auto& m : meshes) {
        CheckIndex(m.listIndex, seen);
        w.putU32le(4 + 4 * m.listIndex, static_cast<std::uint32_t>(pos));
        const Bytes block = JamBlock(m.records);
        PutAt(w, pos, block);
        // Moves on by at least one unit, and leaves 16 spare bytes when the size is a multiple of
        // 16: a block of one record is 4 + 44 = 48 bytes, and the next starts 4 units later.
        pos += block.size() / 16 + 1;
    }
    // A mesh without records still gets a block, and PutAt pads up to it, so only an empty list
    // needs padding here.
    if (meshes.empty()) w.padTo(kLayer1First * 16);
    return w.take();
}

Bytes buildConvertedJamLayer2(const std::vector<ConvertedJamRouteMesh>& meshes) {
    if (meshes.size() > kRouteMeshes) throw std::invalid_argument("more than 110 route meshes");
    ByteWriter w;
    w.u32le(static_cast<std::uint32_t>(meshes.size()));
    w.fill(kJamEntryBytes * kRouteMeshes, 0xFF);
    std::size_t pos = kJamLayer2First;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const auto& m = meshes[i];
        if (m.blocks.size() > kJamRouteBlocks) throw std::invalid_argument("more than 256 blocks");
        const std::size_t entry = 4 + kJamEntryBytes * i;
        w.putU16le(entry, m.routeMesh);
        w.putU16le(entry + 2, static_cast<std::uint32_t>(m.blocks.size()));
        for (std::size_t b = 0; b < m.blocks.size(); ++b) {
            w.putU32le(entry + 4 + 4 * b, static_cast<std::uint32_t>(pos));
            const Bytes block = JamBlock(m.blocks[b]);
            PutAt(w, pos, block);
            pos += block.size() / 16 + 1;
        }
    }
    // Route meshes can come without blocks, so the test is on the size written and not on the list
    // being empty.
    if (w.size() < kJamLayer2First * 16) w.padTo(kJamLayer2First * 16);
    return w.take();
}

Bytes buildConvertedAccLayer1(const std::vector<ConvertedAccMesh>& meshes) {
    std::set<std::uint32_t> seen;
    ByteWriter w;
    w.u32le(static_cast<std::uint32_t>(meshes.size()));
    w.fill(4 * kListEntries, 0xFF);
    std::size_t pos = kLayer1First;
    for (const auto& m : meshes) {
        CheckIndex(m.listIndex, seen);
        w.putU32le(4 + 4 * m.listIndex, static_cast<std::uint32_t>(pos));
        const Bytes block = AccBlock(m.records);
        PutAt(w, pos, block);
        pos += block.size() / 16 + 1;
    }
    if (meshes.empty()) w.padTo(kLayer1First * 16);
    return w.take();
}

Bytes buildConvertedAccLayer2(const std::vector<ConvertedAccRouteMesh>& meshes) {
    if (meshes.size() > kRouteMeshes) throw std::invalid_argument("more than 110 route meshes");
    ByteWriter w;
    w.u32le(static_cast<std::uint32_t>(meshes.size()));
    w.fill(kAccEntryBytes * kRouteMeshes, 0xFF);
    std::size_t pos = kAccLayer2First;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const auto& m = meshes[i];
        if (m.records.size() > kAccRouteRecords) throw std::invalid_argument("more than 1,600 regulations");
        const std::size_t entry = 4 + kAccEntryBytes * i;
        w.putU16le(entry, m.routeMesh);
        w.putU16le(entry + 2, static_cast<std::uint32_t>(m.records.size()));
        for (std::size_t r = 0; r < m.records.size(); ++r) {
            // Positions lead straight to single regulations here, with no count or offset table in
            // between.
            w.putU32le(entry + 4 + 4 * r, static_cast<std::uint32_t>(pos));
            const Bytes record = buildConvertedRegulation(m.records[r]);
            PutAt(w, pos, record);
            pos += record.size() / 16 + 1;
        }
    }
    if (w.size() < kAccLayer2First * 16) w.padTo(kAccLayer2First * 16);
    return w.take();
}

Bytes buildMeshListFile(const std::vector<std::uint32_t>& keys) {
    if (keys.size() > kListEntries) throw std::invalid_argument("more than 5,000 mesh keys");
    ByteWriter w;
    for (std::uint32_t k : keys) w.u32le(k);
    // Fills up to 20,000 bytes, so the file size does not depend on the number of keys.
    w.fill(4 * (kListEntries - keys.size()), 0xFF);
    return w.take();
}

}  // namespace datakit
