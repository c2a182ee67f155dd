// Regulation input files: records of kinds 0 and 1, items, mesh data and the mesh directory.
#include "datakit/vics_acc.h"

#include "vics_common.h"
#include "vics_directory.h"

namespace datakit {
namespace {

// Turns descriptions of regulation data into the exact bytes of an input file. buildAccFile works
// from the outside in: buildAccItem makes an item's bytes, buildAccRecord picks the encoder for
// the item's kind, and vics::meshDirectoryFile puts the directory in front of the finished meshes.
// A value that does not fit its field throws before writeAccFile writes anything. Item offsets are
// first noted within a mesh's data and become file offsets only in the last step.
constexpr const char* kFormat = "regulation file";
// Type byte, flag word and run count take 5 bytes, padding reaches 12, then the length word, code
// pair and time bytes add 2 + 2 + 6.
constexpr std::size_t kHeadBytes1 = 22;

// Puts the road class in bits 4 and 5 and the top four bits of the link number below it; bits 6
// and 7 stay clear for the flags the callers add. Class 2, link 0x123 gives 0x21, and the caller
// writes 0x23 next.
std::uint8_t linkHigh(unsigned roadClass, unsigned link) {
    vics::field(roadClass, 3, kFormat, "road class");
    vics::field(link, 4095, kFormat, "link number");
    return static_cast<std::uint8_t>(roadClass << 4 | link >> 8);
}

Bytes kind0(const AccRecord& r) {
    vics::require(r.runs.empty() && !r.length, kFormat, "a kind 0 record with runs or a length");
    vics::require(!r.groups.empty(), kFormat, "a kind 0 record without link groups");
    ByteWriter w;
    // The four high bits announce the optional parts, which follow the groups in the order of
    // these bits from the top down; the writes below must keep that order.
    w.u8(r.flagBits | (r.distances ? 0x80 : 0) | (r.codePair ? 0x40 : 0) | (r.time ? 0x20 : 0) | (r.skipList ? 0x10 : 0));
    w.u8(r.typeByte);
    w.u8(vics::field(r.groups.size(), 63, kFormat, "number of link groups"));
    for (std::size_t i = 0; i < r.groups.size(); ++i) {
        const AccGroup& g = r.groups[i];
        w.u8(linkHigh(g.roadClass, g.link) | (g.mesh ? 0x80 : 0) | (g.extra ? 0x40 : 0));
        w.u8(g.link & 0xFF);
        // Groups from the third on carry a count byte. The first two stand for one link each, so
        // another count there is refused rather than lost.
        if (i >= 2) {
            vics::require(g.count >= 1, kFormat, "a run of no links");
            w.u8(vics::field(g.count, 255, kFormat, "links of a run"));
        } else {
            vics::require(g.count == 1, kFormat, "a count on the first or the last link group");
        }
        if (g.mesh) w.u16be(*g.mesh);
        if (g.extra) w.u8(vics::field(g.extra->size(), 255, kFormat, "extra block length")).raw(*g.extra);
    }
    if (r.distances)
        for (const auto& d : *r.distances)
            w.u8(vics::field(d.unit, 3, kFormat, "distance unit") << 6 | vics::field(d.value, 63, kFormat, "distance"));
    if (r.codePair) w.u8((*r.codePair)[0]).u8((*r.codePair)[1]);
    if (r.time) {
        const auto t = accTimeBytes(*r.time);
        w.raw(t.data(), t.size());
    }
    if (r.skipList) {
        w.u8(vics::field(r.skipList->size(), 63, kFormat, "skip list entries"));
        for (const auto& e : *r.skipList) {
            // The emptiness test has to come first, because the size check reads the first byte.
            vics::require(!e.empty() && e.size() == ((e[0] & 0x80) ? 5u : 3u), kFormat,
                          "a skip entry of " + std::to_string(e.size()) + " bytes its first byte does not announce");
            w.raw(e);
        }
    }
    return w.take();
}

Bytes kind1(const AccRecord& r) {
    vics::require(r.groups.empty() && !r.distances && !r.skipList, kFormat,
                  "a kind 1 record with link groups, distances or a skip list");
    vics::require(!r.runs.empty(), kFormat, "a kind 1 record without runs");
    vics::field(r.flagBits, 3, kFormat, "record flag bits");
    ByteWriter w;
    w.u8(r.typeByte);
    // The flag bits go to bits 8 and 9; a value above 3 would run into the time bit, 0x400.
    w.u16le(r.flagBits << 8 | (r.time ? 0x400 : 0) | (r.codePair ? 0x800 : 0) | (r.length ? 0x1000 : 0));
    w.u16le(vics::field(r.runs.size(), 0xFFFF, kFormat, "number of runs"));
    w.padTo(12);
    // The top bit marks a length as present, which keeps a given length of 0 apart from none; 300
    // is written as 0x812C.
    w.u16le(r.length ? 0x8000 | vics::field(*r.length, 0x7FFF, kFormat, "length") : 0);
    if (r.codePair)
        w.u8((*r.codePair)[0]).u8((*r.codePair)[1]);
    else
        w.zeros(2);
    if (r.time) {
        const auto t = accTimeBytes(*r.time);
        w.raw(t.data(), t.size());
    }
    // Without a time condition this fills its six bytes, so the runs start at byte 22 either way.
    w.padTo(kHeadBytes1);
    for (const auto& run : r.runs) {
        vics::require(run.count >= 1, kFormat, "a run of no links");
        vics::require(!run.last || run.count == 1, kFormat, "a last-link run whose count is not 1");
        w.u8(linkHigh(run.roadClass, run.link) | (run.last ? 0x80 : 0));
        w.u8(run.link & 0xFF);
        w.u8(vics::field(run.count, 255, kFormat, "links of a run"));
    }
    return w.take();
}

}  // namespace

std::array<std::uint8_t, 6> accTimeBytes(const AccTimeCondition& t) {
    // Day, hour and minute take 5, 5 and 6 bits; day 15, 8:30 gives 0x7A1E. The limits are these
    // widths, not the calendar, so hour 24 passes.
    const auto stamp = [](unsigned day, unsigned hour, unsigned minute) {
        return vics::field(day, 31, kFormat, "day") << 11 | vics::field(hour, 31, kFormat, "hour") << 6 |
               vics::field(minute, 63, kFormat, "minute");
    };
    const std::uint32_t from = stamp(t.fromDay, t.fromHour, t.fromMinute);
    const std::uint32_t to = stamp(t.toDay, t.toHour, t.toMinute);
    return {static_cast<std::uint8_t>(t.daily ? 0x80 : 0),
            static_cast<std::uint8_t>(vics::field(t.fromMonth, 15, kFormat, "from month") << 4 |
                                      vics::field(t.toMonth, 15, kFormat, "to month")),
            static_cast<std::uint8_t>(from >> 8), static_cast<std::uint8_t>(from & 0xFF),
            static_cast<std::uint8_t>(to >> 8), static_cast<std::uint8_t>(to & 0xFF)};
}

Bytes buildAccRecord(const AccRecord& record, std::uint16_t kind) {
    vics::require(kind == 0 || kind == 1, kFormat, "record of item kind " + std::to_string(kind));
    vics::field(record.flagBits, 3, kFormat, "record flag bits");
    return kind == 0 ? kind0(record) : kind1(record);
}

Bytes buildAccItem(const AccItem& item) {
    if (item.kind != 0 && item.kind != 1) {
        vics::require(item.records.empty(), kFormat, "records in an item of kind " + std::to_string(item.kind));
        return item.raw;
    }
    vics::require(item.raw.empty(), kFormat, "raw bytes in an item of kind " + std::to_string(item.kind));
    const std::uint32_t n = vics::field(item.records.size(), 255, kFormat, "records of an item");
    ByteWriter w;
    // Kind 0 has its record count in byte 2, after a zero word; kind 1 has it in byte 0, before a
    // zero byte.
    if (item.kind == 0)
        w.u16le(0).u8(n);
    else
        w.u8(n).u8(0);
    for (const auto& r : item.records) w.raw(buildAccRecord(r, item.kind));
    return w.take();
}

Bytes buildAccFile(const AccFile& file, AccFileLayout* layoutOut) {
    AccFileLayout layout;
    std::vector<std::pair<std::uint16_t, Bytes>> meshes;
    for (const auto& m : file.meshes) {
        const std::size_t n = vics::field(m.items.size(), 0xFFFF, kFormat, "number of items");
        ByteWriter d;
        // Reserves 16 * (n + 1) bytes, so that entries can be filled in while items are appended.
        // With two items the kinds sit at 6 and 22, the offsets at 16 and 32, and the first item
        // starts at 48.
        d.u16le(static_cast<std::uint32_t>(n)).zeros(16 * n + 14);
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < n; ++i) {
            const Bytes item = buildAccItem(m.items[i]);
            d.putU16le(6 + 16 * i, m.items[i].kind);
            d.putU32le(16 + 16 * i, vics::field(d.size(), 0xFFFFFFFF, kFormat, "item offset"));
            offsets.push_back(d.size());
            d.raw(item);
        }
        layout.items.push_back(std::move(offsets));
        meshes.emplace_back(m.vicsMesh, d.take());
    }
    // Rebases layout.items in place: with two meshes the first mesh's data starts at 20, so its
    // item at 48 becomes 68.
    Bytes out = vics::meshDirectoryFile(meshes, kFormat, &layout.meshData, &layout.items);
    if (layoutOut) *layoutOut = std::move(layout);
    return out;
}

void writeAccFile(const AccFile& file, const std::string& path, AccFileLayout* layout) {
    writeFile(path, buildAccFile(file, layout));
}

}  // namespace datakit
