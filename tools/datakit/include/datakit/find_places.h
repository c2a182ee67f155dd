// The find library's place file "OVFIND.DAT": genres, the levels below them and their places
// as a tree, written as its format says (little-endian, texts CP932):
//
//   header (16 bytes): "OVFD", u16 version 1, u16 0, u32 node count N, u32 text area size T;
//   N nodes of 40 bytes: u8 kind (0 root, 1 level, 3 place), 3 bytes 0, u32 parent index,
//     u32 name offset, u32 reading offset, 4 x u16 position numbers, 5 x i16 detail numbers
//     (postal code first and last part, telephone area code, exchange, subscriber), u16 0,
//     u32 address offset; parents come before their children, node 0 is the root (its own
//     parent);
//   the text area: NUL-terminated texts that the offsets point at.
//
// The writer lays the nodes out depth first (each level followed by its subtree) and keeps one
// copy of each distinct text, the empty text first (offset 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct FindEntry {
    std::string name, reading;  // CP932
    bool place = false;
    // Places: longitude degrees x 60 + minutes, longitude seconds in hundredths, latitude
    // degrees x 60 + minutes, latitude seconds in hundredths (see findPosition).
    std::array<std::uint16_t, 4> position{};
    std::int16_t postalHigh = 0, postalLow = 0;               // 0: no postal code
    std::int16_t areaCode = 0, exchange = 0, subscriber = 0;  // area code 0: no number
    std::string address;                                      // CP932, empty: none
    std::vector<FindEntry> children;                          // levels only
};

// A level and a place.
FindEntry findLevel(std::string name, std::string reading, std::vector<FindEntry> children = {});
FindEntry findPlace(std::string name, std::string reading, std::array<std::uint16_t, 4> position);

// The position numbers of a point in decimal degrees east and north, to the nearest hundredth
// of a second.
std::array<std::uint16_t, 4> findPosition(double lon, double lat);

// The place file of the genres (the root's children). Throws std::invalid_argument for a text
// holding a NUL or a place with children.
Bytes findPlaceFile(const std::vector<FindEntry>& genres);
// Writes it as "OVFIND.DAT" in `dir` (created when missing); returns the file's path.
std::string writeFindPlaceFile(const std::string& dir, const std::vector<FindEntry>& genres);

}  // namespace datakit
