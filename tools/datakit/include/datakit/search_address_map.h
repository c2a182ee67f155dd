// The address shapes of a search data set on the map: a house for every address (banchi and
// go) and a city block for every banchi, written as the mesh address files of the meshes they
// touch and as the area elements of the finest map data level.
//
// Shapes (degrees). A house is a rectangle 0.00008 degree of longitude by 0.00006 of latitude
// (about 7 m each way) centred on its address's position; a city block is the bounding
// rectangle of its banchi's houses widened by 0.00002 degree each way. Addresses with go 0 (a
// banchi without houses) give a city block only. Houses never overlap (the builder checks); city
// blocks of neighbouring banchi may, and the first in (place, banchi) order then answers.
// In the sample, Tokyo station (丸の内一丁目 9-1, 139.7671 E, 35.6812 N) is a house of banchi 9
// of 13101004001.
//
// Mesh address files: every shape is cut into the third-level meshes it touches (vertices as
// offsets in the mesh, 0..16,384) and each mesh's pieces go into the block of that mesh in the
// ".hkg" file of its quarter: the code table lists the mesh's place codes in ID order, the city
// blocks and then the houses in (place, banchi, go) order.
//
// Area elements: every shape is cut into the area cells it touches; a cell's elements form one
// group (split every 1,023 elements), the city blocks (code 39) first and then the houses (code 40), each in (place, banchi,
// go) order, with area class 10 (city blocks), subtypes 4 (city block) and 5 (house).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datakit/mesh_block.h"
#include "datakit/search_area_block.h"
#include "datakit/search_folder.h"
#include "datakit/search_mesh_address.h"

namespace datakit {

inline constexpr std::uint8_t kAddressAreaClass = 10;
inline constexpr std::uint8_t kAddressBlockSubtype = 4;
inline constexpr std::uint8_t kAddressHouseSubtype = 5;

struct AddressShape {
    std::string placeId;
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;            // 0 for a city block
    bool house = false;
    std::vector<SearchAbsPoint> ring;  // counter-clockwise, not closed
};

// The city blocks (first) and houses of a data set's addresses, each group in (place, banchi,
// go) order. Throws std::logic_error when two houses overlap.
std::vector<AddressShape> addressShapesOf(const SearchData& data);

// The mesh address files (kind 1000) of the shapes, keyed by file key. In hex-ID mode the code
// tables hold the codes of the IDs with hexadecimal district groups (placeIdText).
std::map<std::uint32_t, MeshAddressFile> meshAddressFilesOf(const std::vector<AddressShape>& shapes,
                                                            bool hexIds = false);

// The house-shape files (kind 2000, ".hkK") of the shapes, keyed by file key: per third-level
// mesh the code table of its houses' places and the houses (no city blocks). Their vertices are
// 14-bit offsets, 0..16,383: a piece that reaches the mesh's far edge ends at 16,383 there.
std::map<std::uint32_t, MeshAddressFile> houseShapeFilesOf(const std::vector<AddressShape>& shapes,
                                                           bool hexIds = false);

// The area groups of the shapes, keyed by `AreaCellKey`: one group per cell (more when a cell
// holds more than kAreaGroupMaxElements elements).
std::map<std::uint32_t, std::vector<AreaGroup>> addressAreaGroupsOf(const std::vector<AddressShape>& shapes);

struct MeshAddressFolder {
    std::string folder;               // the map data folder, as given, with a trailing "/"
    std::vector<std::string> files;   // paths relative to it, in key order
};

// Writes the ".hkg" files of a data set's addresses under `mapFolder` ("QMSTD3/QM400/40/...")
// with the data marker "QMSTD3/QM400/0.0" and returns what it wrote.
MeshAddressFolder writeMeshAddressFiles(const std::string& mapFolder,
                                        const SearchData& data = sampleSearchData(), bool hexIds = false);

// Writes the ".hkK" house-shape files of a data set's houses directly into `folder` (no
// subfolders; file names "%07lx.hkK") and returns what it wrote.
MeshAddressFolder writeHouseShapeFiles(const std::string& folder, const SearchData& data = sampleSearchData(),
                                       bool hexIds = false);

// The data marker's path relative to a drive root or map data folder.
inline constexpr const char* kDataMarkerPath = "QMSTD3/QM400/0.0";

}  // namespace datakit
