// The per-map view table: its defaults, the family, kind and item addressing, the get, set and
// reset operations, and the view-style exports (symbols, colours, visibility, block map, road
// and block types, the whole table, the palette colour, and the file exports without a body).
#include "view_table.h"
#include "export_guard.h"

#include <cstring>

#include "draw_symbol.h"
#include "map_instance.h"
#include "map_redraw.h"
#include "map_result.h"
#include "ovmapctrl/style.h"
#include "palette.h"
#include "style_convert.h"
#include "style_lookup.h"

namespace {

// Splits the table in two: entries below it describe point kinds, entries from it up to 348 carry
// colours. The size of kColourEntries and the runs in the kind lists depend on it, so they have to
// change together.
constexpr int kSymbolEntries = 237;

// Point kind (class << 8 | subtype) of the sample of symbol entries 0..236.
constexpr std::uint16_t kSymbolEntryKinds[kSymbolEntries] = {
    0x3200, 0x3300, 0x3400, 0x3500, 0x3600, 0x3700, 0x3800, 0x3900, 0x3A00, 0x3B00,  // 0
    0x3C00, 0x3D00, 0x3E00, 0x4A00, 0x3F00, 0x5A00, 0x5B00, 0x4100, 0x4200, 0x4300,  // 10
    0x4400, 0x4500, 0x4900, 0x6400, 0x6500, 0x6200, 0x6600, 0x5C00, 0x5D00, 0x5E00,  // 20
    0xAF00, 0x5F00, 0x6700, 0x6800, 0x6B00, 0x7000, 0x6000, 0x6100, 0xB000, 0xB100,  // 30
    0xB200, 0x8600, 0x8700, 0xAE00, 0x8800, 0x9B00, 0x9F00, 0x1D00, 0x6D00, 0x7100,  // 40
    0xB300, 0xB400, 0xA800, 0xAB00, 0xAC00, 0xA500, 0xA600, 0x6C00, 0x8900, 0x8500,  // 50
    0xB500, 0x8E00, 0x7400, 0x8A00, 0x8B00, 0x8C00, 0x9000, 0x8F00, 0x8D00, 0xA901,  // 60
    0xA902, 0xA903, 0xA904, 0xA905, 0xA906, 0xA908, 0xA909, 0xA90A, 0xA90B, 0xA90D,  // 70
    0xA900, 0x9400, 0x9200, 0x4000, 0x9100, 0x4700, 0x8400, 0x4600, 0x8000, 0xC500,  // 80
    0x6900, 0xA100, 0x7301, 0x7302, 0x7303, 0x7304, 0x7305, 0x7306, 0x7307, 0x7308,  // 90
    0x7309, 0x730A, 0x730B, 0x730D, 0x7300, 0x730E, 0x730F, 0x7310, 0x7201, 0x7202,  // 100
    0x7203, 0x7204, 0x7205, 0x7200, 0x7206, 0x7207, 0x7208, 0x7209, 0x720A, 0x720B,  // 110
    0x720C, 0x720E, 0x720F, 0x7210, 0x7600, 0x7700, 0x7800, 0x7900, 0x7A00, 0x7B00,  // 120
    0x7C00, 0x7D00, 0x7E01, 0x7E02, 0x7E03, 0x7E00, 0x7F01, 0x7F02, 0x7F03, 0x7F04,  // 130
    0x7F00, 0x8000, 0x8200, 0x8300, 0x8301, 0x9801, 0x9802, 0x9803, 0x9804, 0x9805,  // 140
    0x7701, 0x9806, 0x9807, 0x9808, 0x9809, 0x980A, 0x980B, 0x980C, 0x980D, 0x980E,  // 150
    0x980F, 0x9810, 0x9811, 0x9812, 0x9813, 0x9814, 0x9800, 0x9A00, 0x9500, 0x9600,  // 160
    0x9700, 0x9818, 0x9819, 0x981A, 0x9815, 0x9816, 0x9817, 0x9901, 0x9902, 0x9903,  // 170
    0x9904, 0x9905, 0x9906, 0x9907, 0x9908, 0x9909, 0x9900, 0x990A, 0x990B, 0x4B00,  // 180
    0x4C00, 0x4D00, 0x4E00, 0x4F00, 0x5000, 0x5100, 0x5200, 0x5300, 0x5900, 0x5401,  // 190
    0x5402, 0x5403, 0x5404, 0x5405, 0x5406, 0x5400, 0x5500, 0x5600, 0x5700, 0x5800,  // 200
    0x4B01, 0x4B02, 0x4B04, 0x4B05, 0x4B06, 0x4B08, 0xB900, 0xB600, 0xBA00, 0xB700,  // 210
    0xBB00, 0xBE00, 0xBC00, 0xBD00, 0xB800, 0xBF00, 0xC000, 0xC100, 0xC200, 0xC300,  // 220
    0xC400, 0x7501, 0x7502, 0x7503, 0x7500, 0xAA00, 0x4800,  // 230
};

// The starting colour and the default are stored apart because they can differ: entries 332, 336,
// 340 and 344 start at 181 but have 19 as default.
struct ColourEntry {
    std::uint8_t colour;
    std::uint8_t defaultColour;
    std::uint8_t extra;  // also the default
};

// Entries 237..348: line, area, contour, name, block-map, special and traffic colours.
constexpr ColourEntry kColourEntries[kViewEntryCount - kSymbolEntries] = {
    {57, 57, 0x00},  // 237
    {169, 169, 0x00},  // 238
    {215, 215, 0x00},  // 239
    {214, 214, 0x00},  // 240
    {215, 215, 0x00},  // 241
    {87, 87, 0x00},  // 242
    {1, 1, 0x00},  // 243
    {186, 186, 0x00},  // 244
    {82, 82, 0x00},  // 245
    {63, 63, 0x00},  // 246
    {219, 219, 0x00},  // 247
    {173, 173, 0x00},  // 248
    {100, 100, 0x9A},  // 249
    {99, 99, 0x00},  // 250
    {135, 135, 0x00},  // 251
    {96, 96, 0x00},  // 252
    {208, 208, 0x00},  // 253
    {7, 7, 0x00},  // 254
    {214, 214, 0x00},  // 255
    {202, 202, 0x00},  // 256
    {136, 136, 0x00},  // 257
    {129, 129, 0x00},  // 258
    {99, 99, 0x00},  // 259
    {210, 210, 0x00},  // 260
    {209, 209, 0x00},  // 261
    {171, 171, 0x00},  // 262
    {64, 64, 0x00},  // 263
    {130, 130, 0x00},  // 264
    {1, 1, 0x00},  // 265
    {201, 201, 0x00},  // 266
    {215, 215, 0x00},  // 267
    {142, 142, 0x00},  // 268
    {105, 105, 0x00},  // 269
    {25, 25, 0x00},  // 270
    {19, 19, 0x00},  // 271
    {21, 21, 0x00},  // 272
    {13, 13, 0x00},  // 273
    {50, 50, 0x00},  // 274
    {2, 2, 0x00},  // 275
    {2, 2, 0x00},  // 276
    {2, 2, 0x00},  // 277
    {2, 2, 0x00},  // 278
    {1, 1, 0x00},  // 279
    {1, 1, 0x00},  // 280
    {1, 1, 0x00},  // 281
    {12, 12, 0x00},  // 282
    {116, 116, 0x00},  // 283
    {1, 1, 0x00},  // 284
    {218, 218, 0x09},  // 285
    {218, 218, 0x09},  // 286
    {218, 218, 0x09},  // 287
    {218, 218, 0x09},  // 288
    {218, 218, 0x09},  // 289
    {218, 218, 0x09},  // 290
    {100, 100, 0x9A},  // 291
    {172, 172, 0x09},  // 292
    {172, 172, 0x09},  // 293
    {173, 173, 0x09},  // 294
    {214, 214, 0x09},  // 295
    {202, 202, 0x09},  // 296
    {174, 174, 0x09},  // 297
    {142, 142, 0x09},  // 298
    {144, 144, 0x09},  // 299
    {202, 202, 0x09},  // 300
    {174, 174, 0x09},  // 301
    {209, 209, 0x09},  // 302
    {215, 215, 0x99},  // 303
    {136, 136, 0x09},  // 304
    {173, 173, 0x09},  // 305
    {57, 57, 0x09},  // 306
    {169, 169, 0x09},  // 307
    {214, 214, 0x09},  // 308
    {215, 215, 0x09},  // 309
    {215, 215, 0x00},  // 310
    {173, 173, 0x09},  // 311
    {130, 130, 0x09},  // 312
    {173, 173, 0x09},  // 313
    {1, 1, 0x09},  // 314
    {1, 1, 0x09},  // 315
    {202, 202, 0x09},  // 316
    {202, 202, 0x09},  // 317
    {219, 219, 0x99},  // 318
    {96, 96, 0x00},  // 319
    {1, 1, 0x09},  // 320
    {130, 130, 0x00},  // 321
    {130, 130, 0x00},  // 322
    {173, 173, 0x00},  // 323
    {1, 1, 0x00},  // 324
    {130, 130, 0x00},  // 325
    {4, 4, 0x00},  // 326
    {72, 72, 0x00},  // 327
    {130, 130, 0x99},  // 328
    {1, 1, 0x00},  // 329
    {30, 30, 0x00},  // 330
    {199, 199, 0x00},  // 331
    {181, 19, 0x00},  // 332
    {1, 1, 0x00},  // 333
    {30, 30, 0x00},  // 334
    {199, 199, 0x00},  // 335
    {181, 19, 0x00},  // 336
    {1, 1, 0x00},  // 337
    {30, 30, 0x00},  // 338
    {199, 199, 0x00},  // 339
    {181, 19, 0x00},  // 340
    {1, 1, 0x00},  // 341
    {30, 30, 0x00},  // 342
    {199, 199, 0x00},  // 343
    {181, 19, 0x00},  // 344
    {211, 211, 0x00},  // 345
    {211, 211, 0x00},  // 346
    {211, 211, 0x00},  // 347
    {211, 211, 0x00},  // 348
};

// Entries 0..68 and 81..91 start visible. All of the first symbol kind's visible items lie there;
// the other seven symbol kinds begin at 92 and start hidden.
bool SymbolEntryHidden(int n) { return (n >= 69 && n <= 80) || n >= 92; }

// The table starts zeroed, so symbol entries keep colour 0, extra 0 (not large) and a clear used
// flag unless set below.
ViewTable BuildDefaults() {
    ViewTable t{};
    for (int n = 0; n < kSymbolEntries; ++n) {
        ViewEntry& e = t.entries[n];
        // The packed kind is split into two bytes, so 0xA901 becomes class 0xA9 and subtype 0x01.
        // OVMapDispViewSymbol joins them again to find the point style.
        e.pointSubtype = static_cast<std::uint8_t>(kSymbolEntryKinds[n] & 0xFF);
        e.pointClass = static_cast<std::uint8_t>(kSymbolEntryKinds[n] >> 8);
        const std::uint8_t visible = SymbolEntryHidden(n) ? 0 : 1;
        e.visible = visible;
        e.defaultVisible = visible;
    }
    for (int n = kSymbolEntries; n < kViewEntryCount; ++n) {
        const ColourEntry& c = kColourEntries[n - kSymbolEntries];
        ViewEntry& e = t.entries[n];
        // No symbol entry has class 0xFF, so a colour entry cannot match one of the point kinds
        // above.
        e.pointSubtype = 0xFF;
        e.pointClass = 0xFF;
        e.colour = c.colour;
        e.defaultColour = c.defaultColour;
        e.visible = 1;
        e.defaultVisible = 1;
        e.extra = c.extra;
        e.defaultExtra = c.extra;
    }
    return t;
}

// A kind's entries: a run of consecutive entries, or an explicit list.
struct KindList {
    // Ignored when a list is given.
    int first;
    int count;
    const int* list;  // when not null, the entries in item order
};

// Needs a list because 247 stands apart from 267..273. Entry 247 is also item 1 of the first
// colour kind, so a change made through either address shows through both.
constexpr int kContourEntries[] = {247, 267, 268, 269, 270, 271, 272, 273};
constexpr int kBlockOtherEntries[] = {318, 319, 320, 321, 328};

// The eight runs follow one another without gap or overlap and cover entries 0..236 exactly.
// Changing one count means shifting every later start.
constexpr KindList kSymbolKinds[] = {
    {0, 92, nullptr},    {92, 16, nullptr},  {108, 16, nullptr}, {124, 21, nullptr},
    {145, 32, nullptr},  {177, 12, nullptr}, {189, 27, nullptr}, {216, 21, nullptr},
};
// Kind order is not entry order: kind 1 is 247..266 and kind 2 is 237..246. The first five items
// of kind 2 are the entries the road styles read.
constexpr KindList kColourKinds[] = {
    {247, 20, nullptr}, {237, 10, nullptr}, {274, 11, nullptr}, {0, 8, kContourEntries},
    {327, 1, nullptr},
};
constexpr KindList kBlockMapKinds[] = {
    {285, 6, nullptr}, {291, 15, nullptr}, {306, 8, nullptr}, {314, 4, nullptr},
    {0, 5, kBlockOtherEntries},
};

// itemCode is the result for a bad item number. It belongs to the family because the colour family
// reports a bad item as kViewBadColour, the others as kViewBadItem.
struct FamilyKinds {
    const KindList* kinds;
    int count;
    std::int32_t itemCode;
};

// The counts are written by hand and must match the array lengths, since the range checks of the
// callers rely on them. BlockMap leaves the switch so that the final return also covers a value
// outside the enumeration.
FamilyKinds KindsOf(ViewFamily f) {
    switch (f) {
        case ViewFamily::Symbol:
            return {kSymbolKinds, 8, kViewBadItem};
        case ViewFamily::Colour:
            return {kColourKinds, 5, kViewBadColour};
        case ViewFamily::BlockMap:
            break;
    }
    return {kBlockMapKinds, 5, kViewBadItem};
}

// Resolves the address; on failure stores the code and returns null.
template <typename Table>
auto Resolve(Table* t, ViewFamily f, int kind, int item) -> decltype(&t->entries[0]) {
    // The table type is a template parameter so that a const table yields a const entry and a
    // writable table a writable one, with one body for getters and setters.
    int n = 0;
    const int code = ViewFamilyEntry(f, kind, item, &n);
    if (code != 0) {
        // The code is stored here, so the callers just return 0 when they get null.
        MapStoreResult(code);
        return nullptr;
    }
    // No bounds check is needed: a successful ViewFamilyEntry yields numbers from the kind tables,
    // which all lie inside the entry array.
    return &t->entries[n];
}

}  // namespace

// Built on the first call and shared from then on. The function-local static avoids depending on
// the initialisation order of other source files.
const ViewTable& ViewTableDefaults() {
    static const ViewTable defaults = BuildDefaults();
    return defaults;
}

// Copies whole entries, so user changes are lost and the used flags are cleared as well.
void ViewTableInit(ViewTable* table) { *table = ViewTableDefaults(); }

// memmove keeps the copy defined even when source and destination are the same table or overlap.
void ViewTableCopy(ViewTable* dst, const ViewTable* src) { std::memmove(dst, src, sizeof(ViewTable)); }

// Takes a raw entry number, not a kind and item. An unknown number sets the output to null and
// returns 0 without storing a result code, unlike Resolve.
int ViewTableLookup(ViewTable* table, int number, ViewEntry** out) {
    if (number < 0 || number >= kViewEntryCount) {
        *out = nullptr;
        return 0;
    }
    *out = &table->entries[number];
    return 1;
}

// Starts a new round of use tracking: style lookups such as ViewStyleForRoad set the flag, and the
// symbol setters report it to their callers.
void ViewTableClearUsed(ViewTable* table) {
    for (ViewEntry& e : table->entries) e.used = 0;
}

int ViewFamilyKindCount(ViewFamily family) { return KindsOf(family).count; }

// Kinds count from 1. A kind out of range simply has 0 items, and no result code is stored.
int ViewFamilyItemCount(ViewFamily family, int kind) {
    const FamilyKinds fk = KindsOf(family);
    if (kind < 1 || kind > fk.count) return 0;
    return fk.kinds[kind - 1].count;
}

// Turns a 1-based kind and item into an entry number. Symbol kind 2, item 3 is 92 + 3 - 1 = 94;
// colour kind 4, item 2 comes from the list and is 267. On failure it returns the code, leaves the
// output untouched and stores nothing, which is left to the caller.
int ViewFamilyEntry(ViewFamily family, int kind, int item, int* entry) {
    const FamilyKinds fk = KindsOf(family);
    // The kind is checked before the item because it indexes the array that holds the item count.
    if (kind < 1 || kind > fk.count) return kViewBadKind;
    const KindList& k = fk.kinds[kind - 1];
    if (item < 1 || item > k.count) return fk.itemCode;
    *entry = k.list ? k.list[item - 1] : k.first + item - 1;
    return 0;
}

// For symbol entries the extra byte is the large flag. The outputs are written only on success, so
// a caller must test the return value before reading them.
int ViewGetSymbol(const ViewTable* t, int kind, int item, int* visible, int* large) {
    const ViewEntry* e = Resolve(t, ViewFamily::Symbol, kind, item);
    if (!e) return 0;
    *visible = e->visible == 1 ? 1 : 0;
    *large = e->extra != 0 ? 1 : 0;
    return 1;
}

// Reads the defaults held in this table, not those of ViewTableDefaults. After OVMapSetUserLut
// they are the defaults that came with the loaded table.
int ViewGetDefaultSymbol(const ViewTable* t, int kind, int item, int* visible, int* large) {
    const ViewEntry* e = Resolve(t, ViewFamily::Symbol, kind, item);
    if (!e) return 0;
    *visible = e->defaultVisible == 1 ? 1 : 0;
    *large = e->defaultExtra != 0 ? 1 : 0;
    return 1;
}

// usedEntryChanged tells whether the entry has been used for drawing, not whether a value differs:
// setting the same values again on a used entry still reports true. It is left untouched on
// failure.
int ViewSetSymbol(ViewTable* t, int kind, int item, int visible, int large, bool* usedEntryChanged) {
    ViewEntry* e = Resolve(t, ViewFamily::Symbol, kind, item);
    if (!e) return 0;
    // Only 1 makes the symbol visible, while any non-zero value makes it large.
    e->visible = visible == 1 ? 1 : 0;
    e->extra = large != 0 ? 1 : 0;
    *usedEntryChanged = e->used != 0;
    return 1;
}

// what is a bit set: 1 restores visibility, 2 the large flag, 3 both.
int ViewDefaultSymbol(ViewTable* t, int kind, int item, int what, bool* usedEntryChanged) {
    ViewEntry* e = Resolve(t, ViewFamily::Symbol, kind, item);
    if (!e) return 0;
    // Checked before any write, so a bad selector leaves the entry as it was.
    if (what < 1 || what > 3) {
        MapStoreResult(kViewBadSelector);
        return 0;
    }
    if (what & 1) e->visible = e->defaultVisible;
    if (what & 2) e->extra = e->defaultExtra;
    *usedEntryChanged = e->used != 0;
    return 1;
}

int ViewGetColor(const ViewTable* t, int kind, int item, int* value) {
    const ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    *value = e->colour;
    return 1;
}

int ViewGetDefaultColor(const ViewTable* t, int kind, int item, int* value) {
    const ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    *value = e->defaultColour;
    return 1;
}

// Only the low byte is kept, so 300 is stored as 44. There is no range check here, whereas
// ViewSetGaiku accepts only 1..252.
int ViewSetColor(ViewTable* t, int kind, int item, int colour) {
    ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    e->colour = static_cast<std::uint8_t>(colour & 0xFF);
    return 1;
}

// Restores the colour alone; visibility has its own call, ViewDefaultVisible.
int ViewDefaultColor(ViewTable* t, int kind, int item) {
    ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    e->colour = e->defaultColour;
    return 1;
}

// Returns the stored byte unchanged, so a value other than 0 or 1 given to ViewSetVisible can be
// read back. ViewGetDefaultVisible, by contrast, reduces its answer to 0 or 1.
int ViewGetVisible(const ViewTable* t, int kind, int item, int* value) {
    const ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    *value = e->visible;
    return 1;
}

int ViewGetDefaultVisible(const ViewTable* t, int kind, int item, int* flag) {
    const ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    *flag = e->defaultVisible == 1 ? 1 : 0;
    return 1;
}

int ViewSetVisible(ViewTable* t, int kind, int item, int flag) {
    ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    // Stored as a byte, so 256 becomes 0. Code that tests for exactly 1, as the road lookup does,
    // treats every other value as hidden.
    e->visible = static_cast<std::uint8_t>(flag & 0xFF);
    return 1;
}

int ViewDefaultVisible(ViewTable* t, int kind, int item) {
    ViewEntry* e = Resolve(t, ViewFamily::Colour, kind, item);
    if (!e) return 0;
    e->visible = e->defaultVisible;
    return 1;
}

// For block-map entries bit 7 of the extra byte is the pattern switch. Kind 2, item 13 is entry
// 303 with default 0x99, which reads as 1; an extra of 0x09 reads as 0.
int ViewGetGaiku(const ViewTable* t, int kind, int item, int* colour, int* visible, int* pattern) {
    const ViewEntry* e = Resolve(t, ViewFamily::BlockMap, kind, item);
    if (!e) return 0;
    *colour = e->colour;
    *visible = e->visible == 1 ? 1 : 0;
    *pattern = (e->extra & 0x80) ? 1 : 0;
    return 1;
}

int ViewGetDefaultGaiku(const ViewTable* t, int kind, int item, int* colour, int* visible,
                        int* pattern) {
    const ViewEntry* e = Resolve(t, ViewFamily::BlockMap, kind, item);
    if (!e) return 0;
    *colour = e->defaultColour;
    *visible = e->defaultVisible == 1 ? 1 : 0;
    *pattern = (e->defaultExtra & 0x80) ? 1 : 0;
    return 1;
}

// mask chooses what to write: 1 colour, 2 visibility, 4 pattern, in any sum up to 7. Both checks
// come before the first write, so a refused call changes nothing, not even the parts that were
// valid.
int ViewSetGaiku(ViewTable* t, int kind, int item, int colour, int visible, int pattern, int mask) {
    ViewEntry* e = Resolve(t, ViewFamily::BlockMap, kind, item);
    if (!e) return 0;
    if (mask < 1 || mask > 7) {
        MapStoreResult(kViewBadSelector);
        return 0;
    }
    // The colour is checked only when it is to be written; with mask 2 or 4 the argument may hold
    // anything.
    if ((mask & 1) && (colour < 1 || colour > 252)) {
        MapStoreResult(kViewBadColour);
        return 0;
    }
    if (mask & 1) e->colour = static_cast<std::uint8_t>(colour);
    if (mask & 2) e->visible = visible == 1 ? 1 : 0;
    if (mask & 4) {
        // Only bit 7 changes and the low seven bits survive: switching on turns 0x09 into 0x89,
        // switching off turns 0x99 into 0x19.
        e->extra = static_cast<std::uint8_t>(pattern == 1 ? (e->extra | 0x80) : (e->extra & 0x7F));
    }
    return 1;
}

// Unlike the setter, this does not check the mask: 0 succeeds without changing anything and bits
// above 4 are ignored.
int ViewDefaultGaiku(ViewTable* t, int kind, int item, int mask) {
    ViewEntry* e = Resolve(t, ViewFamily::BlockMap, kind, item);
    if (!e) return 0;
    if (mask & 1) e->colour = e->defaultColour;
    if (mask & 2) e->visible = e->defaultVisible;
    // Restores the whole byte, the low seven bits included, not just the pattern bit.
    if (mask & 4) e->extra = e->defaultExtra;
    return 1;
}

// ---- Exports --------------------------------------------------------------------------------

namespace {

// The sample of a symbol item is clipped to this many dots square at the device context's origin.
constexpr int kSampleCell = 34;

// The returned pointer lies inside the map instance, so it must not be kept beyond the life of
// that map. Null means that the id could not be selected.
ViewTable* SelectTable(int id) {
    MapInstance* inst = MapSelect(id, 0);
    return inst ? &inst->draw.viewTable : nullptr;
}

}  // namespace

// The body is a function try block whose handlers come from OVMAP_EXPORT_GUARD, so an exception
// thrown inside is caught at the library's edge. The other exports have the same shape.
OVMAP_EXPORT int OVMapGetViewSymbol(int id, int kind, int item, int* visible, int* large) try {
    ViewTable* t = SelectTable(id);
    // The map is selected before the pointers are tested, so the selection takes place even when
    // an output pointer is null.
    if (!t || !visible || !large) return 0;
    return ViewGetSymbol(t, kind, item, visible, large);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDefaultViewSymbol(int id, int kind, int item, int* visible, int* large) try {
    ViewTable* t = SelectTable(id);
    if (!t || !visible || !large) return 0;
    return ViewGetDefaultSymbol(t, kind, item, visible, large);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetViewSymbol(int id, int kind, int item, int visible, int large) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    bool used = false;
    if (!ViewSetSymbol(&inst->draw.viewTable, kind, item, visible, large, &used)) return 0;
    // The flag is raised only for an entry that drawing has used; changing a symbol that was not
    // drawn leaves the view as it is.
    if (used) inst->view.styleChangePending = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDefaultViewSymbol(int id, int kind, int item, int what) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    bool used = false;
    if (!ViewDefaultSymbol(&inst->draw.viewTable, kind, item, what, &used)) return 0;
    // Same rule as in OVMapSetViewSymbol: restoring a default matters to the view only if the
    // entry was in use.
    if (used) inst->view.styleChangePending = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDispViewSymbol(int id, plat::Dc* dc, int x, int y, int kind, int item,
                                     int large, int) try {
    ViewTable* t = SelectTable(id);
    if (!t) return 0;
    int n = 0;
    const int code = ViewFamilyEntry(ViewFamily::Symbol, kind, item, &n);
    if (code != 0) {
        MapStoreResult(code);
        return 0;
    }
    // Tested after the address, so a bad kind or item stores its code even when no device context
    // is given.
    if (!dc) return 0;
    // The sample is the column-0 symbol of the entry's point kind.
    const ViewEntry& e = t->entries[n];
    const PointStyle* ps = nullptr;
    // Class 0xA9 and subtype 0x01 give 0xA901 again. The entry's visible flag is not consulted, so
    // a hidden symbol still has a sample.
    if (!ViewPointStyle(&ps, static_cast<std::uint16_t>(e.pointClass << 8 | e.pointSubtype))) return 0;
    const SymbolRecord* record = ps->symbol[0] != kNoSymbol ? StyleSymbolRecord(ps->symbol[0]) : nullptr;
    // A symbol number may have a record but no picture; the blit needs a bitmap, so the call
    // returns 0 here.
    if (!record || !record->bitmap) return 0;
    DrawStyle style;
    StyleFromSymbol(*record, &style, true);
    RasterCursor cursor{};
    // The right and bottom limits are the last dots inside the cell: 33 for a cell of 34 dots
    // counted from 0.
    cursor.clipRight = kSampleCell - 1;
    cursor.clipBottom = kSampleCell - 1;
    // The size follows the argument, not the large flag stored in the entry, so a caller can show
    // either size without changing the table.
    cursor.zoomX = cursor.zoomY = large != 0 ? kZoomLarge : kZoomNormal;
    SymbolBlitToDC(*dc, &cursor, kBlitCentreX | kBlitCentreY, x, y, style.Colour, record->bitmap);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetViewColor(int id, int kind, int item, int* colour) try {
    ViewTable* t = SelectTable(id);
    if (!t || !colour) return 0;
    return ViewGetColor(t, kind, item, colour);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDefaultViewColor(int id, int kind, int item, int* colour) try {
    ViewTable* t = SelectTable(id);
    if (!t || !colour) return 0;
    return ViewGetDefaultColor(t, kind, item, colour);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetViewColor(int id, int kind, int item, int colour) try {
    ViewTable* t = SelectTable(id);
    // Changes the table only: no redraw is started and no pending flag is raised here, unlike in
    // the symbol setters.
    return t ? ViewSetColor(t, kind, item, colour) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDefaultViewColor(int id, int kind, int item) try {
    ViewTable* t = SelectTable(id);
    return t ? ViewDefaultColor(t, kind, item) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetViewVisible(int id, int kind, int item, int* visible) try {
    ViewTable* t = SelectTable(id);
    if (!t || !visible) return 0;
    return ViewGetVisible(t, kind, item, visible);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDefaultViewVisible(int id, int kind, int item, int* visible) try {
    ViewTable* t = SelectTable(id);
    if (!t || !visible) return 0;
    return ViewGetDefaultVisible(t, kind, item, visible);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetViewVisible(int id, int kind, int item, int visible) try {
    ViewTable* t = SelectTable(id);
    return t ? ViewSetVisible(t, kind, item, visible) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDefaultViewVisible(int id, int kind, int item) try {
    ViewTable* t = SelectTable(id);
    return t ? ViewDefaultVisible(t, kind, item) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetViewGaiku(int id, int kind, int item, int* colour, int* visible,
                                   int* pattern) try {
    ViewTable* t = SelectTable(id);
    if (!t || !colour || !visible || !pattern) return 0;
    return ViewGetGaiku(t, kind, item, colour, visible, pattern);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetDefaultViewGaiku(int id, int kind, int item, int* colour, int* visible,
                                          int* pattern) try {
    ViewTable* t = SelectTable(id);
    if (!t || !colour || !visible || !pattern) return 0;
    return ViewGetDefaultGaiku(t, kind, item, colour, visible, pattern);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetViewGaiku(int id, int kind, int item, int colour, int visible,
                                   int pattern, int mask) try {
    ViewTable* t = SelectTable(id);
    return t ? ViewSetGaiku(t, kind, item, colour, visible, pattern, mask) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDefaultViewGaiku(int id, int kind, int item, int mask) try {
    ViewTable* t = SelectTable(id);
    return t ? ViewDefaultGaiku(t, kind, item, mask) : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetGaikuType(int id) try {
    MapInstance* inst = MapSelect(id, 0);
    // Reads the current view, while OVMapSetGaikuType writes the request, so a type just set need
    // not be returned at once. An id that cannot be selected gives 0, which also reads as type 0.
    return inst ? inst->view.current.blockType : 0;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetGaikuType(int id, int type) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    inst->view.request.blockType = type;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetRoadType(int id) try {
    MapInstance* inst = MapSelect(id, 0);
    // Reads the request, so it returns the last value set even before a redraw. Here failure is -1
    // and cannot be confused with type 0.
    return inst ? inst->view.request.roadType : -1;
} OVMAP_EXPORT_GUARD

// Any type is stored and read back; the road tables exist for one-pass (0) and layered (1)
// drawing, and every other type draws as one pass.
OVMAP_EXPORT int OVMapSetRoadType(int id, int type) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    inst->view.request.roadType = type;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetRoadMapType(int id) try {
    MapInstance* inst = MapSelect(id, 0);
    return inst ? inst->view.request.roadMapType : -1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetRoadMapType(int id, int type) try {
    MapInstance* inst = MapSelect(id, 0);
    // Types outside 0..2 are refused before the request is touched, so the earlier type stays.
    if (!inst || type < 0 || type > 2) return 0;
    inst->view.request.roadMapType = type;
    // The request and the redraw level must both be in place before MapDrawView runs. This setter
    // redraws at once and returns the result of the drawing instead of a plain 1.
    MapSetRedrawLevel(kMapRedrawFull);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

// Nothing copied is reported as 0 (2003 when there is no map at all).
OVMAP_EXPORT int OVMapGetUserLut(int id, void* buffer) try {
    if (MapCurrentInstance() == nullptr) {
        MapStoreResult(kMapDeleteUnknownId);
        return 0;
    }
    ViewTable* t = SelectTable(id);
    if (!t || !buffer) return 0;
    // The buffer must hold sizeof(ViewTable) bytes, as no size is passed. The copy is the raw
    // table with its defaults and used flags, so it fits only a library with the same entry
    // layout.
    std::memcpy(buffer, t, sizeof(ViewTable));
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapSetUserLut(int id, const void* table) try {
    ViewTable* t = SelectTable(id);
    if (!t || !table) return 0;
    // Replaces everything, defaults and used flags included, so later calls that restore defaults
    // go back to the values of this table. The source must supply sizeof(ViewTable) bytes.
    std::memcpy(t, table, sizeof(ViewTable));
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetPalColor(int, int index) try {
    // The map id is ignored because the palette belongs to no single map. Only the low byte of the
    // index counts, so 256 looks up 0.
    return PaletteFind(static_cast<std::uint8_t>(index & 0xFF));
} OVMAP_EXPORT_GUARD

// The file exports of the style table and the CSV layers have no body in the engine: they
// select the map and report failure.
OVMAP_EXPORT int OVMapAddCSVLayer(int id, const char*) try {
    MapSelectInstance(id);
    return 0;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSaveCSVLayer(int id, const char*) try {
    MapSelectInstance(id);
    return 0;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapReadQMTable(int id, const char*) try {
    // The 0 comes back for a valid map too, so it says nothing about the id.
    MapSelectInstance(id);
    return 0;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSaveQMTable(int id, const char*) try {
    MapSelectInstance(id);
    return 0;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapReadViewTable(int id, const char*) try {
    // A caller that wants to save or load the table can exchange it in memory through
    // OVMapGetUserLut and OVMapSetUserLut.
    MapSelectInstance(id);
    return 0;
} OVMAP_EXPORT_GUARD
OVMAP_EXPORT int OVMapSaveViewTable(int id, const char*) try {
    MapSelectInstance(id);
    return 0;
} OVMAP_EXPORT_GUARD
