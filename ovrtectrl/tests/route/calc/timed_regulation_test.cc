// Regulations with a daily time window in the traffic mode that checks regulations, seen through
// the engine's internal request: a closure holds for the route when it is in force at the moment
// the route passes the closed road, the request's time less the travel time from that road to
// the goal (the request's time is the arrival time), and not at any other moment; in a route over
// a via point the last section's moments count from the request's time too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "../traffic/converted_set_fixture.h"
#include "calc/calculation.h"
#include "datakit/route_synth.h"
#include "datakit/vics_converted.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "result/result_slot.h"
#include "route_point_text.h"

namespace {

using datakit::LinkId;

// A window of local clock times (minutes) on every day of the year.
struct Window {
    std::int64_t from;  // seconds since 1970, cut to the minute by the record
    std::int64_t to;
};

class TimedRegulations : public ::testing::Test {
protected:
    void SetUp() override {
        // Local times are Japan's; the process's zone and library folder are restored afterwards.
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        if (const char* lib = std::getenv("VICSLIB")) savedLib_ = lib;
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        data_ = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data_, dir_.path());
        std::tm noon{};
        noon.tm_year = 2026 - 1900;
        noon.tm_mon = 6;
        noon.tm_mday = 15;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        time_ = static_cast<std::int64_t>(std::mktime(&noon));
    }
    void TearDown() override {
        files_.reset();
        if (savedLib_) ::setenv("VICSLIB", savedLib_->c_str(), 1);
        else ::unsetenv("VICSLIB");
        if (savedTz_) ::setenv("TZ", savedTz_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

    // The converted regulation files of the traffic converter: one closure of `closed` (none
    // without a window), listed under the secondary mesh that holds the link's parcel.
    void Regulate(const LinkId& closed, std::optional<Window> window) {
        files_.reset();
        files_.emplace();
        const unsigned col = (closed.parcel - data_.frame.firstParcel) % data_.frame.meshesX;
        const unsigned row = (closed.parcel - data_.frame.firstParcel) / data_.frame.meshesX;
        const std::uint32_t key =
            data_.positionKey(static_cast<std::int32_t>(col * datakit::kSecondaryUnits + 1280),
                              static_cast<std::int32_t>(row * datakit::kSecondaryUnits + 1280)) & 0xFFF0FFF0u;
        trafficfix::ConvertedSet set;
        set.meshList = {key};
        datakit::ConvertedAccMesh mesh;
        mesh.listIndex = 0;
        if (window) {
            datakit::ConvertedRegulation r;
            r.type = 1;
            r.hasTime = true;
            const std::tm from = Local(window->from), to = Local(window->to);
            r.time = {1, 1, 1, static_cast<std::uint8_t>(from.tm_hour), static_cast<std::uint8_t>(from.tm_min),
                      12, 31, static_cast<std::uint8_t>(to.tm_hour), static_cast<std::uint8_t>(to.tm_min)};
            r.links = {{closed.parcel, closed.link, 100, 0}};
            mesh.records = {r};
        }
        set.acc1 = {mesh};
        files_->Bind(set);
    }

    struct Run {
        int code = -1;
        std::vector<std::vector<LinkId>> sections;  // the route's base links per section, in travel order
    };
    // A calculation of the internal request over the frame positions, in the traffic mode that
    // checks regulations, at the request time (an arrival time, as every request's).
    Run Calculate(const std::vector<std::pair<int, int>>& points) {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int slot = i == 0 ? 0 : i + 1 == points.size() ? 11 : static_cast<int>(i);
            routefix::SetRoutePoint(data_, r, slot, points[i].first, points[i].second);
        }
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string avoid;
        rte::IntakeRequest(r, in, avoid);
        in.trafficMode = 1;
        in.requestTime = static_cast<std::int32_t>(time_);
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        Run run;
        run.code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
        if (run.code != 0) return run;
        const auto& slot = rte::RteResultSlot(1);
        for (std::size_t s = 0; s + 1 < points.size(); ++s) {
            std::vector<LinkId> links;
            for (std::uint16_t i = slot.sectionFirst[s]; slot.sectionFirst[s] != 0xFFFF && i < slot.sectionEnd[s]; ++i)
                links.push_back({datakit::kKindBaseNetwork, static_cast<std::uint16_t>(slot.links.entries[i].mesh & 0x3FFF),
                                 slot.links.entries[i].link});
            run.sections.push_back(links);
        }
        return run;
    }

    // The travel time of a link in seconds as the data gives it (a quarter of a second's count).
    std::int64_t Seconds(const LinkId& l) const {
        for (const auto& b : data_.set.networks)
            if (b.parcel == l.parcel) return 4 * std::int64_t{b.links.at(l.link).cost};
        ADD_FAILURE() << "no link " << l.parcel << "/" << l.link;
        return 0;
    }
    // The travel time from the end of links[k] to the end of the section's links.
    std::int64_t SecondsAfter(const std::vector<LinkId>& links, std::size_t k) const {
        std::int64_t s = 0;
        for (std::size_t i = k + 1; i < links.size(); ++i) s += Seconds(links[i]);
        return s;
    }
    static std::tm Local(std::int64_t t) {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&tt, &tm);
        return tm;
    }
    static bool Uses(const std::vector<LinkId>& links, const LinkId& l) {
        return std::find(links.begin(), links.end(), l) != links.end();
    }

    std::optional<std::string> savedTz_, savedLib_;
    routefix::TempDir dir_;
    datakit::SyntheticRouteData data_;
    std::optional<trafficfix::ConvertedFiles> files_;
    std::int64_t time_ = 0;
};

// A closure in force at the moment the route passes the road, the arrival time less the
// route's travel time from there to the goal, moves the route off the road; a closure whose
// window holds only at a quarter of that travel time before the arrival keeps the route. The
// plain route follows again once the regulations are gone.
TEST_F(TimedRegulations, AClosureHoldsAtTheMomentTheRoutePassesTheRoad) {
    const std::vector<std::pair<int, int>> points{{300, 200}, {7300, 4900}};
    Regulate({datakit::kKindBaseNetwork, data_.frame.firstParcel, 0}, std::nullopt);
    const Run plain = Calculate(points);
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(plain.sections.size(), 1u);
    const std::vector<LinkId>& route = plain.sections[0];
    ASSERT_GE(route.size(), 8u);
    // A road early on the route, well over ten minutes from the goal.
    const std::size_t k = route.size() / 4;
    const LinkId closed = route[k];
    const std::int64_t toGoal = SecondsAfter(route, k);
    ASSERT_GT(toGoal, 900);
    const std::int64_t passing = time_ - toGoal;

    struct Case {
        const char* what;
        Window window;
        bool avoided;
    };
    const std::vector<Case> cases = {
        {"closed from well before the passage to half-way to the arrival",
         {passing - toGoal, time_ - toGoal / 2}, true},
        {"closed only around a quarter of the travel time before the arrival",
         {time_ - toGoal / 2 + 60, time_ - toGoal / 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Regulate(closed, c.window);
        const Run run = Calculate(points);
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.sections.size(), 1u);
        if (c.avoided) {
            // Another way, which may leave the start and reach the goal over other roads.
            EXPECT_FALSE(Uses(run.sections[0], closed));
            EXPECT_NE(run.sections[0], route);
        } else {
            EXPECT_EQ(run.sections[0], route);
        }
    }
    Regulate(closed, std::nullopt);
    const Run after = Calculate(points);
    ASSERT_EQ(after.code, 0);
    EXPECT_EQ(after.sections, plain.sections);
}

// A route over a via point reaches the goal at the request's time: a closure on its last section
// holds when it is in force at the request's time less the travel time from the road to the
// goal, not when it is in force only that time later by the first section's travel time (an
// arrival time is not moved on from section to section as a departure time is). The first
// section keeps its route either way.
TEST_F(TimedRegulations, TheLastSectionOfAViaRouteCountsBackFromTheArrival) {
    const std::vector<std::pair<int, int>> points{{300, 200}, {7300, 300}, {7300, 4900}};
    Regulate({datakit::kKindBaseNetwork, data_.frame.firstParcel, 0}, std::nullopt);
    const Run plain = Calculate(points);
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(plain.sections.size(), 2u);
    const std::vector<LinkId>& first = plain.sections[0];
    const std::vector<LinkId>& last = plain.sections[1];
    ASSERT_GE(first.size(), 4u);
    ASSERT_GE(last.size(), 6u);
    const std::int64_t firstSection = SecondsAfter(first, 0) + Seconds(first[0]);
    ASSERT_GT(firstSection, 900);
    // A road in the middle of the last section, on no road of the first.
    const std::size_t k = last.size() / 2;
    const LinkId closed = last[k];
    ASSERT_FALSE(Uses(first, closed));
    const std::int64_t passing = time_ - SecondsAfter(last, k);

    struct Case {
        const char* what;
        Window window;
        bool avoided;
    };
    const std::vector<Case> cases = {
        {"closed at the passage", {passing - 1800, passing + firstSection / 2}, true},
        {"closed only after the passage by the first section's time",
         {passing + firstSection / 2 + 60, passing + firstSection + 1800}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Regulate(closed, c.window);
        const Run run = Calculate(points);
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.sections.size(), 2u);
        EXPECT_EQ(run.sections[0], first);
        if (c.avoided) {
            EXPECT_FALSE(Uses(run.sections[1], closed));
            EXPECT_FALSE(run.sections[1].empty());
        } else {
            EXPECT_EQ(run.sections[1], last);
        }
    }
}

}  // namespace
