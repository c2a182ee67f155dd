// Packed DIBs, their palettes and rows, bitmap files read back by ImageMagick, and printing at
// real size read back by poppler. DIBs given to the library are written here from the
// BITMAPINFOHEADER layout.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "image_tools.h"
#include "ovgdi32.h"
#include "platform/dc.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

class Ovgdi32 : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ovgdi32-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
    }
    void TearDown() override {
        for (HGLOBAL m : blocks) GlobalFree(m);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    HGLOBAL Keep(HGLOBAL m) {
        if (m) blocks.push_back(m);
        return m;
    }
    // A moveable block holding `bytes`.
    HGLOBAL Block(const datakit::Bytes& bytes) {
        HGLOBAL m = Keep(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
        std::memcpy(GlobalLock(m), bytes.data(), bytes.size());
        GlobalUnlock(m);
        return m;
    }
    datakit::Bytes Contents(HGLOBAL m) {
        auto* p = static_cast<const std::uint8_t*>(GlobalLock(m));
        datakit::Bytes b(p, p + GlobalSize(m));
        GlobalUnlock(m);
        return b;
    }
    fs::path dir;
    std::vector<HGLOBAL> blocks;
};

datakit::Bytes ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return datakit::Bytes(std::istreambuf_iterator<char>(f), {});
}

// A BITMAPINFOHEADER.
void Header(datakit::ByteWriter& w, std::int32_t width, std::int32_t height, int bits,
            std::uint32_t compression = 0, std::uint32_t clrUsed = 0) {
    w.u32le(40).i32le(width).i32le(height).u16le(1).u16le(bits).u32le(compression).u32le(0);
    w.u32le(0).u32le(0).u32le(clrUsed).u32le(0);
}

// A 5 x 3 picture: red, green, blue columns on a white ground, a black top row.
Dib Sample() {
    Dib d = Dib::Create(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) d.SetPixel(x, y, 0xFFFFFF);
    d.SetPixel(0, 1, 0xFF0000);
    d.SetPixel(2, 1, 0x00FF00);
    d.SetPixel(4, 2, 0x0000FF);
    for (int x = 0; x < 5; ++x) d.SetPixel(x, 0, 0x000000);
    return d;
}

}  // namespace

// The DIB of a bitmap: the header's fields and the rows bottom-up, blue first.
TEST_F(Ovgdi32, CreateDibPacksTheBitmap) {
    Dib src = Sample();
    auto dc = Dc::CreateMemory(src);
    for (int bits : {24, 32}) {
        HGLOBAL dib = Keep(OvgdiCreateDIB(dc.get(), &src, bits));
        ASSERT_TRUE(dib) << bits;
        datakit::Bytes b = Contents(dib);
        const std::size_t stride = bits == 32 ? 20 : 16;
        ASSERT_EQ(b.size(), 40 + stride * 3);
        auto u32 = [&](std::size_t i) { return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | b[i + 3] << 24; };
        EXPECT_EQ(u32(0), 40u);
        EXPECT_EQ(u32(4), 5u);
        EXPECT_EQ(u32(8), 3u);
        EXPECT_EQ(b[14], bits);
        EXPECT_EQ(u32(16), 0u);
        // Bottom row first: its last pixel is blue; the top row, stored last, is black.
        const std::size_t px = bits / 8;
        const std::uint8_t* bottom = &b[40];
        EXPECT_EQ(bottom[4 * px], 0xFF);      // blue
        EXPECT_EQ(bottom[4 * px + 2], 0x00);  // red
        const std::uint8_t* middle = &b[40 + stride];
        EXPECT_EQ(middle[2], 0xFF);           // red at (0, 1)
        EXPECT_EQ(middle[2 * px + 1], 0xFF);  // green at (2, 1)
        EXPECT_EQ(b[40 + 2 * stride], 0x00);
        void* locked = GlobalLock(dib);
        EXPECT_EQ(OvgdiGetDIBBits(locked), static_cast<std::uint8_t*>(locked) + 40);
        GlobalUnlock(dib);
        Palette pal;
        EXPECT_EQ(OvgdiCreateDIBPalette(dib, &pal), 0);
        EXPECT_FALSE(pal);
    }
    EXPECT_FALSE(OvgdiCreateDIB(dc.get(), &src, 8));
    EXPECT_FALSE(OvgdiCreateDIB(dc.get(), &src, 16));
    Dib empty;
    EXPECT_FALSE(OvgdiCreateDIB(dc.get(), &empty, 32));
    EXPECT_FALSE(OvgdiCreateDIB(dc.get(), nullptr, 32));
}

// A DIB with a colour table: its palette and where its rows begin.
TEST_F(Ovgdi32, PaletteAndRowsOfTableDibs) {
    datakit::ByteWriter w;
    Header(w, 4, 2, 8, 0, 3);
    w.u32le(0x00FF0000).u32le(0x0000FF00).u32le(0x000000FF);  // red, green, blue quads
    w.u8(0).u8(1).u8(2).u8(0).u8(2).u8(1).u8(0).u8(0);
    HGLOBAL dib = Block(w.bytes());
    Palette pal;
    ASSERT_EQ(OvgdiCreateDIBPalette(dib, &pal), 1);
    ASSERT_EQ(pal.Size(), 3);
    EXPECT_EQ(pal.Entry(0), (PaletteEntry{255, 0, 0, 0}));
    EXPECT_EQ(pal.Entry(1), (PaletteEntry{0, 255, 0, 0}));
    EXPECT_EQ(pal.Entry(2), (PaletteEntry{0, 0, 255, 0}));
    EXPECT_EQ(OvgdiCreateDIBPalette(dib, nullptr), 0);
    auto* h = static_cast<std::uint8_t*>(GlobalLock(dib));
    EXPECT_EQ(OvgdiGetDIBBits(h), h + 40 + 12);
    GlobalUnlock(dib);

    // A 1-bit DIB without a count has a table of two; a 32-bit one with bit fields has three
    // masks after a 40-byte header.
    datakit::ByteWriter one;
    Header(one, 8, 1, 1);
    one.u32le(0).u32le(0xFFFFFF).u32le(0x80000000);
    HGLOBAL mono = Block(one.bytes());
    ASSERT_EQ(OvgdiCreateDIBPalette(mono, &pal), 1);
    EXPECT_EQ(pal.Size(), 2);
    h = static_cast<std::uint8_t*>(GlobalLock(mono));
    EXPECT_EQ(OvgdiGetDIBBits(h), h + 48);
    GlobalUnlock(mono);
    datakit::ByteWriter fields;
    Header(fields, 1, 1, 32, 3);
    fields.u32le(0xFF0000).u32le(0xFF00).u32le(0xFF).u32le(0x123456);
    h = static_cast<std::uint8_t*>(GlobalLock(Block(fields.bytes())));
    EXPECT_EQ(OvgdiGetDIBBits(h), h + 52);
    EXPECT_EQ(OvgdiGetDIBBits(nullptr), nullptr);
}

// Blocks that do not hold what their header says are refused by every call.
TEST_F(Ovgdi32, DamagedBlocksAreRefused) {
    auto make = [](auto edit) {
        datakit::ByteWriter w;
        Header(w, 4, 2, 8, 0, 2);
        w.u32le(0).u32le(0xFFFFFF);
        w.zeros(8);
        datakit::Bytes b = w.take();
        edit(b);
        return b;
    };
    auto put32 = [](datakit::Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    };
    std::vector<datakit::Bytes> bad = {
        make([](datakit::Bytes& b) { b.resize(b.size() - 1); }),                  // rows cut
        make([](datakit::Bytes& b) { b.resize(30); }),                            // header cut
        make([&](datakit::Bytes& b) { put32(b, 0, 0x7FFFFFF0); }),                // header size
        make([&](datakit::Bytes& b) { put32(b, 4, 0x7FFFFFFF); }),                // width
        make([&](datakit::Bytes& b) { put32(b, 8, 0x80000000); }),                // height
        make([&](datakit::Bytes& b) { put32(b, 8, 0); }),                         // no rows
        make([&](datakit::Bytes& b) { b[14] = 7; }),                              // bit count
        make([&](datakit::Bytes& b) { put32(b, 32, 300); }),                      // table size
        make([&](datakit::Bytes& b) { put32(b, 16, 1); }),                        // compressed
        make([&](datakit::Bytes& b) { b[12] = 2; }),                              // planes
    };
    auto printer = [&] {
        PrinterSettings s;
        s.outputPath = (dir / "bad.pdf").string();
        return Dc::CreatePrinter(s);
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        HGLOBAL dib = Block(bad[i]);
        Palette pal;
        EXPECT_EQ(OvgdiCreateDIBPalette(dib, &pal), 0) << i;
        EXPECT_EQ(OvgdiSaveDIBFile(dib, (dir / "bad.bmp").c_str()), 0) << i;
        EXPECT_EQ(OvgdiPrintOutDIB(printer().get(), dib, "bad", kOvgdiPrintRealSize), 0) << i;
        OvgdiBitmapInfoHeader header{};
        EXPECT_EQ(OvgdiGetDIBInfoHeader(dib, &header), 0) << i;
        EXPECT_EQ(header.biSize, 0u) << i;
        auto dc = Dc::CreateMemory(Dib::Create(4, 4));
        EXPECT_EQ(OvgdiStretchDIBits(dc.get(), 0, 0, 4, 4, dib, 0, 0, 4, 2), 0) << i;
        EXPECT_EQ(OvgdiLoadResourceDIB(bad[i].data(), bad[i].size()), nullptr) << i;
    }
    EXPECT_FALSE(fs::exists(dir / "bad.bmp"));
    EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
    EXPECT_EQ(OvgdiSaveDIBFile(nullptr, (dir / "bad.bmp").c_str()), 0);
}

// A bitmap resource becomes a DIB of its own parts, whose header reads back and which draws
// stretched: a 2 x 2 picture stored bottom row first, each pixel over a 10 x 10 square.
TEST_F(Ovgdi32, ResourceDibsReadAndDrawStretched) {
    datakit::ByteWriter w;
    Header(w, 2, 2, 24);
    w.u8(0x00).u8(0x00).u8(0xFF).u8(0xFF).u8(0x00).u8(0x00).zeros(2);  // bottom: red, blue
    w.u8(0x00).u8(0xFF).u8(0x00).u8(0xFF).u8(0xFF).u8(0xFF).zeros(2);  // top: green, white
    datakit::Bytes resource = w.bytes();
    resource.push_back(0xAA);  // not part of the picture
    HGLOBAL dib = Keep(OvgdiLoadResourceDIB(resource.data(), resource.size()));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(Contents(dib), w.bytes());
    OvgdiBitmapInfoHeader header{};
    ASSERT_EQ(OvgdiGetDIBInfoHeader(dib, &header), 1);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 2);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(OvgdiGetDIBInfoHeader(dib, nullptr), 0);

    auto dc = Dc::CreateMemory(Dib::Create(30, 30));
    dc->FillRect(Rect{0, 0, 30, 30}, Brush::Solid(0x000000));
    ASSERT_EQ(OvgdiStretchDIBits(dc.get(), 5, 5, 20, 20, dib, 0, 0, 2, 2), 1);
    const Dib out = dc->Bitmap();
    EXPECT_EQ(out.Pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(out.Pixel(24, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(out.Pixel(5, 24) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(out.Pixel(24, 24) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(out.Pixel(14, 14) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(out.Pixel(15, 15) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(out.Pixel(4, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(out.Pixel(25, 25) & 0xFFFFFF, 0u);
    // A part of the picture: its top right pixel over the whole square.
    ASSERT_EQ(OvgdiStretchDIBits(dc.get(), 0, 0, 30, 30, dib, 1, 0, 1, 1), 1);
    EXPECT_EQ(dc->Bitmap().Pixel(0, 29) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(OvgdiStretchDIBits(nullptr, 0, 0, 30, 30, dib, 0, 0, 2, 2), 0);
    EXPECT_EQ(OvgdiLoadResourceDIB(nullptr, 10), nullptr);
}

// The bitmap file: the file header before the DIB as it is, read back by ImageMagick (as a
// Windows 3 bitmap, "BMP3") with its size, depth and pixels; a second save replaces the first.
TEST_F(Ovgdi32, SavedFilesReadBackByImageMagick) {
    Dib src = Sample();
    for (int bits : {24, 32}) {
        HGLOBAL dib = Keep(OvgdiCreateDIB(nullptr, &src, bits));
        const fs::path path = dir / ("s" + std::to_string(bits) + ".bmp");
        ASSERT_EQ(OvgdiSaveDIBFile(dib, path.c_str()), 1);
        datakit::Bytes file = ReadFile(path);
        datakit::Bytes packed = Contents(dib);
        ASSERT_EQ(file.size(), 14 + packed.size());
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(file[2] | file[3] << 8 | file[4] << 16 | file[5] << 24, int(file.size()));
        EXPECT_EQ(file[10] | file[11] << 8, 54);
        EXPECT_TRUE(std::equal(packed.begin(), packed.end(), file.begin() + 14));

        EXPECT_EQ(imagetools::Identify(path.string()), "BMP3 5 3 8") << bits;
        imagetools::Image img = imagetools::Convert(path.string());
        ASSERT_TRUE(img) << bits;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(img.Pixel(x, y), src.Pixel(x, y)) << x << "," << y;
    }
    // Saving another picture over the file replaces it.
    Dib other = Dib::Create(7, 2);
    other.Fill(0x00336699);
    HGLOBAL dib = Keep(OvgdiCreateDIB(nullptr, &other, 24));
    ASSERT_EQ(OvgdiSaveDIBFile(dib, (dir / "s24.bmp").c_str()), 1);
    EXPECT_EQ(imagetools::Identify((dir / "s24.bmp").string()), "BMP3 7 2 8");
    // A folder that does not exist: refused, nothing written.
    EXPECT_EQ(OvgdiSaveDIBFile(dib, (dir / "none" / "x.bmp").c_str()), 0);
    EXPECT_EQ(OvgdiSaveDIBFile(dib, nullptr), 0);
}

// Real size: one pixel is 0.28 mm from the top-left corner of the printable area (5 mm in on
// A4). Rendered at 254 pixels per inch (10 a millimetre) each DIB pixel is 2.8 pixels.
TEST_F(Ovgdi32, PrintsOnePageAtRealSize) {
    Dib src = Dib::Create(100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) src.SetPixel(x, y, x < 50 ? 0xFF0000 : 0x0000FF);
    HGLOBAL dib = Keep(OvgdiCreateDIB(nullptr, &src, 32));
    PrinterSettings s;
    s.outputPath = (dir / "real.pdf").string();
    auto printer = Dc::CreatePrinter(s);
    ASSERT_EQ(OvgdiPrintOutDIB(printer.get(), dib, Sjis("ｵﾙｳﾞｧﾝﾃﾞﾙ実寸印刷").c_str(),
                               kOvgdiPrintRealSize),
              1);
    const std::string info = imagetools::PdfInfo(s.outputPath);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("実寸印刷"), std::string::npos) << info;

    // The picture covers 28 x 14 mm from (5, 5) mm: 50..330 x 50..190 at 10 pixels a mm.
    imagetools::Image page = imagetools::RenderPdf(s.outputPath, 1, 254, 0, 0, 400, 250);
    ASSERT_TRUE(page);
    EXPECT_EQ(page.Pixel(60, 60), 0xFF0000u);
    EXPECT_EQ(page.Pixel(185, 180), 0xFF0000u);   // 13.5 mm in: pixel 48
    EXPECT_EQ(page.Pixel(196, 180), 0x0000FFu);   // 14.6 mm in: pixel 52
    EXPECT_EQ(page.Pixel(325, 185), 0x0000FFu);
    EXPECT_EQ(page.Pixel(340, 100), 0xFFFFFFu);   // past the right edge
    EXPECT_EQ(page.Pixel(100, 200), 0xFFFFFFu);   // below
    EXPECT_EQ(page.Pixel(40, 100), 0xFFFFFFu);    // in the margin

    // Only mode 3 and only printer contexts.
    auto second = Dc::CreatePrinter(s);
    EXPECT_EQ(OvgdiPrintOutDIB(second.get(), dib, "x", 1), 0);
    auto memory = Dc::CreateMemory(Dib::Create(10, 10));
    EXPECT_EQ(OvgdiPrintOutDIB(memory.get(), dib, "x", kOvgdiPrintRealSize), 0);
    EXPECT_EQ(OvgdiPrintOutDIB(nullptr, dib, "x", kOvgdiPrintRealSize), 0);
}
