#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

namespace {

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

PrinterSettings A4(const std::string& path) {
    PrinterSettings s;
    s.outputPath = path;
    return s;
}

}  // namespace

// A4 with 5 mm margins at 600 dpi: the printable area is 200 x 287 mm.
TEST(Printer, DeviceCaps) {
    auto dc = Dc::CreatePrinter(A4(gditest::TempPath("caps.pdf")));
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetKind(), Dc::Kind::Printer);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::HorzSize), 200);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::VertSize), 287);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::LogPixelsX), 600);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::LogPixelsY), 600);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::HorzRes), 4724);  // 200 mm at 600 dpi
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::VertRes), 6780);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::PhysicalWidth), 4961);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::PhysicalHeight), 7016);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::PhysicalOffsetX), 118);
    // The map copy of real-size printing: millimetres x 100 / 28 pixels.
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::HorzSize) * 100 / 28, 714);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::VertSize) * 100 / 28, 1025);

    auto screen = Dc::CreateMemory(Dib::Create(640, 480));
    EXPECT_EQ(screen->GetDeviceCaps(DeviceCap::LogPixelsX), 96);
    EXPECT_EQ(screen->GetDeviceCaps(DeviceCap::HorzRes), 640);
    EXPECT_EQ(
        screen->GetDeviceCaps(DeviceCap::BitsPixel) * screen->GetDeviceCaps(DeviceCap::Planes), 32);
}

TEST(Printer, RefusesBadSettings) {
    PrinterSettings s = A4("");
    EXPECT_FALSE(Dc::CreatePrinter(s));
    s = A4(gditest::TempPath("x.pdf"));
    s.dpi = 10;
    EXPECT_FALSE(Dc::CreatePrinter(s));
    s = A4(gditest::TempPath("x.pdf"));
    s.marginTenthMm = 1100;
    EXPECT_FALSE(Dc::CreatePrinter(s));
}

// A two-page document that pdfinfo reads: two A4 pages.
TEST(Printer, TwoPageDocument) {
    std::string path = gditest::TempPath("two.pdf");
    auto dc = Dc::CreatePrinter(A4(path));
    ASSERT_TRUE(dc);
    EXPECT_FALSE(dc->FillRect(Rect{0, 0, 10, 10}, Brush::Solid(0)));  // no page yet
    // "ｵﾙｳﾞｧﾝﾃﾞﾙ地図" in CP932.
    ASSERT_TRUE(dc->StartDoc("\xb5\xd9\xb3\xde\xa7\xdd\xc3\xde\xd9\x92\x6e\x90\x7d"));
    EXPECT_FALSE(dc->StartDoc("again"));

    Dib map = Dib::Create(64, 48);
    auto mem = Dc::CreateMemory(map);
    mem->FillRect(Rect{0, 0, 64, 48}, Brush::Solid(Rgb(0, 128, 255)));
    mem->FillRect(Rect{16, 16, 48, 32}, Brush::Solid(Rgb(255, 255, 0)));

    LogFont lf;
    lf.height = -120;
    lf.weight = 400;
    lf.charSet = 128;
    std::strcpy(lf.faceName, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(dc->StartPage());
        EXPECT_TRUE(dc->StretchBlt(0, 0, 64 * 6, 48 * 6, *mem, 0, 0, 64, 48, Rop::SrcCopy));
        EXPECT_FALSE(dc->StretchBlt(0, 0, 64, 48, *mem, 0, 0, 64, 48, Rop::PSDPxax));
        EXPECT_FALSE(dc->InvertRect(Rect{0, 0, 10, 10}));
        dc->SelectFont(Font::Create(lf));
        EXPECT_TRUE(dc->TextOut(100, 400, "\x8c\xf0\x92\xca\x8f\xee\x95\xf1"));
        dc->SelectPen(Pen::Geometric(PenStyle::Dash, 6, Rgb(255, 0, 0)));
        Point pts[] = {{0, 1000}, {4000, 1000}, {4000, 6000}};
        EXPECT_TRUE(dc->Polyline(pts));
        dc->SelectPen(Pen::Cosmetic(PenStyle::Solid, 0));
        dc->MoveTo({0, 1200});
        EXPECT_TRUE(dc->LineTo({200, 1200}));
        ASSERT_TRUE(dc->EndPage());
    }
    EXPECT_EQ(dc->PagesPrinted(), 2);
    ASSERT_TRUE(dc->EndDoc());
    ASSERT_TRUE(Exists(path));

    int status = 0;
    std::string info = gditest::Run("pdfinfo '" + path + "' 2>&1", &status);
    std::remove(path.c_str());
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("地図"), std::string::npos) << info;  // the title
}

TEST(Printer, JobsWithoutPagesOrAbortedLeaveNoFile) {
    std::string path = gditest::TempPath("none.pdf");
    {
        auto dc = Dc::CreatePrinter(A4(path));
        ASSERT_TRUE(dc->StartDoc("empty"));
        EXPECT_FALSE(dc->EndDoc());
        EXPECT_FALSE(Exists(path));
    }
    {
        auto dc = Dc::CreatePrinter(A4(path));
        ASSERT_TRUE(dc->StartDoc("aborted"));
        ASSERT_TRUE(dc->StartPage());
        EXPECT_TRUE(dc->AbortDoc());
        EXPECT_FALSE(Exists(path));
    }
    {
        auto dc = Dc::CreatePrinter(A4(path));
        ASSERT_TRUE(dc->StartDoc("dropped"));
        ASSERT_TRUE(dc->StartPage());
    }
    EXPECT_FALSE(Exists(path));
    PrinterSettings bad = A4("/nonexistent-folder/x.pdf");
    auto dc = Dc::CreatePrinter(bad);
    EXPECT_FALSE(dc->StartDoc("x"));
}
