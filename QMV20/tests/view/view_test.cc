// The map view control drawing a data set written by the datakit: painting, the view
// properties and navigation members, the CD-ROM swap, and a container program that drives the
// control by name in a process of its own and saves its window.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/dc.h"
#include "platform/fontobj.h"
#include "platform/gdi_objects.h"
#include "platform/modal.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using qmv20::CQMV20Ctrl;
using qmv20_test::ProgramRun;
using qmv20_test::RunContainer;

// Near Tokyo station, inside the sample's detailed meshes.
constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";

std::string Str(const Variant& v) { return v.bstr().ToCp932().value_or("<bad>"); }

// A bearing text as a number of its own notation (degrees.minutes seconds), which orders as the
// positions do.
double Number(const std::string& bearing) { return std::stod(bearing.substr(1)); }

std::size_t Colours(const Dib& d) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) seen.insert(d.Pixel(x, y));
    return seen.size();
}

std::size_t Differing(const Dib& a, const Dib& b) {
    std::size_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

// A PNG file's pixels; empty when it cannot be read.
Dib ReadPng(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    Dib d;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        d = Dib::Create(w, h);
        for (int y = 0; d && y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
            for (int x = 0; x < w; ++x) d.SetPixel(x, y, row[x] & 0x00FFFFFF);
        }
    }
    cairo_surface_destroy(s);
    return d;
}


class QMV20ViewTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20ViewTest() : QMV20Fixture("qmv20view") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(dir / "empty");
        UseSampleData();
    }

    // A control placed in the container and initialised, new or from a bag.
    CQMV20Ctrl* Place(const PropertyBag* bag = nullptr) {
        CQMV20Ctrl* ctrl = QMV20Fixture::Place();
        EXPECT_EQ(bag ? c.LoadBag(*bag) : c.InitNew(), S_OK);
        return ctrl;
    }
    // A control showing the sample near Tokyo station at scale step 11.
    CQMV20Ctrl* ShowTokyo(const PropertyBag* bag = nullptr) {
        CQMV20Ctrl* ctrl = Place(bag);
        EXPECT_EQ(c.Show(400, 300), S_OK);
        id = ctrl->MapId();
        c.Put("CenterX", Variant::Text(kLon));
        c.Put("CenterY", Variant::Text(kLat));
        c.Put("MapScale", Variant::I4(11));
        c.Repaint();
        c.ClearEvents();
        modal.clear();
        return ctrl;
    }
    std::size_t Count(const char* event) const { return c.EventsNamed(event).size(); }

    int id = 0;
};

// ---- Painting --------------------------------------------------------------------------------

TEST_F(QMV20ViewTest, PaintShowsTheMapAndReportsTheView) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    EXPECT_TRUE(modal.empty());
    ASSERT_TRUE(c.Repaint());
    Dib shown = c.Snapshot();
    ASSERT_TRUE(shown);
    EXPECT_GE(Colours(shown), 8u);

    auto ev = c.EventsNamed("RedrawComplete");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(Str(ev[0].args[4]), "E139.460000");
    EXPECT_EQ(Str(ev[0].args[5]), "N35.405200");
    EXPECT_EQ(ev[0].args[6].i4(), 11);
    EXPECT_EQ(ctrl->props().centerX, "E139.460000");

    // The container's own device context receives the drawn map.
    Dib copy = Dib::Create(400, 300);
    copy.Fill(0x123456);
    auto dc = Dc::CreateMemory(copy);
    ASSERT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 400, 300}), S_OK);
    EXPECT_EQ(Differing(copy, shown), 0u);
    EXPECT_EQ(Count("RedrawComplete"), 2u);
}

TEST_F(QMV20ViewTest, WithoutAMapNothingIsDrawnOrFired) {
    Place();
    Dib d = Dib::Create(60, 40);
    d.Fill(0x123456);
    auto dc = Dc::CreateMemory(d);
    ASSERT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 60, 40}), S_OK);
    EXPECT_EQ(Colours(d), 1u);
    EXPECT_EQ(d.Pixel(30, 20), 0x123456u);
    EXPECT_TRUE(c.Events().empty());
    EXPECT_TRUE(modal.empty());
}

TEST_F(QMV20ViewTest, SwitchedOffPathMessageStillDraws) {
    UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "empty").string() + ":cdrom");
    Place();
    c.Put("ErrorDialogShow", Variant::Bool(false));
    ASSERT_EQ(c.Show(200, 100), S_OK);
    ASSERT_TRUE(c.Repaint());
    EXPECT_TRUE(modal.empty());
    // The engine's picture (its empty map) reaches a device context the container hands over.
    Dib d = Dib::Create(200, 100);
    d.Fill(0x123456);
    auto dc = Dc::CreateMemory(d);
    ASSERT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 200, 100}), S_OK);
    EXPECT_NE(d.Pixel(100, 50), 0x123456u);
    EXPECT_EQ(Differing(d, c.Snapshot()), 0u);
    EXPECT_GE(Count("RedrawComplete"), 2u);
}

// ---- Scale -----------------------------------------------------------------------------------

TEST_F(QMV20ViewTest, ScaleStepsAsTheEngineTakesThem) {
    ShowTokyo();
    struct Case {
        int step;
        // Step 9 has no data in the sample: no error, the map keeps step 12, and no scale change
        // is reported.
        bool accepted;
        int shown;
    };
    for (auto k : {Case{12, true, 12}, Case{9, true, 12}, Case{17, false, 0}, Case{-1, false, 0}}) {
        const int before = c.Get("MapScale").i4();
        c.ClearEvents();
        if (k.accepted) {
            c.Put("MapScale", Variant::I4(k.step));
            EXPECT_EQ(c.Get("MapScale").i4(), k.shown);
            EXPECT_EQ(OVMapGetScale(id), k.shown);
            EXPECT_EQ(c.Get("MapScaleEx").i4(), OVMapGetScaleEx(id) / 100) << k.step;
            EXPECT_EQ(Count("OnChangeScaleComplete"), k.shown == k.step ? 1u : 0u) << k.step;
            continue;
        }
        try {
            c.Put("MapScale", Variant::I4(k.step));
            ADD_FAILURE() << "no exception for " << k.step;
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017C));
            EXPECT_EQ(e.description(), Sjis("ｽｹｰﾙの値が不正です。"));
        }
        EXPECT_EQ(c.Get("MapScale").i4(), before);
        EXPECT_EQ(Count("OnChangeScaleComplete"), 0u);
    }
}

TEST_F(QMV20ViewTest, ScaleDenominatorChangesOnlyWhenItDiffers) {
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.Show(400, 300), S_OK);
    const int map = ctrl->MapId();
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);  // clears the modified flag
    c.ClearEvents();
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 128000);
    c.Put("MapScaleEx", Variant::I4(128000));
    EXPECT_EQ(Count("OnChangeScaleComplete"), 0u);
    EXPECT_FALSE(c.IsDirty());

    c.Put("MapScaleEx", Variant::I4(64000));
    EXPECT_EQ(OVMapGetScaleEx(map), 6400000);
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 64000);
    EXPECT_EQ(c.Get("MapScale").i4(), OVMapGetScale(map));
    EXPECT_EQ(Count("OnChangeScaleComplete"), 1u);
    EXPECT_TRUE(c.IsDirty());

    // A denominator the engine refuses raises its message; a product beyond the range of long
    // is refused the same way.
    for (int v : {5, 2000000000}) {
        try {
            c.Put("MapScaleEx", Variant::I4(v));
            ADD_FAILURE() << "no exception for " << v;
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017C));
            EXPECT_EQ(e.description(), Sjis("ｽｹｰﾙの値が不正です。"));
        }
        EXPECT_EQ(c.Get("MapScaleEx").i4(), 64000);
    }
}

// ---- Direction and switches -----------------------------------------------------------------

TEST_F(QMV20ViewTest, DirectionMembersAndTheirEvent) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    c.Put("DirVisible", Variant::Bool(false));
    EXPECT_EQ(Count("OnChangeDirComplete"), 1u);
    EXPECT_EQ(OVMapGetDirVisible(id), 0);

    c.ClearEvents();
    c.Put("Dir", Variant::I4(2));
    EXPECT_TRUE(c.Events().empty());
    EXPECT_EQ(c.Get("Dir").i4(), 2);
    EXPECT_EQ(c.Get("DirEx").i4(), 64);
    c.Put("DirEx", Variant::I4(96));
    EXPECT_EQ(ctrl->props().dir, 3);
    EXPECT_EQ(OVMapGetDir(id), 3);

    // A direction the engine refuses changes nothing; the script twin keeps it all the same.
    c.Put("Dir", Variant::I4(9));
    EXPECT_EQ(ctrl->props().dir, 3);
    EXPECT_EQ(ctrl->props().dirEx, 96);
    c.Put("DirVbs", Variant::I4(9));
    EXPECT_EQ(ctrl->props().dir, 9);
    EXPECT_EQ(ctrl->props().dirEx, 96);
    EXPECT_EQ(c.Get("DirVbs").i4(), 3);  // read from the engine
    EXPECT_TRUE(c.EventsNamed("OnChangeDirComplete").empty());
}

TEST_F(QMV20ViewTest, DirectionWithoutAWindowKeepsTheStoredValue) {
    PropertyBag in;
    in.Set("Dir", 5);
    in.Set("DirEx", 160);
    CQMV20Ctrl* ctrl = Place(&in);
    EXPECT_EQ(c.Get("Dir").i4(), 5);
    EXPECT_EQ(c.Get("DirEx").i4(), 160);
    EXPECT_EQ(ctrl->props().dir, 5);
}

TEST_F(QMV20ViewTest, SwitchesReachTheEngine) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    struct Case {
        const char* name;
        int (*engine)(int);
    };
    const Case cases[] = {
        {"ScaleVisible", &OVMapGetScaleVisible},
        {"HomeVisible", &OVMapGetHomeVisible},
        {"DrawText", &OVMapGetDrawText},
        {"DirVisible", &OVMapGetDirVisible},
    };
    for (const auto& k : cases) {
        for (bool v : {true, false, true}) {
            c.Put(k.name, Variant::Bool(v));
            EXPECT_EQ(k.engine(id), v ? 1 : 0) << k.name;
            EXPECT_EQ(c.Get(k.name).boolVal(), v ? -1 : 0) << k.name;
        }
    }
    c.Put("LayerAbove", Variant::Bool(true));
    EXPECT_TRUE(ctrl->props().layerAbove);
    c.Put("ScrollWidth", Variant::I4(40));
    EXPECT_EQ(OVMapGetScrollWidth(id), 40);
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 40);
}

TEST_F(QMV20ViewTest, RoadMapTypeTakesOnlyZeroAndOne) {
    PropertyBag in;
    in.Set("DetailedRoadMap", 1);
    CQMV20Ctrl* ctrl = ShowTokyo(&in);
    EXPECT_EQ(OVMapGetRoadMapType(id), 1);  // given to the map with the window
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    c.Put("DetailedRoadMap", Variant::I4(2));
    EXPECT_EQ(OVMapGetRoadMapType(id), 1);
    EXPECT_EQ(ctrl->props().detailedRoadMap, 1);
    EXPECT_TRUE(c.IsDirty());
    c.Put("DetailedRoadMap", Variant::I4(0));
    EXPECT_EQ(OVMapGetRoadMapType(id), 0);
    EXPECT_EQ(c.Get("DetailedRoadMap").i4(), 0);
}

TEST_F(QMV20ViewTest, ShadowSwitchActsOnlyOnAChange) {
    ShowTokyo();
    c.Pump();
    EXPECT_EQ(OVMapGetGaikuType(id), 2);
    // The engine's block type changed behind the control's back.
    OVMapSetGaikuType(id, 0);
    OVMapRefresh(id);
    c.Pump();
    c.ClearEvents();
    c.Put("MapShadowVisible", Variant::Bool(true));  // what the control already holds
    c.Pump();
    EXPECT_TRUE(c.EventsNamed("MaploadStart").empty());  // no redraw
    OVMapRefresh(id);
    EXPECT_EQ(OVMapGetGaikuType(id), 0);  // and no new block type

    c.Put("MapShadowVisible", Variant::Bool(false));
    c.Pump();
    EXPECT_FALSE(c.EventsNamed("MaploadStart").empty());
    EXPECT_EQ(OVMapGetGaikuType(id), 0);
    c.Put("MapShadowVisible", Variant::Bool(true));
    EXPECT_EQ(OVMapGetGaikuType(id), 2);
}

// ---- Centre, home, data path -----------------------------------------------------------------

TEST_F(QMV20ViewTest, CentreAndHomeTextsAreKeptAsGiven) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    char x[16] = {}, y[16] = {};
    c.Put("CenterX", Variant::Text("E139.4610"));
    ASSERT_TRUE(OVMapGetCenter(id, x, y));
    EXPECT_STREQ(x, "E139.461000");
    EXPECT_STREQ(y, "N35.405200");
    EXPECT_EQ(Str(c.Get("CenterX")), "E139.4610");
    // A centre outside the service area: the engine keeps its view, the property the text.
    c.Put("CenterY", Variant::Text("N55.0000"));
    ASSERT_TRUE(OVMapGetCenter(id, x, y));
    EXPECT_STREQ(y, "N35.405200");
    EXPECT_EQ(Str(c.Get("CenterY")), "N55.0000");

    c.Put("HomeX", Variant::Text("E139.4620"));
    c.Put("HomeY", Variant::Text("N35.4040"));
    ASSERT_TRUE(OVMapGetHome(id, x, y));
    EXPECT_STREQ(x, "E139.462000");
    EXPECT_STREQ(y, "N35.404000");

    EXPECT_EQ(c.Call("SetHomePosition", {Variant::Text("E139.4555"), Variant::Text("N35.4055")})
                  .boolVal(),
              -1);
    EXPECT_EQ(ctrl->props().homeX, "E139.4555");
    EXPECT_EQ(ctrl->props().centerY, "N35.4055");
    ASSERT_TRUE(OVMapGetCenter(id, x, y));
    EXPECT_STREQ(x, "E139.455500");
    // Outside the area: FALSE, and the home and centre stay as they were.
    EXPECT_EQ(c.Call("SetHomePosition", {Variant::Text("E150.0000"), Variant::Text("N50.0000")})
                  .boolVal(),
              0);
    EXPECT_EQ(ctrl->props().homeX, "E139.4555");
    EXPECT_EQ(ctrl->props().centerX, "E139.4555");
    ASSERT_TRUE(OVMapGetHome(id, x, y));
    EXPECT_STREQ(x, "E139.455500");
}

TEST_F(QMV20ViewTest, DataPathAndItsCheck) {
    ShowTokyo();
    EXPECT_EQ(Str(c.Get("MapDir")), "Q:");
    EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), -1);
    c.Put("MapDir", Variant::Text("C:\\NOWHERE"));
    EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), 0);
    // The getter answers the engine's path, which the refused one did not replace; reading it
    // changes neither the check nor the path the control keeps.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Str(c.Get("MapDir")), "Q:");
        EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), 0);
    }
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    EXPECT_EQ(std::get<std::string>(*saved.Find("MapDir")), "C:\\NOWHERE");
    // A path that holds the data set again is taken and read as it is.
    c.Put("MapDir", Variant::Text("Q:"));
    EXPECT_EQ(Str(c.Get("MapDir")), "Q:");
    EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), -1);
}

TEST_F(QMV20ViewTest, ReadingTheDataPathNeverErasesIt) {
    // No data set anywhere: the stored path is saved as it was. The getter reads the engine's
    // data path first, which is the process's: the path an earlier map of the process gave the
    // engine, else (no path of its own) the stored one.
    UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "empty").string() + ":cdrom");
    char enginePath[260] = {};
    const std::string shown =
        OVMapGetPath(enginePath) != 0 ? std::string(enginePath) : std::string("C:\\SOMEWHERE");
    PropertyBag bag;
    ASSERT_TRUE(bag.Set("MapDir", std::string("C:\\SOMEWHERE")));
    Place(&bag);
    EXPECT_EQ(Str(c.Get("MapDir")), shown);
    EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), 0);
    ASSERT_EQ(c.Show(400, 300), S_OK);
    EXPECT_EQ(Str(c.Get("MapDir")), shown);
    EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), 0);
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    ASSERT_NE(saved.Find("MapDir"), nullptr);
    EXPECT_EQ(std::get<std::string>(*saved.Find("MapDir")), "C:\\SOMEWHERE");
}

TEST_F(QMV20ViewTest, TextsThePropertySetCannotKeepAreRefused) {
    ShowTokyo();
    const std::string tooLong(PropertyBag::kMaxString + 1, 'E');
    Bstr withNul = Bstr::FromText(std::string("E139.4600\0junk", 14));
    ASSERT_EQ(withNul.view().size(), 14u);
    for (const char* name : {"MapDir", "CenterX", "CenterY", "HomeX", "HomeY"}) {
        SCOPED_TRACE(name);
        const std::string before = Str(c.Get(name));
        c.ClearEvents();
        for (const Variant& value : {Variant::Text(tooLong), Variant::Str(withNul)}) {
            try {
                c.Put(name, value);
                ADD_FAILURE() << "no exception";
            } catch (const AutomationError& e) {
                EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017C));
                EXPECT_EQ(e.description(), "Invalid property value");
            }
            EXPECT_EQ(Str(c.Get(name)), before);
        }
    }
    char x[16] = {}, y[16] = {};
    ASSERT_TRUE(OVMapGetCenter(id, x, y));
    EXPECT_STREQ(x, "E139.460000");
    // Everything the control holds can be saved.
    PropertyBag saved;
    EXPECT_EQ(c.SaveBag(&saved), S_OK);
}

// ---- Navigation and conversions --------------------------------------------------------------

TEST_F(QMV20ViewTest, JumpMapTakesOnlyAViewTheEngineTakes) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    char x[16] = {}, y[16] = {};
    const std::string centreX = Str(c.Get("CenterX")), centreY = Str(c.Get("CenterY"));
    // Refused by the engine: outside the area, a scale step or a direction out of range. Each
    // answers FALSE with the engine's message, and neither the engine nor the control moves.
    struct Case {
        const char* x;
        const char* y;
        std::int32_t scale, dir;
        std::int32_t messageId;
    } refused[] = {
        {"E150.0000", "N50.0000", 12, 0, 2033},
        {"E139.4602", "N35.4050", 17, 0, 20003},
        {"E139.4602", "N35.4050", -1, 0, 20003},
        {"E139.4602", "N35.4050", 12, 8, 20004},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.messageId);
        Variant r = c.Call("JumpMap", {Variant::Text(k.x), Variant::Text(k.y), Variant::I4(k.scale),
                                       Variant::I4(k.dir)});
        EXPECT_EQ(r.boolVal(), 0);
        EXPECT_EQ(Str(c.Get("CenterX")), centreX);
        EXPECT_EQ(Str(c.Get("CenterY")), centreY);
        EXPECT_EQ(c.Get("MapScale").i4(), 11);
        std::string text;
        EXPECT_EQ(ctrl->GetLastErr(&text), k.messageId);
        EXPECT_EQ(text, qmv20::MessageText(k.messageId));
        EXPECT_EQ(ctrl->LastErr().scode, static_cast<SCODE>(0x800A2712));
        ASSERT_TRUE(OVMapGetCenter(id, x, y));
        EXPECT_STREQ(x, "E139.460000");
        EXPECT_EQ(OVMapGetScale(id), 11);
    }
    // The refused values are not what the control saves.
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    EXPECT_EQ(std::get<std::string>(*saved.Find("CenterX")), centreX);
    EXPECT_EQ(std::get<std::int32_t>(*saved.Find("MapScale")), 11);

    Variant r = c.Call("JumpMap", {Variant::Text("E139.4602"), Variant::Text("N35.4050"), Variant::I4(12),
                                   Variant::I4(2)});
    EXPECT_EQ(r.boolVal(), -1);
    EXPECT_EQ(Str(c.Get("CenterX")), "E139.4602");
    EXPECT_EQ(Str(c.Get("CenterY")), "N35.4050");
    EXPECT_EQ(c.Get("MapScale").i4(), 12);
    ASSERT_TRUE(OVMapGetCenter(id, x, y));
    EXPECT_STREQ(x, "E139.460200");
    EXPECT_EQ(OVMapGetDir(id), 2);
    EXPECT_EQ(ctrl->mapScaleEx_, OVMapGetScaleEx(id));
    EXPECT_TRUE(c.EventsNamed("OnChangeScaleComplete").empty());
}

TEST_F(QMV20ViewTest, ScriptsCallMembersWithNamedArguments) {
    ShowTokyo();
    IDispatch* d = c.Dispatch();
    auto ids = [&](std::vector<std::u16string> names) {
        std::vector<const char16_t*> p;
        for (const auto& n : names) p.push_back(n.c_str());
        std::vector<DISPID> out(names.size());
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, p.data(), static_cast<std::uint32_t>(p.size()), LOCALE_USER_DEFAULT,
                                   out.data()),
                  S_OK);
        return out;
    };
    // WinToBearing(nWinX, nWinY, sBearingX, sBearingY) by position, then with the first
    // argument by position and the others by name in another order, the outputs as a script
    // passes them.
    Variant wantX, wantY;
    ASSERT_EQ(c.Call("WinToBearing", {Variant::I4(100), Variant::I4(50), Variant::RefVariant(&wantX),
                                      Variant::RefVariant(&wantY)})
                  .boolVal(),
              -1);
    ASSERT_NE(*wantX.bstr().ToCp932(), *wantY.bstr().ToCp932());
    std::vector<DISPID> id = ids({u"WinToBearing", u"sBearingY", u"nWinY", u"sBearingX"});
    Variant outX, outY;
    std::vector<Variant> args = {Variant::RefVariant(&outY), Variant::I4(50), Variant::RefVariant(&outX),
                                 Variant::I4(100)};
    DISPID named[] = {id[1], id[2], id[3]};
    DispParams p{args.data(), named, 4, 3};
    Variant result;
    ExcepInfo e;
    ASSERT_EQ(d->Invoke(id[0], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, &result, &e, nullptr), S_OK);
    EXPECT_EQ(result.boolVal(), -1);
    EXPECT_EQ(*outX.bstr().ToCp932(), *wantX.bstr().ToCp932());
    EXPECT_EQ(*outY.bstr().ToCp932(), *wantY.bstr().ToCp932());

    // A name given twice, a position left out, a name of no parameter.
    std::uint32_t argErr = 99;
    DISPID twice[] = {id[1], id[1], id[3]};
    p = DispParams{args.data(), twice, 4, 3};
    EXPECT_EQ(d->Invoke(id[0], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, &result, &e, &argErr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 1u);
    p = DispParams{args.data(), named, 3, 3};
    EXPECT_EQ(d->Invoke(id[0], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, &result, &e, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    DISPID beyond[] = {id[1], 4, id[3]};
    p = DispParams{args.data(), beyond, 4, 3};
    EXPECT_EQ(d->Invoke(id[0], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, &result, &e, nullptr),
              DISP_E_PARAMNOTFOUND);
}

TEST_F(QMV20ViewTest, ViewRectAndConversions) {
    ShowTokyo();
    Bstr b[4];
    c.Call("GetViewRect", {Variant::RefStr(&b[0]), Variant::RefStr(&b[1]), Variant::RefStr(&b[2]),
                           Variant::RefStr(&b[3])});
    std::string r[4];
    for (int i = 0; i < 4; ++i) r[i] = b[i].ToCp932().value_or("");
    EXPECT_LT(Number(r[0]), Number(r[2]));
    EXPECT_LT(Number(r[1]), Number(r[3]));
    EXPECT_LT(Number(r[0]), Number("E139.460000"));
    EXPECT_GT(Number(r[3]), Number("N35.405200"));
    char e[4][16] = {};
    ASSERT_TRUE(OVMapGetViewRect(id, e[0], e[1], e[2], e[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], e[i]) << i;

    Variant v[4] = {Variant::I4(7), Variant(), Variant(), Variant()};
    c.Call("GetViewRectVbs", {Variant::RefVariant(&v[0]), Variant::RefVariant(&v[1]),
                              Variant::RefVariant(&v[2]), Variant::RefVariant(&v[3])});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].vt(), VT_BSTR) << i;
        EXPECT_EQ(Str(v[i]), r[i]) << i;
    }

    // Window point -> bearing -> window point.
    Bstr bx, by;
    EXPECT_EQ(c.Call("WinToBearing", {Variant::I4(120), Variant::I4(80), Variant::RefStr(&bx),
                                      Variant::RefStr(&by)})
                  .boolVal(),
              -1);
    std::int32_t wx = 0, wy = 0;
    EXPECT_EQ(c.Call("BearingToWin", {Variant::Str(bx), Variant::Str(by), Variant::RefI4(&wx),
                                      Variant::RefI4(&wy)})
                  .boolVal(),
              -1);
    EXPECT_NEAR(wx, 120, 1);
    EXPECT_NEAR(wy, 80, 1);
    Variant vx = Variant::Text("old"), vy;
    EXPECT_EQ(c.Call("BearingToWinVbs", {Variant::Str(bx), Variant::Str(by),
                                         Variant::RefVariant(&vx), Variant::RefVariant(&vy)})
                  .boolVal(),
              -1);
    EXPECT_EQ(vx.vt(), VT_I4);
    EXPECT_EQ(vx.i4(), wx);
    EXPECT_EQ(vy.i4(), wy);

    // Outside the window: FALSE, the texts written all the same.
    Variant ox, oy;
    EXPECT_EQ(c.Call("WinToBearingVbs", {Variant::I4(900), Variant::I4(-50),
                                         Variant::RefVariant(&ox), Variant::RefVariant(&oy)})
                  .boolVal(),
              0);
    EXPECT_EQ(ox.vt(), VT_BSTR);
    EXPECT_GT(Number(Str(ox)), Number(r[2]));
    EXPECT_GT(Number(Str(oy)), Number(r[3]));
}

TEST_F(QMV20ViewTest, ScrollingAndRedrawing) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    c.Call("ScrollMove", {Variant::I4(0)});  // up: north
    ASSERT_TRUE(c.Repaint());
    EXPECT_GT(Number(ctrl->props().centerY), Number("N35.405200"));
    EXPECT_NEAR(Number(ctrl->props().centerX), Number("E139.460000"), 0.00001);

    // Both redraw members ask for a paint.
    for (const char* m : {"Redraw", "RefreshDraw"}) {
        c.ClearEvents();
        c.Call(m);
        c.Pump();
        EXPECT_EQ(Count("RedrawComplete"), 1u) << m;
    }
}

// ---- Fonts -----------------------------------------------------------------------------------

TEST_F(QMV20ViewTest, FontsReachTheEngine) {
    ShowTokyo();
    const FontDesc big{"IPAGothic", 120000, 700, 128, false, false, false};
    ComPtr<FontObject> f = FontObject::Create(big);
    c.Put("MapFont", Variant::Dispatch(f.get()));
    LogFont lf;
    ASSERT_TRUE(OVMapGetFont(id, &lf));
    EXPECT_EQ(lf.height, -16);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_STREQ(lf.faceName, "IPAGothic");
    EXPECT_EQ(FontObject::DescOf(c.Get("MapFont").dispatch()), big);

    c.Put("AddressFont", Variant::Dispatch(f.get()));
    ASSERT_TRUE(OVMapGetAddressFont(id, &lf));
    EXPECT_EQ(lf.height, -16);
    ASSERT_TRUE(OVMapGetPinFont(id, &lf));  // the control's font since the window was made
    EXPECT_STREQ(lf.faceName, Sjis("ＭＳ ゴシック").c_str());
    c.Put("PinFont", Variant::Dispatch(f.get()));
    EXPECT_EQ(FontObject::DescOf(c.Get("PinFont").dispatch()), big);
    ASSERT_TRUE(OVMapGetPinFont(id, &lf));
    EXPECT_EQ(lf.weight, 700);
    EXPECT_TRUE(c.IsDirty());

    // A script changes the font object the getter handed out: the engine follows.
    Variant held = c.Get("AddressFont");
    FontObject::FromDispatch(held.dispatch())->SetSize(24);
    ASSERT_TRUE(OVMapGetAddressFont(id, &lf));
    EXPECT_EQ(lf.height, -32);
}

TEST_F(QMV20ViewTest, FontRefusedWithoutAMapKeepsTheOldOne) {
    Place();
    const FontDesc before = *FontObject::DescOf(c.Get("MapFont").dispatch());
    ComPtr<FontObject> f = FontObject::Create(FontDesc{"IPAGothic", 200000, 400, 1, false, false, false});
    try {
        c.Put("MapFont", Variant::Dispatch(f.get()));
        ADD_FAILURE() << "no exception";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017C));
        EXPECT_EQ(e.description(), Sjis("地図が表示できません。"));
    }
    EXPECT_EQ(*FontObject::DescOf(c.Get("MapFont").dispatch()), before);
}

// ---- Download of missing data ----------------------------------------------------------------

TEST_F(QMV20ViewTest, MissingDataStartsADownloadOnlyWhenTheControlMay) {
    struct Case {
        const char* what;
        bool serverUsed, userMode, eventsEnabled;
        std::size_t events;
    };
    const Case cases[] = {
        {"server, user mode", true, true, true, 1},
        {"no server", false, true, true, 0},
        {"design mode", true, false, true, 0},
        {"events off", true, true, false, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PropertyBag in;
        in.Set("MapServerUsed", k.serverUsed);
        in.Set("MapDataDownloadEnabled", k.eventsEnabled);
        ShowTokyo(&in);
        c.SetUserMode(k.userMode);
        c.ClearEvents();
        // Step 9 needs data the sample does not have.
        c.Call("JumpMap", {Variant::Text(kLon), Variant::Text(kLat), Variant::I4(9), Variant::I4(0)});
        auto ev = c.EventsNamed("MapDataDownloadStart");
        ASSERT_EQ(ev.size(), k.events);
        if (!ev.empty()) {
            EXPECT_EQ(ev[0].args[0].i4(), 0);  // nothing queued without a server
        }
        // Data that is there starts nothing; a map saved as taking its data from the server
        // takes them from there (the server has none here) and asks again at every drawing.
        // (The engine reports the first redraw after one with missing data as missing too, so
        // the view is drawn once before the check.)
        c.Call("JumpMap", {Variant::Text(kLon), Variant::Text(kLat), Variant::I4(11), Variant::I4(0)});
        OVMapRefresh(id);
        c.ClearEvents();
        c.Call("RefreshDraw");
        EXPECT_EQ(c.EventsNamed("MapDataDownloadStart").size(), k.events);
        c.Close();
    }
}

// ---- CD-ROM swap -----------------------------------------------------------------------------

TEST_F(QMV20ViewTest, ChangeCDWithoutAnEjectableDriveSaysSo) {
    const std::string cannot =
        Sjis("イジェクトできません。手動でCD-ROMを取り出してから交換して下さい。");
    const std::string tables[] = {
        "C=" + (dir / "c").string() + ":fixed",  // no CD-ROM drive
        "C=" + (dir / "c").string() + ":fixed;R=" + (dir / "empty").string() +
            ":cdrom",  // a CD-ROM drive that is a folder, no device
    };
    ShowTokyo();
    for (const auto& t : tables) {
        UseDrives(t);
        modal.clear();
        c.Call("ChangeCD");
        ASSERT_EQ(modal.size(), 1u) << t;
        EXPECT_EQ(modal[0].kind, ModalKind::MessageBox);
        EXPECT_EQ(modal[0].text, cannot);
        EXPECT_EQ(modal[0].caption, Sjis("CD-ROMの交換"));
        EXPECT_EQ(modal[0].style & 0xF, MB_OK);
        EXPECT_EQ(modal[0].owner, c.ControlWindow());
    }
}

TEST(QMV20MountTable, DeviceMountedOnAFolder) {
    const std::string table =
        "proc /proc proc rw 0 0\n"
        "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sr1 /mnt/disk iso9660 ro 0 0\n"
        "/dev/loop3 /mnt/disk iso9660 ro 0 0\n"
        "broken-line\n";
    EXPECT_EQ(qmv20::MountedDevice("/media/cd rom", table), "/dev/sr0");
    EXPECT_EQ(qmv20::MountedDevice("/media/cd rom/", table), "/dev/sr0");
    EXPECT_EQ(qmv20::MountedDevice("/mnt/disk", table), "/dev/loop3");  // the last mount wins
    EXPECT_EQ(qmv20::MountedDevice("/mnt", table), "");
    EXPECT_EQ(qmv20::MountedDevice("/media/cd\\040rom", table), "");
}

// ---- A container program -------------------------------------------------------------------

TEST_F(QMV20ViewTest, ContainerProgramDrawsTheMapSetByName) {
    void* lib = RegisterLibrary();
    ASSERT_TRUE(lib);

    // Data path, centre and scale set through the dispatch interface by name, then the window
    // saved. The direction mark and the scale bar are switched off, so that the colours counted
    // are the map's own.
    auto shot = [&](const std::string& name, int step) {
        const std::string png = (dir / name).string();
        ProgramRun r = RunContainer("--size 400x300 --show --set DirVisible=0 --set ScaleVisible=0"
                                    " --set MapDir=Q: --set CenterX=" +
                                    std::string(kLon) + " --set CenterY=" + kLat +
                                    " --set MapScale=" + std::to_string(step) + " --png " + png);
        EXPECT_EQ(r.status, 0) << r.output;
        return std::make_pair(r.output, ReadPng(png));
    };
    auto [out10, map10] = shot("step10.png", 10);
    auto [out11, map11] = shot("step11.png", 11);
    ASSERT_TRUE(map10);
    ASSERT_TRUE(map11);
    ASSERT_EQ(map10.Width(), 400);
    ASSERT_EQ(map10.Height(), 300);
    EXPECT_EQ(out10.find("modal box"), std::string::npos) << out10;
    EXPECT_NE(out10.find("\"E139.460000\", \"N35.405200\", 10, 0)"), std::string::npos) << out10;
    EXPECT_NE(out11.find("\"E139.460000\", \"N35.405200\", 11, 0)"), std::string::npos) << out11;
    // Areas, roads, rails, symbols and names in their colours.
    EXPECT_GE(Colours(map10), 8u);
    EXPECT_GE(Colours(map11), 4u);
    const std::size_t pixels = 400 * 300;
    EXPECT_GT(Differing(map10, map11), pixels / 10);

    // The same calls where the data folder holds no data set: the control's message about the
    // path, and the program stops there with a failure that says why, drawing no picture.
    UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "empty").string() + ":cdrom");
    {
        const std::string png = (dir / "empty.png").string();
        ProgramRun r = RunContainer("--size 400x300 --show --set DirVisible=0 --set ScaleVisible=0"
                                    " --set MapDir=Q: --set CenterX=" +
                                    std::string(kLon) + " --set CenterY=" + kLat + " --set MapScale=10 --png " + png);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("modal box \"地図の参照先を指定してください。"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("cannot use Q: as its MapDir"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(png));
    }

    // Properties set before --show: the first of them makes the window, as the window is what
    // the map view draws into, and the map is drawn as when the window came first.
    UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "data").string() + ":cdrom");
    {
        const std::string png = (dir / "early.png").string();
        ProgramRun r = RunContainer("--set DirVisible=0 --set ScaleVisible=0 --set MapDir=Q: --set CenterX=" +
                                    std::string(kLon) + " --set CenterY=" + kLat + " --set MapScale=10 --size 400x300" +
                                    " --png " + png);
        EXPECT_EQ(r.status, 0) << r.output;
        const plat::Dib early = ReadPng(png);
        ASSERT_TRUE(early) << r.output;
        EXPECT_GE(Colours(early), 8u);
        EXPECT_LT(Differing(early, map10), pixels / 100);
    }
    // A refused value: the control's code and text, and the English meaning of that text.
    {
        ProgramRun r = RunContainer("--set MapScale=99");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("--set: 800A017C: ｽｹｰﾙの値が不正です。 (invalid scale step)"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("invalid property value"), std::string::npos) << r.output;
    }

    // A member with out-parameters: they come back after the result.
    UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "data").string() + ":cdrom");
    ProgramRun r = RunContainer("--size 400x300 --show --set MapDir=Q: --set CenterX=" + std::string(kLon) +
                                " --set CenterY=" + kLat + " --set MapScale=11 --call BearingToWin=" + kLon + "," +
                                kLat);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::size_t at = r.output.find("BearingToWin -> True\n  nWinX = ");
    ASSERT_NE(at, std::string::npos) << r.output;
    int wx = -1, wy = -1;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "BearingToWin -> True\n  nWinX = %d\n  nWinY = %d", &wx, &wy), 2)
        << r.output;
    EXPECT_NEAR(wx, 200, 1);
    EXPECT_NEAR(wy, 150, 1);

    auto unreg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllUnregisterServer"));
    EXPECT_EQ(unreg(), S_OK);
}

}  // namespace
