// nlists and the word search over the place hierarchy files.
#include "nlist.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The words of one search with the mode's alignment.
class WordMatcher {
public:
    WordMatcher(const std::vector<std::string>& words, int mode)
        : words_(words), align_(mode > 1 ? mode : 1) {}

    // True when the running name contains every word and at least one of them ends in the
    // line's own part.
    bool Matches(const RunningName& rn) const {
        if (words_.empty()) return false;
        const std::string_view name = rn.name();
        const int l = rn.level();
        const std::size_t own = rn.textLength() == 0 ? (l > 0 ? rn.start(l - 1) : 0) : rn.start(l);
        bool endsHere = false;
        for (auto w = words_.rbegin(); w != words_.rend(); ++w) {
            const std::size_t at = ReverseFindWord(name, *w, align_);
            if (at == std::string_view::npos) return false;
            const std::size_t end = at + w->size();
            if (end > own && end <= name.size()) endsHere = true;
        }
        return endsHere;
    }

private:
    const std::vector<std::string>& words_;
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

std::size_t LastByte(std::string_view text, char c, int align) {
    for (std::size_t i = text.size(); i-- > 0;)
        if (text[i] == c && (align <= 1 || i % static_cast<std::size_t>(align) == 0)) return i;
    return std::string_view::npos;
}

NlistNode* BlockSearch(const std::vector<std::string>& words, std::string_view path, int& error,
                       int limit, int mode) {
    error = kNlistOk;
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) {
        error = kNlistMissing;
        return nullptr;
    }
    LineSearch search{WordMatcher(words, mode), {}, {}, limit};
    std::string pending;
    std::vector<unsigned char> block;
    try {
        block.resize(kBlockBytes);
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
        if (!file.Read(block.data(), kBlockBytes, got) || got == 0) break;
        DescrambleData(block.data(), static_cast<int>(got), first ? 0 : 1);
        first = false;
        pending.append(reinterpret_cast<const char*>(block.data()), got);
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
    if (word.empty() || text.empty() || word.size() > text.size()) return std::string_view::npos;
    if (word.size() == 1) return LastByte(text, word[0], align);
    std::array<std::size_t, 256> skip;
    skip.fill(word.size());
    for (std::size_t i = word.size() - 1; i >= 1; --i)
        skip[static_cast<unsigned char>(word[i])] = i;
    std::size_t pos = text.size() - word.size();
    for (;;) {
        if (text[pos] == word[0] && text.compare(pos, word.size(), word) == 0 &&
            (align <= 1 || pos % static_cast<std::size_t>(align) == 0))
            return pos;
        const std::size_t s = skip[static_cast<unsigned char>(text[pos])];
        if (s > pos) return std::string_view::npos;
        pos -= s;
    }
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
