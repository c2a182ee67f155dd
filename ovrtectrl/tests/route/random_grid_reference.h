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

// A grid over 4 x 3 secondary meshes with random one-way roads (about one in five), random turn
// bans (over 300) and no highway, for the searches from points off the middles of their roads.
inline datakit::RoadGraph RandomGrid(unsigned seed) {
    datakit::GridSpec spec;
    spec.frame.meshesX = 4;
    spec.frame.meshesY = 3;
    spec.spacing = 320;
    spec.highwayRow = 1000;
    spec.oneWays = false;
    spec.turnBans = false;
    spec.localRoads = false;
    spec.closures = false;
    auto g = datakit::makeGridGraph(spec);
    std::mt19937 rng(seed);
    for (auto& r : g.roads) {
        if (rng() % 100 >= 22) continue;
        r.oneWay = true;
        if (rng() % 2) std::swap(r.from, r.to);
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
