// The file mode's fixture: an ICNV table built by the converter from datakit's conversion blocks,
// and readers of the converted congestion and regulation files written from their layout (u32
// counts, 5,000 block positions by mesh_list.log index, route-mesh directories).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../traffic_tables_fixture.h"
#include "convert/icnv_main.h"
#include "convert/icnv_table.h"
#include "datakit/vics_acc.h"
#include "datakit/vics_icnv.h"
#include "datakit/vics_jam.h"
#include "datakit/vics_mesh.h"

namespace jamaccfix {

using datakit::Bytes;
using datakit::IcnvMesh;
using datakit::IcnvRouteRecord;
using datakit::IcnvTable;
using datakit::IcnvVicsLink;
using trafficfix::U16;
using trafficfix::U32;

constexpr std::uint16_t kRef = 0x2030;   // the mesh of most links
constexpr std::uint16_t kNext = 0x2131;  // a second mesh
constexpr std::uint16_t kAway = 0x2232;  // a mesh without conversion block
constexpr std::uint16_t kRoute3 = 0x0003;  // mesh word of the 3-layer records of kRef
constexpr std::uint16_t kRoute4 = 0x0004;  // and of kNext

inline IcnvRouteRecord Rec(std::uint16_t mesh, std::uint16_t link, std::uint16_t length) {
    return IcnvRouteRecord{mesh, link, length, 0, 0xFFFF};
}

// kRef: link 5 (300 m) over two route links of layer 1 and one of layer 2; link 6 (500 m) over
// one each; link 7 (300 m) in layer 1 only; link 2003 (class 1, 200 m) whose layer-1 route link
// sorts first. kNext: link 1 (250 m).
inline IcnvTable Icnv() {
    IcnvTable t;
    t.meshes = {
        IcnvMesh{kRef,
                 {
                     IcnvVicsLink{5, 30, {Rec(0x0123, 7, 20), Rec(0x0124, 8, 10)}, {Rec(kRoute3, 2, 30)}},
                     IcnvVicsLink{6, 50, {Rec(0x0124, 9, 50)}, {Rec(kRoute3, 3, 50)}},
                     IcnvVicsLink{7, 30, {Rec(0x0125, 1, 30)}, {}},
                     IcnvVicsLink{2003, 20, {Rec(0x0100, 4, 20)}, {Rec(kRoute3, 1, 20)}},
                 },
                 3, true},
        IcnvMesh{kNext, {IcnvVicsLink{1, 25, {Rec(0x0200, 5, 25)}, {Rec(kRoute4, 6, 25)}}}, 4, true},
    };
    return t;
}

// A congestion record as read back.
struct JamRec {
    std::uint16_t mesh, link, length, marks, part, offset, start;
    std::int16_t stretch;
    unsigned share() const { return marks & 0x1FFF; }
    unsigned degree() const { return (marks >> 13) & 3; }
};
inline JamRec ReadJamRec(const std::uint8_t* p) {
    return {U16(p), U16(p + 2), U16(p + 4), U16(p + 6), U16(p + 8), U16(p + 10), U16(p + 12),
            static_cast<std::int16_t>(U16(p + 14))};
}

// A converted file, read back by its layout; `ok` false when something it names lies outside.
struct JamLayer1 {
    bool ok = true;
    std::uint32_t meshes = 0;
    std::map<std::uint32_t, std::vector<JamRec>> blocks;  // by mesh_list.log index
    std::map<std::uint32_t, std::uint32_t> positions;
};
inline JamLayer1 ReadJam1(const Bytes& f) {
    JamLayer1 out;
    if (f.size() < 20004) { out.ok = false; return out; }
    out.meshes = U32(f.data());
    for (std::uint32_t i = 0; i < 5000; ++i) {
        const std::uint32_t pos = U32(f.data() + 4 + 4 * i);
        if (pos == 0xFFFFFFFF) continue;
        const std::size_t at = std::size_t{pos} * 16;
        if (at + 4 > f.size() || at + 4 + 44 * std::size_t{U32(f.data() + at)} > f.size()) { out.ok = false; return out; }
        std::vector<JamRec>& recs = out.blocks[i];
        for (std::uint32_t r = 0; r < U32(f.data() + at); ++r) recs.push_back(ReadJamRec(f.data() + at + 4 + 44 * r));
        out.positions[i] = pos;
    }
    return out;
}

struct JamLayer2 {
    bool ok = true;
    std::uint32_t routeMeshes = 0;
    std::map<std::uint16_t, std::vector<std::vector<JamRec>>> blocks;  // by route mesh
};
inline JamLayer2 ReadJam2(const Bytes& f) {
    JamLayer2 out;
    if (f.size() < 113084) { out.ok = false; return out; }
    out.routeMeshes = U32(f.data());
    for (std::size_t e = 0; e < 110; ++e) {
        const std::uint8_t* p = f.data() + 4 + 1028 * e;
        if (U16(p) == 0xFFFF) break;
        auto& list = out.blocks[U16(p)];
        for (std::size_t b = 0; b < U16(p + 2); ++b) {
            const std::size_t at = std::size_t{U32(p + 4 + 4 * b)} * 16;
            if (at + 4 > f.size() || at + 4 + 44 * std::size_t{U32(f.data() + at)} > f.size()) { out.ok = false; return out; }
            std::vector<JamRec> recs;
            for (std::uint32_t r = 0; r < U32(f.data() + at); ++r) recs.push_back(ReadJamRec(f.data() + at + 4 + 44 * r));
            list.push_back(recs);
        }
    }
    return out;
}

// A regulation record as read back.
struct AccEntry {
    std::uint16_t mesh, link, covered, start;
    friend bool operator==(const AccEntry&, const AccEntry&) = default;
};
struct AccRec {
    std::uint8_t flags, type;
    std::uint16_t distance3;
    std::array<std::uint8_t, 2> code;
    std::array<std::uint8_t, 12> time;
    std::vector<AccEntry> entries;
};
inline bool ReadAccRec(const Bytes& f, std::size_t at, AccRec* r) {
    if (at + 20 > f.size()) return false;
    const std::uint8_t* p = f.data() + at;
    r->flags = p[0];
    r->type = p[1];
    r->distance3 = U16(p + 4);
    r->code = {p[6], p[7]};
    std::copy(p + 8, p + 20, r->time.begin());
    const std::size_t n = U16(p + 2);
    if (at + 20 + 8 * n > f.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = p + 20 + 8 * i;
        r->entries.push_back({U16(e), U16(e + 2), U16(e + 4), U16(e + 6)});
    }
    return true;
}

struct AccLayer1 {
    bool ok = true;
    std::uint32_t meshes = 0;
    std::map<std::uint32_t, std::vector<AccRec>> blocks;
    std::map<std::uint32_t, std::vector<std::uint32_t>> offsets;
    std::map<std::uint32_t, std::uint32_t> positions;
};
inline AccLayer1 ReadAcc1(const Bytes& f) {
    AccLayer1 out;
    if (f.size() < 20004) { out.ok = false; return out; }
    out.meshes = U32(f.data());
    for (std::uint32_t i = 0; i < 5000; ++i) {
        const std::uint32_t pos = U32(f.data() + 4 + 4 * i);
        if (pos == 0xFFFFFFFF) continue;
        const std::size_t at = std::size_t{pos} * 16;
        if (at + 804 > f.size() || U32(f.data() + at) > 200) { out.ok = false; return out; }
        out.positions[i] = pos;
        for (std::uint32_t r = 0; r < U32(f.data() + at); ++r) {
            const std::uint32_t off = U32(f.data() + at + 4 + 4 * r);
            AccRec rec;
            if (!ReadAccRec(f, at + off, &rec)) { out.ok = false; return out; }
            out.blocks[i].push_back(rec);
            out.offsets[i].push_back(off);
        }
    }
    return out;
}

struct AccLayer2 {
    bool ok = true;
    std::uint32_t routeMeshes = 0;
    std::map<std::uint16_t, std::vector<AccRec>> records;
    std::map<std::uint16_t, std::vector<std::uint32_t>> positions;
};
inline AccLayer2 ReadAcc2(const Bytes& f) {
    AccLayer2 out;
    if (f.size() < 704444) { out.ok = false; return out; }
    out.routeMeshes = U32(f.data());
    for (std::size_t e = 0; e < 110; ++e) {
        const std::uint8_t* p = f.data() + 4 + 6404 * e;
        if (U16(p) == 0xFFFF) break;
        if (U16(p + 2) > 1600) { out.ok = false; return out; }
        for (std::size_t r = 0; r < U16(p + 2); ++r) {
            const std::uint32_t pos = U32(p + 4 + 4 * r);
            AccRec rec;
            if (!ReadAccRec(f, std::size_t{pos} * 16, &rec)) { out.ok = false; return out; }
            out.records[U16(p)].push_back(rec);
            out.positions[U16(p)].push_back(pos);
        }
    }
    return out;
}

class FileMode : public trafficfix::TrafficTables {
protected:
    // Builds the ICNV table as the converter's table mode does.
    void Build(const IcnvTable& table = Icnv()) {
        WriteIcnv(table, datakit::RouteDataForm::Volumes);
        ASSERT_EQ(rte::make_icnv_tbl(), 0);
    }
    // The mesh_list.log index of a VICS mesh.
    std::uint32_t IndexOf(std::uint16_t vicsMesh) const {
        const Bytes list = datakit::readFile(Path("mesh_list.log"));
        return rte::mesh_index_search(list, datakit::vicsMeshKey(vicsMesh));
    }
    // The converter's file mode.
    std::int32_t Convert(const std::string& jam, const std::string& acc) {
        const char* const args[] = {"icnv_proc", jam.c_str(), acc.c_str()};
        return rte::icnv_main(3, args);
    }
    Bytes Out(const std::string& name) const { return datakit::readFile(Path(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    // Names in the folder other than the data set's and the list files.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            const std::string n = e.path().filename().string();
            if (n.find("JAM") != std::string::npos || n.find("ACC") != std::string::npos ||
                n.find("tmp") != std::string::npos || n.find('~') != std::string::npos)
                names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace jamaccfix
