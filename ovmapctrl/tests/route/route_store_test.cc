// The route exports: ids per map that are never reused, unknown maps and routes, route point
// indices, and result blocks that fail the check (refused, nothing drawn, the previous route
// dropped with them).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "route_fixture.h"

namespace {

using routetest::WinPt;

class RouteStoreTest : public routetest::RouteMap {};

// Ids come from a counter that only goes up, so a deleted or cleared id stays dead and cannot come
// to mean a newer route to a caller still holding it.
TEST_F(RouteStoreTest, IdsCountUpAndAreNeverReused) {
    EXPECT_EQ(OVMapGetRouteID(id), 1);
    EXPECT_EQ(OVMapGetRouteID(id), 2);
    EXPECT_EQ(OVMapDelRouteID(id, 1), 1);
    EXPECT_EQ(OVMapDelRouteID(id, 1), 0);
    EXPECT_EQ(OVMapSetRouteVisible(id, 1, 1), 0);
    EXPECT_EQ(OVMapGetRouteID(id), 3);
    // Clearing drops routes 2 and 3 but leaves the counter alone: the next id is 4, not 1.
    EXPECT_EQ(OVMapAllClearRoute(id), 1);
    EXPECT_EQ(OVMapSetRouteVisible(id, 2, 1), 0);
    EXPECT_EQ(OVMapSetRouteVisible(id, 3, 1), 0);
    EXPECT_EQ(OVMapGetRouteID(id), 4);
    // Each map counts on its own.
    plat::HWND other = maphost::OpenPlainHost("RouteHost", 64, 64);
    const int second = OVMapSetWindow(other);
    ASSERT_GT(second, 0);
    EXPECT_EQ(OVMapGetRouteID(second), 1);
    // The second map's first id did not disturb this map's count, which goes on from 4 to 5.
    EXPECT_EQ(OVMapGetRouteID(id), 5);
}

TEST_F(RouteStoreTest, UnknownMapsRoutesAndIndices) {
    const int bad = id + 1000;
    RoutePointBlock b{};
    // A marker value: it must still be 7 after the failed reads below, as a refused call leaves
    // the output untouched. The read that succeeds then overwrites it with 0, the state of a new
    // route.
    int shown = 7;
    EXPECT_EQ(OVMapGetRouteID(bad), -1);
    EXPECT_EQ(OVMapDelRouteID(bad, 1), 0);
    EXPECT_EQ(OVMapAllClearRoute(bad), 0);
    EXPECT_EQ(OVMapSetRouteResult(bad, 1, nullptr, 0), 0);
    EXPECT_EQ(OVMapSetRouteVisible(bad, 1, 1), 0);
    EXPECT_EQ(OVMapGetCrossPoint(bad, 1, &shown), 0);
    EXPECT_EQ(OVMapSetCrossPoint(bad, 1, 1), 0);
    EXPECT_EQ(OVMapSetRoutePoint(bad, 1, 0, &b), 0);
    EXPECT_EQ(OVMapGetResult(), 0);  // no result codes stored

    const int r = OVMapGetRouteID(id);
    // r + 1 has not been handed out yet, so the map is known here and only the route is not.
    EXPECT_EQ(OVMapSetRouteResult(id, r + 1, nullptr, 0), 0);
    EXPECT_EQ(OVMapGetCrossPoint(id, r + 1, &shown), 0);
    EXPECT_EQ(shown, 7);
    EXPECT_EQ(OVMapGetCrossPoint(id, r, &shown), 1);
    EXPECT_EQ(shown, 0);
    // Index 11 is accepted below and 12 is not, which pins the upper end of the range.
    for (int index : {-1, 12, 101}) EXPECT_EQ(OVMapSetRoutePoint(id, r, index, &b), 0) << index;
    EXPECT_EQ(OVMapSetRoutePoint(id, r, 11, nullptr), 0);
    // Same index as the null block above, so that refusal came from the pointer and not from the
    // index.
    EXPECT_EQ(OVMapSetRoutePoint(id, r, 11, &b), 1);
}

TEST_F(RouteStoreTest, LongCommentIsCutOnACharacterBoundary) {
    // 254 ASCII bytes and a double-byte character: only the ASCII part fits in 255 bytes.
    const int r = OVMapGetRouteID(id);
    RoutePointBlock b{};
    std::memset(b.comment, 'a', 254);
    b.comment[254] = char(0x82);
    b.comment[255] = char(0xA0);  // not terminated: the field ends here
    ASSERT_EQ(OVMapSetRoutePoint(id, r, 0, &b), 1);
    // The string stops at the first zero byte, so a lead byte 0x82 kept without its second half
    // would make it 255 long and fail the comparison.
    EXPECT_EQ(std::string(inst->view.overlays->routes.displays.front().points[0].comment),
              std::string(254, 'a'));
}

// A one-section route in a table; the test patches the written bytes at the places the writer
// reports.
class DamagedBlockTest : public routetest::RouteMap {
protected:
    // Builds the smallest block that has something for each case to damage: three points on one
    // row, a crossing with a name on the middle one, and two base entries. The layout receives the
    // byte offsets that the cases patch.
    datakit::Bytes Good(datakit::RouteTableLayout* layout) {
        datakit::RouteRecord rec;
        datakit::RouteSection s = Section({{100, 240}, {300, 240}, {500, 240}});
        datakit::RouteCrossEntry e;
        e.name = datakit::RouteNameBlock{"X"};
        s.points[1].cross = e;
        // The second entry repeats the first, so a step onto it would not move a point. It leaves
        // room for exactly one step, and the case that makes two runs off the table.
        s.bases.push_back(s.bases[0]);
        rec.sections.push_back(s);
        datakit::RouteTable t;
        t.routes.push_back({rec});
        return datakit::writeRouteTable(t, layout);
    }
    // Stores a 32-bit word low byte first, the order the blocks use. There is no bounds check, so
    // at + 3 must lie inside the block.
    static void Put(datakit::Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    }
};

TEST_F(DamagedBlockTest, RefusedWithNothingDrawnAndThePreviousRouteDropped) {
    datakit::RouteTableLayout L;
    const datakit::Bytes good = Good(&L);
    const auto& rec = *L.routes[0];
    const auto& sec = rec.sections[0];
    const std::size_t size = good.size();
    struct Case {
        const char* what;
        // Changes a copy of the good block in place. The size stays as it is unless the case also
        // sets a cut.
        std::function<void(datakit::Bytes&)> damage;
        int cut = 0;  // bytes taken off the size
    };
    // The record offset counts bytes, but section and table offsets count 4-byte words, hence size
    // in one case and size / 4 in others. The trailing word holds the count minus one: with three
    // points, 3 means four trailing points, and 0xFFFFFFFF plus one wraps to 0 in 32 bits.
    const Case cases[] = {
        {"block cut into its last name block", [](datakit::Bytes&) {}, 50},
        {"only a table word", [](datakit::Bytes&) {}, int(size) - 3},
        {"table count past the end", [](datakit::Bytes& b) { Put(b, 0, 0x80000000u | 0x1000); }},
        {"record offset past the end", [&](datakit::Bytes& b) { Put(b, 4, std::uint32_t(size)); }},
        {"section count above 11", [&](datakit::Bytes& b) { Put(b, rec.start + 12, 12); }},
        {"section offset past the end",
         [&](datakit::Bytes& b) { Put(b, rec.start + 32, std::uint32_t(size / 4)); }},
        {"base table past the end",
         [&](datakit::Bytes& b) { Put(b, sec.start + 32, std::uint32_t(size / 4)); }},
        {"base count too large", [&](datakit::Bytes& b) { Put(b, sec.baseTable, 0x20000000u); }},
        {"point count too large", [&](datakit::Bytes& b) { Put(b, sec.pointList, 0x40000000u); }},
        {"crossing count too large", [&](datakit::Bytes& b) { Put(b, sec.crossTable, 0xFFFFFFFFu); }},
        {"access points above the point count",
         [&](datakit::Bytes& b) { Put(b, sec.start + 24, 2), Put(b, sec.start + 28, 2); }},
        {"trailing points one above the point count",
         [&](datakit::Bytes& b) { Put(b, sec.start + 24, 0), Put(b, sec.start + 28, 3); }},
        {"trailing word at its top", [&](datakit::Bytes& b) { Put(b, sec.start + 28, 0xFFFFFFFFu); }},
        {"a point past the last base entry",
         [&](datakit::Bytes& b) {
             // The list starts with a count word and has 4 bytes per point, so these are the
             // second and third points. Two steps from entry 0 would need entry 2, but the table
             // ends at entry 1.
             for (std::size_t p : {sec.pointList + 8, sec.pointList + 12}) b[p + 1] |= 0x80;
         }},
        {"more crossing points than entries",
         [&](datakit::Bytes& b) { b[sec.pointList + 12 + 1] |= 0x40; }},
        {"name block past the end",
         [&](datakit::Bytes& b) { Put(b, sec.crossTable + 8, std::uint32_t(size)); }},
    };

    const int r = OVMapGetRouteID(id);
    ASSERT_EQ(OVMapSetRouteVisible(id, r, 1), 1);
    ASSERT_EQ(SetResult(r, good), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const std::uint32_t c = RouteColour();
    const int drawn = Count(c);
    // Without a route plainly on screen first, the zero counts in the loop would prove nothing.
    ASSERT_GT(drawn, 1000);

    // A visible route that has never held a result, so each bad block is tried both on a route
    // with something to drop and on an empty one.
    const int fresh = OVMapGetRouteID(id);
    ASSERT_EQ(OVMapSetRouteVisible(id, fresh, 1), 1);
    for (const Case& k : cases) {
        // Each refused block takes the route shown before it away: the map shows no route that
        // its caller no longer holds.
        ASSERT_EQ(SetResult(r, good), 1) << k.what;
        // A new copy each round keeps the damages from adding up.
        datakit::Bytes bad = good;
        k.damage(bad);
        const int n = int(bad.size()) - k.cut;
        const auto* p = reinterpret_cast<const RouteResult*>(bad.data());
        EXPECT_EQ(OVMapSetRouteResult(id, r, p, n), 0) << k.what;
        EXPECT_EQ(OVMapSetRouteResult(id, fresh, p, n), 0) << k.what;
        ASSERT_EQ(OVMapRefresh(id), 1);
        // One count covers both routes: the old line is gone from the first and nothing has
        // appeared on the second.
        EXPECT_EQ(Count(c), 0) << k.what;
    }
    ASSERT_EQ(SetResult(r, good), 1);
    // The block is intact here, so the negative size alone causes the refusal.
    EXPECT_EQ(OVMapSetRouteResult(id, r, reinterpret_cast<const RouteResult*>(good.data()), -4), 0);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(c), 0);
    // The caller's block was only read: the good block still passes and draws as before.
    EXPECT_EQ(SetResult(fresh, good), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The first route was emptied by the negative size, so these pixels come from the second route
    // alone. Its many refusals have not stopped it from taking a good block.
    EXPECT_EQ(Count(c), drawn);
}

}  // namespace
