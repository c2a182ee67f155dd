// Regulations on the upper level of a far section, in the traffic mode that checks regulations,
// seen through the engine's internal request: the traffic cache takes the middle-level parcels of
// the section's corridor (located through the upper-parcel table), so that a closure of a
// middle-level link in the converted regulations keeps the route off that link; without the
// traffic mode the closure is not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "../traffic/converted_set_fixture.h"
#include "calc/calculation.h"
#include "calc/section_driver.h"
#include "datakit/route_synth.h"
#include "datakit/vics_converted.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "result/result_slot.h"
#include "route_point_text.h"

namespace {

// A link of the route as the route link string names it: its mesh word (with the level bits)
// and its link.
struct RouteLink {
    std::uint16_t mesh = 0;
    std::uint16_t link = 0;
    bool operator==(const RouteLink&) const = default;
};

class UpperLevelRegulations : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* lib = std::getenv("VICSLIB")) savedLib_ = lib;
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        spec.upperLevels = true;
        data_ = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        middleParcel_ = spec.frame.middleParcel;
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    void TearDown() override {
        files_.reset();
        rte::RteCloseDataSet();
        if (savedLib_) ::setenv("VICSLIB", savedLib_->c_str(), 1);
        else ::unsetenv("VICSLIB");
    }

    // The converted regulation files: closures of the middle-level links `closed` (none when
    // empty), filed under the middle parcel as layer-2 data.
    void Close(const std::vector<RouteLink>& closed) {
        files_.reset();
        files_.emplace();
        trafficfix::ConvertedSet set;
        set.meshList = {0x12345670};  // the layer-1 list, which names no mesh of the frame
        datakit::ConvertedAccRouteMesh mesh;
        mesh.routeMesh = middleParcel_;
        for (const RouteLink& l : closed) {
            datakit::ConvertedRegulation r;
            r.type = 1;
            r.links = {{static_cast<std::uint16_t>(l.mesh & 0x3FFF), l.link, 100, 0}};
            mesh.records.push_back(r);
        }
        if (!mesh.records.empty()) set.acc2 = {mesh};
        files_->Bind(set);
    }

    struct Run {
        int code = -1;
        std::vector<RouteLink> links;  // the route's links, in travel order
        std::uint16_t strategy = 0;
    };
    // One far section across the frame, through the internal request in traffic mode `mode`.
    Run Calculate(std::int32_t mode) {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        routefix::SetRoutePoint(data_, r, 0, 300, 200);
        routefix::SetRoutePoint(data_, r, 11, 7300, 4900);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string avoid;
        rte::IntakeRequest(r, in, avoid);
        in.trafficMode = mode;
        in.requestTime = 1'784'000'000;  // a moment of July 2026: the closures hold at every moment
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        Run run;
        run.code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
        if (run.code != 0) return run;
        run.strategy = rte::RteLastDriverRun().strategy[0];
        const auto& slot = rte::RteResultSlot(1);
        for (std::uint16_t i = slot.sectionFirst[0]; slot.sectionFirst[0] != 0xFFFF && i < slot.sectionEnd[0]; ++i)
            run.links.push_back({slot.links.entries[i].mesh, slot.links.entries[i].link});
        return run;
    }
    // The middle-level links of a route.
    static std::vector<RouteLink> MiddleLinks(const Run& run) {
        std::vector<RouteLink> out;
        for (const RouteLink& l : run.links)
            if ((l.mesh & 0xC000) == 0x4000) out.push_back(l);
        return out;
    }

    std::optional<std::string> savedLib_;
    routefix::TempDir dir_;
    datakit::SyntheticRouteData data_;
    std::uint16_t middleParcel_ = 0;
    std::optional<trafficfix::ConvertedFiles> files_;
};

// The plain route takes the middle level; with its middle-level links closed it keeps off them
// in the traffic mode that checks regulations, while without the traffic mode the closures are
// not read. With the closures gone the plain route comes back.
TEST_F(UpperLevelRegulations, AClosedMiddleLevelLinkIsAvoided) {
    Close({});
    const Run plain = Calculate(1);
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(plain.strategy, 1) << "a far section";
    const std::vector<RouteLink> middle = MiddleLinks(plain);
    ASSERT_FALSE(middle.empty()) << "the route takes the middle level";
    EXPECT_EQ(Calculate(0).links, plain.links);

    Close(middle);
    const Run closed = Calculate(1);
    ASSERT_EQ(closed.code, 0);
    EXPECT_NE(closed.links, plain.links);
    for (const RouteLink& l : middle)
        EXPECT_EQ(std::find(closed.links.begin(), closed.links.end(), l), closed.links.end())
            << "closed middle link " << std::hex << l.mesh << "/" << l.link;
    EXPECT_EQ(Calculate(0).links, plain.links);

    Close({});
    EXPECT_EQ(Calculate(1).links, plain.links);
}

}  // namespace
