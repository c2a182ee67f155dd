// Feeds avoid-road files to the normaliser, and both the file bytes and the normalised text to
// the table's line parser.
#include <cstddef>
#include <cstdint>

#include "search/avoid_road.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = rte::AvoidRecordsToText(data, size);
    rte::AvoidRoadTable table;
    table.parseText(text.data(), text.size());
    table.parseText(reinterpret_cast<const char*>(data), size);
    table.clear();
    return 0;
}
