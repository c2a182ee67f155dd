// The map view control's moves as a host makes them, on the sample data set that mksample
// builds, with the window painted after every call as a message loop does: random call
// sequences checked against a fresh control jumped to the place each call asked for, the
// halves of the centre set one by one, and moves to places drawn from a coarser row.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../src/overview/macromap.h"
#include "../print/dialog_drive.h"
#include "../qmv20_fixture.h"
#include "ovmapctrl/map.h"
#include "platform/dib.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

namespace {

using namespace plat;
using qmv20::C_MacroMapDlg;
using qmv20::CQMV20Ctrl;

using qmv20_test::DifferingPixels;
using qmv20_test::Str;

// A view a call asks for: the centre as bearing texts, the scale step and the direction.
struct Asked {
    std::string x, y;
    std::int32_t scale = 0, dir = 0;
    std::string Key() const { return x + " " + y + " " + std::to_string(scale) + " " + std::to_string(dir); }
};

using Shown = qmv20_test::ShownView;

// The first difference between two views, empty when they are the same.
std::string Difference(const Shown& got, const Shown& want) {
    std::ostringstream o;
    const int px = DifferingPixels(got.pixels, want.pixels);
    if (px != 0) o << px << " pixels differ; ";
    if (got.centerX != want.centerX || got.centerY != want.centerY)
        o << "centre " << got.centerX << " " << got.centerY << " for " << want.centerX << " " << want.centerY << "; ";
    if (got.scale != want.scale || got.scaleEx != want.scaleEx)
        o << "scale " << got.scale << "/" << got.scaleEx << " for " << want.scale << "/" << want.scaleEx << "; ";
    if (got.dir != want.dir || got.dirEx != want.dirEx)
        o << "direction " << got.dir << "/" << got.dirEx << " for " << want.dir << "/" << want.dirEx << "; ";
    if (got.rect != want.rect) o << "view " << got.rect << " for " << want.rect << "; ";
    return o.str();
}

constexpr int kWidth = 400, kHeight = 300;

class QMV20MoveTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20MoveTest() : QMV20Fixture("qmv20moves") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(UseMksampleData());
        ctrl = Open(c);
        script = std::make_unique<ModalScript>();
    }
    void TearDown() override {
        script.reset();
        QMV20Fixture::TearDown();
    }
    // A new control in `t`, shown over the sample with the scale and direction widgets, and
    // with the home mark as `homeVisible` says.
    CQMV20Ctrl* Open(TestContainer& t, bool homeVisible = true) {
        auto* made = new CQMV20Ctrl;
        IUnknown* u = made->Unknown();
        EXPECT_EQ(t.Attach(u), S_OK);
        u->Release();
        EXPECT_EQ(t.InitNew(), S_OK);
        EXPECT_EQ(t.Show(kWidth, kHeight), S_OK);
        t.Put("MapDir", Variant::Text((dir / "sample" / "image").string()));
        t.Put("ScaleVisible", Variant::Bool(true));
        t.Put("DirVisible", Variant::Bool(true));
        t.Put("HomeVisible", Variant::Bool(homeVisible));
        t.Put("FindPositionMarkVisible", Variant::Bool(false));
        return made;
    }
    static Shown Read(TestContainer& t, CQMV20Ctrl* of) { return qmv20_test::ReadShownView(t, of); }
    Shown Read() { return Read(c, ctrl); }
    // A fresh control jumped to `a` and painted (with the home mark off): whether the jump
    // answered TRUE, and what it shows. A scroll (0 to 7) then scrolls it from there: a place
    // between the texts of bearings, which it asks for; drawn when the centre moved. Kept per
    // place.
    struct Reference {
        bool drawn = false;
        Shown shown;
    };
    const Reference& Fresh(const Asked& a, int scroll = -1) {
        const std::string key = a.Key() + " " + std::to_string(scroll);
        auto it = fresh_.find(key);
        if (it != fresh_.end()) return it->second;
        TestContainer f;
        CQMV20Ctrl* made = Open(f, false);
        Reference r;
        r.drawn = f.Call("JumpMap", {Variant::Text(a.x), Variant::Text(a.y), Variant::I4(a.scale),
                                     Variant::I4(a.dir)})
                      .boolVal() == -1;
        r.shown = Read(f, made);
        if (scroll >= 0) {
            f.Call("ScrollMove", {Variant::I4(scroll)});
            const Shown from = r.shown;
            r.shown = Read(f, made);
            r.drawn = r.drawn && r.shown.centerX + r.shown.centerY != from.centerX + from.centerY;
        }
        f.Close();
        return fresh_.emplace(key, std::move(r)).first->second;
    }
    std::string EngineHome() {
        char x[16] = {}, y[16] = {};
        if (OVMapGetHome(ctrl->MapId(), x, y) == 0) return "none";
        return std::string(x, strnlen(x, sizeof x)) + " " + std::string(y, strnlen(y, sizeof y));
    }
    // Opens the overview and answers it with `drive`, which ends it with OK unless it says
    // otherwise; the answer of ShowMacroMap.
    bool Overview(std::function<void(C_MacroMapDlg&)> drive, std::function<int()> end = [] { return IDOK; }) {
        script->Answer([drive, end](ModalRequest& r) {
            auto* d = dynamic_cast<C_MacroMapDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            PumpDialogMessages();
            drive(*d);
            qmv20_test::Click(d->Item(end()), 5, 5);
            return d->EndedWith();
        });
        return c.Call("ShowMacroMap").boolVal() != 0;
    }
    bool Jump(const char* x, const char* y, std::int32_t scale, std::int32_t d = 0) {
        return c.Call("JumpMap", {Variant::Text(x), Variant::Text(y), Variant::I4(scale), Variant::I4(d)})
                   .boolVal() != 0;
    }
    void Centre(const char* name, const std::string& v) { c.Put(name, Variant::Text(v)); }

    CQMV20Ctrl* ctrl = nullptr;
    std::unique_ptr<ModalScript> script;

private:
    std::map<std::string, Reference> fresh_;
};

// ---- Generated sequences ---------------------------------------------------------------------

// Places around the sample's data: Tokyo station and its neighbourhood (every level), the east
// edge of the detailed data (drawn from coarser rows), and places far from it (nothing to draw
// at the detailed steps). At the steps below, two texts of an axis lie more than the drawing's
// margin apart, so that every move draws the map anew, as a fresh control draws it (a smaller
// move only shifts the picture drawn, to the whole pixel).
const char* const kLons[] = {"E139.4600", "E139.4630", "E139.4540", "E140.0000", "E140.0730", "E141.0000", "E135.3000"};
const char* const kLats[] = {"N35.4052", "N35.4200", "N35.3900", "N36.0000", "N34.4000"};
struct Pair {
    const char* x;
    const char* y;
};
const Pair kPlaces[] = {{"E139.4600", "N35.4052"}, {"E139.4630", "N35.4200"}, {"E140.0000", "N35.4052"},
                        {"E140.0730", "N35.4052"}, {"E141.0000", "N36.0000"}, {"E135.3000", "N34.4000"}};
const std::int32_t kSteps[] = {7, 8, 9, 10, 11, 12};
// MapScaleEx values: the denominators of those steps, divided by 100.
const std::int32_t kDenominators[] = {1000, 500, 250, 125, 62, 30};
constexpr int kStepCount = 6;

enum Kind { kCenterX, kCenterY, kPair, kJump, kHome, kScale, kScaleEx, kDir, kScroll, kRefresh, kOverview, kKinds };

// What the control should hold besides its view: the home texts, the engine's home, and a half
// of the centre set alone that the map could not draw.
struct Model {
    Asked shown;
    std::string homeX, homeY, engineHome;
    bool waiting = false, waitingLon = false;
    std::string waitingText;
};

// Each call of a random sequence either shows the place it asked for, as a fresh control jumped
// there shows it, and answers success, or leaves the window and every read-back as they were and
// answers failure. A half of the centre joins the half set alone by the call just before it when
// that half could not be drawn, else the centre shown.
TEST_F(QMV20MoveTest, EveryCallShowsThePlaceItAskedForOrLeavesTheView) {
    constexpr int kSequences = 120;
    int drawn = 0, kept = 0, joined = 0, sequencesFailed = 0;
    std::vector<int> callsOfKind(kKinds, 0);
    c.Put("HomeVisible", Variant::Bool(false));
    for (int seed = 1; seed <= kSequences && sequencesFailed < 5; ++seed) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
        std::ostringstream log;
        // The start: Tokyo station or the east edge of the detailed data, drawn.
        Model m;
        m.shown = pick(4) == 0 ? Asked{"E140.0730", "N35.4052", 9, 0}
                               : Asked{"E139.4600", "N35.4052", kSteps[pick(kStepCount)], pick(3)};
        log << "start JumpMap " << m.shown.Key() << "\n";
        ASSERT_TRUE(Jump(m.shown.x.c_str(), m.shown.y.c_str(), m.shown.scale, m.shown.dir)) << log.str();
        Shown before = Read();
        ASSERT_EQ(Difference(before, Fresh(m.shown).shown), "") << log.str();
        m.homeX = Str(c.Get("HomeX"));
        m.homeY = Str(c.Get("HomeY"));
        m.engineHome = EngineHome();

        // The calls are drawn one by one, leaning towards what a half left waiting meets: right
        // after it, its other half or a call that leaves the view as it is (a redraw, the step
        // or direction shown, a move to the centre shown, or one that cannot be drawn), and
        // then its other half.
        int n = 6 + pick(5);
        Pair pair{};
        bool failed = false, pairSecond = false, neutral = false;
        int sinceWaiting = -1;  // calls since a half was left waiting
        bool waitedLon = false;
        for (int i = 0; i < n && !failed; ++i) {
            neutral = false;
            int k = pick(kKinds);
            if (pairSecond) {
                k = -2;
            } else if (sinceWaiting == 0 && pick(3) != 2) {
                if (pick(2) == 0) {
                    k = waitedLon ? kCenterY : kCenterX;
                } else {
                    const int neutrals[] = {kRefresh, kScale, kDir, kJump, kHome};
                    k = neutrals[pick(5)];
                    neutral = true;
                }
            } else if (sinceWaiting == 1 && pick(2) == 0) {
                k = waitedLon ? kCenterY : kCenterX;
            }
            if (k == kPair) {
                k = -1;  // the pair: CenterX, then CenterY of one place
                ++n;
            }
            pairSecond = k == -1;
            sinceWaiting = sinceWaiting >= 0 ? sinceWaiting + 1 : -1;
            Asked asked = m.shown;
            bool joins = false;
            int scroll = -1;
            // Expected answers: a BOOL result, a complete event.
            enum { kNone, kBool, kScaleEvent, kJumpEvent } answerKind = kNone;
            bool answer = false;
            int events = 0;
            bool noChange = false;  // MapScaleEx to the denominator it has: nothing to do
            c.ClearEvents();
            if (k == -1) pair = kPlaces[pick(6)];
            // A move of the centre by fewer pixels than the drawing's margin only shifts the
            // picture drawn, to the whole pixel, where a fresh control draws the place anew: such
            // a move is left out (a RefreshDraw in its place).
            auto small = [&](const Asked& a) {
                if (a.scale != m.shown.scale || a.dir != m.shown.dir || (a.x == m.shown.x && a.y == m.shown.y))
                    return false;
                std::int32_t wx = INT32_MIN, wy = INT32_MIN;
                ctrl->BearingToWin(a.x, a.y, &wx, &wy);
                return wx != INT32_MIN && std::abs(wx - kWidth / 2) < 72 && std::abs(wy - kHeight / 2) < 72;
            };
            bool cancelled = false;
            std::ostringstream what;
            try {
                if (k == kCenterX || k == -1 || k == kCenterY || k == -2) {
                    const bool lon = k == kCenterX || k == -1;
                    const std::string v = k == -1 ? pair.x : k == -2 ? pair.y : lon ? kLons[pick(7)] : kLats[pick(5)];
                    joins = m.waiting && m.waitingLon != lon;
                    (lon ? asked.x : asked.y) = v;
                    if (joins) (lon ? asked.y : asked.x) = m.waitingText;
                    if (small(asked)) {
                        k = kRefresh;
                        asked = m.shown;
                        joins = false;
                        what << "RefreshDraw";
                        c.Call("RefreshDraw");
                    } else {
                        what << (lon ? "CenterX " : "CenterY ") << v;
                        Centre(lon ? "CenterX" : "CenterY", v);
                        if (k < 0) ++callsOfKind[kPair];
                    }
                } else if (k == kJump) {
                    const Pair p = kPlaces[pick(6)];
                    asked = {p.x, p.y, kSteps[pick(kStepCount)], pick(3)};
                    if (neutral && pick(2) == 0) asked = m.shown;
                    if (small(asked)) asked.scale = asked.scale == 12 ? 11 : asked.scale + 1;
                    what << "JumpMap " << asked.Key();
                    answerKind = kBool;
                    answer = Jump(asked.x.c_str(), asked.y.c_str(), asked.scale, asked.dir);
                } else if (k == kHome) {
                    Pair p = kPlaces[pick(6)];
                    if (neutral) p = {asked.x.c_str(), asked.y.c_str()};
                    if (small({p.x, p.y, asked.scale, asked.dir})) p = {asked.x.c_str(), asked.y.c_str()};
                    asked.x = p.x;
                    asked.y = p.y;
                    what << "SetHomePosition " << p.x << " " << p.y;
                    answerKind = kBool;
                    answer = c.Call("SetHomePosition", {Variant::Text(p.x), Variant::Text(p.y)}).boolVal() != 0;
                } else if (k == kScale) {
                    if (!neutral) asked.scale = kSteps[pick(kStepCount)];
                    what << "MapScale " << asked.scale;
                    answerKind = kScaleEvent;
                    c.Put("MapScale", Variant::I4(asked.scale));
                } else if (k == kScaleEx) {
                    const int j = pick(kStepCount);
                    asked.scale = kSteps[j];
                    what << "MapScaleEx " << kDenominators[j];
                    answerKind = kScaleEvent;
                    noChange = kDenominators[j] == before.scaleEx;
                    c.Put("MapScaleEx", Variant::I4(kDenominators[j]));
                } else if (k == kDir) {
                    if (!neutral) asked.dir = pick(4);
                    what << "Dir " << asked.dir;
                    c.Put("Dir", Variant::I4(asked.dir));
                } else if (k == kScroll) {
                    scroll = pick(8);
                    what << "ScrollMove " << scroll;
                    c.Call("ScrollMove", {Variant::I4(scroll)});
                } else if (k == kRefresh) {
                    what << "RefreshDraw";
                    c.Call("RefreshDraw");
                } else if (k == kOverview) {
                    // A point of the overview (two steps wider) far enough from its centre.
                    const int px = pick(2) == 0 ? 40 + pick(60) : 180 + pick(60), py = 30 + pick(120);
                    std::string opened;
                    answerKind = kJumpEvent;
                    Asked picked = asked;
                    answer = Overview([&](C_MacroMapDlg& d) {
                        opened = d.SubMap().CenterX() + " " + d.SubMap().CenterY();
                        qmv20_test::Click(d.Item(qmv20::kIdMacroMapArea), px, py);
                        picked.x = d.SubMap().CenterX();
                        picked.y = d.SubMap().CenterY();
                        cancelled = small(picked);
                    }, [&] { return cancelled ? IDCANCEL : IDOK; });
                    if (!cancelled) asked = picked;
                    what << "overview opened at " << opened << (cancelled ? ", cancelled at " : ", OK at ")
                         << picked.x << " " << picked.y;
                    EXPECT_EQ(opened, before.centerX + " " + before.centerY) << log.str() << what.str();
                }
            } catch (const AutomationError& e) {
                what << " raised " << std::hex << e.scode() << std::dec;
                failed = true;
            }
            if (k >= 0) ++callsOfKind[k];
            log << what.str();
            const Reference& ref = Fresh(asked, scroll);
            const Shown now = Read();
            const bool shows = ref.drawn && !cancelled;
            log << (shows ? " (draws)" : " (not drawn)") << (joins ? " joining the waiting half" : "") << "\n";
            const std::string diff = Difference(now, shows ? ref.shown : before);
            if (!diff.empty()) failed = true;
            if (answerKind == kBool && answer != shows) failed = true;
            if (answerKind == kScaleEvent) {
                events = static_cast<int>(c.EventsNamed("OnChangeScaleComplete").size());
                if (events != (shows && !noChange ? 1 : 0)) failed = true;
            }
            if (answerKind == kJumpEvent) {
                events = static_cast<int>(c.EventsNamed("OnJumpMapComplete").size());
                if (answer != shows || events != (shows ? 1 : 0)) failed = true;
            }
            // The home moves only with a SetHomePosition that shows its place.
            if (k == kHome && shows) {
                m.homeX = asked.x;
                m.homeY = asked.y;
                m.engineHome = ref.shown.centerX + " " + ref.shown.centerY;
            }
            const std::string homeNow = Str(c.Get("HomeX")) + " " + Str(c.Get("HomeY"));
            if (homeNow != m.homeX + " " + m.homeY || EngineHome() != m.engineHome) failed = true;
            if (failed) {
                ++sequencesFailed;
                ADD_FAILURE() << "seed " << seed << ":\n"
                              << log.str() << "got: " << diff << " answer " << answer << ", " << events
                              << " events, home " << homeNow << " / " << EngineHome() << "; want home "
                              << m.homeX << " " << m.homeY << " / " << m.engineHome;
                break;
            }
            // The model moves on.
            const bool lonHalf = k == kCenterX || k == -1;
            const bool half = lonHalf || k == kCenterY || k == -2;
            if (shows && scroll >= 0) {
                // A scrolled centre has no text of its own: the sequence goes on from the text
                // it reads, where the host jumps as it would to go on from there.
                m.shown = {now.centerX, now.centerY, asked.scale, asked.dir};
                log << "JumpMap to the centre read, RefreshDraw\n";
                ASSERT_TRUE(Jump(now.centerX.c_str(), now.centerY.c_str(), asked.scale, asked.dir)) << log.str();
                c.Call("RefreshDraw");
                const Shown anchored = Read();
                ASSERT_EQ(Difference(anchored, Fresh(m.shown).shown), "") << log.str();
                before = anchored;
                m.waiting = false;
                ++drawn;
                continue;
            }
            if (shows) {
                m.shown = asked;
                ++drawn;
            } else {
                ++kept;
            }
            if (joins) ++joined;
            m.waiting = half && !shows && !joins;
            if (m.waiting) {
                sinceWaiting = 0;
                waitedLon = lonHalf;
            }
            m.waitingLon = lonHalf;
            m.waitingText = half ? (lonHalf ? asked.x : asked.y) : std::string();
            before = now;
        }
    }
    // The sequences met every kind of call, moves that draw and moves that do not, and halves
    // that joined a waiting half.
    for (int k = 0; k < kKinds; ++k) EXPECT_GT(callsOfKind[k], 5) << k;
    EXPECT_GT(drawn, 100);
    EXPECT_GT(kept, 50);
    EXPECT_GT(joined, 5);
}

// ---- The halves of the centre ----------------------------------------------------------------

// A half that the map cannot draw alone waits for its other half only until the next call that
// is not a read: the rows of a review that drove the control as a host does. Tokyo station at
// step 11 has no data at E141.0000 or N36.0000.
TEST_F(QMV20MoveTest, AHalfWaitsOnlyForItsOtherHalf) {
    const Pair tokyo{"E139.4600", "N35.4052"};
    struct Row {
        const char* name;
        Pair start;
        std::int32_t step;
        std::function<void()> calls;
        const char* x;
        const char* y;
    };
    auto x = [&](const char* v) { Centre("CenterX", v); };
    auto y = [&](const char* v) { Centre("CenterY", v); };
    const Row rows[] = {
        {"a half not drawn, MapScale, the other half", tokyo, 11,
         [&] {
             x("E141.0000");
             c.Put("MapScale", Variant::I4(5));
             y("N35.4100");
         },
         "E139.460000", "N35.410000"},
        {"a half not drawn, JumpMap to the centre shown, the other half", tokyo, 11,
         [&] {
             x("E141.0000");
             EXPECT_TRUE(Jump("E139.4600", "N35.4052", 11));
             y("N35.4100");
         },
         "E139.460000", "N35.410000"},
        {"a half not drawn, Dir, the other half", tokyo, 11,
         [&] {
             x("E141.0000");
             c.Put("Dir", Variant::I4(1));
             y("N35.4100");
         },
         "E139.460000", "N35.410000"},
        {"a half not drawn, SetHomePosition at the centre shown, the other half", tokyo, 11,
         [&] {
             x("E141.0000");
             EXPECT_EQ(c.Call("SetHomePosition", {Variant::Text("E139.4600"), Variant::Text("N35.4052")}).boolVal(), -1);
             y("N35.4100");
         },
         "E139.460000", "N35.410000"},
        {"a half not drawn, RefreshDraw, the other half", tokyo, 11,
         [&] {
             x("E141.0000");
             c.Call("RefreshDraw");
             y("N35.4100");
         },
         "E139.460000", "N35.410000"},
        {"a pair not drawn, then a half", tokyo, 11,
         [&] {
             x("E141.0000");
             y("N36.0000");
             x("E139.4630");
         },
         "E139.463000", "N35.405200"},
        {"a jump and a pair not drawn, MapScale, a half", {"E140.0730", "N35.4052"}, 9,
         [&] {
             EXPECT_FALSE(Jump("E141.0000", "N36.0000", 9));
             x("E135.3000");
             y("N34.4000");
             c.Put("MapScale", Variant::I4(7));
             y("N35.4102");
         },
         "E140.073000", "N35.410200"},
        {"a half not drawn, reads, the other half (the pair not drawn either)", tokyo, 11,
         [&] {
             x("E141.0000");
             c.Repaint();
             EXPECT_EQ(Str(c.Get("CenterX")), "E139.460000");
             Bstr bx, by;
             c.Call("WinToBearing", {Variant::I4(10), Variant::I4(10), Variant::RefStr(&bx), Variant::RefStr(&by)});
             Bstr text;
             c.Call("GetLastErr", {Variant::RefStr(&text)});
             c.Get("MapScaleEx");
             y("N35.4100");
         },
         "E139.460000", "N35.405200"},
        {"a half not drawn, ScrollMove, the other half", tokyo, 11,
         [&] {
             x("E141.0000");
             c.Call("ScrollMove", {Variant::I4(4)});
             y("N35.4100");
         },
         nullptr, "N35.410000"},  // the scroll moved the centre by a little, which x reads
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(Jump(r.start.x, r.start.y, r.step));
        c.Repaint();
        r.calls();
        c.Repaint();
        if (r.x != nullptr) {
            EXPECT_EQ(Str(c.Get("CenterX")), r.x);
        }
        EXPECT_EQ(Str(c.Get("CenterY")), r.y);
    }
}

// ---- Moves drawn from a coarser row ------------------------------------------------------------

// From Tokyo station at steps 9 and 10, north up and turned, SetHomePosition to the east edge of
// the detailed data (drawn from a coarser row, with meshes missing), inside it and far from it:
// each answers TRUE exactly when a fresh control jumped there shows the place, and then the
// centre, the home and the mark at it are the place's; a FALSE leaves the window, the texts and
// the home as they were and records the error.
TEST_F(QMV20MoveTest, SetHomePositionAnswersWhatTheWindowShows) {
    const Pair places[] = {{"E140.0730", "N35.4052"}, {"E140.0000", "N35.4052"}, {"E139.4630", "N35.4200"},
                           {"E141.0000", "N36.0000"}, {"E135.3000", "N34.4000"}};
    int took = 0, refused = 0;
    for (std::int32_t step : {9, 10}) {
        for (std::int32_t d : {0, 1}) {
            for (const Pair& p : places) {
                SCOPED_TRACE(std::to_string(step) + " " + std::to_string(d) + " " + p.x + " " + p.y);
                ASSERT_TRUE(Jump("E139.4600", "N35.4052", step, d));
                ASSERT_EQ(c.Call("SetHomePosition", {Variant::Text("E139.4600"), Variant::Text("N35.4052")}).boolVal(), -1);
                const Shown before = Read();
                const std::string home = EngineHome();
                const Reference& ref = Fresh({p.x, p.y, step, d});
                const bool answer =
                    c.Call("SetHomePosition", {Variant::Text(p.x), Variant::Text(p.y)}).boolVal() != 0;
                EXPECT_EQ(answer, ref.drawn);
                const Shown now = Read();
                if (answer) {
                    ++took;
                    EXPECT_EQ(now.centerX, ref.shown.centerX);
                    EXPECT_EQ(now.centerY, ref.shown.centerY);
                    EXPECT_EQ(Str(c.Get("HomeX")), p.x);
                    EXPECT_EQ(Str(c.Get("HomeY")), p.y);
                    EXPECT_EQ(EngineHome(), ref.shown.centerX + " " + ref.shown.centerY);
                    // The home mark stands at the centre: the window is the fresh one but there.
                    EXPECT_GT(DifferingPixels(now.pixels, ref.shown.pixels), 0);
                    c.Put("HomeVisible", Variant::Bool(false));
                    EXPECT_EQ(Difference(Read(), ref.shown), "");
                    c.Put("HomeVisible", Variant::Bool(true));
                } else {
                    ++refused;
                    EXPECT_EQ(Difference(now, before), "");
                    EXPECT_EQ(Str(c.Get("HomeX")), "E139.4600");
                    EXPECT_EQ(EngineHome(), home);
                    std::string text;
                    EXPECT_EQ(ctrl->GetLastErr(&text), 2007);
                }
            }
        }
    }
    EXPECT_GT(took, 4);
    EXPECT_GT(refused, 4);
    // The review's case: from Tokyo at step 9 the east edge is drawn from a coarser row.
    ASSERT_TRUE(Jump("E139.4600", "N35.4052", 9));
    EXPECT_EQ(c.Call("SetHomePosition", {Variant::Text("E140.0730"), Variant::Text("N35.4052")}).boolVal(), -1);
    c.Repaint();
    EXPECT_EQ(Str(c.Get("CenterX")), "E140.073000");
}

// The overview picks places across the east edge of the detailed data: its OK answers TRUE and
// fires OnJumpMapComplete exactly when a fresh control jumped to the pick shows it; otherwise
// the control keeps its view, texts and find mark. Opened right after a half or a
// SetHomePosition that could not be drawn, before a paint, it opens on the centre the map shows.
TEST_F(QMV20MoveTest, TheOverviewAnswersWhatTheWindowShows) {
    int took = 0, refused = 0;
    for (std::int32_t step : {7, 8, 9, 10}) {
        for (int px : {20, 80, 140, 200, 260}) {
            SCOPED_TRACE(std::to_string(step) + " at " + std::to_string(px));
            ASSERT_TRUE(Jump("E140.0730", "N35.4052", step));
            const Shown before = Read();
            c.ClearEvents();
            Asked picked{"", "", step, 0};
            const bool answer = Overview([&](C_MacroMapDlg& d) {
                EXPECT_EQ(d.SubMap().CenterX() + " " + d.SubMap().CenterY(), before.centerX + " " + before.centerY);
                qmv20_test::Click(d.Item(qmv20::kIdMacroMapArea), px, 90);
                picked.x = d.SubMap().CenterX();
                picked.y = d.SubMap().CenterY();
            });
            const Reference& ref = Fresh(picked);
            EXPECT_EQ(answer, ref.drawn) << picked.Key();
            EXPECT_EQ(c.EventsNamed("OnJumpMapComplete").size(), ref.drawn ? 1u : 0u);
            const Shown now = Read();
            if (ref.drawn) {
                ++took;
                EXPECT_EQ(now.centerX, ref.shown.centerX);
                EXPECT_EQ(now.centerY, ref.shown.centerY);
            } else {
                ++refused;
                EXPECT_EQ(Difference(now, before), "");
            }
        }
    }
    EXPECT_GE(took, 2);
    EXPECT_GE(refused, 2);

    // Before a paint, after moves that could not be drawn.
    const std::function<void()> failing[] = {
        [&] { Centre("CenterX", "E141.0000"); },
        [&] { EXPECT_EQ(c.Call("SetHomePosition", {Variant::Text("E141.0000"), Variant::Text("N36.0000")}).boolVal(), 0); },
    };
    for (const auto& fail : failing) {
        ASSERT_TRUE(Jump("E139.4600", "N35.4052", 11));
        c.Repaint();
        fail();
        std::string opened;
        c.ClearEvents();
        EXPECT_FALSE(Overview([&](C_MacroMapDlg& d) {
            opened = d.SubMap().CenterX() + " " + d.SubMap().CenterY();
        }, [] { return IDCANCEL; }));
        EXPECT_EQ(opened, "E139.460000 N35.405200");
    }
}

}  // namespace
