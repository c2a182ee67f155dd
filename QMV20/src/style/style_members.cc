// The view style members of the map view control: palette cells, the colours, visibility,
// map symbols and block-map styles of the control's map, the names of the style genres, kinds
// and items, and the loading and saving of the view style table file.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "ovmapctrl/map.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/file.h"
#include "platform/text.h"
#include "qmv20/qm_table.h"
#include "qmv20/qmv20ctrl.h"
#include "view_tables.h"

namespace qmv20 {

using namespace plat;

namespace {

// The SCODE and the message id of an error are separate numbers: the low word of this code is
// 10001 while its id is 21001, so RefuseStyle needs both passed.
constexpr SCODE kScFileOpen = static_cast<SCODE>(0x800A2711);
// The standard device I/O error (57).
constexpr SCODE kScDeviceIO = static_cast<SCODE>(0x800A0039);
constexpr std::int32_t kErrFileOpen = 21001;
// Equals the low word of kScDeviceIO (0x0039 is 57), so the two must change together.
constexpr std::int32_t kErrDeviceIO = 57;

// The engine's view table of one map, as OVMapGetUserLut copies it.
constexpr std::size_t kEngineViewTableBytes = 4188;

// The texts are UTF-8 here, and callers convert them with Sjis before they reach SetLastErr. An id
// used with RefuseStyle needs its own case, because that function passes the text on without
// testing it.
const char* StyleMessageUtf8(std::int32_t id) {
    switch (id) {
        case kErrStyleGenre:
            return "ジャンルの値が不正です。";
        case kErrStyleKind:
            return "種別番号の値が不正です。";
        case kErrStyleItem:
            return "項目インデックスの値が不正です。";
        case kErrPalColumn:
            return "表示色パレット列インデックスの値が不正です。";
        case kErrPalRow:
            return "表示色パレット行インデックスの値が不正です。";
        case kErrStyleSetType:
            return "設定方式の値が不正です。";
        case kErrFileOpen:
            return "ﾌｧｲﾙのｵｰﾌﾟﾝに失敗しました。";
        case kErrDeviceIO:
            return "デバイス I/O エラーです。";
        default:
            return "";
    }
}

// Asked afresh on every call and never cached, so the no-data styles come and go with the server's
// use.
bool ServerUsed() { return OVMapGetServerUsed() != 0; }

// The no-data guard: without the map server, colour kind 5 and block-map kind 5 item 5 are
// not offered.
bool NoDataColour(int kind) { return kind == 5 && !ServerUsed(); }
// Only item 5 is held back. Items 1 to 4 of block-map kind 5 stay available without the server,
// which agrees with the count of 4 that ViewItemCount gives.
bool NoDataBlock(int kind, int item) { return kind == 5 && item == 5 && !ServerUsed(); }

// Exchanges the lowest and third bytes and drops the top one: 0x112233 becomes 0x332211. The
// result is never negative, so GetPalColor can use -1 for a refusal.
std::int32_t SwapRedBlue(std::int32_t rgb) {
    const std::uint32_t v = static_cast<std::uint32_t>(rgb) & 0xFFFFFF;
    return static_cast<std::int32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | (v >> 16));
}

// Reads a record's present style from a map.
bool QueryStyle(std::int32_t map, QMTableRecord& r) {
    int a = 0, b = 0, c = 0;
    // Only the fields that belong to the record's type are written. The others, the reserved byte
    // included, keep what the caller had in them, and a refused call leaves the record unchanged.
    switch (r.type) {
        case 1:
            if (!OVMapGetViewColor(map, r.kind, r.item, &a)) return false;
            r.colour = static_cast<std::uint8_t>(a);
            return true;
        case 2:
            if (!OVMapGetViewVisible(map, r.kind, r.item, &a)) return false;
            r.visible = static_cast<std::uint8_t>(a);
            return true;
        case 3:
            if (!OVMapGetViewSymbol(map, r.kind, r.item, &a, &b)) return false;
            r.visible = static_cast<std::uint8_t>(a);
            r.symbol = static_cast<std::uint8_t>(b);
            return true;
        case 4:
            // The engine hands back colour, visible, pattern in that order, which is also the
            // order in which ApplyStyle passes them back.
            if (!OVMapGetViewGaiku(map, r.kind, r.item, &a, &b, &c)) return false;
            r.colour = static_cast<std::uint8_t>(a);
            r.visible = static_cast<std::uint8_t>(b);
            r.pattern = static_cast<std::uint8_t>(c);
            return true;
        // A type outside 1 to 4 counts as a failure here, whereas ApplyStyle passes over it with
        // success.
        default:
            return false;
    }
}

// Sets a record's style on a map; records of other types are not styles and are passed over.
bool ApplyStyle(std::int32_t map, const QMTableRecord& r) {
    switch (r.type) {
        case 1:
            return OVMapSetViewColor(map, r.kind, r.item, r.colour) != 0;
        case 2:
            return OVMapSetViewVisible(map, r.kind, r.item, r.visible) != 0;
        case 3:
            return OVMapSetViewSymbol(map, r.kind, r.item, r.visible, r.symbol) != 0;
        // Mask 7 sets colour, visibility and pattern; 6 is the same without bit 1, the colour.
        // Colour 0 can arrive here because the reader accepts 0 to 252 for type 4, but only 1 to
        // 252 for type 1.
        case 4:
            // A block-map style without a colour keeps the map's.
            return OVMapSetViewGaiku(map, r.kind, r.item, r.colour, r.visible, r.pattern,
                                     r.colour != 0 ? 7 : 6) != 0;
        default:
            return true;
    }
}

}  // namespace

// ---- Palette cells -----------------------------------------------------------------------

namespace {

// Records the engine's refusal of a style call. A kind or item the engine does not have gets
// the style members' own errors; anything else the message of the engine's result.
void EngineRefused(CQMV20Ctrl& c) {
    // The result is fetched on entry, so call this straight after the refused engine call; another
    // engine call in between could replace the result.
    const std::int32_t result = OVMapGetResult();
    std::int32_t id = ResultToStringID(result);
    if (result == 4002) id = kErrStyleKind;
    // Both results end as the item error, and only 4002 as the kind error. These overrides must
    // follow ResultToStringID, whose id they replace.
    if (result == 4001 || result == 4003) id = kErrStyleItem;
    // When there is no own text for the id, a null pointer is passed in place of a converted
    // string. The temporary that Sjis returns lives until the call ends, so its c_str() stays
    // valid for SetLastErr.
    c.SetLastErr(kScMapError, id,
                 StyleMessageUtf8(id)[0] ? Sjis(StyleMessageUtf8(id)).c_str() : nullptr);
}

// Always returns false, so that a bool member can record the error and leave in one statement.
// Members with another return type call it and then return their own empty value.
bool RefuseStyle(CQMV20Ctrl& c, std::int32_t id, SCODE sc = kScMapError) {
    c.SetLastErr(sc, id, Sjis(StyleMessageUtf8(id)).c_str());
    return false;
}

}  // namespace

// On failure the error is already recorded and palId is left untouched, so callers only have to
// return. PalCellCheck looks at the column first, so with both values bad the column error is the
// one reported.
bool CQMV20Ctrl::ColRowCheck(std::int32_t col, std::int32_t row, std::int32_t* palId) {
    if (const int e = PalCellCheck(col, row)) return RefuseStyle(*this, e);
    *palId = PalCellOf(col, row);
    return true;
}

// Makes no range check and cannot fail; GetViewColor and GetViewGaiku give it the cell that the
// engine returned.
void CQMV20Ctrl::PalID2ColRow(std::int32_t palId, std::int32_t* col, std::int32_t* row) {
    *col = PalColumnOf(palId);
    *row = PalRowOf(palId);
}

std::int32_t CQMV20Ctrl::GetPalColor(std::int32_t col, std::int32_t row) {
    std::int32_t cell = 0;
    if (!ColRowCheck(col, row, &cell)) return -1;
    // The engine's colour has red and blue in the opposite places from the value this member
    // returns.
    return SwapRedBlue(OVMapGetPalColor(mapId_, cell));
}

// ---- Colours -----------------------------------------------------------------------------

bool CQMV20Ctrl::GetViewColor(std::int32_t kind, std::int32_t id, std::int32_t* col,
                              std::int32_t* row) {
    // The guard comes before the engine call, so without the server kind 5 is refused with the
    // kind error whatever the id is.
    if (NoDataColour(kind)) return RefuseStyle(*this, kErrStyleKind);
    int cell = 0;
    if (!OVMapGetViewColor(mapId_, kind, id, &cell)) {
        EngineRefused(*this);
        return false;
    }
    // The outputs are written only on success; after a refusal the caller's col and row still hold
    // their old values.
    PalID2ColRow(cell, col, row);
    return true;
}

bool CQMV20Ctrl::GetViewColorVbs(std::int32_t kind, std::int32_t id, Variant* col, Variant* row) {
    // Starting from 0 matters: the variants are filled even after a refusal, and then they hold 0
    // and 0.
    std::int32_t c = 0, r = 0;
    const bool ok = GetViewColor(kind, id, &c, &r);
    *col = Variant::I4(c);
    *row = Variant::I4(r);
    return ok;
}

bool CQMV20Ctrl::SetViewColor(std::int32_t kind, std::int32_t id, std::int32_t col,
                              std::int32_t row) {
    if (NoDataColour(kind)) return RefuseStyle(*this, kErrStyleKind);
    std::int32_t cell = 0;
    // The cell is checked before the engine is asked to change anything, so a bad column or row
    // leaves the style as it was.
    if (!ColRowCheck(col, row, &cell)) return false;
    if (!OVMapSetViewColor(mapId_, kind, id, cell)) {
        EngineRefused(*this);
        return false;
    }
    // The update follows a successful change only; every refusal above returns without one.
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::SetDefaultViewColor(std::int32_t kind, std::int32_t id) {
    if (NoDataColour(kind)) return RefuseStyle(*this, kErrStyleKind);
    // Needs no palette check, since the engine supplies the default colour itself.
    if (!OVMapDefaultViewColor(mapId_, kind, id)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

// ---- Visibility --------------------------------------------------------------------------

bool CQMV20Ctrl::GetViewVisible(std::int32_t kind, std::int32_t id, bool* visible) {
    int v = 0;
    // Visibility has no no-data guard, because the record table has no kind 5 for type 2. A wrong
    // kind or item is left to the engine and comes back through EngineRefused.
    if (!OVMapGetViewVisible(mapId_, kind, id, &v)) {
        EngineRefused(*this);
        return false;
    }
    *visible = v != 0;
    return true;
}

bool CQMV20Ctrl::GetViewVisibleVbs(std::int32_t kind, std::int32_t id, Variant* visible) {
    bool v = false;
    // After a refusal v is still false, so the variant reads as not visible; the return value
    // tells the two cases apart.
    const bool ok = GetViewVisible(kind, id, &v);
    *visible = Variant::Bool(v);
    return ok;
}

bool CQMV20Ctrl::SetViewVisible(std::int32_t kind, std::int32_t id, bool visible) {
    if (!OVMapSetViewVisible(mapId_, kind, id, visible ? 1 : 0)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::SetDefaultViewVisible(std::int32_t kind, std::int32_t id) {
    if (!OVMapDefaultViewVisible(mapId_, kind, id)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

// ---- Map symbols -------------------------------------------------------------------------

bool CQMV20Ctrl::GetViewSymbol(std::int32_t kind, std::int32_t id, bool* visible,
                               std::int32_t* icon) {
    int v = 0, large = 0;
    // The engine's size value starts at 0 and the icon number at 1: size 0 is given out as icon 1,
    // size 1 as icon 2. SetViewSymbol takes the one off again.
    if (!OVMapGetViewSymbol(mapId_, kind, id, &v, &large)) {
        EngineRefused(*this);
        return false;
    }
    *visible = v != 0;
    *icon = large + 1;
    return true;
}

bool CQMV20Ctrl::GetViewSymbolVbs(std::int32_t kind, std::int32_t id, Variant* visible,
                                  Variant* icon) {
    bool v = false;
    std::int32_t i = 0;
    const bool ok = GetViewSymbol(kind, id, &v, &i);
    *visible = Variant::Bool(v);
    *icon = Variant::I4(i);
    return ok;
}

bool CQMV20Ctrl::SetViewSymbol(std::int32_t kind, std::int32_t id, bool visible, std::int32_t icon,
                               std::int32_t type) {
    // The type is a pair of bits: 1 sets the visibility, 2 the size, 3 both. Anything else would
    // change nothing or carry unknown bits, so it is refused first.
    if (type < 1 || type > 3) return RefuseStyle(*this, kErrStyleSetType);
    int v = 0, large = 0;
    // The engine's setter takes both values at once, so the present ones are read first and the
    // half not chosen is written back unchanged. With type 2 and icon 2, v stays as read and large
    // becomes 1.
    if (!OVMapGetViewSymbol(mapId_, kind, id, &v, &large)) {
        EngineRefused(*this);
        return false;
    }
    if (type & 1) v = visible ? 1 : 0;
    // The size value is the icon number less one, computed wide; a value beyond the engine's
    // int keeps its sign (the engine takes any nonzero value as large).
    if (type & 2) large = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{icon} - 1, INT32_MIN, INT32_MAX));
    if (!OVMapSetViewSymbol(mapId_, kind, id, v, large)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 3);
    return true;
}

bool CQMV20Ctrl::SetDefaultViewSymbol(std::int32_t kind, std::int32_t id, std::int32_t type) {
    // The same bits 1 to 3 as in SetViewSymbol, handed to the engine as they are; the block-map
    // members translate theirs through GaikuMask instead.
    if (type < 1 || type > 3) return RefuseStyle(*this, kErrStyleSetType);
    if (!OVMapDefaultViewSymbol(mapId_, kind, id, type)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

// ---- Block maps --------------------------------------------------------------------------

namespace {

// The mask of a block-map setting method 1..4; 0 for another.
int GaikuMask(std::int32_t type) {
    // The methods are numbers and the masks are bits: method 3 is bit 4, not bits 1 and 2
    // together, and method 4 is all three bits, 1 + 2 + 4 = 7. Result 0 is free to mean a bad
    // method.
    switch (type) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return 7;
        default:
            return 0;
    }
}

}  // namespace

bool CQMV20Ctrl::GetViewGaiku(std::int32_t kind, std::int32_t id, std::int32_t* col,
                              std::int32_t* row, bool* visible, bool* pattern) {
    if (NoDataBlock(kind, id)) return RefuseStyle(*this, kErrStyleKind);
    int cell = 0, v = 0, p = 0;
    if (!OVMapGetViewGaiku(mapId_, kind, id, &cell, &v, &p)) {
        EngineRefused(*this);
        return false;
    }
    PalID2ColRow(cell, col, row);
    *visible = v != 0;
    *pattern = p != 0;
    return true;
}

bool CQMV20Ctrl::GetViewGaikuVbs(std::int32_t kind, std::int32_t id, Variant* col, Variant* row,
                                 Variant* visible, Variant* pattern) {
    std::int32_t c = 0, r = 0;
    bool v = false, p = false;
    // Unlike GetViewVisibleVbs, the two flags go out as the integers 0 and 1, not as Boolean
    // variants. All four outputs are 0 after a refusal.
    const bool ok = GetViewGaiku(kind, id, &c, &r, &v, &p);
    *col = Variant::I4(c);
    *row = Variant::I4(r);
    *visible = Variant::I4(v ? 1 : 0);
    *pattern = Variant::I4(p ? 1 : 0);
    return ok;
}

bool CQMV20Ctrl::SetViewGaiku(std::int32_t kind, std::int32_t id, std::int32_t col,
                              std::int32_t row, bool visible, bool pattern, std::int32_t type) {
    const int mask = GaikuMask(type);
    if (mask == 0) return RefuseStyle(*this, kErrStyleSetType);
    if (NoDataBlock(kind, id)) return RefuseStyle(*this, kErrStyleKind);
    std::int32_t cell = 0;
    // Column and row matter only when the mask has the colour bit. For methods 2 and 3 they may
    // hold anything: cell stays 0 and the mask tells the engine not to set the colour.
    if ((mask & 1) && !ColRowCheck(col, row, &cell)) return false;
    if (!OVMapSetViewGaiku(mapId_, kind, id, cell, visible ? 1 : 0, pattern ? 1 : 0, mask)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::SetDefaultViewGaiku(std::int32_t kind, std::int32_t id, std::int32_t type) {
    const int mask = GaikuMask(type);
    // As in SetViewGaiku, the method is checked before the no-data guard, so a call wrong in both
    // ways reports the setting type.
    if (mask == 0) return RefuseStyle(*this, kErrStyleSetType);
    if (NoDataBlock(kind, id)) return RefuseStyle(*this, kErrStyleKind);
    if (!OVMapDefaultViewGaiku(mapId_, kind, id, mask)) {
        EngineRefused(*this);
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

// ---- Names -------------------------------------------------------------------------------

std::int32_t CQMV20Ctrl::GetViewKindListCount(std::int32_t genre) {
    // Kind 1 exists in each of the four genres and item 0 means no item check, so only the genre
    // is really tested here.
    if (const int e = ViewNameCheck(genre, 1, 0, ServerUsed())) {
        RefuseStyle(*this, e);
        return 0;
    }
    return ViewKindCount(genre, ServerUsed());
}

std::string CQMV20Ctrl::GetViewKindString(std::int32_t genre, std::int32_t kind) {
    if (const int e = ViewNameCheck(genre, kind, 0, ServerUsed())) {
        RefuseStyle(*this, e);
        return {};
    }
    return ViewKindName(genre, kind, ServerUsed());
}

std::int32_t CQMV20Ctrl::GetViewIDListCount(std::int32_t genre, std::int32_t kind) {
    // A result of 0 always comes with a recorded error, since every kind that passes this check
    // has at least one item.
    if (const int e = ViewNameCheck(genre, kind, 0, ServerUsed())) {
        RefuseStyle(*this, e);
        return 0;
    }
    return ViewItemCount(genre, kind, ServerUsed());
}

std::string CQMV20Ctrl::GetViewIDString(std::int32_t genre, std::int32_t kind, std::int32_t id) {
    int e = ViewNameCheck(genre, kind, 0, ServerUsed());
    // The item is tested apart from ViewNameCheck, which would let id 0 through as "no item
    // given". The test runs only when genre and kind are good, so their errors take precedence.
    if (e == 0 && (id < 1 || id > ViewItemCount(genre, kind, ServerUsed()))) e = kErrStyleItem;
    if (e != 0) {
        RefuseStyle(*this, e);
        return {};
    }
    return ViewItemName(genre, kind, id, ServerUsed());
}

// ---- The style table file ----------------------------------------------------------------

bool CQMV20Ctrl::SetQMTable(const plat::PathText& fileName) {
    std::vector<std::uint8_t> bytes;
    {
        // The file is open only inside this block and is closed before the map is touched.
        File f = File::Open(fileName, FileAccess::Read);
        if (!f) return RefuseStyle(*this, kErrFileOpen, kScFileOpen);
        const std::optional<std::uint64_t> size = f.Size();
        // No form of the file is larger than a version 210 file.
        if (!size || *size > kQMTableFileBytes)
            return RefuseStyle(*this, kErrDeviceIO, kScDeviceIO);
        // The size is only bounded here; whether it fits the version is for ReadQMTable to judge.
        // An empty or short file ends with the same device I/O error.
        bytes.resize(static_cast<std::size_t>(*size));
        if (!f.ReadExact(bytes.data(), bytes.size()))
            return RefuseStyle(*this, kErrDeviceIO, kScDeviceIO);
    }
    QMTable table;
    const std::int32_t map = mapId_;
    // The callback is used for version 200 and legacy files, which do not bring every style and
    // take the rest from this map. Versions 209 and 210 never call it.
    const QMTableRead read = ReadQMTable(
        bytes, [map](QMTableRecord& r) { return QueryStyle(map, r); }, &table);
    // Only a failed map query is the engine's error. A wrong size or bad content is reported as
    // device I/O below.
    if (read == QMTableRead::QueryFailed) {
        EngineRefused(*this);
        return false;
    }
    if (read != QMTableRead::Ok) return RefuseStyle(*this, kErrDeviceIO, kScDeviceIO);

    // Every style goes in, or none: a style the map refuses brings back the map's table.
    std::vector<std::uint8_t> saved(kEngineViewTableBytes);
    if (!OVMapGetUserLut(mapId_, saved.data())) {
        EngineRefused(*this);
        return false;
    }
    for (const QMTableRecord& r : table.records) {
        if (!ApplyStyle(mapId_, r)) {
            // The error is recorded before the table is put back, since the restoring call may
            // leave a result of its own.
            EngineRefused(*this);
            OVMapSetUserLut(mapId_, saved.data());
            return false;
        }
    }
    // The block-map type is not one of the records and is set after them; its refusal undoes the
    // records too.
    if (!OVMapSetGaikuType(mapId_, static_cast<int>(table.gaikuType))) {
        EngineRefused(*this);
        OVMapSetUserLut(mapId_, saved.data());
        return false;
    }
    // Shared state changes only once the map has taken everything. The process table then supplies
    // the keys and unused fields for the next save, and mapShadowVisible the block-map type: 2
    // when true, 0 when false.
    StyleRecordTable() = table;
    p_.mapShadowVisible = table.gaikuType == 2;
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::SaveQMTable(const plat::PathText& fileName) {
    // Works on a copy, so a failure at any step leaves the process table as it was. The copy
    // supplies the keys and the fields QueryStyle does not fill; the styles themselves come from
    // this control's map.
    QMTable table = StyleRecordTable();
    table.version = kQMTableVersion;
    for (QMTableRecord& r : table.records) {
        if (r.type < 1 || r.type > 4) return false;
        if (!QueryStyle(mapId_, r)) {
            EngineRefused(*this);
            return false;
        }
    }
    // The type the map is set to; the engine's getter tells the last finished redraw's.
    table.gaikuType = p_.mapShadowVisible ? 2 : 0;
    // The whole image is built before the file is created, so a style the map refuses stops the
    // save without touching the disk.
    const std::vector<std::uint8_t> bytes = QMTableBytes(table);
    AtomicFile out = AtomicFile::Create(fileName);
    if (!out) return RefuseStyle(*this, kErrFileOpen, kScFileOpen);
    // Both steps must succeed: without Commit the save is not complete, and the process table
    // below is not replaced.
    if (!out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
        return RefuseStyle(*this, kErrDeviceIO, kScDeviceIO);
    }
    StyleRecordTable() = table;
    return true;
}

}  // namespace qmv20
