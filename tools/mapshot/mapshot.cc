// mapshot: opens a map data set written by the datakit, draws it into a window of the given size
// and saves the window as a PNG file.
//
//   mapshot [options] DATA_FOLDER OUT.png
//     --sample            write the datakit's sample data set (around Tokyo station) into
//                         DATA_FOLDER first
//     --size W H          window size (default 800 600)
//     --centre LON LAT    bearing texts of the centre (default E139.4600 N35.4052)
//     --scale STEP        scale step 0..16 (default 11)
//     --dir D             direction 0..255 (default 0)
//     --road-map-type T   0, 1 or 2 (default 0)
//     --block-type T      city-block type (default 0)
//     --road-type T       1 layered roads (default), 0 one pass
//     --widgets           show the direction mark and the scale bar
//
// The data folder is reached as the CD-ROM drive Q: of a drive table and a registry store of the
// program's own (in a temporary folder removed at exit): the table of ORVANDEL_DRIVES, or the
// stored table for a folder whose name holds ";" (refused when CP932 cannot write it as itself).
// Numbers outside their ranges are refused with exit status 2; --help explains every option.
// When nothing of the map could be read (no view was drawn) or data of the view could not be
// read (its volumes unreadable, damaged blocks), it says so, writes no picture and exits with 1;
// meshes that the data set does not hold are drawn as missing and noted. The command line is
// UTF-8: the data folder goes to the drive table as the machine's path, the centre and the
// picture's path to the kit in CP932 (a text that CP932 cannot write is refused with exit
// status 1).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/dib.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/win.h"

namespace {

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

constexpr const char* kHelp =
    "usage: mapshot [options] DATA_FOLDER OUT.png\n"
    "\n"
    "Draws the map data set in DATA_FOLDER (a CD image: MAPDATA.INF and its volumes) into a window\n"
    "and saves the window as a PNG file. Options:\n"
    "  --sample            write the datakit's sample data set (around Tokyo station) into\n"
    "                      DATA_FOLDER first\n"
    "  --size W H          window size in dots, 1 to 8192 (default 800 600)\n"
    "  --centre LON LAT    the centre as bearing texts (default E139.4600 N35.4052: degrees, then\n"
    "                      minutes, seconds and hundredths of a second with two digits each)\n"
    "  --scale STEP        scale step 0 to 16 (default 11)\n"
    "  --dir D             direction 0 to 255, in 256ths of a turn (default 0, north up)\n"
    "  --road-map-type T   0, 1 or 2 (default 0)\n"
    "  --block-type T      city-block type (default 0)\n"
    "  --road-type T       1 layered roads (default), 0 one pass\n"
    "  --widgets           show the direction mark and the scale bar\n"
    "  --help              this text\n"
    "The data folder is reached as the CD-ROM drive Q: of a drive table and a registry store of the\n"
    "program's own (nothing of the user's settings is read or written). Exit status 0 when the\n"
    "picture was written (meshes the data set does not hold are drawn as missing and noted); 1\n"
    "when nothing of the map or data of the view could not be read (no picture is written) or the\n"
    "picture cannot be written; 2 for a command line it does not understand.\n";

int Usage(const char* why = nullptr) {
    if (why) std::fprintf(stderr, "mapshot: %s\n", why);
    std::fprintf(stderr,
                 "usage: mapshot [--sample] [--size W H] [--centre LON LAT] [--scale STEP] "
                 "[--dir D] [--road-map-type T] [--block-type T] [--road-type T] [--widgets] "
                 "DATA_FOLDER OUT.png (mapshot --help says more)\n");
    return 2;
}

// A whole decimal number from `lo` to `hi`.
bool Number(const char* text, int lo, int hi, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// The program's own registry store, in a folder of its own that goes with it.
struct PrivateStore {
    PrivateStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mapshot-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) folder = tmpl;
    }
    ~PrivateStore() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

}  // namespace

int main(int argc, char** argv) {
    bool sample = false, widgets = false;
    int width = 800, height = 600, step = 11, dir = 0, roadMapType = 0, blockType = 0,
        roadType = 1;
    std::string lon = "E139.4600", lat = "N35.4052";
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&](int n) { return i + n < argc; };
        auto number = [&](const char* what, int lo, int hi, int* out) {
            return Number(argv[++i], lo, hi, out) ? true : (Usage((std::string(what) + " takes a whole number from " +
                                                                  std::to_string(lo) + " to " + std::to_string(hi))
                                                                     .c_str()),
                                                            false);
        };
        if (a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--sample") {
            sample = true;
        } else if (a == "--widgets") {
            widgets = true;
        } else if (a == "--size" && need(2)) {
            if (!number("--size", 1, 8192, &width) || !number("--size", 1, 8192, &height)) return 2;
        } else if (a == "--centre" && need(2)) {
            lon = argv[++i];
            lat = argv[++i];
        } else if (a == "--scale" && need(1)) {
            if (!number("--scale", 0, 16, &step)) return 2;
        } else if (a == "--dir" && need(1)) {
            if (!number("--dir", 0, 255, &dir)) return 2;
        } else if (a == "--road-map-type" && need(1)) {
            if (!number("--road-map-type", 0, 2, &roadMapType)) return 2;
        } else if (a == "--block-type" && need(1)) {
            if (!number("--block-type", INT32_MIN, INT32_MAX, &blockType)) return 2;
        } else if (a == "--road-type" && need(1)) {
            if (!number("--road-type", 0, 1, &roadType)) return 2;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option or missing value: " + a).c_str());
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != 2) return Usage();
    // What the kit is given is CP932.
    std::string why;
    const std::optional<std::string> pngKit = plat::Utf8PathToCp932(rest[1], &why);
    if (!pngKit) {
        std::fprintf(stderr, "mapshot: cannot write %s: its path cannot be written as itself in CP932 (the code page "
                             "of the kit's paths), so the picture would go to another file or none: %s\n",
                     rest[1].c_str(), why.c_str());
        return 1;
    }
    const std::optional<std::string> lonKit = plat::Utf8ToCp932(lon), latKit = plat::Utf8ToCp932(lat);
    if (!lonKit || !latKit) {
        std::fprintf(stderr, "mapshot: the centre %s %s has a character that CP932 does not have\n", lon.c_str(),
                     lat.c_str());
        return 1;
    }
    const std::string folder = std::filesystem::absolute(rest[0]).string();
    // The drive table of the environment separates its entries with ";", and the stored one holds
    // CP932: a folder whose name holds ";" goes to the stored table, if CP932 writes it as itself.
    std::string whyNotStored;
    const bool stored = folder.find(';') != std::string::npos;
    if (stored && !plat::Utf8PathToCp932(folder, &whyNotStored)) {
        std::fprintf(stderr,
                     "mapshot: cannot reach the data folder %s: the drive table cannot hold it, as its name holds "
                     "\";\" (which separates the entries of ORVANDEL_DRIVES) and CP932 cannot write it as itself "
                     "(the code page of the stored table): %s\n",
                     folder.c_str(), whyNotStored.c_str());
        return 1;
    }
    if (sample) datakit::writeDataSet(datakit::sampleDataSet(), folder);

    // A machine of the program's own: a registry store, and the data folder as a CD-ROM drive.
    PrivateStore store;
    if (store.folder.empty()) {
        std::fprintf(stderr, "mapshot: no folder for the program's own settings in %s\n",
                     std::filesystem::temp_directory_path().c_str());
        return 1;
    }
    const std::string registry = store.folder + "/registry";
    setenv("ORVANDEL_REGISTRY", registry.c_str(), 1);
    if (stored) {
        unsetenv("ORVANDEL_DRIVES");
        if (const plat::LONG r = plat::SetDriveMapping('Q', folder, plat::DRIVE_CDROM); r != plat::ERROR_SUCCESS) {
            std::fprintf(stderr, "mapshot: cannot add the data folder %s to the drive table (%ld)\n", folder.c_str(),
                         static_cast<long>(r));
            return 1;
        }
    } else {
        const std::string drives = "Q=" + folder + ":cdrom";
        setenv("ORVANDEL_DRIVES", drives.c_str(), 1);
    }

    plat::WNDCLASS wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "MapShot";
    plat::RegisterClass(wc);
    plat::HWND window =
        plat::CreateWindow("MapShot", "", plat::WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "mapshot: no window of %d x %d\n", width, height);
        return 1;
    }
    const int id = OVMapSetWindow(window);
    if (id <= 0) {
        std::fprintf(stderr, "mapshot: no map (%d)\n", OVMapGetResult());
        return 1;
    }
    if (!OVMapSetPath("Q:")) {
        std::fprintf(stderr, "mapshot: %s holds no MAPDATA.INF\n", folder.c_str());
        return 1;
    }
    OVMapSetDirVisible(id, widgets ? 1 : 0);
    OVMapSetScaleVisible(id, widgets ? 1 : 0);
    OVMapSetRoadType(id, roadType);
    OVMapSetGaikuType(id, blockType);
    if (!OVMapSetScale(id, step) || !OVMapSetDirEx(id, dir) ||
        !OVMapSetCenter(id, lonKit->c_str(), latKit->c_str())) {
        const int code = OVMapGetResult();
        if (code == 1007 || code == 1008 || code == 1009) {
            std::fprintf(stderr, "mapshot: bad view setting (%d)\n", code);
            return 1;
        }
    }
    OVMapSetRoadMapType(id, roadMapType);
    const int result = OVMapRefresh(id);
    const int code = result ? 0 : OVMapGetResult();
    if (!result && code != 1004) {
        std::fprintf(stderr, "mapshot: the map data in %s could not be read (code %d); no picture written\n",
                     folder.c_str(), code);
        OVMapDeleteLayer(id);
        return 1;
    }
    // A map that drew no view read nothing of the data set: there is no picture to save.
    char drawnLon[16], drawnLat[16];
    if (!OVMapGetCenter(id, drawnLon, drawnLat)) {
        OVMapGetResult();  // the "not drawn" code of the question itself
        std::fprintf(stderr,
                     "mapshot: nothing of the map could be read from %s (code %d); no picture "
                     "written\n",
                     folder.c_str(), code);
        OVMapDeleteLayer(id);
        return 1;
    }

    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!plat::GetWindowPixels(window, &pixels, &w, &h)) return 1;
    plat::Dib dib = plat::Dib::Create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) dib.SetPixel(x, y, pixels[std::size_t(y) * w + x] & 0xFFFFFF);
    }
    if (!plat::WritePngFile(dib, *pngKit)) {
        std::fprintf(stderr, "mapshot: cannot write %s\n", rest[1].c_str());
        return 1;
    }
    if (result) {
        std::printf("%s: %d x %d\n", rest[1].c_str(), w, h);
    } else {
        std::printf("%s: %d x %d, not every mesh drawn (code %d)\n", rest[1].c_str(), w, h, code);
    }
    OVMapDeleteLayer(id);
    return 0;
}
