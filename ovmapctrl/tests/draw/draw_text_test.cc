// The text primitive: extents, anchor boxes, the frame kinds, text colour, clip and selection.
#include "../../src/draw/draw_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../draw_helpers.h"
#include "platform/gdi.h"
#include "platform/text.h"

using plat::DcOp;
using plat::Point;
using plat::Rect;

namespace {

// Grey reads the same in either byte order and differs from black, white, red and blue, so
// untouched background can be told from text, halo and box.
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kRed = 0x0000FF;   // Windows order
constexpr std::int32_t kBlue = 0xFF0000;  // Windows order

using drawtest::GothicFont;

// The font is selected before recording starts, so measurements in the tests use the same font as
// the drawing and the selection stays out of the log.
std::unique_ptr<plat::Dc> Canvas(int w = 200, int h = 100) {
    auto dc = plat::Dc::CreateRecording(w, h);
    dc->Bitmap().Fill(kGrey);
    dc->SelectFont(GothicFont());
    dc->StartRecording();
    return dc;
}

DrawStyle TextStyle(std::uint16_t flags, std::int32_t text, std::int32_t box) {
    DrawStyle s{};
    // Zero would mean black, so the colours are set to -1 before the two that matter here are
    // filled in.
    for (std::int32_t& c : s.Colour) c = -1;
    s.Colour[0] = text;
    s.Colour[1] = box;
    s.Width = 1;
    s.Flags = flags;
    return s;
}

// The drawing calls of the log (selections and attribute changes left out).
std::vector<const plat::DcCall*> Drawing(const plat::Dc& dc) {
    // The pointers refer to entries of the context's log and keep their drawing order; the context
    // must outlive them.
    std::vector<const plat::DcCall*> out;
    for (const plat::DcCall& c : dc.Log()) {
        switch (c.op) {
            case DcOp::Polyline:
            case DcOp::Polygon:
            case DcOp::DrawText:
            case DcOp::DrawTextHalo:
            case DcOp::DrawFocusRect:
            case DcOp::InvertRect:
                out.push_back(&c);
                break;
            default:
                break;
        }
    }
    return out;
}

// Clip rectangles include their right and bottom edges, so 199 and 99 cover the whole 200 x 100
// canvas.
const GeoRect kWholeClip{0, 0, 199, 99};

}  // namespace

TEST(TextExtent, WidestLineBySumOfLineHeights) {
    auto dc = Canvas();
    const plat::Size a = dc->GetTextExtent("Tokyo");
    const plat::Size b = dc->GetTextExtent("Yokohama-shi");
    ASSERT_GT(a.cx, 0);
    // The widths must really differ, or the checks below could not tell the widest line from any
    // other.
    ASSERT_LT(a.cx, b.cx);
    std::int32_t w = 0, h = 0;
    TextExtent(*dc, &w, &h, "Tokyo\r\nYokohama-shi");
    EXPECT_EQ(w, b.cx);
    EXPECT_EQ(h, a.cy + b.cy);
    // An empty text is still one line: its width is 0, but it keeps the height of the font.
    TextExtent(*dc, &w, &h, "");
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, a.cy);
    // Two line breaks make three lines, the last two empty, and each adds a full line height. The
    // widest line comes first here, so a width taken from the last line would fail.
    TextExtent(*dc, &w, &h, "Tokyo\r\n\r\n");
    EXPECT_EQ(w, a.cx);
    EXPECT_EQ(h, 3 * a.cy);
    // A lone LF is not a line break here.
    TextExtent(*dc, &w, &h, "Tokyo\nTokyo");
    EXPECT_EQ(h, a.cy);
}

TEST(TextAnchorRect, BoxesByAnchorKind) {
    struct Case {
        int kind;
        GeoRect want;
    };
    // A text of 21 x 13 at (100, 50): halves 11 and 7.
    const Case cases[] = {
        {2, {89, 50, 111, 63}}, {4, {100, 43, 121, 57}}, {5, {89, 43, 111, 57}},
        {9, {89, 37, 111, 50}}, {0, {100, 50, 121, 63}},
    };
    for (const Case& c : cases) {
        GeoRect r{};
        TextAnchorRect(c.kind, 100, 50, &r, 21, 13);
        EXPECT_EQ(r.left, c.want.left) << c.kind;
        EXPECT_EQ(r.top, c.want.top) << c.kind;
        EXPECT_EQ(r.right, c.want.right) << c.kind;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.kind;
    }
    GeoRect r{};
    // Subtracting a half of -1 moves left and top from -10 to -9. An unsigned division would give
    // a huge half instead.
    TextAnchorRect(5, -10, -10, &r, -3, -3);  // signed halves: (-3 + 1) / 2 = -1
    EXPECT_EQ(r.left, -9);
    EXPECT_EQ(r.top, -9);
}

TEST(DrawFramedText, FrameKindsOnTheRecordingContext) {
    // What is drawn before the text, by frame kind.
    struct Case {
        std::uint16_t flags;
        std::vector<DcOp> ops;
    };
    const std::vector<DcOp> halo = {DcOp::DrawTextHalo};
    auto with = [](std::vector<DcOp> a, std::vector<DcOp> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The lowest three bits choose the frame: 1 halo, 2 filled box, 4 outline, 5 halo and outline,
    // 6 filled box with outline, while 0, 3 and 7 draw the text alone. 0x800E has a further bit
    // set and must still act as 6.
    const Case cases[] = {
        {0x8000, {DcOp::DrawText}},
        {0x8001, with(halo, {DcOp::DrawText})},
        {0x8002, {DcOp::Polygon, DcOp::DrawText}},
        {0x8003, {DcOp::DrawText}},
        {0x8004, {DcOp::Polyline, DcOp::DrawText}},
        {0x8005, with(halo, {DcOp::Polyline, DcOp::DrawText})},
        {0x8006, {DcOp::Polygon, DcOp::DrawText}},
        {0x8007, {DcOp::DrawText}},
        {0x800E, {DcOp::Polygon, DcOp::DrawText}},
    };
    for (const Case& c : cases) {
        auto dc = Canvas();
        // The second field is 0, so no selection mark follows and the text is the last drawing
        // call.
        DrawTextRecord rec{kTextAnchorCentre, 0, {}};
        DrawFramedTextOn(*dc, kWholeClip, &rec, 100, 50, TextStyle(c.flags, kRed, kBlue), 5,
                         "Tokyo");
        auto calls = Drawing(*dc);
        std::vector<DcOp> ops;
        for (const plat::DcCall* call : calls) ops.push_back(call->op);
        EXPECT_EQ(ops, c.ops) << std::hex << c.flags;

        // The text box and the frame around it.
        std::int32_t w = 0, h = 0;
        TextExtent(*dc, &w, &h, "Tokyo");
        // The halves round up just as in TextAnchorRect, so an odd width gives a box one dot wider
        // than the text.
        const Rect box{100 - (w + 1) / 2, 50 - (h + 1) / 2, 100 + (w + 1) / 2, 50 + (h + 1) / 2};
        // The frame is not even: it extends 3 dots to the left, 2 above and 2 to the right, and
        // ends level with the box at the bottom.
        const std::vector<Point> frame{{box.left - 3, box.top - 2},
                                       {box.right + 2, box.top - 2},
                                       {box.right + 2, box.bottom},
                                       {box.left - 3, box.bottom}};
        const plat::DcCall& text = *calls.back();
        EXPECT_EQ(text.rect, box);
        EXPECT_EQ(text.text, "Tokyo");
        // Only the word-break bit is required; other format bits may be set without failing the
        // test.
        EXPECT_EQ(text.value & plat::kDtWordBreak, plat::kDtWordBreak);
        EXPECT_EQ(text.bkMode, plat::BkMode::Transparent);
        // Colour[0] when the word has a bit besides 0x8000, else Colour[1].
        EXPECT_EQ(text.textColor, plat::ColorRef(c.flags == 0x8000 ? kBlue : kRed));
        for (const plat::DcCall* call : calls) {
            if (call->op == DcOp::Polygon) {
                EXPECT_EQ(call->points, frame);
                EXPECT_EQ(call->brush.kind, plat::BrushKind::Solid);
                EXPECT_EQ(call->brush.color, plat::ColorRef(kBlue));
                // Kind 6 fills with the box colour and outlines with the text colour, whereas the
                // outline of kinds 4 and 5 takes the box colour.
                if ((c.flags & 7) == 6) {
                    EXPECT_EQ(call->pen.style, plat::PenStyle::Solid);
                    EXPECT_EQ(call->pen.color, plat::ColorRef(kRed));
                    EXPECT_EQ(call->pen.width, 1);
                } else {
                    EXPECT_EQ(call->pen.style, plat::PenStyle::Null);
                }
            }
            if (call->op == DcOp::Polyline) {
                // A polyline does not close itself, so the first corner is repeated as a fifth
                // point.
                std::vector<Point> closed = frame;
                closed.push_back(frame[0]);
                EXPECT_EQ(call->points, closed);
                EXPECT_EQ(call->pen.color, plat::ColorRef(kBlue));
                EXPECT_EQ(call->pen.width, 1);
            }
            if (call->op == DcOp::DrawTextHalo) {
                // The halo is white whatever the style's colours are, and uses the same rectangle
                // and string as the text so that the two line up.
                EXPECT_EQ(call->textColor, 0xFFFFFFu);
                EXPECT_EQ(call->bkMode, plat::BkMode::Transparent);
                EXPECT_EQ(call->rect, box);
                EXPECT_EQ(call->text, text.text);
            }
        }
    }
}

TEST(DrawFramedText, TextColourAndClipAndSelection) {
    auto dc = Canvas();
    // The second field is 1, which marks the text as selected: a focus rectangle and then an
    // inversion follow the text.
    DrawTextRecord rec{kTextAnchorBottom, 1, {}};
    DrawFramedTextOn(*dc, GeoRect{10, 5, 150, 80}, &rec, 100, 50, TextStyle(0x8000, kRed, kBlue), 5,
                     "Tokyo");
    auto calls = Drawing(*dc);
    ASSERT_EQ(calls.size(), 3u);
    // Only the word 0x8000: the text takes Colour[1].
    EXPECT_EQ(calls[0]->textColor, plat::ColorRef(kBlue));
    std::int32_t w = 0, h = 0;
    TextExtent(*dc, &w, &h, "Tokyo");
    // The mark has the same margins as a frame. The bottom anchor puts the box above y = 50, so
    // the full height is subtracted and not a half. A width of 30 would give 100 - 15 - 3 = 82 on
    // the left and 100 + 15 + 2 = 117 on the right.
    const Rect mark{100 - (w + 1) / 2 - 3, 50 - h - 2, 100 + (w + 1) / 2 + 2, 50};
    EXPECT_EQ(calls[1]->op, DcOp::DrawFocusRect);
    EXPECT_EQ(calls[1]->rect, mark);
    EXPECT_EQ(calls[2]->op, DcOp::InvertRect);
    EXPECT_EQ(calls[2]->rect, mark);
    // Drawn under a clip of the rectangle (right and bottom inclusive), removed afterwards.
    const plat::DcCall* first = nullptr;
    // Only the first clip selection is of interest, since a later one may belong to the clean-up
    // after drawing.
    for (const plat::DcCall& c : dc->Log()) {
        if (c.op == DcOp::SelectClip && !first) first = &c;
    }
    ASSERT_NE(first, nullptr);
    // The inclusive edges 150 and 80 become the exclusive edges 151 and 81 of a platform
    // rectangle.
    EXPECT_EQ(first->rect, (Rect{10, 5, 151, 81}));
    EXPECT_FALSE(dc->HasClip());
    // Text is drawn with a transparent background, so an opaque mode here shows that the earlier
    // mode was put back.
    EXPECT_EQ(dc->GetBkMode(), plat::BkMode::Opaque);
}

TEST(DrawFramedText, RecordTakesAtMost255BytesWithoutCuttingACharacter) {
    auto dc = Canvas();
    // 254 ASCII bytes and then a double-byte character: the character does not fit.
    std::string text(254, 'a');
    // The character takes bytes 255 and 256 in Shift JIS. A plain cut at 255 would keep its first
    // byte alone, so the copy has to stop at 254, and the text after it must not move up into the
    // free byte.
    text += plat::Sjis("東");
    text += "tail";
    DrawTextRecord rec{kTextAnchorCentre, 0, {}};
    DrawFramedTextOn(*dc, kWholeClip, &rec, 100, 50, TextStyle(0x8000, kBlack, kBlack),
                     std::int32_t(text.size()), text.c_str());
    EXPECT_EQ(std::strlen(rec.text), 254u);
    // The length given limits the copy; so does an earlier end of the text.
    DrawFramedTextOn(*dc, kWholeClip, &rec, 100, 50, TextStyle(0x8000, kBlack, kBlack), 3, "Tokyo");
    EXPECT_STREQ(rec.text, "Tok");
    // Nine bytes are offered, but the third is a null byte, so only "Ab" is kept.
    DrawFramedTextOn(*dc, kWholeClip, &rec, 100, 50, TextStyle(0x8000, kBlack, kBlack), 9,
                     "Ab\0cdefgh");
    EXPECT_STREQ(rec.text, "Ab");
}

TEST(DrawFramedText, HaloLeavesOneWhiteDotAroundBlackText) {
    auto dc = Canvas();
    DrawTextRecord rec{kTextAnchorCentre, 0, {}};
    DrawFramedTextOn(*dc, kWholeClip, &rec, 100, 50, TextStyle(0x8001, kBlack, kBlack), 8,
                     "Tokyo 45");
    const plat::Dib& d = dc->Bitmap();
    auto at = [&](int x, int y) { return d.Pixel(x, y); };
    int black = 0, white = 0;
    // The scan leaves out the outermost dots so that the look at all eight neighbours stays inside
    // the bitmap.
    for (int y = 1; y < 99; ++y) {
        for (int x = 1; x < 199; ++x) {
            std::uint32_t p = at(x, y);
            // Only three colours may occur; a blended edge dot would make the neighbour rule below
            // meaningless.
            ASSERT_TRUE(p == 0 || p == 0xFFFFFF || p == kGrey) << x << "," << y;
            bool nearBlack = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) nearBlack |= at(x + dx, y + dy) == 0;
            }
            if (p == 0) ++black;
            // The two checks work together: white must touch black, and grey must not. The halo is
            // therefore exactly one dot wide, diagonals included.
            if (p == 0xFFFFFF) {
                ++white;
                EXPECT_TRUE(nearBlack) << "white away from the text at " << x << "," << y;
            }
            if (p == kGrey) {
                EXPECT_FALSE(nearBlack) << "no halo at " << x << "," << y;
            }
        }
    }
    // Without these minimums an empty canvas would pass the loop above.
    EXPECT_GT(black, 20);
    EXPECT_GT(white, black / 2);
}

TEST(DrawFramedText, FilledAndOutlinedBoxPixels) {
    auto dc = Canvas();
    DrawTextRecord rec{kTextAnchorLeft, 0, {}};
    // The text is two spaces, so it has a width but leaves no ink, and the dot in the middle of
    // the box shows the pure fill colour.
    DrawFramedTextOn(*dc, kWholeClip, &rec, 40, 50, TextStyle(0x8006, kRed, kBlue), 2, "  ");
    std::int32_t w = 0, h = 0;
    TextExtent(*dc, &w, &h, "  ");
    // With the left anchor the box starts at x = 40 and uses the full width; only the height is
    // centred on y = 50. The left edge of the frame is then 37.
    const int left = 40 - 3, top = 50 - (h + 1) / 2 - 2, right = 40 + w + 2,
              bottom = 50 + (h + 1) / 2;
    const plat::Dib& d = dc->Bitmap();
    EXPECT_EQ(d.Pixel(left, top), 0xFF0000u);  // outline in the text colour (pixel order)
    EXPECT_EQ(d.Pixel(right, bottom), 0xFF0000u);
    EXPECT_EQ(d.Pixel((left + right) / 2, top), 0xFF0000u);
    EXPECT_EQ(d.Pixel((left + right) / 2, (top + bottom) / 2), 0x0000FFu);  // box colour
    // One dot beyond two opposite corners the grey is intact, so the outline is one dot thick and
    // does not spread outwards.
    EXPECT_EQ(d.Pixel(left - 1, top), kGrey);
    EXPECT_EQ(d.Pixel(right + 1, bottom), kGrey);
}
