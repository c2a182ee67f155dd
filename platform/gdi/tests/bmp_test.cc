/*
 * Checks BMP and packed DIB reading and writing against pixel tables written out by hand, together
 * with the PNG writer and what a failed write leaves on disk. Test pictures come from such a table
 * through DibOf, or as file bytes from MakeBmp and PackRows, and results are turned back into
 * tables with Pixels for comparison. Malformed input is made by patching single header fields of a
 * file first shown to be readable. Tests that touch the disk work on temporary paths and remove
 * them again, and the replace hook, which is shared state, is cleared straight after use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/gdi.h"
#include "platform/testhooks.h"
#include "../../tests/fifo_watch.h"
#include "test_util.h"

using namespace plat;
using datakit::Bytes;
using datakit::ByteWriter;
using gditest::MakeBmp;
using gditest::PackRows;
using gditest::Pixels;
using Rows = std::vector<std::vector<std::uint32_t>>;

namespace {

// Five pixels make a 24-bit row 15 bytes long, padded to 16, so wrong padding shows up. Colours
// such as 0x123456 differ in every channel, so swapped channels show up too.
const Rows kColour = {
    {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
    {0x123456, 0x654321, 0xABCDEF, 0x0F0F0F, 0xF0F0F0},
    {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F},
};

// Takes the width from the first row, so there must be at least one row and none may be shorter
// than the first.
Dib DibOf(const Rows& rows) {
    Dib d = Dib::Create(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) d.SetPixel(x, y, rows[std::size_t(y)][std::size_t(x)]);
    }
    return d;
}

// Works on its own copy, so one good file can serve many cases. The offsets used below are those
// of a BMP file with a 40-byte header: 10 pixel offset, 14 header size, 18 width, 22 height, 26
// planes, 28 depth, 30 compression, 46 colours used.
Bytes Patch32(Bytes b, std::size_t at, std::uint32_t v) {
    ByteWriter w(std::move(b));
    w.putU32le(at, v);
    return w.take();
}
Bytes Patch16(Bytes b, std::size_t at, std::uint32_t v) {
    ByteWriter w(std::move(b));
    w.putU16le(at, v);
    return w.take();
}

}  // namespace

// The writer's files read back by an independent reader (Python's standard library).
TEST(BmpWriter, ReadBackByIndependentReader) {
    auto dc = Dc::CreateMemory(DibOf(kColour));
    // Pixels drawn by cairo carry 0xFF in their top byte; the file must not.
    dc->FillRect(Rect{4, 2, 5, 3}, Brush::Solid(Rgb(0x11, 0x22, 0x33)));
    // The filled rectangle excludes its right and bottom edges, so it changes the single pixel x =
    // 4, y = 2.
    Rows want = kColour;
    want[2][4] = 0x112233;
    for (int bpp : {24, 32}) {
        std::string path = gditest::TempPath("out" + std::to_string(bpp) + ".bmp");
        ASSERT_TRUE(WriteBmpFile(dc->Bitmap(), path, bpp));
        int status = 0;
        // Error output is merged into `out`, so the assertion on the status can show why the
        // script failed.
        std::string out = gditest::Run(
            "python3 '" OV_SOURCE_DIR "/platform/gdi/tests/read_bmp.py' '" + path + "' 2>&1",
            &status);
        // Removed before the assertion, which would leave the test and the file behind.
        std::remove(path.c_str());
        ASSERT_EQ(status, 0) << out;
        std::istringstream in(out);
        // The script's output is read as width, height and depth, then one hexadecimal word per
        // pixel, row by row from the top.
        int w, h, b;
        in >> w >> h >> b;
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(b, bpp);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                std::string word;
                in >> word;
                EXPECT_EQ(std::stoul(word, nullptr, 16), want[std::size_t(y)][std::size_t(x)])
                    << bpp << " at " << x << "," << y;
            }
        }
    }
    // A depth the writer does not offer gives no bytes at all, not a file in some other depth.
    EXPECT_TRUE(EncodeBmp(dc->Bitmap(), 16).empty());
    EXPECT_FALSE(WriteBmpFile(dc->Bitmap(), "/nonexistent-folder/x.bmp"));
}

TEST(BmpWriter, RoundTripsThroughTheReader) {
    Dib d = DibOf(kColour);
    for (int bpp : {24, 32}) {
        EXPECT_EQ(Pixels(ReadBmp(EncodeBmp(d, bpp))), kColour);
        EXPECT_EQ(Pixels(ReadPackedDib(EncodePackedDib(d, bpp))), kColour);
    }
    Bytes packed = EncodePackedDib(d);
    // A 40-byte header and 3 rows of 5 four-byte pixels, 100 bytes: there is no file header, and
    // the default depth is 32, as 24 bits would take only 16 bytes a row.
    EXPECT_EQ(packed.size(), 40u + 5 * 4 * 3);
}

// Every depth, in both row orders.
TEST(BmpReader, DepthsAndRowOrders) {
    std::vector<std::uint32_t> table = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                        0x808080, 0x123456, 0x00FFFF, 0xFF00FF};
    // Nine pixels a row leave the last one alone in its byte at 1 bit (2 bytes) and at 4 bits (5
    // bytes), so both partial bytes and padding are read.
    Rows idx = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {1, 1, 0, 0, 1, 0, 1, 0, 1}};
    for (bool topDown : {false, true}) {
        for (int bpp : {1, 4, 8}) {
            Rows use = idx;
            std::vector<std::uint32_t> t = table;
            if (bpp == 1) {
                // One bit can only hold indices 0 and 1, which only the last row keeps to; the
                // table is cut to match.
                use = {idx[2], idx[2], idx[2]};
                t.resize(2);
            }
            Rows want;
            for (const auto& r : use) {
                want.emplace_back();
                // The expected colours are looked up here directly, independently of the reader.
                for (std::uint32_t i : r) want.back().push_back(t[i]);
            }
            EXPECT_EQ(Pixels(ReadBmp(MakeBmp(use, bpp, topDown, t))), want)
                << bpp << (topDown ? " top-down" : " bottom-up");
        }
        for (int bpp : {24, 32}) {
            EXPECT_EQ(Pixels(ReadBmp(MakeBmp(kColour, bpp, topDown))), kColour)
                << bpp << (topDown ? " top-down" : " bottom-up");
        }
    }
}

// A table shorter than the depth allows: indices past it are black.
TEST(BmpReader, ShortColourTable) {
    Rows idx = {{0, 1, 2, 3}};
    // Two entries for a depth of 8 bits: indices 2 and 3 have no colour, yet the file is still
    // read.
    Dib d = ReadBmp(MakeBmp(idx, 8, false, {0x112233, 0x445566}));
    EXPECT_EQ(Pixels(d), (Rows{{0x112233, 0x445566, 0, 0}}));
}

TEST(BmpReader, CoreHeader) {
    // BITMAPCOREHEADER: 16-bit sizes and a table of three-byte entries.
    Rows idx = {{0, 1}, {1, 0}};
    Bytes pixels = PackRows(idx, 8, false);
    ByteWriter w;
    // The file size field is left at 0 and the padded file below must still be read, so the reader
    // cannot depend on it. The pixel offset is 14 + 12 + 6 = 32, just past the two entries.
    w.raw("BM").u32le(0).u16le(0).u16le(0).u32le(14 + 12 + 2 * 3);
    w.u32le(12).u16le(2).u16le(2).u16le(1).u16le(8);
    w.u8(0x33).u8(0x22).u8(0x11);  // blue, green, red
    w.u8(0x66).u8(0x55).u8(0x44);
    w.raw(pixels);
    // Without clrUsed the table has 256 entries: refused as it runs past the file.
    EXPECT_FALSE(ReadBmp(w.bytes()));
    Bytes full = w.take();
    // Adds 254 blank entries after the two real ones, 762 bytes, to make the full table of 256.
    full.insert(full.begin() + 14 + 12 + 6, 254 * 3, 0);
    // The pixels have moved, so their offset must follow: 14 + 12 + 768 = 794.
    full = Patch32(full, 10, 14 + 12 + 256 * 3);
    EXPECT_EQ(Pixels(ReadBmp(full)), (Rows{{0x112233, 0x445566}, {0x445566, 0x112233}}));
}

// Bit-field masks: after a 40-byte header, or inside a larger one.
TEST(BmpReader, BitFields) {
    Rows px = {{0x00000011, 0x00002200}, {0x00330000, 0x00445566}};  // stored words
    Bytes pixels = PackRows(px, 32, false, true);
    for (std::uint32_t hsize : {40u, 56u, 124u}) {
        ByteWriter w;
        // Only the 40-byte header has the masks behind it, 12 bytes more: the pixels start at 66,
        // against 70 and 138 for the larger headers.
        std::uint32_t off = 14 + hsize + (hsize == 40 ? 12 : 0);
        w.raw("BM").u32le(off + std::uint32_t(pixels.size())).u16le(0).u16le(0).u32le(off);
        gditest::InfoHeader h;
        h.width = 2;
        h.height = 2;
        h.bpp = 32;
        h.compression = 3;
        ByteWriter hw;
        gditest::PutInfoHeader(hw, h, hsize);
        Bytes hb = hw.take();
        // Red in the low byte, green in the middle, blue in the third byte of the word.
        std::uint32_t masks[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
        // Both ways the masks land 40 bytes from the start of the header; what differs is whether
        // the header's own size covers them.
        std::size_t at = hsize == 40 ? hb.size() : 40;
        if (hsize == 40) hb.resize(hb.size() + 12);
        for (int i = 0; i < 3; ++i) {
            ByteWriter mw(std::move(hb));
            mw.putU32le(at + 4 * std::size_t(i), masks[i]);
            hb = mw.take();
        }
        w.raw(hb).raw(pixels);
        // The masks reverse the usual order, so the word 0x00445566 has red 0x66, green 0x55 and
        // blue 0x44, and reads as 0x665544.
        EXPECT_EQ(Pixels(ReadBmp(w.bytes())), (Rows{{0x110000, 0x002200}, {0x000033, 0x665544}}))
            << hsize;
    }
}

TEST(BmpReader, RefusesMalformedFiles) {
    // The unpatched files must be readable first, or a refusal below would prove nothing about the
    // patched field.
    const Bytes good = MakeBmp(kColour, 24, false);
    ASSERT_TRUE(ReadBmp(good));
    const Bytes good8 = MakeBmp({{0, 1}}, 8, false, {0, 0xFFFFFF});
    ASSERT_TRUE(ReadBmp(good8));
    // Most cases change one field or cut the file at one point. A height of INT_MIN is there
    // because it has no positive counterpart in an int. Four rows need 64 bytes of pixels where
    // the file has 48, and cutting the 8-bit file at 58 leaves one of its two table entries.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the file header", Bytes(good.begin(), good.begin() + 13)},
        {"header cut short", Bytes(good.begin(), good.begin() + 40)},
        {"wrong magic",
         [&] {
             Bytes b = good;
             b[1] = 'X';
             return b;
         }()},
        {"header size 39", Patch32(good, 14, 39)},
        {"header size past the file", Patch32(good, 14, 200)},
        {"width 0", Patch32(good, 18, 0)},
        {"negative width", Patch32(good, 18, std::uint32_t(-5))},
        {"huge width", Patch32(good, 18, 100000)},
        {"height 0", Patch32(good, 22, 0)},
        {"height INT_MIN", Patch32(good, 22, std::uint32_t(INT_MIN))},
        {"huge top-down height", Patch32(good, 22, std::uint32_t(-100000))},
        {"too many pixels", Patch32(Patch32(good, 18, 16384), 22, 8192)},
        {"two planes", Patch16(good, 26, 2)},
        {"16 bits", Patch16(good, 28, 16)},
        {"2 bits", Patch16(good, 28, 2)},
        {"0 bits", Patch16(good, 28, 0)},
        {"run-length compression", Patch32(good, 30, 1)},
        {"bit fields with 24 bits", Patch32(good, 30, 3)},
        {"bit fields mask not one run",
         [&] {
             Bytes b = Patch32(Patch16(good, 28, 32), 30, 3);
             // More bytes are added so that the wider 32-bit rows do not run out of data.
             b.resize(b.size() + 100);
             // The first mask, red, gets two runs of bits with a gap between them.
             return Patch32(b, 54, 0x00FF00FF);
         }()},
        {"more colours than the depth", Patch32(good8, 46, 257)},
        {"colour table past the end", Bytes(good8.begin(), good8.begin() + 58)},
        {"pixel offset past the end", Patch32(good, 10, std::uint32_t(good.size()))},
        {"pixel offset 0", Patch32(good, 10, 0)},
        {"pixel offset inside the header", Patch32(good, 10, 20)},
        {"pixel offset huge", Patch32(good, 10, 0xFFFFFFF0)},
        {"pixels one byte short", Bytes(good.begin(), good.end() - 1)},
        {"more rows than the data", Patch32(good, 22, 4)},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadBmp(c.bytes)) << c.name;
    // A packed DIB is checked the same way.
    Bytes packed(good.begin() + 14, good.end());
    EXPECT_TRUE(ReadPackedDib(packed));
    EXPECT_FALSE(ReadPackedDib(Bytes(packed.begin(), packed.end() - 1)));
    // Without the 14-byte file header the header size stands at offset 0; 1000 is far more than
    // the data holds.
    EXPECT_FALSE(ReadPackedDib(Patch32(packed, 0, 1000)));
    EXPECT_FALSE(ReadBmpFile("/nonexistent-folder/none.bmp"));
}

TEST(BmpReader, ReadsFiles) {
    std::string path = gditest::TempPath("in.bmp");
    datakit::writeFile(path, MakeBmp(kColour, 32, true));
    EXPECT_EQ(Pixels(ReadBmpFile(path)), kColour);
    std::remove(path.c_str());
}

// A FIFO or a folder named like a picture file is no picture, and never waited on.
TEST(BmpReader, OnlyRegularFilesAreRead) {
    const std::string fifo = gditest::TempPath("fifo.bmp");
    // A FIFO left by an earlier run would make mkfifo fail.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain open for reading waits until a FIFO has a writer, and none comes here, so the read
    // runs under a watch instead of hanging the test.
    EXPECT_FALSE(fifowatch::NotBlockedBy(fifo, [&] { return bool(ReadBmpFile(fifo)); }));
    EXPECT_FALSE(fifowatch::NotBlockedBy(fifo, [&] { return bool(ReadIconFile(fifo)); }));
    std::remove(fifo.c_str());
    EXPECT_FALSE(ReadBmpFile("/tmp"));
}

// A picture whose write fails leaves the file that was there as it was, and nothing beside it.
TEST(PictureWriters, AFailedWriteKeepsTheOldFile) {
    const std::string folder = gditest::TempPath("keep");
    // Leftovers from an earlier run would upset the file counts below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::function<bool(const Dib&, const std::string&)> write;
    } cases[] = {
        {"old.bmp", [](const Dib& d, const std::string& p) { return WriteBmpFile(d, p); }},
        {"old.png", [](const Dib& d, const std::string& p) { return WritePngFile(d, p); }},
    };
    Rows other = kColour;
    // Turns the first pixel from black to white, so the old and the new file can be told apart by
    // their bytes.
    other[0][0] ^= 0xFFFFFFu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(c.write(DibOf(kColour), path));
        const Bytes before = datakit::readFile(path);
        // Returning false from the hook makes the write fail at the last step, just before the new
        // file would take the old one's place.
        plat::testhooks::SetBeforeReplaceHook([](const std::string&, const std::string&) { return false; });
        const bool written = c.write(DibOf(other), path);
        // Cleared before the checks, since the write that must succeed below would otherwise fail
        // too.
        plat::testhooks::SetBeforeReplaceHook({});
        EXPECT_FALSE(written);
        EXPECT_EQ(datakit::readFile(path), before);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
        // The folder holds only old.bmp in the first round and old.png as well in the second; a
        // temporary file left behind would raise the count.
        EXPECT_EQ(files, &c == &cases[0] ? 1 : 2);
        // And a write that succeeds replaces it.
        ASSERT_TRUE(c.write(DibOf(other), path));
        EXPECT_NE(datakit::readFile(path), before);
    }
    std::filesystem::remove_all(folder);
}

// The PNG writer for tests and the demo: the signature and the image header's size.
TEST(PngWriter, WritesAPngFile) {
    std::string path = gditest::TempPath("out.png");
    ASSERT_TRUE(WritePngFile(DibOf(kColour), path));
    Bytes b = datakit::readFile(path);
    std::remove(path.c_str());
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 for its length, 4 for its
    // name, 13 of data and 4 of checksum.
    ASSERT_GT(b.size(), 33u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    datakit::ByteReader r(b);
    // Skips the signature and the chunk's length; the name comes next, then width and height, high
    // byte first.
    r.seek(12);
    EXPECT_EQ(r.fixed(4), "IHDR");
    EXPECT_EQ(r.u32be(), 5u);
    EXPECT_EQ(r.u32be(), 3u);
    // An empty picture is refused before anything is written.
    EXPECT_FALSE(WritePngFile(Dib(), path));
}
