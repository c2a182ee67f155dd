// The demo's route step: ovroute against a route engine library without a local calculation
// (the step is skipped with a message and status 3), against one with it (the figures are
// printed and the route is drawn over the sample's map into route.png), and against the route
// engine itself on the sample's route data, as scripts/demo runs it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    std::string out;
};

Ran run(const std::string& command) {
    Ran r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class RouteStep : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ovroute-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
        const Ran made = run(std::string(MKSAMPLE_EXE) + " --register image " + (dir / "sample").string());
        ASSERT_EQ(made.status, 0) << made.out;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(RouteStep, SkippedWhileTheEngineHasNoLocalCalculation) {
    const Ran r = run(std::string(OVROUTE_EXE) + " --route " + OVROUTE_STUB_NO_CALCULATION + " --out " +
                      (dir / "png").string() + " " + (dir / "sample/image").string());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("has no local calculation yet"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "png/route.png"));
}

TEST_F(RouteStep, PrintsTheFiguresAndDrawsTheRoute) {
    const Ran r = run(std::string(OVROUTE_EXE) + " --route " + OVROUTE_STUB + " --out " + (dir / "png").string() +
                      " " + (dir / "sample/image").string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("distance 12.3 km, time 0 h 25 min"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("on highways 4.0 km, 0 h 05 min"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("toll 1200 yen (2 toll sections)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("start E139.460156 N35.405232"), std::string::npos) << r.out;

    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "png/route.png").c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 800);
    EXPECT_EQ(cairo_image_surface_get_height(s), 600);
    std::set<std::uint32_t> colours;
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) colours.insert(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    cairo_surface_destroy(s);
    EXPECT_GT(colours.size(), 5u);  // a map, not one colour
}

// The route engine on the sample's image, found through the registry as the demo finds it: the
// route from Tokyo station over Shinjuku to Ichikawa is calculated (30.0 km over the sample's
// roads, without the highway) and drawn across the map from the west edge near Shinjuku to the
// goal near the east edge, in the route line's magenta.
TEST_F(RouteStep, TheRouteEngineCalculatesTheSamplesRoute) {
    const Ran r = run(std::string(OVROUTE_EXE) + " --route " + OVROUTE_ENGINE + " --out " + (dir / "png").string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("distance 30.0 km"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("on highways 0.0 km"), std::string::npos) << r.out;

    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "png/route.png").c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int line = 0, west = 800, east = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const std::uint32_t c = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            const int red = c >> 16 & 0xFF, green = c >> 8 & 0xFF, blue = c & 0xFF;
            if (red < 200 || blue < 200 || green > 80) continue;
            ++line;
            west = std::min(west, x);
            east = std::max(east, x);
        }
    cairo_surface_destroy(s);
    std::printf("%d route pixels from x %d to %d\n", line, west, east);
    EXPECT_GT(line, 1000);
    EXPECT_LT(west, 60);
    EXPECT_GT(east, 740);
}

// A data path that is not the map data set: the route is calculated, but nothing is drawn.
TEST_F(RouteStep, FailsWithoutAMapToDrawOn) {
    fs::create_directories(dir / "empty");
    const Ran r = run(std::string(OVROUTE_EXE) + " --route " + OVROUTE_STUB + " --out " + (dir / "png").string() +
                      " " + (dir / "empty").string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(fs::exists(dir / "png/route.png"));
}

}  // namespace
