// A typed address read into its name words, address numbers and the words that are no part of
// an address, and the check of a list's entries against them.
#include "typed_address.h"

#include <algorithm>
#include <map>
#include <optional>

#include "place_ids.h"
#include "platform/text.h"
#include "readings.h"

namespace qmsrch {
namespace {

bool IsDigitAt(std::string_view s, std::size_t i) {
    if (i >= s.size()) return false;
    if (s[i] >= '0' && s[i] <= '9') return true;
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x82 &&
           static_cast<unsigned char>(s[i + 1]) >= 0x4F && static_cast<unsigned char>(s[i + 1]) <= 0x58;
}

std::size_t CharLen(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    return plat::IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

struct Reader {
    const KnownWord& known;
    TypedAddress out;
    bool seenName = false;
    bool closed = false;  // the address numbers are read: the rest is no part of the address

    void TakeNumbers(std::string_view word, std::size_t at, const NumberRun& run) {
        if (!out.numbers.empty() || run.length == 0) return;
        out.numbers = run.numbers;
        out.numberText = std::string(word.substr(at, run.length));
    }

    void AddName(std::string_view name) {
        if (name.empty()) return;
        out.names.emplace_back(name);
        seenName = true;
    }

    // A word, or the part of one after numbers typed before the name, that begins with a name.
    void NamePart(std::string_view s) {
        for (std::size_t p = 0; p < s.size();) {
            if (KanjiChomeLength(s, p) > 0) {
                // 霞が関三丁目1-1: the chome and its numbers are no address numbers of ours.
                AddName(s.substr(0, p));
                closed = true;
                return;
            }
            if (!IsDigitAt(s, p)) {
                p += CharLen(s, p);
                continue;
            }
            const NumberRun run = ReadNumberRun(s, p);
            const std::size_t end = p + run.length;
            if (run.length > 0 && end < s.size() && run.numbers.size() == 1 &&
                run.numbers[0].kind == AddressNumber::Kind::Any) {
                // A bare number glued to more letters: the name's own when the dictionary knows
                // the name with it.
                std::size_t q = end;
                while (q < s.size() && !IsDigitAt(s, q)) q += CharLen(s, q);
                if (known(s.substr(0, q))) {
                    p = q;
                    continue;
                }
            }
            AddName(s.substr(0, p));
            if (!run.floor) TakeNumbers(s, p, run);
            closed = true;
            return;
        }
        AddName(s);
    }

    void Word(std::string_view w) {
        std::size_t pos = 0;
        if (const std::size_t k = KanjiChomeLength(w, 0)) {
            // 三丁目, 三丁目1-1: left out with the numbers glued to it.
            pos = k;
            if (IsDigitAt(w, pos)) pos += std::max<std::size_t>(ReadNumberRun(w, pos).length, 1);
            if (pos >= w.size()) return;
        }
        if (closed) return;
        if (IsDigitAt(w, pos)) {
            const NumberRun run = ReadNumberRun(w, pos);
            if (!seenName) {
                if (run.length == 0) return;  // a floor or room before the name
                TakeNumbers(w, pos, run);
                pos += run.length;
                if (pos < w.size()) NamePart(w.substr(pos));
                return;
            }
            if (!run.floor) TakeNumbers(w, pos, run);
            closed = true;
            return;
        }
        NamePart(w.substr(pos));
    }
};

// True when `part` occurs in `whole` at a character boundary, ending after byte `from`.
bool OccursReaching(std::string_view whole, std::string_view part, std::size_t from) {
    if (part.empty()) return false;
    std::vector<bool> starts(whole.size() + 1, false);
    for (std::size_t i = 0; i < whole.size(); i += CharLen(whole, i)) starts[i] = true;
    for (std::size_t at = whole.find(part); at != std::string_view::npos; at = whole.find(part, at + 1))
        if (starts[at] && at + part.size() > from) return true;
    return false;
}

bool HasKana(std::string_view w) {
    const std::string half = ToHalfWidthKana(w);
    return std::any_of(half.begin(), half.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xA6 && b <= 0xDF;
    });
}

// The names of a place: its full name and reading, and where its own part begins in each.
struct PlaceNames {
    std::string full, reading;
    std::size_t ownAt = 0, ownReadingAt = 0;
    bool ok = false;
};

std::size_t OwnStart(const std::string& full, const std::string& upper) {
    return !upper.empty() && full.starts_with(upper) && upper.size() < full.size() ? upper.size() : 0;
}

PlaceNames NamesOf(const std::string& id) {
    PlaceNames n;
    if (PlaceIdToName(id, n.full) != 0) return n;
    std::string parent, upperName, upperReading;
    const bool hasParent = ParentPlaceId(id, parent) == 0;
    if (hasParent && PlaceIdToName(parent, upperName) == 0) n.ownAt = OwnStart(n.full, upperName);
    std::string reading;
    if (PlaceIdToReading(id, reading) == 0) {
        n.reading = KanaKey(reading);
        if (hasParent && PlaceIdToReading(parent, upperReading) == 0)
            n.ownReadingAt = OwnStart(n.reading, KanaKey(upperReading));
    }
    n.ok = true;
    return n;
}

// The own name of a numbered chome block ("１丁目"): its number, else nothing.
std::optional<std::uint32_t> ChomeNumber(const PlaceNames& block) {
    const std::string_view own = std::string_view(block.full).substr(block.ownAt);
    const NumberRun run = ReadNumberRun(own, 0);
    if (run.length != own.size() || run.numbers.size() != 1 ||
        run.numbers[0].kind != AddressNumber::Kind::Chome)
        return std::nullopt;
    return run.numbers[0].value;
}

bool NumbersFit(const std::vector<AddressNumber>& entry, const std::vector<AddressNumber>& typed) {
    if (entry.size() > typed.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i].value != typed[i].value) return false;
        if (typed[i].kind != AddressNumber::Kind::Any && typed[i].kind != entry[i].kind) return false;
    }
    return true;
}

}  // namespace

std::string TypedAddress::Names(std::size_t nameCount) const {
    std::string t;
    for (std::size_t i = 0; i < nameCount && i < names.size(); ++i) t += (i ? " " : "") + names[i];
    return t;
}

TypedAddress ReadTypedAddress(std::string_view text, const KnownWord& known) {
    Reader r{known, {}};
    for (const std::string& w : SplitWords(text))
        if (!w.empty()) r.Word(w);
    return std::move(r.out);
}

int KeepNamedEntries(AddrListSlot& slot, const TypedAddress& typed, const KnownWord& known,
                     int* numbered) {
    struct Word {
        std::string written, kana;
        bool known;
    };
    std::vector<Word> words;
    for (const std::string& w : typed.names)
        words.push_back({NumHanToZen(w), HasKana(w) ? KanaKey(w) : std::string(), known(w)});
    // Whether a place (the lowest named one of an entry) is named by the text, by place id.
    std::map<std::string, bool> named;
    std::map<std::string, PlaceNames> cache;
    auto namesOf = [&](const std::string& id) -> const PlaceNames& {
        auto it = cache.find(id);
        if (it == cache.end()) it = cache.emplace(id, NamesOf(id)).first;
        return it->second;
    };
    // The lowest named place of an entry: its names from the dictionary, or, for the entry's
    // own place when the dictionary cannot give them, the name and reading the entry holds.
    auto isNamed = [&](const std::string& id, const AddrListRecord* own) {
        if (!own)
            if (auto it = named.find(id); it != named.end()) return it->second;
        PlaceNames p = namesOf(id);
        if (own && !p.ok && !own->name.empty()) {
            p.full = own->name;
            p.ownAt = 0;
            p.ok = true;
        }
        if (own && !own->kana.empty() && p.reading.empty()) {
            p.reading = KanaKey(own->kana);
            p.ownReadingAt = 0;
        }
        bool given = false, held = p.ok;
        for (const Word& w : words) {
            const bool inName = p.ok && OccursReaching(p.full, w.written, 0);
            const bool inReading = !w.kana.empty() && OccursReaching(p.reading, w.kana, 0);
            if (w.known && !inName && !inReading) held = false;
            const std::string_view ownName = std::string_view(p.full).substr(p.ownAt);
            const std::string_view ownReading = std::string_view(p.reading).substr(p.ownReadingAt);
            if ((p.ok && !ownName.empty() &&
                 (OccursReaching(p.full, w.written, p.ownAt) ||
                  w.written.find(ownName) != std::string::npos)) ||
                (!w.kana.empty() && !ownReading.empty() &&
                 (OccursReaching(p.reading, w.kana, p.ownReadingAt) ||
                  w.kana.find(ownReading) != std::string::npos)))
                given = true;
        }
        const bool result = given && held;
        if (!own) named[id] = result;
        return result;
    };
    int withNumbers = 0;
    for (std::size_t i = 0; i < slot.records.size();) {
        bool keep = EnsurePlaceId(slot, i) == 0;
        std::vector<AddressNumber> numbers;
        if (keep) {
            const AddrListRecord& r = slot.records[i];
            std::string place = r.placeId.substr(0, kPlaceIdLength);
            const AddrListRecord* own = r.banchi == 0 ? &r : nullptr;
            if (PlaceIdLevel(place) == 3) {
                if (const auto chome = ChomeNumber(namesOf(place))) {
                    numbers.push_back({*chome, AddressNumber::Kind::Chome});
                    std::string parent;
                    keep = ParentPlaceId(place, parent) == 0;
                    place = parent;
                    own = nullptr;
                }
            }
            if (r.banchi != 0) numbers.push_back({r.banchi, AddressNumber::Kind::Banchi});
            if (r.go != 0) numbers.push_back({r.go, AddressNumber::Kind::Go});
            keep = keep && NumbersFit(numbers, typed.numbers) && isNamed(place, own);
        }
        if (keep) {
            if (!numbers.empty()) ++withNumbers;
            ++i;
        } else {
            slot.records.erase(slot.records.begin() + static_cast<std::ptrdiff_t>(i));
            slot.RemoveNode(i);
        }
    }
    if (numbered) *numbered = withNumbers;
    return static_cast<int>(slot.records.size());
}

}  // namespace qmsrch
