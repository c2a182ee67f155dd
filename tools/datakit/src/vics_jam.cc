// Congestion input files: blocks of link runs, mesh data and the mesh directory.
#include "datakit/vics_jam.h"

#include "vics_common.h"
#include "vics_directory.h"

namespace datakit {
namespace {

constexpr const char* kFormat = "congestion file";

// Packs one link's flag byte: bit 0 for a stretch that continues, bit 1 for carried, bit 2 for a
// travel byte that follows, bits 3 and 4 for the degree, bits 5 to 7 for the number of position
// words. Degree 2 with a travel time and one position gives 4 | 16 | 32 = 0x34.
std::uint8_t linkFlags(const JamLink& l) {
    vics::field(l.degree, 3, kFormat, "degree");
    vics::field(l.positions.size(), 7, kFormat, "number of position words");
    // The optionals are tested for presence, so a travel time of 0 seconds still sets the bit and
    // takes its byte.
    const bool travel = l.travelSeconds || l.travelByte;
    vics::require(!(l.continues && travel), kFormat, "a travel time on a link whose stretch continues");
    return static_cast<std::uint8_t>((l.continues ? 1 : 0) | (l.carried ? 2 : 0) | (travel ? 4 : 0) | l.degree << 3 |
                                     l.positions.size() << 5);
}

}  // namespace

// Kind goes in bits 15-14, unit in 13-12, head in 11-6, tail in 5-0: kind 1, unit 2, head 5, tail
// 3 gives 0x6143.
std::uint16_t jamPositionWord(const JamPosition& p) {
    vics::field(p.kind, 3, kFormat, "position kind");
    vics::field(p.unit, 3, kFormat, "position unit");
    vics::field(p.head, 63, kFormat, "head distance");
    vics::field(p.tail, 63, kFormat, "tail distance");
    return static_cast<std::uint16_t>(p.kind << 14 | p.unit << 12 | p.head << 6 | p.tail);
}

// Below 128 the byte is the seconds themselves; from there the top bit marks units of 6 seconds.
// 132 s becomes 0x80 | 22 = 0x96, 130 s is refused as no multiple of 6, and 762 s is the longest.
std::uint8_t jamTravelByte(unsigned seconds) {
    if (seconds < 128) return static_cast<std::uint8_t>(seconds);
    vics::require(seconds % 6 == 0 && seconds / 6 <= 127, kFormat,
                  "travel time " + std::to_string(seconds) + " s neither below 128 nor 6 times 0..127");
    return static_cast<std::uint8_t>(0x80 | seconds / 6);
}

Bytes buildJamBlock(const JamBlock& block) {
    vics::require(!block.runs.empty(), kFormat, "a block without runs");
    ByteWriter w;
    w.u16be(0).u16be(vics::field(block.runs.size(), 0xFFFF, kFormat, "number of runs"));
    for (const auto& run : block.runs) {
        vics::require(!run.links.empty(), kFormat, "a run without links");
        vics::field(run.roadClass, 3, kFormat, "road class");
        // The run's last link must fit the 12 bits below the road class: 6 links from 4090 end at
        // 4095, a seventh is refused. The check for an empty run comes first because size() - 1
        // would wrap.
        vics::field(run.firstLink + run.links.size() - 1, 4095, kFormat, "link number of a run");
        w.u8(vics::field(run.links.size(), 255, kFormat, "number of links of a run"));
        w.u16be(run.roadClass << 12 | run.firstLink);
        for (const auto& l : run.links) {
            const std::uint8_t flags = linkFlags(l);
            // A raw flag byte replaces the computed one, but linkFlags has still checked the link,
            // and the bytes that follow depend on the link's fields, not on the raw bits.
            w.u8(l.rawFlags.value_or(flags));
            if (l.travelByte)
                w.u8(*l.travelByte);
            else if (l.travelSeconds)
                w.u8(jamTravelByte(*l.travelSeconds));
            for (const auto& p : l.positions) w.u16be(jamPositionWord(p));
        }
    }
    return w.take();
}

Bytes buildJamFile(const JamFile& file, JamFileLayout* layoutOut) {
    JamFileLayout layout;
    std::vector<std::pair<std::uint16_t, Bytes>> meshes;
    for (const auto& m : file.meshes) {
        std::vector<Bytes> blocks;
        for (const auto& b : m.blocks) blocks.push_back(buildJamBlock(b));
        ByteWriter d;
        d.u16le(vics::field(blocks.size(), 0x7FFF, kFormat, "number of blocks")).zeros(14);
        // Offsets count from the start of this mesh's data, past its 16-byte head and a 16-byte
        // entry per block. With two blocks the first lies at 48; if it has 20 bytes, the second
        // lies at 68. The blocks are built beforehand because the table needs their sizes.
        std::size_t at = 16 + 16 * blocks.size();
        std::vector<std::size_t> offsets, sizes;
        for (const auto& b : blocks) {
            d.u32le(vics::field(at, 0xFFFFFFFF, kFormat, "block offset")).zeros(12);
            offsets.push_back(at);
            sizes.push_back(b.size());
            at += b.size();
        }
        for (const auto& b : blocks) d.raw(b);
        layout.blocks.push_back(std::move(offsets));
        layout.blockSizes.push_back(std::move(sizes));
        meshes.emplace_back(m.vicsMesh, d.take());
    }
    Bytes out = vics::meshDirectoryFile(meshes, kFormat, &layout.meshData, &layout.blocks);
    if (layoutOut) *layoutOut = std::move(layout);
    return out;
}

void writeJamFile(const JamFile& file, const std::string& path, JamFileLayout* layout) {
    writeFile(path, buildJamFile(file, layout));
}

}  // namespace datakit
