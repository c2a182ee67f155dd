/*
 * Tests the byte reader and writer on small hand-written buffers: byte order, bounds, and the
 * reader's lasting failed state. The last test reads back what the writer produced, which ties the
 * two together.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PlatformByteReader, ReadsBothByteOrders) {
    // The fields lie in the order in which they are read below, and together use up the buffer
    // exactly. FE FF FF FF is -2 as a little-endian signed value.
    const Bytes b = {0x01, 0x34, 0x12, 0x12, 0x34, 0xD4, 0xC3, 0xB2, 0xA1, 0xA1, 0xB2, 0xC3, 0xD4,
                     0xFE, 0xFF, 0xFF, 0xFF, 1,    2,    3,    4,    5,    6,    7,    8};
    plat::ByteReader r(b);
    std::uint8_t u8;
    std::uint16_t a, bb;
    std::uint32_t c, d;
    std::int32_t e;
    std::uint64_t f;
    EXPECT_TRUE(r.u8(u8) && r.u16le(a) && r.u16be(bb) && r.u32le(c) && r.u32be(d) && r.i32le(e) &&
                r.u64le(f));
    EXPECT_EQ(u8, 1);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(bb, 0x1234);
    EXPECT_EQ(c, 0xA1B2C3D4u);
    EXPECT_EQ(d, 0xA1B2C3D4u);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(f, 0x0807060504030201ull);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(PlatformByteReader, AShortReadFailsAndStaysFailed) {
    const Bytes b = {0xAA, 0xBB, 0xCC};
    plat::ByteReader r(b);
    std::uint16_t x;
    std::uint32_t y = 0xDEADBEEF;
    EXPECT_TRUE(r.u16le(x));
    EXPECT_FALSE(r.u32le(y));  // one byte left
    EXPECT_EQ(y, 0u);          // output cleared
    EXPECT_FALSE(r.ok());
    std::uint8_t z = 7;
    EXPECT_FALSE(r.u8(z));  // the byte is there, but the reader has failed
    EXPECT_EQ(z, 0);
    EXPECT_EQ(r.pos(), 2u);
}

TEST(PlatformByteReader, SeekSkipViewAndTextStayInBounds) {
    const Bytes b = {'A', 'B', 0, 'X', 'Y', 'Z', 'W', 9};
    {
        plat::ByteReader r(b);
        std::string s;
        // The field takes four bytes even though its text ends at the NUL, so X is dropped and the
        // next read starts at Y.
        EXPECT_TRUE(r.text(s, 4));
        EXPECT_EQ(s, "AB");
        EXPECT_TRUE(r.text(s, 3));
        EXPECT_EQ(s, "YZW");  // no NUL: the whole field
        std::span<const std::uint8_t> v;
        EXPECT_TRUE(r.view(v, 1));
        EXPECT_EQ(v[0], 9);
        // Position 8 is the size itself: seeking to the end is allowed, while 9 below fails.
        EXPECT_TRUE(r.seek(8));
        EXPECT_TRUE(r.ok());
    }
    {
        plat::ByteReader r(b);
        EXPECT_FALSE(r.seek(9));
        EXPECT_FALSE(r.ok());
    }
    {
        plat::ByteReader r(b);
        EXPECT_TRUE(r.skip(5));
        // From position 5, a plain sum would wrap to 4 and look as if it were in bounds.
        EXPECT_FALSE(r.skip(SIZE_MAX));  // no wrap-around
        EXPECT_FALSE(r.ok());
    }
    {
        plat::ByteReader r(nullptr, 100);  // no data: nothing to read
        std::uint8_t x;
        EXPECT_EQ(r.size(), 0u);
        EXPECT_FALSE(r.u8(x));
    }
}

TEST(PlatformByteWriter, WritesAndPatchesFields) {
    Bytes out = {0xEE};
    plat::ByteWriter w(out);
    w.u16le(0x1234).u16be(0x1234).u32le(0xA1B2C3D4).i16le(-2).text("AB", 4).zeros(1).u8(0x7F);
    // Overwrites the two 16-bit fields at offsets 1 to 4 and leaves the size alone.
    EXPECT_TRUE(w.putU32be(1, 0x01020304));
    // The buffer has 17 bytes, so this would write bytes 14 to 17, one too many; the comparison
    // below shows that nothing was changed.
    EXPECT_FALSE(w.putU32le(w.size() - 3, 0));  // would pass the end
    const Bytes want = {0xEE, 0x01, 0x02, 0x03, 0x04, 0xD4, 0xC3, 0xB2, 0xA1,
                        0xFE, 0xFF, 'A',  'B',  0,    0,    0,    0x7F};
    EXPECT_EQ(out, want);

    // What the writer writes, the reader reads back.
    plat::ByteReader r(out);
    std::uint8_t first;
    std::uint32_t be, le;
    std::int16_t neg;
    ASSERT_TRUE(r.u8(first) && r.u32be(be) && r.u32le(le) && r.i16le(neg));
    EXPECT_EQ(be, 0x01020304u);
    EXPECT_EQ(le, 0xA1B2C3D4u);
    EXPECT_EQ(neg, -2);
}

}  // namespace
