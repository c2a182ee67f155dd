// The per-section link lists: a hand-written link stream of one section over links of two meshes
// and the reverse network files that datakit writes from the format's description; each
// transition's code and turn class, the turn times, and the failures (a missing file or
// connection, a full cache).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_blocks.h"
#include "result/link_lists.h"

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct Link {
    std::uint16_t mesh, link;
};

// A link stream of one section without access paths: one parcel group per run of links of one
// mesh.
std::vector<std::uint8_t> Stream(const std::vector<Link>& links) {
    std::vector<std::uint8_t> b(104 + 44, 0);
    Put16(b, 4, 1);
    Put16(b, 8, 0x0101);
    Put16(b, 10, 0xFFFF);
    Put16(b, 12, 104 / 2);
    Put16(b, 14, 0xFFFF);
    std::uint16_t groups = 0;
    std::size_t countAt = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i == 0 || links[i].mesh != links[i - 1].mesh) {
            b.resize(b.size() + 4);
            Put16(b, b.size() - 4, links[i].mesh);
            countAt = b.size() - 2;
            ++groups;
        }
        b.resize(b.size() + 4);
        Put16(b, b.size() - 4, links[i].link);
        Put16(b, b.size() - 2, 100);
        Put16(b, countAt, static_cast<std::uint16_t>(b[countAt] + 1));
    }
    Put16(b, 104 + 36, groups);
    return b;
}

class LinkLists : public ::testing::Test {
protected:
    void Write(const datakit::ReverseNetwork& n) {
        const std::string path = dir_.path() + "/" + datakit::reverseNetworkPath(n.kind, n.parcel);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        datakit::writeFile(path, datakit::buildReverseNetworkFile(n));
    }
    void TearDown() override { rte::RteFreeLinkLists(); }
    routefix::TempDir dir_;
};

// Mesh 0x101: link 0 leads on to link 1 (base 40, code 43: class 1), link 1 to link 2 (code
// 45: class 2) and to link 3 (not taken), link 2 into link 0 of mesh 0x102 (code 50: class 3);
// mesh 0x102: link 0 to link 4 (code 7 past base 0: no class).
TEST_F(LinkLists, TransitionsWithTheirTurnClasses) {
    datakit::ReverseNetwork a;
    a.parcel = 0x101;
    a.links = {{0xFFFF, 40, {{43, 1, false}}},
               {0xFFFF, 40, {{40, 3, false}, {45, 2, false}}},
               {0x102, 40, {{50, 0, true}}}};
    datakit::ReverseNetwork b;
    b.parcel = 0x102;
    b.links.resize(5);
    b.links[0].connections = {{7, 4, false}};
    Write(a);
    Write(b);
    const auto stream = Stream({{0x101, 0}, {0x101, 1}, {0x101, 2}, {0x102, 0}, {0x102, 4}});
    ASSERT_EQ(rte::RteBuildLinkLists(dir_.path(), {stream.data(), stream.size()}), 0);
    std::uint32_t count = 0;
    const std::uint32_t* entries = nullptr;
    ASSERT_EQ(rte::RteGetLinkList(1, 0, &count, &entries), 0);
    const std::vector<std::uint32_t> want = {43u | 1u << 30, 45u | 2u << 30, 50u | 3u << 30, 7u};
    EXPECT_EQ(std::vector<std::uint32_t>(entries, entries + count), want);
    const std::uint32_t seconds[] = {30, 60, 120, 0};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rte::RteTurnTime(want[i]), seconds[i]) << i;
    EXPECT_EQ(rte::RteGetLinkList(1, 1, &count, &entries), -1) << "one section";
    EXPECT_EQ(rte::RteGetLinkList(2, 0, &count, &entries), -1) << "one route";

    // A link without a connection to the link that follows it, or a mesh without its file,
    // fails the build and leaves no list.
    a.links[1].connections.pop_back();
    Write(a);
    EXPECT_EQ(rte::RteBuildLinkLists(dir_.path(), {stream.data(), stream.size()}), -1);
    EXPECT_EQ(rte::RteGetLinkList(1, 0, &count, &entries), -1);
    const auto other = Stream({{0x101, 0}, {0x103, 0}});
    EXPECT_EQ(rte::RteBuildLinkLists(dir_.path(), {other.data(), other.size()}), -1);
}

// The access times: the speed by bits 14 and 15 of the link word, metres x 18 / (speed x 5).
TEST(LinkTimes, BySpeedOfTheLinkWordsClass) {
    EXPECT_EQ(rte::RteLinkTime(0, 1000), 180u);
    EXPECT_EQ(rte::RteLinkTime(0x4000, 1000), 90u);
    EXPECT_EQ(rte::RteLinkTime(0x8000, 1000), 60u);
    EXPECT_EQ(rte::RteLinkTime(0xC000, 1000), 180u);
    EXPECT_EQ(rte::RteLinkTime(0, 99), 17u);  // 17.82 cut
}

// The reverse-file cache holds 400 files: a 401st is not loaded.
TEST_F(LinkLists, FullCacheLoadsNoFurtherFile) {
    for (std::uint16_t m = 1; m <= 401; ++m) {
        datakit::ReverseNetwork n;
        n.parcel = m;
        n.links.resize(1);
        Write(n);
    }
    rte::RteRevCacheClear();
    for (std::uint16_t m = 1; m <= 400; ++m)
        ASSERT_NE(rte::RteLoadRevFile(dir_.path(), 0x3206, m), nullptr) << m;
    EXPECT_EQ(rte::RteLoadRevFile(dir_.path(), 0x3206, 401), nullptr);
    EXPECT_NE(rte::RteLoadRevFile(dir_.path(), 0x3206, 7), nullptr) << "a cached file is still answered";
    EXPECT_EQ(rte::RteLoadRevFile(dir_.path(), 0x2208, 7), nullptr) << "no file for another kind";
    rte::RteRevCacheClear();
    EXPECT_NE(rte::RteLoadRevFile(dir_.path(), 0x3206, 401), nullptr);
    rte::RteRevCacheClear();
}

}  // namespace
