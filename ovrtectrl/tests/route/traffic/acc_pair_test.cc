// Regulations between two links: the VICS links of the regulated route links come from the
// converter's tables (built from datakit's conversion blocks and route-to-VICS files); a turn
// from one VICS link onto another is forbidden while the regulation is in force, in the
// direction of the search, and a record whose links lie on one VICS link forbids nothing.
#include <gtest/gtest.h>

#include <ctime>

#include "../traffic_tables_fixture.h"
#include "convert/icnv_main.h"
#include "datakit/vics_converted.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "traffic/acc_check.h"

namespace {

using datakit::IcnvMesh;
using datakit::IcnvTable;
using datakit::IcnvVicsLink;
using datakit::RttgFile;
using datakit::RttgGroup;
using datakit::RttgLinkData;
using datakit::RttgTree;
using datakit::RttgVicsEntry;
using datakit::vicsLinkId;

constexpr std::uint16_t kRef = 0x2030;
constexpr std::uint16_t kRouteMesh = 12;

IcnvVicsLink Vics(std::uint16_t n, std::uint16_t len10m) {
    return IcnvVicsLink{n, len10m, {{0x0123, 7, len10m, 0, 0xFFFF}}, {{0x4003, 2, len10m, 0, 0xFFFF}}};
}

RttgGroup Group(std::vector<RttgVicsEntry> entries) { return RttgGroup{kRef, 0, 0, std::nullopt, std::move(entries)}; }

class PairRegulations : public trafficfix::TrafficTables {
protected:
    void SetUp() override {
        TrafficTables::SetUp();
        IcnvTable icnv;
        icnv.meshes = {IcnvMesh{kRef, {Vics(5, 30), Vics(6, 50), Vics(7, 40)}, 3, true}};
        WriteIcnv(icnv, datakit::RouteDataForm::Volumes);
        RttgFile f;
        f.routeMesh = kRouteMesh;
        f.layer = 3;
        f.folder = 0;
        // Route links 0 and 2 lie on VICS link 5, route link 1 on VICS link 6, route link 3 on 6
        // and then 7.
        f.record.links = {RttgLinkData{kRef, {Group({{5, 0, 0}})}}, RttgLinkData{kRef, {Group({{6, 0, 0}})}},
                          RttgLinkData{kRef, {Group({{5, 0, 0}})}},
                          RttgLinkData{kRef, {Group({{6, 0, 0}, {7, 0, 0}})}}};
        RttgTree tree;
        tree.files = {f};
        tree.folders = {};
        WriteRttg(tree);
        const char* const args[] = {"icnv_proc", "-i"};
        ASSERT_EQ(rte::icnv_main(2, args), 0);
        rte::RteMeshSlotsInit();
    }
    void TearDown() override {
        rte::RteMeshSlotsInit();
        rte::RteSearchConditions() = rte::RteSearchSettings{};
        TrafficTables::TearDown();
    }
    // A regulation record between route links of the route mesh, as the converter writes it.
    static datakit::Bytes Between(std::vector<std::uint16_t> links, bool timed = false) {
        datakit::ConvertedRegulation r;
        r.type = 2;
        for (std::uint16_t l : links) r.links.push_back({kRouteMesh, l, 100, 0});
        if (timed) {
            r.hasTime = true;
            r.time = {1, 1, 1, 7, 0, 12, 31, 9, 0};
        }
        return datakit::buildConvertedRegulation(r);
    }
};

TEST_F(PairRegulations, VicsLinksOfTheRecord) {
    std::uint32_t count = 0, id = 0;
    ASSERT_EQ(rte::acc_record_vics_count(Between({0, 1}).data(), &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(rte::acc_record_vics_count(Between({0, 2}).data(), &count), 0);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(rte::acc_record_vics_count(Between({0, 3}).data(), &count), 0);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(rte::last_vics_link(kRouteMesh, 3, &id), 0);
    EXPECT_EQ(id, vicsLinkId(kRef, 7));
    // A route mesh the tables do not know.
    EXPECT_EQ(rte::acc_record_vics_count(Between({0}).data(), &count), 0);
    datakit::ConvertedRegulation unknown;
    unknown.type = 2;
    unknown.links = {{99, 0, 0, 0}};
    EXPECT_EQ(rte::acc_record_vics_count(datakit::buildConvertedRegulation(unknown).data(), &count), -1);
    EXPECT_EQ(rte::last_vics_link(99, 0, &id), -1);
    // The VICS link of a start or end link: the first, or a preferred one that lies along it.
    EXPECT_EQ(rte::vics_link_of_route_link(kRouteMesh, 3, 1000 / 4), vicsLinkId(kRef, 6));
    rte::RteSearchConditions().vicsPreference[4] = vicsLinkId(kRef, 7);
    EXPECT_EQ(rte::vics_link_of_route_link(kRouteMesh, 3, 1000 / 4), vicsLinkId(kRef, 7));
    EXPECT_EQ(rte::vics_link_of_route_link(kRouteMesh, 0, 300 / 4), vicsLinkId(kRef, 5));
}

// The turn from route link 0 (VICS link 5) onto route link 1 (VICS link 6): forbidden going
// forwards from 0 to 1 and, in a backward search, when the search passes from 1 back to 0.
TEST_F(PairRegulations, TurnBetweenTwoVicsLinks) {
    const datakit::Bytes turn = Between({0, 1}), same = Between({0, 2});
    EXPECT_EQ(rte::acc_pair_check(0, 0, kRouteMesh, 1, kRouteMesh, turn.data()), -1);
    EXPECT_EQ(rte::acc_pair_check(0, 1, kRouteMesh, 0, kRouteMesh, turn.data()), 0);
    EXPECT_EQ(rte::acc_pair_check(1, 1, kRouteMesh, 0, kRouteMesh, turn.data()), -1);
    EXPECT_EQ(rte::acc_pair_check(1, 0, kRouteMesh, 1, kRouteMesh, turn.data()), 0);
    EXPECT_EQ(rte::acc_pair_check(0, 0, kRouteMesh, 2, kRouteMesh, same.data()), 0);
    EXPECT_EQ(rte::acc_pair_check(0, 0, kRouteMesh, 1, 13, turn.data()), 0);
}

// Through the check of the expansion step: a slot of the route mesh with the regulation attached;
// in force at the arrival time (08:00) the turn is refused, at 10:00 it is allowed.
TEST_F(PairRegulations, TurnForbiddenWhileInForce) {
    const datakit::Bytes turn = Between({0, 1}, true);
    rte::MeshSlot* s = rte::RteMeshSlotMutable(3);
    s->state = rte::kMeshLoaded;
    s->kind = rte::kKindBaseNetwork;
    s->key = kRouteMesh;
    s->regulationCount = 1;
    rte::RteSlotRegulationsMutable(3)[0] = turn.data();
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 6;
    tm.tm_mday = 15;
    tm.tm_hour = 8;
    tm.tm_isdst = -1;
    auto& c = rte::RteSearchConditions();
    c.trafficBits = 0x1;
    c.time = static_cast<std::uint32_t>(std::mktime(&tm));
    c.reverse = false;  // backwards from the arrival: the search passes from link 1 to link 0
    EXPECT_EQ(rte::acc_time_check(0, 3, 1, 3, 0), -1);
    EXPECT_EQ(rte::acc_time_check(0, 3, 0, 3, 1), 0);
    EXPECT_EQ(rte::acc_time_check(0, 3, 1, 3, 2), 0);
    tm.tm_hour = 10;
    c.time = static_cast<std::uint32_t>(std::mktime(&tm));
    EXPECT_EQ(rte::acc_time_check(0, 3, 1, 3, 0), 0);
    c.reverse = true;  // a departure at 08:00, forwards from link 0 to link 1
    tm.tm_hour = 8;
    c.time = static_cast<std::uint32_t>(std::mktime(&tm));
    EXPECT_EQ(rte::acc_time_check(0, 3, 0, 3, 1), -1);
    EXPECT_EQ(rte::acc_time_check(0, 3, 1, 3, 0), 0);
    s->regulationCount = 0;
    s->state = rte::kMeshFree;
}

}  // namespace

namespace {

// With the converter's tables a link costs the time of its VICS links (here without a time
// context: the default speed of each VICS link's road class, 60 km/h for VICS links 5 and 6 and
// 7) plus the turn cost, in place of its weighted time.
TEST_F(PairRegulations, LinkCostFromItsVicsLinks) {
    rte::MeshSlot* s = rte::RteMeshSlotMutable(3);
    s->state = rte::kMeshLoaded;
    s->kind = rte::kKindBaseNetwork;
    s->key = kRouteMesh;
    rte::RteSearchConditions().trafficBits = 0x4;
    // Link records: no predecessor, no adjacent block, attribute word of road kind 2, cost 100,
    // length word 250 (1,000 m).
    const std::uint8_t record[10] = {0xFF, 0xFF, 0, 0, 0x20, 0, 100, 0, 250, 0};
    struct Case {
        std::uint16_t link, turn;
        std::uint32_t expected;
    };
    // 300 m: 300 x 18 / 300 = 18 s; 500 m + 400 m: 30 s + 24 s.
    for (const Case& c : {Case{0, 0, 18}, Case{1, 1, 30 + 30}, Case{3, 2, 30 + 24 + 60}, Case{3, 3, 30 + 24 + 120}})
        EXPECT_EQ(rte::trv_link_cost(static_cast<std::uint16_t>(c.turn << 14 | 100), 0xFFFFFFFF, 3, c.link, record),
                  c.expected)
            << c.link;
    // A route mesh without VICS tables: the weighted time.
    s->key = 13;
    EXPECT_EQ(rte::trv_link_cost(100, 0xFFFFFFFF, 3, 0, record), rte::link_cost_weight(0x20, 100));
    s->state = rte::kMeshFree;
}

}  // namespace
