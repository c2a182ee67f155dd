// The result streams and their readers on the synthetic route data set: a route link string of
// the reference shortest path written through the shape blocks and read back (links, upper-level
// points against the road graph's nodes), forced growth and rollback with small capacities, a
// section without route links, an access path record out of a word offset's reach; the shape of
// the route traced through the detailed blocks against the road graph's geometry; a 9-point node
// ring and crossing names cut at a CP932 character boundary on hand-written blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../route_stream_fixture.h"
#include "access/candidate_lengths.h"
#include "access/candidate_links.h"
#include "datakit/route_reference.h"
#include "platform/text.h"
#include "result/result_streams.h"
#include "result/shape_tracer.h"
#include "result/stream_readers.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"

namespace {

using datakit::LinkId;

using routefix::Step;

class ResultStreams : public routefix::RouteStreamGrid {};

const LinkId kFrom{rte::kKindBaseNetwork, 0x101, 0};

// A route written and read back: one section, every link in order with its class bits, lengths
// summed from the decoded length codes, and stream 1's points on the road graph's nodes.
TEST_F(ResultStreams, WrittenAndReadBack) {
    const auto path = LongRoute();
    ASSERT_GT(path.size(), 6u);
    const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
    rte::RteResultSectionsReset();
    rte::RteInitResultStreams();
    const auto plan = Plan();
    rte::RteStreamHeads heads;
    std::uint16_t done = 0;
    ASSERT_EQ(rte::RteWriteResultStreams(slot, &heads, plan.data(), &done), 0);
    EXPECT_EQ(done, path.size());
    EXPECT_EQ(rte::RteGetError(), 0);
    EXPECT_EQ(rte::RteStreamSectionCount(Stream2()), 1);
    EXPECT_EQ(ReadLinks(0), path);
    std::uint16_t a = 0, b = 0, c = 0;
    rte::RteSectionFlags(Stream2(), 0, &a, &b, &c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);

    // Lengths: every link's decoded length code x 4, the first and last taking the partial
    // lengths of the section block (0 here).
    std::uint32_t general = 0, special = 0, expected = 0;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) expected += rte::RteCostValue(LengthWord(path[i])) * 4;
    rte::RteSectionLengths(Stream2(), 0, &general, &special);
    EXPECT_EQ(general + special, expected);
    std::uint32_t total = 0;
    for (const auto& l : path) total += rte::RteCostValue(LengthWord(l));
    EXPECT_EQ(heads.data[2][0] | heads.data[2][1] << 8 | heads.data[2][2] << 16, total);

    // Stream 1: the first and last point of each record lie on the road's end nodes, within the
    // point words' 1/31 steps.
    const auto origin = data_.position(0, 0);
    auto frameX = [&](const rte::RteUpperPoint& p) {
        const int cells = ((p.cellX >> 4) * 5 + (p.cellX & 15)) - ((origin.xWord >> 4) * 5 + (origin.xWord & 15));
        return cells * 512 + p.x;
    };
    auto frameY = [&](const rte::RteUpperPoint& p) {
        const int cells = ((p.cellY >> 4) * 5 + (p.cellY & 15)) - ((origin.yWord >> 4) * 5 + (origin.yWord & 15));
        return cells * 512 + p.y;
    };
    for (std::uint16_t t = 0; t < path.size(); ++t) {
        rte::RteUpperPoint first, last;
        ASSERT_EQ(rte::RteStream1Points(Stream2(), Stream1(), 0, t, &first, &last), 0) << t;
        const Step st = RoadOf(path[t]);
        const auto& road = graph_.roads[st.road];
        const auto& from = graph_.nodes[st.forward ? road.from : road.to];
        const auto& to = graph_.nodes[st.forward ? road.to : road.from];
        EXPECT_NEAR(frameX(first), from.x, 17) << t;
        EXPECT_NEAR(frameY(first), from.y, 17) << t;
        EXPECT_NEAR(frameX(last), to.x, 17) << t;
        EXPECT_NEAR(frameY(last), to.y, 17) << t;
    }
    rte::RteUpperPoint p1, p2;
    EXPECT_EQ(rte::RteStream1Points(Stream2(), Stream1(), 0, static_cast<std::uint16_t>(path.size()), &p1, &p2), 0xFFFF);
}

// Small capacities: the streams grow by rebalancing and read back the same route; when the area
// cannot hold the route, stream 1's last entries are rolled back and both streams end with the
// same shorter route.
TEST_F(ResultStreams, GrowthAndRollback) {
    const auto path = LongRoute();
    const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
    const auto plan = Plan();
    rte::RteResultSectionsReset();
    rte::RteInitResultStreams(1024, 80, 108);
    std::uint16_t done = 0;
    ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0);
    EXPECT_EQ(done, path.size());
    EXPECT_EQ(ReadLinks(0), path);
    const auto& s0 = rte::RteResultStreamState(0);
    const auto& s1 = rte::RteResultStreamState(1);
    const auto& s2 = rte::RteResultStreamState(2);
    EXPECT_EQ(s0.capacity + s1.capacity + s2.capacity, 1024u + 80u + 108u);
    EXPECT_LE(s1.used, s1.capacity);
    EXPECT_LE(s2.used, s2.capacity);

    // The rollback: an area too small for the route.
    for (std::uint32_t cap : {80u, 120u, 200u}) {
        rte::RteResetError();
        rte::RteResultSectionsReset();
        rte::RteInitResultStreams(76, cap, 108);
        ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0) << cap;
        EXPECT_LT(done, path.size()) << cap;
        const auto got = ReadLinks(0);
        EXPECT_EQ(got, std::vector<LinkId>(path.begin(), path.begin() + done)) << cap;
        EXPECT_EQ(rte::RteResultStreamState(1).entriesWritten, done);
        EXPECT_EQ(rte::RteResultStreamState(2).entriesWritten, done);
        rte::RteUpperPoint a, b;
        if (done > 0) {
            EXPECT_NE(rte::RteStream1Points(Stream2(), Stream1(), 0, static_cast<std::uint16_t>(done - 1), &a, &b), 0xFFFF);
        }
        EXPECT_EQ(rte::RteStream1Points(Stream2(), Stream1(), 0, done, &a, &b), 0xFFFF);
    }
}

// Growth moves stream 2: the word offsets of its access path records move with it, so the start
// path read back after the writing is the record that was named.
TEST_F(ResultStreams, AccessPathOffsetsFollowAMovedStream) {
    const auto path = LongRoute();
    const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
    std::uint8_t* packing = rte::RtePackingArea();
    const std::uint32_t copy = 30000, record = 10000;
    std::memcpy(packing + rte::kPackingAccessWord, &copy, 4);
    const std::uint16_t words[10] = {7, 0x1AA2, 0x13A2, 111, 222, 0, 0, 1, 0, 0};
    std::memcpy(packing + copy + record, words, sizeof words);
    rte::RteResultSectionsReset();
    rte::RteResultSections()[0].start[0].parcel = path[0].parcel;
    rte::RteResultSections()[0].start[0].accessPath = record;
    const auto plan = Plan();
    // The access area copy lies behind the (small) stream area, as in the packing area.
    for (std::uint32_t cap2 : {108u, 4096u}) {
        rte::RteInitResultStreams(1024, 80, cap2);
        const std::uint8_t* before = rte::RteResultStreamState(2).data;
        std::uint16_t done = 0;
        ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0) << cap2 << " err " << rte::RteGetError();
        EXPECT_EQ(done, path.size());
        EXPECT_NE(rte::RteResultStreamState(2).data, before);
        std::uint16_t a = 0, l = 0, e = 0;
        rte::RteSectionFlags(Stream2(), 0, &a, &l, &e);
        EXPECT_EQ(a, 1);
        std::uint16_t pa[4], pb[4], kind = 0, value = 0;
        rte::RteSectionEndPoints(Stream2(), 0, 1, pa, pb, &kind, &value);
        EXPECT_EQ((std::vector<std::uint16_t>(pa, pa + 4)), (std::vector<std::uint16_t>{0x13A2, 0x1AA2, 111, 222})) << cap2;
    }
    const std::uint32_t standard = rte::kPackingAccessCopy;
    std::memcpy(packing + rte::kPackingAccessWord, &standard, 4);
}

// Three sections, the second without route links: three section entries, the second with no
// block; stream 1 has an empty record there; the first section's block keeps its words.
TEST_F(ResultStreams, SectionWithoutLinks) {
    const auto path = LongRoute();
    const std::uint16_t k = static_cast<std::uint16_t>(path.size() / 2), n = static_cast<std::uint16_t>(path.size());
    const std::uint16_t slot = StringSlot(path, {k, k, n});
    const auto plan = Plan();
    rte::RteResultSectionsReset();
    for (auto& r : rte::RteResultSections()) r.startHeader = {1, 2, 3, 4, 5, 6, 7}, r.endHeader = {8, 9, 10, 11, 12, 13, 14};
    rte::RteInitResultStreams();
    std::uint16_t done = 0;
    ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0);
    EXPECT_EQ(done, n);
    EXPECT_EQ(rte::RteStreamSectionCount(Stream2()), 3);
    std::uint16_t a = 0, b = 0, c = 0;
    rte::RteSectionFlags(Stream2(), 1, &a, &b, &c);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ReadLinks(0), std::vector<LinkId>(path.begin(), path.begin() + k));
    EXPECT_TRUE(ReadLinks(1).empty());
    EXPECT_EQ(ReadLinks(2), std::vector<LinkId>(path.begin() + k, path.end()));
    std::uint16_t points = 0;
    std::uint32_t record = 0;
    ASSERT_EQ(rte::RteStream1Section(Stream1(), 1, &points, &record), 0);
    EXPECT_EQ(points, 0);
    ASSERT_EQ(rte::RteStream1Section(Stream1(), 2, &points, &record), 0);
    EXPECT_GT(points, 0);
    // Section 0's block: its candidate list words stay "none", its end points as written.
    std::uint16_t pa[4], pb[4], kind = 0, value = 0;
    rte::RteSectionEndPoints(Stream2(), 0, 2, pa, pb, &kind, &value);
    EXPECT_EQ(pb[0], 10);
    EXPECT_EQ(pb[1], 9);
    EXPECT_EQ(kind, 2);  // the end candidate has no point: its coarse point
    EXPECT_EQ(rte::RteResultSections()[1].secondStartList, 0xFFFF);
}

// An access path record that a u16 word offset of stream 2 cannot reach fails the writing with
// 32104 instead of wrapping.
TEST_F(ResultStreams, AccessPathOutOfReach) {
    const auto path = LongRoute();
    const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
    const auto plan = Plan();
    rte::RteResultSectionsReset();
    rte::RteResultSections()[0].start[0].parcel = path[0].parcel;
    rte::RteResultSections()[0].start[0].accessPath = 20000;
    std::uint8_t* word = rte::RtePackingArea() + rte::kPackingAccessWord;
    const std::uint32_t far = 200000;
    std::memcpy(word, &far, 4);
    rte::RteInitResultStreams();
    std::uint16_t done = 0;
    EXPECT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrResultStream);
    // Within reach it is written and read back as the section's start path.
    rte::RteResetError();
    const std::uint32_t near = rte::kPackingAccessCopy;
    std::memcpy(word, &near, 4);
    rte::RteInitResultStreams();
    ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0);
    std::uint16_t a = 0, b = 0, c = 0;
    rte::RteSectionFlags(Stream2(), 0, &a, &b, &c);
    EXPECT_EQ(a, 1);
}

// An upper-level group: each entry is expanded through the level-2 block into the links of the
// most detailed level, grouped by parcel, the first and last link of each expansion marked, a
// record read backward giving its links last to first as the opposite links (+1); an entry with
// both class bits is written without them and marks the link written before it; the class flag.
TEST_F(ResultStreams, UpperLevelEntriesExpandThroughLevelTwo) {
    constexpr std::uint16_t kUpper = 0x21, kWord = 0x4000 | kUpper;
    datakit::ExpansionBlock shapes;
    shapes.kind = datakit::kKindShapeUpper;
    shapes.parcel = kUpper;
    shapes.records = {{0x13001A00, {{0x22, {0x0101, 0x0202, 0x0303}}}, {}}, {0x13001A00, {{0x23, {0x0404, 0x1F1F}}}, {}}};
    shapes.links = {{0, false}, {0, true}, {1, false}, {1, true}};
    datakit::ExpansionBlock level2;
    level2.kind = datakit::kKindExpansion;
    level2.parcel = kUpper;
    level2.records = {{0, {}, {{0x101, {{4, 100}, {6, 200}}}, {0x102, {{8, 300}}}}}, {0, {}, {{0x102, {{10, 50}}}}}};
    level2.links = shapes.links;
    Rewrite({{datakit::routeFullKind(datakit::kKindShapeUpper), datakit::blockCacheKey(datakit::kKindShapeUpper, kUpper),
              datakit::buildExpansionBlock(shapes)},
             {datakit::routeFullKind(datakit::kKindExpansion), datakit::blockCacheKey(datakit::kKindExpansion, kUpper),
              datakit::buildExpansionBlock(level2)}});
    const std::vector<LinkId> links{{0x3104, kWord, 0}, {0x3104, kWord, 3}, {0x3104, kWord, 2}};
    const std::uint16_t slot = StringSlot(links, {3});
    void* data = nullptr;
    rte::RteWorkSlotGet(slot, &data);
    auto* string = static_cast<rte::RteRouteLinkString*>(data);
    string->entries[0].length = 1000;
    string->entries[1].length = 0x8000 | 20;
    string->entries[2].length = 0xC000;
    std::vector<rte::RteLoadPlanMesh> meshes{{nullptr, 0x2108, kWord}, {nullptr, 0x2110, kWord}};
    meshes[0].next = &meshes[1];
    const std::vector<rte::RteLoadPlanStep> plan{{&meshes[0], nullptr, 0}, {nullptr, nullptr, 0xFFFF}};
    rte::RteResultSectionsReset();
    rte::RteInitResultStreams();
    rte::RteStreamHeads heads;
    std::uint16_t done = 0;
    ASSERT_EQ(rte::RteWriteResultStreams(slot, &heads, plan.data(), &done), 0);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(rte::RteGetError(), 0);
    struct Got {
        std::uint16_t parcel, link;
        std::uint8_t both, one;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> got;
    rte::RteLinkInfo info;
    for (std::uint16_t k = 0; rte::RteLinkInfoAt(Stream2(), 0, k, 0, &info) == 0; ++k)
        got.push_back({info.parcel, info.link, info.bothClassBits, info.oneClassBit});
    EXPECT_EQ(got, (std::vector<Got>{{0x101, 4, 0, 0}, {0x101, 6, 0, 0}, {0x102, 8, 0, 0}, {0x102, 11, 1, 0}, {0x102, 10, 0, 0}}));
    // The length words: first and last marks of each expansion.
    const std::uint8_t* s2 = heads.data[2];
    const std::size_t block = 2u * rte::RteWord(s2 + 8 + 4);
    EXPECT_EQ(rte::RteWord(s2 + block + 36), 2);  // two parcel groups
    const std::uint16_t words[] = {rte::RteWord(s2 + block + 44 + 6), rte::RteWord(s2 + block + 44 + 10),
                                   rte::RteWord(s2 + block + 56 + 6), rte::RteWord(s2 + block + 56 + 10),
                                   rte::RteWord(s2 + block + 56 + 14)};
    EXPECT_EQ(words[0], 0x8000 | 100);
    EXPECT_EQ(words[1], 200);
    EXPECT_EQ(words[2], 0x4000 | 300);
    EXPECT_EQ(words[3], 0xC000 | 50);
    EXPECT_EQ(words[4], 0xC000 | 50);
    EXPECT_EQ(s2[0] | s2[1] << 8, 700);  // the decoded lengths
    // Stream 1: the second entry's points read backward.
    rte::RteUpperPoint a, b;
    ASSERT_EQ(rte::RteStream1Points(Stream2(), Stream1(), 0, 1, &a, &b), 0);
    rte::RteUpperPoint first, last;
    rte::RteDecodeUpperPoint(0x1300, 0x1A00, 0x23, 0x1F1F, &first);
    rte::RteDecodeUpperPoint(0x1300, 0x1A00, 0x23, 0x0404, &last);
    EXPECT_EQ(a.x, 512);  // point word 0x1F1F: the cell's far corner
    EXPECT_EQ(a.y, 512);
    EXPECT_EQ(b.x, 4 * 512 / 31);
    EXPECT_EQ(a.cellX, first.cellX);
    EXPECT_EQ(b.cellY, last.cellY);
    EXPECT_EQ(rte::RteStream1Points(Stream2(), Stream1(), 0, 2, &a, &b), 1);  // both class bits
    // The class flag of the string.
    rte::RteMarkClassFlag(0, nullptr);
    rte::RteMarkClassFlag(1, string->entries);
    rte::RteMarkClassFlag(0xFFFF, heads.data[2]);
    EXPECT_EQ(rte::RteWord(heads.data[2] + 6), 1);

    // A link beyond the expansion table: 32105.
    string->entries[1].link = 9;
    rte::RteResetError();
    rte::RteInitResultStreams();
    EXPECT_EQ(rte::RteWriteResultStreams(slot, &heads, plan.data(), &done), -1);
    EXPECT_EQ(rte::RteGetError(), rte::kErrExpansionLink);
}

// A group holds at most 100 entries: 101 entries of one parcel are two groups, the second
// beginning at entry 100, where the load plan's step for that index is applied.
TEST_F(ResultStreams, HundredAndOneEntriesAreTwoGroups) {
    const auto& n = data_.set.networks.front();
    std::vector<LinkId> links;
    for (std::uint16_t i = 0; i < 101; ++i) links.push_back({rte::kKindBaseNetwork, n.parcel, static_cast<std::uint16_t>(i % n.links.size())});
    const std::uint16_t slot = StringSlot(links, {101});
    const std::uint32_t area = data_.primaryKeys.at(0);
    for (std::uint16_t key : {101, 100}) {
        auto plan = Plan();
        rte::RteLoadPlanMesh extra{nullptr, 0x3103, area};
        plan.insert(plan.end() - 1, rte::RteLoadPlanStep{&extra, nullptr, key});
        rte::RteResultSectionsReset();
        rte::RteInitResultStreams();
        std::uint16_t done = 0;
        ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0);
        EXPECT_EQ(done, 101);
        EXPECT_EQ(ReadLinks(0), links);
        EXPECT_EQ(rte::RteMeshIsLoaded(0x3103, area), key == 100 ? 0 : -1) << key;
    }
}

// The candidate point lists of a section: the first start and end candidates' lists behind the
// section's data, their offsets in the block, the second candidates' offsets handed back; every
// candidate marked as having none. A section without links writes no list and leaves the
// section before it as it was.
TEST_F(ResultStreams, CandidatePointLists) {
    // Candidates beside the road x = 960 whose walks each record one mesh-edge point.
    std::vector<rte::RteMeshListEntry> list{{data_.positionKey(512, 1024), 970 - 512, 1300 - 1024}, {rte::kKeyListEnd, 0, 0}};
    rte::RteCandidateParams p;
    p.radius1 = p.radius2 = p.radius3 = 30;
    std::array<rte::RteCandidate, rte::kCandidatesPerSide> found{};
    ASSERT_EQ(rte::RteFindCandidateLinks(list.data(), p, found.data(), 0xFFFF, 0xFFFF, 0, 0x13), 2);
    std::uint16_t poolCount = 0;
    const rte::RteCandidatePoint* pool = rte::RteCandidatePoints(&poolCount);
    ASSERT_GE(poolCount, 2);

    const auto path = LongRoute();
    const std::uint16_t k = static_cast<std::uint16_t>(path.size() / 2), n = static_cast<std::uint16_t>(path.size());
    const std::uint16_t slot = StringSlot(path, {k, k, n});
    const auto plan = Plan();
    rte::RteResultSectionsReset();
    auto& secs = rte::RteResultSections();
    secs[0].start = {found[0], found[1]};
    secs[0].end = {found[1], found[0]};
    secs[1].start = {found[0], found[1]};  // the section without links
    std::uint16_t f0 = 0, c0 = 0, f1 = 0, c1 = 0;
    rte::RteCandidatePointsOf(found[0].upperAux, &f0, &c0);
    rte::RteCandidatePointsOf(found[1].upperAux, &f1, &c1);
    ASSERT_EQ(c0, 1);
    ASSERT_EQ(c1, 1);
    rte::RteInitResultStreams();
    std::uint16_t done = 0;
    ASSERT_EQ(rte::RteWriteResultStreams(slot, nullptr, plan.data(), &done), 0);
    const std::uint8_t* s2 = rte::RteResultStreamState(2).data;
    const std::size_t block = 2u * rte::RteWord(s2 + 8 + 4);
    auto listAt = [&](std::uint16_t offset) { return s2 + block + 2u * offset; };
    auto expectList = [&](std::uint16_t offset, std::uint16_t first) {
        ASSERT_NE(offset, 0xFFFF);
        const std::uint8_t* l = listAt(offset);
        EXPECT_EQ(rte::RteWord(l), 1);
        EXPECT_EQ(rte::RteWord(l + 4), pool[first].meshLow);
        EXPECT_EQ(rte::RteWord(l + 8), pool[first].x);
        EXPECT_EQ(rte::RteWord(l + 14), pool[first].length);
    };
    expectList(rte::RteWord(s2 + block + 14), f0);
    expectList(secs[0].secondStartList, f1);
    expectList(rte::RteWord(s2 + block + 30), f1);
    expectList(secs[0].secondEndList, f0);
    for (const auto* side : {&secs[0].start, &secs[0].end, &secs[1].start})
        for (const auto& c : *side) EXPECT_EQ(c.upperAux, 0xFFFF);
    EXPECT_EQ(secs[1].secondStartList, 0xFFFF);
    // Section 0's block offsets were not taken by the empty section.
    expectList(rte::RteWord(s2 + block + 14), f0);
}

// ---- the shape ----

struct Collected {
    std::vector<rte::RteTracePoint> points;
};

std::uint16_t Collect(const rte::RteLinkInfo&, const rte::RteTracePoint* p, std::size_t n, void* context) {
    auto* c = static_cast<Collected*>(context);
    for (std::size_t i = 0; i < n; ++i)
        if (c->points.empty() || !(c->points.back() == p[i])) c->points.push_back(p[i]);
    return 0;
}

using routefix::Corners;
using routefix::XY;

// The route's shape traced through the detailed blocks, link after link from the first link's
// start node, across mesh edges and along reversed stretches, equals the polyline of the road
// graph's nodes along the reference path.
TEST_F(ResultStreams, ShapeOfTheRouteIsTheReferenceGeometry) {
    for (const auto& [a, b] : std::vector<std::pair<LinkId, LinkId>>{
             {kFrom, {rte::kKindBaseNetwork, data_.set.networks.back().parcel,
                      static_cast<std::uint16_t>(data_.set.networks.back().links.size() - 1)}},
             {{rte::kKindBaseNetwork, data_.set.networks.back().parcel, 1}, kFrom}}) {
        const auto path = Path(a, b);
        ASSERT_FALSE(path.empty());
        const std::uint16_t slot = StringSlot(path, {static_cast<std::uint16_t>(path.size())});
        rte::RteResultSectionsReset();
        ASSERT_EQ(WriteStreams(slot), static_cast<int>(path.size()));
        rte::RteWorkSlotFree(slot);

        // The cursor: the detailed point where the first link's stretch begins.
        rte::RteTracePoint cursor = StartNode(path[0]);
        ASSERT_NE(cursor.point, 0);

        Collected got;
        rte::RteLinkInfo info;
        for (std::uint16_t k = 0; rte::RteLinkInfoAt(Stream2(), 0, k, 0, &info) == 0; ++k) {
            info.firstLink = info.lastLink = 0;
            std::vector<rte::RteTracePoint> list;
            ASSERT_EQ(rte::RteTraceLinkShape(info, &cursor, 1, rte::RteTraceEnds{}, &list, Collect, &got), 0) << k << " link " << info.parcel << ":" << info.link << " cursor " << std::hex << cursor.meshHigh << " " << cursor.meshLow << " " << std::dec << cursor.point << " road " << RoadOf(path[k]).road << (RoadOf(path[k]).forward ? "f" : "b") << " prev " << (k ? RoadOf(path[k-1]).road : 0);
            EXPECT_TRUE(list.empty());
        }
        const auto origin = data_.position(0, 0);
        auto cells = [](std::uint16_t w) { return (w >> 4) * 5 + (w & 15); };
        std::vector<XY> shape;
        for (const auto& p : got.points) {
            rte::RteDetailBlock blk;
            ASSERT_TRUE(rte::RteRouteBlock(p.meshHigh, p.meshLow, 1, &blk));
            rte::RteDetailSections sec;
            ASSERT_TRUE(rte::RteDetailBlockSections(blk, &sec));
            int x = 0, y = 0;
            ASSERT_TRUE(rte::RteDetailPointXY(blk, sec.directory + 2 * p.point, &x, &y));
            shape.push_back({(cells(p.meshHigh) - cells(origin.xWord)) * 512 + x,
                             (cells(p.meshLow) - cells(origin.yWord)) * 512 + y});
        }
        std::vector<XY> expected;
        for (const auto& l : path) {
            const Step st = RoadOf(l);
            const auto& r = graph_.roads[st.road];
            for (auto n : {st.forward ? r.from : r.to, st.forward ? r.to : r.from})
                expected.push_back({graph_.nodes[n].x, graph_.nodes[n].y});
        }
        EXPECT_EQ(Corners(shape), Corners(expected));
        rte::RteRouteBlocksRelease();
    }
}

// A link located in the detailed block of its start: the point where its extent begins is the
// point at its start node; a link of another parcel is not found.
TEST_F(ResultStreams, LocateLinkAtItsStart) {
    const auto path = LongRoute();
    const rte::RteTracePoint node = StartNode(path[0]);
    ASSERT_NE(node.point, 0);
    const std::uint16_t location[4] = {0, 0x13, node.meshLow, node.meshHigh};
    std::uint16_t point = 0;
    ASSERT_EQ(rte::RteLocateLinkAt(location, path[0].parcel, path[0].link, &point), 0);
    EXPECT_EQ(point, node.point);
    EXPECT_EQ(rte::RteLocateLinkAt(location, 0x3FF, path[0].link, &point), -1);
}

// An access path run: the points of its record from its first to its last point offset, in
// record order for travel with the route and from the higher to the lower offset against it;
// kept for the caller as the run is a first link.
TEST_F(ResultStreams, AccessRunBothWays) {
    const auto path = LongRoute();
    const rte::RteTracePoint node = StartNode(path[0]);
    // The offsets of the record that holds the node's point.
    std::vector<std::uint16_t> record;
    for (const auto& d : data_.details) {
        if (d.mesh != (static_cast<std::uint32_t>(node.meshHigh) << 16 | node.meshLow)) continue;
        datakit::DetailBlockLayout layout;
        datakit::buildDetailBlock(d, &layout);
        for (const auto& group : layout.points)
            for (const auto& rec : group) {
                std::vector<std::uint16_t> offsets;
                for (std::size_t p : rec) offsets.push_back(static_cast<std::uint16_t>((p - layout.directory) / 2));
                if (std::find(offsets.begin(), offsets.end(), node.point) != offsets.end()) record = offsets;
            }
    }
    ASSERT_GE(record.size(), 2u);
    rte::RteLinkInfo info;
    info.where = 1;
    info.firstLink = 1;
    info.pieceMeshHigh = node.meshHigh;
    info.pieceMeshLow = node.meshLow;
    info.runFirst = record.front();
    info.runLast = record.back();
    for (int direction : {1, 0}) {
        rte::RteTracePoint cursor{};
        std::vector<rte::RteTracePoint> list;
        ASSERT_EQ(rte::RteTraceLinkShape(info, &cursor, direction, rte::RteTraceEnds{}, &list, nullptr, nullptr), 0);
        std::vector<std::uint16_t> got;
        for (const auto& p : list) got.push_back(p.point);
        auto want = record;
        if (direction == 0) std::reverse(want.begin(), want.end());
        EXPECT_EQ(got, want) << direction;
        EXPECT_EQ(list.front().meshHigh, node.meshHigh);
    }
    rte::RteRouteBlocksRelease();
}

// ---- hand-written blocks ----

// A block with one record whose first point joins a node ring of `ring` points (the others are
// single-point records).
std::vector<std::uint8_t> RingBlock(std::size_t ring, datakit::DetailBlockLayout* layout) {
    datakit::DetailBlock b;
    b.mesh = 0x13A013A0;
    b.parcels = {{0x101, 512, 512}};
    datakit::DetailGroup g;
    for (std::size_t i = 0; i < ring; ++i) {
        datakit::DetailLink l;
        datakit::DetailPoint p0, p1;
        p0.x = p0.y = 100;
        p0.node = 1;
        p0.stretchLink = static_cast<std::uint16_t>(2 * i + 10);
        p1.x = 200;
        p1.y = static_cast<std::uint16_t>(100 + 10 * i);
        p1.reverseLink = static_cast<std::uint16_t>(2 * i + 11);
        l.points = {p0, p1};
        g.links.push_back(l);
    }
    b.groups = {g};
    return datakit::buildDetailBlock(b, layout);
}

// A node ring of 8 points is walked round to its start (no stretch of the link: 0xFFFF); a ring
// of 9 points does not close within 8 steps and fails the trace with 1.
TEST(ShapeTracer, NodeRingOfNinePointsFails) {
    for (std::size_t ring : {8u, 9u}) {
        datakit::GridSpec spec;
        auto data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        const std::uint32_t mesh = 0x13A013A0;  // outside the grid's frame
        datakit::DetailBlockLayout layout;
        const auto bytes = RingBlock(ring, &layout);
        data.set.mapVolumes[0].blocks.push_back({0x10013, mesh << 16 | mesh >> 16, bytes, std::nullopt});
        routefix::TempDir dir;
        datakit::writeSyntheticRouteData(data, dir.path());
        rte::RteOpenDataSet(dir.path().c_str(), data.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteTracePoint cursor{0x13A0, 0x13A0, 1, static_cast<std::uint16_t>((layout.points[0][0][0] - layout.directory) / 2)};
        rte::RteLinkInfo info;
        info.parcel = 0x101;
        info.link = 999;
        std::vector<rte::RteTracePoint> list;
        EXPECT_EQ(rte::RteTraceLinkShape(info, &cursor, 1, rte::RteTraceEnds{}, &list, nullptr, nullptr),
                  ring == 8 ? 0xFFFF : 1);
        // A link of a record within the first 8 points of the ring is found.
        info.link = 10 + 2 * 5;
        EXPECT_EQ(rte::RteTraceLinkShape(info, &cursor, 1, rte::RteTraceEnds{}, &list, nullptr, nullptr), 0);
        rte::RteRouteBlocksRelease();
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
}

TEST(ShapeTracer, NeighbourMeshAcrossEdges) {
    // Level 1: one detailed mesh; sub 4 east goes to sub 0 of the next secondary mesh.
    EXPECT_EQ(rte::RteNeighbourMesh(0x13A413A2, 1, 3 << 13), 0x13B013A2u);
    EXPECT_EQ(rte::RteNeighbourMesh(0x13B013A2, 1, 2 << 13), 0x13A413A2u);
    EXPECT_EQ(rte::RteNeighbourMesh(0x13A213A4, 1, 1 << 13), 0x13A213B0u);
    EXPECT_EQ(rte::RteNeighbourMesh(0x13A213B0, 1, 4 << 13), 0x13A213A4u);
    // Level 2: a whole secondary mesh.
    EXPECT_EQ(rte::RteNeighbourMesh(0x13A013A0, 2, 3 << 13), 0x13B013A0u);
    EXPECT_EQ(rte::RteNeighbourMesh(0x13A013A0, 2, 0), 0x13A013A0u);
}

// A crossing name: the point's attribute field names a name record 0x9F00; at most 16 bytes,
// cut before a double-byte character that would not fit.
TEST(ShapeTracer, CrossingNamesAreCutAtACharacterBoundary) {
    struct Case {
        std::string name;
        std::size_t expected;
    };
    const std::string kanji = plat::Sjis("東京駅前交差点北");   // 8 double-byte characters, 16 bytes
    const std::string odd = "A" + plat::Sjis("東京駅前交差点北");  // 17 bytes: the last character does not fit
    for (const Case& c : {Case{"GINZA 4", 7}, Case{kanji, 16}, Case{odd, 15}, Case{"ABCDEFGHIJKLMNOPQRST", 16}}) {
        datakit::DetailBlock b;
        b.mesh = 0x13A213A2;
        b.parcels = {{0x101, 512, 512}};
        datakit::DetailLink l;
        datakit::DetailPoint p0, p1;
        p0.x = p0.y = 10;
        p0.yExtra = std::vector<std::uint16_t>{0, 0x1040};
        p1.x = p1.y = 20;
        l.points = {p0, p1};
        b.groups = {datakit::DetailGroup{0, {l}}};
        datakit::DetailBlockLayout layout;
        auto bytes = datakit::buildDetailBlock(b, &layout);
        // The name record behind the block, at a word offset from the directory.
        while (bytes.size() % 2) bytes.push_back(0);
        const std::size_t target = (bytes.size() - layout.directory) / 2;
        b.groups[0].links[0].points[0].yExtra = std::vector<std::uint16_t>{static_cast<std::uint16_t>(target), 0x1040};
        bytes = datakit::buildDetailBlock(b, &layout);
        while (bytes.size() % 2) bytes.push_back(0);
        ASSERT_EQ((bytes.size() - layout.directory) / 2, target);
        bytes.push_back(0x00);
        bytes.push_back(0x9F);
        bytes.push_back(static_cast<std::uint8_t>(c.name.size()));
        bytes.insert(bytes.end(), c.name.begin(), c.name.end());
        const rte::RteDetailBlock blk{bytes.data(), bytes.size()};
        char name[16];
        std::uint16_t length = 0;
        const std::uint16_t point = static_cast<std::uint16_t>((layout.points[0][0][0] - layout.directory) / 2);
        ASSERT_EQ(rte::RteCrossingName(blk, point, name, &length), 0) << c.name;
        EXPECT_EQ(length, c.expected);
        EXPECT_EQ(std::string(name, length), c.name.substr(0, c.expected));
        // The other point has no name.
        const std::uint16_t other = static_cast<std::uint16_t>((layout.points[0][0][1] - layout.directory) / 2);
        EXPECT_EQ(rte::RteCrossingName(blk, other, name, &length), -1);
    }
}

}  // namespace
