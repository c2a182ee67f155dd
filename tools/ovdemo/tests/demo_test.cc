// The demo end to end: the sample is built and registered in a registry store of the test's
// own, ovdemo registers the control, draws every view and writes PNG files that hold a map
// (several colours) and differ from one scale step to the next.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace

TEST(Demo, DrawsEveryViewOfTheSampleIntoPngFiles) {
    std::string tmpl = (fs::temp_directory_path() / "ovdemo-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
    ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);

    const std::string mk = std::string(MKSAMPLE_EXE) + " --register image " + (dir / "sample").string() + " > " +
                           (dir / "mksample.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(mk.c_str()), 0) << slurp(dir / "mksample.txt");
    const std::string demo = std::string(OVDEMO_EXE) + " --register " + QMV20_LIBRARY + " --out " +
                             (dir / "png").string() + " > " + (dir / "ovdemo.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(demo.c_str()), 0) << slurp(dir / "ovdemo.txt");
    const std::string said = slurp(dir / "ovdemo.txt");
    EXPECT_NE(said.find((dir / "sample" / "image").string()), std::string::npos) << said;
    EXPECT_NE(said.find("the PNG files are in " + (dir / "png").string()), std::string::npos) << said;

    std::vector<Image> byStep;
    for (int step : ovdemo::kSteps) {
        for (int d : ovdemo::kDirections) {
            char name[64];
            std::snprintf(name, sizeof name, "tokyo-step%02d-dir%d.png", step, d);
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
            if (d == 0) byStep.push_back(img);
        }
    }
    // Each scale step draws a different picture: a large share of the pixels changes.
    for (std::size_t i = 1; i < byStep.size(); ++i) {
        std::size_t differ = 0;
        for (std::size_t p = 0; p < byStep[i].pixels.size(); ++p) differ += byStep[i].pixels[p] != byStep[i - 1].pixels[p];
        EXPECT_GT(differ, byStep[i].pixels.size() / 10) << "steps " << ovdemo::kSteps[i - 1] << " and " << ovdemo::kSteps[i];
    }
    fs::remove_all(dir);
}
