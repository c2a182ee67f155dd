// The converted congestion and regulation files written by the data kit into a temporary VICS
// library folder (with its mesh list) and bound as the traffic cache's table set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/bytes.h"
#include "datakit/vics_converted.h"
#include "traffic/traffic_cache.h"

namespace trafficfix {

struct ConvertedSet {
    std::vector<std::uint32_t> meshList;
    std::vector<datakit::ConvertedJamMesh> jam1;
    std::vector<datakit::ConvertedJamRouteMesh> jam2;
    std::vector<datakit::ConvertedAccMesh> acc1;
    std::vector<datakit::ConvertedAccRouteMesh> acc2;
};

class ConvertedFiles {
public:
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    // Writes the files (and the mesh list), points VICSLIB at the folder and binds the set.
    void Bind(const ConvertedSet& set) {
        datakit::writeFile(Path("mesh_list.log"), datakit::buildMeshListFile(set.meshList));
        datakit::writeFile(Path("JAM.rte2"), datakit::buildConvertedJamLayer1(set.jam1));
        datakit::writeFile(Path("JAM.rte3"), datakit::buildConvertedJamLayer2(set.jam2));
        datakit::writeFile(Path("ACC.rte2"), datakit::buildConvertedAccLayer1(set.acc1));
        datakit::writeFile(Path("ACC.rte3"), datakit::buildConvertedAccLayer2(set.acc2));
        setenv("VICSLIB", dir_.path().c_str(), 1);
        rte::ifm_lib_unbind();
        ASSERT_EQ(rte::ifm_lib_bind_files(Path("JAM.rte2").c_str(), Path("JAM.rte3").c_str(), Path("ACC.rte2").c_str(),
                                          Path("ACC.rte3").c_str()),
                  0);
    }
    ~ConvertedFiles() {
        rte::ifm_lib_unbind();
        rte::vics_cache_reset();
    }

private:
    routefix::TempDir dir_;
};

// A cache key of layer-1 data for a secondary-mesh key, and of layer-2 data for a route mesh.
inline std::array<std::uint16_t, 6> Layer1Key(std::uint32_t meshKey) {
    return {static_cast<std::uint16_t>(meshKey & 0xFFFF), static_cast<std::uint16_t>(meshKey >> 16), 0xFFFF, 0xFFFF,
            0xFFFF, 0xFFFF};
}
inline std::array<std::uint16_t, 6> Layer2Key(std::uint16_t routeMesh) { return {0, routeMesh, 0, 0, 0, 0}; }

}  // namespace trafficfix
