/*
 * Builds route data blocks as little-endian 16-bit words and writes a whole set of them to a
 * folder. The block builders share one header builder, which takes its table offsets in words, so
 * they work out their layout before the header is written. Callers may first fill in link
 * connections with connectAtNodes and derive block sizes with networkSizes; the writer does
 * neither by itself. writeRouteDataSet then builds the blocks, gives them class-prefixed kinds and
 * cache keys, checks them for clashes, and arranges them either as volumes or as one file per
 * block before a single call to writeDataSet.
 */
#include "datakit/route_data_set.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace datakit {
namespace {

// Table offsets in the header count 16-bit words, not bytes, so the first table after the header
// starts at half the header's byte size.
constexpr std::size_t kHeaderWords = kRouteHeaderBytes / 2;
// This flag and the next sit above the 14-bit target index in a connection's second word, which is
// why targets may not exceed 0x3FFF.
constexpr std::uint16_t kLastConnection = 0x4000;
constexpr std::uint16_t kCrossConnection = 0x8000;
constexpr std::uint32_t kNationwide = 0x10000;

std::string hex4(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

bool isNetworkKind(std::uint16_t kind) {
    return kind == kKindBaseNetwork || kind == kKindMiddleNetwork || kind == kKindTopNetwork;
}

// Takes full kinds, with the class in the upper half. 0x51221 is of class 5, which routeKindClass
// never returns, so in writeRouteDataSet it can match only a toll block.
bool isMeshGroupKind(std::uint32_t fullKind) {
    switch (fullKind) {
    case 0x32204:
    case 0x32208:
    case 0x33206:
    case 0x41221:
    case 0x51221: return true;
    default: return false;
    }
}

// Narrows with a check, so that an offset or size too large for its field throws instead of being
// silently cut. The text in what names the value in the message.
std::uint16_t word(std::size_t v, const char* what) {
    if (v > 0xFFFF) throw std::invalid_argument(std::string(what) + " beyond 16 bits");
    return static_cast<std::uint16_t>(v);
}

}  // namespace

// Packs the lane class into bits 0-1 and the road class into bits 4-7; flags may use the remaining
// bits, and the 0x00F3 mask rejects overlap. Road class 2, lane class 1 and flags 0x0100 give
// 0x0121.
std::uint16_t linkAttributes(unsigned roadClass, unsigned laneClass, std::uint16_t flags) {
    if (roadClass > 15) throw std::invalid_argument("road class above 15");
    if (laneClass > 3) throw std::invalid_argument("lane class above 3");
    if (flags & 0x00F3) throw std::invalid_argument("flags overlap the lane or road class");
    return static_cast<std::uint16_t>(laneClass | roadClass << 4 | flags);
}

// The top two bits of kind are ignored in the lookup. A kind missing from the list gives nullopt,
// which routeFullKind and buildRouteHeader turn into an exception, so a new kind must be added
// here before it can be built.
std::optional<std::uint16_t> routeKindClass(std::uint16_t kind) {
    switch (kind & 0x3FFF) {
    case 0x0002:
    case 0x0011:
    case 0x0013: return 1;
    case 0x2104:
    case 0x2108:
    case 0x2110:
    case 0x2204:
    case 0x2208:
    case 0x3009:
    case 0x300A:
    case 0x3010:
    case 0x3103:
    case 0x3104:
    case 0x3105:
    case 0x3107:
    case 0x3206:
    case 0x3401: return 3;
    case 0x1101:
    case 0x1111:
    case 0x1141:
    case 0x1221: return 4;
    default: return std::nullopt;
    }
}

// Puts the class above the 14-bit kind: 0x3206 is of class 3 and becomes 0x33206.
std::uint32_t routeFullKind(std::uint16_t kind) {
    const auto cls = routeKindClass(kind);
    if (!cls) throw std::invalid_argument("no class for route data kind " + hex4(kind));
    return static_cast<std::uint32_t>(*cls) << 16 | (kind & 0x3FFFu);
}

// Reduces a key to the part that identifies a block of this kind. Nationwide kinds ignore the key
// altogether, and two kinds clear bits 0-6 and 16-22, so 0x00123456 becomes 0x00003400. Kinds not
// listed keep the low 14 bits.
std::uint32_t normMeshKey(std::uint16_t kind, std::uint32_t key) {
    switch (kind & 0x3FFF) {
    case 0x1101:
    case 0x3009:
    case 0x300A:
    case 0x3010: return kNationwide;
    case 0x3103:
    case 0x3107: return key & ~0x7F007Fu;
    case 0x0011:
    case 0x0013: return key;
    default: return key & 0x3FFF;
    }
}

// Swaps the two halves of the normalised key: parcel 0x1234 of a network becomes 0x12340000, and
// the nationwide key 0x10000 becomes 1. The header stores the normalised key unswapped, so the two
// forms must not be mixed.
std::uint32_t blockCacheKey(std::uint16_t kind, std::uint32_t key) {
    const std::uint32_t n = normMeshKey(kind, key);
    return n << 16 | n >> 16;
}

// Bits 14 and 15 tell the network level apart, which leaves 14 bits for the parcel. Parcel 0x0012
// gives 0x0012, 0x4012 or 0x8012 for base, middle and top.
std::uint16_t networkMeshWord(std::uint16_t kind, std::uint16_t parcel) {
    if (parcel > 0x3FFF) throw std::invalid_argument("parcel above 0x3FFF");
    switch (kind) {
    case kKindBaseNetwork: return parcel;
    case kKindMiddleNetwork: return static_cast<std::uint16_t>(parcel | 0x4000);
    case kKindTopNetwork: return static_cast<std::uint16_t>(parcel | 0x8000);
    default: throw std::invalid_argument("not a network kind: " + hex4(kind));
    }
}

Bytes buildRouteHeader(const RouteHeader& h) {
    const auto cls = routeKindClass(h.kind);
    if (!cls) throw std::invalid_argument("no class for route data kind " + hex4(h.kind));
    const std::uint32_t norm = normMeshKey(h.kind, h.meshKey);
    ByteWriter w;
    // The normalised key goes out low word first, after the class and the kind as given.
    w.u16le(*cls).u16le(h.kind).u16le(norm & 0xFFFF).u16le(norm >> 16);
    w.zeros(8);
    for (std::uint16_t t : h.tables) w.u16le(t);
    w.u16le(h.linkTable).u16le(h.linkCount).u16le(h.connectionTable).u16le(h.connectionCount);
    return w.take();
}

// Writes the header, then the link records, then the connection records. The limits are checked
// first because links are named by 14-bit indexes and connections by 16-bit ones. layoutOut
// receives byte offsets, while the header holds the same positions in words; it is assigned only
// once the block is complete, so a throw leaves it untouched.
Bytes buildNetworkBlock(const NetworkBlock& block, NetworkBlockLayout* layoutOut) {
    if (!isNetworkKind(block.kind)) throw std::invalid_argument("not a network kind: " + hex4(block.kind));
    if (block.parcel > 0x3FFF) throw std::invalid_argument("parcel above 0x3FFF");
    const std::size_t links = block.links.size();
    if (links > kMaxRouteLinks) throw std::invalid_argument("more links than 14-bit indexes can name");
    std::size_t connections = 0;
    for (const auto& l : block.links) connections += l.connections.size();
    if (connections > 0xFFFF) throw std::invalid_argument("more than 65,535 connections");

    NetworkBlockLayout layout;
    layout.linkTable = kRouteHeaderBytes;
    // kRouteLinkBytes has to agree with the five words written per link below, or the connection
    // table offset would point to the wrong place.
    layout.connectionTable = layout.linkTable + kRouteLinkBytes * links;

    RouteHeader h;
    h.kind = block.kind;
    h.meshKey = block.parcel;
    h.linkTable = word(kHeaderWords, "link table offset");
    h.linkCount = static_cast<std::uint16_t>(links);
    h.connectionTable = word(layout.connectionTable / 2, "connection table offset");
    h.connectionCount = static_cast<std::uint16_t>(connections);

    ByteWriter w(buildRouteHeader(h));
    // Running index of the next connection record. It must advance in the same link order as the
    // second loop writes the records. With three links of 2, 0 and 1 connections, the first
    // indexes are 0, kNoConnection and 2.
    std::size_t next = 0;
    for (const auto& l : block.links) {
        const std::uint16_t first = l.connections.empty() ? kNoConnection : static_cast<std::uint16_t>(next);
        layout.firstConnection.push_back(first);
        w.u16le(l.adjacentMesh).u16le(first).u16le(l.attributes).u16le(l.cost).u16le(l.length);
        next += l.connections.size();
    }
    for (const auto& l : block.links) {
        for (std::size_t i = 0; i < l.connections.size(); ++i) {
            const auto& c = l.connections[i];
            if (c.target > kNoTarget) throw std::invalid_argument("connection target above 0x3FFF");
            // An explicit costWord is written as it is; otherwise the cost is the link's own cost
            // plus the turn code, kept to 16 bits.
            const std::uint16_t cost =
                c.costWord ? *c.costWord : static_cast<std::uint16_t>(l.cost + c.turnCode);
            std::uint16_t target = c.target;
            // A link record holds only its first connection index and no count, so this flag is
            // what marks the end of its list. A last connection to link 9 in another mesh becomes
            // 0xC009.
            if (i + 1 == l.connections.size()) target |= kLastConnection;
            if (c.cross) target |= kCrossConnection;
            w.u16le(cost).u16le(target);
        }
    }
    layout.size = w.size();
    if (layoutOut) *layoutOut = std::move(layout);
    return w.take();
}

// Joins links that meet at a node: each link ending at a node gets a connection to every link
// starting there, in its own block or another. Connections already on such a link are replaced.
// Node numbers are compared across all blocks, so they must be unique over the whole vector. With
// uTurns false, links leading straight back to the start node are left out.
void connectAtNodes(std::vector<NetworkBlock>& blocks, bool uTurns) {
    struct LinkRef {
        std::size_t block;
        std::size_t link;
    };
    // Links by start node, in block and link order, which also fixes the order of the connections
    // made from them. Links without a start node can't be a target.
    std::map<std::uint32_t, std::vector<LinkRef>> starting;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i = 0; i < blocks[b].links.size(); ++i)
            if (blocks[b].links[i].from != kNoNode) starting[blocks[b].links[i].from].push_back({b, i});

    // Compute every link's connections first, then assign, so that a throw leaves the blocks as
    // they were.
    std::vector<std::vector<std::pair<std::vector<RouteConnection>, std::uint16_t>>> result(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t i = 0; i < blocks[b].links.size(); ++i) {
            const RouteLink& l = blocks[b].links[i];
            // A link without an end node keeps its connections and adjacent mesh. An entry is
            // still pushed, because the final loop matches results to links by position.
            if (l.to == kNoNode) {
                result[b].push_back({l.connections, l.adjacentMesh});
                continue;
            }
            std::vector<RouteConnection> own, cross;
            std::optional<std::size_t> other;
            const auto it = starting.find(l.to);
            if (it != starting.end()) {
                for (const LinkRef& t : it->second) {
                    const RouteLink& target = blocks[t.block].links[t.link];
                    // The test compares nodes, not links, so a parallel link back to the same
                    // start node is skipped as well.
                    if (!uTurns && l.from != kNoNode && target.to == l.from) continue;
                    if (t.link > kMaxRouteLinks - 1) throw std::invalid_argument("target link beyond 14 bits");
                    RouteConnection c;
                    c.target = static_cast<std::uint16_t>(t.link);
                    if (t.block == b) {
                        own.push_back(c);
                        continue;
                    }
                    // A link record has room for one adjacent mesh word, so its cross connections
                    // must all lead into the same other block.
                    if (other && *other != t.block)
                        throw std::invalid_argument("link " + std::to_string(i) + " of parcel " +
                                                    hex4(blocks[b].parcel) + " would need two adjacent meshes");
                    other = t.block;
                    c.cross = true;
                    cross.push_back(c);
                }
            }
            std::uint16_t adjacent = l.adjacentMesh;
            if (other) {
                const std::uint16_t mw = networkMeshWord(blocks[*other].kind, blocks[*other].parcel);
                // An adjacent mesh set beforehand is accepted only if it names the block found
                // here; without a cross connection it stays as it was.
                if (adjacent != kNoMeshWord && adjacent != mw)
                    throw std::invalid_argument("link " + std::to_string(i) + " of parcel " +
                                                hex4(blocks[b].parcel) + " already has another adjacent mesh");
                adjacent = mw;
            }
            // Connections within the block come first and those into the other mesh last.
            own.insert(own.end(), cross.begin(), cross.end());
            result[b].push_back({std::move(own), adjacent});
        }
    }
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i = 0; i < blocks[b].links.size(); ++i) {
            blocks[b].links[i].connections = std::move(result[b][i].first);
            blocks[b].links[i].adjacentMesh = result[b][i].second;
        }
}

// Writes four tables, each a count followed by its entries. The body is gathered separately
// because the header in front needs the offsets. An empty table still has its count word and a
// valid offset.
Bytes buildSizeIndex(const SizeIndex& index) {
    const std::vector<SizeEntry>* tables[4] = {&index.accessIndex, &index.middle, &index.top, &index.corridor};
    RouteHeader h;
    h.kind = kKindSizeIndex;
    ByteWriter body;
    std::size_t at = kRouteHeaderBytes;
    for (int t = 0; t < 4; ++t) {
        const auto& entries = *tables[t];
        if (entries.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 size entries");
        // Entries are whole words, so halving is exact. An access index with 2 entries takes 2 + 2
        // * 6 = 14 bytes, which puts the middle table 7 words after it.
        h.tables[t] = word(at / 2, "size table offset");
        body.u16le(static_cast<std::uint32_t>(entries.size()));
        for (const auto& e : entries) {
            // Entry shapes differ by table: the corridor has a 32-bit key and a size, the access
            // index a 16-bit key, the unread word and a size, and the other two a 16-bit key and a
            // size.
            if (t == 3) {
                body.u32le(e.key);
            } else {
                if (e.key > 0xFFFF) throw std::invalid_argument("size entry key " + hex8(e.key) + " beyond 16 bits");
                body.u16le(e.key);
                if (t == 0) body.u16le(e.unread);
            }
            body.u16le(e.size);
        }
        at = kRouteHeaderBytes + body.size();
    }
    ByteWriter w(buildRouteHeader(h));
    w.raw(body.bytes());
    return w.take();
}

// Builds each middle and top network just to measure it, so the sizes hold only if the blocks
// aren't changed afterwards; run connectAtNodes first, since connections add to the size. Base
// networks are skipped.
SizeIndex networkSizes(const std::vector<NetworkBlock>& blocks, std::size_t unitBytes) {
    if (unitBytes == 0) throw std::invalid_argument("size unit 0");
    SizeIndex index;
    for (const auto& b : blocks) {
        if (b.kind != kKindMiddleNetwork && b.kind != kKindTopNetwork) continue;
        // Rounds up to whole units: 600 bytes in units of 256 give (600 + 255) / 256 = 3.
        const std::size_t units = (buildNetworkBlock(b).size() + unitBytes - 1) / unitBytes;
        const SizeEntry e{b.parcel, word(units, "block size"), 0};
        (b.kind == kKindMiddleNetwork ? index.middle : index.top).push_back(e);
    }
    return index;
}

// Writes a count and the starts directly after the header. The starts must ascend strictly, so
// duplicates throw; an empty list gives a count of 0.
Bytes buildGroupTable(const std::vector<std::uint16_t>& starts) {
    if (starts.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 group starts");
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] <= starts[i - 1]) throw std::invalid_argument("group starts do not ascend");
    RouteHeader h;
    h.kind = kKindGroupTable;
    h.tables[0] = static_cast<std::uint16_t>(kHeaderWords);
    ByteWriter w(buildRouteHeader(h));
    w.u16le(static_cast<std::uint32_t>(starts.size()));
    for (std::uint16_t s : starts) w.u16le(s);
    return w.take();
}

std::string routeVolumeFile(int routeDataNo) {
    if (routeDataNo < 1 || routeDataNo > 999) throw std::invalid_argument("route data number outside 1..999");
    char buf[32];
    // The folder number is the data number divided by ten: 123 gives ROUTE12/OVRTE123.STD and 7
    // gives ROUTE00/OVRTE007.STD.
    std::snprintf(buf, sizeof buf, "ROUTE%02d/OVRTE%03d.STD", routeDataNo / 10, routeDataNo);
    return buf;
}

std::string tollBodyFile(int body) {
    if (body < 0 || body > 6) throw std::invalid_argument("toll body outside 0..6");
    char buf[32];
    std::snprintf(buf, sizeof buf, "BODY%02d/OVCHG001.STD", body);
    return buf;
}

// The version in decimal digits, filled with zero bytes to the fixed length; resize would also cut
// a longer number.
std::string routeVersionHead(std::uint32_t version) {
    std::string head = std::to_string(version);
    head.resize(kRouteVersionHeadBytes, '\0');
    return head;
}

// Checks and assembles everything in memory, and only then writes, so input rejected here leaves
// the folder untouched. The returned layout lets a caller find the blocks again: network layouts
// follow the order of set.networks, and the volume numbers are positions in the list handed to
// writeDataSet.
RouteDataSetLayout writeRouteDataSet(const RouteDataSet& set, const std::string& folder) {
    namespace fs = std::filesystem;
    RouteDataSetLayout layout;

    // The route blocks of classes 3 and 4, in one list: networks, size index, group table, the
    // further blocks.
    std::vector<RouteBlock> route;
    for (const auto& n : set.networks) {
        NetworkBlockLayout nl;
        RouteBlock b;
        b.kind = routeFullKind(n.kind);
        b.key = blockCacheKey(n.kind, n.parcel);
        b.data = buildNetworkBlock(n, &nl);
        route.push_back(std::move(b));
        layout.networks.push_back(std::move(nl));
    }
    if (set.sizeIndex)
        route.push_back({routeFullKind(kKindSizeIndex), blockCacheKey(kKindSizeIndex, 0), buildSizeIndex(*set.sizeIndex)});
    if (set.groupStarts)
        route.push_back({routeFullKind(kKindGroupTable), blockCacheKey(kKindGroupTable, 0), buildGroupTable(*set.groupStarts)});
    for (const auto& b : set.blocks) {
        const std::uint32_t cls = b.kind >> 16;
        if ((cls != 3 && cls != 4) || (b.kind >> 24) != 0)
            throw std::invalid_argument("not a route block of class 3 or 4: kind " + hex8(b.kind));
        route.push_back(b);
    }
    for (const auto& [body, blocks] : set.tollBodies) {
        (void)tollBodyFile(body);  // checks the number
        for (const auto& b : blocks)
            if ((b.kind >> 16) != 5) throw std::invalid_argument("not a toll block of class 5: kind " + hex8(b.kind));
    }
    // Kind and key together identify a route block, so a further block that repeats a generated
    // network, size index or group table is caught here.
    std::set<BlockKey> keys;
    for (const auto& b : route)
        if (!keys.insert({b.kind, b.key}).second)
            throw std::invalid_argument("two route blocks (" + hex8(b.kind) + ", " + hex8(b.key) + ")");

    // Finds the index entry a block hangs from. An explicit indexedBy wins; a mesh group kind gets
    // its entry from the group its key falls in, which needs the group starts. Only volume blocks
    // pass through here, so route blocks in the directory form need no group table.
    const auto indexOf = [&](const RouteBlock& b) -> std::optional<BlockKey> {
        if (b.indexedBy) return b.indexedBy;
        if (!isMeshGroupKind(b.kind)) return std::nullopt;  // the writer's chain rules
        if (!set.groupStarts)
            throw std::invalid_argument("mesh group kind " + hex8(b.kind) + " without a group table");
        return meshGroupIndex(b.kind, meshGroupOf(*set.groupStarts, b.key));
    };
    const auto toVolumeBlock = [&](const RouteBlock& b) { return VolumeBlock{b.kind, b.key, b.data, indexOf(b)}; };

    DataSet ds;
    if (set.form == RouteDataForm::Volumes) {
        if (set.mapVolumes.empty()) throw std::invalid_argument("a route data path of volumes without a map volume");
        ds.volumes = set.mapVolumes;
        // Number 0 means no separate route file: the route blocks join the first map volume,
        // leaving no place for a version or head.
        if (set.routeDataNo == 0) {
            if (set.routeVersion != 0 || set.routeHead)
                throw std::invalid_argument("route data number 0 has no route file for a version");
            for (const auto& b : route) ds.volumes.front().blocks.push_back(toVolumeBlock(b));
        } else {
            Volume rv;
            rv.fileName = routeVolumeFile(set.routeDataNo);
            rv.listed = false;
            rv.head = set.routeHead ? *set.routeHead : routeVersionHead(set.routeVersion);
            for (const auto& b : route) rv.blocks.push_back(toVolumeBlock(b));
            // Taken before the push, so it is the index the route volume is about to get.
            layout.routeVolume = ds.volumes.size();
            ds.volumes.push_back(std::move(rv));
        }
    } else {
        if (set.emptyVolumeList) ds.volumeList = true;
        // Adds one block file and records its key in step, so stdKeys matches ds.stdBlocks in
        // order. Form and header fall back to the set's defaults, which map volume blocks always
        // use.
        const auto stdBlock = [&](std::uint32_t kind, std::uint32_t key, const Bytes& data,
                                  const std::optional<StdForm>& form,
                                  const std::optional<std::array<std::uint32_t, 6>>& header) {
            StdBlock s;
            s.kind = kind;
            s.code = key;
            s.data = data;
            s.form = form.value_or(set.stdForm);
            s.header = header.value_or(set.stdHeader);
            ds.stdBlocks.push_back(std::move(s));
            layout.stdKeys.push_back({kind, key});
        };
        for (const auto& v : set.mapVolumes)
            for (const auto& b : v.blocks) stdBlock(b.kind, b.code, b.data, std::nullopt, std::nullopt);
        for (const auto& b : route) stdBlock(b.kind, b.key, b.data, b.form, b.header);
        // The earlier key check covers route blocks only. This one compares the resulting paths,
        // so it also catches a clash with a map block.
        std::set<std::string> paths;
        for (const auto& k : layout.stdKeys)
            if (!paths.insert(stdFilePath(k.kind, k.code)).second)
                throw std::invalid_argument("two block files (" + hex8(k.kind) + ", " + hex8(k.code) + ")");
    }
    // Toll bodies go out as volumes in both forms, after any map and route volumes, so those
    // indexes stay valid.
    for (const auto& [body, blocks] : set.tollBodies) {
        Volume bv;
        bv.fileName = tollBodyFile(body);
        bv.listed = false;
        for (const auto& b : blocks) bv.blocks.push_back(toVolumeBlock(b));
        layout.bodyVolumes[body] = ds.volumes.size();
        ds.volumes.push_back(std::move(bv));
    }

    layout.files = writeDataSet(ds, folder);
    if (set.form == RouteDataForm::Directory) {
        // Makes the folders of classes 3 and 4 exist even when the set has no block for them;
        // create_directories accepts ones already there.
        fs::create_directories(fs::path(folder) / "00030000");
        fs::create_directories(fs::path(folder) / "00040000");
    }
    return layout;
}

}  // namespace datakit
