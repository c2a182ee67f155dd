// The synthetic grid data set of the candidate, access and load tests: a grid graph over 3 x 2
// secondary meshes with roads every 640 units, written to a temporary folder and opened, its
// detailed and coarse link blocks loaded unless a test loads its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "access/candidate_lengths.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "route_store_fixture.h"
#include "search/area_geometry.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace routefix {

class SyntheticGrid : public ::testing::Test {
protected:
    explicit SyntheticGrid(bool loadLinkBlocks = true) : loadLinkBlocks_(loadLinkBlocks) {}
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_);
        datakit::writeSyntheticRouteData(data_, dir_.path());
        rte::RteOpenDataSet(dir_.path().c_str(), data_.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        rte::RteCandidatePointsReset();
        if (!loadLinkBlocks_) return;
        for (const auto* list : {&data_.details, &data_.coarse}) {
            std::vector<std::uint32_t> keys;
            for (const auto& d : *list) keys.push_back(d.mesh);
            keys.push_back(rte::kKeyListEnd);
            ASSERT_EQ(rte::RteMeshLoadKindWide(list->front().kind, keys.data()), 0);
        }
    }
    void TearDown() override {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    // A frame position as a route position.
    rte::RteCellPosition At(int x, int y) const {
        const auto p = data_.position(x, y);
        return {p.yWord, p.xWord, p.x, p.y};
    }

    bool loadLinkBlocks_;
    TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

}  // namespace routefix
