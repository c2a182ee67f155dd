// The lookup library's inside: opening the data files of the caller's folder, big-endian and
// binary-coded-decimal fields, the master file's descrambler, the telephone index's nibble
// stream, and the building of a LookupRecord from the master file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Dlovndel/Dlovndel.h"
#include "platform/file.h"

namespace lookup {

inline constexpr char kTelFile[] = "Dbovtel";
inline constexpr char kPrefixFile[] = "Dbovprfx";
inline constexpr char kPostalFile[] = "Dbovpos";
inline constexpr char kMasterFile[] = "Dbovmst";

inline constexpr std::size_t kTelBlockBytes = 2048;
inline constexpr std::size_t kTelKeysPerBlock = 512;
inline constexpr std::size_t kCodeBlockBytes = 4096;
inline constexpr std::size_t kMasterBlockBytes = 2048;
// Most symbols one telephone entry may hold.
inline constexpr int kTelEntrySymbols = 20;

// The path of a data file: the folder, a separator unless it ends with one, the name. A null
// or empty folder gives the name alone (the current folder).
std::string DataPath(const char* folder, const char* name);

// True when the file exists (as a file).
bool FileExists(const std::string& path);

// Reads `n` bytes at `offset`; false on a seek failure or a short read.
bool ReadAt(plat::File& file, std::uint64_t offset, void* buffer, std::size_t n);
// Reads up to `n` bytes at `offset`; the number read (0 on a seek failure or at the end).
std::size_t ReadUpTo(plat::File& file, std::uint64_t offset, void* buffer, std::size_t n);

std::uint32_t BigEndian32(const std::uint8_t* p);
std::uint16_t BigEndian16(const std::uint8_t* p);
// The decimal value of `digits` binary-coded-decimal digits, high nibble first; nullopt when a
// nibble is not a digit.
std::optional<std::uint32_t> BcdValue(const std::uint8_t* p, int digits);

// Descrambles one unit read from the master file (a header word, a key entry or a block) in
// place.
void DescrambleMasterBlock(std::uint8_t* data, std::size_t n);

// One decoded telephone entry: a 9-digit number and an address code (the digits as read).
struct TelEntry {
    std::string number;  // 9 digits
    std::string code;    // up to 8 digits
};

// Decodes the entries of one data block of the telephone index in order, handing each to
// `visit` until it returns false. Stops at the end of the block's data: a zero symbol at the
// start of an entry after the first, or an entry of more than kTelEntrySymbols symbols. An entry
// left open at the block's end is closed and handed on.
void DecodeTelBlock(const std::uint8_t* block, std::size_t n,
                    const std::function<bool(const TelEntry&)>& visit);

// Keeps the ASCII digits among the first `max` characters of a NUL-terminated text.
std::string KeyDigits(const char* text, std::size_t max);

// Fills `record` from the master file for the 8-digit address code: kLookupOk (also when no
// record of the code exists: the record then stays empty) or kLookupMasterRead.
int BuildRecord(plat::File& master, std::string_view code, LookupRecord* record);

// Ovtel, Ovprfx and Ovpos.
int TelephoneLookup(const char* number, LookupRecord* record, const char* folder);
enum class CodeIndex { Prefix, Postal };
int CodeLookup(CodeIndex kind, const char* key, int* count, LookupRecord* records,
               const char* folder);

}  // namespace lookup
