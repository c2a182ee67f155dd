// Small helpers shared by the search file writers: signed fields of a chosen width, ring deltas
// and the names of per-prefecture files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datakit/bytes.h"
#include "datakit/search_region.h"

namespace datakit::search_detail {

// True when `v` fits a two's-complement field of `bytes` bytes (1..4).
inline bool fitsSigned(std::int64_t v, int bytes) {
    const std::int64_t lim = std::int64_t{1} << (8 * bytes - 1);
    return v >= -lim && v < lim;
}

// The smallest width of 1 .. `maxBytes` bytes that holds every delta of the ring (`maxBytes`
// when none does).
int deltaBytes(const Ring& ring, int maxBytes);

// The n - 1 deltas (dx, dy) of the ring, each a little-endian signed field of `bytes` bytes.
// Throws std::invalid_argument for a delta that does not fit.
void writeRingDeltas(ByteWriter& w, const Ring& ring, int bytes);

// Throws std::invalid_argument unless `pp` is two decimal digits.
void checkPrefectureDigits(std::string_view pp);

// folder + name; throws std::invalid_argument unless the folder ends with "/".
std::string folderFile(const std::string& folder, std::string_view name);

}  // namespace datakit::search_detail
