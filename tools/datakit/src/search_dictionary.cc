// Writers of the place dictionary files, the prefecture list, the hex-ID flag file, the patch
// tables and the CD-ROM configuration file.
#include "datakit/search_dictionary.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "datakit/search_address_file.h"
#include "datakit/search_area_block.h"
#include "datakit/search_scramble.h"
#include "search_common.h"

namespace datakit {

namespace {

// Formats the search tables as text or bytes and refuses fields that would break their layout. The
// three dictionary texts run through entriesText into hierarchyText, one line per entry, so a
// given line number means the same entry in the name, code and reading files. The prefecture list
// uses fixed-width records, while the patch tables are unquoted CSV. Apart from
// writeDictionaryFiles, which stores its results scrambled, the functions hand the content back
// and leave the writing to the caller.
constexpr std::size_t kLevelOffset[4] = {0, 2, 5, 8};

void checkLevel(int level) {
    if (level < 0 || level > 3)
        throw std::invalid_argument("dictionary level outside 0..3: " + std::to_string(level));
}

bool holdsAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

using search_detail::folderFile;

}  // namespace

Bytes hierarchyText(const std::vector<HierarchyLine>& lines) {
    ByteWriter w;
    for (const auto& l : lines) {
        checkLevel(l.level);
        // A stray LF would add a line here and shift the numbering against the other two
        // dictionary files.
        if (holdsAny(l.text, "\n")) throw std::invalid_argument("dictionary text holds an LF");
        w.u8('0' + l.level).raw(l.text).u8('\n');
    }
    return w.take();
}

// Drops the ID groups that the lines above already give: 13101004001 at level 3 leaves "001", and
// the secondary 13101006000 at level 2 becomes "006000!". Only the length is checked, since the
// district group may be written in hex.
std::string placeCodeLineText(std::string_view placeId, int level, bool secondary) {
    checkLevel(level);
    if (placeId.size() != 11)
        throw std::invalid_argument("PlaceID must be 11 characters: " + std::string(placeId));
    std::string text(placeId.substr(kLevelOffset[level]));
    if (secondary) text += '!';
    return text;
}

namespace {

template <typename Text>
Bytes entriesText(const std::vector<DictionaryEntry>& entries, Text text) {
    std::vector<HierarchyLine> lines;
    lines.reserve(entries.size());
    for (const auto& e : entries) lines.push_back({e.level, text(e)});
    return hierarchyText(lines);
}

}  // namespace

Bytes placeNameText(const std::vector<DictionaryEntry>& entries) {
    return entriesText(entries, [](const DictionaryEntry& e) { return e.name; });
}

Bytes placeCodeText(const std::vector<DictionaryEntry>& entries) {
    return entriesText(entries, [](const DictionaryEntry& e) {
        return placeCodeLineText(e.placeId, e.level, e.secondary);
    });
}

Bytes readingText(const std::vector<DictionaryEntry>& entries) {
    return entriesText(entries, [](const DictionaryEntry& e) { return e.reading; });
}

std::vector<std::string> runningNames(const std::vector<DictionaryEntry>& entries) {
    std::vector<std::string> parts;  // the name part of each level of the current line
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        checkLevel(e.level);
        // A line may go at most one level below the line before it, and the first line must have
        // level 0.
        if (static_cast<std::size_t>(e.level) > parts.size())
            throw std::invalid_argument("dictionary line skips a level: " + e.placeId);
        // Cutting back first removes the previous sibling and what hung below it: after levels 0,
        // 1, 2 a new level 1 keeps just the prefecture's part.
        parts.resize(static_cast<std::size_t>(e.level));
        parts.push_back(e.name);
        std::string full;
        for (const auto& p : parts) full += p;
        out.push_back(std::move(full));
    }
    return out;
}

// A folder without its final "/" throws before the first file is written.
void writeDictionaryFiles(const std::string& folder, const std::vector<DictionaryEntry>& entries) {
    writeScrambledFile(folderFile(folder, kPlaceNameFileName), placeNameText(entries));
    writeScrambledFile(folderFile(folder, kPlaceCodeFileName), placeCodeText(entries));
    writeScrambledFile(folderFile(folder, kReadingFileName), readingText(entries));
}

Bytes prefectureListBytes(const std::vector<PrefectureListRecord>& records) {
    ByteWriter w;
    char head[32];
    std::snprintf(head, sizeof head, "%zu", records.size());
    w.fixed(head, kPrefectureListHeaderBytes - 1, ' ').u8('\n');
    for (const auto& r : records) {
        // Spaces separate the fields and pad the record, so one inside a name would shift the
        // columns.
        if (r.name.empty() || holdsAny(r.name, " \t\r\n"))
            throw std::invalid_argument("prefecture list name empty or holding white space");
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " %.6f %.6f %d", r.first, r.second, r.line);
        const std::string text = r.name + numbers;
        // The last byte of the record is reserved for the LF.
        if (text.size() > kPrefectureListRecordBytes - 1)
            throw std::invalid_argument("prefecture list record longer than 62 bytes: " + text);
        w.fixed(text, kPrefectureListRecordBytes - 1, ' ').u8('\n');
    }
    return w.take();
}

Bytes hexIdFlagBytes(int number) {
    ByteWriter w;
    w.raw(std::to_string(number)).raw(std::string_view("\r\n"));
    w.padTo(kHexIdFlagFileBytes, 0);
    return w.take();
}

std::uint32_t areaCellKeyOf(double longitude, double latitude) {
    return areaCellKey(searchAbsFromDegrees(longitude, latitude));
}

namespace {

// Fields go out without quotes, so a separator inside one could not be told from a real one.
void checkCsvField(std::string_view field, std::string_view what) {
    if (holdsAny(field, ",\r\n"))
        throw std::invalid_argument(std::string(what) + " holds a comma or line end");
}

void checkId(std::string_view id) {
    checkCsvField(id, "patch ID");
    if (id.size() != 11) throw std::invalid_argument("patch ID must be 11 characters: " + std::string(id));
}

// "E%3d.%02d%02d%02d" / "N%2d.%02d%02d%02d" of degrees rounded to the hundredth second.
std::string dmsText(char hemisphere, double degrees, int degreeWidth) {
    // Written as a negation so that NaN is refused too.
    if (!(degrees >= 0)) throw std::invalid_argument("position must be east / north");
    // Rounding once to whole hundredths lets carries run up into the degrees, so the seconds
    // cannot show 60. 35.681 gives 12845160, which splits into 35 degrees, 40 minutes and 51.60
    // seconds: "N35.405160".
    const long long hundredths = std::llround(degrees * 360000.0);
    const long long deg = hundredths / 360000;
    const long long min = hundredths / 6000 % 60;
    const long long sec = hundredths / 100 % 60;
    const long long hs = hundredths % 100;
    char buf[48];
    // The degrees are zero filled to their width: 5 degrees east becomes "E005.000000".
    std::snprintf(buf, sizeof buf, "%c%0*lld.%02lld%02lld%02lld", hemisphere, degreeWidth, deg, min,
                  sec, hs);
    return buf;
}

}  // namespace

std::string mapPatchCsv(const std::vector<MapPatch>& patches, std::string_view lineEnd) {
    std::string out;
    for (const auto& p : patches) {
        checkId(p.oldId);
        checkId(p.newId);
        char key[16];
        // Upper-case hex without leading zeros: key 0x00020003 is written as 20003.
        std::snprintf(key, sizeof key, "%X", static_cast<unsigned>(p.cellKey));
        out += key;
        out += ',' + p.oldId + ',' + p.newId;
        out += lineEnd;
    }
    return out;
}

std::string addrPatchLonText(double longitude) { return dmsText('E', longitude, 3); }
std::string addrPatchLatText(double latitude) { return dmsText('N', latitude, 2); }

std::string addrPatchCsv(const std::vector<AddrPatch>& patches, std::string_view lineEnd) {
    std::string out;
    for (const auto& p : patches) {
        checkId(p.placeId);
        checkCsvField(p.lonText, "longitude text");
        checkCsvField(p.latText, "latitude text");
        // Both limits match dmsText: a letter, three or two degree digits, a point and six digits.
        if (p.lonText.size() > 11) throw std::invalid_argument("longitude text longer than 11");
        if (p.latText.size() > 10) throw std::invalid_argument("latitude text longer than 10");
        out += p.placeId + ',' + std::to_string(p.banchi) + ',' + std::to_string(p.go) + ',' +
               p.lonText + ',' + p.latText;
        out += lineEnd;
    }
    return out;
}

std::string cdromConfigText(std::string_view driveRoot) {
    if (driveRoot.empty() || holdsAny(driveRoot, "\r\n"))
        throw std::invalid_argument("drive root empty or holding a line end");
    return "CD-ROM DRIVE=" + std::string(driveRoot) + "\n";
}

}  // namespace datakit
