// The process services of the VICS converter.
//
// The converter was written against shared memory segments, memory-mapped files, directory
// listings and a command line; it runs inside the route engine's process, and these services
// stand in for those facilities:
//   - segments: a table of 4 slots {key, heap block}; a segment is a zero-filled block of the
//     requested size plus 1,000 bytes, found again by its key until the table is reset;
//   - mappings: a table of 20 slots {descriptor, heap copy of the file}; a slot is free by its
//     own flag (a descriptor of 0 is a descriptor like any other);
//   - directory listings of a folder (every entry; "." and ".." are never listed);
//   - the option parser of the converter's command line;
//   - the diagnostic log hooks, which discard every message;
//   - small byte and file helpers.
// Every size is checked before it is allocated: a segment or mapping larger than its limit is
// refused.
//
// All tables are process-wide and unguarded: the converter and its readers run on the route
// engine's calculating thread, one calculation at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace rte {

// ---- segments ----

inline constexpr int kShmSlots = 4;
inline constexpr std::size_t kShmSlack = 1000;                 // bytes added to every segment
inline constexpr std::size_t kShmSizeMax = std::size_t{1} << 30;  // the largest segment asked for
inline constexpr std::uint32_t IVCS_V2R_SHMKEY = 0x10CB0;      // the ICNV table
inline constexpr std::uint32_t IVCS_R2V_SHMKEY = 0x10CB1;      // the RTTG table

// The slot (0..3) holding `key` with a segment; else, when `size` is 0, -1; else the first free
// slot with a new zero-filled segment of size + 1,000 bytes, or -1 when the table is full,
// `key` is 0, `size` is above kShmSizeMax or memory is short. A segment found by its key keeps
// its size whatever `size` asks. `mode` is not used.
std::int32_t shm_get(std::uint32_t key, std::size_t size, std::int32_t mode = 0);
// The segment of a slot, or null for a slot outside 0..3 or without a segment.
std::uint8_t* shm_attach(std::int32_t slot, const void* address = nullptr, std::int32_t flags = 0);
// The size the segment of a slot was created with (without the 1,000 bytes added), 0 for a
// slot outside 0..3 or without a segment. Readers check every position against it.
std::size_t shm_size(std::int32_t slot);
// Discards the segment of `key` and frees its slot; 0 (also when there was none).
std::int32_t shm_remove(std::uint32_t key);
// Does nothing (segments stay until shm_free_all); 0.
std::int32_t shm_detach(const void* address);
// Frees every segment (called after each calculation); the keys stay until shm_reset, and a
// slot whose segment was freed is not taken again before then.
void shm_free_all();
// Empties the table without freeing (called before each calculation, after shm_free_all of the
// last one).
void shm_reset();

// ---- whole-file mappings ----

inline constexpr int kMapSlots = 20;
inline constexpr std::size_t kMapSizeMax = std::size_t{1} << 30;  // the largest mapping

// A heap copy of `length` bytes read from `descriptor` at its current position. A slot that
// already maps the descriptor returns its buffer (and counts one more map of it; the buffer is
// freed at the last unmap) when it holds at least `length` bytes. Null when the table is full,
// `length` is 0 or above kMapSizeMax, memory is short, or fewer than `length` bytes can be read
// (no slot is left taken).
std::uint8_t* file_map(std::size_t length, int descriptor);
// 0 when a slot held the buffer (the buffer is freed at its last unmap), else -1. `length` is
// not used.
std::int32_t file_unmap(const void* buffer, std::size_t length = 0);
// Opens the file (a system path) read-only, measures it and maps it whole: 0 with the
// descriptor (left open), the buffer and its size, or -1 (nothing left open) for a file that
// cannot be opened, is empty, larger than kMapSizeMax, or cannot be read in full.
std::int32_t map_file(std::string_view path, int* descriptor, std::uint8_t** buffer, std::size_t* size);
// Unmaps the buffer and closes the descriptor: 0, or -1 when the buffer was not mapped (the
// descriptor is closed either way).
std::int32_t unmap_file(const void* buffer, std::size_t length, int descriptor);

// ---- directory listings ----

struct DirListing;
// Every entry of the folder (a system path), in name order; null when it cannot be listed.
DirListing* dir_open(std::string_view path);
// The next entry's name, valid until the next dir_next or dir_close of the listing; null at the
// end (and for a null listing).
const char* dir_next(DirListing* listing);
void dir_close(DirListing* listing);

// ---- the command line ----

// getopt with its option string: an argument "-<letter>" whose letter is in `options` gives the
// letter; any other argument starting with "-" (a lone "-" aside) gives '?'; the first argument
// that does not start with "-", or the end of the arguments, gives -1 with icnv_optind() at it,
// and the next parse starts again at argument 1. Options taking arguments are not supported.
std::int32_t icnv_getopt(int argc, const char* const* argv, const char* options);
// The index of the next argument to look at.
int icnv_optind();

// ---- log hooks ----

// The diagnostic log: every message is discarded. 0.
std::int32_t vlog_init();
std::int32_t vlog_print(const char* format, ...);

// ---- byte and file helpers ----

// A little-endian value of 1, 2 or 4 bytes; -1 for any other width.
std::int64_t read_value(const std::uint8_t* address, int width);
// A big-endian u16.
std::uint16_t be16(const std::uint8_t* bytes);
// Writes `count` items of `size` bytes: 0, or -1 when not all were written.
std::int32_t write_items(const void* buffer, std::size_t size, std::size_t count, plat::File& file);
// Opens a file (a system path) for binary writing. The content goes to a temporary file in the
// same folder and replaces the file at Commit, so a failed write loses nothing; a closed writer
// on failure.
plat::AtomicFile open_for_write(std::string_view name);

// A file name under a folder setting: the folder, one "/" (whether or not the folder ends with
// "/" or "\"), then `name`. Empty when the folder is empty or only separators (the setting of
// an empty data path): a missing setting, for which no other folder is taken.
std::string icnv_join(std::string_view folder, std::string_view name);

}  // namespace rte
