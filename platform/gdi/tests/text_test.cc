#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

namespace {

// CP932 bytes of the texts used here.
const char kGothic[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
const char kPGothic[] =
    "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック
// 交通情報　09時 05分現在
const char kCaption[] =
    "\x8c\xf0\x92\xca\x8f\xee\x95\xf1\x81\x40\x30\x39\x8e\x9e\x20\x30\x35\x95\xaa\x8c\xbb\x8d\xdd";
const char kKotsu[] = "\x8c\xf0\x92\xca";  // 交通

LogFont MakeLogFont(const char* face, int height, int weight = 400, int charSet = 128) {
    LogFont lf;
    lf.height = height;
    lf.weight = weight;
    lf.charSet = std::uint8_t(charSet);
    std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
    return lf;
}

std::unique_ptr<Dc> Canvas(int w, int h) {
    auto dc = Dc::CreateMemory(Dib::Create(w, h));
    dc->Bitmap().Fill(0xFFFFFF);
    return dc;
}

// The bounding box of the pixels of colour `ink`.
Rect InkBox(const Dib& d, std::uint32_t ink, int* count = nullptr) {
    Rect box{d.Width(), d.Height(), 0, 0};
    int n = 0;
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) {
            if (d.Pixel(x, y) != ink) continue;
            ++n;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    if (count) *count = n;
    return box;
}

}  // namespace

TEST(LogFontLayout, SixtyBytesInWindowsOrder) {
    EXPECT_EQ(sizeof(LogFont), 60u);
    EXPECT_EQ(offsetof(LogFont, weight), 16u);
    EXPECT_EQ(offsetof(LogFont, italic), 20u);
    EXPECT_EQ(offsetof(LogFont, charSet), 23u);
    EXPECT_EQ(offsetof(LogFont, pitchAndFamily), 27u);
    EXPECT_EQ(offsetof(LogFont, faceName), 28u);
}

// The faces resolve through the system's aliases, also without the Japanese character set
// (which alone would already prefer a Japanese font).
TEST(Font, FacesResolveThroughAliases) {
    for (int charSet : {128, 0}) {
        Font g = Font::Create(MakeLogFont(kGothic, -12, 400, charSet));
        Font p = Font::Create(MakeLogFont(kPGothic, -12, 400, charSet));
        ASSERT_TRUE(g);
        ASSERT_TRUE(p);
        EXPECT_EQ(g.ResolvedFamily(), "IPAGothic") << charSet;
        EXPECT_EQ(p.ResolvedFamily(), "IPAPGothic") << charSet;
    }
    EXPECT_EQ(Font().ResolvedFamily(), "IPAPGothic");
}

// A negative height is the character height; for these faces it is also the line height. A
// positive height is the line height.
TEST(Font, HeightsAndExtents) {
    for (int h : {11, 12, 16, 24}) {
        Font neg = Font::Create(MakeLogFont(kGothic, -h));
        Font pos = Font::Create(MakeLogFont(kGothic, h));
        EXPECT_EQ(neg.Metrics().height, h);
        EXPECT_EQ(pos.Metrics().height, h);
        EXPECT_EQ(neg.Metrics().ascent + neg.Metrics().descent, h);
        auto dc = Canvas(10, 10);
        dc->SelectFont(neg);
        // The fixed-pitch face: full-width characters one em wide, half-width ones half (odd
        // sizes round the half up).
        EXPECT_EQ(dc->GetTextExtent(kKotsu), (Size{2 * h, h})) << h;
        EXPECT_EQ(dc->GetTextExtent("AB12"), (Size{4 * ((h + 1) / 2), h})) << h;
        EXPECT_EQ(dc->GetTextExtent(""), (Size{0, h}));
    }
    // The proportional face gives narrower Latin text.
    auto dc = Canvas(10, 10);
    dc->SelectFont(Font::Create(MakeLogFont(kPGothic, -16)));
    EXPECT_LT(dc->GetTextExtent("iiii").cx, 32);
}

// Japanese text leaves ink, all of it inside its extent, in exactly the text colour (aliased).
TEST(Text, InkInsideExtent) {
    for (const char* face : {kGothic, kPGothic}) {
        for (int h : {-11, -12, -16}) {
            auto dc = Canvas(300, 40);
            dc->SelectFont(Font::Create(MakeLogFont(face, h)));
            dc->SetTextColor(Rgb(0x20, 0x40, 0x80));
            dc->SetBkMode(BkMode::Transparent);
            Size ext = dc->GetTextExtent(kCaption);
            ASSERT_TRUE(dc->TextOut(8, 6, kCaption));
            int ink = 0;
            Rect box = InkBox(dc->Bitmap(), 0x204080, &ink);
            EXPECT_GT(ink, 30);
            EXPECT_GE(box.left, 8);
            EXPECT_GE(box.top, 6);
            EXPECT_LE(box.right, 8 + ext.cx);
            EXPECT_LE(box.bottom, 6 + ext.cy);
            // Nothing but the two colours.
            int white = 0;
            InkBox(dc->Bitmap(), 0xFFFFFF, &white);
            EXPECT_EQ(ink + white, 300 * 40);
        }
    }
}

// Small aliased texts read as they are: in both faces, at the sizes of the widgets (11), labels
// (12) and the map font (16), a period sits on the baseline of the digits around it (the gothic
// face sets it a little lower than its letters, which at these sizes put it one row below, where
// it read as a comma), while a comma still reaches below the baseline. Its column stays.
TEST(Text, PeriodSitsOnTheBaselineAndDiffersFromAComma) {
    // Each character's ink rows and columns, drawn alone at the place it has in "2.000km".
    struct Ink {
        int top, bottom, left, right, count;
    };
    auto inkOf = [](const Font& font, const char* text, int at) {
        auto dc = Canvas(120, 40);
        dc->SelectFont(font);
        dc->SetTextColor(0);
        dc->SetBkMode(BkMode::Transparent);
        const int x = 4 + dc->GetTextExtent(std::string_view(text, std::size_t(at))).cx;
        EXPECT_TRUE(dc->TextOut(x, 8, std::string_view(text + at, 1)));
        int n = 0;
        Rect box = InkBox(dc->Bitmap(), 0x000000, &n);
        return Ink{box.top, box.bottom, box.left, box.right, n};
    };
    for (const char* face : {kGothic, kPGothic}) {
        for (int h : {-11, -12, -16}) {
            const Font font = Font::Create(MakeLogFont(face, h));
            const Ink two = inkOf(font, "2.000km", 0);
            const Ink period = inkOf(font, "2.000km", 1);
            const Ink zero = inkOf(font, "2.000km", 2);
            const Ink k = inkOf(font, "2.000km", 5);
            const Ink comma = inkOf(font, "2,000km", 1);
            ASSERT_GT(period.count, 0) << h;
            EXPECT_EQ(period.bottom, two.bottom) << face << h;  // on the baseline
            EXPECT_EQ(period.bottom, k.bottom) << face << h;
            EXPECT_GE(period.top, (two.top + two.bottom) / 2) << face << h;  // low, a dot
            EXPECT_GT(comma.bottom, two.bottom) << face << h;  // the comma's tail hangs below
            // Between the "2" and the first "0", as laid out.
            EXPECT_GE(period.left, two.right) << face << h;
            EXPECT_LE(period.right, zero.left) << face << h;
        }
    }
    // The whole text: its lowest ink row is the digits' baseline row.
    auto dc = Canvas(120, 40);
    dc->SelectFont(Font::Create(MakeLogFont(kGothic, -11)));
    dc->SetTextColor(0);
    dc->SetBkMode(BkMode::Transparent);
    ASSERT_TRUE(dc->TextOut(4, 8, "2.000km"));
    Rect all = InkBox(dc->Bitmap(), 0x000000);
    auto only2 = Canvas(120, 40);
    only2->SelectFont(Font::Create(MakeLogFont(kGothic, -11)));
    only2->SetTextColor(0);
    only2->SetBkMode(BkMode::Transparent);
    ASSERT_TRUE(only2->TextOut(4, 8, "2"));
    EXPECT_EQ(all.bottom, InkBox(only2->Bitmap(), 0x000000).bottom);
}

TEST(Text, OpaqueBackgroundFillsTheExtent) {
    auto dc = Canvas(100, 30);
    dc->SelectFont(Font::Create(MakeLogFont(kGothic, -12)));
    dc->SetBkColor(Rgb(0, 0, 255));
    dc->SetTextColor(Rgb(255, 255, 0));
    Size ext = dc->GetTextExtent("1/12000");
    dc->TextOut(15, 10, "1/12000");
    int ink = 0, bk = 0;
    InkBox(dc->Bitmap(), 0xFFFF00, &ink);
    Rect box = InkBox(dc->Bitmap(), 0x0000FF, &bk);
    EXPECT_EQ(box, (Rect{15, 10, 15 + ext.cx, 10 + ext.cy}));
    EXPECT_EQ(ink + bk, ext.cx * ext.cy);
    EXPECT_GT(ink, 10);
}

TEST(Text, BoldHasMoreInk) {
    int ink[2];
    int weights[] = {400, 700};
    for (int i = 0; i < 2; ++i) {
        auto dc = Canvas(200, 30);
        dc->SelectFont(Font::Create(MakeLogFont(kGothic, -16, weights[i])));
        dc->SetBkMode(BkMode::Transparent);
        dc->TextOut(0, 0, kCaption);
        InkBox(dc->Bitmap(), 0, &ink[i]);
    }
    EXPECT_GT(ink[1], ink[0]);
}

TEST(Text, DrawTextBreaksLines) {
    Font f = Font::Create(MakeLogFont(kGothic, -12));
    auto dc = Canvas(200, 100);
    dc->SelectFont(f);
    // CR LF, CR and LF each end a line.
    EXPECT_EQ(dc->DrawText("ab\r\ncd\ref\ngh", Rect{0, 0, 200, 100}, 0), 48);
    // Words move to the next line when they would pass the right edge (6 pixels a character).
    EXPECT_EQ(dc->DrawText("AAAA BBBB CC", Rect{0, 0, 60, 100}, kDtWordBreak), 24);
    EXPECT_EQ(dc->DrawText("AAAA BBBB CC", Rect{0, 0, 40, 100}, kDtWordBreak), 36);
    // Double-byte text breaks next to double-byte characters: "交通情報", "　09時", "05分現在".
    EXPECT_EQ(dc->DrawText(kCaption, Rect{0, 0, 48, 100}, kDtWordBreak), 36);
    // A word wider than the line stays whole.
    EXPECT_EQ(dc->DrawText("ABCDEFGHIJ", Rect{0, 0, 20, 100}, kDtWordBreak), 12);
}

TEST(Text, DrawTextClipsToItsRectangle) {
    for (unsigned flags : {0u, unsigned(kDtNoClip)}) {
        auto dc = Canvas(200, 40);
        dc->SelectFont(Font::Create(MakeLogFont(kGothic, -16)));
        dc->SetBkMode(BkMode::Transparent);
        dc->DrawText(kCaption, Rect{10, 5, 50, 15}, flags);
        int ink = 0;
        Rect box = InkBox(dc->Bitmap(), 0, &ink);
        EXPECT_GT(ink, 0);
        if (flags == 0) {
            EXPECT_GE(box.left, 10);
            EXPECT_LE(box.right, 50);
            EXPECT_LE(box.bottom, 15);
        } else {
            EXPECT_GT(box.right, 50);
        }
        EXPECT_FALSE(dc->HasClip());  // the device context's own clip is back
    }
}

// The halo in one pass against the text drawn eight times moved by one dot: the same pixels,
// over texts, fonts, word breaks, rectangles cut by the bitmap's edges, clip regions of one and
// of several rectangles, and a rectangle smaller than the text.
TEST(Text, HaloIsTheTextMovedToEachSideAndCorner) {
    const Point moves[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    struct Case {
        const char* text;
        const char* face;
        int height;
        Rect r;
        unsigned flags;
        int clip;  // 0: none, 1: one rectangle, 2: two rectangles
    };
    const Case cases[] = {
        {"Tokyo", kGothic, -12, {20, 10, 60, 24}, kDtWordBreak, 0},
        {kCaption, kGothic, -16, {10, 5, 90, 60}, kDtWordBreak, 0},
        {kCaption, kPGothic, -13, {10, 5, 50, 15}, 0, 0},          // cut by its rectangle
        {kCaption, kPGothic, -13, {10, 5, 50, 15}, kDtNoClip, 0},  // not cut
        {"ab\r\ncd", kGothic, -20, {-5, -6, 40, 60}, 0, 0},       // past the top-left corner
        {kKotsu, kGothic, -24, {100, 70, 140, 100}, 0, 0},         // past the bottom-right corner
        {"R246 Tokyo", kGothic, -12, {5, 20, 120, 40}, kDtWordBreak, 1},
        {"R246 Tokyo", kGothic, -12, {5, 20, 120, 40}, kDtWordBreak, 2},
        {kCaption, kGothic, -16, {0, 0, 130, 90}, kDtWordBreak | kDtNoClip, 2},
    };
    for (const Case& c : cases) {
        auto once = Canvas(120, 80);
        auto eight = Canvas(120, 80);
        for (Dc* dc : {once.get(), eight.get()}) {
            dc->SelectFont(Font::Create(MakeLogFont(c.face, c.height)));
            dc->SetBkMode(BkMode::Transparent);
            if (c.clip >= 1) dc->IntersectClipRect(Rect{8, 22, 70, 36});
            if (c.clip == 2) dc->ExcludeClipRect(Rect{20, 25, 30, 30});
        }
        once->DrawTextHalo(c.text, c.r, c.flags, 0x0000FF);
        eight->SetTextColor(0x0000FF);
        for (const Point& m : moves) {
            eight->DrawText(c.text, Rect{c.r.left + m.x, c.r.top + m.y, c.r.right + m.x, c.r.bottom + m.y},
                            c.flags);
        }
        int ink = 0;
        InkBox(eight->Bitmap(), 0xFF0000, &ink);
        EXPECT_GT(ink, 0) << c.text;
        EXPECT_EQ(gditest::Pixels(once->Bitmap()), gditest::Pixels(eight->Bitmap())) << c.text << " clip " << c.clip;
        EXPECT_EQ(once->HasClip(), c.clip != 0);
    }
}

// Bytes that are not CP932 are drawn as something and never read past the text.
TEST(Text, MalformedBytes) {
    auto dc = Canvas(100, 20);
    std::string bad[] = {std::string("\x81"), std::string("A\xFF\xFE"), std::string("\x85\x40"),
                         std::string("x\0y", 3)};
    for (const std::string& s : bad) {
        EXPECT_TRUE(dc->TextOut(0, 0, s));
        EXPECT_GE(dc->GetTextExtent(s).cx, 0);
    }
}

// Text placed far outside the bitmap draws nothing and fails nothing.
TEST(Text, FarPositions) {
    auto dc = Canvas(50, 20);
    dc->SelectFont(Font::Create(MakeLogFont(kGothic, -12)));
    std::string longText(5000, 'W');
    EXPECT_TRUE(dc->TextOut(INT_MAX, INT_MIN, kCaption));
    EXPECT_TRUE(dc->TextOut(INT_MIN, 0, longText));
    EXPECT_TRUE(dc->TextOut(-2000000000, 2000000000, longText));
    EXPECT_GT(dc->DrawText(longText, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, kDtWordBreak), 0);
    int white = 0;
    InkBox(dc->Bitmap(), 0xFFFFFF, &white);
    EXPECT_EQ(white, 50 * 20);
    // A line that starts far left but reaches into the bitmap shows its visible part.
    dc->SetBkMode(BkMode::Transparent);
    EXPECT_TRUE(dc->TextOut(-6 * 4990, 2, longText));
    InkBox(dc->Bitmap(), 0xFFFFFF, &white);
    EXPECT_LT(white, 50 * 20);
}
