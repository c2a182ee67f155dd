// The VICS links along route links, from tables that the converter built out of datakit's
// conversion blocks and route-to-VICS files: whole links, partial ends, links without VICS data,
// the layer of a route mesh, the link buffer across calls, and damaged tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

#include "../traffic_tables_fixture.h"
#include "convert/icnv_main.h"
#include "convert/icnv_table.h"
#include "convert/rttg_table.h"

namespace rte {
// Runs rte_to_vics_links on small hand-made tables and compares ids, lengths and cuts; PrintTo
// sits in the type's own namespace so that googletest finds it and prints mismatches readably.
// Icnv and Rttg describe the two inputs, Build writes them and has icnv_main convert them, and
// Links asks for one span and copies the answer out of the shared buffer. A test must call Build
// before it can expect VICS links. A count of -1 is a failure, while 0 is a valid empty answer.
// The damage test alters the built tables in shared memory, in place.
void PrintTo(const VicsLinkPart& p, std::ostream* os) {
    *os << std::hex << "{" << p.id << std::dec << " " << p.length << " " << p.startCut << " " << p.endCut << "}";
}
}  // namespace rte

namespace {

using datakit::IcnvMesh;
using datakit::IcnvTable;
using datakit::IcnvVicsLink;
using datakit::RttgFile;
using datakit::RttgGroup;
using datakit::RttgLinkData;
using datakit::RttgTree;
using datakit::RttgVicsEntry;
using datakit::vicsLinkId;
using rte::VicsLinkPart;

constexpr std::uint16_t kRef = 0x2030;    // reference mesh of every link
constexpr std::uint16_t kNext = 0x2131;   // a mesh of the same primary mesh
constexpr std::uint16_t kNoIcnv = 0x2232; // a mesh of that primary mesh without conversion block

// A VICS link that both layers can use: the first list holds its 2-layer records, the second its
// 3-layer ones, as only2 and only3 below show. The length counts in units of 10 m, so 30 comes
// back from the lookup as 300.
IcnvVicsLink Both(std::uint16_t n, std::uint16_t len10m) {
    return IcnvVicsLink{n, len10m, {{0x0123, 7, 20, 0, 0xFFFF}, {0x0124, 8, 5, 0, 0xFFFF}}, {{0x4003, 2, 20, 0, 0xFFFF}}};
}

IcnvTable Icnv() {
    IcnvTable t;
    IcnvVicsLink only2{10, 60, {{0x0125, 1, 60, 0, 0xFFFF}}, {}};
    IcnvVicsLink only3{11, 70, {}, {{0x4003, 9, 70, 0, 0xFFFF}}};
    // Number 8 and mesh kNoIcnv are left out on purpose: route links 5 and 6 of mesh 12 refer to
    // them and must fail.
    t.meshes = {
        IcnvMesh{kRef, {Both(5, 30), Both(6, 50), Both(7, 40), Both(2003, 20), Both(9000, 10), only2, only3}, 3, true},
        IcnvMesh{kNext, {Both(1, 25)}, 3, true},
    };
    return t;
}

RttgGroup Group(std::uint16_t mesh, std::vector<RttgVicsEntry> entries) {
    return RttgGroup{mesh, 0, 0, std::nullopt, std::move(entries)};
}
// Returns an optional so that a route link with data and a std::nullopt one fit in the same list.
std::optional<RttgLinkData> Data(std::vector<RttgGroup> groups) { return RttgLinkData{kRef, std::move(groups)}; }

// A link's index in the list is the number that the tests pass as its route link. An empty list
// makes a record without links, which differs from a route mesh that has no file at all.
RttgFile File(std::uint16_t mesh, int layer, std::vector<std::optional<RttgLinkData>> links) {
    RttgFile f;
    f.routeMesh = mesh;
    f.layer = layer;
    f.folder = layer == 2 ? 1 : 0;
    f.record.links = std::move(links);
    return f;
}

RttgTree Rttg() {
    // One VICS link repeated many times gives long answers whose elements are all known: 150 times
    // 300 m is 45,000 m, 120 times 500 m is 60,000 m.
    std::vector<RttgVicsEntry> many150(150, RttgVicsEntry{5, 0, 0}), many120(120, RttgVicsEntry{6, 0, 0});
    RttgTree tree;
    tree.files = {
        File(12, 3,
             {
                 Data({Group(kRef, {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}})}),    // 0: 300 + 500 + 400 m
                 std::nullopt,                                               // 1: no VICS data
                 Data({Group(kRef, {{5, 10, 0}}), Group(kNext, {{1, 0, 5}})}),  // 2: two groups, cut ends
                 Data({Group(kRef, {{9000, 0, 0}, {2003, 0, 0}})}),        // 3: a number without id
                 Data({Group(kRef, {{5, 20, 20}})}),                        // 4: cuts longer than the link
                 Data({Group(kRef, {{8, 0, 0}})}),                          // 5: no such VICS link
                 Data({Group(kNoIcnv, {{1, 0, 0}})}),                       // 6: a mesh without table
                 Data({Group(kRef, many150)}),                              // 7: 150 VICS links
                 Data({Group(kRef, many120)}),                              // 8: 120 VICS links
                 Data({Group(kRef, {{11, 0, 0}})}),                         // 9: a 3-layer-only link
                 Data({Group(kRef, {{10, 0, 0}})}),                         // 10: a 2-layer-only link
             }),
        // Route mesh 50 lies in both layers' ranges (3-layer 12..60): it is read as layer 2.
        File(60, 3, {Data({Group(kRef, {{5, 0, 0}})})}),
        File(50, 2, {Data({Group(kRef, {{10, 0, 0}})}), Data({Group(kRef, {{11, 0, 0}})})}),
        // A route mesh whose record has no links.
        File(51, 2, {}),
    };
    // Folder 1 is the one that File gives to the layer 2 meshes.
    tree.folders = {1};
    return tree;
}

class VicsLinks : public trafficfix::TrafficTables {
protected:
    // Both inputs must be written before the converter runs. The function returns void because
    // ASSERT_EQ can only leave a void function.
    void Build() {
        WriteIcnv(Icnv(), datakit::RouteDataForm::Volumes);
        WriteRttg(Rttg());
        // The converter's table mode builds both tables.
        const char* const args[] = {"icnv_proc", "-i"};
        ASSERT_EQ(rte::icnv_main(2, args), 0);
    }
    // Asks for one span and returns a copy of the answer. A failure and an empty answer both give
    // an empty vector, so a test that must tell them apart passes result and looks for -1 or 0.
    static std::vector<VicsLinkPart> Links(std::uint16_t mesh, std::uint32_t link, std::uint32_t length,
                                           std::uint32_t flags = 0, std::uint32_t start = 0, std::uint32_t end = 0,
                                           std::int32_t* result = nullptr) {
        rte::RouteLinkSpan span{mesh, link, length, flags, start, end};
        const VicsLinkPart* list = nullptr;
        const std::int32_t n = rte::rte_to_vics_links(span, &list);
        if (result) *result = n;
        // Leaves before the list is used, as a negative count cannot serve as a range.
        if (n < 0) return {};
        // The copy is needed because the next lookup overwrites the buffer that list points into.
        return std::vector<VicsLinkPart>(list, list + n);
    }
};

// The VICS links of route link 0 in their order. With lengths of 300, 500 and 400 m they end at
// 300, 800 and 1,200 m, which the offsets in the cases below are measured against.
const std::uint32_t id5 = vicsLinkId(kRef, 5), id6 = vicsLinkId(kRef, 6), id7 = vicsLinkId(kRef, 7);

TEST_F(VicsLinks, WholeAndPartialLinks) {
    Build();
    using V = std::vector<VicsLinkPart>;
    // The flags say how start and end are read: 0x1 takes start as a VICS link id and 0x2 as an
    // offset in metres, 0x10000 and 0x20000 do the same for end. Without a flag the value is not
    // used and that side is not cut.
    struct Case {
        const char* what;
        std::uint32_t link, length, flags, start, end;
        V expected;
    };
    // Cuts are what the offsets take off the first and last VICS link: start 850 lies 50 m into
    // the third link, end 700 lies 100 m before the end of the second. Start 300 still yields the
    // first link, cut by its full 300 m. An end before the start leaves the start link with
    // nothing over: 400 - 50 - 350 = 0. An end given as a VICS link is itself left out.
    const std::vector<Case> cases = {
        {"whole link", 0, 1200, 0, 0, 0, V{{id5, 300, 0, 0}, {id6, 500, 0, 0}, {id7, 400, 0, 0}}},
        {"start offset in the third", 0, 1200, 0x2, 850, 0, V{{id7, 400, 50, 0}}},
        {"start offset at a boundary", 0, 1200, 0x2, 300, 0, V{{id5, 300, 300, 0}, {id6, 500, 0, 0}, {id7, 400, 0, 0}}},
        {"end offset in the first", 0, 1200, 0x20000, 0, 250, V{{id5, 300, 0, 50}}},
        {"both offsets", 0, 1200, 0x20002, 100, 700, V{{id5, 300, 100, 0}, {id6, 500, 0, 100}}},
        {"start at a VICS link", 0, 1200, 0x1, id6, 0, V{{id6, 500, 0, 0}, {id7, 400, 0, 0}}},
        {"end before a VICS link", 0, 1200, 0x10000, 0, id7, V{{id5, 300, 0, 0}, {id6, 500, 0, 0}}},
        {"start at and end before", 0, 1200, 0x10001, id6, id7, V{{id6, 500, 0, 0}}},
        {"start VICS link not on it", 0, 1200, 0x1, 0x12345678, 0, V{}},
        {"start beyond the end", 0, 1200, 0x2, 5000, 0, V{}},
        {"end before the start", 0, 1200, 0x20002, 850, 400, V{{id7, 400, 50, 350}}},
        {"two groups with cuts", 2, 400, 0, 0, 0, V{{id5, 300, 100, 0}, {vicsLinkId(kNext, 1), 250, 0, 50}}},
        {"number of 8,000 or more", 3, 300, 0, 0, 0, V{{0xFFFFFFFF, 100, 0, 0}, {vicsLinkId(kRef, 2003), 200, 0, 0}}},
        {"cuts longer than the link", 4, 0, 0, 0, 0, V{{id5, 300, 300, 0}}},
        {"no VICS data", 1, 1234, 0, 0, 0, V{{0xFFFFFFFF, 1234, 0, 0}}},
        {"no VICS data, start offset", 1, 1234, 0x2, 200, 0, V{{0xFFFFFFFF, 1034, 0, 0}}},
        {"no VICS data, both offsets", 1, 1234, 0x20002, 200, 1000, V{{0xFFFFFFFF, 800, 0, 0}}},
        {"no VICS data, start past the end", 1, 1234, 0x20002, 900, 500, V{{0xFFFFFFFF, 0, 0, 0}}},
        {"3-layer record, 3-layer link", 9, 700, 0, 0, 0, V{{vicsLinkId(kRef, 11), 700, 0, 0}}},
    };
    for (const Case& c : cases) {
        std::int32_t n = 0;
        EXPECT_EQ(Links(12, c.link, c.length, c.flags, c.start, c.end, &n), c.expected) << c.what;
        // The count is checked as well because a failed lookup would also give an empty vector,
        // and some cases expect an empty answer with count 0.
        EXPECT_EQ(n, static_cast<std::int32_t>(c.expected.size())) << c.what;
    }
    // Route mesh 50 lies in both ranges and is read as layer 2.
    EXPECT_EQ(Links(50, 0, 600), (V{{vicsLinkId(kRef, 10), 600, 0, 0}}));
    // A record without links: every link is one stretch without VICS link.
    EXPECT_EQ(Links(51, 7, 500), (V{{0xFFFFFFFF, 500, 0, 0}}));
}

TEST_F(VicsLinks, Failures) {
    std::int32_t n = 0;
    // No tables: no converter run in this calculation.
    Links(12, 0, 1200, 0, 0, 0, &n);
    EXPECT_EQ(n, -1);
    Build();
    // Starts a new calculation, so that the failed lookup made before the tables existed has no
    // bearing on the cases below.
    rte::vics_link_reset();
    struct Case {
        const char* what;
        std::uint16_t mesh;
        std::uint32_t link;
    };
    // Mesh 12 has links 0 to 10, so 11 is the first number past the end. Route mesh 13 lies within
    // the 3-layer range 12 to 60 but has no file, while 5 lies below it.
    for (const Case& c : std::vector<Case>{{"link past the record's count", 12, 11},
                                           {"no such VICS link", 12, 5},
                                           {"group mesh without conversion block", 12, 6},
                                           {"2-layer-only link on a 3-layer mesh", 12, 10},
                                           {"3-layer-only link on a 2-layer mesh", 50, 1},
                                           {"route mesh outside both ranges", 5, 0},
                                           {"route mesh in range without record", 13, 0},
                                           {"route mesh 3,000", 3000, 0}}) {
        Links(c.mesh, c.link, 100, 0, 0, 0, &n);
        EXPECT_EQ(n, -1) << c.what;
    }
    // A mesh list that cannot be read fails the links with VICS data, not those without.
    rte::vics_link_reset();
    std::filesystem::remove(Path("mesh_list.log"));
    Links(12, 0, 1200, 0, 0, 0, &n);
    EXPECT_EQ(n, -1);
    // Link 1 has no VICS data, so its single stretch can be answered without the conversion
    // blocks.
    Links(12, 1, 1200, 0, 0, 0, &n);
    EXPECT_EQ(n, 1);
}

TEST_F(VicsLinks, BufferGrowsAndKeepsItsSize) {
    Build();
    // Building the tables allocates no buffer; the first lookup does.
    EXPECT_EQ(rte::vics_link_capacity(), 0u);
    std::vector<VicsLinkPart> a = Links(12, 0, 1200);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(rte::vics_link_capacity(), 100u);
    // 150 elements grow the buffer to 250.
    std::vector<VicsLinkPart> b = Links(12, 7, 45000);
    ASSERT_EQ(b.size(), 150u);
    EXPECT_EQ(b.front(), (VicsLinkPart{id5, 300, 0, 0}));
    EXPECT_EQ(b.back(), (VicsLinkPart{id5, 300, 0, 0}));
    EXPECT_EQ(rte::vics_link_capacity(), 250u);
    // The next answer of 120 elements fits; it overwrites the last one.
    const VicsLinkPart* list = nullptr;
    // The end offset of 59,800 lies 200 m before the end of the 60,000 m link, so all 120 elements
    // stay and only the last has an end cut.
    rte::RouteLinkSpan span{12, 8, 60000, 0x20000, 0, 59800};
    // Called directly instead of through Links, so that the checks below read the buffer itself.
    ASSERT_EQ(rte::rte_to_vics_links(span, &list), 120);
    EXPECT_EQ(rte::vics_link_capacity(), 250u);
    EXPECT_EQ(list[0], (VicsLinkPart{id6, 500, 0, 0}));
    EXPECT_EQ(list[119], (VicsLinkPart{id6, 500, 0, 200}));
    // A short answer after them.
    EXPECT_EQ(Links(12, 0, 1200, 0x2, 850), (std::vector<VicsLinkPart>{{id7, 400, 50, 0}}));
    // After the calculation the buffer is freed; the next one starts afresh.
    rte::vics_link_free();
    EXPECT_EQ(rte::vics_link_capacity(), 0u);
    rte::vics_link_reset();
    EXPECT_EQ(Links(12, 0, 1200).size(), 3u);
    EXPECT_EQ(rte::vics_link_capacity(), 100u);
}

TEST_F(VicsLinks, DamagedTablesFailWithoutReadingPastThem) {
    Build();
    std::uint8_t* rttg = rte::shm_attach(rte::shm_get(rte::IVCS_R2V_SHMKEY, 0));
    const std::size_t rttgSize = rte::shm_size(rte::shm_get(rte::IVCS_R2V_SHMKEY, 0));
    std::uint8_t* icnv = rte::shm_attach(rte::shm_get(rte::IVCS_V2R_SHMKEY, 0));
    const std::size_t icnvSize = rte::shm_size(rte::shm_get(rte::IVCS_V2R_SHMKEY, 0));
    ASSERT_TRUE(rttg && icnv);
    // The directory holds one 4-byte offset per route mesh from byte 8 on, so mesh 12 has its
    // entry at byte 56.
    const std::uint32_t rec = trafficfix::U32(rttg + 8 + 4 * 12);
    // Writes the low byte first, the order in which the tables store their numbers.
    const auto put16 = [](std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::uint8_t* p, std::uint32_t v) {
        put16(p, v & 0xFFFF);
        put16(p + 2, v >> 16);
    };
    const std::uint32_t pos2 = trafficfix::U32(icnv + 40004);  // the reference mesh's block
    // Positions count in units of 16 bytes, and the sub-table's is relative to its block. A block
    // position of 2,600 and a sub-table position of 4 would give 41,600 + 64 = 41,664.
    const std::size_t sub3 = 16 * std::size_t{pos2} + 16 * trafficfix::U16(icnv + 16 * std::size_t{pos2} + 16);
    // One change to the tables: the value is written at this address, in 2 or 4 bytes.
    struct Damage {
        const char* what;
        std::uint8_t* at;
        int width;
        std::uint32_t value;
    };
    // The addresses are worked out here, while the tables are still intact, since several depend
    // on counts that the entries then overwrite. In the 3-layer sub-table the group count is at
    // byte 2, followed by 6 bytes per group and then the record table's position and count.
    const std::vector<Damage> damages = {
        {"record offset past the segment", rttg + 8 + 4 * 12, 4, static_cast<std::uint32_t>(rttgSize + 100)},
        {"record offset at the last byte", rttg + 8 + 4 * 12, 4, static_cast<std::uint32_t>(rttgSize - 1)},
        {"directory past the segment", rttg + rec + 18, 2, 0xFFFF},
        {"directory without the link index entry", rttg + rec + 32, 2, 0},
        {"link count past the link index", rttg + rec + 16, 2, 0xFFFF},
        {"2-layer position past the segment", icnv + 40004, 4, static_cast<std::uint32_t>(icnvSize / 16 + 5)},
        {"sub-table position past the segment", icnv + 16 * std::size_t{pos2} + 16, 2, 0xFFFF},
        {"group count past the segment", icnv + sub3 + 2, 2, 0xFFFF},
        {"record table past the segment", icnv + sub3 + 4 + 6 * trafficfix::U16(icnv + sub3 + 2), 2, 0xFFFF},
        {"records outside the record table", icnv + sub3 + 6 + 6 * trafficfix::U16(icnv + sub3 + 2), 2, 0},
        {"group index past the segment", icnv + sub3 + 4, 2, 0xFFFF},
        {"group count of links 0", icnv + sub3 + 8, 2, 0},
    };
    for (const Damage& d : damages) {
        std::uint8_t saved[4];
        // Four bytes cover both widths, so saving and restoring need no case of their own.
        std::memcpy(saved, d.at, 4);
        if (d.width == 2)
            put16(d.at, d.value);
        else
            put32(d.at, d.value);
        std::int32_t n = 0;
        Links(12, 0, 1200, 0, 0, 0, &n);
        EXPECT_EQ(n, -1) << d.what;
        std::memcpy(d.at, saved, 4);
        // With the bytes restored the same lookup must work again, which shows that the damage
        // alone caused the failure and that the failure left nothing behind.
        EXPECT_EQ(Links(12, 0, 1200).size(), 3u) << d.what;
    }
    // The last VICS link's records must end with the bit-15 record inside the table.
    const std::uint16_t groups = trafficfix::U16(icnv + sub3 + 2);
    const std::size_t recordCountAt = sub3 + 6 + 6 * std::size_t{groups};
    const std::uint16_t records = trafficfix::U16(icnv + recordCountAt);
    // The record table's position counts in units of 2 bytes from the start of the sub-table.
    const std::size_t table = sub3 + 2 * std::size_t{trafficfix::U16(icnv + recordCountAt - 2)};
    // Records are 10 bytes long, and bit 15 of their second 16-bit number is the top bit of byte
    // 3. Clearing it in every record leaves no end mark, so the lookup must stop at the record
    // count and fail.
    for (std::size_t r = 0; r < records; ++r) icnv[table + 10 * r + 3] &= 0x7F;
    std::int32_t n = 0;
    Links(12, 0, 1200, 0, 0, 0, &n);
    EXPECT_EQ(n, -1);
}

}  // namespace
