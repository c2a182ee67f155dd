// Detailed link data: the block's sections, the point and record decoders, the point walker, the
// parcel of a link, passage and turn regulations, on blocks written by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "detail_blocks.h"
#include "link/detail_link.h"

namespace {

using detailfix::Block;
using detailfix::Built;
using detailfix::Group;
using detailfix::Point;
using detailfix::Record;

// The view points into b.bytes without copying, so b has to outlive it, and a change of size calls
// for a new view.
rte::RteDetailBlock View(const Built& b) { return rte::RteDetailBlock{b.bytes.data(), b.bytes.size()}; }

// Word indexes from detailfix count 16-bit words from the block start, hence the factor of 2.
const std::uint8_t* At(const Built& b, std::size_t word) { return b.bytes.data() + 2 * word; }

// Overwrites one word of a finished block, low byte first as Build emits them. There is no bounds
// check, so the word must already exist.
void PutWord(Built& b, std::size_t word, std::uint16_t v) {
    b.bytes[2 * word] = static_cast<std::uint8_t>(v);
    b.bytes[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The single group gets class 0. With no parcels given, the parcel table is still laid out, with a
// count of 0.
Block OneGroup(std::vector<Record> records, std::vector<std::uint32_t> parcels = {}) {
    Block b;
    b.mesh = 0x1CA41A13;
    b.parcels = std::move(parcels);
    b.groups.push_back(Group{std::move(records), 0});
    return b;
}

// The sections are checked against the word indexes that Build recorded, then the same block is
// damaged one word at a time.
TEST(DetailLink, SectionsAndGroups) {
    Block desc;
    desc.mesh = 0x1CA41A13;
    desc.width = 1000;
    desc.height = 800;
    desc.parcels = {detailfix::Parcel(7, 512, 512)};
    desc.boundaries = {{40, 0x1ABC}, {44, 0x0012}};
    // Build packs a group entry as offset from the directory, count and class. Group 0 starts at
    // word 34, so its entry is 18 | 1 << 16 | 3 << 28 = 0x30010012; group 1 starts at word 42 and
    // gets 0xF002001A.
    desc.groups = {Group{{Record{0, 0, {{1, 2}, {3, 4}}, {}, {}}}, 3},
                   Group{{Record{0, 0, {{5, 6}}, {}, {}}, Record{0, 0, {{7, 8}}, {}, {}}}, 15}};
    const Built b = detailfix::Build(desc);
    const rte::RteDetailBlock v = View(b);

    std::uint16_t kind = 0, width = 0, height = 0;
    std::uint32_t mesh = 0;
    ASSERT_TRUE(rte::RteDetailBlockHeader(v, &kind, &mesh, &width, &height));
    EXPECT_EQ(kind, 0x13);
    EXPECT_EQ(mesh, 0x1CA41A13u);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 800);

    rte::RteDetailSections s;
    ASSERT_TRUE(rte::RteDetailBlockSections(v, &s));
    EXPECT_EQ(s.directory, At(b, b.directory));
    EXPECT_EQ(s.groupCount, 2u);
    EXPECT_EQ(s.boundaryCount, 2u);
    // The boundaries pointer is a byte pointer to the first entry, behind the table's two count
    // words. Bytes 2 and 3 are therefore the second word of the pair {40, 0x1ABC}.
    EXPECT_EQ(s.boundaries[2] | s.boundaries[3] << 8, 0x1ABC);
    EXPECT_EQ(s.parcelCount, 1u);
    rte::RteLinkGroup g;
    ASSERT_TRUE(rte::RteDetailLinkGroup(v, s, 0, &g));
    EXPECT_EQ(g.first, At(b, b.records[0][0].first));
    EXPECT_EQ(g.count, 1);
    EXPECT_EQ(g.groupClass, 3);
    EXPECT_TRUE(rte::RteGroupIsUsed(g.groupClass));
    ASSERT_TRUE(rte::RteDetailLinkGroup(v, s, 1, &g));
    EXPECT_EQ(g.first, At(b, b.records[1][0].first));
    EXPECT_EQ(g.count, 2);
    EXPECT_FALSE(rte::RteGroupIsUsed(g.groupClass));
    // Valid group indexes are 0 and 1, so the index equal to the count is the first one refused.
    EXPECT_FALSE(rte::RteDetailLinkGroup(v, s, 2, &g));

    // Damaged directories: each is a block without links.
    struct Case {
        const char* what;
        std::size_t word;  // from the block start
        std::uint16_t value;
    };
    const std::size_t dir = b.directory;
    // Reads just the low byte of the directory's first word, which is enough while the offset
    // stays below 256. Here it is 4 + 2 * 2 groups = 8, so the boundary table starts at word 24.
    const std::size_t boundary = dir + b.bytes[2 * dir] / 1;  // the boundary table's word
    // The directory's place is in 4-byte units, so 0x4000 means byte 65536. A 1 in the word behind
    // the group count makes it 0x10002 groups, which shows that the count is read as 32 bits. The
    // five parcels are refused for their number, not their extent: their table would end at word
    // 30 + 2 + 10 = 42 of a 54-word block.
    for (const Case& c : {Case{"no directory", 12, 0},
                          Case{"directory past the end", 12, 0x4000},
                          Case{"group count past the end", dir + 2, 0x4000},
                          Case{"group count in the high word", dir + 3, 1},
                          Case{"boundary table past the end", dir, 0x7FFF},
                          Case{"boundary count past the end", boundary, 0x7FFF},
                          Case{"parcel table past the end", dir + 1, 0x7FFF},
                          Case{"five parcels", dir + b.bytes[2 * (dir + 1)], 5}}) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case keeps one damage from hiding behind another.
        Built d = b;
        PutWord(d, c.word, c.value);
        EXPECT_FALSE(rte::RteDetailBlockSections(View(d), &s));
        // s still holds the good block's sections when the loop starts, so these checks show that
        // a failed call clears the result instead of leaving stale pointers.
        EXPECT_EQ(s.directory, nullptr);
        EXPECT_EQ(s.groupCount, 0u);
    }
    // A group whose first record lies outside the block.
    Built d = b;
    // This is the low word of group 0's entry, its offset from the directory: 16 + 0xFFF0 = word
    // 65536, far past the end. The section call still succeeds because it does not check group
    // entries, so the result of RteDetailLinkGroup has to be tested for each group.
    PutWord(d, dir + 4, 0xFFF0);
    ASSERT_TRUE(rte::RteDetailBlockSections(View(d), &s));
    EXPECT_FALSE(rte::RteDetailLinkGroup(View(d), s, 0, &g));
    // A block shorter than its header.
    EXPECT_FALSE(rte::RteDetailBlockHeader(rte::RteDetailBlock{b.bytes.data(), 25}, &kind, &mesh,
                                           &width, &height));
    // The 25 bytes end in the middle of word 12, which holds the directory's place. The header
    // call fails as well, although width and height (words 8 and 10) lie within the 25 bytes.
    EXPECT_FALSE(rte::RteDetailBlockSections(rte::RteDetailBlock{b.bytes.data(), 25}, &s));
}

// The step function, the two field decoders and the position reader must agree on where a point
// ends, so all of them run over the same points.
TEST(DetailLink, PointRecordsDecode) {
    struct Case {
        const char* what;
        Point point;
        int words;                   // the point's size
        // Slot 0 is the position, slots 1 to 6 are the fields of x word bits 15 down to 10. A
        // field keeps its slot when others are missing.
        std::uint16_t x[7];          // RteDecodeLinkFields
        // The y position, the three turn-regulation words, the second attribute word, and the
        // point code left in place: code 3 reads as 3 << 11 = 0x1800.
        std::uint16_t y[6];          // RteDecodePointY
    };
    constexpr std::uint16_t A = rte::kDetailFieldAbsent;
    // A point takes 2 words, plus one per x field, 3 for turn regulations and 2 or 3 for
    // attributes; the last case has 2 + 1 + 3 + 3 = 9. In these cases a third attribute word
    // follows where the second one has 0x40 set (0x00C0, 0x01C0) and not where it is 0x0080.
    const std::vector<Case> cases = {
        {"plain", Point{10, 20, -1, {}, {}, {}}, 2, {10, A, A, A, A, A, A}, {20, A, A, A, A, 0}},
        {"every x field",
         Point{11, 21, -1, {{15, 0x0101}, {14, 0x0202}, {13, 0x0303}, {12, 0x0404}, {11, 0xFFF0},
                            {10, 0x2005}}, {}, {}},
         8, {11, 0x0101, 0x0202, 0x0303, 0x0404, 0xFFF0, 0x2005}, {21, A, A, A, A, 0}},
        {"some x fields", Point{12, 22, -1, {{14, 0x0042}, {10, 0x4001}}, {}, {}}, 4,
         {12, A, 0x0042, A, A, A, 0x4001}, {22, A, A, A, A, 0}},
        {"turn regulations", Point{13, 23, 3, {}, {0x1111, 0x2222, 0x3333}, {}}, 5,
         {13, A, A, A, A, A, A}, {23, 0x1111, 0x2222, 0x3333, A, 0x1800}},
        {"two attribute words", Point{14, 24, 4, {}, {}, {0x0012, 0x0080}}, 4,
         {14, A, A, A, A, A, A}, {24, A, A, A, 0x0080, 0x2000}},
        {"three attribute words", Point{15, 25, -1, {}, {}, {0x0012, 0x00C0, 0x0077}}, 5,
         {15, A, A, A, A, A, A}, {25, A, A, A, 0x00C0, 0}},
        {"all of them", Point{512, 512, -1, {{15, 7}}, {1, 2, 3}, {4, 0x01C0, 5}}, 9,
         {512, 7, A, A, A, A, A}, {512, 1, 2, 3, 0x01C0, 0x3800}},
    };
    // All cases share one record, so their order matters: Build gives code 7 to the last point
    // alone, which is why the last case expects 0x3800.
    Record r;
    for (const Case& c : cases) r.points.push_back(c.point);
    const Built b = detailfix::Build(OneGroup({r}));
    const rte::RteDetailBlock v = View(b);
    const auto& place = b.records[0][0];
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::uint8_t* p = At(b, place.points[i]);
        EXPECT_EQ(rte::RteDetailPointStep(v, 0, p), c.words);
        // Step 0 is the point's own size, step 1 the way to the following point. They differ at
        // the record's last point, where step 1 is 0.
        EXPECT_EQ(rte::RteDetailPointStep(v, 1, p), i + 1 == cases.size() ? 0 : c.words);
        const std::uint16_t xWord = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        const std::uint16_t yWord = static_cast<std::uint16_t>(p[2] | p[3] << 8);
        std::uint16_t x[7], y[6];
        // The fields start 4 bytes in, behind the x and y words. The x decoder returns where the y
        // decoder has to start, so the two must run in this order.
        const std::uint8_t* afterX = rte::RteDecodeLinkFields(v, p + 4, xWord, x);
        ASSERT_NE(afterX, nullptr);
        const std::uint8_t* afterY = rte::RteDecodePointY(v, afterX, yWord, y);
        ASSERT_NE(afterY, nullptr);
        EXPECT_EQ(afterY, p + 2 * c.words);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(x[k], c.x[k]) << "x field " << k;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(y[k], c.y[k]) << "y field " << k;
        int px = 0, py = 0;
        ASSERT_TRUE(rte::RteDetailPointXY(v, p, &px, &py));
        EXPECT_EQ(px, c.x[0]);
        EXPECT_EQ(py, c.y[0]);
    }
    // A point cut by the block's end decodes as nothing.
    const std::uint8_t* last = At(b, place.points.back());
    // 12 bytes keep 6 of the last point's 9 words: x word, y word, one x field and the three turn
    // words. The attribute words are cut off, so the y decoder, started at byte 6 with both bits
    // announced (0xC000), has to fail.
    const rte::RteDetailBlock cut{b.bytes.data(), static_cast<std::size_t>(last - b.bytes.data()) + 12};
    EXPECT_EQ(rte::RteDetailPointStep(cut, 0, last), 0);
    std::uint16_t y[6];
    EXPECT_EQ(rte::RteDecodePointY(cut, last + 6, 0xC000, y), nullptr);
}

// Steps 2, 4 and 5 lead to the previous point, to the record's first word and to the word behind
// the back link; step 3 returns the next-node field.
TEST(DetailLink, WalkerFindsNeighboursHeaderAndTrailer) {
    // A record with every optional header field and a regulation trailer, and a plain one.
    Record full;
    // Bits 0x20 and 0x10 add two header words each and flags bit 0x0800 adds two more, so the
    // first point lies 9 words into this record, against 3 in the plain one.
    full.attr = 0x0030;
    full.flags = 0x0800;
    full.points = {Point{1, 1, -1, {}, {}, {}}, Point{2, 2, -1, {{15, 9}, {11, 0xFFF0}}, {}, {}},
                   Point{3, 3, -1, {}, {7, 8, 9}, {}}, Point{4, 4, -1, {}, {}, {}}};
    // An odd number of bytes still fills whole words: 1, 0, 1 is stored as 0x0100, 0x0100. The
    // trailer is thus 2 count words + 2 + 2 regulation words = 6 words long.
    full.regulationBytes = {1, 0, 1};
    full.regulationWords = {0x4000, 0x2000};
    Record plain;
    plain.points = {Point{5, 5, -1, {}, {}, {}}, Point{6, 6, -1, {{11, 0x0010}}, {}, {}}};
    const Built b = detailfix::Build(OneGroup({full, plain}));
    const rte::RteDetailBlock v = View(b);

    for (std::size_t r = 0; r < 2; ++r) {
        const auto& place = b.records[0][r];
        for (std::size_t i = 0; i < place.points.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "record " << r << " point " << i);
            const std::uint8_t* p = At(b, place.points[i]);
            // The way back is the size of the point before, not of the point itself. In the first
            // record the sizes are 2, 4, 5 and 2 words, so the steps back are 0, -2, -4 and -5.
            const int before = i == 0 ? 0 : -static_cast<int>(place.points[i] - place.points[i - 1]);
            EXPECT_EQ(rte::RteDetailPointStep(v, 2, p), before);
            EXPECT_EQ(rte::RteDetailPointStep(v, 4, p),
                      -static_cast<int>(place.points[i] - place.first));
            EXPECT_EQ(rte::RteDetailPointStep(v, 5, p),
                      static_cast<int>(place.backLink - place.points[i]) + 1);
        }
    }
    // The next-node field, found behind the other x fields.
    EXPECT_EQ(rte::RteDetailPointStep(v, 3, At(b, b.records[0][0].points[1])), -16);
    // The field is a signed word offset: 0x0010 is 16 words ahead, while 0xFFF0 in the other
    // record is 16 words back.
    EXPECT_EQ(rte::RteDetailPointStep(v, 3, At(b, b.records[0][1].points[1])), 16);
    // A point without the next-node field gives 0, and so does the step number 9, which the
    // function does not know.
    EXPECT_EQ(rte::RteDetailPointStep(v, 3, At(b, b.records[0][0].points[0])), 0);
    EXPECT_EQ(rte::RteDetailPointStep(v, 9, At(b, b.records[0][0].points[0])), 0);

    // Record by record through the group.
    rte::RteDetailSections s;
    ASSERT_TRUE(rte::RteDetailBlockSections(v, &s));
    rte::RteLinkGroup g;
    ASSERT_TRUE(rte::RteDetailLinkGroup(v, s, 0, &g));
    const std::uint8_t* rec = g.first;
    for (std::size_t r = 0; r < g.count; ++r) {
        std::uint16_t attr = 0, flags = 0;
        // The header reader stops at the point count, one word before the first point, and hands
        // back attr and flags. The skip needs both: attr for the size of the points, flags for the
        // trailer.
        const std::uint8_t* body = rte::RteReadLinkHeader(v, rec, &attr, &flags);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body, At(b, b.records[0][r].points[0] - 1));
        rec = rte::RteSkipLinkBody(v, body, attr, flags);
        // After the last record this is the end of the block, so the count has to end the walk,
        // not the pointer.
        EXPECT_EQ(rec, At(b, b.records[0][r].end));
    }
    EXPECT_EQ(rte::RteSkipLinkTrailer(v, At(b, b.records[0][0].backLink + 1)),
              At(b, b.records[0][0].end));
}

TEST(DetailLink, SkippingHonoursTheExtraWordPerPoint) {
    Record r;
    // Bit 0x40 puts one more word behind every point, which neither the x nor the y word
    // announces. The points take 4, 6 and 6 words instead of 3, 5 and 5.
    r.attr = 0x0040;
    r.points = {Point{1, 1, -1, {{15, 1}}, {}, {}}, Point{2, 2, -1, {}, {1, 2, 3}, {}},
                Point{3, 3, -1, {}, {}, {0, 0xC0, 0}}};
    Record next;
    next.points = {Point{9, 9, -1, {}, {}, {}}};
    const Built b = detailfix::Build(OneGroup({r, next}));
    const rte::RteDetailBlock v = View(b);
    std::uint16_t attr = 0, flags = 0;
    const std::uint8_t* body = rte::RteReadLinkHeader(v, At(b, b.records[0][0].first), &attr, &flags);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(rte::RteSkipLinkBody(v, body, attr, flags), At(b, b.records[0][1].first));
    // Without the bit the same words are read as points of another size.
    EXPECT_NE(rte::RteSkipLinkBody(v, body, 0, flags), At(b, b.records[0][1].first));
}

TEST(DetailLink, WalksAreBounded) {
    // A record whose points never reach code 7 before the block ends.
    Record open;
    // The explicit code 0 keeps Build from marking the last point with 7.
    open.points = {Point{1, 1, 0, {}, {}, {}}, Point{2, 2, 0, {}, {}, {}}};
    Built b = detailfix::Build(OneGroup({open}));
    // The block now ends right behind the second point. The view is taken after the resize, since
    // it stores the size.
    b.bytes.resize(2 * b.records[0][0].backLink);  // no back link, no last point
    rte::RteDetailBlock v = View(b);
    const std::uint8_t* second = At(b, b.records[0][0].points[1]);
    // The header is found through the back link, which lies behind the last point, so even the
    // steps backward fail when the way forward has no end.
    EXPECT_EQ(rte::RteDetailPointStep(v, 2, second), 0);
    EXPECT_EQ(rte::RteDetailPointStep(v, 4, second), 0);
    EXPECT_EQ(rte::RteDetailPointStep(v, 5, second), 0);
    // Step 1 looks at this point alone. Its 2 words lead exactly to the end of the block, so a
    // caller must not read there unchecked.
    EXPECT_EQ(rte::RteDetailPointStep(v, 1, second), 2);

    // 1,001 points: the last one is the 1,001st from the first point and the 1,000th from the
    // second.
    Record longRecord;
    // The header takes 3 words and each point 2, which puts the back link 2,005 words into the
    // record. From the second point, at word 5, step 5 is 2005 - 5 + 1 = 2001.
    for (int i = 0; i < 1001; ++i) longRecord.points.push_back(Point{1, 1, -1, {}, {}, {}});
    const Built l = detailfix::Build(OneGroup({longRecord}));
    v = View(l);
    const auto& place = l.records[0][0];
    EXPECT_EQ(rte::RteDetailPointStep(v, 5, At(l, place.points[0])), 0);
    EXPECT_EQ(rte::RteDetailPointStep(v, 5, At(l, place.points[1])),
              static_cast<int>(place.backLink - place.points[1]) + 1);
    // From the header the walk passes 1,000 points before it reaches the last one.
    EXPECT_EQ(rte::RteDetailPointStep(v, 2, At(l, place.points[1000])), -2);

    // A back link that points before the block or past its record.
    Built d = detailfix::Build(OneGroup({Record{0, 0, {{1, 1}, {2, 2}}, {}, {}}}));
    // The back link is at word 33 and should hold 7. 0xFFFF would put the record's start far
    // before the block, and 0 puts it on the back link itself, behind the point asked about at
    // word 31.
    for (std::uint16_t back : {std::uint16_t{0xFFFF}, std::uint16_t{0}}) {
        PutWord(d, d.records[0][0].backLink, back);
        EXPECT_EQ(rte::RteDetailPointStep(View(d), 4, At(d, d.records[0][0].points[1])), 0);
        EXPECT_EQ(rte::RteDetailPointStep(View(d), 2, At(d, d.records[0][0].points[1])), 0);
    }
    // A pointer outside the block.
    EXPECT_EQ(rte::RteDetailPointStep(View(d), 0, d.bytes.data() + d.bytes.size()), 0);
    EXPECT_EQ(rte::RteDetailPointStep(View(d), 0, nullptr), 0);
}

TEST(DetailLink, ParcelOfALink) {
    using detailfix::Parcel;
    // An entry covers positions below both its limits. (100, 100) is below the limits of all four
    // and belongs to 10, the first in the table; 256 is not below 256, so a point on a middle line
    // falls into the later entries.
    const std::vector<std::uint32_t> quarters = {Parcel(10, 256, 256), Parcel(11, 512, 256),
                                                 Parcel(12, 256, 512), Parcel(13, 512, 512)};
    // Most of these links start on x = 256 or y = 256, where one point does not tell the side. The
    // walk along the link then supplies the coordinate: in the second record x = 400 and y = 300
    // come from different points and give parcel 13.
    const std::vector<Record> records = {
        Record{0, 0, {{100, 100}, {120, 130}}, {}, {}},
        Record{0, 0, {{256, 256}, {256, 300}, {400, 256}}, {}, {}},
        Record{0, 0, {{256, 256}, {256, 256}}, {}, {}},
        Record{0, 0, {{256, 256}, Point{256, 256, -1, {{15, 1}}, {}, {}}, {100, 100}}, {}, {}},
        Record{0, 0, {{256, 256}, {256, 256}, {100, 100}}, {}, {}},
        Record{0, 0, {{512, 100}, {512, 100}}, {}, {}},
        Record{0, 0, {{100, 256}, Point{256, 256, -1, {{14, 1}}, {}, {}}, {256, 100}}, {}, {}},
    };
    const Built b = detailfix::Build(OneGroup(records, quarters));
    const rte::RteDetailBlock v = View(b);
    struct Case {
        const char* what;
        std::size_t record, point;
        int words;
        std::uint16_t parcel;
    };
    // The sign of the fourth value gives the direction of the walk. In the last case point 2
    // supplies y = 100 while x stays 256, hence parcel 11; going on to point 0 would have brought
    // x = 100 and parcel 10.
    for (const Case& c : {
             Case{"the point itself", 0, 0, 4, 10},
             Case{"x and y from later points", 1, 0, 4, 13},
             Case{"walking backward", 1, 2, -4, 13},
             Case{"along the middle lines to the end", 2, 0, 4, 13},
             Case{"a stretch ends the walk", 3, 0, 4, 13},
             Case{"without the stretch the walk goes on", 4, 0, 4, 10},
             Case{"512 counts as 511", 5, 0, 4, 11},
             Case{"the second walk stops at its start when that starts a stretch", 6, 1, 2, 11},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rte::RteDetailParcelOf(v, At(b, b.records[0][c.record].points[c.point]), c.words),
                  c.parcel);
    }
    // One parcel: no walk at all. None, or a position no entry holds: 0xFFFF.
    const Built one = detailfix::Build(OneGroup(records, {Parcel(42, 4, 4)}));
    // The point at (256, 256) is far outside the limits of 4, so a sole parcel is returned without
    // looking at its limits.
    EXPECT_EQ(rte::RteDetailParcelOf(View(one), At(one, one.records[0][1].points[0]), 4), 42);
    const Built none = detailfix::Build(OneGroup(records, {}));
    EXPECT_EQ(rte::RteDetailParcelOf(View(none), At(none, none.records[0][0].points[0]), 4), 0xFFFF);
    const Built low = detailfix::Build(OneGroup(records, {Parcel(1, 64, 64), Parcel(2, 128, 128)}));
    EXPECT_EQ(rte::RteDetailParcelOf(View(low), At(low, low.records[0][0].points[0]), 4), 2);
    // This link reaches x = 400 and y = 300, and neither its points nor its start lie below the
    // largest limits of 128.
    EXPECT_EQ(rte::RteDetailParcelOf(View(low), At(low, low.records[0][1].points[0]), 4), 0xFFFF);
}

TEST(DetailLink, PassageOfALink) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::vector<std::uint16_t> words;  // regulation words; a trailer when not empty
        std::uint16_t mode;
        std::uint16_t passage;
    };
    const std::uint16_t M = rte::kPassMirrored;
    // In the result, bits 0 and 1 stand for the two directions and bit 15 marks a condition;
    // mirroring swaps the two low bits, so 0x8002 becomes 0x8001 and 0x8003 stays. The code is in
    // flags bits 12 to 14. For 0x5801 it is 5 and the low bits pick regulation word 1, whose top
    // four bits are the class. The word 0x4000 gives 0x8002 under code 5 but 0 under codes 6 and
    // 7.
    const std::vector<Case> cases = {
        {"both ways", 0x0000, {}, 0, 0x0003},
        {"both ways, conditional", 0x0400, {}, 0, 0x8003},
        {"one way", 0x1000, {}, 0, 0x8002},
        {"one way, against travel", 0x1000, {}, M, 0x8001},
        {"code 2", 0x2000, {}, 0, 0},
        {"code 3", 0x3000, {}, 0, 0},
        {"code 4", 0x4000, {}, 0, 0},
        {"code 5 without its trailer", 0x5000, {}, 0, 0},
        {"code 5, class 4", 0x5801, {0x0000, 0x4000}, 0, 0x8002},
        {"code 5, class 4, against travel", 0x5801, {0x0000, 0x4000}, M, 0x8001},
        {"code 5, class 2", 0x5801, {0x0000, 0x2000}, M, 0x8003},
        {"code 5, class 8", 0x5800, {0x8123}, 0, 0x8003},
        {"code 5, class 0, a whole group", 0x5800, {0x01C7}, 0, 0x8003},
        {"code 5, class 0, 0x249", 0x5800, {0x0249}, 0, 0x0003},
        {"code 5, class 0, another pattern", 0x5800, {0x0123}, 0, 0},
        {"code 5, another class", 0x5800, {0x3000}, 0, 0},
        {"code 5, word index past the list", 0x5802, {0x2000, 0x2000}, 0, 0},
        {"code 6, full", 0x6800, {0x2000}, 0, 0x8002},
        {"code 6, full, against travel", 0x6800, {0x2000}, M, 0x8001},
        {"code 6, one way", 0x6800, {0x4000}, 0, 0},
        {"code 6, 0x249", 0x6800, {0x0249}, 0, 0x0002},
        {"code 7, full", 0x7800, {0x8000}, 0, 0x8003},
        {"code 7, one way", 0x7800, {0x4000}, 0, 0},
    };
    std::vector<Record> records;
    for (const Case& c : cases) {
        Record r;
        // The trailer bit has to be set whenever there are words, because AppendRecord writes them
        // under that bit alone.
        r.flags = c.flags | (c.words.empty() ? 0 : 0x0800);
        r.points = {{1, 1}, {2, 2}};
        r.regulationWords = c.words;
        records.push_back(r);
    }
    const Built b = detailfix::Build(OneGroup(records));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The flags are in the record's header, so the answer must be the same from either point
        // of the link.
        for (std::size_t p = 0; p < 2; ++p)
            EXPECT_EQ(rte::RteLinkPassage(View(b), rte::kPassOwn, At(b, b.records[0][i].points[p]),
                                          cases[i].mode),
                      cases[i].passage);
    }

    // Under the regulations that the byte list names.
    Record r;
    r.flags = 0x0800;
    r.points = {{1, 1}, {2, 2}};
    // Two lookups follow each other: the second argument picks a byte of this list, and the byte
    // picks a regulation word. A failure of either lookup gives 0, which means closed.
    r.regulationBytes = {1, 0, 7};
    r.regulationWords = {0x4000, 0x2000};
    const Built t = detailfix::Build(OneGroup({r}));
    const std::uint8_t* p = At(t, t.records[0][0].points[0]);
    EXPECT_EQ(rte::RteLinkPassage(View(t), 0, p, 0), 0x8003);  // byte 1: class 2, full
    EXPECT_EQ(rte::RteLinkPassage(View(t), 1, p, 0), 0);       // byte 0: class 4, one way
    EXPECT_EQ(rte::RteLinkPassage(View(t), 2, p, 0), 0);       // byte 7: no such word
    EXPECT_EQ(rte::RteLinkPassage(View(t), 3, p, 0), 0);       // past the list
    // A link without a trailer has no list.
    EXPECT_EQ(rte::RteLinkPassage(View(b), 0, At(b, b.records[0][0].points[0]), 0), 0);
}

TEST(DetailLink, TurnsAtANode) {
    // Three records meet at a node: F (the arrival point, with the turn-regulation words), P and
    // Q, in that order around the node's circle.
    Record a;
    a.flags = 0x0800;
    a.points = {Point{100, 100, -1, {}, {}, {}},
                Point{256, 256, -1, {{11, 0}}, {0x2400, 0x1000, 1}, {}}};
    // The arrival point's third turn word, 1, is where its regulations start in this list. The 9
    // in front is therefore skipped; it names no word and would close a turn if it were read.
    a.regulationBytes = {9, 0, 1, 2};
    a.regulationWords = {0x4000, 0x2000, 0x0249};
    Record b;
    b.points = {Point{256, 256, -1, {{11, 0}}, {}, {}}, Point{400, 256, -1, {}, {}, {}}};
    Record c;
    c.points = {Point{256, 256, -1, {{11, 0}}, {}, {}}, Point{256, 400, -1, {}, {}, {}}};
    Record d;  // a point elsewhere
    d.points = {Point{10, 10, -1, {}, {}, {}}, Point{20, 20, -1, {}, {}, {}}};
    // The next-node offsets depend on the layout, so the block is built twice. The fields are
    // already present with value 0 in this first pass, so filling them in moves nothing.
    Built layout = detailfix::Build(OneGroup({a, b, c, d}));
    const auto F = layout.records[0][0].points[1];
    const auto P = layout.records[0][1].points[0];
    const auto Q = layout.records[0][2].points[0];
    // The offsets are 17 from F to P, 9 from P to Q and -26 from Q back to F, stored as 0xFFE6.
    // They add up to 0, which closes the circle.
    a.points[1].xFields[11] = static_cast<std::uint16_t>(P - F);
    b.points[0].xFields[11] = static_cast<std::uint16_t>(Q - P);
    c.points[0].xFields[11] = static_cast<std::uint16_t>(F - Q);
    const Built t = detailfix::Build(OneGroup({a, b, c, d}));
    ASSERT_EQ(t.records[0][1].points[0], P);
    const rte::RteDetailBlock v = View(t);
    const std::uint8_t* f = At(t, F);
    const std::uint8_t* p = At(t, P);
    const std::uint8_t* q = At(t, Q);
    const std::uint8_t* elsewhere = At(t, t.records[0][3].points[0]);

    // R0 = 0x2400: P forward (bit 13) regulated by byte 1 (word 0, class 4: closed); Q backward
    // (bit 10) by byte 2 (word 1, class 2: open, conditional). R1 = 0x1000: P backward (bit 12)
    // by byte 3 (word 2, 0x249: open, unconditional).
    struct Case {
        const char* what;
        const std::uint8_t* to;
        int dir;
        std::uint16_t allowed;
    };
    // Each member of the circle owns two bits in each turn word, by its place: F 15 and 14, P 13
    // and 12, Q 11 and 10. Direction 0 takes P's pair from R0, where the closed bit 13 removes
    // result bit 1 and leaves 0x8001. Direction 2 takes bit 13 from R0 and R1 instead, which
    // removes result bit 0 and leaves 0x8002. A bit that is not announced leaves its way open,
    // with bit 15 set.
    for (const Case& c : {Case{"P, arriving in record order", p, 0, 0x8001},
                          Case{"P, arriving against it", p, 1, 0x8003},
                          Case{"P, destination side, high bits", p, 2, 0x8002},
                          Case{"P, destination side, low bits", p, 3, 0x8003},
                          Case{"Q, arriving in record order", q, 0, 0x8003},
                          Case{"Q, destination side, low bits", q, 3, 0x8003},
                          Case{"F itself", f, 0, 0x8003},
                          Case{"a point off the node", elsewhere, 0, 0},
                          Case{"an unknown direction", p, 4, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rte::RteTurnAllowed(v, c.to, f, c.dir, 0), c.allowed);
    }
    // Only the backward permission of P against the record order is unconditional: both bits
    // announced, both without bit 15, leave bit 15 clear.
    // From a point without turn-regulation words every turn is allowed.
    EXPECT_EQ(rte::RteTurnAllowed(v, q, p, 0, 0), 0x8003);
    EXPECT_EQ(rte::RteTurnAllowed(v, f, q, 1, 0), 0x8003);
    // Being on the same node is required even where the arrival point has no turn words.
    EXPECT_EQ(rte::RteTurnAllowed(v, elsewhere, p, 0, 0), 0);
}

TEST(DetailLink, NodeCirclesAreBounded) {
    // A circle that never comes back: a next-node field that points at itself.
    Record r;
    // An offset of 0 leads back to the point itself, so the record's other point is not met on the
    // circle. The turn words announce a regulation for every bit, though the record has no trailer
    // to hold one.
    r.points = {Point{256, 256, -1, {{11, 0}}, {0xFFFF, 0xFFFF, 0}, {}}, Point{1, 1, -1, {}, {}, {}}};
    const Built b = detailfix::Build(OneGroup({r}));
    const std::uint8_t* f = At(b, b.records[0][0].points[0]);
    EXPECT_EQ(rte::RteTurnAllowed(View(b), At(b, b.records[0][0].points[1]), f, 0, 0), 0);
    // A next node outside the block.
    Built out = b;
    // With no higher x field set, the next-node field lies directly behind the x and y words.
    PutWord(out, b.records[0][0].points[0] + 2, 0x7FFF);
    const std::uint8_t* g = At(out, out.records[0][0].points[0]);
    // Step 3 returns the stored offset without checking where it leads, so the code that follows
    // it has to check the target, as the turn lookup does here by answering 0.
    EXPECT_EQ(rte::RteDetailPointStep(View(out), 3, g), 0x7FFF);
    EXPECT_EQ(rte::RteTurnAllowed(View(out), At(out, out.records[0][0].points[1]), g, 0, 0), 0);
    // Regulations named past the trailer (there is none) close the turn.
    EXPECT_EQ(rte::RteTurnAllowed(View(b), f, f, 0, 0), 0x0000);
}

}  // namespace
