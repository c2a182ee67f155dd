// Loading of the patch tables.
#include "patch_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// A line of exactly 1,023 bytes is still kept; a longer one is dropped whole rather than cut, so
// no row comes from part of a line.
constexpr std::size_t kLineMax = 1023;

// MapPatchTable and AddrPatchTable return views straight into these vectors, so a span taken
// earlier must not be used after a reload or a free.
std::vector<MapPatchRow> g_map;
std::vector<AddrPatchRow> g_addr;

// The lines of a text file; lines longer than kLineMax are left out.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    plat::TextReader reader = plat::TextReader::Open(path);
    if (!reader.IsOpen()) return false;
    std::string line;
    while (reader.ReadLine(line))
        if (line.size() <= kLineMax) lines.push_back(line);
    return true;
}

// Splits at every comma and keeps empty fields: "a,,b" gives three tokens, and an empty line gives
// one empty token.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> t;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = line.find(',', at);
        t.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return t;
        at = comma + 1;
    }
}

void CopyField(const std::string& token, char* field, std::size_t bytes) {
    plat::Cp932Copy(field, bytes, token);
}

}  // namespace

void LoadPatchTables() {
    // Emptied first, so a file that cannot be opened leaves no rows of an earlier folder behind.
    FreePatchTables();
    const std::string& folder = SearchDataFolder();
    std::vector<std::string> lines;
    if (ReadLines(folder + "mappatch.csv", lines)) {
        for (const std::string& line : lines) {
            // Zeroed, so columns missing from a short line stay 0 or empty; the row is added even
            // then.
            MapPatchRow row{};
            const auto t = Tokens(line);
            unsigned long code = 0;
            // The code is hexadecimal: "1A2B" gives 6699, and text that does not start with a hex
            // number leaves 0.
            if (!t.empty() && std::sscanf(t[0].c_str(), "%lx", &code) == 1)
                row.code = static_cast<std::uint32_t>(code);
            if (t.size() > 1) CopyField(t[1], row.oldId, sizeof row.oldId);
            if (t.size() > 2) CopyField(t[2], row.newId, sizeof row.newId);
            g_map.push_back(row);
        }
    }
    // ReadLines appends, so without this the map lines would be parsed again as address rows.
    lines.clear();
    if (ReadLines(folder + "adrspatch.csv", lines)) {
        for (const std::string& line : lines) {
            AddrPatchRow row{};
            const auto t = Tokens(line);
            if (!t.empty()) CopyField(t[0], row.id, sizeof row.id);
            if (t.size() > 1)
                row.first = static_cast<std::int32_t>(std::strtol(t[1].c_str(), nullptr, 10));
            if (t.size() > 2)
                row.second = static_cast<std::int32_t>(std::strtol(t[2].c_str(), nullptr, 10));
            if (t.size() > 3) CopyField(t[3], row.name1, sizeof row.name1);
            if (t.size() > 4) CopyField(t[4], row.name2, sizeof row.name2);
            g_addr.push_back(row);
        }
    }
}

void FreePatchTables() {
    g_map.clear();
    g_map.shrink_to_fit();
    g_addr.clear();
    g_addr.shrink_to_fit();
}

std::span<const MapPatchRow> MapPatchTable() { return g_map; }
std::span<const AddrPatchRow> AddrPatchTable() { return g_addr; }

}  // namespace qmsrch
