// The success code of a calculation: 1 when narrow roads are allowed and a section was not
// settled by the near access search alone, else 0; both come with the route, and the client
// calculation answers 0 for either.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../route_store_fixture.h"
#include "calc/calculation.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "route_point_text.h"

namespace {

class SuccessCode : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        data_ = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    RteCalcRequest Request(std::uint8_t narrowWay) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        routefix::SetRoutePoint(data_, r, 0, 300, 200);
        routefix::SetRoutePoint(data_, r, 11, 7300, 4900);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        r.narrowWay = narrowWay;
        return r;
    }
    struct Run {
        int code = -1;
        std::vector<std::uint8_t> packed;
    };
    Run Internal(std::uint8_t narrowWay) {
        RteCalcRequest r = Request(narrowWay);
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string avoid;
        rte::IntakeRequest(r, in, avoid);
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        Run run;
        run.code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
        run.packed = header.packed;
        return run;
    }
    routefix::TempDir dir_;
    datakit::SyntheticRouteData data_;
};

TEST_F(SuccessCode, NarrowRoadsGiveOneWithTheRouteAndTheNextCalculationZero) {
    const Run plain = Internal(0);
    EXPECT_EQ(plain.code, 0);
    ASSERT_FALSE(plain.packed.empty());
    // Far apart points: the section is not the near access search's alone.
    const Run narrow = Internal(1);
    EXPECT_EQ(narrow.code, 1);
    EXPECT_FALSE(narrow.packed.empty());
    // The flag of the last calculation does not carry over.
    const Run again = Internal(0);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.packed, plain.packed);

    // The client calculation answers success with its result for both.
    for (std::uint8_t narrowWay : {1, 0}) {
        RteCalcRequest r = Request(narrowWay);
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo), size = 0, summary[37] = {}, count = 0;
        void *result = nullptr, *tolls = nullptr;
        EXPECT_EQ(OVRteCalculationClient(&r, &no, &result, &size, summary, &count, &tolls), 0);
        EXPECT_NE(result, nullptr);
        EXPECT_GT(OVRteGetPolylineCount(result, 1), 1);
        OVRteFreeResult(result, tolls);
    }
}

}  // namespace
