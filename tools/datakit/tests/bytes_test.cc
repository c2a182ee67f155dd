/*
 * Checks the byte writer against hand-written byte lists, then reads a written buffer back through
 * the reader. Writer calls chain and append in order, while the put calls overwrite bytes already
 * present. Both sides must throw instead of growing the buffer or reading beyond it.
 */
#include "datakit/bytes.h"

#include <gtest/gtest.h>

namespace {

using datakit::ByteReader;
using datakit::Bytes;
using datakit::ByteWriter;

TEST(ByteWriter, WritesBothByteOrders) {
    ByteWriter w;
    // u8 keeps the low 8 bits, so 0x1FF becomes 0xFF.
    w.u8(0x1FF).u16le(0x1234).u16be(0x1234).u32le(0xA1B2C3D4).u32be(0xA1B2C3D4).i32le(-2);
    const Bytes want = {0xFF, 0x34, 0x12, 0x12, 0x34, 0xD4, 0xC3, 0xB2, 0xA1,
                        0xA1, 0xB2, 0xC3, 0xD4, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(w.bytes(), want);
}

TEST(ByteWriter, FixedFieldsPaddingAndPatches) {
    ByteWriter w;
    w.fixed("AB", 4).align(8, 0xEE).u32le(0);
    w.putU32le(8, 0x01020304);
    // Overwrites the two zeros that fixed added after "AB".
    w.putU16be(2, 0xBEEF);
    const Bytes want = {'A', 'B', 0xBE, 0xEF, 0xEE, 0xEE, 0xEE, 0xEE, 4, 3, 2, 1};
    EXPECT_EQ(w.bytes(), want);
    EXPECT_THROW(w.fixed("TOOLONG", 3), std::length_error);
    EXPECT_THROW(w.padTo(2), std::length_error);
    // Four bytes from offset 10 would end at 14, but the buffer holds 12.
    EXPECT_THROW(w.putU32le(10, 0), std::out_of_range);
}

TEST(ByteReader, ReadsBackAndRefusesReadsPastTheEnd) {
    ByteWriter w;
    w.u16le(0xBEEF).u32be(0xDEADBEEF).i16le(-5).fixed("XY", 4).u64le(0x0102030405060708ULL);
    Bytes b = w.take();
    ByteReader r(b);
    EXPECT_EQ(r.u16le(), 0xBEEF);
    EXPECT_EQ(r.u32be(), 0xDEADBEEFu);
    EXPECT_EQ(r.i16le(), -5);
    EXPECT_EQ(r.fixed(4), "XY");
    EXPECT_EQ(r.u64le(), 0x0102030405060708ULL);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_THROW(r.u8(), std::out_of_range);
    EXPECT_THROW(r.seek(b.size() + 1), std::out_of_range);
    r.seek(1);
    // From offset 1, a read of the full size ends one byte too far.
    EXPECT_THROW(r.raw(b.size()), std::out_of_range);
}

}  // namespace
