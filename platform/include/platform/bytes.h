// Bounds-checked byte readers and writers for the system's file and wire formats.
//
// Every format is read field by field with an explicit byte order. ByteReader never throws
// and never reads past its span: a read that does not fit fails, leaves its output 0 (or
// empty), and puts the reader into a failed state that every later read keeps, so a parser
// may read a whole record and check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"

namespace PLAT_VISIBLE plat {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, std::size_t size)
        : p_(static_cast<const std::uint8_t*>(data)), n_(data ? size : 0) {}
    explicit ByteReader(std::span<const std::uint8_t> s) : ByteReader(s.data(), s.size()) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t size() const { return n_; }
    std::size_t remaining() const { return n_ - pos_; }

    // Moves to an absolute offset (<= size) or forward by n bytes.
    bool seek(std::size_t pos) {
        if (!ok_ || pos > n_) return fail();
        pos_ = pos;
        return true;
    }
    bool skip(std::size_t n) { return ok_ && n <= remaining() ? seek(pos_ + n) : fail(); }

    bool u8(std::uint8_t& v) { return get(v, 1, false); }
    bool u16le(std::uint16_t& v) { return get(v, 2, false); }
    bool u16be(std::uint16_t& v) { return get(v, 2, true); }
    bool u32le(std::uint32_t& v) { return get(v, 4, false); }
    bool u32be(std::uint32_t& v) { return get(v, 4, true); }
    bool u64le(std::uint64_t& v) { return get(v, 8, false); }
    bool u64be(std::uint64_t& v) { return get(v, 8, true); }
    bool i8(std::int8_t& v) { return getSigned<std::uint8_t>(v, &ByteReader::u8); }
    bool i16le(std::int16_t& v) { return getSigned<std::uint16_t>(v, &ByteReader::u16le); }
    bool i16be(std::int16_t& v) { return getSigned<std::uint16_t>(v, &ByteReader::u16be); }
    bool i32le(std::int32_t& v) { return getSigned<std::uint32_t>(v, &ByteReader::u32le); }
    bool i32be(std::int32_t& v) { return getSigned<std::uint32_t>(v, &ByteReader::u32be); }
    bool i64le(std::int64_t& v) { return getSigned<std::uint64_t>(v, &ByteReader::u64le); }

    // Copies n bytes to dst.
    bool bytes(void* dst, std::size_t n) {
        const std::uint8_t* s = take(n);
        if (!s) return false;
        if (n) std::memcpy(dst, s, n);
        return true;
    }
    // The next n bytes without copying them.
    bool view(std::span<const std::uint8_t>& out, std::size_t n) {
        const std::uint8_t* s = take(n);
        out = s ? std::span<const std::uint8_t>(s, n) : std::span<const std::uint8_t>();
        return s != nullptr;
    }
    // A fixed-width text field of `width` bytes, up to its first NUL.
    bool text(std::string& out, std::size_t width) {
        out.clear();
        const std::uint8_t* s = take(width);
        if (!s) return false;
        const void* nul = width ? std::memchr(s, 0, width) : nullptr;
        const std::size_t len =
            nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - s) : width;
        out.assign(reinterpret_cast<const char*>(s), len);
        return true;
    }

private:
    bool fail() {
        ok_ = false;
        return false;
    }
    const std::uint8_t* take(std::size_t n) {
        if (!ok_ || n > remaining()) {
            fail();
            return nullptr;
        }
        const std::uint8_t* s = p_ + pos_;
        pos_ += n;
        return s;
    }
    template <class T>
    bool get(T& v, std::size_t n, bool bigEndian) {
        v = 0;
        const std::uint8_t* s = take(n);
        if (!s) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = bigEndian ? i : n - 1 - i;
            v = static_cast<T>((v << 8) | s[at]);
        }
        return true;
    }
    template <class U, class S>
    bool getSigned(S& v, bool (ByteReader::*read)(U&)) {
        U u;
        const bool r = (this->*read)(u);
        v = static_cast<S>(u);
        return r;
    }

    const std::uint8_t* p_ = nullptr;
    std::size_t n_ = 0;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Appends fields to a byte vector that the caller owns.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    std::size_t size() const { return out_.size(); }

    ByteWriter& u8(std::uint8_t v) { return put(v, 1, false); }
    ByteWriter& u16le(std::uint16_t v) { return put(v, 2, false); }
    ByteWriter& u16be(std::uint16_t v) { return put(v, 2, true); }
    ByteWriter& u32le(std::uint32_t v) { return put(v, 4, false); }
    ByteWriter& u32be(std::uint32_t v) { return put(v, 4, true); }
    ByteWriter& u64le(std::uint64_t v) { return put(v, 8, false); }
    ByteWriter& u64be(std::uint64_t v) { return put(v, 8, true); }
    ByteWriter& i8(std::int8_t v) { return u8(static_cast<std::uint8_t>(v)); }
    ByteWriter& i16le(std::int16_t v) { return u16le(static_cast<std::uint16_t>(v)); }
    ByteWriter& i16be(std::int16_t v) { return u16be(static_cast<std::uint16_t>(v)); }
    ByteWriter& i32le(std::int32_t v) { return u32le(static_cast<std::uint32_t>(v)); }
    ByteWriter& i32be(std::int32_t v) { return u32be(static_cast<std::uint32_t>(v)); }
    ByteWriter& i64le(std::int64_t v) { return u64le(static_cast<std::uint64_t>(v)); }

    ByteWriter& bytes(const void* data, std::size_t n) {
        const auto* s = static_cast<const std::uint8_t*>(data);
        if (n) out_.insert(out_.end(), s, s + n);
        return *this;
    }
    ByteWriter& zeros(std::size_t n) {
        out_.insert(out_.end(), n, 0);
        return *this;
    }
    // A fixed-width text field: the text cut to `width` bytes, then NULs up to `width`.
    // The caller cuts CP932 text on a character boundary first (Cp932CutLength).
    ByteWriter& text(std::string_view s, std::size_t width) {
        const std::size_t n = s.size() < width ? s.size() : width;
        bytes(s.data(), n);
        return zeros(width - n);
    }

    // Overwrites bytes already written (counts and offsets known only later); false when the
    // field does not lie inside what was written.
    bool putU16le(std::size_t at, std::uint16_t v) { return patch(at, v, 2, false); }
    bool putU32le(std::size_t at, std::uint32_t v) { return patch(at, v, 4, false); }
    bool putU16be(std::size_t at, std::uint16_t v) { return patch(at, v, 2, true); }
    bool putU32be(std::size_t at, std::uint32_t v) { return patch(at, v, 4, true); }

private:
    template <class T>
    ByteWriter& put(T v, std::size_t n, bool bigEndian) {
        const std::size_t at = out_.size();
        out_.resize(at + n);
        store(at, v, n, bigEndian);
        return *this;
    }
    template <class T>
    bool patch(std::size_t at, T v, std::size_t n, bool bigEndian) {
        if (at > out_.size() || n > out_.size() - at) return false;
        store(at, v, n, bigEndian);
        return true;
    }
    template <class T>
    void store(std::size_t at, T v, std::size_t n, bool bigEndian) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t to = bigEndian ? n - 1 - i : i;
            out_[at + to] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    std::vector<std::uint8_t>& out_;
};

}  // namespace plat
