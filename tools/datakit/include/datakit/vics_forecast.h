// Writer of the travel-time sources under the forecast folder: the mesh index stt/DJF001, the
// row ranges stt/DJF003, the monthly statistics per day type stt/YYYYMM_WEK|_SAT|_SUN.vst (or
// .bak), the segment list tmp/shm_id.lst, the forecast time tmp/tanki_time.txt, and the
// forecast segment's rows.
//
// DJF001: the VICS mesh numbers as ascending u16 (little-endian). DJF003: per mesh, in the same
// order, 8 u32: first and last row (1-based) of road classes 0, 1, 2 and 3 (0 = no rows). The
// link with number m (1-based) of class c of a mesh lies in the 0-based row first(c) - 1 + m - 1.
// Statistics: rows of 288 u16 slot values (five-minute slots from local midnight); forecast
// segment: rows of 36 u16. shm_id.lst: lines "%d %d %ld" (id, key, size; id 2 the forecast).
// tanki_time.txt: the forecast time in seconds since 1970 on its first line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::size_t kForecastSlots = 36;
inline constexpr std::size_t kStatisticsSlots = 288;
inline constexpr int kForecastSourceId = 2;

struct TravelMesh {
    std::uint16_t vicsMesh = 0;
    std::array<std::uint32_t, 4> first{};  // 1-based rows by road class, 0 = none
    std::array<std::uint32_t, 4> last{};
};

// Meshes with their links per class (numbers 1..count), rows given out in mesh order, then
// class order, from row 1.
struct TravelLinkCounts {
    std::uint16_t vicsMesh = 0;
    std::array<std::uint32_t, 4> links{};
};

struct TravelIndex {
    std::vector<TravelMesh> meshes{};  // ascending by mesh number
    std::uint32_t rows = 0;            // rows the slot tables need (the highest last row)
    // The 0-based row of link m (1-based) of class c in a mesh, or -1 when it has none.
    long rowOf(std::uint16_t vicsMesh, unsigned roadClass, std::uint32_t m) const;
};

// Throws std::invalid_argument for a mesh given twice or a row beyond u32.
TravelIndex assignTravelRows(std::vector<TravelLinkCounts> meshes);

// Throw std::invalid_argument for meshes that do not ascend strictly.
Bytes buildMeshIndexFile(const TravelIndex& index);   // DJF001
Bytes buildRowRangeFile(const TravelIndex& index);    // DJF003

// Rows of `width` u16 slot values. Throws std::invalid_argument for a row of another width.
Bytes buildSlotRows(const std::vector<std::vector<std::uint16_t>>& rows, std::size_t width);
// The forecast segment's bytes (rows of 36 values).
inline Bytes buildForecastSegment(const std::vector<std::vector<std::uint16_t>>& rows) {
    return buildSlotRows(rows, kForecastSlots);
}

// Day types of the holiday calendar: 0 weekday, 1 Saturday, 2 Sunday or holiday.
// "stt/YYYYMM_WEK.vst" and so on; bak selects ".bak". Throws std::invalid_argument for a year
// outside 1..9999, a month outside 1..12 or a day type outside 0..2.
std::string statisticsFileName(int year, int month, int dayType, bool bak = false);

struct SegmentListEntry {
    int id = 0;
    int key = 0;
    long size = 0;
};
// "%d %d %ld" lines, each ended by a line feed.
std::string segmentListText(const std::vector<SegmentListEntry>& entries);

// Writers into the forecast folder (created when missing); each returns the full path.
std::string writeMeshIndex(const std::string& foredir, const TravelIndex& index);    // stt/DJF001
std::string writeRowRanges(const std::string& foredir, const TravelIndex& index);    // stt/DJF003
std::string writeStatistics(const std::string& foredir, int year, int month, int dayType,
                            const std::vector<std::vector<std::uint16_t>>& rows, bool bak = false);
std::string writeSegmentList(const std::string& foredir, const std::vector<SegmentListEntry>& entries);
std::string writeForecastTime(const std::string& foredir, std::int64_t seconds);      // tmp/tanki_time.txt
std::string writeForecastTimeText(const std::string& foredir, const std::string& text);

}  // namespace datakit
