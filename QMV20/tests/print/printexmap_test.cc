// The map print dialog driven by injected input: pages picked on its map, print and display
// scales, scrolling, print mesh files saved and loaded, and the checks of PrintExMap.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../src/print/filedialog.h"
#include "../../src/print/printexmap.h"
#include "../qmv20_fixture.h"
#include "dialog_drive.h"
#include "image_tools.h"
#include "ovmapctrl/map.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;
using qmv20_test::Click;
using qmv20_test::PickRow;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";

using qmv20_test::RedArea;
using qmv20_test::RedOf;

class PrintExMapTest : public qmv20_test::QMV20Fixture {
protected:
    PrintExMapTest() : QMV20Fixture("qmv20print") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        // In place of the fixture's hook.
        script_ = std::make_unique<ModalScript>();
        ASSERT_TRUE(SetDefaultPrinter((dir / "printed.pdf").string()));
    }

    // Opens the dialog through the member and runs `drive` on it while it is shown; the
    // dialog is closed with its cancel button afterwards.
    void RunDialog(std::function<void(C_PrintExMapDlg&)> drive) {
        script_->Answer([&, drive](ModalRequest& r) {
            auto* d = dynamic_cast<C_PrintExMapDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            shown = true;
            PumpDialogMessages();
            drive(*d);
            Click(d->Item(IDCANCEL), 5, 5);
            EXPECT_EQ(d->EndedWith(), IDCANCEL);
            return IDCANCEL;
        });
        c.Call("PrintExMap", {Variant::Text(kLon), Variant::Text(kLat), Variant::I4(9),
                              Variant::Bool(true), Variant::Bool(true)});
    }
    void AnswerFile(std::string path) { qmv20_test::AnswerFile(*script_, std::move(path)); }
    std::vector<std::string> Boxes() const { return qmv20_test::MessageBoxTexts(*script_); }
    static HWND Area(C_PrintExMapDlg& d) { return d.Item(kIdPrintMapArea); }
    // Print scale 1 : 3,000 shown at 1 : 100,000, where a page is a fraction of the area.
    static void ShowPagesSmall(C_PrintExMapDlg& d) {
        PickRow(d.Item(kIdPrintScale), 12);
        PickRow(d.Item(kIdViewScale), 7);
    }

    CQMV20Ctrl* ctrl = nullptr;
    std::unique_ptr<ModalScript> script_;
    bool shown = false;
};

// The file dialog adds its default extension to a name without one: the second byte of a
// character (表, ソ) is no separator, so an extension written in them is kept.
TEST(FileDialogName, TheDefaultExtensionFollowsTheLastNameOnly) {
    using qmv20::C_FileDialog;
    C_FileDialog d(C_FileDialog::kSave, "mes", "");
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\地図\\頁.表", "C:\\地図\\頁.表"},
        {"C:\\地図\\頁.ソ", "C:\\地図\\頁.ソ"},
        {"C:\\地図.v1\\一覧表", "C:\\地図.v1\\一覧表.mes"},
        {"C:/地図.v1/頁", "C:/地図.v1/頁.mes"},
        {"頁.mes", "頁.mes"},
    };
    for (const auto& [given, want] : cases) {
        d.fileName = plat::Sjis(given);
        EXPECT_EQ(d.PathName(), plat::Sjis(want)) << given;
    }
}

TEST_F(PrintExMapTest, PickingPagesDrawsThemAndASecondClickTakesThemBack) {
    RunDialog([&](C_PrintExMapDlg& d) {
        EXPECT_EQ(GetWindowText(d.hwnd()), Sjis("地図印刷"));
        ShowPagesSmall(d);
        HWND area = Area(d);
        ASSERT_EQ(RedOf(area).count, 0);
        // The page under the map's centre, then the one to its east.
        Click(area, 240, 180);
        RedArea one = RedOf(area);
        ASSERT_GT(one.count, 200);
        EXPECT_TRUE(one.Holds(240, 180));
        EXPECT_GT(one.box.right - one.box.left, 10);
        const int east = one.box.right + 20;
        Click(area, east, 180);
        RedArea two = RedOf(area);
        EXPECT_GT(two.count, one.count);
        EXPECT_TRUE(two.Holds(east, 180));
        EXPECT_EQ(d.Selection(), (std::vector<PrintMeshCell>{{0, 0}, {1, 0}}));
        // Clicking the first page again leaves only the second.
        Click(area, 240, 180);
        RedArea left = RedOf(area);
        EXPECT_GT(left.box.left, 240);
        EXPECT_EQ(d.Selection(), (std::vector<PrintMeshCell>{{1, 0}}));
        Click(area, east, 180);
        EXPECT_EQ(RedOf(area).count, 0);
        EXPECT_TRUE(d.Selection().empty());
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(ctrl->LastErr().scode, 0);
}

TEST_F(PrintExMapTest, ScalesAndScrolling) {
    RunDialog([&](C_PrintExMapDlg& d) {
        HWND area = Area(d);
        ShowPagesSmall(d);
        Click(area, 240, 180);
        const RedArea before = RedOf(area);
        ASSERT_GT(before.count, 0);
        // The map moves 40 pixels east: the picked page moves 40 pixels to the left.
        Click(d.Item(kIdScrollRight), 5, 5);
        RedArea after = RedOf(area);
        EXPECT_NEAR(after.box.left, before.box.left - 40, 1);
        EXPECT_NEAR(after.box.top, before.box.top, 1);
        Click(d.Item(kIdScrollDown), 5, 5);
        after = RedOf(area);
        EXPECT_NEAR(after.box.left, before.box.left - 40, 1);
        EXPECT_NEAR(after.box.bottom, std::min(before.box.bottom - 40, 359), 1);
        Click(d.Item(kIdScrollLeft), 5, 5);
        Click(d.Item(kIdScrollUp), 5, 5);
        after = RedOf(area);
        EXPECT_NEAR(after.box.left, before.box.left, 1);
        EXPECT_NEAR(after.box.top, before.box.top, 1);
        // A new display scale keeps the pages; a new print scale empties them.
        PickRow(d.Item(kIdViewScale), 6);
        after = RedOf(area);
        EXPECT_GT(after.count, 0);
        EXPECT_LT(after.box.right - after.box.left, before.box.right - before.box.left);
        PickRow(d.Item(kIdPrintScale), 13);
        EXPECT_EQ(RedOf(area).count, 0);
        EXPECT_TRUE(d.Selection().empty());
        // Display 1 : 12,800,000 over print 1 : 25,000 (512 times) shows a black area.
        PickRow(d.Item(kIdPrintScale), 9);
        PickRow(d.Item(kIdViewScale), 0);
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(GetWindowPixels(area, &px, &w, &h));
        EXPECT_EQ(w, 480);
        EXPECT_EQ(std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; }),
                  static_cast<long>(px.size()));
    });
    EXPECT_TRUE(shown);
}

TEST_F(PrintExMapTest, MeshFileRoundTripAndDamagedFiles) {
    const std::string saved = (dir / "pages").string();  // the dialog adds ".pex"
    const std::string bad = (dir / "bad.pex").string();
    const std::string cut = (dir / "cut.pex").string();
    std::vector<PrintMeshCell> picked;
    RunDialog([&](C_PrintExMapDlg& d) {
        HWND area = Area(d);
        ShowPagesSmall(d);
        Click(area, 240, 180);
        Click(area, 100, 40);
        Click(area, 400, 300);
        picked = d.Selection();
        ASSERT_EQ(picked.size(), 3u);
        const RedArea withPages = RedOf(area);
        AnswerFile(saved);
        Click(d.Item(kIdPexSave), 5, 5);

        // Damaged files leave the pages as they are.
        std::vector<char> bytes;
        {
            std::ifstream in(saved + ".pex", std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_EQ(bytes.size(), 53u);
        std::vector<char> other = bytes;
        other[8] = '2';  // "Printex  2.0"
        std::ofstream(bad, std::ios::binary).write(other.data(), static_cast<long>(other.size()));
        std::ofstream(cut, std::ios::binary).write(bytes.data(), 49);
        AnswerFile(bad);
        Click(d.Item(kIdPexLoad), 5, 5);
        AnswerFile(cut);
        Click(d.Item(kIdPexLoad), 5, 5);
        AnswerFile("");  // cancelled
        Click(d.Item(kIdPexLoad), 5, 5);
        EXPECT_EQ(d.Selection(), picked);
        EXPECT_EQ(RedOf(area).count, withPages.count);

        // Another print scale empties the pages; loading brings them and the scale back.
        PickRow(d.Item(kIdPrintScale), 13);
        ASSERT_TRUE(d.Selection().empty());
        AnswerFile(saved + ".pex");
        Click(d.Item(kIdPexLoad), 5, 5);
        EXPECT_EQ(d.Selection(), picked);
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdPrintScale)->Selection(), 12);
        EXPECT_EQ(RedOf(area).count, withPages.count);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Sjis("印刷メッシュファイルではありません。"),
                                                 Sjis("ファイルの読み込みに失敗しました。")}));
    // The file: header, print scale step 12, the centre, three cells in picking order.
    std::ifstream in(saved + ".pex", std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(b.size(), 53u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 13), std::string("Printex  1.0\0", 13));
    auto i32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                         static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    EXPECT_EQ(i32(13), 12);
    EXPECT_EQ(i32(25), 3);
    EXPECT_EQ(i32(29), 0);
    EXPECT_EQ(i32(33), 0);
    EXPECT_EQ(i32(37), picked[1].column);
    EXPECT_EQ(i32(41), picked[1].row);
    EXPECT_LT(picked[1].column, 0);
    EXPECT_GT(picked[1].row, 0);
}

// A saved selection prints the same sheets after the control's map moved: the file keeps the
// grid the cells count from.
TEST_F(PrintExMapTest, ALoadedFilePrintsTheSavedPagesAfterTheMapMoved) {
    const std::string pex = (dir / "pages.pex").string();
    const std::string pdf = (dir / "printed.pdf").string();
    const std::string first = (dir / "first.pdf").string();
    auto pickAndPrint = [&](C_PrintExMapDlg& d) {
        PickRow(d.Item(kIdPrintScale), 11);
        PickRow(d.Item(kIdViewScale), 7);
        Click(Area(d), 240, 180);
        const RedArea one = RedOf(Area(d));
        Click(Area(d), std::min(one.box.right + 20, 470), 180);
        ASSERT_EQ(d.Selection().size(), 2u);
        AnswerFile(pex);
        Click(d.Item(kIdPexSave), 5, 5);
        Click(d.Item(IDOK), 5, 5);
    };
    RunDialog(pickAndPrint);
    ASSERT_TRUE(shown);
    ASSERT_EQ(ctrl->LastErr().scode, 0) << ctrl->LastErr().text;
    std::filesystem::rename(pdf, first);

    // One arc-minute east and north, then the file again.
    c.Put("CenterX", Variant::Text("E139.4700"));
    c.Put("CenterY", Variant::Text("N35.4152"));
    c.Repaint();
    shown = false;
    RunDialog([&](C_PrintExMapDlg& d) {
        AnswerFile(pex);
        Click(d.Item(kIdPexLoad), 5, 5);
        ASSERT_EQ(d.Selection().size(), 2u);
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(ctrl->LastErr().scode, 0) << ctrl->LastErr().text;
    EXPECT_TRUE(Boxes().empty());
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const imagetools::Image before = imagetools::RenderPdf(first, page, 30, 0, 0, 248, 350);
        const imagetools::Image after = imagetools::RenderPdf(pdf, page, 30, 0, 0, 248, 350);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(before.rgb, after.rgb);
    }
}

// A print mesh file laid out by hand: print scale step, centre (139.75 E, 35.5 N) and cells.
void WritePex(const std::string& path, std::int32_t step, std::vector<PrintMeshCell> cells) {
    std::vector<char> b(std::begin("Printex  1.0"), std::end("Printex  1.0"));
    auto i32 = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
    };
    i32(step);
    i32(183173120);
    i32(246743040);
    i32(static_cast<std::int32_t>(cells.size()));
    for (const PrintMeshCell& c : cells) {
        i32(c.column);
        i32(c.row);
    }
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<long>(b.size()));
}

TEST_F(PrintExMapTest, LoadedPagesMustBePrintable) {
    const std::string whole = (dir / "whole.pex").string();
    const std::string north = (dir / "north.pex").string();
    // At 1 : 12,800,000 one page covers Japan; the page north of it is centred some 32
    // degrees further north, where nothing can be printed.
    WritePex(whole, 0, {{0, 0}});
    WritePex(north, 0, {{0, 0}, {0, 1}});
    RunDialog([&](C_PrintExMapDlg& d) {
        AnswerFile(north);
        Click(d.Item(kIdPexLoad), 5, 5);
        EXPECT_TRUE(d.Selection().empty());
        AnswerFile(whole);
        Click(d.Item(kIdPexLoad), 5, 5);
        EXPECT_EQ(d.Selection(), (std::vector<PrintMeshCell>{{0, 0}}));
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdPrintScale)->Selection(), 0);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Sjis("印刷メッシュファイルではありません。")}));
}

TEST_F(PrintExMapTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    const std::string path = (dir / "kept.pex").string();
    std::ofstream(path, std::ios::binary) << "old";
    RunDialog([&](C_PrintExMapDlg& d) {
        ShowPagesSmall(d);
        Click(Area(d), 240, 180);
        // No to the question, then the file dialog is cancelled.
        AnswerFile(path);
        script_->Answer(IDNO);
        AnswerFile("");
        Click(d.Item(kIdPexSave), 5, 5);
        EXPECT_EQ(std::filesystem::file_size(path), 3u);
        AnswerFile(path);
        script_->Answer(IDYES);
        Click(d.Item(kIdPexSave), 5, 5);
        EXPECT_EQ(std::filesystem::file_size(path), 37u);
    });
    ASSERT_TRUE(shown);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find(path), std::string::npos);
    EXPECT_EQ(script_->pending(), 0u);
}

TEST_F(PrintExMapTest, AFileThatCannotBeMadeIsReported) {
    const std::string target = (dir / "nofolder" / "pages.pex").string();
    RunDialog([&](C_PrintExMapDlg& d) {
        ShowPagesSmall(d);
        Click(Area(d), 240, 180);
        AnswerFile(target);
        Click(d.Item(kIdPexSave), 5, 5);
        EXPECT_EQ(d.Selection().size(), 1u);
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Sjis("ファイルオープンに失敗しました。")}));
}

// Dark pixels (text) of a rendered area.
int DarkPixels(const imagetools::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint32_t p = img.Pixel(x, y);
            n += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
    return n;
}

TEST_F(PrintExMapTest, EveryPickedPagePrintsOnASheetOfItsOwnAtRealSize) {
    const std::string pdf = (dir / "printed.pdf").string();
    RunDialog([&](C_PrintExMapDlg& d) {
        PickRow(d.Item(kIdPrintScale), 11);
        PickRow(d.Item(kIdViewScale), 7);
        HWND area = Area(d);
        Click(area, 240, 180);
        const RedArea one = RedOf(area);
        Click(area, std::min(one.box.right + 20, 470), 180);
        ASSERT_EQ(d.Selection().size(), 2u);
        c.ClearEvents();
        Click(d.Item(IDOK), 5, 5);
        EXPECT_EQ(d.EndedWith(), 0) << "printing leaves the dialog open";
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(ctrl->LastErr().scode, 0) << ctrl->LastErr().text;
    EXPECT_EQ(c.EventsNamed("OnPrintComplete").size(), 2u);

    const std::string info = imagetools::PdfInfo(pdf);
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // Each sheet: the map at 0.28 mm a pixel from the corner of the printable area (5 mm in),
    // 714 x 1025 pixels, its credit caption 5 pixels in from its lower left corner. At 100
    // pixels per inch a map pixel is 1.1 sheet pixels and the margin 19.7.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const imagetools::Image caption = imagetools::RenderPdf(pdf, page, 100, 22, 1115, 200, 32);
        ASSERT_TRUE(caption);
        EXPECT_GT(DarkPixels(caption), 40);
        // Past the map's right edge (199.9 mm) only the paper shows.
        const imagetools::Image margin = imagetools::RenderPdf(pdf, page, 100, 808, 100, 12, 900);
        ASSERT_TRUE(margin);
        EXPECT_EQ(DarkPixels(margin), 0);
    }
    // The two sheets show different ground.
    const imagetools::Image west = imagetools::RenderPdf(pdf, 1, 30, 0, 0, 248, 350);
    const imagetools::Image east = imagetools::RenderPdf(pdf, 2, 30, 0, 0, 248, 350);
    ASSERT_TRUE(west && east);
    EXPECT_NE(west.rgb, east.rgb);
}

TEST_F(PrintExMapTest, APrintWithAFailedPageReportsTheFailure) {
    const std::string pdf = (dir / "printed.pdf").string();
    RunDialog([&](C_PrintExMapDlg& d) {
        // Pages at 1 : 1,000, a scale no sheet is printed at.
        PickRow(d.Item(kIdPrintScale), 16);
        PickRow(d.Item(kIdViewScale), 9);
        Click(Area(d), 240, 180);
        Click(Area(d), 100, 250);
        ASSERT_EQ(d.Selection().size(), 2u);
        c.ClearEvents();
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(ctrl->LastErr().scode, kScMapError);
    EXPECT_EQ(ctrl->LastErr().messageId, 20003);
    EXPECT_TRUE(c.EventsNamed("OnPrintComplete").empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A page where the data set has no map is left out of the print and reported; the pages with
// a map are printed.
TEST_F(PrintExMapTest, APageWithoutMapDataIsLeftOutAndReported) {
    const std::string pdf = (dir / "printed.pdf").string();
    RunDialog([&](C_PrintExMapDlg& d) {
        PickRow(d.Item(kIdPrintScale), 11);
        PickRow(d.Item(kIdViewScale), 7);
        Click(Area(d), 240, 180);  // over the sample
        Click(Area(d), 100, 60);   // north-west of it, where the sample has no map
        ASSERT_EQ(d.Selection().size(), 2u);
        c.ClearEvents();
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(ctrl->LastErr().scode, kScMapError);
    EXPECT_EQ(ctrl->LastErr().messageId, 2007);
    EXPECT_EQ(ctrl->LastErr().text, Sjis("地図が存在しません。"));
    EXPECT_EQ(c.EventsNamed("OnPrintComplete").size(), 1u);
    const std::string info = imagetools::PdfInfo(pdf);
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
}

// The first point of the sub-map that a widget answers (a fixture's search through the engine).
bool FindWidget(int map, int (*hit)(int, int, int), int* x, int* y) {
    for (*y = 0; *y < 360; *y += 2)
        for (*x = 0; *x < 480; *x += 2)
            if (hit(map, *x, *y) == 1) return true;
    return false;
}

TEST_F(PrintExMapTest, WidgetsTakeThePressAndAReleaseOrALostCaptureEndsTheDrag) {
    RunDialog([&](C_PrintExMapDlg& d) {
        ShowPagesSmall(d);
        HWND area = Area(d);
        C_PrintExMapWnd& map = d.SubMap();
        int x = 0, y = 0;
        ASSERT_TRUE(FindWidget(map.Map(), OVMapScaleHitCheck, &x, &y));
        // A press on the scale widget picks no page; the drag ends at the release.
        InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        PumpDialogMessages();
        EXPECT_EQ(map.DragModeNow(), CSubMapBase::kDragScale);
        EXPECT_EQ(GetCapture(), area);
        InjectMouse(area, WM_LBUTTONUP, 0, x, y);
        PumpDialogMessages();
        EXPECT_EQ(map.DragModeNow(), CSubMapBase::kDragNone);
        EXPECT_NE(GetCapture(), area);
        EXPECT_TRUE(d.Selection().empty());
        EXPECT_EQ(RedOf(area).count, 0);

        // Another window takes the capture in the middle of turning the map: the next move
        // ends the turn.
        ASSERT_TRUE(FindWidget(map.Map(), OVMapDirHitCheck, &x, &y));
        InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        PumpDialogMessages();
        EXPECT_EQ(map.DragModeNow(), CSubMapBase::kDragTurn);
        SetCapture(d.Item(IDOK));
        ReleaseCapture();
        InjectMouse(area, WM_MOUSEMOVE, MK_LBUTTON, x + 5, y + 5);
        PumpDialogMessages();
        EXPECT_EQ(map.DragModeNow(), CSubMapBase::kDragNone);
        EXPECT_TRUE(d.Selection().empty());
        // Moving the map by dragging is off: a press elsewhere picks a page.
        InjectMouse(area, WM_MOUSEMOVE, 0, 240, 180);
        PumpDialogMessages();
        EXPECT_EQ(GetCursor(), 32512);  // the arrow
        Click(area, 240, 180);
        EXPECT_EQ(d.Selection().size(), 1u);
    });
    EXPECT_TRUE(shown);
}

TEST_F(PrintExMapTest, ArgumentsAreCheckedAndTheDialogNotShown) {
    struct Case {
        const char* x;
        const char* y;
        std::int32_t scale;
        std::int32_t message;
    };
    const Case cases[] = {
        {"W139.4600", kLat, 9, 20001}, {kLon, "S35.4052", 9, 20002},
        {kLon, kLat, 16, 20003},       {kLon, kLat, -1, 20003},
    };
    for (const Case& k : cases) {
        c.Call("PrintExMap", {Variant::Text(k.x), Variant::Text(k.y), Variant::I4(k.scale),
                              Variant::Bool(true), Variant::Bool(true)});
        EXPECT_EQ(ctrl->LastErr().scode, kScMapError);
        EXPECT_EQ(ctrl->LastErr().messageId, k.message);
    }
    EXPECT_TRUE(script_->records().empty());
    // Without a printer there are no pages to lay out.
    ASSERT_TRUE(SetDefaultPrinter(""));
    c.Call("PrintExMap", {Variant::Text(kLon), Variant::Text(kLat), Variant::I4(9),
                          Variant::Bool(true), Variant::Bool(true)});
    EXPECT_EQ(static_cast<std::uint32_t>(ctrl->LastErr().scode), 0x800A01E2u);
    EXPECT_TRUE(script_->records().empty());
}

}  // namespace
