// The view style members driven by name from a container and checked against the map engine's
// view table; the genre, kind and item names; the view style table file in each of its forms,
// read back into fresh controls and compared by the map's pixels; damaged files.
#include "ovmapctrl/style.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../src/style/view_tables.h"
#include "../pin/pin_fixture.h"
#include "ovmapctrl/source.h"
#include "platform/text.h"

namespace {

using namespace plat;

// Size of the buffer that Lut hands to OVMapGetUserLut. The call gets only a pointer and no
// length, so this must be at least as many bytes as the engine writes; too small a value would let
// it write past the vector.
constexpr std::size_t kLutBytes = 4188;

// Fixture for the tests that need a live control. They call the control's members by name through
// the container `c`, then read the engine's table for map `id` directly, so a setter is not
// checked only by its own getter. The file helpers build the expected bytes independently of the
// control's own writer.
class StyleTest : public qmv20_test::PinFixture {
protected:
    StyleTest() : PinFixture("qmv20style") {}

    // The base fixture has to be set up first, because ShowMap works on the control it provides.
    // The tests use `id` and the engine's view table from their first line, so the map is shown
    // here.
    void SetUp() override {
        PinFixture::SetUp();
        ShowMap();
    }
    Variant Call(const char* name, std::initializer_list<Variant> args) {
        return c.Call(name, args);
    }
    // Any nonzero VARIANT_BOOL counts as success, so VARIANT_TRUE, which is -1, gives true. Tests
    // that care about the exact value compare boolVal themselves.
    bool CallB(const char* name, std::initializer_list<Variant> args) {
        return Call(name, args).boolVal() != 0;
    }
    static Variant L(std::int32_t v) { return Variant::I4(v); }
    // The message id tells errors apart more finely than the SCODE: a bad column (40020) and a bad
    // row (40021) both come with 0x800A2712. That is why most refusals are checked through LastId.
    std::int32_t LastId() { return ctrl->LastErr().messageId; }
    SCODE LastSc() { return ctrl->LastErr().scode; }
    // Copies the map's whole table, so two calls can be compared to show that nothing changed, or
    // that two controls hold the same styles. It covers entries a test did not think to read one
    // by one.
    std::vector<std::uint8_t> Lut(int map) {
        std::vector<std::uint8_t> b(kLutBytes);
        EXPECT_EQ(OVMapGetUserLut(map, b.data()), 1);
        return b;
    }
    // Returns the palette cell number, not an RGB value. The start value -1 is no cell, so a call
    // that wrote nothing cannot pass for a real colour.
    int EngineColour(int kind, int item) {
        int v = -1;
        EXPECT_EQ(OVMapGetViewColor(id, kind, item, &v), 1);
        return v;
    }
    // Colour, visible and pattern of a block-map style of the map.
    std::array<int, 3> EngineBlock(int kind, int item) {
        int cc = -1, vv = -1, pp = -1;
        EXPECT_EQ(OVMapGetViewGaiku(id, kind, item, &cc, &vv, &pp), 1);
        return {cc, vv, pp};
    }
    // Host path of a file the control knows as C:\name: the drive is the folder "c" under the
    // fixture's directory. Save("C:\\a.tbl") therefore writes what ReadBytes(Path("a.tbl")) reads.
    std::string Path(const std::string& name) { return (dir / "c" / name).string(); }
    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& b) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a Load can open the file. Opening also truncates, which lets the damaged-file
        // loop reuse one name for contents of different lengths.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // A file that cannot be opened gives an empty vector instead of an error, so a missing file
    // shows up as a mismatch against the expected bytes.
    static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // Version 210 / 209 laid out from the format: version, block-map type, 370 records of
    // 8 bytes (type, kind, item, colour, visible, symbol, pattern, 0) in the table's key order.
    struct Rec {
        // One record without its eighth byte, which Put adds as 0. Bytes that a record's type does
        // not use stay 0, and byte comparison with a saved file relies on that.
        std::uint8_t t, k, i, colour, visible, symbol, pattern;
    };
    // Builds the 370 keys from {type, kind, item count} runs. Types 1 and 2 take 47 records each,
    // type 3 takes 237 and type 4 takes 37, which makes 368. Tests index into this order: 0 is the
    // first colour, 94 the first symbol and 331 the first block map, so reordering a run breaks
    // them.
    static std::vector<Rec> Keys() {
        const int runs[][3] = {
            {1, 1, 20}, {1, 2, 8},  {1, 3, 11}, {1, 4, 8},  {2, 1, 20}, {2, 2, 8},  {2, 3, 11},
            {2, 4, 8},  {3, 1, 92}, {3, 2, 16}, {3, 3, 16}, {3, 4, 21}, {3, 5, 32}, {3, 6, 12},
            {3, 7, 27}, {3, 8, 21}, {4, 1, 6},  {4, 2, 15}, {4, 3, 8},  {4, 4, 4},  {4, 5, 4}};
        std::vector<Rec> r;
        for (auto& run : runs)
            for (int i = 1; i <= run[2]; ++i)
                r.push_back(
                    {std::uint8_t(run[0]), std::uint8_t(run[1]), std::uint8_t(i), 0, 0, 0, 0});
        // The two no-data records come after the others, at indexes 368 and 369, and not within
        // their kinds. File200 depends on this: it writes the first 368 records and so leaves out
        // exactly these two.
        r.push_back({1, 5, 1, 0, 0, 0, 0});
        r.push_back({4, 5, 5, 0, 0, 0, 0});
        return r;
    }
    // Every record filled with the engine's present values of the map.
    std::vector<Rec> Present(int map) {
        std::vector<Rec> rs = Keys();
        for (Rec& r : rs) {
            int a = 0, b = 0, p = 0;
            // Fills only the bytes that belong to the record's type and leaves the others at the 0
            // set by Keys. The order of the out arguments differs by family: a symbol gives
            // visibility then size, a block map gives colour, visibility, pattern.
            switch (r.t) {
                case 1:
                    OVMapGetViewColor(map, r.k, r.i, &a);
                    r.colour = std::uint8_t(a);
                    break;
                case 2:
                    OVMapGetViewVisible(map, r.k, r.i, &a);
                    r.visible = std::uint8_t(a);
                    break;
                case 3:
                    OVMapGetViewSymbol(map, r.k, r.i, &a, &b);
                    r.visible = std::uint8_t(a);
                    r.symbol = std::uint8_t(b);
                    break;
                case 4:
                    OVMapGetViewGaiku(map, r.k, r.i, &a, &b, &p);
                    r.colour = std::uint8_t(a);
                    r.visible = std::uint8_t(b);
                    r.pattern = std::uint8_t(p);
                    break;
            }
        }
        return rs;
    }
    // Appends the value low byte first whatever the host's byte order, so version 210 becomes D2
    // 00 00 00.
    static void U32(std::vector<std::uint8_t>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    }
    static void Put(std::vector<std::uint8_t>& b, const Rec& r) {
        b.insert(b.end(), {r.t, r.k, r.i, r.colour, r.visible, r.symbol, r.pattern, 0});
    }
    // Eight header bytes and then the records: 8 + 370 * 8 = 2968 bytes for a full table. The
    // version is a parameter because 209 shares this layout, and because the damaged-file test
    // needs a version that is not accepted, 211.
    static std::vector<std::uint8_t> File210(std::uint32_t version, std::uint32_t gaiku,
                                             const std::vector<Rec>& rs) {
        std::vector<std::uint8_t> b;
        U32(b, version);
        U32(b, gaiku);
        for (const Rec& r : rs) Put(b, r);
        return b;
    }
    // The older layout puts the block-map type after the records instead of before them and has no
    // no-data records: 4 + 368 * 8 + 4 = 2952 bytes. `rs` must hold at least 368 records in the
    // order of Keys.
    static std::vector<std::uint8_t> File200(std::uint32_t gaiku, const std::vector<Rec>& rs) {
        std::vector<std::uint8_t> b;
        U32(b, 200);
        for (int n = 0; n < 368; ++n) Put(b, rs[n]);
        U32(b, gaiku);
        return b;
    }
    bool Load(const std::string& path) { return CallB("SetQMTable", {Variant::Text(path)}); }
    bool Save(const std::string& path) { return CallB("SaveQMTable", {Variant::Text(path)}); }
};

// ---- The name tables as the display settings dialog reads them ---------------------------------

TEST(ViewTables, CaptionsSizesAndServerOnlyEntries) {
    const char* captions[] = {"表 示 色", "表示有無", "地図記号", "街区図設定"};
    for (int g = 1; g <= 4; ++g) EXPECT_EQ(qmv20::ViewGenreCaption(g), Sjis(captions[g - 1]));
    EXPECT_EQ(qmv20::ViewGenreCaption(0), "");
    EXPECT_EQ(qmv20::ViewGenreCaption(5), "");
    EXPECT_EQ(qmv20::SymbolSizeName(0), Sjis("小"));
    EXPECT_EQ(qmv20::SymbolSizeName(1), Sjis("大"));
    EXPECT_EQ(qmv20::SymbolSizeName(2), "");
    // Hidden without the map server, listed with it; genre 2 never lists kind 5.
    EXPECT_EQ(qmv20::ViewKindName(1, 5, false), "");
    EXPECT_EQ(qmv20::ViewKindName(1, 5, true), Sjis("その他"));
    EXPECT_EQ(qmv20::ViewKindName(2, 5, true), "");
    EXPECT_EQ(qmv20::ViewItemName(4, 5, 5, false), "");
    EXPECT_EQ(qmv20::ViewItemName(4, 5, 5, true), Sjis("データ無し"));
    EXPECT_EQ(qmv20::ViewItemName(2, 4, 8, false), Sjis("標高 3501～4000m"));
    EXPECT_EQ(qmv20::ViewItemName(3, 3, 6, false), Sjis("スーパー"));
    EXPECT_EQ(qmv20::ViewItemName(3, 4, 20, false), Sjis("大型電気店舗"));
    // Item 26 of symbol kind 7 has no name, although the engine has a style for it: names stop at
    // 25 and engine items at 27. The name check and the style members therefore have different
    // limits for this kind.
    EXPECT_EQ(qmv20::ViewNameCheck(3, 7, 26, true), qmv20::kErrStyleItem);
    EXPECT_EQ(qmv20::ViewNameCheck(3, 9, 1, true), qmv20::kErrStyleKind);
    EXPECT_EQ(qmv20::ViewNameCheck(-1, 1, 1, true), qmv20::kErrStyleGenre);
    // Item 0 brings no error here, and kind 5 of genre 4 is accepted without the map server. Of
    // that kind only item 5 is held back, as the ViewItemName lines above show.
    EXPECT_EQ(qmv20::ViewNameCheck(4, 5, 0, false), 0);
    // Palette addressing both ways over the whole grid.
    for (int cell = 1; cell <= qmv20::kPalCells; ++cell) {
        // Cells run row by row, 18 to a row, so cell 38 is column 2, row 3: (3 - 1) * 18 + 2. The
        // loop takes each cell to column and row and back, and ASSERT stops at the first cell that
        // does not return to itself.
        const int col = qmv20::PalColumnOf(cell), row = qmv20::PalRowOf(cell);
        ASSERT_EQ(qmv20::PalCellCheck(col, row), 0) << cell;
        ASSERT_EQ(qmv20::PalCellOf(col, row), cell);
    }
}

// ---- Palette cells ------------------------------------------------------------------------

TEST_F(StyleTest, PaletteCellsAndTheirColours) {
    // `cell` has a meaning only where `ok` is true, and `error` only where it is false.
    struct Case {
        int col, row;
        bool ok;
        int cell, error;
    };
    // The valid cases include both corners of the grid: column 18, row 14 is 13 * 18 + 18 = 252.
    // Column 0, row 0 is wrong in both parts and expects 40020, which fixes that the column is
    // checked before the row.
    const Case cases[] = {{18, 14, true, 252, 0},  {1, 1, true, 1, 0},
                          {2, 3, true, 38, 0},     {19, 1, false, 0, 40020},
                          {1, 0, false, 0, 40021}, {0, 0, false, 0, 40020},
                          {1, 15, false, 0, 40021}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.col) + "," + std::to_string(k.row));
        // -7 is not a cell number, so a call that reports success without writing its result fails
        // the comparison below.
        std::int32_t cell = -7;
        EXPECT_EQ(CallB("ColRowCheck", {L(k.col), L(k.row), Variant::RefI4(&cell)}), k.ok);
        if (k.ok) {
            EXPECT_EQ(cell, k.cell);
            // COLORREF: red in the low byte.
            const std::uint32_t rgb = std::uint32_t(OVMapGetPalColor(id, k.cell));
            // The engine gives red in the high byte and a COLORREF has it in the low one, so red
            // and blue change places while green stays. 0xFF8000 becomes 0x0080FF.
            const std::uint32_t ref = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
            EXPECT_EQ(Call("GetPalColor", {L(k.col), L(k.row)}).i4(), std::int32_t(ref));
        } else {
            EXPECT_EQ(LastId(), k.error);
            EXPECT_EQ(LastSc(), SCODE(0x800A2712));
            // A refused cell gives -1, which cannot be mistaken for a colour because a COLORREF
            // made here fits in 24 bits.
            EXPECT_EQ(Call("GetPalColor", {L(k.col), L(k.row)}).i4(), -1);
        }
    }
    // This reads the error left by the last entry of `cases`, column 1, row 15. An entry added
    // after it must also be a row error, or the expected text no longer fits.
    EXPECT_EQ(ctrl->LastErr().text, Sjis("表示色パレット行インデックスの値が不正です。"));
    // The ends of the long range too: column and row of n are ((n - 1) mod 18) + 1 and
    // ((n - 1) div 18) + 1 with truncating division, without overflow.
    const int back[][3] = {{252, 18, 14},         {19, 1, 2},
                           {0, 0, 1},             {1, 1, 1},
                           {36, 18, 2},           {INT32_MIN, -2, -119304646},
                           {INT32_MAX, 1, 119304648}};
    for (auto& b : back) {
        std::int32_t col = -1, row = -1;
        Call("PalID2ColRow", {L(b[0]), Variant::RefI4(&col), Variant::RefI4(&row)});
        EXPECT_EQ(col, b[1]) << b[0];
        EXPECT_EQ(row, b[2]) << b[0];
    }
}

// ---- Colours and visibility ------------------------------------------------------------------

TEST_F(StyleTest, ColourMembersWorkOnTheEngineTable) {
    // Column 5, row 3 is cell 41.
    ASSERT_TRUE(CallB("SetViewColor", {L(2), L(3), L(5), L(3)}));
    EXPECT_EQ(EngineColour(2, 3), 41);
    std::int32_t col = 0, row = 0;
    ASSERT_TRUE(CallB("GetViewColor", {L(2), L(3), Variant::RefI4(&col), Variant::RefI4(&row)}));
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row, 3);
    // The Vbs form takes references to untyped Variants, so the member has to set the type as well
    // as the value. The type is checked first, as VT_I4.
    Variant vc, vr;
    ASSERT_TRUE(
        CallB("GetViewColorVbs", {L(2), L(3), Variant::RefVariant(&vc), Variant::RefVariant(&vr)}));
    EXPECT_EQ(vc.vt(), VT_I4);
    EXPECT_EQ(vc.i4(), 5);
    EXPECT_EQ(vr.i4(), 3);
    // A refused cell changes nothing.
    EXPECT_FALSE(CallB("SetViewColor", {L(2), L(3), L(19), L(3)}));
    EXPECT_EQ(LastId(), 40020);
    EXPECT_EQ(EngineColour(2, 3), 41);
    // Back to the default.
    int def = 0;
    ASSERT_EQ(OVMapGetDefaultViewColor(id, 2, 3, &def), 1);
    ASSERT_TRUE(CallB("SetDefaultViewColor", {L(2), L(3)}));
    EXPECT_EQ(EngineColour(2, 3), def);
    // Kinds and items out of range.
    struct Bad {
        int kind, item, error;
    };
    // The cell passed to SetViewColor below is the valid 1, 1, so the error can come only from the
    // kind or the item. Kind 4 ends at item 8 and kind 1 at item 20, which makes 9 and 21 the
    // first items refused.
    for (const Bad& b : {Bad{0, 1, 40018}, Bad{6, 1, 40018}, Bad{1, 21, 40019}, Bad{1, 0, 40019},
                         Bad{4, 9, 40019}}) {
        EXPECT_FALSE(CallB("GetViewColor",
                           {L(b.kind), L(b.item), Variant::RefI4(&col), Variant::RefI4(&row)}));
        EXPECT_EQ(LastId(), b.error) << b.kind << "/" << b.item;
        EXPECT_FALSE(CallB("SetViewColor", {L(b.kind), L(b.item), L(1), L(1)}));
        EXPECT_EQ(LastId(), b.error);
        EXPECT_FALSE(CallB("SetDefaultViewColor", {L(b.kind), L(b.item)}));
        EXPECT_EQ(LastId(), b.error);
    }
}

TEST_F(StyleTest, NoDataEntriesOnlyWithTheMapServer) {
    std::int32_t col = 0, row = 0, c2 = 0, r2 = 0;
    // The refusals below hold only while the map server is off, so the test stops here if it is
    // already on.
    ASSERT_EQ(OVMapGetServerUsed(), 0);
    EXPECT_FALSE(CallB("GetViewColor", {L(5), L(1), Variant::RefI4(&col), Variant::RefI4(&row)}));
    EXPECT_EQ(LastId(), 40018);
    EXPECT_FALSE(CallB("SetViewColor", {L(5), L(1), L(1), L(1)}));
    VARIANT_BOOL vb = 0, pb = 0;
    EXPECT_FALSE(CallB("GetViewGaiku", {L(5), L(5), Variant::RefI4(&col), Variant::RefI4(&row),
                                        Variant::RefBool(&vb), Variant::RefBool(&pb)}));
    EXPECT_EQ(LastId(), 40018);
    EXPECT_FALSE(CallB("SetDefaultViewGaiku", {L(5), L(5), L(4)}));
    EXPECT_EQ(LastId(), 40018);
    // Item 4 of kind 5 and the visibility of kind 5 are not guarded.
    EXPECT_TRUE(CallB("GetViewGaiku", {L(5), L(4), Variant::RefI4(&c2), Variant::RefI4(&r2),
                                       Variant::RefBool(&vb), Variant::RefBool(&pb)}));
    EXPECT_EQ(Call("GetViewKindListCount", {L(1)}).i4(), 4);
    EXPECT_EQ(Call("GetViewIDListCount", {L(4), L(5)}).i4(), 4);

    // From here the server counts as used and the calls refused above are repeated or counted
    // again. Column 3, row 2 is cell 18 + 3 = 21.
    ASSERT_EQ(OVMapSetServerUsed(id, 1), 1);
    ASSERT_TRUE(CallB("SetViewColor", {L(5), L(1), L(3), L(2)}));
    EXPECT_EQ(EngineColour(5, 1), 21);
    EXPECT_TRUE(CallB("GetViewColor", {L(5), L(1), Variant::RefI4(&col), Variant::RefI4(&row)}));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(CallB("GetViewGaiku", {L(5), L(5), Variant::RefI4(&col), Variant::RefI4(&row),
                                       Variant::RefBool(&vb), Variant::RefBool(&pb)}));
    EXPECT_EQ(Call("GetViewKindListCount", {L(1)}).i4(), 5);
    // Genre 2 stays at four kinds with the server on, because it has no no-data entry; genre 1
    // goes from four to five.
    EXPECT_EQ(Call("GetViewKindListCount", {L(2)}).i4(), 4);
    EXPECT_EQ(Call("GetViewIDListCount", {L(4), L(5)}).i4(), 5);
    EXPECT_EQ(Call("GetViewKindString", {L(1), L(5)}).bstr().ToCp932().value_or("?"),
              Sjis("その他"));
    EXPECT_EQ(Call("GetViewIDString", {L(4), L(5), L(5)}).bstr().ToCp932().value_or("?"),
              Sjis("データ無し"));
}

TEST_F(StyleTest, VisibilityMembers) {
    int def = -1, now = -1;
    ASSERT_EQ(OVMapGetDefaultViewVisible(id, 3, 7, &def), 1);
    // Sets the opposite of the default, so that the reset further down has something to change.
    // Had the default itself been set, SetDefaultViewVisible could do nothing and still pass.
    ASSERT_TRUE(CallB("SetViewVisible", {L(3), L(7), Variant::Bool(def == 0)}));
    ASSERT_EQ(OVMapGetViewVisible(id, 3, 7, &now), 1);
    EXPECT_EQ(now, def == 0 ? 1 : 0);
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so the comparison fails if the member
    // does not write the flag.
    VARIANT_BOOL b = 5;
    ASSERT_TRUE(CallB("GetViewVisible", {L(3), L(7), Variant::RefBool(&b)}));
    EXPECT_EQ(b, def == 0 ? VARIANT_TRUE : VARIANT_FALSE);
    Variant vb;
    ASSERT_TRUE(CallB("GetViewVisibleVbs", {L(3), L(7), Variant::RefVariant(&vb)}));
    EXPECT_EQ(vb.vt(), VT_BOOL);
    EXPECT_EQ(vb.boolVal(), def == 0 ? VARIANT_TRUE : VARIANT_FALSE);
    ASSERT_TRUE(CallB("SetDefaultViewVisible", {L(3), L(7)}));
    ASSERT_EQ(OVMapGetViewVisible(id, 3, 7, &now), 1);
    EXPECT_EQ(now, def);
    EXPECT_FALSE(CallB("SetViewVisible", {L(3), L(12), Variant::Bool(true)}));
    EXPECT_EQ(LastId(), 40019);
}

// ---- Map symbols and block maps ----------------------------------------------------------------

TEST_F(StyleTest, SymbolMembersByMethod) {
    int v0 = 0, l0 = 0, v = 0, l = 0;
    // A known start, visible and small, so that each later step shows which of the two values the
    // method number lets through. The steps build on one another and cannot be reordered.
    ASSERT_EQ(OVMapSetViewSymbol(id, 2, 4, 1, 0), 1);
    OVMapGetViewSymbol(id, 2, 4, &v0, &l0);
    // Method 2: the size from nIcon - 1, the visibility kept (the argument says hidden).
    ASSERT_TRUE(CallB("SetViewSymbol", {L(2), L(4), Variant::Bool(false), L(2), L(2)}));
    OVMapGetViewSymbol(id, 2, 4, &v, &l);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(l, 1);
    VARIANT_BOOL vb = 0;
    std::int32_t icon = 0;
    // The member's icon number is the engine's size plus one: engine size 1, the large symbol, is
    // read back as icon 2.
    ASSERT_TRUE(CallB("GetViewSymbol", {L(2), L(4), Variant::RefBool(&vb), Variant::RefI4(&icon)}));
    EXPECT_EQ(icon, 2);
    EXPECT_EQ(vb, VARIANT_TRUE);
    // Method 1: the visibility only.
    ASSERT_TRUE(CallB("SetViewSymbol", {L(2), L(4), Variant::Bool(false), L(1), L(1)}));
    OVMapGetViewSymbol(id, 2, 4, &v, &l);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(l, 1);
    // An icon number at the end of the long range is a large symbol, as any icon but 1.
    ASSERT_EQ(OVMapSetViewSymbol(id, 2, 4, 0, 0), 1);
    ASSERT_TRUE(CallB("SetViewSymbol", {L(2), L(4), Variant::Bool(false), L(INT32_MIN), L(2)}));
    OVMapGetViewSymbol(id, 2, 4, &v, &l);
    EXPECT_EQ(l, 1);
    // Method 3: both.
    ASSERT_TRUE(CallB("SetViewSymbol", {L(2), L(4), Variant::Bool(true), L(1), L(3)}));
    OVMapGetViewSymbol(id, 2, 4, &v, &l);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(l, 0);
    Variant vv, vi;
    ASSERT_TRUE(CallB("GetViewSymbolVbs",
                      {L(2), L(4), Variant::RefVariant(&vv), Variant::RefVariant(&vi)}));
    EXPECT_EQ(vv.vt(), VT_BOOL);
    EXPECT_EQ(vi.vt(), VT_I4);
    EXPECT_EQ(vi.i4(), 1);
    // The values just outside the methods 1 to 3. The setter and the reset to default both check
    // the method and report the same error.
    for (int bad : {0, 4}) {
        EXPECT_FALSE(CallB("SetViewSymbol", {L(2), L(4), Variant::Bool(true), L(2), L(bad)}));
        EXPECT_EQ(LastId(), 40023);
        EXPECT_FALSE(CallB("SetDefaultViewSymbol", {L(2), L(4), L(bad)}));
        EXPECT_EQ(LastId(), 40023);
    }
    // Kind 7 has 27 items in the engine although only 25 are named.
    EXPECT_TRUE(CallB("SetViewSymbol", {L(7), L(27), Variant::Bool(true), L(2), L(3)}));
    EXPECT_FALSE(CallB("SetViewSymbol", {L(7), L(28), Variant::Bool(true), L(2), L(3)}));
    EXPECT_EQ(LastId(), 40019);
    EXPECT_FALSE(CallB("SetViewSymbol", {L(9), L(1), Variant::Bool(true), L(2), L(3)}));
    EXPECT_EQ(LastId(), 40018);
    int dv = 0, dl = 0;
    OVMapGetDefaultViewSymbol(id, 2, 4, &dv, &dl);
    ASSERT_TRUE(CallB("SetDefaultViewSymbol", {L(2), L(4), L(3)}));
    OVMapGetViewSymbol(id, 2, 4, &v, &l);
    EXPECT_EQ(v, dv);
    EXPECT_EQ(l, dl);
}

TEST_F(StyleTest, BlockMapMembersByMethod) {
    int c0 = 0, v0 = 0, p0 = 0, cc = 0, vv = 0, pp = 0;
    // The starting values are kept because the methods below must leave some of them alone: c0 and
    // p0 have to survive the method 2 call. The new flags are given as the opposite of v0 and p0,
    // so a flag that wrongly gets through is noticed.
    OVMapGetViewGaiku(id, 2, 3, &c0, &v0, &p0);
    // Method 2 ignores the cell, even an invalid one.
    ASSERT_TRUE(CallB("SetViewGaiku", {L(2), L(3), L(99), L(99), Variant::Bool(v0 == 0),
                                       Variant::Bool(p0 == 0), L(2)}));
    OVMapGetViewGaiku(id, 2, 3, &cc, &vv, &pp);
    EXPECT_EQ(cc, c0);
    EXPECT_EQ(vv, v0 == 0 ? 1 : 0);
    EXPECT_EQ(pp, p0);
    // Method 1: the colour, cell checked.
    EXPECT_FALSE(CallB("SetViewGaiku",
                       {L(2), L(3), L(1), L(15), Variant::Bool(true), Variant::Bool(true), L(1)}));
    EXPECT_EQ(LastId(), 40021);
    ASSERT_TRUE(CallB("SetViewGaiku",
                      {L(2), L(3), L(18), L(14), Variant::Bool(true), Variant::Bool(true), L(1)}));
    OVMapGetViewGaiku(id, 2, 3, &cc, &vv, &pp);
    EXPECT_EQ(cc, 252);
    EXPECT_EQ(pp, p0);
    // Method 3: the pattern.
    ASSERT_TRUE(CallB("SetViewGaiku", {L(2), L(3), L(0), L(0), Variant::Bool(false),
                                       Variant::Bool(p0 == 0), L(3)}));
    OVMapGetViewGaiku(id, 2, 3, &cc, &vv, &pp);
    EXPECT_EQ(pp, p0 == 0 ? 1 : 0);
    EXPECT_EQ(cc, 252);
    // Method 4: all three.
    ASSERT_TRUE(CallB("SetViewGaiku",
                      {L(2), L(3), L(2), L(1), Variant::Bool(true), Variant::Bool(false), L(4)}));
    OVMapGetViewGaiku(id, 2, 3, &cc, &vv, &pp);
    EXPECT_EQ(cc, 2);
    EXPECT_EQ(vv, 1);
    EXPECT_EQ(pp, 0);
    std::int32_t col = 0, row = 0;
    VARIANT_BOOL bv = 0, bp = 0;
    ASSERT_TRUE(CallB("GetViewGaiku", {L(2), L(3), Variant::RefI4(&col), Variant::RefI4(&row),
                                       Variant::RefBool(&bv), Variant::RefBool(&bp)}));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(bv, VARIANT_TRUE);
    EXPECT_EQ(bp, VARIANT_FALSE);
    Variant a, b, d, e;
    ASSERT_TRUE(
        CallB("GetViewGaikuVbs", {L(2), L(3), Variant::RefVariant(&a), Variant::RefVariant(&b),
                                  Variant::RefVariant(&d), Variant::RefVariant(&e)}));
    // The Vbs form gives visibility and pattern as VT_I4 with 1 or 0, whereas GetViewSymbolVbs
    // gives its visibility as VT_BOOL. A caller that compares with VARIANT_TRUE (-1) would not
    // match here.
    EXPECT_EQ(d.vt(), VT_I4);
    EXPECT_EQ(d.i4(), 1);
    EXPECT_EQ(e.vt(), VT_I4);
    EXPECT_EQ(e.i4(), 0);
    for (int bad : {0, 5}) {
        EXPECT_FALSE(CallB("SetViewGaiku", {L(2), L(3), L(1), L(1), Variant::Bool(true),
                                            Variant::Bool(true), L(bad)}));
        EXPECT_EQ(LastId(), 40023);
        EXPECT_FALSE(CallB("SetDefaultViewGaiku", {L(2), L(3), L(bad)}));
        EXPECT_EQ(LastId(), 40023);
    }
    int dc = 0, dv = 0, dp = 0;
    OVMapGetDefaultViewGaiku(id, 2, 3, &dc, &dv, &dp);
    ASSERT_TRUE(CallB("SetDefaultViewGaiku", {L(2), L(3), L(4)}));
    OVMapGetViewGaiku(id, 2, 3, &cc, &vv, &pp);
    EXPECT_EQ(cc, dc);
    EXPECT_EQ(vv, dv);
    EXPECT_EQ(pp, dp);
}

// ---- Names ---------------------------------------------------------------------------------

TEST_F(StyleTest, GenreKindAndItemNames) {
    EXPECT_EQ(Call("GetViewKindListCount", {L(3)}).i4(), 8);
    EXPECT_EQ(Call("GetViewKindListCount", {L(4)}).i4(), 5);
    // A genre out of range gives a count of 0 together with an error, so the message id has to be
    // read to tell it from an empty list.
    EXPECT_EQ(Call("GetViewKindListCount", {L(5)}).i4(), 0);
    EXPECT_EQ(LastId(), 40017);
    // value_or("?") keeps a name that could not be converted apart from an empty one: the refused
    // names below must be exactly "".
    EXPECT_EQ(Call("GetViewKindString", {L(3), L(6)}).bstr().ToCp932().value_or("?"),
              Sjis("ファーストフード"));
    EXPECT_EQ(Call("GetViewKindString", {L(2), L(5)}).bstr().ToCp932().value_or("?"), "");
    EXPECT_EQ(LastId(), 40018);
    EXPECT_EQ(Call("GetViewIDListCount", {L(3), L(7)}).i4(), 25);
    EXPECT_EQ(Call("GetViewIDString", {L(3), L(7), L(25)}).bstr().ToCp932().value_or("?"),
              Sjis("銀行4"));
    EXPECT_EQ(Call("GetViewIDString", {L(3), L(7), L(26)}).bstr().ToCp932().value_or("?"), "");
    EXPECT_EQ(LastId(), 40019);
    EXPECT_EQ(Call("GetViewIDString", {L(0), L(1), L(1)}).bstr().ToCp932().value_or("?"), "");
    EXPECT_EQ(LastId(), 40017);
    EXPECT_EQ(Call("GetViewIDString", {L(1), L(1), L(20)}).bstr().ToCp932().value_or("?"),
              Sjis("その他の構造物"));
    EXPECT_EQ(Call("GetViewIDString", {L(2), L(2), L(6)}).bstr().ToCp932().value_or("?"), "JR");
    EXPECT_EQ(Call("GetViewIDString", {L(3), L(1), L(92)}).bstr().ToCp932().value_or("?"),
              Sjis("料金所"));
    // The contour names keep their blanks, and the wave dash is CP932 0x81 0x60.
    const std::string contour =
        Call("GetViewIDString", {L(1), L(4), L(1)}).bstr().ToCp932().value_or("?");
    // In a C++ string a hex escape runs on through any hex digits that follow. The blanks after
    // \x82 and \x60 end those escapes, so taking them out would change the bytes as well as the
    // spacing.
    EXPECT_EQ(contour, "\x95\x57\x8d\x82    0\x81\x60 500m");
    // Every listed name exists, kind names within 19 bytes.
    ASSERT_EQ(OVMapSetServerUsed(id, 1), 1);
    const int kinds[] = {5, 4, 8, 5};
    // Rows are genres and columns are kinds. Places without a number are 0 and are not read,
    // because the kind loop stops at kinds[g - 1]. Kind 7 of genre 3 is 25 here, the named items,
    // and not the engine's 27.
    const int items[4][8] = {
        {20, 8, 11, 8, 1}, {20, 8, 11, 8}, {92, 16, 16, 21, 32, 12, 25, 21}, {6, 15, 8, 4, 5}};
    for (int g = 1; g <= 4; ++g) {
        // ASSERT and not EXPECT, since the loops below use these counts as their limits and would
        // go on asking for names that are not listed.
        ASSERT_EQ(Call("GetViewKindListCount", {L(g)}).i4(), kinds[g - 1]);
        for (int k = 1; k <= kinds[g - 1]; ++k) {
            EXPECT_LE(Call("GetViewKindString", {L(g), L(k)}).bstr().ToCp932().value_or("?").size(),
                      19u);
            ASSERT_EQ(Call("GetViewIDListCount", {L(g), L(k)}).i4(), items[g - 1][k - 1])
                << g << "/" << k;
            for (int i = 1; i <= items[g - 1][k - 1]; ++i)
                EXPECT_FALSE(Call("GetViewIDString", {L(g), L(k), L(i)})
                                 .bstr()
                                 .ToCp932()
                                 .value_or("?")
                                 .empty())
                    << g << k << i;
        }
    }
}

// ---- The style table file ---------------------------------------------------------------------

// Changes a few styles of every family and the block-map type of the control's map.
void ChangeStyles(plat::TestContainer& c) {
    // A free function, so the fixture's L is out of reach and is defined again. It takes the
    // container as a parameter instead of using the fixture's. The cells written are 75, 28 and 1
    // for the colours and 115 for the block map, from (row - 1) * 18 + column.
    auto L = [](int v) { return Variant::I4(v); };
    c.Call("SetViewColor", {L(1), L(1), L(3), L(5)});   // land
    c.Call("SetViewColor", {L(1), L(6), L(10), L(2)});  // water
    c.Call("SetViewColor", {L(2), L(2), L(1), L(1)});   // national roads
    c.Call("SetViewVisible", {L(3), L(8), Variant::Bool(false)});
    c.Call("SetViewSymbol", {L(1), L(13), Variant::Bool(true), L(2), L(3)});
    c.Call("SetViewGaiku",
           {L(2), L(1), L(7), L(7), Variant::Bool(true), Variant::Bool(true), L(4)});
    c.Put("MapShadowVisible", Variant::Bool(true));
}

TEST_F(StyleTest, SavedTableRedrawsTheSameMapInAFreshControl) {
    ChangeStyles(c);
    c.Repaint();
    // The picture is cloned so that it can be compared after more drawing has been done.
    const Dib saved = Shot().Clone();
    const std::string file = Path("styles.tbl");
    ASSERT_TRUE(Save("C:\\styles.tbl"));
    // The file as the format lays it out, from the engine's values.
    EXPECT_EQ(ReadBytes(file), File210(210, 2, Present(id)));

    // A fresh control over the same view draws differently until it reads the file.
    auto* second = new qmv20::CQMV20Ctrl;
    plat::TestContainer c2;
    IUnknown* u = second->Unknown();
    ASSERT_EQ(c2.Attach(u), S_OK);
    // Released only after Attach, when the container holds its own reference. Released earlier,
    // the count could reach zero and destroy the control, which is still used through `second`
    // below.
    u->Release();
    ASSERT_EQ(c2.InitNew(), S_OK);
    ASSERT_EQ(c2.Show(400, 300), S_OK);
    // Switched off before the load, so the VARIANT_TRUE found afterwards can only have come from
    // the file. Centre and scale are then copied from the first control, which leaves the styles
    // as the reason for any difference in the picture.
    c2.Put("MapShadowVisible", Variant::Bool(false));
    c2.Put("CenterX", Variant::Text(c.Get("CenterX").bstr().ToCp932().value_or("")));
    c2.Put("CenterY", Variant::Text(c.Get("CenterY").bstr().ToCp932().value_or("")));
    c2.Put("MapScale", c.Get("MapScale"));
    c2.Repaint();
    // Counts the pixels that differ, adding each comparison as 0 or 1, and reads `b` at the
    // coordinates of `a`.
    auto differing = [&](const Dib& a, const Dib& b) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
        return n;
    };
    ASSERT_EQ(c2.Snapshot().Width(), saved.Width());
    // The two pictures must differ before the load; without this check the zero difference
    // afterwards would prove nothing.
    EXPECT_GT(differing(c2.Snapshot(), saved), 0);
    ASSERT_TRUE(c2.Call("SetQMTable", {Variant::Text("C:\\styles.tbl")}).boolVal());
    EXPECT_EQ(c2.Get("MapShadowVisible").boolVal(), VARIANT_TRUE);
    c2.Repaint();
    EXPECT_EQ(differing(c2.Snapshot(), saved), 0);
    // The pixels show only the styles used in this view. The tables are compared as well to cover
    // those that are not drawn here.
    EXPECT_EQ(Lut(second->MapId()), Lut(id));
    // Saved again from the fresh control: the same bytes.
    ASSERT_TRUE(c2.Call("SaveQMTable", {Variant::Text("C:\\again.tbl")}).boolVal());
    EXPECT_EQ(ReadBytes(Path("again.tbl")), ReadBytes(file));
    c2.Close();
}

TEST_F(StyleTest, SaveThenLoadLeavesEveryStyle) {
    ChangeStyles(c);
    const std::vector<std::uint8_t> before = Lut(id);
    ASSERT_TRUE(Save("C:\\a.tbl"));
    ASSERT_TRUE(Load("C:\\a.tbl"));
    EXPECT_EQ(Lut(id), before);
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal(), VARIANT_TRUE);
}

TEST_F(StyleTest, Version210FromTheNoDataRecordsToo) {
    // Starting from the present values keeps the other records valid, so the file is accepted and
    // only the changed ones matter. Index 1 is type 1, kind 1, item 2.
    std::vector<Rec> rs = Present(id);
    rs[1].colour = 100;    // built-up areas
    rs[368].colour = 200;  // no-data colour
    rs[369].colour = 201;  // no-data block map
    rs[369].visible = 1;
    rs[369].pattern = 1;
    WriteBytes(Path("t.tbl"), File210(210, 0, rs));
    ASSERT_TRUE(Load("C:\\t.tbl"));
    EXPECT_EQ(EngineColour(1, 2), 100);
    // The no-data records take effect although the map server has not been switched on here; the
    // engine is read directly because the control's getter would refuse kind 5.
    EXPECT_EQ(EngineColour(5, 1), 200);
    EXPECT_EQ(EngineBlock(5, 5), (std::array{201, 1, 1}));
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal(), VARIANT_FALSE);
}

TEST_F(StyleTest, Version209TranslatesOlderColourNumbers) {
    std::vector<Rec> rs = Present(id);
    // Present gives current cell numbers, which a version 209 file does not store, so each colour
    // byte is first replaced by an older number. Three records then get numbers of their own:
    // index 40 is 20 + 8 + 11 + 1, kind 4 item 2, and 331 is the first type 4 record.
    for (Rec& r : rs)
        if (r.t == 1 || r.t == 4) r.colour = 2;  // older colour 2 is cell 1
    rs[1].colour = 1;                            // cell 216
    rs[40].colour = 16;                          // cell 217
    rs[331].colour = 9;                          // block map kind 1 item 1: cell 39
    WriteBytes(Path("t.tbl"), File210(209, 2, rs));
    ASSERT_TRUE(Load("C:\\t.tbl"));
    EXPECT_EQ(EngineColour(1, 2), 216);
    EXPECT_EQ(EngineColour(4, 2), 217);
    EXPECT_EQ(EngineColour(1, 3), 1);
    EXPECT_EQ(EngineBlock(1, 1)[0], 39);
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal(), VARIANT_TRUE);
}

TEST_F(StyleTest, Version200KeepsTheMapsNoDataStyles) {
    // A version 200 file has no records for these two styles. They get values the file does not
    // contain, so the checks after the load show that they were left alone and not reset.
    ASSERT_EQ(OVMapSetViewColor(id, 5, 1, 150), 1);
    ASSERT_EQ(OVMapSetViewGaiku(id, 5, 5, 151, 0, 1, 7), 1);
    // Switched off first, so that the type 2 stored in the last four bytes of the file has a
    // visible effect.
    c.Put("MapShadowVisible", Variant::Bool(false));
    std::vector<Rec> rs = Present(id);
    for (Rec& r : rs)
        if (r.t == 1 || r.t == 4) r.colour = 2;
    rs[1].colour = 3;  // cell 87
    const std::vector<std::uint8_t> file = File200(2, rs);
    ASSERT_EQ(file.size(), 2952u);
    WriteBytes(Path("t200.tbl"), file);
    ASSERT_TRUE(Load("C:\\t200.tbl"));
    EXPECT_EQ(EngineColour(1, 2), 87);
    EXPECT_EQ(EngineColour(5, 1), 150);
    EXPECT_EQ(EngineBlock(5, 5), (std::array{151, 0, 1}));
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal(), VARIANT_TRUE);
}

TEST_F(StyleTest, LegacyViewSettingsFile) {
    c.Put("MapShadowVisible", Variant::Bool(false));
    const int roadsBefore = EngineColour(2, 1);
    // The older file has a fixed size of 2280 bytes and starts as all zeros, so an entry not set
    // below reads as hidden and small, as the second symbol does at the end.
    std::vector<std::uint8_t> b(2280, 0);
    b[0] = 7;                 // not a version of the style table
    // Colour entries are four bytes each from offset 4, with visibility at +1 and colour at +2:
    // entry 9 has its colour at 4 + 36 + 2 = 42. The older colours used here are one lower than in
    // the version 200 and 209 tests, where 1, 2 and 3 give cells 216, 1 and 87.
    b[4 + 9 * 4 + 2] = 0;     // land: older colour 0, cell 216
    b[4 + 38 * 4 + 2] = 1;    // second contour: older colour 1, cell 1
    b[4 + 38 * 4 + 1] = 1;    // and visible
    // Block-map entries are eight bytes each from offset 1480, so entry 8 starts at 1544, with
    // visibility at +1, pattern at +3 and colour at +4.
    b[1480 + 8 * 8 + 1] = 1;  // block map kind 1 item 1: visible,
    b[1480 + 8 * 8 + 3] = 1;  // patterned,
    b[1480 + 8 * 8 + 4] = 2;  // older colour 2, cell 87
    // Symbol entries are four bytes each from offset 360, with visibility at +0 and size at +2.
    b[360 + 0 * 4] = 1;       // first symbol entry: visible, large
    b[360 + 0 * 4 + 2] = 1;
    b[2278] = 1;  // block maps with shadow
    WriteBytes(Path("old.dat"), b);
    ASSERT_TRUE(Load("C:\\old.dat"));
    EXPECT_EQ(EngineColour(1, 1), 216);
    EXPECT_EQ(EngineColour(4, 2), 1);
    EXPECT_EQ(EngineColour(2, 1), roadsBefore);  // no entry sets it
    int v = 0, l = 0;
    OVMapGetViewVisible(id, 4, 2, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(EngineBlock(1, 1), (std::array{87, 1, 1}));
    OVMapGetViewSymbol(id, 1, 1, &v, &l);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(l, 1);
    OVMapGetViewSymbol(id, 1, 2, &v, &l);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal(), VARIANT_TRUE);
}

TEST_F(StyleTest, DamagedFilesLeaveTheStylesAsTheyWere) {
    ChangeStyles(c);
    c.Put("MapShadowVisible", Variant::Bool(false));
    const std::vector<std::uint8_t> before = Lut(id);
    const std::vector<Rec> good = Present(id);
    // Changes a copy of the good records and lays it out as a complete 2968-byte file. Size and
    // header are then right, so only the changed record can be the reason for a refusal.
    auto with = [&](auto change) {
        std::vector<Rec> rs = good;
        change(rs);
        return File210(210, 0, rs);
    };
    std::vector<std::uint8_t> truncated = File210(210, 0, good);
    truncated.pop_back();
    std::vector<std::uint8_t> longer = File210(210, 0, good);
    longer.push_back(0);
    std::vector<std::uint8_t> legacySized = File210(210, 0, good);
    // Cut to the size of the older settings file while the header still says 210. The version has
    // to decide how the file is read, or the size alone would let it pass as the older kind.
    legacySized.resize(2280);
    std::vector<std::uint8_t> short200 = File200(0, good);
    short200.resize(2000);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t error;
    };
    // Colours must lie in 1 to 252, and 0 and 253 are the nearest values outside. Index 300 falls
    // in symbol kind 7, which ends at item 27, and 360 is a block-map record. In the last two
    // cases the records are valid styles taken singly; it is their place in the key order that is
    // wrong.
    const Case cases[] = {
        {"truncated", truncated, 57},
        {"a byte too many", longer, 57},
        {"version 211", File210(211, 0, good), 57},
        {"version 210 of a legacy file's size", legacySized, 57},
        {"version 200 cut short", short200, 57},
        {"empty", {}, 57},
        {"three bytes", {210, 0, 0}, 57},
        {"visible flag 2", with([](auto& rs) { rs[50].visible = 2; }), 57},
        {"colour cell 0", with([](auto& rs) { rs[3].colour = 0; }), 57},
        {"colour cell 253", with([](auto& rs) { rs[3].colour = 253; }), 57},
        {"block-map type 1", File210(210, 1, good), 57},
        // Records that are not the table's own, each in its place.
        {"unknown item", with([](auto& rs) { rs[300].i = 40; }), 57},
        {"unknown kind", with([](auto& rs) { rs[360].k = 9; }), 57},
        {"a record of no style", with([](auto& rs) { rs[5].t = 7; }), 57},
        {"two records swapped", with([](auto& rs) { std::swap(rs[0], rs[1]); }), 57},
        {"every record one style", with([](auto& rs) {
             for (Rec& r : rs) r = rs[0];
         }), 57},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteBytes(Path("bad.tbl"), k.bytes);
        EXPECT_FALSE(Load("C:\\bad.tbl"));
        EXPECT_EQ(LastId(), k.error);
        // The low word of 0x800A0039 is 0x39, which is 57, the same number as the message id.
        EXPECT_EQ(LastSc(), SCODE(k.error == 57 ? 0x800A0039 : 0x800A2712));
        EXPECT_EQ(Lut(id), before);
        EXPECT_EQ(c.Get("MapShadowVisible").boolVal(), VARIANT_FALSE);
    }
    // A file that cannot be opened is reported differently from one with bad contents: message
    // 21001 and SCODE 0x800A2711.
    EXPECT_FALSE(Load("C:\\missing.tbl"));
    EXPECT_EQ(LastId(), 21001);
    EXPECT_EQ(LastSc(), SCODE(0x800A2711));
    EXPECT_EQ(ctrl->LastErr().text, Sjis("ﾌｧｲﾙのｵｰﾌﾟﾝに失敗しました。"));
    EXPECT_EQ(Lut(id), before);
    // A good file after the bad ones is taken.
    WriteBytes(Path("good.tbl"), with([](auto& rs) { rs[1].colour = 99; }));
    EXPECT_TRUE(Load("C:\\good.tbl"));
    EXPECT_EQ(EngineColour(1, 2), 99);
    // The bad files left the process's table whole: a save, of this control or another one,
    // writes every style.
    ASSERT_TRUE(Save("C:\\saved.tbl"));
    EXPECT_EQ(ReadBytes(Path("saved.tbl")), File210(210, 0, Present(id)));
    auto* second = new qmv20::CQMV20Ctrl;
    plat::TestContainer c2;
    ASSERT_EQ(c2.Attach(second->Unknown()), S_OK);
    second->Unknown()->Release();
    ASSERT_EQ(c2.InitNew(), S_OK);
    ASSERT_EQ(c2.Show(200, 150), S_OK);
    ASSERT_TRUE(c2.Call("SaveQMTable", {Variant::Text("C:\\second.tbl")}).boolVal());
    // The new control's shadow setting is not set by this test, so the expected type is worked out
    // from the control itself: 2 when on, 0 when off.
    const std::uint32_t secondType = c2.Get("MapShadowVisible").boolVal() ? 2 : 0;
    EXPECT_EQ(ReadBytes(Path("second.tbl")), File210(210, secondType, Present(second->MapId())));
    c2.Close();
}

TEST_F(StyleTest, FailedSaveKeepsTheOldFile) {
    // A folder that is not there.
    EXPECT_FALSE(Save("C:\\nowhere\\x.tbl"));
    EXPECT_EQ(LastId(), 21001);
    EXPECT_EQ(LastSc(), SCODE(0x800A2711));
    // The save does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "c" / "nowhere"));
    ASSERT_TRUE(Save("C:\\keep.tbl"));
    const std::vector<std::uint8_t> old = ReadBytes(Path("keep.tbl"));
    ASSERT_EQ(old.size(), 2968u);
    // A file with a record that is no style is refused at the load, so the next save still
    // writes every style over the old file.
    std::vector<Rec> rs = Present(id);
    rs[5].t = 7;
    WriteBytes(Path("odd.tbl"), File210(210, 0, rs));
    EXPECT_FALSE(Load("C:\\odd.tbl"));
    // The styles are changed between the two saves so that the second file has to differ from the
    // first; otherwise a save that wrote nothing would go unnoticed.
    ChangeStyles(c);
    ASSERT_TRUE(Save("C:\\keep.tbl"));
    const std::uint32_t type = c.Get("MapShadowVisible").boolVal() ? 2 : 0;
    EXPECT_EQ(ReadBytes(Path("keep.tbl")), File210(210, type, Present(id)));
    EXPECT_NE(ReadBytes(Path("keep.tbl")), old);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "c"))
        files += e.is_regular_file();
    // The two files are keep.tbl and odd.tbl. The refused save to the missing folder and the save
    // over an existing file must not add a third.
    EXPECT_EQ(files, 2);
}

}  // namespace
