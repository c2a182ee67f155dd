// The address shapes of a search data set, cut into mesh address files and area elements.
#include "datakit/search_address_map.h"

#include <algorithm>
#include <stdexcept>

#include "datakit/mesh_cut.h"
#include "search_common.h"

namespace datakit {

namespace {

// Half the size, in degrees, of the rectangle that stands for a house. The full rectangle is about
// 105 search units wide and 118 high.
constexpr double kHouseHalfLon = 0.00004;
constexpr double kHouseHalfLat = 0.00003;
// Pushes the block outline past its outermost houses. It also gives an area to a block whose only
// address is a single point without a house.
constexpr double kBlockMargin = 0.00002;

struct Box {
    std::int32_t x0, y0, x1, y1;
};

Box boxOf(const std::vector<SearchAbsPoint>& ring) {
    // at(0) makes an empty ring throw instead of reading past the end.
    Box b{ring.at(0).x, ring.at(0).y, ring.at(0).x, ring.at(0).y};
    for (const auto& p : ring) {
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Only two opposite corners are converted and their coordinates reused, so the sides stay exactly
// parallel to the axes after truncation. The ring runs counterclockwise and does not repeat its
// first point.
std::vector<SearchAbsPoint> rectangle(double lon0, double lat0, double lon1, double lat1) {
    const SearchAbsPoint a = searchAbsFromDegrees(lon0, lat0), b = searchAbsFromDegrees(lon1, lat1);
    return {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
}

PlanePath planePath(const std::vector<SearchAbsPoint>& ring) {
    PlanePath path;
    for (const auto& p : ring) path.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    return path;
}

// The pieces of one third-level mesh.
struct MeshPieces {
    AddrMeshPoint mesh;
    std::vector<std::string> placeIds;  // the code table, in ID order
    // The pointers refer to the shapes passed to filesOf, so these pieces must not outlive that
    // call.
    std::vector<std::pair<const AddressShape*, std::vector<MeshVertex>>> blocks, houses;
};

// The files of one kind: city-block files hold every shape, house-shape files the houses only,
// with their vertices as the 14-bit offsets of that kind (a piece that reaches the mesh's far
// edge ends at 16,383 there).
std::map<std::uint32_t, MeshAddressFile> filesOf(const std::vector<AddressShape>& shapes, bool hexIds,
                                                 MeshAddressKind kind);

}  // namespace

// Turns each run of consecutive addresses with the same place ID and banchi into one block
// outline, plus a rectangle for each house. The input has to be grouped that way already: a pair
// that appears again after a gap produces a second block. The blocks come first in the result,
// then the houses.
std::vector<AddressShape> addressShapesOf(const SearchData& data) {
    std::vector<AddressShape> blocks, houses;
    for (std::size_t i = 0; i < data.addresses.size();) {
        const SearchAddress& first = data.addresses[i];
        double lon0 = first.longitude, lat0 = first.latitude, lon1 = lon0, lat1 = lat0;
        std::size_t j = i;
        for (; j < data.addresses.size() && data.addresses[j].placeId == first.placeId &&
               data.addresses[j].banchi == first.banchi;
             ++j) {
            const SearchAddress& a = data.addresses[j];
            // go 0 means an address without a house. It widens the outline as a bare point and
            // adds no rectangle.
            const double hx = a.go ? kHouseHalfLon : 0, hy = a.go ? kHouseHalfLat : 0;
            lon0 = std::min(lon0, a.longitude - hx), lat0 = std::min(lat0, a.latitude - hy);
            lon1 = std::max(lon1, a.longitude + hx), lat1 = std::max(lat1, a.latitude + hy);
            if (a.go == 0) continue;
            houses.push_back({a.placeId, a.banchi, a.go, true,
                              rectangle(a.longitude - hx, a.latitude - hy, a.longitude + hx, a.latitude + hy)});
        }
        blocks.push_back({first.placeId, first.banchi, 0, false,
                          rectangle(lon0 - kBlockMargin, lat0 - kBlockMargin, lon1 + kBlockMargin, lat1 + kBlockMargin)});
        // The first address always matches itself, so j is at least i + 1 and the outer loop moves
        // forward.
        i = j;
    }
    // Compares each pair of houses once, across all blocks. The tests are strict, so rectangles
    // that merely share an edge pass: x ranges 0 to 105 and 105 to 210 do not overlap.
    for (std::size_t a = 0; a < houses.size(); ++a)
        for (std::size_t b = a + 1; b < houses.size(); ++b) {
            const Box p = boxOf(houses[a].ring), q = boxOf(houses[b].ring);
            if (p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1)
                throw std::logic_error("houses overlap: " + houses[a].placeId + " " + std::to_string(houses[a].banchi) +
                                       "-" + std::to_string(houses[a].go) + " and " + houses[b].placeId + " " +
                                       std::to_string(houses[b].banchi) + "-" + std::to_string(houses[b].go));
        }
    blocks.insert(blocks.end(), std::make_move_iterator(houses.begin()), std::make_move_iterator(houses.end()));
    return blocks;
}

std::map<std::uint32_t, MeshAddressFile> meshAddressFilesOf(const std::vector<AddressShape>& shapes, bool hexIds) {
    return filesOf(shapes, hexIds, MeshAddressKind::CityBlocks);
}

std::map<std::uint32_t, MeshAddressFile> houseShapeFilesOf(const std::vector<AddressShape>& shapes, bool hexIds) {
    return filesOf(shapes, hexIds, MeshAddressKind::Houses);
}

namespace {

// Works in two stages: cut the shapes into pieces collected by third-level mesh, then turn each
// mesh into one block of the file it belongs to. The place table of a mesh is known only when all
// shapes have been cut, so indexes into it have to wait for the second stage.
std::map<std::uint32_t, MeshAddressFile> filesOf(const std::vector<AddressShape>& shapes, bool hexIds,
                                                 MeshAddressKind kind) {
    const bool housesOnly = kind == MeshAddressKind::Houses;
    // Pieces per third-level mesh, keyed by its global column and row.
    std::map<std::pair<std::int32_t, std::int32_t>, MeshPieces> meshes;
    for (const AddressShape& s : shapes) {
        if (housesOnly && !s.house) continue;
        const Box b = boxOf(s.ring);
        const PlanePath path = planePath(s.ring);
        // Visits each mesh the bounding box touches, the upper bound included. A box from x =
        // 16300 to 16404 covers columns 0 and 1; one ending exactly at 16384 also visits column 1,
        // and an empty cut is skipped below.
        for (std::int32_t row = b.y0 / kThirdMeshUnits; row <= b.y1 / kThirdMeshUnits; ++row)
            for (std::int32_t col = b.x0 / kThirdMeshUnits; col <= b.x1 / kThirdMeshUnits; ++col) {
                const PlaneRect r{static_cast<double>(col) * kThirdMeshUnits, static_cast<double>(row) * kThirdMeshUnits,
                                  static_cast<double>(col + 1) * kThirdMeshUnits,
                                  static_cast<double>(row + 1) * kThirdMeshUnits};
                std::vector<MeshPoint> cut = cutPolygon(path, r, 1.0);
                // Skipped before meshes is indexed, since indexing would create an entry for a
                // mesh that holds nothing.
                if (cut.empty()) continue;
                cut.pop_back();  // the ring closes by itself
                std::vector<MeshVertex> vertices;
                for (const auto& p : cut) {
                    // A vertex on the far edge has the offset 16384, one more than 14 bits can
                    // hold, so house files pull it back by one unit. City-block files keep it as
                    // it is.
                    if (housesOnly)
                        vertices.push_back({std::min<std::uint16_t>(p.x, kThirdMeshUnits - 1),
                                            std::min<std::uint16_t>(p.y, kThirdMeshUnits - 1)});
                    else
                        vertices.push_back({p.x, p.y});
                }
                MeshPieces& m = meshes[{col, row}];
                m.mesh = addrMeshFromSearchAbs({col * kThirdMeshUnits, row * kThirdMeshUnits});
                // A place is listed once per mesh, however many of its blocks and houses have
                // pieces there.
                if (std::find(m.placeIds.begin(), m.placeIds.end(), s.placeId) == m.placeIds.end())
                    m.placeIds.push_back(s.placeId);
                (s.house ? m.houses : m.blocks).emplace_back(&s, std::move(vertices));
            }
    }
    std::map<std::uint32_t, MeshAddressFile> files;
    for (auto& [at, m] : meshes) {
        // Must come before indexOf is used: the indexes stored with blocks and houses are
        // positions in this sorted list, and codes is filled in the same order.
        std::sort(m.placeIds.begin(), m.placeIds.end());
        // Keeps each index within the 8 bits it is cast to for meshBlockTag below.
        if (m.placeIds.size() > 255) throw std::logic_error("more than 255 places in one third-level mesh");
        const auto& ids = m.placeIds;  // clang 14 cannot capture a structured binding
        const auto indexOf = [&ids](const std::string& id) {
            return static_cast<std::uint16_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
        };
        std::vector<AddressCode> codes;
        for (const auto& id : m.placeIds) codes.push_back(addressCodeFromPlaceId(placeIdText(id, hexIds), hexIds));
        std::vector<MeshCityBlock> blocks;
        for (const auto& [s, v] : m.blocks)
            blocks.push_back({meshBlockTag(static_cast<std::uint8_t>(indexOf(s->placeId)), s->banchi), 0, 0, v, {}});
        std::vector<MeshHouse> houses;
        for (const auto& [s, v] : m.houses) houses.push_back({0, indexOf(s->placeId), s->banchi, s->go, 0, v, {}});
        const std::uint32_t key = meshAddressFileKey(m.mesh);
        auto it = files.find(key);
        // Several third-level meshes share one file. The first of them creates it for its quarter,
        // and later ones only fill in their own block.
        if (it == files.end()) it = files.emplace(key, MeshAddressFile::quarterOf(m.mesh, kind)).first;
        it->second.blocks.at(it->second.indexOf(m.mesh.third)) = meshAddressBlock(codes, blocks, houses);
    }
    return files;
}

}  // namespace

// Finds the cells from the ring in map coordinates, but hands areaAddressElement the original ring
// in search coordinates together with the cell key. Shapes keep their input order within a cell,
// so with the result of addressShapesOf the blocks come before the houses.
std::map<std::uint32_t, std::vector<AreaGroup>> addressAreaGroupsOf(const std::vector<AddressShape>& shapes) {
    std::map<std::uint32_t, std::vector<AreaGroup>> cells;
    for (const AddressShape& s : shapes) {
        std::vector<MapAbsPoint> ring;
        for (const auto& p : s.ring) ring.push_back(mapAbsFromSearchAbs(p));
        std::int32_t x0 = ring[0].x, y0 = ring[0].y, x1 = x0, y1 = y0;
        for (const auto& p : ring) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        for (std::int32_t row = y0 / kAreaCellUnits; row <= y1 / kAreaCellUnits; ++row)
            for (std::int32_t col = x0 / kAreaCellUnits; col <= x1 / kAreaCellUnits; ++col) {
                // Row in the high 16 bits, column in the low 16: row 2 and column 5 give
                // 0x00020005. The map therefore runs row by row.
                const std::uint32_t key = static_cast<std::uint32_t>(row) << 16 | static_cast<std::uint32_t>(col);
                AreaElement e = areaAddressElement(s.house ? kAreaCodeGo : kAreaCodeBanchi,
                                                   {s.placeId, s.banchi, s.go}, key, s.ring, kAddressAreaClass,
                                                   s.house ? kAddressHouseSubtype : kAddressBlockSubtype);
                // The bounding box can touch a cell where the element ends up without points.
                // Leaving before cells is indexed keeps such cells out of the result.
                if (e.points.empty()) continue;
                auto& groups = cells[key];
                // A group is opened only when an element is about to go into it, so none is ever
                // empty, and a full one is followed by a new one in the same cell.
                if (groups.empty() || groups.back().elements.size() == kAreaGroupMaxElements) groups.emplace_back();
                groups.back().elements.push_back(std::move(e));
            }
    }
    return cells;
}

// Writes one file per key and returns the paths relative to mapFolder, in key order with the
// marker last.
MeshAddressFolder writeMeshAddressFiles(const std::string& mapFolder, const SearchData& data, bool hexIds) {
    MeshAddressFolder out;
    out.folder = mapFolder;
    const auto files = meshAddressFilesOf(addressShapesOf(data), hexIds);
    for (const auto& [key, file] : files) {
        const std::string path = std::string(meshAddressFolder(MeshAddressKind::CityBlocks)) +
                                 meshAddressFileNameOfKey(key, MeshAddressKind::CityBlocks);
        writeMeshAddressFile(search_detail::folderFile(mapFolder, path), file);
        out.files.push_back(path);
    }
    // Written after all mesh files, so an exception while cutting or writing them means this call
    // writes no marker.
    writeFile(search_detail::folderFile(mapFolder, kDataMarkerPath), std::string_view("0.0\r\n"));
    out.files.push_back(kDataMarkerPath);
    return out;
}

// Unlike writeMeshAddressFiles, this puts the files directly into the folder and writes no marker.
// Data without any house yields an empty file list.
MeshAddressFolder writeHouseShapeFiles(const std::string& folder, const SearchData& data, bool hexIds) {
    MeshAddressFolder out;
    out.folder = folder;
    for (const auto& [key, file] : houseShapeFilesOf(addressShapesOf(data), hexIds)) {
        const std::string name = meshAddressFileNameOfKey(key, MeshAddressKind::Houses);
        writeMeshAddressFile(search_detail::folderFile(folder, name), file);
        out.files.push_back(name);
    }
    return out;
}

}  // namespace datakit
