// Turns a sample description into map data: the features are cut into the meshes of every
// data level that covers them and written as mesh blocks, for a CD image (MAPDATA.INF and one
// volume) and for an installed data directory (one block file per mesh).
#pragma once

#include <array>
#include <cstdint>

#include "datakit/map_data_set.h"
#include "datakit/mesh_block.h"
#include "datakit/mesh_code.h"
#include "datakit/search_folder.h"
#include "description.h"

namespace mksample {

// Absolute units of the map: x = east longitude x 1,310,720 per degree, y = (north latitude +
// 90) x 1,966,080 per degree.
inline constexpr double kAbsPerDegreeX = 1310720.0;
inline constexpr double kAbsPerDegreeY = 1966080.0;

// Absolute units per point of data levels 0..5 (points per mesh side: datakit::kLevelPoints).
inline constexpr double kLevelUnit[6] = {20480, 5120, 1280, 320, 64, 2.5};

// The name of the volume file in the CD image.
inline constexpr const char* kVolumeName = "SAMPLE.DAT";

struct BuiltMesh {
    int level = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    datakit::MeshBlock block;
    datakit::Bytes bytes;  // writeMeshBlock(block), shared by both data sets
};

struct Sample {
    std::vector<BuiltMesh> meshes;           // level by level, rows south to north, columns west to east
    std::array<int, 6> meshesPerLevel{};
};

Sample buildSample(const Description& d);

// Adds the address shapes of a search data set (search_address_map.h) to the sample's meshes of
// the finest data level: each mesh whose key is an area cell with address elements gets them
// as further area groups after its own (the drawing and the search's area lookup read the same
// block). Addresses outside the sample's meshes are left out. Returns the elements added.
std::size_t addAddressAreas(Sample& s, const datakit::SearchData& data);

// The street lines of the description's street grids drawn on `level`, as the mesh blocks draw
// them (one line per run of cell sides that keeps out of the areas before the grid).
struct StreetLine {
    std::uint8_t cls = 0;  // road class
    std::vector<GeoPoint> points;
};
std::vector<StreetLine> streetLines(const Description& d, int level);

// The CD image: MAPDATA.INF and one volume holding every mesh.
datakit::DataSet imageDataSet(const Sample& s);
// The installed data directory: one block file per mesh.
datakit::DataSet directoryDataSet(const Sample& s);

}  // namespace mksample
