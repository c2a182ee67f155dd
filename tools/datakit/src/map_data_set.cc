/*
 * Builds map data volumes and their companion files from an in-memory description and writes them
 * to a folder. writeDataSet drives the work: it renders the volume list, turns each volume into
 * bytes through buildVolume, then writes the separate .STD block files. buildVolume lets indexTree
 * find the index blocks it needs, sizes them from the deepest up, places every block, and only
 * then fills in bytes, because a record needs its child's final length and position. Maps of
 * lengths and positions, keyed by kind and code, carry results between these steps. Input that
 * cannot be represented ends in an exception.
 */
#include "datakit/map_data_set.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "datakit/lzw.h"
#include "datakit/mesh_code.h"

namespace datakit {
namespace {

// The first root index follows directly after the directory sector, so placement starts on a
// sector boundary.
constexpr std::uint64_t kFirstBlockPos = kDirectorySectorPos + kSectorBytes;
constexpr std::size_t kCountAAt = 930;
constexpr std::size_t kCountBAt = 932;
constexpr std::size_t kEntriesAt = 940;
constexpr std::size_t kClassEntryBytes = 10;
constexpr std::size_t kIndexHeaderBytes = 16;
constexpr std::size_t kKindEntryBytes = 10;
constexpr std::uint64_t kMaxUnitPosition = 0xFFFFFF;  // 24-bit positions in 512-byte units
constexpr std::uint32_t kMaxPackedLength = 0xFF;
constexpr std::uint32_t kMaxWideLength = 0xFFFF;
constexpr std::size_t kFramesPerSecond = 75;
constexpr std::size_t kSecondsPerMinute = 60;

std::string hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

std::string keyText(const BlockKey& k) { return "(" + hex8(k.kind) + ", " + hex8(k.code) + ")"; }

std::uint32_t classOf(std::uint32_t kind) { return kind >> 16; }
// A kind with a zero low half names the root index of its class: 0x33108 has class 3, whose root
// is kind 0x30000.
bool isTopLevel(std::uint32_t kind) { return (kind & 0xFFFF) == 0; }

// Exact multiples stay as they are and 0 stays 0; with a unit of 512, 513 becomes 1024.
std::uint64_t roundUp(std::uint64_t v, std::uint64_t unit) { return (v + unit - 1) / unit * unit; }

bool isWide(RecordTableType t) {
    return t == RecordTableType::DirectWide || t == RecordTableType::KeyWide || t == RecordTableType::CodeWide;
}
bool isDirect(RecordTableType t) {
    return t == RecordTableType::DirectPacked || t == RecordTableType::DirectWide;
}
bool isKey16(RecordTableType t) { return t == RecordTableType::KeyPacked || t == RecordTableType::KeyWide; }

// Wide records hold a 4-byte position and a 2-byte length; packed ones put a 24-bit position and
// an 8-bit length into 4 bytes. The sizing step in buildVolume relies on these sizes matching what
// writeRecord emits.
std::size_t recordBytes(RecordTableType t) { return isWide(t) ? 6 : 4; }

// An index block the writer generates, with the blocks it lists grouped by kind.
struct IndexNode {
    BlockKey key;
    bool root = false;
    // Empty for a root. For the others it is the key under which the parent sits in the same node
    // map, which the depth count follows upward.
    std::optional<BlockKey> parent;
    std::map<std::uint32_t, std::vector<std::uint32_t>> children;  // kind -> codes
    int depth = 0;
    // Filled when sized.
    struct Entry {
        std::uint32_t kind = 0;
        RecordTableChoice choice{};
        std::vector<std::uint32_t> codes;  // ascending
        std::uint16_t base = 0;            // direct tables
        // Records in the table. In direct tables this includes the gaps between codes, so it can
        // be larger than codes.size().
        std::size_t n = 0;
        std::size_t table = 0;             // byte offset in the block
    };
    std::vector<Entry> entries;
    std::size_t size = 0;
};

// Packs a record (position and length in 512-byte units).
void writeRecord(ByteWriter& w, RecordTableType type, std::uint64_t position, std::uint32_t length) {
    // Position is absolute and length is already rounded up to units, so both divisions are exact.
    // Position 0x12400 with length 1024 is unit 0x92 and 2 units: packed this gives bytes 02 92 00
    // 00, wide it gives 92 00 00 00 02 00.
    if (position % kRecordUnit != 0) throw std::logic_error("record position not on a unit");
    const std::uint64_t unitPos = position / kRecordUnit;
    if (unitPos > kMaxUnitPosition) throw std::invalid_argument("block position beyond 24 bits of units");
    const std::uint32_t units = length / kRecordUnit;
    if (isWide(type)) {
        w.u8(unitPos & 0xFF).u8((unitPos >> 8) & 0xFF).u8((unitPos >> 16) & 0xFF).u8(0);
        w.u16le(units);
    } else {
        // Without this check a length of 256 units would spill into the low bit of the position.
        if (units > kMaxPackedLength) throw std::invalid_argument("block length beyond a packed record");
        w.u32le(static_cast<std::uint32_t>(unitPos << 8) | units);
    }
}

// Picks how the records for one kind are keyed. A choice given in volume.recordTables wins once it
// is known to fit; otherwise the most compact suitable form is derived from the codes. The codes
// must not be empty, since the span is read from both ends of the set of high halves.
RecordTableChoice chooseTable(std::uint32_t kind, const std::vector<std::uint32_t>& codes,
                              std::uint32_t maxUnits, const Volume& volume) {
    std::set<std::uint16_t> highs;
    bool lowZero = true;
    for (std::uint32_t c : codes) {
        highs.insert(static_cast<std::uint16_t>(c >> 16));
        if ((c & 0xFFFF) != 0) lowZero = false;
    }
    const bool distinctHighs = highs.size() == codes.size();
    const auto it = volume.recordTables.find(kind);
    if (it != volume.recordTables.end()) {
        const RecordTableType t = it->second.type;
        // Direct and 16-bit key tables store nothing of the low half, so two codes such as
        // 0x00100001 and 0x00100002 would become the same entry.
        if ((isDirect(t) || isKey16(t)) && !distinctHighs)
            throw std::invalid_argument("record table " + hex8(static_cast<std::uint16_t>(t)) +
                                        " cannot tell apart codes of kind " + hex8(kind) +
                                        " that share a high half");
        // Packed lengths stop at 255 units, which is 130,560 bytes; a single longer block makes
        // the whole table need wide records.
        if (!isWide(t) && maxUnits > kMaxPackedLength)
            throw std::invalid_argument("a block of kind " + hex8(kind) + " is too long for packed records");
        return it->second;
    }
    const bool wide = maxUnits > kMaxPackedLength;
    // With every low half zero, the high half alone identifies a code, because codes within a kind
    // are unique by now.
    if (lowZero) {
        const std::size_t span = static_cast<std::size_t>(*highs.rbegin() - *highs.begin()) + 1;
        // A direct table spends a record on each gap, so it is used only while at least half its
        // slots are filled. High halves 0x10, 0x11 and 0x14 span 5, within 2 * 3, and go direct;
        // 0x10 and 0x20 span 17, above 2 * 2, and get keys.
        if (span <= 2 * codes.size())
            return {wide ? RecordTableType::DirectWide : RecordTableType::DirectPacked, false};
        return {wide ? RecordTableType::KeyWide : RecordTableType::KeyPacked, false};
    }
    return {wide ? RecordTableType::CodeWide : RecordTableType::CodePacked, false};
}

// The list has no field markers, only four lines per volume, so an empty line or an embedded line
// end would blur which field a line belongs to.
void checkLine(const std::string& line, std::size_t limit, const char* what) {
    if (line.empty()) throw std::invalid_argument(std::string("empty volume list line: ") + what);
    if (line.size() > limit)
        throw std::invalid_argument(std::string("volume list line too long: ") + what + ": " + line);
    // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
    // string would stop before it.
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw std::invalid_argument(std::string("line end inside a volume list line: ") + what);
}

// Applied only to paths used for writing; the volume list keeps the file name as it was given.
std::string onDisk(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

// Gives the index block that lists a block by default, or nothing for top-level kinds, kinds with
// a nonzero top byte and kinds without a rule. Calling it again on the result climbs towards the
// root, which is how indexTree finds the upper levels.
std::optional<BlockKey> indexBlockOf(std::uint32_t kind, std::uint32_t code) {
    if (isTopLevel(kind) || (kind >> 24) != 0) return std::nullopt;
    const std::uint32_t cls = classOf(kind);
    if (cls == kMapClass) {
        switch ((kind >> 4) & 0xF) {
        case 0: return BlockKey{kKindRootIndex, 0};
        // The mask rounds both 16-bit halves down to a multiple of 128, so all codes in that
        // square share one index: 0x01230245 goes to 0x01000200. The next case rounds to 16 and
        // gives 0x01200240.
        case 1: return BlockKey{kKindIndex2, code & 0xFF80FF80u};
        case 2: return BlockKey{kKindIndex3, code & 0xFFF0FFF0u};
        default: return std::nullopt;
        }
    }
    static const std::set<std::uint32_t> kRootListed = {
        0x32104, 0x32108, 0x32110, 0x33009, 0x3300A, 0x33010, 0x33103, 0x33104, 0x33105, 0x33107,
        0x33108, 0x33117, 0x33401, 0x41101, 0x41111, 0x41141, 0x51101, 0x51102, 0x51104, 0x51141};
    if (kRootListed.count(kind)) return BlockKey{cls << 16, 0};
    // This kind is reached in two steps: its index is itself of a kind in the table above, so that
    // index is listed by root 0x30000.
    if (kind == 0x33211) return BlockKey{0x33108, code & 0xFF80FF80u};
    if (kind == 0x51291) return BlockKey{0x51102, 1};
    if (kind == 0x51293) return BlockKey{0x51104, 1};
    return std::nullopt;
}

// The group number becomes the high half of the index code, so group 5 has code 0x00050000. The
// table in indexBlockOf has no entry for the kinds accepted here, so their blocks need indexedBy
// set to this result.
BlockKey meshGroupIndex(std::uint32_t kind, std::uint16_t group) {
    const std::uint32_t key = static_cast<std::uint32_t>(group) << 16;
    switch (kind) {
    case 0x32204:
    case 0x32208:
    case 0x33206: return {0x33401, key};
    case 0x41221: return {0x41141, key};
    case 0x51221: return {0x51141, key};
    default: throw std::invalid_argument("not a mesh group kind: " + hex8(kind));
    }
}

// The starts must be ascending, because the last one not above the key's high half wins. With
// starts 0x100, 0x200 and 0x300, key 0x02500010 falls in group 0x200; a key below every start
// gives 0.
std::uint16_t meshGroupOf(const std::vector<std::uint16_t>& starts, std::uint32_t key) {
    const std::uint16_t high = static_cast<std::uint16_t>(key >> 16);
    std::uint16_t g = 0;
    for (std::uint16_t s : starts)
        if (s <= high) g = s;
    return g;
}

// Searches linearly and returns a pointer into blocks, so it is valid only as long as that
// container is left unchanged. A missing block gives nullptr.
const PlacedBlock* VolumeLayout::find(std::uint32_t kind, std::uint32_t code) const {
    for (const auto& b : blocks)
        if (b.key.kind == kind && b.key.code == code) return &b;
    return nullptr;
}

namespace {

// The index blocks that list the volume's data blocks, each with its parent and depth.
std::map<BlockKey, IndexNode> indexTree(const Volume& volume) {
    // All data keys are collected before any index is created, so addChild can detect a clash with
    // a data block whatever the order of the input.
    std::map<BlockKey, std::size_t> dataBlocks;
    for (std::size_t i = 0; i < volume.blocks.size(); ++i) {
        const auto& b = volume.blocks[i];
        const BlockKey key{b.kind, b.code};
        if (isTopLevel(b.kind))
            throw std::invalid_argument("top-level index kinds are written by the writer: " + keyText(key));
        if (!dataBlocks.emplace(key, i).second) throw std::invalid_argument("two blocks " + keyText(key));
    }

    std::map<BlockKey, IndexNode> nodes;
    // Adds a child to its index and, the first time an index is seen, adds that index to its own
    // parent, and so on up to a root.
    std::function<void(const BlockKey&, const BlockKey&)> addChild = [&](const BlockKey& parent,
                                                                         const BlockKey& child) {
        if (dataBlocks.count(parent))
            throw std::invalid_argument(keyText(parent) + " is both a data block and the index of " +
                                        keyText(child));
        auto [it, added] = nodes.try_emplace(parent);
        IndexNode& node = it->second;
        node.children[child.kind].push_back(child.code);
        // An index that already exists has been linked upward before. Going on would list it a
        // second time in its parent.
        if (!added) return;
        node.key = parent;
        if (isTopLevel(parent.kind)) {
            if (parent.code != 0) throw std::invalid_argument("a top-level index has code 0: " + keyText(parent));
            node.root = true;
            return;
        }
        const auto grand = indexBlockOf(parent.kind, parent.code);
        if (!grand) throw std::invalid_argument("the index " + keyText(parent) + " cannot be located");
        node.parent = *grand;
        addChild(*grand, parent);
    };
    for (const auto& b : volume.blocks) {
        const BlockKey key{b.kind, b.code};
        // An explicit indexedBy takes precedence over the default rule.
        const auto parent = b.indexedBy ? b.indexedBy : indexBlockOf(b.kind, b.code);
        if (!parent) throw std::invalid_argument("no index can list " + keyText(key));
        addChild(*parent, key);
    }
    for (auto& [key, node] : nodes) {
        for (auto& [kind, codes] : node.children) {
            // Ascending order is what lets a direct table take its range from the first and last
            // code and be filled in one pass.
            std::sort(codes.begin(), codes.end());
            if (std::adjacent_find(codes.begin(), codes.end()) != codes.end())
                throw std::invalid_argument("two blocks " + keyText({kind, codes.front()}));
        }
        int depth = 0;
        // Counts the steps up to the root, so a root has depth 0 and each index is exactly one
        // deeper than its parent.
        for (auto p = node.parent; p; p = nodes.at(*p).parent) ++depth;
        node.depth = depth;
    }
    return nodes;
}

// The bytes of one index block: its entries, then their record tables, which point at the
// blocks' positions and lengths; the entries and records are noted in `placed`.
Bytes indexBlockBytes(const IndexNode& node, const std::map<BlockKey, std::uint64_t>& positions,
                      const std::map<BlockKey, std::uint32_t>& lengths, PlacedBlock& placed) {
    ByteWriter w;
    w.zeros(kIndexHeaderBytes);
    w.u16le(static_cast<std::uint32_t>(node.entries.size()));
    // First pass: the entries, whose table offsets were fixed during sizing and can therefore be
    // written before the tables exist.
    for (const auto& e : node.entries) {
        IndexEntryLayout el;
        el.kind = e.kind;
        el.type = e.choice.type;
        el.count = static_cast<std::uint16_t>(e.n);
        el.entry = w.size();
        el.table = e.table;
        placed.entries.push_back(el);
        w.u16le(e.kind >> 16).u16le(e.kind & 0xFFFF);
        w.u16le(static_cast<std::uint16_t>(e.choice.type) | (e.choice.typeFlag ? 0x8000u : 0u));
        w.u16le(static_cast<std::uint32_t>(e.n));
        // Stored in 16-bit words. Header, entries, keys and records all have even sizes, so
        // nothing is lost: with two kinds the first table starts at byte 16 + 2 + 20 = 38, stored
        // as 19.
        w.u16le(static_cast<std::uint32_t>(e.table / 2));
    }
    for (std::size_t k = 0; k < node.entries.size(); ++k) {
        const auto& e = node.entries[k];
        auto& el = placed.entries[k];
        const RecordTableType t = e.choice.type;
        // Sizing and writing compute the layout separately; this stops a change made to just one
        // of them from producing entries that point at the wrong place.
        if (w.size() != e.table) throw std::logic_error("record table misplaced");
        if (isDirect(t)) {
            w.u16le(e.base);
            std::size_t next = 0;
            for (std::size_t i = 0; i < e.n; ++i) {
                const std::uint16_t high = static_cast<std::uint16_t>(e.base + i);
                // The code itself is not stored; the slot number added to base implies it. For
                // high halves 0x10, 0x11 and 0x14, slots 2 and 3 get zero records and next moves
                // on only at a match.
                if (next < e.codes.size() && (e.codes[next] >> 16) == high) {
                    const BlockKey child{e.kind, e.codes[next]};
                    el.records.push_back({child, w.size()});
                    writeRecord(w, t, positions.at(child), lengths.at(child));
                    ++next;
                } else {
                    writeRecord(w, t, 0, 0);  // no block for this code
                }
            }
        } else {
            for (std::uint32_t code : e.codes) {
                const BlockKey child{e.kind, code};
                if (isKey16(t)) {
                    w.u16le(code >> 16);
                } else {
                    w.u16le(code >> 16).u16le(code & 0xFFFF);
                }
                // Noted after the key is written, so the offset is that of the position and
                // length, as in direct tables.
                el.records.push_back({child, w.size()});
                writeRecord(w, t, positions.at(child), lengths.at(child));
            }
        }
    }
    return w.take();
}

}  // namespace

// Returns the whole volume file. layoutOut may be null, and it is assigned only at the very end,
// so an exception leaves the caller's layout untouched.
Bytes buildVolume(const Volume& volume, VolumeLayout* layoutOut) {
    // 1. The data blocks and the index blocks that list them.
    std::map<BlockKey, IndexNode> nodes = indexTree(volume);

    // 2. Sizes, deepest index blocks first (an entry's form depends on the lengths it lists).
    std::map<BlockKey, std::uint32_t> lengths;  // bytes as recorded
    for (const auto& b : volume.blocks) {
        // Lengths are kept rounded up because records count whole units; the true size goes into
        // dataSize. An empty block has length 0 and shares its position with whatever is placed
        // next.
        const std::uint64_t len = roundUp(b.data.size(), kRecordUnit);
        if (len / kRecordUnit > kMaxWideLength)
            throw std::invalid_argument("block too long for a record: " + keyText({b.kind, b.code}));
        lengths[{b.kind, b.code}] = static_cast<std::uint32_t>(len);
    }
    std::vector<IndexNode*> order;
    for (auto& [key, node] : nodes) order.push_back(&node);
    // A parent's table form depends on the lengths of its children, so lengths.at below would
    // throw if a child index had not been sized yet.
    std::stable_sort(order.begin(), order.end(),
                     [](const IndexNode* a, const IndexNode* b) { return a->depth > b->depth; });
    for (IndexNode* node : order) {
        // Tables start after the header, the entry count and one entry per kind; from here on, at
        // is the offset of the next free byte.
        std::size_t at = kIndexHeaderBytes + 2 + kKindEntryBytes * node->children.size();
        if (node->children.size() > 0xFFFF) throw std::invalid_argument("too many kinds in one index");
        for (const auto& [kind, codes] : node->children) {
            IndexNode::Entry e;
            e.kind = kind;
            e.codes = codes;
            std::uint32_t maxUnits = 0;
            for (std::uint32_t c : codes) maxUnits = std::max(maxUnits, lengths.at({kind, c}) / std::uint32_t{kRecordUnit});
            e.choice = chooseTable(kind, codes, maxUnits, volume);
            const RecordTableType t = e.choice.type;
            std::size_t bytes = 0;
            if (isDirect(t)) {
                // Codes are ascending, so their high halves are too.
                e.base = static_cast<std::uint16_t>(codes.front() >> 16);
                // The range includes both ends: high halves 0x10 to 0x14 make 5 slots, plus 2
                // bytes for base.
                e.n = static_cast<std::size_t>((codes.back() >> 16) - e.base) + 1;
                bytes = 2 + e.n * recordBytes(t);
            } else {
                e.n = codes.size();
                bytes = e.n * ((isKey16(t) ? 2 : 4) + recordBytes(t));
            }
            if (e.n > 0xFFFF) throw std::invalid_argument("too many records of kind " + hex8(kind));
            // The entry stores the table's start in words, so the start is limited rather than the
            // block's total size.
            if (at / 2 > 0xFFFF) throw std::invalid_argument("record table beyond a 16-bit word position");
            e.table = at;
            at += bytes;
            node->entries.push_back(std::move(e));
        }
        node->size = at;
        if (node->root) {
            // The directory gives a root's length as a one-byte sector count, so roots are rounded
            // to whole sectors instead of record units.
            const std::uint64_t sectors = roundUp(at, kSectorBytes) / kSectorBytes;
            if (sectors > 0xFF) throw std::invalid_argument("root index longer than 255 sectors");
            lengths[node->key] = static_cast<std::uint32_t>(sectors * kSectorBytes);
        } else {
            const std::uint64_t len = roundUp(at, kRecordUnit);
            if (len / kRecordUnit > kMaxWideLength) throw std::invalid_argument("index block too long");
            lengths[node->key] = static_cast<std::uint32_t>(len);
        }
    }

    // 3. Placement: root index blocks on sector boundaries, then the other index blocks, then
    //    the data blocks in the description's order, each on a 512-byte unit.
    VolumeLayout layout;
    std::map<BlockKey, std::uint64_t> positions;
    std::uint64_t cursor = kFirstBlockPos;
    // Roots go first: each takes whole sectors, so the cursor remains on a sector boundary for the
    // next one. Placed after unit-sized blocks, a root could start inside a sector, which the
    // directory cannot express.
    for (auto& [key, node] : nodes)
        if (node.root) {
            positions[key] = cursor;
            cursor += lengths.at(key);
        }
    for (auto& [key, node] : nodes)
        if (!node.root) {
            positions[key] = cursor;
            cursor += lengths.at(key);
        }
    for (const auto& b : volume.blocks) {
        positions[{b.kind, b.code}] = cursor;
        cursor += lengths.at({b.kind, b.code});
    }
    const std::uint64_t end = roundUp(cursor, kSectorBytes);

    if (volume.head.size() > kDirectorySectorPos - kVolumeBase)
        throw std::invalid_argument("volume head reaches the directory sector");
    // Zero filling supplies the padding after every block and at the end, so only real content has
    // to be copied.
    Bytes file(end - kVolumeBase, 0);
    std::copy(volume.head.begin(), volume.head.end(), file.begin());
    // Positions count from the start of the disc, while the file begins at kVolumeBase. The copy
    // has no bounds check and depends on the placement above having reserved enough room.
    const auto put = [&](std::uint64_t position, const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(position - kVolumeBase));
    };

    // 4. The index blocks.
    for (auto& [key, node] : nodes) {
        PlacedBlock placed;
        placed.key = key;
        placed.index = true;
        placed.position = positions.at(key);
        placed.length = lengths.at(key);
        placed.dataSize = node.size;
        put(placed.position, indexBlockBytes(node, positions, lengths, placed));
        layout.blocks.push_back(std::move(placed));
    }
    // Nodes come in key order, with roots and other indexes mixed. Moving roots to the front
    // restores placement order, and the stable form keeps key order within both groups.
    std::stable_partition(layout.blocks.begin(), layout.blocks.end(),
                          [](const PlacedBlock& b) { return isTopLevel(b.key.kind); });

    // 5. The data blocks.
    for (const auto& b : volume.blocks) {
        PlacedBlock placed;
        placed.key = {b.kind, b.code};
        placed.position = positions.at(placed.key);
        placed.length = lengths.at(placed.key);
        placed.dataSize = b.data.size();
        put(placed.position, b.data);
        layout.blocks.push_back(std::move(placed));
    }

    // 6. The directory sector.
    std::vector<const IndexNode*> roots;
    for (const auto& [key, node] : nodes)
        if (node.root) roots.push_back(&node);
    const std::size_t countA = volume.directoryEntries.size();
    const std::size_t countB = roots.size();
    // Both lists have to end within the one directory sector; the supplied entries are counted at
    // 8 bytes each.
    if (kEntriesAt + 8 * countA + kClassEntryBytes * countB > kSectorBytes)
        throw std::invalid_argument("directory entries do not fit the directory sector");
    ByteWriter sector;
    sector.zeros(kCountAAt);
    sector.u16le(static_cast<std::uint32_t>(countA));
    sector.padTo(kCountBAt);
    sector.u16le(static_cast<std::uint32_t>(countB));
    sector.padTo(kEntriesAt);
    for (const auto& e : volume.directoryEntries) sector.raw(e.data(), e.size());
    for (const IndexNode* root : roots) {
        // Sector numbers are turned into minutes, seconds and frames at 75 sectors a second.
        // Sector 4600 gives 4600 / 4500 = 1 minute, 61 % 60 = 1 second and 4600 % 75 = 25 frames.
        const std::uint64_t sectorNo = positions.at(root->key) / kSectorBytes;
        const std::uint64_t minutes = sectorNo / (kSecondsPerMinute * kFramesPerSecond);
        if (minutes > 0xFF) throw std::invalid_argument("root index beyond 255 minutes");
        ClassEntryLayout cl;
        cl.dataClass = static_cast<std::uint16_t>(classOf(root->key.kind));
        // Has to be taken before the entry is written, while sector.size() is still the entry's
        // start.
        cl.offset = (kDirectorySectorPos - kVolumeBase) + sector.size();
        cl.sector = static_cast<std::uint32_t>(sectorNo);
        cl.sectors = static_cast<std::uint8_t>(lengths.at(root->key) / kSectorBytes);
        sector.u16le(0).u16le(cl.dataClass).u16le(0);
        sector.u8(static_cast<std::uint32_t>(minutes));
        sector.u8(static_cast<std::uint32_t>(sectorNo / kFramesPerSecond % kSecondsPerMinute));
        sector.u8(static_cast<std::uint32_t>(sectorNo % kFramesPerSecond));
        sector.u8(cl.sectors);
        layout.classes.push_back(cl);
    }
    sector.padTo(kSectorBytes);
    put(kDirectorySectorPos, sector.bytes());

    layout.fileSize = file.size();
    if (layoutOut) *layoutOut = std::move(layout);
    return file;
}

// Each listed volume gives four lines ending in CR LF: three information lines and the file name.
// With no listed volume the text is empty.
std::string volumeListText(const std::vector<Volume>& volumes) {
    // Limits in bytes, not counting the line end; the last one is for the file name.
    static constexpr std::size_t kLimits[4] = {31, 15, 15, 259};
    std::string text;
    for (const auto& v : volumes) {
        if (!v.listed) continue;
        for (std::size_t i = 0; i < 3; ++i) {
            checkLine(v.infoLines[i], kLimits[i], "volume information");
            text += v.infoLines[i] + "\r\n";
        }
        checkLine(v.fileName, kLimits[3], "volume file name");
        text += v.fileName + "\r\n";
    }
    return text;
}

// Map kinds get a middle folder that groups nearby codes, with a finer mask at higher levels. Code
// 0x01230245 at level 2 lies in folder 01000200, and at level 4 in 01200240.
std::string stdFilePath(std::uint32_t kind, std::uint32_t code, int sub) {
    const std::uint32_t cls = classOf(kind);
    if (cls == kMapClass) {
        const int level = dataLevelOf(kind);
        std::uint32_t mask = 0;
        switch (level) {
        case 0:
        case 1: mask = 0xF000F000u; break;
        case 2:
        case 3: mask = 0xFF00FF00u; break;
        case 4:
        case 5: mask = 0xFFF0FFF0u; break;
        default: throw std::invalid_argument("no block file name for kind " + hex8(kind));
        }
        std::string path = hex8(kind) + "/" + hex8(code & mask) + "/" + hex8(code);
        if (isQuarterKind(kind)) {
            // Two digits and the terminator fill buf exactly, so the range is checked before
            // formatting. Sub-mesh 7 of code 0x01230245 is named 0123024507.STD.
            if (sub < 0 || sub > 99) throw std::invalid_argument("sub-mesh number outside 0..99");
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02d", sub);
            path += buf;
        } else if (sub != 0) {
            throw std::invalid_argument("a sub-mesh number on a kind without quarter meshes");
        }
        return path + ".STD";
    }
    // These classes use the root index kind as the top folder: kind 0x33211 with code 5 gives
    // 00030000/00033211/00000005.STD.
    if ((cls == 3 || cls == 4) && (kind >> 24) == 0)
        return hex8(cls << 16) + "/" + hex8(kind) + "/" + hex8(code) + ".STD";
    throw std::invalid_argument("no block file name for kind " + hex8(kind));
}

// The header words are written uncompressed and exactly as supplied; nothing in them is derived
// from the data, so the caller has to keep the two consistent.
Bytes buildStdFile(const StdBlock& block) {
    ByteWriter w;
    for (std::uint32_t word : block.header) w.u32le(word);
    switch (block.form) {
    case StdForm::Lzw: w.raw(lzwEncode(block.data, false)); break;
    case StdForm::LzwLiteral: w.raw(lzwEncode(block.data, true)); break;
    case StdForm::Raw: w.raw(block.data); break;
    }
    return w.take();
}

// Files are written one after another, so an exception part way leaves the earlier ones in the
// folder.
DataSetLayout writeDataSet(const DataSet& set, const std::string& folder) {
    namespace fs = std::filesystem;
    DataSetLayout layout;
    fs::create_directories(folder);
    const fs::path root(folder);

    bool anyListed = false;
    for (const auto& v : set.volumes) anyListed = anyListed || v.listed;
    const std::string list = volumeListText(set.volumes);  // checks the lines before writing
    for (const auto& v : set.volumes) {
        // volumeListText skips unlisted volumes, so their file name has not been checked before
        // this point.
        if (v.fileName.empty()) throw std::invalid_argument("a volume without a file name");
        VolumeLayout vl;
        const Bytes bytes = buildVolume(v, &vl);
        vl.path = (root / onDisk(v.fileName)).string();
        writeFile(vl.path, bytes);
        layout.volumes.push_back(std::move(vl));
    }
    // An explicit setting decides in both directions; if it is unset, the list is written only
    // when some volume is listed. Forcing it with none listed writes an empty file.
    if (set.volumeList.value_or(anyListed)) {
        layout.volumeListPath = (root / "MAPDATA.INF").string();
        writeFile(layout.volumeListPath, list);
    }
    for (const auto& b : set.stdBlocks) {
        const std::string rel = b.path ? onDisk(*b.path) : stdFilePath(b.kind, b.code, b.sub);
        const std::string path = (root / rel).string();
        writeFile(path, buildStdFile(b));
        layout.stdFiles.push_back(path);
    }
    return layout;
}

}  // namespace datakit
