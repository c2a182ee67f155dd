// The place dictionary's id operations over the code and name caches.
#include "place_ids.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dict_cache.h"
#include "hierarchy.h"
#include "platform/text.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Folds a missing dictionary, one that is too large and a lack of memory into one false.
// PlaceIdToName needs them apart, so it calls LoadCodeCache itself.
bool CodeCacheReady() { return LoadCodeCache() == kDictLoaded; }

}  // namespace

void CopyBounded(std::string_view text, char* out, std::size_t size) {
    if (out) plat::Cp932Copy(out, size, text);
}

// A request for zero bytes still asks for one, so a null result can only mean that memory is
// short.
void* AllocResultBlock(std::size_t n) { return std::calloc(1, n ? n : 1); }

bool IsCallerPlaceId(std::string_view id) {
    return id.size() == kPlaceIdLength && id[0] >= '0' && id[0] <= '9' && id[1] >= '0' &&
           id[1] <= '9';
}

int PlaceIdLevel(std::string_view id) {
    // The three substr calls below need all 11 characters, as substr throws when its start lies
    // past the end. A short id therefore gives 0, the same value as a prefecture.
    if (id.size() < kPlaceIdLength) return 0;
    if (id.substr(8, 3) != "000") return 3;
    if (id.substr(5, 3) != "000") return 2;
    if (id.substr(2, 3) != "000") return 1;
    return 0;
}

// Walks the code cache once, in step with the node's line list, and collects the id at each listed
// line. For lines {4, 9, -1} it takes the ids at 4 and 9 and stops there. On failure `out` is left
// empty.
int NodeToPlaceId(const NlistNode* node, std::string& out) {
    out.clear();
    if (!node || !node->lines || node->lines[0] < 0) return -1;
    if (!CodeCacheReady()) return -1;
    std::vector<std::string> candidates;
    const int* next = node->lines;
    bool failed = false;
    RunningId rid;
    ForEachHierarchyLine(CodeCacheText(), [&](std::uint32_t number, std::string_view line) {
        // Every line up to the last target goes through rid, not just the targets, because rid
        // carries its state from line to line.
        rid.Apply(line);
        // A loop rather than an if, so that a line number listed twice in a row is consumed in one
        // visit.
        while (*next >= 0 && static_cast<std::uint32_t>(*next) == number) {
            if (rid.valid()) candidates.emplace_back(rid.id());
            ++next;
        }
        if (*next < 0) return false;
        if (static_cast<std::uint32_t>(*next) < number) {
            failed = true;
            return false;
        }
        return true;
    });
    if (failed || candidates.empty()) return -1;
    const std::string* chosen = nullptr;
    for (const std::string& c : candidates)
        if (c.find('!') == std::string::npos) {
            chosen = &c;
            break;
        }
    // When every candidate contains "!", the first one is used without its last character.
    if (chosen)
        out = *chosen;
    else
        out = candidates.front().substr(0, candidates.front().size() - 1);
    if (out.size() < 2) {
        out.clear();
        return -1;
    }
    return 0;
}

namespace {

// The line of an id in the code cache; npos-like 0xFFFFFFFF when it is not there.
std::uint32_t LineOfId(std::string_view id) {
    std::uint32_t found = 0xFFFFFFFFu;
    RunningId rid;
    ForEachHierarchyLine(CodeCacheText(), [&](std::uint32_t number, std::string_view line) {
        if (rid.Apply(line) && rid.id() == id) {
            found = number;
            return false;
        }
        return true;
    });
    return found;
}

// Returns 0 with the name, 1 when the cache is missing, the line is outside the window or the name
// is refused there, and -1 for any other load failure. Line numbers from the code cache are used
// here unchanged, so both files must keep the same places on the same lines.
int NameOfLine(std::uint32_t target, std::string& out) {
    out.clear();
    const int st = LoadNameCache();
    if (st == kDictMissing) return 1;
    if (st != kDictLoaded) return -1;
    const NameWindow window = NameCacheWindow();
    int result = 1;
    RunningName rn;
    ForEachHierarchyLine(window.text, [&](std::uint32_t count, std::string_view line) {
        const std::uint32_t number = window.firstLine + count;
        // Lines before the target are applied too, since the full name is built up from the lines
        // above it.
        const bool ok = rn.Apply(line);
        if (number < target) return true;
        if (ok && number == target) {
            out.assign(rn.name());
            result = 0;
        }
        return false;
    });
    return result;
}

}  // namespace

int PlaceIdToName(std::string_view id, std::string& out) {
    out.clear();
    const int st = LoadCodeCache();
    if (st == kDictMissing) return 1;
    if (st != kDictLoaded) return -1;
    const std::uint32_t line = LineOfId(id);
    if (line == 0xFFFFFFFFu) return 1;
    return NameOfLine(line, out);
}

// Keeps the groups above the lowest one that is not "000" and fills the rest with zeros:
// 13101002003 gives 13101002000, then 13101000000, then 13000000000. A prefecture or a short id
// returns 1 with `out` all zeros.
int ParentPlaceId(std::string_view id, std::string& out) {
    out = "00000000000";
    if (id.size() < kPlaceIdLength) return 1;
    std::size_t keep = 0;
    if (id.substr(8, 3) != "000")
        keep = 8;
    else if (id.substr(5, 3) != "000")
        keep = 5;
    else if (id.substr(2, 3) != "000")
        keep = 2;
    else
        return 1;
    out.replace(0, keep, id.substr(0, keep));
    return 0;
}

int NodeToPlaceName(const NlistNode* node, std::string& out) {
    out.clear();
    if (!node || !node->lines || node->lines[0] < 0) return -1;
    if (NameOfLine(static_cast<std::uint32_t>(node->lines[0]), out) != 0 || out.size() < 2) {
        out.clear();
        return -1;
    }
    return 0;
}

}  // namespace qmsrch

using namespace qmsrch;

namespace {

// Looks at no more than 4096 bytes. Null becomes an empty view, which the callers' length check
// then rejects.
std::string_view CallerText(const char* text) {
    return text ? std::string_view(text, ::strnlen(text, 4096)) : std::string_view();
}

}  // namespace

// `out` must hold 12 bytes, the 11 of the id and the terminator. It is emptied first, so a failure
// leaves an empty string.
QMSRCH_EXPORT std::int16_t VandelNlist2PlaceID(NlistNode* node, char* out) {
    if (!out) return -1;
    out[0] = 0;
    try {
        std::string id;
        if (NodeToPlaceId(node, id) != 0) return -1;
        CopyBounded(id, out, kPlaceIdLength + 1);
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Gives one row per node, using only each node's first line, in a single pass over the code cache.
// The nodes must therefore come in strictly ascending order of first line, as the word search
// builds them. The caller releases the rows with VandelBearFree.
QMSRCH_EXPORT std::int16_t VandelNlist2PlaceIDInfo(NlistNode* node, PlaceIdRow** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!node) return -1;
    try {
        if (LoadCodeCache() != kDictLoaded) return -1;
        std::vector<std::string> ids;
        const NlistNode* current = node;
        bool failed = false;
        RunningId rid;
        ForEachHierarchyLine(CodeCacheText(), [&](std::uint32_t number, std::string_view line) {
            rid.Apply(line);
            if (!current->lines || current->lines[0] < 0) {
                failed = true;
                return false;
            }
            const auto target = static_cast<std::uint32_t>(current->lines[0]);
            if (target < number) {
                failed = true;
                return false;
            }
            if (target != number) return true;
            if (!rid.valid()) {  // a refused code line names no place
                failed = true;
                return false;
            }
            ids.emplace_back(rid.id());
            current = current->next;
            return current != nullptr;
        });
        if (failed || ids.empty() || ::strnlen(ids.front().c_str(), 2) < 2) return -1;
        // One row more than there are ids: the block is zeroed, so the spare row marks the end.
        // Two ids give three rows.
        auto* rows =
            static_cast<PlaceIdRow*>(AllocResultBlock((ids.size() + 1) * sizeof(PlaceIdRow)));
        if (!rows) return -1;
        for (std::size_t i = 0; i < ids.size(); ++i)
            std::memcpy(rows[i].id, ids[i].data(), std::min(ids[i].size(), kPlaceIdLength));
        *out = rows;
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// `out` must have room for 1024 bytes. An id that is not in the dictionary returns 1 with an empty
// string, while -1 leaves `out` untouched.
QMSRCH_EXPORT std::int16_t VandelPlaceID2PlaceName(const char* id, char* out) {
    const std::string_view text = CallerText(id);
    if (text.size() != kPlaceIdLength || !out) return -1;
    try {
        std::string name;
        const int st = PlaceIdToName(text, name);
        if (st < 0) return -1;
        CopyBounded(name, out, 1024);
        return static_cast<std::int16_t>(st);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

QMSRCH_EXPORT std::int16_t VandelPlaceID2HighLevelPlaceID(const char* id, char* out) {
    const std::string_view text = CallerText(id);
    if (text.size() != kPlaceIdLength || !out) return -1;
    std::string parent;
    const int st = ParentPlaceId(text, parent);
    // Copied whatever the status, so for a prefecture the caller gets the all-zero id along with
    // 1.
    CopyBounded(parent, out, kPlaceIdLength + 1);
    return static_cast<std::int16_t>(st);
}

QMSRCH_EXPORT std::int16_t VandelPlaceID2HighLevelPlaceName(const char* id, char* out) {
    const std::string_view text = CallerText(id);
    if (text.size() != kPlaceIdLength || !out) return -1;
    std::string parent;
    // A prefecture has no level above, so here it is an error and `out` is not written.
    if (ParentPlaceId(text, parent) != 0) return -1;
    return VandelPlaceID2PlaceName(parent.c_str(), out);
}

// Takes blocks from AllocResultBlock, whose calloc pairs with this free.
QMSRCH_EXPORT std::int16_t VandelBearFree(void* block) {
    if (!block) return -1;
    std::free(block);
    return 0;
}
QMSRCH_EXPORT std::int16_t VandelCharFree(void* block) { return VandelBearFree(block); }
QMSRCH_EXPORT std::int16_t VandelPolygonFree(void* block) { return VandelBearFree(block); }
