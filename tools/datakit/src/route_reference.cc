// Reference shortest paths over route network blocks with Boost Graph's Dijkstra (test support
// only; no deliverable links this).
#include "datakit/route_reference.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <limits>
#include <map>
#include <stdexcept>

namespace datakit {
namespace {

// Indexed by the class in attribute bits 4 to 7 when move turns a length into a time. Entries 3
// and 10 also rescale ferries in pack.
constexpr std::uint32_t kDivisor[11] = {1, 19, 16, 11, 11, 11, 11, 2, 2, 1, 11};
// The row comes from condition bits 4 and 5, where values 2 and 3 share the last row; the column
// is the target's two lowest attribute bits.
constexpr std::uint16_t kLaneTerm[3][4] = {{2, 0, 1, 1}, {2, 0, 0, 1}, {0, 0, 0, 0}};
constexpr std::uint32_t kTurnTerm[4] = {0, 1, 1, 2};
// The refusal value of linkCost, which keeps real products strictly below it so that the two
// cannot be confused.
constexpr std::uint32_t kImpassable = 0xFFFFFFFF;

// Holds pointers into the caller's blocks, so a Net must not outlive them. A link's key is its
// block's kind and parcel plus its position there; if two blocks share kind and parcel, the later
// one's links replace the earlier one's at equal positions.
struct Net {
    std::map<LinkId, const RouteLink*> links;
    explicit Net(const std::vector<NetworkBlock>& blocks) {
        for (const NetworkBlock& b : blocks)
            for (std::size_t i = 0; i < b.links.size(); ++i)
                links[{b.kind, b.parcel, static_cast<std::uint16_t>(i)}] = &b.links[i];
    }
    const RouteLink& at(const LinkId& id) const {
        const auto it = links.find(id);
        if (it == links.end()) throw std::invalid_argument("a link that is not in the blocks");
        return *it->second;
    }
    // Empty when the connection has no target, crosses without a neighbour word, or leads to a
    // link outside the blocks. move then treats it as impassable instead of throwing.
    std::optional<LinkId> target(const LinkId& from, const RouteLink& l, const RouteConnection& c) const {
        if (c.target == kNoTarget) return std::nullopt;
        LinkId t{from.kind, from.parcel, c.target};
        if (c.cross) {
            if (l.adjacentMesh == kNoMeshWord) return std::nullopt;
            // The top two bits choose the kind and the low 14 the parcel: 0x4005 is parcel 5 of
            // kKindMiddleNetwork.
            const std::uint16_t level = l.adjacentMesh & 0xC000;
            t.kind = level == 0 ? kKindBaseNetwork : level == 0x4000 ? kKindMiddleNetwork : kKindTopNetwork;
            t.parcel = l.adjacentMesh & 0x3FFF;
        }
        if (!links.count(t)) return std::nullopt;
        return t;
    }
};

// The prepared values of a link.
struct Packed {
    std::uint16_t lengthCode = 0;
    std::uint16_t costCode = 0;
    std::uint16_t level = 0;
};

Packed pack(const RouteLink& l) {
    std::uint32_t cost = l.cost, length = l.length;
    if (l.attributes & kLinkFerry) {
        // Both divisors are 11, so the cost keeps its value and the length becomes 11 times the
        // cost: 40 gives 440.
        cost = cost * kDivisor[3] / kDivisor[10];
        length = kDivisor[10] * cost;
    }
    Packed p;
    p.lengthCode = referenceEncodeCost(length);
    p.costCode = referenceEncodeCost(cost);
    // The ferry bit is tested first, so a link with both the ferry and the highway bit gets
    // 0xC000.
    if (l.attributes & kLinkFerry) p.level = 0xC000;
    else if (l.attributes & kLinkHighway) p.level = (l.attributes & kLinkBit9) ? 0x4000 : 0x8000;
    return p;
}

// The class sits in the top two bits, which linkCost shifts down to index kTurnTerm. Without a
// cost word the source cost cancels out and the turn code alone decides; with one, the 16-bit
// difference does: source cost 100 and word 105 give 5, hence 0x8000.
std::uint16_t turnClass(const RouteLink& s, const RouteConnection& c, const RouteLink& t) {
    const std::uint16_t word0 = c.costWord ? *c.costWord : static_cast<std::uint16_t>(s.cost + c.turnCode);
    switch (static_cast<std::uint16_t>(word0 - s.cost)) {
    case 3: return 0x4000;
    case 5: return 0x8000;
    case 10:
        if (c.cross) return 0xC000;
        return ((s.attributes & kLinkHighway) == (t.attributes & kLinkHighway) &&
                ((s.attributes | t.attributes) & kLinkBit12))
                   ? 0xC000
                   : 0x8000;
    default: return 0;
    }
}

// Multiplies the base by a sum of weights. For base 400, condition 0, turn 0 and two ordinary
// class 3 links with no other attribute bits, the weights are 17 + 16 + 2 = 35 and the cost is
// 14000.
std::uint32_t linkCost(std::uint32_t base, std::uint16_t turn, std::uint16_t tLevel, std::uint16_t ca,
                       std::uint16_t ta, std::uint16_t condition) {
    // A ferry counts as an ordinary link below, so its highway bit has to go before the tests that
    // read it.
    if (ca & kLinkFerry) ca &= static_cast<std::uint16_t>(~kLinkHighway);
    if (ta & kLinkFerry) {
        ta &= static_cast<std::uint16_t>(~kLinkHighway);
        tLevel = 0;
    }
    if ((ca & kLinkBit9) && (ta & kLinkBit9) && turn == 0xC000) return kImpassable;
    // A zero base would make the link free whatever its weights.
    std::uint64_t b = base == 0 ? 1 : base;
    const bool distance = (condition & 0x0C00) == 0x0800;
    const unsigned classC = (ca >> 4) & 0xF, classT = (ta >> 4) & 0xF;
    // This surcharge joins the base, so the weights multiply it too: 120 normally, 1332 when the
    // condition selects distance.
    if (((ca ^ ta) & kLinkHighway) || (classC == 1 && classT == 2) || (classC == 2 && classT == 1))
        b += 4 * (distance ? 333 : 30);
    std::uint64_t w = 0;
    if (ta & kLinkFerry) {
        switch (condition & 0x3000) {
        case 0x0000: w += 1; break;
        case 0x1000: w += 5; break;
        case 0x2000: w += 17; break;
        default: return kImpassable;
        }
    } else {
        w += 17;
    }
    if (ta & kLinkExtraWeight) w += 15;
    const std::uint16_t pref = condition & 0xC000;
    if (ta & kLinkHighway) {
        switch (pref) {
        case 0x0000: w += tLevel == 0x8000 ? 0 : 16; break;
        case 0x4000: w += tLevel == 0x8000 ? 1 : 16; break;
        case 0x8000: w += 16; break;
        default: return kImpassable;
        }
    } else {
        w += pref == 0x8000 ? 1 : pref == 0xC000 ? 0 : 16;
    }
    if (classT != 3 && !(condition & 0x0100)) w += 1;
    const unsigned selector = (condition >> 4) & 3;
    w += kLaneTerm[selector == 0 ? 0 : selector == 1 ? 1 : 2][ta & 3];
    if (!(ca & kLinkHighway) && !(condition & 0x0004)) w += kTurnTerm[turn >> 14];
    // w is at least 1, since both ferry and other targets have added something. Dividing instead
    // of multiplying tests the limit without overflow.
    if (0xFFFFFFFFull / w <= b) return kImpassable;
    return static_cast<std::uint32_t>(b * w);
}

// Prices going from one link onto the next. The base is the target's; the source supplies the turn
// class and decides whether there is a highway or class change. The start link of a path therefore
// adds nothing of its own.
ReferenceMove move(const Net& net, const LinkId& fromId, std::size_t ci, const ReferenceConditions& cond) {
    const RouteLink& c = net.at(fromId);
    if (ci >= c.connections.size()) throw std::invalid_argument("a connection that is not there");
    const RouteConnection& conn = c.connections[ci];
    const auto toId = net.target(fromId, c, conn);
    ReferenceMove m;
    if (!toId) return m;
    const RouteLink& t = net.at(*toId);
    const Packed pc = pack(c), pt = pack(t);
    // referenceEncodeCost gives this code from 0x3FF80 upwards, so a source link that costly
    // cannot be left.
    if (pc.costCode == 0x3FFF) return m;  // the connection's code is the source link's cost code
    // The travel time code of the target.
    std::uint16_t time = pt.costCode;
    // A target without connections gets its time from its length: length 700 in class 3 gives 700
    // / 11 = 63. Highways are held to classes 1 and 2, and a class above 10 counts as 0 on other
    // links.
    if (t.connections.empty()) {
        unsigned k = (t.attributes >> 4) & 0xF;
        if (k > 10) k = 0;
        if ((t.attributes & kLinkHighway) && (k == 0 || k > 2)) k = 2;
        time = referenceEncodeCost(referenceDecodeCost(pt.lengthCode) / kDivisor[k]);
    }
    std::uint32_t base = referenceDecodeCost(time) * 4;
    // Taken before the base may switch to length, so elapsed stays a time in both modes.
    m.elapsed = base;
    if ((cond.condition & 0x0C00) == 0x0800) base = referenceDecodeCost(pt.lengthCode) * 4;
    const std::uint16_t turn = turnClass(c, conn, t);
    const std::uint32_t cost = linkCost(base, turn, pt.level, c.attributes, t.attributes, cond.condition);
    if (cost == kImpassable) return m;
    std::uint64_t total = cost;
    // Added after the weighting, so it is a fixed amount whatever the condition.
    if (turn == 0xC000) total += 3600;
    if (total > 0xFFFFFFFFull) return m;
    m.passable = true;
    m.cost = static_cast<std::uint32_t>(total);
    return m;
}

}  // namespace

// Packs a value as a 3-bit exponent over an 11-bit mantissa. 5000 is halved twice to 1250 and
// becomes 2 << 11 | 1250; the bits shifted out are lost, so 5001 gets the same code and decodes to
// 5000.
std::uint16_t referenceEncodeCost(std::uint32_t value) {
    if (value > 0x3FF80) return 0x3FFF;
    unsigned e = 0;
    while (value > 2047) {
        value >>= 1;
        ++e;
    }
    return static_cast<std::uint16_t>(e << 11 | value);
}

std::uint32_t referenceDecodeCost(std::uint16_t code) {
    return static_cast<std::uint32_t>(code & 0x7FF) << ((code & 0x3FFF) >> 11);
}

ReferenceMove referenceMoveCost(const std::vector<NetworkBlock>& blocks, const LinkId& from,
                                std::size_t connection, const ReferenceConditions& conditions) {
    return move(Net(blocks), from, connection, conditions);
}

ReferencePath referenceShortestPath(const std::vector<NetworkBlock>& blocks, const LinkId& start,
                                    const std::vector<LinkId>& targets, const ReferenceConditions& conditions,
                                    std::uint32_t seedCost) {
    const Net net(blocks);
    std::vector<LinkId> ids;
    std::map<LinkId, std::size_t> index;
    // Map order fixes the vertex numbers, so the same blocks give the same graph whatever order
    // they come in, as long as their keys differ.
    for (const auto& [id, l] : net.links) {
        index[id] = ids.size();
        ids.push_back(id);
    }
    if (!index.count(start)) throw std::invalid_argument("a start link that is not in the blocks");
    for (const LinkId& t : targets)
        if (!index.count(t)) throw std::invalid_argument("a target link that is not in the blocks");

    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, std::uint64_t>>;
    // Kept beside the graph because the walk back needs elapsed times and has to see parallel
    // edges one by one.
    struct Edge {
        std::size_t from, to;
        std::uint64_t cost, elapsed;
    };
    std::vector<Edge> edges;
    Graph g(ids.size());
    for (std::size_t v = 0; v < ids.size(); ++v) {
        const RouteLink& l = net.at(ids[v]);
        for (std::size_t c = 0; c < l.connections.size(); ++c) {
            const ReferenceMove m = move(net, ids[v], c, conditions);
            if (!m.passable) continue;
            // A passable move implies a target inside the blocks, so the optional holds a value.
            const std::size_t to = index.at(*net.target(ids[v], l, l.connections[c]));
            edges.push_back({v, to, m.cost, m.elapsed});
            boost::add_edge(v, to, m.cost, g);
        }
    }
    constexpr std::uint64_t kInf = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> dist(ids.size(), kInf);
    std::vector<std::size_t> pred(ids.size());
    // An unreachable vertex keeps kInf and stays its own predecessor, which the loops below rely
    // on.
    boost::dijkstra_shortest_paths(
        g, index.at(start),
        boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
            .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g)))
            .distance_inf(kInf));

    ReferencePath path;
    std::optional<std::size_t> best;
    for (const LinkId& t : targets) {
        const std::size_t v = index.at(t);
        // The strict comparison lets the first of several equally cheap targets win.
        if (dist[v] != kInf && (!best || dist[v] < dist[*best])) best = v;
    }
    if (!best) return path;
    path.found = true;
    path.cost = seedCost + dist[*best];
    std::vector<std::size_t> chain;
    for (std::size_t v = *best;; v = pred[v]) {
        chain.push_back(v);
        if (v == index.at(start) || pred[v] == v) break;
    }
    path.unique = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path.links.push_back(ids[*it]);
        if (it == chain.rbegin()) continue;
        const std::size_t v = *it, u = *(it - 1);
        // Counts the edges that reach v at exactly its shortest distance. Distances 100 and 120
        // with edges of 50 and 30 both arrive at 150, so two paths tie. Parallel edges from u
        // count too, but only the first adds its elapsed time.
        int tight = 0;
        bool taken = false;
        for (const Edge& e : edges) {
            if (e.to != v || dist[e.from] == kInf || dist[e.from] + e.cost != dist[v]) continue;
            ++tight;
            if (e.from == u && !taken) {
                path.elapsed += e.elapsed;
                taken = true;
            }
        }
        if (tight != 1) path.unique = false;
    }
    // Two equally cheap targets are two paths as well.
    for (const LinkId& t : targets) {
        const std::size_t v = index.at(t);
        // Comparing vertices first keeps a target listed twice from counting as a tie with itself.
        if (v != *best && dist[v] == dist[*best]) path.unique = false;
    }
    return path;
}

}  // namespace datakit
