// The dense synthetic meshes of the map engine's drawing benchmarks: every mesh has roads of all
// eleven classes, area polygons, rail lines, symbols and names, different for every mesh code,
// served from memory through the map data server's loader so that no file is read while
// measuring.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../../ovmapctrl/src/data/mesh_cache.h"
#include "platform/bytes.h"

namespace densemesh {

using Bytes = std::vector<std::uint8_t>;

// Tokyo station.
constexpr AbsolutePoint kCentre{(5590 * 512 + 343) * 64, (7540 * 512 + 445) * 64};

inline std::uint32_t Next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

inline void Align4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// A dense mesh block in the wide layout, different for every mesh code. A hostile block has, in
// place of the 60 small polygons, 100 polygons of 5,120 points that wander without ever going
// back along an edge: the worst case for the outline of level-5 polygons.
inline Bytes DenseBlock(std::uint32_t kind, std::uint32_t code, int points, bool hostile = false) {
    Bytes b;
    plat::ByteWriter w(b);
    std::uint32_t seed = code * 2654435761u + kind;
    auto coord = [&](int limit) { return std::uint16_t(Next(seed) % std::uint32_t(limit + 1)); };
    w.u16le(std::uint16_t(kind >> 16)).u16le(std::uint16_t(kind)).u16le(std::uint16_t(code >> 16))
        .u16le(std::uint16_t(code)).zeros(20);
    const std::size_t offsets = 24;
    w.zeros(8);

    // Roads: eleven groups of 20 polylines of 24 points each.
    const std::size_t roads = b.size();
    constexpr int kGroups = 11, kLines = 20, kPoints = 24;
    w.u32le(0).u32le(kGroups);
    const std::size_t entries = b.size();
    w.zeros(4 * kGroups);
    const int roadLimit = std::min(points, 1023);
    for (int g = 0; g < kGroups; ++g) {
        b[entries + 4 * g] = std::uint8_t((b.size() - roads) / 2);
        b[entries + 4 * g + 1] = std::uint8_t(((b.size() - roads) / 2) >> 8);
        const std::uint16_t word = std::uint16_t(((g + 1) << 12) | kLines);
        b[entries + 4 * g + 2] = std::uint8_t(word);
        b[entries + 4 * g + 3] = std::uint8_t(word >> 8);
        for (int l = 0; l < kLines; ++l) {
            w.u16le(std::uint16_t((l % 3) << 10)).u16le(0).u16le(kPoints);
            std::uint16_t x = coord(roadLimit), y = coord(roadLimit);
            for (int p = 0; p < kPoints; ++p) {
                w.u16le(x).u16le(y);
                x = std::uint16_t(std::min(roadLimit, std::max(0, x + int(Next(seed) % 61) - 30)));
                y = std::uint16_t(std::min(roadLimit, std::max(0, y + int(Next(seed) % 61) - 30)));
            }
            w.u16le(0);
        }
    }
    Align4(b);

    // Areas: land, 60 block and park polygons of 12 points, 10 rail lines.
    const std::size_t areas = b.size();
    const int kPolygons = hostile ? 100 : 60;
    w.u32le(1).u16le(std::uint16_t(kPolygons + 11)).u16le(2);  // one group right after its entry
    auto polygon = [&](std::uint16_t code, std::uint16_t attr, std::vector<std::uint16_t> xy) {
        w.u16le(code).u16le(attr).u16le(std::uint16_t(xy.size() / 2));
        for (std::uint16_t v : xy) w.u16le(v);
    };
    const auto P = std::uint16_t(points);
    polygon(0xFF21, 0x0200, {0, 0, P, 0, P, P, 0, P, 0, 0});
    for (int i = 0; i < kPolygons && hostile; ++i) {
        std::vector<std::uint16_t> xy;
        int x = coord(points - 200) + 100, y = coord(points - 200) + 100;
        for (int k = 0; k < 5119; ++k) {
            xy.push_back(std::uint16_t(x));
            xy.push_back(std::uint16_t(y));
            x = std::min(points - 1, std::max(1, x + int(Next(seed) % 7) - 3));
            y = std::min(points - 1, std::max(1, y + int(Next(seed) % 7) - 3));
        }
        xy.push_back(xy[0]);
        xy.push_back(xy[1]);
        polygon(0xFF21, std::uint16_t(i % 2 ? 0x3201 : 0x0A05), xy);
    }
    for (int i = 0; i < kPolygons && !hostile; ++i) {
        std::vector<std::uint16_t> xy;
        const int cx = coord(points - 80) + 40, cy = coord(points - 80) + 40;
        for (int k = 0; k < 11; ++k) {
            const double a = k * 6.2831853 / 11;
            xy.push_back(std::uint16_t(cx + int(30 * std::cos(a))));
            xy.push_back(std::uint16_t(cy + int(30 * std::sin(a))));
        }
        xy.push_back(xy[0]);
        xy.push_back(xy[1]);
        polygon(0xFF21, std::uint16_t(i % 2 ? 0x3201 : 0x0A05), xy);
    }
    for (int i = 0; i < 10; ++i) {
        polygon(0xFF20, 0x1400, {coord(points), coord(points), coord(points), coord(points),
                                 coord(points), coord(points)});
    }
    Align4(b);

    // Names and symbols.
    const std::size_t names = b.size();
    constexpr int kNames = 40;
    w.u16le(kNames);
    const char* texts[] = {"\x93\x8C\x8B\x9E", "\x8A\xDB\x82\xCC\x93\xE0", "\x8B\xE2\x8D\xC0",
                           "R246", "\x93\xFA\x96\x7B\x8B\xB4"};
    for (int i = 0; i < kNames; ++i) {
        const char* t = texts[i % 5];
        w.u16le(i % 5 == 1 ? 0xFF18 : 0xFF00).u16le(coord(points)).u16le(coord(points))
            .u16le(i % 5 == 3 ? 0x0C00 : (i % 5 == 1 ? 0x1D00 : 0x3200))
            .u8(std::uint8_t(std::strlen(t)))
            .bytes(t, std::strlen(t));
    }
    Align4(b);
    const std::size_t symbols = b.size();
    constexpr int kSymbols = 60;
    w.u16le(kSymbols);
    for (int i = 0; i < kSymbols; ++i) {
        w.u16le(0xFF00).u16le(coord(points)).u16le(coord(points)).u16le(i % 2 ? 0x1D00 : 0x3200);
    }
    Align4(b);
    const std::size_t starts[4] = {roads, areas, names, symbols};
    for (int i = 0; i < 4; ++i) {
        b[offsets + 2 * i] = std::uint8_t(starts[i] / 4);
        b[offsets + 2 * i + 1] = std::uint8_t((starts[i] / 4) >> 8);
    }
    return b;
}

// When set, level-5 meshes are loaded as hostile blocks (see DenseBlock).
inline bool g_hostile = false;

inline void DenseLoader(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    const int points = s->kind == 0x10021 ? 4096 : 512;
    const Bytes data = DenseBlock(s->kind, s->code, points, g_hostile && s->kind == 0x10021);
    MemPoolBlock* block = MeshCacheAllocData(data.size());
    if (block == nullptr) {
        s->status = kMeshSlotFailed;
        return;
    }
    std::memcpy(MemPoolLock(block), data.data(), data.size());
    MemPoolUnlock(block);
    s->block = block;
    s->length = std::uint32_t(data.size());
    s->status = kMeshSlotLoaded;
}

}  // namespace densemesh
