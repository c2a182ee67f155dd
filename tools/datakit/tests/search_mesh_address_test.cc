// Tests of the mesh address file writer and quarter naming.
#include "datakit/search_mesh_address.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "byte_literals.h"

namespace {

using datakit::AddrMeshPoint;
using datakit::Bytes;
using datakit::MeshAddressBlock;
using datakit::MeshAddressFile;
using datakit::MeshAddressKind;
using datakit::SearchAbsPoint;
using datakit_test::B;
using datakit_test::cat;
using datakit_test::H;

constexpr std::int32_t kX39 = 39 * 1310720;  // 139 degrees east
constexpr std::int32_t kY53 = 53 * 1310720;  // 35 degrees 20 minutes north
constexpr std::int32_t kSec = 163840;
constexpr std::int32_t kThird = 16384;

TEST(MeshAddressNaming, QuartersAndFileNamesAtMeshEdges) {
    struct Case {
        const char* what;
        SearchAbsPoint p;
        const char* name;
    };
    // Names worked by hand: primary code (BCD row, BCD column), secondary byte (row, column),
    // quarter (1 south-west, 2 south-east, 3 north-west, 4 north-east).
    const Case cases[] = {
        {"west of the column 4/5 edge", {kX39 + 5 * kThird - 1, kY53}, "5339001.hkg"},
        {"on the column 4/5 edge", {kX39 + 5 * kThird, kY53}, "5339002.hkg"},
        {"on the row 4/5 edge", {kX39, kY53 + 5 * kThird}, "5339003.hkg"},
        {"just below the row 4/5 edge", {kX39 + 9 * kThird, kY53 + 5 * kThird - 1}, "5339002.hkg"},
        {"on both edges", {kX39 + 5 * kThird, kY53 + 5 * kThird}, "5339004.hkg"},
        {"last unit of a secondary mesh", {kX39 + kSec - 1, kY53 + kSec - 1}, "5339004.hkg"},
        {"on the next secondary mesh's west edge", {kX39 + kSec, kY53}, "5339011.hkg"},
        {"on the next secondary mesh's south edge", {kX39, kY53 + kSec}, "5339101.hkg"},
        {"north-east corner of primary 53/39", {40 * 1310720 - 1, 54 * 1310720 - 1}, "5339774.hkg"},
        {"on 140 degrees east (column code 40)", {40 * 1310720, 54 * 1310720 - 1}, "5340703.hkg"},
        {"on the primary row edge", {40 * 1310720, 54 * 1310720}, "5440001.hkg"},
        // Tokyo station, 139.7671 E 35.6812 N: third-level mesh 5339-46-11 (JIS X 0410).
        {"Tokyo station", {52123533, 70152093}, "5339461.hkg"},
    };
    for (const auto& c : cases) {
        const AddrMeshPoint m = datakit::addrMeshFromSearchAbs(c.p);
        EXPECT_EQ(datakit::meshAddressFileName(m), c.name) << c.what;
    }
    EXPECT_EQ(datakit::searchAbsFromDegrees(139.7671, 35.6812), (SearchAbsPoint{52123533, 70152093}));
}

TEST(MeshAddressNaming, KeysFoldersAndIndexPositions) {
    // Third-level byte 0x47 of secondary 0x34 in primary 0x5339: quarter 2.
    const AddrMeshPoint m{0x5339, 0x34, 0x47, 0, 0};
    EXPECT_EQ(datakit::meshQuarterOf(0x47), 2);
    EXPECT_EQ(datakit::meshAddressFileKey(m), 0x5339342u);
    EXPECT_EQ(datakit::meshAddressFilePath(m), "QMSTD3/QM400/40/5339342.hkg");
    EXPECT_EQ(datakit::meshAddressFilePath(m, MeshAddressKind::Houses), "QMSTD3/QM400/50/5339342.hkK");
    // Seven digits even for a small key.
    EXPECT_EQ(datakit::meshAddressFileName({0x0000, 0x00, 0x00, 0, 0}), "0000001.hkg");
    const MeshAddressFile f = MeshAddressFile::quarterOf(m);
    EXPECT_EQ(f.firstThird, 0x05);
    EXPECT_EQ(f.indexOf(0x47), 22u);  // row 4, column 2
    EXPECT_EQ(f.indexOf(0x05), 0u);
    EXPECT_THROW(f.indexOf(0x04), std::invalid_argument);
    EXPECT_THROW(f.indexOf(0x55), std::invalid_argument);
    for (int q = 1; q <= 4; ++q) EXPECT_EQ(datakit::meshQuarterOf(datakit::meshQuarterFirstThird(q)), q);
    EXPECT_THROW(datakit::meshQuarterOf(0x0A), std::invalid_argument);
}

// A block: a code table of one code, a city block with three vertices, a house with three.
MeshAddressBlock smallBlock() {
    const datakit::AddressCode code = datakit::addressCodeFromPlaceId("13101004001");
    datakit::MeshCityBlock cb;
    cb.tag = datakit::meshBlockTag(0, 9);
    cb.vertices = {{1, 2}, {3, 4}, {5, 6}};
    datakit::MeshHouse h;
    h.codeIndex = 0;
    h.banchi = 9;
    h.go = 1;
    h.vertices = {{0x4000, 0}, {0x3FFF, 7}, {8, 9}};
    return datakit::meshAddressBlock({code}, {cb}, {h});
}

Bytes smallBlockBytes(std::uint32_t allocation) {
    return cat({
        H({0, 0, 0, static_cast<int>(allocation), 0, 0, 0, 106}),  // S, B
        H({0, 0, 0, 3}),                                            // three sets
        H({0, 0, 0xA0, 0, 0, 0, 0, 48, 0, 0, 0, 0}),                 // descriptors
        H({0, 0, 0x50, 0, 0, 0, 0, 56, 0, 0, 0, 0}),
        H({0, 0, 0xB0, 0, 0, 0, 0, 80, 0, 0, 0, 0}),
        H({0, 1, 0x13, 0x10, 0x10, 0x04, 0x00, 0x10}),              // 48: code table
        H({0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}),  // 56: city block
        H({0, 1, 0, 0, 0, 0, 0, 9, 0, 1, 0, 0, 0, 3,                // 80: house head
           0x40, 0, 0, 0, 0x3F, 0xFF, 0, 7, 0, 8, 0, 9}),
    });
}

TEST(MeshAddressBlock, SetsFollowTheirDescriptors) {
    EXPECT_EQ(datakit::writeMeshAddressBlock(smallBlock()), smallBlockBytes(106));
    MeshAddressBlock b = smallBlock();
    b.allocation = 128;
    EXPECT_EQ(datakit::writeMeshAddressBlock(b), smallBlockBytes(128));
    // A smaller B cuts the block; B below 8 or beyond the bytes cannot be written.
    b.size = 60;
    const Bytes cut = datakit::writeMeshAddressBlock(b);
    ASSERT_EQ(cut.size(), 60u);
    EXPECT_EQ(cut[7], 60);
    b.size = 107;
    EXPECT_THROW(datakit::writeMeshAddressBlock(b), std::invalid_argument);
    b.size = 7;
    EXPECT_THROW(datakit::writeMeshAddressBlock(b), std::invalid_argument);
    // Damaged blocks for readers: a descriptor pointing past B, more sets than descriptors.
    MeshAddressBlock d = smallBlock();
    d.sets[1].offset = 0x1000;
    d.setCount = 9;
    const Bytes damaged = datakit::writeMeshAddressBlock(d);
    EXPECT_EQ(Bytes(damaged.begin() + 8, damaged.begin() + 12), H({0, 0, 0, 9}));
    EXPECT_EQ(Bytes(damaged.begin() + 24, damaged.begin() + 36), H({0, 0, 0x50, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}));
    const Bytes whole = smallBlockBytes(106);
    EXPECT_EQ(Bytes(damaged.begin() + 48, damaged.end()), Bytes(whole.begin() + 48, whole.end()));
}

TEST(MeshAddressBlock, EmptyBlockAndNoAddressMarks) {
    // No records at all: just S, B and a zero count.
    EXPECT_EQ(datakit::writeMeshAddressBlock(datakit::meshAddressBlock({}, {}, {})),
              H({0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0, 0}));
    datakit::MeshCityBlock none;  // tag 0xFFFFFFFF by default
    datakit::MeshHouse noHouse;   // code index 0xFFFF
    EXPECT_EQ(datakit::meshCityBlockSet({none}).body, H({0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(datakit::meshHouseSet({noHouse}).body, H({0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A tag of code index 2, banchi 0x1234.
    EXPECT_EQ(datakit::meshBlockTag(2, 0x1234), 0x02001234u);
}

TEST(MeshAddressBlock, OtherRecordKindsKeepTheirFraming) {
    // 0x1000: 20-byte head (tail word at 8, text length last), text padded to even, tail.
    datakit::MeshTextRecord t;
    t.head[8] = 0x10;  // bit 0x1000: a 4-byte tail
    t.text = "abc";
    t.tail = H({1, 2, 3, 4});
    const Bytes head = cat({H({0, 1}), Bytes(8, 0), H({0x10, 0}), Bytes(8, 0), H({0, 3})});
    EXPECT_EQ(datakit::meshTextSet({t}).body, cat({head, B("abc"), H({0}), H({1, 2, 3, 4})}));
    // Word 0: a 2-byte tail; bit 0x2000 with 3: six bytes; any other word: none.
    datakit::MeshTextRecord z;
    z.tail = H({9, 9});
    EXPECT_EQ(datakit::meshTextSet({z}).body.size(), 2u + 20 + 2);
    z.head[8] = 0x20, z.head[9] = 3;
    EXPECT_THROW(datakit::meshTextSet({z}), std::invalid_argument);
    z.tail = Bytes(6, 1);
    EXPECT_EQ(datakit::meshTextSet({z}).body.size(), 2u + 20 + 6);
    z.head[8] = 0, z.head[9] = 1, z.tail.clear();
    EXPECT_EQ(datakit::meshTextSet({z}).body.size(), 2u + 20);
    // 0x2000: 16-byte records; 0x7000: polygon records as city blocks.
    EXPECT_EQ(datakit::meshFixed16Set({{}}).body.size(), 18u);
    datakit::MeshCityBlock p;
    p.tag = 5;
    p.vertices = {{1, 1}};
    const auto poly = datakit::meshPolygonSet(0x7000, {p});
    EXPECT_EQ(poly.kind, 0x7000u);
    EXPECT_EQ(poly.body, H({0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1}));
    // A block leading with other kinds: the descriptors still point at each set.
    MeshAddressBlock b;
    b.sets = {datakit::meshFixed16Set({{}}), poly, datakit::meshCodeTableSet({})};
    b.sets[0].spare = 0xDEADBEEF;
    const Bytes bytes = datakit::writeMeshAddressBlock(b);
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 48),
              cat({H({0, 0, 0x20, 0, 0, 0, 0, 48, 0xDE, 0xAD, 0xBE, 0xEF}), H({0, 0, 0x70, 0, 0, 0, 0, 66, 0, 0, 0, 0}),
                   H({0, 0, 0xA0, 0, 0, 0, 0, 82, 0, 0, 0, 0})}));
    EXPECT_EQ(bytes.size(), 84u);
}

TEST(MeshAddressFile, HeaderIndexAndBlocks) {
    MeshAddressFile f;
    f.primary = 0x5339;
    f.secondary = 0x46;
    f.firstThird = 0x00;
    f.columns = 2;
    f.rows = 1;
    f.words64 = {1, 2, 3};
    f.blocks = {std::nullopt, smallBlock()};
    datakit::MeshAddressFileLayout layout;
    const Bytes bytes = datakit::writeMeshAddressFile(f, &layout);
    const std::string text = datakit::meshAddressHeaderText(MeshAddressKind::CityBlocks);
    // The CP932 text: "Norvakarto " then メッシュデータ (7 characters), " Ver1.0 ", 街区データ.
    ASSERT_EQ(text.size(), 11u + 14 + 8 + 10);
    EXPECT_EQ(text.substr(11, 4), "\x83\x81\x83\x62");
    EXPECT_EQ(text.substr(33, 4), "\x8A\x58\x8B\xE6");
    Bytes header(128, 0);
    std::copy(text.begin(), text.end(), header.begin());
    const Bytes fields = H({0, 1, 0, 2, 0, 3, 0x53, 0x39, 0x46, 0x00, 0, 2, 0, 1});
    std::copy(fields.begin(), fields.end(), header.begin() + 64);
    EXPECT_EQ(bytes, cat({header, H({0, 0, 0, 0, 0, 0, 0, 136}), smallBlockBytes(106)}));
    EXPECT_EQ(layout.index, (std::vector<std::uint32_t>{0, 136}));
    EXPECT_EQ(layout.size, bytes.size());

    // A quarter's file: 5 x 5 entries of 0 when empty; the house kind's text.
    MeshAddressFile q = MeshAddressFile::quarterOf({0x5339, 0x46, 0x11, 0, 0}, MeshAddressKind::Houses);
    const Bytes empty = datakit::writeMeshAddressFile(q);
    ASSERT_EQ(empty.size(), 128u + 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.data())),
              datakit::meshAddressHeaderText(MeshAddressKind::Houses));
    EXPECT_EQ(Bytes(empty.begin() + 70, empty.begin() + 78), H({0x53, 0x39, 0x46, 0x00, 0, 5, 0, 5}));
    q.blocks.push_back(std::nullopt);  // 26 entries
    EXPECT_THROW(datakit::writeMeshAddressFile(q), std::invalid_argument);
    MeshAddressFile longText;
    longText.headerText = std::string(64, 'x');
    EXPECT_THROW(datakit::writeMeshAddressFile(longText), std::invalid_argument);
}

}  // namespace
