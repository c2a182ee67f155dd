// The route link string and the times of a route written as result streams: the toll route
// read from stream 2 (links, toll levels, lengths) and the route record's time written with the
// travel-time function, on a route of the synthetic grid that drives on its highway.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../route_stream_fixture.h"
#include "ovrte_result.h"
#include "result/shape_writer.h"
#include "toll/toll_calc.h"
#include "travel/link_time.h"

namespace {

using routefix::LinkId;

class RouteTimes : public routefix::RouteStreamGrid {
protected:
    // The route with its highway links marked in the link string as expressway links (class
    // bits 2 of the entry's length word), written as the streams of one section.
    void Write(const std::vector<LinkId>& path) {
        ASSERT_TRUE(OneSection(path.front(), nullptr));
        const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
        void* data = nullptr;
        rte::RteWorkSlotGet(slot, &data);
        auto* string = static_cast<rte::RteRouteLinkString*>(data);
        for (std::size_t i = 0; i < path.size(); ++i)
            if (Highway(path[i])) string->entries[i].length |= 0x8000;
        ASSERT_EQ(WriteStreams(slot), static_cast<int>(path.size()));
    }
    bool Highway(const LinkId& l) const { return graph_.roads[RoadOf(l).road].highway; }
};

TEST_F(RouteTimes, TollRouteAndRecordTimeFollowTheRoadClasses) {
    const auto path = LongRoute();
    std::size_t highway = 0;
    for (const auto& l : path) highway += Highway(l);
    ASSERT_GT(highway, 0u);
    ASSERT_LT(highway, path.size());
    Write(path);
    if (HasFatalFailure()) return;

    std::vector<rte::RteTollLink> route;
    ASSERT_TRUE(rte::RteTollRouteFromStream(Stream2(), &route));
    ASSERT_EQ(route.size(), path.size());
    std::uint64_t metres = 0, expected = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_EQ(route[i].mesh, path[i].parcel) << i;
        EXPECT_EQ(route[i].link, path[i].link) << i;
        EXPECT_EQ(route[i].level, Highway(path[i]) ? 2 : 0) << i;
        EXPECT_EQ(route[i].section, 0) << i;
        metres += route[i].metres;
        // 60 km/h on the highway, 20 km/h elsewhere.
        expected += route[i].metres * 18 / (Highway(path[i]) ? 300 : 100);
    }
    std::uint32_t general = 0, special = 0;
    rte::RteSectionLengths(Stream2(), 0, &general, &special);
    EXPECT_EQ(metres, std::uint64_t{general} + special);
    EXPECT_GT(special, 0u);

    std::vector<std::uint8_t> record;
    rte::RteTravelClock clock{1546300800, 0};
    ASSERT_EQ(rte::RteMakeShape(Stream2(), &record, rte::RteShapeTravelTime, &clock), 0);
    std::uint32_t seconds = 0;
    std::memcpy(&seconds, record.data() + offsetof(RouteRecordHeader, time), 4);
    EXPECT_EQ(seconds, expected);
    EXPECT_EQ(clock.time, 1546300800 + static_cast<std::int64_t>(expected));
}

}  // namespace
