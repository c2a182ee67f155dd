// The map-data area lookup: where the map data is read from (the data source mode), the place
// id patches of its cells ("mappatch.csv" of the search data folder), the loading of area
// blocks from block files or map volumes, and the place under a point given as bearing texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "area_block.h"

namespace qmsrch {

enum AreaSourceMode : int {
    kAreaSourceNone = 0,
    kAreaSourceCdrom = 1,
    kAreaSourceFolder = 2,  // an installed data folder of block files
    kAreaSourceImage = 3,   // an installed CD image
};

struct AreaPatchRow {
    std::uint32_t cellKey;
    std::string oldId;  // at most 15 characters
    std::string newId;
};

// The patch rows of the bytes of "mappatch.csv": "key in hex,old id,new id" lines. Empty when
// any line is malformed (a third comma, a line end before the second comma, an empty line, an id
// longer than 15 characters). A last line without its line end is not taken.
std::vector<AreaPatchRow> ParseAreaPatchList(std::span<const std::uint8_t> bytes);

// Replaces the patch list, keeps the search data folder and finds the data source of the map
// folder (re-opening its volumes). 1 when a source was found, else 0.
int InitAreaLookup(std::string_view mapFolder, std::string_view searchFolder);
int AreaSourceMode();

// The area block of a cell key of a kind, or none.
std::optional<std::vector<std::uint8_t>> LoadAreaBlock(std::uint32_t kind, std::uint32_t key);

// The house (kind 40), else the city block (kind 39), under the point, with the patch list
// applied to its id. None when there is no source, block or element.
std::optional<AreaRecord> FindAreaCodeAtPoint(std::string_view lonText, std::string_view latText,
                                              bool hexId);

}  // namespace qmsrch
