// The registry: keys holding named string and DWORD values, kept in one file-backed store.
//
// The store is the file named by $ORVANDEL_REGISTRY, else $XDG_CONFIG_HOME/orvandel/registry,
// else ~/.config/orvandel/registry. It is created with mode 0600 and every change replaces
// it atomically, so a failed write leaves the previous file whole; a change made by another
// process is seen by the next call. Key and value names are compared without regard to ASCII
// case and keep the case they were created with; enumeration is in that case-blind order.
// Names and string values are CP932 text and are kept byte for byte.
//
// The functions return ERROR_SUCCESS or an error code: ERROR_FILE_NOT_FOUND (no such key or
// value), ERROR_MORE_DATA (buffer too small; the size needed is stored), ERROR_NO_MORE_ITEMS
// (enumeration index past the end), ERROR_ACCESS_DENIED (handle opened without the right, or
// a key that still has subkeys), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_BAD_PATHNAME,
// ERROR_INVALID_PARAMETER (including a key name over 255 bytes or ending in a lone lead byte),
// ERROR_NOT_SUPPORTED (a value type other than REG_SZ and REG_DWORD), ERROR_CANTWRITE (the
// store could not be written; nothing changed) and ERROR_BADDB (a store file written by a
// newer version or larger than 16 MiB, which is neither read nor overwritten).
//
// A damaged store file is read as far as it makes sense: lines that cannot be understood are
// skipped with a warning on stderr.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api.h"
#include "platform/types.h"

namespace PLAT_VISIBLE plat {

struct RegistryKey;
using HKEY = RegistryKey*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key name (one level) and value name in bytes, and largest value.
inline constexpr DWORD REG_MAX_KEY_NAME = 255;
inline constexpr DWORD REG_MAX_VALUE_NAME = 16383;
inline constexpr DWORD REG_MAX_VALUE_DATA = 1 << 20;

// `subKey` is a "\"-separated path below `key`; null or empty opens `key` again.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Opens the key, creating it and the keys above it when missing. `options` must be
// REG_OPTION_NON_VOLATILE; `keyClass` and `securityAttributes` are ignored.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                    REGSAM access, void* securityAttributes, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's default value. REG_SZ data is reported with its
// terminating NUL counted in *dataSize. With data null, only the type and size are stored.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
// REG_SZ stores the text up to its first NUL within dataSize bytes; REG_DWORD needs 4 bytes.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);

// *nameSize is the buffer size in bytes on entry and the name's length without its NUL on
// return. `keyClass` (when not null) receives an empty text; `lastWriteTime` is ignored.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  char* keyClass, DWORD* keyClassSize, void* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

// Deletes a key that has no subkeys; its open handles then report ERROR_KEY_DELETED.
LONG RegDeleteKey(HKEY key, const char* subKey);
// Deletes a key with everything below it; with subKey null or empty, everything below `key`.
LONG RegDeleteTree(HKEY key, const char* subKey);
LONG RegDeleteValue(HKEY key, const char* valueName);

// The native path of the store file in use.
std::string RegistryStorePath();

}  // namespace plat
