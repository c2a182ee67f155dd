/*
 * Builds small icon and cursor files in memory and checks what ReadIcon makes of them. IconImage
 * packs one picture, IconFile puts a directory in front of one or more of them, and the tests
 * compare the icon read back with the rows they started from. The refusal test starts from a file
 * known to be good and spoils a field or the length for a case, so its byte offsets depend on the
 * layout these two helpers write.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;
using datakit::Bytes;
using datakit::ByteWriter;
using gditest::PackRows;
using gditest::Pixels;
using Rows = std::vector<std::vector<std::uint32_t>>;

namespace {

// One image of an icon file: BITMAPINFOHEADER with the doubled height, colour table, XOR
// rows, AND rows (one bit a pixel, rows padded to four bytes), all bottom-up.
Bytes IconImage(const Rows& color, const Rows& mask, int bpp,
                const std::vector<std::uint32_t>& table = {}, bool alpha = false) {
    // The width comes from the first row, so color needs at least one row. Three rows are stored
    // as height 6, the XOR and AND parts counted together. An empty table leaves the colour count
    // at 0.
    gditest::InfoHeader h;
    h.width = std::int32_t(color[0].size());
    h.height = 2 * std::int32_t(color.size());
    h.bpp = std::uint16_t(bpp);
    h.clrUsed = std::uint32_t(table.size());
    ByteWriter w;
    gditest::PutInfoHeader(w, h);
    // Table entries are stored blue first with a zero fourth byte: 0xFF0000 becomes 00 00 FF 00.
    for (std::uint32_t c : table) w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF).u8(0);
    w.raw(PackRows(color, bpp, false, alpha));
    w.raw(PackRows(mask, 1, false));
    return w.take();
}

// The last two fields share their place in the directory: planes and bit depth in an icon, the hot
// spot's x and y in a cursor.
struct Entry {
    Bytes image;
    int width, height;
    std::uint16_t planesOrHotX = 1, bppOrHotY = 0;
};

// ICONDIR, the 16-byte entries, then the images in order.
Bytes IconFile(const std::vector<Entry>& entries, std::uint16_t type = 1) {
    ByteWriter w;
    w.u16le(0).u16le(type).u16le(std::uint32_t(entries.size()));
    // The first image follows the 6-byte header and 16 bytes an entry: offset 22 for one image, 54
    // for three. The loop then moves on by the image sizes, which holds because the images are
    // written in entry order.
    std::uint32_t off = 6 + 16 * std::uint32_t(entries.size());
    for (const Entry& e : entries) {
        // A side has one byte here, so 256 is written as 0, which is how the format spells it.
        w.u8(e.width & 0xFF).u8(e.height & 0xFF).u8(0).u8(0);
        w.u16le(e.planesOrHotX).u16le(e.bppOrHotY);
        w.u32le(std::uint32_t(e.image.size())).u32le(off);
        off += std::uint32_t(e.image.size());
    }
    for (const Entry& e : entries) w.raw(e.image);
    return w.take();
}

// kColors is kIdx looked up in kTable, so the three must be changed together: index 1 is 0xFF0000,
// hence a last row all of that colour. kMask has the same 4 x 3 size.
const Rows kIdx = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 1, 1, 1}};
const std::vector<std::uint32_t> kTable = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
const Rows kMask = {{0, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}};
const Rows kColors = {{0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
                      {0x0000FF, 0x00FF00, 0xFF0000, 0x000000},
                      {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}};

}  // namespace

TEST(IconReader, PaletteIconWithMask) {
    Bytes file = IconFile({{IconImage(kIdx, kMask, 4, kTable), 4, 3, 1, 4}});
    Icon icon = ReadIcon(file);
    ASSERT_TRUE(icon);
    EXPECT_EQ(Pixels(icon.Color()), kColors);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(icon.Mask().Bit(x, y), kMask[y][x] == 1) << x << y;
    }
    EXPECT_FALSE(icon.HasAlpha());
    // The entry holds 1 and 4 where a cursor keeps its hot spot; in a type 1 file they must not be
    // taken for one.
    EXPECT_EQ(icon.HotSpot(), (Point{0, 0}));
}

TEST(IconReader, ThirtyTwoBitsWithAlpha) {
    // Words are 0xAARRGGBB. 0x80445566 must come apart into the pixel 0x445566 and alpha 0x80.
    Rows argb = {{0xFF112233, 0x80445566}, {0x00000000, 0x40FFFFFF}};
    Bytes file = IconFile({{IconImage(argb, {{0, 0}, {1, 0}}, 32, {}, true), 2, 2, 1, 32}});
    Icon icon = ReadIcon(file);
    ASSERT_TRUE(icon);
    ASSERT_TRUE(icon.HasAlpha());
    EXPECT_EQ(icon.Color().Pixel(1, 0), 0x445566u);
    EXPECT_EQ(icon.Alpha(0, 0), 0xFF);
    EXPECT_EQ(icon.Alpha(1, 0), 0x80);
    EXPECT_EQ(icon.Alpha(0, 1), 0x00);
    // 32-bit pixels whose alpha bytes are all zero are drawn through the mask.
    Rows plain = {{0x112233, 0x445566}, {0, 0xFFFFFF}};
    Icon masked = ReadIcon(IconFile({{IconImage(plain, {{0, 0}, {1, 0}}, 32), 2, 2, 1, 32}}));
    ASSERT_TRUE(masked);
    EXPECT_FALSE(masked.HasAlpha());
}

TEST(IconReader, CursorHotSpot) {
    // Type 2 makes the reader take the entry's 2 and 1 as the hot spot.
    Bytes file = IconFile({{IconImage(kIdx, kMask, 4, kTable), 4, 3, 2, 1}}, 2);
    Icon cur = ReadIcon(file);
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur.HotSpot(), (Point{2, 1}));
}

// Several images: the deepest, then the largest.
TEST(IconReader, ChoosesTheDeepestThenLargestImage) {
    // Depth goes before size: the 8 x 8 image is the largest but has 4 bits, so the 4 x 4 one wins
    // over it and over the 2 x 2 one of equal depth. The entries leave their depth field at 0, so
    // the depth has to come from the image headers.
    Rows big(8, std::vector<std::uint32_t>(8, 2));
    Rows bigMask(8, std::vector<std::uint32_t>(8, 0));
    Rows rgb = {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}};
    Rows rgbBig(4, std::vector<std::uint32_t>(4, 0x777777));
    Bytes file = IconFile({
        {IconImage(big, bigMask, 4, kTable), 8, 8},
        {IconImage(rgb, {{0, 0}, {0, 0}}, 24), 2, 2},
        {IconImage(rgbBig, Rows(4, std::vector<std::uint32_t>(4, 0)), 24), 4, 4},
    });
    Icon icon = ReadIcon(file);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon.Width(), 4);
    EXPECT_EQ(icon.Color().Pixel(0, 0), 0x777777u);
    // A damaged best image gives way to the next one.
    Bytes damaged = file;
    // Skips the directory header and two entries to the third entry's offset field. Its low two
    // bytes are enough for a file this small.
    std::size_t thirdOffset = damaged[6 + 32 + 12] | (damaged[6 + 32 + 13] << 8);
    damaged[thirdOffset] = 99;  // its header size
    Icon next = ReadIcon(damaged);
    ASSERT_TRUE(next);
    EXPECT_EQ(next.Width(), 2);
}

TEST(IconReader, RefusesMalformedFiles) {
    const Bytes image = IconImage(kIdx, kMask, 4, kTable);
    const Bytes good = IconFile({{image, 4, 3, 1, 4}});
    // With the unpatched file accepted, a refusal below can be put down to the change made for
    // that case.
    ASSERT_TRUE(ReadIcon(good));
    // Takes the bytes by value, so good stays intact for the next case.
    auto patch32 = [](Bytes b, std::size_t at, std::uint32_t v) {
        ByteWriter w(std::move(b));
        w.putU32le(at, v);
        return w.take();
    };
    auto patch16 = [](Bytes b, std::size_t at, std::uint32_t v) {
        ByteWriter w(std::move(b));
        w.putU16le(at, v);
        return w.take();
    };
    // Fields of the image header, counted from here: width at 4, height at 8, bit depth at 14,
    // compression at 16, colours used at 32.
    const std::size_t img = 6 + 16;  // where the image starts
    Bytes png = good;
    png[img] = 0x89, png[img + 1] = 'P', png[img + 2] = 'N', png[img + 3] = 'G';
    // Several values sit just past a limit: an image size one byte too long, 17 colours where 4
    // bits allow 16. The size 0xFFFFFFF0 added to offset 22 wraps to 6 in 32 bits, so a check on
    // that sum alone would let it pass.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"five bytes", Bytes(good.begin(), good.begin() + 5)},
        {"reserved not zero", patch16(good, 0, 1)},
        {"type 3", patch16(good, 2, 3)},
        {"no images", patch16(good, 4, 0)},
        {"directory past the end", patch16(good, 4, 40)},
        {"image offset past the end", patch32(good, 6 + 12, std::uint32_t(good.size()))},
        {"image size past the end", patch32(good, 6 + 8, std::uint32_t(image.size() + 1))},
        {"image size wrapping", patch32(good, 6 + 8, 0xFFFFFFF0)},
        {"header size 12", patch32(good, img, 12)},
        {"header size past the image", patch32(good, img, 124)},
        {"odd height", patch32(good, img + 8, 5)},
        {"negative height", patch32(good, img + 8, std::uint32_t(-6))},
        {"huge width", patch32(good, img + 4, 0x7FFFFFFF)},
        {"zero width", patch32(good, img + 4, 0)},
        {"compressed", patch32(good, img + 16, 1)},
        {"bit fields", patch32(good, img + 16, 3)},
        {"3 bits", patch16(good, img + 14, 3)},
        {"colour count past the depth", patch32(good, img + 32, 17)},
        {"mask cut short", Bytes(good.begin(), good.end() - 1)},
        {"stored as PNG", png},
    };
    for (const Case& c : cases) {
        Bytes b = c.bytes;
        // Keep the directory's size in step with a cut file, so that the cut is what fails.
        if (std::string(c.name) == "mask cut short")
            b = patch32(b, 6 + 8, std::uint32_t(image.size() - 1));
        EXPECT_FALSE(ReadIcon(b)) << c.name;
    }
    // A path that cannot be opened gives an icon that tests false, the same as malformed bytes.
    EXPECT_FALSE(ReadIconFile("/nonexistent-folder/none.ico"));
}
