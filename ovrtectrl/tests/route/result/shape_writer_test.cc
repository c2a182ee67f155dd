// The shape writer and the position conversions: mesh codes against the regional grid square
// definition (JIS X 0410), the secondary-mesh grid and layer positions at their edges; and the
// route record of a route on the synthetic data set, read back through the result block reader,
// whose shape points are every detailed point of the road graph's geometry along the reference
// path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../route_stream_fixture.h"
#include "geodata/coords.h"
#include "ovrte_result.h"
#include "platform/text.h"
#include "result/result_reader.h"
#include "result/shape_writer.h"

namespace {

using datakit::LinkId;
using routefix::Corners;
using routefix::XY;

// Tokyo Station, 35.681236 N 139.767125 E, lies in the third-level mesh 5339-46-11.
TEST(PositionConversions, MeshCodesOfTheRegionalGrid) {
    const AbsolutePoint tokyo{static_cast<std::int32_t>(139.767125 * 1310720), static_cast<std::int32_t>((35.681236 + 90) * 1966080)};
    RegionalMeshCode code{};
    rte::RteAbsToMeshCode(&code, tokyo);
    EXPECT_EQ(code.primaryLat, 0x35);  // 53, units digit first
    EXPECT_EQ(code.primaryLon, 0x93);  // 39
    EXPECT_EQ(code.secondary, 0x64);   // column 6, row 4
    EXPECT_EQ(code.third, 0x11);       // column 1, row 1
    AbsolutePoint corner{};
    rte::RteMeshCodeToAbs(&corner, code);
    // 139 degrees 45 minutes 45 seconds east, 35 degrees 40 minutes 30 seconds north.
    EXPECT_EQ(corner.x, static_cast<std::int32_t>((139 * 3600 + 45 * 60 + 45) * 1310720LL / 3600));
    EXPECT_EQ(corner.y, static_cast<std::int32_t>((35 * 3600 + 40 * 60 + 30 + 90 * 3600) * 1966080LL / 3600));
    rte::RteMeshCodeOffset off;
    rte::RteAbsToMeshCodeOffset(&off, tokyo);
    EXPECT_EQ(off.x, tokyo.x - corner.x);
    EXPECT_EQ(off.y, tokyo.y - corner.y);
}

TEST(PositionConversions, SecondaryGridAndLayers) {
    rte::RteMesh2Index i;
    // West of 122 degrees east: column 0 and -1; inside: no clamp.
    EXPECT_EQ(rte::RteAbsToMesh2Index(&i, {121 * 1310720, 0xD700000}), -1);
    EXPECT_EQ(i.column, 0);
    EXPECT_EQ(rte::RteAbsToMesh2Index(&i, {0x9880000 + 5 * 0x28000 + 7, 0xD700000 + 9 * 0x28000}), 0);
    EXPECT_EQ(i.column, 5);
    EXPECT_EQ(i.row, 9);
    AbsolutePoint a;
    rte::RteMesh2IndexToAbs(&a, i);
    EXPECT_EQ(a.x, 0x9880000 + 5 * 0x28000);
    EXPECT_EQ(a.y, 0xD700000 + 9 * 0x28000);

    const AbsolutePoint p{183195000, 247000123};
    for (std::uint16_t layer = 0; layer < 6; ++layer) {
        rte::RteLayerPosition pos;
        ASSERT_EQ(rte::RteAbsToLayerPos(&pos, p, layer), 0);
        AbsolutePoint back;
        ASSERT_EQ(rte::RteLayerPosToAbs(&back, pos, layer), 0);
        // The corner of the point's cell of the layer.
        static constexpr std::int32_t kUnits[] = {10240, 32768, 163840, 655360, 2621440, 10485760};
        const std::int32_t unit = kUnits[layer];
        EXPECT_EQ(back.x, p.x / unit * unit) << layer;
        EXPECT_EQ(back.y, p.y / unit * unit) << layer;
    }
    rte::RteLayerPosition pos;
    EXPECT_EQ(rte::RteAbsToLayerPos(&pos, p, 6), -1);
    EXPECT_EQ(rte::RteLayerPosToAbs(&a, pos, 6), -1);
    // Offsets: times the multiplier, plus half the divisor, over the divisor.
    rte::RteLayerPoint lp{{16, 16}, 3, -3};
    ASSERT_EQ(rte::RteLayerPointToAbs(&a, lp, 0), 0);
    EXPECT_EQ(a.x, 163840 + (3 * 5 + 1) / 2);
    EXPECT_EQ(a.y, 163840 + (-3 * 5 + 1) / 2);
}

bool TimeOf(const rte::RteLinkInfo&, std::uint32_t metres, std::uint32_t* seconds, void*) {
    *seconds = metres / 10;
    return true;
}

class ShapeWriter : public routefix::RouteStreamGrid {
protected:
    // The route as one section from its first link's start node (and to its last link's end node
    // when `end` is given): its record made, checked as a result block, and its first section.
    // The route points lie on the start node and on `endAt` (the end node), or on `startAt`
    // when given.
    void MakeRecord(const std::vector<LinkId>& path, const rte::RteTracePoint* end, std::pair<int, int> endAt = {0, 0},
                    const std::pair<int, int>* startAt = nullptr) {
        ASSERT_TRUE(OneSection(path.front(), end, endAt));
        if (startAt) {
            const auto p = data_.position(startAt->first, startAt->second);
            auto& h = rte::RteResultSections()[0].startHeader;
            ASSERT_EQ(h[2], p.xWord);
            ASSERT_EQ(h[1], p.yWord);
            h[3] = p.x;
            h[4] = p.y;
        }
        const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
        ASSERT_EQ(WriteStreams(slot), static_cast<int>(path.size()));
        ASSERT_EQ(rte::RteMakeShape(Stream2(), &record_, TimeOf, nullptr), 0);
        ASSERT_EQ(rte::CheckResultBlock(record_.data(), record_.size()), rte::Status::Ok);
        view_ = rte::BlockView(record_.data(), record_.size());
        std::uint32_t sections = 0;
        ASSERT_EQ(rte::FindRoute(view_, 1, at_, sections), rte::Status::Ok);
        ASSERT_EQ(sections, 1u);
        ASSERT_EQ(rte::ReadSection(view_, at_, 0, section_), rte::Status::Ok);
    }
    // The section's shape points: absolute positions with their x and y words.
    struct Point {
        XY at;
        std::uint16_t x, y;
    };
    std::vector<Point> Points() const {
        std::vector<Point> out;
        std::uint32_t base = 0;
        for (std::uint32_t i = 0; i < section_.pointCount; ++i) {
            std::uint16_t x = 0, y = 0;
            view_.u16(section_.pointPos(i), x);
            view_.u16(section_.pointPos(i) + 2, y);
            if (x & kShapeXNextBase) ++base;
            std::uint32_t lon = 0, lat = 0;
            view_.u32(section_.basePos(base), lon);
            view_.u32(section_.basePos(base) + 4, lat);
            const RouteBasePoint b{static_cast<std::int32_t>(lon), static_cast<std::int32_t>(lat)};
            const RouteShapePoint p{x, y};
            AbsolutePoint a;
            RouteShapePointToAbs(&b, &p, &a);
            out.push_back({{a.x, a.y}, x, y});
        }
        return out;
    }
    // The end nodes of the path's roads in travel order, as absolute positions.
    std::vector<XY> RoadPoints(const std::vector<LinkId>& path) const {
        std::vector<XY> out;
    for (const auto& l : path) {
        const auto [a, b] = Ends(l);
        for (const auto& n : {a, b}) {
            const auto p = data_.position(n.x, n.y);
            out.push_back({p.absX, p.absY});
        }
    }
        return out;
    }
    std::vector<std::uint8_t> record_;
    rte::BlockView view_{nullptr, 0};
    std::uint64_t at_ = 0;
    rte::SectionView section_;
};

// A route of one section from the start node of its first link to the end node of its last: the
// record passes the result block check, its shape is the road graph's polyline along the path
// (every detailed point, each one once), and its distance is the section's lengths.
TEST_F(ShapeWriter, RouteRecordOfTheReferencePath) {
    auto path = LongRoute();
    // End the route at a node inside a detailed mesh (not on its edge).
    while (path.size() > 2 && (Ends(path.back()).second.x % 512 == 0 || Ends(path.back()).second.y % 512 == 0))
        path.pop_back();
    const auto end = Ends(path.back()).second;
    const rte::RteTracePoint ep = NodePoint(end.x, end.y, path.back().link);
    ASSERT_NE(ep.point, 0);
    MakeRecord(path, &ep, {end.x, end.y});
    if (HasFatalFailure()) return;

    std::vector<XY> shape;
    const auto points = Points();
    for (const Point& p : points) shape.push_back(p.at);
    // Every link a piece: its last point ends the drawn line, and the next piece starts there;
    // apart from that no two neighbours at one position.
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool broken = (points[i].y & kShapeYBreak) != 0;
        breaks += broken;
        if (i > 0) {
            EXPECT_EQ(shape[i] == shape[i - 1], (points[i - 1].y & kShapeYBreak) != 0) << i;
        }
    }
    EXPECT_EQ(breaks, path.size());
    EXPECT_NE(points.back().y & kShapeYBreak, 0);
    EXPECT_EQ(Corners(shape), Corners(RoadPoints(path)));

    std::uint32_t general = 0, special = 0;
    rte::RteSectionLengths(Stream2(), 0, &general, &special);
    EXPECT_EQ(section_.words[0], general + special);
    std::uint32_t distance = 0;
    view_.u32(at_ + 4, distance);
    EXPECT_EQ(distance, general + special);
}

// A crossing name at the start node of a middle link: the record has one crossing entry with the
// name, on the shape point at that node.
TEST_F(ShapeWriter, CrossingNameOfAMiddleLink) {
    auto path = LongRoute();
    const std::size_t middle = path.size() / 2;
    const auto node = Ends(path[middle]).first;
    const rte::RteTracePoint np = StartNode(path[middle]);
    ASSERT_NE(np.point, 0);
    const std::string name = plat::Sjis("銀座四丁目");
    // The name record behind the node's block, named by the point's attribute field.
    const std::uint32_t mesh = static_cast<std::uint32_t>(np.meshHigh) << 16 | np.meshLow;
    auto detail = std::find_if(data_.details.begin(), data_.details.end(), [&](const auto& d) { return d.mesh == mesh; });
    ASSERT_NE(detail, data_.details.end());
    datakit::DetailBlockLayout layout;
    datakit::buildDetailBlock(*detail, &layout);
    datakit::DetailPoint* target = nullptr;
    for (std::size_t g = 0; g < detail->groups.size(); ++g)
        for (std::size_t l = 0; l < detail->groups[g].links.size(); ++l)
            for (std::size_t i = 0; i < detail->groups[g].links[l].points.size(); ++i)
                if ((layout.points[g][l][i] - layout.directory) / 2 == np.point) target = &detail->groups[g].links[l].points[i];
    ASSERT_NE(target, nullptr);
    target->yExtra = std::vector<std::uint16_t>{0, 0x1040};
    auto bytes = datakit::buildDetailBlock(*detail, &layout);
    bytes.resize((bytes.size() + 1) / 2 * 2);
    const std::size_t at = (bytes.size() - layout.directory) / 2;
    target->yExtra = std::vector<std::uint16_t>{static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(0x1040 | (at >> 16))};
    bytes = datakit::buildDetailBlock(*detail, &layout);
    bytes.resize((bytes.size() + 1) / 2 * 2);
    bytes.push_back(0x00);
    bytes.push_back(0x9F);
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    for (auto& b : data_.set.mapVolumes[0].blocks)
        if (b.kind == 0x10013 && b.code == (mesh << 16 | mesh >> 16)) b.data = bytes;
    Rewrite({});

    MakeRecord(path, nullptr);
    if (HasFatalFailure()) return;
    const rte::SectionView& sv = section_;
    const rte::BlockView& view = view_;
    ASSERT_EQ(sv.crossCount, 1u);
    std::uint32_t flags = 0, offset = 0;
    view.u32(sv.crossPos(0), flags);
    view.u32(sv.crossPos(0) + 4, offset);
    EXPECT_EQ(flags, kCrossHasName);
    std::uint16_t length = 0;
    view.u16(sv.crossTable + 4ull * offset + 2, length);
    ASSERT_EQ(length, name.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.at(sv.crossTable + 4ull * offset + 4)), length), name);
    // The flagged point lies at the node.
    int flagged = 0;
    const auto want = data_.position(node.x, node.y);
    for (const Point& p : Points()) {
        if (!(p.x & kShapeXCrossing)) continue;
        ++flagged;
        EXPECT_EQ(p.at, (XY{want.absX, want.absY}));
    }
    EXPECT_EQ(flagged, 1);
}

// A section that leaves its start road, goes round and comes back along the same road's other
// direction to the point where it started: start and end point lie on the one record of the two
// twin links. The start point trims only the first link and the end point only the last, so the
// record is written and its shape runs along the road, round and back.
TEST_F(ShapeWriter, StartAndEndOnTwinLinksOfOneRecord) {
    const auto interior = [](const datakit::RoadNode& n) { return n.x % 512 != 0 && n.y % 512 != 0; };
    std::vector<LinkId> path;
    for (std::uint32_t r = 0; r < graph_.roads.size() && path.empty(); ++r) {
        const auto& road = graph_.roads[r];
        const auto& rl = data_.roads[r];
        if (!rl.network || !rl.backward || road.oneWay || road.highway || road.local || !road.shape.empty()) continue;
        if (!interior(graph_.nodes[road.from])) continue;
        const LinkId out = data_.link({r, true}), back = data_.link({r, false});
        // Another link that leaves the far node.
        for (std::uint32_t q = 0; q < graph_.roads.size() && path.empty(); ++q) {
            if (q == r || !data_.roads[q].network || graph_.roads[q].highway || graph_.roads[q].local) continue;
            for (bool forward : {true, false}) {
                if (!forward && !data_.roads[q].backward) continue;
                const LinkId x = data_.link({q, forward});
                if (Ends(x).first.x != graph_.nodes[road.to].x || Ends(x).first.y != graph_.nodes[road.to].y) continue;
                const auto ref = datakit::referenceShortestPath(data_.set.networks, back, {x});
                if (!ref.found || ref.links.size() < 4) continue;
                path.push_back(out);
                path.insert(path.end(), ref.links.rbegin(), ref.links.rend());
                break;
            }
        }
    }
    ASSERT_FALSE(path.empty());
    const auto start = Ends(path.front()).first;
    const rte::RteTracePoint ep = NodePoint(start.x, start.y, path.back().link);
    ASSERT_NE(ep.point, 0);
    ASSERT_EQ(ep.point, StartNode(path.front()).point) << "one record, one point";
    MakeRecord(path, &ep, {start.x, start.y});
    if (HasFatalFailure()) return;
    std::vector<XY> shape;
    for (const Point& p : Points()) shape.push_back(p.at);
    EXPECT_EQ(Corners(shape), Corners(RoadPoints(path)));
}

// Route points inside the first and the last link, as the candidate search finds them: the
// trace starts and ends at the data's points around them, the section's first shape point is
// the start point and its last the end point (each within the shape points' 4-unit steps).
TEST_F(ShapeWriter, SectionRunsFromItsStartPointToItsEndPoint) {
    auto path = LongRoute();
    // A point a sixteenth of the way along a link (the roads at both ends are straight), in the
    // detailed mesh of the link's start node.
    const auto along = [&](const LinkId& l) {
        const auto [a, b] = Ends(l);
        EXPECT_TRUE(graph_.roads[RoadOf(l).road].shape.empty());
        return std::pair<int, int>{a.x + (b.x - a.x) / 16, a.y + (b.y - a.y) / 16};
    };
    const auto sameMesh = [&](const LinkId& l) {
        const auto a = Ends(l).first;
        const auto p = along(l);
        return data_.positionKey(a.x, a.y) == data_.positionKey(p.first, p.second);
    };
    while (path.size() > 3 && !sameMesh(path.back())) path.pop_back();
    ASSERT_GE(path.size(), 3u);
    ASSERT_TRUE(sameMesh(path.front()));
    const auto from = along(path.front()), to = along(path.back());
    // The end point's segment begins at the last link's start node.
    const auto lastStart = Ends(path.back()).first;
    const rte::RteTracePoint ep = NodePoint(lastStart.x, lastStart.y, path.back().link);
    ASSERT_NE(ep.point, 0);
    MakeRecord(path, &ep, to, &from);
    if (HasFatalFailure()) return;
    const auto points = Points();
    ASSERT_GE(points.size(), 3u);
    const auto abs = [&](std::pair<int, int> p) {
        const auto a = data_.position(p.first, p.second);
        return XY{a.absX, a.absY};
    };
    const XY want0 = abs(from), want1 = abs(to);
    EXPECT_NEAR(points.front().at.x, want0.x, 4);
    EXPECT_NEAR(points.front().at.y, want0.y, 4);
    EXPECT_NEAR(points.back().at.x, want1.x, 4);
    EXPECT_NEAR(points.back().at.y, want1.y, 4);
    // The rest of the shape is the roads' between the two points.
    auto road = RoadPoints(path);
    road.front() = points.front().at;
    road.back() = points.back().at;
    std::vector<XY> shape;
    for (const Point& p : points) shape.push_back(p.at);
    EXPECT_EQ(Corners(shape), Corners(road));
}

}  // namespace
