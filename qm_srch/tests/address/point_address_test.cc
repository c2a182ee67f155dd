// Point to address on mesh address files written by the fixture kit: a house, a city block, a
// banchi 0, the region fallback, a refused file, quarters and meshes on both sides of their
// edges, and the sample's address of Tokyo station through the plain API.
#include "point_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ash_fixture.h"
#include "datakit/search_address_map.h"
#include "datakit/search_folder.h"
#include "datakit/search_mesh_address.h"
#include "mesh_file.h"
#include "normalise.h"
#include "platform/text.h"
#include "qm_srch/lists.h"
#include "qm_srch/place.h"
#include "qm_srch/search.h"

namespace {

constexpr const char* kBlockId = "13101004001";  // 丸の内１丁目 of the sample
constexpr double kStationLon = 139.7671;
constexpr double kStationLat = 35.6812;

std::string NameOf(const char* id) {
    char out[1024] = {};
    return VandelPlaceID2PlaceName(id, out) == 0 ? out : "-";
}

qmsrch::SearchAbsPoint ToSearch(const datakit::SearchAbsPoint& p) { return {p.x, p.y}; }

std::string AddressAt(const qmsrch::SearchAbsPoint& p) {
    const std::int32_t xy[2] = {p.x, p.y};
    char out[kAddressTextBytes];
    std::memset(out, 'x', sizeof out);
    if (AbsPointToAddress(xy, out) != 0) return std::string("-") + out;
    return out;
}

// The sample's search folder and an empty map folder, initialised.
class PointAddress : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::buildSearchFolder(data_.dir());
        datakit::writeFile(map_.path("QMSTD3/QM400/0.0"), datakit::Bytes{0});
        ASSERT_EQ(OwSrchInit(map_.dir().c_str(), data_.dir().c_str()), kSrchInitOk);
    }
    // A file of one quarter whose mesh `m` holds the given polygons.
    void WriteMesh(const datakit::AddrMeshPoint& m,
                   const std::vector<datakit::MeshCityBlock>& blocks,
                   const std::vector<datakit::MeshHouse>& houses,
                   std::optional<datakit::AddrMeshPoint> headerMesh = std::nullopt) {
        datakit::MeshAddressFile file = datakit::MeshAddressFile::quarterOf(headerMesh.value_or(m));
        file.blocks.resize(25);
        file.blocks[file.indexOf(m.third)] =
            datakit::meshAddressBlock({datakit::addressCodeFromPlaceId("13101004000"),
                                       datakit::addressCodeFromPlaceId(kBlockId)},
                                      blocks, houses);
        datakit::writeMeshAddressFile(map_.path(datakit::meshAddressFilePath(m)), file);
    }
    AshFolder data_, map_;
};

std::vector<datakit::MeshVertex> Square(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                                        std::uint16_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

datakit::MeshHouse House(std::uint16_t banchi, std::uint16_t go, std::vector<datakit::MeshVertex> v,
                         std::uint16_t code = 1) {
    datakit::MeshHouse h;
    h.codeIndex = code;
    h.banchi = banchi;
    h.go = go;
    h.vertices = std::move(v);
    return h;
}

datakit::MeshCityBlock Block(std::uint16_t banchi, std::vector<datakit::MeshVertex> v) {
    datakit::MeshCityBlock b;
    b.tag = datakit::meshBlockTag(1, banchi);
    b.vertices = std::move(v);
    return b;
}

TEST_F(PointAddress, HouseCityBlockAndBareName) {
    const datakit::SearchAbsPoint at = datakit::searchAbsFromDegrees(kStationLon, kStationLat);
    const datakit::AddrMeshPoint m = datakit::addrMeshFromSearchAbs(at);
    const std::string name = NameOf(kBlockId);
    ASSERT_NE(name, "-");
    // A house of banchi 12, go 3 inside a city block of banchi 12 that covers the whole mesh, and
    // a second city block of banchi 0 that the first one hides.
    WriteMesh(m, {Block(12, Square(0, 0, 16383, 16383)), Block(0, Square(0, 0, 16383, 16383))},
              {House(12, 3, Square(100, 100, 200, 200)),
               House(12, 7, Square(300, 300, 400, 400), 0xFFFF)});
    auto point = [&](int x, int y) {
        return qmsrch::AddrMeshToAbs({m.primary, m.secondary, m.third,
                                      static_cast<std::uint16_t>(x),
                                      static_cast<std::uint16_t>(y)});
    };
    EXPECT_EQ(AddressAt(point(150, 150)), name + plat::Sjis("１２番地３号"));
    // On the house's edge and vertex.
    EXPECT_EQ(AddressAt(point(200, 150)), name + plat::Sjis("１２番地３号"));
    EXPECT_EQ(AddressAt(point(100, 100)), name + plat::Sjis("１２番地３号"));
    // Outside every house: the city block; a house without an address is passed over.
    EXPECT_EQ(AddressAt(point(201, 150)), name + plat::Sjis("１２番地"));
    EXPECT_EQ(AddressAt(point(350, 350)), name + plat::Sjis("１２番地"));

    // A city block of banchi 0 gives the name alone; a code of all zeros is no address.
    qmsrch::ReleaseMeshBlocks();
    WriteMesh(m, {Block(0, Square(0, 0, 16383, 16383))}, {});
    EXPECT_EQ(AddressAt(point(150, 150)), name);
}

TEST_F(PointAddress, FallbackToTheRegions) {
    // The sample's regions are small squares around their places' positions.
    const datakit::SearchPlace* place = datakit::sampleSearchData().find(kBlockId);
    ASSERT_NE(place, nullptr);
    const auto at = ToSearch(place->pos);
    // No mesh address file: the region of the place.
    EXPECT_EQ(AddressAt(at), NameOf(kBlockId));
    // A file whose header names another primary code or secondary mesh is refused; its mesh is
    // answered by the regions, and so is a mesh of the right file without a block.
    const datakit::AddrMeshPoint m = datakit::addrMeshFromSearchAbs({at.x, at.y});
    for (auto other :
         {datakit::AddrMeshPoint{static_cast<std::uint16_t>(m.primary + 1), m.secondary, m.third, 0,
                                 0},
          datakit::AddrMeshPoint{m.primary, static_cast<std::uint8_t>(m.secondary ^ 0x01), m.third,
                                 0, 0}}) {
        WriteMesh(m, {}, {House(12, 3, Square(0, 0, 16383, 16383))}, other);
        EXPECT_EQ(AddressAt(at), NameOf(kBlockId));
    }
    datakit::MeshAddressFile empty = datakit::MeshAddressFile::quarterOf(m);
    datakit::writeMeshAddressFile(map_.path(datakit::meshAddressFilePath(m)), empty);
    EXPECT_EQ(AddressAt(at), NameOf(kBlockId));
    // Far from every region: nothing, and the text is empty.
    EXPECT_EQ(AddressAt(ToSearch(datakit::searchAbsFromDegrees(130.0, 33.0))), "-");
}

TEST_F(PointAddress, QuartersAndMeshesMeetAtTheirEdges) {
    const datakit::AddrMeshPoint c =
        datakit::addrMeshFromSearchAbs(datakit::searchAbsFromDegrees(kStationLon, kStationLat));
    // Every third-level mesh of the station's secondary mesh gets a house over all of it whose
    // banchi is 100 + its row x 10 + its column; the secondary mesh to the east likewise with 200.
    const std::uint8_t eastSecondary = static_cast<std::uint8_t>(c.secondary + 1);
    ASSERT_LT(c.secondary & 0x0F, 7);
    for (std::uint8_t secondary : {c.secondary, eastSecondary}) {
        for (int q = 1; q <= 4; ++q) {
            datakit::AddrMeshPoint first{c.primary, secondary, datakit::meshQuarterFirstThird(q), 0,
                                         0};
            datakit::MeshAddressFile file = datakit::MeshAddressFile::quarterOf(first);
            file.blocks.resize(25);
            for (int r = 0; r < 5; ++r) {
                for (int k = 0; k < 5; ++k) {
                    const int third = first.third + r * 16 + k;
                    const int banchi =
                        (secondary == c.secondary ? 100 : 200) + (third >> 4) * 10 + (third & 15);
                    file.blocks[static_cast<std::size_t>(r * 5 + k)] =
                        datakit::meshAddressBlock({datakit::addressCodeFromPlaceId(kBlockId)}, {},
                                                  {House(static_cast<std::uint16_t>(banchi), 0,
                                                         Square(0, 0, 16383, 16383), 0)});
                }
            }
            datakit::writeMeshAddressFile(map_.path(datakit::meshAddressFilePath(first)), file);
        }
    }
    const std::string name = NameOf(kBlockId);
    auto at = [&](std::uint8_t secondary, int row, int col, int x, int y) {
        return qmsrch::AddrMeshToAbs(
            {c.primary, secondary, static_cast<std::uint8_t>(row * 16 + col),
             static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
    };
    auto banchi = [&](int n) {
        return name + qmsrch::NumHanToZen(std::to_string(n)) + plat::Sjis("番地");
    };
    struct Case {
        std::uint8_t secondary;
        int row, col, x, y, banchi;
    };
    const Case cases[] = {
        {c.secondary, 4, 4, 16383, 16383, 144},  // the north-east corner of quarter 1
        {c.secondary, 4, 5, 0, 16383, 145},      // its neighbour in quarter 2
        {c.secondary, 5, 4, 16383, 0, 154},      // and in quarter 3
        {c.secondary, 5, 5, 0, 0, 155},          // quarter 4
        {c.secondary, 0, 0, 0, 0, 100},         {c.secondary, 9, 9, 16383, 16383, 199},
        {c.secondary, 3, 9, 16383, 8000, 139},  // the east edge of the secondary mesh
        {eastSecondary, 3, 0, 0, 8000, 230},    // and the mesh beyond it
    };
    for (const Case& k : cases)
        EXPECT_EQ(AddressAt(at(k.secondary, k.row, k.col, k.x, k.y)), banchi(k.banchi))
            << k.row << "," << k.col;
}

TEST_F(PointAddress, LoaderStatuses) {
    const datakit::AddrMeshPoint c =
        datakit::addrMeshFromSearchAbs(datakit::searchAbsFromDegrees(kStationLon, kStationLat));
    const AddrMeshPoint m{c.primary, c.secondary, c.third, 0, 0};
    EXPECT_EQ(qmsrch::LoadMeshBlocks({}), qmsrch::kMeshNoMeshes);
    // A missing file: the mesh is held without data; the same mesh twice is held once.
    ASSERT_EQ(qmsrch::LoadMeshBlocks(std::vector<AddrMeshPoint>{m, m}), kSrchOk);
    ASSERT_NE(qmsrch::FindMeshBlock(m), nullptr);
    EXPECT_FALSE(qmsrch::FindMeshBlock(m)->hasData);
    // The mesh's block, once its file is there, after a load of another mesh.
    WriteMesh(c, {}, {House(12, 3, Square(100, 100, 200, 200))});
    const AddrMeshPoint other{c.primary, static_cast<std::uint8_t>(c.secondary ^ 0x10), c.third, 0,
                              0};
    ASSERT_EQ(qmsrch::LoadMeshBlocks(std::span(&other, 1)), kSrchOk);
    EXPECT_EQ(qmsrch::FindMeshBlock(m), nullptr);
    ASSERT_EQ(qmsrch::LoadMeshBlocks(std::span(&m, 1)), kSrchOk);
    ASSERT_TRUE(qmsrch::FindMeshBlock(m)->hasData);
    EXPECT_EQ(qmsrch::FindMeshBlock(m)->data.houses.size(), 1u);
    // A file that names another mesh is an error of the data.
    qmsrch::ReleaseMeshBlocks();
    WriteMesh(c, {}, {House(12, 3, Square(100, 100, 200, 200))},
              datakit::AddrMeshPoint{c.primary, static_cast<std::uint8_t>(c.secondary ^ 0x01),
                                     c.third, 0, 0});
    EXPECT_EQ(qmsrch::LoadMeshBlocks(std::span(&m, 1)), qmsrch::kMeshWrongFile);
    // More files than the table's 100 slots in one load.
    std::vector<AddrMeshPoint> many;
    for (int s = 0; s < 64; ++s)
        for (std::uint8_t third : {0x00, 0x55})
            many.push_back(
                {0x5240, static_cast<std::uint8_t>((s / 8) << 4 | (s % 8)), third, 0, 0});
    EXPECT_EQ(qmsrch::LoadMeshBlocks(many), qmsrch::kMeshTableFull);
    // The next load starts afresh.
    EXPECT_EQ(qmsrch::LoadMeshBlocks(std::span(many.data(), 100)), kSrchOk);
}

// Every house of the sample answers with its address, with decimal and with hexadecimal
// district groups (codes, dictionary and flag file all in that form).
TEST(PointAddressSample, AddressesOnTheirShapesInBothIdForms) {
    for (bool hexIds : {false, true}) {
        SCOPED_TRACE(hexIds ? "hex ids" : "decimal ids");
        AshFolder data, map;
        datakit::buildSearchFolder(data.dir(), datakit::sampleSearchData(), {hexIds});
        ASSERT_FALSE(datakit::writeMeshAddressFiles(map.dir(), datakit::sampleSearchData(), hexIds)
                         .files.empty());
        QmsrchEnd();
        ASSERT_EQ(OwSrchInit(map.dir().c_str(), data.dir().c_str()), kSrchInitOk);
        EXPECT_EQ(qmsrch::HexIdMode(), hexIds);
        int houses = 0;
        for (const datakit::SearchAddress& a : datakit::sampleSearchData().addresses) {
            if (a.go == 0) continue;
            const std::string id = datakit::placeIdText(a.placeId, hexIds);
            const std::string expect =
                NameOf(id.c_str()) + qmsrch::NumHanToZen(std::to_string(a.banchi)) +
                plat::Sjis("番地") + qmsrch::NumHanToZen(std::to_string(a.go)) + plat::Sjis("号");
            EXPECT_EQ(AddressAt(ToSearch(datakit::searchAbsFromDegrees(a.longitude, a.latitude))),
                      expect)
                << id << " " << a.banchi << "-" << a.go;
            ++houses;
        }
        EXPECT_GT(houses, 0);
    }
}

// The mesh address files are read from the map folder of the latest initialisation, also when
// the meshes asked for are the same as before.
TEST_F(PointAddress, EachInitialisationReadsItsOwnMapFolder) {
    const datakit::AddrMeshPoint m =
        datakit::addrMeshFromSearchAbs(datakit::searchAbsFromDegrees(kStationLon, kStationLat));
    WriteMesh(m, {Block(12, Square(0, 0, 16383, 16383))}, {House(12, 3, Square(0, 0, 16383, 16383))});
    AshFolder sampleMap;
    datakit::writeMeshAddressFiles(sampleMap.dir());
    datakit::writeFile(sampleMap.path("QMSTD3/QM400/0.0"), datakit::Bytes{0});
    const std::string house = NameOf(kBlockId) + plat::Sjis("１２番地３号");
    const std::string station = NameOf(kBlockId) + plat::Sjis("９番地１号");
    struct Step {
        const AshFolder* map;
        const std::string* name;
    };
    for (const Step& step : {Step{&map_, &house}, Step{&sampleMap, &station}, Step{&map_, &house}}) {
        ASSERT_EQ(OwSrchInit(step.map->dir().c_str(), data_.dir().c_str()), kSrchInitOk);
        char name[1024];
        ASSERT_EQ(GetPlaceNameByBearing("E139.460156", "N35.405232", name), 1);
        EXPECT_EQ(std::string(name), *step.name);
    }
    // SetSearchInit alone moves the mesh address files too.
    EXPECT_EQ(SetSearchInit(data_.dir().c_str(), sampleMap.dir().c_str()), 0);
    char name[1024];
    ASSERT_EQ(GetPlaceNameByBearing("E139.460156", "N35.405232", name), 1);
    EXPECT_EQ(std::string(name), station);
}

TEST_F(PointAddress, TokyoStationThroughThePlainApi) {
    datakit::writeMeshAddressFiles(map_.dir());
    ASSERT_EQ(OwSrchInit(map_.dir().c_str(), data_.dir().c_str()), kSrchInitOk);
    // 139 degrees 46 minutes 01.56 seconds east, 35 degrees 40 minutes 52.32 seconds north.
    char name[1024];
    ASSERT_EQ(GetPlaceNameByBearing("E139.460156", "N35.405232", name), 1);
    EXPECT_EQ(std::string(name), NameOf(kBlockId) + plat::Sjis("９番地１号"));
    EXPECT_EQ(plat::Cp932ToUtf8(name).value_or(""), "東京都千代田区丸の内１丁目９番地１号");
    ASSERT_EQ(OVGetPlaceNameByBearing("E139.460156", "N35.405232", name), 1);
    // A second call at another point, then at nowhere.
    ASSERT_EQ(GetPlaceNameByBearing("E130.000000", "N33.000000", name), 0);
    EXPECT_STREQ(name, "");
}

}  // namespace
