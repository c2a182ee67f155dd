/*
 * Writes the sample meshes to bytes and reads them back with a separate walker, so an error in the
 * writer is not hidden by sharing its code. The walker reduces a block to counts, names and header
 * fields, which the tests compare with the block in memory and with the key computed from column
 * and row. Further tests cover the CP932 texts, the mix of kinds, the joining of roads between
 * neighbouring meshes, and the placing of blocks in a volume. Several tests rely on the order of
 * the sample list.
 */
#include "datakit/mesh_sample.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "datakit/mesh_code.h"

namespace {

using datakit::ByteReader;
using datakit::Bytes;
using datakit::MeshBlock;
using datakit::sampleMeshes;

// UTF-8 to CP932 through the C library's converter.
std::string toCp932(std::string_view utf8) {
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    // A CP932 character needs at most two bytes and a UTF-8 one at least one, so twice the input
    // is enough room.
    std::string in(utf8), out(in.size() * 2 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    // Closed before the result is checked, so the throw below does not leak the descriptor.
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible");
    // iconv has lowered ol to the unused room. Six input bytes give a buffer of 16; if four are
    // written, ol is 12 and four remain.
    out.resize(out.size() - ol);
    return out;
}

TEST(MeshSample, TextsAreTheirCp932Bytes) {
    for (const auto& t : datakit::sampleTexts()) EXPECT_EQ(toCp932(t.utf8), std::string(t.cp932)) << t.utf8;
    EXPECT_EQ(datakit::sample_text::kTokyo.cp932, "\x93\x8C\x8B\x9E");
}

// What a walk over a block by the format finds.
struct Walked {
    std::uint32_t kind = 0, code = 0;
    int sub = 0;
    std::map<int, int> roadsByClass;   // polylines per road class
    int roadPoints = 0;
    std::map<std::pair<int, int>, int> areasByCodeClass;  // (element code, class) -> elements
    std::vector<std::string> names;
    std::vector<std::uint16_t> nameCodes;
    int symbols = 0;
};

// A walk over a block written by the writer, following the format without the writer's code.
Walked walk(const Bytes& b) {
    Walked w;
    ByteReader r(b);
    // A 32-bit value is stored high word first, each word little-endian: 0x10013 is the words
    // 0x0001, 0x0013.
    w.kind = static_cast<std::uint32_t>(r.u16le()) << 16;
    w.kind |= r.u16le();
    w.code = static_cast<std::uint32_t>(r.u16le()) << 16;
    w.code |= r.u16le();
    r.skip(2);
    w.sub = r.u16le();
    r.seek(24);
    // A braced list is evaluated left to right, so the four reads keep file order: roads, areas,
    // names, symbols. An offset of zero means the section is absent.
    const std::uint16_t off[4] = {r.u16le(), r.u16le(), r.u16le(), r.u16le()};
    const bool packed = (w.kind & 0x100) != 0;
    const int level = datakit::dataLevelOf(w.kind);
    // Offsets count four-byte units, from byte 24 in a packed block and from byte 0 otherwise:
    // offset 8 is byte 56 or byte 32.
    const auto start = [&](std::uint16_t o) { return (packed ? 24u : 0u) + 4u * o; };
    // Steps over an extension, whose size depends on its third byte: six bytes if both top bits
    // are set, else four.
    const auto extension = [&](ByteReader& x) {
        const std::size_t at = x.pos();
        x.skip(2);
        const bool six = (x.u8() & 0xC0) == 0xC0;
        x.seek(at + (six ? 6 : 4));
    };

    if (off[0]) {
        const std::size_t s = start(off[0]);
        ByteReader e(b);
        // The unpacked road section has four more bytes ahead of its group count.
        e.seek(s + (packed ? 0 : 4));
        const std::uint32_t n = e.u32le();
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint16_t groupWords = e.u16le();
            // The top four bits are the road class and the low twelve the number of polylines:
            // 0x3002 is class 3 with two.
            const std::uint16_t cc = e.u16le();
            // A second reader follows the group's data, so the first stays in the table of groups.
            ByteReader p(b);
            p.seek(s + 2u * groupWords);
            for (int k = 0; k < (cc & 0xFFF); ++k) {
                const std::size_t first = p.pos();
                const std::uint16_t attr = p.u16le();
                if (packed) {
                    // From level 3 up, each of these two attribute bits adds four bytes before the
                    // point count.
                    if (level >= 3) p.skip(((attr & 0x20) ? 4 : 0) + ((attr & 0x10) ? 4 : 0));
                    const std::uint16_t pts = p.u16le();
                    p.skip(2u * pts + 2);
                    w.roadPoints += pts;
                } else if (level <= 2) {
                    p.skip(2);
                    const std::uint16_t pts = p.u16le();
                    p.skip(4u * pts + 2);
                    w.roadPoints += pts;
                } else {
                    const std::uint16_t flags = p.u16le();
                    std::uint16_t length = 0;
                    if (flags & 0x800) {
                        p.skip(2);
                        length = p.u16le();
                    }
                    p.skip(((attr & 0x20) ? 4 : 0) + ((attr & 0x10) ? 4 : 0));
                    const std::uint16_t pts = p.u16le();
                    for (int q = 0; q < pts; ++q) {
                        const std::uint16_t x = p.u16le(), y = p.u16le();
                        // Each set bit from 10 to 15 of x announces one more word after the point;
                        // 0x0C05 has bits 10 and 11 set, so four bytes follow.
                        for (int bit = 10; bit < 16; ++bit)
                            if (x & (1 << bit)) p.skip(2);
                        if (y & 0x8000) p.skip(6);
                        if (y & 0x4000) extension(p);
                    }
                    w.roadPoints += pts;
                    // The length counts words from the start of the record, so seeking by it
                    // passes whatever follows the points. Without a length, one closing word is
                    // skipped.
                    if (flags & 0x800) p.seek(first + 2u * length);
                    else p.skip(2);
                }
                ++w.roadsByClass[cc >> 12];
            }
        }
    }
    if (off[1]) {
        const std::size_t s = start(off[1]);
        ByteReader e(b);
        e.seek(s);
        const std::uint32_t n = e.u32le();
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint16_t e0 = e.u16le(), e1 = e.u16le();
            // Both words of the entry are already read here, so skipping a marked or empty entry
            // keeps the table aligned.
            if ((e0 >> 10) == 0x3F || (e0 & 0x3FF) == 0) continue;
            ByteReader p(b);
            // Area offsets count four-byte units from the section start, while road group offsets
            // count two-byte ones.
            p.seek(s + 4u * e1);
            for (int k = 0; k < (e0 & 0x3FF); ++k) {
                const std::uint16_t cw = p.u16le();
                const std::uint16_t attr = p.u16le();
                const int code = cw & 0x7F;
                // Codes 36 to 40 carry one to five extra words: 36 skips two bytes, 40 skips ten.
                if (code >= 36 && code <= 40) p.skip(2u * (code - 35));
                const std::uint16_t pts = p.u16le();
                p.skip((packed ? 2u : 4u) * pts);
                if (cw & 0x80) extension(p);
                ++w.areasByCodeClass[{code, attr >> 8}];
            }
        }
    }
    if (off[2]) {
        ByteReader p(b);
        p.seek(start(off[2]));
        const std::uint16_t n = p.u16le();
        for (int i = 0; i < n; ++i) {
            const std::uint16_t cw = p.u16le();
            p.skip(packed ? 2 : 4);
            // The low two bits of the code word give the number of optional words, so between two
            // and eight bytes go by.
            p.skip(2 + 2u * (cw & 3));
            const std::uint8_t len = p.u8();
            const Bytes text = p.raw(len);
            // Here and for symbols the extension bit counts in unpacked blocks only; for areas it
            // is honoured in both forms.
            if (!packed && (cw & 0x80)) extension(p);
            w.names.emplace_back(text.begin(), text.end());
            w.nameCodes.push_back(cw);
        }
    }
    if (off[3]) {
        ByteReader p(b);
        p.seek(start(off[3]));
        const std::uint16_t n = p.u16le();
        for (int i = 0; i < n; ++i) {
            const std::uint16_t cw = p.u16le();
            p.skip(packed ? 4 : 6);
            if (!packed && (cw & 0x80)) extension(p);
            ++w.symbols;
        }
    }
    return w;
}

TEST(MeshSample, EveryMeshWalksAsDescribed) {
    const auto& meshes = sampleMeshes();
    ASSERT_EQ(meshes.size(), 7u);
    std::set<std::string> allNames;
    std::set<int> allRoadClasses;
    for (const auto& m : meshes) {
        SCOPED_TRACE(m.label);
        const Bytes bytes = datakit::writeMeshBlock(m.block);
        const Walked w = walk(bytes);
        const auto key = datakit::meshKey(m.block.kind, m.column, m.row);
        ASSERT_TRUE(key);
        EXPECT_EQ(w.kind, key->kind);
        EXPECT_EQ(w.code, key->code);
        EXPECT_EQ(w.sub, key->sub);
        EXPECT_EQ(datakit::dataLevelOf(m.block.kind), m.level);

        // Groups of one class are summed, as in the walk. A group without polylines would leave a
        // zero entry here that the walk does not make, and the maps would differ.
        std::map<int, int> roads;
        int roadPoints = 0;
        for (const auto& g : m.block.roads->groups) {
            roads[g.roadClass] += static_cast<int>(g.polylines.size());
            for (const auto& p : g.polylines) roadPoints += static_cast<int>(p.points.size());
        }
        EXPECT_EQ(w.roadsByClass, roads);
        EXPECT_EQ(w.roadPoints, roadPoints);
        std::map<std::pair<int, int>, int> areas;
        for (const auto& g : m.block.areas->groups)
            for (const auto& e : g.elements) ++areas[{e.code, e.areaClass}];
        EXPECT_EQ(w.areasByCodeClass, areas);
        // Equal sizes must hold before the loop indexes both lists.
        ASSERT_EQ(w.names.size(), m.block.names->records.size());
        for (std::size_t i = 0; i < w.names.size(); ++i) EXPECT_EQ(w.names[i], m.block.names->records[i].text);
        EXPECT_EQ(w.symbols, static_cast<int>(m.block.symbols->records.size()));

        allNames.insert(w.names.begin(), w.names.end());
        for (const auto& [cls, n] : w.roadsByClass) allRoadClasses.insert(cls);
        // Every mesh is covered by land first.
        EXPECT_EQ(m.block.areas->groups.front().elements.front().areaClass, datakit::sample_class::kLand);
    }
    // A text added to the samples must also be used as a name in some mesh, or this fails.
    for (const auto& t : datakit::sampleTexts()) EXPECT_TRUE(allNames.count(std::string(t.cp932))) << t.utf8;
    for (const char* shield : {"R1", "R246", "R1234", "A12"}) EXPECT_TRUE(allNames.count(shield)) << shield;
    EXPECT_EQ(allRoadClasses, (std::set<int>{1, 3, 5, 7, 8}));
}

TEST(MeshSample, LayoutsAndLevels) {
    const auto& meshes = sampleMeshes();
    std::multiset<std::uint32_t> kinds;
    for (const auto& m : meshes) kinds.insert(m.block.kind);
    EXPECT_EQ(kinds.count(0x10013), 4u);
    EXPECT_EQ(kinds.count(0x10003), 1u);
    EXPECT_EQ(kinds.count(0x10113), 1u);
    EXPECT_EQ(kinds.count(0x10021), 1u);
    // Tokyo station's mesh holds the station with its named symbol.
    const auto& station = meshes[0];
    EXPECT_EQ(station.column, 5590);
    EXPECT_EQ(station.row, 7540);
    bool named = false;
    for (const auto& n : station.block.names->records)
        if (n.text == datakit::sample_text::kTokyoStation.cp932) {
            EXPECT_EQ(n.code & 0xFF, 24);
            EXPECT_EQ(n.x, 343);
            EXPECT_EQ(n.y, 445);
            named = true;
        }
    EXPECT_TRUE(named);
    // The column quarter is the units digit and the row quarter the tens: 2 + 10 * 3.
    EXPECT_EQ(meshes[5].block.sub, 32);  // quarter (2, 3)
}

TEST(MeshSample, RoadsContinueAcrossMeshEdges) {
    // Where a cut road leaves mesh (5590, r) at its east edge it enters (5591, r) at x = 0, at the
    // same height (to the rounding of one point).
    const auto& meshes = sampleMeshes();
    for (int row = 0; row < 2; ++row) {
        // The first four samples must stay ordered west, east, west, east.
        const MeshBlock& west = meshes[2 * row].block;
        const MeshBlock& east = meshes[2 * row + 1].block;
        // Multisets keep duplicates, so two roads crossing at one height must both continue on the
        // other side.
        std::multiset<int> leaving, entering;
        for (const auto& g : west.roads->groups)
            for (const auto& p : g.polylines)
                for (const auto& pt : p.points)
                    if (pt.x == 512) leaving.insert(pt.y);
        for (const auto& g : east.roads->groups)
            for (const auto& p : g.polylines)
                for (const auto& pt : p.points)
                    if (pt.x == 0) entering.insert(pt.y);
        // Without this, two meshes with no crossing roads would compare equal and pass.
        EXPECT_FALSE(leaving.empty());
        EXPECT_EQ(leaving, entering);
    }
}

TEST(MeshSample, DataSetHoldsEveryMesh) {
    const auto set = datakit::sampleDataSet(true);
    ASSERT_EQ(set.volumes.size(), 1u);
    datakit::VolumeLayout layout;
    const Bytes file = datakit::buildVolume(set.volumes[0], &layout);
    for (const auto& m : sampleMeshes()) {
        // The lookup uses kind and code without the sub number.
        const auto* placed = layout.find(m.block.kind, m.block.code);
        ASSERT_NE(placed, nullptr) << m.label;
        const Bytes bytes = datakit::writeMeshBlock(m.block);
        // The block must sit in the volume byte for byte as the writer produced it.
        EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(placed->fileOffset()),
                        file.begin() + static_cast<std::ptrdiff_t>(placed->fileOffset() + bytes.size())),
                  bytes);
    }
    ASSERT_EQ(set.stdBlocks.size(), sampleMeshes().size());
    // Dropping the first 26 characters leaves the file name, which is the sub number of sample 5.
    EXPECT_EQ(datakit::stdFilePath(set.stdBlocks[5].kind, set.stdBlocks[5].code, set.stdBlocks[5].sub).substr(26),
              "32.STD");
    EXPECT_EQ(datakit::volumeListText(set.volumes), "ORVANDEL SAMPLE\r\n1.00\r\n1\r\nSAMPLE.DAT\r\n");
}

}  // namespace
