// mksample: builds the sample map data set from its description file and writes it as a CD
// image and as an installed data directory; can register either as the installed data set.
//
//   mksample [--description FILE] [--register image|data] OUT_DIR
//
// OUT_DIR/image holds MAPDATA.INF and the volume, OUT_DIR/data the block files; each of them
// also holds the search files of the area: the search data folder "data/" (dictionary, address
// search file, regions, outlines, readings, and beside the address search file the house-shape
// files "*.hkK" that the address code library reads), the mesh address files "QMSTD3/QM400/40/*.hkg" with
// the data marker "QMSTD3/QM400/0.0", and the address elements in the finest map data level.
// Both also hold the route data of the area, made from the same roads as the map: in the image
// the map volume (route data number 0) with the toll-body volumes "BODYnn/OVCHG001.STD" beside
// it, in the data directory the route block files; with the reverse network files and the
// holiday calendars "CAL/DJF028_<year>.bin" of every year the datakit's holiday rules cover
// (2022 to 2099), and the crossing names of the description. Both also hold the find library's
// place file "OVFIND.DAT" of the description's places, so that either serves as the find data
// directory.
// OUT_DIR/config.vkt names the image as the data disc's root, for a search client started in
// OUT_DIR. --register
// writes the absolute path of one of them to the registry store (the file named by
// ORVANDEL_REGISTRY, else the user's) as the installed CD image ("InstallImage") or the installed
// data directory ("InstallData"; the image value is then removed, as it would take precedence).
// OUT_DIR must be empty, missing, or a folder mksample wrote before.
// The command line's paths are the system's UTF-8; what the kit reads (the registry store's
// values, config.vkt) holds them in CP932. An OUT_DIR that has no CP932 form of its own (a
// character CP932 lacks or would write as another, plat::Utf8PathToCp932) is refused for
// --register before anything is written, as the engines could not name it; without --register
// it is built, and config.vkt is left out.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "builder.h"
#include "datakit/japan_holidays.h"
#include "datakit/map_data_set.h"
#include "datakit/search_address_map.h"
#include "datakit/search_dictionary.h"
#include "datakit/search_folder.h"
#include "description.h"
#include "find.h"
#include "geodata/data_path.h"
#include "route.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\KTW\\Orvandel\\2.00";
constexpr const char* kMarker = ".mksample";

int usage() {
    std::fprintf(stderr, "usage: mksample [--description FILE] [--register image|data] OUT_DIR (mksample --help says more)\n");
    return 2;
}

constexpr const char* kHelp =
    "usage: mksample [--description FILE] [--register image|data] OUT_DIR\n"
    "\n"
    "Builds the sample map data set (a small area around Tokyo station) into OUT_DIR: OUT_DIR/image\n"
    "as a CD image (MAPDATA.INF and its volume) and OUT_DIR/data as an installed data directory,\n"
    "each with the route data, the search files and the find library's place file.\n"
    "OUT_DIR must be empty, missing, or a folder mksample wrote before.\n"
    "  --description FILE    the description to build from (default: the installed tokyo.sample)\n"
    "  --register image|data record OUT_DIR/image (or OUT_DIR/data) as the installed data set in the\n"
    "                        registry store (the file named by ORVANDEL_REGISTRY, else\n"
    "                        ~/.config/orvandel/registry); the controls and engines find their\n"
    "                        data there. Without it nothing is registered. A folder whose path\n"
    "                        has a character that CP932 lacks, or writes as another (〜 as ～,\n"
    "                        − as －, ¥ as \\), cannot be registered.\n"
    "  --help                this text\n"
    "Exit status 0; 1 when the set cannot be built or registered; 2 for a command line it does not\n"
    "understand.\n";

bool setValue(plat::HKEY key, const char* name, const std::string& value) {
    return plat::RegSetValueEx(key, name, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                               static_cast<plat::DWORD>(value.size() + 1)) == plat::ERROR_SUCCESS;
}

bool registerPath(const std::string& what, const std::string& path) {
    plat::HKEY key = nullptr;
    if (plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, plat::REG_OPTION_NON_VOLATILE,
                             plat::KEY_ALL_ACCESS, nullptr, &key, nullptr) != plat::ERROR_SUCCESS)
        return false;
    bool ok = false;
    if (what == "image") {
        ok = setValue(key, "InstallImage", path);
    } else {
        ok = setValue(key, "InstallData", path);
        const plat::LONG r = plat::RegDeleteValue(key, "InstallImage");
        ok = ok && (r == plat::ERROR_SUCCESS || r == plat::ERROR_FILE_NOT_FOUND);
    }
    plat::RegCloseKey(key);
    return ok;
}

// The description file used without --description: the one installed with the program
// (../share/orvandel/tokyo.sample beside bin/), else the one of the source tree it was built from.
std::string defaultDescription() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = self.parent_path().parent_path() / "share" / "orvandel" / "tokyo.sample";
        if (fs::is_regular_file(installed, ec)) return installed.string();
    }
    return MKSAMPLE_DEFAULT_DESCRIPTION;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines in order with stderr when piped
    std::string description = defaultDescription();
    std::string registerWhat;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--description" && i + 1 < argc) {
            description = argv[++i];
        } else if (a == "--register" && i + 1 < argc) {
            registerWhat = argv[++i];
            if (registerWhat != "image" && registerWhat != "data") return usage();
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (out.empty()) {
            out = a;
        } else {
            return usage();
        }
    }
    if (out.empty()) return usage();

    try {
        const fs::path root = fs::absolute(out).lexically_normal();
        std::error_code ec;
        if (fs::exists(root) && !fs::is_empty(root) && !fs::exists(root / kMarker)) {
            std::fprintf(stderr, "mksample: %s is neither empty nor a sample folder\n", root.c_str());
            return 1;
        }
        // The registry store's values are CP932, as every text the kit reads.
        const fs::path registered = root / (registerWhat == "data" ? "data" : "image");
        std::string why;
        const std::optional<std::string> registeredCp932 = plat::Utf8PathToCp932(registered.string(), &why);
        if (!registerWhat.empty() && !registeredCp932) {
            std::fprintf(stderr,
                         "mksample: %s cannot be registered: its path cannot be written as itself in CP932 (the "
                         "code page of the kit's paths), so the engines would name another folder or none: %s; "
                         "nothing was built or registered. Choose a folder whose path is written in characters of "
                         "CP932\n",
                         registered.c_str(), why.c_str());
            return 1;
        }
        // The engines read a data folder only up to their limit: a longer one is refused before
        // anything is written, as it would be registered and then fail to draw or route.
        if (!registerWhat.empty()) {
            if (const std::string tooLong = geodata::DataFolderLengthRefusal(*registeredCp932); !tooLong.empty()) {
                std::fprintf(stderr, "mksample: %s; it cannot be registered, and nothing was built or registered. "
                             "Choose a folder with a shorter path\n", tooLong.c_str());
                return 1;
            }
        }
        const mksample::Description d = mksample::readDescriptionFile(description);
        mksample::Sample sample = mksample::buildSample(d);
        const std::size_t addressElements = mksample::addAddressAreas(sample, datakit::sampleSearchData());

        fs::create_directories(root);
        std::ofstream(root / kMarker) << "written by mksample from " << description << "\n";
        const fs::path image = root / "image", data = root / "data";
        fs::remove_all(image);
        fs::remove_all(data);
        const mksample::SampleRoute route = mksample::buildSampleRoute(d);
        // Every year the holiday rules are kept for: the route engine reads last year's, this
        // year's and next year's calendar whenever it runs.
        std::vector<int> years;
        for (int year = datakit::kFirstHolidayYear; year <= datakit::kLastHolidayYear; ++year) years.push_back(year);
        const auto imageSet = mksample::imageDataSet(sample);
        const auto imageRoute = mksample::writeImageWithRoute(imageSet, route, image.string(), years);
        const auto dataLayout = datakit::writeDataSet(mksample::directoryDataSet(sample), data.string());
        mksample::writeDirectoryRoute(route, data.string(), years);
        const std::vector<datakit::FindEntry> findPlaces = mksample::findEntries(d);
        std::size_t searchFiles = 0, meshAddressFiles = 0, houseShapeFiles = 0;
        for (const fs::path& folder : {image, data}) {
            searchFiles = datakit::buildSearchFolder((folder / "data").string() + "/").files.size();
            houseShapeFiles = datakit::writeHouseShapeFiles((folder / "data").string() + "/").files.size();
            meshAddressFiles = datakit::writeMeshAddressFiles(folder.string() + "/").files.size() - 1;
            datakit::writeFindPlaceFile(folder.string(), findPlaces);
        }
        // config.vkt is read by the search library: the image's path in CP932, or no file at all
        // when the path has no CP932 form of its own (one from an earlier run, or a folded one,
        // would name another folder).
        const std::optional<std::string> imageCp932 = plat::Utf8PathToCp932(image.string() + "/");
        fs::remove(root / "config.vkt");
        if (imageCp932) datakit::writeFile((root / "config.vkt").string(), datakit::cdromConfigText(*imageCp932));

        std::printf("mksample: %s\n", description.c_str());
        for (int level = 0; level < 6; ++level)
            std::printf("  data level %d: %d meshes\n", level, sample.meshesPerLevel[static_cast<std::size_t>(level)]);
        std::printf("  CD image:       %s (MAPDATA.INF, %s, %llu bytes)\n", image.c_str(), mksample::kVolumeName,
                    static_cast<unsigned long long>(fs::file_size(image / mksample::kVolumeName)));
        std::printf("  data directory: %s (%zu block files)\n", data.c_str(), dataLayout.stdFiles.size());
        std::printf("  search files in both: data/ (%zu files and %zu house-shape files), %zu mesh address files, "
                    "%zu address elements\n",
                    searchFiles, houseShapeFiles, meshAddressFiles, addressElements);
        std::printf("  route data in both: %zu roads, %zu nodes, %zu middle-level links, %zu toll gates; "
                    "%zu route blocks, %zu toll-body blocks; "
                    "holiday calendars %d to %d\n",
                    route.graph.graph.roads.size(), route.graph.graph.nodes.size(), route.graph.graph.upperLinks.size(),
                    route.graph.graph.tollGates.size(), imageRoute.blocks, imageRoute.tollBlocks, years.front(), years.back());
        std::printf("  find data in both: OVFIND.DAT (%zu places)\n", d.places.size());
        if (imageCp932)
            std::printf("  config.vkt:     %s\n", (root / "config.vkt").c_str());
        else
            std::printf("  config.vkt:     none (the image's path has no CP932 form)\n");
        if (!registerWhat.empty()) {
            if (!registerPath(registerWhat, *registeredCp932)) {
                std::fprintf(stderr, "mksample: cannot write the registry store\n");
                return 1;
            }
            std::printf("  registered as the installed %s: %s\n",
                        registerWhat == "image" ? "CD image (InstallImage)" : "data directory (InstallData)",
                        registered.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksample: %s\n", e.what());
        return 1;
    }
    return 0;
}
