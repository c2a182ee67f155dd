// The traffic hit test: the regulations, obstacles, parking places and areas whose mark lies
// under a window point, kept in the map's four hit lists, and the four comma-separated texts
// of one hit item.
#pragma once

#include <array>
#include <string>

#include "traffic_block.h"

// The kinds of hit items as the host names them.
enum TrafficHitKind : int {
    kTrafficHitRegulation = 7,
    kTrafficHitObstacle = 8,
    kTrafficHitParking = 9,
    kTrafficHitArea = 10,
};

// The most bytes of one hit text; a longer one is cut before a whole CP932 character.
inline constexpr std::size_t kTrafficHitTextMax = 300;

// The most items one click keeps in each hit list. Traffic blocks come from a server: a record
// may carry any number of marks under one click, and each would add a copy of the record. The
// items after the first ones are left out, as when a list cannot grow.
inline constexpr std::size_t kTrafficHitMaxItems = 1000;

// The four texts of an item, CP932.
using TrafficHitTexts = std::array<std::string, 4>;
TrafficHitTexts TrafficHitFormat(const TrafficHitRegulation& r);
TrafficHitTexts TrafficHitFormat(const TrafficHitObstacle& r);
TrafficHitTexts TrafficHitFormat(const TrafficHitParking& r);
TrafficHitTexts TrafficHitFormat(const TrafficHitArea& r);
