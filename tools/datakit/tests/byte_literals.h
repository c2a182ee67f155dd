// Byte literals for the writer tests: a list of byte values, a list of little-endian u16 words,
// a text's bytes, and the join of several pieces.
#pragma once

#include <initializer_list>
#include <string_view>

#include "datakit/bytes.h"

namespace datakit_test {

inline datakit::Bytes H(std::initializer_list<int> v) {
    datakit::Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Little-endian u16 words.
inline datakit::Bytes W(std::initializer_list<unsigned> words) {
    datakit::Bytes b;
    for (unsigned w : words) {
        b.push_back(static_cast<std::uint8_t>(w & 0xFF));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

inline datakit::Bytes B(std::string_view s) { return datakit::Bytes(s.begin(), s.end()); }

inline datakit::Bytes cat(std::initializer_list<datakit::Bytes> parts) {
    datakit::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace datakit_test
