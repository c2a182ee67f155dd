// VICS-to-route conversion blocks: sub-tables, the 2-layer block of a secondary mesh, the
// 3-layer block of a route mesh, and a route data set holding them.
#include "datakit/vics_icnv.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "datakit/vics_mesh.h"
#include "vics_common.h"

namespace datakit {
namespace {

// Packs the route links that belong to VICS links into two kinds of block and stores them as a
// route data set. buildIcnvSubTable is the common core, turning the links of one mesh into a link
// index and records for layer 2 or 3. buildIcnvMeshBlock joins both layers of one mesh, while
// buildIcnvRouteBlock gathers the layer 3 sub-tables of the meshes that share a route mesh.
// icnvRouteBlocks checks the table and collects the blocks, and the list functions select by the
// same conditions. Positions count 16-bit words inside a sub-table but 16-byte units inside a
// block.
constexpr const char* kFormat = "VICS conversion block";
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kMaxMeshes = 5000;
constexpr std::uint16_t kLastRecord = 0x8000;
constexpr std::uint16_t kRowPartLow = 0x52C0, kRowPartHigh = 0x65A0;
constexpr std::uint16_t kColumnPartLow = 0x3000, kColumnPartHigh = 0x4AF0;

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// The 32-byte header: class 3, kind, the key's halves; `words` from word 8 on.
ByteWriter header(std::uint32_t kind, std::uint32_t key) {
    // The kind goes out high half first, the key low half first: key 0x52C03000 is written as
    // 0x3000, then 0x52C0. The bytes from 8 on stay zero until a block builder puts a position or
    // count there.
    ByteWriter w;
    w.u16le(kind >> 16).u16le(kind & 0xFFFF).u16le(key & 0xFFFF).u16le(key >> 16);
    w.zeros(kHeaderBytes - 8);
    return w;
}

// The division drops any remainder, so the caller must have aligned the offset to 16.
std::uint16_t position16(std::size_t byteOffset, const char* what) {
    return static_cast<std::uint16_t>(vics::field(byteOffset / 16, 0xFFFF, kFormat, what));
}

void checkMesh(const IcnvMesh& m) {
    const std::uint16_t row = vicsRowPart(m.vicsMesh), column = vicsColumnPart(m.vicsMesh);
    vics::require(row >= kRowPartLow && row <= kRowPartHigh && column >= kColumnPartLow && column <= kColumnPartHigh,
                  kFormat, "mesh key " + hex(vicsMeshKey(m.vicsMesh)) + " outside the converter's mesh scan");
    if (m.routeMesh)
        vics::field(*m.routeMesh, kIcnvMaxRouteMesh, kFormat, "route mesh of a 3-layer block");
}

// The limit matches the 5,000 places of the file from icnvMeshListFile, which more meshes could
// outgrow.
void checkTable(const IcnvTable& table) {
    vics::field(table.meshes.size(), kMaxMeshes, kFormat, "number of secondary meshes");
    std::set<std::uint16_t> seen;
    for (const auto& m : table.meshes) {
        vics::require(seen.insert(m.vicsMesh).second, kFormat, "mesh " + hex(m.vicsMesh) + " given twice");
        checkMesh(m);
    }
}

}  // namespace

Bytes buildIcnvSubTable(const std::vector<IcnvVicsLink>& links, int layer, IcnvSubTableLayout* layoutOut) {
    vics::require(layer == 2 || layer == 3, kFormat, "sub-table layer " + std::to_string(layer));
    // Links by number, then by group of 2,000 numbers.
    std::vector<const IcnvVicsLink*> sorted;
    for (const auto& l : links) {
        vics::field(l.number, 15999, kFormat, "VICS link number");
        sorted.push_back(&l);
    }
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->number < b->number; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        vics::require(sorted[i]->number != sorted[i - 1]->number, kFormat,
                      "VICS link " + std::to_string(sorted[i]->number) + " given twice");
    // first and last are numbers that occur, not the limits of the 2,000 numbers: links 5, 7 and
    // 2001 form the groups 5 to 7 and 2001 to 2001.
    struct Group {
        std::uint16_t first = 0, last = 0;
        std::vector<const IcnvVicsLink*> links;
    };
    std::vector<Group> groups;
    for (const auto* l : sorted) {
        if (groups.empty() || groups.back().first / 2000 != l->number / 2000) groups.push_back({l->number, l->number, {}});
        groups.back().last = l->number;
        groups.back().links.push_back(l);
    }

    IcnvSubTableLayout layout;
    layout.groups = groups.size();
    // Word positions: groups from word 2, the record table's word pair, the link indexes, the records.
    std::size_t at = 2 + 3 * groups.size() + 2;
    std::vector<std::size_t> indexAt;
    for (const auto& g : groups) {
        indexAt.push_back(at);
        at += 2 * (static_cast<std::size_t>(g.last - g.first) + 1);
    }
    const std::size_t recordsAt = at;
    std::size_t records = 0;
    for (const auto* l : sorted) records += (layer == 2 ? l->layer2 : l->layer3).size();
    vics::field(records, 0xFFFF, kFormat, "number of route link records");

    ByteWriter w;
    w.u16le(0).u16le(vics::field(groups.size(), 0xFFFF, kFormat, "number of groups"));
    for (std::size_t g = 0; g < groups.size(); ++g)
        w.u16le(vics::field(indexAt[g], 0xFFFF, kFormat, "link index position"))
            .u16le(groups[g].first)
            .u16le(static_cast<std::uint32_t>(groups[g].last - groups[g].first + 1));
    w.u16le(vics::field(recordsAt, 0xFFFF, kFormat, "record table position")).u16le(static_cast<std::uint32_t>(records));
    // Running record number, which matches the record table only because this loop and the one
    // writing the records both follow `sorted`. If links 5, 7 and 2001 have 2, 0 and 3 records, 5
    // starts at 0, 7 gets kIcnvNoRecord and 2001 starts at 2.
    std::size_t next = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::size_t k = 0;
        for (std::uint32_t n = groups[g].first; n <= groups[g].last; ++n) {
            // A number that is missing still takes an entry, so number n is found at place n -
            // first. k stays in range because the loop ends at the number of the group's last
            // link.
            if (groups[g].links[k]->number != n) {
                w.u16le(kIcnvNoRecord).u16le(0);
                continue;
            }
            const IcnvVicsLink& l = *groups[g].links[k++];
            const auto& recs = layer == 2 ? l.layer2 : l.layer3;
            const std::uint16_t first = recs.empty() ? kIcnvNoRecord : static_cast<std::uint16_t>(next);
            layout.linkEntry[l.number] = w.size();
            layout.firstRecord[l.number] = first;
            w.u16le(first).u16le(l.length);
            next += recs.size();
        }
    }
    for (const auto* l : sorted) {
        const auto& recs = layer == 2 ? l->layer2 : l->layer3;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const auto& r = recs[i];
            // The top bit of the word marks a link's last record, which leaves 15 bits for the
            // index. No record count is stored per link, so the mark is what ends its records.
            vics::field(r.link, 0x7FFF, kFormat, "route link index");
            w.u16le(r.meshWord).u16le(r.link | (i + 1 == recs.size() ? kLastRecord : 0)).u16le(r.length).u16le(r.offset)
                .u16le(r.secondLength);
        }
    }
    layout.recordTable = 2 * recordsAt;
    layout.records = records;
    layout.size = w.size();
    if (layoutOut) *layoutOut = std::move(layout);
    return w.take();
}

Bytes buildIcnvMeshBlock(const IcnvMesh& mesh, IcnvMeshBlockLayout* layoutOut) {
    IcnvMeshBlockLayout layout;
    const Bytes sub3 = buildIcnvSubTable(mesh.links, 3, &layout.layer3);
    const Bytes sub2 = buildIcnvSubTable(mesh.links, 2, &layout.layer2);
    ByteWriter w = header(kKindIcnvMesh, vicsMeshKey(mesh.vicsMesh));
    layout.sub3 = w.size();
    // The 32-byte header puts this sub-table at position 2. If it is 100 bytes long it ends at
    // 132, and the alignment moves the next one to 144, position 9.
    w.raw(sub3).align(16);
    layout.sub2 = w.size();
    w.raw(sub2);
    w.putU16le(16, position16(layout.sub3, "3-layer sub-table position"));
    w.putU16le(18, position16(layout.sub2, "2-layer sub-table position"));
    if (layoutOut) *layoutOut = std::move(layout);
    return w.take();
}

Bytes buildIcnvRouteBlock(const IcnvTable& table, std::uint16_t routeMesh, IcnvRouteBlockLayout* layoutOut) {
    vics::field(routeMesh, kIcnvMaxRouteMesh, kFormat, "route mesh of a 3-layer block");
    // A mesh without a route mesh compares unequal below and is left out. With no match at all,
    // the block is a header with a count of 0.
    std::map<std::uint32_t, const IcnvMesh*> meshes;  // by mesh key
    for (const auto& m : table.meshes)
        if (m.routeMesh == routeMesh) {
            checkMesh(m);
            vics::require(meshes.emplace(vicsMeshKey(m.vicsMesh), &m).second, kFormat,
                          "mesh " + hex(m.vicsMesh) + " given twice");
        }
    // The primary meshes: base key (row part << 16 | column part of the south-west secondary
    // mesh) -> the 64 entries' meshes.
    std::map<std::uint32_t, std::array<const IcnvMesh*, 64>> primaries;
    for (const auto& [key, m] : meshes) {
        const std::uint32_t row = key >> 16, column = key & 0xFFFF;
        // Bits 4 to 6 of each part give the place inside the primary mesh. Row 0x52D0 and column
        // 0x3020 have the bases 0x5280 and 0x3000 and take entry 5 * 8 + 2 = 42.
        const std::uint32_t baseRow = row & ~0x70u, baseColumn = column & ~0x70u;
        // A new array starts with null pointers, which mark the entries without a mesh when the
        // records are written.
        auto& entries = primaries.try_emplace(baseRow << 16 | baseColumn).first->second;
        entries[((row - baseRow) >> 4) * 8 + ((column - baseColumn) >> 4)] = m;
    }
    IcnvRouteBlockLayout layout;
    layout.records = primaries.size();
    ByteWriter w = header(kKindIcnvRoute, static_cast<std::uint32_t>(routeMesh) << 16);
    w.putU32le(20, static_cast<std::uint32_t>(primaries.size()));
    std::vector<std::pair<std::size_t, const IcnvMesh*>> offsetWords;  // where each mesh's offset goes
    for (const auto& [base, entries] : primaries) {
        // In little-endian order the swapped halves put the row part first, then the column part.
        // With its 64 words a record takes 6 + 128 = 134 bytes.
        w.u32le((base & 0xFFFF) << 16 | base >> 16).u16le(0);
        for (const IcnvMesh* m : entries) {
            if (m) offsetWords.push_back({w.size(), m});
            w.u16le(0xFFFF);
        }
    }
    for (const auto& [at, m] : offsetWords) {
        w.align(16);
        const std::size_t offset = w.size();
        layout.subTable[vicsMeshKey(m->vicsMesh)] = offset;
        // 0xFFFF already stands for an entry without a mesh, so an offset may reach only 0xFFFE.
        // With one primary mesh the records end at 32 + 134 = 166, and the first sub-table goes to
        // 176, written as 11.
        w.putU16le(at, vics::field(offset / 16, 0xFFFE, kFormat, "3-layer sub-table offset"));
        w.raw(buildIcnvSubTable(m->links, 3));
    }
    if (layoutOut) *layoutOut = std::move(layout);
    return w.take();
}

std::vector<RouteBlock> icnvRouteBlocks(const IcnvTable& table) {
    // Repeated meshes must be ruled out first, since the assignment into byKey would let a later
    // one replace an earlier one.
    checkTable(table);
    std::map<std::uint32_t, const IcnvMesh*> byKey;
    std::set<std::uint16_t> routeMeshes;
    for (const auto& m : table.meshes) {
        byKey[vicsMeshKey(m.vicsMesh)] = &m;
        if (m.routeMesh) routeMeshes.insert(*m.routeMesh);
    }
    std::vector<RouteBlock> blocks;
    for (const auto& [key, m] : byKey)
        if (m->block2) blocks.push_back(RouteBlock{kKindIcnvMesh, key, buildIcnvMeshBlock(*m)});
    for (std::uint16_t r : routeMeshes)
        blocks.push_back(RouteBlock{kKindIcnvRoute, static_cast<std::uint32_t>(r) << 16, buildIcnvRouteBlock(table, r)});
    return blocks;
}

Bytes icnvMeshListFile(const IcnvTable& table) {
    checkTable(table);
    // The set gives ascending keys, and its condition is the one by which icnvRouteBlocks makes
    // mesh blocks, so the list names exactly those.
    std::set<std::uint32_t> keys;
    for (const auto& m : table.meshes)
        if (m.block2) keys.insert(vicsMeshKey(m.vicsMesh));
    ByteWriter w;
    for (std::uint32_t k : keys) w.u32le(k);
    while (w.size() < 4 * kMaxMeshes) w.u32le(0xFFFFFFFF);
    return w.take();
}

Bytes icnvRouteListFile(const IcnvTable& table) {
    checkTable(table);
    std::set<std::uint16_t> routeMeshes;
    for (const auto& m : table.meshes)
        if (m.routeMesh) routeMeshes.insert(*m.routeMesh);
    // Unlike the mesh list this one is not padded; its size gives the number of route meshes.
    ByteWriter w;
    for (std::uint16_t r : routeMeshes) w.u16le(r);
    return w.take();
}

RouteDataSetLayout writeIcnvDataSet(const IcnvTable& table, const std::string& folder, RouteDataForm form,
                                    int routeDataNo) {
    RouteDataSet set;
    set.form = form;
    set.routeDataNo = routeDataNo;
    // The blocks are built before writeRouteDataSet is called, so a table that fails a check
    // writes nothing.
    set.blocks = icnvRouteBlocks(table);
    if (form == RouteDataForm::Volumes) {
        Volume map;
        map.fileName = "MAPVOL01.DAT";
        set.mapVolumes = {map};
    }
    return writeRouteDataSet(set, folder);
}

}  // namespace datakit
