// Frames: calls kept and then drawn in horizontal bands on threads give the pixels of the same
// calls drawn one by one, whatever the number of bands; state changed after a call is kept does
// not reach it; calls that draw or read pixels in other ways see what was kept drawn first.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

namespace {

// The bitmap's words as they are, the unused top byte included.
std::vector<std::uint32_t> Pixels(const Dib& d) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < d.Height(); ++y) out.insert(out.end(), d.Row(y), d.Row(y) + d.Width());
    return out;
}

std::string FirstDifference(int w, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return std::to_string(i % std::size_t(w)) + "," + std::to_string(i / std::size_t(w)) + " want " + std::to_string(a[i]) + " got " + std::to_string(b[i]);
    }
    return {};
}

MonoBitmap Stripes() {
    std::vector<std::uint8_t> rows = {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81};
    return MonoBitmap::FromRows(8, 8, rows, 1);
}

// Texts of the scene: Japanese and Latin, several lines, a period set low in small text.
const char* const kTexts[] = {
    "\x8c\xf0\x92\xca\x8f\xee\x95\xf1 Road 12",  // 交通情報 Road 12
    "Station\r\n\x89\x77\x91\x4f",                 // Station / 駅前
    "Mt. Fuji, 3776 m.",
    "\x93\x8c\x8b\x9e\x93\x73\x8d\x60\x8b\xe6 long name that breaks into lines",  // 東京都港区 ...
};

Font SceneFont(int height, int weight) {
    LogFont lf;
    lf.height = -height;
    lf.weight = weight;
    lf.charSet = 128;
    const char gothic[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック
    std::strncpy(lf.faceName, gothic, sizeof lf.faceName - 1);
    return Font::Create(lf);
}

// A map-like scene: fills of every brush kind, wide and dashed lines, one-pixel lines, shapes,
// texts with and without their halo in both background modes, clip regions of one and of
// several rectangles, the caller's own pixel writes, and state changed between the calls.
void Scene(Dc& dc, unsigned seed, int calls = 120) {
    std::mt19937 rng(seed);
    const int w = dc.Bitmap().Width(), h = dc.Bitmap().Height();
    auto pt = [&] { return Point{int(rng() % unsigned(w + 40)) - 20, int(rng() % unsigned(h + 40)) - 20}; };
    dc.SetBkColor(Rgb(250, 240, 200));
    dc.SetTextColor(Rgb(10, 80, 10));
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Solid(Rgb(230, 230, 220)));
    Point all[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    dc.Polygon(all);
    for (int i = 0; i < calls; ++i) {
        switch (rng() % 4) {
            case 0: dc.SelectBrush(Brush::Solid(Rgb(std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())))); break;
            case 1: dc.SelectBrush(Brush::Hatch(HatchStyle(rng() % 6), Rgb(0, 0, 200))); break;
            case 2: dc.SelectBrush(Brush::Pattern(Stripes())); break;
            default: dc.SelectBrush(Brush::Null()); break;
        }
        dc.SetBkMode(rng() % 2 ? BkMode::Opaque : BkMode::Transparent);
        dc.SetPolyFillMode(rng() % 2 ? FillMode::Alternate : FillMode::Winding);
        const int kind = int(rng() % 12);
        if (kind < 3) {
            std::vector<Point> poly;
            for (int k = 0; k < 3 + int(rng() % 8); ++k) poly.push_back(pt());
            dc.SelectPen(rng() % 3 ? Pen::Null() : Pen::Cosmetic(PenStyle::Solid, Rgb(90, 90, 90)));
            dc.Polygon(poly);
        } else if (kind < 7) {
            std::vector<Point> line;
            Point p = pt();
            for (int k = 0; k < 2 + int(rng() % 20); ++k) {
                line.push_back(p);
                p.x += int(rng() % 61) - 30;
                p.y += int(rng() % 61) - 30;
            }
            const PenStyle style = PenStyle(rng() % 5);
            if (rng() % 4 == 0) {
                dc.SelectPen(Pen::Cosmetic(style, Rgb(std::uint8_t(rng()), 0, 0)));
            } else {
                dc.SelectPen(Pen::Geometric(style, 1 + int(rng() % 14), Rgb(0, std::uint8_t(rng()), 0)));
            }
            dc.Polyline(line);
        } else if (kind == 7) {
            const Point a = pt(), b = pt();
            dc.SelectPen(Pen::Geometric(PenStyle::Solid, 1 + int(rng() % 5), Rgb(0, 0, 0)));
            dc.Rectangle(Rect{a.x, a.y, b.x, b.y});
            dc.MoveTo(a);
            dc.LineTo(b);
        } else if (kind == 8) {
            const Point a = pt();
            dc.FillRect(Rect{a.x, a.y, a.x + 30, a.y + 17}, Brush::Hatch(HatchStyle::Cross, Rgb(200, 0, 0)));
            dc.FrameRect(Rect{a.x - 2, a.y - 2, a.x + 33, a.y + 20}, Brush::Solid(Rgb(0, 0, 0)));
        } else if (kind >= 10) {
            // Names as a map draws them: a halo, then the text over it; or a text alone. Most
            // in the transparent mode, as a map's are (an opaque one draws what is kept first).
            if (rng() % 8 != 0) dc.SetBkMode(BkMode::Transparent);
            dc.SelectFont(SceneFont(10 + int(rng() % 14), rng() % 3 ? 400 : 700));
            dc.SetTextColor(Rgb(std::uint8_t(rng()), 0, std::uint8_t(rng())));
            const Point a = pt();
            const Rect r{a.x, a.y, a.x + 20 + int(rng() % 120), a.y + 10 + int(rng() % 50)};
            const char* text = kTexts[rng() % 4];
            const unsigned flags = (rng() % 2 ? kDtWordBreak : 0u) | (rng() % 4 == 0 ? kDtNoClip : 0u);
            switch (rng() % 3) {
                case 0:
                    dc.DrawTextHalo(text, r, flags, Rgb(255, 255, 255));
                    dc.DrawText(text, r, flags);
                    break;
                case 1: dc.DrawText(text, r, flags); break;
                default: dc.TextOut(a.x, a.y, text); break;
            }
        } else {
            // The caller's own dots, in the rows it is given.
            const Point a = pt();
            const std::uint32_t colour = 0x00AA00 + (rng() % 255);
            Dib bitmap = dc.Bitmap();
            dc.DrawPixels([bitmap, a, colour](int top, int bottom) mutable {
                for (int y = std::max(a.y, top); y < std::min(a.y + 9, bottom); ++y) {
                    for (int x = std::max(a.x, 0); x < std::min(a.x + 9, bitmap.Width()); ++x) {
                        if ((x + y) % 3 == 0) bitmap.Row(y)[x] = colour;
                    }
                }
            });
        }
        switch (rng() % 6) {
            case 0: {
                const Point a = pt();
                dc.SelectClipRegion(Region(Rect{a.x, a.y, a.x + 90, a.y + 70}));
                break;
            }
            case 1: dc.ExcludeClipRect(Rect{int(rng() % unsigned(w)), int(rng() % unsigned(h)), w / 2 + 7, h / 2 + 3}); break;
            case 2: dc.RemoveClip(); break;
            default: break;
        }
    }
    dc.RemoveClip();
}

}  // namespace

// The scene drawn in frames of 1 to 16 bands, on bitmaps of several sizes (one a few rows high),
// against the same calls drawn one by one.
TEST(Frames, BandsDrawThePixelsOfOneThread) {
    struct Size2 {
        int w, h;
    };
    for (const Size2 sz : {Size2{300, 220}, Size2{97, 61}, Size2{64, 3}}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            auto direct = Dc::CreateMemory(Dib::Create(sz.w, sz.h));
            Scene(*direct, seed);
            const auto want = Pixels(direct->Bitmap());
            for (int bands : {1, 2, 3, 4, 7, 16}) {
                auto framed = Dc::CreateMemory(Dib::Create(sz.w, sz.h));
                framed->StartFrame(bands);
                EXPECT_TRUE(framed->InFrame());
                Scene(*framed, seed);
                framed->EndFrame();
                EXPECT_FALSE(framed->InFrame());
                ASSERT_EQ(FirstDifference(sz.w, want, Pixels(framed->Bitmap())), "")
                    << sz.w << "x" << sz.h << " scene " << seed << " in " << bands << " bands";
            }
        }
    }
}

// Two frames in a row on one context, a text between the calls of the second (drawn over what
// was kept before it, under what is kept after it), and a copy out of the context in the middle
// of a frame: each sees the kept calls drawn first.
TEST(Frames, OtherCallsSeeKeptCallsDrawnFirst) {
    auto dc = Dc::CreateMemory(Dib::Create(120, 80));
    dc->Bitmap().Fill(0xFFFFFF);
    dc->StartFrame(4);
    dc->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
    dc->SelectPen(Pen::Null());
    Point red[] = {{0, 0}, {120, 0}, {120, 80}, {0, 80}};
    dc->Polygon(red);
    dc->SelectBrush(Brush::Solid(Rgb(0, 0, 255)));      // after the call: not its brush
    dc->EndFrame();
    EXPECT_EQ(dc->Bitmap().Pixel(60, 40), 0xFF0000u);

    dc->StartFrame(4);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 9, Rgb(0, 255, 0)));
    Point across[] = {{0, 40}, {120, 40}};
    dc->Polyline(across);
    // A copy out of the context: the line is drawn first.
    auto copy = Dc::CreateMemory(Dib::Create(120, 80));
    copy->BitBlt(0, 0, 120, 80, *dc, 0, 0, Rop::SrcCopy);
    EXPECT_EQ(copy->Bitmap().Pixel(60, 40), 0x00FF00u);
    EXPECT_TRUE(dc->InFrame());
    // An inverted rectangle over the line, and then a line kept after it drawn over both.
    dc->InvertRect(Rect{10, 30, 30, 50});
    EXPECT_EQ(dc->Bitmap().Pixel(20, 40), 0xFF00FFu);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 3, Rgb(0, 0, 0)));
    Point down[] = {{20, 0}, {20, 79}};
    dc->Polyline(down);
    EXPECT_EQ(dc->Bitmap().Pixel(20, 40), 0xFF00FFu);
    dc->EndFrame();
    EXPECT_EQ(dc->Bitmap().Pixel(20, 40), 0x000000u);
    EXPECT_EQ(dc->Bitmap().Pixel(25, 40), 0xFF00FFu);
    EXPECT_EQ(dc->Bitmap().Pixel(60, 44), 0x00FF00u);
    // Outside a frame the calls draw at once, and the caller's pixel work gets every row.
    int top = -1, bottom = -1;
    dc->DrawPixels([&](int t, int b) {
        top = t;
        bottom = b;
    });
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 80);
}

// Frames of many thousand calls (more than the bands are given ahead at once), with copies out
// of the context between them, drawn in 1 to 16 bands: every copy and the end picture equal
// the same calls drawn one by one; a second frame on the same context does too.
TEST(Frames, LongFramesDrawThePixelsOfOneThread) {
    const int w = 97, h = 61;
    auto run = [&](Dc& dc, std::vector<std::vector<std::uint32_t>>& copies, int bands) {
        for (unsigned part = 0; part < 3; ++part) {
            if (bands > 0) dc.StartFrame(bands);
            Scene(dc, 40 + part, 7000);
            auto copy = Dc::CreateMemory(Dib::Create(w, h));
            copy->BitBlt(0, 0, w, h, dc, 0, 0, Rop::SrcCopy);  // in the frame: what is kept first
            copies.push_back(Pixels(copy->Bitmap()));
            Scene(dc, 50 + part, 3000);
            if (bands > 0 && part != 1) dc.EndFrame();  // the second frame runs on into the third
        }
        copies.push_back(Pixels(dc.Bitmap()));
    };
    auto direct = Dc::CreateMemory(Dib::Create(w, h));
    std::vector<std::vector<std::uint32_t>> want;
    run(*direct, want, 0);
    for (int bands : {1, 3, 4, 16}) {
        auto framed = Dc::CreateMemory(Dib::Create(w, h));
        std::vector<std::vector<std::uint32_t>> got;
        run(*framed, got, bands);
        EXPECT_FALSE(framed->InFrame());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            ASSERT_EQ(FirstDifference(w, want[k], got[k]), "") << "picture " << k << " in " << bands << " bands";
        }
    }
}

// Frames in a row on one context whose work lies in other rows each time, with a bitmap of
// another height selected between them: every picture equals the same calls drawn one by one.
TEST(Frames, FramesInARowDrawThePixelsOfOneThreadWhereverTheirWorkLies) {
    const int w = 160;
    // A scene over the whole bitmap, and many short wide lines in a strip of rows.
    auto frame = [&](Dc& dc, unsigned seed, int stripTop) {
        Scene(dc, seed, 300);
        std::mt19937 rng(seed);
        for (int i = 0; i < 1500; ++i) {
            dc.SelectPen(Pen::Geometric(PenStyle::Solid, 1 + int(rng() % 9), Rgb(std::uint8_t(rng()), 40, 40)));
            const Point a{int(rng() % unsigned(w)), stripTop + int(rng() % 12)};
            const Point line[] = {a, {a.x + int(rng() % 41) - 20, a.y + int(rng() % 9) - 4}};
            dc.Polyline(line);
        }
    };
    struct Step {
        int height, strip;
    };
    const Step steps[] = {{120, 2}, {120, 2}, {120, 2}, {120, 100}, {120, 100}, {120, 50},
                          {77, 60}, {77, 60}, {77, 0}, {120, 108}};
    auto direct = Dc::CreateMemory(Dib::Create(w, 120));
    auto framed = Dc::CreateMemory(Dib::Create(w, 120));
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        if (direct->Bitmap().Height() != steps[k].height) {
            direct->SelectBitmap(Dib::Create(w, steps[k].height));
            framed->SelectBitmap(Dib::Create(w, steps[k].height));
        }
        frame(*direct, 70 + unsigned(k), steps[k].strip);
        framed->StartFrame(4);
        frame(*framed, 70 + unsigned(k), steps[k].strip);
        framed->EndFrame();
        ASSERT_EQ(FirstDifference(w, Pixels(direct->Bitmap()), Pixels(framed->Bitmap())), "") << "frame " << k;
    }
}

// Frames whose last few thousand calls all lie in the rows of one band, so that the others run
// out of work and take over rows of the busy one (and of each other) part way through: wide
// lines, texts with halos and the caller's dots across the rows where a band is cut, clip
// regions that change on the way, and a scene over the whole bitmap before and after. Every
// picture equals the same calls drawn one by one, with the busy rows in each band in turn.
TEST(Frames, BandsOutOfWorkTakeOverRowsWithTheSamePixels) {
    const int w = 240, h = 200;
    auto busy = [&](Dc& dc, unsigned seed, int top, int rows) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 3000; ++i) {
            const Point a{int(rng() % unsigned(w)), top + int(rng() % unsigned(rows))};
            switch (rng() % 8) {
                case 0: {
                    dc.SetBkMode(BkMode::Transparent);
                    dc.SelectFont(SceneFont(10 + int(rng() % 8), 400));
                    const Rect r{a.x, a.y - 6, a.x + 90, a.y + 14};
                    dc.DrawTextHalo(kTexts[rng() % 4], r, 0, Rgb(255, 255, 255));
                    dc.DrawText(kTexts[rng() % 4], r, 0);
                    break;
                }
                case 1: {
                    Dib bitmap = dc.Bitmap();
                    const std::uint32_t colour = 0x0000CC + (rng() % 200) * 0x10000;
                    dc.DrawPixels([bitmap, a, colour](int t, int b) mutable {
                        for (int y = std::max(a.y - 5, t); y < std::min(a.y + 5, b); ++y) {
                            for (int x = std::max(a.x - 5, 0);
                                 x < std::min(a.x + 5, bitmap.Width()); ++x) {
                                bitmap.Row(y)[x] = colour ^ std::uint32_t(bitmap.Row(y)[x] & 0xFF);
                            }
                        }
                    });
                    break;
                }
                case 2:
                    if (rng() % 2) {
                        dc.SelectClipRegion(Region(Rect{a.x - 60, a.y - 20, a.x + 60, a.y + 20}));
                    } else {
                        dc.RemoveClip();
                    }
                    break;
                default: {
                    dc.SelectPen(Pen::Geometric(PenStyle::Solid, 1 + int(rng() % 24),
                                                Rgb(std::uint8_t(rng()), std::uint8_t(rng()), 90)));
                    const Point line[] = {a,
                                          {a.x + int(rng() % 81) - 40, a.y + int(rng() % 21) - 10},
                                          {a.x + int(rng() % 81) - 40, a.y + int(rng() % 21) - 10}};
                    dc.Polyline(line);
                    break;
                }
            }
        }
        dc.RemoveClip();
    };
    for (int band = 0; band < 4; ++band) {
        auto frame = [&](Dc& dc) {
            Scene(dc, 90 + unsigned(band), 200);
            busy(dc, 95 + unsigned(band), h * band / 4, h / 4);
            Scene(dc, 99 + unsigned(band), 60);
        };
        auto direct = Dc::CreateMemory(Dib::Create(w, h));
        frame(*direct);
        const auto want = Pixels(direct->Bitmap());
        for (int round = 0; round < 3; ++round) {
            auto framed = Dc::CreateMemory(Dib::Create(w, h));
            framed->StartFrame(4);
            frame(*framed);
            framed->EndFrame();
            ASSERT_EQ(FirstDifference(w, want, Pixels(framed->Bitmap())), "")
                << "busy band " << band << " round " << round;
        }
    }
}

// Every pixel of a bitmap filled by a call of its own, in a colour of its own, in frames of 1 to
// 16 bands (many more calls than the bands are given ahead at once), with a copy out of the
// context half way: the copy shows the first half, the end picture every pixel.
TEST(Frames, EveryKeptCallIsDrawnOnce) {
    const int w = 200, h = 110;
    for (int bands : {1, 3, 4, 16}) {
        auto dc = Dc::CreateMemory(Dib::Create(w, h));
        dc->Bitmap().Fill(0xFFFFFF);
        dc->StartFrame(bands);
        auto copy = Dc::CreateMemory(Dib::Create(w, h));
        for (int i = 0; i < w * h; ++i) {
            if (i == w * h / 2) copy->BitBlt(0, 0, w, h, *dc, 0, 0, Rop::SrcCopy);
            const int x = i % w, y = i / w;
            dc->FillRect(Rect{x, y, x + 1, y + 1},
                         Brush::Solid(Rgb(std::uint8_t(i >> 16), std::uint8_t(i >> 8), std::uint8_t(i))));
        }
        dc->EndFrame();
        int wrong = 0, copiedWrong = 0;
        for (int i = 0; i < w * h; ++i) {
            const auto want = std::uint32_t(i);  // the pixel 0x00RRGGBB of the call's colour
            if (dc->Bitmap().Pixel(i % w, i / w) != want) ++wrong;
            const std::uint32_t copied = copy->Bitmap().Pixel(i % w, i / w);
            if (copied != (i < w * h / 2 ? want : 0xFFFFFFu)) ++copiedWrong;
        }
        EXPECT_EQ(wrong, 0) << bands << " bands";
        EXPECT_EQ(copiedWrong, 0) << bands << " bands";
    }
}

// A context destroyed in the middle of a frame draws what it kept.
TEST(Frames, ContextGoneDrawsWhatItKept) {
    Dib bitmap = Dib::Create(40, 40);
    {
        auto dc = Dc::CreateMemory(bitmap);
        dc->StartFrame(3);
        dc->FillRect(Rect{0, 0, 40, 40}, Brush::Solid(Rgb(1, 2, 3)));
    }
    EXPECT_EQ(bitmap.Pixel(39, 39), 0x010203u);
}
