// The data set kept open from one client calculation to the next: a host that replaces the files
// of the data set in the same folder (written over, or new files moved in) or points the
// calculation at another folder gets the route of the data now there, the same route that a
// calculation on a freshly opened data set of that data gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "route_point_text.h"
#include "store/block_cache.h"

namespace {

namespace fs = std::filesystem;

// The wall clock three seconds on: what a file changed now looks like once it has settled (the
// store keeps what it read from it), without waiting for it.
std::int64_t ThreeSecondsLater() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           3'000'000'000;
}

// What a caller gets from a calculation: its code, the result block's bytes and the summary.
struct Route {
    int code = -1;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> summary;
    int metres = -1;
    bool operator==(const Route&) const = default;
};

// Two data sets of the same frame whose routes between the same points differ: the grid with
// its one-way roads, turn bans and closures, and the grid without them.
datakit::SyntheticRouteData GridData(bool restricted, datakit::RouteDataForm form) {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    spec.oneWays = spec.turnBans = spec.closures = restricted;
    return datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec), form);
}

class KeptDataSet : public ::testing::TestWithParam<datakit::RouteDataForm> {
protected:
    void SetUp() override {
        a_ = GridData(true, GetParam());
        b_ = GridData(false, GetParam());
        datakit::writeSyntheticRouteData(a_, onlyA_.path());
        datakit::writeSyntheticRouteData(b_, onlyB_.path());
    }
    // The data set stays open after a calculation; the process is left without one, as it began.
    void TearDown() override {
        rte::RteCloseDataSet();
        rte::RteStoreSetClock(nullptr);
    }

    Route Calculate(const std::string& folder) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", folder.c_str());
        routefix::SetRoutePoint(a_, r, 0, 300, 200);
        routefix::SetRoutePoint(a_, r, 1, 2900, 600);
        routefix::SetRoutePoint(a_, r, 11, 7300, 4900);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        std::uint32_t no = static_cast<std::uint32_t>(a_.set.routeDataNo);
        void* result = nullptr;
        void* tolls = nullptr;
        std::uint32_t size = 0, summary[37] = {}, tollCount = 0;
        Route out;
        out.code = OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls);
        if (out.code == kOVRteOk) {
            out.bytes.assign(static_cast<std::uint8_t*>(result), static_cast<std::uint8_t*>(result) + size);
            out.metres = OVRteGetDistance(result, 1);
            OVRteFreeResult(result, tolls);
        }
        out.summary.assign(summary, summary + 37);
        return out;
    }
    // The route of a data set opened afresh.
    Route Fresh(const std::string& folder) const {
        rte::RteCloseDataSet();
        return Calculate(folder);
    }

    datakit::SyntheticRouteData a_, b_;
    routefix::TempDir onlyA_, onlyB_, host_;
};

// Every regular file below `from` moved over its namesake below `to` (new files, new inodes).
void MoveFilesOver(const std::string& from, const std::string& to) {
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        if (!e.is_regular_file()) continue;
        const fs::path target = fs::path(to) / fs::relative(e.path(), from);
        fs::create_directories(target.parent_path());
        fs::rename(e.path(), target);
    }
}

TEST_P(KeptDataSet, ReplacedFilesGiveTheNewDataRoute) {
    const Route routeA = Fresh(onlyA_.path()), routeB = Fresh(onlyB_.path());
    ASSERT_EQ(routeA.code, kOVRteOk);
    ASSERT_EQ(routeB.code, kOVRteOk);
    ASSERT_NE(routeA, routeB) << "the two data sets must give different routes";

    enum class Swap { WrittenOver, MovedIn };
    struct Case {
        bool settled;
        Swap swap;
    };
    // Right after the files changed, and once they have settled (then what the calculations
    // before read and listed is kept, and must not be served for the new files).
    for (const auto [settled, swap] : {Case{false, Swap::WrittenOver}, Case{false, Swap::MovedIn},
                                       Case{true, Swap::WrittenOver}, Case{true, Swap::MovedIn}}) {
        SCOPED_TRACE(swap == Swap::WrittenOver ? "written over" : "moved in");
        SCOPED_TRACE(settled ? "settled" : "right after the change");
        const auto put = [&](const datakit::SyntheticRouteData& data) {
            if (swap == Swap::WrittenOver) {
                datakit::writeSyntheticRouteData(data, host_.path());
            } else {
                routefix::TempDir staging;
                datakit::writeSyntheticRouteData(data, staging.path());
                MoveFilesOver(staging.path(), host_.path());
            }
            rte::RteStoreSetClock(settled ? &ThreeSecondsLater : nullptr);
        };
        put(a_);
        EXPECT_EQ(Calculate(host_.path()), routeA);
        EXPECT_EQ(Calculate(host_.path()), routeA) << "the same files again";
        put(b_);
        EXPECT_EQ(Calculate(host_.path()), routeB);
        put(a_);
        EXPECT_EQ(Calculate(host_.path()), routeA);
    }
}

// Another folder is another data set, and the first folder's data is read again when the
// calculation comes back to it.
TEST_P(KeptDataSet, AnotherFolderGivesItsOwnRoute) {
    const Route routeA = Fresh(onlyA_.path()), routeB = Fresh(onlyB_.path());
    ASSERT_NE(routeA, routeB);
    EXPECT_EQ(Calculate(onlyA_.path()), routeA);
    EXPECT_EQ(Calculate(onlyB_.path()), routeB);
    EXPECT_EQ(Calculate(onlyA_.path()), routeA);
    EXPECT_EQ(rte::RteDataSetState().path, onlyA_.path());
}

// A data set removed from its folder fails the calculation (nothing is served from the files
// still open), and one put back is found again.
TEST_P(KeptDataSet, ARemovedDataSetIsNotServedFromOpenFiles) {
    const Route routeA = Fresh(onlyA_.path());
    ASSERT_EQ(routeA.code, kOVRteOk);
    datakit::writeSyntheticRouteData(a_, host_.path());
    EXPECT_EQ(Calculate(host_.path()), routeA);
    for (const auto& e : fs::directory_iterator(host_.path())) fs::remove_all(e.path());
    EXPECT_EQ(Calculate(host_.path()).code, kOVRteFailed);
    datakit::writeSyntheticRouteData(a_, host_.path());
    EXPECT_EQ(Calculate(host_.path()), routeA);
}

INSTANTIATE_TEST_SUITE_P(Forms, KeptDataSet,
                         ::testing::Values(datakit::RouteDataForm::Volumes, datakit::RouteDataForm::Directory),
                         [](const auto& info) {
                             return info.param == datakit::RouteDataForm::Volumes ? std::string("Volumes")
                                                                                  : std::string("BlockFiles");
                         });

}  // namespace
