// The traffic exports of a map: the traffic shown per map, the traffic colours and their levels,
// and the downloads refused outside the traffic scales.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "../../../geodata/tests/volume_fixture.h"
#include "../map_host.h"
#include "ovmapctrl/traffic.h"
#include "traffic_fixture.h"

namespace {

using namespace trftest;

// Runs the traffic exports against two maps, each in a plain host window of its own, so a setting
// made on one map can be checked for showing up on the other. The settings test goes through
// setters and getters alone, while the two colour tests also compare the map's view table with a
// copy taken before the change. The download test starts the loopback server and judges each call
// by the requests counted there. The base fixture has to be set up before the maps open and is
// torn down after they are gone.
class TrafficExportsTest : public TrafficFixture {
protected:
    void SetUp() override {
        // Comes first because it points the registry variable at the test's private directory
        // before a map is opened.
        TrafficFixture::SetUp();
        for (int i = 0; i < 2; ++i) {
            hosts[i] = maphost::OpenPlainHost("TrafficExportsHost", 320, 240);
            ASSERT_NE(hosts[i], nullptr);
            ids[i] = OVMapSetWindow(hosts[i]);
            ASSERT_GT(ids[i], 0);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            // TearDown also runs when an assertion in SetUp failed, so a map or window may never
            // have been made. The map goes before the window it was set on.
            if (ids[i] > 0) OVMapDeleteLayer(ids[i]);
            if (hosts[i]) plat::DestroyWindow(hosts[i]);
        }
        TrafficFixture::TearDown();
    }
    // An id at least 1000 above both maps' ids, so it matches neither: ids 1 and 2 give 1002.
    int Unknown() const { return std::max(ids[0], ids[1]) + 1000; }

    plat::HWND hosts[2] = {};
    int ids[2] = {};
};

TEST_F(TrafficExportsTest, EachMapKeepsItsOwnSettings) {
    // A new map shows nothing.
    std::array<std::uint32_t, 4> masks{9, 9, 9, 9};
    // The 9s make a getter that answers 1 without writing fail the comparison with zeros.
    std::array<std::int32_t, 4> flags{9, 9, 9, 9};
    std::int32_t flag = 9;
    EXPECT_EQ(OVTrfGetJamInfo(ids[0], masks.data()), 1);
    EXPECT_EQ(masks, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(OVTrfGetRegInfo(ids[0], flags.data()), 1);
    EXPECT_EQ(flags, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(OVTrfGetParkInfo(ids[0], &flag), 1);
    EXPECT_EQ(flag, 0);

    // One entry per road kind; a jam mask has a bit per congestion level, so 0xF holds all four
    // levels and 0x6 two of them.
    const std::uint32_t jam0[4] = {0xF, 0x1, 0x6, 0x0}, jam1[4] = {0x8, 0x8, 0x8, 0x8};
    const std::int32_t reg0[4] = {1, 0, 1, 0}, obs0[4] = {0, 1, 1, 1}, reg1[4] = {0, 0, 0, 1};
    ASSERT_EQ(OVTrfSetJamInfo(ids[0], jam0), 1);
    ASSERT_EQ(OVTrfSetJamInfo(ids[1], jam1), 1);
    ASSERT_EQ(OVTrfSetRegInfo(ids[0], reg0), 1);
    ASSERT_EQ(OVTrfSetObsInfo(ids[0], obs0), 1);
    ASSERT_EQ(OVTrfSetRegInfo(ids[1], reg1), 1);
    ASSERT_EQ(OVTrfSetParkInfo(ids[0], 1), 1);
    // Parking is switched on only for the first map and this section only for the second, so state
    // shared between maps, or between the two switches, would show.
    ASSERT_EQ(OVTrfSetSaPaInfo(ids[1], 1), 1);

    EXPECT_EQ(OVTrfGetJamInfo(ids[0], masks.data()), 1);
    EXPECT_EQ(masks, (std::array<std::uint32_t, 4>{0xF, 0x1, 0x6, 0x0}));
    EXPECT_EQ(OVTrfGetJamInfo(ids[1], masks.data()), 1);
    EXPECT_EQ(masks, (std::array<std::uint32_t, 4>{8, 8, 8, 8}));
    EXPECT_EQ(OVTrfGetRegInfo(ids[0], flags.data()), 1);
    EXPECT_EQ(flags, (std::array<std::int32_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(OVTrfGetObsInfo(ids[0], flags.data()), 1);
    EXPECT_EQ(flags, (std::array<std::int32_t, 4>{0, 1, 1, 1}));
    EXPECT_EQ(OVTrfGetRegInfo(ids[1], flags.data()), 1);
    EXPECT_EQ(flags, (std::array<std::int32_t, 4>{0, 0, 0, 1}));
    // Obstacles were never set on the second map, so its regulation flags must not appear here.
    EXPECT_EQ(OVTrfGetObsInfo(ids[1], flags.data()), 1);
    EXPECT_EQ(flags, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(OVTrfGetParkInfo(ids[0], &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(OVTrfGetParkInfo(ids[1], &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(OVTrfGetSaPaInfo(ids[0], &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(OVTrfGetSaPaInfo(ids[1], &flag), 1);
    EXPECT_EQ(flag, 1);

    // An unknown map answers 0 and leaves the outputs alone; null arrays are refused.
    masks = {7, 7, 7, 7};
    // 7 was never stored as a mask or a switch, so any write by a refused call would be seen.
    flag = 7;
    EXPECT_EQ(OVTrfGetJamInfo(Unknown(), masks.data()), 0);
    EXPECT_EQ(OVTrfSetJamInfo(Unknown(), jam0), 0);
    EXPECT_EQ(OVTrfGetRegInfo(Unknown(), flags.data()), 0);
    EXPECT_EQ(OVTrfSetObsInfo(Unknown(), obs0), 0);
    EXPECT_EQ(OVTrfGetParkInfo(Unknown(), &flag), 0);
    EXPECT_EQ(OVTrfSetSaPaInfo(Unknown(), 1), 0);
    EXPECT_EQ(masks, (std::array<std::uint32_t, 4>{7, 7, 7, 7}));
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(OVTrfSetJamInfo(ids[0], nullptr), 0);
    EXPECT_EQ(OVTrfGetObsInfo(ids[0], nullptr), 0);
    EXPECT_EQ(OVTrfGetParkInfo(ids[0], nullptr), 0);
    // The refused null array must also have left the stored masks as they were.
    EXPECT_EQ(OVTrfGetJamInfo(ids[0], masks.data()), 1);
    EXPECT_EQ(masks, (std::array<std::uint32_t, 4>{0xF, 0x1, 0x6, 0x0}));
}

TEST_F(TrafficExportsTest, JamColoursByLevelOnEveryRoadKind) {
    MapInstance* inst = MapSelect(ids[0], 0);
    ASSERT_NE(inst, nullptr);
    const ViewTable before = inst->draw.viewTable;
    ASSERT_EQ(OVTrfSetJamColor(ids[0], 1, 200), 1);
    std::uint32_t colour = 0;
    EXPECT_EQ(OVTrfGetJamColor(ids[0], 1, &colour), 1);
    EXPECT_EQ(colour, 200u);
    // Level 1 of every road kind changed, nothing else.
    for (int n = 0; n < kViewEntryCount; ++n) {
        // The 16 jam colours lie four per road kind with the level counting fastest, so level 1 is
        // at offsets 1, 5, 9 and 13.
        const bool level1 = n >= kViewTrafficFirst && n < kViewTrafficFirst + 16 &&
                            (n - kViewTrafficFirst) % 4 == 1;
        EXPECT_EQ(inst->draw.viewTable.entries[n].colour, level1 ? 200 : before.entries[n].colour)
            << n;
    }
    // The other map keeps its colour.
    EXPECT_EQ(OVTrfGetJamColor(ids[1], 1, &colour), 1);
    // Offset 1 + 8 is level 1 of road kind 2. The value comes from the first map's copy, which
    // works because both maps start with the same colour there.
    EXPECT_EQ(colour, before.entries[kViewTrafficFirst + 1 + 8].colour);

    // Levels outside 0..3 are refused and change nothing.
    for (int level : {-1, 4, 1000}) {
        // Refilled for each level, so a refused getter that writes is caught in its own round.
        colour = 77;
        EXPECT_EQ(OVTrfSetJamColor(ids[0], level, 9), 0) << level;
        EXPECT_EQ(OVTrfGetJamColor(ids[0], level, &colour), 0) << level;
        EXPECT_EQ(colour, 77u);
    }
    // Each level gets its own colour, 10 to 13; the loop after this one checks that the entries
    // outside the 16 kept theirs.
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(OVTrfSetJamColor(ids[0], level, static_cast<std::uint8_t>(10 + level)), 1);
        EXPECT_EQ(OVTrfGetJamColor(ids[0], level, &colour), 1);
        EXPECT_EQ(colour, 10u + level);
    }
    for (int n = 0; n < kViewEntryCount; ++n) {
        if (n < kViewTrafficFirst || n >= kViewTrafficFirst + 16) {
            EXPECT_EQ(inst->draw.viewTable.entries[n].colour, before.entries[n].colour) << n;
        }
    }
    EXPECT_EQ(OVTrfSetJamColor(Unknown(), 0, 1), 0);
    EXPECT_EQ(OVTrfGetJamColor(Unknown(), 0, &colour), 0);
    EXPECT_EQ(OVTrfGetJamColor(ids[0], 0, nullptr), 0);
}

TEST_F(TrafficExportsTest, RegulationColourOnEveryRoadKind) {
    MapInstance* inst = MapSelect(ids[1], 0);
    ASSERT_NE(inst, nullptr);
    const ViewTable before = inst->draw.viewTable;
    ASSERT_EQ(OVTrfSetRegColor(ids[1], 123), 1);
    std::uint32_t colour = 0;
    EXPECT_EQ(OVTrfGetRegColor(ids[1], &colour), 1);
    EXPECT_EQ(colour, 123u);
    for (int n = 0; n < kViewEntryCount; ++n) {
        // The four regulation colours follow the 16 jam colours, one per road kind, at offsets 16
        // to 19.
        const bool reg = n >= kViewTrafficFirst + 16 && n < kViewTrafficFirst + 20;
        EXPECT_EQ(inst->draw.viewTable.entries[n].colour, reg ? 123 : before.entries[n].colour)
            << n;
    }
    EXPECT_EQ(OVTrfGetRegColor(ids[0], &colour), 1);
    // Offset 18 is the regulation colour of road kind 2, unchanged on the first map.
    EXPECT_EQ(colour, before.entries[kViewTrafficFirst + 18].colour);
    EXPECT_EQ(OVTrfSetRegColor(Unknown(), 1), 0);
    EXPECT_EQ(OVTrfGetRegColor(Unknown(), &colour), 0);
    EXPECT_EQ(OVTrfGetRegColor(ids[1], nullptr), 0);
}

TEST_F(TrafficExportsTest, DownloadsNeedADrawnMapAtATrafficScale) {
    // Started before the refusals below, so their 0 can't be put down to a missing server. The
    // wrapper ends the test if an assertion inside the helper fails, which otherwise returns only
    // from the helper.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // Not drawn yet, and unknown maps: nothing is asked.
    EXPECT_EQ(OVTrfGetTimeInfomation(ids[0], messages, kTimeMessage), 0);
    EXPECT_EQ(OVTrfGetDataInfomation(ids[0], messages, kDataMessage), 0);
    EXPECT_EQ(OVTrfGetTimeInfomation(Unknown(), messages, kTimeMessage), 0);
    EXPECT_EQ(OVTrfGetDataInfomation(Unknown(), messages, kDataMessage), 0);

    volfix::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(maphost::UseSampleAtTokyoStation(MapSelect(ids[0], 0), dir.path()));
    struct Case {
        int denominator;
        // Both the expected result of the time export and whether a new request must reach the
        // server.
        int asked;
    };
    // The cases sit on both sides of each limit: 6500 and 100000 are still accepted, 6499 and
    // 100001 are not.
    for (const Case c :
         {Case{6499, 0}, Case{6500, 1}, Case{100000, 1}, Case{100001, 0}, Case{12800000, 0}}) {
        OVMapSetScaleEx(ids[0], c.denominator);
        // Makes sure the scale was taken exactly; a rounded one would test the wrong side of a
        // limit.
        ASSERT_EQ(OVMapGetScaleEx(ids[0]), c.denominator);
        // The server's counts run on through the whole test, so each round compares with its own
        // starting values.
        const int before = server.CountRequests("RCM=51");
        const int all = server.CountRequests("RCM=");
        EXPECT_EQ(OVTrfGetTimeInfomation(ids[0], messages, kTimeMessage), c.asked) << c.denominator;
        if (c.asked) {
            // Waiting ensures the answer is in before the requests are counted, and takes the
            // message off the queue so the next round can't mistake it for its own.
            EXPECT_EQ(Wait(kTimeMessage), 0);
            EXPECT_EQ(server.CountRequests("RCM=51"), before + 1);
        } else {
            EXPECT_EQ(OVTrfGetDataInfomation(ids[0], messages, kDataMessage), 0) << c.denominator;
            // The shorter pattern matches time and block requests alike, so neither export may
            // have sent anything.
            EXPECT_EQ(server.CountRequests("RCM="), all) << c.denominator;
        }
    }
    // Blocks are requested with RCM=50. The data export was called only where it must refuse, so
    // none was requested in the whole test.
    EXPECT_EQ(server.CountRequests("RCM=50"), 0);
}

}  // namespace
