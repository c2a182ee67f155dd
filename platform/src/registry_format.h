// The registry store's file: a versioned UTF-8 text file, one entry per line.
//
//   ORVANDEL-REGISTRY 1
//   # comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\KTW\Orvandel\2.00]
//   sz InstallData=D:\QMDATA
//   dword Timeout=60000
//
// A "[...]" line names a key by its root and path; the value lines below it belong to it.
// A value line is the type word (sz or dword), one space, the name, "=", the data. Names and
// text are CP932 text written as UTF-8; "%HH" stands for one raw CP932 byte and is used for
// "%", control characters, "=" in names, "[" "]" in key names and any character whose UTF-8
// form would not read back as the same bytes. A DWORD is written in decimal ("0x" hex is
// also read). Lines that cannot be understood are reported and kept as they stand: a rewrite
// puts them back under the key they were found in (those outside any key after the header), so
// that a damaged line is never lost.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace plat::internal {

struct RegValue {
    std::string name;  // CP932, as first created
    DWORD type = 0;    // REG_SZ or REG_DWORD
    std::string text;  // REG_SZ, without NUL
    DWORD dword = 0;   // REG_DWORD
};

struct RegNode {
    std::string name;                                      // CP932, as first created
    std::map<std::string, std::unique_ptr<RegNode>> keys;  // by FoldCp932(name)
    std::map<std::string, RegValue> values;                // by FoldCp932(name)
    std::vector<std::string> kept;                         // damaged lines, as they stood
};

inline constexpr int kRegRootCount = 3;  // classes root, current user, local machine
extern const char* const kRegRootNames[kRegRootCount];

struct RegTree {
    RegNode roots[kRegRootCount];
    std::vector<std::string> kept;  // damaged lines outside any key, as they stood
};

inline constexpr std::size_t kRegMaxStoreBytes = 16u << 20;
inline constexpr std::size_t kRegMaxDepth = 512;

struct RegParseResult {
    bool newerVersion = false;          // written by a newer format: nothing was read
    std::vector<std::string> problems;  // "line N: what", the first few
    std::size_t problemCount = 0;
};

// Visible outside the library for the parser's fuzz target.
[[gnu::visibility("default")]] RegParseResult ParseRegistry(std::string_view text, RegTree& tree);
[[gnu::visibility("default")]] std::string FormatRegistry(const RegTree& tree);

// Whether `name` can be a key name: 1-255 bytes, no NUL, no "\" outside double-byte
// characters, no lead byte without its trail byte.
bool ValidKeyName(std::string_view name);

// The child key, created when missing.
RegNode& ChildKey(RegNode& parent, std::string_view name);
// Sets a value, keeping the name's case when it exists.
void PutValue(RegNode& key, RegValue value);

}  // namespace plat::internal
