// The per-section link lists of a calculated route and the times taken from them.
//
// After the search, every section's main link string is walked link by link: the transition
// from a link to the link that follows it is looked up in the reverse network file of the link's
// mesh ("REV\<class << 16 | kind>\<mesh << 16>.r2p" under the data path, which lists per link the
// links that may follow it), and the list keeps the connection's code with its turn class (bits
// 30 and 31: the code less the link's base code is 3 for class 1, 5 for class 2, 10 for class 3).
// The result writer adds each list entry's turn time to the time of its link.
//
// Reverse files are read whole into a cache of 400 entries while the lists are built; a missing
// or empty file, a full cache, a link that is not in its file or has no connection to the link
// that follows it fails the build, and so does a list that would hold more entries than its
// section has links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "result/stream_readers.h"

namespace rte {

inline constexpr std::size_t kRevCacheEntries = 400;
inline constexpr std::size_t kRevPathMax = 230;
inline constexpr std::size_t kRevConnectionScan = 20;
// A reverse file is never larger than its u16 offsets and counts can describe.
inline constexpr std::size_t kRevFileMax = 2 * 0xFFFF + 10 * 0xFFFF + 4 * 0xFFFF;

// Seconds by turn class 0 to 3.
inline constexpr std::uint32_t kTurnSeconds[4] = {0, 30, 60, 120};

// The time of `metres` at the speed that bits 14 and 15 of `linkWord` pick (0 and 3: 20 km/h,
// 1: 40, 2: 60): metres x 18 / (speed x 5), truncated.
std::uint32_t RteLinkTime(std::uint16_t linkWord, std::uint32_t metres);
// The turn time of a link list entry, by its bits 30 and 31.
std::uint32_t RteTurnTime(std::uint32_t entry);

// The reverse network file of a network kind (0x3206, 0x3104, 0x3105) and mesh: its bytes from
// the cache, read when not yet cached; null when the file is missing or empty, the path is too
// long, the kind has no file or the cache is full.
const std::vector<std::uint8_t>* RteLoadRevFile(const std::string& dataPath, std::uint16_t kind, std::uint16_t mesh);
// Empties the reverse-file cache.
void RteRevCacheClear();

// Builds the link lists of the route in `stream2` (at most 11 sections): 0, or -1 with every
// list freed.
int RteBuildLinkLists(const std::string& dataPath, RteStreamBytes stream2);
// The list of a section of route `slot` (1): 0 with its entries, or -1 when there is no such
// route or section or the section has no list.
int RteGetLinkList(std::uint16_t slot, std::uint16_t section, std::uint32_t* count, const std::uint32_t** entries);
// Frees every list.
void RteFreeLinkLists();

}  // namespace rte
