// Route data sets written by datakit into a temporary folder, for the data store and the
// network data slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../../../geodata/tests/volume_fixture.h"
#include "datakit/bytes.h"
#include "datakit/lzw.h"
#include "datakit/map_data_set.h"
#include "datakit/route_data_set.h"

namespace routefix {

using datakit::Bytes;
using volfix::TempDir;

// `n` bytes counting up from `seed`.
inline Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i);
    return b;
}

// A route block: the 32-byte header of `kind` for `meshKey`, then `body`.
inline Bytes WithHeader(std::uint16_t kind, std::uint32_t meshKey, const Bytes& body) {
    datakit::RouteHeader h;
    h.kind = kind;
    h.meshKey = meshKey;
    Bytes b = datakit::buildRouteHeader(h);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes Prefix(const std::uint8_t* p, std::size_t n) { return Bytes(p, p + n); }

// The path of a block file of a route class kind (3 or 4) under `folder`.
inline std::string StdFileOf(const std::string& folder, std::uint32_t fullKind,
                             std::uint32_t key) {
    return folder + "/" + datakit::stdFilePath(fullKind, key);
}

// Writes a block file of the route classes: header words and the data as an LzwBlock.
inline void WriteStdFile(const std::string& folder, std::uint32_t fullKind, std::uint32_t key,
                         const Bytes& data, std::array<std::uint32_t, 6> header = {}) {
    datakit::StdBlock b;
    b.kind = fullKind;
    b.code = key;
    b.data = data;
    b.header = header;
    datakit::writeFile(StdFileOf(folder, fullKind, key), datakit::buildStdFile(b));
}

// An empty volume list: the folder reads as a data directory of block files.
inline void WriteEmptyVolumeList(const std::string& folder) {
    datakit::writeFile(folder + "/MAPDATA.INF", std::string_view(""));
}

}  // namespace routefix
