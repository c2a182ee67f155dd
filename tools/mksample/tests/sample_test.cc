// The sample builder: the description format, the cutting of features into meshes (checked
// against the mesh grid's definition: a level-4 mesh is 1.5 minutes by 1 minute), and the sample
// data set itself, read back through the map data set reader of the geodata library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../../../geodata/tests/path_machine.h"
#include "../../ovdemo/demo_views.h"
#include "builder.h"
#include "datakit/bytes.h"
#include "datakit/japan_holidays.h"
#include "datakit/search_address_map.h"
#include "description.h"
#include "find.h"
#include "route.h"
#include "ovfndctrl.h"
#include "platform/text.h"
#include "geodata/coords.h"
#include "geodata/lzw.h"
#include "geodata/mesh.h"
#include "geodata/volume.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace fs = std::filesystem;
using namespace mksample;

namespace {

const BuiltMesh* findMesh(const Sample& s, int level, int column, int row) {
    for (const BuiltMesh& m : s.meshes)
        if (m.level == level && m.column == column && m.row == row) return &m;
    return nullptr;
}

std::vector<std::pair<int, int>> points(const datakit::Polyline& p) {
    std::vector<std::pair<int, int>> out;
    for (const auto& q : p.points) out.emplace_back(q.x, q.y);
    return out;
}
std::vector<std::pair<int, int>> points(const datakit::AreaElement& e) {
    std::vector<std::pair<int, int>> out;
    for (const auto& q : e.points) out.emplace_back(q.x, q.y);
    return out;
}

using Pts = std::vector<std::pair<int, int>>;

// Level-4 mesh (5590, 7540) spans 139.75..139.775 east and 35.6666..35.6833 north (column =
// longitude / 0.025 degrees, row = (latitude + 90) x 60); 512 points a side.
constexpr const char* kTiny = R"(
define national 3
cover 4 139.751 35.6670 139.799 35.6830    # meshes 5590 and 5591 of row 7540
road 4 national : 139.7500 35.6750, 139.7750 35.6750, 139.7875 35.67916666
area 4 23 : 139.7625 35.6700, 139.7875 35.6700, 139.7875 35.6800, 139.7625 35.6800
name 4 0x3200+ "東京駅" : 139.7625 35.675
name 2-3 0x3200 "coarse only" : 139.7625 35.675
symbol 4 0x1D00 : 139.780 35.6700
)";

}  // namespace

TEST(SampleDescription, FeaturesAreCutIntoTheMeshesOfTheirLevels) {
    const Sample s = buildSample(parseDescription(kTiny));
    ASSERT_EQ(s.meshesPerLevel[4], 2);
    EXPECT_EQ(s.meshesPerLevel[2], 0);
    const BuiltMesh* west = findMesh(s, 4, 5590, 7540);
    const BuiltMesh* east = findMesh(s, 4, 5591, 7540);
    ASSERT_TRUE(west && east);
    EXPECT_EQ(west->block.kind, 0x10013u);
    // Kind 0x10013 packs (r / 5) << 20 | (r mod 5) << 16 | (c / 5) << 4 | c mod 5.
    EXPECT_EQ(west->block.code, (1508u << 20) | (0u << 16) | (1118u << 4) | 0u);
    EXPECT_EQ(east->block.code, (1508u << 20) | (0u << 16) | (1118u << 4) | 1u);

    // The road crosses the mesh edge at x = 512 of the west mesh and 0 of the east one.
    ASSERT_TRUE(west->block.roads && east->block.roads);
    ASSERT_EQ(west->block.roads->groups.size(), 1u);
    EXPECT_EQ(west->block.roads->groups[0].roadClass, 3);
    ASSERT_EQ(west->block.roads->groups[0].polylines.size(), 1u);
    EXPECT_EQ(points(west->block.roads->groups[0].polylines[0]), (Pts{{0, 256}, {512, 256}}));
    EXPECT_EQ(points(east->block.roads->groups[0].polylines[0]), (Pts{{0, 256}, {256, 384}}));

    // Each mesh: the background, then the cut polygon with its edge on the shared border.
    ASSERT_TRUE(west->block.areas);
    ASSERT_EQ(west->block.areas->groups.size(), 2u);
    EXPECT_EQ(points(west->block.areas->groups[0].elements[0]), (Pts{{0, 0}, {512, 0}, {512, 512}, {0, 512}, {0, 0}}));
    EXPECT_EQ(west->block.areas->groups[0].elements[0].areaClass, 2);
    const auto& pond = west->block.areas->groups[1].elements[0];
    EXPECT_EQ(pond.areaClass, 23);
    EXPECT_EQ(points(pond), (Pts{{256, 102}, {512, 102}, {512, 410}, {256, 410}, {256, 102}}));
    EXPECT_EQ(points(east->block.areas->groups[1].elements[0]), (Pts{{0, 102}, {256, 102}, {256, 410}, {0, 410}, {0, 102}}));

    // The name lies in the west mesh only, carries its symbol, in CP932; the coarse-only name
    // is on no level-4 mesh; the symbol lies in the east mesh.
    ASSERT_TRUE(west->block.names);
    ASSERT_EQ(west->block.names->records.size(), 1u);
    const auto& n = west->block.names->records[0];
    EXPECT_EQ(n.code, 0xFF18);
    EXPECT_EQ(n.kind, 0x3200);
    EXPECT_EQ(n.x, 256);
    EXPECT_EQ(n.y, 256);
    EXPECT_EQ(n.text, "\x93\x8C\x8B\x9E\x89\x77");
    EXPECT_FALSE(east->block.names);
    ASSERT_TRUE(east->block.symbols);
    EXPECT_EQ(east->block.symbols->records[0].kind, 0x1D00);
    EXPECT_EQ(east->block.symbols->records[0].x, 102);
    EXPECT_EQ(east->block.symbols->records[0].y, 102);
    EXPECT_FALSE(west->block.symbols);
}

TEST(SampleDescription, StreetsAndBlocksKeepOutOfAreas) {
    // A 2 x 2 grid of 100 m cells with a pond over the south-west cell, given before the grid,
    // and a district over the north-east cell, given after it.
    const Sample s = buildSample(parseDescription(R"(
cover 5 139.7501 35.6701 139.7520 35.6715
area 5 23 : 139.7502 35.6702, 139.7509 35.6702, 139.7509 35.6709, 139.7502 35.6709
blocks 5 10.4 139.7500 35.6700 139.7523 35.6719 100 10
area 5 40 : 139.7513 35.6710, 139.7520 35.6710, 139.7520 35.6715, 139.7513 35.6715
)"));
    ASSERT_EQ(s.meshesPerLevel[5], 1);
    const auto& groups = s.meshes[0].block.areas->groups;
    ASSERT_EQ(groups.size(), 2u);
    int blocks = 0;
    for (const auto& e : groups[1].elements) blocks += e.areaClass == 10 ? 1 : 0;
    EXPECT_EQ(blocks, 3);
}

TEST(SampleDescription, BlocksKeepOffARiverNarrowerThanABlock) {
    // A 2 x 2 grid of 100 m cells; a river 20 m wide runs north through the western blocks 15 to
    // 35 m east of the grid's edge, clear of their centres (50 m): those blocks are left out.
    const Sample s = buildSample(parseDescription(R"(
cover 5 139.7501 35.6701 139.7520 35.6715
strip 5 23 20 : 139.750276 35.6695, 139.750276 35.6725
blocks 5 10.4 139.7500 35.6700 139.7523 35.6719 100 10
)"));
    ASSERT_EQ(s.meshesPerLevel[5], 1);
    int blocks = 0;
    for (const auto& group : s.meshes[0].block.areas->groups)
        for (const auto& e : group.elements) blocks += e.areaClass == 10 ? 1 : 0;
    EXPECT_EQ(blocks, 2);
}

TEST(SampleDescription, FaultsNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"cover 6 139 35 140 36", "line 1: data level out of range: 6"},
        {"\nroad 4 12 : 139.7 35.6, 139.8 35.7", "line 2: road class out of range: 12"},
        {"area 4 water : 139.7 35.6, 139.8 35.7, 139.8 35.6", "line 1: unknown name or bad number: water"},
        {"area 4 23 : 139.7 35.6, 139.8 35.7", "line 1: wrong number of points (2)"},
        {"line 4 20 : 139.7 35.6, 139.8", "line 1: an odd count of coordinates"},
        {"name 4 0x3200 \"open : 139.7 35.6", "line 1: text without its closing '\"'"},
        {"name 4 0x3200 \"\xE2\x82\xAC\" : 139.7 35.6", "line 1: a text without a CP932 form"},
        {"road 5-3 3 : 139.7 35.6, 139.8 35.7", "line 1: empty level range 5-3"},
        {"cover 4 140 35 139 36", "line 1: an empty box"},
        {"blocks 5 10.4 139.7 35.6 139.8 35.7 50 60", "line 1: a block spacing above the gap is needed"},
        {"road 4 3 : 39.7 35.6, 139.8 35.7", "line 1: a point outside the map"},
        {"  : 139.7 35.6", "line 1: points without a statement"},
        {"river 4 23 : 139.7 35.6, 139.8 35.7", "line 1: unknown statement 'river'"},
        {"place \"G/A/P\" \"g/a\" : 139.7 35.6", "line 1: a reading for each name is needed"},
        {"place \"P\" \"p\" : 139.7 35.6", "line 1: a place needs its genre"},
        {"place \"G//P\" \"g/a/p\" : 139.7 35.6", "line 1: a name of 1 to 63 bytes is needed"},
        {"place \"G/P\" \"g/p\" postal 1000-005 : 139.7 35.6", "line 1: a bad postal code: 1000-005"},
        {"place \"G/P\" \"g/p\" tel 3-1234-5678 : 139.7 35.6", "line 1: a bad telephone number: 3-1234-5678"},
        {"place \"G/P\" \"g/p\" tel 03-1234 : 139.7 35.6", "line 1: a bad telephone number: 03-1234"},
        {"place \"G/P\" \"g/p\" fax 03-1234-5678 : 139.7 35.6", "line 1: unknown place detail 'fax'"},
        {"place \"G/P\" \"g/p\" postal : 139.7 35.6", "line 1: 'postal' without its value"},
        {"place \"G/P\" \"g/p\"", "line 1: no ':' before the points"},
        {"crossing \"一二三四五六七八九\" : 139.7 35.6", "line 1: a crossing name of 1 to 16 bytes is needed"},
        {"crossing 本町 : 139.7 35.6", "line 1: a crossing name needs its text in quotes"},
        {"crossing \"A\" : 139.7 35.6, 139.8 35.6", "line 1: wrong number of points (2)"},
        {"crossing \"A\" \"B\" : 139.7 35.6", "line 1: 'crossing' takes 1 words"},
    };
    for (const auto& c : cases) {
        try {
            parseDescription(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DescriptionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// Places become the find tree: levels in the order first named, each place with its position
// and details; a level named again with another reading, or a list of levels and places, is a
// fault of the line that makes it.
TEST(SampleDescription, PlacesMakeTheFindTree) {
    const Description d = parseDescription(
        "place \"駅/東京都/東京駅\" \"ｴｷ/ﾄｳｷｮｳﾄ/ﾄｳｷｮｳｴｷ\" postal 100-0005 tel 03-1234-0056\n"
        "  address \"千代田区丸の内一丁目\" : 139.7671 35.6812\n"
        "place \"駅/神奈川県/横浜駅\" \"ｴｷ/ｶﾅｶﾞﾜｹﾝ/ﾖｺﾊﾏｴｷ\" : 139.6222 35.4658\n"
        "place \"駅/東京都/新宿駅\" \"ｴｷ/ﾄｳｷｮｳﾄ/ｼﾝｼﾞｭｸｴｷ\" : 139.7006 35.6896\n");
    const auto genres = findEntries(d);
    ASSERT_EQ(genres.size(), 1u);
    EXPECT_EQ(genres[0].name, plat::Sjis("駅"));
    EXPECT_EQ(genres[0].reading, plat::Sjis("ｴｷ"));
    ASSERT_EQ(genres[0].children.size(), 2u);
    const datakit::FindEntry& tokyo = genres[0].children[0];
    EXPECT_EQ(tokyo.name, plat::Sjis("東京都"));
    EXPECT_FALSE(tokyo.place);
    ASSERT_EQ(tokyo.children.size(), 2u);
    const datakit::FindEntry& station = tokyo.children[0];
    EXPECT_TRUE(station.place);
    EXPECT_EQ(station.name, plat::Sjis("東京駅"));
    EXPECT_EQ(station.reading, plat::Sjis("ﾄｳｷｮｳｴｷ"));
    EXPECT_EQ(station.position, datakit::findPosition(139.7671, 35.6812));
    EXPECT_EQ(station.postalHigh, 100);
    EXPECT_EQ(station.postalLow, 5);
    EXPECT_EQ(station.areaCode, 3);
    EXPECT_EQ(station.exchange, 1234);
    EXPECT_EQ(station.subscriber, 56);
    EXPECT_EQ(station.address, plat::Sjis("千代田区丸の内一丁目"));
    EXPECT_EQ(tokyo.children[1].name, plat::Sjis("新宿駅"));
    EXPECT_EQ(tokyo.children[1].postalHigh, 0);
    EXPECT_EQ(genres[0].children[1].children[0].name, plat::Sjis("横浜駅"));

    const struct {
        const char* text;
        const char* message;
    } faults[] = {
        {"place \"G/A/P\" \"g/a/p\" : 139.7 35.6\nplace \"G/A/Q\" \"g/b/q\" : 139.7 35.6",
         "line 2: another reading of a level named before"},
        {"place \"G/A/P\" \"g/a/p\" : 139.7 35.6\nplace \"G/Q\" \"g/q\" : 139.7 35.6",
         "line 2: levels and places in one list"},
        {"place \"G/A/P\" \"g/a/p\" : 139.7 35.6\nplace \"G/A/P/Q\" \"g/a/p/q\" : 139.7 35.6",
         "line 2: levels and places in one list"},
        {"place \"G/P\" \"g/p\" : 139.7 35.6\nplace \"G/P\" \"g/p\" : 139.8 35.6",
         "line 2: a second place of the same name in one list"},
    };
    for (const auto& f : faults) {
        try {
            findEntries(parseDescription(f.text));
            ADD_FAILURE() << "accepted: " << f.text;
        } catch (const DescriptionError& e) {
            EXPECT_EQ(std::string(e.what()), f.message) << f.text;
        }
    }
}

// A named crossing names the meeting of roads nearest to it: two roads that cross make a node
// where four road ends meet. A crossing too far from every meeting, one at a road's end (where
// one road end lies) and a second name for one meeting are faults of their line.
TEST(SampleDescription, CrossingsNameTheMeetingOfRoadsNearest) {
    const std::string roads =
        "cover 4 139.751 35.6670 139.799 35.6830\n"
        "road 4 3 : 139.7550 35.6750, 139.7950 35.6750\n"
        "road 4 3 : 139.7700 35.6690, 139.7700 35.6820\n";
    const SampleRoute route = buildSampleRoute(parseDescription(roads + "crossing \"本町\" : 139.7705 35.6755\n"));
    const datakit::RoadGraph& g = route.graph.graph;
    ASSERT_EQ(g.crossingNames.size(), 1u);
    const auto& [node, name] = *g.crossingNames.begin();
    EXPECT_EQ(name, plat::Sjis("本町"));
    ASSERT_LT(node, g.nodes.size());
    const datakit::LonLat at = datakit::frameLonLat(g.frame, g.nodes[node]);
    // Where the two lines cross, within a detailed unit or two (about 3 m).
    EXPECT_NEAR(at.lon, 139.7700, 0.00005);
    EXPECT_NEAR(at.lat, 35.6750, 0.00005);

    const struct {
        const char* crossings;
        const char* message;
    } faults[] = {
        {"crossing \"A\" : 139.7600 35.6800\n", "line 4: no meeting of roads within 100 m of the crossing"},
        {"crossing \"A\" : 139.7550 35.6750\n", "line 4: no meeting of roads within 100 m of the crossing"},
        {"crossing \"A\" : 139.7700 35.6750\ncrossing \"B\" : 139.7702 35.6751\n", "line 5: a crossing named twice"},
    };
    for (const auto& f : faults) {
        try {
            buildSampleRoute(parseDescription(roads + f.crossings));
            ADD_FAILURE() << "accepted: " << f.crossings;
        } catch (const DescriptionError& e) {
            EXPECT_EQ(std::string(e.what()), f.message) << f.crossings;
        }
    }
}

TEST(SampleDescription, ContinuationLinesAndCommentsBelongToTheirStatement) {
    const Description d = parseDescription(
        "define w 23  # water\n"
        "strip 2-5 w 180 : 139.70 35.60,   # first point\n"
        "   139.71 35.61\n"
        "\n"
        "name 3 0x0100 \"a\\nb\" : 139.7 35.6\n");
    ASSERT_EQ(d.features.size(), 2u);
    EXPECT_EQ(d.features[0].cls, 23);
    EXPECT_EQ(d.features[0].levels.first, 2);
    EXPECT_EQ(d.features[0].levels.last, 5);
    EXPECT_EQ(d.features[0].points.size(), 2u);
    EXPECT_EQ(d.features[1].text, "a\r\nb");
}

// The sample as the program writes it: every mesh that the demo's views need (at their scale
// step's data level, around their centre, over the window and the drawing margins at any
// direction) is found by the data set reader in the CD image, holds a block of its kind and
// code, and has its block file in the data directory.
TEST(Sample, HoldsEveryMeshTheDemoViewsNeed) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    const std::string cmd = std::string(MKSAMPLE_EXE) + " " + (dir / "sample").string() + " > " +
                            (dir / "out.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    geodata::VolumeSet set;
    ASSERT_TRUE(set.open((dir / "sample" / "image").string()));
    ASSERT_EQ(set.count(), 1u);
    const geodata::Volume& volume = *set.current();

    // The farthest a collected mesh point can lie from the centre, in pixels: half the window
    // and the widest drawing margin (216) with the surface margin (64) on every side.
    const double radius = std::hypot(ovdemo::kWidth / 2.0 + 280, ovdemo::kHeight / 2.0 + 280);
    int checked = 0;
    std::set<int> levels;
    for (const ovdemo::View& view : ovdemo::kViews) {
        LatLongDms dms{};
        BearingParse(&dms, view.centreX, view.centreY);
        AbsolutePoint centre{};
        LatLongToAbs(&centre, &dms);
        const int level = view.dataLevel;
        levels.insert(level);
        const MapDataLevel& row = MapDataLevelTable[level];
        // Pixels of 0.28 mm: metres on the ground, then absolute units by the mesh's size.
        const double metres = radius * 0.00028 * view.denominator;
        const double meshX = double(row.pointsX) * row.unitNumX / row.unitDenX;
        const double meshY = double(row.pointsY) * row.unitNumY / row.unitDenY;
        const AbsolutePoint lo{centre.x - std::int32_t(metres / row.metresX * meshX),
                               centre.y - std::int32_t(metres / row.metresY * meshY)};
        const AbsolutePoint hi{centre.x + std::int32_t(metres / row.metresX * meshX),
                               centre.y + std::int32_t(metres / row.metresY * meshY)};
        MeshPosition first{}, last{};
        MeshPositionFromAbs(&first, &lo, level);
        MeshPositionFromAbs(&last, &hi, level);
        ASSERT_LT(first.column, last.column);
        for (std::int32_t r = first.row; r <= last.row; ++r)
            for (std::int32_t c = first.column; c <= last.column; ++c) {
                const MeshPosition pos{c, r};
                MeshCode code = 0;
                std::int32_t sub = 0;
                ASSERT_EQ(MeshCodeFromPosition(&pos, static_cast<MapDataKind>(row.kind), &code, &sub), 1);
                SCOPED_TRACE("level " + std::to_string(level) + " mesh " + std::to_string(c) + "/" +
                             std::to_string(r));
                const geodata::VolumeExtent at = geodata::VolumeLocate(volume, row.kind, code);
                ASSERT_TRUE(at.found());
                std::vector<std::uint8_t> block;
                ASSERT_TRUE(geodata::VolumeReadBlock(volume, at, &block));
                ASSERT_GE(block.size(), 32u);
                EXPECT_EQ(block[0] | block[1] << 8, row.kind >> 16);
                EXPECT_EQ(block[2] | block[3] << 8, row.kind & 0xFFFF);
                EXPECT_EQ(std::uint32_t(block[4] | block[5] << 8), code >> 16);
                EXPECT_EQ(std::uint32_t(block[6] | block[7] << 8), code & 0xFFFF);
                // The data directory names a block file "<kind>/<group>/<code>.STD".
                const std::uint32_t group = code & (level >= 4 ? 0xFFF0FFF0u : 0xFF00FF00u);
                char name[64];
                std::snprintf(name, sizeof name, "%08X/%08X/%08X.STD", static_cast<unsigned>(row.kind),
                              static_cast<unsigned>(group), static_cast<unsigned>(code));
                EXPECT_TRUE(fs::is_regular_file(dir / "sample" / "data" / name)) << name;
                ++checked;
            }
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(levels, (std::set<int>{2, 3, 4, 5}));  // the most detailed map is among the views
    fs::remove_all(dir);
}

namespace {

std::string installValue(const char* name) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, plat::KEY_READ, &key) !=
        plat::ERROR_SUCCESS)
        return "<no key>";
    char buf[300] = {};
    plat::DWORD size = sizeof buf - 1, type = 0;
    const plat::LONG r = plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(buf), &size);
    plat::RegCloseKey(key);
    return r == plat::ERROR_SUCCESS ? std::string(buf) : "<none>";
}

}  // namespace

namespace {

// Sets ORVANDEL_REGISTRY for the test and puts back what the process had.
struct RegistryFor {
    explicit RegistryFor(const fs::path& store) {
        if (const char* v = std::getenv("ORVANDEL_REGISTRY")) old = v, had = true;
        ::setenv("ORVANDEL_REGISTRY", store.c_str(), 1);
    }
    ~RegistryFor() {
        if (had)
            ::setenv("ORVANDEL_REGISTRY", old.c_str(), 1);
        else
            ::unsetenv("ORVANDEL_REGISTRY");
    }
    std::string old;
    bool had = false;
};

struct Ran {
    int status = -1;
    std::string out;  // standard output and error
};

Ran runMksample(const std::string& args) {
    Ran r;
    FILE* p = ::popen((std::string(MKSAMPLE_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string slurpFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Registration writes the installed data set's value for the engine's lookup (the image value
// wins over the directory value, so registering the directory removes it), and a folder that
// mksample did not write is refused. The value and config.vkt hold the path in CP932, as the
// kit reads them, also in a folder named in Japanese; what mksample prints is UTF-8.
TEST(Sample, RegistersTheImageOrTheDirectory) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-reg-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    for (const char* folder : {"maps", "地図"}) {
        SCOPED_TRACE(folder);
        const RegistryFor store(dir / folder / "registry");
        const fs::path sample = dir / folder / "sample";
        Ran r = runMksample("--register image '" + sample.string() + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("registered as the installed CD image (InstallImage): " + (sample / "image").string() +
                             "\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(installValue("InstallImage"), plat::Sjis((sample / "image").string()));
        EXPECT_EQ(installValue("InstallData"), "<none>");
        EXPECT_EQ(slurpFile(sample / "config.vkt"), "CD-ROM DRIVE=" + plat::Sjis((sample / "image").string()) + "/\n");
        r = runMksample("--register data '" + sample.string() + "'");  // over its own earlier output
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(installValue("InstallImage"), "<none>");
        EXPECT_EQ(installValue("InstallData"), plat::Sjis((sample / "data").string()));
        EXPECT_TRUE(fs::is_regular_file(sample / "image" / "MAPDATA.INF"));
    }

    const RegistryFor store(dir / "registry");
    const fs::path other = dir / "other";
    fs::create_directories(other);
    std::ofstream(other / "keep.txt") << "not a sample";
    EXPECT_NE(runMksample(other.string()).status, 0);
    EXPECT_TRUE(fs::is_regular_file(other / "keep.txt"));
    EXPECT_NE(runMksample("--register both " + (dir / "maps" / "sample").string()).status, 0);
    fs::remove_all(dir);
}

// --register records only a folder that the engines can read whole: OUT_DIR/image or
// OUT_DIR/data of up to 226 bytes in CP932 (a relative OUT_DIR joined to the current folder),
// also below folders whose names end in a character with second byte 0x5C. A longer one is
// refused with exit status 1 and a message naming its length and the limit, before anything is
// built, and the data set registered before stays registered.
TEST(Sample, RegistersOnlyFoldersTheEnginesCanRead) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-long-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = fs::canonical(tmpl);
    const RegistryFor store(dir / "registry");
    const fs::path first = dir / "一覧表" / "ソ";
    Ran r = runMksample("--register image '" + first.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string before = plat::Sjis((first / "image").string());
    ASSERT_EQ(installValue("InstallImage"), before);
    struct Case {
        std::size_t bytes;  // of the registered folder
        const char* what;
        bool relative;
    };
    for (const Case c : {Case{227, "image", false}, Case{231, "data", false}, Case{231, "image", true},
                         Case{242, "image", false}, Case{254, "data", true}, Case{259, "image", false}}) {
        SCOPED_TRACE(std::to_string(c.bytes) + c.what);
        const fs::path out = pathfix::FolderOfLength(dir.string(), c.bytes - 1 - std::strlen(c.what));
        ASSERT_EQ(plat::Sjis((out / c.what).string()).size(), c.bytes);
        fs::create_directories(out.parent_path());
        const fs::path cwd = fs::current_path();
        fs::current_path(out.parent_path());
        r = runMksample(std::string("--register ") + c.what + " '" + (c.relative ? out.filename() : out).string() + "'");
        fs::current_path(cwd);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find((out / c.what).string() + " is too long for a data folder"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("it cannot be registered"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("its path is " + std::to_string(c.bytes) + " bytes in CP932"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("at most 226 bytes"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("registered as"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(installValue("InstallImage"), before);
        EXPECT_EQ(installValue("InstallData"), "<none>");
    }
    for (const char* what : {"image", "data"}) {
        const fs::path out = pathfix::FolderOfLength(dir.string(), 226 - 1 - std::strlen(what));
        r = runMksample(std::string("--register ") + what + " '" + out.string() + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string value = installValue(std::strcmp(what, "image") == 0 ? "InstallImage" : "InstallData");
        EXPECT_EQ(value, plat::Sjis((out / what).string()));
        EXPECT_EQ(value.size(), 226u);
    }
    fs::remove_all(dir);
}

// A folder whose path has a character that CP932 lacks (one outside its tables, an emoji), or
// one that CP932 would write as another character (〜 as ～: another folder), cannot be named to
// the engines: --register refuses it with exit status 1 before anything is built, naming the
// character, given absolute or relative to a current folder of that name, and the data set
// registered before stays registered. Without --register the set is built there (a drive letter
// of the drive table reaches it), without config.vkt.
TEST(Sample, RefusesToRegisterAFolderWithoutACp932Form) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-nocp932-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    const RegistryFor store(dir / "registry");
    const fs::path registered = dir / "地図" / "sample";
    Ran r = runMksample("--register image '" + registered.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string before = installValue("InstallImage");
    struct Refused {
        const char* folder;
        const char* named;  // in the message
    } refused[] = {
        {"\U00020BB7", "U+20BB7"}, {"地図\U0001F5FA", "U+1F5FA"},  // 𠮷, 地図🗺
        {"資料〜2024", "U+301C"},   {"A−B", "U+2212"}, {"a—b", "U+2014"}, {"a‖b", "U+2016"},
        {"¢", "U+00A2"},           {"円¥", "U+00A5"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.folder);
        for (const char* what : {"image", "data"}) {
            const fs::path sample = dir / c.folder / "sample";
            r = runMksample(std::string("--register ") + what + " '" + sample.string() + "'");
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find((sample / what).string() + " cannot be registered: its path cannot be written as "
                                                            "itself in CP932"),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("registered as"), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(sample));
            EXPECT_EQ(installValue("InstallImage"), before);
            EXPECT_EQ(installValue("InstallData"), "<none>");
        }
        // The folder as the current folder of a relative OUT_DIR.
        fs::create_directories(dir / c.folder);
        const std::string cd = "cd '" + (dir / c.folder).string() + "' && ";
        FILE* p = ::popen((cd + MKSAMPLE_EXE + " --register image sample 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        const int st = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / c.folder / "sample"));
        EXPECT_EQ(installValue("InstallImage"), before);
    }
    // Names that CP932 writes as themselves, the folder's last name too.
    for (const char* folder : {"資料～2024", "一覧表", "表", "ソ"}) {
        SCOPED_TRACE(folder);
        const fs::path sample = dir / folder;
        r = runMksample("--register image '" + sample.string() + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(installValue("InstallImage"), plat::Sjis((sample / "image").string()));
        EXPECT_EQ(slurpFile(sample / "config.vkt"), "CD-ROM DRIVE=" + plat::Sjis((sample / "image").string()) + "/\n");
    }
    r = runMksample("--register image '" + registered.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const fs::path unregistered = dir / "\U00020BB7" / "sample";
    r = runMksample("'" + unregistered.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_regular_file(unregistered / "image" / "MAPDATA.INF"));
    EXPECT_FALSE(fs::exists(unregistered / "config.vkt"));
    EXPECT_EQ(installValue("InstallImage"), before);
    fs::remove_all(dir);
}

// Both folders hold a holiday calendar for every year the holiday rules cover, so that the
// route engine finds last year's, this year's and next year's whenever it runs within them;
// the calendar of 2027 holds the public holidays the Cabinet Office lists for that year.
TEST(Sample, HolidayCalendarsOfEveryYearTheRulesCover) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-cal-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    ASSERT_EQ(std::system((std::string(MKSAMPLE_EXE) + " " + (dir / "sample").string() + " > /dev/null").c_str()), 0);
    const auto records = [](const fs::path& file) {
        std::set<std::pair<int, int>> days;
        const datakit::Bytes b = datakit::readFile(file.string());
        EXPECT_EQ(b.size() % 4, 0u) << file;
        for (std::size_t i = 0; i + 4 <= b.size(); i += 4) days.insert({b[i] | b[i + 1] << 8, b[i + 2] | b[i + 3] << 8});
        return days;
    };
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int thisYear = local.tm_year + 1900;
    for (const char* form : {"image", "data"}) {
        const fs::path cal = dir / "sample" / form / "CAL";
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(cal)) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, static_cast<std::size_t>(datakit::kLastHolidayYear - datakit::kFirstHolidayYear + 1)) << form;
        for (int year = datakit::kFirstHolidayYear; year <= datakit::kLastHolidayYear; ++year) {
            // At least the sixteen national holidays of every year.
            EXPECT_GE(records(cal / ("DJF028_" + std::to_string(year) + ".bin")).size(), 16u) << form << " " << year;
        }
        for (int year : {thisYear - 1, thisYear, thisYear + 1})
            EXPECT_TRUE(fs::is_regular_file(cal / ("DJF028_" + std::to_string(year) + ".bin"))) << form << " " << year;
        const std::set<std::pair<int, int>> holidays2027{{1, 1},  {1, 11}, {2, 11}, {2, 23}, {3, 21}, {3, 22},
                                                         {4, 29}, {5, 3},  {5, 4},  {5, 5},  {7, 19}, {8, 11},
                                                         {9, 20}, {9, 23}, {10, 11}, {11, 3}, {11, 23}};
        EXPECT_EQ(records(cal / "DJF028_2027.bin"), holidays2027) << form;
    }
    fs::remove_all(dir);
}

// The sample carries the find library's place file in both folders, which the find library
// reads: the station genre's lists down to Tokyo station and its details.
TEST(Sample, CarriesTheFindPlaceFile) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-find-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    const fs::path sample = dir / "sample";
    ASSERT_EQ(std::system((std::string(MKSAMPLE_EXE) + " " + sample.string() + " > /dev/null").c_str()), 0);
    const datakit::Bytes expected =
        datakit::findPlaceFile(findEntries(readDescriptionFile(MKSAMPLE_DEFAULT_DESCRIPTION_FOR_TESTS)));
    for (const char* root : {"image", "data"}) {
        SCOPED_TRACE(root);
        EXPECT_EQ(datakit::readFile((sample / root / "OVFIND.DAT").string()), expected);
        ASSERT_EQ(OVFndSetPath((sample / root).c_str()), 1);
        const std::string path = "\\" + plat::Sjis("駅") + "\\" + plat::Sjis("東京都") + "\\" + plat::Sjis("千代田区");
        void* block = nullptr;
        int kind = 0;
        ASSERT_EQ(OVFndGetInfo(path.c_str(), &block, &kind, 1), 1);
        EXPECT_EQ(kind, 3);
        const auto* b = static_cast<const std::uint8_t*>(block);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 8)), plat::Sjis("東京駅"));
        char x[16], y[16];
        ASSERT_EQ(OVFndChangeBearing(static_cast<std::uint16_t>(b[136] | b[137] << 8),
                                     static_cast<std::uint16_t>(b[138] | b[139] << 8),
                                     static_cast<std::uint16_t>(b[140] | b[141] << 8),
                                     static_cast<std::uint16_t>(b[142] | b[143] << 8), x, y), 1);
        EXPECT_STREQ(x, "E139.460156");
        EXPECT_STREQ(y, "N35.405232");
        OVFndFreeInfo(block);
        void* record = nullptr;
        ASSERT_EQ(OVFndGetDetail((path + "\\" + plat::Sjis("東京駅")).c_str(), &record), 1);
        EXPECT_EQ(std::string(static_cast<const char*>(record) + 10), plat::Sjis("千代田区丸の内一丁目"));
        OVFndFreeInfo(record);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The sample carries the search files of its area: the search data folder with the house-shape
// files, the mesh address files with the data marker in both the image and the directory, config.vkt naming the image,
// and the address elements of the finest level, where Tokyo station (丸の内一丁目 9-1) lies in
// the house element of its cell.
TEST(Sample, CarriesTheSearchFilesOfItsArea) {
    std::string tmpl = (fs::temp_directory_path() / "mksample-search-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    const fs::path sample = dir / "sample";
    ASSERT_EQ(std::system((std::string(MKSAMPLE_EXE) + " " + sample.string() + " > /dev/null").c_str()), 0);
    for (const char* root : {"image", "data"}) {
        SCOPED_TRACE(root);
        for (const char* f : {"data/VANDELKIT.ASH", "data/dname.txt", "data/mappatch.csv", "data/5339461.hkK",
                              "QMSTD3/QM400/0.0", "QMSTD3/QM400/40/5339461.hkg"})
            EXPECT_TRUE(fs::is_regular_file(sample / root / f)) << f;
    }
    std::ifstream config(sample / "config.vkt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "CD-ROM DRIVE=" + (sample / "image").string() + "/\n");

    // The station's cell in the volume: the block the builder made, with the address elements.
    Sample s = buildSample(readDescriptionFile(MKSAMPLE_DEFAULT_DESCRIPTION_FOR_TESTS));
    EXPECT_GT(addAddressAreas(s, datakit::sampleSearchData()), 100u);
    const std::uint32_t key = datakit::areaCellKey(datakit::searchAbsFromDegrees(139.7671, 35.6812));
    const BuiltMesh* m = findMesh(s, 5, static_cast<int>(key & 0xFFFF), static_cast<int>(key >> 16));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->block.code, key);
    const std::vector<std::uint16_t> station = datakit::areaFieldWords(40, {"13101004001", 9, 1});
    int found = 0;
    for (const auto& g : m->block.areas->groups)
        for (const auto& e : g.elements) found += e.code == 40 && e.extraWords == station;
    EXPECT_EQ(found, 1);

    geodata::VolumeSet set;
    ASSERT_TRUE(set.open((sample / "image").string()));
    const geodata::VolumeExtent at = geodata::VolumeLocate(*set.current(), datakit::kAreaBlockKind, key);
    ASSERT_TRUE(at.found());
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(geodata::VolumeReadBlock(*set.current(), at, &block));
    block.resize(m->bytes.size());
    EXPECT_EQ(block, m->bytes);
    // The same block as the data directory's block file: 24-byte header, then the LZW-type block.
    char name[64];
    std::snprintf(name, sizeof name, "data/00010021/%08X/%08X.STD", static_cast<unsigned>(key & 0xFFF0FFF0u),
                  static_cast<unsigned>(key));
    const datakit::Bytes file = datakit::readFile((sample / name).string());
    ASSERT_GT(file.size(), 24u);
    std::uint32_t n = 0;
    std::uint8_t* decoded = LzwDecode(file.data() + 24, file.size() - 24, &n);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + n), m->bytes);
    std::free(decoded);
    fs::remove_all(dir);
}

// The sample's city blocks lie on land: no corner of a block lies in the water of its mesh, and
// no water corner in a block (the rivers through the block grid are narrower than a block).
TEST(Sample, CityBlocksStayOffWater) {
    const Sample s = buildSample(readDescriptionFile(MKSAMPLE_DEFAULT_DESCRIPTION_FOR_TESTS));
    const auto inside = [](const datakit::AreaElement& ring, const datakit::AreaElement& in) {
        for (const auto& q : in.points) {
            bool odd = false;
            for (std::size_t i = 0, j = ring.points.size() - 1; i < ring.points.size(); j = i++) {
                const auto &a = ring.points[i], &b = ring.points[j];
                if ((a.y > q.y) != (b.y > q.y) &&
                    q.x < static_cast<double>(b.x - a.x) * (q.y - a.y) / static_cast<double>(b.y - a.y) + a.x)
                    odd = !odd;
            }
            if (odd) return true;
        }
        return false;
    };
    int blocks = 0;
    for (const BuiltMesh& m : s.meshes) {
        if (m.level != 5 || !m.block.areas) continue;
        std::vector<const datakit::AreaElement*> water, block;
        for (const auto& group : m.block.areas->groups)
            for (const auto& e : group.elements) {
                if (e.areaClass == 23) water.push_back(&e);
                if (e.areaClass == 10) block.push_back(&e);
            }
        blocks += static_cast<int>(block.size());
        for (const auto* b : block)
            for (const auto* w : water)
                EXPECT_FALSE(inside(*w, *b) || inside(*b, *w))
                    << "a block of mesh " << m.column << "," << m.row << " touches water";
    }
    EXPECT_GT(blocks, 100);
}
