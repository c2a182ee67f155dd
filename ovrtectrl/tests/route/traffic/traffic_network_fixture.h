// The synthetic route network loaded and prepared for one section, searched between links, with
// Boost Graph's Dijkstra (datakit's reference) on the same blocks as the independent answer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "store/block_cache.h"

namespace trafficfix {

using datakit::LinkId;

inline datakit::GridSpec Grid() {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    return spec;
}

struct Network {
    routefix::TempDir dir;
    std::vector<datakit::NetworkBlock> blocks;

    // The search conditions as the test found them, put back at the end. The network searches
    // under the conditions it is given (the defaults unless a test names its own), whatever an
    // earlier calculation left, as every calculation sets its own; the search runs only while a
    // calculation is under way, which the network marks for its lifetime.
    rte::RteSearchSettings saved = rte::RteSearchConditions();

    explicit Network(const datakit::SyntheticRouteData& data, const rte::RteSearchSettings& conditions = {})
        : blocks(data.set.networks) {
        rte::RteSearchConditions() = conditions;
        rte::RteSearchConditions().sectionState = 0x10000;
        datakit::writeSyntheticRouteData(data, dir.path());
        rte::RteOpenDataSet(dir.path().c_str(), data.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        rte::RteResetRouteLinks();
        rte::RteResetPreparedMeshes();
        std::vector<std::uint32_t> keys;
        for (const auto& n : blocks) keys.push_back(n.parcel);
        keys.push_back(rte::kKeyListEnd);
        EXPECT_EQ(rte::RteMeshLoadKindWide(rte::kKindBaseNetwork, keys.data()), 0);
        EXPECT_EQ(rte::RtePrepareMeshData(keys.data()), 0);
    }
    ~Network() {
        rte::RteMeshReleaseAll();
        rte::RteWorkSlotFreeAll();
        rte::RteCloseDataSet();
        rte::RteSearchConditions() = saved;
    }
    Network(const Network&) = delete;

    static std::uint16_t Slot(const LinkId& l) { return static_cast<std::uint16_t>(rte::RteFindMeshSlot(l.parcel)); }
    static std::uint8_t* Record(const LinkId& l) {
        rte::RteNetworkTables t;
        if (rte::RteSlotNetworkTables(Slot(l), &t) != 0) return nullptr;
        return t.links + rte::kLinkRecordBytes * l.link;
    }
    static rte::RteVirtualLink End() {
        rte::RteVirtualLink e;
        std::memset(&e, 0xFF, sizeof e);
        return e;
    }
    static rte::RteVirtualLink Entry(const LinkId& l, std::uint16_t cost) {
        rte::RteVirtualLink e{};
        e.rank = 3;
        e.initialCost = cost;
        e.meshSlot = Slot(l);
        e.link = l.link;
        e.candidateParcel = l.parcel;
        e.candidateLink = l.link;
        const std::uint8_t* r = Record(l);
        e.candidateLength = static_cast<std::uint16_t>(r[8] | r[9] << 8);
        return e;
    }

    struct Result {
        std::uint16_t code = 0;
        std::vector<LinkId> links;  // in the order of the route link string
        std::uint32_t cost = 0;
    };
    // One section from `seed` to `target`; the seed stands for a virtual link.
    Result Search(const LinkId& seed, const LinkId& target) {
        rte::RteResetRouteLinks();
        std::vector<rte::RteVirtualLink> seeds{Entry(seed, 0), End()};
        std::vector<rte::RteVirtualLink> ends{Entry(target, 0), End()};
        std::uint8_t* rec = Record(seed);
        rec[6] = 0xFF;
        rec[7] = 0x7F;
        const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
        Result r;
        std::uint16_t size = 0;
        r.code = rte::RteSearchSectionTables(ends.data(), seeds.data(), &pos, &pos, 0xFFFF, false, &size);
        r.cost = rte::RteLastSearchStats().chosenCost;
        const auto& s = rte::RteRouteLinks();
        for (std::size_t i = 0; i < rte::kRouteLinkMax && s.entries[i].mesh != 0xFFFF; ++i)
            r.links.push_back({rte::kKindBaseNetwork, static_cast<std::uint16_t>(s.entries[i].mesh & 0x3FFF),
                               s.entries[i].link});
        return r;
    }
};

// The reference's path as the search writes it: in travel order (the reverse of the search's),
// without the target when it has connections.
inline std::vector<LinkId> Expected(const std::vector<datakit::NetworkBlock>& blocks, const datakit::ReferencePath& p) {
    const LinkId& t = p.links.back();
    bool connected = false;
    for (const auto& b : blocks)
        if (b.parcel == t.parcel) connected = !b.links[t.link].connections.empty();
    return std::vector<LinkId>(p.links.rbegin() + (connected ? 1 : 0), p.links.rend());
}

inline std::vector<LinkId> AllLinks(const std::vector<datakit::NetworkBlock>& blocks) {
    std::vector<LinkId> v;
    for (const auto& b : blocks)
        for (std::uint16_t i = 0; i < b.links.size(); ++i) v.push_back({b.kind, b.parcel, i});
    return v;
}

inline datakit::RouteLink& LinkOf(std::vector<datakit::NetworkBlock>& blocks, const LinkId& l) {
    for (auto& b : blocks)
        if (b.parcel == l.parcel) return b.links.at(l.link);
    throw std::invalid_argument("no such link");
}

// The blocks without every connection that leads onto `closed`.
inline std::vector<datakit::NetworkBlock> WithoutEntriesInto(std::vector<datakit::NetworkBlock> blocks,
                                                             const LinkId& closed) {
    for (auto& b : blocks)
        for (auto& l : b.links) {
            auto& c = l.connections;
            c.erase(std::remove_if(c.begin(), c.end(),
                                   [&](const datakit::RouteConnection& x) {
                                       const std::uint16_t parcel = x.cross ? (l.adjacentMesh & 0x3FFF) : b.parcel;
                                       return parcel == closed.parcel && x.target == closed.link;
                                   }),
                    c.end());
        }
    return blocks;
}

}  // namespace trafficfix
