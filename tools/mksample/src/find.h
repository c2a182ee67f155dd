// The find library's place tree of the sample, from the places of its description.
#pragma once

#include <vector>

#include "datakit/find_places.h"
#include "description.h"

namespace mksample {

// The genres with their levels and places, in the order the description first names them.
// Throws DescriptionError naming the line of a place whose level has another reading than
// before, that names a place as a level, or that would put levels and places in one list.
std::vector<datakit::FindEntry> findEntries(const Description& d);

}  // namespace mksample
