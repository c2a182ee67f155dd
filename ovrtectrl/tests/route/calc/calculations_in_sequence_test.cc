// Client calculations one after the other in one process, as a host makes them: every route is
// the one that the same request gives as the first calculation of a fresh process, whatever
// routes, failed searches and searches stopped by their own error came before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../route_store_fixture.h"
#include "calc/calculation.h"
#include "calc/section_driver.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "route_point_text.h"
#include "store/block_cache.h"

namespace {

namespace fs = std::filesystem;

// What a caller gets from a calculation: its code, the result block's bytes and the summary.
struct Route {
    int code = -1;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> summary;
    bool operator==(const Route&) const = default;
};

std::vector<std::uint8_t> Serialise(const Route& r) {
    std::vector<std::uint8_t> out;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(r.code));
    put32(static_cast<std::uint32_t>(r.summary.size()));
    for (std::uint32_t w : r.summary) put32(w);
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    return out;
}

Route Deserialise(const std::vector<std::uint8_t>& in) {
    Route r;
    std::size_t at = 0;
    const auto get32 = [&]() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && at < in.size(); ++i, ++at) v |= static_cast<std::uint32_t>(in[at]) << (8 * i);
        return v;
    };
    r.code = static_cast<int>(get32());
    const std::uint32_t words = get32();
    for (std::uint32_t i = 0; i < words && at < in.size(); ++i) r.summary.push_back(get32());
    r.bytes.assign(in.begin() + static_cast<std::ptrdiff_t>(std::min(at, in.size())), in.end());
    return r;
}

// The requests, as frame positions of their route points (start first, goal last).
using Points = std::vector<std::pair<int, int>>;
const std::vector<Points>& Requests() {
    static const std::vector<Points> requests{
        {{300, 200}, {1700, 1300}},                                   // short, one mesh apart
        {{300, 200}, {7300, 4900}},                                   // across the frame, on the highway
        {{7300, 4900}, {1700, 1300}, {300, 600}},                     // back, over a via point
        {{300, 200},   {1700, 1300}, {2900, 600},  {4100, 1900}, {5500, 700},  {6900, 2500},
         {7300, 4100}, {5900, 4700}, {4700, 3300}, {3100, 4500}, {1500, 3900}, {700, 4900}},  // ten via points
    };
    return requests;
}

class CalculationsInSequence : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        data_ = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    // The data set stays open after a calculation; the process is left without one, as it began.
    void TearDown() override { rte::RteCloseDataSet(); }

    RteCalcRequest Request(const Points& points, const std::string& folder) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", folder.c_str());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int slot = i == 0 ? 0 : i + 1 == points.size() ? 11 : static_cast<int>(i);
            routefix::SetRoutePoint(data_, r, slot, points[i].first, points[i].second);
        }
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        return r;
    }
    Route Calculate(const Points& points, const std::string& folder) const {
        RteCalcRequest r = Request(points, folder);
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        void* result = nullptr;
        void* tolls = nullptr;
        std::uint32_t size = 0, summary[37] = {}, tollCount = 0;
        Route out;
        out.code = OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls);
        if (out.code == kOVRteOk) {
            out.bytes.assign(static_cast<std::uint8_t*>(result), static_cast<std::uint8_t*>(result) + size);
            out.summary.assign(summary, summary + 37);
            OVRteFreeResult(result, tolls);
        }
        return out;
    }
    Route Calculate(const Points& points) const { return Calculate(points, dir_.path()); }
    // The calculation's own code for the request under an avoid list (the list's text).
    int CalculateAvoiding(const Points& points, const std::string& avoid) const {
        RteCalcRequest r = Request(points, dir_.path());
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string none;
        rte::IntakeRequest(r, in, none);
        in.avoidRoad = 1;
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        return rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
    }

    // Each request's route as the first calculation of a fresh process: the test binary started
    // again for this test alone, which calculates the request and hands its route back in a file.
    std::vector<Route> FirstRuns() const {
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::vector<Route> routes;
        for (std::size_t i = 0; i < Requests().size(); ++i) {
            EXPECT_EXIT(
                {
                    const std::vector<std::uint8_t> bytes = Serialise(Calculate(Requests()[i]));
                    std::ofstream(HandBack(getppid()), std::ios::binary)
                        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                    std::error_code ec;
                    fs::remove_all(dir_.path(), ec);  // the child leaves without its destructors
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(0), "");
            std::ifstream in(HandBack(getpid()), std::ios::binary);
            routes.push_back(Deserialise({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}));
            std::error_code ec;
            fs::remove(HandBack(getpid()), ec);
        }
        GTEST_FLAG_SET(death_test_style, style);
        return routes;
    }
    static std::string HandBack(pid_t parent) {
        return (fs::temp_directory_path() / ("rte-first-run-" + std::to_string(parent))).string();
    }

    datakit::SyntheticRouteData data_;
    routefix::TempDir dir_;
};

// The requests one after the other, forward and backward: each route is its first run's.
TEST_F(CalculationsInSequence, EveryRouteIsItsFirstRun) {
    const std::vector<Route> first = FirstRuns();
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i].code, kOVRteOk) << "request " << i;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < first.size(); ++k) {
            const std::size_t i = round == 0 ? k : first.size() - 1 - k;
            EXPECT_EQ(Calculate(Requests()[i]), first[i]) << "request " << i << " in round " << round;
        }
    }
}

// A calculation whose search stops on its own error (links of more than 20 connections, in
// another folder) and one whose sections all fail (the goal's mesh closed by the avoid list),
// each followed by good ones: the good routes are their first runs'.
TEST_F(CalculationsInSequence, FailedSearchesLeaveNothingBehind) {
    const std::vector<Route> first = FirstRuns();
    routefix::TempDir broken;
    auto wide = data_;
    for (auto& block : wide.set.networks)
        for (auto& link : block.links)
            while (!link.connections.empty() && link.connections.size() < 21) link.connections.push_back(link.connections.back());
    datakit::writeSyntheticRouteData(wide, broken.path());

    const auto& goalParcel = data_.set.networks[5];  // the frame's north-east secondary mesh
    std::string avoid;
    for (std::size_t l = 0; l < goalParcel.links.size(); ++l) {
        char line[32];
        std::snprintf(line, sizeof line, "0x%04x,0x%04zx,0\n", goalParcel.parcel, l);
        avoid += line;
    }

    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Calculate(Requests()[1], broken.path()).code, kOVRteFailed);
        EXPECT_EQ(Calculate(Requests()[i]), first[i]) << "after a search stopped by its error";
        EXPECT_EQ(CalculateAvoiding(Requests()[1], avoid), rte::kErrSectionFailed);
        EXPECT_EQ(Calculate(Requests()[i]), first[i]) << "after a failed calculation";
    }
}

}  // namespace
