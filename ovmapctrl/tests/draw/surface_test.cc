// The drawing surface: bitmap sizes, resizing and the form start, tile places, the copy to a
// device context with the tiles cut out of the clip, the drag outline and the drag preview.
#include <gtest/gtest.h>

#include <vector>

#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/draw/map_surface.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "platform/win.h"

namespace {

constexpr std::uint32_t kMapColour = 0x112233;
constexpr std::uint32_t kDirColour = 0xAA0000;
constexpr std::uint32_t kBarColour = 0x00BB00;
constexpr std::uint32_t kGrey = 0xC0C0C0;

class SurfaceTest : public ::testing::Test {
protected:
    // A map on a new window of the given client size.
    int MapOn(int width, int height) {
        window = maphost::OpenPlainHost("SurfaceHost", width, height);
        EXPECT_NE(window, nullptr);
        return OVMapSetWindow(window);
    }
    MapSurface& S() { return MapCurrentInstance()->surface; }
    // Paints the map and the two shown tiles in plain colours.
    void Paint() {
        S().bitmap.Fill(kMapColour);
        S().tiles[kTileDirection].bitmap.Fill(kDirColour);
        S().tiles[kTileScaleBar].bitmap.Fill(kBarColour);
        S().tiles[kTileTraffic].bitmap.Fill(0x0000CC);
    }
    std::vector<std::uint32_t> WindowPixels(int* w = nullptr) {
        std::vector<std::uint32_t> px;
        int ww = 0, wh = 0;
        EXPECT_TRUE(maphost::WindowPixels(window, &px, &ww, &wh));
        if (w) *w = ww;
        return px;
    }
    plat::HWND window = nullptr;
};

}  // namespace

TEST_F(SurfaceTest, BitmapSizesFollowTheClientRectangle) {
    struct Case {
        int w, h, bw, bh;
    };
    const Case cases[] = {
        {640, 480, 792, 692}, {100, 50, 252, 262}, {1, 1, 156, 213}, {0, 0, 152, 212}};
    for (const Case& c : cases) {
        ASSERT_GT(MapOn(c.w, c.h), 0);
        const MapSurface& s = S();
        EXPECT_EQ(s.bitmapWidth, c.bw) << c.w;
        EXPECT_EQ(s.bitmapHeight, c.bh) << c.w;
        EXPECT_EQ(s.bitmap.Width(), c.bw);
        EXPECT_EQ(s.bitmap.Height(), c.bh);
        std::int32_t pl, pt, pw, ph;
        plat::Dc* print = MapSurfacePrintContext(&pl, &pt, &pw, &ph);
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->Bitmap().Width(), c.bw);
        EXPECT_EQ(print->Bitmap().Height(), c.bh);
        EXPECT_EQ(s.target.width, c.bw);
        EXPECT_EQ(s.target.base, s.base.get());
        ASSERT_NE(s.base, nullptr);
        EXPECT_EQ(s.bitmap.Pixel(c.bw - 1, c.bh - 1), 0u);
        EXPECT_EQ(s.window, window);
        std::int32_t tw = 0, th = 0;
        MapSurfaceTargetSize(&tw, &th);
        EXPECT_EQ(tw, c.bw);
        EXPECT_EQ(th, c.bh);
    }
}

TEST_F(SurfaceTest, TilesStartInTheirPlaces) {
    ASSERT_GT(MapOn(640, 480), 0);
    const MapSurface& s = S();
    struct Want {
        int w, h, left, top, shown;
    };
    const Want want[3] = {
        {32, 32, 4, 4, 1}, {156, 24, 640 - 159, 480 - 30, 1}, {156, 20, 640 - 159, 4, 0}};
    for (int i = 0; i < 3; ++i) {
        const MapTile& t = s.tiles[i];
        EXPECT_EQ(t.width, want[i].w);
        EXPECT_EQ(t.height, want[i].h);
        EXPECT_EQ(t.bitmap.Width(), want[i].w);
        EXPECT_EQ(s.formWidth - t.rightOffset, want[i].left) << i;
        EXPECT_EQ(t.top, want[i].top) << i;
        EXPECT_EQ(t.shown, want[i].shown) << i;
        EXPECT_EQ(t.cursor.clipRight, want[i].w - 1);
        EXPECT_EQ(t.cursor.zoomX, 8);
        EXPECT_EQ(t.bitmap.Pixel(0, 0), 0u);
    }
}

TEST_F(SurfaceTest, ResizeAndFormStart) {
    ASSERT_GT(MapOn(640, 480), 0);
    MapSurface& s = S();
    s.bitmap.SetPixel(10, 10, 0x123456);
    const plat::Dib before = s.bitmap;
    // The current size: nothing changes, the image stays.
    EXPECT_EQ(MapSurfaceResize(640, 480), 1);
    EXPECT_TRUE(s.bitmap.SameAs(before));
    EXPECT_EQ(s.bitmap.Pixel(10, 10), 0x123456u);

    // A form start beyond the right or bottom edge is refused and changes nothing.
    EXPECT_EQ(MapSurfaceSetFormStart(641, 0), 0);
    EXPECT_EQ(MapSurfaceSetFormStart(0, 481), 0);
    EXPECT_EQ(MapSurfaceSetFormStart(-1, 0), 0);
    EXPECT_EQ(MapSurfaceSetFormStart(0, 0), 1);
    EXPECT_EQ(s.formWidth, 640);
    EXPECT_EQ(MapSurfaceSetFormStart(40, 30), 1);
    EXPECT_EQ(s.formWidth, 600);
    EXPECT_EQ(s.formHeight, 450);
    EXPECT_TRUE(s.bitmap.SameAs(before));

    // New size: bitmaps for the form's new right and bottom edges, cleared.
    EXPECT_EQ(MapSurfaceResize(400, 300), 1);
    EXPECT_EQ(s.bitmapWidth, (40 + 400 + 155) & ~3);
    EXPECT_EQ(s.bitmapHeight, 30 + 300 + 212);
    EXPECT_EQ(s.bitmap.Width(), s.bitmapWidth);
    std::int32_t pl, pt, pw, ph;
    plat::Dc* print = MapSurfacePrintContext(&pl, &pt, &pw, &ph);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->Bitmap().Height(), s.bitmapHeight);
    EXPECT_EQ(print->Bitmap().Pixel(10, 10), 0u);
    EXPECT_EQ(s.bitmap.Pixel(10, 10), 0u);
    EXPECT_EQ(s.formRight, 440);
    EXPECT_EQ(s.formBottom, 330);
    EXPECT_EQ(MapSurfaceResize(-1, 300), 0);
    EXPECT_TRUE(MapSurfaceReady(&s));  // a negative size touches nothing
}

TEST_F(SurfaceTest, ShrinkingPinsTheTilesAndGrowingReturnsThem) {
    ASSERT_GT(MapOn(640, 480), 0);
    MapSurface& s = S();
    MapTile& dir = s.tiles[kTileDirection];
    MapTile& bar = s.tiles[kTileScaleBar];
    MapTile& traffic = s.tiles[kTileTraffic];
    // Narrower: the direction mark keeps its left edge while it can.
    ASSERT_EQ(MapSurfaceResize(300, 480), 1);
    EXPECT_EQ(s.formWidth - dir.rightOffset, 4);
    EXPECT_EQ(dir.pinned, 0);
    // Too narrow: pinned 4 dots inside the right edge.
    ASSERT_EQ(MapSurfaceResize(6, 480), 1);
    EXPECT_EQ(dir.pinned, 1);
    EXPECT_EQ(dir.rightOffset, 4);
    ASSERT_EQ(MapSurfaceResize(3, 480), 1);
    EXPECT_EQ(dir.rightOffset, 4);
    EXPECT_EQ(dir.savedFormWidth, 300);
    // Wide again: back at 4 dots from the left.
    ASSERT_EQ(MapSurfaceResize(500, 480), 1);
    EXPECT_EQ(dir.pinned, 0);
    EXPECT_EQ(s.formWidth - dir.rightOffset, 4);
    // The scale bar keeps its distance from the bottom, pinned at top 4 when too low.
    EXPECT_EQ(bar.top, 480 - 30);
    ASSERT_EQ(MapSurfaceResize(500, 100), 1);
    EXPECT_EQ(bar.top, 100 - 30);
    ASSERT_EQ(MapSurfaceResize(500, 20), 1);
    EXPECT_EQ(bar.pinned, 1);
    EXPECT_EQ(bar.top, 4);
    ASSERT_EQ(MapSurfaceResize(500, 200), 1);
    EXPECT_EQ(bar.pinned, 0);
    EXPECT_EQ(bar.top, 200 - 30);
    EXPECT_EQ(bar.rightOffset, 159);  // the right distance never changes
    // The traffic caption is not moved.
    EXPECT_EQ(traffic.rightOffset, 159);
    EXPECT_EQ(traffic.top, 4);
    // Moving the form start narrows the form the same way.
    ASSERT_EQ(MapSurfaceSetFormStart(499, 0), 1);
    EXPECT_EQ(s.formWidth, 1);
    EXPECT_EQ(dir.pinned, 1);
    EXPECT_EQ(dir.rightOffset, 4);
}

TEST_F(SurfaceTest, CopyCutsTheShownTilesOutOfTheClip) {
    ASSERT_GT(MapOn(640, 480), 0);
    MapSurface& s = S();
    s.visible = 1;
    Paint();
    MapSurfaceSetWindowOrigin(64, 64);
    auto dc = plat::Dc::CreateRecording(640, 480);
    dc->StartRecording();
    MapSurfaceCopyTo(dc.get());

    std::vector<plat::DcOp> ops;
    std::vector<plat::Rect> rects;
    for (const plat::DcCall& c : dc->Log()) {
        ops.push_back(c.op);
        rects.push_back(c.rect);
    }
    using Op = plat::DcOp;
    const std::vector<Op> want{Op::IntersectClip, Op::BitBlt, Op::ExcludeClip, Op::BitBlt,
                               Op::ExcludeClip,   Op::BitBlt, Op::RemoveClip};
    ASSERT_EQ(ops, want);
    EXPECT_EQ(rects[1], (plat::Rect{4, 4, 36, 36}));
    EXPECT_EQ(rects[3], (plat::Rect{481, 450, 637, 474}));
    EXPECT_EQ(rects[5], (plat::Rect{0, 0, 640, 480}));

    const plat::Dib& d = dc->Bitmap();
    EXPECT_EQ(d.Pixel(4, 4), kDirColour);
    EXPECT_EQ(d.Pixel(35, 35), kDirColour);
    EXPECT_EQ(d.Pixel(36, 35), kMapColour);
    EXPECT_EQ(d.Pixel(481, 450), kBarColour);
    EXPECT_EQ(d.Pixel(636, 473), kBarColour);
    EXPECT_EQ(d.Pixel(500, 10), kMapColour);  // the hidden traffic caption
    EXPECT_EQ(d.Pixel(639, 479), kMapColour);
    EXPECT_FALSE(dc->HasClip());
}

TEST_F(SurfaceTest, FormStartPlacesTheCopy) {
    ASSERT_GT(MapOn(200, 100), 0);
    MapSurface& s = S();
    s.visible = 1;
    s.tiles[kTileDirection].shown = 0;
    s.tiles[kTileScaleBar].shown = 0;
    s.bitmap.Fill(0);
    s.bitmap.SetPixel(70, 80, kMapColour);  // window origin (64, 64) + (6, 16)
    MapSurfaceSetWindowOrigin(64, 64);
    ASSERT_EQ(MapSurfaceSetFormStart(50, 20), 1);
    auto dc = plat::Dc::CreateMemory(plat::Dib::Create(200, 100));
    dc->Bitmap().Fill(kGrey);
    MapSurfaceCopyTo(dc.get());
    EXPECT_EQ(dc->Bitmap().Pixel(56, 36), kMapColour);
    EXPECT_EQ(dc->Bitmap().Pixel(49, 36), kGrey);  // left of the form: untouched
    EXPECT_EQ(dc->Bitmap().Pixel(50, 19), kGrey);
    EXPECT_EQ(dc->Bitmap().Pixel(199, 99), 0u);
}

TEST_F(SurfaceTest, InvisibleMapShowsABlackFormWithoutWidgets) {
    ASSERT_GT(MapOn(300, 200), 0);
    MapSurface& s = S();
    Paint();
    s.visible = 1;
    MapSurfacePresent();
    int w = 0;
    std::vector<std::uint32_t> px = WindowPixels(&w);
    EXPECT_EQ(px[std::size_t(10) * std::size_t(w) + 10], kDirColour);
    EXPECT_EQ(px[std::size_t(100) * std::size_t(w) + 100], kMapColour);
    s.visible = 0;
    MapSurfacePresent();
    px = WindowPixels(&w);
    for (std::uint32_t p : px) ASSERT_EQ(p, 0u);
    EXPECT_EQ(s.bitmap.Pixel(100, 100), 0u);  // the main bitmap was cleared
}

TEST_F(SurfaceTest, DragOutlineIsDrawnOnce) {
    ASSERT_GT(MapOn(300, 200), 0);
    MapSurface& s = S();
    s.visible = 1;
    Paint();
    MapSurfaceSetWindowOrigin(64, 64);
    MapSurfaceSetDragOutline(100 + 64, 50 + 64, 20, 10, 0x000000);
    MapSurfacePresent();
    int w = 0;
    std::vector<std::uint32_t> px = WindowPixels(&w);
    auto at = [&](int x, int y) { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    EXPECT_EQ(at(100, 50), 0u);
    EXPECT_EQ(at(119, 50), 0u);
    EXPECT_EQ(at(120, 55), 0u);
    EXPECT_EQ(at(100, 60), 0u);
    EXPECT_EQ(at(110, 55), kMapColour);
    EXPECT_EQ(s.dragOutline.pending, 0);
    MapSurfacePresent();
    px = WindowPixels(&w);
    EXPECT_EQ(at(100, 50), kMapColour);
    EXPECT_EQ(at(120, 55), kMapColour);
}

TEST_F(SurfaceTest, DragPreviewMovesTheImageAndFillsGrey) {
    ASSERT_GT(MapOn(300, 200), 0);
    MapSurface& s = S();
    s.visible = 1;
    s.tiles[kTileDirection].shown = 0;
    s.tiles[kTileScaleBar].shown = 0;
    MapSurfaceSetWindowOrigin(64, 64);
    s.bitmap.Fill(kMapColour);
    s.bitmap.SetPixel(64, 64, 0x0000FF);  // the form's top-left dot
    // The pointer moved 30 right and 10 down.
    s.dragStart = MapDot{100, 100};
    s.dragNow = MapDot{130, 110};
    MapSurfaceDragPreview();
    int w = 0;
    std::vector<std::uint32_t> px = WindowPixels(&w);
    auto at = [&](int x, int y) { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    EXPECT_EQ(at(30, 10), 0x0000FFu);
    EXPECT_EQ(at(29, 100), kGrey);
    EXPECT_EQ(at(0, 199), kGrey);
    EXPECT_EQ(at(150, 9), kGrey);
    EXPECT_EQ(at(150, 10), kMapColour);
    EXPECT_EQ(at(299, 199), kMapColour);

    // Further than the form is wide: all grey.
    s.dragNow = MapDot{100 - 1000, 100};
    MapSurfaceDragPreview();
    px = WindowPixels(&w);
    for (std::uint32_t p : px) ASSERT_EQ(p, kGrey);
}

TEST_F(SurfaceTest, BaseImageAndPrintCopy) {
    ASSERT_GT(MapOn(300, 200), 0);
    MapSurface& s = S();
    s.visible = 1;
    Paint();
    s.bitmap.SetPixel(5, 7, 0x010203);
    MapSurfaceSaveBase();
    // The base image holds the bitmap's words in its bottom-up order.
    EXPECT_EQ(
        s.base[std::size_t(s.bitmapHeight - 1 - 7) * std::size_t(s.bitmapWidth) + 5] & 0xFFFFFF,
        0x010203u);
    s.bitmap.Fill(0);
    MapSurfaceRestoreBase();
    EXPECT_EQ(s.bitmap.Pixel(5, 7), 0x010203u);
    EXPECT_EQ(s.bitmap.Pixel(100, 100), kMapColour);

    std::int32_t l = -1, t = -1, w = -1, h = -1;
    plat::Dc* print = MapSurfacePrintContext(&l, &t, &w, &h);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    MapSurfacePresent();
    EXPECT_EQ(print->Bitmap().Pixel(100, 100), 0u);  // no copy while the print copy is off
    MapSurfaceSetPrintCopy(1);
    MapSurfacePresent();
    EXPECT_EQ(print->Bitmap().Pixel(100, 100), kMapColour);
    EXPECT_EQ(print->Bitmap().Pixel(5, 5), kDirColour);
    // Drawing into a given context copies there and into the print bitmap.
    s.bitmap.Fill(0x445566);
    auto dc = plat::Dc::CreateMemory(plat::Dib::Create(300, 200));
    MapSurfaceDrawTo(dc.get());
    EXPECT_EQ(dc->Bitmap().Pixel(100, 100), 0x445566u);
    EXPECT_EQ(print->Bitmap().Pixel(100, 100), 0x445566u);
}

TEST_F(SurfaceTest, FailedResizeLeavesNoBitmapsAndNothingIsCopied) {
    const int id = MapOn(300, 200);
    ASSERT_GT(id, 0);
    MapSurface& s = S();
    s.visible = 1;
    Paint();
    MapSurfacePresent();
    EXPECT_EQ(OVMapSetFormSize(id, 40000, 200), 0);
    EXPECT_EQ(MapTakeResult(), kMapFormNotSet);
    EXPECT_FALSE(MapSurfaceReady(&s));
    EXPECT_EQ(s.formWidth, 300);  // the form keeps its size
    std::int32_t tw = -1, th = -1;
    MapSurfaceTargetSize(&tw, &th);
    EXPECT_EQ(tw, 0);
    EXPECT_EQ(th, 0);
    std::int32_t l, t, w, h;
    EXPECT_EQ(MapSurfacePrintContext(&l, &t, &w, &h), nullptr);

    // Copies, the base image and the preview do nothing.
    auto dc = plat::Dc::CreateRecording(300, 200);
    dc->StartRecording();
    MapSurfaceDrawTo(dc.get());
    MapSurfaceCopyTo(dc.get());
    EXPECT_TRUE(dc->Log().empty());
    MapSurfaceSaveBase();
    MapSurfaceRestoreBase();
    MapSurfaceSetDragOutline(10, 10, 5, 5, 0);
    s.dragStart = MapDot{0, 0};
    s.dragNow = MapDot{10, 10};
    MapSurfaceDragPreview();
    MapSurfacePresent();
    int ww = 0;
    std::vector<std::uint32_t> px = WindowPixels(&ww);
    EXPECT_EQ(px[std::size_t(100) * 300 + 100], kMapColour);  // the last picture stays

    // The same size again makes new bitmaps.
    EXPECT_EQ(MapSurfaceResize(300, 200), 1);
    EXPECT_TRUE(MapSurfaceReady(&s));
    EXPECT_EQ(s.bitmapWidth, 452);
}
