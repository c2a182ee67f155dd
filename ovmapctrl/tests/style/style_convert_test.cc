// Templates and records resolved into DrawStyles: line kinds, gaps, overlays, areas, names and
// symbol planes.
#include <gtest/gtest.h>

#include "../../src/style/palette.h"
#include "../../src/style/style_convert.h"

namespace {

// Builds a line template whose unnamed fields are zero, so it has no overlay unless a test fills
// those fields in afterwards. The gap colour defaults to palette index 0, which the conversion
// takes as no gap.
LineTemplate Line(std::uint8_t kind, std::uint8_t width, std::uint8_t dash, std::uint8_t colour,
                  std::uint8_t gap = 0) {
    return LineTemplate{0x10, kind, width, 0, dash, 0, 0, 0, colour, gap};
}

}  // namespace

// The kind decides which template fields count. Kinds 0 and 1 have fixed widths of 1 and 2, kind 2
// uses both width and dash, and kind 3 uses the width but stays solid. Kind 6 is refused with 0.
// Dash 10 is different: it succeeds and yields the empty pen.
TEST(StyleConvert, LineTemplateKinds) {
    struct Case {
        LineTemplate t;
        int result;
        std::int32_t width;
        std::uint16_t pen;
    };
    const Case cases[] = {
        {Line(0, 9, 5, 44), 1, 1, kPenSolid},  // width and dash ignored
        {Line(1, 9, 5, 44), 1, 2, kPenSolid},
        {Line(2, 4, 0, 44), 1, 4, kPenSolid},
        {Line(2, 1, 1, 44), 1, 1, kPenDot},
        {Line(2, 2, 4, 44), 1, 2, kPenDot},
        {Line(2, 1, 5, 44), 1, 1, kPenDashDot},
        {Line(2, 1, 6, 44), 1, 1, kPenDashDotDot},
        {Line(2, 1, 7, 44), 1, 1, kPenDash},
        {Line(2, 1, 9, 44), 1, 1, kPenDash},
        {Line(2, 1, 10, 44), 1, 1, kPenNone},
        {Line(3, 6, 2, 44), 1, 6, kPenSolid},
        {Line(6, 1, 0, 44), 0, 0, kPenNone},
    };
    for (const Case& c : cases) {
        DrawStyle s;
        EXPECT_EQ(StyleFromLineTemplate(c.t, &s), c.result) << int(c.t.kind) << "/" << int(c.t.dashKind);
        EXPECT_EQ(s.Width, c.width) << int(c.t.kind) << "/" << int(c.t.dashKind);
        EXPECT_EQ(s.Flags, c.pen) << int(c.t.kind) << "/" << int(c.t.dashKind);
        EXPECT_EQ(s.Colour[1], -1);
    }
}

TEST(StyleConvert, LineColourIsSwappedAndGapOnlyForDashedKind) {
    DrawStyle s;
    StyleFromLineTemplate(Line(2, 3, 7, 16, 216), &s);
    EXPECT_EQ(s.Colour[0], 0x996600);  // palette 16 is 0x006699
    EXPECT_EQ(s.Colour[1], 0xFFFFFF);
    // The same style is reused on purpose: the gap colour set by the previous call has to be
    // overwritten with -1, not left behind.
    StyleFromLineTemplate(Line(2, 3, 7, 16, 0), &s);
    EXPECT_EQ(s.Colour[1], -1);
    StyleFromLineTemplate(Line(3, 3, 7, 16, 216), &s);
    EXPECT_EQ(s.Colour[1], -1);
}

TEST(StyleConvert, OverlayOnlyWithMarker) {
    LineTemplate t = Line(3, 5, 0, 1);
    DrawStyle s;
    EXPECT_EQ(StyleFromOverlay(t, &s), 0);
    EXPECT_EQ(s.Flags, kPenNone);
    t.overlayWidth = 3;
    t.overlayMarker = 10;
    t.overlayColour = 16;
    // The overlay takes its width and colour from the overlay fields, so the base line's width of
    // 5 does not show up in the result.
    ASSERT_EQ(StyleFromOverlay(t, &s), 1);
    EXPECT_EQ(s.Width, 3);
    EXPECT_EQ(s.Flags, kPenUserDash);
    EXPECT_EQ(s.Colour[0], 0x996600);
    EXPECT_EQ(s.Colour[1], -1);
}

TEST(StyleConvert, AreaTemplate) {
    AreaTemplate a{1, 0x09, 16, 216, nullptr, nullptr};
    DrawStyle s;
    // The pen colour lands in slot 0 and the fill colour in slot 1, the reverse of their order in
    // the template, where fill 16 comes before pen 216.
    ASSERT_EQ(StyleFromAreaTemplate(a, &s), 1);
    EXPECT_EQ(s.Flags, 0x09);
    EXPECT_EQ(s.Colour[0], 0xFFFFFF);
    EXPECT_EQ(s.Colour[1], 0x996600);
    a.kind = 3;
    a.fillCode = 0x01;
    StyleFromAreaTemplate(a, &s);
    // Kind 3 keeps the fill code in the low bits and adds 0x8100, so 0x01 becomes 0x8101.
    EXPECT_EQ(s.Flags, 0x8101);
    EXPECT_EQ(s.Width, 1);
}

TEST(StyleConvert, NameStyle) {
    NameStyle n{0x8000, 16};
    DrawStyle s;
    ASSERT_EQ(StyleFromNameStyle(n, &s), 1);
    EXPECT_EQ(s.Flags, 0x8000);
    EXPECT_EQ(s.Colour[0], 0x996600);
    EXPECT_EQ(s.Colour[1], 0x996600);
}

TEST(StyleConvert, SymbolPlanesStayInSurfaceOrderUnlessAskedForWindowsOrder) {
    // One plane, one dot wide and one high, with its dot in the top bit. Colours are still
    // converted beyond that single plane: slot 3 holds palette index 0, which is 0xC0C0C0.
    static const std::uint8_t bitmap[] = {1, 1, 1, 0x80};
    SymbolRecord r{bitmap, 0xFF, 7, 15, {16, 216, 2, 0, 0, 0, 0, 0}};
    DrawStyle s;
    ASSERT_EQ(StyleFromSymbol(r, &s), 1);
    EXPECT_EQ(s.Colour[0], 0x006699);
    EXPECT_EQ(s.Colour[1], 0xFFFFFF);
    EXPECT_EQ(s.Colour[2], 0x000033);
    EXPECT_EQ(s.Colour[3], 0xC0C0C0);
    EXPECT_EQ(s.Flags, 0xFF);
    EXPECT_EQ(s.HotX, 7);
    EXPECT_EQ(s.HotY, 15);
    // The style points at the record's own picture and does not copy it, so the picture has to
    // outlive the style.
    EXPECT_EQ(s.Bitmap, bitmap);
    StyleFromSymbol(r, &s, true);
    EXPECT_EQ(s.Colour[0], 0x996600);
    EXPECT_EQ(s.Colour[2], 0x330000);
}
