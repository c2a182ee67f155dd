// The address text search: a typed text (a reading, a written name with banchi and go, or
// several words) into a result list, and the exact-name search of the by-name lookups.
#pragma once

#include <string_view>

#include "addr_list.h"

namespace qmsrch {

// The list of a text: the prefectures for an empty text, the multi-word search for a text with
// a blank, else the reading search and then the name search. The entry count or an error.
int SearchAddressText(AddrListSlot& slot, std::string_view text);
// The places whose name holds every word of the text.
int MultiWordSearch(AddrListSlot& slot, std::string_view text);
int ReadingSearch(AddrListSlot& slot, std::string_view text);
int NameSearch(AddrListSlot& slot, std::string_view text);
// The entry whose display name is the text (1), else the entries of its name (the count).
int ExactNameSearch(AddrListSlot& slot, std::string_view text);

}  // namespace qmsrch
