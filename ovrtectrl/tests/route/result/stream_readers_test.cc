// The stream readers on a link stream written by hand from the format: a section with start and
// end access paths (two pieces, a run without points) and three parcel-group links, and a
// section without route links; every position, the lookups back, lengths with the partial and
// path lengths, end points, flags; the upper-level point decoding at its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "result/stream_readers.h"

namespace {

class Bytes {
public:
    explicit Bytes(std::size_t n) : b_(n, 0) {}
    void W(std::size_t at, std::uint16_t v) {
        b_.at(at) = static_cast<std::uint8_t>(v);
        b_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
    }
    void D(std::size_t at, std::uint32_t v) {
        W(at, static_cast<std::uint16_t>(v));
        W(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    rte::RteStreamBytes View() const { return {b_.data(), b_.size()}; }
    std::vector<std::uint8_t> b_;
};

constexpr std::size_t kBlock = 104, kStart = 200, kEnd = 320;

// An access path record: pieces of (mesh, runs of (first, last, length, points)).
struct Run {
    std::uint16_t first, last, length, points;
};
struct Piece {
    std::uint32_t mesh;
    std::vector<Run> runs;
};
void Path(Bytes& b, std::size_t at, std::uint16_t firstLength, std::uint16_t total, const std::vector<Piece>& pieces) {
    b.W(at, 9);
    b.D(at + 2, pieces.front().mesh);
    b.W(at + 6, 11);
    b.W(at + 8, 12);
    b.W(at + 12, firstLength);
    b.W(at + 16, static_cast<std::uint16_t>(pieces.size()));
    b.W(at + 18, total);
    std::size_t p = at + 20;
    for (const Piece& pc : pieces) {
        b.D(p, pc.mesh);
        b.D(p + 4, static_cast<std::uint32_t>(pc.runs.size()));
        p += 8;
        for (const Run& r : pc.runs) {
            b.W(p, r.first);
            b.W(p + 2, r.last);
            b.W(p + 4, r.length);
            b.W(p + 8, r.points);
            p += 12 + 4u * r.points;
        }
    }
}

Bytes Stream() {
    Bytes b(512);
    b.W(4, 2);
    b.W(8, 0x0101), b.W(10, kStart / 2), b.W(12, kBlock / 2), b.W(14, kEnd / 2);
    b.W(16, 0x0101), b.W(18, kStart / 2), b.W(20, 0xFFFF), b.W(22, 0xFFFF);
    const std::uint16_t head[16] = {0, 0x1AA2, 0x13A2, 10, 20, 55, 0xFFFF, 0xFFFF,
                                    0, 0x1AA3, 0x13A3, 30, 40, 0xFFFF, 77, 0xFFFF};
    for (int i = 0; i < 16; ++i) b.W(kBlock + 2 * i, head[i]);
    b.W(kBlock + 32, 400);
    b.W(kBlock + 34, 800);
    b.W(kBlock + 36, 2);
    std::size_t g = kBlock + 44;
    b.W(g, 0x101), b.W(g + 2, 2), b.W(g + 4, 0x8000 | 5), b.W(g + 6, 0x8000 | 100), b.W(g + 8, 6), b.W(g + 10, 200);
    g += 12;
    b.W(g, 0x102), b.W(g + 2, 1), b.W(g + 4, 0xC000 | 7), b.W(g + 6, 0x4000 | 300);
    Path(b, kStart, 33, 500, {{0x13A21AA2, {{10, 20, 111, 1}, {20, 30, 222, 0}}}, {0x13A31AA2, {{40, 50, 333, 0}}}});
    Path(b, kEnd, 66, 1000, {{0x13A31AA3, {{60, 70, 444, 0}, {70, 80, 555, 0}}}});
    return b;
}

TEST(StreamReaders, PositionsOfASection) {
    const Bytes b = Stream();
    const auto s2 = b.View();
    EXPECT_EQ(rte::RteStreamSectionCount(s2), 2);
    struct Want {
        std::uint16_t where, a, b;  // section links: parcel, link; runs: first, last
    };
    const Want want[] = {{1, 10, 20}, {1, 20, 30}, {1, 40, 50}, {0, 0x101, 5},
                         {0, 0x101, 6}, {0, 0x102, 7}, {2, 60, 70}, {2, 70, 80}};
    for (std::uint16_t k = 0; k < 8; ++k) {
        rte::RteLinkInfo info;
        ASSERT_EQ(rte::RteLinkInfoAt(s2, 0, k, 8, &info), 0) << k;
        EXPECT_EQ(info.where, want[k].where) << k;
        if (info.where == 0) {
            EXPECT_EQ(info.parcel, want[k].a);
            EXPECT_EQ(info.link, want[k].b);
        } else {
            EXPECT_EQ(info.runFirst, want[k].a);
            EXPECT_EQ(info.runLast, want[k].b);
        }
        EXPECT_EQ(info.firstLink, k == 0);
        EXPECT_EQ(info.lastLink, k == 7);
        std::uint16_t position = 0;
        ASSERT_EQ(rte::RteFindLinkPosition(s2, 0, info, &position), 0) << k;
        EXPECT_EQ(position, k);
    }
    rte::RteLinkInfo info;
    EXPECT_EQ(rte::RteLinkInfoAt(s2, 0, 8, 8, &info), 0xFFFF);
    ASSERT_EQ(rte::RteLinkInfoAt(s2, 0, 3, 8, &info), 0);
    EXPECT_EQ(info.oneClassBit, 1);
    EXPECT_EQ(info.sectionStart, 1);
    EXPECT_EQ(info.startPoint, 55);
    EXPECT_EQ(info.startWord2, 0x13A2);
    EXPECT_EQ(info.startWord1, 0x1AA2);
    ASSERT_EQ(rte::RteLinkInfoAt(s2, 0, 5, 8, &info), 0);
    EXPECT_EQ(info.bothClassBits, 1);
    EXPECT_EQ(info.sectionEnd, 1);
    EXPECT_EQ(info.endWord10, 0x13A3);
    EXPECT_EQ(info.endPoint, 0xFFFF);
    std::uint16_t before = 0;
    ASSERT_EQ(rte::RteSectionLinkIndex(s2, 0, 4, &before, &info), 0);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(info.link, 6);
    EXPECT_EQ(rte::RteSectionLinkIndex(s2, 0, 2, &before, &info), 0xFFFF);  // an access run

    // The section without links: every position is a run of its start path.
    std::uint16_t a = 0, l = 0, e = 0;
    rte::RteSectionFlags(s2, 1, &a, &l, &e);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(e, 0);
    for (std::uint16_t k = 0; k < 3; ++k) {
        ASSERT_EQ(rte::RteLinkInfoAt(s2, 1, k, 3, &info), 0);
        EXPECT_EQ(info.where, 1);
        EXPECT_EQ(rte::RteSectionLinkIndex(s2, 1, k, &before, &info), 0xFFFF);
    }
    EXPECT_EQ(rte::RteLinkInfoAt(s2, 1, 3, 3, &info), 0xFFFF);
    EXPECT_EQ(rte::RteLinkInfoAt(s2, 2, 0, 1, &info), 0xFFFF);
}

TEST(StreamReaders, LengthsAndEndPoints) {
    const Bytes b = Stream();
    const auto s2 = b.View();
    // Runs: their own lengths, the record's word 6 for the first run of a start path and the last
    // of an end path; links: the partial lengths at the section's ends, else the length x 4.
    const std::uint32_t want[] = {33, 222, 333, 400, 800, 800, 444, 66};
    for (std::uint16_t k = 0; k < 8; ++k) {
        rte::RteLinkInfo info;
        ASSERT_EQ(rte::RteLinkInfoAt(s2, 0, k, 8, &info), 0);
        std::uint32_t length = 0;
        rte::RteLinkLength(s2, info, 0, &length);
        EXPECT_EQ(length, want[k]) << k;
    }
    std::uint32_t general = 0, special = 0;
    rte::RteSectionLengths(s2, 0, &general, &special);
    EXPECT_EQ(special, 400u);                     // the one-class link, at its partial length
    EXPECT_EQ(general, 500u + 1000u + 800u + 800u);  // the paths' totals, the other links
    std::uint16_t pa[4], pb[4], kind = 0, value = 0;
    rte::RteSectionEndPoints(s2, 0, 1, pa, pb, &kind, &value);
    EXPECT_EQ((std::vector<std::uint16_t>(pa, pa + 4)), (std::vector<std::uint16_t>{0x13A2, 0x1AA2, 11, 12}));
    EXPECT_EQ((std::vector<std::uint16_t>(pb, pb + 4)), (std::vector<std::uint16_t>{0x13A2, 0x1AA2, 10, 20}));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 55);
    rte::RteSectionEndPoints(s2, 0, 2, pa, pb, &kind, &value);
    EXPECT_EQ((std::vector<std::uint16_t>(pb, pb + 4)), (std::vector<std::uint16_t>{0x13A3, 0x1AA3, 30, 40}));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, 77);
    rte::RteSectionEndPoints(s2, 1, 2, pa, pb, &kind, &value);  // no block, no end path
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(pb[0], 0);
}

// A cut stream: records and runs that leave the bytes are not read.
TEST(StreamReaders, CutStreamsEndTheWalk) {
    const Bytes whole = Stream();
    for (std::size_t n : {0u, 7u, 40u, 150u, 230u, 330u}) {
        const rte::RteStreamBytes s2{whole.b_.data(), n};
        rte::RteLinkInfo info;
        std::uint16_t k = 0;
        while (k < 20 && rte::RteLinkInfoAt(s2, 0, k, 0, &info) == 0) ++k;
        EXPECT_LT(k, 8) << n;
        std::uint32_t g = 0, s = 0;
        rte::RteSectionLengths(s2, 0, &g, &s);
    }
}

TEST(StreamReaders, UpperPointDecoding) {
    rte::RteUpperPoint p;
    rte::RteDecodeUpperPoint(0x1300, 0x1A00, 0x25, 0x001F, &p);
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.cellX, 0x1320);
    EXPECT_EQ(p.cellY, 0x1A50);
    rte::RteDecodeUpperPoint(0, 0, 0, 0xFFFF, &p);  // a class-marked point word
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 512);
    EXPECT_EQ(p.cellX & 7, 7);
    EXPECT_EQ(p.cellY & 7, 7);
}

}  // namespace
