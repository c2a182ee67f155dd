// The demo end to end: the sample is built and registered in a registry store of the test's
// own, ovdemo registers the control, draws every view and writes PNG files that hold a map
// (several colours) and differ from one view to the next, the most detailed one a map of city
// blocks; it prints the address of the centre and finds places through the search library; it
// draws Tokyo station with the pins of the shipped pin file and figures from a linked figure
// control; with a data path that holds no map data it fails with a message, and so does the view
// with pins and figures without its figure control library or with a damaged pin file.
#include <cairo.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../demo_views.h"
#include "../figure_view.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

Image readPng(const fs::path& file) {
    Image img;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        img.width = cairo_image_surface_get_width(s);
        img.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < img.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < img.width; ++x) img.pixels.push_back(row[x] & 0xFFFFFF);
        }
    }
    cairo_surface_destroy(s);
    return img;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sets an environment variable for the life of the object and puts back what the process had.
struct EnvFor {
    EnvFor(const char* name, const std::string& value) : name(name) {
        if (const char* v = std::getenv(name)) old = v, had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() {
        if (had)
            ::setenv(name, old.c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::string old;
    bool had = false;
};

// A machine of the test's own: a registry store and a drive table in a fresh folder, or in a
// folder of the given name inside it (a Japanese desktop's folders are named in Japanese).
struct DemoMachine {
    fs::path root, dir;
    std::optional<EnvFor> registry, drives;
    explicit DemoMachine(const char* folder = nullptr) {
        std::string tmpl = (fs::temp_directory_path() / "ovdemo-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return;
        root = dir = tmpl;
        if (folder) dir /= folder;
        fs::create_directories(dir);
        registry.emplace("ORVANDEL_REGISTRY", (dir / "registry").string());
        drives.emplace("ORVANDEL_DRIVES", "C=" + dir.string() + ":fixed");
    }
    ~DemoMachine() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    // mksample's exit status; `what` is "image" or "data".
    int makeSample(const std::string& what) const {
        const std::string mk = std::string(MKSAMPLE_EXE) + " --register " + what + " '" + (dir / "sample").string() +
                               "' > '" + (dir / "mksample.txt").string() + "' 2>&1";
        return std::system(mk.c_str());
    }
    // ovdemo's exit status; what it printed is in `said`. `options` go before the others.
    int demo(std::string* said, const std::string& options = "") const {
        const std::string cmd = std::string(OVDEMO_EXE) + " " + options + " --register " + QMV20_LIBRARY +
                                " --search " + QMSRCH_LIBRARY + " --out '" + (dir / "png").string() + "' > '" +
                                (dir / "ovdemo.txt").string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        *said = slurp(dir / "ovdemo.txt");
        return rc;
    }
};

std::string pngName(const ovdemo::View& v, int dir) {
    char name[64];
    std::snprintf(name, sizeof name, "tokyo-step%02d-dir%d.png", v.step, dir);
    return name;
}

// The share of the picture, in per cent, that a colour covers.
double share(const Image& img, std::uint32_t colour) {
    std::size_t n = 0;
    for (std::uint32_t p : img.pixels) n += p == colour;
    return 100.0 * double(n) / double(img.pixels.size());
}

std::uint32_t mostCommon(const Image& img) {
    std::map<std::uint32_t, std::size_t> count;
    for (std::uint32_t p : img.pixels) ++count[p];
    std::uint32_t best = 0;
    std::size_t most = 0;
    for (const auto& [c, n] : count)
        if (n > most) most = n, best = c;
    return best;
}

}  // namespace

TEST(Demo, DrawsEveryViewOfTheSampleIntoPngFiles) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    const fs::path& dir = m.dir;
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(dir / "mksample.txt");
    std::string said;
    ASSERT_EQ(m.demo(&said), 0) << said;
    EXPECT_NE(said.find((dir / "sample" / "image").string()), std::string::npos) << said;
    EXPECT_NE(said.find("the PNG files are in " + (dir / "png").string()), std::string::npos) << said;
    // Each centre also in degrees, minutes and seconds (the bearing texts spell them out).
    EXPECT_NE(said.find("centre E139.460156 N35.405232 (Tokyo station), 139\u00B046'01.56\" E, 35\u00B040'52.32\" N"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("centre E139.462460 N35.405160 (Yaesu), 139\u00B046'24.60\" E, 35\u00B040'51.60\" N"),
              std::string::npos)
        << said;
    // The search library on the sample's search files: the address at Tokyo station, and a place
    // found by name and by an address text with its position (丸の内一丁目's centre at
    // 139.7665 E, 35.6815 N; the station's address, moved by the sample's address patch to
    // 139.7666 E, 35.6810 N).
    EXPECT_NE(said.find("address of the centre E139.460156 N35.405232: 東京都千代田区丸の内１丁目９番地１号"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("found by name 丸の内1丁目: 東京都千代田区丸の内１丁目 at E139.4559"), std::string::npos)
        << said;
    EXPECT_NE(said.find("found by the address 丸の内1-9-1: 東京都千代田区丸の内１丁目９番地１号 at E139.4559"),
              std::string::npos)
        << said;

    std::vector<Image> northUp;
    for (const ovdemo::View& v : ovdemo::kViews) {
        for (int d : ovdemo::kDirections) {
            const std::string name = pngName(v, d);
            SCOPED_TRACE(name);
            const fs::path file = dir / "png" / name;
            ASSERT_TRUE(fs::is_regular_file(file));
            EXPECT_NE(said.find(file.string()), std::string::npos);
            const Image img = readPng(file);
            ASSERT_EQ(img.width, ovdemo::kWidth);
            ASSERT_EQ(img.height, ovdemo::kHeight);
            // A map: background, areas, roads, rails and texts give many colours.
            const std::set<std::uint32_t> colours(img.pixels.begin(), img.pixels.end());
            EXPECT_GE(colours.size(), 8u);
            if (d == 0) northUp.push_back(img);
        }
    }
    // Each view draws a different picture: a large share of the pixels changes.
    ASSERT_EQ(northUp.size(), std::size(ovdemo::kViews));
    for (std::size_t i = 1; i < northUp.size(); ++i) {
        std::size_t differ = 0;
        for (std::size_t p = 0; p < northUp[i].pixels.size(); ++p) differ += northUp[i].pixels[p] != northUp[i - 1].pixels[p];
        EXPECT_GT(differ, northUp[i].pixels.size() / 10) << "views " << i - 1 << " and " << i;
    }
    // The most detailed view (data level 5) is the city-block map: its blocks, of a colour that no
    // other view uses for a large area, cover much of it, with the streets between them.
    const std::size_t last = northUp.size() - 1;
    ASSERT_EQ(ovdemo::kViews[last].dataLevel, 5);
    const std::uint32_t block = mostCommon(northUp[last]);
    EXPECT_GT(share(northUp[last], block), 30.0);
    std::map<std::uint32_t, std::size_t> count;
    for (std::uint32_t p : northUp[last].pixels) ++count[p];
    std::size_t second = 0;
    for (const auto& [c, n] : count)
        if (c != block) second = std::max(second, n);
    EXPECT_GT(100.0 * double(second) / double(northUp[last].pixels.size()), 15.0) << "streets between the blocks";
    for (std::size_t i = 0; i < last; ++i)
        EXPECT_LT(share(northUp[i], block), 5.0) << "view " << i << " has the block colour " << std::hex << block;
}

// A data path that holds no map data: the installed data directory is registered, but its block
// files are gone. The demo says that nothing of the map could be read, writes no picture (and
// leaves none of an earlier run under the view's name) and fails, instead of writing blank
// pictures.
TEST(Demo, FailsWhenNothingOfTheMapCanBeRead) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    ASSERT_EQ(m.makeSample("data"), 0) << slurp(m.dir / "mksample.txt");
    std::size_t removed = 0;
    for (const auto& e : fs::recursive_directory_iterator(m.dir / "sample" / "data"))
        if (e.path().extension() == ".STD") removed += fs::remove(e.path());
    ASSERT_GT(removed, 100u);
    // A picture left by an earlier run is not taken for this run's.
    fs::create_directories(m.dir / "png");
    const fs::path stale = m.dir / "png" / pngName(ovdemo::kViews[0], 0);
    std::ofstream(stale) << "an earlier picture";
    std::string said;
    EXPECT_NE(m.demo(&said), 0) << said;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_NE(said.find("nothing of the map could be read from " + (m.dir / "sample" / "data").string()),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("the PNG files are in"), std::string::npos) << said;
    std::size_t pictures = 0;
    if (fs::is_directory(m.dir / "png"))
        for (const auto& e : fs::directory_iterator(m.dir / "png")) pictures += e.path().extension() == ".png";
    EXPECT_EQ(pictures, 0u);
}

namespace {

// The window pixel of a colour value 0x00BBGGRR.
std::uint32_t Px(std::int32_t colorref) {
    const auto c = static_cast<std::uint32_t>(colorref);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::uint32_t at(const Image& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0xFFFFFFFFu;
    return img.pixels[std::size_t(y) * std::size_t(img.width) + std::size_t(x)];
}

// The pixels of a colour within r of a window point.
int around(const Image& img, std::uint32_t colour, int cx, int cy, int r) {
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) n += at(img, x, y) == colour;
    return n;
}

struct WinPoint {
    int x = 0;
    int y = 0;
};

// The window points the demo printed on the line that holds `key`, in order.
std::vector<WinPoint> printedPoints(const std::string& said, const std::string& key) {
    std::vector<WinPoint> out;
    const std::size_t at = said.find(key);
    if (at == std::string::npos) return out;
    const std::string line = said.substr(at, said.find('\n', at) - at);
    static const std::regex point(R"(\((-?\d+), (-?\d+)\))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), point); it != std::sregex_iterator(); ++it)
        out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
    return out;
}

// The positions of the shipped pin file (fields 6 and 7 of each line; the comments are CP932,
// whose bytes never include a comma).
std::vector<std::pair<std::string, std::string>> pinFilePositions() {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(slurp(OVDEMO_PIN_FILE));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        if (fields.size() == 12) out.emplace_back(fields[5], fields[6]);
    }
    return out;
}

}  // namespace

// The view with pins and figures: every pin of the pin file is listed and drawn (the black icon
// at its window point), and the figures are drawn in their colours where the map view places
// their positions: the ring around the station (the view's centre) at the same distance left
// and right, the filled rectangle and polygon inside their corners, the arrow along its line and
// the label's text.
TEST(Demo, DrawsTheViewWithPinsAndFigures) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(m.dir / "mksample.txt");
    std::string said;
    ASSERT_EQ(m.demo(&said), 0) << said;
    const fs::path file = m.dir / "png" / ovdemo::kFigurePng;
    ASSERT_TRUE(fs::is_regular_file(file)) << said;
    EXPECT_NE(said.find("with pins and figures: " + file.string()), std::string::npos) << said;
    EXPECT_NE(said.find("pin layer 1 \"東京駅周辺の名所\" (pin icon 2): 5 pins"), std::string::npos) << said;
    EXPECT_NE(said.find("pin layer 2 \"駅\" (pin icon 0): 3 pins"), std::string::npos) << said;
    const Image img = readPng(file);
    ASSERT_EQ(img.width, ovdemo::kWidth);
    ASSERT_EQ(img.height, ovdemo::kHeight);

    const auto pins = pinFilePositions();
    ASSERT_EQ(pins.size(), 8u);
    for (const auto& [x, y] : pins) {
        SCOPED_TRACE(x + " " + y);
        const auto points = printedPoints(said, "at " + x + " " + y + ", window");
        ASSERT_EQ(points.size(), 1u) << said;
        EXPECT_EQ(at(img, points[0].x, points[0].y), 0x000000u);
        EXPECT_GE(around(img, 0x000000u, points[0].x, points[0].y, 3), 30);
    }

    // The ring: the view's centre is the station.
    const std::uint32_t ring = Px(ovdemo::kCircleColour);
    const auto centre = printedPoints(said, "QMFIG.FigCircle");
    ASSERT_EQ(centre.size(), 1u) << said;
    EXPECT_EQ(centre[0].x, ovdemo::kWidth / 2);
    EXPECT_EQ(centre[0].y, ovdemo::kHeight / 2);
    // The distance to the ring from the centre in a direction.
    auto reach = [&](int dx, int dy) {
        int d = 1;
        while (d < 300 && at(img, 400 + d * dx, 300 + d * dy) != ring) ++d;
        return d;
    };
    const int right = reach(1, 0), left = reach(-1, 0), up = reach(0, -1), down = reach(0, 1);
    for (int d : {right, up}) {
        EXPECT_GT(d, 20);
        EXPECT_LT(d, 300);
    }
    EXPECT_LE(std::abs(right - left), 2) << right << " " << left;
    EXPECT_LE(std::abs(up - down), 2) << up << " " << down;
    EXPECT_NE(at(img, 400, 300), ring) << "a ring, not a disc";

    const auto rect = printedPoints(said, "QMFIG.FigRect");
    ASSERT_EQ(rect.size(), 2u) << said;
    EXPECT_EQ(at(img, (rect[0].x + rect[1].x) / 2, (rect[0].y + rect[1].y) / 2), Px(ovdemo::kRectangleColour));
    const auto gon = printedPoints(said, "QMFIG.FigPolygon");
    ASSERT_EQ(gon.size(), std::size(ovdemo::kPolygon)) << said;
    int gx = 0, gy = 0;
    for (const WinPoint& p : gon) gx += p.x, gy += p.y;
    EXPECT_EQ(at(img, gx / int(gon.size()), gy / int(gon.size())), Px(ovdemo::kPolygonColour));
    const auto arrow = printedPoints(said, "QMFIG.FigPolylineArrow");
    ASSERT_EQ(arrow.size(), std::size(ovdemo::kArrow)) << said;
    for (std::size_t i = 1; i < arrow.size(); ++i)
        EXPECT_GE(around(img, Px(ovdemo::kArrowColour), (arrow[i - 1].x + arrow[i].x) / 2,
                         (arrow[i - 1].y + arrow[i].y) / 2, 2),
                  6)
            << "segment " << i;
    const auto label = printedPoints(said, "QMFIG.FigString");
    ASSERT_EQ(label.size(), 1u) << said;
    EXPECT_GT(around(img, Px(ovdemo::kLabelColour), label[0].x, label[0].y, 20), 30);
}

// Without the figure control's library, or with a pin file that cannot be imported, the view
// with pins and figures is not drawn: the demo says why and fails, and leaves no picture of that
// view (nor one of an earlier run); the other views are drawn.
TEST(Demo, FailsTheFigureViewWithoutItsLibraryOrPinFile) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(m.dir / "mksample.txt");
    const std::string missing = (m.dir / "no" / "libQMFIGV20.so").string();
    const std::string damaged = (m.dir / "damaged.csv").string();
    std::ofstream(damaged, std::ios::binary) << "1,1,L,0,1,E139.460156,N35.405232,-1,a,0,1\r\n";
    struct Case {
        std::string options;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"--figures " + missing,
         {"ovdemo: cannot load " + missing, std::string("the view with pins and figures (") + ovdemo::kFigurePng +
                                                 ") is not drawn: the figure control library " + missing +
                                                 " cannot be registered"}},
        {"--pins " + damaged,
         {std::string("the view with pins and figures (") + ovdemo::kFigurePng + ") is not drawn: the pin file " +
          damaged + " was not imported: ﾌｧｲﾙの読み込みに失敗しました。"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options);
        fs::create_directories(m.dir / "png");
        const fs::path stale = m.dir / "png" / ovdemo::kFigurePng;
        std::ofstream(stale) << "an earlier picture";
        std::string said;
        EXPECT_NE(m.demo(&said, k.options), 0) << said;
        for (const std::string& message : k.messages) EXPECT_NE(said.find(message), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_EQ(said.find("the PNG files are in"), std::string::npos) << said;
        EXPECT_TRUE(fs::is_regular_file(m.dir / "png" / pngName(ovdemo::kViews[0], 0)));
    }
}

// --help says what each option does, on standard output; without a data path and with no data
// set registered, the demo says what to do; a command line it does not understand exits 2.
TEST(Demo, HelpAndWhatToDoWithoutData) {
    const DemoMachine m;
    const std::string help = (m.dir / "help.txt").string();
    ASSERT_EQ(std::system((std::string(OVDEMO_EXE) + " --help > " + help + " 2>/dev/null").c_str()), 0);
    const std::string said = slurp(help);
    for (const char* option : {"--register LIBRARY", "--figures FIGURE_LIBRARY", "--pins PIN_FILE",
                               "--search SEARCH_LIBRARY", "--out DIR", "DATA_PATH", "Exit status"})
        EXPECT_NE(said.find(option), std::string::npos) << option << "\n" << said;
    const std::string out = (m.dir / "none.txt").string();
    const int rc = std::system((std::string(OVDEMO_EXE) + " --out " + (m.dir / "png").string() + " > " + out +
                                " 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(slurp(out).find("no installed data set registered: give the data set's folder as DATA_PATH, or "
                              "build and register the sample with mksample --register image DIR"),
              std::string::npos)
        << slurp(out);
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(OVDEMO_EXE) + " --bogus 2>/dev/null").c_str())), 2);
}

// The sample, the registry store, the pin file and the pictures in a folder named in Japanese, as
// on a Japanese desktop: the demo draws, finds and imports there as in an ASCII folder, with the
// data set registered by mksample (the default) and given on the command line; the paths it
// prints are the folder's UTF-8 names. A data path beside the registered one is refused with a
// message that names both, and one that CP932 cannot write is refused before the controls see it.
TEST(Demo, DrawsAndFindsInAFolderNamedInJapanese) {
    DemoMachine m("地図");
    ASSERT_FALSE(m.root.empty());
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(m.dir / "mksample.txt");
    const fs::path pins = m.dir / "名所.csv";
    fs::copy_file(OVDEMO_PIN_FILE, pins);
    const std::string image = (m.dir / "sample" / "image").string();
    for (const std::string& data : {std::string(), "'" + image + "'"}) {
        SCOPED_TRACE(data);
        fs::remove_all(m.dir / "png");
        std::string said;
        ASSERT_EQ(WEXITSTATUS(m.demo(&said, "--pins '" + pins.string() + "' " + data)), 0) << said;
        EXPECT_NE(said.find("ovdemo: data path " + image + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("ovdemo: search data folder " + image + "/data\n"), std::string::npos) << said;
        EXPECT_NE(said.find("address of the centre E139.460156 N35.405232: 東京都千代田区丸の内１丁目９番地１号"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("found by name 丸の内1丁目: 東京都千代田区丸の内１丁目 at E139.4559"), std::string::npos)
            << said;
        EXPECT_NE(said.find("ovdemo: imported the pin file " + pins.string() + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("pin layer 1 \"東京駅周辺の名所\" (pin icon 2): 5 pins"), std::string::npos) << said;
        EXPECT_NE(said.find("the PNG files are in " + (m.dir / "png").string()), std::string::npos) << said;
        std::vector<std::string> names{ovdemo::kFigurePng};
        for (const ovdemo::View& v : ovdemo::kViews)
            for (int d : ovdemo::kDirections) names.push_back(pngName(v, d));
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const fs::path file = m.dir / "png" / name;
            EXPECT_NE(said.find(file.string()), std::string::npos) << said;
            const Image img = readPng(file);
            ASSERT_EQ(img.width, ovdemo::kWidth);
            EXPECT_GE(std::set<std::uint32_t>(img.pixels.begin(), img.pixels.end()).size(), 8u);
        }
    }

    fs::create_directories(m.dir / "sample" / "other");
    std::string said;
    EXPECT_EQ(WEXITSTATUS(m.demo(&said, "'" + (m.dir / "sample" / "other").string() + "'")), 1) << said;
    EXPECT_NE(said.find("did not take the data path " + (m.dir / "sample" / "other").string() + ": "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(": " + (m.dir / "sample" / "other").string() +
                        ", but the registered data set (InstallImage) is " + image + " ("),
              std::string::npos)
        << said;

    const std::string noCp932 = (m.dir / "\U00020BB7" / "image").string();  // 𠮷
    EXPECT_EQ(WEXITSTATUS(m.demo(&said, "'" + noCp932 + "'")), 1) << said;
    EXPECT_NE(said.find("ovdemo: the data path " + noCp932 + " cannot be written as itself in CP932"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("created the map view control"), std::string::npos) << said;
}

// Paths with a character that CP932 would write as another (〜 as ～), so that the kit would name
// another file: the folder of the pictures, the data path (whose twin holds the registered data
// set), the pin file and the current folder of a relative data path are each refused with exit
// status 1 and a message naming the character, before the control is created; no folder or
// picture is made under either name.
TEST(Demo, RefusesPathsThatCp932WouldWriteAsAnother) {
    DemoMachine m("地図");
    ASSERT_FALSE(m.root.empty());
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(m.dir / "mksample.txt");
    const auto run = [&](const std::string& options, const std::string& cd = "") {
        const std::string cmd = (cd.empty() ? "" : "cd '" + cd + "' && ") + OVDEMO_EXE + " " + options +
                                " --register " + QMV20_LIBRARY + " > '" + (m.dir / "ovdemo.txt").string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(m.dir / "ovdemo.txt"));
    };
    struct Case {
        const char* name;
        const char* twin;  // the name the kit would use
        const char* code;
    } cases[] = {{"絵〜", "絵～", "U+301C"}, {"A−B", "A－B", "U+2212"}, {"a—b", "a―b", "U+2014"},
                 {"a‖b", "a∥b", "U+2016"},  {"¢", "￠", "U+00A2"},     {"円¥", "円", "U+00A5"}};
    const fs::path image = m.dir / "sample" / "image";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto [rc, said] = run("--out '" + (m.dir / k.name).string() + "'");
        EXPECT_EQ(rc, 1) << said;
        EXPECT_NE(said.find("the folder of the pictures " + (m.dir / k.name).string()), std::string::npos) << said;
        EXPECT_NE(said.find(k.code), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(m.dir / k.name));
        EXPECT_FALSE(fs::exists(m.dir / k.twin));

        fs::create_directories(m.dir / k.twin);
        fs::create_directory_symlink(image, m.dir / k.twin / "image");  // the registered data set
        fs::create_directories(m.dir / k.name);
        const std::string out = " --out '" + (m.dir / "png").string() + "'";
        std::tie(rc, said) = run("'" + (m.dir / k.name / "image").string() + "'" + out);
        EXPECT_EQ(rc, 1) << said;
        EXPECT_NE(said.find("the data path " + (m.dir / k.name / "image").string()), std::string::npos) << said;
        EXPECT_NE(said.find(k.code), std::string::npos) << said;
        EXPECT_EQ(said.find("created the map view control"), std::string::npos) << said;

        const fs::path pins = m.dir / k.name / "pins.csv";
        fs::copy_file(OVDEMO_PIN_FILE, pins, fs::copy_options::overwrite_existing);
        std::tie(rc, said) = run("--pins '" + pins.string() + "'" + out);
        EXPECT_EQ(rc, 1) << said;
        EXPECT_NE(said.find(k.code), std::string::npos) << said;
        EXPECT_EQ(said.find("created the map view control"), std::string::npos) << said;

        std::tie(rc, said) = run("image" + out, (m.dir / k.name).string());
        EXPECT_EQ(rc, 1) << said;
        EXPECT_NE(said.find("is relative to the current folder " + (m.dir / k.name).string()), std::string::npos)
            << said;
        EXPECT_NE(said.find(k.code), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(m.dir / "png"));
    }
}

// The pin file is CP932, as the map view reads it: the shipped file saved as UTF-8 (as a Linux
// editor writes it) is refused with a message before anything is drawn, and --help says so.
TEST(Demo, RefusesAPinFileInUtf8) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(m.dir / "mksample.txt");
    const fs::path pins = m.dir / "pins-utf8.csv";
    const std::string convert = "iconv -f CP932 -t UTF-8 '" + std::string(OVDEMO_PIN_FILE) + "' > '" + pins.string() + "'";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    std::string said;
    EXPECT_EQ(WEXITSTATUS(m.demo(&said, "--pins '" + pins.string() + "'")), 1) << said;
    EXPECT_NE(said.find("ovdemo: the pin file " + pins.string() + " cannot be used: it is UTF-8, but pin files are "
                        "CP932 (Shift-JIS)"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(m.dir / "png"));
    // The same file in CP932 draws its pins.
    const fs::path back = m.dir / "pins-cp932.csv";
    ASSERT_EQ(std::system(("iconv -f UTF-8 -t CP932 '" + pins.string() + "' > '" + back.string() + "'").c_str()), 0);
    EXPECT_EQ(WEXITSTATUS(m.demo(&said, "--pins '" + back.string() + "'")), 0) << said;
    EXPECT_NE(said.find("pin layer 1 \"東京駅周辺の名所\" (pin icon 2): 5 pins"), std::string::npos) << said;

    const std::string help = (m.dir / "help.txt").string();
    ASSERT_EQ(std::system((std::string(OVDEMO_EXE) + " --help > '" + help + "'").c_str()), 0);
    EXPECT_NE(slurp(help).find("CSV file in CP932 (Shift-JIS)"), std::string::npos) << slurp(help);
}

namespace {

// Bytes of one encoding in another through glibc iconv; nullopt when they cannot be converted.
std::optional<std::string> Iconv(const char* to, const char* from, std::string in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

// UTF-8 as CP932 through iconv's CP932 table; empty when it has no CP932 form.
std::string ToCp932(const std::string& utf8) { return Iconv("CP932", "UTF-8", utf8).value_or(""); }

// Whether bytes are well-formed UTF-8, as iconv reads them.
bool ReadsAsUtf8(const std::string& bytes) { return Iconv("UTF-32LE", "UTF-8", bytes).has_value(); }

// A pin file (UTF-8 text) with a pin for each name, around Tokyo station; its layer comment is
// ASCII, so the names are the only text beyond ASCII.
std::string PinFileOf(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += "1,1,pins,2," + std::to_string(i + 1) + ",E139.4550" + std::to_string(i) + "0,N35.40530" +
                std::to_string(i) + ",-1," + names[i] + ",0,1,-1\r\n";
    }
    return text;
}

// Names of pins from a small grammar: pairs of half-width katakana that UTF-8 reads as one
// character (the first of ﾂ to ﾟ, CP932 C2 to DF, the second of ｡ to ｿ, A1 to BF), kanji of place
// names, and half-width katakana, kanji and full-width kana mixed; `kind` 0, 1 or 2.
std::string PinName(std::mt19937& rng, int kind) {
    const auto halfWidthFrom = [](char32_t first, char32_t last) {
        std::vector<std::string> all;
        for (char32_t cp = first; cp <= last; ++cp) {
            all.push_back({static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))});
        }
        return all;
    };
    static const std::vector<std::string> halfWidth = halfWidthFrom(0xFF61, 0xFF9F),
                                          leading = halfWidthFrom(0xFF82, 0xFF9F),
                                          following = halfWidthFrom(0xFF61, 0xFF7F);
    static const std::vector<std::string> kanji = {"東", "西", "南", "北", "京", "都", "駅", "前", "橋", "町", "本",
                                                   "新", "宿", "谷", "川", "山", "田", "島", "銀", "座", "丸", "港",
                                                   "浜", "神", "社", "寺", "公", "園", "表", "能", "十", "予"};
    static const std::vector<std::string> kana = {"の", "ビル", "ホテル", "さくら", "ソ", "ー"};
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    };
    const int units = std::uniform_int_distribution<int>(1, 4)(rng);
    std::string name;
    for (int u = 0; u < units; ++u) {
        if (kind == 0) {
            name += pick(leading) + pick(following);
        } else if (kind == 1) {
            name += pick(kanji);
        } else {
            const int which = std::uniform_int_distribution<int>(0, 2)(rng);
            name += which == 0 ? pick(halfWidth) : which == 1 ? pick(kanji) : pick(kana);
        }
    }
    return name;
}

}  // namespace

// A pin file is CP932 unless it is UTF-8 text: one in CP932 whose bytes happen to be well-formed
// UTF-8 (ﾃｽ is C3 BD, "ý" in UTF-8; ﾃｽﾄ駅 spells "ýĉw") is taken. Over generated pin files of
// half-width katakana pairs, kanji and both mixed, each one written in CP932 passes the demo's
// check of its pin file, and each one written in UTF-8 is refused with the advice to convert it,
// which iconv then does. A run that passes the check goes on until it finds no control (none is
// registered), before anything is drawn. Then a CP932 file of such names draws its pins with
// their names.
TEST(Demo, TakesACp932PinFileWhoseBytesAreAlsoUtf8) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    fs::create_directories(m.dir / "data");
    const auto check = [&](const fs::path& pins) {
        const std::string cmd = std::string(OVDEMO_EXE) + " --pins '" + pins.string() + "' --out '" +
                                (m.dir / "png").string() + "' '" + (m.dir / "data").string() + "' > '" +
                                (m.dir / "check.txt").string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(m.dir / "check.txt")};
    };
    std::mt19937 rng(87);
    int alsoUtf8 = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < 40; ++i) {
            std::vector<std::string> names;
            for (int n = std::uniform_int_distribution<int>(1, 3)(rng); n > 0; --n) names.push_back(PinName(rng, kind));
            const std::string utf8 = PinFileOf(names), cp932 = ToCp932(utf8);
            SCOPED_TRACE(utf8);
            ASSERT_FALSE(cp932.empty());
            alsoUtf8 += ReadsAsUtf8(cp932);
            const fs::path inCp932 = m.dir / "cp932.csv", inUtf8 = m.dir / "utf8.csv";
            std::ofstream(inCp932, std::ios::binary) << cp932;
            std::ofstream(inUtf8, std::ios::binary) << utf8;
            auto [rc, said] = check(inCp932);
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(said.find("cannot be used"), std::string::npos) << said;
            EXPECT_NE(said.find("ovdemo: cannot create"), std::string::npos) << said;
            std::tie(rc, said) = check(inUtf8);
            EXPECT_EQ(rc, 1);
            EXPECT_NE(said.find("ovdemo: the pin file " + inUtf8.string() + " cannot be used: it is UTF-8, but pin "
                                "files are CP932 (Shift-JIS); convert it first, e.g. iconv -f UTF-8 -t CP932"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("cannot create"), std::string::npos) << said;
            const std::string convert = "iconv -f UTF-8 -t CP932 '" + inUtf8.string() + "' > '" +
                                        (m.dir / "converted.csv").string() + "'";
            EXPECT_EQ(std::system(convert.c_str()), 0);
            EXPECT_EQ(slurp(m.dir / "converted.csv"), cp932);
        }
    }
    EXPECT_GE(alsoUtf8, 40) << "CP932 files whose bytes are also UTF-8";
    EXPECT_TRUE(!fs::exists(m.dir / "png") || fs::is_empty(m.dir / "png")) << "a picture drawn";

    // A file of the two mixed, which UTF-8 reads as Latin letters, draws its pins with their names.
    ASSERT_EQ(m.makeSample("image"), 0) << slurp(m.dir / "mksample.txt");
    const std::vector<std::string> names = {"ﾃｽﾄ駅", "ﾃｽ", "ﾐｱ"};
    const std::string cp932 = ToCp932(PinFileOf(names));
    ASSERT_TRUE(ReadsAsUtf8(cp932));
    const fs::path pins = m.dir / "pins.csv";
    std::ofstream(pins, std::ios::binary) << cp932;
    std::string said;
    EXPECT_EQ(WEXITSTATUS(m.demo(&said, "--pins '" + pins.string() + "'")), 0) << said;
    EXPECT_NE(said.find("pin layer 1 \"pins\" (pin icon 2): 3 pins"), std::string::npos) << said;
    for (const std::string& name : names) EXPECT_NE(said.find("\"" + name + "\" at E139.4550"), std::string::npos) << said;
}

// scripts/demo in a clone whose folder CP932 cannot write as itself stops at once, naming the
// character, with exit status 1: before it installs or builds anything (its set-up step, here a
// stand-in that leaves a mark, is not reached, and no build folder is made). A clone in a folder
// that CP932 writes as itself goes on to the set-up step.
TEST(DemoScript, RefusesAFolderThatCp932CannotWriteBeforeItBuilds) {
    DemoMachine m;
    ASSERT_FALSE(m.dir.empty());
    // Runs the demo script copied into a clone folder of that name; its exit status and output,
    // and whether it reached the set-up step.
    const auto run = [&](const std::string& name) {
        const fs::path clone = m.dir / name;
        fs::create_directories(clone / "scripts");
        fs::copy_file(fs::path(OV_SOURCE_DIR) / "scripts" / "demo", clone / "scripts" / "demo",
                      fs::copy_options::overwrite_existing);
        std::ofstream(clone / "scripts" / "setup") << "#!/bin/sh\ntouch \"$(dirname \"$0\")/../setup-ran\"\nexit 3\n";
        fs::permissions(clone / "scripts" / "setup", fs::perms::owner_all);
        const std::string cmd = "'" + (clone / "scripts" / "demo").string() + "' > '" + (m.dir / "said.txt").string() +
                                "' 2>&1";
        const int rc = std::system(cmd.c_str());
        const bool setUp = fs::exists(clone / "setup-ran");
        const bool built = fs::exists(clone / "build");
        fs::remove_all(clone);
        return std::tuple{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(m.dir / "said.txt"), setUp || built};
    };
    const struct {
        const char* name;
        const char* character;
        const char* code;
    } refused[] = {
        {"資料〜2024", "〜", "U+301C"}, {"A−B", "−", "U+2212"},   {"a—b", "—", "U+2014"},       {"a‖b", "‖", "U+2016"},
        {"¢", "¢", "U+00A2"},           {"£1", "£", "U+00A3"},    {"¬x", "¬", "U+00AC"},        {"円¥", "¥", "U+00A5"},
        {"a‾b", "‾", "U+203E"},         {"𠮷野家", "𠮷", "U+20BB7"}, {"x\U000E0041", "\U000E0041", "U+E0041"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const auto [rc, said, reached] = run(std::string(r.name) + "/project");
        EXPECT_EQ(rc, 1) << said;
        EXPECT_NE(said.find("demo: the demo's folder " + (m.dir / r.name / "project" / "build" / "demo").string() +
                            " cannot be written as itself in CP932"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("\"" + std::string(r.character) + "\" (" + r.code + ")"), std::string::npos) << said;
        EXPECT_FALSE(reached) << said;
    }
    const auto [rc, said, reached] = run("a\\b");
    EXPECT_EQ(rc, 1) << said;
    EXPECT_NE(said.find("a \"\\\" in a name"), std::string::npos) << said;
    EXPECT_FALSE(reached) << said;
    for (const char* name : {"地図", "一覧表", "資料～2024", "ソフト", "ﾃｽﾄ", "a b;c"}) {
        SCOPED_TRACE(name);
        const auto [rc, said, reached] = run(name);
        EXPECT_EQ(rc, 3) << said;
        EXPECT_TRUE(reached) << said;
    }
}
