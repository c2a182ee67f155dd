// Area index blocks for the search-area tests: four primary meshes around a point in the south-
// west half of primary mesh P (x word 0x1380, y word 0x1A80), each secondary mesh one parcel
// unless a test divides or shares it, written as a data directory and loaded into the slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_blocks.h"
#include "datakit/route_data_set.h"
#include "request/rte_error.h"
#include "search/area_grid.h"
#include "search/candidate.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace areafix {

constexpr std::uint32_t kP = 0x13801A80;      // the point's primary mesh
constexpr std::uint32_t kWest = 0x13001A80;
constexpr std::uint32_t kSouth = 0x13801A00;
constexpr std::uint32_t kSouthWest = 0x13001A00;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The key of a detailed mesh of a primary mesh: second-level digits and third-level digits.
inline std::uint32_t Detail(std::uint32_t primary, unsigned xd, unsigned yd, unsigned x3 = 0, unsigned y3 = 0) {
    return primary + (xd << 20) + (x3 << 16) + (yd << 4) + y3;
}

// The parcel of a plain secondary mesh: 100 per primary mesh (P 100, West 200, South 300,
// SouthWest 400) plus x digit + 8 x y digit.
inline std::uint16_t ParcelOf(std::uint32_t primary, unsigned xd, unsigned yd) {
    const std::uint16_t base = primary == kP ? 100 : primary == kWest ? 200 : primary == kSouth ? 300 : 400;
    return static_cast<std::uint16_t>(base + xd + 8 * yd);
}

// One primary mesh's area index: every secondary mesh one parcel with valueA 1 and size 10.
inline datakit::AreaIndex PlainIndex(std::uint32_t primary) {
    datakit::AreaIndex a;
    a.key = primary;
    for (unsigned yd = 0; yd < 8; ++yd)
        for (unsigned xd = 0; xd < 8; ++xd) {
            const std::uint16_t p = ParcelOf(primary, xd, yd);
            a.cells[datakit::AreaIndex::cell(xd, yd)] = {1, 0, static_cast<std::int16_t>(p)};
            a.records.push_back({p, 1, 0x2222, {}, 10});
        }
    return a;
}

// Divides secondary mesh (xd, yd) of an index into columns x rows parcels from `first`.
inline void Divide(datakit::AreaIndex& a, unsigned xd, unsigned yd, unsigned cols, unsigned rows,
                   std::uint16_t first, std::uint16_t valueA = 1, std::uint16_t size = 10) {
    a.cells[datakit::AreaIndex::cell(xd, yd)] = {3, static_cast<std::uint8_t>(cols << 4 | rows),
                                                 static_cast<std::int16_t>(first)};
    for (unsigned k = 0; k < cols * rows; ++k)
        a.records.push_back({static_cast<std::uint16_t>(first + k), valueA, 0x2222, {}, size});
}

// A candidate array whose first entry stands at the point (a detailed mesh and a foot); the
// parcel 0xFFFF unless given.
inline std::vector<rte::RteCandidate> PointCandidates(std::uint32_t mesh, std::uint16_t footX, std::uint16_t footY,
                                                      std::uint16_t parcel = 0xFFFF) {
    std::vector<rte::RteCandidate> c(2);
    c[0].parcel = parcel;
    c[0].mesh = mesh;
    c[0].footX = footX;
    c[0].footY = footY;
    c[1].parcel = rte::kCandidateEnd;
    return c;
}

// Writes the given area indexes as a data directory, opens it and loads every index.
class AreaIndexData : public ::testing::Test {
protected:
    void Open(const std::vector<datakit::AreaIndex>& indexes) {
        datakit::RouteDataSet set;
        set.form = datakit::RouteDataForm::Directory;
        set.emptyVolumeList = true;
        std::vector<std::uint32_t> keys;
        for (const auto& a : indexes) {
            datakit::RouteBlock b;
            b.kind = datakit::routeFullKind(datakit::kKindAreaIndex);
            b.key = datakit::blockCacheKey(datakit::kKindAreaIndex, a.key);
            b.data = datakit::buildAreaIndex(a);
            set.blocks.push_back(b);
            keys.push_back(a.key);
        }
        keys.push_back(rte::kKeyListEnd);
        dir_ = std::make_unique<routefix::TempDir>();
        datakit::writeRouteDataSet(set, dir_->path());
        rte::RteOpenDataSet(dir_->path().c_str(), 0);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        ASSERT_EQ(rte::RteMeshLoadKind(datakit::kKindAreaIndex, keys.data()), 0);
    }
    void TearDown() override {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    std::unique_ptr<routefix::TempDir> dir_;
};

// The start quadrant 1 keys around a point in P's south-west half.
inline const std::uint32_t kKeysQ1[4] = {kP, kWest, kSouth, kSouthWest};

}  // namespace areafix
