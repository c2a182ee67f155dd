// The map view control drawing a data set written by the datakit: painting, the view
// properties and navigation members, the CD-ROM swap, and a container program that drives the
// control by name in a process of its own and saves its window.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/style.h"
#include "platform/dc.h"
#include "platform/fontobj.h"
#include "platform/gdi_objects.h"
#include "platform/modal.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using qmv20::CQMV20Ctrl;

// Near Tokyo station, inside the sample's detailed meshes.
constexpr const char* kLon = "E139.4600";
// Reads as 35 degrees, 40 minutes, 52 seconds. The control hands the same position back with two
// more digits, as N35.405200, so tests compare against the longer text.
constexpr const char* kLat = "N35.4052";

// Text that cannot be converted to code page 932 becomes "<bad>", so a comparison fails with
// something readable instead of reading an empty optional.
std::string Str(const Variant& v) { return v.bstr().ToCp932().value_or("<bad>"); }

// A bearing text as a number of its own notation (degrees.minutes seconds), which orders as the
// positions do.
double Number(const std::string& bearing) { return std::stod(bearing.substr(1)); }

// Counts distinct pixel values: 1 means a uniform surface, a larger number means that something
// was drawn on it.
std::size_t Colours(const Dib& d) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) seen.insert(d.Pixel(x, y));
    return seen.size();
}

// Walks the size of a and reads b at the same coordinates, so b must be at least as large as a.
// Each unequal pixel adds 1, and 0 means the pictures match.
std::size_t Differing(const Dib& a, const Dib& b) {
    std::size_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

// Gives each test a temporary directory holding a registry path, a fixed drive C and a CD-ROM
// drive Q with the sample data, all handed over through environment variables. Message boxes never
// wait for a user: the hook records each request in modal and answers IDOK.
class QMV20ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, which is why it gets the string's
        // writable buffer.
        std::string tmpl = (fs::temp_directory_path() / "qmv20view-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        fs::create_directories(dir / "c");
        fs::create_directories(dir / "empty");
        datakit::writeDataSet(datakit::sampleDataSet(), (dir / "data").string());
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "data").string() + ":cdrom");
        SetModalHook([this](ModalRequest& r) {
            modal.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        // The order matters: the control closes while the hook and its data directory still exist.
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        c.Close();
        SetModalHook({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Overwrites the earlier table, so a test can call it again to put another directory in drive
    // Q.
    void UseDrives(const std::string& table) { ::setenv("ORVANDEL_DRIVES", table.c_str(), 1); }

    // Loads the bag if there is one, otherwise initialises a new control. The local reference is
    // released once the container is attached, so the returned pointer owns nothing and must not
    // be used after the container closes.
    CQMV20Ctrl* Place(const PropertyBag* bag = nullptr) {
        auto* ctrl = new CQMV20Ctrl;
        IUnknown* u = ctrl->Unknown();
        EXPECT_EQ(c.Attach(u), S_OK);
        u->Release();
        EXPECT_EQ(bag ? c.LoadBag(*bag) : c.InitNew(), S_OK);
        return ctrl;
    }
    // A control showing the sample near Tokyo station at scale step 10.
    CQMV20Ctrl* ShowTokyo(const PropertyBag* bag = nullptr) {
        CQMV20Ctrl* ctrl = Place(bag);
        EXPECT_EQ(c.Show(400, 300), S_OK);
        id = ctrl->MapId();
        c.Put("CenterX", Variant::Text(kLon));
        c.Put("CenterY", Variant::Text(kLat));
        c.Put("MapScale", Variant::I4(10));
        // Paints the new position once, then drops the events and messages recorded so far, so
        // that a test's counts start from zero.
        c.Repaint();
        c.ClearEvents();
        modal.clear();
        return ctrl;
    }
    std::size_t Count(const char* event) const { return c.EventsNamed(event).size(); }

    fs::path dir;
    TestContainer c;
    int id = 0;
    std::vector<ModalRequest> modal;
};

// ---- Painting --------------------------------------------------------------------------------

TEST_F(QMV20ViewTest, PaintShowsTheMapAndReportsTheView) {
    CQMV20Ctrl* ctrl = ShowTokyo();
    EXPECT_TRUE(modal.empty());
    ASSERT_TRUE(c.Repaint());
    Dib shown = c.Snapshot();
    ASSERT_TRUE(shown);
    // A plain background fill would give one colour, so eight or more show that map content was
    // painted.
    EXPECT_GE(Colours(shown), 8u);

    auto ev = c.EventsNamed("RedrawComplete");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(Str(ev[0].args[4]), "E139.460000");
    EXPECT_EQ(Str(ev[0].args[5]), "N35.405200");
    EXPECT_EQ(ev[0].args[6].i4(), 10);
    EXPECT_EQ(ctrl->props().centerX, "E139.460000");

    // The container's own device context receives the drawn map.
    Dib copy = Dib::Create(400, 300);
    // A marker colour: a pixel that Draw left untouched would show up as a difference from the
    // snapshot.
    copy.Fill(0x123456);
    auto dc = Dc::CreateMemory(copy);
    ASSERT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 400, 300}), S_OK);
    EXPECT_EQ(Differing(copy, shown), 0u);
    // Drawing into a foreign device context reports the view too: one event from Repaint and one
    // from Draw.
    EXPECT_EQ(Count("RedrawComplete"), 2u);
}

TEST_F(QMV20ViewTest, WithoutAMapNothingIsDrawnOrFired) {
    Place();
    Dib d = Dib::Create(60, 40);
    d.Fill(0x123456);
    auto dc = Dc::CreateMemory(d);
    ASSERT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 60, 40}), S_OK);
    EXPECT_EQ(Colours(d), 1u);
    // The colour count alone would also pass if Draw had filled the surface evenly, so a pixel is
    // checked against the marker.
    EXPECT_EQ(d.Pixel(30, 20), 0x123456u);
    EXPECT_TRUE(c.Events().empty());
    EXPECT_TRUE(modal.empty());
}

TEST_F(QMV20ViewTest, SwitchedOffPathMessageStillDraws) {
    // The empty directory replaces the data in drive Q before the control is created, so the first
    // Show already finds no map data.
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
    // Repaint and Draw account for two events. Events are not cleared after Show here, so the
    // check is a lower bound.
    EXPECT_GE(Count("RedrawComplete"), 2u);
}

// ---- Scale -----------------------------------------------------------------------------------

TEST_F(QMV20ViewTest, ScaleStepsAsTheEngineTakesThem) {
    ShowTokyo();
    struct Case {
        int step;
        bool accepted;  // step 9 has no data in the sample: accepted all the same
    };
    for (auto k : {Case{11, true}, Case{9, true}, Case{17, false}, Case{-1, false}}) {
        const int before = c.Get("MapScale").i4();
        // Cleared for each step, so the event counts below belong to this step alone.
        c.ClearEvents();
        if (k.accepted) {
            c.Put("MapScale", Variant::I4(k.step));
            EXPECT_EQ(c.Get("MapScale").i4(), k.step);
            // The engine keeps the denominator multiplied by 100, so its value is divided before
            // the comparison.
            EXPECT_EQ(c.Get("MapScaleEx").i4(), OVMapGetScaleEx(id) / 100) << k.step;
            EXPECT_EQ(Count("OnChangeScaleComplete"), 1u) << k.step;
            continue;
        }
        try {
            c.Put("MapScale", Variant::I4(k.step));
            ADD_FAILURE() << "no exception for " << k.step;
        } catch (const AutomationError& e) {
            // The hexadecimal literal does not fit a signed 32-bit integer and is therefore
            // unsigned; the cast makes both sides the same signed type.
            EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017C));
            EXPECT_EQ(e.description(), Sjis("ｽｹｰﾙの値が不正です。"));
        }
        // A refused step must leave the old scale in place and fire no event.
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
    // Equal to the value just read, so neither the event nor the modified flag may follow.
    c.Put("MapScaleEx", Variant::I4(128000));
    EXPECT_EQ(Count("OnChangeScaleComplete"), 0u);
    EXPECT_FALSE(c.IsDirty());

    c.Put("MapScaleEx", Variant::I4(64000));
    // 64000 reaches the engine as 64000 * 100 = 6400000.
    EXPECT_EQ(OVMapGetScaleEx(map), 6400000);
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 64000);
    EXPECT_EQ(c.Get("MapScale").i4(), OVMapGetScale(map));
    EXPECT_EQ(Count("OnChangeScaleComplete"), 1u);
    EXPECT_TRUE(c.IsDirty());

    // A denominator the engine refuses raises its message; a product beyond the range of long
    // is refused the same way.
    for (int v : {5, 2000000000}) {
        // The engine would receive 5 * 100 = 500, which it refuses, while 2000000000 * 100 is far
        // above the 32-bit limit of 2147483647. Both must end in the same exception and leave
        // 64000 standing.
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

}  // namespace
