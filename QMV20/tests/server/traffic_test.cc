// The map view control's traffic members against the loopback traffic server: the traffic
// fetched on the control's thread as the client's messages arrive, drawn, switched and hit
// through the control's members, its colours, and cleared.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "datakit/traffic_block.h"
#include "geodata/coords.h"
#include "https_test_server.h"
#include "ovmapctrl/traffic.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"
#include "server_fixture.h"

namespace {

namespace dk = datakit;
using namespace plat;
using qmv20_server_test::Differing;
using qmv20_server_test::kLat;
using qmv20_server_test::kLon;

// The secondary mesh of the centre (regional code 533946).
constexpr std::int32_t kMeshColumn = 1118;
constexpr std::int32_t kMeshRow = 1508;

struct Hits {
    bool ok = false;
    std::int32_t r = -1, o = -1, p = -1, s = -1;
    bool operator==(const Hits&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hits& h) {
    return os << h.ok << ": " << h.r << " " << h.o << " " << h.p << " " << h.s;
}

class QMV20TrafficTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20TrafficTest() : QMV20Fixture("qmv20-traffic") {}

    void TearDown() override {
        OVTrfSrvrClearChacheData();
        QMV20Fixture::TearDown();
    }

    // The control over the sample at the station, 1:12,500, in user mode.
    void ShowMap() {
        ctrl = ShowOnSampleData(kLon, kLat, 10);
        c.SetUserMode(true);
        c.Put("DirVisible", Variant::Bool(false));
        c.Put("ScaleVisible", Variant::Bool(false));
        c.Repaint();
    }

    // The window point's bearing texts through the control.
    void Bearing(int x, int y, std::string* lon, std::string* lat) {
        Bstr sx, sy;
        ASSERT_TRUE(c.Call("WinToBearing", {Variant::I4(x), Variant::I4(y), Variant::RefStr(&sx),
                                            Variant::RefStr(&sy)})
                        .boolVal());
        *lon = sx.ToCp932().value_or("");
        *lat = sy.ToCp932().value_or("");
    }

    // A block for the centre's mesh: a regulation and an obstacle (road kind 1 of the block,
    // 2 of the container) with their marks, a parking place and a service area, all at the
    // window's centre.
    dk::TrafficBlockDesc BlockAtCentre() {
        std::string lon, lat;
        Bearing(200, 150, &lon, &lat);
        AbsolutePoint p{};
        BearingToAbs(&p, lon.c_str(), lat.c_str());
        const std::int64_t lonSec = std::int64_t(p.x) * 3600 / 1310720;
        const std::int64_t latSec = std::int64_t(p.y) * 3600 / 1966080 - 90 * 3600;
        const dk::TrafficBase base =
            dk::TrafficBase::fromSeconds(std::uint32_t(lonSec), std::uint32_t(latSec));
        const std::int64_t bx = (lonSec * 1310720 + 1800) / 3600;
        const std::int64_t by = ((latSec + 90 * 3600) * 1966080 + 1800) / 3600;
        const dk::TrafficOffset at{std::uint16_t((p.x - bx + 32) / 64), std::uint16_t((p.y - by + 32) / 64)};

        dk::TrafficBlockDesc d;
        dk::TrafficRegulation r;
        r.kindA = 7;
        r.roadKind = 1;
        r.values = std::array<std::uint8_t, 2>{1, 0};
        r.lines.runs = {{dk::TrafficLinePoint{at.x, at.y, true},
                         dk::TrafficLinePoint{std::uint16_t(at.x + 100), at.y}}};
        d.regulations = dk::TrafficSectionDesc<dk::TrafficRegulation>{{dk::TrafficGroup<dk::TrafficRegulation>{base, {r}}}};
        dk::TrafficObstacle ob;
        ob.kindA = 2;
        ob.roadKind = 1;
        ob.lines.runs = {{dk::TrafficLinePoint{at.x, at.y, true}}};
        d.obstacles = dk::TrafficSectionDesc<dk::TrafficObstacle>{{dk::TrafficGroup<dk::TrafficObstacle>{base, {ob}}}};
        dk::TrafficParking pk;
        pk.kind = 2;
        pk.point = at;
        pk.name = Sjis("八重洲駐車場");
        d.parking = dk::TrafficSectionDesc<dk::TrafficParking>{{dk::TrafficGroup<dk::TrafficParking>{base, {pk}}}};
        dk::TrafficArea a;
        a.kind = 1;
        a.point = at;
        a.name = Sjis("海老名ＳＡ");
        d.areas = dk::TrafficSectionDesc<dk::TrafficArea>{{dk::TrafficGroup<dk::TrafficArea>{base, {a}}}};
        return d;
    }

    Hits HitCentre() {
        std::string lon, lat;
        Bearing(200, 150, &lon, &lat);
        Hits h;
        h.ok = c.Call("HitCheckTrfByPoint", {Variant::Text(lon), Variant::Text(lat), Variant::RefI4(&h.r),
                                             Variant::RefI4(&h.o), Variant::RefI4(&h.p), Variant::RefI4(&h.s)})
                   .boolVal();
        return h;
    }

    std::vector<std::string> HitTexts(std::int32_t kind, std::int32_t index, bool* ok) {
        Bstr t[4];
        *ok = c.Call("GetHitTrfInfomation",
                     {Variant::I4(kind), Variant::I4(index), Variant::RefStr(&t[0]), Variant::RefStr(&t[1]),
                      Variant::RefStr(&t[2]), Variant::RefStr(&t[3])})
                  .boolVal();
        std::vector<std::string> out;
        for (const Bstr& b : t) out.push_back(b.ToCp932().value_or("<bad>"));
        return out;
    }

    // Pumps and paints as the client's messages arrive until the picture differs from `before`;
    // false when it did not within a bound that only a hang reaches.
    bool WaitForChange(const Dib& before) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            c.Pump();
            c.Repaint();
            if (Differing(c.Snapshot(), before) != 0) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            WaitMessageTimeout(100);
        }
    }

    bool Switch(const char* member, std::initializer_list<Variant> args) {
        return c.Call(member, args).boolVal();
    }

    ovtest::HttpsTestServer server;
    qmv20::CQMV20Ctrl* ctrl = nullptr;
};

TEST_F(QMV20TrafficTest, FetchedShownHitAndCleared) {
    dk::TrafficServedMesh served;
    served.column = kMeshColumn;
    served.row = kMeshRow;
    ShowMap();
    served.block = BlockAtCentre();
    ASSERT_TRUE(server.Start(dk::trafficServerConfigJson({served}, "14:35", "/trf")));

    // Without the traffic server switched on nothing is asked for.
    EXPECT_FALSE(c.Call("GetTrafficInfomation").boolVal());
    c.Put("TrfServerURL", Variant::Text(server.BaseUrl() + "/trf"));
    c.Put("TrfServerUsed", Variant::Bool(true));
    c.Pump();
    EXPECT_EQ(server.Requests().size(), 0u);

    // Everything shown.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(Switch("SetTrafficRegInfomation", {Variant::I4(k), Variant::Bool(true)}));
        for (int j = 1; j <= 4; ++j)
            EXPECT_TRUE(Switch("SetTrafficJamInfomation", {Variant::I4(k), Variant::I4(j), Variant::Bool(true)}));
    }
    EXPECT_TRUE(Switch("SetTrafficParkInfomation", {Variant::Bool(true)}));
    EXPECT_TRUE(Switch("SetTrafficSAPAInfomation", {Variant::Bool(true)}));
    c.Repaint();
    const Dib before = c.Snapshot();

    // The time, then the view's meshes, each answered by a message the control handles.
    ASSERT_TRUE(c.Call("GetTrafficInfomation").boolVal());
    ASSERT_TRUE(WaitForChange(before));
    EXPECT_EQ(server.CountRequests("RCM=51"), 1);
    EXPECT_GE(server.CountRequests("mesh=533946"), 1);
    const Dib shown = c.Snapshot();

    EXPECT_EQ(HitCentre(), (Hits{true, 1, 1, 1, 1}));
    bool ok = false;
    EXPECT_EQ(HitTexts(9, 0, &ok).at(0), Sjis("2,八重洲駐車場"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(HitTexts(10, 0, &ok).at(0), Sjis("1,海老名ＳＡ"));
    EXPECT_TRUE(ok);
    // Past the hit count, another kind: refused.
    HitTexts(9, 1, &ok);
    EXPECT_FALSE(ok);
    HitTexts(8, 1, &ok);
    EXPECT_FALSE(ok);
    HitTexts(6, 0, &ok);
    EXPECT_FALSE(ok);
    HitTexts(7, -1, &ok);
    EXPECT_FALSE(ok);

    // Regulations of road kind 2 off: the flags of regulations and obstacles both follow, reach
    // the engine whole, and their marks are neither drawn nor hit.
    EXPECT_TRUE(Switch("SetTrafficRegInfomation", {Variant::I4(2), Variant::Bool(false)}));
    c.Repaint();
    const Dib noRoads = c.Snapshot();
    EXPECT_GT(Differing(noRoads, shown), 0u);
    EXPECT_EQ(HitCentre(), (Hits{true, 0, 0, 1, 1}));
    VARIANT_BOOL visible = -1;
    EXPECT_TRUE(c.Call("GetTrafficRegInfomation", {Variant::I4(2), Variant::RefBool(&visible)}).boolVal());
    EXPECT_FALSE(visible);
    std::int32_t reg[4] = {}, obs[4] = {};
    ASSERT_EQ(OVTrfGetRegInfo(ctrl->MapId(), reg), 1);
    ASSERT_EQ(OVTrfGetObsInfo(ctrl->MapId(), obs), 1);
    EXPECT_EQ(std::vector<std::int32_t>(reg, reg + 4), (std::vector<std::int32_t>{1, 0, 1, 1}));
    EXPECT_EQ(std::vector<std::int32_t>(obs, obs + 4), (std::vector<std::int32_t>{1, 0, 1, 1}));
    // Parking and areas switched off: not drawn, not hit.
    EXPECT_TRUE(Switch("SetTrafficParkInfomation", {Variant::Bool(false)}));
    EXPECT_TRUE(Switch("SetTrafficSAPAInfomation", {Variant::Bool(false)}));
    c.Repaint();
    EXPECT_GT(Differing(c.Snapshot(), noRoads), 0u);
    EXPECT_EQ(HitCentre(), (Hits{true, 0, 0, 0, 0}));
    visible = -1;
    EXPECT_TRUE(c.Call("GetTrafficParkInfomation", {Variant::RefBool(&visible)}).boolVal());
    EXPECT_FALSE(visible);

    // Cleared: the map draws without traffic again.
    EXPECT_TRUE(c.Call("ClearTrafficInfomation").boolVal());
    c.Repaint();
    EXPECT_EQ(Differing(c.Snapshot(), before), 0u);
}

// A value the engine refuses (here: a control without its window, whose map does not exist)
// is not answered by the getters afterwards.
TEST_F(QMV20TrafficTest, RefusedSwitchesAreNotReported) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    VARIANT_BOOL v = 0;
    EXPECT_FALSE(c.Call("SetTrafficJamInfomation", {Variant::I4(2), Variant::I4(3), Variant::Bool(true)}).boolVal());
    ASSERT_TRUE(c.Call("GetTrafficJamInfomation", {Variant::I4(2), Variant::I4(3), Variant::RefBool(&v)}).boolVal());
    EXPECT_FALSE(v);
    EXPECT_FALSE(c.Call("SetTrafficRegInfomation", {Variant::I4(1), Variant::Bool(true)}).boolVal());
    ASSERT_TRUE(c.Call("GetTrafficRegInfomation", {Variant::I4(1), Variant::RefBool(&v)}).boolVal());
    EXPECT_FALSE(v);
    EXPECT_FALSE(c.Call("SetTrafficSAPAInfomation", {Variant::Bool(true)}).boolVal());
    ASSERT_TRUE(c.Call("GetTrafficSAPAInfomation", {Variant::RefBool(&v)}).boolVal());
    EXPECT_FALSE(v);
    EXPECT_FALSE(c.Call("SetTrafficParkInfomation", {Variant::Bool(true)}).boolVal());
    ASSERT_TRUE(c.Call("GetTrafficParkInfomation", {Variant::RefBool(&v)}).boolVal());
    EXPECT_FALSE(v);
    // Once the window and its map exist, the same calls are taken and reported.
    UseSampleData();
    ASSERT_EQ(c.Show(400, 300), S_OK);
    EXPECT_TRUE(c.Call("SetTrafficParkInfomation", {Variant::Bool(true)}).boolVal());
    ASSERT_TRUE(c.Call("GetTrafficParkInfomation", {Variant::RefBool(&v)}).boolVal());
    EXPECT_TRUE(v);
}

TEST_F(QMV20TrafficTest, SwitchesAndColours) {
    ShowMap();
    // A new window answers the engine's settings of its map.
    const int id = ctrl->MapId();
    std::uint32_t masks[4] = {};
    std::int32_t reg[4] = {}, obs[4] = {}, park = -1, sapa = -1;
    ASSERT_EQ(OVTrfGetJamInfo(id, masks), 1);
    ASSERT_EQ(OVTrfGetRegInfo(id, reg), 1);
    ASSERT_EQ(OVTrfGetObsInfo(id, obs), 1);
    ASSERT_EQ(OVTrfGetParkInfo(id, &park), 1);
    ASSERT_EQ(OVTrfGetSaPaInfo(id, &sapa), 1);
    for (int k = 1; k <= 4; ++k) {
        VARIANT_BOOL shown = 0;
        for (int j = 1; j <= 4; ++j) {
            ASSERT_TRUE(c.Call("GetTrafficJamInfomation", {Variant::I4(k), Variant::I4(j), Variant::RefBool(&shown)}).boolVal());
            EXPECT_EQ(shown != 0, (masks[k - 1] >> (j - 1) & 1u) != 0) << k << " " << j;
        }
        ASSERT_TRUE(c.Call("GetTrafficRegInfomation", {Variant::I4(k), Variant::RefBool(&shown)}).boolVal());
        EXPECT_EQ(shown != 0, reg[k - 1] != 0) << k;
    }
    VARIANT_BOOL shown = 0;
    ASSERT_TRUE(c.Call("GetTrafficParkInfomation", {Variant::RefBool(&shown)}).boolVal());
    EXPECT_EQ(shown != 0, park != 0);
    ASSERT_TRUE(c.Call("GetTrafficSAPAInfomation", {Variant::RefBool(&shown)}).boolVal());
    EXPECT_EQ(shown != 0, sapa != 0);

    // Kinds outside 1..4 are refused without an error.
    VARIANT_BOOL v = 0;
    EXPECT_FALSE(c.Call("GetTrafficJamInfomation", {Variant::I4(0), Variant::I4(1), Variant::RefBool(&v)}).boolVal());
    EXPECT_FALSE(c.Call("SetTrafficJamInfomation", {Variant::I4(1), Variant::I4(5), Variant::Bool(true)}).boolVal());
    EXPECT_FALSE(c.Call("SetTrafficRegInfomation", {Variant::I4(5), Variant::Bool(true)}).boolVal());
    std::int32_t col = 0, row = 0;
    EXPECT_FALSE(c.Call("GetTrafficJamColor", {Variant::I4(0), Variant::RefI4(&col), Variant::RefI4(&row)}).boolVal());
    Bstr last;
    EXPECT_EQ(c.Call("GetLastErr", {Variant::RefStr(&last)}).i4(), 0);

    // One jam bit at a time, the others kept.
    EXPECT_TRUE(c.Call("SetTrafficJamInfomation", {Variant::I4(3), Variant::I4(2), Variant::Bool(true)}).boolVal());
    EXPECT_TRUE(c.Call("SetTrafficJamInfomation", {Variant::I4(3), Variant::I4(4), Variant::Bool(false)}).boolVal());
    EXPECT_TRUE(c.Call("GetTrafficJamInfomation", {Variant::I4(3), Variant::I4(2), Variant::RefBool(&v)}).boolVal());
    EXPECT_TRUE(v);
    EXPECT_TRUE(c.Call("GetTrafficJamInfomation", {Variant::I4(3), Variant::I4(4), Variant::RefBool(&v)}).boolVal());
    EXPECT_FALSE(v);

    // Colours: a cell set by column and row reads back the same; the corners of the grid.
    struct Cell {
        std::int32_t col, row;
    };
    for (const Cell k : {Cell{1, 1}, Cell{18, 14}, Cell{5, 3}}) {
        EXPECT_TRUE(c.Call("SetTrafficJamColor", {Variant::I4(2), Variant::I4(k.col), Variant::I4(k.row)}).boolVal());
        EXPECT_TRUE(c.Call("GetTrafficJamColor", {Variant::I4(2), Variant::RefI4(&col), Variant::RefI4(&row)}).boolVal());
        EXPECT_EQ(std::make_pair(col, row), std::make_pair(k.col, k.row));
        EXPECT_TRUE(c.Call("SetTrafficRegColor", {Variant::I4(k.col), Variant::I4(k.row)}).boolVal());
        EXPECT_TRUE(c.Call("GetTrafficRegColor", {Variant::RefI4(&col), Variant::RefI4(&row)}).boolVal());
        EXPECT_EQ(std::make_pair(col, row), std::make_pair(k.col, k.row));
    }
    // A bad column is reported before a bad row; the colour stays.
    struct Bad {
        std::int32_t col, row, message;
    };
    for (const Bad b : {Bad{19, 0, 40020}, Bad{0, 1, 40020}, Bad{1, 15, 40021}, Bad{1, 0, 40021}}) {
        EXPECT_FALSE(c.Call("SetTrafficRegColor", {Variant::I4(b.col), Variant::I4(b.row)}).boolVal());
        EXPECT_EQ(c.Call("GetLastErr", {Variant::RefStr(&last)}).i4(), b.message);
        EXPECT_FALSE(last.str().empty());
    }
    EXPECT_TRUE(c.Call("GetTrafficRegColor", {Variant::RefI4(&col), Variant::RefI4(&row)}).boolVal());
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(5, 3));
}

}  // namespace
