/*
 * Tests the building of map data sets: volume files with their directory sector, index blocks and
 * data blocks, the text list of volumes, and the files that hold a single block. Expected results
 * come either from bytes written out by hand or from VolumeWalker, which reads a finished volume
 * back from the directory sector down the chain of index blocks. A typical volume test fills a
 * Volume, calls buildVolume and compares what the walker and the layout report with the blocks put
 * in. Positions in a volume are logical and start at 307,200 (sector 150), so that amount is
 * subtracted to get a file offset. The last tests write a complete DataSet to a temporary
 * directory and read it back.
 */
#include "datakit/map_data_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

#include "datakit/lzw.h"
#include "datakit/mesh_code.h"

namespace {

using datakit::BlockKey;
using datakit::ByteReader;
using datakit::Bytes;
using datakit::DataSet;
using datakit::RecordTableType;
using datakit::StdBlock;
using datakit::StdForm;
using datakit::Volume;
using datakit::VolumeBlock;
using datakit::VolumeLayout;

// Takes ints so that the tables below can be written without casts; a value is cut to its low 8
// bits, so callers split wider numbers themselves.
Bytes bytesOf(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Byte i is seed + 7i modulo 256. As 7 is odd, the pattern repeats only after 256 bytes, so a
// shifted copy of a block shows up; two different seeds differ at every position, so swapped
// blocks show up too.
Bytes filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// Does no bounds check: at + n must not exceed b.size(), otherwise the iterators run past the end.
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// A reader of volume files kept apart from the writer: it follows the directory sector, the
// kind entries and the six record tables step by step, and finds index blocks by its own copy
// of the chain rules.
class VolumeWalker {
public:
    // Where a block lies: position is a logical byte address, not a file offset, and length is
    // counted in bytes of whole units or sectors, so it includes padding. A length of 0 marks a
    // record that holds no block.
    struct Loc {
        std::uint64_t position = 0;
        std::uint32_t length = 0;
    };

    // Keeps a reference rather than a copy, so the bytes must outlive the walker. The tests
    // therefore hold each file in a named variable first.
    explicit VolumeWalker(const Bytes& file) : file_(file) {}

    Bytes read(const Loc& at) const {
        ByteReader r(file_);
        // The file starts at logical byte 307,200 (150 sectors of 2,048), so logical 0x53800 is
        // read at file offset 0x8800.
        r.seek(at.position - 307200);
        return r.raw(at.length);
    }

    // Finds the root index of a class in the directory sector at file offset 32,768. Two counts
    // sit at 930 and 932: the first counts 8-byte entries from 940 on, the second the 10-byte
    // class entries that follow them.
    std::optional<Loc> classRoot(std::uint16_t dataClass) const {
        ByteReader r(file_);
        r.seek(32768 + 930);
        const std::uint16_t a = r.u16le();
        const std::uint16_t b = r.u16le();
        // The class entries have no fixed place: with two 8-byte entries ahead of them they start
        // at 956 instead of 940.
        r.seek(32768 + 940 + 8 * a);
        for (int i = 0; i < b; ++i) {
            r.skip(2);
            const std::uint16_t c = r.u16le();
            r.skip(2);
            // The address is in minutes, seconds and frames, stored as plain binary: 00 02 11
            // means 0:02:17, which is 2 x 75 + 17 = sector 167. The declarators are evaluated in
            // order, so the four reads follow the byte order.
            const std::uint32_t minutes = r.u8(), seconds = r.u8(), frames = r.u8(), sectors = r.u8();
            if (c == dataClass) return Loc{((minutes * 60 + seconds) * 75 + frames) * 2048ull, sectors * 2048};
        }
        return std::nullopt;
    }

    // Looks up one code in the record table of its kind. The block has 16 bytes ahead of the entry
    // count, then 10-byte kind entries from byte 18, each naming a table type, a record count and
    // the table's place. The first entry of the kind decides: each case of the switch returns, so
    // no later entry is tried.
    static std::optional<Loc> inIndex(const Bytes& block, std::uint32_t kind, std::uint32_t code) {
        ByteReader r(block);
        r.seek(16);
        const std::uint16_t entries = r.u16le();
        for (int e = 0; e < entries; ++e) {
            r.seek(18 + 10 * e);
            const std::uint32_t k = (static_cast<std::uint32_t>(r.u16le()) << 16) | r.u16le();
            // Bit 15 is a flag that does not alter the table's layout, so it is masked off before
            // the type is compared.
            const std::uint16_t type = r.u16le() & 0x7FFF;
            const std::uint16_t n = r.u16le();
            const std::uint16_t words = r.u16le();
            if (k != kind) continue;
            ByteReader t(block);
            // The table's place is counted in 16-bit words from the start of the block: word 14 is
            // byte 28, right behind a single kind entry (18 + 10).
            t.seek(words * 2u);
            // The low digit of the type gives the record size: 1 for packed records of 4 bytes, 2
            // for wide ones of 6. The higher digits say how a record is found.
            const bool wide = (type & 0xF) == 2;
            // Reads one record at the reader's place and moves past it; position and length are
            // both stored in units of 512 bytes.
            const auto record = [&]() {
                if (wide) {
                    // The wide form has a 24-bit unit number, low byte first, one byte that is
                    // skipped, then a 16-bit length. A0 02 00 00 01 00 is unit 0x2A0, one unit
                    // long.
                    std::uint32_t pos = t.u8();
                    pos |= static_cast<std::uint32_t>(t.u8()) << 8;
                    pos |= static_cast<std::uint32_t>(t.u8()) << 16;
                    t.skip(1);
                    return Loc{pos * 512ull, t.u16le() * 512u};
                }
                // The packed form puts the unit number in the upper 24 bits and the length in the
                // low 8, so it can express at most 255 units. 01 A0 02 00 reads as 0x0002A001:
                // unit 0x2A0, one unit long.
                const std::uint32_t v = t.u32le();
                return Loc{(v >> 8) * 512ull, (v & 0xFF) * 512u};
            };
            switch (type) {
            case 0x1101:
            case 0x1102: {
                // A direct table stores the first high half once and then one record for each
                // following value, so the difference is the record's index. It is computed as a
                // signed int so that a code below the first value becomes negative and is turned
                // away by the range check.
                const int i = static_cast<int>(code >> 16) - t.u16le();
                if (i < 0 || i >= n) return std::nullopt;
                t.skip(static_cast<std::size_t>(i) * (wide ? 6 : 4));
                return record();
            }
            case 0x101:
            case 0x102:
                for (int i = 0; i < n; ++i) {
                    const std::uint16_t key = t.u16le();
                    // The record is read before the key is compared because reading it is what
                    // moves the reader to the next key.
                    const Loc l = record();
                    if (key == (code >> 16)) return l;
                }
                return std::nullopt;
            case 0x201:
            case 0x202:
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t key = (static_cast<std::uint32_t>(t.u16le()) << 16) | t.u16le();
                    const Loc l = record();
                    if (key == code) return l;
                }
                return std::nullopt;
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The index that lists a block: map kinds by the second-lowest hex digit of the kind, the
    // route kinds used in these tests by their table, anything else as the test says.
    static std::optional<BlockKey> parentOf(std::uint32_t kind, std::uint32_t code) {
        // In class 1 the chain has up to three index levels: a kind with digit 2 hangs under
        // 0x10014, which has digit 1 and hangs under 0x10002, which has digit 0 and hangs under
        // the root. Each step lowers the digit, so the recursion in find ends. Any other digit has
        // no rule and gives no parent.
        if ((kind >> 16) == 1) {
            switch ((kind >> 4) & 0xF) {
            case 0: return BlockKey{0x10000, 0};
            // The masks keep the upper bits of both halves of the code, so neighbouring blocks
            // share an index block. 0xFF80FF80 clears 7 low bits of each half and 0xFFF0FFF0
            // clears 4, so the second-level index covers the larger area.
            case 1: return BlockKey{0x10002, code & 0xFF80FF80};
            case 2: return BlockKey{0x10014, code & 0xFFF0FFF0};
            }
            return std::nullopt;
        }
        if (kind == 0x33211) return BlockKey{0x33108, code & 0xFF80FF80};
        if (kind == 0x51291) return BlockKey{0x51102, 1};
        if (kind == 0x32204) {  // the tests' mesh group starts are 0x10 and 0x20
            const std::uint32_t high = code >> 16;
            // The index code is the group's start in the high half: a code with high half 0x25
            // belongs to the group starting at 0x20 and gives 0x00200000, while anything below
            // 0x10 falls in group 0.
            return BlockKey{0x33401, (high >= 0x20 ? 0x20u : high >= 0x10 ? 0x10u : 0u) << 16};
        }
        return BlockKey{kind & 0xFFFF0000, 0};
    }

    // Resolves a block by first resolving the index block that lists it, recursively, until a kind
    // with a zero low half is reached; that one is a class root and comes from the directory
    // sector. A failure at any level makes the whole lookup empty.
    std::optional<Loc> find(std::uint32_t kind, std::uint32_t code) const {
        if ((kind & 0xFFFF) == 0) return classRoot(static_cast<std::uint16_t>(kind >> 16));
        const auto parent = parentOf(kind, code);
        if (!parent) return std::nullopt;
        const auto index = find(parent->kind, parent->code);
        if (!index) return std::nullopt;
        const auto at = inIndex(read(*index), kind, code);
        // A zero length counts as absent. It is how a gap in a direct table looks, and also how a
        // block without data is recorded.
        if (!at || at->length == 0) return std::nullopt;
        return at;
    }

    // The block's bytes, without the padding to whole units.
    std::optional<Bytes> data(std::uint32_t kind, std::uint32_t code, std::size_t size) const {
        // The size comes from the caller because an index record knows only whole units. It must
        // not exceed the recorded length, since slice does not check it.
        const auto at = find(kind, code);
        if (!at) return std::nullopt;
        return slice(read(*at), 0, size);
    }

private:
    // Not owned; see the constructor.
    const Bytes& file_;
};

// --- golden bytes --------------------------------------------------------------------------------

TEST(MapVolume, GoldenDirectorySectorAndRootIndex) {
    Volume v;
    v.fileName = "VOL1.DAT";
    // 600 bytes do not fill two units (1,024), so this single block also shows how the tail is
    // padded.
    v.blocks = {VolumeBlock{0x10005, 0x12345678, filled(600, 1)}};
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);

    // Sectors 150..165 precede the directory sector (sector 166, logical 0x53000); the root index
    // takes sector 167 (0:02:17), the block two 512-byte units from logical 0x54000 (unit 0x2A0).
    // The file ends on the sector after them: (0x54000 + 1,024 -> 0x54800) - 307,200.
    ASSERT_EQ(file.size(), 0x54800u - 307200u);

    Bytes sector(2048, 0);
    sector[932] = 1;  // count A 0, count B 1
    // Class 1 at 0:02:17 with a length of one sector. The time is binary, so 0x11 stands for 17
    // frames.
    const Bytes classEntry = bytesOf({0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x11, 0x01});
    std::copy(classEntry.begin(), classEntry.end(), sector.begin() + 940);
    EXPECT_EQ(slice(file, 32768, 2048), sector);

    // The root index begins with 16 zero bytes, and everything after its one record is zero up to
    // the end of the sector.
    Bytes root(2048, 0);
    const Bytes rootHead = bytesOf({
        0x01, 0x00,                          // one kind entry
        0x01, 0x00, 0x05, 0x00,              // kind 0x10005
        0x01, 0x02, 0x01, 0x00, 0x0E, 0x00,  // type 0x201, n 1, table at word 14
        0x34, 0x12, 0x78, 0x56,              // code, high half first
        0x02, 0xA0, 0x02, 0x00,              // (0x2A0 << 8) | 2
    });
    std::copy(rootHead.begin(), rootHead.end(), root.begin() + 16);
    EXPECT_EQ(slice(file, 0x53800 - 307200, 2048), root);

    Bytes data = filled(600, 1);
    // The expected padding is zeros up to the second unit boundary.
    data.resize(1024, 0);
    EXPECT_EQ(slice(file, 0x54000 - 307200, 1024), data);
    EXPECT_EQ(slice(file, 0, 32768), Bytes(32768, 0));

    ASSERT_EQ(layout.classes.size(), 1u);
    EXPECT_EQ(layout.classes[0].offset, 32768u + 940u);
    EXPECT_EQ(layout.classes[0].sector, 167u);
    const auto* placed = layout.find(0x10005, 0x12345678);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->position, 0x54000u);
    EXPECT_EQ(placed->fileOffset(), 0x54000u - 307200u);
    // The layout keeps both sizes: length is what the index records and the file occupies,
    // dataSize is what was put in.
    EXPECT_EQ(placed->length, 1024u);
    EXPECT_EQ(placed->dataSize, 600u);
}

TEST(MapVolume, GoldenRecordTablesOfAllSixTypes) {
    // Two blocks of a root-listed route kind whose codes differ in the high half only (groups 2
    // and 4); each of 10 bytes, so one unit each at units 0x2A0 and 0x2A1.
    struct Case {
        // n is the record count expected in the kind entry. Direct tables need 3 records for the
        // high halves 2, 3 and 4, with zeros for the unused 3; the other types list just the two
        // codes that exist.
        RecordTableType type;
        int n;
        Bytes table;
    };
    const Case cases[] = {
        {RecordTableType::DirectPacked, 3,
         bytesOf({0x02, 0x00, 0x01, 0xA0, 0x02, 0x00, 0, 0, 0, 0, 0x01, 0xA1, 0x02, 0x00})},
        {RecordTableType::DirectWide, 3,
         bytesOf({0x02, 0x00, 0xA0, 0x02, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0,
                  0xA1, 0x02, 0x00, 0x00, 0x01, 0x00})},
        {RecordTableType::KeyPacked, 2,
         bytesOf({0x02, 0x00, 0x01, 0xA0, 0x02, 0x00, 0x04, 0x00, 0x01, 0xA1, 0x02, 0x00})},
        {RecordTableType::KeyWide, 2,
         bytesOf({0x02, 0x00, 0xA0, 0x02, 0x00, 0x00, 0x01, 0x00,
                  0x04, 0x00, 0xA1, 0x02, 0x00, 0x00, 0x01, 0x00})},
        {RecordTableType::CodePacked, 2,
         bytesOf({0x02, 0x00, 0x00, 0x00, 0x01, 0xA0, 0x02, 0x00,
                  0x04, 0x00, 0x00, 0x00, 0x01, 0xA1, 0x02, 0x00})},
        {RecordTableType::CodeWide, 2,
         bytesOf({0x02, 0x00, 0x00, 0x00, 0xA0, 0x02, 0x00, 0x00, 0x01, 0x00,
                  0x04, 0x00, 0x00, 0x00, 0xA1, 0x02, 0x00, 0x00, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        for (bool flag : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (flag ? " with bit 15" : ""));
            Volume v;
            v.fileName = "R.DAT";
            v.blocks = {VolumeBlock{0x33401, 0x00020000, filled(10, 3)},
                        VolumeBlock{0x33401, 0x00040000, filled(10, 9)}};
            // Fixes the table type for this kind, so the writer's own choice plays no part and
            // each layout can be compared byte by byte.
            v.recordTables[0x33401] = {c.type, flag};
            VolumeLayout layout;
            const Bytes file = datakit::buildVolume(v, &layout);

            const std::uint16_t type = static_cast<std::uint16_t>(c.type) | (flag ? 0x8000 : 0);
            // The kind is stored as two 16-bit halves, high half first, each with its low byte
            // first: 0x33401 becomes 03 00 01 34.
            Bytes expected = bytesOf({0x01, 0x00, 0x03, 0x00, 0x01, 0x34, type & 0xFF, type >> 8,
                                      c.n, 0x00, 0x0E, 0x00});
            expected.insert(expected.end(), c.table.begin(), c.table.end());
            EXPECT_EQ(slice(file, 0x53800 - 307200 + 16, expected.size()), expected);
            EXPECT_EQ(file[32768 + 940 + 2], 3);  // the class entry names class 3

            const VolumeWalker walk(file);
            EXPECT_EQ(walk.data(0x33401, 0x00020000, 10), filled(10, 3));
            EXPECT_EQ(walk.data(0x33401, 0x00040000, 10), filled(10, 9));
            EXPECT_FALSE(walk.find(0x33401, 0x00030000).has_value());  // a gap, or no key
            // High half 5 lies just past the last one. In a direct table its index is 5 - 2 = 3,
            // which equals n, so this covers the upper edge of the range check.
            EXPECT_FALSE(walk.find(0x33401, 0x00050000).has_value());
        }
    }
}

// --- the index chain -----------------------------------------------------------------------------

// One mesh of every kind and level near (139 deg 46 min E, 35 deg 41 min N), with the data of
// each telling it apart.
std::vector<VolumeBlock> meshesOfAllLevels() {
    // Columns and rows of the level-4 mesh there; the other levels scale them.
    const std::int32_t c4 = 5590, r4 = 7541;
    // Integer division turns the level-4 column and row into those of the mesh around them: column
    // 5590 becomes 17, 69, 279 and 1118 on levels 0 to 3. Level 5 is finer by 16/5, giving 17888;
    // multiplying before dividing keeps the fraction from being lost early.
    const struct {
        int level;
        std::int32_t c, r;
    } at[] = {{0, c4 / 320, r4 / 320}, {1, c4 / 80, r4 / 80}, {2, c4 / 20, r4 / 20},
              {3, c4 / 5, r4 / 5},     {4, c4, r4},          {5, c4 * 16 / 5, r4 * 16 / 5}};
    std::vector<VolumeBlock> blocks;
    std::uint8_t seed = 1;
    for (int set = 0; set < 2; ++set)
        for (const auto& a : at) {
            // Set 1 gets columns and rows four times as large as set 0 on the same level.
            const auto key = datakit::meshKeyAt(a.level, set, a.c * (set ? 4 : 1), a.r * (set ? 4 : 1));
            // Sizes run from 100 bytes on level 0 to 1,600 on level 5, so blocks take from one to
            // four units, and the growing seed gives all 12 blocks different content.
            blocks.push_back({key.kind, key.code, filled(100 + 300 * a.level, seed++)});
        }
    return blocks;
}

TEST(MapVolume, EveryLevelIsFoundThroughTheChain) {
    Volume v;
    v.fileName = "VOL.DAT";
    v.blocks = meshesOfAllLevels();
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);
    const VolumeWalker walk(file);
    for (const auto& b : v.blocks) {
        SCOPED_TRACE(std::to_string(b.kind) + " " + std::to_string(b.code));
        EXPECT_EQ(walk.data(b.kind, b.code, b.data.size()), b.data);
        // The index blocks of the chain exist as the rule names them.
        const auto parent = VolumeWalker::parentOf(b.kind, b.code);
        // Must be fatal, as parent is dereferenced on the next line.
        ASSERT_TRUE(parent);
        const auto* index = layout.find(parent->kind, parent->code);
        ASSERT_NE(index, nullptr);
        EXPECT_TRUE(index->index);
        // The layout's record offset points at the block's record.
        bool seen = false;
        for (const auto& e : index->entries)
            for (const auto& rec : e.records)
                if (rec.key == BlockKey{b.kind, b.code}) {
                    const auto* placed = layout.find(b.kind, b.code);
                    ByteReader r(file);
                    r.seek(index->fileOffset() + rec.offset);
                    // This is the packed form: unit number above the low 8 bits, length in units
                    // below. It holds here because the largest block, data or index, is short
                    // enough for a packed record, and in the code-keyed and direct forms alike the
                    // offset points at the record itself, behind any key.
                    EXPECT_EQ(r.u32le(), (placed->position / 512) << 8 | placed->length / 512);
                    seen = true;
                }
        EXPECT_TRUE(seen);
    }
    // Level 5 goes through a third-level index listed in a second-level one.
    const auto l5 = datakit::meshKeyAt(5, 0, 5590 * 16 / 5, 7541 * 16 / 5);
    const std::uint32_t third = l5.code & 0xFFF0FFF0;
    ASSERT_NE(layout.find(0x10014, third), nullptr);
    // Masking the already masked code gives the same result as masking the original, because
    // 0xFF80FF80 keeps only bits that 0xFFF0FFF0 keeps as well.
    ASSERT_NE(layout.find(0x10002, third & 0xFF80FF80), nullptr);
    // The neighbouring code was never added, so the walk has to come back empty instead of landing
    // on the block beside it.
    EXPECT_FALSE(walk.find(l5.kind, l5.code + 1).has_value());
}

TEST(MapVolume, EachRecordTableTypeServesMapKinds) {
    // Two level-0 meshes in different rows have different high halves, so every type can list
    // them; the chain's own index kinds keep the writer's choice.
    const auto a = datakit::meshKeyAt(0, 0, 17, 6);
    const auto b = datakit::meshKeyAt(0, 0, 17, 7);
    // A level-5 mesh passes through both lower index levels, so forcing its kind and 0x10014 tests
    // the type in a data table and in an index table of the same chain.
    const auto deep = datakit::meshKeyAt(5, 0, 62887, 50273);
    for (auto type : {RecordTableType::DirectPacked, RecordTableType::DirectWide, RecordTableType::KeyPacked,
                      RecordTableType::KeyWide, RecordTableType::CodePacked, RecordTableType::CodeWide}) {
        SCOPED_TRACE(static_cast<int>(type));
        Volume v;
        v.fileName = "V.DAT";
        v.blocks = {{a.kind, a.code, filled(700, 1)}, {b.kind, b.code, filled(50, 2)},
                    {deep.kind, deep.code, filled(5000, 3)}};
        v.recordTables[a.kind] = {type};
        v.recordTables[deep.kind] = {type};
        v.recordTables[0x10014] = {type};
        const Bytes file = datakit::buildVolume(v);
        const VolumeWalker walk(file);
        for (const auto& blk : v.blocks) EXPECT_EQ(walk.data(blk.kind, blk.code, blk.data.size()), blk.data);
    }
}

TEST(MapVolume, WriterChoosesTheRecordForm) {
    const auto small = datakit::meshKeyAt(2, 0, 279, 377);
    const auto large = datakit::meshKeyAt(1, 0, 69, 94);
    Volume v;
    v.fileName = "V.DAT";
    // The blocks are picked so that one property decides each table: length for the two map kinds,
    // spread of the high halves for the two route kinds.
    v.blocks = {{small.kind, small.code, filled(10, 1)},
                {large.kind, large.code, filled(256 * 512, 2)},  // 256 units: too long for packed
                {0x33401, 0x00010000, filled(4, 3)},              // dense high halves
                {0x33401, 0x00020000, filled(4, 4)},
                {0x33103, 0x00010000, filled(4, 5)},              // sparse high halves
                {0x33103, 0x00400000, filled(4, 6)}};
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);
    // Reads the chosen type from the layout's root index, which has code 0. It throws if the kind
    // is not listed, so a missing entry fails the test instead of passing as some type.
    const auto typeOf = [&](std::uint32_t rootKind, std::uint32_t kind) {
        for (const auto& e : layout.find(rootKind, 0)->entries)
            if (e.kind == kind) return e.type;
        throw std::runtime_error("no entry");
    };
    EXPECT_EQ(typeOf(0x10000, small.kind), RecordTableType::CodePacked);
    EXPECT_EQ(typeOf(0x10000, large.kind), RecordTableType::CodeWide);
    // High halves 1 and 2 leave no gap: a direct table takes 2 + 2 x 4 = 10 bytes, a keyed one 2 x
    // 6 = 12.
    EXPECT_EQ(typeOf(0x30000, 0x33401), RecordTableType::DirectPacked);
    // High halves 1 and 0x40 would need 64 direct records, 2 + 64 x 4 = 258 bytes, against 12
    // bytes for two keyed ones.
    EXPECT_EQ(typeOf(0x30000, 0x33103), RecordTableType::KeyPacked);
    const VolumeWalker walk(file);
    for (const auto& blk : v.blocks) EXPECT_EQ(walk.data(blk.kind, blk.code, blk.data.size()), blk.data);
    // Two classes, in class order.
    ASSERT_EQ(layout.classes.size(), 2u);
    EXPECT_EQ(layout.classes[0].dataClass, 1);
    EXPECT_EQ(layout.classes[1].dataClass, 3);
}

TEST(MapVolume, RootIndexSpanningSeveralSectors) {
    Volume v;
    v.fileName = "V.DAT";
    for (std::int32_t c = 0; c < 300; ++c) {
        const auto k = datakit::meshKeyAt(2, 0, c, 370);
        // The byte wraps at 256, so column 256 holds 0 again like column 0, but a lookup that is
        // off by one record still reads a different value.
        v.blocks.push_back({k.kind, k.code, Bytes{static_cast<std::uint8_t>(c)}});
    }
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);
    // 18 + 10 + 300 x 8 bytes: two sectors, read whole through the class entry.
    EXPECT_EQ(layout.classes[0].sectors, 2);
    // The last byte of the class entry is the sector count the walker uses for the root's length.
    // With 1 here, the records beyond the first 2,048 bytes, from about the 253rd on, could not be
    // read.
    EXPECT_EQ(file[32768 + 940 + 9], 2);
    const VolumeWalker walk(file);
    for (const auto& blk : v.blocks) EXPECT_EQ(walk.data(blk.kind, blk.code, 1), blk.data);
}

TEST(MapVolume, RouteClassesAndTheirIndexBlocks) {
    const std::vector<std::uint16_t> groups = {0x0010, 0x0020};
    const std::uint32_t meshKey = 0x00250123;
    Volume v;
    // An unlisted volume with text at its start; its blocks belong to classes 3, 4 and 5, so three
    // root indexes are expected.
    v.fileName = "ROUTE01/OVRTE010.STD";
    v.listed = false;
    v.head = "1203 ";
    v.blocks = {
        {0x33211, 0x01820345, filled(40, 1)},                     // via (0x33108, key & 0xFF80FF80)
        {0x3300A, 0x00000001, filled(40, 2)},
        {0x32204, meshKey, filled(40, 3),
         datakit::meshGroupIndex(0x32204, datakit::meshGroupOf(groups, meshKey))},
        {0x41101, 0x00000007, filled(40, 4)},
        {0x51291, 0x00000009, filled(40, 5)},                     // via (0x51102, 1)
    };
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);
    EXPECT_EQ(slice(file, 0, 5), bytesOf({'1', '2', '0', '3', ' '}));
    ASSERT_EQ(layout.classes.size(), 3u);
    // 0x01820345 & 0xFF80FF80: 0x0182 becomes 0x0180 and 0x0345 becomes 0x0300.
    EXPECT_NE(layout.find(0x33108, 0x01800300), nullptr);
    // The mesh code's high half 0x25 lies in the group that starts at 0x20, and that start forms
    // the high half of the index code.
    EXPECT_NE(layout.find(0x33401, 0x00200000), nullptr);
    EXPECT_NE(layout.find(0x51102, 1), nullptr);
    const VolumeWalker walk(file);
    for (const auto& blk : v.blocks) EXPECT_EQ(walk.data(blk.kind, blk.code, blk.data.size()), blk.data);
}

TEST(MapVolume, MeshGroups) {
    const std::vector<std::uint16_t> starts = {0x10, 0x20};
    // A high half below the first start yields group 0; otherwise the result is the largest start
    // not above it, and a start belongs to its own group.
    EXPECT_EQ(datakit::meshGroupOf(starts, 0x00050000), 0);
    EXPECT_EQ(datakit::meshGroupOf(starts, 0x0010FFFF), 0x10);
    EXPECT_EQ(datakit::meshGroupOf(starts, 0x001FFFFF), 0x10);
    EXPECT_EQ(datakit::meshGroupOf(starts, 0x00200000), 0x20);
    EXPECT_EQ(datakit::meshGroupIndex(0x33206, 3), (BlockKey{0x33401, 0x30000}));
    EXPECT_EQ(datakit::meshGroupIndex(0x41221, 3), (BlockKey{0x41141, 0x30000}));
    EXPECT_EQ(datakit::meshGroupIndex(0x51221, 3), (BlockKey{0x51141, 0x30000}));
    // 0x33211 is not listed by mesh group; its index follows from the code alone.
    EXPECT_THROW(datakit::meshGroupIndex(0x33211, 3), std::invalid_argument);
    // Three reasons for having no index by rule: 0x32204 depends on the group starts, 0x10030 has
    // a digit without a rule, and 0x30000 is itself a class root.
    EXPECT_FALSE(datakit::indexBlockOf(0x32204, 1).has_value());
    EXPECT_FALSE(datakit::indexBlockOf(0x10030, 1).has_value());
    EXPECT_FALSE(datakit::indexBlockOf(0x30000, 0).has_value());
}

TEST(MapVolume, BlocksSitAtTheirFileOffsets) {
    Volume v;
    v.fileName = "V.DAT";
    v.blocks = meshesOfAllLevels();
    v.blocks.push_back({0x10005, 0x7C000000, {}});  // no data: recorded with length 0
    // Two raw 8-byte entries are copied into the directory sector as they are and push the class
    // entry back by 16 bytes.
    v.directoryEntries = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);
    EXPECT_EQ(file.size() % 2048, 0u);
    EXPECT_EQ(layout.fileSize, file.size());
    EXPECT_EQ(layout.directorySector, 32768u);
    EXPECT_EQ(file[32768 + 930], 2);
    EXPECT_EQ(slice(file, 32768 + 940, 16), bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(layout.classes[0].offset, 32768u + 940 + 16);
    for (const auto& b : v.blocks) {
        const auto* placed = layout.find(b.kind, b.code);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->position % 512, 0u);
        EXPECT_EQ(placed->fileOffset() + 307200, placed->position);
        // Rounds up to whole units: 100 bytes give 512, 1,600 give 2,048, and the empty block
        // stays at 0 without taking any space.
        EXPECT_EQ(placed->length, (b.data.size() + 511) / 512 * 512);
        Bytes padded = b.data;
        padded.resize(placed->length, 0);
        EXPECT_EQ(slice(file, placed->fileOffset(), placed->length), padded);
    }
    for (const auto& placed : layout.blocks)
        if (datakit::indexBlockOf(placed.key.kind, placed.key.code) == std::nullopt) {
            EXPECT_TRUE(placed.index);
            EXPECT_EQ(placed.position % 2048, 0u);  // a root: whole sectors
        }
    const VolumeWalker walk(file);
    // The block has a record and a place in the layout, yet its length of 0 makes the walker treat
    // it as absent.
    EXPECT_FALSE(walk.find(0x10005, 0x7C000000).has_value());
}

TEST(MapVolume, RefusesWhatTheFormatCannotHold) {
    const auto volumeWith = [](std::vector<VolumeBlock> blocks) {
        Volume v;
        v.fileName = "V.DAT";
        v.blocks = std::move(blocks);
        return v;
    };
    // In order: the same kind and code twice, a data block using a root's key, a kind whose digit
    // has no index rule, and a mesh-group kind given without its index block.
    EXPECT_THROW(datakit::buildVolume(volumeWith({{0x10005, 1, {1}}, {0x10005, 1, {2}}})), std::invalid_argument);
    EXPECT_THROW(datakit::buildVolume(volumeWith({{0x10000, 0, {1}}})), std::invalid_argument);
    EXPECT_THROW(datakit::buildVolume(volumeWith({{0x10031, 0, {1}}})), std::invalid_argument);
    EXPECT_THROW(datakit::buildVolume(volumeWith({{0x32204, 0, {1}}})), std::invalid_argument);
    // A data block where the chain needs an index block.
    EXPECT_THROW(datakit::buildVolume(volumeWith({{0x10002, 0, {1}}, {0x10011, 0x00000010, {2}}})),
                 std::invalid_argument);
    // A top-level index with a code.
    EXPECT_THROW(datakit::buildVolume(volumeWith({{0x10005, 1, {1}, BlockKey{0x10000, 5}}})),
                 std::invalid_argument);
    // Key-by-high-half tables cannot hold two codes that share a high half.
    {
        // Both codes have the high half 0x0400, which is all that the keyed and direct tables
        // store, so a lookup could not tell the two apart.
        Volume v = volumeWith({{0x10005, 0x04000400, {1}}, {0x10005, 0x04000800, {2}}});
        v.recordTables[0x10005] = {RecordTableType::KeyPacked};
        EXPECT_THROW(datakit::buildVolume(v), std::invalid_argument);
        v.recordTables[0x10005] = {RecordTableType::DirectWide};
        EXPECT_THROW(datakit::buildVolume(v), std::invalid_argument);
    }
    // Packed records hold 255 units.
    {
        // One unit more than the 8-bit length field can express. Without the forced type the
        // writer turns to wide records for such a block.
        Volume v = volumeWith({{0x10005, 0x04000400, Bytes(256 * 512, 1)}});
        v.recordTables[0x10005] = {RecordTableType::CodePacked};
        EXPECT_THROW(datakit::buildVolume(v), std::invalid_argument);
    }
    // 940 + 8 A + 10 B must fit 2,048 bytes: 138 entries and one class do not (2,044 + 10).
    {
        Volume v = volumeWith({{0x10005, 1, {1}}});
        v.directoryEntries.resize(138);
        EXPECT_THROW(datakit::buildVolume(v), std::invalid_argument);
        v.directoryEntries.resize(137);  // 940 + 1,096 + 10 = 2,046
        EXPECT_NO_THROW(datakit::buildVolume(v));
    }
    {
        // With no blocks at all, the head text is the one thing that can be refused. The room
        // ahead of the directory sector is 16 sectors, 32,768 bytes, and the text is one byte
        // longer.
        Volume v = volumeWith({});
        v.head = std::string(32769, 'x');
        EXPECT_THROW(datakit::buildVolume(v), std::invalid_argument);
    }
}

TEST(MapVolume, EmptyVolumeHasOnlyItsDirectorySector) {
    Volume v;
    v.fileName = "V.DAT";
    VolumeLayout layout;
    const Bytes file = datakit::buildVolume(v, &layout);
    // No blocks means no class and no root index, so the file ends after the 16 leading sectors
    // and the directory sector, whose counts are both 0.
    EXPECT_EQ(file.size(), 32768u + 2048u);
    EXPECT_EQ(file, Bytes(file.size(), 0));
    EXPECT_TRUE(layout.classes.empty());
}

// --- the volume list -----------------------------------------------------------------------------

TEST(VolumeList, FourCrLfLinesPerListedVolume) {
    Volume a;
    a.fileName = "QMSTD1.DAT";
    a.infoLines = {"ORVANDEL MAP 2", "2.00", "1"};
    Volume route;
    route.fileName = "ROUTE00/OVRTE001.STD";
    // An unlisted volume leaves no trace in the text, even when it stands between two listed ones.
    route.listed = false;
    Volume b;
    // This volume sets no info lines and so gets the default three; its name is written as given,
    // with the backslash and the letter case kept.
    b.fileName = "DATA\\qmstd2.dat";
    EXPECT_EQ(datakit::volumeListText({a, route, b}),
              "ORVANDEL MAP 2\r\n2.00\r\n1\r\nQMSTD1.DAT\r\n"
              "MAPDATA\r\n1.00\r\nDISC\r\nDATA\\qmstd2.dat\r\n");
    EXPECT_EQ(datakit::volumeListText({}), "");

    // Each variant starts from the valid volume and spoils one field, so the exception can be put
    // down to that field. The limits tried are 32 characters in the first line, 16 in the second
    // and an empty third.
    Volume bad = a;
    bad.infoLines[0] = std::string(32, 'x');
    EXPECT_THROW(datakit::volumeListText({bad}), std::invalid_argument);
    bad = a;
    bad.infoLines[1] = std::string(16, 'x');
    EXPECT_THROW(datakit::volumeListText({bad}), std::invalid_argument);
    bad = a;
    bad.infoLines[2] = "";
    EXPECT_THROW(datakit::volumeListText({bad}), std::invalid_argument);
    bad = a;
    // A line break inside a name would add a line and shift the four-line records that follow.
    bad.fileName = "A\nB";
    EXPECT_THROW(datakit::volumeListText({bad}), std::invalid_argument);
    // 259 characters are the longest name accepted, and 260 the shortest refused.
    bad.fileName = std::string(260, 'x');
    EXPECT_THROW(datakit::volumeListText({bad}), std::invalid_argument);
    bad.fileName = std::string(259, 'x');
    EXPECT_NO_THROW(datakit::volumeListText({bad}));
}

// --- block files ---------------------------------------------------------------------------------

TEST(StdFiles, NamesByKindGroupAndCode) {
    struct Case {
        std::uint32_t kind, code;
        int sub;
        const char* path;
    };
    // In class 1 the middle directory is the code with low digits of both halves cleared. 0x10005
    // and 0x10004 keep one digit of each half, 0x10003 and 0x10011 two, 0x10013 and 0x10021 three:
    // 5E4145E3 goes under 5E4045E0. The 0x101xx kinds follow the same pattern and append the sub
    // number as two decimal digits. The other classes use the class and the kind as directories.
    const Case cases[] = {
        {0x10005, 0x18004400, 0, "00010005/10004000/18004400.STD"},
        {0x10004, 0x34561200, 0, "00010004/30001000/34561200.STD"},
        {0x10003, 0x12C00140, 0, "00010003/12000100/12C00140.STD"},
        {0x10011, 0x04501234, 0, "00010011/04001200/04501234.STD"},
        {0x10013, 0x5E4145E3, 0, "00010013/5E4045E0/5E4145E3.STD"},
        {0x10021, 0x1D751234, 0, "00010021/1D701230/1D751234.STD"},
        {0x10105, 0x18004400, 7, "00010105/10004000/1800440007.STD"},
        {0x10104, 0x34561200, 33, "00010104/30001000/3456120033.STD"},
        {0x10103, 0x12C00140, 0, "00010103/12000100/12C0014000.STD"},
        {0x10111, 0x04501234, 12, "00010111/04001200/0450123412.STD"},
        {0x10113, 0x5E4145E3, 21, "00010113/5E4045E0/5E4145E321.STD"},
        {0x10121, 0x1D751234, 3, "00010121/1D701230/1D75123403.STD"},
        {0x32104, 0x0000C5A0, 0, "00030000/00032104/0000C5A0.STD"},
        {0x41101, 0x00000007, 0, "00040000/00041101/00000007.STD"},
    };
    for (const auto& c : cases) EXPECT_EQ(datakit::stdFilePath(c.kind, c.code, c.sub), c.path);
    // Index kinds and 0x51101 have no file of their own. A sub number is refused for a kind whose
    // name has no place for it, and 100 would not fit the two digits.
    EXPECT_THROW(datakit::stdFilePath(0x10002, 0), std::invalid_argument);
    EXPECT_THROW(datakit::stdFilePath(0x10000, 0), std::invalid_argument);
    EXPECT_THROW(datakit::stdFilePath(0x51101, 0), std::invalid_argument);
    EXPECT_THROW(datakit::stdFilePath(0x10005, 0, 1), std::invalid_argument);
    EXPECT_THROW(datakit::stdFilePath(0x10105, 0, 100), std::invalid_argument);
}

TEST(StdFiles, HeaderThenPayload) {
    const Bytes data = filled(3000, 5);
    StdBlock b{0x10013, 0x5E4145E3, 0, data};
    // Six different 32-bit values, so a swapped field or a wrong byte order shows in the 24 header
    // bytes; 0xA1B2C3D4 must come out as D4 C3 B2 A1.
    b.header = {1, 2, 3, 4, 5, 0xA1B2C3D4};
    // The form is not set at this point, which makes this the check that a block is compressed by
    // default.
    const Bytes lzw = datakit::buildStdFile(b);
    EXPECT_EQ(slice(lzw, 0, 24), bytesOf({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0,
                                          0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(slice(lzw, 24, lzw.size() - 24), datakit::lzwEncode(data));
    b.form = StdForm::LzwLiteral;
    const Bytes literal = datakit::buildStdFile(b);
    EXPECT_EQ(slice(literal, 24, literal.size() - 24), datakit::lzwEncode(data, true));
    b.form = StdForm::Raw;
    EXPECT_EQ(slice(datakit::buildStdFile(b), 24, data.size()), data);
    // An empty raw block is still a valid file that consists of the header alone.
    b.data.clear();
    EXPECT_EQ(datakit::buildStdFile(b).size(), 24u);
}

// --- whole data sets -----------------------------------------------------------------------------

class DataSetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in the buffer it is given, so the path needs a writable
        // string and is copied to dir_ only after the call has succeeded.
        std::string tmpl = (std::filesystem::temp_directory_path() / "mapdataXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    // Removes the whole tree, so the tests can leave their files behind even when a check fails.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(DataSetFolder, VolumesListAndBlockFilesOnDisk) {
    const auto m1 = datakit::meshKeyAt(4, 0, 5590, 7541);
    // The column next to m1, stored in the other volume, so that finding it in the wrong file
    // would be noticed.
    const auto m2 = datakit::meshKeyAt(4, 0, 5591, 7541);
    DataSet set;
    Volume v1;
    v1.fileName = "QMSTD1.DAT";
    v1.blocks = {{m1.kind, m1.code, filled(900, 1)}};
    Volume v2;
    // The backslash separates directories: on disk the file goes to DISC2/QMSTD2.DAT, while the
    // volume list keeps the name as written.
    v2.fileName = "DISC2\\QMSTD2.DAT";
    v2.blocks = {{m2.kind, m2.code, filled(1900, 2)}};
    Volume body;
    body.fileName = "BODY00\\OVCHG001.STD";
    // Left out of the volume list but still written to disk.
    body.listed = false;
    body.blocks = {{0x51101, 0, filled(64, 3)}};
    set.volumes = {v1, v2, body};
    set.stdBlocks = {StdBlock{m1.kind, m1.code, 0, filled(900, 1)},
                     StdBlock{0x10113, m2.code, 14, filled(20, 4), StdForm::Raw}};

    const auto layout = datakit::writeDataSet(set, dir_ + "/data");
    ASSERT_EQ(layout.volumes.size(), 3u);
    EXPECT_EQ(layout.volumes[1].path, dir_ + "/data/DISC2/QMSTD2.DAT");
    EXPECT_EQ(layout.volumes[2].path, dir_ + "/data/BODY00/OVCHG001.STD");
    EXPECT_EQ(layout.volumeListPath, dir_ + "/data/MAPDATA.INF");
    const Bytes list = datakit::readFile(layout.volumeListPath);
    EXPECT_EQ(std::string(list.begin(), list.end()),
              "MAPDATA\r\n1.00\r\nDISC\r\nQMSTD1.DAT\r\nMAPDATA\r\n1.00\r\nDISC\r\nDISC2\\QMSTD2.DAT\r\n");

    const Bytes f1 = datakit::readFile(layout.volumes[0].path);
    const Bytes f2 = datakit::readFile(layout.volumes[1].path);
    EXPECT_EQ(f1, datakit::buildVolume(v1));
    // The walkers refer to f1 and f2, which is why the files are kept in variables and not passed
    // straight from readFile.
    const VolumeWalker w1(f1), w2(f2);
    EXPECT_EQ(w1.data(m1.kind, m1.code, 900), filled(900, 1));
    EXPECT_FALSE(w1.find(m2.kind, m2.code).has_value());
    EXPECT_EQ(w2.data(m2.kind, m2.code, 1900), filled(1900, 2));
    const Bytes fb = datakit::readFile(layout.volumes[2].path);
    EXPECT_EQ(VolumeWalker(fb).data(0x51101, 0, 64), filled(64, 3));

    ASSERT_EQ(layout.stdFiles.size(), 2u);
    EXPECT_EQ(layout.stdFiles[0], dir_ + "/data/" + datakit::stdFilePath(m1.kind, m1.code));
    EXPECT_EQ(datakit::readFile(layout.stdFiles[0]), datakit::buildStdFile(set.stdBlocks[0]));
    // Builds the expected name by hand instead of calling stdFilePath: the directory is the code
    // masked with 0xFFF0FFF0, and the sub number 14 follows the eight code digits.
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/data/00010113/" + [&] {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%08X/%08X14.STD", m2.code & 0xFFF0FFF0, m2.code);
        return std::string(buf);
    }()));
}

TEST_F(DataSetFolder, DataDirectoryWithoutVolumeList) {
    DataSet set;
    set.stdBlocks = {StdBlock{0x32104, 0x0000C5A0, 0, filled(10, 1)}};
    // With no volumes and volumeList left unset, no list is written, though the block file still
    // is.
    auto layout = datakit::writeDataSet(set, dir_);
    EXPECT_TRUE(layout.volumeListPath.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/MAPDATA.INF"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/00030000/00032104/0000C5A0.STD"));

    // Asking for the list explicitly creates the file even though it has nothing to hold. The
    // second call writes into the same directory, so files already there must not make it fail.
    set.volumeList = true;  // an empty list: no volumes at all
    layout = datakit::writeDataSet(set, dir_);
    EXPECT_EQ(datakit::readFile(layout.volumeListPath).size(), 0u);
}

}  // namespace
