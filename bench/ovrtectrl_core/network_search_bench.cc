// The network search over one long section of a synthetic network of about 250 parcels (the
// slots a link record can name), measured side by side with Boost Graph's Dijkstra on the same
// graph: the ratio of the two times, the queue pops and the peak of live labels.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "store/block_cache.h"

namespace {

using datakit::LinkId;

// Holds one synthetic network in two forms: a data set written to a temporary folder for the route
// search, and a Boost graph built from the same links and costs. The constructor makes both,
// OpenAndPrepare loads the folder into the library's global state, and only then can Search run;
// Dijkstra needs the graph alone. The data set has to be closed before the destructor deletes the
// folder.
struct Setup {
    std::string dir;
    datakit::SyntheticRouteData data;
    LinkId seed, target;
    rte::RteCellPosition from{}, to{};
    // The same graph for Boost: vertices are links, edges their priced connections.
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, std::uint64_t>>;
    std::unique_ptr<Graph> graph;
    std::size_t seedVertex = 0, targetVertex = 0;
    std::uint64_t referenceCost = 0;

    Setup() {
        // mkdtemp overwrites the six X in place, so it needs the writable buffer, and dir is taken
        // only after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench-search-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        dir = tmpl;
        datakit::GridSpec spec;
        spec.frame.meshesX = 18;
        spec.frame.meshesY = 14;
        spec.spacing = 1280;  // the detailed data's boundary numbers stay within 13 bits
        spec.localRoads = false;
        data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data, dir);
        const auto& nets = data.set.networks;
        // From the north-east corner's last link back to the south-west corner's first.
        seed = {0x3206, nets.back().parcel, static_cast<std::uint16_t>(nets.back().links.size() - 1)};
        target = {0x3206, nets.front().parcel, 0};
        // Both points lie 100 units inside opposite corners: 18 * 2560 - 100 = 45980 and 14 * 2560
        // - 100 = 35740. The 18 and 14 repeat meshesX and meshesY and must change with them. The
        // point `from` is at the target's corner and `to` at the seed's.
        const auto p = data.position(100, 100), q = data.position(18 * 2560 - 100, 14 * 2560 - 100);
        from = {p.yWord, p.xWord, p.x, p.y};
        to = {q.yWord, q.xWord, q.x, q.y};

        // Numbers the links 0, 1, 2 and so on: the right side of the assignment is evaluated
        // first, so size() does not yet count the new key. All links are numbered before any edge
        // is added, since a connection may lead into a parcel that comes later in the list.
        std::map<LinkId, std::size_t> index;
        for (const auto& b : nets)
            for (std::uint16_t i = 0; i < b.links.size(); ++i) index[{b.kind, b.parcel, i}] = index.size();
        graph = std::make_unique<Graph>(index.size());
        for (const auto& b : nets)
            for (std::uint16_t i = 0; i < b.links.size(); ++i) {
                const auto& l = b.links[i];
                for (std::size_t c = 0; c < l.connections.size(); ++c) {
                    const auto m = datakit::referenceMoveCost(nets, {b.kind, b.parcel, i}, c);
                    if (!m.passable) continue;
                    const auto& con = l.connections[c];
                    // A crossing connection ends in the neighbouring parcel, held in the low 14
                    // bits of adjacentMesh (0x4005 gives parcel 5); others stay in their own
                    // parcel. A link that was never numbered makes index.at throw instead of
                    // quietly adding a vertex.
                    const LinkId t{0x3206, con.cross ? static_cast<std::uint16_t>(l.adjacentMesh & 0x3FFF) : b.parcel, con.target};
                    boost::add_edge(index.at({b.kind, b.parcel, i}), index.at(t), m.cost, *graph);
                }
            }
        seedVertex = index.at(seed);
        targetVertex = index.at(target);
    }
    ~Setup() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void OpenAndPrepare() {
        rte::RteOpenDataSet(dir.c_str(), data.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        rte::RteResetPreparedMeshes();
        // One list of every parcel, closed by the end mark, serves both the loading and the
        // preparing that follows it.
        std::vector<std::uint32_t> keys;
        for (const auto& n : data.set.networks) keys.push_back(n.parcel);
        keys.push_back(rte::kKeyListEnd);
        if (rte::RteMeshLoadKindWide(rte::kKindBaseNetwork, keys.data()) != 0) std::abort();
        if (rte::RtePrepareMeshData(keys.data()) != 0) std::abort();
    }

    // One section from the seed to the target; its chosen cost.
    std::uint32_t Search() {
        rte::RteResetRouteLinks();
        const auto entry = [](const LinkId& l) {
            rte::RteVirtualLink e{};
            e.rank = 3;
            // The slot is looked up by parcel, so the meshes must already be loaded.
            e.meshSlot = static_cast<std::uint16_t>(rte::RteFindMeshSlot(l.parcel));
            e.link = l.link;
            e.candidateParcel = l.parcel;
            e.candidateLink = l.link;
            return e;
        };
        rte::RteVirtualLink end;
        // An entry with all bytes 0xFF closes each list, which here holds a single link.
        std::memset(&end, 0xFF, sizeof end);
        rte::RteVirtualLink seeds[2] = {entry(seed), end}, targets[2] = {entry(target), end};
        rte::RteNetworkTables t;
        rte::RteSlotNetworkTables(seeds[0].meshSlot, &t);
        // Points into the loaded table itself, so the two bytes below change the seed's record in
        // place, on every call.
        std::uint8_t* rec = t.links + rte::kLinkRecordBytes * seed.link;
        rec[6] = 0xFF;  // the seed stands for a virtual link: no predecessor
        rec[7] = 0x7F;
        std::uint16_t size = 0;
        if (rte::RteSearchSectionTables(targets, seeds, &from, &to, 0xFFFF, false, &size) != 0) std::abort();
        return rte::RteLastSearchStats().chosenCost;
    }

    std::uint64_t Dijkstra() {
        // Boost settles every vertex reachable from the seed and does not stop at the target. The
        // two vectors are allocated inside the timed call.
        const Graph& g = *graph;
        std::vector<std::uint64_t> dist(boost::num_vertices(g));
        std::vector<std::size_t> pred(boost::num_vertices(g));
        boost::dijkstra_shortest_paths(
            g, seedVertex,
            boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), boost::get(boost::vertex_index, g)))
                .distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, g))));
        // An unreachable target keeps the largest 64-bit distance, which no 32-bit search cost can
        // equal, so the caller's comparison fails.
        return dist[targetVertex];
    }
};

void BM_SearchBesideDijkstra(benchmark::State& state) {
    Setup s;
    s.OpenAndPrepare();
    const std::uint32_t cost = s.Search();
    // SkipWithError does not return: the loop body is skipped and the release and close at the end
    // still run.
    if (cost != s.Dijkstra()) state.SkipWithError("the search and the reference disagree");
    using Clock = std::chrono::steady_clock;
    Clock::duration searchTime{}, dijkstraTime{};
    std::uint64_t runs = 0;
    for (auto _ : state) {
        // Both run back to back in each iteration, so a drift in machine speed touches both sums
        // alike.
        const auto a = Clock::now();
        benchmark::DoNotOptimize(s.Search());
        const auto b = Clock::now();
        benchmark::DoNotOptimize(s.Dijkstra());
        const auto c = Clock::now();
        searchTime += b - a;
        dijkstraTime += c - b;
        ++runs;
    }
    const auto us = [runs](Clock::duration d) {
        // The mean per run, with 1 as divisor when no run took place; 3 ms over 4 runs gives 750.
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(runs ? runs : 1);
    };
    state.counters["search_us"] = us(searchTime);
    state.counters["dijkstra_us"] = us(dijkstraTime);
    // Below 1 the network search is the faster: 200 us against 800 us gives 0.25.
    state.counters["ratio"] = us(searchTime) / us(dijkstraTime);
    // Figures of the last search alone, not sums; every iteration repeats the same section.
    state.counters["pops"] = rte::RteLastSearchStats().pops;
    state.counters["peak_live_labels"] = rte::RteLastSearchStats().peakQueued;
    state.counters["links"] = static_cast<double>(boost::num_vertices(*s.graph));
    state.counters["parcels"] = static_cast<double>(s.data.set.networks.size());
    // Done while s still lives, because its destructor removes the files of the open data set.
    rte::RteMeshReleaseAll();
    rte::RteCloseDataSet();
}
// The millisecond time covers both algorithms together; the separate times are in the microsecond
// counters.
BENCHMARK(BM_SearchBesideDijkstra)->Unit(benchmark::kMillisecond);

}  // namespace
