// Byte writers and readers for test fixtures and the sample data set.
//
// Every file and wire format of the system is written field by field; these helpers keep the
// byte order explicit at each call. Fixture writers build their formats from the format's
// description with these and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace datakit {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(Bytes initial) : buf_(std::move(initial)) {}

    std::size_t size() const { return buf_.size(); }
    const Bytes& bytes() const { return buf_; }
    Bytes take() { return std::move(buf_); }

    ByteWriter& u8(std::uint32_t v);
    ByteWriter& u16le(std::uint32_t v);
    ByteWriter& u16be(std::uint32_t v);
    ByteWriter& u24le(std::uint32_t v);  // the low three bytes
    ByteWriter& u32le(std::uint32_t v);
    ByteWriter& u32be(std::uint32_t v);
    ByteWriter& i16le(std::int32_t v) { return u16le(static_cast<std::uint16_t>(v)); }
    ByteWriter& i16be(std::int32_t v) { return u16be(static_cast<std::uint16_t>(v)); }
    ByteWriter& i24le(std::int32_t v) { return u24le(static_cast<std::uint32_t>(v)); }
    ByteWriter& i32le(std::int32_t v) { return u32le(static_cast<std::uint32_t>(v)); }
    ByteWriter& i32be(std::int32_t v) { return u32be(static_cast<std::uint32_t>(v)); }
    ByteWriter& u64le(std::uint64_t v);

    ByteWriter& raw(const void* data, std::size_t n);
    ByteWriter& raw(const Bytes& b) { return raw(b.data(), b.size()); }
    ByteWriter& raw(std::string_view s) { return raw(s.data(), s.size()); }
    // A fixed-width text field: the text, then `fill` bytes up to `width`. Throws when the
    // text does not fit.
    ByteWriter& fixed(std::string_view s, std::size_t width, std::uint8_t fill = 0);
    ByteWriter& zeros(std::size_t n) { return fill(n, 0); }
    ByteWriter& fill(std::size_t n, std::uint8_t value);
    // Pads with `value` until the size is a multiple of `alignment`.
    ByteWriter& align(std::size_t alignment, std::uint8_t value = 0);
    // Pads with `value` until the size is exactly `offset`; throws when already past it.
    ByteWriter& padTo(std::size_t offset, std::uint8_t value = 0);

    // Overwrites bytes already written (for counts and offsets known only later).
    void putU16le(std::size_t at, std::uint32_t v);
    void putU32le(std::size_t at, std::uint32_t v);
    void putU16be(std::size_t at, std::uint32_t v);
    void putU32be(std::size_t at, std::uint32_t v);

private:
    void need(std::size_t at, std::size_t n) const;
    Bytes buf_;
};

// A reader over a byte span that throws std::out_of_range when a read passes the end.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    explicit ByteReader(const Bytes& b) : p_(b.data()), n_(b.size()) {}

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return n_; }
    std::size_t remaining() const { return n_ - pos_; }
    void seek(std::size_t pos);
    void skip(std::size_t n);

    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint16_t u16be();
    std::uint32_t u24le();
    std::int32_t i24le();  // sign-extended
    std::uint32_t u32le();
    std::uint32_t u32be();
    std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }
    std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }
    std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
    std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }
    std::uint64_t u64le();
    Bytes raw(std::size_t n);
    // A fixed-width text field up to its first NUL.
    std::string fixed(std::size_t width);

private:
    const std::uint8_t* take(std::size_t n);
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// Reads a whole file into memory; writes bytes to a file, creating parent folders.
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& data);
void writeFile(const std::string& path, std::string_view text);

}  // namespace datakit
