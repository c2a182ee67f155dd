// The scale bar control: its scale table, its dialog and slider, its properties, the link to a
// map view control in both directions (driven by injected mouse input), unlinking and tearing
// down in either order, and a container program in a process of its own that drives both.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../src/sbar/sbar.h"
#include "../qmv20_fixture.h"
#include "ovmapctrl/map.h"
#include "platform/dispatch.h"
#include "platform/dlg.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr SCODE kInvalid = static_cast<SCODE>(0x800A017C);

// The row of the slider's thumb: the middle of the thumb's colour down the slider's middle
// column; -1 when there is none.
int ThumbRow(HWND slider) {
    UpdateWindow(slider);
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!GetWindowPixels(slider, &px, &w, &h)) return -1;
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y) {
        if ((px[static_cast<std::size_t>(y * w + w / 2)] & 0xFFFFFF) == 0x000080) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return first < 0 ? -1 : (first + last + 1) / 2;
}

// The rows of the tick marks drawn at the slider's left edge.
std::vector<int> TickRows(HWND slider, int x) {
    UpdateWindow(slider);
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    std::vector<int> rows;
    if (!GetWindowPixels(slider, &px, &w, &h)) return rows;
    for (int y = 0; y < h; ++y)
        if ((px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF) == 0) rows.push_back(y);
    return rows;
}

SCODE ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AutomationError& e) {
        return e.scode();
    }
    return 0;
}

// An object that answers CtrlPtr with any handle: not a map view control.
class Impostor : public DispatchObject {
public:
    explicit Impostor(std::int32_t handle) : handle_(handle) {}
    std::int32_t GetCtrlPtr() { return handle_; }

protected:
    const DispatchTable& DispTable() const override {
        static const DispatchTable t("_DImpostor", Guid("{2B0C7A44-4F7E-4C51-9C2B-7D1E53B0F001}"),
                                     {PropertyGet<&Impostor::GetCtrlPtr>("CtrlPtr", 1)});
        return t;
    }

private:
    std::int32_t handle_;
};

TEST(ScaleBarTableTest, DenominatorsStandardScalesAndIndexOf) {
    const auto& t = ScaleBarTable();
    const std::pair<int, std::uint32_t> entries[] = {
        {0, 12800000}, {1, 12160000}, {10, 6400000}, {11, 6080000}, {20, 3200000}, {40, 800000},
        {50, 400000},  {60, 200000},  {70, 100000},  {80, 50000},   {90, 25000},   {91, 23800},
        {100, 13000},  {101, 12500},  {102, 11800},  {109, 7600},   {110, 7000},   {111, 6600},
        {112, 6200},   {113, 5800},   {120, 3000},   {121, 2900},   {125, 2500},   {140, 1000}};
    for (auto [i, d] : entries) EXPECT_EQ(t[i].denominator, d) << i;
    for (int i = 1; i < kScaleBarEntries; ++i) EXPECT_LT(t[i].denominator, t[i - 1].denominator) << i;
    // The standard scales are the map's 17 scale steps.
    std::vector<std::uint32_t> standard;
    for (const ScaleBarEntry& e : t)
        if (e.standard) standard.push_back(e.denominator);
    EXPECT_EQ(standard, (std::vector<std::uint32_t>{12800000, 6400000, 3200000, 1600000, 800000,
                                                    400000, 200000, 100000, 50000, 25000, 12500,
                                                    6200, 3000, 2500, 2000, 1500, 1000}));
    const std::pair<std::int64_t, int> index[] = {
        {12500000, 1}, {500, 140}, {20000000, 0}, {12800000, 0}, {25000, 90}, {24999, 91},
        {1000, 140},   {1001, 140}, {1100, 139}, {0, 140}, {-5, 140}};
    for (auto [d, i] : index) EXPECT_EQ(ScaleBarIndexOf(d), i) << d;
}

class QMSBarTest : public qmv20_test::QMV20Fixture {
protected:
    QMSBarTest() : QMV20Fixture("qmsbar") {}
    void TearDown() override {
        b.Close();
        b2.Close();
        QMV20Fixture::TearDown();
    }
    // A scale bar object of the core in its own container, shown at its first size.
    CQMSBarCtrl* PlaceBar(TestContainer& into, int w = 27, int h = 336) {
        auto* bar = new CQMSBarCtrl;
        IUnknown* u = bar->Unknown();
        EXPECT_EQ(into.Attach(u), S_OK);
        u->Release();
        EXPECT_EQ(into.InitNew(), S_OK);
        EXPECT_EQ(into.Show(w, h), S_OK);
        return bar;
    }
    HWND SliderOf(CQMSBarCtrl* bar) {
        C_ScaleSliderCtrl* s = bar->Dlg().Slider();
        return s != nullptr ? s->hwnd() : nullptr;
    }
    int SliderPos(CQMSBarCtrl* bar) {
        C_ScaleSliderCtrl* s = bar->Dlg().Slider();
        return s != nullptr ? s->Pos() : -1;
    }
    // A map view control without map data, shown 400 x 300 centred at (kLon, kLat) at the scale
    // step and painted: a map without data draws its background at every scale, so it takes
    // every scale that the bar gives it.
    CQMV20Ctrl* ShowWithoutMapData(std::int32_t scale) {
        CQMV20Ctrl* ctrl = Place();
        EXPECT_EQ(c.InitNew(), S_OK);
        c.Put("ErrorDialogShow", Variant::Bool(false));
        EXPECT_EQ(c.Show(400, 300), S_OK);
        c.Put("CenterX", Variant::Text(kLon));
        c.Put("CenterY", Variant::Text(kLat));
        c.Put("MapScale", Variant::I4(scale));
        c.Repaint();
        c.ClearEvents();
        return ctrl;
    }
    // The map's denominator.
    std::int64_t MapDenominator() { return static_cast<std::int64_t>(c.Get("MapScaleEx").i4()) * 100; }
    void Link(CQMSBarCtrl* bar) { c.Put("QMSBar", Variant::Dispatch(bar->Self())); }
    // The bar in `b` saved and closed, and a new bar in `b2` loaded from what it saved; null
    // (with a failure) when the new bar cannot be placed or loaded.
    CQMSBarCtrl* SavedAndLoadedAgain() {
        const std::string text = b.SaveBagText();
        b.Close();
        auto* again = new CQMSBarCtrl;
        IUnknown* u = again->Unknown();
        const HRESULT attached = b2.Attach(u);
        u->Release();
        EXPECT_EQ(attached, S_OK);
        if (attached != S_OK) return nullptr;
        EXPECT_EQ(b2.LoadBag(text), S_OK);
        return again;
    }
    TestContainer b;
    TestContainer b2;
};

TEST_F(QMSBarTest, DialogSliderAndButtonsAsLaidOut) {
    CQMSBarCtrl* bar = PlaceBar(b);
    C_ScaleBarDlg& d = bar->Dlg();
    ASSERT_NE(d.hwnd(), nullptr);
    EXPECT_EQ(GetParent(d.hwnd()), b.ControlWindow());
    EXPECT_EQ(GetWindowLongPtr(d.hwnd(), GWLP_ID), kScaleBarDialog);
    Rect r{};
    GetWindowRect(d.hwnd(), &r);
    EXPECT_EQ(r, (Rect{0, 0, 27, 336}));
    // Vertical: the arrows at the ends, the slider between them.
    GetWindowRect(d.Item(kIdScaleUp), &r);
    EXPECT_EQ(r, (Rect{8, 8, 24, 24}));
    GetWindowRect(d.Item(kIdScaleDown), &r);
    EXPECT_EQ(r, (Rect{8, 312, 24, 328}));
    GetWindowRect(d.Item(kIdScaleSlider), &r);
    EXPECT_EQ(r, (Rect{4, 32, 34, 304}));
    GetWindowRect(d.Item(kIdScaleFrame), &r);
    EXPECT_EQ(r, (Rect{0, 0, 27, 336}));
    // The whole table, 17 ticks on the left, the thumb at 25,000.
    HWND slider = SliderOf(bar);
    C_ScaleSliderCtrl* s = d.Slider();
    EXPECT_EQ(s->Min(), 0);
    EXPECT_EQ(s->Max(), 140);
    EXPECT_EQ(s->Pos(), 90);
    EXPECT_EQ(TickRows(slider, 0).size(), 17u);
    EXPECT_TRUE(TickRows(slider, 29).empty());
    EXPECT_EQ(ThumbRow(slider), s->PixelOf(90));
    // The arrows show their triangles: up points up.
    UpdateWindow(d.Item(kIdScaleUp));
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(GetWindowPixels(d.Item(kIdScaleUp), &px, &w, &h));
    EXPECT_EQ(px[5 * w + 7] & 0xFFFFFF, 0u);    // the tip
    EXPECT_EQ(px[5 * w + 3] & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(px[9 * w + 3] & 0xFFFFFF, 0u);    // the base
    // Resizing the control moves the dialog over it and lays it out again.
    ASSERT_EQ(b.Resize(40, 200), S_OK);
    b.Repaint();
    GetWindowRect(d.Item(kIdScaleDown), &r);
    EXPECT_EQ(r, (Rect{12, 176, 28, 192}));
    GetWindowRect(d.Item(kIdScaleSlider), &r);
    EXPECT_EQ(r, (Rect{5, 32, 35, 168}));
}

TEST_F(QMSBarTest, PropertiesRangesAndStyles) {
    CQMSBarCtrl* bar = PlaceBar(b);
    C_ScaleBarDlg& d = bar->Dlg();
    EXPECT_EQ(b.Get("SBStyle").i4(), 0);
    EXPECT_EQ(b.Get("ScaleRangeTop").i4(), 128000);
    EXPECT_EQ(b.Get("ScaleRangeLast").i4(), 10);
    EXPECT_EQ(ErrorOf([&] { b.Get("MapScaleEx"); }), CTL_E_GETNOTSUPPORTED);
    EXPECT_EQ(ErrorOf([&] { b.Get("TargetQMCtrl"); }), CTL_E_GETNOTSUPPORTED);
    // MapScaleEx takes a denominator: between two scales, the more detailed one.
    const std::pair<std::int32_t, int> positions[] = {{12500000, 1}, {500, 140}, {20000000, 0}, {25000, 90}};
    for (auto [value, index] : positions) {
        b.Put("MapScaleEx", Variant::I4(value));
        EXPECT_EQ(SliderPos(bar), index) << value;
        EXPECT_EQ(ThumbRow(SliderOf(bar)), d.Slider()->PixelOf(index)) << value;
    }
    // A new top pulls the position up to it, a position already inside stays.
    b.Put("MapScaleEx", Variant::I4(11520000));  // index 2
    b.Put("ScaleRangeTop", Variant::I4(100000));  // 10,000,000: index 5
    EXPECT_EQ(d.TopIndex(), 5);
    EXPECT_EQ(SliderPos(bar), 5);
    EXPECT_EQ(d.Slider()->Min(), 5);
    EXPECT_EQ(TickRows(SliderOf(bar), 0).size(), 16u);  // 12,800,000 is gone
    EXPECT_EQ(b.Get("ScaleRangeTop").i4(), 100000);
    b.Put("MapScaleEx", Variant::I4(25000));
    b.Put("ScaleRangeTop", Variant::I4(100000));
    EXPECT_EQ(SliderPos(bar), 90);
    b.Put("ScaleRangeLast", Variant::I4(500));  // 50,000: index 80
    EXPECT_EQ(SliderPos(bar), 80);
    EXPECT_EQ(d.Slider()->Max(), 80);
    // The top may not pass the last, nor the last the top; nothing changes.
    EXPECT_EQ(ErrorOf([&] { b.Put("ScaleRangeTop", Variant::I4(100)); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { b.Put("ScaleRangeLast", Variant::I4(120000)); }), kInvalid);
    EXPECT_EQ(b.Get("ScaleRangeTop").i4(), 100000);
    EXPECT_EQ(b.Get("ScaleRangeLast").i4(), 500);
    EXPECT_EQ(d.TopIndex(), 5);
    EXPECT_EQ(d.LastIndex(), 80);
    // Styles: 4 is refused; 2 lays the bar across with the arrows at its ends.
    EXPECT_EQ(ErrorOf([&] { b.Put("SBStyle", Variant::I4(4)); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { b.Put("SBStyle", Variant::I4(-1)); }), kInvalid);
    EXPECT_EQ(b.Get("SBStyle").i4(), 0);
    ASSERT_EQ(b.Resize(300, 40), S_OK);
    b.Put("SBStyle", Variant::I4(2));
    b.Repaint();
    Rect r{};
    GetWindowRect(d.Item(kIdScaleUp), &r);
    EXPECT_EQ(r, (Rect{8, 12, 24, 28}));
    GetWindowRect(d.Item(kIdScaleDown), &r);
    EXPECT_EQ(r, (Rect{276, 12, 292, 28}));
    GetWindowRect(d.Item(kIdScaleSlider), &r);
    EXPECT_EQ(r, (Rect{32, 5, 268, 35}));
    EXPECT_FALSE(d.Slider()->Vertical());
    EXPECT_EQ(GetWindowLongPtr(d.Item(kIdScaleSlider), GWL_STYLE) & (TBS_VERT | TBS_TOP), TBS_TOP);
    // Across, a click half way along the channel goes to the middle of the range 5 to 80;
    // a double click does nothing more; the arrows step along.
    ASSERT_TRUE(b.Click(32 + 236 / 2, 20));
    EXPECT_EQ(SliderPos(bar), 43);
    ASSERT_TRUE(b.Mouse(WM_LBUTTONDBLCLK, 32 + 20, 20, MK_LBUTTON));
    ASSERT_TRUE(b.Mouse(WM_LBUTTONUP, 32 + 20, 20, 0));
    EXPECT_EQ(SliderPos(bar), 43);
    ASSERT_TRUE(b.Click(284, 20));
    EXPECT_EQ(SliderPos(bar), 44);
    // The keys step the slider too.
    SetFocus(d.Item(kIdScaleSlider));
    InjectKeystroke(d.Item(kIdScaleSlider), VK_LEFT, 0);
    InjectKeystroke(d.Item(kIdScaleSlider), VK_LEFT, 0);
    b.Pump();
    EXPECT_EQ(SliderPos(bar), 42);
    // The properties persist and come back, applied.
    CQMSBarCtrl* again = SavedAndLoadedAgain();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(b2.Get("SBStyle").i4(), 2);
    EXPECT_EQ(b2.Get("ScaleRangeTop").i4(), 100000);
    EXPECT_EQ(b2.Get("ScaleRangeLast").i4(), 500);
    EXPECT_EQ(again->Dlg().TopIndex(), 5);
    EXPECT_EQ(again->Dlg().LastIndex(), 80);
}

// A range end is saved as a 32-bit denominator: one whose denominator does not fit is refused
// and the bar keeps what it had; the widest end that fits comes back from the saved set as set.
TEST_F(QMSBarTest, RangeEndsComeBackFromASavedSetAsSet) {
    PlaceBar(b);
    b.Put("ScaleRangeLast", Variant::I4(500));
    for (std::int32_t v : {30000000, 21474837, INT32_MAX, -21474837, INT32_MIN}) {
        EXPECT_EQ(ErrorOf([&] { b.Put("ScaleRangeTop", Variant::I4(v)); }), kInvalid) << v;
        EXPECT_EQ(ErrorOf([&] { b.Put("ScaleRangeLast", Variant::I4(v)); }), kInvalid) << v;
    }
    EXPECT_EQ(b.Get("ScaleRangeTop").i4(), 128000);
    EXPECT_EQ(b.Get("ScaleRangeLast").i4(), 500);
    b.Put("ScaleRangeTop", Variant::I4(21474836));
    CQMSBarCtrl* again = SavedAndLoadedAgain();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(b2.Get("ScaleRangeTop").i4(), 21474836);
    EXPECT_EQ(b2.Get("ScaleRangeLast").i4(), 500);
    EXPECT_EQ(again->Dlg().TopIndex(), 0);
    EXPECT_EQ(again->Dlg().LastIndex(), 80);
}

// A click of an arrow that no press made (the host's, or a key's) steps as a press does.
TEST_F(QMSBarTest, AnArrowClickWithoutAPressSteps) {
    ShowWithoutMapData(9);
    CQMSBarCtrl* bar = PlaceBar(b);
    Link(bar);
    C_ScaleBarDlg& d = bar->Dlg();
    ASSERT_EQ(SliderPos(bar), 90);
    SendMessage(d.hwnd(), WM_COMMAND, MAKEWPARAM(kIdScaleDown, BN_CLICKED),
                reinterpret_cast<LPARAM>(d.Item(kIdScaleDown)));
    EXPECT_EQ(SliderPos(bar), 91);
    EXPECT_EQ(MapDenominator(), 23800);
    ControlOf<Button>(d.Item(kIdScaleUp))->Click();
    ControlOf<Button>(d.Item(kIdScaleUp))->Click();
    EXPECT_EQ(SliderPos(bar), 89);
    EXPECT_EQ(MapDenominator(), 27500);
    // A press with the mouse still steps once, not twice.
    ASSERT_TRUE(b.Click(16, 16));
    EXPECT_EQ(SliderPos(bar), 88);
}

TEST_F(QMSBarTest, LinkedBarFollowsTheMapAndSetsItByMouse) {
    CQMV20Ctrl* map = ShowWithoutMapData(11);
    CQMSBarCtrl* bar = PlaceBar(b);
    HWND slider = SliderOf(bar);
    C_ScaleSliderCtrl* s = bar->Dlg().Slider();
    EXPECT_EQ(SliderPos(bar), 90);
    Link(bar);
    EXPECT_EQ(c.Get("QMSBar").dispatch(), bar->Self());
    // The bar takes the map's scale at once: step 11 is 1/6,200.
    EXPECT_EQ(MapDenominator(), 6200);
    EXPECT_EQ(SliderPos(bar), 112);
    EXPECT_EQ(ThumbRow(slider), s->PixelOf(112));
    // The bar follows MapScale, MapScaleEx and JumpMap.
    c.Put("MapScale", Variant::I4(9));
    EXPECT_EQ(SliderPos(bar), 90);
    c.Put("MapScaleEx", Variant::I4(128000));
    EXPECT_EQ(SliderPos(bar), 0);
    c.Call("JumpMap", {Variant::Text(kLon), Variant::Text(kLat), Variant::I4(5), Variant::I4(0)});
    EXPECT_EQ(SliderPos(bar), 50);
    EXPECT_EQ(ThumbRow(slider), s->PixelOf(50));

    // A click half way down the channel moves the thumb there and the map to its scale.
    c.ClearEvents();
    Rect sr{};
    GetWindowRect(slider, &sr);
    const int half = s->Length() / 2;
    ASSERT_TRUE(b.Click(sr.left + 15, sr.top + half));
    EXPECT_EQ(SliderPos(bar), 70);
    EXPECT_EQ(MapDenominator(), 100000);
    EXPECT_EQ(c.Get("MapScale").i4(), 7);
    EXPECT_EQ(OVMapGetScaleEx(map->MapId()), 100000);
    EXPECT_EQ(c.EventsNamed("OnChangeScaleComplete").size(), 1u);
    // Dragging the thumb tracks the map.
    const int from = s->PixelOf(70);
    ASSERT_TRUE(b.Mouse(WM_LBUTTONDOWN, sr.left + 15, sr.top + from, MK_LBUTTON));
    ASSERT_TRUE(b.Mouse(WM_MOUSEMOVE, sr.left + 15, sr.top + s->PixelOf(80), MK_LBUTTON));
    EXPECT_EQ(MapDenominator(), 50000);
    ASSERT_TRUE(b.Mouse(WM_LBUTTONUP, sr.left + 15, sr.top + s->PixelOf(80), 0));
    EXPECT_EQ(SliderPos(bar), 80);
    EXPECT_EQ(MapDenominator(), 50000);
    // The arrows step one scale.
    ASSERT_TRUE(b.Click(16, 320));
    EXPECT_EQ(SliderPos(bar), 81);
    EXPECT_EQ(MapDenominator(), 47500);
    ASSERT_TRUE(b.Click(16, 16));
    ASSERT_TRUE(b.Click(16, 16));
    EXPECT_EQ(SliderPos(bar), 79);
    EXPECT_EQ(MapDenominator(), 55000);

    // Holding the upper arrow steps at once, then after 300 ms repeatedly, up to the top.
    b.Put("ScaleRangeTop", Variant::I4(6000));  // 600,000: index 45
    ManualClock clock{10000};
    ASSERT_TRUE(b.Mouse(WM_LBUTTONDOWN, 16, 16, MK_LBUTTON));
    EXPECT_EQ(SliderPos(bar), 78);
    clock.Advance(kScaleStepDelayMs - 10);
    b.Pump();
    EXPECT_EQ(SliderPos(bar), 78);
    clock.Advance(10);
    b.Pump();
    EXPECT_EQ(SliderPos(bar), 77);
    for (int i = 0; i < 40; ++i) {
        clock.Advance(kScaleStepRepeatMs);
        b.Pump();
    }
    EXPECT_EQ(SliderPos(bar), 45);
    EXPECT_EQ(MapDenominator(), 600000);
    ASSERT_TRUE(b.Mouse(WM_LBUTTONUP, 16, 16, 0));
    clock.Advance(100);
    b.Pump();
    EXPECT_EQ(SliderPos(bar), 45);
}

TEST_F(QMSBarTest, TargetMustBeALiveMapViewControl) {
    CQMV20Ctrl* map = ShowWithoutMapData(9);
    CQMSBarCtrl* bar = PlaceBar(b);
    b.Put("MapScaleEx", Variant::I4(12800000));
    // An object without CtrlPtr, a number, and impostors naming a live control or a stale
    // handle are all refused, and the bar stays unlinked.
    ComPtr<IDispatch> font = map->GetPinFont();
    EXPECT_EQ(ErrorOf([&] { b.Put("TargetQMCtrl", Variant::Unknown(font.get())); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { b.Put("TargetQMCtrl", Variant::I4(c.Get("CtrlPtr").i4())); }), kInvalid);
    auto* live = new Impostor(c.Get("CtrlPtr").i4());
    EXPECT_EQ(ErrorOf([&] { b.Put("TargetQMCtrl", Variant::Dispatch(live)); }), kInvalid);
    live->Release();
    auto* gone = new CQMV20Ctrl;
    const std::int32_t stale = gone->GetCtrlPtr();
    EXPECT_EQ(CQMV20Ctrl::FromHandle(stale), gone);
    gone->Unknown()->Release();
    EXPECT_EQ(CQMV20Ctrl::FromHandle(stale), nullptr);
    auto* old = new Impostor(stale);
    EXPECT_EQ(ErrorOf([&] { b.Put("TargetQMCtrl", Variant::Dispatch(old)); }), kInvalid);
    old->Release();
    EXPECT_EQ(bar->Target(), nullptr);
    EXPECT_EQ(SliderPos(bar), 0);
    // Handles are not reused.
    auto* next = new CQMV20Ctrl;
    EXPECT_NE(next->GetCtrlPtr(), stale);
    next->Unknown()->Release();
    // The map itself, by any of its interfaces, is taken: the slider goes to its scale.
    b.Put("TargetQMCtrl", Variant::Dispatch(map->Self()));
    EXPECT_EQ(bar->Target(), map);
    EXPECT_EQ(SliderPos(bar), 90);
    b.Put("TargetQMCtrl", Variant());
    EXPECT_EQ(bar->Target(), nullptr);
}

// Tearing down in either order, and unlinking from the map's side, leaves no link, no dangling
// object and no leak (the sanitizer build checks the last two).
TEST_F(QMSBarTest, UnlinkAndCloseInEitherOrder) {
    CQMV20Ctrl* map = ShowWithoutMapData(9);
    const std::int32_t handle = c.Get("CtrlPtr").i4();
    CQMSBarCtrl* bar = PlaceBar(b);
    Rect sr{};
    GetWindowRect(SliderOf(bar), &sr);

    // QMSBar = Nothing ends the link both ways: neither follows the other any more.
    Link(bar);
    EXPECT_EQ(bar->Target(), map);
    c.Put("QMSBar", Variant());
    EXPECT_EQ(c.Get("QMSBar").dispatch(), nullptr);
    EXPECT_EQ(bar->Target(), nullptr);
    c.Put("MapScale", Variant::I4(3));
    EXPECT_EQ(SliderPos(bar), 90);
    ASSERT_TRUE(b.Click(16, 16));
    EXPECT_EQ(SliderPos(bar), 89);
    EXPECT_EQ(c.Get("MapScale").i4(), 3);

    // A second bar replaces the first, which is let go.
    CQMSBarCtrl* second = PlaceBar(b2);
    Link(bar);
    Link(second);
    EXPECT_EQ(bar->Target(), nullptr);
    EXPECT_EQ(second->Target(), map);
    c.Put("MapScale", Variant::I4(5));
    EXPECT_EQ(SliderPos(second), 50);
    EXPECT_NE(SliderPos(bar), 50);

    // The second bar closes first: the map goes on, driving nothing that matters.
    b2.Close();
    c.Put("MapScale", Variant::I4(6));
    EXPECT_EQ(c.Get("MapScale").i4(), 6);

    // Then the first bar, linked again, outlives the map: the map closes, the bar lets it go
    // and its slider and arrows go on without a map.
    Link(bar);
    EXPECT_EQ(SliderPos(bar), 60);
    c.Close();
    EXPECT_EQ(CQMV20Ctrl::FromHandle(handle), nullptr);  // the map object is gone
    EXPECT_EQ(bar->Target(), nullptr);
    ASSERT_TRUE(b.Click(16, 320));
    EXPECT_EQ(SliderPos(bar), 61);
    ASSERT_TRUE(b.Click(sr.left + 15, sr.top + 20));
    EXPECT_EQ(SliderPos(bar), 3);
}

TEST_F(QMSBarTest, BarClosedFirstLetsTheMapGo) {
    ShowWithoutMapData(9);
    const std::int32_t handle = c.Get("CtrlPtr").i4();
    CQMSBarCtrl* bar = PlaceBar(b);
    Link(bar);
    b.Close();
    c.Put("MapScale", Variant::I4(4));
    EXPECT_EQ(c.Get("MapScale").i4(), 4);
    c.Close();
    EXPECT_EQ(CQMV20Ctrl::FromHandle(handle), nullptr);
}

// Both controls created by ProgID from the registered library: the bar follows and sets the
// map through the windows a user sees.
TEST_F(QMSBarTest, CreatedByProgIdLinkedThroughTheMapsProperty) {
    UseSampleData();
    void* lib = RegisterLibrary();
    ASSERT_TRUE(lib);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("ZZZZ.QMSBarCtrl.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kClsidQMSBar);
    ASSERT_EQ(b.Create("ZZZZ.QMSBarCtrl.1"), S_OK);
    const TypeInfo* coclass = nullptr;
    ASSERT_EQ(b.Control()->GetClassInfo(&coclass), S_OK);
    EXPECT_EQ(coclass->name, "QMSBar");
    EXPECT_EQ(coclass->defaultInterface->guid, kIidDQMSBar);
    EXPECT_EQ(coclass->eventInterface->guid, kIidDQMSBarEvents);
    ASSERT_EQ(b.InitNew(), S_OK);
    ASSERT_EQ(b.Show(27, 336), S_OK);
    // The slider window under the pointer, as a user would find it.
    Point p{15, 100};
    HWND slider = ChildWindowFromPoint(b.ControlWindow(), &p);
    ASSERT_EQ(GetClassName(slider), kScaleSliderClass);
    Rect sr{};
    GetWindowRect(slider, &sr);
    const int length = sr.bottom - sr.top;
    auto rowOf = [&](int index) { return 14 + (index * (length - 28) + 70) / 140; };
    EXPECT_EQ(ThumbRow(slider), rowOf(90));

    ASSERT_EQ(c.Create("QMV20.QMV20Ctrl.1"), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(400, 300), S_OK);
    c.Put("CenterX", Variant::Text(kLon));
    c.Put("CenterY", Variant::Text(kLat));
    c.Put("MapScale", Variant::I4(11));
    c.Put("QMSBar", Variant::Dispatch(b.Dispatch()));
    EXPECT_EQ(ThumbRow(slider), rowOf(112));
    c.Put("MapScale", Variant::I4(14));
    EXPECT_EQ(ThumbRow(slider), rowOf(130));
    // A click at the top of the channel: the widest scale of the range.
    ASSERT_TRUE(b.Click(sr.left + 15, sr.top + 5));
    EXPECT_EQ(ThumbRow(slider), rowOf(0));
    EXPECT_EQ(c.Get("MapScale").i4(), 0);
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 128000);
    ASSERT_TRUE(b.Click(16, 320));
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 121600);
    b.Close();
    c.Close();
    EXPECT_EQ(UnregisterLibrary(lib), S_OK);
    EXPECT_NE(CLSIDFromProgID("ZZZZ.QMSBarCtrl.1", &clsid), S_OK);
}

// A container program in a process of its own places both controls by ProgID, links them by
// name and drives the bar by mouse.
TEST_F(QMSBarTest, ContainerProgramDrivesBoth) {
    UseSampleData();
    void* lib = RegisterLibrary();
    ASSERT_TRUE(lib);
    const std::string map = std::string("--set MapDir=Q: --set CenterX=") + kLon + " --set CenterY=" + kLat;
    qmv20_test::ProgramRun r = qmv20_test::RunContainerProgram(
        "QMV20.QMV20Ctrl.1 --size 400x300 --show " + map +
        " --set MapScale=11 --control ZZZZ.QMSBarCtrl.1 --size 27x336 --show"
        " --use 1 --set QMSBar=@2"
        // Half way down the slider: 1/100,000.
        " --use 2 --click 19,168 --use 1 --get MapScaleEx --get MapScale"
        // The map to 1/12,500, then one step down on the bar: the bar stood at the map's scale.
        " --set MapScale=10 --use 2 --click 16,320 --use 1 --get MapScaleEx"
        // Unlinked, the bar sets nothing.
        " --set QMSBar=@0 --use 2 --click 16,16 --use 1 --get MapScaleEx");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string expected[] = {"MapScaleEx = 1000\nMapScale = 7\n", "MapScaleEx = 118\n",
                                    "MapScaleEx = 118\n"};
    std::size_t at = 0;
    for (const std::string& e : expected) {
        at = r.output.find(e, at);
        ASSERT_NE(at, std::string::npos) << e << "\n" << r.output;
        at += e.size();
    }
    // The map fired its scale events; the bar has none.
    std::size_t events = 0;
    for (std::size_t p = 0; (p = r.output.find("event OnChangeScaleComplete()", p)) != std::string::npos; ++p)
        ++events;
    EXPECT_EQ(events, 4u) << r.output;
    EXPECT_EQ(r.output.find("event 2 "), std::string::npos) << r.output;
    // A value that names no control is a text, which the property refuses.
    r = qmv20_test::RunContainerProgram("QMV20.QMV20Ctrl.1 --set QMSBar=@3");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(UnregisterLibrary(lib), S_OK);
}

}  // namespace
