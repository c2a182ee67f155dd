// The traffic overlay end to end through the engine's exports: a map with its traffic switched on
// asks the loopback HTTPS traffic server for the time and the meshes under its surface, the
// posted messages arrive, and the redraw shows the congestion, the sign and the caption with the
// server's time; deleting the traffic takes it all away again.
#include <gtest/gtest.h>

#include "../../src/traffic/traffic_block.h"
#include "platform/dc.h"
#include "platform/text.h"
#include "traffic_map.h"

namespace {

using namespace datakit;
using trftest::TrafficMap;

class TrafficOverlayTest : public TrafficMap {};

TEST_F(TrafficOverlayTest, DownloadedTrafficIsDrawnWithItsTime) {
    TrafficBlockDesc d;
    TrafficJam jam;
    jam.level = 3;
    jam.roadKind = 0;
    jam.head = true;
    jam.points = {Off(100, 200), Off(400, 200)};
    d.congestion = OneGroup<TrafficJam>({jam});
    TrafficParking p;
    p.kind = 1;
    p.point = Off(500, 100);
    d.parking = OneGroup<TrafficParking>({p});
    const Bytes block = writeTrafficBlock(d);
    Serve(trftest::kTokyoMesh, std::string(block.begin(), block.end()));

    // Start from nothing: no time, no blocks in the client or the engine.
    ASSERT_EQ(OVTrfDeleteInfomation(id), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const std::uint32_t c = JamColour(3, 0);
    EXPECT_EQ(Count(c, 0, 0, 639, 479), 0);
    const MapTile& caption = inst->surface.tiles[kTileTraffic];
    EXPECT_EQ(caption.shown, 0);

    // The map asks; the messages come back with success.
    const int before = server.CountRequests("RCM=51");
    ASSERT_EQ(OVTrfGetTimeInfomation(id, messages, trftest::kTimeMessage), 1);
    ASSERT_EQ(Wait(trftest::kTimeMessage), 0);
    EXPECT_EQ(server.CountRequests("RCM=51"), before + 1);
    const int queued = OVTrfGetDataInfomation(id, messages, trftest::kDataMessage);
    ASSERT_GE(queued, 1);
    int served = 0;
    for (int i = 0; i < queued; ++i) {
        const int r = Wait(trftest::kDataMessage);
        ASSERT_TRUE(r == 0 || r == kTrafficMissingStatus) << r;
        served += r == 0;
    }
    EXPECT_EQ(served, 1);

    // The redraw the host makes on the messages shows the traffic and the caption.
    plat::Dc& tileDc = *caption.dc;
    tileDc.StartRecording();
    tileDc.ClearLog();
    ASSERT_EQ(OVMapRedraw(id), 1);
    tileDc.StopRecording();
    const std::vector<int> rows = [&] {
        std::vector<int> out;
        const auto col = Column(250, 180, 220);
        for (int i = 0; i < int(col.size()); ++i)
            if (col[std::size_t(i)] == c) out.push_back(180 + i);
        return out;
    }();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_GT(Count(c, 390, 180, 402, 199), 6);  // the head at the east end
    EXPECT_EQ(SignMismatches(*TrafficParkingSymbol(1), 500, 100), 0);
    ASSERT_EQ(caption.shown, 1);
    std::vector<std::string> texts;
    for (const plat::DcCall& call : tileDc.Log())
        if (call.op == plat::DcOp::TextOut) texts.push_back(call.text);
    EXPECT_EQ(texts, std::vector<std::string>{plat::Sjis("交通情報　14時 35分現在")});
    const int left = 640 - caption.rightOffset;
    int differs = 0, inked = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 155; ++x) {
            const std::uint32_t t = caption.bitmap.Pixel(x, y) & 0xFFFFFF;
            differs += Pixel(left + x, caption.top + y) != t;
            inked += x > 8 && x < 150 && y > 4 && y < 17 && t != 0xFFFFFF;
        }
    }
    EXPECT_EQ(differs, 0);
    EXPECT_GT(inked, 40);  // the text is on it

    // Deleting the traffic: nothing is drawn until new data arrives.
    ASSERT_EQ(OVTrfDeleteInfomation(id), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Count(c, 0, 0, 639, 479), 0);
    EXPECT_EQ(caption.shown, 0);
}

}  // namespace
