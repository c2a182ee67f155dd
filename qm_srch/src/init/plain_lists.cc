// The plain place API's lists: the search of a place name and of the level below it into the
// main list, the entries of the main list, and the lookups by name (through the main list, the
// secondary list and a new search) for a name's reading, position, outline, upper level, lowest
// level and spelling; with their OV forms.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "addr_list.h"
#include "normalise.h"
#include "outlines.h"
#include "place_ids.h"
#include "plain_state.h"
#include "qm_srch/search.h"
#include "textsearch.h"

namespace qmsrch {
namespace {

constexpr std::size_t kNameBytes = 1024;
constexpr std::size_t kKanaBytes = 1000;
constexpr std::size_t kIdBytes = 23;
constexpr std::size_t kBearingBytes = 12;

AddrListSlot g_main;
AddrListSlot g_secondary;

// The OV forms' two static buffers.
char g_ovBuffer1[kNameBytes];
char g_ovBuffer2[kNameBytes];

std::string_view CallerText(const char* text) {
    return text ? std::string_view(text, ::strnlen(text, kNameBytes - 1)) : std::string_view();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Trims a caller's text of leading and trailing white space in its own buffer.
std::string TrimInPlace(char* text) {
    std::string_view t = CallerText(text);
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    std::string s(t);
    if (text) {
        std::memmove(text, s.data(), s.size());
        text[s.size()] = 0;
    }
    return s;
}

int MainCount() {
    return std::clamp(GetPlaceNameListCount(), 0, static_cast<int>(g_main.records.size()));
}

struct Found {
    AddrListSlot* slot;
    std::size_t index;
};

enum class Search { Exact, General };

// Whether an entry found in the main or secondary list serves the lookup; one that does not is
// passed over and the scan goes on.
using Serves = std::function<bool(AddrListSlot&, std::size_t)>;

std::optional<std::size_t> EqualEntry(AddrListSlot& slot, std::size_t count,
                                      std::string_view name, const Serves& serves = {}) {
    for (std::size_t i = 0; i < count && i < slot.records.size(); ++i) {
        std::string display;
        if (ListGetName(slot, i, display) != 0) continue;
        if (display == name && (!serves || serves(slot, i))) return i;
    }
    return std::nullopt;
}

// The entry of a name: in the main list, the secondary list, or a new search into the
// secondary list (of `typed` when given, else of the name). `searched` receives the new search's
// count (0 when none ran or it failed).
std::optional<Found> ByNameLookup(std::string_view name, Search how, int* searched = nullptr,
                                  const Serves& serves = {},
                                  std::optional<std::string_view> typed = std::nullopt) {
    if (searched) *searched = 0;
    if (const auto i = EqualEntry(g_main, static_cast<std::size_t>(MainCount()), name, serves))
        return Found{&g_main, *i};
    if (const auto i = EqualEntry(g_secondary, g_secondary.records.size(), name, serves))
        return Found{&g_secondary, *i};
    g_secondary.Free();
    const std::string_view text = typed.value_or(name);
    const int n = how == Search::Exact ? ExactNameSearch(g_secondary, text)
                                       : SearchAddressText(g_secondary, text);
    if (n < 1) {
        g_secondary.Free();
        return std::nullopt;
    }
    if (searched) *searched = n;
    if (const auto i = EqualEntry(g_secondary, g_secondary.records.size(), name))
        return Found{&g_secondary, *i};
    if (!searched) g_secondary.Free();
    return std::nullopt;
}

template <class F>
int Guard(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// IsPlaceNameOK and JustifyPlaceName: the blank-free name found, or its completion (`only`:
// only when the search found exactly one entry). The search reads the text as typed, blanks and
// all, so that both answer what the families' lists answer for it.
int CheckName(char* name, bool onlyOne) {
    if (!name) return 0;
    const std::string typed(CallerText(name));
    const std::string stripped = StripBlanks(typed);
    int searched = 0;
    if (ByNameLookup(stripped, Search::General, &searched, {}, typed)) {
        CopyBounded(stripped, name, stripped.size() + 1);
        return 1;
    }
    const bool use = onlyOne ? searched == 1 : searched >= 1;
    std::string first;
    const bool ok = use && ListGetName(g_secondary, 0, first) == 0;
    if (!ok) {
        g_secondary.Free();
        return 0;
    }
    CopyBounded(first, name, kNameBytes);
    return 1;
}

}  // namespace
}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT int FreeList() {
    g_main.Free();
    g_secondary.Free();
    SetPlaceNameListCount(0);
    return 0;
}

QMSRCH_EXPORT int SearchPlaceName(char* text) {
    return Guard([&] {
        const std::string t = TrimInPlace(text);
        const int n = SearchAddressText(g_main, t);
        if (n < 1) {
            g_main.Free();
            SetPlaceNameListCount(0);
            return 0;
        }
        SetPlaceNameListCount(static_cast<int>(g_main.records.size()));
        return 1;
    });
}

QMSRCH_EXPORT int SearchLowerPlaceName(char* name) {
    if (!name || !name[0]) return SearchPlaceName(name);
    return Guard([&] {
        auto lowerOfEqual = [&](std::string_view wanted) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(MainCount()); ++i) {
                std::string display;
                if (ListGetName(g_main, i, display) != 0 || display != wanted) continue;
                const std::size_t before = g_main.records.size();
                const int n = ListCreateLower(g_main, i);
                if (n > 0) {
                    SetPlaceNameListCount(static_cast<int>(g_main.records.size()));
                    return true;
                }
                if (g_main.records.size() != before) break;
            }
            return false;
        };
        if (lowerOfEqual(CallerText(name))) return 1;
        const std::string t = TrimInPlace(name);
        const int n = ExactNameSearch(g_main, t);
        if (n > 0) {
            SetPlaceNameListCount(static_cast<int>(g_main.records.size()));
            if (lowerOfEqual(t)) return 1;
        }
        SetPlaceNameListCount(0);
        g_main.Free();
        return 0;
    });
}

QMSRCH_EXPORT int GetPlaceNameList(int i, char* name) {
    if (name) name[0] = 0;
    if (!name || i < 0 || i >= MainCount()) return 0;
    return Guard([&] {
        std::string text;
        if (ListGetName(g_main, static_cast<std::size_t>(i), text) != 0) return 0;
        CopyBounded(text, name, kNameBytes);
        return 1;
    });
}

QMSRCH_EXPORT int GetPlaceIDList(int i, char* id) {
    if (id) id[0] = 0;
    if (!id || i < 0 || i >= MainCount()) return 0;
    return Guard([&] {
        std::string text;
        if (ListGetAddressId(g_main, static_cast<std::size_t>(i), text) != 0) return 0;
        CopyBounded(text, id, kIdBytes);
        return 1;
    });
}

QMSRCH_EXPORT int GetPlaceKana(const char* name, char* kana) {
    if (kana) kana[0] = 0;
    if (!name || !kana) return 0;
    return Guard([&] {
        const auto f = ByNameLookup(CallerText(name), Search::Exact);
        std::string text;
        if (!f || ListGetKana(*f->slot, f->index, text) != 0) return 0;
        CopyBounded(text, kana, kKanaBytes);
        return 1;
    });
}

QMSRCH_EXPORT int GetPlaceBearing(const char* name, char* eText, char* nText) {
    if (eText) eText[0] = 0;
    if (nText) nText[0] = 0;
    if (!name || !eText || !nText) return 0;
    return Guard([&] {
        const auto f = ByNameLookup(CallerText(name), Search::Exact);
        SearchAbsPoint p{};
        if (!f || ListGetPoint(*f->slot, f->index, p) != 0) return 0;
        std::string e, n;
        BearingTexts(p, e, n);
        CopyBounded(e, eText, kBearingBytes);
        CopyBounded(n, nText, kBearingBytes);
        return 1;
    });
}

QMSRCH_EXPORT int GetPlacePolygon(const char* name) {
    FreePolygon();
    if (!name) return 0;
    return Guard([&] {
        const auto f = ByNameLookup(CallerText(name), Search::Exact);
        if (!f || EnsurePlaceId(*f->slot, f->index) != 0) return 0;
        std::vector<PolygonVertex> vertices;
        if (PlaceIdToOutline(f->slot->records[f->index].placeId, vertices) != 1 || vertices.empty())
            return 0;
        KeepPolygon(std::move(vertices));
        return 1;
    });
}

QMSRCH_EXPORT int GetUpperPlaceName(const char* name, char* upper) {
    if (upper) upper[0] = 0;
    if (!name || !upper) return 0;
    return Guard([&] {
        // In the main and secondary lists an entry whose upper name cannot be read is passed
        // over; the entry of a new search answers as it is.
        const Serves readable = [](AddrListSlot& slot, std::size_t i) {
            std::string upper;
            return ListGetUpperName(slot, i, upper) == 0;
        };
        const auto f = ByNameLookup(CallerText(name), Search::Exact, nullptr, readable);
        std::string text;
        if (!f || ListGetUpperName(*f->slot, f->index, text) != 0 || text.empty()) return 0;
        CopyBounded(text, upper, kNameBytes);
        return 1;
    });
}

QMSRCH_EXPORT int IsLowestPlace(const char* name) {
    if (!name) return 0;
    return Guard([&] {
        const auto f = ByNameLookup(CallerText(name), Search::Exact);
        if (!f) return 0;
        return ListCheckLower(*f->slot, f->index) == 1 ? 0 : 1;
    });
}

QMSRCH_EXPORT int IsPlaceNameOK(char* name) {
    return Guard([&] { return CheckName(name, true); });
}

QMSRCH_EXPORT int JustifyPlaceName(char* name) {
    return Guard([&] { return CheckName(name, false); });
}

QMSRCH_EXPORT int OVFreeList() { return FreeList(); }
QMSRCH_EXPORT int OVSearchPlaceName(char* text) { return SearchPlaceName(text); }
QMSRCH_EXPORT int OVSearchLowerPlaceName(char* name) { return SearchLowerPlaceName(name); }
QMSRCH_EXPORT int OVGetPlaceNameList(int i, char* name) { return GetPlaceNameList(i, name); }
QMSRCH_EXPORT int OVGetPlaceKana(const char* name, char* kana) { return GetPlaceKana(name, kana); }
QMSRCH_EXPORT int OVGetPlaceBearing(const char* name, char* eText, char* nText) {
    return GetPlaceBearing(name, eText, nText);
}
QMSRCH_EXPORT int OVGetPlacePolygon(const char* name) { return GetPlacePolygon(name); }
QMSRCH_EXPORT int OVGetUpperPlaceName(const char* name, char* upper) {
    return GetUpperPlaceName(name, upper);
}
QMSRCH_EXPORT int OVIsPlaceNameOK(const char* name) {
    if (!name) return 0;
    CopyBounded(CallerText(name), g_ovBuffer1, kNameBytes);
    CopyBounded(CallerText(name), g_ovBuffer2, kNameBytes);
    const int r = IsPlaceNameOK(g_ovBuffer1);
    if (r != 1) return r;
    return std::strcmp(g_ovBuffer1, g_ovBuffer2) == 0 ? 1 : 0;
}
QMSRCH_EXPORT int OVJustifyPlaceName(const char* in, char* out) {
    if (!in) return 0;
    CopyBounded(CallerText(in), g_ovBuffer1, kNameBytes);
    const int r = JustifyPlaceName(g_ovBuffer1);
    if (r == 1 && out) CopyBounded(CallerText(g_ovBuffer1), out, kNameBytes);
    return r;
}
QMSRCH_EXPORT int OVIsLowestPlace(const char* name) {
    if (!name) return 0;
    CopyBounded(CallerText(name), g_ovBuffer1, kNameBytes);
    return IsLowestPlace(g_ovBuffer1);
}
