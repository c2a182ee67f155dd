// Files, folders and listings. Every path is a system path (platform/path.h); failures set
// the last error (platform/error.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "platform/types.h"

namespace PLAT_VISIBLE plat {

enum class FileAccess { Read, Write, ReadWrite };

enum class FileCreate {
    OpenExisting,  // the file must exist
    CreateNew,     // the file must not exist (ERROR_FILE_EXISTS)
    CreateAlways,  // created, or emptied when it exists
    OpenAlways,    // opened, or created when missing
};

enum class SeekOrigin { Begin, Current, End };

// An open file. Others may read a file while it is open. Closed when destroyed.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // An open file, or a closed one (check IsOpen) with the reason in the last error.
    static File Open(std::string_view path, FileAccess access,
                     FileCreate create = FileCreate::OpenExisting);

    bool IsOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return IsOpen(); }

    // Reads up to n bytes; `got` < n only at the end of the file.
    bool Read(void* buffer, std::size_t n, std::size_t& got);
    // Reads exactly n bytes; false (ERROR_READ_FAULT) when the file ends before.
    bool ReadExact(void* buffer, std::size_t n);
    // Writes all n bytes.
    bool Write(const void* data, std::size_t n);
    bool Seek(std::int64_t offset, SeekOrigin origin = SeekOrigin::Begin);
    std::optional<std::uint64_t> Tell() const;
    std::optional<std::uint64_t> Size() const;
    // Forces the written data to the disk.
    bool Sync();
    void Close();

private:
    friend class AtomicFile;
    friend struct FileInternals;  // the platform's own native-path helpers
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Replaces a file as a whole: the new content goes to a temporary file in the same folder,
// which Commit forces to the disk and renames over the target. Until Commit succeeds the old
// file stays as it was; a writer destroyed without Commit removes its temporary file. The
// new file keeps the permissions of the file it replaces (a new one gets 0666 less the
// umask). Temporary files of the same target left by a writer whose process has ended are
// removed when the next one is created.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;

    static AtomicFile Create(std::string_view path);
    // The same for a path of this machine as it stands (no drive letter, no CP932), such as a
    // printer's output file.
    static AtomicFile CreateNative(const std::string& nativePath);

    bool IsOpen() const { return file_.IsOpen(); }
    explicit operator bool() const { return IsOpen(); }
    bool Write(const void* data, std::size_t n) { return file_.Write(data, n); }
    // The file being written, for seeking back and patching.
    File& file() { return file_; }
    bool Commit();
    // Commits two files that readers take together: the first file's old content is kept aside
    // (a hard link, or a copy where the file system has none) until the second one is in place
    // too, and comes back when the second fails, so that a new file never stands beside an old
    // one. False (both old files as they were, both temporary files removed) when either cannot
    // be committed. A process stopped between the two renames leaves the new first file beside
    // the old second one: readers that must not mix them mark both files of a pair with the same
    // stamp and refuse a pair whose stamps differ.
    static bool CommitPair(AtomicFile& first, AtomicFile& second);
    // Drops the new content and removes the temporary file.
    void Abandon();

private:
    File file_;
    std::string temp_;  // native paths
    std::string target_;
};

// Opens a file of the host (a native path) without waiting on it: the open does not block, a
// folder is refused with ERROR_ACCESS_DENIED and anything else that is not a regular file (a
// FIFO, a device, a socket) with ERROR_FILE_NOT_FOUND; the descriptor then blocks as usual.
// `flags` are open(2)'s access and creation flags (O_CLOEXEC is added). The descriptor, or -1
// with the last error set. Every reader of an outside file opens it through this (File::Open
// does), so that a FIFO or a device named like a data file never hangs a reader.
int OpenRegularFileNative(const char* nativePath, int flags, unsigned mode = 0666);

// What a file of the host is, as a status call tells it: enough to tell that it was replaced or
// changed since (device, inode, size, and the times of its last modification and status change
// in nanoseconds since the epoch). `exists` is false when the call failed.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Of a native path (the file it names, following links), and of an open descriptor.
FileIdentity FileIdentityOfNative(const std::string& nativePath);
FileIdentity FileIdentityOfDescriptor(int fd);

// Writes a whole file through AtomicFile.
bool WriteFileAtomic(std::string_view path, std::span<const std::uint8_t> data);

// Reads a text file line by line. A line ends with LF or CR LF, and the end is not part of
// the line; a lone CR is kept as text. The last line needs no end. A line longer than
// maxLineBytes comes in pieces of maxLineBytes, as from a fixed buffer.
class TextReader {
public:
    explicit TextReader(File file, std::size_t maxLineBytes = 1 << 20);
    static TextReader Open(std::string_view path, std::size_t maxLineBytes = 1 << 20);

    bool IsOpen() const { return file_.IsOpen(); }
    // The next line; false at the end of the file or on a read error (see Failed).
    bool ReadLine(std::string& line);
    bool Failed() const { return failed_; }

private:
    bool fill(std::size_t n);
    File file_;
    std::size_t max_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

struct DirEntry {
    std::string name;  // CP932
    bool isDirectory;
    std::uint64_t size;  // 0 for a folder
};

// The entries of a folder in byte order of their CP932 names, without "." and "..". A name
// that does not cross to CP932 as itself (Utf8PathToCp932) cannot be named through the system's
// paths and is left out.
std::optional<std::vector<DirEntry>> ListDirectory(std::string_view path);

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

DWORD GetFileAttributes(std::string_view path);
BOOL CreateDirectory(std::string_view path, void* securityAttributes = nullptr);
BOOL RemoveDirectory(std::string_view path);
BOOL DeleteFile(std::string_view path);

}  // namespace plat
