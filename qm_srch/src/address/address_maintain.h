// Division of the main address search file by prefecture or city, and merging of address
// search files into the main file. Both write through a temporary file in the target's folder
// that replaces the target only when it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmsrch {

// "Addrs" + the first five place id digits (prefecture and city) + ".ASH".
std::string AreaFileName(std::string_view placeId);

// Writes the cities of the place id's city (or, for a city group "000", of its prefecture) of
// the main file of the search data folder into `folder` + AreaFileName. Of several entries of
// one city, the first (the one the lookups find) is written.
// 0 written; 1 the place is not in the main file; -1 a short or damaged main file; -11 the
// output cannot be created; -13 a write failed or the main file is not an address search file;
// -14 no main file; -21 no memory. `outPath` is the output's full path once it was created,
// the bare file name after 1 and -11, else empty.
std::int16_t DivideAddressFile(std::string_view placeId, std::string_view folder, std::string& outPath);

// Merges `addPath` into the main file of `folder`; see GetAddressFileAdd.
std::int16_t MergeAddressFile(std::string_view addPath, std::string_view folder);

}  // namespace qmsrch
