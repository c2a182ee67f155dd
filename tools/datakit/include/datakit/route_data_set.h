// Writer of route data sets: the network blocks the route search runs on, the block size index,
// the mesh group table, and the whole route data path around them (map volumes, the route file,
// the toll-body files, or the block files of an installed data directory).
//
// Route data kinds. The search names a block by a 16-bit data kind and a 32-bit mesh key. The
// kind's class (the high half of the full kind the block store uses):
//   class 1: 0x0002, 0x0011, 0x0013
//   class 3: 0x2104, 0x2108, 0x2110, 0x2204, 0x2208, 0x3009, 0x300A, 0x3010, 0x3103, 0x3104,
//            0x3105, 0x3107, 0x3206, 0x3401
//   class 4: 0x1101, 0x1111, 0x1141, 0x1221
// A block is filed under its normalised mesh key (by kind & 0x3FFF: 0x10000 for 0x1101, 0x3009,
// 0x300A and 0x3010; key & ~0x7F007F for 0x3103 and 0x3107; the whole key for 0x11 and 0x13;
// key & 0x3FFF for every other kind), and the block store's key is that value with its two
// 16-bit halves swapped: the base network block of parcel p is (0x33206, p << 16), the size
// index and the group table are (0x33009, 1) and (0x3300A, 1).
//
// Route block header (32 bytes, sixteen u16 words, little-endian): word 0 the class, word 1 the
// kind, words 2 and 3 the low and high half of the normalised mesh key, words 4 to 7 zero, words
// 8 to 11 word offsets of the block's tables (the size index's four tables, the group table's
// one), word 12 the word offset of the link table, 13 the number of links, 14 the word offset of
// the connection table, 15 the number of connections.
//
// Network block (kinds 0x3206 base, 0x3104 middle, 0x3105 top level), as stored, before the
// search prepares it: the header, the link table at word 16, the connection table right behind
// it. A link (10 bytes): u16 mesh word of its adjacent mesh (the parcel with the level bits of
// its kind: 0 for 0x3206, 0x4000 for 0x3104, 0x8000 for 0x3105; 0xFFFF none), u16 index of its
// first connection (0xFFFF: no connection), u16 attribute word, u16 cost, u16 length. A
// connection (4 bytes): u16 the source link's cost plus the turn code (3 gives a turn of class
// 0x4000, 5 of 0x8000, 10 of 0xC000 or 0x8000, anything else none), u16 the target link in bits
// 0..13 (0x3FFF: no target), bit 14 on the last connection of the link's list, bit 15 when the
// target lies in the adjacent mesh. A link's connections are consecutive, from its first through
// the one with bit 14. Link indexes are 14 bits: at most 16,383 links.
//
// Size index (kind 0x3009): words 8 to 11 give the word offsets of four tables, for kinds 0x3103,
// 0x3104, 0x3105 and 0x3107; each is a u16 count and its entries: (u16 key, u16 not read, u16
// size) for 0x3103, (u16 key, u16 size) for 0x3104 and 0x3105, (u32 key, u16 size) for 0x3107.
//
// Group table (kind 0x300A): word 8 gives the word offset of a u16 count and the ascending u16
// group starts. The group of a mesh group kind's block (0x2204, 0x2208, 0x3206 of class 3, 0x1221
// of class 4, 0x1221 of the toll class 5) is the last start not above its key's high half (0 when
// it lies below all); the block is listed in the index block (0x33401, 0x41141 or 0x51141,
// group << 16).
//
// The route data path. With volumes, MAPDATA.INF lists the map volumes; the route file
// "ROUTEnn/OVRTEnnn.STD" (route data number / 10, route data number) is a volume whose first 256
// bytes start with the route data version in decimal; route data number 0 puts the route blocks
// into the first map volume instead. Toll body b (0..6) is the volume "BODYnn/OVCHG001.STD" and
// holds the class 5 blocks. As an installed data directory the path holds no volume list and one
// block file per block, at "<kind>/<group>/<code>.STD" for map kinds and
// "<class kind>/<kind>/<key>.STD" for classes 3 and 4; the folders 00030000 and 00040000 are
// always there.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/map_data_set.h"

namespace datakit {

inline constexpr std::uint16_t kKindBaseNetwork = 0x3206;
inline constexpr std::uint16_t kKindMiddleNetwork = 0x3104;
inline constexpr std::uint16_t kKindTopNetwork = 0x3105;
inline constexpr std::uint16_t kKindSizeIndex = 0x3009;
inline constexpr std::uint16_t kKindGroupTable = 0x300A;

inline constexpr std::size_t kRouteHeaderBytes = 32;
inline constexpr std::size_t kRouteLinkBytes = 10;
inline constexpr std::size_t kRouteConnectionBytes = 4;
inline constexpr std::size_t kRouteVersionHeadBytes = 256;

inline constexpr std::uint16_t kNoMeshWord = 0xFFFF;
inline constexpr std::uint16_t kNoConnection = 0xFFFF;
inline constexpr std::uint16_t kNoTarget = 0x3FFF;
inline constexpr std::size_t kMaxRouteLinks = 0x3FFF;  // link indexes 0..16,382
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFF;

// Bits of a link's attribute word besides the lane class (bits 0..1) and the road class
// (bits 4..7).
inline constexpr std::uint16_t kLinkFerry = 0x0004;
inline constexpr std::uint16_t kLinkHighway = 0x0008;       // toll road
inline constexpr std::uint16_t kLinkExtraWeight = 0x0100;
inline constexpr std::uint16_t kLinkBit9 = 0x0200;
inline constexpr std::uint16_t kLinkBit12 = 0x1000;

// The attribute word of road class 0..15, lane class 0..3 and the flag bits above. Throws
// std::invalid_argument for a class out of range or flags that overlap the class fields.
std::uint16_t linkAttributes(unsigned roadClass, unsigned laneClass = 0, std::uint16_t flags = 0);

// The class (1, 3 or 4) of a route data kind, taken in its low 14 bits; nullopt for others.
std::optional<std::uint16_t> routeKindClass(std::uint16_t kind);
// class << 16 | kind. Throws std::invalid_argument for a kind without a class.
std::uint32_t routeFullKind(std::uint16_t kind);
std::uint32_t normMeshKey(std::uint16_t kind, std::uint32_t key);
// The block store's key: normMeshKey with its halves swapped.
std::uint32_t blockCacheKey(std::uint16_t kind, std::uint32_t key);
// The mesh word of a network block: the parcel with its kind's level bits. Throws
// std::invalid_argument for a kind that is not a network kind or a parcel above 0x3FFF.
std::uint16_t networkMeshWord(std::uint16_t kind, std::uint16_t parcel);

struct RouteHeader {
    std::uint16_t kind = 0;                   // word 0 is its class
    std::uint32_t meshKey = 0;                // words 2 and 3 are normMeshKey(kind, meshKey)
    std::array<std::uint16_t, 4> tables{};    // words 8..11
    std::uint16_t linkTable = 0;              // words 12..15
    std::uint16_t linkCount = 0;
    std::uint16_t connectionTable = 0;
    std::uint16_t connectionCount = 0;
};

// The 32 header bytes. Throws std::invalid_argument for a kind without a class.
Bytes buildRouteHeader(const RouteHeader& header);

struct RouteConnection {
    std::uint16_t target = kNoTarget;  // link index in the own block, or the adjacent one when cross
    bool cross = false;
    std::uint16_t turnCode = 0;        // added to the source link's cost in the first word
    std::optional<std::uint16_t> costWord{};  // the first word as given instead
};

struct RouteLink {
    std::uint16_t adjacentMesh = kNoMeshWord;  // mesh word of the block its cross connections enter
    std::uint16_t attributes = 0;
    std::uint16_t cost = 0;
    std::uint16_t length = 0;
    std::vector<RouteConnection> connections{};
    // End points, for connectAtNodes only; they are not written.
    std::uint32_t from = kNoNode;
    std::uint32_t to = kNoNode;
};

struct NetworkBlock {
    std::uint16_t kind = kKindBaseNetwork;  // 0x3206, 0x3104 or 0x3105
    std::uint16_t parcel = 0;               // the mesh key, 0..0x3FFF
    std::vector<RouteLink> links{};
};

// A link of a network: its block's kind and parcel and its index there.
struct LinkId {
    std::uint16_t kind = kKindBaseNetwork;
    std::uint16_t parcel = 0;
    std::uint16_t link = 0;
    friend auto operator<=>(const LinkId&, const LinkId&) = default;
};

struct NetworkBlockLayout {
    std::size_t linkTable = 0;         // byte offsets from the block's start
    std::size_t connectionTable = 0;
    std::vector<std::uint16_t> firstConnection;  // per link, kNoConnection for none
    std::size_t size = 0;
    std::size_t linkOffset(std::size_t link) const { return linkTable + kRouteLinkBytes * link; }
    std::size_t connectionOffset(std::size_t c) const { return connectionTable + kRouteConnectionBytes * c; }
};

// Writes the block as described; targets are not checked against any block, so that damaged
// networks can be written too. Throws std::invalid_argument for a kind that is not a network
// kind, a parcel above 0x3FFF, more links than indexes or table offsets can name, a target above
// 0x3FFF or more than 65,535 connections.
Bytes buildNetworkBlock(const NetworkBlock& block, NetworkBlockLayout* layout = nullptr);

// Derives connections from end points: every link with a `to` node gets one plain connection
// (turn code 0) to each link whose `from` is that node, those of its own block first, then those
// of other blocks (which must all lie in one block, which becomes its adjacent mesh), each in
// description order; without uTurns a link's reverse (from and to exchanged) is left out. Links
// without a `to` node keep their connections. Throws std::invalid_argument when a link would
// need two adjacent meshes or its adjacent mesh is already set to another block.
void connectAtNodes(std::vector<NetworkBlock>& blocks, bool uTurns = true);

struct SizeEntry {
    std::uint32_t key = 0;     // u16 in the first three tables
    std::uint16_t size = 0;
    std::uint16_t unread = 0;  // the access-index table's word that is not read
};

struct SizeIndex {
    std::vector<SizeEntry> accessIndex{};  // kind 0x3103
    std::vector<SizeEntry> middle{};       // kind 0x3104
    std::vector<SizeEntry> top{};          // kind 0x3105
    std::vector<SizeEntry> corridor{};     // kind 0x3107
};

// Throws std::invalid_argument for a key above 0xFFFF in a 16-bit table or more than 65,535
// entries in one table.
Bytes buildSizeIndex(const SizeIndex& index);

// The middle and top tables for the 0x3104 and 0x3105 blocks of `blocks`: key = parcel, size =
// the block's bytes in units of `unitBytes`, rounded up.
SizeIndex networkSizes(const std::vector<NetworkBlock>& blocks, std::size_t unitBytes = 1024);

// Throws std::invalid_argument unless the starts ascend strictly.
Bytes buildGroupTable(const std::vector<std::uint16_t>& starts);

// "ROUTEnn/OVRTEnnn.STD" of route data number 1..999; "BODYnn/OVCHG001.STD" of toll body 0..6.
// Both throw std::invalid_argument out of range.
std::string routeVolumeFile(int routeDataNo);
std::string tollBodyFile(int body);
// The route file's first 256 bytes: the version in decimal, then NUL bytes.
std::string routeVersionHead(std::uint32_t version);

// A block of any other route data kind, by its full kind and block store key.
struct RouteBlock {
    std::uint32_t kind = 0;
    std::uint32_t key = 0;
    Bytes data{};
    std::optional<BlockKey> indexedBy{};                   // volumes: the index that lists it
    std::optional<StdForm> form{};                         // block files: the set's unless given
    std::optional<std::array<std::uint32_t, 6>> header{};  // block files: the set's unless given
};

enum class RouteDataForm {
    Volumes,    // MAPDATA.INF, map volumes, the route file, toll-body files
    Directory,  // block files (toll-body files are still written where they belong)
};

struct RouteDataSet {
    RouteDataForm form = RouteDataForm::Volumes;
    int routeDataNo = 1;                     // 0: the route blocks go into the first map volume
    std::uint32_t routeVersion = 0;
    std::optional<std::string> routeHead{};  // the route file's head instead of routeVersionHead
    std::vector<NetworkBlock> networks{};
    std::optional<SizeIndex> sizeIndex{};
    std::optional<std::vector<std::uint16_t>> groupStarts{};  // the group table
    std::vector<RouteBlock> blocks{};        // further blocks of classes 3 and 4
    std::vector<Volume> mapVolumes{};        // the map volumes and their blocks, in list order
    std::map<int, std::vector<RouteBlock>> tollBodies{};  // body 0..6 -> its class 5 blocks
    StdForm stdForm = StdForm::Lzw;
    std::array<std::uint32_t, 6> stdHeader{};
    bool emptyVolumeList = false;            // directory form: an empty MAPDATA.INF
};

struct RouteDataSetLayout {
    DataSetLayout files;
    std::optional<std::size_t> routeVolume;   // index in files.volumes; none with number 0
    std::map<int, std::size_t> bodyVolumes;   // body -> index in files.volumes
    std::vector<BlockKey> stdKeys;            // the block of each of files.stdFiles
    std::vector<NetworkBlockLayout> networks; // in the description's order
};

// Writes the route data path into `folder`. Throws std::invalid_argument for a description the
// path cannot hold: volumes without a map volume, a route version with route data number 0, a
// block of the wrong class for its list, a mesh group kind without a group table, two blocks
// with one key, or anything the writers above refuse.
RouteDataSetLayout writeRouteDataSet(const RouteDataSet& set, const std::string& folder);

}  // namespace datakit
