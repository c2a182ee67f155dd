// ovdemo: the demo host. Creates the map view control by its ProgID in the headless container,
// points it at the sample data set, draws the map around Tokyo station at three scale steps and
// the city blocks east of it at the most detailed one, each in two directions, and writes each
// view as a PNG file. Prints each view's centre as a bearing text and in degrees, minutes and
// seconds. With --search, it also asks the search library for the address of each centre and
// finds a place of the data set by name and by an address text, from the data set's search files
// ("data/" of DATA_PATH) and mesh address files. Last it draws Tokyo station once more with the
// pins of a pin file and figures of several kinds from a figure control linked to the map view,
// all through the controls' members by name as a script host reaches them.
//
//   ovdemo [--register LIBRARY] [--figures FIGURE_LIBRARY] [--pins PIN_FILE] [--search SEARCH_LIBRARY]
//          [--out DIR] [DATA_PATH]
//   ovdemo --help            what each option does, on standard output
//
// --register calls the control library's registration entry point first (it writes the class
// into the registry store); --figures does the same for the figure control library before the
// view with pins and figures (default: the one built with the demo), and --pins names the pin
// file of that view (default: the one shipped with the demo). DATA_PATH defaults to the installed
// data set of the registry store (the CD image, else the data directory). The PNG files go to DIR
// (default: the current folder). Exit status 0 when every view was drawn and written; 1 otherwise,
// with a message, also when nothing of the map could be read for a view (its picture is then not
// written); 2 for a command line it does not understand. A control's error is printed with its
// Japanese text and that text's English meaning. The command line's paths are UTF-8 and go to the
// controls and the search library in CP932 (a path without a CP932 form is refused with status
// 1); the kit's texts are printed in UTF-8.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "demo_host.h"
#include "demo_views.h"
#include "figure_view.h"
#include "geodata/coords.h"
#include "meaning/text_meaning.h"
#include "platform/error.h"
#include "platform/dispatch.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/registry.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

constexpr const char* kUsage =
    "usage: ovdemo [--register LIBRARY] [--figures FIGURE_LIBRARY] [--pins PIN_FILE] [--search SEARCH_LIBRARY]\n"
    "              [--out DIR] [DATA_PATH]\n";

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("(ovdemo --help says more)\n", stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "Draws the sample data set through the map view control (QMV20.QMV20Ctrl.1) in a headless window:\n"
        "Tokyo station at scale steps 6, 8 and 10 and the city blocks east of it at step 11, each north up\n"
        "and turned by 45 degrees, then Tokyo station once more with pins and figures, into PNG files.\n"
        "\n"
        "  --register LIBRARY        register the map view control library (libQMV20.so) first\n"
        "  --figures FIGURE_LIBRARY  the figure control library (libQMFIGV20.so) for the view with pins and\n"
        "                            figures (default: the one built with the demo)\n"
        "  --pins PIN_FILE           the pin file of that view (default: the one shipped with the demo), a\n"
        "                            CSV file in CP932 (Shift-JIS), as the map view reads it; a UTF-8 file\n"
        "                            is refused (iconv -f UTF-8 -t CP932 converts it)\n"
        "  --search SEARCH_LIBRARY   also ask the search library (libqm_srch.so) for the address of each\n"
        "                            centre, and find a place by name and by an address text\n"
        "  --out DIR                 where the PNG files go (default: the current folder)\n"
        "  DATA_PATH                 the data set to draw (default: the installed data set registered in\n"
        "                            the registry store; mksample --register image DIR registers the sample)\n"
        "  --help                    this text\n"
        "\n"
        "Exit status 0 when every view was drawn and written; 1 when one was not (its picture is then not\n"
        "written); 2 for a command line it does not understand.\n",
        stdout);
    return 0;
}

using ovdemo::utf8;

// The search library's exports the demo uses.
struct SearchLibrary {
    short (*init)(const char*, const char*) = nullptr;
    void (*end)() = nullptr;
    int (*nameByBearing)(const char*, const char*, char*) = nullptr;
    int (*searchName)(char*) = nullptr;
    int (*nameList)(int, char*) = nullptr;
    int (*bearing)(const char*, char*, char*) = nullptr;

    bool load(const std::string& library) {
        void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "ovdemo: cannot load %s: %s\n", library.c_str(), ::dlerror());
            return false;
        }
        auto sym = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            if (!fn) std::fprintf(stderr, "ovdemo: %s has no %s\n", library.c_str(), name);
            return fn != nullptr;
        };
        return sym(init, "OwSrchInit") && sym(end, "QmsrchEnd") && sym(nameByBearing, "GetPlaceNameByBearing") &&
               sym(searchName, "SearchPlaceName") && sym(nameList, "GetPlaceNameList") &&
               sym(bearing, "GetPlaceBearing");
    }

    // The first place of a search text with its position; false when none is found.
    bool find(const char* textUtf8, const char* how) const {
        char text[1024] = {};
        const std::string cp932 = Sjis(textUtf8);
        std::snprintf(text, sizeof text, "%s", cp932.c_str());
        char name[1024] = {}, e[16] = {}, n[16] = {};
        if (searchName(text) != 1 || nameList(0, name) != 1 || bearing(name, e, n) != 1) {
            std::fprintf(stderr, "ovdemo: nothing found %s %s\n", how, textUtf8);
            return false;
        }
        std::printf("ovdemo: found %s %s: %s at %s %s\n", how, textUtf8, utf8(name).c_str(), e, n);
        return true;
    }
};

// A view of which nothing of the map could be read: the engine fills every mesh it cannot read
// with one colour, so one colour covers the picture but for the widgets drawn over it (the
// direction mark, the scale bar, the centre mark: about 1 % of the window). A drawn map of the
// demo's views has areas, streets and texts of many colours.
bool isBlank(const Dib& dib) {
    std::map<std::uint32_t, std::size_t> count;
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x) ++count[dib.Pixel(x, y)];
    std::size_t most = 0;
    for (const auto& [colour, n] : count) most = std::max(most, n);
    const std::size_t all = std::size_t(dib.Width()) * std::size_t(dib.Height());
    return most * 100 >= all * 97;
}

// A centre in degrees, minutes and seconds, as the geodata library reads its bearing texts:
// "139°46'01.56" E, 35°40'52.32" N".
std::string dms(const char* x, const char* y) {
    LatLongDms d{};
    BearingParse(&d, x, y);
    char text[96];
    std::snprintf(text, sizeof text, "%d\u00B0%02u'%02u.%02u\" E, %d\u00B0%02u'%02u.%02u\" N", d.lon.deg, d.lon.min,
                  d.lon.sec, d.lon.ms / 10u, d.lat.deg, d.lat.min, d.lat.sec, d.lat.ms / 10u);
    return text;
}


using ovdemo::callByName;
using ovdemo::putByName;

std::string cp932(const Bstr& b) { return detail::Cp932OfBstr(b).value_or(std::string()); }

// The map view's last error text, UTF-8, with its English meaning.
std::string lastError(TestContainer& map) {
    Bstr text;
    map.Call("GetLastErr", {Variant::RefStr(&text)});
    return ovtext::WithMeaning(cp932(text));
}

// Where a position is in the window, as "(x, y)".
std::string windowPoint(TestContainer& map, const ovdemo::Spot& at) {
    std::int32_t x = 0, y = 0;
    map.Call("BearingToWin", {Variant::Text(at.x), Variant::Text(at.y), Variant::RefI4(&x), Variant::RefI4(&y)});
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A figure object of a figure class, by its ProgID, with its pen and brush.
ComPtr<IDispatch> newFigure(const char* progId, std::int32_t colour, int penWidth, int hatch) {
    HRESULT hr = S_OK;
    ComPtr<IDispatch> f = CreateObject<IDispatch>(progId, &hr);
    if (!f) {
        char text[96];
        std::snprintf(text, sizeof text, "cannot create %s (%08X)", progId, static_cast<unsigned>(hr));
        throw std::runtime_error(text);
    }
    putByName(f.get(), "PenColor", Variant::I4(colour));
    putByName(f.get(), "PenWidth", Variant::I4(penWidth));
    putByName(f.get(), "BrushColor", Variant::I4(colour));
    putByName(f.get(), "BrushHatch", Variant::I4(hatch));
    return f;
}

// The pins the map view holds after the import, layer by layer.
void printPins(TestContainer& map) {
    const std::int32_t layers = map.Call("GetLayerCount").i4();
    std::int32_t layer = layers > 0 ? map.Call("FirstLayer").i4() : 0;
    for (std::int32_t i = 0; i < layers; ++i, layer = map.Call("NextLayer", {Variant::I4(layer)}).i4()) {
        VARIANT_BOOL visible = 0;
        Bstr comment;
        std::int32_t icon = 0;
        map.Call("GetLayer", {Variant::I4(layer), Variant::RefBool(&visible), Variant::RefStr(&comment),
                              Variant::RefI4(&icon)});
        const std::int32_t units = map.Call("GetUnitCount", {Variant::I4(layer)}).i4();
        std::printf("ovdemo: pin layer %d \"%s\" (pin icon %d): %d pins\n", layer, utf8(cp932(comment)).c_str(), icon,
                    units);
        std::int32_t unit = units > 0 ? map.Call("FirstUnit", {Variant::I4(layer)}).i4() : 0;
        for (std::int32_t k = 0; k < units;
             ++k, unit = map.Call("NextUnit", {Variant::I4(layer), Variant::I4(unit)}).i4()) {
            Bstr x, y, name;
            std::int32_t colour = 0, pinIcon = 0;
            map.Call("GetUnit", {Variant::I4(layer), Variant::I4(unit), Variant::RefStr(&x), Variant::RefStr(&y),
                                 Variant::RefI4(&colour), Variant::RefStr(&name), Variant::RefI4(&pinIcon)});
            const std::string sx = cp932(x), sy = cp932(y);
            std::printf("ovdemo:   pin %d \"%s\" at %s %s, window %s\n", unit, utf8(cp932(name)).c_str(), sx.c_str(),
                        sy.c_str(), windowPoint(map, {sx.c_str(), sy.c_str()}).c_str());
        }
    }
}

// The view with pins and figures: Tokyo station at 1:12,500, north up, the pins of the pin file
// and figures of five kinds from a figure control created by its ProgID and linked to the map
// view. False, with a message, when the view cannot be drawn; its picture is then not written.
// `pinFile` and `shownDataPath` are UTF-8, `pinFileKit` and `outKit` (the folder `out` in CP932)
// what the kit is given.
bool drawFigureView(TestContainer& map, const std::string& figureLibrary, const std::string& pinFile,
                    const std::string& pinFileKit, const std::string& shownDataPath, const fs::path& out,
                    const std::string& outKit) {
    using namespace ovdemo;
    const fs::path file = out / kFigurePng;
    std::error_code gone;
    fs::remove(file, gone);  // a picture of an earlier run would pass for this run's
    auto notDrawn = [&](const std::string& why) {
        std::fprintf(stderr, "ovdemo: the view with pins and figures (%s) is not drawn: %s\n", kFigurePng,
                     why.c_str());
        return false;
    };
    if (!ovdemo::RegisterControlLibrary("ovdemo", figureLibrary, "figure control"))
        return notDrawn("the figure control library " + figureLibrary + " cannot be registered");
    TestContainer figures;
    const HRESULT hr = figures.Create(kFigureProgId);
    if (FAILED(hr) || FAILED(figures.InitNew())) {
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
        return notDrawn(std::string("cannot create the figure control ") + kFigureProgId + " (" + code + ")");
    }
    std::printf("ovdemo: created the figure control %s\n", kFigureProgId);
    // Once linked, the map view is unlinked before the figure control goes, whatever happens.
    struct Link {
        TestContainer& map;
        IDispatch* figures;
        bool linked = false;
        ~Link() {
            if (!linked) return;
            try {
                map.Call("RemoveLinkLayer", {Variant::Dispatch(figures)});
            } catch (const AutomationError& e) {
                std::fprintf(stderr, "ovdemo: unlinking the figure control failed: %s\n",
                             ovtext::WithMeaning(e.description()).c_str());
            }
        }
    } link{map, figures.Dispatch()};
    std::string doing = "setting the view";
    try {
        map.Put("CenterX", Variant::Text(kCircleCentre.x));
        map.Put("CenterY", Variant::Text(kCircleCentre.y));
        map.Put("MapScale", Variant::I4(kFigureStep));
        map.Put("Dir", Variant::I4(0));
        map.Repaint();
        const Dib bare = map.Snapshot();
        if (!bare || isBlank(bare))
            return notDrawn("nothing of the map could be read from " + shownDataPath + " at scale step " +
                            std::to_string(kFigureStep));
        std::printf("ovdemo: centre %s %s (Tokyo station), scale step %d (1:%d), with pins and figures\n",
                    kCircleCentre.x, kCircleCentre.y, kFigureStep, kFigureDenominator);

        doing = "importing the pin file";
        if (map.Call("AddCSVLayer", {Variant::Text(pinFileKit)}).ToBool() != true)
            return notDrawn("the pin file " + pinFile + " was not imported: " + lastError(map));
        std::printf("ovdemo: imported the pin file %s\n", pinFile.c_str());
        printPins(map);

        doing = "linking the figure control";
        map.Call("AddLinkLayer", {Variant::Dispatch(figures.Dispatch())});
        link.linked = true;
        std::printf("ovdemo: linked the figure control to the map view\n");

        doing = "adding the figures";
        auto add = [&](const ComPtr<IDispatch>& f, const std::string& what) {
            const std::int32_t index = figures.Call("AddFigure", {Variant::Dispatch(f.get())}).i4();
            std::printf("ovdemo: figure %d: %s\n", index, what.c_str());
        };
        auto addPoints = [&](IDispatch* f, std::span<const Spot> spots) {
            std::string where;
            for (const Spot& s : spots) {
                callByName(f, "AddPoint", {Variant::Text(s.x), Variant::Text(s.y)});
                where += (where.empty() ? "" : " - ") + windowPoint(map, s);
            }
            return where;
        };

        auto circle = newFigure("QMFIG.FigCircle", kCircleColour, 4, 0);
        callByName(circle.get(), "SetPosition", {Variant::Text(kCircleCentre.x), Variant::Text(kCircleCentre.y)});
        putByName(circle.get(), "Radius", Variant::I4(kCircleRadius));
        add(circle, "QMFIG.FigCircle, " + std::to_string(kCircleRadius) + " m around the station at window " +
                        windowPoint(map, kCircleCentre));

        auto arrow = newFigure("QMFIG.FigPolylineArrow", kArrowColour, 4, 0);
        putByName(arrow.get(), "ArrowDir", Variant::I4(1));
        add(arrow, "QMFIG.FigPolylineArrow, north along the avenue from Kyobashi to Nihonbashi, window " +
                       addPoints(arrow.get(), kArrow));

        auto polygon = newFigure("QMFIG.FigPolygon", kPolygonColour, 2, 1);
        add(polygon, "QMFIG.FigPolygon, the grounds of the International Forum, window " +
                         addPoints(polygon.get(), kPolygon));

        auto rectangle = newFigure("QMFIG.FigRect", kRectangleColour, 2, 1);
        callByName(rectangle.get(), "SetRectangle", {Variant::Text(kRectangle[0].x), Variant::Text(kRectangle[0].y),
                                                     Variant::Text(kRectangle[1].x), Variant::Text(kRectangle[1].y)});
        add(rectangle, "QMFIG.FigRect, the Imperial Palace East Gardens, window " + windowPoint(map, kRectangle[0]) +
                           " - " + windowPoint(map, kRectangle[1]));

        auto label = newFigure("QMFIG.FigString", kLabelColour, 1, 1);
        putByName(label.get(), "FrameColor", Variant::I4(0xFFFFFF));  // purple text in a white box
        callByName(label.get(), "SetPosition", {Variant::Text(kLabel.x), Variant::Text(kLabel.y)});
        putByName(label.get(), "Detail", Variant::Text(Sjis(kLabelText)));
        putByName(label.get(), "DetailVisible", Variant::Bool(true));
        add(label, std::string("QMFIG.FigString, the label \"") + kLabelText + "\" at window " +
                       windowPoint(map, kLabel));

        doing = "drawing";
        map.Repaint();
        const Dib shot = map.Snapshot();
        if (!shot) return notDrawn("the control gave no picture");
        if (!WritePngFile(shot, outKit + "/" + kFigurePng)) return notDrawn("cannot write " + file.string());
        std::printf("ovdemo: scale step %d (1:%d) with pins and figures: %s\n", kFigureStep, kFigureDenominator,
                    file.c_str());
    } catch (const AutomationError& e) {
        return notDrawn(doing + " failed: " + ovtext::WithMeaning(e.description()));
    } catch (const std::exception& e) {
        return notDrawn(doing + " failed: " + e.what());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines in order with stderr when piped
    std::string library, searchLibrary, outDir = ".", dataPath;
    std::string figureLibrary = OVDEMO_FIGURE_LIBRARY, pinFile = OVDEMO_PIN_FILE;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            return help();
        } else if (a == "--register" && i + 1 < argc) {
            library = argv[++i];
        } else if (a == "--figures" && i + 1 < argc) {
            figureLibrary = argv[++i];
        } else if (a == "--pins" && i + 1 < argc) {
            pinFile = argv[++i];
        } else if (a == "--search" && i + 1 < argc) {
            searchLibrary = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (dataPath.empty()) {
            dataPath = a;
        } else {
            return usage();
        }
    }
    if (!library.empty() && !ovdemo::RegisterControlLibrary("ovdemo", library, "control")) return 1;
    SearchLibrary search;
    if (!searchLibrary.empty() && !search.load(searchLibrary)) return 1;
    // The data path as the kit takes it (CP932) and as the console shows it (UTF-8).
    if (!dataPath.empty()) {
        const auto kit = ovdemo::KitPath("ovdemo", "the data path", dataPath);
        if (!kit) return 1;
        dataPath = *kit;
    } else {
        dataPath = ovdemo::InstalledDataPath();
    }
    if (dataPath.empty()) {
        std::fprintf(stderr,
                     "ovdemo: no data path given and no installed data set registered: give the data set's "
                     "folder as DATA_PATH, or build and register the sample with mksample --register image DIR\n");
        return 1;
    }
    if (!ovdemo::DataFolderFits("ovdemo", dataPath)) return 1;
    const std::string shownDataPath = utf8(dataPath);
    const auto pinFileKit = ovdemo::KitPath("ovdemo", "the pin file", pinFile);
    if (!pinFileKit) return 1;
    if (const std::string why = ovdemo::PinFileRefusal(pinFile); !why.empty()) {
        std::fprintf(stderr, "ovdemo: the pin file %s cannot be used: %s\n", pinFile.c_str(), why.c_str());
        return 1;
    }
    // The folder is made only once the kit can be given its path.
    const fs::path out = fs::absolute(outDir).lexically_normal();
    const auto outKit = ovdemo::KitPath("ovdemo", "the folder of the pictures", out.string());
    if (!outKit) return 1;
    std::error_code ec;
    fs::create_directories(out, ec);

    ModalScript modal;  // message boxes are answered with their default and reported
    TestContainer c;
    HRESULT hr = c.Create(ovdemo::kProgId);
    if (FAILED(hr)) {
        std::fprintf(stderr, "ovdemo: cannot create %s (%08X); register the control library with --register\n",
                     ovdemo::kProgId, static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("ovdemo: created the map view control %s\n", ovdemo::kProgId);
    int status = 0;
    std::vector<std::string> written;  // the pictures of this run, in the order written
    std::string doing = "starting the control";
    try {
        if (FAILED(c.InitNew()) || FAILED(c.Show(ovdemo::kWidth, ovdemo::kHeight))) {
            std::fprintf(stderr, "ovdemo: the control did not start\n");
            return 1;
        }
        doing = "setting MapDir";
        c.Put("MapDir", Variant::Text(dataPath));
        doing = "checking the data path";
        if (c.Call("IsMapDirOK").ToBool() != true) {
            std::fprintf(stderr,
                         "ovdemo: the map engine did not take the data path %s: it is neither the registered data "
                         "set nor the root of a CD-ROM drive%s (mksample --register image DIR registers the "
                         "sample)\n",
                         shownDataPath.c_str(), ovdemo::WhyRefused(dataPath).c_str());
            return 1;
        }
        std::printf("ovdemo: data path %s\n", shownDataPath.c_str());
        std::printf("ovdemo: window %d x %d\n", ovdemo::kWidth, ovdemo::kHeight);
        if (search.init) {
            // CP932 bytes never hold a "/", so the folders join as they would in UTF-8.
            const std::string root = (fs::path(dataPath) / "").string();
            const std::string folder = root + "data/";
            const short st = search.init(root.c_str(), folder.c_str());
            if (st != 0) {
                std::fprintf(stderr, "ovdemo: the search did not start on %s (%d)\n", utf8(root).c_str(), st);
                return 1;
            }
            std::printf("ovdemo: search data folder %s\n", utf8(root + "data").c_str());
        }
        std::string centre;
        for (const ovdemo::View& v : ovdemo::kViews) {
            if (centre != std::string(v.centreX) + v.centreY) {
                centre = std::string(v.centreX) + v.centreY;
                std::printf("ovdemo: centre %s %s (%s), %s\n", v.centreX, v.centreY, v.place,
                            dms(v.centreX, v.centreY).c_str());
                if (search.nameByBearing) {
                    char address[1024] = {};
                    const bool known = search.nameByBearing(v.centreX, v.centreY, address) == 1;
                    std::printf("ovdemo: address of the centre %s %s: %s\n", v.centreX, v.centreY,
                                known ? utf8(address).c_str() : "(none in the data set)");
                }
            }
            for (int dir : ovdemo::kDirections) {
                doing = "setting CenterX";
                c.Put("CenterX", Variant::Text(v.centreX));
                doing = "setting CenterY";
                c.Put("CenterY", Variant::Text(v.centreY));
                doing = "setting MapScale";
                c.Put("MapScale", Variant::I4(v.step));
                doing = "setting Dir";
                c.Put("Dir", Variant::I4(dir));
                doing = "drawing";
                c.Repaint();
                char name[64];
                std::snprintf(name, sizeof name, "tokyo-step%02d-dir%d.png", v.step, dir);
                const fs::path file = out / name;
                const Dib shot = c.Snapshot();
                if (!shot) {
                    std::fprintf(stderr, "ovdemo: the control gave no picture\n");
                    return 1;
                }
                if (isBlank(shot)) {
                    std::fprintf(stderr,
                                 "ovdemo: nothing of the map could be read from %s at scale step %d (1:%d, data "
                                 "level %d), direction %d: no map data there; %s not written\n",
                                 shownDataPath.c_str(), v.step, v.denominator, v.dataLevel, dir, name);
                    // A picture of this view from an earlier run would pass for this run's.
                    std::error_code gone;
                    fs::remove(file, gone);
                    status = 1;
                    continue;
                }
                if (!WritePngFile(shot, *outKit + "/" + name)) {
                    std::fprintf(stderr, "ovdemo: cannot write %s\n", file.c_str());
                    status = 1;
                    break;
                }
                written.push_back(name);
                std::printf("ovdemo: scale step %d (1:%d, data level %d), direction %d (%d degrees): %s\n", v.step,
                            v.denominator, v.dataLevel, dir, dir * 45, file.c_str());
            }
        }
    } catch (const AutomationError& e) {
        std::fprintf(stderr, "ovdemo: %s failed: %08X %s\n", doing.c_str(), static_cast<unsigned>(e.scode()),
                     ovtext::WithMeaning(e.description()).c_str());
        status = 1;
    }
    if (!drawFigureView(c, figureLibrary, pinFile, *pinFileKit, shownDataPath, out, *outKit))
        status = 1;
    else
        written.push_back(ovdemo::kFigurePng);
    if (search.init) {
        if (!search.find("丸の内1丁目", "by name") || !search.find("丸の内1-9-1", "by the address"))
            status = 1;
        search.end();
    }
    for (const ModalScript::Record& r : modal.records())
        std::printf("ovdemo: the control showed a message: %s\n", ovtext::WithMeaning(r.text).c_str());
    c.Close();
    if (status == 0) {
        std::printf("ovdemo: the PNG files are in %s\n", out.c_str());
    } else {
        std::string list;
        for (const std::string& name : written) list += (list.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "ovdemo: not every picture was drawn; written in %s: %s\n", out.c_str(),
                     list.empty() ? "none" : list.c_str());
    }
    return status;
}
