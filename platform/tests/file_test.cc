/*
 * Tests the file layer against real files in a temporary folder: opening, reading and writing,
 * atomic replacement of one file or a pair, text lines, listings, folders and attributes. Many
 * paths are written in another letter case or with backslashes on purpose, as the layer is
 * expected to find the existing file anyway. Interrupted saves are played through hooks and forked
 * children, and an exact listing of the folder then shows whether temporary files were left. The
 * hooks are global, so each test that sets one in its own process clears it again.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "fixture.h"
#include "platform/error.h"
#include "platform/testhooks.h"
#include "platform/text.h"
#include "fifo_watch.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Dot files
// are included, which is how leftover temporaries show up.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The cases share one folder and run in order. The two that create files, new1 and new2, come last
// and appear in the listing at the end.
TEST(Files, OpenDispositions) {
    fixture::TempDir dir;
    const std::string existing = dir / "Old.bin";
    fixture::writeFile(existing, "old content");
    struct Case {
        std::string path;
        FileAccess access;
        FileCreate create;
        LONG error;  // 0: opens
    } cases[] = {
        {existing, FileAccess::Read, FileCreate::OpenExisting, 0},
        {dir / "old.BIN", FileAccess::Read, FileCreate::OpenExisting, 0},
        {dir / "missing", FileAccess::Read, FileCreate::OpenExisting, ERROR_FILE_NOT_FOUND},
        {dir / "nofolder\\x", FileAccess::Read, FileCreate::OpenExisting, ERROR_PATH_NOT_FOUND},
        {existing, FileAccess::Write, FileCreate::CreateNew, ERROR_FILE_EXISTS},
        {dir / "OLD.BIN", FileAccess::Write, FileCreate::CreateNew, ERROR_FILE_EXISTS},
        {dir.str(), FileAccess::Read, FileCreate::OpenExisting, ERROR_ACCESS_DENIED},
        {existing, FileAccess::Read, FileCreate::CreateAlways, ERROR_INVALID_PARAMETER},
        {dir / "new1", FileAccess::Write, FileCreate::CreateNew, 0},
        {dir / "new2", FileAccess::ReadWrite, FileCreate::OpenAlways, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clears the code, so that one left by an earlier case cannot pass for this one's.
        SetLastError(0);
        File f = File::Open(c.path, c.access, c.create);
        EXPECT_EQ(f.IsOpen(), c.error == 0);
        if (c.error) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
        }
    }
    // None of the refused opens may have emptied or changed the existing file.
    EXPECT_EQ(fixture::readFile(existing), "old content");

    File t = File::Open(dir / "old.bin", FileAccess::Write, FileCreate::CreateAlways);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.Size(), 0u);  // the existing file, emptied: no second file beside it
    // Opened as old.bin, the file keeps the name Old.bin. Capitals sort before small letters, so
    // it comes first.
    EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"Old.bin", "new1", "new2"}));
}

TEST(Files, ReadWriteSeekSize) {
    fixture::TempDir dir;
    File f = File::Open(dir / "data.bin", FileAccess::ReadWrite, FileCreate::CreateNew);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.Write("0123456789", 10));
    EXPECT_EQ(f.Size(), 10u);
    EXPECT_EQ(f.Tell(), 10u);
    // Four before the end of ten bytes is position 6, so a read of eight gets the four bytes 6789.
    ASSERT_TRUE(f.Seek(-4, SeekOrigin::End));
    char buf[8] = {};
    std::size_t got = 0;
    ASSERT_TRUE(f.Read(buf, 8, got));
    EXPECT_EQ(got, 4u);  // short only at the end
    EXPECT_EQ(std::string(buf, got), "6789");
    ASSERT_TRUE(f.Seek(2));
    // Relative to position 2 this gives 3, and the next three bytes are 345.
    ASSERT_TRUE(f.Seek(1, SeekOrigin::Current));
    EXPECT_TRUE(f.ReadExact(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "345");
    // From position 6 only four bytes are left. ReadExact treats that as an error, where Read
    // above returned a short count.
    EXPECT_FALSE(f.ReadExact(buf, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    // A position before the start of the file is refused.
    EXPECT_FALSE(f.Seek(-1));
    EXPECT_TRUE(f.Sync());

    // Others read while it is open for writing.
    File r1 = File::Open(dir / "DATA.BIN", FileAccess::Read);
    File r2 = File::Open(dir / "data.bin", FileAccess::Read);
    ASSERT_TRUE(r1 && r2);
    // Each open file has its own position, so both read 01 from the start.
    EXPECT_TRUE(r1.ReadExact(buf, 2) && r2.ReadExact(buf + 2, 2));
    EXPECT_EQ(std::string(buf, 4), "0101");

    // A File that was never opened refuses the call with an error code.
    File closed;
    EXPECT_FALSE(closed.Write("x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A writer killed during a save leaves its temporary file; the next save of the same file removes
// it once its process is gone, and leaves those of running processes and of other files.
TEST(Files, AtomicReplaceRemovesTheTemporariesOfEndedWriters) {
    fixture::TempDir dir;
    const std::string target = dir / "figures.dat";
    fixture::writeFile(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers, so the child cannot remove the parent's temporary
    // folder.
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child remains as a zombie and its id still counts as a
    // process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // its process id now names no process
    // A temporary's name is a dot, the target's name, the writer's process id, a number and .tmp.
    // The four files below vary one part each.
    const std::string gone = "." + std::string("figures.dat.") + std::to_string(child) + ".3.tmp";
    // The parent of the test process is still running, so this file may belong to a save in
    // progress.
    const std::string running = ".figures.dat." + std::to_string(::getppid()) + ".0.tmp";
    const std::string other = ".other.dat." + std::to_string(child) + ".0.tmp";
    // With the x in front the third part is no process id, so the file is not taken for a
    // temporary.
    const std::string notOne = ".figures.dat.x" + std::to_string(child) + ".0.tmp";
    for (const std::string& n : {gone, running, other, notOne}) fixture::writeFile(dir / n, "partial");

    const std::uint8_t content[] = {'n', 'e', 'w'};
    ASSERT_TRUE(WriteFileAtomic(target, content));
    EXPECT_EQ(fixture::readFile(target), "new");
    std::vector<std::string> want = {running, notOne, other, "figures.dat"};
    // The order depends on the digits of the process ids, so the expected names are sorted as
    // well.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(namesIn(dir.str()), want);
}

TEST(Files, AtomicReplaceKeepsTheOldFileUntilCommit) {
    fixture::TempDir dir;
    const std::string target = dir / "style.tbl";
    fixture::writeFile(target, "old");
    ::chmod(target.c_str(), 0640);

    {
        AtomicFile w = AtomicFile::Create(target);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.Write("new content", 11));
        EXPECT_EQ(fixture::readFile(target), "old");  // nothing visible before Commit
        ASSERT_TRUE(w.Commit());
    }
    EXPECT_EQ(fixture::readFile(target), "new content");
    EXPECT_EQ(fixture::modeOf(target), 0640u);  // permissions kept

    {
        AtomicFile w = AtomicFile::Create(dir / "STYLE.TBL");  // same file, other case
        // Leaving the scope without Commit must drop the new content and its temporary file.
        ASSERT_TRUE(w.Write("abandoned", 9));
    }  // destroyed without Commit
    EXPECT_EQ(fixture::readFile(target), "new content");

    // The machine stops between writing the new file and renaming it.
    std::string seenTemp;
    // The hook runs when the new content is written but not yet in place. Returning false makes
    // the replacement fail there, as if the program had stopped.
    testhooks::SetBeforeReplaceHook([&](const std::string& temp, const std::string&) {
        seenTemp = temp;
        EXPECT_EQ(fixture::readFile(temp), "lost");  // complete and on disk by now
        return false;
    });
    const std::uint8_t lost[] = {'l', 'o', 's', 't'};
    EXPECT_FALSE(WriteFileAtomic(target, lost));
    testhooks::SetBeforeReplaceHook({});
    // A rename is atomic only within one file system, which a temporary beside its target ensures.
    EXPECT_EQ(fs::path(seenTemp).parent_path(), dir.path());  // beside its target
    EXPECT_EQ(fixture::readFile(target), "new content");
    // The listing also shows that the saves through STYLE.TBL made no second file.
    EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"style.tbl"}));  // no temp left

    const std::uint8_t fresh[] = {'o', 'k'};
    EXPECT_TRUE(WriteFileAtomic(dir / "fresh.dat", fresh));
    EXPECT_EQ(fixture::readFile(dir / "fresh.dat"), "ok");
    // A missing folder is an error; saving does not create it.
    EXPECT_FALSE(WriteFileAtomic(dir / "no\\such\\folder.dat", fresh));
}

// Two files replaced as a pair, with hard links and without (the first file's old content is
// then kept by a copy): both new, or both old when either cannot be put in place, with the
// first file's permissions, and no temporary file left.
TEST(Files, APairIsReplacedTogether) {
    for (const bool noHardLinks : {false, true}) {
        SCOPED_TRACE(noHardLinks ? "without hard links" : "with hard links");
        fixture::TempDir dir;
        const std::string first = dir / "layer.rte2", second = dir / "layer.rte3";
        fixture::writeFile(first, "old first");
        fixture::writeFile(second, "old second");
        ::chmod(first.c_str(), 0640);
        testhooks::SetNoHardLinks(noHardLinks);
        // Writes both files and commits them as a pair. The hook refuses the replacement of the
        // file named `failing`, or of none when it is null.
        auto commit = [&](const std::string& a, const std::string& b, const char* failing) {
            AtomicFile f = AtomicFile::Create(first), g = AtomicFile::Create(second);
            EXPECT_TRUE(f.Write(a.data(), a.size()));
            EXPECT_TRUE(g.Write(b.data(), b.size()));
            testhooks::SetBeforeReplaceHook([&](const std::string&, const std::string& target) {
                return failing == nullptr || fs::path(target).filename() != failing;
            });
            const bool ok = AtomicFile::CommitPair(f, g);
            // The hook refers to this call's variables, so it must be gone before the lambda
            // returns.
            testhooks::SetBeforeReplaceHook({});
            return ok;
        };
        EXPECT_TRUE(commit("new first", "new second", nullptr));
        EXPECT_EQ(fixture::readFile(first), "new first");
        EXPECT_EQ(fixture::readFile(second), "new second");
        // Refusing rte3 stops the pair at its second file, when the first may already be replaced
        // and has to be put back; refusing rte2 stops it at the first.
        for (const char* failing : {"layer.rte3", "layer.rte2"}) {
            SCOPED_TRACE(failing);
            EXPECT_FALSE(commit("lost first", "lost second", failing));
            EXPECT_EQ(fixture::readFile(first), "new first");
            EXPECT_EQ(fixture::readFile(second), "new second");
            // The old first file must come back with its permissions, also when it was kept as a
            // copy and not as a link.
            EXPECT_EQ(fixture::modeOf(first), 0640u);
            EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"layer.rte2", "layer.rte3"}));
        }
        // The switch is global and would otherwise carry over into later tests.
        testhooks::SetNoHardLinks(false);
    }
}

// A writer stopped between the two renames of a pair: what it left beside the files goes with
// the next pair replaced, which puts both files in place.
TEST(Files, APairAfterAStopBetweenItsRenames) {
    fixture::TempDir dir;
    const std::string first = dir / "layer.rte2", second = dir / "layer.rte3";
    fixture::writeFile(first, "old first");
    fixture::writeFile(second, "old second");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testhooks::SetBeforeReplaceHook([](const std::string&, const std::string& target) {
            // Ends the child just before the second file is replaced. No destructor runs, so its
            // temporaries stay behind as they would after a kill.
            if (fs::path(target).filename() == "layer.rte3") ::_exit(0);
            return true;
        });
        AtomicFile f = AtomicFile::Create(first), g = AtomicFile::Create(second);
        const bool written = f.Write("stopped", 7) && g.Write("stopped", 7);
        AtomicFile::CommitPair(f, g);
        ::_exit(written ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 0 comes only from the hook. 1 means that CommitPair returned without being
    // stopped, and 2 that the writes had already failed.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Makes sure that something was left to clean up; without it the listing at the end would
    // prove nothing.
    EXPECT_GT(namesIn(dir.str()).size(), 2u);  // the stopped writer's temporary files

    AtomicFile f = AtomicFile::Create(first), g = AtomicFile::Create(second);
    ASSERT_TRUE(f.Write("next first", 10));
    ASSERT_TRUE(g.Write("next second", 11));
    ASSERT_TRUE(AtomicFile::CommitPair(f, g));
    EXPECT_EQ(fixture::readFile(first), "next first");
    EXPECT_EQ(fixture::readFile(second), "next second");
    EXPECT_EQ(namesIn(dir.str()), (std::vector<std::string>{"layer.rte2", "layer.rte3"}));
}

std::vector<std::string> allLines(TextReader r) {
    std::vector<std::string> lines;
    std::string line;
    while (r.ReadLine(line)) lines.push_back(line);
    // ReadLine returns false both at the end and on a read error, so this check keeps an error
    // from passing as a short file.
    EXPECT_FALSE(r.Failed());
    return lines;
}

TEST(Files, TextLinesEndWithCrLfOrLf) {
    fixture::TempDir dir;
    using L = std::vector<std::string>;
    struct Case {
        std::string content;
        L lines;
    } cases[] = {
        {"a\r\nb\nc\r\r\n\r\nlast", {"a", "b", "c\r", "", "last"}},
        {"one\r\n", {"one"}},
        {"\n\n", {"", ""}},
        {"", {}},
        {"lone\rcr\n", {"lone\rcr"}},
        {Sjis("ソ表\r\n"), {Sjis("ソ表")}},  // trail bytes 0x5C, 0x5C
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        fixture::writeFile(dir / "t.txt", c.content);
        EXPECT_EQ(allLines(TextReader::Open(dir / "t.txt")), c.lines);
    }

    // A CR LF split across the reader's 64 KiB buffer is still one line end.
    std::string big(65535, 'x');
    big += "\r\nnext";
    fixture::writeFile(dir / "big.txt", big);
    EXPECT_EQ(allLines(TextReader::Open(dir / "big.txt")), (L{std::string(65535, 'x'), "next"}));

    // Lines longer than the limit come in pieces; an end right after a full piece closes it.
    fixture::writeFile(dir / "long.txt", "abcdefg\r\nabcd\r\nabcde\n");
    // With a limit of 4, "abcdefg" comes as abcd and efg. "abcd" fills a piece exactly, and its
    // line end closes that piece without adding an empty line.
    EXPECT_EQ(allLines(TextReader::Open(dir / "long.txt", 4)),
              (L{"abcd", "efg", "abcd", "abcd", "e"}));

    TextReader missing = TextReader::Open(dir / "none.txt");
    std::string line;
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.ReadLine(line));
}

// Names that cannot cross to CP932 and back unchanged are left out of a listing, and so are names
// with a backslash. Nine entries are not expected here: three of the eight made below must be
// missing.
TEST(Files, ListingsAreSortedAndPlain) {
    fixture::TempDir dir;
    const std::string d = dir / "list";
    fixture::writeFile(d + "/b.dat", "12345");
    fixture::writeFile(d + "/A.DAT", "1");
    fixture::writeFile(d + "/東京.txt", "");
    fixture::writeFile(d + "/caf\u00E9.txt", "");  // no CP932 form
    fixture::writeFile(d + "/資料〜.txt", "");        // CP932 would name 資料～.txt
    fixture::writeFile(d + "/a\\b", "");             // the kit would name b in a
    fs::create_directories(d + "/sub");
    fs::create_directories(d + "/.hidden");

    auto list = ListDirectory(dir / "LIST");
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    for (const auto& e : *list) names.push_back(e.name);
    // The order is by bytes: the dot, then capitals, then small letters, then the CP932 name,
    // whose first byte is above 0x80.
    EXPECT_EQ(names,
              (std::vector<std::string>{".hidden", "A.DAT", "b.dat", "sub", Sjis("東京.txt")}));
    EXPECT_EQ((*list)[2].size, 5u);
    EXPECT_FALSE((*list)[2].isDirectory);
    EXPECT_TRUE((*list)[3].isDirectory);

    // A folder that does not exist gives nullopt, which differs from the empty list of an empty
    // folder.
    EXPECT_EQ(ListDirectory(dir / "nothing"), std::nullopt);
}

TEST(Files, FoldersAndAttributes) {
    fixture::TempDir dir;
    EXPECT_TRUE(CreateDirectory(dir / "Cache"));
    EXPECT_FALSE(CreateDirectory(dir / "cache"));  // the same folder
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created; its parent has to exist.
    EXPECT_FALSE(CreateDirectory(dir / "a\\b\\c"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(dir / "CACHE"), FILE_ATTRIBUTE_DIRECTORY);

    fixture::writeFile(dir / "Cache/x.std", "x");
    EXPECT_EQ(GetFileAttributes(dir / "cache\\X.STD"), FILE_ATTRIBUTE_NORMAL);
    ::chmod((dir / "Cache/x.std").c_str(), 0444);
    // Taking away the write permission turns the attribute from normal to read-only.
    EXPECT_EQ(GetFileAttributes(dir / "cache\\x.std"), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(RemoveDirectory(dir / "cache"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // DeleteFile is for files only, so the folder and the file in it must survive this call.
    EXPECT_FALSE(DeleteFile(dir / "cache"));
    EXPECT_TRUE(DeleteFile(dir / "CACHE\\X.STD"));
    // INVALID_FILE_ATTRIBUTES is the failure value, and the reason is left in the last error.
    EXPECT_EQ(GetFileAttributes(dir / "cache\\x.std"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectory(dir / "cache"));
}

using fifowatch::NotBlockedBy;

TEST(Files, OnlyRegularFilesOpenAndNothingBlocks) {
    fixture::TempDir dir;
    const std::string fifo = dir / "SAMPLE.DAT";
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. An open that does not guard against this would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::mkdir((dir / "Folder").c_str(), 0700);
    struct Case {
        std::string path;
        FileAccess access;
        FileCreate create;
        DWORD error;
    };
    const Case cases[] = {
        {fifo, FileAccess::Read, FileCreate::OpenExisting, ERROR_FILE_NOT_FOUND},
        {fifo, FileAccess::ReadWrite, FileCreate::OpenAlways, ERROR_FILE_NOT_FOUND},
        {fifo, FileAccess::Write, FileCreate::CreateAlways, ERROR_FILE_NOT_FOUND},
        {"/dev/zero", FileAccess::Read, FileCreate::OpenExisting, ERROR_FILE_NOT_FOUND},
        {dir / "Folder", FileAccess::Read, FileCreate::OpenExisting, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The error is fetched inside the call because that runs on a thread of its own, the same
        // one that made the failed Open.
        const DWORD error = NotBlockedBy(fifo, [&] {
            File f = File::Open(c.path, c.access, c.create);
            return f.IsOpen() ? DWORD{0} : GetLastError();
        });
        EXPECT_EQ(error, c.error);
    }
    // A text reader on the FIFO reads nothing; the primitive refuses it on a host path too.
    EXPECT_FALSE(NotBlockedBy(fifo, [&] { return TextReader::Open(fifo).IsOpen(); }));
    EXPECT_EQ(NotBlockedBy(fifo, [&] { return OpenRegularFileNative(fifo.c_str(), O_RDONLY); }), -1);

    // A regular file opens and reads as before: the descriptor blocks again as usual.
    fixture::writeFile(dir / "Plain.txt", "text");
    const int fd = OpenRegularFileNative((dir / "Plain.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor must not keep O_NONBLOCK, or later reads could behave differently from those
    // of an ordinary open.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    char buf[8];
    EXPECT_EQ(::read(fd, buf, sizeof buf), 4);
    ::close(fd);
}

}  // namespace
