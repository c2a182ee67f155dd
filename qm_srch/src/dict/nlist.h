// nlists (the word search's result lists) and the word search over the place hierarchy files:
// the block search of a file, the search of the name cache, the prefecture list and the places
// one level below a result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qm_srch/place.h"

namespace qmsrch {

// Statuses of the searches.
inline constexpr int kNlistOk = 0;
inline constexpr int kNlistMissing = -1;
inline constexpr int kNlistNoMemory = -2;

// Adds a place (its full name and line) to a list: to the node of that name, or as a new node
// at the end. Null on a negative line, a null name or no memory (the list is then unchanged).
NlistNode* NlistAddLine(NlistNode* list, std::string_view name, int line);

// The search mode: below 2 files are searched in blocks and words match at any byte; from 2 the
// name cache is searched and a match must begin at a multiple of the mode.
int SearchMode();
void SetSearchMode(int mode);

// The last occurrence of `word` in `text` that begins at a multiple of `align` (any offset for
// an align of 1 or less); npos when there is none.
std::size_t ReverseFindWord(std::string_view text, std::string_view word, int align);

// The block search of a hierarchy file; `error` receives 0, -1 or -2.
NlistNode* SearchNameList(const std::vector<std::string>& words, std::string_view path, int& error,
                          int limit);
// The search of the name cache window; `error` receives 0, -1 (too large) or -2.
NlistNode* SearchNameCache(const std::vector<std::string>& words, int& error, int limit);
// The reading search over a hierarchy file in the current mode.
NlistNode* SearchReadingList(const std::vector<std::string>& words, std::string_view path,
                             int& error, int limit);

// A call that searches the same files many times (the address text search) keeps each file its
// block searches read, read whole the first time, from BeginBlockFileUse to its
// EndBlockFileUse; nothing is kept past the call. The calls may nest.
void BeginBlockFileUse();
void EndBlockFileUse();

// VandelWord2Nlist with owned words.
int WordToNlist(const std::vector<std::string>& words, NlistNode** out, int limit);

}  // namespace qmsrch
