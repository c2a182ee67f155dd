// The route control's options and their request bytes, range errors and persistence; its route
// points and the links that carry them to map views, seen by recording map views; its icon and
// about box.
#include <gtest/gtest.h>

#include <cstring>

#include "../qmrt_fixture.h"
#include "platform/dlg.h"
#include "qmrtv20/aboutbox.h"

namespace {

using namespace qmrt_test;

// Views the request as raw bytes, so the tests can pin absolute offsets without the struct's field
// names. The pointer lives no longer than the request it was taken from: keep the result of
// Request() in a local first, as a temporary is gone at the end of the statement.
const std::uint8_t* Bytes(const RteCalcRequest& r) { return reinterpret_cast<const std::uint8_t*>(&r); }

// The twelve bytes from 3524 to 3535 are the option block that the next test changes one property
// at a time. Read against that table, byte 3528 = 1 equals TallWay on, and byte 3531 = 2 equals
// Ferry off while UseFerry is on.
TEST(QMRTRequest, DefaultsWriteTheRequestOptionBytes) {
    RunningCtrl c;
    // Starts at 99 so that the 0 expected below can only come from Request writing it.
    std::uint32_t no = 99;
    const RteCalcRequest r = c.Request(&no);
    const std::uint8_t expect[12] = {0, 0, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Bytes(r) + 3524, expect, sizeof expect), 0);
    EXPECT_EQ(no, 0u);
    // No point is enabled: every slot is zeros; the time is today's 12 digits.
    for (int i = 0; i < qmrt::kSlots; ++i) EXPECT_EQ(r.points[i].x[0], 0);
    EXPECT_EQ(std::strlen(r.time), 12u);
    EXPECT_EQ(r.avoidRoad, 0);
    EXPECT_EQ(r.avoidRoadFile[0], 0);  // written only when the flag is on
}

// Each case names the properties to put, in order, and the one byte they must give. Direction
// lands in the top three bits (7 * 32 = 224, 3 * 32 = 96), and CalcMethod is written less one.
// TallWay and Ferry give 1 for on and 2 for off, but 3 whenever their Use flag is off. TrvTime 2
// gives 1 and TrvTime 1 gives 0 even with DrgsFlag 2, while TrvTime 0 depends on DrgsFlag: 0 by
// default, 1 with DrgsFlag 2.
TEST(QMRTRequest, EachPropertyWritesItsByte) {
    struct Case {
        std::vector<std::pair<const char*, Variant>> set;
        std::size_t offset;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {{{"StartRoad", Variant::I4(2)}}, 3524, 2},
        {{{"GoalRoad", Variant::I4(1)}}, 3525, 1},
        {{{"DirEffective", Variant::Bool(false)}}, 3526, 0},
        {{{"Direction", Variant::I4(7)}}, 3527, 224},
        {{{"Direction", Variant::I4(3)}}, 3527, 96},
        {{{"TallWay", Variant::Bool(true)}}, 3528, 1},
        {{{"TallWay", Variant::Bool(false)}}, 3528, 2},
        {{{"UseTallWay", Variant::Bool(false)}, {"TallWay", Variant::Bool(false)}}, 3528, 3},
        {{{"UseTallWay", Variant::Bool(false)}, {"TallWay", Variant::Bool(true)}}, 3528, 3},
        {{{"NarrowWay", Variant::Bool(true)}}, 3530, 1},
        {{{"Ferry", Variant::Bool(true)}}, 3531, 1},
        {{{"Ferry", Variant::Bool(false)}}, 3531, 2},
        {{{"UseFerry", Variant::Bool(false)}, {"Ferry", Variant::Bool(true)}}, 3531, 3},
        {{{"CalcMethod", Variant::I4(2)}}, 3532, 1},
        {{{"CalcMethod", Variant::I4(1)}}, 3532, 0},
        {{{"DrgsFlag", Variant::I4(3)}}, 3533, 3},
        {{{"TrvTime", Variant::I4(0)}, {"DrgsFlag", Variant::I4(2)}}, 3534, 1},
        {{{"TrvTime", Variant::I4(2)}}, 3534, 1},
        {{{"TrvTime", Variant::I4(1)}, {"DrgsFlag", Variant::I4(2)}}, 3534, 0},
        {{{"TimeKind", Variant::I4(1)}}, 3535, 1},
        {{{"AvoidRoad", Variant::Bool(true)}}, 3664, 1},
        {{{"ProxyNameUsed", Variant::Bool(true)}}, 3928, 1},
    };
    for (const Case& k : cases) {
        // A fresh control for each case, so that an option set by one case cannot reach the byte
        // checked in the next.
        RunningCtrl c;
        std::string trace;
        for (const auto& [name, v] : k.set) {
            trace += std::string(name) + "=" + TextOf(v) + " ";
            ASSERT_EQ(Put(c.d(), name, v), "") << name;
        }
        SCOPED_TRACE(trace);
        const RteCalcRequest r = c.Request();
        EXPECT_EQ(Bytes(r)[k.offset], k.byte);
        // Byte 3529 stays 0 in every case, also where its neighbours 3528 and 3530 change; an
        // option written one byte off would show here.
        EXPECT_EQ(Bytes(r)[3529], 0);
    }
}

// An avoid-road list whose path the request's field cannot hold whole is left out rather than
// cut to name another file; one that fits exactly is carried.
TEST(QMRTRequest, AnAvoidRoadFileLongerThanItsFieldIsLeftOut) {
    RunningCtrl c;
    ASSERT_EQ(Put(c.d(), "AvoidRoad", Variant::Bool(true)), "");
    // The slash and size - 2 letters make size - 1 characters, which leaves exactly one byte of
    // the field for the terminator. One letter more, as put below, no longer fits.
    const std::string fits = "/" + std::string(sizeof(RteCalcRequest::avoidRoadFile) - 2, 'a');
    ASSERT_EQ(Put(c.d(), "AvoidRoadFile", Text(fits)), "");
    EXPECT_EQ(std::string(c.Request().avoidRoadFile), fits);
    ASSERT_EQ(Put(c.d(), "AvoidRoadFile", Text(fits + "b")), "");
    // The property itself keeps the long path; only the request leaves it out.
    EXPECT_EQ(Get(c.d(), "AvoidRoadFile"), fits + "b");
    EXPECT_EQ(c.Request().avoidRoadFile[0], 0);
}

TEST(QMRTRequest, TextsPathsAndTheRouteDataNumber) {
    RunningCtrl c;
    ASSERT_EQ(Put(c.d(), "Time", Text("202612241830")), "");
    // Here the path is put before the flag, the reverse of the test above, and is carried all the
    // same.
    ASSERT_EQ(Put(c.d(), "AvoidRoadFile", Text("/tmp/avoid.csv")), "");
    ASSERT_EQ(Put(c.d(), "AvoidRoad", Variant::Bool(true)), "");
    ASSERT_EQ(Put(c.d(), "ProxyName", Text("proxy.example:8080")), "");
    ASSERT_EQ(Put(c.d(), "UseDataKind", Variant::I4(2)), "");
    ASSERT_EQ(Put(c.d(), "UseDataDetail", Variant::I4(3)), "");
    std::uint32_t no = 0;
    RteCalcRequest r = c.Request(&no);
    EXPECT_STREQ(r.time, "202612241830");
    EXPECT_STREQ(r.avoidRoadFile, "/tmp/avoid.csv");
    EXPECT_STREQ(r.proxyName, "proxy.example:8080");
    // Kind 2 and detail 3 combine as 2 * 10 + 3 = 23.
    EXPECT_EQ(no, 23u);
    // Kind 0 gives 0 whatever the detail; out-of-range values are ignored without an error.
    EXPECT_EQ(Put(c.d(), "UseDataKind", Variant::I4(5)), "");
    EXPECT_EQ(Get(c.d(), "UseDataKind"), "2");
    EXPECT_EQ(Put(c.d(), "UseDataDetail", Variant::I4(0)), "");
    EXPECT_EQ(Get(c.d(), "UseDataDetail"), "3");
    // The detail is still 3 at this point, so the 0 below comes from the kind alone.
    ASSERT_EQ(Put(c.d(), "UseDataKind", Variant::I4(0)), "");
    r = c.Request(&no);
    EXPECT_EQ(no, 0u);
    // A proxy name longer than its field is cut before a double-byte character, terminated.
    std::string longName(258, 'a');
    longName += "\x88\x9f";  // one double-byte character across the last byte
    // The text is 258 + 2 = 260 bytes. The lead byte would sit at index 258 and the trail byte at
    // 259, where the terminator must go, so the whole character is dropped and 258 letters remain.
    ASSERT_EQ(Put(c.d(), "ProxyName", Text(longName)), "");
    r = c.Request();
    EXPECT_EQ(std::strlen(r.proxyName), 258u);
    EXPECT_EQ(r.proxyName[259], 0);
}

// Slot 5 gets the same coordinates as the others but stays disabled, which shows that the Enabled
// flag, not the presence of coordinates, decides whether a slot is filled.
TEST(QMRTRequest, EnabledPointsFillTheirSlotsAlsoBeyondTheGoal) {
    RunningCtrl c;
    for (int slot : {0, 5, 11, 12, 101}) {
        auto p = RoutePointOf(c.d(), slot);
        ASSERT_EQ(Put(p.get(), "X", Text("E135.3012345")), "");
        ASSERT_EQ(Put(p.get(), "Y", Text("N34.4012345")), "");
        ASSERT_EQ(Put(p.get(), "Enabled", Variant::Bool(slot != 5)), "");
    }
    const RteCalcRequest r = c.Request();
    // Walks every slot, so a point written to a wrong slot fails as well as a missing one. Slots
    // 12 and 101 are expected here although the route server is not in use yet.
    for (int slot = 0; slot < qmrt::kSlots; ++slot) {
        SCOPED_TRACE(slot);
        const bool on = slot == 0 || slot == 11 || slot == 12 || slot == 101;
        EXPECT_STREQ(r.points[slot].x, on ? "E135.3012345" : "");
        EXPECT_STREQ(r.points[slot].y, on ? "N34.4012345" : "");
    }
    // Of the enabled slots 0, 11, 12 and 101, only 0 and 11 count at first; once RouteServerUsed
    // is on, all four do.
    EXPECT_EQ(Call(c.d(), "GetRoutePtCount"), "2");  // slots 0..11 only for the local calculation
    Put(c.d(), "RouteServerUsed", Variant::Bool(true));
    EXPECT_EQ(Call(c.d(), "GetRoutePtCount"), "4");
    // The server calculation takes no route data path.
    Put(c.d(), "RouteServerUsed", Variant::Bool(true));
    EXPECT_STREQ(c.Request().dataPath, "");
}

// The kept values are the control's defaults. One control serves all the cases, so a refused value
// that stuck would show in the getter right after it.
TEST(QMRTProperties, OutOfRangeValuesRaiseTheRangeErrorAndKeepTheOldValue) {
    RunningCtrl c;
    struct Case {
        const char* name;
        std::int32_t value;
        const char* error;
        const char* kept;
    };
    const Case cases[] = {
        {"CalcMethod", 3, "(1-2)", "1"}, {"CalcMethod", 0, "(1-2)", "1"}, {"StartingPt", 3, "(1-2)", "1"},
        {"Direction", 8, "(0-7)", "0"},  {"Direction", -1, "(0-7)", "0"}, {"DrgsFlag", 4, "(0-3)", "0"},
        {"TimeKind", 2, "(0-1)", "0"},   {"TrvTime", 3, "(0-2)", "0"},    {"StartRoad", 3, "(0-2)", "0"},
        {"GoalRoad", -1, "(0-2)", "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Put returns an empty text on success and "!" followed by the message on an error; for
        // these properties the message ends with the allowed range.
        EXPECT_EQ(Put(c.d(), k.name, Variant::I4(k.value)), std::string("!プロパティの値が範囲を超えています。") + k.error);
        EXPECT_EQ(Get(c.d(), k.name), k.kept);
    }
    // Put yields only the message, so the error code has to be read from the exception itself. The
    // cast lets it be compared with a literal whose top bit is set.
    try {
        DispatchDriver::Borrowing(c.d()).PutByName("DrgsFlag", {Variant::I4(9)});
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.scode()), 0x800A2712u);
    }
    // The upper bound belongs to the range: 3 is taken where 4 and 9 were refused.
    EXPECT_EQ(Put(c.d(), "DrgsFlag", Variant::I4(3)), "");
    EXPECT_EQ(Get(c.d(), "DrgsFlag"), "3");
}

// The text must be exactly twelve digits: ten, thirteen, none or a letter among them are refused.
// Month 13 is accepted, and the getter returns the digits as they were put, not a normalised date.
TEST(QMRTProperties, TimeTakesTwelveDigitsAndCarriesOver) {
    RunningCtrl c;
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"202601151230", true}, {"202613011200", true},  // month 13 carries into the next year
        {"2026011512", false},  {"20260115123a", false}, {"", false}, {"2026011512300", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // Read anew in each round, because the accepted cases change it: the refused ones must all
        // leave 202613011200 in place.
        const std::string before = Get(c.d(), "Time");
        const std::string r = Put(c.d(), "Time", Text(k.text));
        if (k.ok) {
            EXPECT_EQ(r, "");
            EXPECT_EQ(Get(c.d(), "Time"), k.text);
        } else {
            EXPECT_EQ(r, "!プロパティの値が範囲を超えています。");
            EXPECT_EQ(Get(c.d(), "Time"), before);
        }
    }
}

TEST(QMRTProperties, ServerSettingsAtDesignTimeAreIgnoredAndThePasswordNeverShows) {
    TestContainer c;
    // User mode goes off before the control is attached, so everything put below happens at design
    // time. Those puts report no error, and only reading the property back shows that nothing was
    // stored.
    c.SetUserMode(false);
    auto ctrl = ComPtr<CQMRT20Ctrl>::Adopt(new CQMRT20Ctrl);
    ASSERT_EQ(c.Attach(ctrl->Unknown()), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    for (const char* name : {"RouteServerUsed", "ProxyNameUsed"}) {
        EXPECT_EQ(Put(ctrl.get(), name, Variant::Bool(true)), "");
        EXPECT_EQ(Get(ctrl.get(), name), "False");
    }
    for (const char* name : {"RouteServerURL", "ProxyName", "RteServerUserID"}) {
        EXPECT_EQ(Put(ctrl.get(), name, Text("x")), "");
        EXPECT_EQ(Get(ctrl.get(), name), "");
    }
    c.Close();

    // The same settings on a running control: the user ID reads back, while the password is
    // accepted but its getter stays empty.
    RunningCtrl run;
    EXPECT_EQ(Put(run.d(), "RteServerUserID", Text("user")), "");
    EXPECT_EQ(Put(run.d(), "RteServerPassword", Text("secret")), "");
    EXPECT_EQ(Get(run.d(), "RteServerUserID"), "user");
    EXPECT_EQ(Get(run.d(), "RteServerPassword"), "");
}

TEST(QMRTProperties, PersistedUnderTheirNamesAndLoadedThroughTheChecks) {
    std::string bag;
    {
        RunningCtrl c;
        EXPECT_FALSE(c.container.IsDirty());
        Put(c.d(), "TrvTime", Variant::I4(2));
        Put(c.d(), "CalcMethod", Variant::I4(2));
        Put(c.d(), "InMapVisible", Variant::Bool(false));
        Put(c.d(), "Time", Text("202602030405"));
        Put(c.d(), "RteServerPassword", Text("secret"));
        EXPECT_TRUE(c.container.IsDirty());
        bag = c.container.SaveBagText();
    }
    // The property is called TrvTime but is saved as TrfTime, so renaming the saved key would lose
    // the value from existing sets. The password's name is saved too, but not its text.
    EXPECT_NE(bag.find("TrfTime"), std::string::npos);
    EXPECT_EQ(bag.find("TrvTime"), std::string::npos);
    EXPECT_NE(bag.find("RteServerPassword"), std::string::npos);
    EXPECT_EQ(bag.find("secret"), std::string::npos);
    {
        TestContainer d;
        auto again = ComPtr<CQMRT20Ctrl>::Adopt(new CQMRT20Ctrl);
        ASSERT_EQ(d.Attach(again->Unknown()), S_OK);
        ASSERT_EQ(d.LoadBag(bag), S_OK);
        EXPECT_EQ(Get(again.get(), "TrvTime"), "2");
        EXPECT_EQ(Get(again.get(), "CalcMethod"), "2");
        EXPECT_EQ(Get(again.get(), "InMapVisible"), "False");
        EXPECT_EQ(Get(again.get(), "Time"), "202602030405");
        // SetExtent writes back through its argument: asked for 100 by 80, the control answers
        // with its fixed 32 by 32.
        Size s{100, 80};
        d.Control()->SetExtent(&s);
        EXPECT_EQ(s.cx, 32);
        EXPECT_EQ(s.cy, 32);
        d.Close();
    }
    // A set with values out of range (written by hand) loads the defaults for them.
    PropertyBag hand;
    // Sets written by hand must use the saved names, hence TrfTime here and TrvTime in the getter
    // below.
    hand.Set("CalcMethod", std::int32_t{7});
    hand.Set("TrfTime", std::int32_t{9});
    hand.Set("Time", std::string("2026xx"));
    TestContainer e;
    auto third = ComPtr<CQMRT20Ctrl>::Adopt(new CQMRT20Ctrl);
    ASSERT_EQ(e.Attach(third->Unknown()), S_OK);
    ASSERT_EQ(e.LoadBag(hand), S_OK);
    EXPECT_EQ(Get(third.get(), "CalcMethod"), "1");
    EXPECT_EQ(Get(third.get(), "TrvTime"), "0");
    // Only the length is checked, since the default is the current time and differs from run to
    // run.
    EXPECT_EQ(Get(third.get(), "Time").size(), 12u);
    e.Close();
}

TEST(QMRTPoints, SettersCheckAndPushToEveryMapWithARouteIdInLinkOrder) {
    RunningCtrl c;
    std::vector<std::string> shared;
    auto a = RouteMapRecorder::Make("A");
    auto b = RouteMapRecorder::Make("B");
    auto idle = RouteMapRecorder::Make("idle");
    // All three recorders also write to one list, which is the only way to see the order between
    // maps; each one's own log shows just its own messages.
    a->shared = b->shared = idle->shared = &shared;
    c.Link(a.get(), 3);
    c.Link(b.get(), 5);
    EXPECT_EQ(Put(c.d(), "LinkMap", Variant::Dispatch(idle.get())), "");  // never given a route id
    EXPECT_EQ(Put(c.d(), "LinkMap", Variant::Dispatch(a.get())), "!指定した値は既に登録されています。");
    // Drops what linking and the route IDs sent, so that the count below covers only the point's
    // setters.
    shared.clear();

    auto p = RoutePointOf(c.d(), 11);
    EXPECT_EQ(Put(p.get(), "X", Text("E135.3012345")), "");
    EXPECT_EQ(Put(p.get(), "X", Text("W999")), "!経度の値が不正です。");
    EXPECT_EQ(Put(p.get(), "Y", Text("bad")), "!緯度の値が不正です。");
    EXPECT_EQ(Put(p.get(), "Com", Text(std::string(256, 'c'))), "!プロパティの値が範囲を超えています。(～255bytes)");
    EXPECT_EQ(Put(p.get(), "Com", Text(std::string(255, 'c'))), "");
    EXPECT_EQ(Put(p.get(), "Enabled", Variant::Bool(true)), "");
    EXPECT_EQ(Get(p.get(), "X"), "E135.3012345");
    // Three puts were accepted (X, the 255-byte Com and Enabled) and each went to two maps, so 3 *
    // 2 = 6. The three refused values sent nothing, and A, linked first, comes before B each time.
    ASSERT_EQ(shared.size(), 6u);
    EXPECT_EQ(shared[0], "APt(3:11)");
    EXPECT_EQ(shared[1], "BPt(5:11)");
    const RoutePointBlock& got = b->points[11];
    EXPECT_STREQ(got.position.x, "E135.3012345");
    // The refused latitude left the default in place.
    EXPECT_STREQ(got.position.y, qmrt::kDefaultPointY);
    EXPECT_EQ(std::strlen(got.comment), 255u);
    EXPECT_EQ(got.enabled, 1);
    EXPECT_EQ(got.markerVisible, 1);
    EXPECT_EQ(idle->Take(), "");

    // Slots beyond the goal reach no map; the icon flag travels in the block.
    a->Take();
    Put(RoutePointOf(c.d(), 40).get(), "Enabled", Variant::Bool(true));
    EXPECT_EQ(a->Take(), "");
    EXPECT_EQ(Call(c.d(), "ShowRoutePoint", {Variant::I4(11), Variant::Bool(false)}), "True");
    EXPECT_EQ(a->Take(), "Pt(3:11)");
    EXPECT_EQ(a->points[11].markerVisible, 0);
    EXPECT_EQ(Call(c.d(), "IsRoutePointVisible", {Variant::I4(11)}), "False");
    // The nearest indexes outside 0 to 101, one on each side.
    for (int bad : {-1, 102})
        EXPECT_EQ(Call(c.d(), "IsRoutePointVisible", {Variant::I4(bad)}),
                  "!インデックスの値が範囲を超えています。(0-101)");

    // ComVisible reaches every point and pushes the twelve.
    Put(c.d(), "ComVisible", Variant::Bool(true));
    // One message for each of the slots 0 to 11. Slot 101 takes the flag too, as read below, but
    // is not sent.
    EXPECT_EQ(a->log.size(), 12u);
    EXPECT_EQ(a->points[0].commentVisible, 1);
    EXPECT_EQ(Get(RoutePointOf(c.d(), 101).get(), "ComVisible"), "True");
    a->Take();

    // ClearRoute resets the points and flags and clears the maps' routes.
    Put(c.d(), "InMapVisible", Variant::Bool(false));
    a->Take();
    Call(c.d(), "ClearRoute");
    const std::string cleared = a->Take();
    // The expected ending is 20 characters long: 11 for the result, a space and 8 for the
    // visibility. Whatever was sent for the points comes before it.
    EXPECT_EQ(cleared.substr(cleared.size() - 20), "Res(3:none) Vis(3:1)");
    EXPECT_EQ(a->points[11].enabled, 0);
    EXPECT_STREQ(a->points[11].position.x, qmrt::kDefaultPointX);
    EXPECT_EQ(a->points[11].markerVisible, 1);
    EXPECT_EQ(Get(c.d(), "InMapVisible"), "True");
    EXPECT_EQ(idle->Take(), "");
}

// GetRouteID tells three states apart: -1 for a map that is not linked, 0 for one linked but
// without a route ID, and otherwise the ID. SetRouteID does not link a map by itself: for a
// stranger it returns False and sends nothing.
TEST(QMRTLinks, RouteIdsAndUnlinking) {
    RunningCtrl c;
    auto a = RouteMapRecorder::Make();
    auto stranger = RouteMapRecorder::Make();
    EXPECT_EQ(Call(c.d(), "GetRouteID", {Variant::Dispatch(stranger.get())}), "-1");
    EXPECT_EQ(Call(c.d(), "SetRouteID", {Variant::Dispatch(stranger.get()), Variant::I4(2)}), "False");
    EXPECT_EQ(stranger->Take(), "");
    Put(c.d(), "LinkMap", Variant::Dispatch(a.get()));
    EXPECT_EQ(Call(c.d(), "GetRouteID", {Variant::Dispatch(a.get())}), "0");
    EXPECT_EQ(Call(c.d(), "SetRouteID", {Variant::Dispatch(a.get()), Variant::I4(4)}), "True");
    // The route id brings the twelve points, the held result (none) and the visibility.
    const std::string got = a->Take();
    EXPECT_EQ(got.substr(0, 8), "Pt(4:0) ");
    EXPECT_EQ(got.substr(got.size() - 20), "Res(4:none) Vis(4:1)");
    EXPECT_EQ(Call(c.d(), "GetRouteID", {Variant::Dispatch(a.get())}), "4");
    // LinkMap can only be put; reading it raises an error, which Get shows by the leading "!".
    EXPECT_EQ(Get(c.d(), "LinkMap").substr(0, 1), "!");
    Call(c.d(), "DeleteLinkMap", {Variant::Dispatch(a.get())});
    EXPECT_EQ(Call(c.d(), "GetRouteID", {Variant::Dispatch(a.get())}), "-1");
    // After the unlinking, a change that would otherwise go to the linked maps no longer reaches
    // this one.
    Put(c.d(), "InMapVisible", Variant::Bool(false));
    EXPECT_EQ(a->Take(), "");
    Call(c.d(), "DeleteLinkMap", {Variant::Dispatch(a.get())});  // not linked: nothing happens
}

// The control draws its icon at its top-left corner; its about box, through the modal hook,
// shows the control's name and version, the same icon and an OK button that ends it.
TEST(QMRTAppearance, IconAndAboutBox) {
    RunningCtrl c;
    ASSERT_EQ(c.container.Show(64, 64), S_OK);
    c.container.Repaint();
    const Dib shot = c.container.Snapshot();
    ASSERT_TRUE(shot);
    // A white sheet framed in black, a blue route between a green and a red flag.
    EXPECT_EQ(shot.Pixel(0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(shot.Pixel(31, 31) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(shot.Pixel(16, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.Pixel(5, 26) & 0xFFFFFF, 0x00A000u);
    EXPECT_EQ(shot.Pixel(26, 6) & 0xFFFFFF, 0xFF0000u);
    // The route is checked by its amount of blue rather than by single pixels, so its exact course
    // is left open.
    int blue = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) blue += (shot.Pixel(x, y) & 0xFFFFFF) == 0x0000FFu ? 1 : 0;
    EXPECT_GT(blue, 20);

    ModalScript script;
    script.SetStrict(true);
    // Shown twice, so that a box that cannot be opened again after its first closing fails the
    // test.
    for (int showing = 0; showing < 2; ++showing) {
        script.Answer([&](ModalRequest& r) {
            EXPECT_EQ(r.kind, ModalKind::Dialog);
            Dialog* d = Dialog::FromRequest(r);
            EXPECT_NE(d, nullptr);
            // The lambda returns a value, so a fatal ASSERT, which expands to a plain return,
            // would not compile here. The checks are EXPECTs, and a null that would be
            // dereferenced is tested by hand.
            if (!d) return IDCANCEL;
            EXPECT_EQ(d->DialogId(), 1);
            EXPECT_EQ(GetWindowText(d->hwnd()), "About QMRT20 Control");
            const Static* text = d->ItemControl<Static>(qmrt::kIdAboutText);
            EXPECT_TRUE(text && text->Text() == "QMRT20 Control, Version 1.0");
            EXPECT_EQ(GetWindowText(d->Item(qmrt::kIdAboutText)), "QMRT20 Control, Version 1.0");
            EXPECT_EQ(GetWindowText(d->Item(IDOK)), "OK");
            // The icon item shows the control's icon, pixel for pixel.
            HWND icon = d->Item(qmrt::kIdAboutIcon);
            EXPECT_TRUE(IsWindowVisible(icon));
            // Forces the pending paint, so that the pixels read next are those of the drawn icon.
            UpdateWindow(icon);
            std::vector<std::uint32_t> px;
            int w = 0, h = 0;
            EXPECT_TRUE(GetWindowPixels(icon, &px, &w, &h));
            EXPECT_GE(w, 32);
            EXPECT_GE(h, 32);
            int differ = 0;
            // Compares the 32 by 32 corner with the control's own snapshot. The extra bounds on w
            // and h keep the index inside the buffer if the size checks above have failed.
            for (int y = 0; y < 32 && y < h; ++y)
                for (int x = 0; x < 32 && x < w; ++x)
                    differ += (px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF) != (shot.Pixel(x, y) & 0xFFFFFF);
            EXPECT_EQ(differ, 0);
            // OK ends the box.
            Button* ok = d->ItemControl<Button>(IDOK);
            EXPECT_NE(ok, nullptr);
            if (ok) ok->Click();
            // The click ends the dialog at once, within this callback, and its result is handed on
            // as the answer recorded for the script.
            EXPECT_EQ(d->EndedWith(), IDOK);
            return d->EndedWith();
        });
        EXPECT_EQ(Call(c.d(), "AboutBox"), "");
    }
    ASSERT_EQ(script.records().size(), 2u);
    for (const auto& rec : script.records()) {
        EXPECT_EQ(rec.title, "About QMRT20 Control");
        EXPECT_EQ(rec.answer, IDOK);
    }
    EXPECT_EQ(script.unexpected(), 0);
}

}  // namespace
