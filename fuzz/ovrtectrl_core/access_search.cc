// Runs the access search over damaged blocks of detailed link data: the block stands in the
// centre of the 3 x 3 grid and again as its east and north neighbours, the route point and the
// other point at positions taken from the input; every run mode of the exit and the near search,
// then the path writer over what the runs found.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "access/access_paths.h"
#include "access/access_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || size > 1u << 16) return 0;
    const std::vector<std::uint8_t> bytes(data + 8, data + size);
    rte::RteAccessWork& w = rte::RteAccessWorkArea();
    const rte::RteDetailBlock b{bytes.data(), bytes.size()};
    rte::RteDetailSections s;
    if (!rte::RteDetailBlockSections(b, &s)) return 0;
    w.grid = rte::RteNeighbourGrid{};
    for (std::size_t slot : {rte::kNeighbourCentre, rte::NeighbourSlot(2, 1), rte::NeighbourSlot(1, 2)}) {
        w.grid.blocks[slot] = b;
        w.grid.meshes[slot] = static_cast<std::uint32_t>(slot);
        w.sections[slot] = s;
    }
    const auto word = [&](int i) { return static_cast<std::int32_t>((data[2 * i] | data[2 * i + 1] << 8) % 513); };
    rte::RteAccessInit();
    rte::RteAccessSection section;
    for (std::uint32_t mode : {0x400u, 0x688u, 0xC00u, 0xE08u, 0x68Cu}) {
        for (bool nearSearch : {false, true}) {
            w.mode = mode;
            w.nearSearch = nearSearch;
            w.pointMesh = rte::kNeighbourCentre;
            w.pointX = word(0);
            w.pointY = word(1);
            w.otherMesh = rte::kNeighbourCentre;
            w.otherX = word(2);
            w.otherY = word(3);
            w.quadrant = 8;
            w.direction = (mode & 4) ? static_cast<std::int32_t>(data[0]) : -1;
            if (rte::RteExpandVicinity(w) == rte::kAccessDone)
                rte::RteExtractAccessPath(0, (mode & 0x800) ? 1 : 0, w, section);
        }
    }
    rte::RteCandidate out[rte::kCandidatesPerSide];
    rte::RteAccessCandidates(rte::kAccessOpO, 0, 0, out);
    rte::RteAccessCandidates(rte::kAccessOpLastD, 0, 0, out);
    return 0;
}
