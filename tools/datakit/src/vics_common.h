// Checks shared by the traffic conversion's fixture writers: every count, offset and field is
// checked against what holds it, and a description that cannot be written is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace datakit::vics {

// Throws std::invalid_argument("<format>: <what>") unless `ok`.
inline void require(bool ok, const char* format, const std::string& what) {
    if (!ok) throw std::invalid_argument(std::string(format) + ": " + what);
}

// `v` as a field of at most `max`; throws naming the field otherwise.
inline std::uint32_t field(std::size_t v, std::size_t max, const char* format, const char* what) {
    require(v <= max, format, std::string(what) + " " + std::to_string(v) + " above " + std::to_string(max));
    return static_cast<std::uint32_t>(v);
}

}  // namespace datakit::vics
