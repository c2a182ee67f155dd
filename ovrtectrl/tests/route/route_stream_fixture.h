// The synthetic grid with a route on it: the reference shortest path between two links in the
// direction of travel, written as a route link string into a work slot with its section ends,
// and a load plan that loads every shape block, so that the result streams can be written from
// it and read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "datakit/route_reference.h"
#include "result/result_streams.h"
#include "result/shape_tracer.h"
#include "result/stream_readers.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "synthetic_grid_fixture.h"

namespace routefix {

using datakit::LinkId;

struct Step {
    std::uint32_t road;
    bool forward;
};

// A polyline with repeated points and points on a straight line between their neighbours left out.
struct XY {
    std::int64_t x, y;
    bool operator==(const XY&) const = default;
};
inline std::vector<XY> Corners(std::vector<XY> v) {
    v.erase(std::unique(v.begin(), v.end()), v.end());
    std::vector<XY> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0 && i + 1 < v.size()) {
            const XY a = out.back(), b = v[i], c = v[i + 1];
            if ((b.x - a.x) * (c.y - b.y) == (b.y - a.y) * (c.x - b.x)) continue;
        }
        out.push_back(v[i]);
    }
    return out;
}

class RouteStreamGrid : public SyntheticGrid {
public:
    // A long route: from the first link of the south-west parcel to the last link of the
    // north-east one.
    std::vector<LinkId> LongRoute() {
        const auto& last = data_.set.networks.back();
        return Path({rte::kKindBaseNetwork, 0x101, 0},
                    {rte::kKindBaseNetwork, last.parcel, static_cast<std::uint16_t>(last.links.size() - 1)});
    }
    // The streams written from the route link string in `slot` with the plan of Plan(); the
    // number of entries expanded, or -1 when the writing failed.
    int WriteStreams(std::uint16_t slot) {
        const auto plan = Plan();
        rte::RteInitResultStreams();
        std::uint16_t done = 0;
        return rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done) == 0 ? done : -1;
    }
    // The reference path between two links, in the direction of travel (from b to a).
    std::vector<LinkId> Path(const LinkId& a, const LinkId& b) {
        const auto ref = datakit::referenceShortestPath(data_.set.networks, a, {b});
        EXPECT_TRUE(ref.found);
        // The search runs against the direction of travel: the route is the path read backward.
        return std::vector<LinkId>(ref.links.rbegin(), ref.links.rend());
    }
    Step RoadOf(const LinkId& l) const {
        for (std::uint32_t r = 0; r < data_.roads.size(); ++r) {
            const auto& rl = data_.roads[r];
            if (!rl.network || rl.parcel != l.parcel) continue;
            if (rl.forward == l.link) return {r, true};
            if (rl.backward && *rl.backward == l.link) return {r, false};
        }
        ADD_FAILURE() << "no road";
        return {0, true};
    }
    std::uint16_t LengthWord(const LinkId& l) const {
        for (const auto& n : data_.set.networks)
            if (n.parcel == l.parcel) return rte::RteCostCode(n.links[l.link].length);
        return 0;
    }
    // The links written into a route link string in a work slot, with the section ends.
    std::uint16_t StringSlot(const std::vector<LinkId>& links, std::vector<std::uint16_t> ends) {
        const std::uint16_t slot = rte::RteWorkSlotAlloc(sizeof(rte::RteRouteLinkString));
        EXPECT_NE(slot, 0xFFFF);
        void* data = nullptr;
        rte::RteWorkSlotGet(slot, &data);
        auto* s = static_cast<rte::RteRouteLinkString*>(data);
        std::memset(s, 0xFF, sizeof *s);
        for (std::size_t i = 0; i < links.size(); ++i)
            s->entries[i] = {links[i].parcel, links[i].link, LengthWord(links[i]), 0};
        rte::RteSectionEnds().fill(0xFFFF);
        for (std::size_t i = 0; i < ends.size(); ++i) rte::RteSectionEnds()[i] = ends[i];
        return slot;
    }
    // A plan that loads every shape block at the start.
    std::vector<rte::RteLoadPlanStep> Plan() {
        meshes_.clear();
        meshes_.reserve(data_.set.networks.size());
        for (const auto& n : data_.set.networks) meshes_.push_back({nullptr, 0x2208, n.parcel});
        for (std::size_t i = 0; i + 1 < meshes_.size(); ++i) meshes_[i].next = &meshes_[i + 1];
        return {{&meshes_[0], nullptr, 0}, {nullptr, nullptr, 0xFFFF}};
    }
    rte::RteStreamBytes Stream2() const {
        const auto& s = rte::RteResultStreamState(2);
        return {s.data, static_cast<std::size_t>(rte::RtePackingArea() + rte::kPackingAreaBytes - s.data)};
    }
    rte::RteStreamBytes Stream1() const {
        const auto& s = rte::RteResultStreamState(1);
        return {s.data, s.used};
    }
    // The parcel-group links of section s as read back.
    std::vector<LinkId> ReadLinks(std::uint16_t s) const {
        std::vector<LinkId> v;
        rte::RteLinkInfo info;
        for (std::uint16_t k = 0; rte::RteLinkInfoAt(Stream2(), s, k, 0, &info) == 0; ++k)
            if (info.where == 0) v.push_back({rte::kKindBaseNetwork, info.parcel, info.link});
        return v;
    }
    // The word offset of the point at frame position (x, y) in the detailed block there that
    // belongs to a record carrying link number `link` (as stretch or reverse link); 0 when none.
    rte::RteTracePoint NodePoint(int x, int y, std::uint16_t link) const {
        const auto p = data_.position(x, y);
        rte::RteTracePoint out{p.xWord, p.yWord, 1, 0};
        for (const auto& d : data_.details) {
            if (d.mesh != (static_cast<std::uint32_t>(p.xWord) << 16 | p.yWord)) continue;
            datakit::DetailBlockLayout layout;
            datakit::buildDetailBlock(d, &layout);
            for (std::size_t g = 0; g < d.groups.size(); ++g)
                for (std::size_t l = 0; l < d.groups[g].links.size(); ++l) {
                    const auto& pts = d.groups[g].links[l].points;
                    bool carries = false;
                    for (const auto& pt : pts) carries = carries || pt.stretchLink == link || pt.reverseLink == link;
                    if (!carries) continue;
                    for (std::size_t i = 0; i < pts.size(); ++i)
                        if (pts[i].x == p.x && pts[i].y == p.y && out.point == 0)
                            out.point = static_cast<std::uint16_t>((layout.points[g][l][i] - layout.directory) / 2);
                }
        }
        return out;
    }
    // The end nodes of a link's road in the direction of travel.
    std::pair<datakit::RoadNode, datakit::RoadNode> Ends(const LinkId& l) const {
        const Step st = RoadOf(l);
        const auto& r = graph_.roads[st.road];
        return {graph_.nodes[st.forward ? r.from : r.to], graph_.nodes[st.forward ? r.to : r.from]};
    }
    // The point at a link's start node in the record that carries it.
    rte::RteTracePoint StartNode(const LinkId& l) const {
        const auto n = Ends(l).first;
        return NodePoint(n.x, n.y, l.link);
    }
    // The result sections reset to one section from the start node of `first` (and to `end`
    // when given); false when the start node has no point.
    // The route points lie on the nodes: their feet are the nodes' positions in their meshes
    // (`endAt` the end node's frame position).
    bool OneSection(const LinkId& first, const rte::RteTracePoint* end,
                    std::pair<std::int32_t, std::int32_t> endAt = {0, 0}) const {
        const rte::RteTracePoint sp = StartNode(first);
        if (sp.point == 0) return false;
        rte::RteResultSectionsReset();
        auto& rec = rte::RteResultSections()[0];
        const auto from = Ends(first).first;
        const auto fp = data_.position(from.x, from.y);
        rec.startHeader = {0, sp.meshLow, sp.meshHigh, fp.x, fp.y, 0, 0};
        rec.start[0].fromPoint = sp.point;
        if (end) {
            const auto ep = data_.position(endAt.first, endAt.second);
            rec.endHeader = {0, end->meshLow, end->meshHigh, ep.x, ep.y, 0, 0};
            rec.end[0].fromPoint = end->point;
        }
        return true;
    }
    // Adds blocks to the data set (replacing those of the same kind and key), writes it again and
    // opens it with the detailed and coarse link blocks loaded.
    void Rewrite(const std::vector<datakit::RouteBlock>& blocks) {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
        for (const auto& b : blocks) {
            auto& all = data_.set.blocks;
            all.erase(std::remove_if(all.begin(), all.end(),
                                     [&](const datakit::RouteBlock& o) { return o.kind == b.kind && o.key == b.key; }),
                      all.end());
            all.push_back(b);
        }
        datakit::writeSyntheticRouteData(data_, dir_.path());
        rte::RteOpenDataSet(dir_.path().c_str(), data_.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        for (const auto* list : {&data_.details, &data_.coarse}) {
            std::vector<std::uint32_t> keys;
            for (const auto& d : *list) keys.push_back(d.mesh);
            keys.push_back(rte::kKeyListEnd);
            ASSERT_EQ(rte::RteMeshLoadKindWide(list->front().kind, keys.data()), 0);
        }
    }
    std::vector<rte::RteLoadPlanMesh> meshes_;
};


}  // namespace routefix
