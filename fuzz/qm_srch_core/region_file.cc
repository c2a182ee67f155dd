// Feeds region files to the region record reader and the point search, at a point taken from
// the input's last bytes, and box index texts to the box line walk.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "regions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    double lon = 139.7, lat = 35.6;
    if (size >= 6) {
        lon = (data[size - 6] | data[size - 5] << 8 | data[size - 4] << 16) * 0.0001;
        lat = (data[size - 3] | data[size - 2] << 8 | data[size - 1] << 16) * 0.0001;
    }
    qmsrch::FindRegionInBytes(file, lon, lat);
    std::size_t at = 0;
    qmsrch::RegionRecordData record;
    while (at < size && qmsrch::ReadRegionRecord(file, at, record))
        for (const auto& polygon : record.polygons) qmsrch::PolygonContainsPoint(polygon, lon, lat);
    // The same bytes as a box index: a folder that holds no region file.
    qmsrch::FindRegionAtPoint("/nonexistent-fuzz-folder/",
                              std::string_view(reinterpret_cast<const char*>(data), size), lon,
                              lat);
    return 0;
}
