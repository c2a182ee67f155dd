// The VICS-to-route conversion blocks read back through the route engine's block cache, with
// the data set opened at the VICS library folder, as the converter loads them.
#include <gtest/gtest.h>

#include <utility>

#include "../../../geodata/tests/volume_fixture.h"
#include "datakit/vics_icnv.h"
#include "store/block_cache.h"

namespace {

using datakit::Bytes;

// The data set's form and its route data number (volumes: 0 puts the blocks into the map volume).
class IcnvStore : public ::testing::TestWithParam<std::pair<datakit::RouteDataForm, int>> {
protected:
    void TearDown() override { rte::RteCloseDataSet(); }
    volfix::TempDir dir_;
};

// The block of (kind, key) as RteCacheLoad(1, kind, key, 0, 0) gives it; empty when not loaded.
Bytes load(std::uint32_t kind, std::uint32_t key) {
    const std::uint16_t slot = rte::RteCacheLoad(1, kind, key, 0, 0);
    rte::RteCacheSlot rec;
    if (rte::RteCacheGetSlot(slot, &rec) != 0 || rec.state != rte::kCacheLoaded) return {};
    void* data = nullptr;
    rte::RteCacheGetData(slot, &data);
    const auto* p = static_cast<const std::uint8_t*>(data);
    Bytes out(p, p + rec.size);
    rte::RteCacheRelease(1, slot, 1);
    return out;
}

TEST_P(IcnvStore, ConverterLoadsEveryBlockByKindAndKey) {
    datakit::IcnvTable table;
    table.meshes = {
        datakit::IcnvMesh{0x2030, {datakit::IcnvVicsLink{5, 30, {{0x0123, 7, 20, 0, 0xFFFF}}, {}}}, 3, true},
        datakit::IcnvMesh{0x2131, {}, 3, true},
        datakit::IcnvMesh{0x2830, {}, 109, true},
    };
    const auto [form, routeDataNo] = GetParam();
    datakit::writeIcnvDataSet(table, dir_.path(), form, routeDataNo);
    rte::RteOpenDataSet((dir_.path() + "/").c_str(), routeDataNo);
    for (const auto& b : datakit::icnvRouteBlocks(table)) {
        const Bytes got = load(b.kind, b.key);
        ASSERT_GE(got.size(), b.data.size()) << std::hex << b.kind << " " << b.key;
        // Volumes hold whole 512-byte units.
        EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(b.data.size())), b.data);
    }
    EXPECT_TRUE(load(0x33211, 0x59003F10).empty());  // no block for mesh 0x2130
    EXPECT_TRUE(load(0x33117, 4u << 16).empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, IcnvStore,
                         ::testing::Values(std::pair{datakit::RouteDataForm::Directory, 0},
                                           std::pair{datakit::RouteDataForm::Volumes, 0},
                                           std::pair{datakit::RouteDataForm::Volumes, 3}));

}  // namespace
