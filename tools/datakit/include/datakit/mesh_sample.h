// A small sample of map data around Tokyo station for drawing tests and the demo: mesh blocks
// of several data levels and both layouts, with land, water, parks and city blocks, roads of
// several classes, rails, symbols and Japanese names (CP932), and a data set that holds them.
//
// The meshes:
//   - four level-4 meshes (wide layout, detailed road walker), columns 5590..5591 and rows
//     7540..7541: Tokyo station lies at about point (343, 445) of mesh (5590, 7540). Features
//     are drawn once on the 1,024 x 1,024 points of the four meshes and cut at mesh edges, so
//     roads, rails and areas continue across them;
//   - one level-2 mesh (wide layout, plain road walker), column 279, row 377;
//   - one level-4 quarter mesh (packed layout, kind 0x10113) of the same area, column 22362,
//     row 30163 (sub-mesh 32);
//   - one level-5 mesh (wide layout, city blocks with extra words), column 17890, row 24130.
// Every code word carries all scale bits (0xFF), so everything is eligible at every scale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_block.h"

namespace datakit {

// The Japanese texts of the sample: UTF-8 and the CP932 bytes the blocks hold.
struct SampleText {
    std::string_view utf8;
    std::string_view cp932;
};

namespace sample_text {
inline constexpr SampleText kTokyo{"東京", "\x93\x8C\x8B\x9E"};
inline constexpr SampleText kTokyoStation{"東京駅", "\x93\x8C\x8B\x9E\x89\x77"};
inline constexpr SampleText kImperialPalace{"皇居", "\x8D\x63\x8B\x8F"};
inline constexpr SampleText kHibiyaPark{"日比谷\r\n公園", "\x93\xFA\x94\xE4\x92\x4A\r\n\x8C\xF6\x89\x80"};
inline constexpr SampleText kYurakucho{"有楽町", "\x97\x4C\x8A\x79\x92\xAC"};
inline constexpr SampleText kOtemachi{"大手町", "\x91\xE5\x8E\xE8\x92\xAC"};
inline constexpr SampleText kGinza{"銀座", "\x8B\xE2\x8D\xC0"};
inline constexpr SampleText kMarunouchi{"丸の内", "\x8A\xDB\x82\xCC\x93\xE0"};
inline constexpr SampleText kChiyoda{"千代田区", "\x90\xE7\x91\xE3\x93\x63\x8B\xE6"};
inline constexpr SampleText kChuo{"中央区", "\x92\x86\x89\x9B\x8B\xE6"};
inline constexpr SampleText kTokyoBay{"東京湾", "\x93\x8C\x8B\x9E\x98\x70"};
inline constexpr SampleText kSumidaRiver{"隅田川", "\x8B\xF7\x93\x63\x90\xEC"};
inline constexpr SampleText kNihonbashi{"日本橋", "\x93\xFA\x96\x7B\x8B\xB4"};
inline constexpr SampleText kKasumigaseki{"霞ケ関", "\x89\xE0\x83\x50\x8A\xD6"};
}  // namespace sample_text

// Every Japanese text of the sample.
const std::vector<SampleText>& sampleTexts();

// Area classes, road classes and point kinds the sample uses.
namespace sample_class {
inline constexpr std::uint8_t kLand = 2;
inline constexpr std::uint8_t kBlockMap = 10;        // city blocks, subtypes 4..8
inline constexpr std::uint8_t kBlockOutlined = 16;   // subtype 61
inline constexpr std::uint8_t kWater = 23;
inline constexpr std::uint8_t kCommercial = 40;      // element code 36
inline constexpr std::uint8_t kPark = 50;
inline constexpr std::uint8_t kRail = 20;            // line elements
inline constexpr std::uint8_t kSubway = 21;          // line elements
inline constexpr std::uint16_t kStationKind = 0x1D00;   // point class 29
inline constexpr std::uint16_t kPlaceKind = 0x3200;     // point class 50
inline constexpr std::uint16_t kRouteNumberKind = 0x0C00;
inline constexpr std::uint16_t kTownKind = 0x0100;      // name class 1 (small font)
}  // namespace sample_class

struct SampleMesh {
    std::string label;       // e.g. "L4 5590/7540"
    int level = 0;
    std::int32_t column = 0; // on the grid of the block's kind
    std::int32_t row = 0;
    MeshBlock block;         // description; writeMeshBlock(block) gives the bytes
};

// The sample meshes, in the order listed above.
const std::vector<SampleMesh>& sampleMeshes();

// A data set of one volume "SAMPLE.DAT" (listed in MAPDATA.INF) holding every sample mesh; with
// `blockFiles` also the block files of an installed data directory for the same meshes.
DataSet sampleDataSet(bool blockFiles = false);

}  // namespace datakit
