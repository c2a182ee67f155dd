// The map data set on CD image volumes: the implementation.
#include "geodata/volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "platform/file.h"
#include "platform/text.h"

namespace geodata {

namespace {

// Finds blocks of map data on CD image files and loads them. VolumeSet::open reads the list file
// and opens each listed image that has a readable directory sector; VolumeLocate then goes from
// that directory down through index blocks to a kind and mesh code, and VolumeReadBlock loads the
// extent it returns. Extents hold byte positions on the disc, while an image file starts at
// kVolumeFileBase; Volume::readAt converts between the two. Stored numbers are little-endian,
// table bounds are checked before records are read, and a failed lookup gives a default extent.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

// Low half first, unlike the kinds and 32-bit keys of index blocks, which store the high half
// first and are put together where they are read.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(U16(p)) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

// Positions and lengths of the record tables count 512-byte units.
constexpr std::uint64_t kRecordUnit = 512;

// A packed record part: u32, bits 8-31 the position, bits 0-7 the length.
VolumeExtent Packed(const std::uint8_t* p) {
    // For example 0x00001203 is position 0x12, byte 9216, and length 3, or 1536 bytes. The
    // position is widened first because 24 bits times 512 needs 33 bits.
    std::uint32_t v = U32(p);
    VolumeExtent e;
    e.position = static_cast<std::uint64_t>(v >> 8) * kRecordUnit;
    e.length = (v & 0xFF) * static_cast<std::uint32_t>(kRecordUnit);
    return e;
}

// A wide record part: u24 position, one byte not read, u16 length.
VolumeExtent Wide(const std::uint8_t* p) {
    VolumeExtent e;
    e.position = static_cast<std::uint64_t>(U24(p)) * kRecordUnit;
    // The largest length, 65535 units, is 33,553,920 bytes and still fits 32 bits.
    e.length = U16(p + 4) * static_cast<std::uint32_t>(kRecordUnit);
    return e;
}

// Index block layout.
constexpr std::size_t kIndexCountOffset = 16;
constexpr std::size_t kIndexEntriesOffset = 18;
// An entry is five 16-bit fields: kind high half, kind low half, table type, record count and
// table offset.
constexpr std::size_t kIndexEntryBytes = 10;

// Record table types (bit 15 of the stored type is ignored).
enum : std::uint16_t {
    // Keyed tables store a 16-bit or 32-bit key before each record part. Direct tables store one
    // base key, and a record's place gives its key. Packed and wide name the form of the part, 4
    // or 6 bytes.
    kTableKey16Packed = 0x101,
    kTableKey16Wide = 0x102,
    kTableKey32Packed = 0x201,
    kTableKey32Wide = 0x202,
    kTableDirectPacked = 0x1101,
    kTableDirectWide = 0x1102,
};

// Compares with the room left instead of adding, so a huge byte count cannot wrap: offset 20 with
// 10 bytes in a block of 25 fails because 10 > 5.
bool Fits(std::size_t offset, std::size_t bytes, std::size_t size) {
    return offset <= size && bytes <= size - offset;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Directory sector

bool VolumeDirectory::parse(std::span<const std::uint8_t> sector) {
    *this = VolumeDirectory();
    if (sector.size() < kVolumeSectorBytes) return false;
    std::uint16_t a = U16(sector.data() + kCountAOffset);
    std::uint16_t b = U16(sector.data() + kCountBOffset);
    std::size_t end = kEntriesOffset + kEntryABytes * a + kClassEntryBytes * b;
    // The sector is accepted only if both tables end inside it; findClass relies on this and
    // checks no bounds of its own.
    if (end > kVolumeSectorBytes) return false;
    std::copy_n(sector.begin(), kVolumeSectorBytes, sector_.begin());
    countA_ = a;
    countB_ = b;
    // Set last, so that after a failed parse findClass finds nothing, not even entries of an
    // earlier sector.
    valid_ = true;
    return true;
}

VolumeExtent VolumeDirectory::findClass(std::uint32_t dataClass) const {
    VolumeExtent none;
    if (!valid_) return none;
    // The class entries follow the countA_ entries of the first table, which are skipped. The
    // first match wins.
    const std::uint8_t* entry = sector_.data() + kEntriesOffset + kEntryABytes * countA_;
    for (std::uint16_t i = 0; i < countB_; ++i, entry += kClassEntryBytes) {
        if (U16(entry + 2) != dataClass) continue;
        // The address is minutes, seconds and frames in plain binary, with 75 sectors to a second:
        // 0, 2, 16 is sector (0 * 60 + 2) * 75 + 16 = 166.
        std::uint64_t sector =
            (static_cast<std::uint64_t>(entry[6]) * 60 + entry[7]) * 75 + entry[8];
        VolumeExtent e;
        e.position = sector * kVolumeSectorBytes;
        e.length = entry[9] * static_cast<std::uint32_t>(kVolumeSectorBytes);
        return e;
    }
    return none;
}

VolumeExtent VolumeFindKind(const VolumeDirectory& directory, std::uint32_t kind) {
    // The class is the upper half of the kind, so 0x10005 and 0x10021 both look up class 1 and get
    // the same extent.
    return directory.findClass(kind >> 16);
}

// ---------------------------------------------------------------------------------------------
// Index blocks

VolumeExtent VolumeFindMesh(std::span<const std::uint8_t> block, std::uint32_t kind,
                            std::uint32_t code) {
    const VolumeExtent none;
    const std::uint8_t* b = block.data();
    const std::size_t size = block.size();
    if (size < kIndexEntriesOffset) return none;
    std::size_t entries = U16(b + kIndexCountOffset);
    if (!Fits(kIndexEntriesOffset, entries * kIndexEntryBytes, size)) return none;

    const std::uint8_t* entry = nullptr;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = b + kIndexEntriesOffset + i * kIndexEntryBytes;
        // The bytes 01 00 05 00 read as kind 0x00010005.
        std::uint32_t k = (static_cast<std::uint32_t>(U16(e)) << 16) | U16(e + 2);
        if (k == kind) {
            entry = e;
            break;
        }
    }
    if (!entry) return none;

    const std::uint16_t type = U16(entry + 4) & 0x7FFF;
    const std::size_t n = U16(entry + 6);
    // The offset counts 2-byte units from the start of the block, so a 16-bit field reaches up to
    // byte 131070.
    const std::size_t table = static_cast<std::size_t>(U16(entry + 8)) * 2;
    // Direct and 16-bit tables see just the upper half of the code, the row part of a packed mesh
    // code; codes that differ only in the lower half get the same record.
    const std::uint16_t key16 = static_cast<std::uint16_t>(code >> 16);

    switch (type) {
    case kTableDirectPacked:
    case kTableDirectWide: {
        const std::size_t recordBytes = type == kTableDirectPacked ? 4 : 6;
        // The 2 extra bytes are the base key in front of the records. Checking the whole table
        // once covers every record read below.
        if (!Fits(table, 2 + n * recordBytes, size)) return none;
        const std::uint16_t base = U16(b + table);
        // Without this test a smaller key would give a negative index. With base 0x10, key 0x12
        // selects record 2.
        if (key16 < base) return none;
        const std::size_t i = static_cast<std::size_t>(key16 - base);
        if (i >= n) return none;
        const std::uint8_t* r = b + table + 2 + i * recordBytes;
        return type == kTableDirectPacked ? Packed(r) : Wide(r);
    }
    case kTableKey16Packed:
    case kTableKey16Wide: {
        const std::size_t recordBytes = type == kTableKey16Packed ? 6 : 8;
        if (!Fits(table, n * recordBytes, size)) return none;
        // A linear search, so the records need no sorting; of equal keys the first counts.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* r = b + table + i * recordBytes;
            if (U16(r) != key16) continue;
            return type == kTableKey16Packed ? Packed(r + 2) : Wide(r + 2);
        }
        return none;
    }
    case kTableKey32Packed:
    case kTableKey32Wide: {
        const std::size_t recordBytes = type == kTableKey32Packed ? 8 : 10;
        if (!Fits(table, n * recordBytes, size)) return none;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* r = b + table + i * recordBytes;
            // The key is stored high half first, then low half.
            std::uint32_t key = (static_cast<std::uint32_t>(U16(r)) << 16) | U16(r + 2);
            if (key != code) continue;
            return type == kTableKey32Packed ? Packed(r + 4) : Wide(r + 4);
        }
        return none;
    }
    default:
        return none;
    }
}

bool VolumeIndexParent(std::uint32_t kind, std::uint32_t code, std::uint32_t* parentKind,
                       std::uint32_t* parentCode) {
    if ((kind >> 16) != 1 || kind == kMapKindRootDirectory) return false;
    // Bits 4 to 7 of the kind tell which directory lists it: 0x10005 is in the root, 0x10013 in a
    // group directory, 0x10021 in a third directory. The outputs stay unwritten when there is no
    // parent.
    switch ((kind >> 4) & 0xF) {
    case 0:
        *parentKind = kMapKindRootDirectory;
        *parentCode = 0;
        return true;
    // Clearing the low 7 bits of both halves gives the code of the enclosing group: 0x01230095
    // becomes 0x01000080.
    case 1:
        *parentKind = kMapKindGroupDirectory;
        *parentCode = code & 0xFF80FF80u;
        return true;
    // Here 4 bits are cleared in each half: 0x01230095 becomes 0x01200090.
    case 2:
        *parentKind = kMapKindThirdDirectory;
        *parentCode = code & 0xFFF0FFF0u;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The volume list

std::vector<std::string> VolumeListLines(std::span<const std::uint8_t> text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // something after the last line end
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t c = text[i];
        if (c == '\r' || c == '\n' || c == 0) {
            // CR LF counts as one line end. Taken as two it would add an empty line and shift the
            // groups of four that VolumeListNames counts.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (lines.size() == kVolumeListMaxLines) return lines;
            lines.push_back(std::move(line));
            // A string that was moved from has an unspecified value, so it is cleared before
            // reuse.
            line.clear();
            open = false;
        } else {
            line.push_back(static_cast<char>(c));
            open = true;
        }
    }
    if (open && lines.size() < kVolumeListMaxLines) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> VolumeListNames(std::span<const std::uint8_t> text) {
    std::vector<std::string> lines = VolumeListLines(text);
    std::vector<std::string> names;
    for (std::size_t i = 3; i < lines.size(); i += 4) names.push_back(std::move(lines[i]));
    return names;
}

bool VolumeJoinPath(std::string_view dataPath, std::string_view name, std::string* out) {
    // The limit counts bytes, separator included. When it is passed, *out keeps its old value.
    if (dataPath.size() + 1 + name.size() > kDataPathMax) return false;
    out->assign(dataPath);
    out->push_back('\\');
    out->append(name);
    return true;
}

std::string VolumePlainHostPath(std::string_view systemPath) {
    // Character by character: the second byte of a double-byte character may be 0x5C.
    std::string host(systemPath);
    for (std::size_t i = 0; i < host.size(); ++i) {
        // A lead byte at the very end has no partner and is handled as a single character, so the
        // index stays within the string.
        if (plat::IsCp932LeadByte(static_cast<unsigned char>(host[i])) && i + 1 < host.size()) {
            ++i;
        } else if (host[i] == '\\') {
            host[i] = '/';
        }
    }
    return host;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

int OpenForReading(const std::string& hostPath) {
    if (hostPath.empty()) return -1;
    return plat::OpenRegularFileNative(hostPath.c_str(), O_RDONLY);
}

bool ReadFully(int fd, std::uint64_t offset, void* buffer, std::size_t length) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (length > 0) {
        // pread takes its own offset and leaves the descriptor's file position alone, so reads do
        // not depend on one another. It may return less than asked for, hence the loop.
        ssize_t got = ::pread(fd, p, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before `length` bytes were read, which is a failure like any
        // other error.
        if (got <= 0) return false;
        p += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool FileLoadWhole(const std::string& hostPath, std::vector<std::uint8_t>* out,
                   std::size_t maxBytes, std::size_t extra) {
    out->clear();
    int fd = OpenForReading(hostPath);
    if (fd < 0) return false;
    struct stat st;
    // An empty file is refused, and so is one above maxBytes. The last test keeps size + extra
    // from wrapping in the allocation below.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 1 &&
              static_cast<std::uint64_t>(st.st_size) <= maxBytes &&
              extra <= SIZE_MAX - static_cast<std::size_t>(st.st_size);
    if (ok) {
        std::size_t size = static_cast<std::size_t>(st.st_size);
        try {
            // The `extra` bytes after the content stay zero, because the read fills just the first
            // `size` bytes.
            out->assign(size + extra, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        } catch (const std::length_error&) {
            ok = false;
        }
        ok = ok && ReadFully(fd, 0, out->data(), size);
    }
    ::close(fd);
    // On failure the caller gets an empty vector, with a request to release its memory as well.
    if (!ok) {
        out->clear();
        out->shrink_to_fit();
    }
    return ok;
}

std::unique_ptr<Volume> Volume::open(const std::string& hostPath) {
    int fd = OpenForReading(hostPath);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    // From here the Volume owns the descriptor, so the returns below close it through the
    // destructor; the earlier ones had to do so themselves.
    std::unique_ptr<Volume> v(new Volume(fd, hostPath, static_cast<std::uint64_t>(st.st_size)));
    std::array<std::uint8_t, kVolumeSectorBytes> sector;
    if (!v->readAt(kVolumeDirectoryPosition, sector.data(), sector.size())) return nullptr;
    if (!v->directory_.parse(sector)) return nullptr;
    return v;
}

Volume::Volume(int fd, std::string path, std::uint64_t size)
    : fd_(fd), path_(std::move(path)), size_(size) {
    // One counter serves all volumes and starts at 1, so a volume opened later at the same address
    // still has a different serial.
    static std::atomic<std::uint64_t> next{1};
    serial_ = next.fetch_add(1);
}

Volume::~Volume() {
    if (fd_ >= 0) ::close(fd_);
}

bool Volume::holds(std::uint64_t position, std::uint64_t length) const {
    // A position below the base has no byte in the file, and the subtraction below would wrap
    // around.
    if (position < kVolumeFileBase) return false;
    std::uint64_t offset = position - kVolumeFileBase;
    return offset <= size_ && length <= size_ - offset;
}

bool Volume::readAt(std::uint64_t position, void* buffer, std::size_t length) const {
    if (!holds(position, length)) return false;
    return ReadFully(fd_, position - kVolumeFileBase, buffer, length);
}

VolumeExtent VolumeLocate(const Volume& volume, std::uint32_t kind, std::uint32_t code) {
    // The root directory ends the recursion: its extent comes from the directory sector. Any other
    // kind first locates its parent index, and a missing link on the way gives a default extent.
    if (kind == kMapKindRootDirectory) return VolumeFindKind(volume.directory(), kind);
    std::uint32_t parentKind, parentCode;
    if (!VolumeIndexParent(kind, code, &parentKind, &parentCode)) return {};
    // The chain is at most three index blocks deep, so the recursion ends.
    VolumeExtent parent = VolumeLocate(volume, parentKind, parentCode);
    std::vector<std::uint8_t> index;
    if (!parent.found() || !VolumeReadBlock(volume, parent, &index)) return {};
    return VolumeFindMesh(index, kind, code);
}

bool VolumeReadBlock(const Volume& volume, const VolumeExtent& extent,
                     std::vector<std::uint8_t>* out) {
    out->clear();
    // Tested before the resize, so that a length running past the end of the image causes no
    // allocation.
    if (!extent.found() || !volume.holds(extent.position, extent.length)) return false;
    out->resize(extent.length);
    if (volume.readAt(extent.position, out->data(), extent.length)) return true;
    out->clear();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Volume sets

VolumeSet::VolumeSet(PathResolver resolve) : resolve_(std::move(resolve)) {
    // An empty resolver is replaced here, so open can call resolve_ without testing it.
    if (!resolve_) resolve_ = VolumePlainHostPath;
}

bool VolumeSet::open(std::string_view dataPath) {
    // Closing first means that a failed open leaves the set empty instead of holding the previous
    // volumes.
    close();
    std::string listPath;
    if (!VolumeJoinPath(dataPath, kVolumeListName, &listPath)) return false;
    std::vector<std::uint8_t> text;
    if (!FileLoadWhole(resolve_(listPath), &text, kVolumeListMaxBytes)) return false;
    for (const std::string& name : VolumeListNames(text)) {
        std::string path;
        if (!VolumeJoinPath(dataPath, name, &path)) continue;
        std::unique_ptr<Volume> v = Volume::open(resolve_(path));
        // Names that cannot be opened are skipped, so an index counts opened volumes, not list
        // entries. The result is true even when none opened; current() then returns null.
        if (v) volumes_.push_back(std::move(v));
    }
    current_ = 0;
    return true;
}

void VolumeSet::close() {
    volumes_.clear();
    current_ = 0;
}

Volume* VolumeSet::current() const { return at(current_); }

// The set keeps ownership: the pointer is valid until close() or the next open().
Volume* VolumeSet::at(std::size_t index) const {
    return index < volumes_.size() ? volumes_[index].get() : nullptr;
}

void VolumeSet::setCurrent(std::size_t index) {
    if (index < volumes_.size()) current_ = index;
}

void VolumeSet::advance() {
    // Also keeps the remainder below from dividing by zero. With three volumes the index runs 0,
    // 1, 2, 0.
    if (volumes_.empty()) return;
    current_ = (current_ + 1) % volumes_.size();
}

VolumeExtent VolumeSet::findKind(std::uint32_t kind) const {
    const Volume* v = current();
    return v ? VolumeFindKind(v->directory(), kind) : VolumeExtent{};
}

}  // namespace geodata
