// nlists and the word search over the place hierarchy files.
#include "nlist.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "dict_cache.h"
#include "hierarchy.h"
#include "platform/file.h"
#include "scramble.h"
#include "search_state.h"

namespace qmsrch {
namespace {

constexpr std::size_t kBlockBytes = 102400;
// The largest file a call keeps whole for its block searches; a larger one is read in blocks.
constexpr std::size_t kKeptBlockFileMax = 64u << 20;
constexpr std::size_t kPrefectureFileMax = 10000;
constexpr std::size_t kPrefectureRecordAt = 15;
constexpr std::size_t kPrefectureRecordBytes = 63;

int g_searchMode = 2;

NlistNode* NewNode(std::string_view name, int line) {
    auto* node = static_cast<NlistNode*>(std::calloc(1, sizeof(NlistNode)));
    if (!node) return nullptr;
    node->name = static_cast<char*>(std::malloc(name.size() + 1));
    node->lines = static_cast<int*>(std::malloc(2 * sizeof(int)));
    if (!node->name || !node->lines) {
        std::free(node->name);
        std::free(node->lines);
        std::free(node);
        return nullptr;
    }
    std::memcpy(node->name, name.data(), name.size());
    node->name[name.size()] = 0;
    node->lines[0] = line;
    node->lines[1] = -1;
    return node;
}

bool AddLineTo(NlistNode* node, int line) {
    int n = 0;
    while (node->lines[n] != -1) ++n;
    int* grown = static_cast<int*>(
        std::realloc(node->lines, (static_cast<std::size_t>(n) + 2) * sizeof(int)));
    if (!grown) return false;
    grown[n] = line;
    grown[n + 1] = -1;
    node->lines = grown;
    return true;
}

// A list under construction with an index of its names, so that many hits stay fast.
class NlistBuilder {
public:
    ~NlistBuilder() { nlist_free(head_); }
    // false on no memory.
    bool Add(std::string_view name, int line) {
        if (line < 0) return false;
        const auto it = index_.find(std::string(name));
        if (it != index_.end()) return AddLineTo(it->second, line);
        NlistNode* node = NewNode(name, line);
        if (!node) return false;
        try {
            index_.emplace(std::string(name), node);
        } catch (const std::bad_alloc&) {
            nlist_free(node);
            return false;
        }
        (tail_ ? tail_->next : head_) = node;
        tail_ = node;
        ++count_;
        return true;
    }
    int count() const { return count_; }
    NlistNode* last() const { return tail_; }
    NlistNode* Release() {
        NlistNode* h = head_;
        head_ = tail_ = nullptr;
        count_ = 0;
        return h;
    }

private:
    NlistNode* head_ = nullptr;
    NlistNode* tail_ = nullptr;
    int count_ = 0;
    std::unordered_map<std::string, NlistNode*> index_;
};

// The backward search of one word: its skip table made once for every text it is looked for in.
class ReverseWordFinder {
public:
    explicit ReverseWordFinder(std::string_view word) : word_(word) {
        if (word_.size() < 2) return;
        skip_.fill(word_.size());
        for (std::size_t i = word_.size() - 1; i >= 1; --i)
            skip_[static_cast<unsigned char>(word_[i])] = i;
    }
    std::string_view word() const { return word_; }

    // ReverseFindWord of the word in `text`.
    std::size_t Find(std::string_view text, int align) const {
        if (word_.empty() || text.empty() || word_.size() > text.size()) return std::string_view::npos;
        if (word_.size() == 1) return LastByte(text, word_[0], align);
        std::size_t pos = text.size() - word_.size();
        for (;;) {
            if (text[pos] == word_[0] && text.compare(pos, word_.size(), word_) == 0 &&
                (align <= 1 || pos % static_cast<std::size_t>(align) == 0))
                return pos;
            const std::size_t s = skip_[static_cast<unsigned char>(text[pos])];
            if (s > pos) return std::string_view::npos;
            pos -= s;
        }
    }

private:
    static std::size_t LastByte(std::string_view text, char c, int align) {
        for (std::size_t i = text.size(); i-- > 0;)
            if (text[i] == c && (align <= 1 || i % static_cast<std::size_t>(align) == 0)) return i;
        return std::string_view::npos;
    }

    std::string_view word_;
    std::array<std::size_t, 256> skip_{};
};

// The words of one search with the mode's alignment.
class WordMatcher {
public:
    WordMatcher(const std::vector<std::string>& words, int mode) : align_(mode > 1 ? mode : 1) {
        finders_.reserve(words.size());
        for (auto w = words.rbegin(); w != words.rend(); ++w) finders_.emplace_back(*w);
    }

    // True when the running name contains every word and at least one of them ends in the
    // line's own part.
    bool Matches(const RunningName& rn) const {
        if (finders_.empty()) return false;
        const std::string_view name = rn.name();
        const int l = rn.level();
        const std::size_t own = rn.textLength() == 0 ? (l > 0 ? rn.start(l - 1) : 0) : rn.start(l);
        bool endsHere = false;
        for (const ReverseWordFinder& f : finders_) {
            const std::size_t at = f.Find(name, align_);
            if (at == std::string_view::npos) return false;
            const std::size_t end = at + f.word().size();
            if (end > own && end <= name.size()) endsHere = true;
        }
        return endsHere;
    }

private:
    std::vector<ReverseWordFinder> finders_;  // the words, the last first
    int align_;
};

// Feeds one line to a search: false when the search is to stop (limit reached or no memory).
struct LineSearch {
    WordMatcher matcher;
    NlistBuilder list;
    RunningName rn;
    int limit;
    int error = kNlistOk;

    bool Feed(std::string_view line, std::uint32_t number) {
        if (!rn.Apply(line)) return true;
        if (!matcher.Matches(rn)) return true;
        if (number > static_cast<std::uint32_t>(INT32_MAX) ||
            !list.Add(rn.name(), static_cast<int>(number))) {
            error = kNlistNoMemory;
            return false;
        }
        return list.count() < limit;
    }
};

// The files of block searches read whole within a call that searches them again and again.
struct KeptBlockFile {
    std::string path;
    bool kept = false;  // false: it could not be kept, and is read in blocks in this call
    std::string text;   // descrambled
};
int g_blockFileUse = 0;
std::vector<KeptBlockFile> g_blockFiles;

// The file of a block search as the call keeps it: read whole the first time; null when it
// cannot be kept (no call keeps files, or it is missing, too large or does not fit in memory):
// it is then read in blocks.
const std::string* KeptBlockFileText(std::string_view path) {
    if (g_blockFileUse == 0) return nullptr;
    for (const KeptBlockFile& f : g_blockFiles)
        if (f.path == path) return f.kept ? &f.text : nullptr;
    try {
        KeptBlockFile f{std::string(path), false, {}};
        f.kept = ReadScrambledFile(path, kKeptBlockFileMax, f.text) == kDictLoaded;
        if (!f.kept) f.text = std::string();
        g_blockFiles.push_back(std::move(f));
        return g_blockFiles.back().kept ? &g_blockFiles.back().text : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The lines of a descrambled file as the block reading gives them: each LF-ended line, a line
// that runs on past the end of a block after more than a block's bytes as "x", a last line
// without its LF not at all.
NlistNode* SearchKeptText(LineSearch& search, std::string_view text, int& error) {
    std::uint32_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) break;
        // The last block that ends before the LF: what it held of the line was over a block.
        const std::size_t blockEnd = lf / kBlockBytes * kBlockBytes;
        const bool overlong = blockEnd > at && blockEnd - at > kBlockBytes;
        if (!search.Feed(overlong ? std::string_view("x") : text.substr(at, lf - at), number++)) {
            error = search.error;
            return error == kNlistOk ? search.list.Release() : nullptr;
        }
        at = lf + 1;
    }
    return search.list.Release();
}

NlistNode* BlockSearch(const std::vector<std::string>& words, std::string_view path, int& error,
                       int limit, int mode) {
    error = kNlistOk;
    if (const std::string* kept = KeptBlockFileText(path)) {
        LineSearch search{WordMatcher(words, mode), {}, {}, limit};
        return SearchKeptText(search, *kept, error);
    }
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) {
        error = kNlistMissing;
        return nullptr;
    }
    LineSearch search{WordMatcher(words, mode), {}, {}, limit};
    std::string pending;
    std::unique_ptr<unsigned char[]> block;
    try {
        block.reset(new unsigned char[kBlockBytes]);
        pending.reserve(2 * kBlockBytes);
    } catch (const std::bad_alloc&) {
        error = kNlistNoMemory;
        return nullptr;
    }
    std::uint32_t number = 0;
    bool overlong = false;  // inside a line longer than a block: it is refused as a whole
    bool first = true;
    for (;;) {
        std::size_t got = 0;
        if (!file.Read(block.get(), kBlockBytes, got) || got == 0) break;
        DescrambleData(block.get(), static_cast<int>(got), first ? 0 : 1);
        first = false;
        pending.append(reinterpret_cast<const char*>(block.get()), got);
        std::size_t at = 0;
        for (;;) {
            const std::size_t lf = pending.find('\n', at);
            if (lf == std::string::npos) break;
            const std::string_view line =
                overlong ? std::string_view("x") : std::string_view(pending).substr(at, lf - at);
            overlong = false;
            if (!search.Feed(line, number++)) {
                error = search.error;
                return error == kNlistOk ? search.list.Release() : nullptr;
            }
            at = lf + 1;
        }
        pending.erase(0, at);
        if (pending.size() > kBlockBytes) {
            overlong = true;
            pending.clear();
        }
    }
    return search.list.Release();
}

}  // namespace

std::size_t ReverseFindWord(std::string_view text, std::string_view word, int align) {
    return ReverseWordFinder(word).Find(text, align);
}

NlistNode* NlistAddLine(NlistNode* list, std::string_view name, int line) {
    if (line < 0) return nullptr;
    NlistNode* last = nullptr;
    for (NlistNode* n = list; n; n = n->next) {
        if (std::strlen(n->name) == name.size() &&
            std::memcmp(n->name, name.data(), name.size()) == 0)
            return AddLineTo(n, line) ? list : nullptr;
        last = n;
    }
    NlistNode* node = NewNode(name, line);
    if (!node) return nullptr;
    if (!last) return node;
    last->next = node;
    return list;
}

void BeginBlockFileUse() { ++g_blockFileUse; }

void EndBlockFileUse() {
    if (g_blockFileUse > 0 && --g_blockFileUse == 0) g_blockFiles.clear();
}

int SearchMode() { return g_searchMode; }
void SetSearchMode(int mode) { g_searchMode = mode; }

NlistNode* SearchNameList(const std::vector<std::string>& words, std::string_view path, int& error,
                          int limit) {
    return BlockSearch(words, path, error, limit, 1);
}

NlistNode* SearchReadingList(const std::vector<std::string>& words, std::string_view path,
                             int& error, int limit) {
    return BlockSearch(words, path, error, limit, g_searchMode < 2 ? 1 : g_searchMode);
}

NlistNode* SearchNameCache(const std::vector<std::string>& words, int& error, int limit) {
    error = kNlistOk;
    const int st = LoadNameCache();
    if (st == kDictMissing) return nullptr;
    if (st == kDictNoMemory) {
        error = kNlistNoMemory;
        return nullptr;
    }
    if (st != kDictLoaded) {
        error = kNlistMissing;
        return nullptr;
    }
    const NameWindow window = NameCacheWindow();
    if (window.firstLine == 0 && window.text.size() == NameCacheSize())
        RecordPrefectureSections(window.text);
    LineSearch search{WordMatcher(words, g_searchMode), {}, {}, limit};
    bool ok = true;
    ForEachHierarchyLine(window.text, [&](std::uint32_t number, std::string_view line) {
        ok = search.Feed(line, window.firstLine + number);
        return ok;
    });
    if (!ok && search.error != kNlistOk) {
        error = search.error;
        return nullptr;
    }
    return search.list.Release();
}

int WordToNlist(const std::vector<std::string>& words, NlistNode** out, int limit) {
    int error = kNlistOk;
    NlistNode* list = nullptr;
    if (!words.empty()) {
        if (g_searchMode < 2)
            list = SearchNameList(words, SearchDataFolder() + "dname.txt", error, limit);
        else
            list = SearchNameCache(words, error, limit);
    }
    if (out)
        *out = list;
    else
        nlist_free(list);
    return error;
}

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT int nlist_count(NlistNode* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

QMSRCH_EXPORT void nlist_free(NlistNode* list) {
    while (list) {
        NlistNode* next = list->next;
        std::free(list->name);
        std::free(list->lines);
        std::free(list);
        list = next;
    }
}

QMSRCH_EXPORT NlistNode* nlist_look(NlistNode* list, int i) {
    if (i < 0) return nullptr;
    for (; list && i > 0; list = list->next) --i;
    return list;
}

QMSRCH_EXPORT char* nlist_look_name(NlistNode* node) { return node ? node->name : nullptr; }

QMSRCH_EXPORT std::int16_t VandelWord2Nlist(int count, const char* const* words, NlistNode** out,
                                            int limit) {
    try {
        std::vector<std::string> w;
        if (words)
            for (int i = 0; i < count; ++i) w.emplace_back(words[i] ? words[i] : "");
        return static_cast<std::int16_t>(WordToNlist(w, out, limit));
    } catch (const std::bad_alloc&) {
        if (out) *out = nullptr;
        return kNlistNoMemory;
    }
}

namespace {

std::int16_t Prefectures(NlistNode** out) {
    std::string text;
    const int st =
        ReadScrambledFile(SearchDataFolder() + "Todofuken.nlist", kPrefectureFileMax, text);
    if (st != kDictLoaded) return st == kDictNoMemory ? kNlistNoMemory : kNlistMissing;
    NlistBuilder list;
    for (int k = 0; k < kPrefectureCount; ++k) {
        const std::size_t at =
            kPrefectureRecordAt + kPrefectureRecordBytes * static_cast<std::size_t>(k);
        if (at >= text.size()) return kNlistMissing;
        char record[kPrefectureRecordBytes + 1] = {};
        std::memcpy(record, text.data() + at, std::min(kPrefectureRecordBytes, text.size() - at));
        char name[kPrefectureRecordBytes + 1] = {};
        double first = 0, second = 0;
        int line = -1;
        if (std::sscanf(record, "%63s %lf %lf %d", name, &first, &second, &line) != 4)
            return kNlistMissing;
        if (!list.Add(name, line)) return kNlistMissing;
        list.last()->first = first;
        list.last()->second = second;
    }
    *out = list.Release();
    return kNlistOk;
}

// The places one level below the node's places.
std::int16_t Lower(NlistNode* node, NlistNode** out) {
    const int st = LoadNameCache();
    if (st == kDictMissing) return kNlistOk;
    if (st == kDictNoMemory) return kNlistNoMemory;
    if (st != kDictLoaded) return kNlistMissing;
    const NameWindow window = NameCacheWindow();
    NlistBuilder list;
    const int* target = node->lines;
    if (!target || *target < 0) return kNlistOk;
    int parent = -1;
    RunningName rn;
    bool failed = false;
    ForEachHierarchyLine(window.text, [&](std::uint32_t count, std::string_view line) {
        const std::uint32_t number = window.firstLine + count;
        if (!rn.Apply(line)) return true;
        for (;;) {
            if (parent < 0) {
                if (number == static_cast<std::uint32_t>(*target)) parent = rn.level();
                return true;
            }
            if (rn.level() == parent + 1) {
                if (rn.textLength() != 0 && !list.Add(rn.name(), static_cast<int>(number))) {
                    failed = true;
                    return false;
                }
                return true;
            }
            if (rn.level() > parent + 1) return true;
            // The subtree is over: the next line of the node, which may be this line.
            parent = -1;
            ++target;
            if (*target < 0) return false;
        }
    });
    if (failed) return kNlistNoMemory;
    *out = list.Release();
    return kNlistOk;
}

}  // namespace

QMSRCH_EXPORT std::int16_t VandelNlist2Lower(NlistNode* node, NlistNode** out) {
    if (!out) return -1;
    *out = nullptr;
    try {
        return node ? Lower(node, out) : Prefectures(out);
    } catch (const std::bad_alloc&) {
        return node ? kNlistNoMemory : kNlistMissing;
    }
}
