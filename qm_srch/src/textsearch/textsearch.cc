// The address text search: the choice between the multi-word, reading and name searches (with
// numbers typed as words, and names typed as their readings after a written part), the longest
// known prefix of a text, the banchi and go written after it (with the chome rule), the check
// of those numbers against the address search file, the follow-up search of a prefix that ends
// in a number and its sort, and the exact-name search.
#include "textsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "dict_cache.h"
#include "kept_readings.h"
#include "nlist.h"
#include "normalise.h"
#include "place_ids.h"
#include "platform/text.h"
#include "search_state.h"
#include "typed_address.h"

namespace qmsrch {
namespace {

enum class Kind { Reading, Name };

struct Settings {
    Kind kind;
    bool aboveBlock = false;  // the exact number search: the prefix must end above block level
    bool exactScan = false;   // the exact number search: reduce to the entry of the text
    std::string_view exactText;
};

std::string ChomeWord(Kind k) { return plat::Sjis(k == Kind::Reading ? "ﾁﾖｳﾒ" : "丁目"); }

bool IsZenDigitAt(std::string_view s, std::size_t at) {
    return at + 1 < s.size() && static_cast<unsigned char>(s[at]) == 0x82 &&
           static_cast<unsigned char>(s[at + 1]) >= 0x4F &&
           static_cast<unsigned char>(s[at + 1]) <= 0x58;
}

// True when the text's last character is a digit of the search's own set.
bool EndsWithDigit(std::string_view s, Kind k) {
    if (s.empty()) return false;
    if (k == Kind::Reading) return s.back() >= '0' && s.back() <= '9';
    return s.size() >= 2 && IsZenDigitAt(s, s.size() - 2);
}

// Full-width digits as ASCII digits.
std::string ZenToHan(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (IsZenDigitAt(s, i)) {
            out += static_cast<char>('0' + (static_cast<unsigned char>(s[i + 1]) - 0x4F));
            i += 2;
        } else if (plat::IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            out.append(s.substr(i, 2));
            i += 2;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// The leading decimal number of a text (0 when none), at most 65,535.
long LeadingNumber(std::string_view s) {
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = std::min<long>(v * 10 + (c - '0'), 1000000);
    }
    return v;
}

int MapNlistError(int e) { return e == kNlistNoMemory ? kListNoMemory : kListMissingFile; }

// The words of a prefix: the prefix itself, or the words of a prefix typed as several words.
std::vector<std::string> WordsOf(const std::string& prefix) {
    if (prefix.find(' ') == std::string::npos) return {prefix};
    std::vector<std::string> words;
    for (std::string& w : SplitWords(prefix))
        if (!w.empty()) words.push_back(std::move(w));
    return words;
}

// The last word of a prefix (the prefix itself when it is one word).
std::string_view LastWord(std::string_view prefix) {
    while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
    const std::size_t blank = prefix.rfind(' ');
    return blank == std::string_view::npos ? prefix : prefix.substr(blank + 1);
}

// A prefix searched in the search's dictionary: the places that hold it (each of its words).
// 0 with the nodes (null: none), or an error. A prefix of digits, dashes and blanks alone names
// no place: the digits are found inside names (the 1 of 大手町１丁目) and would answer every
// place that holds them. At most `limit` places (the list limit when negative).
int SearchWord(Kind k, const std::string& prefix, NlistNode** out, int limit = -1) {
    if (limit < 0) limit = ListSearchLimit();
    *out = nullptr;
    if (IsOnlyNumberSigns(prefix)) return 0;
    int error = kNlistOk;
    const std::vector<std::string> words = WordsOf(prefix);
    if (k == Kind::Reading) {
        const int mode = SearchMode();
        SetSearchMode(1);
        *out = SearchReadingList(words, SearchDataFolder() + "kana.txt", error, limit);
        SetSearchMode(mode);
    } else {
        error = WordToNlist(words, out, limit);
    }
    if (error != kNlistOk) {
        nlist_free(*out);
        *out = nullptr;
        return MapNlistError(error);
    }
    return 0;
}

std::string NodeText(const NlistNode* n) {
    std::string t = n && n->name ? n->name : "";
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }),
            t.end());
    return t;
}

// The banchi and go of the rest after a prefix. Blanks in the rest of a text typed as several
// words separate its numbers as a dash does.
BanchiGo NumbersAfter(std::string_view full, std::string_view prefix, NlistNode* first, Kind k) {
    std::string rest(full.substr(std::min(prefix.size(), full.size())));
    if (rest.empty()) return {};
    std::replace(rest.begin(), rest.end(), ' ', '-');
    const std::string chome = ChomeWord(k);
    const std::string text = NodeText(first);
    const bool chomeFlag = EndsWithDigit(prefix, k) && text.size() >= 5 && text.ends_with(chome);
    return ParseBanchiGo(NumHanToZen(rest), chomeFlag);
}

// Makes the records of `nodes` into `records`, removing rejected nodes from the list.
// `followUp`: the follow-up's rule (every record must end with the prefix when numbers are
// read). A prefix of several words is checked by its last word.
int MakeRecords(Kind k, NlistNode*& nodes, std::string_view typedPrefix, const BanchiGo& nums,
                bool followUp, std::vector<AddrListRecord>& records) {
    const std::string_view prefix = LastWord(typedPrefix);
    AddrListSlot holder;
    holder.SetNames(nodes);
    nodes = nullptr;
    const std::string chome = ChomeWord(k);
    std::size_t i = 0;
    while (NlistNode* node = holder.Node(i)) {
        AddrListRecord r;
        std::string id;
        bool keep = NodeToPlaceId(node, id) == 0;
        if (keep) {
            r.placeId = id.substr(0, kPlaceIdLength);
            if (k == Kind::Reading) {
                r.kana = BoundedText(NodeText(node));
                std::string name;
                keep = NodeToPlaceName(node, name) == 0;
                r.name = BoundedText(name);
            } else {
                r.name = BoundedText(NodeText(node));
            }
        }
        if (keep && nums.banchi != 0) {
            const std::string& own = k == Kind::Reading ? r.kana : r.name;
            if (!std::string_view(own).ends_with(prefix)) {
                if (followUp) {
                    keep = false;
                } else {
                    const std::size_t at = own.find(prefix);
                    if (at != std::string::npos &&
                        std::string_view(own).substr(at + prefix.size()).substr(0, chome.size()) !=
                            chome)
                        keep = false;
                }
            }
            if (keep) {
                const int st = ListResolveNumber(r, nums.banchi, nums.go);
                keep = st == 0 || (st == 1 && nums.go != 0);
            }
        }
        if (keep) {
            records.push_back(std::move(r));
            ++i;
        } else {
            holder.RemoveNode(i);
        }
    }
    nodes = holder.ReleaseNames();
    return static_cast<int>(records.size());
}

struct GroupKey {
    int pref = 0;
    long city = 0, district = 0, block = 0;
};
GroupKey KeyOf(const std::string& id) {
    GroupKey g;
    if (HexIdMode())
        std::sscanf(id.c_str(), "%02d%03ld%03lx%03ld", &g.pref, &g.city, &g.district, &g.block);
    else
        std::sscanf(id.c_str(), "%02d%03ld%03ld%03ld", &g.pref, &g.city, &g.district, &g.block);
    return g;
}

bool CompareRecords(const AddrListRecord& a, const AddrListRecord& b) {
    const GroupKey x = KeyOf(a.placeId), y = KeyOf(b.placeId);
    if (x.pref != y.pref) return x.pref < y.pref;
    if (x.city != y.city) return x.city < y.city;
    if (x.district != y.district) return x.district < y.district;
    if (x.block != y.block) return x.block < y.block;
    if (a.banchi != b.banchi) return a.banchi < b.banchi;
    if (a.go != b.go) return a.go < b.go;
    return a.name.size() < b.name.size();
}

// The follow-up search of a prefix without its number, merged with the slot's records.
int FollowUp(Kind k, AddrListSlot& slot, std::string_view full, const std::string& stripped) {
    NlistNode* nodes = nullptr;
    if (const int st = SearchWord(k, stripped, &nodes); st != 0) return st;
    if (!nodes) return kListNotFound;
    const BanchiGo nums = NumbersAfter(full, stripped, nodes, k);
    std::vector<AddrListRecord> fresh;
    MakeRecords(k, nodes, stripped, nums, true, fresh);
    nlist_free(nodes);
    std::vector<AddrListRecord> answer;
    const bool onlyNumbered = nums.banchi != 0 && nums.go != 0 && !fresh.empty();
    for (AddrListRecord& r : slot.records)
        if (!onlyNumbered || r.banchi != 0) answer.push_back(std::move(r));
    for (AddrListRecord& r : fresh) answer.push_back(std::move(r));
    std::stable_sort(answer.begin(), answer.end(), CompareRecords);
    slot.Free();
    slot.records = std::move(answer);
    slot.present = true;
    return static_cast<int>(slot.records.size());
}

// The display-name scan of the exact searches: reduces the list to the entry named `text`.
bool ReduceToExact(AddrListSlot& slot, std::string_view text) {
    std::optional<std::size_t> hit;
    for (std::size_t i = 0; i < slot.records.size(); ++i) {
        std::string name;
        if (ListGetName(slot, i, name) != 0) continue;
        if (name == text)
            hit = i;
        else if (std::string_view(name) < text)
            break;
    }
    if (!hit) return false;
    AddrListRecord keep = std::move(slot.records[*hit]);
    if (slot.names()) slot.KeepOnlyNode(*hit);
    slot.records.clear();
    slot.records.push_back(std::move(keep));
    return true;
}

bool HasBlockGroup(const std::string& id) {
    return id.size() >= kPlaceIdLength && id.compare(8, 3, "000") != 0;
}

// The reading and name searches (and the exact number search).
int PrefixSearch(AddrListSlot& slot, std::string_view text, const Settings& set) {
    const Kind k = set.kind;
    slot.Free();
    slot.present = true;
    const std::string full =
        BoundedText(k == Kind::Reading ? ToHalfWidthKana(text) : NumHanToZen(text));
    std::string prefix = full;
    NlistNode* nodes = nullptr;
    bool shortenedOnce = false;
    for (;;) {
        while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
        if (prefix.empty()) return kListNotFound;
        if (const int st = SearchWord(k, prefix, &nodes); st != 0) return st;
        if (nodes && set.aboveBlock && shortenedOnce) {
            std::string id;
            if (NodeToPlaceId(nodes, id) == 0 && HasBlockGroup(id)) {
                nlist_free(nodes);
                nodes = nullptr;
            }
        }
        if (nodes) break;
        const std::size_t before = prefix.size();
        if (DropLastCharacter(prefix) == before) return kListNotFound;
        shortenedOnce = true;
    }
    const BanchiGo nums = NumbersAfter(full, prefix, nodes, k);
    std::vector<AddrListRecord> records;
    MakeRecords(k, nodes, prefix, nums, false, records);
    slot.SetNames(nodes);
    slot.records = std::move(records);
    if (slot.records.empty()) {
        if (prefix == full) return 0;
        return PrefixSearch(slot, prefix, set);
    }
    if (set.exactScan) {
        ReduceToExact(slot, set.exactText);
        return static_cast<int>(slot.records.size());
    }
    int answer = static_cast<int>(slot.records.size());
    if (nums.go == 0) {
        // A prefix that ends in a number: the places of the name without it.
        std::string stripped = prefix;
        if (k == Kind::Reading) {
            while (stripped.size() > 1 &&
                   ((stripped.back() >= '0' && stripped.back() <= '9') || stripped.back() == '-'))
                stripped.pop_back();
        } else {
            while (stripped.size() > 2 && IsZenDigitAt(stripped, stripped.size() - 2))
                stripped.resize(stripped.size() - 2);
        }
        const std::string tail = prefix.substr(stripped.size());
        const std::string fullTail = full.substr(std::min(stripped.size(), full.size()));
        const long a = LeadingNumber(k == Kind::Reading ? tail : ZenToHan(tail));
        const long b = LeadingNumber(k == Kind::Reading ? fullTail : ZenToHan(fullTail));
        if (nums.banchi != 0 && a != b) {
        } else if (nums.banchi == 0 && (a == 0) != (b == 0)) {
        } else if (nums.banchi == 0 && a != 0 && b != 0 && a != b) {
            AddrListSlot other;
            const int n = FollowUp(k, other, full, stripped);
            if (n >= 1) {
                slot = std::move(other);
                return n;
            }
        } else if (a == b && !stripped.empty() && stripped.size() < prefix.size()) {
            return FollowUp(k, slot, full, stripped);
        }
    }
    if (k == Kind::Reading) slot.FreeNames();
    return answer;
}

// The records of a name searched as one word (restricted to the prefecture the text begins
// with when the name cache is loaded), with the banchi and go split off the text resolved.
int PrefixRestrictedSearch(AddrListSlot& slot, std::string_view text) {
    std::string base;
    BanchiGo nums;
    SplitTrailingNumber(text, base, nums);
    slot.Free();
    slot.present = true;
    bool windowed = false;
    if (NameCacheLoaded()) {
        const auto& sections = PrefectureSections();
        for (int p = 0; p < kPrefectureRows; ++p) {
            const std::string& pref = PrefectureName(p);
            if (!text.starts_with(pref)) continue;
            const PrefectureSection& s = sections[static_cast<std::size_t>(p)];
            if (s.length > 0) windowed = SetNameCacheWindow(s.offset, s.length, s.firstLine);
            break;
        }
    }
    NlistNode* nodes = nullptr;
    const int st = WordToNlist({base}, &nodes, ListSearchLimit());
    if (windowed) ResetNameCacheWindow();
    if (st != kNlistOk) {
        nlist_free(nodes);
        return MapNlistError(st);
    }
    NodesAsRecords(slot, nodes);
    if (nums.banchi != 0)
        for (std::size_t i = 0; i < slot.records.size(); ++i)
            if (EnsurePlaceId(slot, i) == 0)
                ListResolveNumber(slot.records[i], nums.banchi, nums.go);
    return static_cast<int>(slot.records.size());
}

int MultiWordWords(AddrListSlot& slot, std::string_view text) {
    const std::vector<std::string> words = SplitWords(text);
    slot.Free();
    slot.present = true;
    NlistNode* nodes = nullptr;
    const int st = WordToNlist(words, &nodes, ListSearchLimit());
    if (st != kNlistOk) {
        nlist_free(nodes);
        return MapNlistError(st);
    }
    NodesAsRecords(slot, nodes);
    return static_cast<int>(slot.records.size());
}

}  // namespace

int ReadingSearch(AddrListSlot& slot, std::string_view text) {
    return PrefixSearch(slot, text, Settings{Kind::Reading, false, false, {}});
}

int NameSearch(AddrListSlot& slot, std::string_view text) {
    return PrefixSearch(slot, text, Settings{Kind::Name, false, false, {}});
}

namespace {

// The place-id prefix that the places under a place share with it.
std::string_view PlaceIdStem(std::string_view id) {
    static constexpr std::size_t kStem[] = {2, 5, 8, 11};
    return id.substr(0, kStem[std::clamp(PlaceIdLevel(id), 0, 3)]);
}

// A name whose last part (or the whole of it) is typed as its reading, with numbers after it
// that may be counted in kanji: the reading search of that part and the numbers, the counters
// read as their readings. A written part before the reading keeps only the entries under the
// places it names. 0 when the text has no such form or nothing is found.
int TrailingReadingSearch(AddrListSlot& slot, const std::string& text) {
    const std::size_t start = TrailingReadingStart(text);
    if (start == std::string::npos) return 0;
    std::string reading = CountersAsReadings(std::string_view(text).substr(start));
    if (IsKanaQuery(reading) != 1) return 0;
    std::string written = text.substr(0, start);
    while (!written.empty() && written.back() == ' ') written.pop_back();
    if (written.empty()) return ReadingSearch(slot, reading);
    NlistNode* nodes = nullptr;
    if (SearchWord(Kind::Name, BoundedText(NumHanToZen(written)), &nodes) != 0 || !nodes) return 0;
    std::vector<std::string> stems;
    for (const NlistNode* n = nodes; n; n = n->next) {
        std::string id;
        if (NodeToPlaceId(n, id) == 0) stems.emplace_back(PlaceIdStem(id));
    }
    nlist_free(nodes);
    const int found = ReadingSearch(slot, reading);
    if (found <= 0) return found;
    for (std::size_t i = 0; i < slot.records.size();) {
        const bool under = EnsurePlaceId(slot, i) == 0 &&
                           std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
                               return slot.records[i].placeId.starts_with(stem);
                           });
        if (under) {
            ++i;
        } else {
            slot.records.erase(slot.records.begin() + static_cast<std::ptrdiff_t>(i));
            slot.RemoveNode(i);
        }
    }
    return static_cast<int>(slot.records.size());
}

// The longest known prefix of a text and the numbers after it: the reading search when the
// text is kana; else the reading search of a name that ends in its reading; then the name
// search.
int PrefixAndNumbers(AddrListSlot& slot, std::string work) {
    if (IsKanaQuery(work) == 1) {
        const int n = ReadingSearch(slot, work);
        if (n > 0) return n;
    } else if (const int n = TrailingReadingSearch(slot, work); n > 0) {
        return n;
    }
    return NameSearch(slot, work);
}

// A text typed as several words: the places that hold every word, with its digits in the
// dictionary's full-width form. With a number in a word, and when no place holds them all, the
// words are read as a text whose last words may be banchi and go numbers, the longest run of
// words the dictionary knows taken as the name. Without an answer the list is empty, as the
// search of the words left it.
int TypedWordsSearch(AddrListSlot& slot, const std::string& work) {
    const std::vector<std::string> words = SplitWords(work);
    if (std::none_of(words.begin(), words.end(),
                     [](const std::string& w) { return IsNumberWord(w); })) {
        const int n = MultiWordWords(slot, NumHanToZen(work));
        if (n != 0) return n;
    }
    const int r = PrefixAndNumbers(slot, work);
    if (r > 0 || r == kListMissingFile || r == kListNoMemory) return r;
    slot.Free();
    slot.present = true;
    return 0;
}

// The search of a text read as a name with its numbers after it.
int NameAndNumbersSearch(AddrListSlot& slot, const std::string& text) {
    if (text.find(' ') != std::string::npos) return TypedWordsSearch(slot, text);
    return PrefixAndNumbers(slot, text);
}

// True when some place holds the word, written or as its reading: the first such place ends
// the search.
bool KnownInDictionary(std::string_view word) {
    if (word.empty()) return false;
    NlistNode* nodes = nullptr;
    bool known = SearchWord(Kind::Name, BoundedText(NumHanToZen(word)), &nodes, 1) == 0 && nodes;
    nlist_free(nodes);
    if (known) return true;
    std::string kana = ToHalfWidthKana(word);
    if (IsKanaQuery(kana) != 1) return false;
    nodes = nullptr;
    known = SearchWord(Kind::Reading, BoundedText(kana), &nodes, 1) == 0 && nodes;
    nlist_free(nodes);
    return known;
}

bool IsSearchError(int n) { return n == kListMissingFile || n == kListNoMemory; }

// An empty list, as a search that found nothing leaves it.
int NothingFound(AddrListSlot& slot, int n) {
    slot.Free();
    slot.present = true;
    return n;
}

// The typed address: its name with its numbers after it (numbers typed first are read there),
// the words after the numbers left out. Every entry of the answer is a place the text names
// with numbers it gives (KeepNamedEntries). When no entry with a number is left, fewer of the
// last name words are tried (a building's name after the place's); then the first answer left;
// then what the name words alone name; else nothing.
int TypedAddressSearch(AddrListSlot& slot, const std::string& work) {
    // The readings the check compares are kept between searches while their files stay; the
    // files the search reads again and again are read once.
    struct KeptFileUse {
        KeptFileUse() {
            BeginKeptReadingUse();
            BeginBlockFileUse();
        }
        ~KeptFileUse() {
            EndBlockFileUse();
            EndKeptReadingUse();
        }
    } use;
    // Each word is looked up once.
    std::map<std::string, bool, std::less<>> lookedUp;
    const KnownWord known = [&](std::string_view word) {
        if (const auto it = lookedUp.find(word); it != lookedUp.end()) return it->second;
        const bool k = KnownInDictionary(word);
        lookedUp.emplace(std::string(word), k);
        return k;
    };
    const TypedAddress typed = ReadTypedAddress(work, known);
    // Digits, floors and chome in kanji numerals alone name no place.
    if (typed.names.empty()) return NothingFound(slot, kListNotFound);
    if (!typed.numbers.empty()) {
        AddrListSlot first;
        for (std::size_t k = typed.names.size(); k >= 1; --k) {
            // The words up to the k-th with the numbers after them; for the last word also the
            // part of it that names a place (丸の内 of 丸の内ビル).
            std::vector<std::string> texts{typed.Text(k)};
            if (const std::string& last = typed.names[k - 1];
                k == typed.names.size() && !known(last)) {
                std::string part = last;
                while (!part.empty() && !known(part)) {
                    const std::size_t before = part.size();
                    if (DropLastCharacter(part) == before) part.clear();
                }
                if (!part.empty())
                    texts.push_back(typed.Names(k - 1) + (k > 1 ? " " : "") + part + typed.numberText);
            }
            for (const std::string& text : texts) {
                AddrListSlot trial;
                const int n = NameAndNumbersSearch(trial, text);
                if (IsSearchError(n)) return n;
                if (n <= 0) continue;
                int numbered = 0;
                const int kept = KeepNamedEntries(trial, typed, known, &numbered);
                if (kept > 0 && numbered > 0) {
                    slot = std::move(trial);
                    return kept;
                }
                if (kept > 0 && !first.present) first = std::move(trial);
            }
        }
        if (first.present) {
            slot = std::move(first);
            return static_cast<int>(slot.records.size());
        }
    }
    const int n = NameAndNumbersSearch(slot, typed.NameText());
    if (n <= 0) return IsSearchError(n) || typed.numbers.empty() ? n : NothingFound(slot, 0);
    const int kept = KeepNamedEntries(slot, typed, known);
    return kept > 0 ? kept : NothingFound(slot, 0);
}

int AddressText(AddrListSlot& slot, std::string_view typed) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    // A full-width blank separates words as a blank does.
    const std::string blanks = WideBlanksAsBlanks(typed);
    std::string_view text = blanks;
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // A postal code in front of an address is no part of its name: the address behind it is
    // searched as if it stood alone. A postal code alone stays the text (and names no place).
    if (const std::size_t code = LeadingPostcodeLength(text); code > 0 && code < text.size()) {
        text.remove_prefix(code);
        while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    } else if (const std::string mark = plat::Sjis("〒"); text.starts_with(mark)) {
        // The postal mark before what is no postal code is no name either.
        std::string_view rest = text.substr(mark.size());
        while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
        if (!rest.empty()) text = rest;
    }
    // Blanks between numbers are read with the words (ReadTypedAddress).
    std::string work = BoundedText(text);
    if (work.empty()) return PrefectureStartList(slot);
    return TypedAddressSearch(slot, work);
}

int ExactName(AddrListSlot& slot, std::string_view text) {
    if (text.empty()) return 0;
    const int count = PrefixRestrictedSearch(slot, text);
    if (count < 1) return count;
    if (ReduceToExact(slot, text)) return 1;
    bool block = false;
    for (std::size_t i = 0; i < slot.records.size(); ++i)
        if (slot.records[i].banchi == 0 && EnsurePlaceId(slot, i) == 0 &&
            HasBlockGroup(slot.records[i].placeId))
            block = true;
    if (block && text.find(plat::Sjis("番地")) != std::string_view::npos) {
        Settings set{Kind::Name, true, true, text};
        const int n = PrefixSearch(slot, text, set);
        if (n > 0) return n;
        return PrefixRestrictedSearch(slot, text);
    }
    return count;
}

// A search that fails leaves no list behind.
int FreedOnFailure(AddrListSlot& slot, int n) {
    if (n < 0) slot.Free();
    return n;
}

}  // namespace

int SearchAddressText(AddrListSlot& slot, std::string_view text) {
    return FreedOnFailure(slot, AddressText(slot, text));
}
int MultiWordSearch(AddrListSlot& slot, std::string_view text) {
    return FreedOnFailure(slot, MultiWordWords(slot, text));
}
int ExactNameSearch(AddrListSlot& slot, std::string_view text) {
    return FreedOnFailure(slot, ExactName(slot, text));
}

}  // namespace qmsrch
