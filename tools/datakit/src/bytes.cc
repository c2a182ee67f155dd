/*
 * Builds and parses binary data in memory and moves whole files to and from disk. ByteWriter
 * appends to a growing buffer, and its appending methods return the writer so that calls can be
 * chained; its put methods overwrite bytes already appended. ByteReader advances a position
 * through bytes, with each read going through one bounds-checked step. Numbers are assembled by
 * shifts, so the byte order does not depend on the host. Errors are reported by exceptions.
 */
#include "datakit/bytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace datakit {

// Keeps the low eight bits only: 0x1FF is stored as FF. The wider integer writers drop excess high
// bits in the same way.
ByteWriter& ByteWriter::u8(std::uint32_t v) {
    buf_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}

ByteWriter& ByteWriter::u16le(std::uint32_t v) {
    buf_.push_back(static_cast<std::uint8_t>(v));
    buf_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

ByteWriter& ByteWriter::u16be(std::uint32_t v) {
    buf_.push_back(static_cast<std::uint8_t>(v >> 8));
    buf_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}

// Low byte first: 0x123456 is stored as 56 34 12.
ByteWriter& ByteWriter::u24le(std::uint32_t v) {
    for (int i = 0; i < 3; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::u32le(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::u32be(std::uint32_t v) {
    for (int i = 3; i >= 0; --i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::u64le(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

// The source must not lie inside this writer's own buffer, since the insertion may move that
// buffer.
ByteWriter& ByteWriter::raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    buf_.insert(buf_.end(), p, p + n);
    return *this;
}

// An oversized text throws before anything is appended. A text that fills the width exactly gets
// no terminator, which ByteReader::fixed accepts.
ByteWriter& ByteWriter::fixed(std::string_view s, std::size_t width, std::uint8_t fillValue) {
    if (s.size() > width) throw std::length_error("text does not fit its field: " + std::string(s));
    raw(s);
    return fill(width - s.size(), fillValue);
}

ByteWriter& ByteWriter::fill(std::size_t n, std::uint8_t value) {
    buf_.insert(buf_.end(), n, value);
    return *this;
}

// Alignment counts from the start of the buffer: at size 13 with alignment 8 the remainder is 5,
// so 3 bytes are added. An aligned buffer gets none.
ByteWriter& ByteWriter::align(std::size_t alignment, std::uint8_t value) {
    if (alignment == 0) throw std::invalid_argument("alignment 0");
    std::size_t rem = buf_.size() % alignment;
    return rem ? fill(alignment - rem, value) : *this;
}

ByteWriter& ByteWriter::padTo(std::size_t offset, std::uint8_t value) {
    if (buf_.size() > offset) throw std::length_error("already past the padding offset");
    return fill(offset - buf_.size(), value);
}

// Testing `at` first keeps the subtraction from wrapping, and subtracting instead of adding keeps
// a huge `at` + `n` from overflowing past the check.
void ByteWriter::need(std::size_t at, std::size_t n) const {
    if (at > buf_.size() || n > buf_.size() - at) throw std::out_of_range("patch past the end");
}

// Never grows the buffer, so the two bytes must have been appended earlier, for example as a
// placeholder for a value known later.
void ByteWriter::putU16le(std::size_t at, std::uint32_t v) {
    need(at, 2);
    buf_[at] = static_cast<std::uint8_t>(v);
    buf_[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void ByteWriter::putU32le(std::size_t at, std::uint32_t v) {
    need(at, 4);
    for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::putU16be(std::size_t at, std::uint32_t v) {
    need(at, 2);
    buf_[at] = static_cast<std::uint8_t>(v >> 8);
    buf_[at + 1] = static_cast<std::uint8_t>(v);
}

void ByteWriter::putU32be(std::size_t at, std::uint32_t v) {
    need(at, 4);
    for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// The end itself is a valid position. Keeping pos_ at or below n_ is what lets take subtract
// without wrapping.
void ByteReader::seek(std::size_t pos) {
    if (pos > n_) throw std::out_of_range("seek past the end");
    pos_ = pos;
}

void ByteReader::skip(std::size_t n) { take(n); }

// Every read passes through here. On failure the position stays where it was; on success the
// pointer refers to the source bytes themselves, not to a copy.
const std::uint8_t* ByteReader::take(std::size_t n) {
    if (n > n_ - pos_) throw std::out_of_range("read past the end");
    const std::uint8_t* p = p_ + pos_;
    pos_ += n;
    return p;
}

std::uint8_t ByteReader::u8() { return *take(1); }

std::uint16_t ByteReader::u16le() {
    const auto* p = take(2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint16_t ByteReader::u16be() {
    const auto* p = take(2);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t ByteReader::u24le() {
    const auto* p = take(3);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

// Extends the sign from bit 23: FF FF FF reads as 16777215 - 16777216 = -1, and 0x800000 as
// -8388608.
std::int32_t ByteReader::i24le() {
    const std::uint32_t v = u24le();
    return (v & 0x800000u) ? static_cast<std::int32_t>(v) - 0x1000000 : static_cast<std::int32_t>(v);
}

std::uint32_t ByteReader::u32le() {
    const auto* p = take(4);
    // The casts come before the shifts because a plain byte is promoted to int, where shifting a
    // value from 0x80 up by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t ByteReader::u32be() {
    const auto* p = take(4);
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::uint64_t ByteReader::u64le() {
    // Two separate statements fix the order of the reads; inside one expression the halves could
    // be read in either order.
    std::uint64_t lo = u32le();
    std::uint64_t hi = u32le();
    return lo | (hi << 32);
}

Bytes ByteReader::raw(std::size_t n) {
    const auto* p = take(n);
    return Bytes(p, p + n);
}

// Consumes the full width even when a NUL ends the text early, so the next read starts at the
// following field. Without a NUL the text is the whole field.
std::string ByteReader::fixed(std::size_t width) {
    const auto* p = take(width);
    std::size_t len = 0;
    while (len < width && p[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    // Stream buffer iterators copy every byte, whereas formatted extraction would skip whitespace.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& data) {
    // Missing parent folders are created first, since opening an output stream does not create
    // them. A bare file name has an empty parent and skips this.
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The text is written in binary mode through the other overload, so line ends are not translated.
void writeFile(const std::string& path, std::string_view text) {
    writeFile(path, Bytes(text.begin(), text.end()));
}

}  // namespace datakit
