// Readings of places kept in memory per prefecture, with the identity of the files they came from.
#include "kept_readings.h"

#include <chrono>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "dict_cache.h"
#include "place_ids.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "readings.h"
#include "search_state.h"

namespace qmsrch {
namespace {

constexpr std::size_t kIndexRecord = 13;
// The largest reading file kept in memory; a larger one is read per lookup.
constexpr std::size_t kKeptFileMax = 64u << 20;
// A reading line is kept up to this many bytes, as the file lookup keeps it.
constexpr std::size_t kLineKeep = 4096;
// A file's times tell a change only when it lies in another tick of its file system's clock
// (whole seconds, or two on FAT) than the moment it was read: files whose last change lies less
// than this before that moment are not trusted beyond the call that read them.
constexpr std::int64_t kSettledNanoseconds = 2'000'000'000 + 100'000'000;

using Identity = plat::FileIdentity;

Identity IdentityOf(const std::string& systemPath) {
    const auto host = plat::NativePath(systemPath);
    return host ? plat::FileIdentityOfNative(*host) : Identity{};
}

KeptReadingsClock g_clock = nullptr;

std::int64_t Now() {
    if (g_clock) return g_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Prefecture {
    Identity index, data;
    bool settled = false;   // both files had settled when they were read
    bool checked = false;   // known to be the files they came from, in the current call
    std::unordered_map<std::string, std::uint32_t> exact;     // id characters 2..10 -> line
    std::unordered_map<std::string, std::uint32_t> district;  // characters 2..7 -> first line
    std::vector<std::string> lines;
};

// Keyed by the index file's path (the data folder and the prefecture).
std::map<std::string, Prefecture> g_kept;
std::uint64_t g_generation = 1;

// Splits a reading data text into its lines (CR, LF or CR LF end a line; a last line without a
// line end counts when it is not empty).
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    bool afterCr = false;
    for (const char c : text) {
        if (c == '\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        if (line.size() < kLineKeep) line.push_back(c);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Reads a prefecture's two files into memory; null when they cannot be kept.
const Prefecture* Load(const std::string& indexPath, const std::string& dataPath) {
    Prefecture p;
    const std::int64_t moment = Now();
    p.index = IdentityOf(indexPath);
    p.data = IdentityOf(dataPath);
    if (!p.index.exists || !p.data.exists) return nullptr;
    std::string index, data;
    if (ReadScrambledFile(indexPath, kKeptFileMax, index) != kDictLoaded ||
        ReadScrambledFile(dataPath, kKeptFileMax, data) != kDictLoaded)
        return nullptr;
    // A file replaced while it was read is not kept.
    if (IdentityOf(indexPath) != p.index || IdentityOf(dataPath) != p.data) return nullptr;
    p.settled = p.index.modified < moment - kSettledNanoseconds &&
                p.index.changed < moment - kSettledNanoseconds &&
                p.data.modified < moment - kSettledNanoseconds &&
                p.data.changed < moment - kSettledNanoseconds;
    const std::size_t records = index.size() / kIndexRecord;
    p.exact.reserve(records);
    for (std::size_t r = 0; r < records; ++r) {
        const char* c = index.data() + r * kIndexRecord;
        const auto line = static_cast<std::uint32_t>(r);
        p.exact.emplace(std::string(c + 2, 9), line);
        p.district.emplace(std::string(c + 2, 6), line);
    }
    p.lines = LinesOf(data);
    p.checked = true;  // read in this call
    ++g_generation;
    return &(g_kept[indexPath] = std::move(p));
}

bool g_inUse = false;  // between BeginKeptReadingUse and EndKeptReadingUse

// The kept readings of a prefecture's files, read when needed; null when they cannot be kept.
// Within a call that uses them, readings kept before it are used once a look at both files
// (one status call each) finds them settled and unchanged since they were read.
const Prefecture* Kept(const std::string& indexPath, const std::string& dataPath) {
    if (auto it = g_kept.find(indexPath); it != g_kept.end()) {
        Prefecture& p = it->second;
        if (p.checked) return &p;
        if (g_inUse && p.settled && IdentityOf(indexPath) == p.index && IdentityOf(dataPath) == p.data) {
            p.checked = true;
            return &p;
        }
        g_kept.erase(it);
        ++g_generation;
    }
    try {
        return Load(indexPath, dataPath);
    } catch (const std::bad_alloc&) {
        g_kept.erase(indexPath);
        ++g_generation;
        return nullptr;
    }
}

const Prefecture* KeptFor(std::string_view id) {
    const std::string pp(id.substr(0, 2));
    return Kept(SearchDataFolder() + "kanaIndex" + pp, SearchDataFolder() + "kanaData" + pp);
}

}  // namespace

int KeptPlaceIdToReading(std::string_view id, std::string& out) {
    out.clear();
    if (!IsCallerPlaceId(id)) return PlaceIdToReading(id, out);
    const Prefecture* p = KeptFor(id);
    if (!p) return PlaceIdToReading(id, out);
    const bool district = IsDistrictId(id);
    const auto& map = district ? p->district : p->exact;
    const auto it = map.find(std::string(id.substr(2, district ? 6 : 9)));
    if (it == map.end() || it->second >= p->lines.size()) return 1;
    out = p->lines[it->second];
    if (district) DropBlockNumber(out);
    out.resize(plat::Cp932CutLength(out, kReadingMax));
    return 0;
}

bool KeptReadingsCurrent(std::string_view id) {
    return !IsCallerPlaceId(id) || KeptFor(id) != nullptr;
}

void BeginKeptReadingUse() { g_inUse = true; }

void EndKeptReadingUse() {
    g_inUse = false;
    for (auto& [path, p] : g_kept) p.checked = false;
}

void ReleaseKeptReadings() {
    g_kept.clear();
    ++g_generation;
}

std::uint64_t KeptReadingsGeneration() { return g_generation; }

void SetKeptReadingsClock(KeptReadingsClock clock) { g_clock = clock; }

}  // namespace qmsrch
