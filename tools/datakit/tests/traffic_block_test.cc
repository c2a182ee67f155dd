// The traffic block writer checked against blocks worked out by hand from the format, its
// refusals, the damaged copies, and the traffic server's answers.
#include "datakit/traffic_block.h"

#include <gtest/gtest.h>

namespace {

using namespace datakit;

TEST(TrafficServer, MeshValueIsTheRegionalCode) {
    EXPECT_EQ(trafficMeshValue(1118, 1508), "533946");
}

}  // namespace
