/*
 * Provides Windows-style file calls on top of POSIX: paths go through NativePath, and failing
 * system calls leave a code in the last error. Opens go through OpenRegularFileNative, which
 * accepts regular files only. Saving never writes into the target: CreateTempBeside makes a
 * temporary file in the same folder, the data goes there, and CommitTemp forces it to disk and
 * renames it over the target. AtomicFile spreads those steps over several calls, and CommitPair
 * extends them to two files with an undo for the first. TextReader reads buffered lines of limited
 * length.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/testhooks.h"
#include "platform/text.h"

namespace plat {

namespace {
FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns become 2000000005. The cast
    // comes first so that the product is computed in 64 bits.
    id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}
}  // namespace

// Uses stat, which follows symbolic links, so a link has the identity of the file it leads to. A
// path that cannot be examined gives a default-built identity, not an error.
FileIdentity FileIdentityOfNative(const std::string& nativePath) {
    struct stat st {};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &st) != 0) return {};
    return IdentityOfStat(st);
}

// Describes the file that is open, which may no longer be the one at its path once a save has
// renamed another over it.
FileIdentity FileIdentityOfDescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return IdentityOfStat(st);
}

// Passes raw descriptors in and out of File. After adopt the File closes the descriptor; after
// release it has forgotten it, and the caller must close it.
struct FileInternals {
    static File adopt(int fd) { return File(fd); }
    static int release(File& f) {
        const int fd = f.fd_;
        f.fd_ = -1;
        return fd;
    }
};

namespace {

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x". The results "." and "/" are their own
// folders, which is what stops the recursion in MakeFolders.
std::string folderOf(const std::string& p) {
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string nameOf(const std::string& p) {
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The last error for a failed call on `native`: a missing folder is ERROR_PATH_NOT_FOUND.
void setErrorFor(int err, const std::string& native) {
    // ENOENT does not say which part of the path is missing, so the folder is looked up: for
    // "/x/a" the code is "path not found" when "/x" is missing and "file not found" when only "a"
    // is.
    if (err == ENOENT) {
        struct stat st;
        if (::stat(folderOf(native).c_str(), &st) != 0) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return;
        }
    }
    SetLastError(ErrorFromErrno(err));
}

// Guards the hook below, since a std::function cannot be copied in one thread while another
// assigns it.
std::mutex g_hookMutex;
std::function<bool(const std::string&, const std::string&)> g_beforeReplace;
std::atomic<bool> g_noHardLinks{false};

bool writeAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped, and
        // a call interrupted by a signal is repeated. With n at 0 it succeeds without a call.
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Keeps the content of `target` (whose status is `st`) under `kept`, the temporary file just
// made for it and open as `fd`: a hard link to the same file, or, where the file system has no
// hard links, a copy forced to the disk. Closes `fd`; false with the last error set.
bool keepOldContent(int fd, const std::string& target, const std::string& kept, const struct stat& st) {
    ::close(fd);
    // link() refuses a name that exists, so the placeholder has to go first; it has done its work
    // of finding an unused name.
    if (::unlink(kept.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    int linkErr = 0;
    if (g_noHardLinks) {
        // Pretends that the file system has no hard links, which sends tests down the copying
        // path.
        linkErr = ENOTSUP;
    } else if (::link(target.c_str(), kept.c_str()) != 0) {
        linkErr = errno;
    }
    if (linkErr == 0) return true;
    // These errors mean that a link cannot be made here, or that the file has too many already, so
    // a copy can still help. Any other error ends the attempt.
    if (linkErr != EPERM && linkErr != ENOTSUP && linkErr != EOPNOTSUPP && linkErr != EMLINK) {
        SetLastError(ErrorFromErrno(linkErr));
        return false;
    }
    // O_EXCL guards against a file that appeared under the name since the unlink. The mode stays
    // 0600 while copying, so the content is not open to others before the old mode is applied
    // below.
    const int out = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    const int in = OpenRegularFileNative(target.c_str(), O_RDONLY);
    // On a failed open the last error has already been set by the call itself.
    bool ok = in >= 0;
    char buf[65536];
    while (ok) {
        const ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) SetLastError(ErrorFromErrno(errno));
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = writeAll(out, buf, static_cast<std::size_t>(r));
    }
    if (in >= 0) ::close(in);
    // The copy must be on the disk before the first target is replaced, as it may be all that is
    // left of the old content. 07777 takes the permission bits along with set-user-id,
    // set-group-id and sticky.
    if (ok && (::fchmod(out, st.st_mode & 07777) != 0 || ::fsync(out) != 0)) {
        SetLastError(ErrorFromErrno(errno));
        ok = false;
    }
    // Closing can report a late write error, which makes the copy useless. An earlier failure
    // keeps its own code.
    if (::close(out) != 0 && ok) {
        SetLastError(ErrorFromErrno(errno));
        ok = false;
    }
    return ok;
}

}  // namespace

namespace testhooks {
void SetBeforeReplaceHook(std::function<bool(const std::string&, const std::string&)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_beforeReplace = std::move(hook);
}
void SetNoHardLinks(bool noHardLinks) { g_noHardLinks = noHardLinks; }
}  // namespace testhooks

namespace internal {

// The hook is copied under the lock and called outside it, so a hook may install another one
// without a deadlock. No hook means go ahead; a hook that returns false stops the replacement.
bool BeforeReplace(const std::string& temp, const std::string& target) {
    std::function<bool(const std::string&, const std::string&)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_beforeReplace;
    }
    return !hook || hook(temp, target);
}

namespace {

// The process id in the name of a temporary file of `name` (".<name>.<pid>.<n>.tmp"), or 0 when
// the name is not one.
long TempOwner(const std::string& file, const std::string& name) {
    const std::string head = "." + name + ".";
    // The size test makes sure that the head and ".tmp" do not overlap. For the name "a.txt", the
    // file ".a.txt.123.4.tmp" leaves "123.4" in the middle and gives 123.
    if (file.size() <= head.size() + 4 || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - 4, 4, ".tmp") != 0) {
        return 0;
    }
    const std::string middle = file.substr(head.size(), file.size() - head.size() - 4);
    const std::size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size()) return 0;
    long pid = 0;
    for (std::size_t i = 0; i < middle.size(); ++i) {
        const char c = middle[i];
        if (i == dot) continue;
        // Digits only, apart from the first dot. This keeps the files of longer names out: for the
        // name "a", ".a.b.12.3.tmp" leaves "b.12.3" and is refused at the "b".
        if (c < '0' || c > '9') return 0;
        if (i < dot) {
            // Stops before the number can overflow: the largest result is 100000000 * 10 + 9,
            // which still fits 32 bits.
            if (pid > 100000000) return 0;
            pid = pid * 10 + (c - '0');
        }
    }
    return pid;
}

// Removes the temporary files of `name` that writers left behind when their process ended
// during a save (killed, or the machine stopped). A process that still runs may still write its
// own; this process's are its writers' own.
void RemoveStaleTemps(const std::string& folder, const std::string& name) {
    DIR* d = ::opendir(folder.c_str());
    // Cleaning up is optional, so a folder that cannot be read is passed over; creating the
    // temporary file will report the real error.
    if (d == nullptr) return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(d)) {
        const long pid = TempOwner(e->d_name, name);
        // Zero means no temporary file of this name. It must not reach kill either, where 0 stands
        // for the whole process group.
        if (pid <= 0 || pid == self) continue;
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves that
        // it is gone; EPERM means that it runs under another user, so its file stays.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

}  // namespace

// Returns an open descriptor with its name in tempPath, or -1 with the last error set. The file
// lies in the target's own folder because rename works only within one file system.
int CreateTempBeside(const std::string& target, std::string& tempPath, mode_t createMode) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    RemoveStaleTemps(folder, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        // The process id separates processes and the counter separates the threads of this one.
        // TempOwner reads this form back, so the two must change together.
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        tempPath = JoinPath(folder, "." + name + suffix);
        // O_EXCL makes the test for a free name and the creation a single step. If the name is
        // taken the next number is tried; another error would not go away with a new name.
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            setErrorFor(errno, tempPath);
            return -1;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return -1;
}

// Takes over the descriptor: it is closed on success and failure alike, and the temporary file is
// either renamed or removed. A mode of -1 keeps the permissions of the existing target; a new
// target keeps those the temporary file was created with.
bool CommitTemp(int fd, const std::string& temp, const std::string& target, int mode) {
    // Holds fd by reference, so it sees the -1 set after the close. The code is worked out from
    // errno before the call, and thus before close and unlink can change errno.
    auto fail = [&](DWORD code) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        SetLastError(code);
        return false;
    };
    struct stat old;
    if (mode >= 0) {
        if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail(ErrorFromErrno(errno));
    } else if (::stat(target.c_str(), &old) == 0) {
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(ErrorFromErrno(errno));
    }
    // Must come before the rename: otherwise a power loss could leave the target's name on a file
    // whose data never reached the disk.
    if (::fsync(fd) != 0) return fail(ErrorFromErrno(errno));
    const int closed = ::close(fd);
    // Cleared even when close failed, since a second close could hit a descriptor that another
    // thread has just been given.
    fd = -1;
    if (closed != 0) return fail(ErrorFromErrno(errno));
    if (!BeforeReplace(temp, target)) return fail(ERROR_WRITE_FAULT);
    // The rename swaps the file in one step, so a reader opening the target finds the old content
    // or the new, not a part of either.
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(ErrorFromErrno(errno));
    // Syncing the folder makes the rename itself last through a power loss. Its outcome is not
    // reported, because the target has already been replaced by then.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteAtomicNative(const std::string& target, std::string_view data, int mode) {
    std::string temp;
    // The creation mode is reduced by the umask; when a mode is given, CommitTemp sets it again in
    // full.
    const int fd = CreateTempBeside(target, temp, mode >= 0 ? static_cast<mode_t>(mode) : 0666);
    if (fd < 0) return false;
    if (!writeAll(fd, data.data(), data.size())) {
        // Saved so that the caller gets the reason for the failed write, whatever the clean-up
        // does.
        const DWORD err = GetLastError();
        ::close(fd);
        ::unlink(temp.c_str());
        SetLastError(err);
        return false;
    }
    return CommitTemp(fd, temp, target, mode);
}

bool MakeFolders(const std::string& folder, mode_t mode) {
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return true;
    const std::string parent = folderOf(folder);
    // Parents come first: for "a/b/c" the calls go down to ".", which exists, and then make "a",
    // "a/b" and "a/b/c". When one fails, the folders already made stay.
    if (parent != folder && !MakeFolders(parent, mode)) return false;
    // Another process may have made the folder since the stat above; that is as good as making it
    // here.
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

}  // namespace internal

// ---- File ----

File::~File() { Close(); }

// The source is left with -1, so just one of the two objects closes the descriptor.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Moving onto itself must do nothing, as Close would throw away the very descriptor to be
    // kept. For any other source, the file held so far is closed first so it does not leak.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File File::Open(std::string_view path, FileAccess access, FileCreate create) {
    auto native = NativePath(path);
    if (!native) return File();
    int flags = 0;
    switch (access) {
        case FileAccess::Read:
            flags |= O_RDONLY;
            break;
        case FileAccess::Write:
            flags |= O_WRONLY;
            break;
        case FileAccess::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    switch (create) {
        case FileCreate::OpenExisting:
            break;
        case FileCreate::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case FileCreate::CreateAlways:
            // Emptying a file needs write access; POSIX leaves O_TRUNC together with O_RDONLY
            // undefined.
            if (access == FileAccess::Read) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return File();
            }
            flags |= O_CREAT | O_TRUNC;
            break;
        case FileCreate::OpenAlways:
            flags |= O_CREAT;
            break;
    }
    const int fd = OpenRegularFileNative(native->c_str(), flags);
    return fd < 0 ? File() : File(fd);
}

// Opens regular files only and returns a blocking descriptor that the caller owns, or -1 with the
// last error set. The mode has an effect only when the flags hold O_CREAT.
int OpenRegularFileNative(const char* nativePath, int flags, unsigned mode) {
    if (!nativePath || !*nativePath) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    int fd;
    do {
        // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could
        // be checked. O_CLOEXEC keeps the descriptor out of programs started later.
        fd = ::open(nativePath, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A FIFO opened for writing without a reader: not a file either.
        if (errno == ENXIO || errno == ENODEV) {
            SetLastError(ERROR_FILE_NOT_FOUND);
        } else if (errno == EISDIR) {
            SetLastError(ERROR_ACCESS_DENIED);
        } else {
            setErrorFor(errno, nativePath);
        }
        return -1;
    }
    // Zeroed so that the folder test below gives a plain false when fstat itself failed.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder opens without error for reading and is caught here; opened for writing it fails
        // above with EISDIR. Both end in "access denied".
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        SetLastError(folder ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    // The flag was needed only for the open, so the other status flags are kept and it alone is
    // removed.
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        SetLastError(ErrorFromErrno(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Success with got below n means that the file ended; at the end itself got is 0. On an error got
// still counts the bytes that were read before it.
bool File::Read(void* buffer, std::size_t n, std::size_t& got) {
    got = 0;
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    char* p = static_cast<char*>(buffer);
    while (got < n) {
        const ssize_t r = ::read(fd_, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool File::ReadExact(void* buffer, std::size_t n) {
    std::size_t got = 0;
    if (!Read(buffer, n, got)) return false;
    if (got != n) {
        // A file that ends early is an error here, unlike in Read.
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    return true;
}

bool File::Write(const void* data, std::size_t n) {
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return writeAll(fd_, data, n);
}

bool File::Seek(std::int64_t offset, SeekOrigin origin) {
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

std::optional<std::uint64_t> File::Tell() const {
    const off_t at = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) {
        // With no file open no system call was made, so errno would hold something unrelated; the
        // code is chosen directly instead.
        SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ErrorFromErrno(errno));
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> File::Size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ErrorFromErrno(errno));
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

bool File::Sync() {
    if (fd_ < 0 || ::fsync(fd_) != 0) {
        SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

void File::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Lets Close be called again, as the destructor does, without touching a number that may
        // since belong to another file.
        fd_ = -1;
    }
}

// ---- AtomicFile ----

AtomicFile::~AtomicFile() { Abandon(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : file_(std::move(other.file_)),
      temp_(std::move(other.temp_)),
      target_(std::move(other.target_)) {
    // The content of a moved-from string is not specified. A name left there would let the other
    // object's destructor delete the temporary file that now belongs to this one.
    other.temp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // An unfinished save held by this object is dropped, and its temporary file deleted,
        // before the other one is taken over.
        Abandon();
        file_ = std::move(other.file_);
        temp_ = std::move(other.temp_);
        target_ = std::move(other.target_);
        other.temp_.clear();
    }
    return *this;
}

AtomicFile AtomicFile::Create(std::string_view path) {
    auto native = NativePath(path);
    if (!native) return AtomicFile();
    return CreateNative(*native);
}

AtomicFile AtomicFile::CreateNative(const std::string& nativePath) {
    AtomicFile out;
    // A null character inside the name would cut it short in the system calls and lead to another
    // file.
    if (nativePath.empty() || nativePath.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return out;
    }
    struct stat st;
    // Refused now, since the rename onto a folder would fail only at the commit, after all the
    // data had been written.
    if (::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return out;
    }
    std::string temp;
    const int fd = internal::CreateTempBeside(nativePath, temp, 0666);
    if (fd < 0) return out;
    out.file_ = FileInternals::adopt(fd);
    out.temp_ = std::move(temp);
    out.target_ = nativePath;
    return out;
}

bool AtomicFile::Commit() {
    if (!file_.IsOpen()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // CommitTemp closes the descriptor, so the File has to give it up first or it would be closed
    // twice.
    const int fd = FileInternals::release(file_);
    const bool ok = internal::CommitTemp(fd, temp_, target_, -1);
    // Cleared whatever the result, because the temporary file has by now been renamed or removed.
    // A second Commit finds no open file and fails with "invalid handle".
    temp_.clear();
    return ok;
}

// Keeps the first target's old content aside, commits the first file, then the second, and puts
// the old content back when the second fails. Both objects are used up on every path. The two
// renames are separate steps, so another process can see the new first file next to the old second
// one for a moment.
bool AtomicFile::CommitPair(AtomicFile& first, AtomicFile& second) {
    if (!first.IsOpen() || !second.IsOpen()) {
        first.Abandon();
        second.Abandon();
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The first file's old content under a temporary name of its own (removed, like any
    // temporary file, should this process end before it is done with it).
    std::string kept;
    struct stat st;
    // When there is no old file, kept stays empty, which later tells the undo to delete the new
    // file and not to restore one.
    if (::stat(first.target_.c_str(), &st) == 0) {
        const int fd = internal::CreateTempBeside(first.target_, kept, 0600);
        if (fd < 0) {
            first.Abandon();
            second.Abandon();
            return false;
        }
        if (!keepOldContent(fd, first.target_, kept, st)) {
            // Taken before the clean-up, so that the caller sees why the old content could not be
            // kept.
            const DWORD code = GetLastError();
            ::unlink(kept.c_str());
            first.Abandon();
            second.Abandon();
            SetLastError(code);
            return false;
        }
    }
    const std::string target = first.target_;
    if (!first.Commit()) {
        const DWORD code = GetLastError();
        // The first target is untouched at this point, as a failed commit leaves it alone, so only
        // the second save and the kept copy have to go.
        second.Abandon();
        if (!kept.empty()) ::unlink(kept.c_str());
        SetLastError(code);
        return false;
    }
    if (!second.Commit()) {
        const DWORD code = GetLastError();
        // The second commit has already removed its own temporary file. What remains is the first
        // target: its old content is renamed over it, or, if it was new, it is deleted.
        if (!kept.empty()) {
            ::rename(kept.c_str(), target.c_str());
        } else {
            ::unlink(target.c_str());
        }
        SetLastError(code);
        return false;
    }
    if (!kept.empty()) ::unlink(kept.c_str());
    return true;
}

void AtomicFile::Abandon() {
    if (file_.IsOpen()) file_.Close();
    // The name is empty after a commit, so the destructor does not delete a file that has been
    // saved.
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomic(std::string_view path, std::span<const std::uint8_t> data) {
    AtomicFile f = AtomicFile::Create(path);
    // Each step runs only if the one before it worked. After a failed write there is no commit,
    // and the destructor of f removes the temporary file while the target keeps its old content.
    return f && f.Write(data.data(), data.size()) && f.Commit();
}

// ---- TextReader ----

TextReader::TextReader(File file, std::size_t maxLineBytes)
    : file_(std::move(file)), max_(std::max<std::size_t>(maxLineBytes, 1)), buf_(64 * 1024) {}

TextReader TextReader::Open(std::string_view path, std::size_t maxLineBytes) {
    // A failed open is not reported here: the reader then holds a closed File, and its first
    // ReadLine returns false.
    return TextReader(File::Open(path, FileAccess::Read), maxLineBytes);
}

// Makes at least `n` bytes available unless the file ends first.
bool TextReader::fill(std::size_t n) {
    // The callers ask for 1 or 2 bytes, far less than the buffer holds. The end of the file and a
    // failure are remembered, so neither leads to another read.
    while (end_ - pos_ < n && !eof_ && !failed_) {
        if (pos_ > 0) {
            // Unread bytes move to the front to make room behind them; memmove, because the two
            // ranges may overlap.
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        std::size_t got = 0;
        if (!file_.Read(buf_.data() + end_, buf_.size() - end_, got)) {
            failed_ = true;
        } else if (got == 0) {
            eof_ = true;
        }
        end_ += got;
    }
    return end_ - pos_ >= n;
}

// Gives one line without its line end, or a piece of at most max_ bytes of a longer one: with a
// limit of 4, "abcdef" comes as "abcd" and then "ef". A last line without a line end still counts,
// while an empty file gives false at once.
bool TextReader::ReadLine(std::string& line) {
    line.clear();
    if (!file_.IsOpen() || failed_) return false;
    bool any = false;
    for (;;) {
        if (!fill(1)) return any && !failed_;
        any = true;
        const char* b = buf_.data() + pos_;
        // Limited both by what is buffered and by the room left in the line. The line is shorter
        // than max_ at the top of the loop, so at least one byte is taken each time.
        const std::size_t take = std::min(end_ - pos_, max_ - line.size());
        if (const void* nl = std::memchr(b, '\n', take)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
            line.append(b, n);
            pos_ += n + 1;
            // Tested on the collected line and not on the buffer, so a CR that arrived with the
            // previous fill is removed as well.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line.append(b, take);
        pos_ += take;
        // Without this step a line of exactly max_ bytes would be followed by an empty one that is
        // not in the file: with a limit of 4, "abcd" and its line end must give one line.
        if (line.size() == max_) {
            // A full piece. A line end right after it still belongs to it.
            if (fill(1) && buf_[pos_] == '\n') {
                ++pos_;
                // The CR can be the last byte of the full piece: with a limit of 4, "abc" and CR
                // LF fill it with "abc" and the CR, and "abc" is returned.
                if (line.back() == '\r') line.pop_back();
            } else if (fill(2) && buf_[pos_] == '\r' && buf_[pos_ + 1] == '\n') {
                pos_ += 2;
            }
            return !failed_;
        }
    }
}

// ---- folders ----

std::optional<std::vector<DirEntry>> ListDirectory(std::string_view path) {
    auto native = NativePath(path);
    if (!native) return std::nullopt;
    DIR* dir = ::opendir(native->c_str());
    if (!dir) {
        setErrorFor(errno, *native);
        return std::nullopt;
    }
    std::vector<DirEntry> out;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        // The callers work with CP932 paths while the system gives UTF-8 names.
        auto name = Utf8PathToCp932(n);
        if (!name) continue;  // a name the kit cannot write as itself would name another file
        DirEntry entry{std::move(*name), false, 0};
        struct stat st;
        // Follows symbolic links, so a link to a folder is listed as a folder. An entry that
        // cannot be examined, such as a broken link, stays in the list as a file of size 0.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        }
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir gives no particular order; sorting makes the list the same from call to call.
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

DWORD GetFileAttributes(std::string_view path) {
    auto native = NativePath(path);
    struct stat st;
    if (!native) return INVALID_FILE_ATTRIBUTES;
    if (::stat(native->c_str(), &st) != 0) {
        setErrorFor(errno, *native);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that no one has a write bit: 0444 counts, 0644 does not. It does not tell
    // whether this process may write.
    if ((st.st_mode & 0222) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
    // "Normal" stands for no other attribute and is not combined with the rest.
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectory(std::string_view path, void*) {
    auto native = NativePath(path);
    if (!native) return 0;
    if (::mkdir(native->c_str(), 0777) != 0) {
        // Set by hand, as the general translation would turn EEXIST into "file exists". Anything
        // already at the path counts, a plain file too.
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
        } else {
            setErrorFor(errno, *native);
        }
        return 0;
    }
    return 1;
}

BOOL RemoveDirectory(std::string_view path) {
    auto native = NativePath(path);
    if (!native) return 0;
    // Only an empty folder can be removed; otherwise ENOTEMPTY becomes "directory not empty".
    if (::rmdir(native->c_str()) != 0) {
        setErrorFor(errno, *native);
        return 0;
    }
    return 1;
}

BOOL DeleteFile(std::string_view path) {
    auto native = NativePath(path);
    if (!native) return 0;
    // Only the name goes at once: a process that has the file open can go on using its content
    // until it closes it.
    if (::unlink(native->c_str()) != 0) {
        setErrorFor(errno, *native);
        return 0;
    }
    return 1;
}

}  // namespace plat
