// Travel-time sources: mesh index, row ranges, slot tables, the segment list and the forecast time.
#include "datakit/vics_forecast.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "vics_common.h"

namespace datakit {
namespace {

// Numbers table rows for the links of meshes and writes the files that rest on this numbering.
// assignTravelRows hands out one-based rows by mesh, road class and link; the mesh index and row
// range files store the result in the same mesh order, and rowOf turns a link back into a
// zero-based row. The build functions return bytes or text, and the write functions put these
// below foredir and return the path.
constexpr const char* kFormat = "travel-time source";

// Strict order also rules out repeated meshes. It is checked for both index files because an index
// passed in need not come from assignTravelRows.
void checkAscending(const TravelIndex& index) {
    for (std::size_t i = 1; i < index.meshes.size(); ++i)
        vics::require(index.meshes[i].vicsMesh > index.meshes[i - 1].vicsMesh, kFormat,
                      "meshes do not ascend strictly at entry " + std::to_string(i));
}

std::string inFolder(const std::string& foredir, const std::string& rel) {
    return (std::filesystem::path(foredir) / rel).string();
}

}  // namespace

// m counts from 1 within the mesh and road class, and -1 means there is no such row. With rows 11
// to 15, m = 3 gives 10 + 2 = 12 and m = 6 gives -1.
long TravelIndex::rowOf(std::uint16_t vicsMesh, unsigned roadClass, std::uint32_t m) const {
    if (roadClass > 3 || m == 0) return -1;
    for (const auto& mesh : meshes) {
        if (mesh.vicsMesh != vicsMesh) continue;
        const std::uint32_t first = mesh.first[roadClass], last = mesh.last[roadClass];
        // A first row of 0 means the class has no rows. last < first is tested before the
        // subtraction, which is unsigned and would wrap to a huge count.
        if (first == 0 || last < first || m > last - first + 1) return -1;
        return static_cast<long>(first) - 1 + static_cast<long>(m) - 1;
    }
    return -1;
}

TravelIndex assignTravelRows(std::vector<TravelLinkCounts> meshes) {
    // Sorting puts equal mesh numbers side by side, so comparing with the last mesh added finds
    // any duplicate.
    std::sort(meshes.begin(), meshes.end(), [](const auto& a, const auto& b) { return a.vicsMesh < b.vicsMesh; });
    TravelIndex index;
    // 64 bits let a row number pass the 32-bit limit without wrapping, so the check on `last` can
    // catch it.
    std::uint64_t next = 1;
    for (const auto& m : meshes) {
        vics::require(index.meshes.empty() || index.meshes.back().vicsMesh != m.vicsMesh, kFormat,
                      "mesh " + std::to_string(m.vicsMesh) + " given twice");
        TravelMesh t;
        t.vicsMesh = m.vicsMesh;
        for (int c = 0; c < 4; ++c) {
            // A class without links uses up no row. Counts 3, 0, 2, 0 in the first mesh give rows
            // 1 to 3 and 4 to 5, and the next mesh starts at 6.
            if (m.links[c] == 0) continue;
            const std::uint64_t last = next + m.links[c] - 1;
            vics::field(last, std::numeric_limits<std::uint32_t>::max(), kFormat, "row");
            t.first[c] = static_cast<std::uint32_t>(next);
            t.last[c] = static_cast<std::uint32_t>(last);
            next = last + 1;
        }
        index.meshes.push_back(t);
    }
    index.rows = static_cast<std::uint32_t>(next - 1);
    return index;
}

Bytes buildMeshIndexFile(const TravelIndex& index) {
    checkAscending(index);
    ByteWriter w;
    for (const auto& m : index.meshes) w.u16le(m.vicsMesh);
    return w.take();
}

// Writes 32 bytes per mesh in the order of buildMeshIndexFile, so entry i of one file belongs to
// entry i of the other.
Bytes buildRowRangeFile(const TravelIndex& index) {
    checkAscending(index);
    ByteWriter w;
    for (const auto& m : index.meshes)
        for (int c = 0; c < 4; ++c) w.u32le(m.first[c]).u32le(m.last[c]);
    return w.take();
}

// The output has no header or row marks: row r is found at byte 2 * width * r, so one row of
// another length would shift those after it.
Bytes buildSlotRows(const std::vector<std::vector<std::uint16_t>>& rows, std::size_t width) {
    ByteWriter w;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        vics::require(rows[r].size() == width, kFormat,
                      "row " + std::to_string(r) + " of " + std::to_string(rows[r].size()) + " slots, not " +
                          std::to_string(width));
        for (std::uint16_t v : rows[r]) w.u16le(v);
    }
    return w.take();
}

std::string statisticsFileName(int year, int month, int dayType, bool bak) {
    // %04d pads but does not cut, so the range keeps the year at four digits; the day type check
    // guards the index into kSuffix. March 2024 with day type 1 gives stt/202403_SAT.vst.
    vics::require(year >= 1 && year <= 9999, kFormat, "year " + std::to_string(year));
    vics::require(month >= 1 && month <= 12, kFormat, "month " + std::to_string(month));
    vics::require(dayType >= 0 && dayType <= 2, kFormat, "day type " + std::to_string(dayType));
    static const char* const kSuffix[] = {"_WEK", "_SAT", "_SUN"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "stt/%04d%02d%s.%s", year, month, kSuffix[dayType], bak ? "bak" : "vst");
    return buf;
}

std::string segmentListText(const std::vector<SegmentListEntry>& entries) {
    std::string text;
    for (const auto& e : entries) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d %d %ld\n", e.id, e.key, e.size);
        text += buf;
    }
    return text;
}

std::string writeMeshIndex(const std::string& foredir, const TravelIndex& index) {
    const std::string path = inFolder(foredir, "stt/DJF001");
    writeFile(path, buildMeshIndexFile(index));
    return path;
}

std::string writeRowRanges(const std::string& foredir, const TravelIndex& index) {
    const std::string path = inFolder(foredir, "stt/DJF003");
    writeFile(path, buildRowRangeFile(index));
    return path;
}

std::string writeStatistics(const std::string& foredir, int year, int month, int dayType,
                            const std::vector<std::vector<std::uint16_t>>& rows, bool bak) {
    const std::string path = inFolder(foredir, statisticsFileName(year, month, dayType, bak));
    // A row of the wrong width throws while the bytes are built, before writeFile is called.
    writeFile(path, buildSlotRows(rows, kStatisticsSlots));
    return path;
}

std::string writeSegmentList(const std::string& foredir, const std::vector<SegmentListEntry>& entries) {
    const std::string path = inFolder(foredir, "tmp/shm_id.lst");
    writeFile(path, segmentListText(entries));
    return path;
}

std::string writeForecastTime(const std::string& foredir, std::int64_t seconds) {
    return writeForecastTimeText(foredir, std::to_string(seconds) + "\n");
}

// Writes the text as given: it is not checked to be a number, and no newline is added.
std::string writeForecastTimeText(const std::string& foredir, const std::string& text) {
    const std::string path = inFolder(foredir, "tmp/tanki_time.txt");
    writeFile(path, text);
    return path;
}

}  // namespace datakit
