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

// The schema the figure control writes, and the first schema whose records hold `PenStyle`,
// `CommentLineVisible` and the polyline's two values.
inline constexpr std::uint16_t kFigureSchema = 200;
inline constexpr std::uint16_t kFigureSchemaWithStyle = 170;

// The file: the count (escaped from 0xFFFF up), then each record with its class reference.
// The first record of a class names it with its schema; later ones refer to its number
// (classes and figures are numbered alike from 1, the wide form from 0x7FFF up), so every
// record of a class must carry the first one's schema. A record of one of the eight figure
// classes must have that class's shape: the points exactly for the point-list classes, and
// the tail count of its class and schema. Other class names are written as given (for files
// a reader must refuse). Throws std::invalid_argument or std::length_error on a record that
// cannot be written.
Bytes FigureFile(const std::vector<FigureFileRecord>& records);
// The same with `count` written in place of the number of records (for damaged files).
Bytes FigureFile(std::uint32_t count, const std::vector<FigureFileRecord>& records);

struct LegacyFigureRecord {
    std::int32_t kind = 2;  // 1 rectangle, 2 circle, 3 polyline, 4 polygon, 5 text
    std::int32_t showScale = 0, visible = 1, x = 0, y = 0;
    std::string label;  // at most 255 bytes
    std::int32_t xDetailOffset = 0, yDetailOffset = 0, penColor = 0, penWidth = 1, brushColor = 0;
    // The tail: corner pairs (rectangle, eight values), the two extents (circle), the points
    // (polyline, polygon; written as count then pairs) or the second text (text, at most 255
    // bytes). A record of another kind has no known tail: its values are written as they stand.
    std::vector<std::int32_t> values;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    std::string second;
};

// The file: `signature` in the first 44 bytes (zero-filled), the count, the records. Throws
// std::invalid_argument or std::length_error on a record that does not fit its kind's layout.
Bytes LegacyFigureFile(std::int32_t count, const std::vector<LegacyFigureRecord>& records,
                       const std::string& signature = "FIGURE DATA");

}  // namespace datakit
