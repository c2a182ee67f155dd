#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "platform/gdi.h"
#include "platform/testhooks.h"
#include "test_util.h"

using namespace plat;

namespace {

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

PrinterSettings A4(const std::string& path) {
    PrinterSettings s;
    s.outputPath = path;
    return s;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A bitmap of noise, which no compression makes small: `side` x `side` pixels.
Dib Noise(int side, unsigned seed) {
    Dib d = Dib::Create(side, side);
    std::mt19937 gen(seed);
    for (int y = 0; y < side; ++y) {
        std::uint32_t* row = d.Row(y);
        for (int x = 0; x < side; ++x) row[x] = gen() & 0xFFFFFFu;
    }
    d.MarkChanged();
    return d;
}

// Prints `pages` pages, each a copy of `picture`; the result of EndDoc.
bool PrintPages(const std::string& path, const Dib& picture, int pages) {
    auto dc = Dc::CreatePrinter(A4(path));
    auto mem = Dc::CreateMemory(picture);
    if (!dc || !mem || !dc->StartDoc("job")) return false;
    for (int i = 0; i < pages; ++i) {
        if (!dc->StartPage()) return false;
        dc->StretchBlt(0, 0, picture.Width() * 4, picture.Height() * 4, *mem, 0, 0,
                       picture.Width(), picture.Height(), Rop::SrcCopy);
        dc->EndPage();
    }
    return dc->EndDoc();
}

// The exit code of a forked child's work; nothing of it, an exception neither, goes back into
// the test runner.
template <class Work>
int InChild(Work work) {
    try {
        return work();
    } catch (...) {
        return 99;
    }
}

std::string PdfPages(const std::string& path) {
    int status = 0;
    std::string info = gditest::Run("pdfinfo '" + path + "' 2>&1", &status);
    if (status != 0) return "unreadable: " + info;
    auto at = info.find("Pages:");
    return at == std::string::npos ? info : info.substr(at, info.find('\n', at) - at);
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

// A job that fails or is given up leaves the file that was there whole, and nothing beside it;
// a job that ends well replaces it.
TEST(Printer, AFailedOrAbandonedJobKeepsTheOldFile) {
    const std::string folder = gditest::TempPath("keep-print");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/map.pdf";
    const Dib picture = Noise(32, 1);
    ASSERT_TRUE(PrintPages(path, picture, 2));
    const datakit::Bytes before = datakit::readFile(path);
    ASSERT_EQ(PdfPages(path), "Pages:           2");

    {  // no page
        auto dc = Dc::CreatePrinter(A4(path));
        ASSERT_TRUE(dc->StartDoc("empty"));
        EXPECT_FALSE(dc->EndDoc());
    }
    {  // aborted
        auto dc = Dc::CreatePrinter(A4(path));
        ASSERT_TRUE(dc->StartDoc("aborted"));
        ASSERT_TRUE(dc->StartPage());
        EXPECT_TRUE(dc->AbortDoc());
        EXPECT_EQ(datakit::readFile(path), before);
    }
    {  // the context dropped during a page
        auto dc = Dc::CreatePrinter(A4(path));
        ASSERT_TRUE(dc->StartDoc("dropped"));
        ASSERT_TRUE(dc->StartPage());
        EXPECT_EQ(datakit::readFile(path), before);  // nothing visible during the job
    }
    // The machine stops after the new file is written, before it replaces the old one.
    plat::testhooks::SetBeforeReplaceHook([](const std::string&, const std::string&) { return false; });
    const bool stopped = PrintPages(path, picture, 1);
    plat::testhooks::SetBeforeReplaceHook({});
    EXPECT_FALSE(stopped);
    EXPECT_EQ(datakit::readFile(path), before);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"map.pdf"});

    ASSERT_TRUE(PrintPages(path, picture, 1));
    EXPECT_EQ(PdfPages(path), "Pages:           1");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"map.pdf"});
    std::filesystem::remove_all(folder);
}

// A print killed during the job leaves the old file whole; the next print removes what the
// killed one left and replaces the file.
TEST(Printer, AKilledJobKeepsTheOldFile) {
    const std::string folder = gditest::TempPath("kill-print");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/map.pdf";
    const Dib picture = Noise(64, 2);
    ASSERT_TRUE(PrintPages(path, picture, 1));
    const datakit::Bytes before = datakit::readFile(path);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(InChild([&] {
        ::close(ready[0]);
        auto dc = Dc::CreatePrinter(A4(path));
        auto mem = Dc::CreateMemory(picture);
        if (!dc || !mem || !dc->StartDoc("killed")) return 1;
        for (int i = 0;; ++i) {
            dc->StartPage();
            dc->StretchBlt(0, 0, 256, 256, *mem, 0, 0, 64, 64, Rop::SrcCopy);
            dc->EndPage();
            if (i == 3) {
                const char c = 'p';
                if (::write(ready[1], &c, 1) != 1) return 2;
            }
        }
    }));
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);  // some pages are out
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(datakit::readFile(path), before);
    EXPECT_EQ(NamesIn(folder).size(), 2u);  // the file and the killed job's temporary file
    ASSERT_TRUE(PrintPages(path, picture, 2));
    EXPECT_EQ(PdfPages(path), "Pages:           2");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"map.pdf"});
    std::filesystem::remove_all(folder);
}

// A print to a file system that fills up during the job fails, keeps the old file whole and
// leaves nothing beside it; a job that fits then replaces the file. The small file system is a
// tmpfs mounted in a mount namespace of a child process of its own.
TEST(Printer, AFullFileSystemKeepsTheOldFile) {
    const std::string folder = gditest::TempPath("full-print");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(InChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=128k") != 0) {
            return 77;
        }
        const std::string path = folder + "/map.pdf";
        if (!PrintPages(path, Noise(16, 3), 1)) return 10;
        const datakit::Bytes before = datakit::readFile(path);
        if (before.empty()) return 11;
        // 256 x 256 pixels of noise take about 190 KiB in any PDF.
        if (PrintPages(path, Noise(256, 4), 1)) return 12;  // reported as done
        if (datakit::readFile(path) != before) return 13;    // the old file lost
        if (NamesIn(folder) != std::vector<std::string>{"map.pdf"}) return 14;
        if (!PrintPages(path, Noise(24, 5), 1)) return 15;
        if (datakit::readFile(path) == before) return 16;
        if (PdfPages(path) != "Pages:           1") return 17;
        return 0;
    }));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small file system";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
