// The demo's route step: ovroute on the sample data set as scripts/demo runs it draws the route
// through the route control and a linked map view into route.png (the picture is the map of
// the same view with the route line added) and prints the figures and the first named
// crossings the route control reports for that route; without route data, without a map, or
// without the controls it says why, exits with status 1 and leaves no picture.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/scriptcalls.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "route_view.h"

namespace fs = std::filesystem;
using namespace plat;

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

std::string bearingText(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char t[32];
    std::snprintf(t, sizeof t, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return t;
}

void registerLibrary(const char* path) {
    void* lib = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << ::dlerror();
    auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK) << path;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The route line's colour: a strong magenta.
bool isRouteColour(std::uint32_t rgb) {
    const int red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
    return red >= 200 && blue >= 200 && green <= 80;
}

class RouteStep : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"ORVANDEL_REGISTRY", "ORVANDEL_DRIVES"})
            if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        std::string tmpl = (fs::temp_directory_path() / "ovroute-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        useFolder(root);
    }
    void TearDown() override {
        fs::remove_all(root);
        ::unsetenv("ORVANDEL_REGISTRY");
        ::unsetenv("ORVANDEL_DRIVES");
        for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // The machine's folder: the registry store, the drive table's C: and the sample are there.
    void useFolder(const fs::path& folder) {
        dir = folder;
        fs::create_directories(dir);
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
    }

    void makeSample(const char* form) {
        const Ran made =
            run(std::string(MKSAMPLE_EXE) + " --register " + form + " '" + (dir / "sample").string() + "'");
        ASSERT_EQ(made.status, 0) << made.out;
    }
    Ran ovroute(const std::string& args = "") {
        return run(std::string(OVROUTE_EXE) + " --register " + QMV20_LIBRARY + " --register " + QMRTV20_LIBRARY +
                   " --out '" + (dir / "png").string() + "'" + args);
    }

    fs::path root, dir;
    std::vector<std::pair<std::string, std::string>> saved;
};

// The printed figures of the route, as the control reports them.
struct Figures {
    std::int32_t time = -1, distance = -1, highwayTime = -1, highwayDistance = -1, toll = -1, tolls = -1;
};

std::string line(const char* format, double a, int b, int c) {
    char t[128];
    std::snprintf(t, sizeof t, format, a, b, c);
    return t;
}

TEST_F(RouteStep, DrawsTheSamplesRouteThroughTheControlsAndPrintsTheirFigures) {
    makeSample("image");
    if (HasFatalFailure()) return;
    const Ran r = ovroute();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("created the map view control QMV20.QMV20Ctrl.1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("created the route control QMRT20.QMRT20Ctrl.1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("start E139.460156 N35.405232 (東京駅)"), std::string::npos) << r.out;

    // The same view and route, made here through the same controls.
    SetModalHook([](ModalRequest&) { return IDOK; });
    registerLibrary(QMV20_LIBRARY);
    registerLibrary(QMRTV20_LIBRARY);
    if (HasFatalFailure()) return;
    TestContainer map, route;
    ASSERT_EQ(map.Create(ovdemo::kMapProgId), S_OK);
    ASSERT_EQ(map.InitNew(), S_OK);
    ASSERT_EQ(map.Show(ovdemo::kRouteWidth, ovdemo::kRouteHeight), S_OK);
    map.Put("MapDir", Variant::Text((dir / "sample/image").string()));
    map.Put("CenterX", Variant::Text(bearingText('E', ovdemo::kRouteCentreLon)));
    map.Put("CenterY", Variant::Text(bearingText('N', ovdemo::kRouteCentreLat)));
    map.Put("MapScale", Variant::I4(ovdemo::kRouteStep));
    map.Repaint();
    const Dib bare = map.Snapshot();
    ASSERT_TRUE(bare);

    ASSERT_EQ(route.Create(ovdemo::kRouteProgId), S_OK);
    ASSERT_EQ(route.InitNew(), S_OK);
    for (const ovdemo::RouteStop& s : ovdemo::kRouteStops) {
        IDispatch* p = route.Get("RoutePoint", {Variant::I4(s.slot)}).dispatch();
        ASSERT_TRUE(p);
        DispatchDriver::Borrowing(p).PutByName("X", {Variant::Text(bearingText('E', s.lon))});
        DispatchDriver::Borrowing(p).PutByName("Y", {Variant::Text(bearingText('N', s.lat))});
        DispatchDriver::Borrowing(p).PutByName("Enabled", {Variant::Bool(true)});
    }
    Figures f;
    std::int32_t sections = -1;
    ASSERT_EQ(route
                  .Call("CalcRouteSep", {Variant::RefI4(&f.time), Variant::RefI4(&f.distance),
                                         Variant::RefI4(&f.highwayTime), Variant::RefI4(&f.highwayDistance),
                                         Variant::RefI4(&sections)})
                  .i4(),
              0);
    f.tolls = route.Call("TollWayChargeCount", {Variant::I4(ovdemo::kTollBodyKind)}).i4();
    const Variant whole = route.Call("TollWayChargeInfo", {Variant::I4(ovdemo::kTollBodyKind), Variant::I4(0)});
    f.toll = std::stoi(script::Call(whole.dispatch(), "NormalCharge"));
    // The crossings the route passes, as the control lists them: the first are printed.
    const int crossings = route.Call("GetCrossListData").i4();
    std::vector<std::string> crossingLines;
    for (int i = 0; i < crossings && i < ovdemo::kRouteCrossingsShown; ++i) {
        const auto at = [&](const char* member) { return script::Call(route.Dispatch(), member, {Variant::I4(i)}); };
        crossingLines.push_back("ovroute: crossing " + std::to_string(i + 1) + ": " + at("CrossName") + " (" +
                                at("CrossX") + " " + at("CrossY") + ")\n");
    }
    route.Close();
    map.Close();
    SetModalHook({});

    // The route takes the expressway: part of it is on highways, and it pays a toll.
    EXPECT_GT(f.highwayDistance, 5000);
    EXPECT_LT(f.highwayDistance, f.distance);
    EXPECT_GT(f.tolls, 0);
    EXPECT_GT(f.toll, 0);
    EXPECT_NE(r.out.find(line("distance %.1f km, time %d h %02d min", f.distance / 1000.0, f.time / 3600,
                              f.time / 60 % 60)),
              std::string::npos)
        << r.out;
    // These are the route summary's times, the data's link and connection times (worked out by
    // hand for this route in datakit's sample route tests), not the result's piece times.
    EXPECT_GT(f.highwayTime, 0);
    EXPECT_LE(f.highwayTime, f.time);
    EXPECT_NE(r.out.find(line("on highways %.1f km, %d h %02d min", f.highwayDistance / 1000.0,
                              f.highwayTime / 3600, f.highwayTime / 60 % 60)),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("toll " + std::to_string(f.toll) + " yen for an ordinary car (普通), " +
                         std::to_string(f.tolls) + " toll sections"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("toll section 1: 第"), std::string::npos) << r.out;
    // The route passes named crossings of the sample, and the step prints the first of them.
    EXPECT_GT(crossings, 0);
    EXPECT_EQ(crossingLines.size(), static_cast<std::size_t>(std::min(crossings, ovdemo::kRouteCrossingsShown)));
    EXPECT_NE(r.out.find("ovroute: " + std::to_string(crossings) + " named crossings on the route\n"), std::string::npos)
        << r.out;
    std::size_t from = 0;
    for (const std::string& l : crossingLines) {
        const std::size_t at = r.out.find(l, from);
        EXPECT_NE(at, std::string::npos) << l << r.out;
        if (at != std::string::npos) from = at + l.size();
    }
    EXPECT_EQ(r.out.find("ovroute: crossing " + std::to_string(ovdemo::kRouteCrossingsShown + 1) + ":"),
              std::string::npos);

    // route.png is the map of that view with the route drawn over it in the route line's colour.
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "png" / ovdemo::kRoutePng).c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(s), bare.Width());
    ASSERT_EQ(cairo_image_surface_get_height(s), bare.Height());
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int changed = 0, line = 0, bareLine = 0;
    for (int y = 0; y < bare.Height(); ++y)
        for (int x = 0; x < bare.Width(); ++x) {
            const std::uint32_t c = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            const std::uint32_t b = bare.Pixel(x, y) & 0xFFFFFF;
            changed += c != b;
            line += isRouteColour(c);
            bareLine += isRouteColour(b);
        }
    cairo_surface_destroy(s);
    EXPECT_EQ(bareLine, 0);
    EXPECT_GT(line, 1000);
    EXPECT_GE(changed, line);
    EXPECT_LT(changed, bare.Width() * bare.Height() / 4);  // the same map under the route
}

// Both forms of the sample hold the route data and the toll bodies: the installed data directory
// gives the same route as the CD image (its distance, time and highway portion) and the same
// tolls (the charge, the toll sections and each section's gates and charge).
TEST_F(RouteStep, TheDataDirectoryGivesTheSameRoute) {
    const auto figures = [](const std::string& out) {
        const std::size_t at = out.find("ovroute: distance");
        if (at == std::string::npos) return std::string();
        std::size_t end = at;
        for (std::size_t toll = out.find("ovroute: toll", at); toll != std::string::npos;
             toll = out.find("ovroute: toll", toll + 1))
            end = out.find('\n', toll) + 1;
        return out.substr(at, end - at);
    };
    makeSample("data");
    if (HasFatalFailure()) return;
    const Ran data = ovroute();
    ASSERT_EQ(data.status, 0) << data.out;
    EXPECT_TRUE(fs::exists(dir / "png" / ovdemo::kRoutePng));
    makeSample("image");
    if (HasFatalFailure()) return;
    const Ran image = ovroute();
    ASSERT_EQ(image.status, 0) << image.out;
    EXPECT_NE(figures(data.out).find("on highways"), std::string::npos) << data.out;
    EXPECT_NE(figures(image.out).find("toll section 1:"), std::string::npos) << image.out;
    EXPECT_EQ(figures(data.out), figures(image.out));
}

TEST_F(RouteStep, FailsWithAMessageAndNoPicture) {
    makeSample("data");
    if (HasFatalFailure()) return;
    // A picture of an earlier run is not left to pass for this one's.
    fs::create_directories(dir / "png");
    { std::FILE* f = std::fopen((dir / "png" / ovdemo::kRoutePng).c_str(), "w"); std::fclose(f); }

    // The installed data directory with its route data folders emptied: the route engine takes
    // the path, but no route can be calculated on it.
    const fs::path noRoute = dir / "sample/data";
    for (const char* folder : {"00030000", "00040000"}) {
        fs::remove_all(noRoute / folder);
        fs::create_directories(noRoute / folder);
    }
    Ran r = ovroute();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ovroute: the route calculation failed (code -"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "png" / ovdemo::kRoutePng));

    // Without the route data folders: the map is there, the route data path is not.
    for (const char* folder : {"00030000", "00040000"}) fs::remove_all(noRoute / folder);
    r = ovroute();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ovroute: no route data in " + noRoute.string()), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "png" / ovdemo::kRoutePng));

    // A folder without a map.
    fs::create_directories(dir / "empty");
    r = ovroute(" " + (dir / "empty").string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("the map engine did not take the data path"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "png" / ovdemo::kRoutePng));

    // No data path and none registered.
    ::setenv("ORVANDEL_REGISTRY", (dir / "other-registry").c_str(), 1);
    r = run(std::string(OVROUTE_EXE) + " --out " + (dir / "png").string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("no data path given and no installed data set registered"), std::string::npos) << r.out;

    // The controls not registered.
    r = run(std::string(OVROUTE_EXE) + " --out " + (dir / "png").string() + " " + noRoute.string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot create the map view control QMV20.QMV20Ctrl.1"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "png" / ovdemo::kRoutePng));

    // A usage error.
    EXPECT_EQ(run(std::string(OVROUTE_EXE) + " --bogus").status, 2);
}

// The registered data set named from the current folder, with a trailing separator, and by its
// absolute path: the map view and the route control take each, and the route is the same.
TEST_F(RouteStep, ThePathOfTheRegisteredDataSetWrittenAnotherWayRoutesAlike) {
    const auto figures = [](const std::string& out) {
        const std::size_t at = out.find("ovroute: distance");
        return at == std::string::npos ? std::string() : out.substr(at, out.find("ovroute: toll") - at);
    };
    makeSample("image");
    if (HasFatalFailure()) return;
    const std::string in = "cd " + dir.string() + " && ";
    const Ran absolute = ovroute(" " + (dir / "sample/image").string());
    ASSERT_EQ(absolute.status, 0) << absolute.out;
    ASSERT_NE(figures(absolute.out), "") << absolute.out;
    for (const char* path : {"sample/image", "sample/image/", "./sample//image"}) {
        SCOPED_TRACE(path);
        const Ran r = run(in + OVROUTE_EXE + " --out " + (dir / "png").string() + " " + path);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("ovroute: route data path ") + path + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(figures(r.out), figures(absolute.out));
    }
    // A folder beside it: the message names the path, what it names and the registered data set.
    fs::create_directories(dir / "sample/other/00010005");
    const Ran r = run(in + OVROUTE_EXE + " sample/other");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("sample/other names " + fs::weakly_canonical(dir / "sample/other").string() +
                         ", but the registered data set (InstallImage) is " + (dir / "sample/image").string()),
              std::string::npos)
        << r.out;
}

// The registered data set in a folder whose name ends in 表 is routed; one longer than the
// engines read (registered before mksample refused such a folder) is refused at once with a
// message naming its length and the limit, exit status 1, and no folder or picture made.
TEST_F(RouteStep, DataFolderEndingInASecondByte0x5CRoutesAndOneTooLongIsRefused) {
    makeSample("image");
    if (HasFatalFailure()) return;
    const auto registerImage = [](const std::string& utf8) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  0);
        const std::string value = Utf8ToCp932(utf8).value();
        ASSERT_EQ(RegSetValueEx(key, "InstallImage", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1)),
                  0);
        RegCloseKey(key);
    };
    const fs::path table = dir / "一覧表";
    fs::rename(dir / "sample/image", table);
    registerImage(table.string());
    Ran r = run(std::string(OVROUTE_EXE) + " --register " + QMV20_LIBRARY + " --register " + QMRTV20_LIBRARY +
                " --out '" + (dir / "png").string() + "' '" + table.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_regular_file(dir / "png" / ovdemo::kRoutePng));

    std::string name = "資料";
    while (Utf8ToCp932((dir / name).string()).value().size() < 231) name += "a";
    const fs::path longFolder = dir / name;
    ASSERT_EQ(Utf8ToCp932(longFolder.string()).value().size(), 231u);
    fs::rename(table, longFolder);
    registerImage(longFolder.string());
    const std::string registry = fileText(dir / "registry");
    for (const std::string& given : {longFolder.string(), "cd '" + dir.string() + "' && " + OVROUTE_EXE}) {
        const bool relative = given.rfind("cd ", 0) == 0;
        r = run(relative ? given + " --out '" + (dir / "png2").string() + "' " + name
                         : std::string(OVROUTE_EXE) + " --out '" + (dir / "png2").string() + "' '" + given + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("ovroute: the data path cannot be used: " + (relative ? name : longFolder.string()) +
                             " is too long for a data folder: its path is 231 bytes in CP932"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("at most 226 bytes"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "png2"));
        EXPECT_EQ(fileText(dir / "registry"), registry);
    }
}

// The sample, the registry store, the picture and the current folder in a folder named in
// Japanese: the route is calculated and drawn as in an ASCII folder, with the data set
// registered by mksample, given by its absolute path and relative to the current folder; the
// paths printed are the folder's UTF-8 names, and a refused path is named with the registered
// one. A path that CP932 cannot write is refused before the controls see it.
TEST_F(RouteStep, RoutesInAFolderNamedInJapanese) {
    useFolder(root / "デスクトップ" / "地図");
    makeSample("image");
    if (HasFatalFailure()) return;
    const std::string image = (dir / "sample/image").string();
    const fs::path png = dir / "png" / ovdemo::kRoutePng;
    const auto figures = [](const std::string& out) {
        const std::size_t at = out.find("ovroute: distance");
        return at == std::string::npos ? std::string() : out.substr(at, out.find("ovroute: crossing") - at);
    };
    const Ran registered = ovroute();
    ASSERT_EQ(registered.status, 0) << registered.out;
    EXPECT_NE(registered.out.find("ovroute: data path " + image + "\n"), std::string::npos) << registered.out;
    EXPECT_NE(registered.out.find("ovroute: route data path " + image + "\n"), std::string::npos) << registered.out;
    EXPECT_NE(registered.out.find("toll section 1: 第"), std::string::npos) << registered.out;
    EXPECT_NE(registered.out.find(": " + png.string() + "\n"), std::string::npos) << registered.out;
    ASSERT_NE(figures(registered.out), "") << registered.out;
    {
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int line = 0;
        for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
                line += isRouteColour(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
        cairo_surface_destroy(s);
        EXPECT_GT(line, 1000);
    }
    const std::string in = "cd '" + dir.string() + "' && ";
    for (const std::string& path : {"'" + image + "'", std::string("sample/image")}) {
        SCOPED_TRACE(path);
        fs::remove(png);
        const Ran r = run(in + OVROUTE_EXE + " --out png " + path);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(figures(r.out), figures(registered.out));
        EXPECT_TRUE(fs::is_regular_file(png));
    }
    fs::create_directories(dir / "sample/other/00010005");
    Ran r = run(in + OVROUTE_EXE + " sample/other");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ovroute: the map engine did not take the data path sample/other: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("sample/other names " + fs::weakly_canonical(dir / "sample/other").string() +
                         ", but the registered data set (InstallImage) is " + image),
              std::string::npos)
        << r.out;
    const std::string noCp932 = (dir / "\U0001F5FA").string();  // 🗺
    r = run(in + OVROUTE_EXE + " '" + noCp932 + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ovroute: the data path " + noCp932 + " cannot be written as itself in CP932"),
              std::string::npos)
        << r.out;
}

// A folder of the pictures (--out), a data path, or the current folder of a relative one, with a
// character that CP932 would write as another (出力〜 as 出力～, which exists): refused with exit
// status 1 and a message naming the character; no picture is written and no folder made under
// either name. Folders CP932 writes as themselves route and write there.
TEST_F(RouteStep, RefusesPathsThatCp932WouldWriteAsAnother) {
    makeSample("image");
    if (HasFatalFailure()) return;
    const fs::path image = dir / "sample" / "image";
    struct Case {
        const char* name;
        const char* twin;  // the name the kit would use
        const char* code;
    } cases[] = {{"出力〜", "出力～", "U+301C"}, {"A−B", "A－B", "U+2212"}, {"a—b", "a―b", "U+2014"},
                 {"a‖b", "a∥b", "U+2016"},     {"¢", "￠", "U+00A2"},     {"円¥", "円", "U+00A5"}};
    const std::string registers = std::string(" --register ") + QMV20_LIBRARY + " --register " + QMRTV20_LIBRARY;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fs::create_directories(dir / k.twin);
        Ran r = run(std::string(OVROUTE_EXE) + registers + " --out '" + (dir / k.name).string() + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("the picture " + (dir / k.name / ovdemo::kRoutePng).string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(k.code), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / k.name));
        EXPECT_FALSE(fs::exists(dir / k.twin / ovdemo::kRoutePng));

        fs::create_directory_symlink(image, dir / k.twin / "image");  // the registered data set
        fs::create_directories(dir / k.name);
        const std::string out = " --out '" + (dir / "png").string() + "'";
        r = run(std::string(OVROUTE_EXE) + registers + out + " '" + (dir / k.name / "image").string() + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("the data path " + (dir / k.name / "image").string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(k.code), std::string::npos) << r.out;

        r = run("cd '" + (dir / k.name).string() + "' && " + OVROUTE_EXE + registers + out + " image");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("is relative to the current folder " + (dir / k.name).string()), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(k.code), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "png" / ovdemo::kRoutePng));
    }
    for (const char* name : {"出力～", "一覧表", "ソ"}) {
        SCOPED_TRACE(name);
        const Ran r = run("cd '" + dir.string() + "' && " + OVROUTE_EXE + registers + " --out '" + name + "' '" +
                          image.string() + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(fs::is_regular_file(dir / name / ovdemo::kRoutePng));
    }
}

TEST_F(RouteStep, HelpSaysWhatEachOptionDoes) {
    const Ran r = run(std::string(OVROUTE_EXE) + " --help 2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* option : {"--register LIBRARY", "--out DIR", "DATA_PATH", "--help", "Exit status"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
    // Without a data path or a registered data set it says what to do.
    ::setenv("ORVANDEL_REGISTRY", (dir / "none").c_str(), 1);
    const Ran none = run(std::string(OVROUTE_EXE) + " --out " + (dir / "png").string());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("mksample --register image DIR"), std::string::npos) << none.out;
}

}  // namespace
