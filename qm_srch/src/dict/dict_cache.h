// The dictionary caches: the whole plain text of the code file (at most 3 MiB) and of the name
// file (at most 8 MiB) with the name cache's window and the prefecture sections of the name
// file. Loaded by the first operation that needs them, released by the end of the search.
// A file larger than its cache is refused (not cut) and the cache stays unloaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qmsrch {

inline constexpr std::size_t kCodeCacheMax = 3145728;
inline constexpr std::size_t kNameCacheMax = 8388608;
inline constexpr int kPrefectureCount = 47;

// Statuses of the loads and of the whole-file reads.
inline constexpr int kDictLoaded = 0;
inline constexpr int kDictMissing = -1;   // the file cannot be opened
inline constexpr int kDictTooLarge = -2;  // larger than the cache
inline constexpr int kDictNoMemory = -21;

// Reads and descrambles (from key position 0) a whole file of at most `limit` bytes.
int ReadScrambledFile(std::string_view path, std::size_t limit, std::string& out);
// Reads a whole file that is not scrambled, of at most `limit` bytes.
int ReadPlainFile(std::string_view path, std::size_t limit, std::string& out);

// The code cache: loaded from the search data folder's "dcode.txt" when it is not loaded.
int LoadCodeCache();
std::string_view CodeCacheText();

// The name cache and its window (a part of it with the line number of its first line).
int LoadNameCache();
bool NameCacheLoaded();
std::size_t NameCacheSize();
struct NameWindow {
    std::string_view text;
    std::uint32_t firstLine = 0;
};
NameWindow NameCacheWindow();
// Narrows the window to `length` bytes from `offset` of the cache, whose first line is
// `firstLine`; false (window unchanged) when that is not inside the cache.
bool SetNameCacheWindow(std::size_t offset, std::size_t length, std::uint32_t firstLine);
// The whole cache again.
void ResetNameCacheWindow();

// The prefecture sections of the name cache, in file order: byte length and first line of
// each level-0 line's section; zero until the first search over the whole cache fills them.
struct PrefectureSection {
    std::uint32_t length = 0;
    std::uint32_t firstLine = 0;
    std::uint32_t offset = 0;  // where the section begins in the cache
};
const std::array<PrefectureSection, kPrefectureCount + 1>& PrefectureSections();
// Records the sections from a walk over the whole cache, when none are recorded yet.
void RecordPrefectureSections(std::string_view text);

// Frees both caches and clears the sections and the window.
void ReleaseDictCaches();

}  // namespace qmsrch
