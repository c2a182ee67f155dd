// Time-restricted regulations and time-dependent costs in the search: the time windows, a
// regulation in force at the arrival time that forbids a passage (the search against Boost
// Graph's shortest path on the graph without that passage), records the check keeps or drops,
// and the link costs of the traffic time mode without VICS tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "convert/process_services.h"
#include "converted_set_fixture.h"
#include "search/section_data.h"
#include "traffic/acc_check.h"
#include "traffic_network_fixture.h"
#include "vics/vics_links.h"

namespace {

using namespace trafficfix;

constexpr std::uint32_t kMeshKey = 0x52C03000;

std::uint32_t Packed(unsigned month, unsigned day, unsigned hour, unsigned minute) {
    return month << 24 | day << 16 | hour << 8 | minute;
}

struct WindowCase {
    const char* what;
    std::array<std::uint8_t, 9> condition;  // type, from month/day/hour/minute, to month/day/hour/minute
    std::uint32_t moment;
    std::int32_t expected;  // 0 in force, -1 not
};

TEST(AccTimeCheck, TimeWindows) {
    const std::vector<WindowCase> cases = {
        {"daily 22:00-06:00 at 23:30", {1, 1, 1, 22, 0, 12, 31, 6, 0}, Packed(7, 5, 23, 30), 0},
        {"daily 22:00-06:00 at 05:59", {1, 1, 1, 22, 0, 12, 31, 6, 0}, Packed(7, 5, 5, 59), 0},
        {"daily 22:00-06:00 at 06:01", {1, 1, 1, 22, 0, 12, 31, 6, 0}, Packed(7, 5, 6, 1), -1},
        {"daily 22:00-06:00 at noon", {1, 1, 1, 22, 0, 12, 31, 6, 0}, Packed(7, 5, 12, 0), -1},
        {"1 December to 31 January on 15 January", {1, 12, 1, 0, 0, 1, 31, 23, 59}, Packed(1, 15, 12, 0), 0},
        {"1 December to 31 January on 1 March", {1, 12, 1, 0, 0, 1, 31, 23, 59}, Packed(3, 1, 12, 0), -1},
        {"1 December to 31 January on 30 November", {1, 12, 1, 0, 0, 1, 31, 23, 59}, Packed(11, 30, 12, 0), -1},
        {"a moment of month 13", {1, 1, 1, 8, 0, 1, 1, 9, 0}, Packed(13, 1, 12, 0), 0},
        {"a from hour of 25", {1, 1, 1, 25, 0, 1, 1, 9, 0}, Packed(5, 1, 12, 0), 0},
        {"unusable dates, type 0", {0, 0, 0, 8, 0, 0, 0, 9, 0}, Packed(5, 1, 12, 0), 0},
        {"unusable dates, daily window missed", {1, 0, 0, 8, 0, 0, 0, 9, 0}, Packed(5, 1, 12, 0), -1},
        {"unusable dates, daily window held", {1, 0, 0, 8, 0, 0, 0, 13, 0}, Packed(5, 1, 12, 0), 0},
        {"type 0: 3 March inside 1 to 5 March", {0, 3, 1, 10, 0, 3, 5, 18, 0}, Packed(3, 3, 3, 0), 0},
        {"type 0: 6 March after 1 to 5 March", {0, 3, 1, 10, 0, 3, 5, 18, 0}, Packed(3, 6, 3, 0), -1},
        {"overnight window ending 28 February, on 29 February", {1, 2, 1, 22, 0, 2, 28, 6, 0}, Packed(2, 29, 3, 0), 0},
        {"overnight window ending 28 February, on 1 March", {1, 2, 1, 22, 0, 2, 28, 6, 0}, Packed(3, 1, 3, 0), 0},
        {"overnight window ending 28 February, on 2 March", {1, 2, 1, 22, 0, 2, 28, 6, 0}, Packed(3, 2, 3, 0), -1},
        {"overnight window ending 30 April, on 1 May", {1, 4, 1, 22, 0, 4, 30, 6, 0}, Packed(5, 1, 3, 0), 0},
        {"overnight window ending 31 December, on 1 January", {1, 12, 1, 22, 0, 12, 31, 6, 0}, Packed(1, 1, 3, 0), 0},
    };
    for (const WindowCase& c : cases) EXPECT_EQ(rte::acc_in_time_window(c.moment, c.condition.data()), c.expected) << c.what;
}

std::uint32_t LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<std::uint32_t>(std::mktime(&tm));
}

datakit::ConvertedRegulation Closure(const LinkId& l, std::uint8_t type, int fromHour, int toHour) {
    datakit::ConvertedRegulation r;
    r.type = type;
    r.links = {{l.parcel, l.link, 100, 0}};
    if (fromHour >= 0) {
        r.hasTime = true;
        r.time = {1, 1, 1, static_cast<std::uint8_t>(fromHour), 0, 12, 31, static_cast<std::uint8_t>(toHour), 0};
    }
    return r;
}

// Binds the records as the layer-1 regulations of one mesh, fills a cache slot and attaches.
void AttachRegulations(ConvertedFiles& files, const std::vector<datakit::ConvertedRegulation>& records) {
    ConvertedSet set;
    set.meshList = {kMeshKey};
    set.acc1 = {{0, records}};
    files.Bind(set);
    const auto key = Layer1Key(kMeshKey);
    ASSERT_EQ(rte::vics_cache_request(0x1, rte::kCacheSearchMesh, 0x8000, key.data()), 0);
    rte::acc_attach_all();
}

class Regulations : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = conditions_;
        s.trafficBits = 0x1;
        s.reverse = false;  // an arrival time: the search runs backwards from it
        s.time = LocalTime(2026, 7, 15, 12, 0);
        rte::RteSearchConditions() = s;
    }
    void TearDown() override { rte::RteSearchConditions() = rte::RteSearchSettings{}; }
    // The conditions the tests' networks search under.
    rte::RteSearchSettings conditions_;
};

// A closure in force at the arrival time forbids the passage onto its link: the route is the
// reference's on the graph without the connections onto it. Outside its hours the route is the
// plain reference's.
TEST_F(Regulations, RegulationInForceAtArrivalForbidsThePassage) {
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    const auto links = AllLinks(data.set.networks);
    std::mt19937 rng(5);
    int compared = 0, changed = 0;
    for (int i = 0; i < 400 && compared < 10; ++i) {
        const LinkId a = links[rng() % links.size()], b = links[rng() % links.size()];
        if (a == b) continue;
        const auto before = datakit::referenceShortestPath(data.set.networks, a, {b});
        if (!before.found || !before.unique || before.links.size() < 4) continue;
        const LinkId y = before.links[1 + rng() % (before.links.size() - 2)];
        if (y.parcel == 0) continue;
        const auto closed = WithoutEntriesInto(data.set.networks, y);
        const auto ref = datakit::referenceShortestPath(closed, a, {b});
        for (const bool inForce : {true, false}) {
            SCOPED_TRACE(inForce ? "in force" : "not in force");
            Network net(data, conditions_);
            ConvertedFiles files;
            AttachRegulations(files, {inForce ? Closure(y, 1, 6, 13) : Closure(y, 1, 14, 20)});
            const auto got = net.Search(a, b);
            const auto& expected = inForce ? ref : before;
            if (!expected.found) {
                EXPECT_EQ(got.code, rte::kErrStartUnleavable);
                continue;
            }
            ASSERT_EQ(got.code, 0);
            EXPECT_EQ(got.cost, expected.cost);
            if (expected.unique) {
                EXPECT_EQ(got.links, Expected(inForce ? closed : data.set.networks, expected));
            }
            if (inForce) {
                EXPECT_EQ(std::find(got.links.begin(), got.links.end(), y), got.links.end());
            }
        }
        ++compared;
        if (ref.links != before.links) ++changed;
    }
    EXPECT_GE(compared, 6);
    EXPECT_GE(changed, 1);
    EXPECT_EQ(rte::RteGetError(), 0);
}

// The check itself: kept types forbid, other types are dropped; the moment moves back with the
// elapsed cost unless option bit 0x8 is set; a departure moves it forwards; a slot that holds no
// mesh, or one without regulations, allows everything.
TEST_F(Regulations, PassagesAtTheMomentOfArrival) {
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    const auto links = AllLinks(data.set.networks);
    LinkId y = links.back(), other = links.front();
    ASSERT_NE(y.parcel, 0);
    struct Case {
        std::uint8_t type;
        int fromHour, toHour;
        std::uint32_t elapsed;
        std::uint8_t bits;
        bool departure;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {1, -1, 0, 0, 0x1, false, -1},        // a closure without a time condition
        {7, -1, 0, 0, 0x1, false, -1},
        {10, -1, 0, 0, 0x1, false, -1},
        {3, -1, 0, 0, 0x1, false, 0},         // a type the check does not keep
        {1, 11, 13, 0, 0x1, false, -1},
        {1, 11, 13, 7200, 0x1, false, 0},     // two hours before the arrival: 10:00
        {1, 11, 13, 7200, 0x9, false, -1},    // elapsed ignored
        {1, 11, 13, 3600, 0x1, true, -1},     // a departure at 12:00, passing at 13:00
        {1, 11, 13, 7200, 0x1, true, 0},      // passing at 14:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " elapsed " << c.elapsed);
        Network net(data, conditions_);
        ConvertedFiles files;
        AttachRegulations(files, {Closure(y, c.type, c.fromHour, c.toHour)});
        rte::RteSearchConditions().trafficBits = c.bits;
        rte::RteSearchConditions().reverse = c.departure;
        const std::uint16_t from = Network::Slot(other), to = Network::Slot(y);
        EXPECT_EQ(rte::acc_time_check(c.elapsed, from, other.link, to, y.link), c.expected);
        // Another link of the same mesh is not regulated.
        const LinkId neighbour{y.kind, y.parcel, static_cast<std::uint16_t>(y.link == 0 ? 1 : y.link - 1)};
        EXPECT_EQ(rte::acc_time_check(c.elapsed, from, other.link, to, neighbour.link), 0);
        // A work slot (no mesh) and a slot out of range are never regulated.
        const std::uint16_t work = rte::RteWorkSlotAlloc(1024);
        EXPECT_EQ(rte::acc_time_check(c.elapsed, from, other.link, work, y.link), 0);
        EXPECT_EQ(rte::acc_time_check(c.elapsed, from, other.link, 412, y.link), 0);
        // The regulation slot was consumed.
        EXPECT_EQ(rte::vics_cache_ctl(rte::kVicsState, 0, nullptr, 0), 1);
    }
}

// A moment before 1970 (an arrival time earlier than the elapsed cost) regulates nothing.
TEST_F(Regulations, MomentBeforeTheEpoch) {
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    const LinkId y = AllLinks(data.set.networks).back();
    Network net(data, conditions_);
    ConvertedFiles files;
    AttachRegulations(files, {Closure(y, 1, -1, 0)});
    rte::RteSearchConditions().time = 100;
    EXPECT_EQ(rte::acc_time_check(200, Network::Slot(y), 0, Network::Slot(y), y.link), 0);
    EXPECT_EQ(rte::acc_time_check(50, Network::Slot(y), 0, Network::Slot(y), y.link), -1);
}

// A link of the search, real or virtual, is looked up where it lies: its own slot and link.
TEST(VirtualLinkOrigin, SlotAndLinkPassThrough) {
    const std::uint16_t cases[][2] = {{0, 0}, {411, 0x3FFF}, {0xFFFF, 1}, {12, 0xFFFF}};
    for (const auto& c : cases) {
        std::uint16_t slot = 7, link = 7;
        rte::virtual_link_origin(c[0], c[1], &slot, &link);
        EXPECT_EQ(slot, c[0]);
        EXPECT_EQ(link, c[1]);
    }
    rte::virtual_link_origin(3, 4, nullptr, nullptr);  // no output asked for
}

TEST(TrafficLinkCost, Weights) {
    struct Case {
        std::uint16_t attributes;
        std::uint32_t value, expected;
    };
    for (const Case& c : {Case{0x0010, 100, (13 * 100 * 4 + 5) / 10}, Case{0x0020, 100, (18 * 100 * 4 + 5) / 10},
                          Case{0x0030, 100, (28 * 100 * 4 + 5) / 10}, Case{0x0038, 7, (14 * 7 * 4 + 5) / 10},
                          Case{0x00B0, 100, (28 * 100 * 4 + 5) / 10}, Case{0x0018, 100, (13 * 100 * 4 + 5) / 10}})
        EXPECT_EQ(rte::link_cost_weight(c.attributes, c.value), c.expected) << std::hex << c.attributes;
}

// Without the converter's tables (no VICS data) a link costs its weighted time plus the turn cost
// of the connection; a ferry its plain cost; no preferred VICS link can be named.
TEST(TrafficLinkCost, WithoutVicsTablesTheWeightedTime) {
    rte::shm_reset();
    rte::vics_link_reset();
    const auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    Network net(data);
    rte::RteSearchConditions().trafficBits = 0x4;
    rte::RteSearchConditions().time = LocalTime(2026, 7, 15, 12, 0);
    for (const LinkId& l : AllLinks(data.set.networks)) {
        const std::uint8_t* rec = Network::Record(l);
        const std::uint16_t attributes = static_cast<std::uint16_t>(rec[4] | rec[5] << 8);
        for (std::uint16_t turn = 0; turn < 4; ++turn) {
            const std::uint16_t word = static_cast<std::uint16_t>(turn << 14 | 300);
            const std::uint32_t expected =
                (attributes & 0x4) ? 300 : rte::link_cost_weight(attributes, 300) + std::array{0u, 30u, 60u, 120u}[turn];
            ASSERT_EQ(rte::trv_link_cost(word, 0, Network::Slot(l), l.link, rec), expected);
        }
        EXPECT_EQ(rte::vics_link_of_route_link(l.parcel, l.link, static_cast<std::uint16_t>(rec[8] | rec[9] << 8)),
                  0xFFFFFFFFu);
    }
    rte::RteSearchConditions() = rte::RteSearchSettings{};
}

}  // namespace
