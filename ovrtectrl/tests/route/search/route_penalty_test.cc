// The alternative-route penalties on two small loaded blocks: the listed links' costs
// multiplied once (also when both lists name them), capped, the stretch limit, and the closure
// over the successors of a classed link through a cycle of dummy links and across blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_blocks.h"
#include "datakit/route_data_set.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "search/route_penalty.h"
#include "search/section_data.h"
#include "store/block_cache.h"

namespace rte {
// Entries print as their four words.
inline std::ostream& operator<<(std::ostream& o, const RtePenaltyEntry& e) {
    return o << std::hex << "{" << e.factor << " " << e.parcel << " " << e.link << " " << e.length << "}" << std::dec;
}
}  // namespace rte

namespace {

constexpr std::uint16_t kA = 0x0101, kB = 0x0102;

datakit::RouteConnection To(std::uint16_t target, std::uint16_t cost, bool cross = false) {
    datakit::RouteConnection c;
    c.target = target;
    c.cross = cross;
    c.costWord = cost;
    return c;
}

datakit::RouteLink Link(std::uint16_t length, std::uint16_t cost, std::vector<datakit::RouteConnection> to) {
    datakit::RouteLink l;
    l.length = length;
    l.cost = cost;
    l.connections = std::move(to);
    return l;
}

class Penalties : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::NetworkBlock a;
        a.parcel = kA;
        a.links = {
            Link(0x8000 | 100, 10, {To(1, 20), To(2, 30), To(0, 0x4000 | 7, true)}),  // 0: the route's link
            Link(0xFFFF, 0, {To(3, 1), To(4, 1), To(6, 1), To(7, 1)}),                  // 1: dummy
            Link(0x4000 | 50, 11, {To(6, 5)}),                                         // 2
            Link(0xFFFF, 0, {To(1, 1), To(5, 1)}),                                     // 3: dummy, back to 1
            Link(0x4000 | 50, 12, {To(6, 5)}),                                         // 4
            Link(0x4000 | 50, 13, {To(6, 5)}),                                         // 5: marked already
            Link(40, 14, {To(0, 0x4000 | 7)}),                                         // 6: no class
            Link(0x4000 | 50, 15, {}),                                                 // 7: no connections
        };
        a.links[0].adjacentMesh = kB;
        datakit::NetworkBlock b;
        b.parcel = kB;
        b.links = {Link(0x4000 | 60, 16, {To(1, 3)}), Link(60, 17, {To(0, 3)})};
        datakit::RouteDataSet set;
        set.form = datakit::RouteDataForm::Directory;
        set.emptyVolumeList = true;
        set.networks = {a, b};
        datakit::writeRouteDataSet(set, dir_.path());
        rte::RteOpenDataSet(dir_.path().c_str(), 0);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        const std::uint32_t keys[] = {kA, kB, rte::kKeyListEnd};
        ASSERT_EQ(rte::RteMeshLoadKind(0x3206, keys), 0);
        slotA_ = rte::RteFindMeshSlot(kA);
        slotB_ = rte::RteFindMeshSlot(kB);
        ASSERT_GE(slotA_, 0);
        ASSERT_GE(slotB_, 0);
        // As the data preparation leaves them: no predecessor slot, the adjacent slot of link 0.
        for (int s : {slotA_, slotB_}) {
            rte::RteNetworkTables t;
            ASSERT_EQ(rte::RteSlotNetworkTables(static_cast<std::uint16_t>(s), &t), 0);
            for (std::uint16_t l = 0; l < t.linkCount; ++l) {
                t.links[10 * l] = 0xFF;
                t.links[10 * l + 1] = 0xFF;
            }
        }
        Tables(slotA_).links[1] = static_cast<std::uint8_t>(slotB_);
        Tables(slotA_).links[10 * 5] = 128;
        rte::RtePenaltyListsClear();
    }
    void TearDown() override {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    static rte::RteNetworkTables Tables(int slot) {
        rte::RteNetworkTables t;
        EXPECT_EQ(rte::RteSlotNetworkTables(static_cast<std::uint16_t>(slot), &t), 0);
        return t;
    }
    static std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
    // A link's cost word and the first words of its connections.
    static std::vector<std::uint16_t> Costs(int slot, std::uint16_t link) {
        const rte::RteNetworkTables t = Tables(slot);
        const std::uint8_t* rec = t.links + 10 * link;
        std::vector<std::uint16_t> out{Word(rec + 6)};
        for (std::uint16_t c = Word(rec + 2); c != 0xFFFF && c < t.connectionCount; ++c) {
            out.push_back(Word(t.connections + 4 * c));
            if (Word(t.connections + 4 * c + 2) & 0x4000) break;
        }
        return out;
    }
    static rte::RteCandidate Origin(std::uint16_t upperDistance) {
        rte::RteCandidate c{};
        c.parcel = kA;
        c.upperDistance = upperDistance;
        return c;
    }

    routefix::TempDir dir_;
    int slotA_ = -1, slotB_ = -1;
};

// The route's classed link named by both lists: its costs doubled once; the class-0x4000
// successors behind it, through the dummy cycle 1 -> 3 -> 1 and across into block B, closed;
// the marked, unclassed and connectionless ones left; a factor of 16,383 saturates and keeps
// the connection's class bits.
TEST_F(Penalties, RouteLinkAndItsClosure) {
    auto& first = rte::RtePenaltyListOf(0);
    auto& second = rte::RtePenaltyListOf(1);
    first[0] = {rte::kPenaltyFactorRoute, kA, 0, 0x8000 | 100};
    second[0] = {rte::kPenaltyFactorRoute, kA, 0, 0x8000 | 100};
    second[1] = {0xFFFF, 0x4000 | kA, 6, 40};
    const auto untouched = [&](std::uint16_t l) { return Costs(slotA_, l); };
    const auto before1 = untouched(1), before3 = untouched(3), before5 = untouched(5), before7 = untouched(7);
    const rte::RteCandidate origin = Origin(0);
    ASSERT_EQ(rte::RtePenalizePreviousRoute(1500, &origin), 0);

    EXPECT_EQ(Costs(slotA_, 0), (std::vector<std::uint16_t>{20, 40, 60, 0x4000 | 14}));
    EXPECT_EQ(Tables(slotA_).links[0], 128);
    EXPECT_EQ(Costs(slotA_, 2), (std::vector<std::uint16_t>{32767, 16383}));
    EXPECT_EQ(Costs(slotA_, 4), (std::vector<std::uint16_t>{32767, 16383}));
    EXPECT_EQ(Costs(slotB_, 0), (std::vector<std::uint16_t>{32767, 16383}));
    EXPECT_EQ(Costs(slotB_, 1), (std::vector<std::uint16_t>{17, 3}));
    EXPECT_EQ(Costs(slotA_, 1), before1);
    EXPECT_EQ(Costs(slotA_, 3), before3);
    EXPECT_EQ(Costs(slotA_, 5), before5);
    EXPECT_EQ(Costs(slotA_, 7), before7);
    EXPECT_EQ(Costs(slotA_, 6), (std::vector<std::uint16_t>{16383, 0x4000 | 16383}));
    // Processed entries have bit 15 of their factor cleared.
    EXPECT_EQ(first[0].factor, 0x4002);
    EXPECT_EQ(second[1].factor, 0x7FFF);

    // A second run finds every listed link marked and multiplies nothing again.
    ASSERT_EQ(rte::RtePenalizePreviousRoute(1500, &origin), 0);
    EXPECT_EQ(Costs(slotA_, 0), (std::vector<std::uint16_t>{20, 40, 60, 0x4000 | 14}));
}

// The connection costs are packed cost codes: their values are doubled and packed again (1,500
// becomes 3,000, not the 1,904 of the doubled code), the class bits kept; a closed connection
// stays closed and a value past the largest code saturates.
TEST_F(Penalties, ConnectionCostsAreMultipliedAsValues) {
    const rte::RteNetworkTables t = Tables(slotA_);
    std::uint8_t* con = t.connections + 4 * Word(t.links + 2);
    const std::uint16_t given[3] = {rte::RteCostCode(1500), static_cast<std::uint16_t>(0x4000 | rte::RteCostCode(5000)),
                                    rte::kCostCodeFull};
    for (int i = 0; i < 3; ++i) {
        con[4 * i] = static_cast<std::uint8_t>(given[i]);
        con[4 * i + 1] = static_cast<std::uint8_t>(given[i] >> 8);
    }
    rte::RtePenaltyListOf(0)[0] = {rte::kPenaltyFactorRoute, kA, 0, 100};
    const rte::RteCandidate origin = Origin(0);
    ASSERT_EQ(rte::RtePenalizePreviousRoute(1500, &origin), 0);
    const auto costs = Costs(slotA_, 0);
    ASSERT_EQ(costs.size(), 4u);
    EXPECT_EQ(rte::RteCostValue(costs[1]), 3000u);
    EXPECT_EQ(costs[2] & 0xC000, 0x4000);
    EXPECT_EQ(rte::RteCostValue(costs[2] & 0x3FFF), 10000u);
    EXPECT_EQ(costs[3], rte::kCostCodeFull);
    // A factor of 16,383 saturates every cost it multiplies.
    Tables(slotA_).links[10 * 3] = 0xFF;
    rte::RtePenaltyListOf(0)[0] = {0xFFFF, kA, 3, 100};
    ASSERT_EQ(rte::RtePenalizePreviousRoute(1500, &origin), 0);
    for (std::size_t i = 1; i < Costs(slotA_, 3).size(); ++i) EXPECT_EQ(Costs(slotA_, 3)[i] & 0x3FFF, rte::kCostCodeFull);
}

// The stretch: from the origin's 200 units, the walk stops at the first basic-level entry once
// 250 (limit 1 x 1,000 / 4) is exceeded; an upper-level entry on the way is still processed.
TEST_F(Penalties, StretchLimit) {
    auto& list = rte::RtePenaltyListOf(0);
    list[0] = {rte::kPenaltyFactorRoute, kA, 6, 100};
    list[1] = {rte::kPenaltyFactorRoute, kA, 4, 100};
    list[2] = {rte::kPenaltyFactorRoute, 0x4000 | kB, 1, 100};
    list[3] = {rte::kPenaltyFactorRoute, kA, 2, 100};
    const rte::RteCandidate origin = Origin(200);
    ASSERT_EQ(rte::RtePenalizePreviousRoute(1, &origin), 0);
    EXPECT_EQ(Costs(slotA_, 6)[0], 28);
    EXPECT_EQ(Costs(slotA_, 4)[0], 24);
    EXPECT_EQ(Costs(slotB_, 1)[0], 34);
    EXPECT_EQ(Costs(slotA_, 2)[0], 11);
    EXPECT_EQ(list[3].factor, 0xC002);
}

// A closure from no slot or from an unreadable one fails; links of unloaded parcels are passed.
TEST_F(Penalties, ClosureRefusesMissingSlots) {
    EXPECT_EQ(rte::RteCloseClassSuccessors(0xFF, 0), -1);
    EXPECT_EQ(rte::RteCloseClassSuccessors(411, 0), -1);
    auto& list = rte::RtePenaltyListOf(0);
    list[0] = {rte::kPenaltyFactorRoute, 0x0333, 0, 0x8000 | 10};
    const rte::RteCandidate origin = Origin(0);
    EXPECT_EQ(rte::RtePenalizePreviousRoute(1500, &origin), 0);
    EXPECT_EQ(Costs(slotA_, 0)[0], 10);
}

// ---- the penalty list of an earlier route ----

struct StreamLinkSpec {
    std::uint16_t parcel, link, length;
};

// A link stream section block: the 44-byte head with the section length, then one parcel group
// per run of equal parcel words.
std::vector<std::uint8_t> SectionBlock(std::uint32_t length, const std::vector<StreamLinkSpec>& links) {
    std::vector<std::uint8_t> b(44, 0);
    auto put = [&](std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(40, static_cast<std::uint16_t>(length));
    put(42, static_cast<std::uint16_t>(length >> 16));
    std::uint16_t groups = 0;
    std::size_t countAt = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i == 0 || links[i].parcel != links[i - 1].parcel) {
            ++groups;
            b.resize(b.size() + 4);
            put(b.size() - 4, links[i].parcel);
            countAt = b.size() - 2;
            put(countAt, 0);
        }
        put(countAt, static_cast<std::uint16_t>(b[countAt] + 1));
        b.resize(b.size() + 4);
        put(b.size() - 4, links[i].link);
        // The stream holds length codes; the table's lengths are their values.
        const std::uint16_t w = links[i].length;
        put(b.size() - 2, static_cast<std::uint16_t>((w & 0xC000) | rte::RteCostCode(w & 0x3FFF)));
    }
    put(36, groups);
    return b;
}

struct PenaltyRoute {
    std::vector<rte::RteRouteLinkEntry> entries;
    std::vector<std::uint8_t> block;
    rte::RtePenaltyRoute View(std::uint16_t first, std::uint16_t end) const {
        rte::RtePenaltyRoute r;
        r.emptyMark = 0;
        r.entries = entries.data();
        r.entryCount = entries.size();
        r.firstEntry = first;
        r.endEntry = end;
        r.sectionBlock = block.data();
        r.sectionBlockSize = block.size();
        return r;
    }
};

std::vector<rte::RtePenaltyEntry> Listed(const rte::RtePenaltyList& l) {
    std::vector<rte::RtePenaltyEntry> out;
    for (const auto& e : l) {
        if (e.factor == 0xFFFF && e.parcel == 0xFFFF && e.link == 0xFFFF && e.length == 0xFFFF) break;
        out.push_back(e);
    }
    return out;
}


// The shares of the earlier route's section give the stretch limit, row by row of the rule.
TEST(PenaltyList, LimitFromTheShares) {
    struct Case {
        const char* name;
        std::uint32_t d;
        std::vector<StreamLinkSpec> links;
        std::uint16_t limit;
    };
    std::vector<StreamLinkSpec> longPlain(25, {0x0101, 1, 16000});
    for (int i = 0; i < 7; ++i) longPlain.push_back({0x0101, 0x4000 | 2, 14286});
    const Case cases[] = {
        {"no length", 0, {{0x0101, 1, 1000}}, 0},
        {"no classed link", 90000, {{0x0101, 1, 9000}, {0x0101, 2, 9000}}, 240},
        {"classed from the start", 9000, {{0x0101, 0x8000 | 1, 9000}, {0x0101, 2, 500}}, 17},
        {"classed from the start, short", 2400, {{0x0101, 0x8000 | 1, 2400}}, 0},
        {"long plain start", 10000, {{0x0101, 1, 9000}, {0x0101, 0x4000 | 2, 1000}}, 24},
        {"small classed share", 10000, {{0x0101, 1, 1000}, {0x0101, 0x4000 | 2, 500}, {0x0101, 3, 8500}}, 26},
        {"very long plain start", 600000, longPlain, 1066},
        {"otherwise", 10000, {{0x0101, 1, 3000}, {0x0101, 0x8000 | 2, 5000}, {0x0101, 3, 2000}}, 13},
        {"at most 1,500", 600000, {{0x0101, 1, 1000}}, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenaltyRoute route{{{0xFFFF, 0, 0, 0}}, SectionBlock(c.d, c.links)};
        rte::RteCandidate cand{};
        rte::RtePenaltyList list;
        EXPECT_EQ(rte::RteBuildPenaltyList(route.View(0, 0), &cand, list, 0), c.limit);
    }
}

// No route in the slot: 0, the list left as it was.
TEST(PenaltyList, EmptySlotLeavesTheList) {
    rte::RtePenaltyList list;
    list[0] = {1, 2, 3, 4};
    rte::RtePenaltyRoute empty;
    rte::RteCandidate cand{};
    EXPECT_EQ(rte::RteBuildPenaltyList(empty, &cand, list, 0), 0);
    EXPECT_EQ(list[0], (rte::RtePenaltyEntry{1, 2, 3, 4}));
}

// Six links of 1,000 without classes: B = d / 6 = 1,000 is passed within the first link (the
// start's 200 plus 1,000), so the window is links 11..15; a middle-level entry of the route
// link string standing for links 13 and 14 is listed beside each of them. With a section length
// whose sixth is never reached, nothing is listed.
TEST(PenaltyList, WindowAndEntries) {
    const std::vector<StreamLinkSpec> links = {{0x0101, 10, 1000}, {0x0101, 11, 1000}, {0x0101, 12, 1000},
                                               {0x0101, 13, 1000}, {0x0101, 14, 0x4000 | 1000}, {0x0101, 15, 1000}};
    PenaltyRoute route{{{0x0101, 10, 1000, 0}, {0x0101, 11, 1000, 0}, {0x0101, 12, 1000, 0}, {0x4020, 3, 2000, 0},
                        {0x0101, 15, 1000, 0}, {0xFFFF, 0, 0, 0}},
                       SectionBlock(6000, links)};
    rte::RteCandidate cand{};
    cand.upperDistance = 200;
    rte::RtePenaltyList list;
    EXPECT_EQ(rte::RteBuildPenaltyList(route.View(0, 0), &cand, list, 0), 16);
    const rte::RtePenaltyEntry mid{0xC002, 0x4020, 3, 2000};
    EXPECT_EQ(Listed(list), (std::vector<rte::RtePenaltyEntry>{{0xC002, 0x0101, 11, 1000},
                                                               {0xC002, 0x0101, 12, 1000},
                                                               {0xC002, 0x0101, 13, 1000}, mid,
                                                               {0xC002, 0x0101, 14, 1000}, mid,
                                                               {0xC002, 0x0101, 15, 1000}}));

    route.block = SectionBlock(60000, links);
    EXPECT_EQ(rte::RteBuildPenaltyList(route.View(0, 0), &cand, list, 0), 160);
    EXPECT_TRUE(Listed(list).empty());
}

// The near-start pairs: the middle-level links whose level-2 expansion holds a link of the
// earlier route follow that link in the list (a backward record standing for link number - 1);
// without the upper-parcel table the expansion cannot be had and the list stays as it was.
class PenaltyNearStart : public ::testing::Test {
protected:
    void Open(bool upperTable) {
        datakit::RouteDataSet set;
        set.form = datakit::RouteDataForm::Directory;
        set.emptyVolumeList = true;
        if (upperTable)
            set.blocks.push_back({datakit::routeFullKind(0x3010), datakit::blockCacheKey(0x3010, 0),
                                  datakit::buildUpperParcelTable({{0x45805E80, 0x0001, 0x20}})});
        datakit::ExpansionBlock x;
        x.kind = 0x2110;
        x.parcel = 0x20;
        x.records = {{0, {}, {{0x0101, {{11, 0x8000 | 500}}}}}, {0, {}, {{0x0101, {{11, 0x4000 | 600}}}}}};
        x.links = {{0, false}, {1, true}};
        set.blocks.push_back({datakit::routeFullKind(0x2110), datakit::blockCacheKey(0x2110, 0x20),
                              datakit::buildExpansionBlock(x)});
        dir_ = std::make_unique<routefix::TempDir>();
        datakit::writeRouteDataSet(set, dir_->path());
        rte::RteOpenDataSet(dir_->path().c_str(), 0);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        if (upperTable) {
            ASSERT_EQ(rte::RteMeshLoadKind(0x3010, nullptr), 0);
        }
    }
    void TearDown() override {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    std::unique_ptr<routefix::TempDir> dir_;
};

TEST_F(PenaltyNearStart, PairsFollowTheirLinks) {
    const std::vector<StreamLinkSpec> links = {{0x0101, 10, 1000}, {0x0101, 11, 1000}, {0x0101, 12, 1000},
                                               {0x0101, 13, 1000}};
    PenaltyRoute route{{{0x0101, 10, 1000, 0}, {0x0101, 11, 1000, 0}, {0x0101, 12, 1000, 0}, {0x0101, 13, 1000, 0},
                        {0xFFFF, 0, 0, 0}},
                       SectionBlock(6000, links)};
    rte::RteCandidate cand{};
    cand.mesh = 0x45805E80;
    cand.upperDistance = 200;
    Open(true);
    rte::RtePenaltyList list;
    EXPECT_EQ(rte::RteBuildPenaltyList(route.View(0, 4), &cand, list, 0), 16);
    EXPECT_EQ(Listed(list), (std::vector<rte::RtePenaltyEntry>{{0xC002, 0x0101, 11, 1000},
                                                               {0xFFFF, 0x4020, 0, 0x8000 | 500},
                                                               {0xC002, 0x0101, 12, 1000},
                                                               {0xFFFF, 0x4020, 1, 0x4000 | 600},
                                                               {0xC002, 0x0101, 13, 1000}}));
    // The expansion block was let go again.
    EXPECT_NE(rte::RteMeshIsLoaded(0x2110, 0x20), 0);

    TearDown();
    Open(false);
    list[0] = {1, 2, 3, 4};
    EXPECT_EQ(rte::RteBuildPenaltyList(route.View(0, 4), &cand, list, 0), 0);
    EXPECT_EQ(list[0], (rte::RtePenaltyEntry{1, 2, 3, 4}));
}

TEST(PenaltyRules, BothKnown) {
    EXPECT_EQ(rte::RteBothKnown(1, 2), 2);
    EXPECT_EQ(rte::RteBothKnown(0xFFFF, 2), 0);
    EXPECT_EQ(rte::RteBothKnown(1, 0xFFFF), 0);
}

}  // namespace
