// The view table: its defaults and layout, family addressing, the argument checks, set and
// reset, and the view-style exports with their result codes and the style change flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/style/palette.h"
#include "../../src/style/style_lookup.h"
#include "../../src/style/view_table.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/style.h"
#include "platform/dc.h"
#include "platform/win.h"

namespace {

class ViewTableTest : public ::testing::Test {
protected:
    // Each test starts from a default table. The result code is taken and dropped so that one left
    // by an earlier test cannot satisfy or spoil a check here.
    void SetUp() override {
        ViewTableInit(&t_);
        MapTakeResult();
    }
    ViewTable t_;
};

}  // namespace

// Entries 0 to 236 are the symbol entries. Each one names the point class and subtype that it
// stands for, and its colour and extra bytes start at zero.
TEST(ViewTableDefaults, SymbolEntries) {
    const ViewTable& d = ViewTableDefaults();
    struct Case {
        int n, cls, subtype;
    };
    const Case kinds[] = {
        {0, 50, 0},    {13, 74, 0},   {47, 29, 0},   {69, 169, 1},  {75, 169, 8},  {79, 169, 13},
        {80, 169, 0},  {92, 115, 1},  {103, 115, 13}, {104, 115, 0}, {107, 115, 16}, {131, 125, 0},
        {150, 119, 1}, {171, 152, 24}, {176, 152, 23}, {188, 153, 11}, {197, 83, 0}, {215, 75, 8},
        {236, 72, 0},
    };
    for (const Case& c : kinds) {
        EXPECT_EQ(d.entries[c.n].pointClass, c.cls) << c.n;
        EXPECT_EQ(d.entries[c.n].pointSubtype, c.subtype) << c.n;
    }
    for (int n = 0; n < 237; ++n) {
        const ViewEntry& e = d.entries[n];
        // Hidden by default are entries 69 to 80 and everything from 92 on. Since symbol kind 1
        // covers entries 0 to 91, the symbols of kinds 2 to 8 all start hidden.
        const int visible = (n >= 69 && n <= 80) || n >= 92 ? 0 : 1;
        EXPECT_EQ(e.visible, visible) << n;
        EXPECT_EQ(e.defaultVisible, visible) << n;
        EXPECT_EQ(e.colour, 0) << n;
        EXPECT_EQ(e.extra, 0) << n;
        EXPECT_EQ(e.used, 0) << n;
    }
}

// Colour and default colour are separate bytes and need not agree at the start: entries 332 and
// 344 begin with 181 while their default is 19. Extra and its default do agree in the listed
// entries.
TEST(ViewTableDefaults, ColourEntries) {
    const ViewTable& d = ViewTableDefaults();
    struct Case {
        int n, colour, defaultColour, extra;
    };
    const Case cases[] = {
        {237, 57, 57, 0},     {243, 1, 1, 0},       {246, 63, 63, 0},     {247, 219, 219, 0},
        {249, 100, 100, 0x9A}, {252, 96, 96, 0},    {266, 201, 201, 0},   {273, 13, 13, 0},
        {274, 50, 50, 0},     {276, 2, 2, 0},       {281, 1, 1, 0},       {283, 116, 116, 0},
        {285, 218, 218, 0x09}, {290, 218, 218, 0x09}, {291, 100, 100, 0x9A}, {292, 172, 172, 0x09},
        {302, 209, 209, 0x09}, {303, 215, 215, 0x99}, {304, 136, 136, 0x09}, {309, 215, 215, 0x09},
        {310, 215, 215, 0},   {311, 173, 173, 0x09}, {317, 202, 202, 0x09}, {318, 219, 219, 0x99},
        {319, 96, 96, 0},     {320, 1, 1, 0x09},    {321, 130, 130, 0},   {326, 4, 4, 0},
        {327, 72, 72, 0},     {328, 130, 130, 0x99}, {331, 199, 199, 0},  {332, 181, 19, 0},
        {344, 181, 19, 0},    {345, 211, 211, 0},   {348, 211, 211, 0},
    };
    for (const Case& c : cases) {
        const ViewEntry& e = d.entries[c.n];
        EXPECT_EQ(e.colour, c.colour) << c.n;
        EXPECT_EQ(e.defaultColour, c.defaultColour) << c.n;
        EXPECT_EQ(e.extra, c.extra) << c.n;
        EXPECT_EQ(e.defaultExtra, c.extra) << c.n;
    }
    // From 237 on an entry belongs to no point kind, which 0xFF in both class and subtype marks,
    // and it starts visible.
    for (int n = 237; n < kViewEntryCount; ++n) {
        EXPECT_EQ(d.entries[n].pointClass, 0xFF) << n;
        EXPECT_EQ(d.entries[n].pointSubtype, 0xFF) << n;
        EXPECT_EQ(d.entries[n].visible, 1) << n;
        EXPECT_EQ(d.entries[n].defaultVisible, 1) << n;
    }
}

// The user table exports hand this memory to the host as it is, so the field order and the 12-byte
// entry size are part of the interface. Reordering the fields would break callers even if the rest
// of the library still built.
TEST(ViewTableDefaults, LayoutAsTheHostSeesIt) {
    // Entry 249 at byte 249 x 12: {FF FF 00 00, colour 100, default 100, visible 1, 1, 9A, 9A, 0 0}.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ViewTableDefaults());
    const std::uint8_t expected[12] = {0xFF, 0xFF, 0, 0, 100, 100, 1, 1, 0x9A, 0x9A, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 249 * 12, expected, 12), 0);
    // Entry 0 shows the order of the first two bytes: subtype 0 comes first, then class 50.
    const std::uint8_t first[12] = {0, 50, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, first, 12), 0);
}

// The table ends at entry 348. An index outside it, negative ones included, returns 0, and the
// caller's pointer is cleared so that the entry found before is not used by mistake.
TEST_F(ViewTableTest, Lookup) {
    ViewEntry* e = nullptr;
    ASSERT_EQ(ViewTableLookup(&t_, 348, &e), 1);
    EXPECT_EQ(e, &t_.entries[348]);
    EXPECT_EQ(ViewTableLookup(&t_, 349, &e), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(ViewTableLookup(&t_, 0xFFFF, &e), 0);
    EXPECT_EQ(ViewTableLookup(&t_, -1, &e), 0);
}

// Kinds and items count from 1 and are mapped to one flat entry number. Symbol kinds follow each
// other without gaps: kind 1 has 92 items, so kind 2 item 1 is entry 92. Other lists jump or
// overlap: block-map kind 5 goes from 321 to 328 between items 4 and 5, and colour kinds 1 and 4
// both begin at entry 247.
TEST(ViewFamilies, Addressing) {
    struct Case {
        ViewFamily f;
        int kind, item, entry;
    };
    const Case cases[] = {
        {ViewFamily::Symbol, 1, 1, 0},      {ViewFamily::Symbol, 1, 92, 91},
        {ViewFamily::Symbol, 2, 1, 92},     {ViewFamily::Symbol, 7, 27, 215},
        {ViewFamily::Symbol, 8, 21, 236},   {ViewFamily::Colour, 1, 1, 247},
        {ViewFamily::Colour, 1, 6, 252},    {ViewFamily::Colour, 2, 10, 246},
        {ViewFamily::Colour, 3, 11, 284},   {ViewFamily::Colour, 4, 1, 247},
        {ViewFamily::Colour, 4, 2, 267},    {ViewFamily::Colour, 4, 8, 273},
        {ViewFamily::Colour, 5, 1, 327},    {ViewFamily::BlockMap, 1, 6, 290},
        {ViewFamily::BlockMap, 2, 15, 305}, {ViewFamily::BlockMap, 3, 8, 313},
        {ViewFamily::BlockMap, 4, 1, 314},  {ViewFamily::BlockMap, 5, 4, 321},
        {ViewFamily::BlockMap, 5, 5, 328},
    };
    for (const Case& c : cases) {
        int entry = -1;
        // Here 0 means success, unlike the getters and setters below, which return 1 when they
        // succeed.
        EXPECT_EQ(ViewFamilyEntry(c.f, c.kind, c.item, &entry), 0);
        EXPECT_EQ(entry, c.entry) << static_cast<int>(c.f) << " " << c.kind << " " << c.item;
    }
    const int symbolCounts[] = {92, 16, 16, 21, 32, 12, 27, 21};
    // The eight counts add up to 237, which is exactly the number of symbol entries.
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(ViewFamilyItemCount(ViewFamily::Symbol, k), symbolCounts[k - 1]);
    EXPECT_EQ(ViewFamilyKindCount(ViewFamily::Colour), 5);
    // An unknown kind has no items, so its count is 0.
    EXPECT_EQ(ViewFamilyItemCount(ViewFamily::Colour, 6), 0);
}

// Every export's argument checks, in order: the kind, then the item, then its own.
TEST_F(ViewTableTest, ArgumentCheckOrder) {
    int a = 0, b = 0, c = 0;
    bool used = false;
    struct Case {
        const char* name;
        int code;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"symbol kind 0", 4002, [&] { return ViewGetSymbol(&t_, 0, 1, &a, &b); }},
        {"symbol kind 9, item 0", 4002, [&] { return ViewGetSymbol(&t_, 9, 0, &a, &b); }},
        {"symbol item 93", 4001, [&] { return ViewGetDefaultSymbol(&t_, 1, 93, &a, &b); }},
        {"set symbol item 0", 4001, [&] { return ViewSetSymbol(&t_, 2, 0, 1, 1, &used); }},
        {"default symbol bad item before bad selector", 4001,
         [&] { return ViewDefaultSymbol(&t_, 8, 22, 9, &used); }},
        {"default symbol selector 4", 4004, [&] { return ViewDefaultSymbol(&t_, 1, 1, 4, &used); }},
        {"default symbol selector 0", 4004, [&] { return ViewDefaultSymbol(&t_, 1, 1, 0, &used); }},
        {"colour kind 6", 4002, [&] { return ViewGetColor(&t_, 6, 1, &a); }},
        {"colour kind 2 item 11", 4003, [&] { return ViewGetColor(&t_, 2, 11, &a); }},
        {"default colour kind 5 item 2", 4003, [&] { return ViewGetDefaultColor(&t_, 5, 2, &a); }},
        {"set colour kind 0 item 99", 4002, [&] { return ViewSetColor(&t_, 0, 99, 5); }},
        {"reset colour item 0", 4003, [&] { return ViewDefaultColor(&t_, 3, 0); }},
        {"visible kind 6", 4002, [&] { return ViewGetVisible(&t_, 6, 1, &a); }},
        {"default visible item 21", 4003, [&] { return ViewGetDefaultVisible(&t_, 1, 21, &a); }},
        {"set visible item 12", 4003, [&] { return ViewSetVisible(&t_, 3, 12, 1); }},
        {"reset visible kind -1", 4002, [&] { return ViewDefaultVisible(&t_, -1, 1); }},
        {"gaiku kind 6", 4002, [&] { return ViewGetGaiku(&t_, 6, 1, &a, &b, &c); }},
        {"gaiku item 7", 4001, [&] { return ViewGetDefaultGaiku(&t_, 1, 7, &a, &b, &c); }},
        {"set gaiku bad item before bad mask", 4001,
         [&] { return ViewSetGaiku(&t_, 4, 5, 0, 0, 0, 0); }},
        {"set gaiku mask 0", 4004, [&] { return ViewSetGaiku(&t_, 4, 1, 0, 0, 0, 0); }},
        {"set gaiku mask 8 before bad colour", 4004,
         [&] { return ViewSetGaiku(&t_, 4, 1, 0, 0, 0, 9); }},
        {"set gaiku colour 0", 4003, [&] { return ViewSetGaiku(&t_, 4, 1, 0, 0, 0, 1); }},
        {"set gaiku colour 253", 4003, [&] { return ViewSetGaiku(&t_, 1, 1, 253, 1, 1, 7); }},
        {"reset gaiku item 16", 4001, [&] { return ViewDefaultGaiku(&t_, 2, 16, 7); }},
    };
    // The snapshot is taken once before the loop, so a single comparison at the end covers all the
    // refused calls.
    const ViewTable before = t_;
    for (const Case& k : cases) {
        EXPECT_EQ(k.call(), 0) << k.name;
        // Taking the code after every call keeps one case's failure from being read as the next
        // one's.
        EXPECT_EQ(MapTakeResult(), k.code) << k.name;
    }
    EXPECT_EQ(std::memcmp(&before, &t_, sizeof t_), 0) << "a failed call changed the table";
}

TEST_F(ViewTableTest, ColourSetAndReset) {
    // Colour kind 1 starts at entry 247, so item 6 is entry 252.
    ASSERT_EQ(ViewSetColor(&t_, 1, 6, 5), 1);
    EXPECT_EQ(t_.entries[252].colour, 5);
    int v = 0;
    ASSERT_EQ(ViewGetColor(&t_, 1, 6, &v), 1);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(ViewGetDefaultColor(&t_, 1, 6, &v), 1);
    EXPECT_EQ(v, 96);
    // The reset copies the default byte back over the current one; the default itself was not
    // touched by the set, as the 96 read just before shows.
    ASSERT_EQ(ViewDefaultColor(&t_, 1, 6), 1);
    ASSERT_EQ(ViewGetColor(&t_, 1, 6, &v), 1);
    EXPECT_EQ(v, 96);
    // Only the low byte is kept; the contour kind lists land first.
    ASSERT_EQ(ViewSetColor(&t_, 4, 1, 0x1234), 1);
    EXPECT_EQ(t_.entries[247].colour, 0x34);
    EXPECT_EQ(MapPeekResult(), 0);
}

TEST_F(ViewTableTest, VisibleSetAndReset) {
    int v = -1;
    // The value is cut to its low byte and not reduced to 0 or 1, so 0x102 reads back as 2.
    // ViewSetSymbol treats its visible argument differently.
    ASSERT_EQ(ViewSetVisible(&t_, 2, 3, 0x102), 1);
    ASSERT_EQ(ViewGetVisible(&t_, 2, 3, &v), 1);
    EXPECT_EQ(v, 2);  // the byte as stored
    ASSERT_EQ(ViewGetDefaultVisible(&t_, 2, 3, &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(ViewDefaultVisible(&t_, 2, 3), 1);
    ASSERT_EQ(ViewGetVisible(&t_, 2, 3, &v), 1);
    EXPECT_EQ(v, 1);
}

TEST_F(ViewTableTest, SymbolSetAndReset) {
    int visible = -1, large = -1;
    // Starts as true so that the false expected below must have been written by the call.
    bool used = true;
    // Any non-zero size argument is stored as 1, here 5, while visible is stored as 1 only when it
    // is exactly 1.
    ASSERT_EQ(ViewSetSymbol(&t_, 1, 70, 1, 5, &used), 1);  // entry 69, hidden by default
    EXPECT_FALSE(used);
    EXPECT_EQ(t_.entries[69].visible, 1);
    EXPECT_EQ(t_.entries[69].extra, 1);
    ASSERT_EQ(ViewGetSymbol(&t_, 1, 70, &visible, &large), 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(large, 1);
    ASSERT_EQ(ViewGetDefaultSymbol(&t_, 1, 70, &visible, &large), 1);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(large, 0);
    // Visible only for exactly 1.
    ASSERT_EQ(ViewSetSymbol(&t_, 1, 1, 2, 0, &used), 1);
    EXPECT_EQ(t_.entries[0].visible, 0);

    // The selector is a bit set: 1 resets the visibility, 2 the size and 3 both. With 2 the size
    // returns to 0 and the visibility that was set above stays at 1.
    ASSERT_EQ(ViewDefaultSymbol(&t_, 1, 70, 2, &used), 1);
    EXPECT_EQ(t_.entries[69].visible, 1);
    EXPECT_EQ(t_.entries[69].extra, 0);
    ASSERT_EQ(ViewDefaultSymbol(&t_, 1, 70, 1, &used), 1);
    EXPECT_EQ(t_.entries[69].visible, 0);
    ViewSetSymbol(&t_, 1, 70, 1, 1, &used);
    ASSERT_EQ(ViewDefaultSymbol(&t_, 1, 70, 3, &used), 1);
    EXPECT_EQ(t_.entries[69].visible, 0);
    EXPECT_EQ(t_.entries[69].extra, 0);

    // A change of an entry that the last draw used is reported.
    t_.entries[100].used = 1;
    // Kind 2 starts at entry 92, so item 9 is entry 100, the one just marked as used.
    ASSERT_EQ(ViewSetSymbol(&t_, 2, 9, 1, 0, &used), 1);
    EXPECT_TRUE(used);
}

TEST_F(ViewTableTest, GaikuSetAndReset) {
    int colour = 0, visible = 0, pattern = 0;
    // Block-map kind 2 item 1 is entry 291: colour 100, extra 0x9A (pattern bit set).
    ASSERT_EQ(ViewGetGaiku(&t_, 2, 1, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 100);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(pattern, 1);

    // The last argument is a mask of what to store: 1 for the colour, 2 for the visibility, 4 for
    // the pattern. 252 is the highest colour accepted, since 253 is refused.
    ASSERT_EQ(ViewSetGaiku(&t_, 2, 1, 252, 0, 0, 7), 1);
    ASSERT_EQ(ViewGetGaiku(&t_, 2, 1, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 252);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(pattern, 0);
    // The pattern is bit 7 of the extra byte and the other bits are kept: 0x9A without 0x80 is
    // 0x1A.
    EXPECT_EQ(t_.entries[291].extra, 0x1A);  // only bit 7 changes

    // Mask 2 ignores the colour, however invalid.
    ASSERT_EQ(ViewSetGaiku(&t_, 2, 1, 999, 1, 0, 2), 1);
    EXPECT_EQ(t_.entries[291].colour, 252);
    EXPECT_EQ(t_.entries[291].visible, 1);
    ASSERT_EQ(ViewSetGaiku(&t_, 2, 1, 0, 0, 1, 4), 1);
    EXPECT_EQ(t_.entries[291].extra, 0x9A);

    ASSERT_EQ(ViewGetDefaultGaiku(&t_, 2, 1, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 100);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(pattern, 1);

    // The extra byte is cleared by hand so that the next two resets can be told apart: mask 1 must
    // leave it at zero, while mask 4 brings back the whole default byte 0x9A. Restoring bit 7
    // alone would give 0x80.
    t_.entries[291].extra = 0x00;
    ASSERT_EQ(ViewDefaultGaiku(&t_, 2, 1, 1), 1);
    EXPECT_EQ(t_.entries[291].colour, 100);
    EXPECT_EQ(t_.entries[291].extra, 0x00);
    ASSERT_EQ(ViewDefaultGaiku(&t_, 2, 1, 4), 1);
    EXPECT_EQ(t_.entries[291].extra, 0x9A);
}

TEST_F(ViewTableTest, CopyAndClearUsed) {
    ViewSetColor(&t_, 1, 1, 7);
    t_.entries[5].used = 1;
    ViewTable copy;
    // The destination comes first. The used marks are copied along with the styles, which is why
    // they are cleared in a separate step.
    ViewTableCopy(&copy, &t_);
    EXPECT_EQ(std::memcmp(&copy, &t_, sizeof copy), 0);
    ViewTableClearUsed(&copy);
    for (const ViewEntry& e : copy.entries) EXPECT_EQ(e.used, 0);
    // Clearing the marks leaves the styles alone, so the changed colour is still there.
    EXPECT_EQ(copy.entries[247].colour, 7);
}

namespace {

// Runs the exported functions against a real map in a plain host window. Every test gets its own
// map and so its own style table.
class ViewExports : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = NewWindow();
        id_ = OVMapSetWindow(window_);
        // A failed assertion in SetUp makes gtest skip the test body, so the tests can rely on a
        // valid map id.
        ASSERT_GT(id_, 0);
        MapTakeResult();
    }
    plat::HWND NewWindow() {
        return maphost::OpenPlainHost("StyleHost", 320, 240);
    }
    // Selects the fixture's map before fetching the current instance, because a test may have
    // worked with another map in between. As a side effect this changes the selected map.
    MapInstance* Instance() {
        EXPECT_EQ(MapSelectInstance(id_), 1);
        return MapCurrentInstance();
    }
    plat::HWND window_ = nullptr;
    int id_ = 0;
};

}  // namespace

// With an unknown map the id is looked up before any other argument, so even kind 9 leaves no 4002
// behind. The return values differ by getter: 0 for the gaiku type, but -1 for the two road types.
TEST_F(ViewExports, UnknownMap) {
    const int unknown = id_ + 100;
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(OVMapGetViewColor(unknown, 1, 1, &a), 0);
    EXPECT_EQ(OVMapSetViewSymbol(unknown, 1, 1, 1, 1), 0);
    EXPECT_EQ(OVMapGetViewGaiku(unknown, 1, 1, &a, &b, &c), 0);
    EXPECT_EQ(OVMapSetViewGaiku(unknown, 9, 1, 0, 0, 0, 0), 0);  // no argument check either
    EXPECT_EQ(OVMapSetGaikuType(unknown, 2), 0);
    EXPECT_EQ(OVMapSetRoadType(unknown, 5), 0);
    EXPECT_EQ(OVMapSetRoadMapType(unknown, 1), 0);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(OVMapGetGaikuType(unknown), 0);
    EXPECT_EQ(OVMapGetRoadType(unknown), -1);
    EXPECT_EQ(OVMapGetRoadMapType(unknown), -1);
    // The whole table of an unknown map: nothing copied, which the result says (no code while
    // other maps exist, as for the other style exports).
    std::uint8_t buffer[4188];
    // Filled with a value that differs from the table's first byte, which is 0 by default, so a
    // copy into the buffer would be noticed.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(OVMapGetUserLut(unknown, buffer), 0);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(OVMapSetUserLut(unknown, buffer), 0);
    // With no map at all: 2003.
    ASSERT_EQ(OVMapDeleteLayer(id_), 1);
    ASSERT_EQ(OVMapGetSelectLayer(), -1);
    EXPECT_EQ(OVMapGetUserLut(id_, buffer), 0);
    EXPECT_EQ(MapTakeResult(), 2003);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(OVMapGetUserLut(id_, nullptr), 0);
}

TEST_F(ViewExports, ArgumentCodesThroughTheExports) {
    int v = 0;
    EXPECT_EQ(OVMapGetViewColor(id_, 2, 11, &v), 0);
    EXPECT_EQ(MapTakeResult(), 4003);
    EXPECT_EQ(OVMapGetViewColor(id_, 6, 1, &v), 0);
    EXPECT_EQ(MapTakeResult(), 4002);
    EXPECT_EQ(OVMapDefaultViewSymbol(id_, 1, 1, 4), 0);
    EXPECT_EQ(MapTakeResult(), 4004);
    EXPECT_EQ(OVMapSetViewGaiku(id_, 1, 1, 253, 1, 1, 1), 0);
    EXPECT_EQ(MapTakeResult(), 4003);
    int colour = 0, visible = 0, pattern = 0;
    ASSERT_EQ(OVMapGetViewGaiku(id_, 1, 1, &colour, &visible, &pattern), 1);
    // Still the default 218: the refused colour 253 was not stored.
    EXPECT_EQ(colour, 218);
    ASSERT_EQ(OVMapSetViewGaiku(id_, 1, 1, 252, 1, 1, 1), 1);
    ASSERT_EQ(OVMapGetViewGaiku(id_, 1, 1, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 252);
}

TEST_F(ViewExports, ChangesReadBackThroughTheGetters) {
    int v = 0;
    ASSERT_EQ(OVMapSetViewColor(id_, 1, 6, 5), 1);  // water
    ASSERT_EQ(OVMapGetViewColor(id_, 1, 6, &v), 1);
    EXPECT_EQ(v, 5);
    // Reads the instance directly to show that the export wrote to this map's own table, and to
    // the entry that the family addressing gives.
    EXPECT_EQ(Instance()->draw.viewTable.entries[252].colour, 5);
    ASSERT_EQ(OVMapDefaultViewColor(id_, 1, 6), 1);
    ASSERT_EQ(OVMapGetViewColor(id_, 1, 6, &v), 1);
    EXPECT_EQ(v, 96);
    ASSERT_EQ(OVMapGetDefaultViewColor(id_, 3, 1, &v), 1);
    EXPECT_EQ(v, 50);

    ASSERT_EQ(OVMapSetViewVisible(id_, 2, 8, 0), 1);
    ASSERT_EQ(OVMapGetViewVisible(id_, 2, 8, &v), 1);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(OVMapGetDefaultViewVisible(id_, 2, 8, &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(OVMapDefaultViewVisible(id_, 2, 8), 1);
    ASSERT_EQ(OVMapGetViewVisible(id_, 2, 8, &v), 1);
    EXPECT_EQ(v, 1);

    int visible = 0, large = 0;
    // Symbol kind 3 starts at entry 108, so item 6 is entry 113. It is hidden by default, so the
    // reset with selector 3 below brings both values back to 0.
    ASSERT_EQ(OVMapSetViewSymbol(id_, 3, 6, 1, 1), 1);
    ASSERT_EQ(OVMapGetViewSymbol(id_, 3, 6, &visible, &large), 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(large, 1);
    ASSERT_EQ(OVMapDefaultViewSymbol(id_, 3, 6, 3), 1);
    ASSERT_EQ(OVMapGetViewSymbol(id_, 3, 6, &visible, &large), 1);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(large, 0);

    int colour = 0, pattern = 0;
    ASSERT_EQ(OVMapSetViewGaiku(id_, 5, 2, 30, 0, 1, 7), 1);  // entry 319
    ASSERT_EQ(OVMapGetViewGaiku(id_, 5, 2, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 30);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(pattern, 1);
    ASSERT_EQ(OVMapDefaultViewGaiku(id_, 5, 2, 7), 1);
    ASSERT_EQ(OVMapGetViewGaiku(id_, 5, 2, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 96);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(pattern, 0);
    // Item 5 of this kind is entry 328, outside the run of its neighbours. Its default extra byte
    // 0x99 has bit 7 set, so the pattern reads as 1.
    ASSERT_EQ(OVMapGetDefaultViewGaiku(id_, 5, 5, &colour, &visible, &pattern), 1);
    EXPECT_EQ(colour, 130);
    EXPECT_EQ(pattern, 1);
    // None of the successful calls above may leave a result code behind.
    EXPECT_EQ(MapTakeResult(), 0);
}

// Changing a symbol only calls for a redraw if the entry was on the map at the last draw, which
// its used mark records. The test sets that mark by hand instead of drawing.
TEST_F(ViewExports, SymbolChangeOfAUsedEntryAsksForARedraw) {
    MapInstance* inst = Instance();
    ASSERT_EQ(OVMapSetViewSymbol(id_, 1, 1, 0, 0), 1);
    EXPECT_EQ(inst->view.styleChangePending, 0);
    inst->draw.viewTable.entries[0].used = 1;
    ASSERT_EQ(OVMapSetViewSymbol(id_, 1, 1, 1, 0), 1);
    EXPECT_EQ(inst->view.styleChangePending, 1);
    // So does a reset of a used symbol entry, but not a refused one.
    inst->view.styleChangePending = 0;
    EXPECT_EQ(OVMapDefaultViewSymbol(id_, 1, 1, 4), 0);
    EXPECT_EQ(MapTakeResult(), 4004);
    EXPECT_EQ(inst->view.styleChangePending, 0);
    ASSERT_EQ(OVMapDefaultViewSymbol(id_, 1, 2, 3), 1);  // entry 1, not used
    EXPECT_EQ(inst->view.styleChangePending, 0);
    // Entry 0 is already visible, as its default says, so this reset changes no value. The flag is
    // raised all the same, because the used mark decides and not a comparison of old and new
    // values.
    ASSERT_EQ(OVMapDefaultViewSymbol(id_, 1, 1, 1), 1);
    EXPECT_EQ(inst->view.styleChangePending, 1);
    // ... and the next update in mode 3 redraws.
    EXPECT_EQ(OVMapUpdate(id_, 3), 1);
    EXPECT_EQ(inst->view.redrawPending, 1);
    // Colour changes never do.
    inst->view.styleChangePending = 0;
    // The entry is marked as used so that a missing mark cannot be the reason why the flag stays
    // down.
    inst->draw.viewTable.entries[247].used = 1;
    ASSERT_EQ(OVMapSetViewColor(id_, 1, 1, 3), 1);
    EXPECT_EQ(inst->view.styleChangePending, 0);
}

TEST_F(ViewExports, GaikuTypeFollowsTheRedraw) {
    EXPECT_EQ(OVMapGetGaikuType(id_), -1);
    ASSERT_EQ(OVMapSetGaikuType(id_, 2), 1);
    // Setting the type only stores it. The getter reports the type that the last redraw took over,
    // so it still gives -1 until the map is drawn again.
    EXPECT_EQ(OVMapGetGaikuType(id_), -1);
    OVMapSetDirEx(id_, 0);  // a redraw
    EXPECT_EQ(OVMapGetGaikuType(id_), 2);
}

// The two settings treat odd values differently: a road type is stored unchecked, even -1, while
// road map type 3 is refused with 0 and no result code. Since -1 can be stored, reading -1 does
// not by itself mean an unknown map.
TEST_F(ViewExports, RoadTypes) {
    EXPECT_EQ(OVMapGetRoadType(id_), 1);
    ASSERT_EQ(OVMapSetRoadType(id_, 0), 1);
    EXPECT_EQ(OVMapGetRoadType(id_), 0);
    // Any type is stored and read back (the tables cover 0 and 1; others draw as 0).
    for (int type : {2, -1, 11}) {
        EXPECT_EQ(OVMapSetRoadType(id_, type), 1) << type;
        EXPECT_EQ(MapTakeResult(), 0) << type;
        EXPECT_EQ(OVMapGetRoadType(id_), type);
    }
    // Puts the road type back to 0, because setting the road map type below redraws and would
    // otherwise run with 11, the last value of the loop.
    ASSERT_EQ(OVMapSetRoadType(id_, 0), 1);

    EXPECT_EQ(OVMapGetRoadMapType(id_), 0);
    EXPECT_EQ(OVMapSetRoadMapType(id_, 3), 0);
    EXPECT_EQ(MapTakeResult(), 0);
    EXPECT_EQ(OVMapGetRoadMapType(id_), 0);
    ASSERT_EQ(OVMapSetRoadMapType(id_, 2), 1);
    EXPECT_EQ(OVMapGetRoadMapType(id_), 2);
    // The setter redrew: the request reached the current view, with the map-type row of
    // road map type 2 on a first attempt.
    MapInstance* inst = Instance();
    EXPECT_EQ(inst->view.current.roadMapType, 2);
    EXPECT_EQ(inst->view.request.mapTypeRow, 1);
}

TEST_F(ViewExports, UserTableRoundTripAndCopies) {
    ViewTable lut;
    ASSERT_EQ(OVMapGetUserLut(id_, &lut), 1);
    EXPECT_EQ(std::memcmp(&lut, &ViewTableDefaults(), sizeof lut), 0);

    // A second map takes the first map's styles, as a sub-map window does.
    OVMapSetViewColor(id_, 1, 6, 5);
    // The table is fetched after the change, so it carries colour 5 to the second map, which until
    // then has its own default of 96.
    ASSERT_EQ(OVMapGetUserLut(id_, &lut), 1);
    const int second = OVMapSetWindow(NewWindow());
    ASSERT_GT(second, 0);
    int v = 0;
    ASSERT_EQ(OVMapGetViewColor(second, 1, 6, &v), 1);
    EXPECT_EQ(v, 96);
    ASSERT_EQ(OVMapSetUserLut(second, &lut), 1);
    ASSERT_EQ(OVMapGetViewColor(second, 1, 6, &v), 1);
    EXPECT_EQ(v, 5);

    // A copy of a map starts with its styles; later changes stay apart.
    const int copy = OVMapCopyWindow(NewWindow(), id_);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(OVMapGetViewColor(copy, 1, 6, &v), 1);
    EXPECT_EQ(v, 5);
    // The original is read afterwards to prove that the copy owns its table: 7 goes into the copy
    // while the first map keeps 5.
    OVMapSetViewColor(copy, 1, 6, 7);
    ASSERT_EQ(OVMapGetViewColor(id_, 1, 6, &v), 1);
    EXPECT_EQ(v, 5);
}

TEST_F(ViewExports, SymbolSample) {
    // Symbol kind 1 item 1 (entry 0, point class 50) shows symbol 0 in its family colour.
    const std::uint32_t bg = 0x00D4D0C8;
    // The recording bitmap holds colours in the palette's own order, so the ink is not swapped to
    // the Windows order.
    const std::uint32_t ink = PaletteRgb(StyleSymbolRecord(0)->planes[0]);
    const std::uint8_t* picture = StyleSymbolRecord(0)->bitmap;
    int dots = 0;
    // A picture starts with its plane count, width and height. Rows follow, padded to whole bytes
    // with the leftmost dot in the top bit, so a width of 16 takes 2 bytes per row and 17 would
    // take 3.
    const int stride = (picture[1] + 7) / 8;
    for (int y = 0; y < picture[2]; ++y) {
        for (int x = 0; x < picture[1]; ++x) dots += (picture[3 + y * stride + x / 8] >> (7 - x % 8)) & 1;
    }
    ASSERT_GT(dots, 0);

    // Draws the sample on a fresh surface and returns the number of changed dots with their
    // leftmost and rightmost columns. When nothing is drawn the columns stay at 64 and -1. The
    // export has to return 1 even if clipping leaves nothing visible.
    auto draw = [&](int x, int y, int large) {
        auto dc = plat::Dc::CreateRecording(64, 64);
        dc->Bitmap().Fill(bg);
        EXPECT_EQ(OVMapDispViewSymbol(id_, dc.get(), x, y, 1, 1, large, 0), 1);
        int count = 0, left = 64, right = -1;
        for (int py = 0; py < 64; ++py) {
            for (int px = 0; px < 64; ++px) {
                const std::uint32_t v = dc->Bitmap().Pixel(px, py);
                if (v == bg) continue;
                EXPECT_EQ(v, ink) << px << "," << py;
                ++count;
                left = std::min(left, px);
                right = std::max(right, px);
            }
        }
        return std::array<int, 3>{count, left, right};
    };
    auto normal = draw(17, 17, 0);
    EXPECT_EQ(normal[0], dots);
    // The outer columns lie evenly around x = 17. An odd width of 15 would span 10 to 24, with sum
    // 34; an even width of 16 spans 9 to 24, with sum 33, hence the 1 taken off.
    EXPECT_EQ(normal[1] + normal[2], 2 * 17 - (picture[1] % 2 == 0 ? 1 : 0));  // centred
    // The large form doubles both directions, so each dot becomes four.
    EXPECT_EQ(draw(17, 17, 1)[0], 4 * dots);
    // Clipped to the 34 x 34 dots at the origin.
    auto clipped = draw(33, 17, 0);
    EXPECT_GT(clipped[0], 0);
    EXPECT_LT(clipped[0], dots);
    EXPECT_EQ(clipped[2], 33);
    EXPECT_EQ(draw(50, 50, 0)[0], 0);

    // Argument checks as for the other symbol exports.
    auto dc = plat::Dc::CreateRecording(34, 34);
    EXPECT_EQ(OVMapDispViewSymbol(id_, dc.get(), 17, 17, 9, 1, 0, 0), 0);
    EXPECT_EQ(MapTakeResult(), 4002);
    // Kind 6 has 12 items, so 13 is the first one out of range.
    EXPECT_EQ(OVMapDispViewSymbol(id_, dc.get(), 17, 17, 6, 13, 0, 0), 0);
    EXPECT_EQ(MapTakeResult(), 4001);
    EXPECT_EQ(OVMapDispViewSymbol(id_ + 1, dc.get(), 17, 17, 1, 1, 0, 0), 0);
    EXPECT_EQ(MapTakeResult(), 0);
}

TEST_F(ViewExports, PaletteColour) {
    EXPECT_EQ(OVMapGetPalColor(id_, 1), 0x000000);
    EXPECT_EQ(OVMapGetPalColor(id_, 217), 0xC0C0C0);
    EXPECT_EQ(OVMapGetPalColor(id_, 255), 0xFFFFFF);
    // 0x100 + 16 is cut to its low byte, 16. The colour comes back in the palette's order, not
    // swapped as PaletteWin would give it.
    EXPECT_EQ(OVMapGetPalColor(-5, 0x100 + 16), 0x006699);  // any map id, low byte only
}

// These exports report 0, leave no result code and do not alter the table, but they are not
// without effect: the reading and saving calls checked here still select the map they are given.
TEST_F(ViewExports, FileExportsDoNothing) {
    const int second = OVMapSetWindow(NewWindow());
    ASSERT_GT(second, 0);
    ViewTable before;
    ASSERT_EQ(OVMapGetUserLut(id_, &before), 1);
    EXPECT_EQ(OVMapReadQMTable(id_, "table.dat"), 0);
    EXPECT_EQ(OVMapGetSelectLayer(), id_);
    EXPECT_EQ(OVMapSaveQMTable(second, "table.dat"), 0);
    EXPECT_EQ(OVMapGetSelectLayer(), second);
    EXPECT_EQ(OVMapReadViewTable(id_, nullptr), 0);
    EXPECT_EQ(OVMapSaveViewTable(id_, nullptr), 0);
    EXPECT_EQ(OVMapAddCSVLayer(id_, "pins.csv"), 0);
    EXPECT_EQ(OVMapSaveCSVLayer(id_, "pins.csv"), 0);
    EXPECT_EQ(MapTakeResult(), 0);
    ViewTable after;
    ASSERT_EQ(OVMapGetUserLut(id_, &after), 1);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
}
