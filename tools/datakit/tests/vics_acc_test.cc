// Tests of the regulation input files against layouts worked out by hand.
#include "datakit/vics_acc.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "byte_literals.h"

namespace {

using datakit::AccFile;
using datakit::AccGroup;
using datakit::AccItem;
using datakit::AccMesh;
using datakit::AccRecord;
using datakit::AccRun;
using datakit::AccTimeCondition;
using datakit::Bytes;
using datakit_test::cat;
using datakit_test::H;

AccRecord kind0Record() {
    AccRecord r;
    r.flagBits = 1;
    r.typeByte = 0x30;
    r.groups = {AccGroup{2, 0x123, 1, 0x2030, std::nullopt}, AccGroup{2, 0x125},
                AccGroup{2, 0x124, 1, std::nullopt, Bytes{9, 8}}};
    r.distances = std::array<datakit::AccDistance, 3>{{{1, 5}, {0, 62}, {3, 63}}};
    r.codePair = std::array<std::uint8_t, 2>{0x12, 0x34};
    r.time = AccTimeCondition{true, 3, 11, 1, 7, 30, 30, 19, 0};
    r.skipList = std::vector<Bytes>{{0x81, 1, 2, 3, 4}, {0x01, 5, 6}};
    return r;
}

// Flags 0xF1 (bit 0, distances, code pair, time, skip list), type 0x30, 3 groups: the first link
// (class 2, 0x123, mesh 0x2030 big-endian), the last link 0x125, a run of one link 0x124 with a
// two-byte extra block; distances 0x45, 0x3E, 0xFF; codes; time 0x80, months 3 and 11, from
// day 1 07:30 (0x09DE) to day 30 19:00 (0xF4C0); two skip entries.
const Bytes kRecord0 = H({0xF1, 0x30, 0x03, 0xA1, 0x23, 0x20, 0x30, 0x21, 0x25, 0x61, 0x24, 0x01, 0x02, 0x09, 0x08,
                          0x45, 0x3E, 0xFF, 0x12, 0x34, 0x80, 0x3B, 0x09, 0xDE, 0xF4, 0xC0,  //
                          0x02, 0x81, 0x01, 0x02, 0x03, 0x04, 0x01, 0x05, 0x06});

AccRecord kind1Record() {
    AccRecord r;
    r.typeByte = 0x50;
    r.flagBits = 2;
    r.time = AccTimeCondition{false, 1, 12, 0, 31, 63, 0, 31, 63};
    r.codePair = std::array<std::uint8_t, 2>{0xAB, 0xCD};
    r.length = 1000;
    r.runs = {AccRun{1, 0x2FF, 3, false}, AccRun{1, 0x305, 1, true}};
    return r;
}

// Type 0x50; u16 0x1E00 (flag bit 1 in bit 9, time, code pair, length); 2 runs; bytes 5..11 zero;
// u16 0x83E8 (length 1,000); codes; time (no hours and minutes: 0x07FF); runs 0x12 0xFF 3 and
// 0x93 0x05 1.
const Bytes kRecord1 = H({0x50, 0x00, 0x1E, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x83, 0xAB, 0xCD,  //
                          0x00, 0x1C, 0x07, 0xFF, 0x07, 0xFF,                                        //
                          0x12, 0xFF, 0x03, 0x93, 0x05, 0x01});

TEST(AccFile, RecordsOfBothKinds) {
    EXPECT_EQ(datakit::buildAccRecord(kind0Record(), 0), kRecord0);
    EXPECT_EQ(datakit::buildAccRecord(kind1Record(), 1), kRecord1);
    // Only the head without the optional parts: a single group, flags 0.
    AccRecord plain;
    plain.groups = {AccGroup{0, 7}};
    EXPECT_EQ(datakit::buildAccRecord(plain, 0), H({0x00, 0x10, 0x01, 0x00, 0x07}));
    AccRecord bare;
    bare.typeByte = 0xA0;
    bare.runs = {AccRun{3, 0xFFF, 255}};
    EXPECT_EQ(datakit::buildAccRecord(bare, 1), cat({H({0xA0, 0, 0, 1, 0}), Bytes(17, 0), H({0x3F, 0xFF, 0xFF})}));
    // A month of 13 is written as it stands (the converter refuses it).
    EXPECT_EQ(datakit::accTimeBytes(AccTimeCondition{true, 13, 2, 0, 0, 0, 0, 0, 0})[1], 0xD2);
}

TEST(AccFile, ItemsMeshDataAndDirectory) {
    AccFile f{{AccMesh{0x2030,
                       {AccItem{0, {kind0Record()}, {}}, AccItem{1, {kind1Record()}, {}}, AccItem{7, {}, Bytes{0xEE}}}}}};
    datakit::AccFileLayout layout;
    const Bytes file = datakit::buildAccFile(f, &layout);
    // Mesh data at 12: 3 items, 64 directory bytes: kinds at 6, 22, 38, offsets at 16, 32, 48:
    // 64, 64 + 38 = 102, 102 + 30 = 132.
    Bytes dir(64, 0);
    dir[0] = 3;
    dir[22] = 1;
    dir[38] = 7;
    dir[16] = 64;
    dir[32] = 102;
    dir[48] = 132;
    const Bytes expected = cat({H({1, 0, 0, 0, 0x30, 0x20, 0, 0, 12, 0, 0, 0}), dir,  //
                                H({0, 0, 1}), kRecord0, H({1, 0}), kRecord1, H({0xEE})});
    EXPECT_EQ(file, expected);
    EXPECT_EQ(layout.meshData, (std::vector<std::size_t>{12}));
    EXPECT_EQ(layout.items[0], (std::vector<std::size_t>{76, 114, 144}));

    // A mesh without items: the count and 16 zero bytes.
    EXPECT_EQ(datakit::buildAccFile(AccFile{{AccMesh{0x0102, {}}}}),
              cat({H({1, 0, 0, 0, 0x02, 0x01, 0, 0, 12, 0, 0, 0}), Bytes(16, 0)}));
}

TEST(AccFile, RefusesWhatTheFormatCannotHold) {
    const std::vector<std::tuple<const char*, int, std::function<void(AccRecord&)>>> cases = {
        {"no link groups", 0, [](AccRecord& r) { r.groups.clear(); }},
        {"64 link groups", 0, [](AccRecord& r) { r.groups.resize(64); }},
        {"a run of no links", 0, [](AccRecord& r) { r.groups[2].count = 0; }},
        {"a count on the first link", 0, [](AccRecord& r) { r.groups[0].count = 2; }},
        {"road class 4", 0, [](AccRecord& r) { r.groups[1].roadClass = 4; }},
        {"link number 4,096", 0, [](AccRecord& r) { r.groups[1].link = 4096; }},
        {"distance unit 4", 0, [](AccRecord& r) { (*r.distances)[0].unit = 4; }},
        {"distance 64", 0, [](AccRecord& r) { (*r.distances)[2].value = 64; }},
        {"a 3-byte skip entry announcing 5", 0, [](AccRecord& r) { (*r.skipList)[1][0] = 0x80; }},
        {"64 skip entries", 0, [](AccRecord& r) { r.skipList->resize(64, Bytes{0, 0, 0}); }},
        {"an extra block of 256 bytes", 0, [](AccRecord& r) { r.groups[2].extra = Bytes(256, 0); }},
        {"runs on a kind 0 record", 0, [](AccRecord& r) { r.runs = {AccRun{}}; }},
        {"flag bits 4", 0, [](AccRecord& r) { r.flagBits = 4; }},
        {"month 16", 0, [](AccRecord& r) { r.time->toMonth = 16; }},
        {"hour 32", 0, [](AccRecord& r) { r.time->fromHour = 32; }},
        {"minute 64", 0, [](AccRecord& r) { r.time->toMinute = 64; }},
        {"day 32", 0, [](AccRecord& r) { r.time->toDay = 32; }},
        {"no runs", 1, [](AccRecord& r) { r.runs.clear(); }},
        {"a last run of two links", 1, [](AccRecord& r) { r.runs[1].count = 2; }},
        {"a run of 256 links", 1, [](AccRecord& r) { r.runs[0].count = 256; }},
        {"a length of 15 bits", 1, [](AccRecord& r) { r.length = 0x8000; }},
        {"groups on a kind 1 record", 1, [](AccRecord& r) { r.groups = {AccGroup{}}; }},
        {"distances on a kind 1 record", 1, [](AccRecord& r) { r.distances.emplace(); }},
    };
    for (const auto& [what, kind, change] : cases) {
        AccRecord r = kind == 0 ? kind0Record() : kind1Record();
        change(r);
        AccFile f{{AccMesh{0x2030, {AccItem{static_cast<std::uint16_t>(kind), {r}, {}}}}}};
        EXPECT_THROW(datakit::buildAccFile(f), std::invalid_argument) << what;
    }
    EXPECT_THROW(datakit::buildAccItem(AccItem{0, std::vector<AccRecord>(256, kind0Record()), {}}), std::invalid_argument);
    EXPECT_NO_THROW(datakit::buildAccItem(AccItem{0, std::vector<AccRecord>(255, kind0Record()), {}}));
    EXPECT_THROW(datakit::buildAccItem(AccItem{2, {kind0Record()}, {}}), std::invalid_argument);
    EXPECT_THROW(datakit::buildAccItem(AccItem{1, {}, Bytes{1}}), std::invalid_argument);
    EXPECT_THROW(datakit::buildAccFile(AccFile{{AccMesh{0x2030, std::vector<AccItem>(65536)}}}), std::invalid_argument);
}

}  // namespace
