// The upper-level corridor: the fixed exit and region-pair tables complete and consistent, the
// level lists of a corridor with exits at both ends and a region via, the 112-parcel limit, the
// same-mesh part exchange and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_blocks.h"
#include "datakit/route_data_set.h"
#include "request/rte_error.h"
#include "search/corridor.h"
#include "search/mesh_slots.h"
#include "search/route_penalty.h"
#include "store/block_cache.h"

namespace {

TEST(CorridorTables, ExitTableIsCompleteAndConsistent) {
    for (std::uint16_t parcels : {1, 2, 4})
        for (std::uint16_t square = 0; square < 16; ++square) {
            SCOPED_TRACE(testing::Message() << parcels << " parcels, square " << square);
            std::size_t n = 0;
            const std::uint8_t* p = rte::RteExitPositions(parcels, square, &n);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(n, 4u);
            EXPECT_LE(n, 9u);
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_LT(p[i], 16);
                if (i > 0) {
                    EXPECT_LT(p[i - 1], p[i]);
                }
            }
        }
    std::size_t n = 1;
    EXPECT_EQ(rte::RteExitPositions(3, 0, &n), nullptr);
    EXPECT_EQ(n, 0u);
    // Two rows of the table.
    const std::uint8_t* p = rte::RteExitPositions(1, 12, &n);
    EXPECT_EQ(std::vector<int>(p, p + n), (std::vector<int>{0, 1, 2, 3, 4, 6, 8, 9, 12}));
    p = rte::RteExitPositions(2, 1, &n);
    EXPECT_EQ(std::vector<int>(p, p + n), (std::vector<int>{6, 7, 12, 13, 14, 15}));
}

TEST(CorridorTables, RegionPairTablesAreCompleteAndConsistent) {
    struct Table {
        std::uint16_t number;
        std::vector<std::size_t> vias;  // per row
    };
    const Table tables[] = {
        {1, {2, 5, 3, 8, 16, 1, 1, 1}},
        {2, {7, 6, 6, 6, 6, 3, 3, 4, 2, 1, 2, 2, 6, 6, 5, 5}},
    };
    for (const Table& t : tables) {
        std::size_t rows = 0;
        const rte::RteRegionPair* pairs = rte::RteRegionPairTable(t.number, &rows);
        ASSERT_EQ(rows, t.vias.size());
        for (std::size_t r = 0; r < rows; ++r) {
            SCOPED_TRACE(testing::Message() << "table " << t.number << " row " << r);
            for (const auto* rect : {&pairs[r].first, &pairs[r].second}) {
                EXPECT_LE((*rect)[0], (*rect)[1]);
                EXPECT_LE((*rect)[2], (*rect)[3]);
                for (std::uint16_t v : *rect) EXPECT_EQ(v & 0xF, 0);
            }
            std::set<std::uint32_t> seen;
            std::size_t n = 0;
            while (n < rte::kRegionVias && pairs[r].vias[n] != 0xFFFFFFFF) {
                const std::uint32_t v = pairs[r].vias[n++];
                EXPECT_EQ(v & 0x000F000F, 0u) << std::hex << v;  // no third-level digits
                EXPECT_TRUE(seen.insert(v).second) << std::hex << v;
            }
            EXPECT_EQ(n, t.vias[r]);
            // A row's own corner keys find it unless an earlier row holds them.
            const std::uint32_t first = static_cast<std::uint32_t>(pairs[r].first[2]) << 16 | pairs[r].first[0];
            const std::uint32_t second = static_cast<std::uint32_t>(pairs[r].second[2]) << 16 | pairs[r].second[0];
            EXPECT_LE(rte::RteFindRegionPair(first, second, t.number), r);
        }
    }
    EXPECT_EQ(rte::RteRegionPairTable(3, nullptr), nullptr);
}

constexpr std::uint32_t kOPrimary = 0x45805E80, kODigits = 0x00400000;
constexpr std::uint32_t kDPrimary = 0x44005E00, kDDigits = 0x00400000;
constexpr std::uint32_t kAreaKeys[8] = {kOPrimary, 0x46005E80, 0x45805F00, 0x46005F00,
                                        kDPrimary, 0x45805F00, 0xFFFFFFFF, 0x43805D80};

class Corridor : public ::testing::Test {
protected:
    // Writes the corridor block of `primary` with its part lists, the upper-parcel table and
    // the size index, and loads them.
    void Open(std::uint32_t primary, std::uint16_t n, std::vector<std::vector<datakit::CorridorRecord>> lists,
              bool upperTable = true) {
        datakit::RouteDataSet set;
        set.form = datakit::RouteDataForm::Directory;
        set.emptyVolumeList = true;
        set.sizeIndex = datakit::SizeIndex{};
        datakit::CorridorBlock c;
        c.key = primary;
        c.parcelCount = n;
        c.lists = std::move(lists);
        set.blocks.push_back({datakit::routeFullKind(0x3107), datakit::blockCacheKey(0x3107, primary),
                              datakit::buildCorridorBlock(c)});
        if (upperTable) {
            const std::vector<datakit::UpperParcelRecord> upper = {
                {0x45805E80, 0x2203, 100}, {0x46005E80, 0x2103, 110}, {0x45805F00, 0x0001, 120},
                {0x44005E00, 0x0000, 130}, {0x43805D80, 0x2203, 200}, {0x45005E80, 0x2203, 300},
            };
            set.blocks.push_back({datakit::routeFullKind(0x3010), datakit::blockCacheKey(0x3010, 0),
                                  datakit::buildUpperParcelTable(upper)});
        }
        dir_ = std::make_unique<routefix::TempDir>();
        datakit::writeRouteDataSet(set, dir_->path());
        rte::RteOpenDataSet(dir_->path().c_str(), 0);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        const std::uint32_t keys[] = {primary, rte::kKeyListEnd};
        ASSERT_EQ(rte::RteMeshLoadKind(0x3107, keys), 0);
        ASSERT_EQ(rte::RteMeshLoadKind(0x3009, nullptr), 0);
        if (upperTable) {
            ASSERT_EQ(rte::RteMeshLoadKind(0x3010, nullptr), 0);
        }
    }
    void TearDown() override {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    // O's corridor block: part 1 holds D's record, whose group 1 is the corridor.
    void OpenCorridor(const std::vector<std::uint16_t>& parcels, bool upperTable = true) {
        datakit::CorridorRecord r{kDPrimary, {{}, {parcels}, {}, {}}};
        Open(kOPrimary, 2, {{}, {r}}, upperTable);
    }
    static std::vector<std::uint32_t> List(const std::array<std::uint32_t, rte::kCorridorMax + 1>& l, std::uint16_t n) {
        EXPECT_EQ(l[n], 0xFFFFFFFFu);
        return {l.begin(), l.begin() + n};
    }
    std::unique_ptr<routefix::TempDir> dir_;
};

// O exits {103, 110, 120}, D exits {202, 203, 120}; the region via of row 5 of table 1 gives
// parcel 303 (the north-east part of its mesh); 120 is an exit at both ends.
TEST_F(Corridor, ExitsViasAndLevelLists) {
    OpenCorridor({10, 103, 11, 202, 120, 12});
    ASSERT_EQ(rte::RteSelectCorridor(kAreaKeys, kOPrimary, kODigits, kDPrimary, kDDigits, 4, 1), 0);
    const auto& l = rte::RteUpperLevelLists();
    EXPECT_EQ(List(l.middle, l.middleCount), (std::vector<std::uint32_t>{0x7A4000 | 103, 0xFA4000 | 120, 0xBA4000 | 202}));
    EXPECT_EQ(List(l.top, l.topCount),
              (std::vector<std::uint32_t>{0x3B8000 | 10, 0x3B8000 | 11, 0x3B8000 | 12, 0x3B8000 | 303}));
    EXPECT_EQ(rte::RteGetError(), 0);
}

// The corridor and its vias stay within 112 parcels: a via that would make it 113 is left out,
// a via already in the corridor is not added twice, a longer corridor is cut at 112.
TEST_F(Corridor, HundredAndTwelveParcels) {
    struct Case {
        const char* name;
        std::size_t corridor;
        bool withVia303;
        std::size_t top;
        bool has303;
    };
    const Case cases[] = {
        {"111 and the via", 111, false, 112, true},
        {"112, no room for the via", 112, false, 112, false},
        {"130 cut to 112", 130, false, 112, false},
        {"the via already listed", 20, true, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> parcels;
        for (std::size_t i = 0; i < c.corridor; ++i) parcels.push_back(static_cast<std::uint16_t>(1000 + i));
        if (c.withVia303) parcels.back() = 303;
        TearDown();
        OpenCorridor(parcels);
        ASSERT_EQ(rte::RteSelectCorridor(kAreaKeys, kOPrimary, kODigits, kDPrimary, kDDigits, 4, 1), 0);
        const auto& l = rte::RteUpperLevelLists();
        EXPECT_EQ(l.topCount, c.top);
        EXPECT_EQ(l.middleCount, 0);
        const auto top = List(l.top, l.topCount);
        EXPECT_EQ(std::count(top.begin(), top.end(), 0x3B8000u | 303), c.has303 ? 1 : 0);
    }
}

// O and D in one primary mesh of two parcels, O west and D east: the digits are exchanged, so
// the eastern part's record list is read and its group of the western part taken.
TEST_F(Corridor, SameMeshTakesTheHigherPart) {
    const datakit::CorridorRecord west{kOPrimary, {{{55}}, {{56}}}};
    const datakit::CorridorRecord east{kOPrimary, {{{77}}, {{78}}}};
    Open(kOPrimary, 2, {{west}, {east}});
    ASSERT_EQ(rte::RteSelectCorridor(kAreaKeys, kOPrimary, 0x00100000, kOPrimary, 0x00500000, 4, 4), 0);
    const auto& l = rte::RteUpperLevelLists();
    EXPECT_EQ(List(l.top, l.topCount), (std::vector<std::uint32_t>{0x3B8000 | 77}));
}

// The upper parcels of via keys (halves exchanged) and of candidates: a single parcel, the part
// of a divided mesh by the key's second-level digits, none for a mesh without a record.
TEST_F(Corridor, UpperParcels) {
    OpenCorridor({10});
    struct Case {
        std::uint32_t positionKey;
        std::uint16_t parcel;
    };
    const Case cases[] = {
        {0x45C15E83, 101},  // four parts, x digit 4, y digit 0: south-east
        {0x45805EC0, 102},  // y digit 4: north-west
        {0x46505E80, 111},  // two parts, x digit 5: east
        {0x45A05F10, 120},  // one parcel
        {0x44005E00, 0xFFFF},  // type 0
        {0x40005E00, 0xFFFF},  // no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.positionKey);
        EXPECT_EQ(rte::RteUpperParcelOf(c.positionKey << 16 | c.positionKey >> 16), c.parcel);
        rte::RteCandidate cand{};
        cand.mesh = c.positionKey;
        EXPECT_EQ(rte::RteUpperParcelOfCandidate(cand), c.parcel);
    }
}

TEST_F(Corridor, Errors) {
    struct Case {
        const char* name;
        std::uint32_t second;
        std::uint16_t oQuadrant;
        bool corridorOfO, upperTable;
        int result;
    };
    const Case cases[] = {
        {"quadrant 0", kDPrimary, 0, true, true, 32138},
        {"no corridor block", kDPrimary, 4, false, true, 32140},
        {"no record of the second mesh", 0x44005D80, 4, true, true, 32141},
        {"no upper-parcel table", kDPrimary, 4, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        datakit::CorridorRecord r{kDPrimary, {{}, {{10}}, {}, {}}};
        Open(c.corridorOfO ? kOPrimary : 0x47005E80, 2, {{}, {r}}, c.upperTable);
        EXPECT_EQ(rte::RteSelectCorridor(kAreaKeys, kOPrimary, kODigits, c.second, kDDigits, c.oQuadrant, 1), c.result);
        if (c.result > 0) {
            EXPECT_EQ(rte::RteGetError(), c.result);
        }
    }
}

TEST(CorridorRules, PartAndSquareIndexes) {
    struct Case {
        std::uint16_t n;
        std::uint32_t key;
        std::uint16_t part, square;
    };
    const Case cases[] = {
        {1, 0x00300050, 0, 1},       // x 3, y 5: no part, x mod 4 >= 2, y mod 4 < 2
        {2, 0x00500000, 1, 0},       // x 5
        {4, 0x00100060, 2, 8 + 2},   // north-west, y mod 4 = 2
        {4, 0x00700070, 3, 12 + 3},  // north-east
        {3, 0, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rte::RteMeshPartIndex(c.n, c.key), c.part) << c.n << " " << std::hex << c.key;
        EXPECT_EQ(rte::RteMeshSquareIndex(c.n, c.key), c.square) << c.n << " " << std::hex << c.key;
    }
}

}  // namespace
