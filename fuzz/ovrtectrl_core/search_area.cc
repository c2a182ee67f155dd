// Runs the search-area grid, the area planning, the upper-level corridor and the penalty list
// over a damaged block: the input serves as the area index of the four primary meshes around
// the point, as the corridor block of the first mesh, as the size index, as the upper-parcel
// table and as a link stream section block; the point, the candidate parcel and the patterns
// come from its first bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "request/rte_error.h"
#include "search/area_grid.h"
#include "search/area_plan.h"
#include "search/corridor.h"
#include "search/mesh_slots.h"
#include "search/route_penalty.h"

namespace {

constexpr std::uint32_t kKeys[4] = {0x13801A80, 0x13001A80, 0x13801A00, 0x13001A00};
constexpr std::uint16_t kFirstSlot = 300;

// Places the bytes in a loaded slot of (kind, key), its header taken as checked.
void Place(std::uint16_t slot, std::uint16_t kind, std::uint32_t key, std::vector<std::uint8_t>& bytes) {
    rte::MeshSlot* m = rte::RteMeshSlotMutable(slot);
    *m = rte::MeshSlot{};
    m->state = rte::kMeshLoaded;
    m->kind = kind;
    m->key = key;
    m->check = rte::kCheckGood;
    m->cacheSlot = 0;
    m->data = bytes.data();
    m->size = static_cast<std::uint32_t>(bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12 || size > 1u << 16) return 0;
    std::vector<std::uint8_t> bytes(data + 12, data + size);
    const auto word = [&](int i) { return static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8); };
    rte::RteResetError();
    std::uint16_t slot = kFirstSlot;
    for (std::uint32_t key : kKeys) Place(slot++, 0x3103, key, bytes);
    Place(slot++, 0x3107, kKeys[0], bytes);
    Place(slot++, 0x3009, 0, bytes);
    Place(slot++, 0x3010, 0, bytes);

    // The point in the south-west half of the first mesh: x and y digits 0..3, any foot.
    const std::uint32_t mesh = kKeys[0] + ((word(0) & 3u) << 20) + (((word(0) >> 2) % 5u) << 16) +
                               (((word(0) >> 5) & 3u) << 4) + ((word(0) >> 7) % 5u);
    rte::RteCandidate cand[2]{};
    cand[0].parcel = (data[2] & 1) ? word(1) : 0xFFFF;
    cand[0].mesh = mesh;
    cand[0].footX = word(2) % 513;
    cand[0].footY = word(3) % 513;
    cand[1].parcel = rte::kCandidateEnd;
    std::uint32_t meshes[16];
    for (std::uint32_t& m : meshes) m = mesh;
    std::uint16_t patterns[2] = {0xFFFF, 0xFFFF};
    bool built = true;
    for (std::uint16_t side = 0; side < 2; ++side)
        built = rte::RteBuildAreaGrid(side, 1, kKeys, meshes, cand, &patterns[side]) == 0 && built;
    if (built) {
        const rte::RteCellPosition p{static_cast<std::uint16_t>(mesh), static_cast<std::uint16_t>(mesh >> 16), 0, 0};
        rte::RteSetPlanPoints(p, p);
        std::uint32_t planned[rte::kPlannedMax + 1];
        rte::RtePlanSearchArea(patterns[0], (data[3] & 1) ? 0xFFFF : patterns[1], word(4), planned);
    }
    std::uint32_t areaKeys[8];
    for (int i = 0; i < 8; ++i) areaKeys[i] = kKeys[i % 4];
    rte::RteSelectCorridor(areaKeys, kKeys[0], mesh & 0x700070, kKeys[data[5] & 3] & 0xFF80FF80,
                           (word(0) << 4) & 0x700070, static_cast<std::uint16_t>(1 + (data[6] & 3)), 4);
    rte::RteUpperParcelOf(word(0) << 16 | word(1));

    rte::RteRouteLinkEntry entries[4] = {{0x0101, word(1), word(2), 0}, {0x4020, word(3), word(4), 0},
                                         {0x0101, word(5), word(0), 0}, {0xFFFF, 0, 0, 0}};
    rte::RtePenaltyRoute route;
    route.emptyMark = 0;
    route.entries = entries;
    route.entryCount = 4;
    route.sectionBlock = bytes.data();
    route.sectionBlockSize = bytes.size();
    rte::RtePenaltyList list;
    rte::RteBuildPenaltyList(route, cand, list, 0);

    for (std::uint16_t s = kFirstSlot; s < slot; ++s) *rte::RteMeshSlotMutable(s) = rte::MeshSlot{};
    return 0;
}
