// The reading lookups over "kanaIndex<PP>" and "kanaData<PP>".
#include "readings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dict_cache.h"
#include "place_ids.h"
#include "platform/file.h"
#include "platform/text.h"
#include "qm_srch/place.h"
#include "scramble.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Turns place ids into readings through two parallel files: the ordinal of a matching index record
// is the line number of its reading in the data file. A single id streams the data file up to the
// wanted line, while a list of rows loads both files whole and walks each of them once. District
// ids match on a shorter prefix and lose the block number from their reading. The two exported
// functions check their pointers and turn an allocation failure into -1, so the code below them
// may throw std::bad_alloc.
constexpr std::size_t kIndexRecord = 13;
constexpr std::size_t kChunkRecords = 10240;
constexpr std::size_t kDataBlock = kIndexRecord * kChunkRecords;
constexpr std::size_t kListFileMax = 4000000;
// A reading line is kept up to this many bytes; what is longer is cut at the end.
constexpr std::size_t kLineKeep = 4096;

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// The line `target` of the reading data file: lines end with CR, LF or CR LF.
int ReadDataLine(const std::string& path, std::uint32_t target, std::string& out) {
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return -1;
    std::vector<unsigned char> block;
    try {
        block.resize(kDataBlock);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::uint32_t line = 0;
    // Kept across blocks, so a CR that ends one block and the LF that opens the next still count
    // as one line end.
    bool afterCr = false;
    bool first = true;
    out.clear();
    for (;;) {
        std::size_t got = 0;
        if (!file.Read(block.data(), kDataBlock, got) || got == 0) break;
        // The flag tells the first block from the later ones, so `first` may change only after
        // this call.
        DescrambleData(block.data(), static_cast<int>(got), first ? 0 : 1);
        first = false;
        for (std::size_t i = 0; i < got; ++i) {
            const char c = static_cast<char>(block[i]);
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                if (line == target) return 0;
                ++line;
                continue;
            }
            if (line == target && out.size() < kLineKeep) out.push_back(c);
        }
    }
    // The last line counts without its line end.
    return line == target && !out.empty() ? 0 : 1;
}

}  // namespace

bool IsDistrictId(std::string_view id) {
    return id.size() >= 11 && id.substr(8, 3) == "000" && id.substr(5, 3) != "000" &&
           id.substr(2, 3) != "000";
}

// Walking back byte by byte cannot split a character: CP932 trail bytes start at 0x40, above the
// digits and the hyphen.
void DropBlockNumber(std::string& reading) {
    std::size_t n = reading.size();
    while (n > 1 && IsNumberByte(reading[n - 1])) --n;
    reading.resize(n);
}

int PlaceIdToReading(std::string_view id, std::string& out) {
    out.clear();
    if (!IsCallerPlaceId(id)) return -1;
    const bool district = IsDistrictId(id);
    const std::string pp(id.substr(0, 2));
    std::uint32_t count = 0;
    std::uint32_t found = 0;
    std::vector<std::uint8_t> record;
    const std::int16_t st = SearchScrambledRecords(
        SearchDataFolder() + "kanaIndex" + pp, kIndexRecord, kChunkRecords,
        [&](std::span<const std::uint8_t> r) {
            const auto* c = reinterpret_cast<const char*>(r.data());
            // The two prefecture digits are skipped because the file name already fixes them. A
            // district compares the 6 digits of its city and district groups, a full id all 9 that
            // remain.
            const bool hit = district ? std::memcmp(c + 2, id.data() + 2, 6) == 0
                                      : std::memcmp(c + 2, id.data() + 2, 9) == 0;
            // `count` has to advance for each record seen, hit or not, or `found` would point at
            // the wrong line of the data file.
            if (hit) found = count;
            ++count;
            return hit;
        },
        record);
    if (st == -1) return 1;
    if (st != 0) return -1;
    const int r = ReadDataLine(SearchDataFolder() + "kanaData" + pp, found, out);
    if (r != 0) {
        out.clear();
        return r < 0 ? -1 : 1;
    }
    if (district) DropBlockNumber(out);
    out.resize(plat::Cp932CutLength(out, kReadingMax));
    return 0;
}

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t VandelPlaceID2PlaceKana(const char* id, char* out) {
    if (!id || !out) return -1;
    try {
        std::string reading;
        // Reading up to 12 bytes lets an id longer than 11 reach the check with its excess
        // visible.
        const int st = PlaceIdToReading(std::string_view(id, ::strnlen(id, 12)), reading);
        if (st != 0) return static_cast<std::int16_t>(st);
        // Blanks go before the copy; `out` needs room for 1000 bytes and is left untouched when
        // the lookup fails.
        reading.erase(std::remove(reading.begin(), reading.end(), ' '), reading.end());
        CopyBounded(reading, out, kReadingMax + 1);
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

namespace {

struct MatchedRow {
    PlaceIdRow* row;
    std::uint32_t line;
};

// The first row sets the prefecture and the district mode for the whole list, which ends at a row
// with an empty id. Each index record is compared with the current row only, so the rows have to
// stand in index order.
int Info(PlaceIdRow* rows, char** text) {
    if (rows[0].id[0] == 0) return 0;
    const std::string first(rows[0].id, ::strnlen(rows[0].id, 11));
    if (!IsCallerPlaceId(first)) return -1;
    const bool district = IsDistrictId(first);
    const std::string pp = first.substr(0, 2);
    std::string index;
    if (ReadScrambledFile(SearchDataFolder() + "kanaIndex" + pp, kListFileMax, index) !=
        kDictLoaded)
        return -1;

    std::vector<MatchedRow> matched;
    PlaceIdRow* row = rows;
    char previous[11] = {};  // the id the last matched row had before its match
    const std::size_t records = index.size() / kIndexRecord;
    for (std::size_t k = 0; k < records && row->id[0] != 0; ++k) {
        const char* rec = index.data() + k * kIndexRecord;
        bool hit = std::memcmp(rec, row->id, 11) == 0;
        // A district row takes the first record that shares its 8 leading digits. After a row
        // 13101001000 has matched, a second row with that same id does not take the district's
        // next record, because the record still begins with the previous id's 8 digits.
        if (!hit && district && std::memcmp(rec, row->id, 8) == 0)
            hit = row == rows || std::memcmp(rec, previous, 8) != 0;
        if (!hit) continue;
        // The old id has to be saved before the record's id overwrites it in the caller's row.
        std::memcpy(previous, row->id, 11);
        std::memcpy(row->id, rec, 11);
        row->line = static_cast<std::uint32_t>(k);
        matched.push_back({row, static_cast<std::uint32_t>(k)});
        ++row;
    }
    if (matched.empty()) return 0;

    std::string data;
    if (ReadScrambledFile(SearchDataFolder() + "kanaData" + pp, kListFileMax, data) != kDictLoaded)
        return -1;
    std::string result;
    std::size_t next = 0;
    std::uint32_t line = 0;
    std::size_t at = 0;
    // `matched` holds rising line numbers without duplicates, so one forward pass over the data
    // serves all rows.
    while (next < matched.size() && at < data.size()) {
        const std::size_t lf = data.find('\n', at);
        const std::size_t end = lf == std::string::npos ? data.size() : lf + 1;
        if (line == matched[next].line) {
            std::string piece = data.substr(at, end - at);
            if (lf == std::string::npos) piece += '\n';  // the file's last line, as if ended
            PlaceIdRow* r = matched[next].row;
            // The row gets its district id back, and the trailing number is blanked rather than
            // removed, so the line keeps its length: "X1-2" becomes "X" and three blanks.
            if (district && std::memcmp(r->id + 8, "000", 3) != 0) {
                std::memcpy(r->id + 8, "000", 3);
                std::size_t body = piece.size();
                while (body > 0 && (piece[body - 1] == '\n' || piece[body - 1] == '\r')) --body;
                for (std::size_t i = body; i > 1 && IsNumberByte(piece[i - 1]); --i)
                    piece[i - 1] = ' ';
            }
            result += piece;
            ++next;
        }
        ++line;
        at = end;
    }
    // Allocated with malloc because the block passes to the caller, who releases it with free.
    char* out = static_cast<char*>(std::malloc(result.size() + 1));
    if (!out) return -1;
    std::memcpy(out, result.data(), result.size());
    out[result.size()] = 0;
    *text = out;
    return 0;
}

}  // namespace

QMSRCH_EXPORT int VandelPlaceID2Info(PlaceIdRow** rows, char** text) {
    if (!text) return -1;
    *text = nullptr;
    if (!rows || !*rows) return -1;
    try {
        return Info(*rows, text);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
