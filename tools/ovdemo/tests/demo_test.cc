// The demo end to end: the sample is built and registered in a registry store of the test's
// own, ovdemo registers the control, draws every view and writes PNG files that hold a map
// (several colours) and differ from one view to the next, the most detailed one a map of city
// blocks; it prints the address of the centre and finds places through the search library; and
// with a data path that holds no map data it fails with a message.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../demo_views.h"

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

// A machine of the test's own: a registry store and a drive table in a fresh folder.
struct DemoMachine {
    fs::path dir;
    DemoMachine() {
        std::string tmpl = (fs::temp_directory_path() / "ovdemo-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
    }
    ~DemoMachine() { fs::remove_all(dir); }
    // mksample's exit status; `what` is "image" or "data".
    int makeSample(const std::string& what) const {
        const std::string mk = std::string(MKSAMPLE_EXE) + " --register " + what + " " + (dir / "sample").string() +
                               " > " + (dir / "mksample.txt").string() + " 2>&1";
        return std::system(mk.c_str());
    }
    // ovdemo's exit status; what it printed is in `said`.
    int demo(std::string* said) const {
        const std::string cmd = std::string(OVDEMO_EXE) + " --register " + QMV20_LIBRARY + " --search " +
                                QMSRCH_LIBRARY + " --out " +
                                (dir / "png").string() + " > " + (dir / "ovdemo.txt").string() + " 2>&1";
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
