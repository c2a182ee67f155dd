// The map data set on CD image volumes: the volume list file, the volume files with their
// directory sector, the index blocks that say where each block lies, and the chain of index
// blocks above a mesh. Shared by the map engine, the route engine and the place search.
//
// Every byte read from a volume is untrusted: the directory sector's counts, the index blocks'
// entry tables and record tables are checked against the bytes that hold them, and a damaged
// table reads as "not found".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geodata/mesh.h"

namespace geodata {

// A volume is a CD image of 2,048-byte sectors that starts at CD sector 150: logical byte
// position L lies at file offset L - 307,200.
inline constexpr std::size_t kVolumeSectorBytes = 2048;
inline constexpr std::uint64_t kVolumeFileBase = 307200;
// The directory sector lies at logical position 0x53000 (file offset 32,768).
inline constexpr std::uint64_t kVolumeDirectoryPosition = 0x53000;
// Paths (a data path, a data path with a file name) hold at most this many characters.
inline constexpr std::size_t kDataPathMax = 259;
// The name of the volume list file in a data path.
inline constexpr std::string_view kVolumeListName = "MAPDATA.INF";

// Where a block lies in a volume, in logical bytes. Length 0 means "not found".
struct VolumeExtent {
    static constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};
    std::uint64_t position = kNoPosition;
    std::uint32_t length = 0;

    bool found() const { return length != 0; }
};

// The directory sector of a volume: count A, count B and B class entries, each naming the root
// index block of one data class by its sector address (minutes, seconds, frames) and length.
class VolumeDirectory {
public:
    // Offsets and sizes within the sector.
    static constexpr std::size_t kCountAOffset = 930;
    static constexpr std::size_t kCountBOffset = 932;
    static constexpr std::size_t kEntriesOffset = 940;
    static constexpr std::size_t kEntryABytes = 8;
    static constexpr std::size_t kClassEntryBytes = 10;

    VolumeDirectory() = default;

    // Takes the bytes of a directory sector. False, leaving an empty directory, when fewer than
    // 2,048 bytes are given or the entries that the counts announce do not fit in the sector.
    bool parse(std::span<const std::uint8_t> sector);

    bool valid() const { return valid_; }
    std::uint16_t countA() const { return countA_; }
    std::uint16_t countB() const { return countB_; }
    // The sector as read (zeros for an empty directory).
    const std::array<std::uint8_t, kVolumeSectorBytes>& bytes() const { return sector_; }

    // The root index block of a data class: the first class entry of that class gives
    // position = sector x 2,048 and length = sectors x 2,048. None: no position, length 0.
    VolumeExtent findClass(std::uint32_t dataClass) const;

private:
    std::array<std::uint8_t, kVolumeSectorBytes> sector_{};
    std::uint16_t countA_ = 0;
    std::uint16_t countB_ = 0;
    bool valid_ = false;
};

// The root index block of a kind's class (class = kind >> 16) in a directory.
VolumeExtent VolumeFindKind(const VolumeDirectory& directory, std::uint32_t kind);

// Looks a block of `kind` and `code` up in an index block: the first kind entry of the kind
// selects a record table, whose record gives position x 512 and length x 512. A kind that is
// not listed, a key that is not found, a direct index outside the table, an unknown table type
// or a table that does not fit in the block give length 0.
VolumeExtent VolumeFindMesh(std::span<const std::uint8_t> block, std::uint32_t kind,
                            std::uint32_t code);

// The index block that lists a map kind's block of `code`, by bits 4-7 of the kind:
// 0 -> the root (0x10000, 0), 1 -> (0x10002, code & 0xFF80FF80), 2 -> (0x10014,
// code & 0xFFF0FFF0). False for the root itself, for other classes and for other values.
bool VolumeIndexParent(std::uint32_t kind, std::uint32_t code, std::uint32_t* parentKind,
                       std::uint32_t* parentCode);

// Bounds of a volume list: at most this many volumes (four lines each) are read, and a list
// file larger than their lines at their longest is refused whole.
inline constexpr std::size_t kVolumeListMaxVolumes = 256;
inline constexpr std::size_t kVolumeListMaxLines = 4 * kVolumeListMaxVolumes;
inline constexpr std::size_t kVolumeListMaxBytes = kVolumeListMaxLines * (kDataPathMax + 2);

// The lines of a volume list: a line ends at CR LF, CR, LF or a zero byte; empty lines count.
// Lines past kVolumeListMaxLines are not read.
std::vector<std::string> VolumeListLines(std::span<const std::uint8_t> text);
// The volume file names of a volume list: the fourth line of every group of four (at most
// kVolumeListMaxVolumes names).
std::vector<std::string> VolumeListNames(std::span<const std::uint8_t> text);

// Joins a data path and a name relative to it as "%s\%s". False when the result would be
// longer than kDataPathMax.
bool VolumeJoinPath(std::string_view dataPath, std::string_view name, std::string* out);

// Turns a path of the system's form (backslashes, perhaps a drive letter) into a path of the
// host, or returns an empty string when it names nothing that can be opened.
using PathResolver = std::function<std::string(std::string_view systemPath)>;
// The plain resolver: backslashes become slashes, nothing else changes.
std::string VolumePlainHostPath(std::string_view systemPath);

// Reads a whole file of at most `maxBytes` bytes into memory with `extra` zero bytes behind it.
// False, with nothing allocated for it, when the file does not open or is not a regular file
// (a FIFO or a device is never waited on), is empty, is larger than `maxBytes`, or cannot be
// read; false also when memory is short (nothing is thrown).
bool FileLoadWhole(const std::string& hostPath, std::vector<std::uint8_t>* out,
                   std::size_t maxBytes, std::size_t extra = 0);

// One open volume file with its directory sector.
class Volume {
public:
    // Opens a file for reading and reads its directory sector. None when the file does not
    // open or is not a regular file (never waited on), the sector cannot be read whole, or its
    // counts do not fit in it.
    static std::unique_ptr<Volume> open(const std::string& hostPath);
    ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    const std::string& path() const { return path_; }
    // A number no other volume opened by this process has had (never 0).
    std::uint64_t serial() const { return serial_; }
    const VolumeDirectory& directory() const { return directory_; }
    // The file's size in bytes, taken when it was opened.
    std::uint64_t fileSize() const { return size_; }

    // True when the extent lies wholly inside the file.
    bool holds(std::uint64_t position, std::uint64_t length) const;
    // Reads `length` bytes at a logical position (file offset = position - 307,200). False
    // when any of them lies outside the file or the read fails.
    bool readAt(std::uint64_t position, void* buffer, std::size_t length) const;

private:
    Volume(int fd, std::string path, std::uint64_t size);
    int fd_;
    std::string path_;
    std::uint64_t size_;
    std::uint64_t serial_;
    VolumeDirectory directory_;
};

// Finds where a map block lies in one volume without a cache: the kind's chain of index blocks
// is read from the volume (the root through its class entry, the others through their own
// index block). Not found, or an index block that cannot be read: length 0.
VolumeExtent VolumeLocate(const Volume& volume, std::uint32_t kind, std::uint32_t code);
// Reads a located block whole. False when it does not lie inside the file or the read fails.
bool VolumeReadBlock(const Volume& volume, const VolumeExtent& extent,
                     std::vector<std::uint8_t>* out);

// The data volumes of a data path, in the order of its volume list, with a current volume.
class VolumeSet {
public:
    explicit VolumeSet(PathResolver resolve = VolumePlainHostPath);

    // Closes what is open, reads "%s\MAPDATA.INF" of the data path and opens the volume of
    // every fourth line ("%s\%s"); a volume that does not open, whose directory cannot be read,
    // or whose path would be too long is left out, and no more than kVolumeListMaxVolumes are
    // opened. The first volume becomes current. False (nothing open) when the list file is
    // missing, empty, unreadable or larger than kVolumeListMaxBytes; true otherwise, also with
    // no volume.
    bool open(std::string_view dataPath);
    void close();

    std::size_t count() const { return volumes_.size(); }
    bool empty() const { return volumes_.empty(); }
    std::size_t currentIndex() const { return current_; }
    // The current volume, or none when no volume is open.
    Volume* current() const;
    Volume* at(std::size_t index) const;
    void setCurrent(std::size_t index);
    // Makes the next volume current; after the last, the first.
    void advance();

    // The root index block of a kind's class in the current volume's directory.
    VolumeExtent findKind(std::uint32_t kind) const;

private:
    PathResolver resolve_;
    std::vector<std::unique_ptr<Volume>> volumes_;
    std::size_t current_ = 0;
};

}  // namespace geodata
