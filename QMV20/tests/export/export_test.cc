// Bitmap export, clipboard and printing of the map view control over the sample data: saved
// files read back by ImageMagick, the clipboard's DIB against the saved file, printed documents
// read by pdfinfo and rendered by pdftoppm, and the failures each member records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../src/toolbox/toolbox.h"
#include "export.h"
#include "image_tools.h"
#include "platform/clipboard.h"
#include "platform/dispatch.h"
#include "platform/dlg.h"
#include "platform/picture.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using imagetools::Image;

// Near Tokyo station, inside the sample's detailed meshes.
constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr std::int32_t kScale = 11;

// The printer's sheet at 600 pixels per inch: A4 with the printable area 5 mm in.
constexpr int kDpi = 600;
constexpr double kMargin = 5.0 / 25.4 * kDpi;
constexpr int kPrintableW = 4724, kPrintableH = 6780;

std::vector<std::uint8_t> ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

Image FromDib(const Dib& d) {
    Image img;
    img.width = d.Width();
    img.height = d.Height();
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) {
            const std::uint32_t p = d.Pixel(x, y);
            img.rgb.push_back(std::uint8_t(p >> 16));
            img.rgb.push_back(std::uint8_t(p >> 8));
            img.rgb.push_back(std::uint8_t(p));
        }
    return img;
}

// The pixels of `a` that differ from `b` (same size) inside the rectangle.
int Differing(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

// Where a printed page shows a map: ref's pixel (mx, my) covers the sheet from
// origin + (m - first) x scale, in pixels at kDpi.
struct Placement {
    double originX, originY, scaleX, scaleY;
    int firstX = 0, firstY = 0;
};

// Compares the map pixels [x0, x1) x [y0, y1) of `ref` with page `page` of a printed document:
// the sheet's pixel under each map pixel's centre. Returns the pixels that differ; with
// `report`, the first few are failures of the test.
int PrintedDiffering(const std::string& pdf, int page, const Placement& at, const Image& ref,
                     int x0, int y0, int x1, int y1, bool report) {
    const auto [originX, originY, scaleX, scaleY, firstX, firstY] = at;
    const int left = int(originX + (x0 - firstX) * scaleX) - 2;
    const int top = int(originY + (y0 - firstY) * scaleY) - 2;
    const int right = int(originX + (x1 - firstX) * scaleX) + 2;
    const int bottom = int(originY + (y1 - firstY) * scaleY) + 2;
    Image sheet = imagetools::RenderPdf(pdf, page, kDpi, left, top, right - left, bottom - top);
    if (!sheet) return -1;
    int bad = 0;
    for (int my = y0; my < y1; ++my)
        for (int mx = x0; mx < x1; ++mx) {
            const int sx = int(std::floor(originX + (mx - firstX + 0.5) * scaleX)) - left;
            const int sy = int(std::floor(originY + (my - firstY + 0.5) * scaleY)) - top;
            if (sheet.Pixel(sx, sy) != ref.Pixel(mx, my) && bad++ < 3 && report) {
                ADD_FAILURE() << "map pixel " << mx << "," << my << " printed as " << std::hex
                              << sheet.Pixel(sx, sy) << ", not " << ref.Pixel(mx, my);
            }
        }
    return bad;
}

int PrintedMismatches(const std::string& pdf, int page, const Placement& at, const Image& ref,
                      int x0, int y0, int x1, int y1) {
    return PrintedDiffering(pdf, page, at, ref, x0, y0, x1, y1, true);
}

class ExportTest : public qmv20_test::QMV20Fixture {
protected:
    ExportTest() : QMV20Fixture("qmv20-export") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        ctrl = ShowOnSampleData(kLon, kLat, kScale);
    }
    bool CallBool(const char* name, std::initializer_list<Variant> args) {
        return c.Call(name, args).boolVal();
    }
    bool SaveBmp(const std::string& path) { return CallBool("SaveBmp", {Variant::Text(path)}); }
    bool SaveExMapBmp(const std::string& path, int w, int h, const char* x, const char* y,
                      int scale, int dir) {
        return CallBool("SaveExMapBmp",
                        {Variant::Text(path), Variant::I4(w), Variant::I4(h), Variant::Text(x),
                         Variant::Text(y), Variant::I4(scale), Variant::I4(dir),
                         Variant::Bool(true), Variant::Bool(true)});
    }
    bool PrintExMapDirect(const char* x, const char* y, int scale, int dir) {
        return CallBool("PrintExMapDirect", {Variant::Text(x), Variant::Text(y), Variant::I4(scale),
                                             Variant::I4(dir), Variant::Bool(true),
                                             Variant::Bool(true)});
    }
    // The last error as GetLastErr gives it.
    std::pair<std::int32_t, std::string> LastError() {
        std::string text;
        const std::int32_t id = ctrl->GetLastErr(&text);
        return {id, text};
    }
    void ExpectError(SCODE sc, std::int32_t id, const std::string& text) {
        EXPECT_EQ(ctrl->LastErr().scode, sc);
        EXPECT_EQ(LastError(), std::make_pair(id, text));
    }
    std::string C(const char* name) { return (dir / "c" / name).string(); }
    std::size_t Printed() { return c.EventsNamed("OnPrintComplete").size(); }
    // Resizes the control, then prints it with PrintMap into C:\print.pdf, which must have
    // `pages` pages; the window's picture.
    Image PrintAtSize(int width, int height, int pages) {
        EXPECT_EQ(c.Resize(width, height), S_OK);
        c.Repaint();
        Image shown = FromDib(c.Snapshot());
        EXPECT_TRUE(SetDefaultPrinter("C:\\print.pdf"));
        EXPECT_TRUE(CallBool("PrintMap", {}));
        EXPECT_EQ(Printed(), 1u);
        const std::string info = imagetools::PdfInfo(C("print.pdf"));
        EXPECT_NE(info.find("Pages:           " + std::to_string(pages)), std::string::npos)
            << info;
        return shown;
    }

    qmv20::CQMV20Ctrl* ctrl = nullptr;
};

// The saved map is the map as shown, with the credit caption over its lower left corner: a
// 32-bit bitmap that ImageMagick reads with the window's size and pixels.
TEST_F(ExportTest, SaveBmpWritesTheMapAsShownWithTheCaption) {
    const Image shown = FromDib(c.Snapshot());
    ASSERT_TRUE(SaveBmp("C:\\map.bmp"));
    EXPECT_EQ(LastError().first, 0);
    EXPECT_EQ(imagetools::Identify(C("map.bmp")), "BMP3 400 300 8");
    const auto file = ReadFile(C("map.bmp"));
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[28], 32);  // bits per pixel
    const Image saved = imagetools::Convert(C("map.bmp"));
    ASSERT_TRUE(saved);
    // Everything above the caption's line is the window's; the caption changes the lower left.
    EXPECT_EQ(Differing(saved, shown, 0, 0, 400, 270), 0);
    EXPECT_EQ(Differing(saved, shown, 300, 270, 400, 300), 0);
    EXPECT_GT(Differing(saved, shown, 0, 270, 300, 300), 50);
    EXPECT_EQ(Differing(saved, shown, 0, 270, 5, 300), 0);  // it starts 5 pixels in
    // The caption: black text on its own opaque background.
    int black = 0;
    for (int y = 270; y < 295; ++y)
        for (int x = 5; x < 300; ++x) black += saved.Pixel(x, y) == 0;
    EXPECT_GT(black, 20);
    EXPECT_EQ(FromDib(c.Snapshot()).rgb, shown.rgb);  // the window is left as it was

    // A second save over the first after a change of view replaces it.
    c.Put("Dir", Variant::I4(2));
    c.Repaint();
    ASSERT_TRUE(SaveBmp("C:\\map.bmp"));
    EXPECT_GT(Differing(imagetools::Convert(C("map.bmp")), saved, 0, 0, 400, 270), 1000);
}

TEST_F(ExportTest, SaveBmpToAFolderThatIsNotThereFails) {
    ASSERT_FALSE(SaveBmp("C:\\none\\map.bmp"));
    ExpectError(CTL_E_DEVICEIOERROR, 65194, StandardErrorText(CTL_E_DEVICEIOERROR));
    EXPECT_FALSE(fs::exists(dir / "c" / "none"));
    // The next success clears the record.
    ASSERT_TRUE(SaveBmp("C:\\map.bmp"));
    EXPECT_EQ(LastError(), std::make_pair(0, std::string()));
}

// The clipboard holds one CF_DIB equal to the saved file's DIB.
TEST_F(ExportTest, CopyClipHoldsTheSavedDib) {
    ASSERT_TRUE(SaveBmp("C:\\map.bmp"));
    const auto file = ReadFile(C("map.bmp"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(CallBool("CopyClip", {}));
        EXPECT_EQ(GetOpenClipboardWindow(), nullptr);  // closed again
        HGLOBAL dib = GetClipboardData(CF_DIB);
        ASSERT_TRUE(dib);
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(dib));
        std::vector<std::uint8_t> held(p, p + GlobalSize(dib));
        GlobalUnlock(dib);
        EXPECT_EQ(held, std::vector<std::uint8_t>(file.begin() + 14, file.end())) << round;
    }
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

    // Another window has the clipboard open: the copy fails and what it held stays.
    HGLOBAL before = GetClipboardData(CF_DIB);
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(std::uintptr_t{0x4711})));
    EXPECT_FALSE(CallBool("CopyClip", {}));
    ExpectError(static_cast<SCODE>(0x800A2711), 21002, Sjis("ｸﾘｯﾌﾟﾎﾞｰﾄﾞのｵｰﾌﾟﾝに失敗しました。"));
    EXPECT_EQ(GetClipboardData(CF_DIB), before);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(CallBool("CopyClip", {}));
    EXPECT_EQ(LastError().first, 0);
}

// Without a printer setting printing fails with the printer error and shows no dialog; a
// cancelled dialog fails and records nothing.
TEST_F(ExportTest, PrintMapNeedsAPrinterAndMayBeCancelled) {
    EXPECT_FALSE(CallBool("PrintMap", {}));
    ExpectError(CTL_E_PRINTERERROR, 65220, StandardErrorText(CTL_E_PRINTERERROR));
    EXPECT_TRUE(modal.empty());

    ASSERT_TRUE(SetDefaultPrinter("C:\\print.pdf"));
    {
        ModalScript script;
        script.Answer(IDCANCEL);
        EXPECT_FALSE(CallBool("PrintMap", {}));
        ASSERT_EQ(script.records().size(), 1u);
        EXPECT_EQ(script.records()[0].dialogId, PrintDialog::kDialogId);
    }
    EXPECT_EQ(LastError(), std::make_pair(0, std::string()));
    EXPECT_FALSE(fs::exists(C("print.pdf")));
    EXPECT_EQ(Printed(), 0u);
}

// The toolbox's print button prints the map as PrintMap does.
TEST_F(ExportTest, ToolboxPrintButtonPrintsTheMap) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\print.pdf"));
    c.Put("ToolboxVisible", Variant::Bool(true));
    qmv20::ToolBoxDlg* tb = ctrl->Toolbox();
    ASSERT_NE(tb, nullptr);
    const HWND button = tb->Item(qmv20::kIdPrint);
    ASSERT_TRUE(IsWindowVisible(button));
    InjectMouse(button, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    InjectMouse(button, WM_LBUTTONUP, 0, 5, 5);
    PumpDialogMessages();
    EXPECT_EQ(Printed(), 1u);
    EXPECT_NE(imagetools::PdfInfo(C("print.pdf")).find("Pages:           1"), std::string::npos);
}

// A map smaller than a page: one A4 page with the map scaled by 600 / 96 and centred on the
// printable area, caption included.
TEST_F(ExportTest, PrintMapPrintsOneCentredPage) {
    ASSERT_TRUE(SaveBmp("C:\\map.bmp"));
    const Image saved = imagetools::Convert(C("map.bmp"));
    ASSERT_TRUE(SetDefaultPrinter("C:\\print.pdf"));
    ASSERT_TRUE(CallBool("PrintMap", {}));
    EXPECT_EQ(Printed(), 1u);
    EXPECT_EQ(LastError().first, 0);
    const std::string info = imagetools::PdfInfo(C("print.pdf"));
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("ｵﾙｳﾞｧﾝﾃﾞﾙ地図"), std::string::npos) << info;  // pdfinfo writes UTF-8

    const double scale = 600.0 / 96;
    const Placement at{kMargin + (kPrintableW - 2500) / 2, kMargin + (kPrintableH - 1875) / 2,
                       scale, scale};
    // The caption's corner and a strip of the map above it.
    EXPECT_EQ(PrintedMismatches(C("print.pdf"), 1, at, saved, 0, 262, 160, 300), 0);
    EXPECT_EQ(PrintedMismatches(C("print.pdf"), 1, at, saved, 180, 120, 220, 160), 0);
}

// A map wider than a page (755 screen pixels at 96 / 600) prints on two pages, each with its
// own caption at its lower left, each page from its top left corner.
TEST_F(ExportTest, PrintMapSplitsAWideMapIntoPages) {
    const Image shown = PrintAtSize(1000, 300, 2);

    // Page 1 shows columns 0 to 754, page 2 the rest, each from the printable area's corner;
    // both carry a caption at their lower left, where the window shows none.
    const double scale = 600.0 / 96;
    const Placement page1{kMargin, kMargin, scale, scale};
    const Placement page2{kMargin, kMargin, scale, scale, 755, 0};
    EXPECT_EQ(PrintedMismatches(C("print.pdf"), 1, page1, shown, 700, 100, 755, 140), 0);
    EXPECT_EQ(PrintedMismatches(C("print.pdf"), 2, page2, shown, 900, 100, 1000, 140), 0);
    EXPECT_GT(PrintedDiffering(C("print.pdf"), 1, page1, shown, 0, 272, 300, 298, false), 50);
    EXPECT_GT(PrintedDiffering(C("print.pdf"), 2, page2, shown, 755, 272, 1000, 298, false), 50);
    // Outside the captions the pages are the window's picture.
    EXPECT_EQ(PrintedMismatches(C("print.pdf"), 1, page1, shown, 400, 272, 755, 298), 0);
}

// A map wider and taller than a page prints tile rows from the top, each row from the left.
TEST_F(ExportTest, PrintMapPagesRunRowByRow) {
    const Image shown = PrintAtSize(800, 1200, 4);
    const double scale = 600.0 / 96;
    struct Tile {
        int page, x, y;
    } tiles[] = {{1, 0, 0}, {2, 755, 0}, {3, 0, 1084}, {4, 755, 1084}};
    for (const Tile& t : tiles) {
        const Placement at{kMargin, kMargin, scale, scale, t.x, t.y};
        EXPECT_EQ(PrintedMismatches(C("print.pdf"), t.page, at, shown, t.x, t.y + 20,
                                    std::min(t.x + 40, 800), t.y + 60),
                  0)
            << t.page;
    }
}

// Real-size printing: a copy the size of the printable area at 0.28 mm a pixel (714 x 1025),
// one page, the same picture SaveExMapBmp makes of that view.
TEST_F(ExportTest, PrintExMapDirectPrintsARealSizeCopy) {
    const Image shownBefore = FromDib(c.Snapshot());
    const std::string centreBefore = c.Get("CenterX").bstr().ToCp932().value_or("");
    ASSERT_TRUE(SetDefaultPrinter("C:\\real.pdf"));
    ASSERT_TRUE(PrintExMapDirect("E139.4530", "N35.4100", 12, 0));
    EXPECT_EQ(Printed(), 1u);
    EXPECT_EQ(LastError().first, 0);
    const std::string info = imagetools::PdfInfo(C("real.pdf"));
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("ｵﾙｳﾞｧﾝﾃﾞﾙ実寸印刷"), std::string::npos) << info;

    ASSERT_TRUE(SaveExMapBmp("C:\\real.bmp", 714, 1025, "E139.4530", "N35.4100", 12, 0));
    EXPECT_EQ(imagetools::Identify(C("real.bmp")), "BMP3 714 1025 8");
    const Image copy = imagetools::Convert(C("real.bmp"));
    // 714 pixels make 4722 printer pixels, 1025 make 6779.
    const Placement at{kMargin, kMargin, 4722.0 / 714, 6779.0 / 1025};
    EXPECT_EQ(PrintedMismatches(C("real.pdf"), 1, at, copy, 0, 995, 200, 1025), 0);
    EXPECT_EQ(PrintedMismatches(C("real.pdf"), 1, at, copy, 340, 500, 380, 530), 0);
    // The caption is there: black pixels in the copy's lower left.
    int black = 0;
    for (int y = 995; y < 1020; ++y)
        for (int x = 5; x < 300; ++x) black += copy.Pixel(x, y) == 0;
    EXPECT_GT(black, 20);

    // The control's own map is untouched; a second job replaces the document.
    EXPECT_EQ(FromDib(c.Snapshot()).rgb, shownBefore.rgb);
    EXPECT_EQ(c.Get("CenterX").bstr().ToCp932().value_or("?"), centreBefore);
    ASSERT_TRUE(PrintExMapDirect(kLon, kLat, kScale, 4));
    EXPECT_EQ(Printed(), 2u);
    EXPECT_NE(imagetools::PdfInfo(C("real.pdf")).find("Pages:           1"), std::string::npos);
}

// A copy at the control's own size, centre, scale and direction is the control's own picture.
TEST_F(ExportTest, SaveExMapBmpAtTheOwnViewIsTheOwnMap) {
    ASSERT_TRUE(SaveBmp("C:\\own.bmp"));
    ASSERT_TRUE(SaveExMapBmp("C:\\copy.bmp", 400, 300, kLon, kLat, kScale, 0));
    EXPECT_EQ(ReadFile(C("copy.bmp")), ReadFile(C("own.bmp")));
    // Its own size and direction.
    ASSERT_TRUE(SaveExMapBmp("C:\\turned.bmp", 321, 123, kLon, kLat, kScale, 2));
    EXPECT_EQ(imagetools::Identify(C("turned.bmp")), "BMP3 321 123 8");
    EXPECT_EQ(Printed(), 0u);  // no event for files
}

// A place the data set does not cover, with the map server off: the engine draws nothing there,
// so neither a file nor a sheet is made of it (the control's own picture of another place is
// not passed off as that place), and the next copy of a covered place works.
TEST_F(ExportTest, APlaceWithoutMapDataIsRefused) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\real.pdf"));
    const std::string missing = Sjis("地図が存在しません。");
    for (int scale : {kScale, 9}) {
        SCOPED_TRACE(scale);
        EXPECT_FALSE(SaveExMapBmp("C:\\far.bmp", 400, 300, "E135.3000", "N34.4000", scale, 0));
        ExpectError(static_cast<SCODE>(0x800A2712), 2007, missing);
        EXPECT_FALSE(PrintExMapDirect("E135.3000", "N34.4000", scale, 0));
        ExpectError(static_cast<SCODE>(0x800A2712), 2007, missing);
    }
    EXPECT_FALSE(fs::exists(C("far.bmp")));
    EXPECT_FALSE(fs::exists(C("real.pdf")));
    EXPECT_EQ(Printed(), 0u);
    ASSERT_TRUE(SaveBmp("C:\\own.bmp"));
    ASSERT_TRUE(SaveExMapBmp("C:\\copy.bmp", 400, 300, kLon, kLat, kScale, 0));
    EXPECT_EQ(ReadFile(C("copy.bmp")), ReadFile(C("own.bmp")));
}

// The control's own view left where a move found no data (none at all, or only the coarse
// levels) does not make an export of such a place pass: at steps 9 and 11 neither a file nor a
// sheet is made and no print is reported, whatever the control shows; a covered place still
// exports afterwards.
TEST_F(ExportTest, APlaceWithoutMapDataIsRefusedWhereverTheOwnViewIs) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\real.pdf"));
    const std::string missing = Sjis("地図が存在しません。");
    struct Place {
        const char* x;
        const char* y;
    } places[] = {
        {"E135.3000", "N34.4000"},  // outside the data set
        {"E139.5400", "N35.5100"},  // inside the level-2 mesh only
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.x);
        // The own view is moved there; the move finds no data to show.
        c.Call("JumpMap", {Variant::Text(p.x), Variant::Text(p.y), Variant::I4(11), Variant::I4(0)});
        c.Repaint();
        for (int scale : {9, 11}) {
            SCOPED_TRACE(scale);
            EXPECT_FALSE(SaveExMapBmp("C:\\far.bmp", 400, 300, p.x, p.y, scale, 0));
            ExpectError(static_cast<SCODE>(0x800A2712), 2007, missing);
            EXPECT_FALSE(PrintExMapDirect(p.x, p.y, scale, 0));
            ExpectError(static_cast<SCODE>(0x800A2712), 2007, missing);
        }
        EXPECT_FALSE(fs::exists(C("far.bmp")));
        EXPECT_FALSE(fs::exists(C("real.pdf")));
        EXPECT_EQ(Printed(), 0u);
    }
    ASSERT_TRUE(SaveExMapBmp("C:\\near.bmp", 400, 300, kLon, kLat, kScale, 0));
    EXPECT_EQ(imagetools::Identify(C("near.bmp")), "BMP3 400 300 8");
}

// The checks in their order, the engine's refusal of the centre, sizes no window can have and
// a missing printer: FALSE, the error recorded, nothing written or printed.
TEST_F(ExportTest, HiddenCopyFailures) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\real.pdf"));
    const std::string badX = Sjis("東経の値が不正です。"), badY = Sjis("北緯の値が不正です。");
    const std::string badScale = Sjis("ｽｹｰﾙの値が不正です。"), badDir = Sjis("方位の値が不正です。");
    struct Case {
        const char* x;
        const char* y;
        int scale, dir;
        std::int32_t id;
        std::string text;
    } cases[] = {
        {"139.4600", kLat, 16, 8, 20001, badX},   {"E139.4600", "E35.4052", 16, 8, 20002, badY},
        {kLon, kLat, 16, 8, 20003, badScale},     {kLon, kLat, -1, 0, 20003, badScale},
        {kLon, kLat, 15, 8, 20004, badDir},       {kLon, kLat, 0, -1, 20004, badDir},
        {"E100.000000", "N35.000000", 5, 0, 2033, Sjis("表示領域が日本地図の範囲外です。")},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(SaveExMapBmp("C:\\x.bmp", 100, 100, k.x, k.y, k.scale, k.dir)) << k.id;
        ExpectError(static_cast<SCODE>(0x800A2712), k.id, k.text);
        EXPECT_FALSE(PrintExMapDirect(k.x, k.y, k.scale, k.dir)) << k.id;
        ExpectError(static_cast<SCODE>(0x800A2712), k.id, k.text);
    }
    for (auto [w, h] : {std::pair{0, 100}, {100, -5}, {20000, 100}}) {
        EXPECT_FALSE(SaveExMapBmp("C:\\x.bmp", w, h, kLon, kLat, kScale, 0)) << w << "x" << h;
        EXPECT_NE(ctrl->LastErr().scode, 0) << w << "x" << h;
    }
    EXPECT_FALSE(fs::exists(C("x.bmp")));
    EXPECT_FALSE(fs::exists(C("real.pdf")));
    EXPECT_EQ(Printed(), 0u);

    ASSERT_TRUE(SetDefaultPrinter(""));
    EXPECT_FALSE(PrintExMapDirect(kLon, kLat, kScale, 0));
    ExpectError(CTL_E_PRINTERERROR, 65220, StandardErrorText(CTL_E_PRINTERERROR));
    // The copy works again after all this.
    EXPECT_TRUE(SaveExMapBmp("C:\\x.bmp", 64, 48, kLon, kLat, kScale, 0));
}

}  // namespace

namespace {

// A printer whose file cannot be written fails the job: never reported as printed.
TEST_F(ExportTest, APrinterThatCannotWriteFails) {
    ASSERT_TRUE(SetDefaultPrinter("C:\\none\\print.pdf"));
    EXPECT_FALSE(CallBool("PrintMap", {}));
    ExpectError(CTL_E_PRINTERERROR, 65220, StandardErrorText(CTL_E_PRINTERERROR));
    EXPECT_FALSE(PrintExMapDirect(kLon, kLat, kScale, 0));
    ExpectError(CTL_E_PRINTERERROR, 65220, StandardErrorText(CTL_E_PRINTERERROR));
    EXPECT_EQ(Printed(), 0u);
    EXPECT_FALSE(fs::exists(dir / "c" / "none"));
}

// A document with a page that cannot be printed is abandoned and reported failed. At 72
// printer pixels an inch, the second tile of a DIB one pixel wider than a tile is a column of
// one screen pixel, which no printer pixel can show.
TEST(PrintDIB, AFailedPageFailsTheDocument) {
    const std::string path =
        (fs::temp_directory_path() / ("printdib-" + std::to_string(::getpid()) + ".pdf")).string();
    PrinterSettings s;
    s.outputPath = path;
    s.dpi = 72;
    Dib map = Dib::Create(101, 50);
    map.Fill(0x00FF8800);
    std::vector<std::uint8_t> packed = EncodePackedDib(map, 32);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, packed.size());
    std::memcpy(GlobalLock(dib), packed.data(), packed.size());
    GlobalUnlock(dib);
    for (int width : {100, 101}) {
        auto printer = Dc::CreatePrinter(s);
        ASSERT_TRUE(printer);
        EXPECT_EQ(qmv20::PrintDIB(*printer, dib, "doc", Size{width, 100}), width == 101) << width;
        EXPECT_EQ(fs::exists(path), width == 101) << width;
    }
    GlobalFree(dib);
    std::remove(path.c_str());
}

}  // namespace
