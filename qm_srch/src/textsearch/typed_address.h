// A typed address read as what it names: its name words, the address numbers it gives (typed
// before or after the name), and the words that are no part of an address (a floor, a room, a
// building); and the check that keeps in a list only the places the text names, with numbers
// the text gives for them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "addr_list.h"
#include "normalise.h"

namespace qmsrch {

// True when some place of the dictionary holds the word (written, or as its reading).
using KnownWord = std::function<bool(std::string_view word)>;

struct TypedAddress {
    std::vector<std::string> names;      // the name words, in the order typed
    std::vector<AddressNumber> numbers;  // the address numbers
    std::string numberText;              // the same numbers as typed

    // The first `nameCount` name words (blank between them) with the numbers right after them:
    // the form in which the search reads a name and its numbers.
    std::string Text(std::size_t nameCount) const { return Names(nameCount) + numberText; }
    // The first `nameCount` name words, a blank between them.
    std::string Names(std::size_t nameCount) const;
    // The name words alone.
    std::string NameText() const { return Names(names.size()); }
};

// Reads a text (blanks of either width already single ASCII blanks) into its name words and
// address numbers by one grammar (see the reader in the source): particles, counters and blanks
// between numbers belong to the numbers; buildings, floors, rooms and telephone numbers are no
// part of the address; the numbers right after the last name word are the address numbers, else
// those between name words, else those typed before the name. A digit inside a word is the
// word's own when the dictionary knows the word with it (a name written with a digit).
TypedAddress ReadTypedAddress(std::string_view text, const KnownWord& known);

// Drops from the list every entry that is not a place the text names, with a leading part of
// the numbers it gives: the entry's lowest place that is not a numbered chome must be given by a
// name word (the word lies in its name, reaching into that place's own part, or holds that
// place's own name; written or as reading), every name word that the dictionary knows must lie
// in the entry's names, and the entry's chome, banchi and go must be the text's first numbers,
// of the kinds their counters give. Returns the count kept; `numbered` receives how many of them
// carry a number.
int KeepNamedEntries(AddrListSlot& slot, const TypedAddress& typed, const KnownWord& known,
                     int* numbered = nullptr);

// Off: KeepNamedEntries keeps every entry (counting those with a number), so that a benchmark
// can weigh the search with and without the check. On from the start.
void SetNamedEntriesCheck(bool on);

}  // namespace qmsrch
