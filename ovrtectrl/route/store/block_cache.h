// The route data store: the data set of the calculations and the block cache in front of it.
//
// The data set stays open from one calculation to the next while its folder and files stay the
// same (RteReuseDataSet); the blocks of a calculation are freed when it ends. Files of the data set
// are found through listings of its folders; the bytes of blocks read from volumes and the decoded
// content of block files are kept and taken again while the files they came from are the same.
//
// Every piece of route, toll and map data that the route engine reads is a block named by a
// 32-bit data kind and a 32-bit key. Bits 16-23 of a kind are its data class (1 map data, 3 and
// 4 route data, 5 toll data of the selected toll body), bits 24-31 the reader number (always 0),
// the low 16 bits the kind within the class; a kind whose low half is 0 names the class's
// top-level index block.
//
// The data set of a data path is either
//   - volumes: the map volumes listed in "MAPDATA.INF", the route file
//     "ROUTEnn\OVRTEnnn.STD" (or the first map volume for route data number 0) and the seven
//     toll-body files "BODYnn\OVCHG001.STD", each a CD image with a directory sector; a block is
//     found through the directory (top-level kinds) or through the index block that lists its
//     kind, and read at its byte address; or
//   - block files: without any listed volume, every block of classes 1, 3 and 4 is its own file
//     "<path>\%08X\%08X\%08X.STD" (a 24-byte header of six u32 words, then an LzwBlock); the
//     toll-body files are volumes as in the other form and opened alike, so that the tolls of a
//     route are priced whichever form the data set takes.
//
// The cache holds at most 512 blocks and 4 MB of block data. Slots run on two circular lists,
// the free list and the used list (most recently used first); a slot is held by up to two users
// (bit 0: the store's own index lookups, bit 1: everybody else) and only a slot that nobody
// holds is evicted, least recently used first. Besides the two users, the network data slots
// take holds of their own (counted, one per slot that hands the block out), which no release
// by a user drops and which keep the block from eviction. A reset, a new data set and closing
// the data set free every block: they first tell the holder (RteCacheSetDropHook) to forget the
// blocks it holds, so that nothing hands out a freed block.
//
// Every byte of the data set is untrusted: directory counts, index tables, the group table and
// the block files are checked against what holds them, and a damaged block reads as not found
// (-2) or as a failed read (-5).
//
// State is process-wide; the store is not re-entrant and runs on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geodata/mempool.h"
#include "platform/file.h"

namespace geodata {
class Volume;
}

namespace rte {

inline constexpr std::uint16_t kCacheSlots = 512;
inline constexpr std::uint16_t kCacheNoSlot = 512;  // "no slot", and "every slot" for release
inline constexpr std::int32_t kCacheBudgetBytes = 4194304;
inline constexpr int kTollBodies = 7;
// The data path keeps at most this many characters.
inline constexpr std::size_t kRteDataPathMax = 259;
// A block file's header.
inline constexpr std::size_t kStdHeaderBytes = 24;

// Slot states.
inline constexpr std::int8_t kCacheFree = 0;
inline constexpr std::int8_t kCacheLoading = 1;
inline constexpr std::int8_t kCacheLoaded = 3;
inline constexpr std::int8_t kCacheNotFound = -2;
inline constexpr std::int8_t kCacheReadFailed = -5;  // read failure or no memory

// Volume tags of a slot.
inline constexpr std::int32_t kTagVolumes = -1;      // read while map volumes are open
inline constexpr std::int32_t kTagBlockFiles = -2;   // read without map volumes

// Users.
inline constexpr std::uint32_t kUserIndex = 0;  // the store's own index lookups
inline constexpr std::uint32_t kUserCaller = 1;

// One cache slot, fields in the system's order. The block's address is kept in 64 bits so that
// a position past 4 GB cannot wrap onto another part of a volume.
struct RteCacheSlot {
    std::int8_t state = kCacheFree;
    std::int32_t volumeTag = 0;
    std::uint32_t users = 0;
    std::uint32_t kind = 0;
    std::uint32_t key = 0;
    std::uint32_t key2 = 0;
    std::uint32_t key3 = 0;
    MemPoolBlock* block = nullptr;             // the data lies at block->data
    std::uint64_t address = 0;                 // byte address in its volume
    std::uint32_t size = 0;                    // bytes of data
    std::array<std::uint32_t, 6> header{};     // the block file's header words
    std::uint16_t holds = 0;                   // holds of the network data slots
};

// ---- the data set ----

// Empties the cache (freeing what an earlier data set left in it), opens the data set of
// `path` (a system path; null counts as empty) and sets the budget to 4 MB. Missing parts are
// not errors: the blocks that need them fail to load later.
void RteOpenDataSet(const char* path, int routeDataNo);
// Closes every file of the data set, frees every block and clears the store.
void RteCloseDataSet();
// RteOpenDataSet for a run after an earlier one: when the open data set is that of the same path
// and route data number and each of its files (the volume list, the volumes, the toll-body files
// and the route file, and each of them that was missing) is still the file it was, device, inode,
// size and times alike, the files stay open and the store is left as a fresh opening leaves it
// (the cache empty, the budget full, the first volume current, no toll body selected): true.
// Otherwise the data set is opened anew: false. Block files and their folders are looked at again
// in every calculation, so a data set of block files always reads the folder's files of the
// moment.
bool RteReuseDataSet(const char* path, int routeDataNo);
// A calculation runs from RteReuseDataSet to RteEndKeptReads. Within it the bytes of each block
// read from a volume are kept (at most 4 MB in all), and a block read again from the same place,
// after the cache let go of it or was reset, is taken from them without reading the volume; they
// stay for the next calculation while the volumes stay open (RteReuseDataSet keeps them only
// while the files are the same). Block folders and the data set's other folders are listed, and
// decoded block files kept, the same way; each folder and decoded file is looked at (one status
// call) once per calculation, and at every use outside one.
void RteEndKeptReads();
// What is kept between calculations (the open data set with the bytes read from its volumes,
// the listed folders, the decoded block files) is taken again only when each file it came from
// had settled when it was noted: its last change lay more than two seconds and a clock tick
// before that moment, so that any later change gives it other times, on file systems that count
// times in whole seconds or in two seconds too. The moment is the wall clock's, the times are
// those of the status calls; a test plays a file system of coarse times with a clock of its own
// (nanoseconds since the epoch) and a hook that rewrites the times each status call gave for the
// file of a device and inode. Null restores the wall clock and the times as given.
using RteStoreClock = std::int64_t (*)();
using RteStoreFileTimes = void (*)(std::uint64_t device, std::uint64_t inode, std::int64_t* modified,
                                   std::int64_t* changed);
void RteStoreSetClock(RteStoreClock clock);
void RteStoreSetFileTimes(RteStoreFileTimes times);

// Reads the whole file of the data set at `systemPath` (found as the path lookup finds it; within
// a calculation through the listed folders of the data path): 1 with its bytes, 0 when there is
// no such regular file, -1 when it is larger than `maxBytes` or cannot be read.
int RteReadDataSetFile(std::string_view systemPath, std::uint64_t maxBytes, std::vector<std::uint8_t>* bytes);

// Selects toll body 0..6 (-1: none, answers 0). -1 for a body whose file is not open (the
// selection is left as it was). When `bodyDirectory` is given it receives "%s\BODY%02d".
int RteSelectBody(int body, std::string* bodyDirectory);

// What the open data set holds (for callers and tests).
struct RteDataSetInfo {
    std::string path;             // the data path as kept
    int routeDataNo = 0;          // the route data number it was opened with
    std::size_t mapVolumes = 0;   // map volumes open
    std::size_t currentVolume = 0;
    bool routeVolume = false;     // a route volume is open (a file of its own or map volume 0)
    bool routeIsMapVolume = false;
    std::int32_t routeVersion = 0;
    std::uint32_t bodies = 0;     // bit b: toll body b is open
    int selectedBody = -1;
    std::uint32_t selectedBodyBit = 0;
    MemPool budget = 0;           // bytes the budget can still pay
};
RteDataSetInfo RteDataSetState();

// ---- the cache ----

// Finds the block, else allocates a slot and reads it. For a class 5 kind the third key is
// replaced by the selected body's bit. The slot number (its state tells the outcome), or 512
// when no slot could be had.
std::uint16_t RteCacheLoad(std::uint32_t user, std::uint32_t kind, std::uint32_t key,
                           std::uint32_t key2, std::uint32_t key3);
// The most recently used loaded slot of the block whose volume tag is -2 or the current
// volume; 512 for none.
std::uint16_t RteCacheFind(std::uint32_t kind, std::uint32_t key, std::uint32_t key2,
                           std::uint32_t key3);
// Takes a free slot (evicting the least recently used slot that nobody holds when none is
// free) and makes it the most recently used; 512 when every slot is held.
std::uint16_t RteCacheAllocSlot(std::uint32_t user, std::uint32_t kind, std::uint32_t key,
                                std::uint32_t key2, std::uint32_t key3);
// A copy of a slot: 0, or -1 for a slot number of 512 or more.
int RteCacheGetSlot(std::uint32_t slot, RteCacheSlot* record);
// -1 (data set to null) for a slot number of 512 or more; 0 otherwise, with the data written
// only when the slot is loaded.
int RteCacheGetData(std::uint32_t slot, void** data);
// Clears the user's hold on a slot (512: on every used slot); with `evict` 1 a slot left
// without users is evicted. Other slot numbers are ignored.
void RteCacheRelease(std::uint32_t user, std::uint32_t slot, int evict);
// Frees a used slot's block and puts the slot at the head of the free list: 0, or -1 for a
// bad slot number, a slot that is not in use, or a slot whose block is being read.
int RteCacheEvict(std::uint32_t slot);
// Evicts the least recently used slot that nobody holds among the blocks of a reader number:
// 0 when one was evicted, else -1.
int RteCacheEvictClass(std::uint32_t readerNo);
// Frees every block and empties the cache; the files stay open.
void RteCacheReset();
// A hold of the network data slots on a loaded slot: 0, or -1 for a slot that is not loaded.
int RteCacheHold(std::uint32_t slot);
// Lets one hold go; with `evict` 1 a slot left without holds and users is evicted. Other slot
// numbers and slots without holds are ignored.
void RteCacheUnhold(std::uint32_t slot, int evict);
// Called before every block is freed (RteCacheReset, RteOpenDataSet, RteCloseDataSet): the
// holder forgets the blocks it holds. One hook; null removes it.
using RteCacheDropHook = void (*)();
void RteCacheSetDropHook(RteCacheDropHook hook);
// RteCacheLoad as user 1; 0 with the slot and its data when the slot ends loaded, else -1
// with the slot 512 (a slot that did not load is let go of and evicted).
int RteOpenBlock(std::uint32_t kind, std::uint32_t key, std::uint16_t* slot, void** data);

// ---- blocks, volumes and block files ----

// A block of `length` data bytes charged to `budget`: (length + 19) rounded down to a
// multiple of 4. Null, with the budget unchanged, when the budget cannot pay or memory runs
// out; the charge never wraps.
MemPoolBlock* RteBlockAlloc(MemPool* budget, std::size_t length);
// Returns the charge to its budget and frees the block. Null is ignored.
void RteBlockFree(MemPoolBlock* block);

// Reads `size` bytes at a byte address of a volume (file offset = address - 307,200): 0, or -1
// when the bytes do not lie in the file or cannot be read.
int RteReadVolume(const geodata::Volume* volume, void* buffer, std::uint64_t address,
                  std::uint32_t size);

// Opens "<dataPath>\%08X\%08X\%08X.STD" for reading; a closed file when it does not open.
plat::File StdFileOpenIn(std::string_view dataPath, std::uint32_t k1, std::uint32_t k2,
                         std::uint32_t k3);
// The same under the data path of the open data set.
plat::File StdFileOpen(std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);
// Reads up to n bytes: 1 when anything was read, else 0.
int StdFileRead(plat::File& file, void* buffer, std::size_t n);

// The parts of a block file held in memory: its six header words and the decoded LzwBlock
// behind them, at most `maxDecoded` bytes. -2 for a file of 24 bytes or less, -5 for data that
// does not decode (or is larger than `maxDecoded`), 0 on success with `*decoded` a buffer that
// the caller frees with std::free.
int RteDecodeStdFile(const std::uint8_t* file, std::size_t size, std::uint32_t maxDecoded,
                     std::array<std::uint32_t, 6>* header, std::uint8_t** decoded,
                     std::uint32_t* decodedSize);

// The mesh group of a key in a group table block (kind 0x3300A): u16 word 8 gives the word
// position of a u16 count and the ascending u16 group starts; the group is the last start not
// above the key's high half, 0 when the key lies below all. False when the table does not lie
// inside the block.
bool RteMeshGroupOf(const std::uint8_t* block, std::size_t size, std::uint32_t key,
                    std::uint16_t* group);

}  // namespace rte
