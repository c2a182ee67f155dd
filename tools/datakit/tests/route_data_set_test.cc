/*
 * Builds route data with the datakit writer and compares it with hand-written bytes, then reads
 * whole written data sets back through an independent reader. The early tests take one block or
 * name at a time: network blocks, size index, group table, kinds, headers and file names. After
 * them come the tests that derive connections from link end points. The folder tests write a
 * sample set into a temporary folder, as volume files or as a tree of block files. Volume files
 * are then walked from directory sector to index block to block, so a wrong offset, key or size
 * shows up as a block that can't be found or differs.
 */
#include "datakit/route_data_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datakit/lzw.h"

namespace {

using datakit::BlockKey;
using datakit::ByteReader;
using datakit::Bytes;
using datakit::NetworkBlock;
using datakit::RouteBlock;
using datakit::RouteConnection;
using datakit::RouteDataForm;
using datakit::RouteDataSet;
using datakit::RouteLink;
using datakit::SizeIndex;
using datakit::StdForm;
using datakit::Volume;

// Takes int so that hex values above 0x7F and character literals can share one list without casts.
// Values are cut to their low 8 bits.
Bytes bytesOf(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Copies n bytes from offset at. There is no range check: at + n must not pass the end of b, so
// tests compare a size first or slice a block whose size they know.
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Reads a little-endian 16-bit word by its word index, the unit in which the blocks' own table
// offsets are given. Word 12 is bytes 24 and 25.
std::uint16_t wordAt(const Bytes& b, std::size_t w) {
    ByteReader r(b);
    r.seek(2 * w);
    return r.u16le();
}

// --- golden bytes --------------------------------------------------------------------------------

// Three links of parcel 0x123: a class 3 highway with a plain turn and a turn code 3, a link
// whose one connection crosses into parcel 0x124 with turn code 10, and a link without any.
NetworkBlock smallNetwork() {
    NetworkBlock n;
    n.parcel = 0x0123;
    RouteLink l0;
    l0.attributes = datakit::linkAttributes(3, 1, datakit::kLinkHighway);
    l0.cost = 0x0100;
    // Costs, lengths and targets differ from link to link, so a swapped field or a record written
    // in the wrong place changes the golden bytes.
    l0.length = 0x0200;
    l0.connections = {RouteConnection{1}, RouteConnection{2, false, 3}};
    RouteLink l1;
    // This word names the block that the crossing connection below leads into. A connection holds
    // just a link number and a cross flag, so the parcel has to come from its link.
    l1.adjacentMesh = 0x0124;
    l1.cost = 0x0010;
    l1.length = 0x0020;
    l1.connections = {RouteConnection{5, true, 10}};
    RouteLink l2;
    l2.attributes = datakit::kLinkBit9 | datakit::kLinkBit12;
    l2.cost = 7;
    l2.length = 9;
    n.links = {l0, l1, l2};
    return n;
}

// A link record is five words: adjacent mesh, first connection, attributes, cost, length.
// Attributes 0x0039 is class 3 in bits 4 to 7, the highway flag 8 and the second argument 1 in the
// low bits. In a target word 0x4000 marks a link's last connection and 0x8000 a crossing one, so
// target 5 with both becomes 0xC005.
const Bytes kSmallNetworkBytes = bytesOf({
    0x03, 0x00, 0x06, 0x32, 0x23, 0x01, 0x00, 0x00,  // class 3, kind 0x3206, key 0x00000123
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // words 4..7
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // words 8..11
    0x10, 0x00, 0x03, 0x00, 0x1F, 0x00, 0x03, 0x00,  // links at word 16, 3; connections at 31, 3
    0xFF, 0xFF, 0x00, 0x00, 0x39, 0x00, 0x00, 0x01, 0x00, 0x02,  // link 0
    0x24, 0x01, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00,  // link 1
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x12, 0x07, 0x00, 0x09, 0x00,  // link 2
    0x00, 0x01, 0x01, 0x00,  // cost 0x100 + 0, target 1
    0x03, 0x01, 0x02, 0x40,  // cost 0x100 + 3, target 2, last
    0x1A, 0x00, 0x05, 0xC0,  // cost 0x10 + 10, target 5, last, cross
});

TEST(RouteNetworkBlock, GoldenBytes) {
    datakit::NetworkBlockLayout layout;
    EXPECT_EQ(datakit::buildNetworkBlock(smallNetwork(), &layout), kSmallNetworkBytes);
    // Offsets in the layout are bytes, while the header holds words. Three links of 10 bytes after
    // the 32-byte header put the connections at 32 + 30 = 62, which is word 31.
    EXPECT_EQ(layout.linkTable, 32u);
    EXPECT_EQ(layout.connectionTable, 62u);
    // Link 0 owns connections 0 and 1, so link 1 starts at 2. Link 2 has none and gets 0xFFFF
    // instead of an index.
    EXPECT_EQ(layout.firstConnection, (std::vector<std::uint16_t>{0, 2, 0xFFFF}));
    // Link 2 lies at 32 + 2 * 10 = 52, and connection 2 at 62 + 2 * 4 = 70.
    EXPECT_EQ(layout.linkOffset(2), 52u);
    EXPECT_EQ(layout.connectionOffset(2), 70u);
    EXPECT_EQ(layout.size, kSmallNetworkBytes.size());
}

TEST(RouteNetworkBlock, LevelsCostWordsAndEmptyBlocks) {
    NetworkBlock n;
    n.kind = datakit::kKindTopNetwork;
    // The largest parcel that fits in 14 bits.
    n.parcel = 0x3FFF;
    RouteLink l;
    // Close enough to the 16-bit limit that adding turn code 5 overflows: 0xFFFE + 5 = 0x10003, of
    // which the low word 0x0003 is kept.
    l.cost = 0xFFFE;
    l.connections = {RouteConnection{datakit::kNoTarget, false, 5},   // no target; wraps to 0x0003
                     RouteConnection{7, false, 0, 0xABCD}};           // first word as given
    n.links = {l};
    const Bytes b = datakit::buildNetworkBlock(n);
    EXPECT_EQ(slice(b, 0, 8), bytesOf({0x03, 0x00, 0x05, 0x31, 0xFF, 0x3F, 0x00, 0x00}));
    // The one link takes bytes 32 to 41, so the connections start at 42. A connection without a
    // target is written as 0x3FFF. Target 7 is the link's last and becomes 0x4007.
    EXPECT_EQ(slice(b, 42, 8), bytesOf({0x03, 0x00, 0xFF, 0x3F, 0xCD, 0xAB, 0x07, 0x40}));

    NetworkBlock empty;
    empty.kind = datakit::kKindMiddleNetwork;
    empty.parcel = 0x11;
    const Bytes e = datakit::buildNetworkBlock(empty);
    // A block without links is the bare header. Both table offsets still point to word 16, just
    // past its end, with counts of zero.
    ASSERT_EQ(e.size(), 32u);
    EXPECT_EQ(wordAt(e, 1), 0x3104);
    EXPECT_EQ(wordAt(e, 12), 16);
    EXPECT_EQ(wordAt(e, 13), 0);
    EXPECT_EQ(wordAt(e, 14), 16);
    EXPECT_EQ(wordAt(e, 15), 0);
}

TEST(RouteNetworkBlock, RefusesWhatTheFormatCannotHold) {
    // The limits come from field widths. With 13,104 links the connection table would start at
    // word 16 + 13,104 * 5 = 65,536, one more than a 16-bit offset holds. The connection case
    // subtracts 3 because links 0 and 1 already own three.
    const std::vector<std::pair<const char*, std::function<void(NetworkBlock&)>>> cases = {
        {"not a network kind", [](NetworkBlock& n) { n.kind = 0x3107; }},
        {"parcel beyond 14 bits", [](NetworkBlock& n) { n.parcel = 0x4000; }},
        {"target beyond 14 bits", [](NetworkBlock& n) { n.links[0].connections[0].target = 0x4000; }},
        {"16,384 links", [](NetworkBlock& n) { n.links.resize(0x4000); }},
        // 13,104 links put the connection table beyond a 16-bit word offset.
        {"connection table beyond a word offset", [](NetworkBlock& n) { n.links.resize(13104); }},
        {"65,536 connections", [](NetworkBlock& n) { n.links[2].connections.resize(65536 - 3); }},
    };
    for (const auto& [what, change] : cases) {
        // Each case changes a fresh copy, so one bad value can't cause the exception expected from
        // the next.
        NetworkBlock n = smallNetwork();
        change(n);
        EXPECT_THROW(datakit::buildNetworkBlock(n), std::invalid_argument) << what;
    }
    // The largest block that still fits: the connection table starts at word 16 + 13,103 * 5 =
    // 65,531, and 65,535 connections have indices up to 65,534, which leaves 0xFFFF free to mean
    // none.
    NetworkBlock most = smallNetwork();
    most.links.resize(13103);
    most.links[2].connections.resize(65535 - 3);
    EXPECT_NO_THROW(datakit::buildNetworkBlock(most));
}

TEST(RouteSizeIndex, GoldenBytes) {
    SizeIndex s;
    // The order here is key, size, then the word that isn't read. In the block the size comes
    // last, so the bytes below show 0xBEEF before 0x0010.
    s.accessIndex = {{0x1234, 0x0010, 0xBEEF}};
    s.middle = {{0x0101, 5}, {0x0102, 6}};
    s.corridor = {{0x00250123, 0x0203}};
    // A table is a count word and its entries, and the offsets follow from that: 16 + 1 + 3 = 20,
    // 20 + 1 + 2 * 2 = 25, and the empty table takes one word, giving 26.
    EXPECT_EQ(datakit::buildSizeIndex(s), bytesOf({
        0x03, 0x00, 0x09, 0x30, 0x00, 0x00, 0x01, 0x00,  // class 3, kind 0x3009, key 0x00010000
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x10, 0x00, 0x14, 0x00, 0x19, 0x00, 0x1A, 0x00,  // tables at words 16, 20, 25, 26
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x34, 0x12, 0xEF, 0xBE, 0x10, 0x00,  // 0x3103: key, word not read, size
        0x02, 0x00, 0x01, 0x01, 0x05, 0x00, 0x02, 0x01, 0x06, 0x00,  // 0x3104
        0x00, 0x00,                                                  // 0x3105: empty
        0x01, 0x00, 0x23, 0x01, 0x25, 0x00, 0x03, 0x02,              // 0x3107: u32 key, size
    }));
    // Keys in this table are one word wide, so 0x10000 is refused rather than cut to 0.
    s.top = {{0x10000, 1}};
    EXPECT_THROW(datakit::buildSizeIndex(s), std::invalid_argument);
}

TEST(RouteSizeIndex, SizesOfTheUpperLevelBlocks) {
    NetworkBlock middle;
    middle.kind = datakit::kKindMiddleNetwork;
    middle.parcel = 0x21;
    middle.links.resize(100);  // 32 + 1,000 bytes
    NetworkBlock top;
    top.kind = datakit::kKindTopNetwork;
    top.parcel = 0x31;                 // 32 bytes
    NetworkBlock base = smallNetwork();  // not in the size index
    // Sizes are counted in units of 1,024 bytes unless another unit is given, and are rounded up.
    // 1,032 bytes make 2 units, and a bare 32-byte header still counts as 1.
    const SizeIndex s = datakit::networkSizes({middle, top, base});
    ASSERT_EQ(s.middle.size(), 1u);
    EXPECT_EQ(s.middle[0].key, 0x21u);
    EXPECT_EQ(s.middle[0].size, 2);
    ASSERT_EQ(s.top.size(), 1u);
    EXPECT_EQ(s.top[0].key, 0x31u);
    EXPECT_EQ(s.top[0].size, 1);
    EXPECT_TRUE(s.accessIndex.empty());
    EXPECT_TRUE(s.corridor.empty());
    // With a unit of 16 the same 1,032 bytes are 64.5 units, rounded up to 65.
    EXPECT_EQ(datakit::networkSizes({middle}, 16).middle[0].size, 65);
}

TEST(RouteGroupTable, GoldenBytes) {
    EXPECT_EQ(datakit::buildGroupTable({0x0010, 0x0120}), bytesOf({
        0x03, 0x00, 0x0A, 0x30, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // the table at word 16
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x10, 0x00, 0x20, 0x01,
    }));
    // An empty table still has its count word: 32 + 2 bytes.
    EXPECT_EQ(datakit::buildGroupTable({}).size(), 34u);
    // Starts must rise strictly. A reader takes the last start not above a parcel, so equal or
    // falling starts would make the group ambiguous.
    EXPECT_THROW(datakit::buildGroupTable({5, 5}), std::invalid_argument);
    EXPECT_THROW(datakit::buildGroupTable({6, 5}), std::invalid_argument);
}

TEST(RouteKinds, ClassesKeysAndMeshWords) {
    struct Row {
        std::uint16_t kind;
        std::optional<std::uint16_t> cls;
        // The key as passed in, with stray bits set in several rows to show which ones a kind
        // ignores.
        std::uint32_t key;
        std::uint32_t norm;
        // The normalised key with its 16-bit halves exchanged: 0x0080FF00 becomes 0xFF000080. The
        // folder tests look up their route blocks by keys in this form.
        std::uint32_t cacheKey;
    };
    // Base, middle and top network kinds keep the low 14 bits, so 0x00C5C123 becomes 0x0123. Kinds
    // with a single block get 0x00010000 whatever key is passed. Kinds 0x3103 and 0x3107 mask both
    // halves with 0xFF80, so 0x00A5FF7F becomes 0x0080FF00.
    const Row rows[] = {
        {0x3206, 3, 0x00C5C123, 0x00000123, 0x01230000},
        {0x3104, 3, 0x00004011, 0x00000011, 0x00110000},
        {0x3105, 3, 0xFFFF8031, 0x00000031, 0x00310000},
        {0x3009, 3, 0x12345678, 0x00010000, 0x00000001},
        {0x300A, 3, 0, 0x00010000, 0x00000001},
        {0x3010, 3, 7, 0x00010000, 0x00000001},
        {0x1101, 4, 7, 0x00010000, 0x00000001},
        {0x3103, 3, 0x00A5FF7F, 0x0080FF00, 0xFF000080},  // the primary-mesh parts of both halves
        {0x3107, 3, 0x12FF34FF, 0x12803480, 0x34801280},
        {0x0013, 1, 0x00451234, 0x00451234, 0x12340045},
        {0x0011, 1, 0x00450030, 0x00450030, 0x00300045},
        {0x1221, 4, 0x00051234, 0x00001234, 0x12340000},
        {0x2208, 3, 0x00000042, 0x00000042, 0x00420000},
        {0x0002, 1, 0x00000042, 0x00000042, 0x00420000},
        {0x3108, std::nullopt, 0, 0, 0},
        {0x1291, std::nullopt, 0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(datakit::routeKindClass(r.kind), r.cls) << std::hex << r.kind;
        if (!r.cls) {
            EXPECT_THROW(datakit::routeFullKind(r.kind), std::invalid_argument);
            // A kind without a class has no expected keys; the zeros in its row are fillers.
            continue;
        }
        // The full kind carries the class in its upper half, so 0x3206 of class 3 becomes 0x33206.
        // Volume indexes and block file names use this form.
        EXPECT_EQ(datakit::routeFullKind(r.kind), (std::uint32_t{*r.cls} << 16) | r.kind);
        EXPECT_EQ(datakit::normMeshKey(r.kind, r.key), r.norm) << std::hex << r.kind;
        EXPECT_EQ(datakit::blockCacheKey(r.kind, r.key), r.cacheKey) << std::hex << r.kind;
    }
    EXPECT_EQ(datakit::routeKindClass(0xF206), 3);  // taken in its low 14 bits
    // The two bits above the 14-bit parcel give the level: 0 for base, 0x4000 for middle, 0x8000
    // for top. That is why a parcel of 0x4000 has to be refused.
    EXPECT_EQ(datakit::networkMeshWord(0x3206, 0x123), 0x0123);
    EXPECT_EQ(datakit::networkMeshWord(0x3104, 0x123), 0x4123);
    EXPECT_EQ(datakit::networkMeshWord(0x3105, 0x123), 0x8123);
    EXPECT_THROW(datakit::networkMeshWord(0x3103, 1), std::invalid_argument);
    EXPECT_THROW(datakit::networkMeshWord(0x3206, 0x4000), std::invalid_argument);

    // Class 10 gives 0xA0, the second argument 3 fills the low two bits, and the two flags add
    // 0x104, making 0x01A7.
    EXPECT_EQ(datakit::linkAttributes(10, 3, datakit::kLinkFerry | datakit::kLinkExtraWeight), 0x01A7);
    EXPECT_THROW(datakit::linkAttributes(16), std::invalid_argument);
    EXPECT_THROW(datakit::linkAttributes(0, 4), std::invalid_argument);
    // Bit 0x0010 belongs to the class field, so passing it as a flag would silently change the
    // class.
    EXPECT_THROW(datakit::linkAttributes(0, 0, 0x0010), std::invalid_argument);
}

TEST(RouteHeader, WordsInOrder) {
    datakit::RouteHeader h;
    h.kind = 0x3103;
    // Given with stray bits; the header stores the normalised key 0x0080FF00, low word first.
    h.meshKey = 0x00A5FF7F;
    // Distinct numbers from 1 to 8 make any exchange of two header words visible. They fill words
    // 8 to 15, after four zero words.
    h.tables = {1, 2, 3, 4};
    h.linkTable = 5;
    h.linkCount = 6;
    h.connectionTable = 7;
    h.connectionCount = 8;
    EXPECT_EQ(datakit::buildRouteHeader(h), bytesOf({3, 0, 0x03, 0x31, 0x00, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}));
    h.kind = 0x3108;
    EXPECT_THROW(datakit::buildRouteHeader(h), std::invalid_argument);
}

TEST(RouteFiles, Names) {
    EXPECT_EQ(datakit::routeVolumeFile(1), "ROUTE00/OVRTE001.STD");
    // The folder number is the route data number divided by ten, so 21 goes to ROUTE02 and 999 to
    // ROUTE99.
    EXPECT_EQ(datakit::routeVolumeFile(21), "ROUTE02/OVRTE021.STD");
    EXPECT_EQ(datakit::routeVolumeFile(999), "ROUTE99/OVRTE999.STD");
    EXPECT_THROW(datakit::routeVolumeFile(0), std::invalid_argument);
    EXPECT_THROW(datakit::routeVolumeFile(1000), std::invalid_argument);
    EXPECT_EQ(datakit::tollBodyFile(0), "BODY00/OVCHG001.STD");
    EXPECT_EQ(datakit::tollBodyFile(6), "BODY06/OVCHG001.STD");
    EXPECT_THROW(datakit::tollBodyFile(7), std::invalid_argument);
    EXPECT_THROW(datakit::tollBodyFile(-1), std::invalid_argument);
    const std::string head = datakit::routeVersionHead(20700);
    ASSERT_EQ(head.size(), 256u);
    // The length is given because a string built from the literal alone would stop before the zero
    // byte.
    EXPECT_EQ(head.substr(0, 6), std::string("20700\0", 6));
    EXPECT_EQ(head.find_first_not_of('\0', 5), std::string::npos);
}

// --- links from end points -----------------------------------------------------------------------

std::vector<std::uint16_t> targets(const RouteLink& l, bool cross) {
    std::vector<std::uint16_t> t;
    for (const auto& c : l.connections) {
        EXPECT_EQ(c.turnCode, 0);
        if (c.cross == cross) t.push_back(c.target);
    }
    return t;
}

std::vector<NetworkBlock> nodeNetwork() {
    // Node B is shared by both blocks. Links run there and back between A and B and between B and
    // C, which gives the U-turn option something to drop.
    enum : std::uint32_t { A = 1, B, C, D };
    NetworkBlock p;  // parcel 1, base level
    p.parcel = 1;
    p.links.resize(3);
    p.links[0].from = A, p.links[0].to = B;
    p.links[1].from = B, p.links[1].to = A;
    p.links[2].from = B, p.links[2].to = C;
    NetworkBlock q;  // parcel 2, middle level
    q.kind = datakit::kKindMiddleNetwork;
    q.parcel = 2;
    q.links.resize(3);
    q.links[0].from = C, q.links[0].to = D;
    q.links[1].from = C, q.links[1].to = B;
    q.links[2].connections = {RouteConnection{0, false, 3}};  // no end points: kept
    return {p, q};
}

TEST(RouteNodes, ConnectionsFollowTheEndPoints) {
    // A copy that is changed in place: connections and adjacent mesh words are written into the
    // links.
    auto net = nodeNetwork();
    datakit::connectAtNodes(net);
    const auto& p = net[0].links;
    const auto& q = net[1].links;
    // Link 0 ends at B, where links 1 and 2 of the same block start.
    EXPECT_EQ(targets(p[0], false), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(targets(p[1], false), (std::vector<std::uint16_t>{0}));
    EXPECT_TRUE(targets(p[2], false).empty());
    // Link 2 ends at C, where links 0 and 1 of the other block start. Its adjacent mesh is that
    // block's level and parcel: 0x4000 | 2.
    EXPECT_EQ(targets(p[2], true), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(p[2].adjacentMesh, 0x4002);
    EXPECT_EQ(p[0].adjacentMesh, datakit::kNoMeshWord);
    // No link starts at D, so this one gets neither a connection nor an adjacent mesh.
    EXPECT_TRUE(q[0].connections.empty());
    EXPECT_EQ(q[0].adjacentMesh, datakit::kNoMeshWord);
    EXPECT_EQ(targets(q[1], true), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(q[1].adjacentMesh, 0x0001);
    ASSERT_EQ(q[2].connections.size(), 1u);
    EXPECT_EQ(q[2].connections[0].turnCode, 3);

    // Without U-turns a link no longer connects to one that runs straight back. Link 0 from A to B
    // loses link 1 from B to A, and link 1, which had nothing else, ends up empty.
    auto noUTurns = nodeNetwork();
    datakit::connectAtNodes(noUTurns, false);
    EXPECT_EQ(targets(noUTurns[0].links[0], false), (std::vector<std::uint16_t>{2}));
    EXPECT_TRUE(noUTurns[0].links[1].connections.empty());
    EXPECT_EQ(targets(noUTurns[0].links[2], true), (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(targets(noUTurns[1].links[1], true), (std::vector<std::uint16_t>{1}));
}

TEST(RouteNodes, OneAdjacentMeshPerLink) {
    auto net = nodeNetwork();
    NetworkBlock r;
    r.parcel = 3;
    r.links.resize(1);
    r.links[0].from = 4;  // D
    NetworkBlock s = r;
    s.parcel = 4;
    net.push_back(r);
    // Kept because each call fills in the blocks it is given; the later cases must start from
    // unconnected links.
    const auto before = net;
    datakit::connectAtNodes(net);  // one other block at D: fine
    EXPECT_EQ(net[1].links[0].adjacentMesh, 0x0003);

    net = before;
    // A link has one adjacent mesh word, so the link ending at D can't lead into both parcel 3 and
    // parcel 4.
    net.push_back(s);  // two blocks start at D
    const auto kept = net;
    EXPECT_THROW(datakit::connectAtNodes(net), std::invalid_argument);
    // Link 0 of the first block could have been connected to links 1 and 2, so finding it empty
    // shows that the conflict is raised before any link is written.
    EXPECT_TRUE(net[0].links[0].connections.empty());  // nothing changed
    EXPECT_EQ(net[1].links[2].connections.size(), kept[1].links[2].connections.size());

    net = before;
    // A word set beforehand counts as a claim on that block: 0x0004 clashes with parcel 3, which
    // starts at D, while 0x0003 agrees with it.
    net[1].links[0].adjacentMesh = 0x0004;  // set to another block already
    EXPECT_THROW(datakit::connectAtNodes(net), std::invalid_argument);
    net[1].links[0].adjacentMesh = 0x0003;  // the same block: fine
    EXPECT_NO_THROW(datakit::connectAtNodes(net));
}

// --- whole route data paths ----------------------------------------------------------------------

class RouteDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "routedataXXXXXX").string();
        // mkdtemp replaces the six X characters inside the string itself, so it needs the writable
        // buffer. The unique name keeps test runs apart.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    bool exists(const std::string& rel) const { return std::filesystem::exists(dir_ + "/" + rel); }
    Bytes file(const std::string& rel) const { return datakit::readFile(dir_ + "/" + rel); }
    // The folder's path without a trailing slash. Names passed to exists and file are relative to
    // it.
    std::string dir_;
};

// A route data set of four base blocks in three groups, one middle-level block, the size index
// and the group table, one map block and one toll body.
RouteDataSet sampleSet() {
    RouteDataSet set;
    set.routeDataNo = 21;
    set.routeVersion = 20700;
    set.groupStarts = std::vector<std::uint16_t>{0x0100, 0x0200};
    NetworkBlock a = smallNetwork();  // 0x123: group 0x100
    NetworkBlock b;
    b.parcel = 0x0124;  // group 0x100; link 5 is the target of a's link 1
    b.links.resize(6);
    // Lengths 0x500 to 0x505 identify the links, so a walk that lands on the wrong one is noticed.
    for (std::uint16_t i = 0; i < 6; ++i) b.links[i].length = static_cast<std::uint16_t>(0x500 + i);
    b.links[5].adjacentMesh = 0x0005;
    // Crosses on into link 0 of parcel 5, so that a route can be followed through three blocks and
    // from group 0x100 into group 0.
    b.links[5].connections = {RouteConnection{0, true}};
    NetworkBlock c;
    c.parcel = 0x0005;  // below every group start: group 0
    c.links.resize(1);
    c.links[0].length = 0x77;
    NetworkBlock d;
    d.parcel = 0x0200;  // group 0x200
    d.links.resize(2);
    NetworkBlock m;
    m.kind = datakit::kKindMiddleNetwork;
    m.parcel = 0x0011;
    m.links.resize(3);
    set.networks = {a, b, c, d, m};
    // Must come after the networks are set, as the sizes are computed from them. Only the
    // middle-level block is of a level the index lists.
    set.sizeIndex = datakit::networkSizes(set.networks);
    // Blocks given directly use the full kind and the key with exchanged halves, here 1 for a kind
    // that has a single block.
    set.blocks = {RouteBlock{0x33010, 1, bytesOf({3, 0, 0x10, 0x30})}};
    Volume map;
    map.fileName = "QMSTD1.DAT";
    map.blocks = {{0x10013, 0x5E4145E3, bytesOf({1, 2, 3})}};
    set.mapVolumes = {map};
    set.tollBodies[2] = {RouteBlock{0x51101, 1, bytesOf({5, 0, 0x01, 0x11})}};
    return set;
}

// Finds blocks in a volume file as the route data store does: the class entry of the directory
// sector gives the root index block; every other block is found in the index block that lists
// it, base network blocks through the group of their parcel in the group table (0x3300A, 1).
class RouteVolumeWalk {
public:
    explicit RouteVolumeWalk(Bytes file) : f_(std::move(file)) {}

    // Keys are in the exchanged form, with the parcel in the upper half. The search calls itself
    // for the index block that lists the wanted one and ends at a class's root index, where the
    // key is ignored. The result is empty if any step on the way fails.
    std::optional<Bytes> block(std::uint32_t kind, std::uint32_t key) const {
        if ((kind & 0xFFFF) == 0) {
            ByteReader r(f_);
            // Two counts sit at byte 930 of the directory sector. The first is the number of
            // 8-byte records to pass over, the second the number of class records after them.
            r.seek(32768 + 930);
            const std::uint16_t a = r.u16le(), b = r.u16le();
            r.seek(32768 + 940 + 8u * a);
            for (int i = 0; i < b; ++i) {
                r.skip(2);
                const std::uint16_t cls = r.u16le();
                r.skip(2);
                const std::uint32_t mm = r.u8(), ss = r.u8(), ff = r.u8(), sectors = r.u8();
                // Minute, second and frame become a sector number, at 75 frames a second, and then
                // a byte position. 0:02:00 gives 150 * 2,048 = 307,200.
                if (cls == (kind >> 16)) return read(((mm * 60 + ss) * 75 + ff) * 2048ull, sectors * 2048);
            }
            return std::nullopt;
        }
        // For a base network block, finding the parent already means reading the group table, so
        // this step may walk the volume more than once.
        const auto index = block(parentOf(kind, key).kind, parentOf(kind, key).code);
        if (!index) return std::nullopt;
        ByteReader r(*index);
        // The index block has its entry count at byte 16 and then five words for each kind: two
        // for the kind, then type, number of records and word offset of the record table.
        r.seek(16);
        const std::uint16_t entries = r.u16le();
        for (int e = 0; e < entries; ++e) {
            const std::uint32_t k = static_cast<std::uint32_t>(r.u16le()) << 16 | r.u16le();
            // The top bit is dropped so that the comparisons of the high byte below see just the
            // table's form.
            const std::uint16_t type = r.u16le() & 0x7FFF;
            const std::uint16_t n = r.u16le();
            const std::uint16_t at = r.u16le();
            if (k != kind) continue;
            // A second reader over the same block, so that reading the record table doesn't move
            // the one going through the entries.
            ByteReader t(*index);
            t.seek(2u * at);
            const bool wide = (type & 0xF) == 2;
            // Reads one record and leaves the reader after it. The short form is 4 bytes, with the
            // position in the upper 24 bits and the size in the low 8. The wide form is 6 bytes,
            // with a 3-byte position, one byte skipped and a 16-bit size. Both count in units of
            // 512 bytes.
            const auto record = [&] {
                if (!wide) {
                    const std::uint32_t v = t.u32le();
                    return std::pair<std::uint64_t, std::uint32_t>{(v >> 8) * 512ull, (v & 0xFF) * 512};
                }
                std::uint64_t pos = t.u8();
                pos |= t.u8() << 8;
                pos |= t.u8() << 16;
                t.skip(1);
                return std::pair<std::uint64_t, std::uint32_t>{pos * 512, t.u16le() * 512u};
            };
            std::optional<std::pair<std::uint64_t, std::uint32_t>> found;
            // This form has no codes: the table starts with the first code, and a record's place
            // follows from the upper half of the key. With first code 0x10, key 0x00120000 is
            // record 2. A smaller code gives a negative number and is not found.
            if (type >> 8 == 0x11) {
                const int i = static_cast<int>(key >> 16) - t.u16le();
                if (i >= 0 && i < n) {
                    t.skip(static_cast<std::size_t>(i) * (wide ? 6 : 4));
                    found = record();
                }
            } else {
                for (int i = 0; i < n && !found; ++i) {
                    const std::uint32_t code = type >> 8 == 1 ? t.u16le() : (static_cast<std::uint32_t>(t.u16le()) << 16 | t.u16le());
                    // Read before the codes are compared, because this is also what moves the
                    // reader on to the next code.
                    const auto rec = record();
                    // High byte 1 means one-word codes, matched against the upper half of the key;
                    // otherwise the whole key is compared.
                    if (code == (type >> 8 == 1 ? key >> 16 : key)) found = rec;
                }
            }
            // A record of size zero stands for a block that isn't there.
            if (!found || found->second == 0) return std::nullopt;
            return read(found->first, found->second);
        }
        return std::nullopt;
    }

    // Gives the index block that lists a block. Other kinds than those of class 1 and base
    // networks are looked for directly in the root index of their class.
    BlockKey parentOf(std::uint32_t kind, std::uint32_t key) const {
        const std::uint32_t cls = kind >> 16;
        if (cls == 1) {
            // The second-lowest hex digit of the kind picks the map level. For 0x10013 with key
            // 0x5E4145E3 it is 1, so the parent is 0x10002 with key 0x5E004580, itself listed in
            // the root index.
            switch ((kind >> 4) & 0xF) {
            case 0: return {0x10000, 0};
            case 1: return {0x10002, key & 0xFF80FF80};
            default: return {0x10014, key & 0xFFF0FFF0};
            }
        }
        if (kind == 0x33206) {
            const auto groups = block(0x3300A, 1);
            if (!groups) return {0, 0};
            ByteReader g(*groups);
            // Word 8 of the group table's header is the word offset of its list.
            g.seek(2u * wordAt(*groups, 8));
            const std::uint16_t n = g.u16le();
            std::uint32_t group = 0;
            for (int i = 0; i < n; ++i) {
                const std::uint16_t start = g.u16le();
                // As the starts ascend, the last one not above the parcel wins. With starts 0x100
                // and 0x200, parcel 0x123 belongs to 0x100, and parcel 5, below both, stays in
                // group 0.
                if (start <= key >> 16) group = start;
            }
            return {0x33401, group << 16};
        }
        return {cls << 16, 0};
    }

private:
    std::optional<Bytes> read(std::uint64_t pos, std::uint32_t n) const {
        // Positions count from 307,200, which is the first byte of the file. The lower bound is
        // tested first because the subtraction would otherwise wrap round. A block that runs past
        // the end counts as not found.
        if (pos < 307200 || pos - 307200 + n > f_.size()) return std::nullopt;
        return slice(f_, pos - 307200, n);
    }
    Bytes f_;
};

struct LinkSeen {
    // The fields stand in the order of the link record, since linkOf fills them from successive
    // reads.
    std::uint16_t adjacent, first, attributes, cost, length;
    std::vector<std::uint16_t> connections;  // the two words of each, in list order
};

// A link of a network block, found through the header's link and connection tables.
std::optional<LinkSeen> linkOf(const Bytes& block, std::uint16_t link) {
    // Word 13 of the header is the link count and word 12 the table's word offset; words 15 and 14
    // are the same for the connections.
    if (link >= wordAt(block, 13)) return std::nullopt;
    ByteReader r(block);
    r.seek(2u * wordAt(block, 12) + 10u * link);
    // Braces fix the order of evaluation from left to right, which these reads need. Arguments in
    // a function call would have no such order.
    LinkSeen s{r.u16le(), r.u16le(), r.u16le(), r.u16le(), r.u16le(), {}};
    if (s.first == 0xFFFF) return s;
    r.seek(2u * wordAt(block, 14) + 4u * s.first);
    // A link record has no connection count, so the list runs until a target has the last flag
    // 0x4000. Reading stops after 20 connections even without it.
    for (int i = 0; i < 20; ++i) {
        const std::uint16_t cost = r.u16le(), target = r.u16le();
        s.connections.push_back(cost);
        s.connections.push_back(target);
        if (target & 0x4000) break;
    }
    return s;
}

TEST_F(RouteDataFolder, VolumesFoundByTheirNamesAndWalked) {
    const RouteDataSet set = sampleSet();
    const auto layout = datakit::writeRouteDataSet(set, dir_);

    EXPECT_EQ(file("MAPDATA.INF"), bytesOf({'M', 'A', 'P', 'D', 'A', 'T', 'A', '\r', '\n', '1', '.', '0', '0', '\r', '\n',
                                             'D', 'I', 'S', 'C', '\r', '\n', 'Q', 'M', 'S', 'T', 'D', '1', '.', 'D',
                                             'A', 'T', '\r', '\n'}));
    ASSERT_TRUE(layout.routeVolume.has_value());
    EXPECT_EQ(layout.files.volumes[*layout.routeVolume].path, dir_ + "/ROUTE02/OVRTE021.STD");
    EXPECT_EQ(layout.files.volumes[layout.bodyVolumes.at(2)].path, dir_ + "/BODY02/OVCHG001.STD");
    EXPECT_FALSE(exists("00030000"));

    // The route file starts with its version; the directory sector follows at 32,768.
    const Bytes route = file("ROUTE02/OVRTE021.STD");
    // atoi stops at the first zero byte, so the padding after the digits ends the number.
    EXPECT_EQ(std::atoi(reinterpret_cast<const char*>(slice(route, 0, 256).data())), 20700);
    EXPECT_EQ(slice(route, 0, 6), bytesOf({'2', '0', '7', '0', '0', 0}));
    EXPECT_EQ(slice(route, 5, 251), Bytes(251, 0));

    const RouteVolumeWalk walk(route);
    // Every network block through its group, its header naming its kind and parcel.
    for (std::size_t i = 0; i < set.networks.size(); ++i) {
        const auto& n = set.networks[i];
        // Network blocks carry the parcel in the low half of their own key, but the index lists it
        // in the upper half.
        const auto b = walk.block(0x30000 | n.kind, static_cast<std::uint32_t>(n.parcel) << 16);
        ASSERT_TRUE(b.has_value()) << std::hex << n.parcel;
        EXPECT_EQ(wordAt(*b, 0), 3);
        EXPECT_EQ(wordAt(*b, 1), n.kind);
        EXPECT_EQ(wordAt(*b, 2), n.parcel);
        EXPECT_EQ(wordAt(*b, 3), 0);
        ASSERT_EQ(wordAt(*b, 13), n.links.size());
        // The walk returns whole 512-byte units, so the block read may be longer than the one
        // built; the layout's size cuts off the padding.
        EXPECT_EQ(slice(*b, 0, layout.networks[i].size), datakit::buildNetworkBlock(n));
        for (std::uint16_t l = 0; l < n.links.size(); ++l) {
            const auto seen = linkOf(*b, l);
            ASSERT_TRUE(seen.has_value());
            EXPECT_EQ(seen->length, n.links[l].length);
            EXPECT_EQ(seen->connections.size(), 2 * n.links[l].connections.size());
        }
    }
    // Parcel 0x125 falls into group 0x100, which exists, so the search gets as far as the group's
    // index and fails there.
    EXPECT_FALSE(walk.block(0x33206, 0x01250000).has_value());

    // From link 1 of parcel 0x123 across into its adjacent mesh, and on from there.
    const auto a = walk.block(0x33206, 0x01230000);
    const auto l1 = linkOf(*a, 1);
    ASSERT_TRUE(l1.has_value());
    // Cost 0x10 plus turn code 10 gives 0x001A; target 5 with the last and cross flags gives
    // 0xC005.
    EXPECT_EQ(l1->connections, (std::vector<std::uint16_t>{0x001A, 0xC005}));
    // The mask removes the two level bits, leaving the parcel; the shift makes it a key. This
    // leads to parcel 0x124.
    const auto next = walk.block(0x33206, static_cast<std::uint32_t>(l1->adjacent & 0x3FFF) << 16);
    ASSERT_TRUE(next.has_value());
    // The second word of a connection is its target, and its two top bits are flags. 0xC005 leads
    // to link 5, whose length is 0x505.
    const auto target = linkOf(*next, l1->connections[1] & 0x3FFF);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->length, 0x505);
    const auto last = walk.block(0x33206, static_cast<std::uint32_t>(target->adjacent & 0x3FFF) << 16);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(linkOf(*last, target->connections[1] & 0x3FFF)->length, 0x77);

    // The size index lists the middle-level block by its parcel.
    const auto sizes = walk.block(0x33009, 1);
    ASSERT_TRUE(sizes.has_value());
    ByteReader s(*sizes);
    // Words 8 to 11 of the header point to the four size tables; word 9 is the one for
    // middle-level blocks.
    s.seek(2u * wordAt(*sizes, 9));
    EXPECT_EQ(s.u16le(), 1);
    EXPECT_EQ(s.u16le(), 0x11);
    EXPECT_EQ(s.u16le(), 1);  // 62 bytes: one unit of 1,024
    EXPECT_EQ(slice(*walk.block(0x33010, 1), 0, 4), bytesOf({3, 0, 0x10, 0x30}));

    // The map block in the listed volume, the toll block in its body's file.
    EXPECT_EQ(slice(*RouteVolumeWalk(file("QMSTD1.DAT")).block(0x10013, 0x5E4145E3), 0, 3), bytesOf({1, 2, 3}));
    // The route data has its own volume here, so the map volume's directory has no class 3 entry.
    EXPECT_FALSE(RouteVolumeWalk(file("QMSTD1.DAT")).block(0x30000, 0).has_value());
    EXPECT_EQ(slice(*RouteVolumeWalk(file("BODY02/OVCHG001.STD")).block(0x51101, 1), 0, 4),
              bytesOf({5, 0, 0x01, 0x11}));
}

TEST_F(RouteDataFolder, RouteDataNumberZeroUsesTheFirstMapVolume) {
    RouteDataSet set = sampleSet();
    set.routeDataNo = 0;
    set.routeVersion = 0;
    Volume second;
    // The listed name uses a backslash, but the file is written into a folder DISC2.
    second.fileName = "DISC2\\QMSTD2.DAT";
    set.mapVolumes.push_back(second);
    const auto layout = datakit::writeRouteDataSet(set, dir_);
    EXPECT_FALSE(layout.routeVolume.has_value());
    EXPECT_FALSE(exists("ROUTE00"));
    EXPECT_FALSE(exists("ROUTE02"));
    const RouteVolumeWalk first(file("QMSTD1.DAT"));
    EXPECT_EQ(slice(*first.block(0x10013, 0x5E4145E3), 0, 3), bytesOf({1, 2, 3}));
    // With number 0 the route blocks share the first map volume, so the same walk finds both the
    // map block and the network block.
    const auto b = first.block(0x33206, 0x01230000);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(slice(*b, 0, kSmallNetworkBytes.size()), kSmallNetworkBytes);
    EXPECT_FALSE(RouteVolumeWalk(file("DISC2/QMSTD2.DAT")).block(0x30000, 0).has_value());
    EXPECT_EQ(layout.files.volumes.size(), 3u);  // two map volumes, one toll body

    // There is no route file whose start could hold a version or a head, so either one is refused.
    // The version goes back to 0 before the head is tried, leaving a single cause.
    set.routeVersion = 5;
    EXPECT_THROW(datakit::writeRouteDataSet(set, dir_ + "/x"), std::invalid_argument);
    set.routeVersion = 0;
    set.routeHead = "5";
    EXPECT_THROW(datakit::writeRouteDataSet(set, dir_ + "/x"), std::invalid_argument);
}

TEST_F(RouteDataFolder, RouteHeadAsGiven) {
    RouteDataSet set = sampleSet();
    // The sample set also has version 20700; the given head takes its place and is padded with
    // zeros. The blocks are still found, so the directory sector keeps its position.
    set.routeHead = "x12";
    datakit::writeRouteDataSet(set, dir_);
    const Bytes route = file("ROUTE02/OVRTE021.STD");
    EXPECT_EQ(slice(route, 0, 4), bytesOf({'x', '1', '2', 0}));
    EXPECT_TRUE(RouteVolumeWalk(route).block(0x33206, 0x01230000).has_value());
}

TEST_F(RouteDataFolder, DataDirectoryOfBlockFiles) {
    RouteDataSet set = sampleSet();
    set.form = RouteDataForm::Directory;
    // Six numbers, written as 24 little-endian bytes in front of the data of each block file that
    // has no header of its own.
    set.stdHeader = {1, 2, 3, 4, 5, 6};
    set.blocks.push_back(RouteBlock{0x41101, 1, {}, std::nullopt, StdForm::Raw});  // header only
    set.blocks.push_back(RouteBlock{0x33107, 0x12803480, bytesOf({9, 8, 7}), std::nullopt, StdForm::Raw,
                                    std::array<std::uint32_t, 6>{6, 5, 4, 3, 2, 1}});
    const auto layout = datakit::writeRouteDataSet(set, dir_);

    EXPECT_FALSE(exists("MAPDATA.INF"));
    EXPECT_FALSE(exists("ROUTE02"));
    EXPECT_TRUE(exists("BODY02/OVCHG001.STD"));  // written where it belongs, though not read
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/00030000"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/00040000"));

    const Bytes header = bytesOf({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0});
    const Bytes net = file("00030000/00033206/01230000.STD");
    EXPECT_EQ(slice(net, 0, 24), header);
    // Blocks are LZW-encoded in this form unless they ask for Raw, and the header stays outside
    // the encoding.
    EXPECT_EQ(slice(net, 24, net.size() - 24), datakit::lzwEncode(kSmallNetworkBytes));
    // A route block's path is class, full kind and key, each in eight hex digits. The map block
    // has no class folder but one more level: 5E4045E0 is key 5E4145E3 with the last digit of both
    // halves set to 0.
    for (const char* rel : {"00030000/00033206/01240000.STD", "00030000/00033206/00050000.STD",
                            "00030000/00033206/02000000.STD", "00030000/00033104/00110000.STD",
                            "00030000/00033009/00000001.STD", "00030000/0003300A/00000001.STD",
                            "00030000/00033010/00000001.STD", "00010013/5E4045E0/5E4145E3.STD"})
        EXPECT_TRUE(exists(rel)) << rel;
    const Bytes groups = file("00030000/0003300A/00000001.STD");
    EXPECT_EQ(slice(groups, 24, groups.size() - 24), datakit::lzwEncode(datakit::buildGroupTable({0x100, 0x200})));
    EXPECT_EQ(file("00040000/00041101/00000001.STD"), header);  // exactly 24 bytes
    EXPECT_EQ(file("00030000/00033107/12803480.STD"),
              bytesOf({6, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9, 8, 7}));

    ASSERT_EQ(layout.stdKeys.size(), layout.files.stdFiles.size());
    // One map block, five networks, the size index, the group table and three further blocks make
    // 11. The toll body isn't counted, as it is still a volume file.
    ASSERT_EQ(layout.stdKeys.size(), 11u);
    // Keys and paths run in parallel, map blocks first and then the networks in the order given.
    EXPECT_EQ(layout.stdKeys[0], (BlockKey{0x10013, 0x5E4145E3}));
    EXPECT_EQ(layout.stdKeys[1], (BlockKey{0x33206, 0x01230000}));
    EXPECT_EQ(layout.files.stdFiles[1], dir_ + "/00030000/00033206/01230000.STD");

    // Written into the same folder again: existing block files are no obstacle, and the volume
    // list now appears as a file of zero bytes.
    set.emptyVolumeList = true;
    const auto again = datakit::writeRouteDataSet(set, dir_);
    EXPECT_EQ(again.files.volumeListPath, dir_ + "/MAPDATA.INF");
    EXPECT_TRUE(file("MAPDATA.INF").empty());
}

TEST_F(RouteDataFolder, RefusesWhatThePathCannotHold) {
    // Each change breaks one rule of the sample set, which is valid by itself. The shape data case
    // also clears the networks, so that the added block is the one that needs the group table.
    const std::vector<std::pair<const char*, std::function<void(RouteDataSet&)>>> cases = {
        {"volumes without a map volume", [](RouteDataSet& s) { s.mapVolumes.clear(); }},
        {"route data number 1000", [](RouteDataSet& s) { s.routeDataNo = 1000; }},
        {"toll body 7", [](RouteDataSet& s) { s.tollBodies[7] = {}; }},
        {"a toll block among the route blocks", [](RouteDataSet& s) { s.blocks.push_back({0x51101, 2, {}}); }},
        {"a map block among the route blocks", [](RouteDataSet& s) { s.blocks.push_back({0x10013, 2, {}}); }},
        {"a route block in a toll body", [](RouteDataSet& s) { s.tollBodies[1] = {RouteBlock{0x33010, 2, {}}}; }},
        {"base networks without a group table", [](RouteDataSet& s) { s.groupStarts.reset(); }},
        {"shape data without a group table",
         [](RouteDataSet& s) {
             s.groupStarts.reset();
             s.networks.clear();
             s.blocks.push_back({0x32208, 0x00050000, {1}});
         }},
        {"two blocks of one parcel", [](RouteDataSet& s) { s.networks.push_back(s.networks[0]); }},
        {"a block with the size index's key", [](RouteDataSet& s) { s.blocks.push_back({0x33009, 1, {1}}); }},
        {"group starts that do not ascend", [](RouteDataSet& s) { s.groupStarts = std::vector<std::uint16_t>{2, 1}; }},
    };
    for (const auto& [what, change] : cases) {
        RouteDataSet set = sampleSet();
        change(set);
        EXPECT_THROW(datakit::writeRouteDataSet(set, dir_ + "/x"), std::invalid_argument) << what;
    }
    RouteDataSet dir = sampleSet();
    dir.form = RouteDataForm::Directory;
    // Block files are found by name alone, so neither groups nor a map volume are required in this
    // form.
    dir.groupStarts.reset();  // block files need no group table
    dir.mapVolumes.clear();
    EXPECT_NO_THROW(datakit::writeRouteDataSet(dir, dir_ + "/y"));
    // Two blocks of one parcel are refused here too, as both would have the same file name.
    dir.networks.push_back(dir.networks[1]);
    EXPECT_THROW(datakit::writeRouteDataSet(dir, dir_ + "/z"), std::invalid_argument);
}

TEST_F(RouteDataFolder, MeshGroupKindsOfEveryClassAreFiledByGroup) {
    RouteDataSet set = sampleSet();
    // Without the sample networks, parcel 0x200 can't create the index of group 0x200, so its
    // presence below is due to the block added here.
    set.networks.clear();
    set.sizeIndex.reset();
    set.blocks = {RouteBlock{0x32204, 0x02100000, bytesOf({1})}, RouteBlock{0x41221, 0x00010000, bytesOf({2})}};
    set.tollBodies[0] = {RouteBlock{0x51221, 0x01000000, bytesOf({3})}};
    const auto layout = datakit::writeRouteDataSet(set, dir_);
    const auto& route = layout.files.volumes[*layout.routeVolume];
    // Parcel 0x210 lies above start 0x200, parcel 1 below both starts, and the toll block's 0x100
    // exactly on one, so they go to groups 0x200, 0 and 0x100. Each class has its own kind of
    // group index.
    EXPECT_NE(route.find(0x33401, 0x02000000), nullptr);
    EXPECT_NE(route.find(0x41141, 0x00000000), nullptr);
    const auto& body = layout.files.volumes[layout.bodyVolumes.at(0)];
    EXPECT_NE(body.find(0x51141, 0x01000000), nullptr);
}

}  // namespace
