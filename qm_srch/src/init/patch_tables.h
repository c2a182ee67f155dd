// The two patch tables of the search data folder: place id patches of the map data cells
// ("mappatch.csv") and address patches ("adrspatch.csv"). Neither file is scrambled.
#pragma once

#include <cstdint>
#include <span>

namespace qmsrch {

struct MapPatchRow {
    std::uint32_t code;  // the area cell key
    char oldId[12];
    char newId[12];
};
static_assert(sizeof(MapPatchRow) == 28);

struct AddrPatchRow {
    char id[12];
    std::int32_t first;
    std::int32_t second;
    char name1[12];
    char name2[12];
};
static_assert(sizeof(AddrPatchRow) == 44);

// Replaces both tables with those of the search data folder; a missing file leaves its table
// empty. Lines longer than 1,023 bytes are refused.
void LoadPatchTables();
void FreePatchTables();
std::span<const MapPatchRow> MapPatchTable();
std::span<const AddrPatchRow> AddrPatchTable();

}  // namespace qmsrch
