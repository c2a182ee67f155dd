// The position of an address in the address search file by this library's rules: a banchi or go
// that is not in its table gives the entry where the search stopped, and a go entry whose length
// byte L exceeds 1 carries L - 1 more bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "address_file.h"

namespace qmash {

// The go entry of (code, banchi, go) in the file at `path`. 0; -1 the city or block is not in
// the file, a table is empty, or a read falls short; -13 a table lies outside the file; -14 the
// file cannot be opened or is not an address search file; -21 no memory.
std::int16_t CodePosition(std::string_view path, const qmsrch::AddressCode& code, std::uint16_t banchi,
                          std::uint16_t go, AddrMeshPoint& out);

}  // namespace qmash
