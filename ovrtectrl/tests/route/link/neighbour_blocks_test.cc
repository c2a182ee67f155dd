// The detailed blocks around a mesh: mesh distances and the 3 x 3 loader at a corner where
// secondary and primary meshes meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../route_store_fixture.h"
#include "detail_blocks.h"
#include "link/neighbour_blocks.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

std::uint32_t Code(std::uint16_t x, std::uint16_t y) { return std::uint32_t{x} << 16 | y; }
std::uint32_t Swap(std::uint32_t v) { return v << 16 | v >> 16; }

TEST(NeighbourBlocks, MeshDelta) {
    struct Case {
        const char* what;
        std::uint32_t a, b;
        std::int32_t dx, dy;
    };
    for (const Case& c : {
             Case{"the same mesh", Code(0x1CA4, 0x1A13), Code(0x1CA4, 0x1A13), 0, 0},
             Case{"east into the next secondary mesh", Code(0x1C84, 0x1A00), Code(0x1C90, 0x1A00), 1, 0},
             Case{"east into the next primary mesh", Code(0x1CF4, 0x1A00), Code(0x1D00, 0x1A00), 1, 0},
             Case{"west across a primary edge", Code(0x1D00, 0x1A00), Code(0x1CF4, 0x1A00), -1, 0},
             Case{"south across a primary edge", Code(0x1D00, 0x1A00), Code(0x1D00, 0x19F4), 0, -1},
             Case{"north-east, two meshes", Code(0x1C83, 0x1A04), Code(0x1C90, 0x1A11), 2, 2},
             Case{"nine meshes east", Code(0x1C82, 0x1A00), Code(0x1CA1, 0x1A00), 9, 0},
         }) {
        SCOPED_TRACE(c.what);
        std::int32_t dx = 99, dy = 99;
        rte::RteDetailMeshDelta(c.a, c.b, &dx, &dy);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
}

// The centre lies in the south-west corner of its primary mesh: its west and south neighbours
// lie in other primary meshes. The north-east block is missing from the data.
TEST(NeighbourBlocks, ThreeByThreeAtAMeshCorner) {
    const std::uint16_t columns[3] = {0x1CF4, 0x1D00, 0x1D01};
    const std::uint16_t rows[3] = {0x19F4, 0x1A00, 0x1A01};
    routefix::TempDir dir;
    routefix::WriteEmptyVolumeList(dir.path());
    std::vector<std::uint32_t> keys;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t code = Code(columns[c], rows[r]);
            keys.push_back(code);
            if (c == 2 && r == 2) continue;
            detailfix::Block desc;
            desc.mesh = code;
            desc.groups.push_back(detailfix::Group{{detailfix::Record{0, 0, {{1, 1}, {2, 2}}, {}, {}}}, 0});
            datakit::StdBlock file;
            file.kind = 0x10013;
            file.code = Swap(code);  // the store files meshes rows high
            file.data = detailfix::Build(desc).bytes;
            datakit::writeFile(dir.path() + "/" + datakit::stdFilePath(file.kind, file.code),
                               datakit::buildStdFile(file));
        }
    }
    keys.push_back(0xFFFFFFFF);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    rte::RteMeshSlotsInit();
    rte::RteResetError();
    ASSERT_EQ(rte::RteMeshLoadKind(0x13, keys.data()), 0);

    std::uint16_t count = 0;
    rte::RteNeighbourGrid grid;
    std::array<rte::RteSortedBlock, rte::kNeighbourSortedMax> sorted;
    rte::RteLoadNeighbourBlocks(Code(0x1D00, 0x1A00), &count, &grid, &sorted);
    EXPECT_EQ(count, 8);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "column " << c << " row " << r);
            const std::size_t slot = rte::NeighbourSlot(c, r);
            const rte::RteDetailBlock& b = grid.blocks[slot];
            if (c == 2 && r == 2) {
                EXPECT_EQ(b.data, nullptr);
                continue;
            }
            ASSERT_NE(b.data, nullptr);
            std::uint16_t kind = 0, width = 0, height = 0;
            std::uint32_t mesh = 0;
            ASSERT_TRUE(rte::RteDetailBlockHeader(b, &kind, &mesh, &width, &height));
            EXPECT_EQ(mesh, Code(columns[c], rows[r]));
            EXPECT_EQ(grid.meshes[slot], mesh);
            // Pointers into the block find its slot.
            EXPECT_EQ(rte::RteBlockIndexOf(count, b.data, sorted), slot);
            EXPECT_EQ(rte::RteBlockIndexOf(count, b.data + b.size - 1, sorted), slot);
        }
    }
    EXPECT_EQ(rte::NeighbourSlot(1, 1), rte::kNeighbourCentre);
    // The sorted list: an empty entry, then the blocks by address.
    EXPECT_EQ(sorted[0].address, nullptr);
    for (std::size_t i = 2; i <= count; ++i) EXPECT_LT(sorted[i - 1].address, sorted[i].address);
    // A pointer in no block.
    const std::uint8_t outside = 0;
    EXPECT_EQ(rte::RteBlockIndexOf(count, &outside, sorted), 0);
    EXPECT_EQ(rte::RteBlockIndexOf(count, nullptr, sorted), 0);
    // The missing block's slot failed to load, which the slots report when it is asked for.
    EXPECT_EQ(rte::RteGetError(), rte::kErrSlotUnusable);

    // Without any loaded block nothing is found.
    rte::RteMeshSlotsInit();
    rte::RteLoadNeighbourBlocks(Code(0x1D00, 0x1A00), &count, &grid, &sorted);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(grid.blocks[rte::kNeighbourCentre].data, nullptr);
    rte::RteCloseDataSet();
}

}  // namespace
