// Feeds mesh blocks to the block walkers at every data level: the whole-block check, and every
// walker whether the check passed or not (each walker bounds its reads by the block).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../ovmapctrl/src/data/mesh_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the block's end is caught.
    std::vector<std::uint8_t> block(data, data + size);
    static MeshPointBuffer buffer;
    for (int level = 0; level <= 6; ++level) {
        MeshBlockInfo b;
        if (!MeshBlockOpen(block.data(), block.size(), level, &b)) return 0;
        MeshBlockCheck(b);
        std::uint64_t sum = 0;
        MeshWalkAreas(b, buffer, [&](const MeshAreaElement& e) {
            for (const MeshPt& p : e.points) sum += std::uint64_t(p.u + p.v);
        });
        MeshWalkRoads(
            b, buffer, [](int cls) { return cls != 0; },
            [&](const MeshRoadPolyline& p) {
                for (const MeshPt& q : p.points) sum += std::uint64_t(q.u ^ q.v);
            });
        MeshWalkNames(b, [&](const MeshName& n) {
            for (char c : n.text) sum += std::uint8_t(c);
        });
        MeshWalkSymbols(b, [&](const MeshSymbol& s) { sum += s.kind; });
        // Keeps the walks from being optimised away.
        asm volatile("" : : "r"(sum) : "memory");
    }
    return 0;
}
