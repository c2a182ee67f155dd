// The map-data area lookup: the crossing test, the patch list, the walk over a block's elements
// written by the fixture kit, each data source mode (an installed folder of block files, an
// installed CD image, a CD-ROM), and the place name at a bearing from an area element.
#include "area_lookup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../../geodata/tests/path_machine.h"
#include "../common/search_state_guard.h"
#include "datakit/map_data_set.h"
#include "datakit/search_area_block.h"
#include "datakit/search_folder.h"
#include "normalise.h"
#include "platform/text.h"
#include "qm_srch/place.h"
#include "qm_srch/search.h"

namespace {

using datakit::SearchAbsPoint;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(AreaPolygon, BoundaryCountsAsInside) {
    // A closed square with a repeated vertex, and a closed triangle.
    const std::vector<AbsolutePoint> square{{0, 0},     {100, 0}, {100, 0},
                                            {100, 100}, {0, 100}, {0, 0}};
    const std::vector<AbsolutePoint> triangle{{0, 0}, {100, 50}, {0, 100}, {0, 0}};
    struct Case {
        const std::vector<AbsolutePoint>* ring;
        AbsolutePoint p;
        int inside;
    };
    const Case cases[] = {
        {&square, {50, 50}, 1},    {&square, {0, 50}, 1},     {&square, {100, 50}, 1},
        {&square, {50, 0}, 1},     {&square, {50, 100}, 1},   {&square, {0, 0}, 1},
        {&square, {100, 100}, 1},  {&square, {-1, 50}, 0},    {&square, {101, 50}, 0},
        {&square, {50, 101}, 0},   {&square, {-5, 0}, 0},     {&square, {105, 100}, 0},
        {&triangle, {99, 50}, 1},  {&triangle, {100, 50}, 1}, {&triangle, {101, 50}, 0},
        {&triangle, {50, 25}, 1},  {&triangle, {50, 24}, 0},  {&triangle, {-1, 50}, 0},
        {&triangle, {150, 50}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qmsrch::PointInPolygon(*c.ring, c.p), c.inside) << c.p.x << "," << c.p.y;
    // Fewer than four points after repeated ones are dropped: outside.
    const std::vector<AbsolutePoint> flat{{0, 0}, {100, 0}, {100, 0}, {0, 0}};
    EXPECT_EQ(qmsrch::PointInPolygon(flat, {50, 0}), 0);
}

TEST(AreaPatchList, LinesAndRefusals) {
    auto rows =
        qmsrch::ParseAreaPatchList(Bytes("5e4245e2,13101004001,13101004002\r\n1F,1,2\nlast,3,4"));
    ASSERT_EQ(rows.size(), 2u);  // the last line has no line end
    EXPECT_EQ(rows[0].cellKey, 0x5E4245E2u);
    EXPECT_EQ(rows[0].oldId, "13101004001");
    EXPECT_EQ(rows[0].newId, "13101004002");
    EXPECT_EQ(rows[1].cellKey, 0x1Fu);
    EXPECT_EQ(rows[1].newId, "2");
    const char* refused[] = {
        "1,a,b\n\n2,c,d\n",        // an empty line
        "1,a,b,c\n",               // a third comma
        "1,a\n",                   // a line end before the second comma
        "1,a,0123456789abcdef\n",  // an id of 16 characters
    };
    for (const char* text : refused)
        EXPECT_TRUE(qmsrch::ParseAreaPatchList(Bytes(text)).empty()) << text;
    EXPECT_EQ(qmsrch::ParseAreaPatchList(Bytes("1,a,0123456789abcde\n")).size(), 1u);  // 15
}

// The test cell: the cell of a point near Tokyo station, and a point in its middle.
struct Cell {
    std::uint32_t key;
    SearchAbsPoint mid;
};
Cell TestCell() {
    const std::uint32_t key =
        datakit::areaCellKey(datakit::searchAbsFromDegrees(139.7671, 35.6812));
    const datakit::MapAbsPoint o = datakit::areaCellOrigin(key);
    return {key, {o.x - datakit::kAbsoluteOffsetX + 5000, o.y - datakit::kAbsoluteOffsetY + 5000}};
}

std::vector<SearchAbsPoint> Around(SearchAbsPoint c, int dx0, int dy0, int dx1, int dy1) {
    return {{c.x + dx0, c.y + dy0},
            {c.x + dx1, c.y + dy0},
            {c.x + dx1, c.y + dy1},
            {c.x + dx0, c.y + dy1}};
}

AbsolutePoint Abs(SearchAbsPoint p) {
    return {p.x + datakit::kAbsoluteOffsetX, p.y + datakit::kAbsoluteOffsetY};
}

// A group of the test cell: an element of code 37 over the middle (with an extension after its
// points), a city block (39) over the middle with banchi 3, a house (40) beside the middle and a
// house (40) over the middle with banchi 3 and no go (65,535).
datakit::MeshBlock TestBlock(const Cell& c, const char* placeId = "13101004001") {
    datakit::AreaElement first = datakit::areaAddressElement(
        40, {placeId, 1, 1}, c.key, Around(c.mid, -2000, -2000, 2000, 2000), 10, 4);
    first.code = 37;
    first.extraWords = datakit::areaFieldWords(37, {"13101004001"});
    first.extension = datakit::MeshExtension{1, 2, 0xC0, 4, 5, 6};  // the long form
    datakit::AreaElement block = datakit::areaAddressElement(
        39, {placeId, 3}, c.key, Around(c.mid, -1000, -1000, 1000, 1000), 10, 4);
    datakit::AreaElement beside = datakit::areaAddressElement(
        40, {placeId, 3, 1}, c.key, Around(c.mid, 100, 100, 400, 400), 10, 5);
    datakit::AreaElement house = datakit::areaAddressElement(
        40, {placeId, 3, 0xFFFF}, c.key, Around(c.mid, -400, -400, 50, 50), 10, 5);
    beside.extension = datakit::MeshExtension{1, 2, 3, 4};  // the short form
    datakit::AreaGroup skipped{{beside}};
    skipped.flags = 0x3F;  // an empty entry: its elements are not walked
    return datakit::areaBlock(c.key, {skipped, datakit::AreaGroup{{first, block, beside, house}}});
}

TEST(AreaBlockWalk, ElementsOfTheWantedKind) {
    const Cell c = TestCell();
    const datakit::Bytes bytes = datakit::writeMeshBlock(TestBlock(c));
    auto find = [&](SearchAbsPoint p, int kind) {
        return qmsrch::FindAreaRecord(bytes, Abs(p), kind, false);
    };
    const auto house = find(c.mid, 40);
    ASSERT_TRUE(house);
    EXPECT_EQ(house->placeId, "13101004001");
    EXPECT_EQ(house->banchi, 3);
    EXPECT_EQ(house->go, 0xFFFF);
    const auto block = find(c.mid, 39);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->banchi, 3);
    EXPECT_EQ(block->go, 0);
    // The first house that holds the point wins; beside the middle only the second one does.
    const auto second = find({c.mid.x + 200, c.mid.y + 200}, 40);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->go, 1);
    // Outside every house, inside the block; outside everything.
    EXPECT_FALSE(find({c.mid.x + 700, c.mid.y}, 40));
    EXPECT_TRUE(find({c.mid.x + 700, c.mid.y}, 39));
    EXPECT_FALSE(find({c.mid.x + 3000, c.mid.y}, 39));
    // A block cut short anywhere is walked no further than its bytes.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        qmsrch::FindAreaRecord(std::span(bytes.data(), n), Abs(c.mid), 40, false);
}

TEST(AreaBlockWalk, HexDistrict) {
    const Cell c = TestCell();
    const datakit::Bytes bytes = datakit::writeMeshBlock(TestBlock(c, "13101171002"));
    EXPECT_EQ(qmsrch::FindAreaRecord(bytes, Abs(c.mid), 39, true)->placeId, "131010ab002");
    EXPECT_EQ(qmsrch::FindAreaRecord(bytes, Abs(c.mid), 39, false)->placeId, "13101171002");
}

// A machine with a drive table and a registry store of its own; area data written in each form.
class AreaSource : public pathfix::Machine {
protected:
    void WriteFolder(const std::string& rel) {
        datakit::DataSet set;
        set.stdBlocks.push_back(datakit::areaStdBlock(TestBlock(cell_)));
        datakit::writeDataSet(set, at(rel));
    }
    void WriteVolumes(const std::string& rel) {
        datakit::DataSet set;
        datakit::Volume other;  // a first volume without the block
        other.fileName = "VOL1.DAT";
        datakit::Volume v;
        v.fileName = "VOL2.DAT";
        v.blocks.push_back(datakit::areaVolumeBlock(TestBlock(cell_)));
        set.volumes = {other, v};
        datakit::writeDataSet(set, at(rel));
    }
    std::optional<qmsrch::AreaRecord> Lookup() {
        char lon[16], lat[16];
        AbsolutePoint p = Abs(cell_.mid);
        AbsToBearing(&p, lon, lat);
        return qmsrch::FindAreaCodeAtPoint(lon, lat, false);
    }
    Cell cell_ = TestCell();
    SearchStateGuard guard_;
};

TEST_F(AreaSource, InstalledFolderOfBlockFiles) {
    WriteFolder("disk/area");
    EXPECT_EQ(qmsrch::InitAreaLookup("E:\\area\\", ""), 0);  // not registered, not on a CD-ROM
    EXPECT_FALSE(Lookup());
    install("InstallData", "e:\\area");  // the drive letter in either case
    EXPECT_EQ(qmsrch::InitAreaLookup("E:\\area\\", ""), 1);
    EXPECT_EQ(qmsrch::AreaSourceMode(), qmsrch::kAreaSourceFolder);
    const auto rec = Lookup();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->placeId, "13101004001");
    EXPECT_EQ(rec->banchi, 3);
    // The rest of the path must match exactly.
    EXPECT_EQ(qmsrch::InitAreaLookup("E:\\AREA\\", ""), 0);
}

// A map folder whose last name ends in a character with second byte 0x5C (表, ソ, 能), given
// with and without its trailing separator: its block files are read.
TEST_F(AreaSource, FolderEndingInASecondByte0x5C) {
    for (const std::string name : {"表", "ソ", "能"}) {
        SCOPED_TRACE(name);
        WriteFolder("disk/一覧表/" + name);
        const std::string folder = "E:\\" + plat::Utf8ToCp932("一覧表\\" + name).value();
        install("InstallData", folder);
        for (const std::string& given : {folder, folder + "\\"}) {
            SCOPED_TRACE(given);
            ASSERT_EQ(qmsrch::InitAreaLookup(given, ""), 1);
            EXPECT_EQ(qmsrch::AreaSourceMode(), qmsrch::kAreaSourceFolder);
            const auto rec = Lookup();
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->placeId, "13101004001");
        }
    }
}

TEST_F(AreaSource, InstalledImageAndCdrom) {
    WriteVolumes("disk/image");
    install("InstallImage", "E:\\image");
    ASSERT_EQ(qmsrch::InitAreaLookup("E:\\image", ""), 1);
    EXPECT_EQ(qmsrch::AreaSourceMode(), qmsrch::kAreaSourceImage);
    ASSERT_TRUE(Lookup());
    EXPECT_EQ(Lookup()->banchi, 3);  // a second lookup starts at the volume that held the block
    // An image value naming another folder: nothing on a hard disk, even when the data value
    // names this one; a CD-ROM is still read from its volumes.
    WriteVolumes("cd1/data");
    install("InstallData", "D:\\data");
    EXPECT_EQ(qmsrch::InitAreaLookup("E:\\area", ""), 0);
    EXPECT_FALSE(Lookup());
    ASSERT_EQ(qmsrch::InitAreaLookup("D:\\data\\", ""), 1);
    EXPECT_EQ(qmsrch::AreaSourceMode(), qmsrch::kAreaSourceCdrom);
    EXPECT_TRUE(Lookup());
    // A CD-ROM folder without volumes: nothing.
    EXPECT_EQ(qmsrch::InitAreaLookup("D:\\", ""), 0);
}

TEST_F(AreaSource, DataValueOnACdromIsAFolder) {
    WriteFolder("cd2/area");
    install("InstallData", "G:\\area");
    ASSERT_EQ(qmsrch::InitAreaLookup("G:\\area", ""), 1);
    EXPECT_EQ(qmsrch::AreaSourceMode(), qmsrch::kAreaSourceFolder);
    EXPECT_TRUE(Lookup());
}

TEST_F(AreaSource, PatchesAndThePlaceNameAtABearing) {
    WriteFolder("disk/area");
    install("InstallData", "E:\\area");
    dir("disk/data");
    datakit::buildSearchFolder(at("disk/data"));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", cell_.key);
    // Another cell's row comes first; the row of this cell renames the block.
    std::ofstream(at("disk/data/mappatch.csv"), std::ios::binary)
        << "1,13101004001,13101004002\n"
        << hex << ",13101004001,13101004002\n";
    ASSERT_EQ(OwSrchInit("E:\\area\\", "E:\\data\\"), kSrchInitOk);
    char name[1024] = {};
    char names[2][1024] = {};
    ASSERT_EQ(VandelPlaceID2PlaceName("13101004002", names[0]), 0);
    AbsolutePoint p = Abs(cell_.mid);
    char lon[16], lat[16];
    AbsToBearing(&p, lon, lat);
    ASSERT_EQ(GetPlaceNameByBearing(lon, lat, name), 1);
    // Banchi 3 and go 65,535: the banchi alone.
    EXPECT_EQ(std::string(name), std::string(names[0]) + plat::Sjis("３番地"));
    // Without the patch: the block's own name.
    std::ofstream(at("disk/data/mappatch.csv"), std::ios::binary) << "";
    ASSERT_EQ(OwSrchInit("E:\\area\\", "E:\\data\\"), kSrchInitOk);
    ASSERT_EQ(VandelPlaceID2PlaceName("13101004001", names[1]), 0);
    ASSERT_EQ(GetPlaceNameByBearing(lon, lat, name), 1);
    EXPECT_EQ(std::string(name), std::string(names[1]) + plat::Sjis("３番地"));
}

}  // namespace
