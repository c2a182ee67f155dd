// Tolls per toll body on the synthetic grid with toll gates: fares worked out by hand from the
// data set's fare rule (gate a to gate b: 100 + 50 x |a - b|, times the body's percentage 100,
// 80, 120, 165, 275, truncated; bodies 5 and 6 without data), gate and line names cut to 12
// bytes, special charges, and damaged or missing toll-body data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_synth.h"
#include "platform/text.h"
#include "store/block_cache.h"
#include "toll/toll_calc.h"

namespace {

using routefix::TempDir;

std::vector<std::string> g_log;
void Record(const std::string& text) { g_log.push_back(text); }

std::string Field(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }

class TollCalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = meshesX_;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        spec.tolls = true;
        graph_ = datakit::makeGridGraph(spec);
        // Toll bodies are volumes beside the map volumes.
        data_ = datakit::buildSyntheticRouteData(graph_, datakit::RouteDataForm::Volumes);
        // The highway crossings H0 .. from the west: the highway's nodes by x.
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const datakit::Road& road = graph_.roads[r];
            if (!road.highway) continue;
            const bool east = graph_.nodes[road.from].x < graph_.nodes[road.to].x;
            eastward_.push_back({r, east});
        }
        std::sort(eastward_.begin(), eastward_.end(), [&](const auto& a, const auto& b) {
            return graph_.nodes[From(a)].x < graph_.nodes[From(b)].x;
        });
        for (const auto& g : graph_.tollGates) gateX_.push_back(graph_.nodes[g.node].x);
        g_log.clear();
        rte::RteTollSetLog(Record);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& t : g_log) std::printf("log: %s\n", plat::Cp932ToUtf8(t).value_or("?").c_str());
        rte::RteTollSetLog(nullptr);
        rte::RteCloseDataSet();
    }
    std::uint32_t From(const datakit::DirectedRoad& d) const {
        return d.forward ? graph_.roads[d.road].from : graph_.roads[d.road].to;
    }
    std::uint32_t To(const datakit::DirectedRoad& d) const {
        return d.forward ? graph_.roads[d.road].to : graph_.roads[d.road].from;
    }
    void Open() {
        datakit::writeSyntheticRouteData(data_, dir_.path());
        rte::RteOpenDataSet(dir_.path().c_str(), data_.set.routeDataNo);
    }
    rte::RteTollLink LinkOf(const datakit::DirectedRoad& d, std::uint16_t level, std::uint16_t section = 0) const {
        const datakit::LinkId id = data_.link(d);
        const auto& a = graph_.nodes[From(d)];
        const auto& b = graph_.nodes[To(d)];
        const double units = std::abs(a.x - b.x) + std::abs(a.y - b.y);
        return {id.parcel, id.link, level, section, static_cast<std::uint32_t>(units * 2260 / 512), true};
    }
    // An ordinary road that ends (or starts) at a node: a vertical road there.
    rte::RteTollLink OrdinaryAt(std::uint32_t node, bool arriving, std::uint16_t section = 0) const {
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const datakit::Road& road = graph_.roads[r];
            if (road.highway || road.local || (road.from != node && road.to != node)) continue;
            const bool forward = arriving ? road.to == node : road.from == node;
            if (!forward && road.oneWay) continue;
            return LinkOf({r, forward}, 0, section);
        }
        ADD_FAILURE() << "no ordinary road at node " << node;
        return {};
    }
    int GateIndexAt(std::uint32_t node) const {
        for (std::size_t i = 0; i < graph_.tollGates.size(); ++i)
            if (graph_.tollGates[i].node == node) return static_cast<int>(i);
        return -1;
    }
    // The highway from crossing a to crossing b eastwards, between two ordinary links.
    void AppendTrip(int a, int b, std::vector<rte::RteTollLink>* route, std::uint16_t section = 0) const {
        const std::uint32_t start = graph_.tollGates[static_cast<std::size_t>(a)].node;
        const std::uint32_t end = graph_.tollGates[static_cast<std::size_t>(b)].node;
        route->push_back(OrdinaryAt(start, true, section));
        bool on = false;
        for (const auto& d : eastward_) {
            if (From(d) == start) on = true;
            if (on) route->push_back(LinkOf(d, 2, section));
            if (on && To(d) == end) break;
        }
        route->push_back(OrdinaryAt(end, false, section));
    }
    static std::uint32_t Fare(int a, int b, unsigned percent) {
        return static_cast<std::uint32_t>((100u + 50u * static_cast<unsigned>(std::abs(a - b))) * percent / 100);
    }
    datakit::RouteBlock* Block(int body, std::uint32_t kind, std::uint32_t key) {
        const auto it = data_.set.tollBodies.find(body);
        if (it == data_.set.tollBodies.end()) return nullptr;  // a body without data
        for (auto& b : it->second)
            if (b.kind == kind && b.key == key) return &b;
        return nullptr;
    }
    // Leaves every block of a kind out of a toll body.
    void Drop(int body, std::uint16_t kind) {
        auto& blocks = data_.set.tollBodies.at(body);
        std::erase_if(blocks, [&](const datakit::RouteBlock& b) { return b.kind == (0x50000u | kind); });
    }
    // Takes the gate entries of a route link with any of `flags` out of its gate-to-link table
    // in body `body`.
    void Ungate(int body, const rte::RteTollLink& link, std::uint16_t flags) {
        datakit::RouteBlock* b = Block(body, 0x50000u | rte::kTollKindGateLinks, std::uint32_t{link.mesh} << 16);
        ASSERT_NE(b, nullptr);
        const auto word = [&](std::size_t w) { return static_cast<std::uint16_t>(b->data[2 * w] | b->data[2 * w + 1] << 8); };
        std::vector<datakit::TollGateLink> kept;
        for (std::size_t i = 0; i < word(12); ++i) {
            const datakit::TollGateLink e{word(14 + 4 * i), word(15 + 4 * i), word(16 + 4 * i), word(17 + 4 * i)};
            if (e.key != link.link || (e.flags & flags) == 0) kept.push_back(e);
        }
        ASSERT_LT(kept.size(), word(12));
        b->data = datakit::buildTollGateLinks(b->key, kept);
    }
    // Whether the gate-to-link table of body `body` has an entry of the link with any of `flags`.
    bool Gated(int body, const rte::RteTollLink& link, std::uint16_t flags) {
        datakit::RouteBlock* b = Block(body, 0x50000u | rte::kTollKindGateLinks, std::uint32_t{link.mesh} << 16);
        if (!b) return false;
        const auto word = [&](std::size_t w) { return static_cast<std::uint16_t>(b->data[2 * w] | b->data[2 * w + 1] << 8); };
        for (std::size_t i = 0; i < word(12); ++i)
            if (word(14 + 4 * i) == link.link && (word(17 + 4 * i) & flags) != 0) return true;
        return false;
    }
    void WriteSpecial(int body, const datakit::Bytes& bytes) {
        const std::string path = dir_.path() + "/" + datakit::specialChargesFile(body);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<rte::TollRecord> Price(const std::vector<rte::RteTollLink>& route, int* priced = nullptr) {
        rte::RteTollBodyResults results;
        const int n = rte::RteCalcTollBodies(route, &results);
        if (priced) *priced = n;
        EXPECT_EQ(rte::RteDataSetState().selectedBody, -1);
        return rte::RteMergeTollRecords(results);
    }

    // Replaces the fare block of crossing Ha's gate (id a + 1) in every body with data: the
    // gates of `crossings` as its gate list, one group (the gates of `crossings` when Ha is one of
    // them, else Ha alone) listing every eastward highway link with the value `boundary`, and the
    // fare from crossing e to crossing x fare(e, x) x the body's percentage / 100.
    template <typename Fare>
    void WriteFares(int a, const std::vector<int>& crossings, std::uint16_t boundary, Fare fare) {
        std::vector<std::uint16_t> ids;
        for (int c : crossings) ids.push_back(static_cast<std::uint16_t>(c + 1));
        const auto at = std::find(crossings.begin(), crossings.end(), a);
        const std::vector<int> members = at != crossings.end() ? crossings : std::vector<int>{a};
        datakit::TollFareGroup group;
        group.gates = static_cast<std::uint16_t>(members.size());
        group.entrance = static_cast<std::uint16_t>(at != crossings.end() ? at - crossings.begin() + 1 : 1);
        for (const auto& d : eastward_) {
            const datakit::LinkId id = data_.link(d);
            group.entries.push_back({boundary, id.parcel, id.link, id.parcel, id.link});
        }
        for (int body = 0; body < 7; ++body) {
            datakit::RouteBlock* b = Block(body, 0x50000u | rte::kTollKindFares, 0x6000u << 16 | (a + 1));
            if (!b) continue;
            datakit::TollFareGroup g = group;
            for (int x : crossings)
                for (int e : members)
                    g.fares.push_back(static_cast<std::uint16_t>(fare(e, x) * kPercent[body] / 100));
            b->data = datakit::buildTollFares(b->key, ids, {g});
        }
    }
    std::string GateName(int i) const {
        const std::string& full = graph_.tollGates[static_cast<std::size_t>(i)].name;
        return full.substr(0, plat::Cp932CutLength(full, 12));
    }

    int meshesX_ = 3;
    TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
    std::vector<datakit::DirectedRoad> eastward_;
    std::vector<std::int32_t> gateX_;
    static constexpr unsigned kPercent[7] = {100, 80, 120, 165, 275, 0, 0};
};

TEST_F(TollCalcTest, OneSectionIsPricedPerBodyWithItsGateAndLineNames) {
    Open();
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{2, 7}, {0, 1}, {1, 11}, {4, 5}}) {
        SCOPED_TRACE(std::to_string(a) + " -> " + std::to_string(b));
        std::vector<rte::RteTollLink> route;
        AppendTrip(a, b, &route);
        int priced = 0;
        const std::vector<rte::TollRecord> records = Price(route, &priced);
        EXPECT_EQ(priced, 5);
        ASSERT_EQ(records.size(), 1u);
        const rte::TollRecord& r = records[0];
        for (int k = 0; k < 7; ++k) EXPECT_EQ(r.charge[k], Fare(a, b, kPercent[k]) * 10) << "body " << k;
        const auto gateName = [&](int i) {
            const std::string full = graph_.tollGates[static_cast<std::size_t>(i)].name;
            return full.substr(0, plat::Cp932CutLength(full, 12));
        };
        EXPECT_EQ(Field(r.entranceGate, 14), gateName(a));
        EXPECT_EQ(Field(r.exitGate, 14), gateName(b));
        EXPECT_EQ(Field(r.entranceLine, 14), plat::Sjis("湾岸高速道路"));
        EXPECT_EQ(Field(r.exitLine, 14), plat::Sjis("湾岸高速道路"));
    }
    // The names that do not fit: 22 bytes cut at 12, and 15 bytes whose byte 12 ends a
    // character cut before it.
    std::vector<rte::RteTollLink> route;
    AppendTrip(0, 1, &route);
    const auto records = Price(route);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Field(records[0].entranceGate, 14), plat::Sjis("東京中央ジャ"));
    EXPECT_EQ(Field(records[0].exitGate, 14), plat::Sjis("1号東京中央"));
    EXPECT_EQ(records[0].charge[0], 1500u);
    EXPECT_EQ(records[0].charge[4], 4120u);  // 150 x 275 / 100 = 412
}

TEST_F(TollCalcTest, SeveralSectionsInRouteOrderAndRoutesWithoutTolls) {
    Open();
    std::vector<rte::RteTollLink> route;
    AppendTrip(1, 3, &route, 0);
    AppendTrip(5, 9, &route, 1);
    AppendTrip(6, 8, &route, 2);  // a later section of the route may run anywhere
    const auto records = Price(route);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].charge[0], 2000u);
    EXPECT_EQ(records[1].charge[0], 3000u);
    EXPECT_EQ(records[2].charge[1], 1600u);  // 200 x 80 / 100
    EXPECT_EQ(records[1].charge[3], 4950u);  // 300 x 165 / 100
    // The same route twice in a row gives the same records.
    const auto again = Price(route);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(std::memcmp(again.data(), records.data(), sizeof(rte::TollRecord) * 3), 0);

    // Without toll links: no result and no record, every run a success.
    std::vector<rte::RteTollLink> plain = {OrdinaryAt(graph_.tollGates[3].node, true),
                                           OrdinaryAt(graph_.tollGates[3].node, false)};
    int priced = -1;
    EXPECT_TRUE(Price(plain, &priced).empty());
    EXPECT_EQ(priced, 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), plat::Sjis("有料道路区間なし")), g_log.end());
    std::string body;
    ASSERT_EQ(rte::RteSelectBody(0, &body), 0);
    std::unique_ptr<rte::RteTollBodyResult> result = std::make_unique<rte::RteTollBodyResult>();
    EXPECT_EQ(rte::RteCalcToll(body, plain, &result), 0);
    EXPECT_EQ(result, nullptr);
}

TEST_F(TollCalcTest, ThirteenSectionsFailEveryBody) {
    Open();
    std::vector<rte::RteTollLink> route;
    for (int i = 0; i < 12; ++i) AppendTrip(1, 2, &route);
    EXPECT_EQ(Price(route).size(), 12u);
    AppendTrip(3, 4, &route);
    int priced = -1;
    EXPECT_TRUE(Price(route, &priced).empty());
    EXPECT_EQ(priced, 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), plat::Sjis("有料道路区間上限値超過[13]")), g_log.end());
}

TEST_F(TollCalcTest, SpecialChargesAddToTheirBodyOnly) {
    std::vector<rte::RteTollLink> route;
    AppendTrip(2, 6, &route);
    const rte::RteTollLink& first = route[1];
    const rte::RteTollLink& last = route[route.size() - 2];
    WriteSpecial(0, datakit::buildSpecialCharges({{first.mesh, first.link, last.mesh, last.link, 30, 0},
                                                  {last.mesh, last.link, first.mesh, first.link, 1000, 0}}));
    WriteSpecial(2, datakit::buildSpecialCharges({}));  // 8 bytes, no record
    Open();
    const auto records = Price(route);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].charge[0], (300u + 30u) * 10);
    EXPECT_EQ(records[0].charge[1], 240u * 10);
    EXPECT_EQ(records[0].charge[2], 360u * 10);
}

TEST_F(TollCalcTest, DamagedSpecialChargeFilesFailTheirBodyOnly) {
    struct Case {
        const char* what;
        datakit::Bytes bytes;
    };
    datakit::Bytes one = datakit::buildSpecialCharges({{1, 2, 3, 4, 5, 0}});
    datakit::Bytes longer = one;
    longer.push_back(0);
    datakit::Bytes wrongCount = one;
    wrongCount[0] = 2;
    datakit::Bytes huge = one;
    huge[3] = 0x7F;
    const std::vector<Case> cases = {{"33 bytes", longer}, {"count 2 in 32 bytes", wrongCount},
                                     {"count beyond the file", huge}, {"4 bytes", datakit::Bytes(4, 0)}};
    std::vector<rte::RteTollLink> route;
    AppendTrip(3, 5, &route);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<rte::RteSpecialToll> table;
        EXPECT_EQ(rte::RteParseSpecialTolls(c.bytes.data(), c.bytes.size(), &table), -1);
        EXPECT_TRUE(table.empty());
        WriteSpecial(1, c.bytes);
        Open();
        int priced = 0;
        const auto records = Price(route, &priced);
        EXPECT_EQ(priced, 4);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].charge[0], 2000u);
        EXPECT_EQ(records[0].charge[1], 0u);
        EXPECT_EQ(records[0].charge[2], 2400u);
        rte::RteCloseDataSet();
    }
    std::vector<rte::RteSpecialToll> table;
    ASSERT_EQ(rte::RteParseSpecialTolls(one.data(), one.size(), &table), 0);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].exitLink, 4);
    EXPECT_EQ(table[0].charge, 5);
}

TEST_F(TollCalcTest, DamagedOrMissingBlocksLeaveTheirBodyWithoutTolls) {
    std::vector<rte::RteTollLink> route;
    AppendTrip(2, 5, &route);
    const std::uint32_t fareKind = 0x50000u | rte::kTollKindFares;
    const std::uint32_t fareKey = 0x6000u << 16 | 3;  // gate 3 is crossing H2
    // Body 0: its fare block cut in half (its gate list lies past the end). Body 1: a fare group whose entrance lies outside the
    // group (n = 1): the index is refused. Body 2: the fare block carries another kind. Body 3:
    // its gate-to-link tables are gone. Body 4: a fare table value of 0xFFFF.
    datakit::RouteBlock* cut = Block(0, fareKind, fareKey);
    ASSERT_NE(cut, nullptr);
    cut->data.resize(cut->data.size() / 2);
    datakit::RouteBlock* narrow = Block(1, fareKind, fareKey);
    ASSERT_NE(narrow, nullptr);
    const std::size_t groups = 2u * (narrow->data[16] | narrow->data[17] << 8);
    narrow->data[groups + 2] = 1, narrow->data[groups + 3] = 0;  // n = 1, the entrance stays 3
    datakit::RouteBlock* other = Block(2, fareKind, fareKey);
    ASSERT_NE(other, nullptr);
    other->data[2] = 0x91;  // 0x1291, the gate names' kind
    Drop(3, rte::kTollKindGateLinks);
    datakit::RouteBlock* none = Block(4, fareKind, fareKey);
    ASSERT_NE(none, nullptr);
    {
        // The fare from gate position 3 to exit position 6 lies at (6 - 1) x n + (3 - 1).
        const std::size_t g = 2u * (none->data[16] | none->data[17] << 8);
        const std::size_t n = none->data[g + 2] | none->data[g + 3] << 8;
        const std::size_t entries = none->data[g + 6] | none->data[g + 7] << 8;
        const std::size_t at = g + 8 + 10 * entries + 2 * (5 * n + 2);
        none->data[at] = 0xFF, none->data[at + 1] = 0xFF;
    }
    Open();
    int priced = -1;
    const auto records = Price(route, &priced);
    EXPECT_EQ(priced, 0);
    EXPECT_TRUE(records.empty());
    for (int body = 0; body < 7; ++body) {
        std::string directory;
        if (rte::RteSelectBody(body, &directory) != 0) continue;
        rte::RteCacheReset();
        std::unique_ptr<rte::RteTollBodyResult> result;
        EXPECT_EQ(rte::RteCalcToll(directory, route, &result), -1) << "body " << body;
        EXPECT_EQ(result, nullptr);
    }
    rte::RteSelectBody(-1, nullptr);
}

TEST_F(TollCalcTest, ABodyWithoutItsFareBlockKeepsItsColumnZero) {
    std::vector<rte::RteTollLink> route;
    AppendTrip(2, 5, &route);
    Drop(2, rte::kTollKindFares);
    Open();
    int priced = 0;
    const auto records = Price(route, &priced);
    EXPECT_EQ(priced, 4);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].charge[0], 2500u);
    EXPECT_EQ(records[0].charge[2], 0u);
    EXPECT_EQ(records[0].charge[3], 4120u);  // 250 x 165 / 100 = 412
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), plat::Sjis("料金情報ファイル読込失敗")), g_log.end());
}

// A section's gates come from its candidates in order: the toll links within the first 5,000 m
// for the entrance, the last toll links back to 5,000 m for the exit.
TEST_F(TollCalcTest, GatesComeFromTheCandidatesWithinFiveKilometres) {
    std::vector<rte::RteTollLink> route;
    AppendTrip(2, 7, &route);
    // Links: H2-H3 2,825 m, H3 to the mesh edge 1,412 m, on to H4 1,412 m, H4-H5, H5-H6, H6-H7.
    ASSERT_EQ(route.size(), 8u);
    // Body 0: the first link names no entrance; the second (from H3) does.
    Ungate(0, route[1], datakit::kGateEntrance);
    // Body 1: the last link names no exit; the one before (to H6) does.
    Ungate(1, route[6], datakit::kGateExit);
    // Body 2: neither of the two first links names an entrance, and the link from H4 lies past
    // 5,000 m (after 5,649 m): no entrance gate, no tolls for the body.
    Ungate(2, route[1], datakit::kGateEntrance);
    Ungate(2, route[2], datakit::kGateEntrance);
    Open();
    const auto records = Price(route);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].charge[0], 3000u);       // H3 to H7: 300
    EXPECT_EQ(records[0].charge[1], 240u * 10);   // H2 to H6: 300 x 80 / 100
    EXPECT_EQ(records[0].charge[2], 0u);
    EXPECT_EQ(records[0].charge[3], 577u * 10);   // H2 to H7: 350 x 165 / 100
    EXPECT_EQ(records[0].charge[4], 962u * 10);   // 350 x 275 / 100
}

// A fare boundary at crossing H3: the gates west of it price only to H0 .. H3 and their links
// lead to the boundary H3 (value 4, its place in their gate list); from H3 on the gates of the
// east price. A section from H1 to H6 is priced in two passes, as two fare segments of one
// section: H1 to H3 from the west's table, H3 to H6 from the east's.
TEST_F(TollCalcTest, AFareBoundaryInsideASectionIsPricedInTwoSegments) {
    const std::vector<int> west = {0, 1, 2, 3};
    std::vector<int> east;
    for (int i = 3; i < static_cast<int>(graph_.tollGates.size()); ++i) east.push_back(i);
    const auto westFare = [](int e, int x) { return e == x ? 0xFFFFu : 200u + 30u * static_cast<unsigned>(std::abs(e - x)); };
    const auto eastFare = [](int e, int x) { return e == x ? 0xFFFFu : 400u + 60u * static_cast<unsigned>(std::abs(e - x)); };
    for (int a : {0, 1, 2}) WriteFares(a, west, 4, westFare);
    for (int a : east) WriteFares(a, east, 0, eastFare);
    Open();

    std::vector<rte::RteTollLink> route;
    AppendTrip(1, 6, &route);
    int priced = 0;
    const auto records = Price(route, &priced);
    EXPECT_EQ(priced, 5);
    ASSERT_EQ(records.size(), 2u);
    // H1 to H3: 200 + 2 x 30 = 260; H3 to H6: 400 + 3 x 60 = 580; per body x its percentage.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(records[0].charge[k], 260u * kPercent[k] / 100 * 10) << "body " << k;
        EXPECT_EQ(records[1].charge[k], 580u * kPercent[k] / 100 * 10) << "body " << k;
    }
    EXPECT_EQ(Field(records[0].entranceGate, 14), GateName(1));
    EXPECT_EQ(Field(records[0].exitGate, 14), GateName(3));
    EXPECT_EQ(Field(records[1].entranceGate, 14), GateName(3));
    EXPECT_EQ(Field(records[1].exitGate, 14), GateName(6));
    EXPECT_EQ(Field(records[1].exitLine, 14), plat::Sjis("湾岸高速道路"));

    // Then, in a row: sections inside one fare area, and one that ends at the boundary, are one
    // segment each; a second section of the route crossing the boundary again.
    route.clear();
    AppendTrip(0, 2, &route, 0);
    AppendTrip(1, 3, &route, 1);
    AppendTrip(4, 7, &route, 2);
    AppendTrip(2, 5, &route, 3);
    const auto next = Price(route);
    ASSERT_EQ(next.size(), 5u);
    EXPECT_EQ(next[0].charge[0], 2600u);  // 200 + 2 x 30
    EXPECT_EQ(next[1].charge[0], 2600u);
    EXPECT_EQ(next[2].charge[0], 5800u);  // 400 + 3 x 60
    EXPECT_EQ(next[3].charge[0], 2300u);  // H2 to H3: 200 + 30
    EXPECT_EQ(next[4].charge[0], 5200u);  // H3 to H5: 400 + 2 x 60
    EXPECT_EQ(Field(next[3].exitGate, 14), GateName(3));
    EXPECT_EQ(Field(next[4].entranceGate, 14), GateName(3));
}

// The boundary's gate must be found again among the toll links after it; in a body where the
// link that leaves H3 names no entrance, the section cannot go on (the next link's gate H4 would
// leave H3 to H4 unpaid) and that body prices nothing, while the others with data price both
// segments; the bodies without data (5 and 6) price nothing either.
TEST_F(TollCalcTest, ASectionThatCannotGoOnPastItsBoundaryLeavesItsBodyUnpriced) {
    const std::vector<int> west = {0, 1, 2, 3};
    std::vector<int> east;
    for (int i = 3; i < static_cast<int>(graph_.tollGates.size()); ++i) east.push_back(i);
    const auto fare = [](int e, int x) { return e == x ? 0xFFFFu : 100u * static_cast<unsigned>(std::abs(e - x)); };
    for (int a : {0, 1, 2}) WriteFares(a, west, 4, fare);
    for (int a : east) WriteFares(a, east, 0, fare);
    std::vector<rte::RteTollLink> route;
    AppendTrip(2, 5, &route);
    // The highway link that leaves H3 eastwards.
    const auto leaving = std::find_if(eastward_.begin(), eastward_.end(),
                                      [&](const auto& d) { return From(d) == graph_.tollGates[3].node; });
    ASSERT_NE(leaving, eastward_.end());
    Ungate(2, LinkOf(*leaving, 2), datakit::kGateEntrance);
    Open();
    rte::RteTollBodyResults results;
    EXPECT_EQ(rte::RteCalcTollBodies(route, &results), 4);
    EXPECT_TRUE(results.failed[2]);
    EXPECT_FALSE(results.failed[0]);
    EXPECT_TRUE(results.failed[5]) << "a body without data cannot price the toll road";
    const auto records = rte::RteMergeTollRecords(results);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].charge[0], 1000u);  // H2 to H3
    EXPECT_EQ(records[1].charge[0], 2000u);  // H3 to H5
    EXPECT_EQ(records[1].charge[2], 0u);
    const auto unpriced = rte::RteTollUnpriced(results, records.size());
    EXPECT_EQ(unpriced, (std::array<bool, 7>{false, false, true, false, false, true, true}));
}

// A route that ends on the toll road, where no link near its end names an exit: no section has
// both gates, every body with data fails, as does every body without (5 and 6), and the result
// says so per body instead of reading as a route without tolls. A route without toll links in a
// row after it is "no toll" for every body.
TEST_F(TollCalcTest, ARouteEndingOnTheTollRoadIsReportedUnpriced) {
    std::vector<rte::RteTollLink> route;
    AppendTrip(2, 5, &route);
    route.pop_back();  // the route ends on the toll road
    // No toll link of the route names an exit in any body.
    for (int body = 0; body < 7; ++body)
        for (std::size_t i = 1; i < route.size(); ++i)
            if (Gated(body, route[i], datakit::kGateExit)) Ungate(body, route[i], datakit::kGateExit);
    Open();
    rte::RteTollBodyResults results;
    EXPECT_EQ(rte::RteCalcTollBodies(route, &results), 0);
    const auto records = rte::RteMergeTollRecords(results);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(rte::RteTollUnpriced(results, records.size()),
              (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), plat::Sjis("有料道路の入口／出口節ＩＤサーチ失敗[-1]")), g_log.end());

    std::vector<rte::RteTollLink> plain = {OrdinaryAt(graph_.tollGates[3].node, true),
                                           OrdinaryAt(graph_.tollGates[3].node, false)};
    EXPECT_EQ(rte::RteCalcTollBodies(plain, &results), 0);
    EXPECT_EQ(rte::RteTollUnpriced(results, 0), (std::array<bool, 7>{}));
}

// Every gate prices only to the next crossing east, its links leading to that boundary: a
// section over n + 1 crossings takes n passes. Eleven passes are priced, one segment each; a
// section that needs a twelfth fails its body.
class TollPassesTest : public TollCalcTest {
protected:
    TollPassesTest() { meshesX_ = 4; }
};

TEST_F(TollPassesTest, ElevenPassesAreThePassesCap) {
    const int gates = static_cast<int>(graph_.tollGates.size());
    ASSERT_GE(gates, 13);
    for (int a = 0; a + 1 < gates; ++a)
        WriteFares(a, {a + 1}, 1, [a](int, int) { return 100u + static_cast<unsigned>(a); });
    Open();
    std::vector<rte::RteTollLink> route;
    AppendTrip(0, 11, &route);
    int priced = 0;
    const auto records = Price(route, &priced);
    EXPECT_EQ(priced, 5);
    ASSERT_EQ(records.size(), 11u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].charge[0], (100u + i) * 10) << i;
        EXPECT_EQ(Field(records[i].entranceGate, 14), GateName(static_cast<int>(i)));
        EXPECT_EQ(Field(records[i].exitGate, 14), GateName(static_cast<int>(i) + 1));
    }
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), plat::Sjis("リトライ数上限超過")), 0);

    route.clear();
    AppendTrip(0, 12, &route);
    EXPECT_TRUE(Price(route, &priced).empty());
    EXPECT_EQ(priced, 0);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), plat::Sjis("リトライ数上限超過")), 5);
    // A shorter route in a row is priced again.
    route.clear();
    AppendTrip(3, 5, &route);
    const auto again = Price(route);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].charge[0], 1040u);
}

TEST(TollMerge, BodiesThatSplitTheRouteDifferentlyGiveNoRecords) {
    const auto body = [](std::vector<std::vector<std::uint32_t>> charges) {
        auto r = std::make_unique<rte::RteTollBodyResult>();
        for (const auto& s : charges) {
            auto& section = r->sections.emplace_back();
            for (std::uint32_t c : s) section.push_back(rte::RteTollEntry{.charge = c});
        }
        return r;
    };
    rte::RteTollBodyResults bodies;
    EXPECT_TRUE(rte::RteMergeTollRecords(bodies).empty());
    bodies[1] = body({{10, 20}, {30}});
    bodies[4] = body({{11, 21}, {31}});
    auto merged = rte::RteMergeTollRecords(bodies);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[1].charge[1], 200u);
    EXPECT_EQ(merged[2].charge[4], 310u);
    EXPECT_EQ(merged[2].charge[0], 0u);
    // The largest charges of eleven passes are kept; a product beyond 32 bits stays at the top.
    bodies[4] = body({{65535u * 11, 0xFFFFFFFFu}, {1}});
    merged = rte::RteMergeTollRecords(bodies);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].charge[4], 65535u * 110);
    EXPECT_EQ(merged[1].charge[4], 0xFFFFFFFFu);
    // Other section counts, or the same sections with other entry counts: nothing at all.
    bodies[4] = body({{11, 21, 41}});
    EXPECT_TRUE(rte::RteMergeTollRecords(bodies).empty());
    bodies[4] = body({{11}, {31}});
    EXPECT_TRUE(rte::RteMergeTollRecords(bodies).empty());
    // The same sections and as many entries in all, split otherwise between the sections: the
    // charges would stand beside those of other fare segments, so nothing either.
    bodies[4] = body({{11}, {21, 31}});
    EXPECT_TRUE(rte::RteMergeTollRecords(bodies).empty());
}

}  // namespace
