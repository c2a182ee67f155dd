// The converter's tables built from datakit's conversion blocks and route-to-VICS files in a
// temporary VICS library folder (which is also the route data path).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "calc/calculation.h"
#include "convert/process_services.h"
#include "datakit/vics_icnv.h"
#include "datakit/vics_mesh.h"
#include "datakit/vics_rttg.h"
#include "route_store_fixture.h"
#include "store/block_cache.h"
#include "vics/vics_links.h"

namespace trafficfix {

using datakit::Bytes;

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::size_t Round16(std::size_t n) { return (n + 15) / 16 * 16; }

// A segment as the readers see it; empty when it does not exist.
struct SegmentView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool exists() const { return data != nullptr; }
};
inline SegmentView Segment(std::uint32_t key) {
    const std::int32_t slot = rte::shm_get(key, 0);
    return {rte::shm_attach(slot), rte::shm_size(slot)};
}

class TrafficTables : public ::testing::Test {
protected:
    void SetUp() override {
        rte::shm_reset();
        rte::vics_link_reset();
        rte::RteSetEnvTable(dir_.path().c_str());
    }
    void TearDown() override {
        rte::shm_free_all();
        rte::shm_reset();
        rte::vics_link_free();
        rte::RteCloseDataSet();
    }
    // Writes the conversion blocks and opens the data set as a calculation would.
    void WriteIcnv(const datakit::IcnvTable& table, datakit::RouteDataForm form = datakit::RouteDataForm::Directory,
                   int routeDataNo = 0) {
        datakit::writeIcnvDataSet(table, dir_.path(), form, routeDataNo);
        rte::RteOpenDataSet(dir_.path().c_str(), routeDataNo);
    }
    datakit::RttgTreeLayout WriteRttg(const datakit::RttgTree& tree) { return datakit::writeRttgTree(tree, dir_.path()); }
    std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
    routefix::TempDir dir_;
};

}  // namespace trafficfix
