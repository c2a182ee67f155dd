// The traffic of the traffic benchmark's map (every mesh under the window with its congestion,
// regulations, obstacles, parking places and areas) drawn at scale steps 7 to 10 in windows of
// 640 x 480 and 1920 x 1080: the window shows what drawing every sign in turn shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/traffic/traffic_draw.h"
#include "../map_host.h"
#include "dense_traffic.h"
#include "traffic_fixture.h"

namespace {

// Puts sign thinning back to 1 after the test, because a failed ASSERT between the two settings in
// the loop leaves the body with thinning still at 0.
class TrafficBenchMapTest : public trftest::TrafficFixture {
protected:
    void TearDown() override {
        TrafficSetSignThinning(1);
        trftest::TrafficFixture::TearDown();
    }
};

// Each case draws the same downloaded blocks twice in one window, first with thinning at 1 and
// then at 0, so a pixel that differs comes from the thinning alone.
TEST_F(TrafficBenchMapTest, EverySignShowsAsWhenEachIsDrawnInTurn) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_EQ(FetchTime(), 0);
    struct Case {
        int step, width, height;
    };
    const Case cases[] = {{7, 640, 480},   {8, 640, 480},   {9, 640, 480},   {10, 640, 480},
                          {7, 1920, 1080}, {8, 1920, 1080}, {9, 1920, 1080}, {10, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.width));
        plat::HWND window = maphost::OpenPlainHost("TrafficBenchMap", c.width, c.height);
        ASSERT_NE(window, nullptr);
        const int id = OVMapSetWindow(window);
        ASSERT_GT(id, 0);
        MapInstance* inst = MapCurrentInstance();
        ASSERT_NO_FATAL_FAILURE(maphost::ShowStationAtStep(inst, id, c.step));
        const std::uint32_t masks[4] = {15, 15, 15, 15};
        const std::int32_t on[4] = {1, 1, 1, 1};
        OVTrfSetJamInfo(id, masks);
        OVTrfSetRegInfo(id, on);
        OVTrfSetObsInfo(id, on);
        OVTrfSetParkInfo(id, 1);
        OVTrfSetSaPaInfo(id, 1);
        MeshRange range{};
        // The range comes from the instance, so the window must already be at the case's place and
        // step.
        ASSERT_TRUE(TrafficSurfaceMeshes(inst, &range));
        OVTrfSrvrClearChacheData();
        ASSERT_EQ(FetchTime(), 0);
        // Both ends of the range are inclusive. DenseTraffic seeds its sequence from column and
        // row, so a mesh gets the same block in every case.
        for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            for (std::int32_t col = range.firstColumn; col <= range.lastColumn; ++col) {
                const datakit::Bytes block =
                    datakit::writeTrafficBlock(densetraffic::DenseTraffic(col, row));
                // Building the string from iterators keeps zero bytes inside the block, where a C
                // string would end at the first.
                Serve(MeshPosition{col, row}, std::string(block.begin(), block.end()));
                ASSERT_EQ(Download(MeshPosition{col, row}), 0);
            }
        }
        TrafficCacheMarkStale();

        ASSERT_EQ(OVMapRefresh(id), 1);
        std::vector<std::uint32_t> thinned, every;
        int w = 0, h = 0;
        ASSERT_TRUE(maphost::WindowPixels(window, &thinned, &w, &h));
        TrafficSetSignThinning(0);
        ASSERT_EQ(OVMapRefresh(id), 1);
        ASSERT_TRUE(maphost::WindowPixels(window, &every, &w, &h));
        // Set back here, not only in TearDown, so that the next case's first refresh is thinned
        // again.
        TrafficSetSignThinning(1);
        // The loop below indexes both images by the size of one, so unequal sizes must stop the
        // test.
        ASSERT_EQ(thinned.size(), every.size());
        int differ = 0;
        for (std::size_t i = 0; i < every.size(); ++i) differ += thinned[i] != every[i];
        EXPECT_EQ(differ, 0);
        // Signs show at all: the sign rims' black is there.
        int black = 0;
        // Two blank windows would also match pixel for pixel; more than 100 zero pixels rule that
        // out.
        for (std::uint32_t p : every) black += p == 0;
        EXPECT_GT(black, 100);

        OVMapDeleteLayer(id);
        plat::DestroyWindow(window);
    }
}

}  // namespace
