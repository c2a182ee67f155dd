// A typed address read into its name words, address numbers and the words that are no part of
// an address, and the check of a list's entries against them.
#include "typed_address.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "place_ids.h"
#include "platform/text.h"
#include "kept_readings.h"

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

bool HoldsDigit(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); i += std::max<std::size_t>(CharLen(s, i), 1))
        if (IsDigitAt(s, i)) return true;
    return false;
}

// The numbers of a run in one written form: each number with its counter (丁目, 番地, 号) when
// it has one, a dash after a number without one. The form the search reads numbers in.
std::string NumbersText(const std::vector<AddressNumber>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0 && numbers[i - 1].kind == AddressNumber::Kind::Any) text += '-';
        text += std::to_string(numbers[i].value);
        switch (numbers[i].kind) {
            case AddressNumber::Kind::Chome: text += plat::Sjis("丁目"); break;
            case AddressNumber::Kind::Banchi: text += plat::Sjis("番地"); break;
            case AddressNumber::Kind::Go: text += plat::Sjis("号"); break;
            case AddressNumber::Kind::Any: break;
        }
    }
    return text;
}

// The text is read word by word into name words and address numbers by one grammar:
//   - a telephone number (TelephoneLength) is no part of the address;
//   - a word, or the part of one, that begins with letters is a name when the dictionary knows
//     it, whole or as known parts one after the other (千代田区まるのうち); the numbers glued
//     after a name to the end of the word are its numbers;
//   - a word that holds a digit and is not such a name with numbers (第2ビル, B1, ビル2,
//     丸の内2ビル) is no part of the address, nor are its numbers; only the place name it begins
//     with (丸の内 of 丸の内ビル2) is a name word;
//   - numbers counted as a floor, room or building (3階, 405号室) are none;
//   - the numbers right after the last name word are the address numbers; without them, the
//     numbers between name words, else those typed before the first name;
//   - after the address numbers, only a word the dictionary knows as a name (no digit in it)
//     is read, as a name word (the numbers before it are then the numbers between name words);
//     everything else is no part of the address.
struct Reader {
    const KnownWord& known;
    TypedAddress out;
    bool closed = false;         // numbers read after a name: only known names are read now
    bool numbersBefore = false;  // the numbers came before the last name word

    void TakeNumbers(const std::vector<AddressNumber>& numbers, bool afterName) {
        if (numbers.empty()) return;
        if (!out.numbers.empty() && !numbersBefore) return;
        if (!out.numbers.empty() && !afterName) return;  // the first numbers before a name stay
        out.numbers = numbers;
        out.numberText = NumbersText(numbers);
        numbersBefore = !afterName;
    }

    void AddName(std::string_view name) {
        if (name.empty()) return;
        out.names.emplace_back(name);
        if (!out.numbers.empty()) numbersBefore = true;
    }

    // The longest leading part of `s` that the dictionary knows (empty when none).
    std::string_view KnownPrefix(std::string_view s) const {
        std::string part(s);
        while (!part.empty() && !known(part)) {
            const std::size_t before = part.size();
            if (DropLastCharacter(part) == before) part.clear();
        }
        return s.substr(0, part.size());
    }

    // True when the dictionary knows `s` whole, or as known parts one after the other.
    bool IsName(std::string_view s) const {
        for (int parts = 0; !s.empty() && parts < 4; ++parts) {
            if (known(s)) return true;
            const std::string_view head = KnownPrefix(s);
            if (head.empty()) return false;
            s.remove_prefix(head.size());
        }
        return s.empty();
    }

    // What a word, or the part of one after numbers typed before the name, that begins with
    // letters is.
    struct NamedPart {
        enum class Kind { Name, NameAndNumbers, NameAndFloor, NameAndKanjiChome, Building } kind;
        std::string_view name;  // the name (for a building: the place name it begins with)
        std::vector<AddressNumber> numbers;
    };
    NamedPart ParseNamePart(std::string_view s) const {
        for (std::size_t p = 0; p < s.size();) {
            if (KanjiChomeLength(s, p) > 0) {
                // 霞が関三丁目1-1: the chome and its numbers are no address numbers of ours.
                return {NamedPart::Kind::NameAndKanjiChome, s.substr(0, p), {}};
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
            const std::string_view name = s.substr(0, p);
            // What follows the numbers: nothing, a joiner to the numbers of the next word, or a
            // floor, room or building number.
            bool reachesEnd = end == s.size();
            if (run.length > 0 && !reachesEnd) {
                std::size_t q = end;
                if (const std::size_t joiner = NumberJoinerLength(s, q)) q += joiner;
                reachesEnd = q == s.size() || (IsDigitAt(s, q) && ReadNumberRun(s, q).floor);
            }
            if (run.length > 0 && reachesEnd && IsName(name))
                return {NamedPart::Kind::NameAndNumbers, name, run.numbers};
            if (run.length == 0 && run.floor && IsName(name))
                return {NamedPart::Kind::NameAndFloor, name, {}};
            // A building, floor or room: no part of the address, save the place it names first.
            return {NamedPart::Kind::Building, KnownPrefix(name), {}};
        }
        return {NamedPart::Kind::Name, s, {}};
    }

    void NamePart(std::string_view s) {
        const NamedPart part = ParseNamePart(s);
        AddName(part.name);
        switch (part.kind) {
            case NamedPart::Kind::NameAndNumbers:
                TakeNumbers(part.numbers, true);
                closed = true;
                break;
            case NamedPart::Kind::NameAndFloor:
            case NamedPart::Kind::NameAndKanjiChome:
                closed = true;
                break;
            case NamedPart::Kind::Name:
            case NamedPart::Kind::Building:
                break;
        }
    }

    // A word typed apart that begins with letters and holds a digit, and is no place name with
    // numbers: the numbers typed after it are none of its.
    bool IsBuildingWord(std::string_view w) const {
        if (w.empty() || IsDigitAt(w, 0) || NumberJoinerLength(w, 0) > 0 || KanjiChomeLength(w, 0) > 0 ||
            !HoldsDigit(w))
            return false;
        return ParseNamePart(w).kind == NamedPart::Kind::Building;
    }

    void Word(std::string_view w) {
        std::size_t pos = 0;
        if (const std::size_t k = KanjiChomeLength(w, 0)) {
            // 三丁目, 三丁目1-1: left out with the numbers glued to it.
            pos = k;
            if (IsDigitAt(w, pos)) pos += std::max<std::size_t>(ReadNumberRun(w, pos).length, 1);
            if (pos >= w.size()) return;
        }
        if (const std::size_t tel = TelephoneLength(w, pos)) {
            pos += tel;
            if (pos >= w.size()) return;
        }
        if (closed) {
            // After the address numbers: a name the dictionary knows, or nothing of the address.
            const std::string_view rest = w.substr(pos);
            if (!HoldsDigit(rest) && known(rest)) {
                AddName(rest);
                closed = false;
            }
            return;
        }
        if (IsDigitAt(w, pos)) {
            const NumberRun run = ReadNumberRun(w, pos);
            if (run.length == 0) return;  // a floor or room
            const bool afterName = !out.names.empty();
            TakeNumbers(run.numbers, afterName);
            pos += run.length;
            if (afterName)
                closed = true;  // what follows the numbers in the word is no part of the address
            else if (pos < w.size())
                NamePart(w.substr(pos));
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

PlaceNames ReadNamesOf(const std::string& id) {
    PlaceNames n;
    if (PlaceIdToName(id, n.full) != 0) return n;
    std::string parent, upperName, upperReading;
    const bool hasParent = ParentPlaceId(id, parent) == 0;
    if (hasParent && PlaceIdToName(parent, upperName) == 0) n.ownAt = OwnStart(n.full, upperName);
    std::string reading;
    if (KeptPlaceIdToReading(id, reading) == 0) {
        n.reading = KanaKey(reading);
        if (hasParent && KeptPlaceIdToReading(parent, upperReading) == 0)
            n.ownReadingAt = OwnStart(n.reading, KanaKey(upperReading));
    }
    n.ok = true;
    return n;
}

// The names of places as the loaded dictionary and the kept readings give them, kept with them:
// forgotten whenever either is let go or a reading file changes. Names whose readings are read
// from the files for each lookup are not kept.
struct NamesMemo {
    std::uint64_t generation = 0;
    std::unordered_map<std::string, PlaceNames> names;
    PlaceNames unkept;
};

NamesMemo& Memo() {
    static NamesMemo memo;
    return memo;
}

const PlaceNames& NamesOf(const std::string& id) {
    NamesMemo& m = Memo();
    // Looks at (or reads) the files of the id's prefecture first: what is kept from them before
    // is forgotten when they changed.
    const bool kept = KeptReadingsCurrent(id);
    if (m.generation != KeptReadingsGeneration()) {
        m.names.clear();
        m.generation = KeptReadingsGeneration();
    }
    if (!kept) {
        m.unkept = ReadNamesOf(id);
        return m.unkept;
    }
    if (auto it = m.names.find(id); it != m.names.end()) return it->second;
    PlaceNames n = ReadNamesOf(id);
    // Reading it may have read a prefecture's files afresh.
    if (m.generation != KeptReadingsGeneration()) {
        m.names.clear();
        m.generation = KeptReadingsGeneration();
    }
    return m.names.emplace(id, std::move(n)).first->second;
}

bool g_check = true;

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
    // Numbers typed as words of their own join the numbers before them, but never a building's.
    std::string run;
    auto flush = [&] {
        for (const std::string& w : SplitWords(NumberBlanksAsDashes(run)))
            if (!w.empty()) r.Word(w);
        run.clear();
    };
    for (const std::string& w : SplitWords(text)) {
        if (w.empty()) continue;
        if (TelephoneLength(w, 0) == w.size()) {
            // A telephone number typed apart: no part of the address, nor joined to numbers.
            flush();
            continue;
        }
        if (r.IsBuildingWord(w)) {
            flush();
            r.Word(w);
        } else {
            run += (run.empty() ? "" : " ") + w;
        }
    }
    flush();
    return std::move(r.out);
}

void SetNamedEntriesCheck(bool on) { g_check = on; }

int KeepNamedEntries(AddrListSlot& slot, const TypedAddress& typed, const KnownWord& known,
                     int* numbered) {
    if (!g_check) {
        int withNumbers = 0;
        for (const AddrListRecord& r : slot.records)
            if (r.banchi != 0 || (r.placeId.size() >= kPlaceIdLength && PlaceIdLevel(r.placeId) == 3))
                ++withNumbers;
        if (numbered) *numbered = withNumbers;
        return static_cast<int>(slot.records.size());
    }
    struct Word {
        std::string written, kana;
        bool known;
    };
    std::vector<Word> words;
    for (const std::string& w : typed.names)
        words.push_back({NumHanToZen(w), HasKana(w) ? KanaKey(w) : std::string(), known(w)});
    // Whether a place (the lowest named one of an entry) is named by the text, by place id.
    std::map<std::string, bool> named;
    auto namesOf = [](const std::string& id) -> const PlaceNames& { return NamesOf(id); };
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
