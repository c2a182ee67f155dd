// The style record table of the process and the view style table file: its keys, the colour
// numbering of older files, the reader of every file form and the writer of version 210.
#include "qmv20/qm_table.h"

#include "platform/bytes.h"

namespace qmv20 {

namespace {

struct KeyRun {
    std::uint8_t type, kind, items;
};

// The records of the table in order: runs of items 1..n of a type and kind.
constexpr KeyRun kKeyRuns[] = {
    {1, 1, 20}, {1, 2, 8},  {1, 3, 11}, {1, 4, 8},  {2, 1, 20}, {2, 2, 8},  {2, 3, 11},
    {2, 4, 8},  {3, 1, 92}, {3, 2, 16}, {3, 3, 16}, {3, 4, 21}, {3, 5, 32}, {3, 6, 12},
    {3, 7, 27}, {3, 8, 21}, {4, 1, 6},  {4, 2, 15}, {4, 3, 8},  {4, 4, 4},  {4, 5, 4},
};
// The two no-data records at the end of the table.
constexpr QMTableRecord kNoDataColour{1, 5, 1};
constexpr QMTableRecord kNoDataBlock{4, 5, 5};

// Palette cells of the first sixteen colour numbers of older files.
constexpr std::uint8_t kLegacyFirstColours[16] = {216, 1, 87, 102, 211, 193, 145, 185,
                                                  39,  5, 24, 62,  13,  79,  122, 217};

// The legacy view settings file: where each section lies, and which record each entry sets.
constexpr std::size_t kLegacyColourSection = 4;  // 45 x 4: +1 visible, +2 colour
constexpr int kLegacyColourEntries = 45;
constexpr std::size_t kLegacySymbolSection = 360;  // 272 x 4: +0 visible, +2 symbol
constexpr int kLegacySymbolEntries = 272;
constexpr std::size_t kLegacyBlockSection = 1480;  // 100 x 8: +1 visible, +3 pattern, +4 colour
constexpr int kLegacyBlockEntries = 100;
constexpr std::size_t kLegacyGaikuType = 2278;
constexpr int kSymbolFirstRecord = 94;
constexpr int kSymbolRecords = 237;  // records 94..330

// Record set by a colour entry (first list) and by its visible byte (second list); -1 none.
int LegacyColourRecord(int entry) {
    if (entry == 9) return 0;                          // land
    if (entry >= 37 && entry <= 44) return entry + 2;  // the eight contour colours, 39..46
    return -1;
}
int LegacyVisibleRecord(int entry) {
    if (entry == 9) return 47;
    if (entry >= 37 && entry <= 44) return entry + 49;  // 86..93
    return -1;
}
int LegacySymbolRecord(int entry) {
    return entry < kSymbolRecords ? kSymbolFirstRecord + entry : -1;
}
int LegacyBlockRecord(int entry) {
    if (entry == 0) return 366;
    if (entry >= 8 && entry <= 12) return 331 + (entry - 8);
    if (entry == 13) return 365;
    return -1;
}

bool Flag(std::uint8_t v) { return v <= 1; }

// True when the values of a record are ones the format has (records of other types are not
// applied and so not checked).
bool ValuesValid(const QMTableRecord& r) {
    switch (r.type) {
        case 1:
            return r.colour >= 1 && r.colour <= 252;
        case 2:
            return Flag(r.visible);
        case 3:
            return Flag(r.visible) && Flag(r.symbol);
        case 4:
            return r.colour <= 252 && Flag(r.visible) && Flag(r.pattern);
        default:
            return true;
    }
}

}  // namespace

QMTable QMTableInitial() {
    QMTable t;
    int n = 0;
    for (const KeyRun& run : kKeyRuns)
        for (int i = 1; i <= run.items; ++i)
            t.records[n++] = QMTableRecord{run.type, run.kind, static_cast<std::uint8_t>(i)};
    t.records[n++] = kNoDataColour;
    t.records[n++] = kNoDataBlock;
    return t;
}

QMTable& StyleRecordTable() {
    static QMTable table = QMTableInitial();
    return table;
}

std::uint8_t LegacyColorMap(int entry) {
    if (entry <= 0 || entry > 256) return 255;
    if (entry <= 16) return kLegacyFirstColours[entry - 1];
    if (entry <= 231) return static_cast<std::uint8_t>(232 - entry);  // 215 down to 1
    return static_cast<std::uint8_t>(218 + (entry - 232));            // 218..242
}

namespace {

// The 8 bytes of a record; the reader has been checked to hold them.
QMTableRecord ReadRecord(plat::ByteReader& in) {
    QMTableRecord r;
    in.u8(r.type);
    in.u8(r.kind);
    in.u8(r.item);
    in.u8(r.colour);
    in.u8(r.visible);
    in.u8(r.symbol);
    in.u8(r.pattern);
    in.u8(r.reserved);
    return r;
}

bool GaikuTypeValid(std::uint32_t type) { return type == 0 || type == 2; }

// Versions 210 and 209: the whole table, keys included.
QMTableRead ReadFull(plat::ByteReader& in, bool legacyColours, QMTable* t) {
    in.u32le(t->version);
    in.u32le(t->gaikuType);
    for (QMTableRecord& r : t->records) {
        r = ReadRecord(in);
        if (legacyColours && (r.type == 1 || r.type == 4)) r.colour = LegacyColorMap(r.colour);
    }
    if (!in.ok()) return QMTableRead::BadSize;
    return QMTableRead::Ok;
}

// Version 200: records 0-367 with their keys, then the block-map type; the two no-data
// records keep the map's present styles.
QMTableRead Read200(plat::ByteReader& in, const StyleQuery& present, QMTable* t) {
    in.u32le(t->version);
    for (int i = 0; i < kQMTableRecords200; ++i) {
        QMTableRecord& r = t->records[i];
        r = ReadRecord(in);
        if (r.type == 1 || r.type == 4) r.colour = LegacyColorMap(r.colour);
    }
    in.u32le(t->gaikuType);
    if (!in.ok()) return QMTableRead::BadSize;
    t->records[368] = kNoDataColour;
    t->records[369] = kNoDataBlock;
    if (!present(t->records[368]) || !present(t->records[369])) return QMTableRead::QueryFailed;
    return QMTableRead::Ok;
}

// The legacy view settings file: every record starts from the map's present style, then the
// entries that the file's sections map overwrite their fields.
QMTableRead ReadLegacy(std::span<const std::uint8_t> b, const StyleQuery& present, QMTable* t) {
    *t = QMTableInitial();
    for (QMTableRecord& r : t->records)
        if (!present(r)) return QMTableRead::QueryFailed;
    auto colour = [](std::uint8_t c) { return LegacyColorMap(c + 1); };
    for (int e = 0; e < kLegacyColourEntries; ++e) {
        const std::size_t at = kLegacyColourSection + static_cast<std::size_t>(e) * 4;
        if (const int n = LegacyColourRecord(e); n >= 0) t->records[n].colour = colour(b[at + 2]);
        if (const int n = LegacyVisibleRecord(e); n >= 0) t->records[n].visible = b[at + 1];
    }
    for (int e = 0; e < kLegacySymbolEntries; ++e) {
        const std::size_t at = kLegacySymbolSection + static_cast<std::size_t>(e) * 4;
        if (const int n = LegacySymbolRecord(e); n >= 0) {
            t->records[n].visible = b[at];
            t->records[n].symbol = b[at + 2];
        }
    }
    for (int e = 0; e < kLegacyBlockEntries; ++e) {
        const std::size_t at = kLegacyBlockSection + static_cast<std::size_t>(e) * 8;
        if (const int n = LegacyBlockRecord(e); n >= 0) {
            t->records[n].visible = b[at + 1];
            t->records[n].pattern = b[at + 3];
            t->records[n].colour = colour(b[at + 4]);
        }
    }
    const unsigned shadow = b[kLegacyGaikuType] | (b[kLegacyGaikuType + 1] << 8);
    t->gaikuType = shadow != 0 ? 2 : 0;
    t->version = kQMTableVersion;
    return QMTableRead::Ok;
}

}  // namespace

QMTableRead ReadQMTable(std::span<const std::uint8_t> bytes, const StyleQuery& present,
                        QMTable* out) {
    if (bytes.size() < 4) return QMTableRead::BadSize;
    plat::ByteReader in(bytes);
    std::uint32_t version = 0;
    in.u32le(version);
    in.seek(0);
    QMTable t = QMTableInitial();
    QMTableRead r = QMTableRead::BadSize;
    if (version == kQMTableVersion || version == kQMTableVersion209) {
        if (bytes.size() == kQMTableFileBytes) r = ReadFull(in, version == kQMTableVersion209, &t);
    } else if (version == kQMTableVersion200) {
        if (bytes.size() == kQMTable200Bytes) r = Read200(in, present, &t);
    } else if (bytes.size() == kLegacyViewFileBytes) {
        r = ReadLegacy(bytes, present, &t);
    }
    if (r != QMTableRead::Ok) return r;
    if (!GaikuTypeValid(t.gaikuType)) return QMTableRead::BadContent;
    // The records a file brings must be the table's own, each in its place: a record naming
    // another style would leave its own style out of every later save.
    const QMTable keys = QMTableInitial();
    for (std::size_t i = 0; i < t.records.size(); ++i) {
        const QMTableRecord& a = t.records[i];
        const QMTableRecord& k = keys.records[i];
        if (a.type != k.type || a.kind != k.kind || a.item != k.item) return QMTableRead::BadContent;
    }
    for (const QMTableRecord& rec : t.records)
        if (!ValuesValid(rec)) return QMTableRead::BadContent;
    *out = t;
    return QMTableRead::Ok;
}

std::vector<std::uint8_t> QMTableBytes(const QMTable& table) {
    std::vector<std::uint8_t> out;
    out.reserve(kQMTableFileBytes);
    plat::ByteWriter w(out);
    w.u32le(kQMTableVersion).u32le(table.gaikuType);
    for (const QMTableRecord& r : table.records)
        w.u8(r.type).u8(r.kind).u8(r.item).u8(r.colour).u8(r.visible).u8(r.symbol).u8(r.pattern).u8(
            r.reserved);
    return out;
}

}  // namespace qmv20
