// Figure files of the figure control (an object archive of figure records: class references
// numbered over classes and figures alike, the count escape, texts with a length prefix) and
// the legacy figure files of the older product line (a record count at offset 44, then records
// of a 300-byte base part and a tail by kind). Positions are coordinate pairs of the extension
// library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct FigureFileRecord {
    std::string className;  // "C_FigCircle", ...
    std::uint16_t schema = 200;
    std::string tag, detail;  // CP932
    std::int32_t figureType = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t figureVisible = 1, detailVisible = 1, xDetailOffset = 50, yDetailOffset = -30;
    std::int32_t showScale = 0, selectFlag = 0, penColor = 0, penWidth = 1, brushColor = 0xFFFFFF,
                 brushHatch = 1;
    std::int32_t penStyle = 1, commentLineVisible = 1;  // written when the schema is 170 or more
    // The point list of the point-list classes (count then pairs); written when withPoints.
    bool withPoints = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    // The class's values after the common part and the points, in the format's order (a
    // polyline of a schema below 170 has none).
    std::vector<std::int32_t> tail;
};

// The file: the count (escaped from 0xFFFF up), then each record with its class reference.
Bytes FigureFile(const std::vector<FigureFileRecord>& records);

struct LegacyFigureRecord {
    std::int32_t kind = 2;  // 1 rectangle, 2 circle, 3 polyline, 4 polygon, 5 text
    std::int32_t showScale = 0, visible = 1, x = 0, y = 0;
    std::string label;  // at most 255 bytes
    std::int32_t xDetailOffset = 0, yDetailOffset = 0, penColor = 0, penWidth = 1, brushColor = 0;
    // The tail: corner pairs (rectangle), the two extents (circle), the points (polyline,
    // polygon; written as count then pairs) or the second text (text).
    std::vector<std::int32_t> values;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    std::string second;
};

// The file: `signature` in the first 44 bytes, the count, the records.
Bytes LegacyFigureFile(std::int32_t count, const std::vector<LegacyFigureRecord>& records,
                       const std::string& signature = "FIGURE DATA");

}  // namespace datakit
