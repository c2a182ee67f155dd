// The avoid-road list: the user's comma-separated file of roads to avoid, its normalised text
// of key pairs, and the table that the search consults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rte {

// Longest field of the avoid-road file that is kept; the rest of a longer field is dropped.
inline constexpr std::size_t kAvoidFieldMax = 279;
// Largest avoid-road file the engine reads.
inline constexpr std::size_t kAvoidFileMax = 16u << 20;

// Turns the bytes of an avoid-road file into its normalised text: one "0x%04x,0x%04x,0\n" line
// per distinct (a, b) pair in file order, then one per distinct (c, d) pair.
std::string AvoidRecordsToText(const std::uint8_t* data, std::size_t size);

// Reads the avoid-road file at `path` whole and normalises it; false when it cannot be opened
// or read whole, or is larger than kAvoidFileMax.
bool ReadAvoidRoadFile(const char* path, std::string& text);

struct AvoidRoadEntry {
    std::uint16_t first;   // a mesh key of the search
    std::uint16_t second;  // a link index in that mesh
    std::uint16_t value;   // 0 closes the link, else a speed in km/h
};

class AvoidRoadTable {
public:
    // Count 0, capacity 0, no array.
    void clear();
    // Parses the normalised text line by line into the table.
    void parseText(const char* text, std::size_t length);
    // Checks one line (without its line feed) and appends it; false when it was dropped.
    bool parseLine(const char* line, std::size_t length);

    const std::vector<AvoidRoadEntry>& entries() const { return entries_; }
    std::size_t capacity() const { return capacity_; }

private:
    std::vector<AvoidRoadEntry> entries_;
    std::size_t capacity_ = 0;  // grows by 16 entries at a time
};

// The engine's table: emptied before every calculation and freed after it.
AvoidRoadTable& AvoidTable();

}  // namespace rte
