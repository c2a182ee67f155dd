// Bitmap export and real-size printing of places that the map view control draws from coarser
// data, on the sample data set that mksample builds: each export is the picture of the
// control's own view moved there, and only a place where that view draws nothing is refused.
// A picture named with a character that CP932 would fold into another is not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_tools.h"
#include "platform/printer.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using imagetools::Image;

std::vector<char> ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

// The printer's sheet at 600 pixels per inch: A4 with the printable area 5 mm in, where a
// real-size copy of 714 x 1025 pixels covers 4722 x 6779 printer pixels.
constexpr int kDpi = 600;
constexpr double kMargin = 5.0 / 25.4 * kDpi;
constexpr int kRealW = 714, kRealH = 1025;
constexpr double kScaleX = 4722.0 / kRealW, kScaleY = 6779.0 / kRealH;

// The map pixels [x0, x1) x [y0, y1) of `ref` that the first page of a real-size print shows
// otherwise (the sheet's pixel under each map pixel's centre); -1 when the page cannot be read.
int PrintedDiffering(const std::string& pdf, const Image& ref, int x0, int y0, int x1, int y1) {
    const int left = int(kMargin + x0 * kScaleX) - 2, top = int(kMargin + y0 * kScaleY) - 2;
    const int right = int(kMargin + x1 * kScaleX) + 2, bottom = int(kMargin + y1 * kScaleY) + 2;
    const Image sheet = imagetools::RenderPdf(pdf, 1, kDpi, left, top, right - left, bottom - top);
    if (!sheet) return -1;
    int bad = 0;
    for (int my = y0; my < y1; ++my)
        for (int mx = x0; mx < x1; ++mx) {
            const int sx = int(std::floor(kMargin + (mx + 0.5) * kScaleX)) - left;
            const int sy = int(std::floor(kMargin + (my + 0.5) * kScaleY)) - top;
            bad += sheet.Pixel(sx, sy) != ref.Pixel(mx, my);
        }
    return bad;
}

class QMV20SampleExportTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20SampleExportTest() : QMV20Fixture("qmv20sampleexport") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(UseMksampleData());
        ctrl = Place();
        ASSERT_EQ(c.InitNew(), S_OK);
        ASSERT_EQ(c.Show(400, 300), S_OK);
        c.Put("MapDir", Variant::Text((dir / "sample" / "image").string()));
        c.Put("ScaleVisible", Variant::Bool(true));
        c.Put("DirVisible", Variant::Bool(true));
        ASSERT_TRUE(SetDefaultPrinter("C:\\real.pdf"));
    }
    std::string C(const char* name) { return (dir / "c" / name).string(); }
    // The own view at Tokyo station, step 11, then moved to the place by JumpMap; its answer.
    bool MoveOwnView(const char* x, const char* y, std::int32_t step) {
        c.Call("JumpMap", {Variant::Text("E139.4600"), Variant::Text("N35.4052"), Variant::I4(11), Variant::I4(0)});
        const bool moved = c.Call("JumpMap", {Variant::Text(x), Variant::Text(y), Variant::I4(step), Variant::I4(0)})
                               .boolVal() != 0;
        c.Repaint();
        return moved;
    }
    bool SaveExMapBmp(const char* file, int w, int h, const char* x, const char* y, std::int32_t step) {
        return c.Call("SaveExMapBmp", {Variant::Text(file), Variant::I4(w), Variant::I4(h), Variant::Text(x),
                                       Variant::Text(y), Variant::I4(step), Variant::I4(0), Variant::Bool(true),
                                       Variant::Bool(true)})
                   .boolVal() != 0;
    }
    bool PrintExMapDirect(const char* x, const char* y, std::int32_t step) {
        return c.Call("PrintExMapDirect", {Variant::Text(x), Variant::Text(y), Variant::I4(step), Variant::I4(0),
                                           Variant::Bool(true), Variant::Bool(true)})
                   .boolVal() != 0;
    }
    std::int32_t LastErrId() {
        std::string text;
        return ctrl->GetLastErr(&text);
    }

    qmv20::CQMV20Ctrl* ctrl = nullptr;
};

// Places at the edge of the detailed data, drawn from a coarser row with the meshes it lacks
// missing: the saved copy is the own view's saved picture byte for byte, and the real-size
// print shows the own view at the printed size pixel for pixel. Osaka, where the view draws
// nothing at step 9, is refused by both.
TEST_F(QMV20SampleExportTest, AnExportOfAPlaceDrawnFromCoarserDataIsTheOwnViewMovedThere) {
    struct Case {
        const char* x;
        std::int32_t step;
        std::int32_t detailed;
    } cases[] = {
        {"E140.0730", 9, 0},  {"E140.0730", 10, 0}, {"E140.0730", 11, 0}, {"E140.0730", 12, 0},
        {"E140.0730", 9, 1},  {"E140.0730", 10, 1}, {"E140.0730", 11, 1}, {"E140.0730", 12, 1},
        {"E140.0730", 7, 1},  {"E140.0730", 8, 1},  {"E140.0000", 7, 1},  {"E140.0300", 7, 1},
    };
    constexpr const char* kLat = "N35.4052";
    int printed = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.x) + " step " + std::to_string(k.step) + " detailed " +
                     std::to_string(k.detailed));
        ASSERT_EQ(c.Resize(400, 300), S_OK);
        c.Put("DetailedRoadMap", Variant::I4(k.detailed));
        ASSERT_TRUE(MoveOwnView(k.x, kLat, k.step));
        ASSERT_EQ(c.Call("SaveBmp", {Variant::Text("C:\\own.bmp")}).boolVal(), -1);
        EXPECT_TRUE(SaveExMapBmp("C:\\copy.bmp", 400, 300, k.x, kLat, k.step));
        EXPECT_EQ(LastErrId(), 0);
        EXPECT_TRUE(ReadFile(C("copy.bmp")) == ReadFile(C("own.bmp")));

        ASSERT_EQ(c.Resize(kRealW, kRealH), S_OK);
        ASSERT_TRUE(MoveOwnView(k.x, kLat, k.step));
        ASSERT_EQ(c.Call("SaveBmp", {Variant::Text("C:\\own.bmp")}).boolVal(), -1);
        const Image own = imagetools::Convert(C("own.bmp"));
        ASSERT_TRUE(own);
        EXPECT_TRUE(PrintExMapDirect(k.x, kLat, k.step));
        EXPECT_EQ(LastErrId(), 0);
        EXPECT_EQ(c.EventsNamed("OnPrintComplete").size(), std::size_t(++printed));
        // The middle, where the data rows meet, and the lower left with the credit caption.
        EXPECT_EQ(PrintedDiffering(C("real.pdf"), own, 300, 460, 420, 560), 0);
        EXPECT_EQ(PrintedDiffering(C("real.pdf"), own, 0, 990, 260, 1025), 0);
    }

    ASSERT_EQ(c.Resize(400, 300), S_OK);
    c.Put("DetailedRoadMap", Variant::I4(0));
    fs::remove(C("real.pdf"));
    EXPECT_FALSE(MoveOwnView("E135.3000", "N34.4000", 9));
    EXPECT_FALSE(SaveExMapBmp("C:\\far.bmp", 400, 300, "E135.3000", "N34.4000", 9));
    EXPECT_EQ(LastErrId(), 2007);
    EXPECT_FALSE(PrintExMapDirect("E135.3000", "N34.4000", 9));
    EXPECT_EQ(LastErrId(), 2007);
    EXPECT_FALSE(fs::exists(C("far.bmp")));
    EXPECT_FALSE(fs::exists(C("real.pdf")));
}

// A picture file that the host names with a character CP932 would write as another (絵〜 as
// 絵～, ¥ as a separator) raises an error naming the character, and neither name is written,
// though the folder of the other name is there; a name that crosses as itself is written.
TEST_F(QMV20SampleExportTest, APictureNamedWithACharacterCp932WouldFoldIsNotWritten) {
    fs::create_directories(dir / "c" / "絵");
    struct Case {
        const char16_t* file;
        const char* named;   // in the error; empty: written
        const char* as;      // the file that crosses, or that CP932's form would name
    } cases[] = {
        {u"C:\\絵〜.bmp", "U+301C", "絵～.bmp"},    {u"C:\\A−B.bmp", "U+2212", "A－B.bmp"},
        {u"C:\\a—b.bmp", "U+2014", "a―b.bmp"},      {u"C:\\‖.bmp", "U+2016", "∥.bmp"},
        {u"C:\\¢.bmp", "U+00A2", "￠.bmp"},          {u"C:\\絵¥x.bmp", "U+00A5", "絵/x.bmp"},
        {u"C:\\絵～.bmp", "", "絵～.bmp"},            {u"C:\\一覧表.bmp", "", "一覧表.bmp"},
        {u"C:\\絵\\ソフト.bmp", "", "絵/ソフト.bmp"},
    };
    const auto tree = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir / "c")) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.as);
        for (const bool ex : {false, true}) {
            const std::vector<std::string> before = tree();
            const Variant file = Variant::Str(Bstr(k.file));
            try {
                const Variant r = ex ? c.Call("SaveExMapBmp", {file, Variant::I4(200), Variant::I4(150),
                                                                Variant::Text("E139.4600"), Variant::Text("N35.4052"),
                                                                Variant::I4(11), Variant::I4(0), Variant::Bool(true),
                                                                Variant::Bool(true)})
                                     : c.Call("SaveBmp", {file});
                EXPECT_EQ(*k.named, '\0') << "written";
                EXPECT_EQ(r.boolVal(), -1);
                EXPECT_TRUE(fs::exists(dir / "c" / k.as));
                fs::remove(dir / "c" / k.as);
            } catch (const AutomationError& e) {
                EXPECT_EQ(e.scode(), CTL_E_BADFILENAME);
                EXPECT_NE(e.description().find(k.named), std::string::npos) << e.description();
                EXPECT_NE(*k.named, '\0') << e.description();
            }
            EXPECT_EQ(tree(), before);
        }
    }
}

}  // namespace
