// The toll information object after local calculations on the synthetic grid data set with toll
// bodies: its answers per toll section and vehicle body kind against the fares the data set was
// written with, the control's index and body kind errors, and the records it accepts: only those
// a route control holds, refused once released, and never read after its control is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../qmrt_grid_fixture.h"
#include "datakit/route_blocks.h"
#include "platform/server.h"

namespace {

using namespace qmrt_test;

constexpr const char* kIndexError = "!インデックスの値が範囲を超えています。";
constexpr const char* kNoResult = "!経路計算結果がありません";
const std::string kInvalidValue = "!" + Cp932ToUtf8(StandardErrorText(CTL_E_INVALIDPROPERTYVALUE)).value_or("?");

// The toll route of the grid's data set: its gates H0 .. H11 from the west, named in 12 bytes
// ("東京中央ジャンクション" and "1号東京中央入口" cut before the character that does not fit),
// the line "湾岸高速道路1号線" cut to "湾岸高速道路"; the fare from Ha to Hb is 100 + 50 |a - b|
// yen, times the body's share, in tens of yen.
int GateOf(const std::string& name) {
    if (name == "東京中央ジャ") return 0;
    if (name == "1号東京中央入") return 1;
    int n = -1;
    if (name.rfind("第", 0) == 0) n = std::stoi(name.substr(std::string("第").size()));
    EXPECT_EQ(name, "第" + std::to_string(n) + "料金所");
    return n;
}
std::int32_t Charge(int a, int b, int bodyKind) {
    const unsigned share[7] = {100, 80, 120, 165, 275, 0, 0};
    const unsigned fare = 100 + 50 * static_cast<unsigned>(std::abs(a - b));
    return static_cast<std::int32_t>(fare * share[bodyKind] / 100 * 10);
}

ComPtr<IDispatch> Object(const std::string& answerOf, const Variant& v) {
    EXPECT_EQ(v.vt(), VT_DISPATCH) << answerOf;
    return ComPtr<IDispatch>(v.vt() == VT_DISPATCH ? v.dispatch() : nullptr);
}

// The object that TollWayChargeInfo(kind, index) hands out.
ComPtr<IDispatch> TollInfo(IDispatch* ctrl, int kind, int index) {
    const std::optional<Variant> v =
        DispatchDriver::Borrowing(ctrl).CallByName("TollWayChargeInfo", {Variant::I4(kind), Variant::I4(index)});
    return Object("TollWayChargeInfo", v.value_or(Variant()));
}

// A toll information object made by its ProgID through the library's class object, as a script
// makes one (the library registered in the test's registry).
ComPtr<IDispatch> NewTollInfo() {
    EXPECT_EQ(ServerRegister(qmrt::Module(), "libQMRTV20.so"), S_OK);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(qmrt::kProgIdTollInfo, &clsid), S_OK);
    EXPECT_EQ(clsid, qmrt::kClsidCHGINF);
    IClassFactory* factory = nullptr;
    if (ServerGetClassObject(qmrt::Module(), clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) {
        ADD_FAILURE() << "no class object";
        return {};
    }
    IDispatch* d = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    factory->Release();
    return ComPtr<IDispatch>::Adopt(d);
}

class QMRTTolls : public GridRouteTest {
protected:
    // The route over three toll sections: H0 to H2, H3 to H6, H6 to H9.
    void TollRoute(RunningCtrl& c) {
        Ready(c);
        SetPoint(c, 0, 300, 200);
        SetPoint(c, 1, 2000, 3000);
        SetPoint(c, 2, 4000, 700);
        SetPoint(c, 3, 6000, 3000);
        SetPoint(c, 11, 7300, 600);
        ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    }
    // Every text member of a toll information object, in a row.
    static std::string Texts(IDispatch* t) {
        std::string s;
        for (const char* m : {"EnterRosen", "EnterName", "ExitRosen", "ExitName", "EnterTime", "ExitTime", "ETCInfo",
                              "ETCInfoDetail", "GetStartTime"})
            s += Call(t, m) + "|";
        return s;
    }
};

TEST_F(QMRTTolls, ChargesAndGatesOfEachTollSectionAndOfTheWholeRoute) {
    datakit::GridSpec spec;
    spec.tolls = true;
    Build(spec, datakit::RouteDataForm::Volumes);
    RunningCtrl c;
    TollRoute(c);
    // Toll bodies 5 and 6 have no data: their kinds are not priced, which is not "no toll".
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(kind)}), kind <= 4 ? "3" : "-1") << kind;

    // Each section: its gates, its line and per body kind the fare between its gates.
    std::vector<std::pair<int, int>> gates;
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        auto t = TollInfo(c.d(), 1, s);
        EXPECT_EQ(Call(t.get(), "EnterRosen"), "湾岸高速道路");
        EXPECT_EQ(Call(t.get(), "ExitRosen"), "湾岸高速道路");
        const int a = GateOf(Call(t.get(), "EnterName")), b = GateOf(Call(t.get(), "ExitName"));
        EXPECT_LT(a, b);
        if (!gates.empty()) {
            EXPECT_GE(a, gates.back().second);
        }
        gates.push_back({a, b});
        for (int kind = 1; kind <= 4; ++kind) {
            t = TollInfo(c.d(), kind, s);
            EXPECT_EQ(Call(t.get(), "NormalCharge"), std::to_string(Charge(a, b, kind))) << kind;
            EXPECT_EQ(Call(t.get(), "ETCCharge"), "0");
        }
        EXPECT_EQ(Texts(t.get()).substr(Texts(t.get()).find("||")), "||||||");
    }
    EXPECT_EQ(gates.front().first, 0);
    // Section 0 is the whole route: the first entrance, the last exit, the charges added.
    auto whole = TollInfo(c.d(), 3, 0);
    EXPECT_EQ(Call(whole.get(), "EnterName"), "東京中央ジャ");
    EXPECT_EQ(Call(whole.get(), "ExitName"), "第" + std::to_string(gates.back().second) + "料金所");
    std::int32_t sum = 0;
    for (const auto& [a, b] : gates) sum += Charge(a, b, 3);
    EXPECT_EQ(Call(whole.get(), "NormalCharge"), std::to_string(sum));
    EXPECT_EQ(Get(whole.get(), "RouteServerUsed"), "False");
    EXPECT_EQ(Call(c.d(), "StartTime"), "");

    // The control's errors: body kinds 1..6, toll sections 0..count.
    const std::string kinds = std::string(kIndexError) + "(1-6)";
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(3), Variant::I4(4)}), std::string(kIndexError) + "(0-3)");
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(3), Variant::I4(-1)}), std::string(kIndexError) + "(0-3)");
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(0), Variant::I4(0)}), kinds);
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(7), Variant::I4(1)}), kinds);
    EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(0)}), kinds);
    EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(7)}), kinds);
    // A refused call changed nothing: the object still answers section 0 of body kind 3.
    EXPECT_EQ(Call(whole.get(), "NormalCharge"), std::to_string(sum));

    // The object's own setters take any value; out of range it answers empty texts and 0.
    Call(whole.get(), "SetBodyType", {Variant::I4(7)});
    EXPECT_EQ(Call(whole.get(), "NormalCharge"), "0");
    Call(whole.get(), "SetBodyType", {Variant::I4(1)});
    for (int s : {4, -1}) {
        Call(whole.get(), "SetSectionNo", {Variant::I4(s)});
        EXPECT_EQ(Texts(whole.get()), "|||||||||") << s;
        EXPECT_EQ(Call(whole.get(), "NormalCharge"), "0") << s;
    }
}

TEST_F(QMRTTolls, RouteWithoutTollsAndNoRouteHeld) {
    Build(datakit::GridSpec{});  // no toll bodies
    RunningCtrl c;
    Ready(c);
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(1), Variant::I4(0)}), kNoResult);
    // A route that keeps off the highway (along y = 200; the highway runs along y = 960).
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 1500, 200);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(2)}), "0");
    auto t = TollInfo(c.d(), 2, 0);
    EXPECT_EQ(Texts(t.get()), "|||||||||");
    EXPECT_EQ(Call(t.get(), "NormalCharge"), "0");
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(2), Variant::I4(1)}), std::string(kIndexError) + "(0-0)");
    // After CalcRoute2 no route is held.
    ASSERT_EQ(Calc(c.d(), "CalcRoute2"), 0);
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(2), Variant::I4(0)}), kNoResult);
    // A route over the highway of this data set, which has no toll bodies: its tolls are not
    // known for any body kind.
    SetPoint(c, 11, 7300, 4900);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(kind)}), "-1") << kind;
}

// A route whose goal lies on the highway between H6 and H7, where no highway link near its end
// names an exit (the links to H5, H6 and H7 lose their exit entries in every body): no body can
// price the toll road, and every body kind counts -1 instead of "no toll", those without data
// (kinds 5 and 6) too; the whole route's object is still there. Then, in a row, a route that
// leaves the highway at a gate counts its records again for every kind with data.
TEST_F(QMRTTolls, ARouteEndingOnTheHighwayCountsItsTollsUnpriced) {
    datakit::GridSpec spec;
    spec.tolls = true;
    Build(spec, datakit::RouteDataForm::Volumes);
    for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
        const datakit::Road& road = graph_.roads[r];
        const bool east = graph_.nodes[road.from].x < graph_.nodes[road.to].x;
        const std::uint32_t to = east ? road.to : road.from;
        if (!road.highway || (to != graph_.tollGates[5].node && to != graph_.tollGates[6].node &&
                              to != graph_.tollGates[7].node))
            continue;
        const datakit::LinkId id = data_.link({r, east});
        for (auto& [body, blocks] : data_.set.tollBodies)
            for (datakit::RouteBlock& b : blocks) {
                if (b.kind != (0x50000u | datakit::kKindTollGateLinks) || b.key != std::uint32_t{id.parcel} << 16)
                    continue;
                const auto word = [&](std::size_t w) { return static_cast<std::uint16_t>(b.data[2 * w] | b.data[2 * w + 1] << 8); };
                std::vector<datakit::TollGateLink> kept;
                for (std::size_t i = 0; i < word(12); ++i) {
                    const datakit::TollGateLink e{word(14 + 4 * i), word(15 + 4 * i), word(16 + 4 * i), word(17 + 4 * i)};
                    if (e.key != id.link || (e.flags & datakit::kGateExit) == 0) kept.push_back(e);
                }
                b.data = datakit::buildTollGateLinks(b.key, kept);
            }
    }
    datakit::writeSyntheticRouteData(data_, dataDir_);
    RunningCtrl c;
    Ready(c);
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 320 + 640 * 6 + 320, 960);  // the highway runs along y = 960
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(kind)}), "-1") << kind;
    // The whole route's object is still handed out, without records.
    auto t = TollInfo(c.d(), 1, 0);
    EXPECT_EQ(Call(t.get(), "NormalCharge"), "0");
    EXPECT_EQ(Call(t.get(), "GetTollWayChargeCount", {Variant::I4(1)}), "-1");
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(1), Variant::I4(1)}), std::string(kIndexError) + "(0-0)");

    SetPoint(c, 11, 7300, 600);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    ASSERT_GE(c.ctrl->HeldTollCount(), 1u);
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(kind)}),
                  kind <= 4 ? std::to_string(c.ctrl->HeldTollCount()) : std::string("-1"))
            << kind;
}

// A toll information object made by a script takes only records a route control holds: record
// addresses of its own making, a pointer into a held array, or more records than the array has
// are refused; once the control releases the records the object answers with an error.
TEST_F(QMRTTolls, OnlyRecordsAControlHoldsAreRead) {
    datakit::GridSpec spec;
    spec.tolls = true;
    Build(spec, datakit::RouteDataForm::Volumes);
    RunningCtrl c;
    TollRoute(c);
    void* tolls = const_cast<void*>(c.ctrl->HeldTollRecords());
    void* result = const_cast<void*>(c.ctrl->HeldResult());
    ASSERT_EQ(c.ctrl->HeldTollCount(), 3u);
    const std::size_t bytes = 3 * qmrt::kTollRecordBytes;

    auto t = NewTollInfo();
    std::vector<unsigned char> made(bytes, 'A');
    const auto setInfo = [&](Variant record, int count) {
        return Call(t.get(), "SetCliantInfo", {Variant::RefVariant(&record), Variant::I4(count)});
    };
    const auto setResult = [&](Variant record) { return Call(t.get(), "SetRouteResult", {Variant::RefVariant(&record)}); };
    const struct {
        Variant record;
        int count;
    } refused[] = {
        {Variant::Record(qmrt::kTollRecordType, made.data(), made.size()), 1},     // not a control's
        {Variant::Record(qmrt::kTollRecordType, tolls, bytes), 4},                 // more than it has
        {Variant::Record(qmrt::kTollRecordType, tolls, bytes - 1), 3},             // more than the slot says
        {Variant::Record(qmrt::kTollRecordType, tolls, bytes), -1},
        {Variant::Record(qmrt::kTollRecordType, static_cast<char*>(tolls) + 84, bytes - 84), 1},  // inside one
        {Variant::Record(qmrt::kRouteResultType, tolls, bytes), 1},               // another type
        {Variant::Record(qmrt::kTollRecordType, result, c.ctrl->HeldResultSize()), 1},  // a result
        {Variant::Record(qmrt::kTollRecordType, nullptr, 0), 2},                   // none, counted
        {Variant(), 1},
        {Variant::I4(12345678), 1},
        {Text("0x1234"), 0},
    };
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(setInfo(refused[i].record, refused[i].count), kInvalidValue) << i;
    EXPECT_EQ(setResult(Variant::Record(qmrt::kRouteResultType, made.data(), made.size())), kInvalidValue);
    EXPECT_EQ(setResult(Variant::Record(qmrt::kRouteResultType, tolls, bytes)), kInvalidValue);
    EXPECT_EQ(setResult(Variant::I4(12345678)), kInvalidValue);
    // Nothing was taken: it answers as an object without records.
    EXPECT_EQ(Call(t.get(), "GetTollWayChargeCount", {Variant::I4(1)}), "0");
    EXPECT_EQ(Call(t.get(), "NormalCharge"), "0");

    // The control's records, two of the three: the object answers as the control's does.
    EXPECT_EQ(setInfo(Variant::Record(qmrt::kTollRecordType, tolls, bytes), 2), "");
    EXPECT_EQ(setResult(Variant::Record(qmrt::kRouteResultType, result, c.ctrl->HeldResultSize())), "");
    Call(t.get(), "SetBodyType", {Variant::I4(4)});
    Call(t.get(), "SetSectionNo", {Variant::I4(0)});
    EXPECT_EQ(Call(t.get(), "GetTollWayChargeCount", {Variant::I4(4)}), "2");
    auto mine = TollInfo(c.d(), 4, 1);
    const std::int64_t first = std::stoll(Call(mine.get(), "NormalCharge"));
    mine = TollInfo(c.d(), 4, 2);
    const std::int64_t second = std::stoll(Call(mine.get(), "NormalCharge"));
    EXPECT_EQ(Call(t.get(), "NormalCharge"), std::to_string(first + second));
    mine = TollInfo(c.d(), 4, 2);
    EXPECT_EQ(Call(t.get(), "ExitName"), Call(mine.get(), "ExitName"));
    // In server mode it asks the engine about the held result: the records the local
    // calculation handed out with it, all three.
    EXPECT_EQ(Put(t.get(), "RouteServerUsed", Variant::Bool(true)), "");
    EXPECT_EQ(Call(t.get(), "GetTollWayChargeCount", {Variant::I4(4)}), "3");
    EXPECT_EQ(Call(t.get(), "GetStartTime"), "");
    EXPECT_EQ(Put(t.get(), "RouteServerUsed", Variant::Bool(false)), "");

    // A new calculation releases them: the object answers with an error, in both modes, also
    // when the engine happens to hand out a block at the same address again.
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    for (const char* m : {"EnterName", "ExitRosen", "NormalCharge", "ETCCharge", "EnterTime"})
        EXPECT_EQ(Call(t.get(), m), kNoResult) << m;
    EXPECT_EQ(Call(t.get(), "GetTollWayChargeCount", {Variant::I4(1)}), kNoResult);
    EXPECT_EQ(Put(t.get(), "RouteServerUsed", Variant::Bool(true)), "");
    EXPECT_EQ(Call(t.get(), "EnterName"), kNoResult);
    // Given none, it answers as an object without records again.
    EXPECT_EQ(setResult(Variant()), "");
    EXPECT_EQ(setInfo(Variant::Record(qmrt::kTollRecordType, nullptr, 0), 0), "");
    EXPECT_EQ(Call(t.get(), "EnterName"), "");
    EXPECT_EQ(Put(t.get(), "RouteServerUsed", Variant::Bool(false)), "");
    EXPECT_EQ(Call(t.get(), "NormalCharge"), "0");

    // ClearRoute detaches the control's own object: it answers as one without records.
    mine = TollInfo(c.d(), 1, 1);
    Call(c.d(), "ClearRoute");
    EXPECT_EQ(Texts(mine.get()), "|||||||||");
    EXPECT_EQ(Call(mine.get(), "NormalCharge"), "0");
    EXPECT_EQ(Call(mine.get(), "GetTollWayChargeCount", {Variant::I4(1)}), "0");
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(1), Variant::I4(0)}), kNoResult);
}

// The objects a host keeps after the control is gone: the toll information object answers with
// an error, and takes no records any more.
TEST_F(QMRTTolls, TollInformationOutlivingItsControl) {
    datakit::GridSpec spec;
    spec.tolls = true;
    Build(spec, datakit::RouteDataForm::Volumes);
    ComPtr<IDispatch> kept;
    std::string enter;
    {
        RunningCtrl c;
        TollRoute(c);
        kept = TollInfo(c.d(), 2, 1);
        enter = Call(kept.get(), "EnterName");
        EXPECT_EQ(enter, "東京中央ジャ");
    }
    for (const char* m : {"EnterName", "EnterRosen", "ExitName", "ExitRosen", "NormalCharge", "ETCCharge",
                          "EnterTime", "ETCInfo", "GetStartTime"})
        EXPECT_EQ(Call(kept.get(), m), kNoResult) << m;
    EXPECT_EQ(Call(kept.get(), "GetTollWayChargeCount", {Variant::I4(2)}), kNoResult);
    Variant none;
    EXPECT_EQ(Call(kept.get(), "SetRouteResult", {Variant::RefVariant(&none)}), kNoResult);
    EXPECT_EQ(Put(kept.get(), "RouteServerUsed", Variant::Bool(true)), "");
    EXPECT_EQ(Call(kept.get(), "EnterName"), kNoResult);
}

}  // namespace
