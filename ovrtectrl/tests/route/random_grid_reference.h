// The random synthetic grids of the route tests that compare routes with a Dijkstra of their own
// over the true costs, and that pricing: a link's driven share priced as a move onto it, and a
// route's cost from its goal point back to its start point.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "datakit/route_reference.h"
#include "datakit/route_synth.h"

namespace routefix {

// What a random grid holds besides its one-way roads and turn bans.
struct RandomGridKinds {
    bool highway = false;         // a two-way highway row (row 5) with a toll gate at each crossing
    bool mixedClasses = false;    // every other road of a random road class (0, 2 to 10) and lane class
    std::size_t entryBanned = 0;  // directed links whose every entry is banned: left, never entered
};

// A grid over 4 x 3 secondary meshes with random one-way roads (about one in five), random turn
// bans (over 300) and, by default, no highway, one road class per row or column and every link
// enterable, for the searches from points off the middles of their roads.
inline datakit::RoadGraph RandomGrid(unsigned seed, const RandomGridKinds& kinds = {}) {
    datakit::GridSpec spec;
    spec.frame.meshesX = 4;
    spec.frame.meshesY = 3;
    spec.spacing = 320;
    spec.highwayRow = kinds.highway ? 5 : 1000;
    spec.tolls = kinds.highway;
    spec.oneWays = false;
    spec.turnBans = false;
    spec.localRoads = false;
    spec.closures = false;
    auto g = datakit::makeGridGraph(spec);
    std::mt19937 rng(seed);
    for (auto& r : g.roads) {
        if (r.highway) continue;
        if (rng() % 100 >= 22) continue;
        r.oneWay = true;
        if (rng() % 2) std::swap(r.from, r.to);
    }
    if (kinds.mixedClasses) {
        static constexpr unsigned kClasses[10] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        for (auto& r : g.roads) {
            if (r.highway) continue;
            r.roadClass = kClasses[rng() % 10];
            r.laneClass = rng() % 4;
        }
    }
    // Turn bans between two roads that meet at a node, each driven a way it may be driven.
    std::vector<std::vector<std::uint32_t>> at(g.nodes.size());
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        at[g.roads[r].from].push_back(r);
        at[g.roads[r].to].push_back(r);
    }
    std::set<std::pair<datakit::DirectedRoad, datakit::DirectedRoad>> bans;
    for (int tries = 0; bans.size() < 320 && tries < 100000; ++tries) {
        const std::uint32_t n = rng() % g.nodes.size();
        if (at[n].size() < 3) continue;
        const std::uint32_t a = at[n][rng() % at[n].size()], b = at[n][rng() % at[n].size()];
        if (a == b) continue;
        const datakit::DirectedRoad in{a, g.roads[a].to == n}, out{b, g.roads[b].from == n};
        if ((g.roads[a].oneWay && !in.forward) || (g.roads[b].oneWay && !out.forward)) continue;
        if (bans.insert({in, out}).second) g.bans.push_back({in, out});
    }
    // Links that may be left but never entered: every turn onto them is banned where they start.
    std::set<datakit::DirectedRoad> closed;
    for (int tries = 0; closed.size() < kinds.entryBanned && tries < 100000; ++tries) {
        const std::uint32_t b = rng() % g.roads.size();
        const datakit::DirectedRoad out{b, g.roads[b].oneWay || rng() % 2 == 0};
        const std::uint32_t n = out.forward ? g.roads[b].from : g.roads[b].to;
        if (at[n].size() < 2 || !closed.insert(out).second) continue;
        for (const std::uint32_t a : at[n]) {
            if (a == b) continue;
            const datakit::DirectedRoad in{a, g.roads[a].to == n};
            if (g.roads[a].oneWay && !in.forward) continue;
            if (bans.insert({in, out}).second) g.bans.push_back({in, out});
        }
    }
    return g;
}

// The price of driving `share` of link `l`'s cost as a move onto it from a link like it over a
// plain connection (the reference's pricing, on two links added to a copy of the blocks).
// `lengthShare`, when given, is the share of its length (what the distance method prices).
inline std::uint64_t SharePrice(std::vector<datakit::NetworkBlock> blocks, const datakit::LinkId& l, std::uint16_t share,
                                const datakit::ReferenceConditions& conditions,
                                std::optional<std::uint16_t> lengthShare = std::nullopt) {
    for (auto& b : blocks) {
        if (b.parcel != l.parcel) continue;
        datakit::RouteLink copy = b.links[l.link];
        copy.cost = share;
        if (lengthShare) copy.length = *lengthShare;
        const auto from = static_cast<std::uint16_t>(b.links.size()), onto = static_cast<std::uint16_t>(from + 1);
        copy.connections = {{from, false, 0, std::nullopt}};
        datakit::RouteLink like = b.links[l.link];
        like.connections = {{onto, false, 0, std::nullopt}};
        b.links.push_back(like);
        b.links.push_back(copy);
        const auto m = datakit::referenceMoveCost(blocks, {l.kind, l.parcel, from}, 0, conditions);
        return m.passable ? m.cost : 0xFFFFFFFFull;
    }
    throw std::logic_error("no such block");
}

// The travel time of a link without connections, which holds no cost code: its length code's
// value divided by its road class's speed divisor (class 0 when above 10; class 2 for a highway
// of class 0 or above 2), as a cost code's value.
inline std::uint32_t UnconnectedTime(const datakit::RouteLink& l) {
    static constexpr std::uint32_t kDivisor[11] = {1, 19, 16, 11, 11, 11, 11, 2, 2, 1, 11};
    unsigned k = (l.attributes >> 4) & 0xF;
    if (k > 10) k = 0;
    if ((l.attributes & datakit::kLinkHighway) && (k == 0 || k > 2)) k = 2;
    const std::uint32_t length = datakit::referenceDecodeCost(datakit::referenceEncodeCost(l.length));
    return datakit::referenceDecodeCost(datakit::referenceEncodeCost(length / kDivisor[k]));
}

// The blocks with start link `l` cut to the part from the start point to its end, `foot` of its
// length: its cost the same share of its travel time (truncated), its length `foot`. A link
// without connections gets one that leads nowhere, so that its share is priced as its cost.
inline std::vector<datakit::NetworkBlock> StartShareBlocks(std::vector<datakit::NetworkBlock> blocks,
                                                           const datakit::LinkId& l, std::uint16_t foot) {
    for (auto& b : blocks) {
        if (b.parcel != l.parcel) continue;
        auto& link = b.links[l.link];
        if (link.length == 0 || link.length >= 2048) throw std::logic_error("a length other than its code");
        if (link.connections.empty()) {
            link.cost = static_cast<std::uint16_t>(UnconnectedTime(link) * foot / link.length);
            link.connections = {{datakit::kNoTarget, false, 0, std::nullopt}};
        } else {
            link.cost = static_cast<std::uint16_t>(std::uint32_t{link.cost} * foot / link.length);
        }
        link.length = foot;
        return blocks;
    }
    throw std::logic_error("no such block");
}

// The true cost of a route (travel order) from the start point on its first link to the goal
// point on its last: the goal link's share priced as the seed, each move against the direction
// of travel priced by the reference over `blocks`, where the start link's cost is its share.
inline std::uint64_t TrueCost(const std::vector<datakit::NetworkBlock>& blocks, const std::vector<datakit::LinkId>& route,
                       std::uint64_t seedPrice, const datakit::ReferenceConditions& conditions) {
    std::uint64_t cost = seedPrice;
    for (std::size_t k = route.size() - 1; k > 0; --k) {
        const datakit::LinkId& c = route[k];
        const datakit::LinkId& t = route[k - 1];
        const datakit::RouteLink* link = nullptr;
        for (const auto& b : blocks)
            if (b.parcel == c.parcel) link = &b.links[c.link];
        if (link == nullptr) return ~0ull;
        std::uint64_t move = ~0ull;
        for (std::size_t j = 0; j < link->connections.size(); ++j) {
            const auto& con = link->connections[j];
            const std::uint16_t parcel = con.cross ? link->adjacentMesh : c.parcel;
            if (con.target != t.link || parcel != t.parcel) continue;
            const auto m = datakit::referenceMoveCost(blocks, c, j, conditions);
            if (m.passable) move = std::min<std::uint64_t>(move, m.cost);
        }
        if (move == ~0ull) return ~0ull;
        cost += move;
    }
    return cost;
}

}  // namespace routefix
