// Tests of the sample's address shapes and their mesh address files.
#include "datakit/search_address_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "datakit/mesh_cut.h"

namespace fs = std::filesystem;

namespace {

using datakit::AddrMeshPoint;
using datakit::ByteReader;
using datakit::Bytes;
using datakit::SearchAbsPoint;

// Even-odd test on a closed or open ring of integer points.
template <class P>
bool inside(const std::vector<P>& ring, double x, double y) {
    // Copies the ring to doubles first, so that the same test serves search units, mesh offsets
    // and map units alike.
    datakit::PlanePath path;
    for (const auto& p : ring) path.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    return datakit::insideRing(path, {x, y});
}

// The default state, an empty ID with banchi and go at -1, means that no house was found.
struct FoundHouse {
    std::string placeId;
    int banchi = -1, go = -1;
};

// Walks a mesh address block as the file's layout describes it and returns the house whose
// polygon holds (x, y), or banchi -1.
FoundHouse houseAt(const Bytes& file, std::size_t indexEntry, double x, double y) {
    ByteReader r(file);
    // The index follows the 128-byte header with one u32 file offset per mesh; 0 marks a mesh
    // without a block.
    r.seek(128 + 4 * indexEntry);
    const std::uint32_t at = r.u32be();
    if (at == 0) return {};
    r.seek(at);
    const std::uint32_t s = r.u32be(), b = r.u32be();
    EXPECT_LE(b, s);
    // Limits the reader to the block's b bytes and makes its positions count from the block's
    // start, as the set offsets do.
    ByteReader blk(file.data() + at, b);
    blk.seek(8);
    const std::uint32_t sets = blk.u32be();
    std::vector<datakit::AddressCode> codes;
    std::size_t housesAt = 0;
    for (std::uint32_t i = 0; i < sets; ++i) {
        // The directory starts behind two lengths and the set count, 12 bytes, and has 12 bytes
        // per set. Only the kind and the offset are read here; seeking anew for each entry passes
        // over the rest.
        blk.seek(12 + 12 * i);
        const std::uint32_t kind = blk.u32be(), off = blk.u32be();
        if (kind == 0xA000) {
            ByteReader c(file.data() + at + off, b - off);
            const std::uint16_t n = c.u16be();
            for (int k = 0; k < n; ++k) {
                datakit::AddressCode code{};
                for (auto& byte : code) byte = c.u8();
                codes.push_back(code);
            }
        } else if (kind == 0xB000) {
            // Only noted for now, since a house names its place by an index into the code list,
            // which may not have been read yet.
            housesAt = off;
        }
    }
    // Offset 0 is the block's own head, so it can stand for a block without a house set.
    if (!housesAt) return {};
    blk.seek(housesAt);
    const std::uint16_t n = blk.u16be();
    for (int k = 0; k < n; ++k) {
        // A house record has 10 bytes before its vertex count: 2 skipped, then code index, banchi
        // and go, then 2 more skipped.
        blk.skip(2);
        const std::uint16_t idx = blk.u16be(), banchi = blk.u16be(), go = blk.u16be();
        blk.skip(2);
        std::vector<datakit::MeshVertex> v(blk.u16be());
        // The comma makes x be read before y, which is the order in the file.
        for (auto& p : v) p.x = blk.u16be(), p.y = blk.u16be();
        // The first match wins. at() throws on an index beyond the code list, so a bad index fails
        // the test.
        if (inside(v, x, y)) return {datakit::placeIdFromAddressCode(codes.at(idx)), banchi, go};
    }
    return {};
}

TEST(AddressMap, SampleShapes) {
    const auto shapes = datakit::addressShapesOf(datakit::sampleSearchData());
    // City blocks first, one per banchi, then one house per address with a go.
    std::size_t houses = 0;
    // Addresses that share a place and a banchi share one city block, so the set's size is the
    // expected number of blocks.
    std::set<std::pair<std::string, int>> banchi;
    for (const auto& a : datakit::sampleSearchData().addresses) {
        banchi.insert({a.placeId, a.banchi});
        // A go of 0 means an address without a house; it still counts towards its city block.
        houses += a.go != 0;
    }
    const auto blocks = std::count_if(shapes.begin(), shapes.end(), [](const auto& s) { return !s.house; });
    EXPECT_EQ(static_cast<std::size_t>(blocks), banchi.size());
    EXPECT_EQ(shapes.size(), banchi.size() + houses);
    EXPECT_TRUE(std::is_partitioned(shapes.begin(), shapes.end(), [](const auto& s) { return !s.house; }));
    // Tokyo station is the house of 丸の内一丁目 9-1, inside the city block of banchi 9.
    const SearchAbsPoint station = datakit::searchAbsFromDegrees(139.7671, 35.6812);
    int hits = 0;
    for (const auto& s : shapes) {
        if (!s.house || !inside(s.ring, station.x, station.y)) continue;
        ++hits;
        EXPECT_EQ(s.placeId, "13101004001");
        EXPECT_EQ(s.banchi, 9);
        EXPECT_EQ(s.go, 1);
    }
    // Exactly one: 0 would mean that the point is missed, and 2 that neighbouring houses overlap.
    EXPECT_EQ(hits, 1);
    const auto block9 = std::find_if(shapes.begin(), shapes.end(), [](const auto& s) {
        return !s.house && s.placeId == "13101004001" && s.banchi == 9;
    });
    // Must come before the next check, which reads through the iterator.
    ASSERT_NE(block9, shapes.end());
    EXPECT_TRUE(inside(block9->ring, station.x, station.y));
}

TEST(AddressMap, TokyoStationInItsMeshAddressFile) {
    const auto files = datakit::meshAddressFilesOf(datakit::addressShapesOf(datakit::sampleSearchData()));
    // Third-level mesh 5339-46-11: quarter 1, file 5339461.hkg, index entry row 1 column 1.
    const auto it = files.find(0x5339461);
    ASSERT_NE(it, files.end());
    const Bytes bytes = datakit::writeMeshAddressFile(it->second);
    const AddrMeshPoint m = datakit::addrMeshFromSearchAbs(datakit::searchAbsFromDegrees(139.7671, 35.6812));
    ASSERT_EQ(m.third, 0x11);
    // A file covers a quarter of a secondary mesh, 5 x 5 third-level meshes stored row by row, so
    // row 1, column 1 is entry 1 x 5 + 1 = 6. The point is given as offsets in the mesh, as the
    // vertices are.
    const FoundHouse h = houseAt(bytes, 6, m.xOffset, m.yOffset);
    EXPECT_EQ(h.placeId, "13101004001");
    EXPECT_EQ(h.banchi, 9);
    EXPECT_EQ(h.go, 1);
    // 永田町一丁目 (district 14): 13 10 10 14 00 10, in hex-ID mode 13 10 10 0E 00 10.
    const auto codesOf = [](const std::map<std::uint32_t, datakit::MeshAddressFile>& fs) {
        std::set<datakit::AddressCode> out;
        for (const auto& [key, f] : fs)
            for (const auto& b : f.blocks) {
                if (!b) continue;
                const Bytes& body = b->sets.at(0).body;
                // Starts behind the u16 count and takes six bytes per code; the bound stops before
                // an incomplete last code.
                for (std::size_t c = 2; c + 6 <= body.size(); c += 6) {
                    datakit::AddressCode code{};
                    std::copy(body.begin() + static_cast<long>(c), body.begin() + static_cast<long>(c + 6), code.begin());
                    out.insert(code);
                }
            }
        return out;
    };
    const auto decimal = codesOf(files);
    const auto hex = codesOf(datakit::meshAddressFilesOf(datakit::addressShapesOf(datakit::sampleSearchData()), true));
    EXPECT_TRUE(decimal.count({0x13, 0x10, 0x10, 0x14, 0x00, 0x10}));
    EXPECT_FALSE(decimal.count({0x13, 0x10, 0x10, 0x0E, 0x00, 0x10}));
    EXPECT_TRUE(hex.count({0x13, 0x10, 0x10, 0x0E, 0x00, 0x10}));
    EXPECT_FALSE(hex.count({0x13, 0x10, 0x10, 0x14, 0x00, 0x10}));
    // The mode changes how a district is spelled but must not merge or lose places, so both sets
    // have the same size.
    EXPECT_EQ(decimal.size(), hex.size());
    // Each file's header names the quarter its key names.
    for (const auto& [key, f] : files) {
        // Builds the key again from the header fields, as a file stored under the wrong key would
        // be written under a name that contradicts its header.
        EXPECT_EQ(datakit::meshAddressFileKey({f.primary, f.secondary, f.firstThird, 0, 0}), key);
        EXPECT_EQ(f.blocks.size(), 25u);
    }
}

TEST(AddressMap, AreaGroupsHoldTheStationHouse) {
    const auto cells = datakit::addressAreaGroupsOf(datakit::addressShapesOf(datakit::sampleSearchData()));
    const SearchAbsPoint station = datakit::searchAbsFromDegrees(139.7671, 35.6812);
    const std::uint32_t key = datakit::areaCellKey(station);
    const auto it = cells.find(key);
    ASSERT_NE(it, cells.end());
    // Element points are relative to their cell's origin, so both the origin and the station are
    // needed in map units.
    const datakit::MapAbsPoint o = datakit::areaCellOrigin(key), p = datakit::mapAbsFromSearchAbs(station);
    int houses = 0, blocks = 0;
    for (const auto& g : it->second)
        for (const auto& e : g.elements) {
            std::vector<datakit::MapAbsPoint> ring;
            // Undoes the storage scale of 2.5 units per step, rounding half up: a stored 1 is 3
            // units, 2 is 5 units, and 4096 is 10,240, the cell's full width.
            for (const auto& v : e.points) ring.push_back({o.x + (v.x * 5 + 1) / 2, o.y + (v.y * 5 + 1) / 2});
            if (!inside(ring, p.x, p.y)) continue;
            // The words depend on the element code: a house (40) also carries the go, a city block
            // does not. The same address is therefore encoded with each element's own code.
            const std::vector<std::uint16_t> words = datakit::areaFieldWords(e.code, {"13101004001", 9, 1});
            EXPECT_EQ(e.extraWords, words);
            (e.code == 40 ? houses : blocks) += 1;
        }
    // The station lies in one house and in the one city block around it, so each kind must be hit
    // once.
    EXPECT_EQ(houses, 1);
    EXPECT_EQ(blocks, 1);
}

TEST(AddressMap, WritesTheFilesItLists) {
    const fs::path dir = fs::path(::testing::TempDir()) / "address_map_folder";
    // Removes what an earlier, interrupted run may have left, which would otherwise count as
    // unlisted files.
    fs::remove_all(dir);
    const auto out = datakit::writeMeshAddressFiles(dir.string() + "/");
    std::set<std::string> listed(out.files.begin(), out.files.end());
    std::set<std::string> onDisk;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) onDisk.insert(fs::relative(e.path(), dir).generic_string());
    // Equality works both ways: no listed file is missing, and no file is written without being
    // listed.
    EXPECT_EQ(listed, onDisk);
    EXPECT_TRUE(listed.count("QMSTD3/QM400/0.0"));
    EXPECT_TRUE(listed.count("QMSTD3/QM400/40/5339461.hkg"));
    // Every file is named by the mesh of its header.
    for (const auto& f : out.files) {
        if (!f.ends_with(".hkg")) continue;
        const Bytes b = datakit::readFile((dir / f).string());
        ByteReader r(b);
        r.seek(70);
        const std::uint32_t mesh = r.u32be();
        // The u32 holds the primary code in its upper 16 bits, then the secondary and the
        // third-level code in one byte each. The offsets are 0 because the header names a mesh,
        // not a point in it.
        const AddrMeshPoint first{static_cast<std::uint16_t>(mesh >> 16), static_cast<std::uint8_t>(mesh >> 8),
                                  static_cast<std::uint8_t>(mesh), 0, 0};
        EXPECT_EQ("QMSTD3/QM400/40/" + datakit::meshAddressFileName(first), f);
    }
    fs::remove_all(dir);
}

TEST(AddressMap, HouseShapeFilesHoldHousesWithFourteenBitVertices) {
    const auto files = datakit::houseShapeFilesOf(datakit::addressShapesOf(datakit::sampleSearchData()));
    const auto it = files.find(0x5339461);
    ASSERT_NE(it, files.end());
    EXPECT_EQ(it->second.kind, datakit::MeshAddressKind::Houses);
    const Bytes bytes = datakit::writeMeshAddressFile(it->second);
    const std::string text = datakit::meshAddressHeaderText(datakit::MeshAddressKind::Houses);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(text.size())), text);
    const AddrMeshPoint m = datakit::addrMeshFromSearchAbs(datakit::searchAbsFromDegrees(139.7671, 35.6812));
    // The same reader and the same index entry 6 serve here, because house shape files share the
    // block layout.
    const FoundHouse h = houseAt(bytes, 6, m.xOffset, m.yOffset);
    EXPECT_EQ(h.placeId, "13101004001");
    EXPECT_EQ(h.banchi, 9);
    EXPECT_EQ(h.go, 1);
    // Only houses (no city-block set), every vertex below 16,384.
    for (const auto& [key, f] : files)
        for (const auto& b : f.blocks) {
            if (!b) continue;
            for (const auto& set : b->sets) EXPECT_NE(set.kind, datakit::kMeshSetCityBlocks);
            // The house set is the last one of its block; the check below confirms this before its
            // bytes are read.
            ByteReader r(b->sets.back().body);
            ASSERT_EQ(b->sets.back().kind, datakit::kMeshSetHouses);
            const std::uint16_t n = r.u16be();
            for (int k = 0; k < n; ++k) {
                // The same 10 bytes of house fields that houseAt reads before the vertex count.
                r.skip(10);
                const std::uint16_t v = r.u16be();
                // Two values per vertex, x and y. Below 16,384 they fit in 14 bits and stay inside
                // the third-level mesh.
                for (int j = 0; j < 2 * v; ++j) EXPECT_LT(r.u16be(), 16384);
            }
        }
    // Written flat into the folder given.
    const fs::path dir = fs::path(::testing::TempDir()) / "house_shape_folder";
    fs::remove_all(dir);
    const auto out = datakit::writeHouseShapeFiles(dir.string() + "/");
    // One written file per map key and nothing besides, such as an extra index file.
    EXPECT_EQ(out.files.size(), files.size());
    EXPECT_TRUE(fs::exists(dir / "5339461.hkK"));
    fs::remove_all(dir);
}

}  // namespace
