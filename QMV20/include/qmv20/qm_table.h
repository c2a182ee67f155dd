// The view style table file: the record table that holds every style of a map, its file
// forms (versions 210, 209, 200 and the legacy view settings file) and the reader that turns a
// file's bytes into a complete table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qmv20 {

// One style: type 1 colour, 2 visibility, 3 map symbol, 4 block map; the engine's kind and item.
struct QMTableRecord {
    std::uint8_t type = 0;
    std::uint8_t kind = 0;
    std::uint8_t item = 0;
    std::uint8_t colour = 0;   // palette cell (types 1 and 4)
    std::uint8_t visible = 0;  // 0 or 1 (types 2, 3 and 4)
    std::uint8_t symbol = 0;   // the engine's symbol size (type 3)
    std::uint8_t pattern = 0;  // 0 or 1 (type 4)
    std::uint8_t reserved = 0;
    bool operator==(const QMTableRecord&) const = default;
};
inline constexpr std::size_t kQMTableRecordBytes = 8;
inline constexpr int kQMTableRecords = 370;
// Records of a version 200 file: all but the two no-data records at the end.
inline constexpr int kQMTableRecords200 = 368;

inline constexpr std::uint32_t kQMTableVersion = 210;
inline constexpr std::uint32_t kQMTableVersion209 = 209;
inline constexpr std::uint32_t kQMTableVersion200 = 200;
inline constexpr std::size_t kQMTableFileBytes = 8 + kQMTableRecords * kQMTableRecordBytes;  // 2,968
inline constexpr std::size_t kQMTable200Bytes = 4 + kQMTableRecords200 * kQMTableRecordBytes + 4;  // 2,952
inline constexpr std::size_t kLegacyViewFileBytes = 2280;

struct QMTable {
    std::uint32_t version = kQMTableVersion;
    std::uint32_t gaikuType = 0;  // the block-map type: 0 plain, 2 with shadow
    std::array<QMTableRecord, kQMTableRecords> records{};
    bool operator==(const QMTable&) const = default;
};

// The keys of every record (values 0), version 210, block-map type 0.
QMTable QMTableInitial();
// The process's style record table, shared by every map view control.
QMTable& StyleRecordTable();

// The style numbering of older files -> palette cell, 257 entries.
std::uint8_t LegacyColorMap(int entry);

// The present values of a record's style on the map (the record's type, kind and item name it);
// false when the map cannot tell.
using StyleQuery = std::function<bool(QMTableRecord& record)>;

enum class QMTableRead {
    Ok,
    BadSize,     // the file's size is not its version's
    BadContent,  // a record or the block-map type holds a value the format does not have
    QueryFailed, // the present styles of the map could not be read
};

// Reads a whole style table file into `out`. A version 210 or 209 file must be 2,968 bytes, a
// version 200 file 2,952 and a legacy view settings file (any other first word) 2,280; a file
// of another size is refused whatever its first word, so that no file is read as a version it
// is not. Version 200 and legacy files take the styles they do not hold from `present`. `out`
// is written only when the whole file was read.
QMTableRead ReadQMTable(std::span<const std::uint8_t> bytes, const StyleQuery& present, QMTable* out);

// The 2,968 bytes of a version 210 file holding `table` (its version word written as 210).
std::vector<std::uint8_t> QMTableBytes(const QMTable& table);

}  // namespace qmv20
