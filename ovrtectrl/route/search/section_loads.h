// The load requests of a section: the mesh lists of the detailed (kind 0x13) and coarse (kind
// 0x11) link data around the section's start (O) and end (D) points and of the area index blocks
// (kind 0x3103) around them, loaded and unloaded by difference so that a mesh needed again
// stays loaded, checked so that meshes without a block drop out, and the sizes of the upper-level
// key lists for the section's block budget.
//
// Each side is loaded under its own side bit of the kind (0x8000 O, 0x4000 D), so the two sides
// load and unload apart. A mesh around both points is loaded once, under the D side.
#pragma once

#include <array>
#include <cstdint>

#include "search/area_geometry.h"

namespace rte {

inline constexpr std::uint32_t kNoMesh = 0xFFFFFFFF;
inline constexpr std::uint16_t kSideO = 0x8000;
inline constexpr std::uint16_t kSideD = 0x4000;
inline constexpr std::uint16_t kAreaIndexKind = 0x3103;

// The mesh lists the section's loads keep (0xFFFFFFFF a free place).
struct RteSectionMeshLists {
    std::array<std::uint32_t, 33> detail;  // 0..15 around O, 16..31 around D, then the end mark
    std::array<std::uint32_t, 8> coarse;   // 0..3 around O, 4..7 around D
    std::array<std::uint32_t, 9> areaKeys; // 0..3 around O, 4..7 around D, then the end mark
    // Arrangement codes of the mesh-list builders, per side, for the candidate search.
    std::uint16_t detailCodeO, detailCodeD, coarseCodeO, coarseCodeD;
    std::uint16_t quadrantO, quadrantD;  // of the area keys
};
// The lists of the running calculation.
RteSectionMeshLists& RteSectionMeshes();
// Empties every list (no mesh loaded by them).
void RteSectionMeshesReset();

// The 16 detailed mesh keys around a point: its own mesh, the eight around it in direction
// order 1..8, and the seven that complete the 4 x 4 square toward the point's nearest corner.
// Returns the keypad code of that corner (1 south-west, 3 south-east, 7 north-west, 9
// north-east), the pattern under which RteAreaMeshes lays the list out.
std::uint16_t RteDetailMeshesAround(const RteCellPosition& p, std::uint32_t keys[16]);
// The four coarse (secondary) mesh keys around a point: its own and the three toward the
// quadrant of the secondary mesh it lies in; returns that quadrant code (1..4). Only mode 1
// gives keys; the second position is not used by this arrangement.
std::uint16_t RteCoarseMeshesAround(std::uint16_t mode, const RteCellPosition& p,
                                    const RteCellPosition& second, std::uint32_t keys[4]);

// The detailed meshes around O and D: unloads the old ones no longer around their side, loads
// the new ones (D first; O's that are not also D's). Records 32170 for a side without a key and
// goes on; returns the load error (-1) and keeps the old list when a load fails, else 0.
int RteLoadDetailMeshes(const RteCellPosition& o, const RteCellPosition& d);
// The coarse meshes of the sides (0x8000 O, 0x4000 D). `second` is the route point after the
// request's start: O's second position unless its first word (yMesh) is 0. D is skipped when its
// first word is 0xFFFF. 0 or the load error.
int RteLoadCoarseMeshes(std::uint16_t sides, std::uint16_t mode, const RteCellPosition& o,
                        const RteCellPosition& d, const RteCellPosition& second);
// Drops the area keys (8, O then D) without an area index block: section 0 checks all eight,
// 0xFFFF the O keys, any other section the D keys. -1 with 32133 when a checked side has none
// left (for 0xFFFF: 0), else 0.
int RteCheckAreaKeys(std::uint16_t section, std::uint32_t keys[8]);
// Drops the meshes of a list (kind 0x13: 32 keys; 0x11: 8) whose block cannot be read: side 0
// both sides, 0xFFFF O only, any other value D only. For kind 0x11 a checked side without any
// mesh left records 32170 and gives -1; an empty detailed side is not an error. Else 0.
int RteCheckMeshList(std::uint16_t kind, std::uint16_t side, std::uint32_t* list);
// The four area keys of O (first section only) and of D: loads the new ones, unloads the old
// ones that are no longer around O, and stores the eight. 0 or the load error.
int RteRefreshAreaKeys(bool firstSection, const RteCellPosition& o, const RteCellPosition& d);

// O's and D's primary meshes (position-key form, key & 0xFF80FF80) with their second-level digits
// (key & 0x700070), ordered for the corridor: the one whose key with exchanged halves is the
// larger comes first.
struct RteCorridorEnds {
    std::uint32_t firstPrimary = 0, firstDigits = 0;
    std::uint32_t secondPrimary = 0, secondDigits = 0;
};
RteCorridorEnds RteOrderCorridorEnds(const RteCellPosition& o, const RteCellPosition& d);
// Keeps the corridor block (kind 0x3107) of the first primary mesh of the order loaded: when it
// differs from the one loaded last, that one is unloaded and the new one loaded. 0 or the load
// error.
int RteRefreshCorridorBlock(const RteCellPosition& o, const RteCellPosition& d);

// The sizes of the middle-level (0x3104) and top-level (0x3105) key lists in budget units: each
// key's size goes into bits 24-31 of its entry; the total is returned. The lists end with
// 0xFFFFFFFF; their keys are read in their low 16 bits.
std::uint16_t RteSizeMiddleList(std::uint32_t* list);
std::uint16_t RteSizeTopList(std::uint32_t* list);

}  // namespace rte
