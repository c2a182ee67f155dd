// Congestion in the search: converted congestion records (written by the data kit) taken through
// the traffic cache into the loaded network change the route the search finds, which is Boost
// Graph's shortest path on the same graph with the congestion times as the links' costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "converted_set_fixture.h"
#include "traffic/jam_apply.h"
#include "traffic_network_fixture.h"

namespace {

using namespace trafficfix;

constexpr std::uint32_t kMeshKey = 0x52C03000;

datakit::ConvertedJamRecord Congestion(const LinkId& l, std::uint16_t time, std::uint16_t part) {
    datakit::ConvertedJamRecord r;
    r.mesh = l.parcel;
    r.link = l.link;
    r.time = time;
    r.degree = 1;
    r.partLength = part;
    return r;
}

// Binds the records as the layer-1 congestion of one mesh, fills a cache slot with them and runs
// the congestion pass.
void ApplyCongestion(ConvertedFiles& files, const std::vector<datakit::ConvertedJamRecord>& records) {
    ConvertedSet set;
    set.meshList = {kMeshKey};
    set.jam1 = {{0, records}};
    files.Bind(set);
    const auto key = Layer1Key(kMeshKey);
    ASSERT_EQ(rte::vics_cache_request(0x2, rte::kCacheSearchMesh, 0x8000, key.data()), 0);
    ASSERT_EQ(rte::vics_cache_ctl(rte::kVicsState, 0, nullptr, 0), 0);
    rte::jam_apply_all();
    // The pass consumed the slot.
    EXPECT_EQ(rte::vics_cache_ctl(rte::kVicsState, 0, nullptr, 0), 1);
}

// A link the congestion pass prices by its congestion time alone: not a ferry, cost and length
// within the cost code's mantissa, passable.
bool Congestible(const datakit::RouteLink& l) {
    return !(l.attributes & 0x0004) && l.cost < 2048 && l.length < 2048 && l.length > 0 &&
           !(!(l.attributes & 0x0008) && (l.attributes & 0x0200)) && !l.connections.empty();
}

// Congestion on a link of the shortest path: the route is the reference's on the graph whose
// congested link costs its congestion time; on some pairs the route changes.
TEST(JamApply, CongestedLinkChangesTheRoute) {
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    const auto links = AllLinks(data.set.networks);
    std::mt19937 rng(11);
    int compared = 0, changed = 0;
    for (int i = 0; i < 400 && compared < 12; ++i) {
        const LinkId a = links[rng() % links.size()], b = links[rng() % links.size()];
        if (a == b) continue;
        const auto before = datakit::referenceShortestPath(data.set.networks, a, {b});
        if (!before.found || !before.unique || before.links.size() < 4) continue;
        const LinkId x = before.links[1 + rng() % (before.links.size() - 2)];
        auto congested = data.set.networks;
        datakit::RouteLink& xl = LinkOf(congested, x);
        if (!Congestible(xl)) continue;
        const std::uint32_t metres = 4u * xl.length;
        const auto part = static_cast<std::uint16_t>((metres + 9) / 10);  // the whole link
        const std::uint16_t time = 762;
        if (time * 10u < (std::uint32_t{xl.cost} * part * 40 / metres) / 2) continue;
        xl.cost = time;  // ((100 x 762 x 100 / 4) / 250 + 5) / 10 = 762

        Network net(data);
        ConvertedFiles files;
        ApplyCongestion(files, {Congestion(x, time, part)});
        const auto ref = datakit::referenceShortestPath(congested, a, {b});
        ASSERT_TRUE(ref.found);
        const auto got = net.Search(a, b);
        ASSERT_EQ(got.code, 0);
        EXPECT_EQ(got.cost, ref.cost);
        if (ref.unique) {
            EXPECT_EQ(got.links, Expected(congested, ref));
        }
        if (ref.links != before.links) {
            ++changed;
            EXPECT_EQ(std::find(got.links.begin(), got.links.end(), x), got.links.end());
        }
        ++compared;
        EXPECT_EQ(rte::RteGetError(), 0);
    }
    EXPECT_GE(compared, 8);
    EXPECT_GE(changed, 1);
}

// The cost of the searched path onto a congested link (its label includes the link's time)
// against the reference with the link's cost as the congestion pass leaves it.
TEST(JamApply, RecordsThatChangeNothingOrOnce) {
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    const auto links = AllLinks(data.set.networks);
    // A target link and a start from which it is reached over a few links.
    LinkId x{}, a{};
    bool found = false;
    for (std::size_t i = 0; i < links.size() && !found; ++i) {
        if (!Congestible(LinkOf(const_cast<std::vector<datakit::NetworkBlock>&>(data.set.networks), links[i]))) continue;
        for (std::size_t j = 0; j < links.size() && !found; ++j) {
            const auto p = datakit::referenceShortestPath(data.set.networks, links[j], {links[i]});
            if (p.found && p.links.size() >= 3) {
                x = links[i];
                a = links[j];
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    auto blocks = data.set.networks;
    const datakit::RouteLink xl = LinkOf(blocks, x);
    const std::uint32_t metres = 4u * xl.length;
    const auto whole = static_cast<std::uint16_t>((metres + 9) / 10);
    const auto half = static_cast<std::uint16_t>(metres / 20);
    const std::uint32_t plain = xl.cost;
    struct Case {
        const char* what;
        std::vector<datakit::ConvertedJamRecord> records;
        std::uint32_t cost;  // the link's cost after the pass
    };
    auto jam = [&](std::uint16_t time, std::uint16_t part) { return Congestion(x, time, part); };
    auto noTime = jam(0, whole);
    noTime.degree = 2;
    auto noTimeHalf = jam(0, whole);
    noTimeHalf.stretch = static_cast<std::uint16_t>(metres / 20);  // half of the link, 10 m units
    noTimeHalf.degree = 3;
    const std::uint32_t rest = ((metres - half * 10u) * plain * 10 / metres + 5) / 10;
    const std::vector<Case> cases = {
        {"a time above 762", {jam(763, whole)}, plain},
        {"a time of 762", {jam(762, whole)}, 762},
        {"the same link twice in one slot", {jam(700, whole), jam(700, whole)}, 700},
        {"a time share below the link's own time", {jam(1, whole)}, plain},
        {"no time and no speed for the degree", {noTime}, plain},
        {"no time, half of the link congested, no speed", {noTimeHalf}, plain},
        {"half of the link congested", {jam(600, half)}, 600 + rest},
        {"a link index beyond the block", {Congestion({x.kind, x.parcel, 0x3000}, 500, whole)}, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Network net(data);
        ConvertedFiles files;
        ApplyCongestion(files, c.records);
        auto expected = data.set.networks;
        LinkOf(expected, x).cost = static_cast<std::uint16_t>(c.cost);
        const auto ref = datakit::referenceShortestPath(expected, a, {x});
        ASSERT_TRUE(ref.found);
        const auto got = net.Search(a, x);
        ASSERT_EQ(got.code, 0);
        EXPECT_EQ(got.cost, ref.cost);
    }
}

// Without a bound table set the pass finds nothing to apply, and a slot that cannot be applied
// is not looked at again: the pass ends, the network is unchanged.
TEST(JamApply, PassEndsWithEmptyOrForeignSlots) {
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    Network net(data);
    rte::ifm_lib_unbind();
    const auto key = Layer1Key(kMeshKey);
    ASSERT_EQ(rte::vics_cache_request(0x3, rte::kCacheSearchMesh, 0x8000, key.data()), 0);
    rte::jam_apply_all();
    rte::jam_apply_all();
    // A ready congestion slot for a mesh the section has not loaded: skipped, then freed.
    ConvertedFiles files;
    ConvertedSet set;
    set.meshList = {kMeshKey};
    set.jam1 = {{0, {Congestion({rte::kKindBaseNetwork, 0x1234, 0}, 500, 10)}}};
    files.Bind(set);
    ASSERT_EQ(rte::vics_cache_request(0x2, rte::kCacheSearchMesh, 0x8000, key.data()), 0);
    rte::jam_apply_all();
    EXPECT_EQ(rte::vics_cache_ctl(rte::kVicsState, 0, nullptr, 0), 1);
    EXPECT_EQ(rte::jam_apply_slot(256), -1);
    EXPECT_EQ(rte::RteGetError(), 0);
    const auto links = AllLinks(data.set.networks);
    const auto ref = datakit::referenceShortestPath(data.set.networks, links[0], {links[5]});
    const auto got = net.Search(links[0], links[5]);
    if (ref.found) {
        EXPECT_EQ(got.cost, ref.cost);
    }
}

}  // namespace
