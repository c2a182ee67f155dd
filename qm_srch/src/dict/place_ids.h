// The place dictionary: place ids of search results, ids to full names and back, the level
// above an id, and the checks of ids that callers pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qm_srch/place.h"

namespace qmsrch {

inline constexpr std::size_t kPlaceIdLength = 11;

// True for 11 characters whose first two are decimal digits (a prefecture that names files).
bool IsCallerPlaceId(std::string_view id);
// The id's level: 0 prefecture .. 3 block (the lowest group that is not "000").
int PlaceIdLevel(std::string_view id);

// The place id of a node (a candidate without "!" first). 0; -1.
int NodeToPlaceId(const NlistNode* node, std::string& out);
// The full name of an id. 0; 1 not in the dictionary; -1 the dictionary is too large.
int PlaceIdToName(std::string_view id, std::string& out);
// The id of the level above. 0; 1 a prefecture.
int ParentPlaceId(std::string_view id, std::string& out);
// The full name of the node's first line. 0; -1.
int NodeToPlaceName(const NlistNode* node, std::string& out);

// Copies `text` into a buffer of `size` bytes, cut on a CP932 character boundary, terminated.
void CopyBounded(std::string_view text, char* out, std::size_t size);

// Allocates a block that VandelBearFree releases (zeroed); null when memory is short.
void* AllocResultBlock(std::size_t n);

}  // namespace qmsrch
