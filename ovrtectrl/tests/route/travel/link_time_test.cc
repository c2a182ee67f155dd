// Travel times of route links by road class, and the shape writer's time function.
#include <gtest/gtest.h>

#include <cstdint>

#include "travel/link_time.h"

namespace {

std::uint16_t Word(unsigned roadClass, unsigned link) { return static_cast<std::uint16_t>(roadClass << 14 | link); }

TEST(LinkTime, WholeLinksByRoadClass) {
    struct Case {
        unsigned roadClass;
        std::uint32_t metres, seconds;
    };
    // seconds = metres x 3.6 / km/h, truncated: 20 km/h other roads and ferries, 40 ramps,
    // 60 expressways.
    const Case cases[] = {
        {0, 1000, 180}, {1, 1000, 90},  {2, 1000, 60},   {3, 1000, 180},
        {2, 20000, 1200}, {0, 65535, 11796}, {1, 7, 0},  {1, 11, 0}, {1, 12, 1}, {2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rte::route_link_time(Word(c.roadClass, 0x3FFF), c.metres), c.seconds) << c.roadClass << " " << c.metres;
        if (c.metres <= 0xFFFF) {
            const auto len = static_cast<std::uint16_t>(c.metres);
            EXPECT_EQ(rte::trv_link_time(0, 0, 0x101, Word(c.roadClass, 5), len, 0, len), c.seconds);
            EXPECT_EQ(rte::trv_link_time(1, 1546300800, 0x101, Word(c.roadClass, 5), len, 0, len), c.seconds);
        }
    }
    // The link number does not matter, the class bits do.
    EXPECT_EQ(rte::route_link_time(Word(2, 0), 3000), rte::route_link_time(Word(2, 0x3FFF), 3000));
    // No length wraps the product.
    EXPECT_EQ(rte::route_link_time(Word(0, 1), 0xFFFFFFFFu), 773094113u);  // 4,294,967,295 x 0.18
}

TEST(LinkTime, PartsOfALinkAreTimedForWhatIsDriven) {
    // Entered 400 m before its end.
    EXPECT_EQ(rte::trv_link_time(0, 0, 0x101, Word(2, 9), 1500, 1100, 1500), 24u);
    // Left 250 m after its start.
    EXPECT_EQ(rte::trv_link_time(0, 0, 0x101, Word(0, 9), 1500, 0, 250), 45u);
    // Between two offsets of the same link.
    EXPECT_EQ(rte::trv_link_time(0, 0, 0x101, Word(1, 9), 2000, 500, 1500), 90u);
    // Offsets the wrong way round time nothing.
    EXPECT_EQ(rte::trv_link_time(0, 0, 0x101, Word(1, 9), 2000, 1500, 500), 0u);
}

TEST(LinkTime, WithoutTravelTimeDataTheTrafficModeIsRefusedAndTimesStayByClass) {
    // No forecast folder is set: the time context cannot be opened.
    rte::trv_time_reset();
    EXPECT_EQ(rte::trv_time_init(0, 1546300800), -1);
    EXPECT_EQ(rte::trv_time_init(1, 1546300800), -1);
    EXPECT_EQ(rte::trv_link_time(0, 1546300800, 0x101, Word(2, 1), 1000, 0, 1000), 60u);
    rte::trv_time_term();
}

TEST(LinkTime, ShapeTimeFunctionTimesLinksAndRunsAndAdvancesTheClock) {
    rte::RteLinkInfo info;
    info.where = 0;
    std::uint32_t seconds = 99;
    rte::RteTravelClock clock{1546300800, 0};
    struct Case {
        std::uint16_t where, classBits;
        std::uint32_t metres, seconds;
    };
    const Case cases[] = {
        {0, 2, 1000, 60}, {0, 1, 1000, 90}, {0, 0, 1000, 180}, {0, 3, 1000, 180},
        {1, 2, 1000, 180},  // an access path run is an other road, whatever its class bits say
        {2, 0, 500, 90},
    };
    std::int64_t expected = clock.time;
    for (const Case& c : cases) {
        info.where = c.where;
        info.classBits = c.classBits;
        ASSERT_TRUE(rte::RteShapeTravelTime(info, c.metres, &seconds, &clock));
        EXPECT_EQ(seconds, c.seconds) << c.where << " " << c.classBits;
        expected += c.seconds;
        EXPECT_EQ(clock.time, expected);
    }
    // Backwards the clock runs back; an unknown clock stays unknown; no clock at all is fine.
    clock.direction = 1;
    info.where = 0, info.classBits = 2;
    ASSERT_TRUE(rte::RteShapeTravelTime(info, 1000, &seconds, &clock));
    EXPECT_EQ(clock.time, expected - 60);
    rte::RteTravelClock unknown{0, 0};
    ASSERT_TRUE(rte::RteShapeTravelTime(info, 1000, &seconds, &unknown));
    EXPECT_EQ(unknown.time, 0);
    ASSERT_TRUE(rte::RteShapeTravelTime(info, 2000, &seconds, nullptr));
    EXPECT_EQ(seconds, 120u);
}

}  // namespace
