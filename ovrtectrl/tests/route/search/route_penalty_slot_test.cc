// The penalties of the second and third route read from the result slot: a route on the synthetic
// data set is written into the result streams and kept in the slot; the alternative search's
// loaded network then has the links of that route's middle stretch made twice as expensive, once
// however many lists name them, and nothing else; an empty slot changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../route_stream_fixture.h"
#include "result/result_slot.h"
#include "search/route_penalty.h"
#include "search/section_data.h"

namespace {

using datakit::LinkId;

// The grid's primary mesh gets an upper parcel with a level-2 expansion block (without records
// of the grid's links), which the penalty list reads for the near-start pairs.
constexpr std::uint16_t kUpperParcel = 0x21;

class AlternativeRoutes : public routefix::RouteStreamGrid {
protected:
    void SetUp() override {
        RouteStreamGrid::SetUp();
        datakit::ExpansionBlock level2;
        level2.kind = datakit::kKindExpansion;
        level2.parcel = kUpperParcel;
        Rewrite({{datakit::routeFullKind(datakit::kKindUpperParcels), datakit::blockCacheKey(datakit::kKindUpperParcels, 0),
                  datakit::buildUpperParcelTable({{data_.primaryKeys.at(0), 1, kUpperParcel}})},
                 {datakit::routeFullKind(datakit::kKindExpansion), datakit::blockCacheKey(datakit::kKindExpansion, kUpperParcel),
                  datakit::buildExpansionBlock(level2)}});
    }
    void LoadNetwork() {
        std::vector<std::uint32_t> keys;
        for (const auto& n : data_.set.networks) keys.push_back(n.parcel);
        keys.push_back(rte::kKeyListEnd);
        rte::RteResetPreparedMeshes();
        ASSERT_EQ(rte::RteMeshLoadKindWide(rte::kKindBaseNetwork, keys.data()), 0);
        ASSERT_EQ(rte::RtePrepareMeshData(keys.data()), 0);
        // The upper-parcel table, as the corridor selection loads it.
        ASSERT_EQ(rte::RteMeshLoadKind(0x3010, nullptr), 0);
    }
    static const std::uint8_t* Record(const LinkId& l) {
        rte::RteNetworkTables t;
        if (rte::RteSlotNetworkTables(static_cast<std::uint16_t>(rte::RteFindMeshSlot(l.parcel)), &t) != 0) return nullptr;
        return t.links + rte::kLinkRecordBytes * l.link;
    }
    // (mark, cost word) of every link of the network.
    std::map<LinkId, std::pair<std::uint8_t, std::uint16_t>> State() const {
        std::map<LinkId, std::pair<std::uint8_t, std::uint16_t>> out;
        for (const auto& n : data_.set.networks)
            for (std::uint16_t i = 0; i < n.links.size(); ++i) {
                const LinkId l{rte::kKindBaseNetwork, n.parcel, i};
                const std::uint8_t* r = Record(l);
                out[l] = {r[0], rte::RteWord(r + 6)};
            }
        return out;
    }
};

TEST_F(AlternativeRoutes, SecondAndThirdRoutePenaltiesFromTheResultSlot) {
    const auto path = LongRoute();
    ASSERT_GT(path.size(), 10u);
    const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
    rte::RteResultSectionsReset();
    ASSERT_EQ(WriteStreams(slot), static_cast<int>(path.size()));
    void* data = nullptr;
    ASSERT_EQ(rte::RteWorkSlotGet(slot, &data), 0);
    const auto links = *static_cast<const rte::RteRouteLinkString*>(data);
    rte::RteWorkSlotFree(slot);

    LoadNetwork();
    const auto before = State();
    rte::RteCandidate origin[2]{};
    origin[0].parcel = path[0].parcel;
    origin[0].upperDistance = 1;
    origin[0].mesh = data_.positionKey(100, 100);
    origin[1].parcel = rte::kCandidateEnd;

    // No route kept: nothing changes.
    rte::RteResultSlotClear();
    rte::RtePenaltyListsClear();
    EXPECT_EQ(rte::RtePenalizeRoute2(0, origin), 0);
    EXPECT_EQ(State(), before);

    rte::RteResultSlotStore(links);
    rte::RtePenaltyListsClear();
    EXPECT_EQ(rte::RtePenalizeRoute2(0, origin), 0);
    const auto second = State();
    std::vector<bool> penalised;
    for (const LinkId& l : path) penalised.push_back(second.at(l).first == rte::kPenalisedMark);
    for (const auto& [l, s] : second) {
        const bool onRoute = std::find(path.begin(), path.end(), l) != path.end();
        if (s.first != rte::kPenalisedMark) {
            EXPECT_EQ(s, before.at(l));
            continue;
        }
        EXPECT_TRUE(onRoute) << l.parcel << ":" << l.link;
        EXPECT_EQ(s.second, std::min<std::uint32_t>(2u * before.at(l).second, 16383));
    }
    // The start stretch (a sixth of the section) is passed over, the middle is penalised, and the
    // penalised links are one run.
    EXPECT_FALSE(penalised.front());
    const auto firstOn = std::find(penalised.begin(), penalised.end(), true);
    ASSERT_NE(firstOn, penalised.end());
    const auto lastOn = std::find(penalised.rbegin(), penalised.rend(), true).base();
    EXPECT_TRUE(std::all_of(firstOn, lastOn, [](bool b) { return b; }));
    const std::size_t from = static_cast<std::size_t>(firstOn - penalised.begin());
    EXPECT_GE(from, path.size() / 8);
    EXPECT_LE(from, path.size() / 3);

    // The third route names the same links in both lists: none is multiplied again.
    rte::RtePenaltyListsClear();
    EXPECT_EQ(rte::RtePenalizeRoute3(0, origin), 0);
    EXPECT_EQ(State(), second);
}

}  // namespace
