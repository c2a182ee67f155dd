// The traffic of the map engine's traffic benchmark, shared with the tests that hold its drawing
// to drawing every sign: per secondary mesh nine groups of congestion runs, regulations and
// obstacles with their signs, parking places and areas, different for every mesh; optionally a
// regulation whose 100,000 one-point runs all mark one spot.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "datakit/traffic_block.h"
#include "geodata/coords.h"

namespace densetraffic {

using namespace datakit;

// A simple repeatable sequence.
struct Lcg {
    std::uint32_t v;
    std::uint32_t Next(std::uint32_t n) {
        v = v * 1103515245u + 12345u;
        return (v >> 8) % n;
    }
};

inline std::vector<TrafficOffset> Walk(Lcg& r, int n) {
    std::vector<TrafficOffset> pts;
    int x = int(r.Next(800)) + 100, y = int(r.Next(800)) + 100;
    for (int i = 0; i < n; ++i) {
        pts.push_back(TrafficOffset{std::uint16_t(x), std::uint16_t(y)});
        x = std::min(1023, std::max(0, x + int(r.Next(61)) - 30));
        y = std::min(1023, std::max(0, y + int(r.Next(61)) - 30));
    }
    return pts;
}

inline std::vector<std::vector<TrafficLinePoint>> LineRuns(Lcg& r) {
    std::vector<std::vector<TrafficLinePoint>> runs;
    for (int k = 0; k < 2; ++k) {
        std::vector<TrafficLinePoint> run;
        bool first = true;
        for (const TrafficOffset& o : Walk(r, 4)) {
            run.push_back(TrafficLinePoint{o.x, o.y, first});
            first = false;
        }
        runs.push_back(run);
    }
    return runs;
}

// The traffic of one secondary mesh: nine groups over its area; with `stacked`, also a regulation
// whose 100,000 one-point runs all mark `centre` (to the whole second), as a damaged or hostile
// server block may.
inline TrafficBlockDesc DenseTraffic(std::int32_t column, std::int32_t row, bool stacked = false,
                                     AbsolutePoint centre = {}) {
    Lcg r{std::uint32_t(column * 7919 + row)};
    const datakit::TrafficBase corner = datakit::TrafficBase::ofMesh(column, row);
    TrafficBlockDesc d;
    d.congestion.emplace();
    d.regulations.emplace();
    d.obstacles.emplace();
    d.parking.emplace();
    d.areas.emplace();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const datakit::TrafficBase base{corner.longitude + std::uint32_t(i) * 150 * 2048,
                                            corner.latitude + std::uint32_t(j) * 100 * 2048};
            TrafficGroup<TrafficJam> jams{base, {}};
            for (int k = 0; k < 20; ++k) {
                TrafficJam jam;
                jam.level = int(r.Next(4));
                jam.roadKind = int(r.Next(4));
                jam.head = r.Next(2) == 1;
                jam.points = Walk(r, 8);
                jams.items.push_back(jam);
            }
            d.congestion->groups.push_back(jams);
            TrafficGroup<TrafficRegulation> regs{base, {}};
            for (int k = 0; k < 10; ++k) {
                TrafficRegulation g;
                g.kindA = int(r.Next(10)) + 1;
                g.roadKind = int(r.Next(4));
                g.values = std::array<std::uint8_t, 2>{std::uint8_t(r.Next(4)), 255};
                g.lines.runs = LineRuns(r);
                regs.items.push_back(g);
            }
            d.regulations->groups.push_back(regs);
            TrafficGroup<TrafficObstacle> obs{base, {}};
            for (int k = 0; k < 5; ++k) {
                TrafficObstacle o;
                o.kindB = int(r.Next(10));
                o.roadKind = int(r.Next(4));
                o.wordE = r.Next(8) << 24;
                o.lines.runs = LineRuns(r);
                obs.items.push_back(o);
            }
            d.obstacles->groups.push_back(obs);
            TrafficGroup<TrafficParking> parks{base, {}};
            for (int k = 0; k < 5; ++k) {
                TrafficParking p;
                p.kind = int(r.Next(4));
                p.point = Walk(r, 1)[0];
                parks.items.push_back(p);
            }
            d.parking->groups.push_back(parks);
            TrafficGroup<TrafficArea> areas{base, {}};
            for (int k = 0; k < 2; ++k) {
                TrafficArea a;
                a.point = Walk(r, 1)[0];
                a.name = k == 0 ? "Ebina SA" : "Ashigara PA";
                areas.items.push_back(a);
            }
            d.areas->groups.push_back(areas);
        }
    }
    if (stacked) {
        // A group based on the view's centre (to the whole second), its marks on the base.
        const auto lonSec = std::uint32_t(std::int64_t(centre.x) * 3600 / 1310720);
        const auto latSec = std::uint32_t(std::int64_t(centre.y) * 3600 / 1966080 - 90 * 3600);
        TrafficRegulation g;
        g.kindA = 3;
        g.values = std::array<std::uint8_t, 2>{255, 0};
        g.lines.runs.assign(100000, {TrafficLinePoint{0, 0, true}});
        d.regulations->groups.push_back(TrafficGroup<TrafficRegulation>{
            datakit::TrafficBase::fromSeconds(lonSec, latSec), {g}});
    }
    return d;
}

}  // namespace densetraffic
