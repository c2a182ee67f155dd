// The code and name caches of the place dictionary, the name cache's window and the
// prefecture sections.
#include "dict_cache.h"

#include <new>

#include "hierarchy.h"
#include "kept_readings.h"
#include "platform/file.h"
#include "scramble.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Holds the decoded text of the code and name files in process-wide caches, each read from the
// search data folder on first load and kept until release. The name cache also has a window,
// stored as offsets into its text, and a table of sections that is filled once from a walk over
// the text. Views handed out point into the cached strings, so they must not be used after
// ReleaseDictCaches.
struct Cache {
    std::string text;
    bool loaded = false;
};

Cache g_code;
Cache g_name;
std::size_t g_windowOffset = 0;
std::size_t g_windowLength = 0;
std::uint32_t g_windowFirstLine = 0;
std::array<PrefectureSection, kPrefectureCount + 1> g_sections{};

int LoadCache(Cache& cache, const char* name, std::size_t limit) {
    if (cache.loaded) return kDictLoaded;
    std::string text;
    const int st = ReadScrambledFile(SearchDataFolder() + name, limit, text);
    // The file is read into a local string, so a failed load leaves the cache unloaded and the
    // next call tries again.
    if (st != kDictLoaded) return st;
    cache.text = std::move(text);
    cache.loaded = true;
    return kDictLoaded;
}

}  // namespace

int ReadPlainFile(std::string_view path, std::size_t limit, std::string& out) {
    out.clear();
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return kDictMissing;
    const auto size = file.Size();
    if (!size) return kDictMissing;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (*size > limit) return kDictTooLarge;
    try {
        out.resize(static_cast<std::size_t>(*size));
    } catch (const std::bad_alloc&) {
        return kDictNoMemory;
    }
    std::size_t got = 0;
    if (!file.Read(out.data(), out.size(), got)) {
        out.clear();
        return kDictMissing;
    }
    // A read that returns fewer bytes than the reported size is accepted, and the text is cut to
    // what arrived.
    out.resize(got);
    return kDictLoaded;
}

int ReadScrambledFile(std::string_view path, std::size_t limit, std::string& out) {
    const int st = ReadPlainFile(path, limit, out);
    if (st == kDictLoaded)
        DescrambleData(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()),
                       0);
    return st;
}

int LoadCodeCache() { return LoadCache(g_code, "dcode.txt", kCodeCacheMax); }
std::string_view CodeCacheText() { return g_code.text; }

int LoadNameCache() {
    const bool was = g_name.loaded;
    const int st = LoadCache(g_name, "dname.txt", kNameCacheMax);
    // Only the load that fills the cache resets the window; later calls leave a narrowed window as
    // it is.
    if (st == kDictLoaded && !was) ResetNameCacheWindow();
    return st;
}
bool NameCacheLoaded() { return g_name.loaded; }
std::size_t NameCacheSize() { return g_name.text.size(); }

NameWindow NameCacheWindow() {
    return {std::string_view(g_name.text).substr(g_windowOffset, g_windowLength),
            g_windowFirstLine};
}

bool SetNameCacheWindow(std::size_t offset, std::size_t length, std::uint32_t firstLine) {
    // Comparing length with the space left avoids an overflow in offset + length.
    if (offset > g_name.text.size() || length > g_name.text.size() - offset) return false;
    g_windowOffset = offset;
    g_windowLength = length;
    g_windowFirstLine = firstLine;
    return true;
}

void ResetNameCacheWindow() {
    g_windowOffset = 0;
    g_windowLength = g_name.text.size();
    g_windowFirstLine = 0;
}

const std::array<PrefectureSection, kPrefectureCount + 1>& PrefectureSections() {
    return g_sections;
}

void RecordPrefectureSections(std::string_view text) {
    // A recorded first section has a non-zero length, so a non-zero entry 0 means the table is
    // already filled.
    if (g_sections[0].length != 0 || g_sections[0].offset != 0 || g_sections[0].firstLine != 0)
        return;
    std::array<std::size_t, kPrefectureCount> at{};
    int n = 0;
    std::size_t offset = 0;
    ForEachHierarchyLine(text, [&](std::uint32_t number, std::string_view line) {
        if (!line.empty() && line[0] == '0' && n < kPrefectureCount) {
            at[static_cast<std::size_t>(n)] = offset;
            g_sections[static_cast<std::size_t>(n)].firstLine = number;
            ++n;
        }
        // The added 1 is the line feed, which the walk strips from the line.
        offset += line.size() + 1;
        return true;
    });
    for (int i = 0; i < n; ++i) {
        // A section runs to the next level-0 line, the last one to the end of the text. Starts at
        // 0 and 120 in 300 bytes give lengths 120 and 180.
        const std::size_t end = i + 1 < n ? at[static_cast<std::size_t>(i) + 1] : text.size();
        auto& s = g_sections[static_cast<std::size_t>(i)];
        s.offset = static_cast<std::uint32_t>(at[static_cast<std::size_t>(i)]);
        s.length = static_cast<std::uint32_t>(end - at[static_cast<std::size_t>(i)]);
    }
}

void ReleaseDictCaches() {
    g_code = Cache();
    g_name = Cache();
    g_windowOffset = g_windowLength = 0;
    g_windowFirstLine = 0;
    // Clearing the table lets RecordPrefectureSections fill it again for newly loaded text.
    g_sections = {};
    ReleaseKeptReadings();
}

}  // namespace qmsrch
