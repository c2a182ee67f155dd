/*
 * Checks the registry calls against a text file that holds the store, in a temporary folder made
 * for each test. Values go in through handles and are read back through the API, from the raw file
 * text, or from a copy opened under another path. Further tests feed in hand-written, damaged,
 * newer or unusual store files and check what is read, kept or refused. Others make a write fail,
 * or let two processes write at once, to show that the store stays whole. The environment variable
 * naming the store is the shared state, so the folder must exist before the first registry call.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fifo_watch.h"
#include "fixture.h"
#include "platform/error.h"
#include "platform/testhooks.h"
#include "platform/text.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

// The expected file text and the hand-written store spell this path out again, so a change here
// must be made there too.
constexpr const char* kKey = "SOFTWARE\\KTW\\Orvandel\\2.00";

// The size passed counts the terminating NUL: "A" is sent as 2 bytes. A null name sets the key's
// default value.
LONG setSz(HKEY k, const char* name, const std::string& text) {
    return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

LONG setDword(HKEY k, const char* name, DWORD v) {
    return RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// The size goes in as the buffer's capacity and comes back as the byte count with the NUL, so
// "hello" gives 6 and a string of 5. A missing value, one of another type, or one longer than 512
// bytes gives nullopt.
std::optional<std::string> getSz(HKEY k, const char* name) {
    char buf[512];
    DWORD size = sizeof buf;
    DWORD type = 0;
    if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    EXPECT_EQ(buf[size - 1], '\0');
    return std::string(buf, size - 1);
}

// Opens the key if it is there and creates it otherwise. A failure is recorded but does not stop
// the test. The caller closes the handle.
HKEY create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, access, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
}

HKEY open(HKEY root, const char* path, REGSAM access = KEY_READ) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(root, path, 0, access, &k), ERROR_SUCCESS) << path;
    return k;
}

// The test framework builds a new object for each test, so each one starts with its own empty
// folder and no store file.
class Registry : public ::testing::Test {
protected:
    // Must name the same path that TempDir puts into ORVANDEL_REGISTRY, or the checks on the file
    // would look at the wrong place.
    std::string store() const { return dir / "config/registry"; }
    // Looks at the store as a fresh process would, through a copy under another name.
    void reopenFromCopy() {
        // A different path keeps anything remembered for the first store from answering, so what
        // is read next must come from the bytes on disk.
        fs::copy_file(store(), dir / "copy", fs::copy_options::overwrite_existing);
        ::setenv("ORVANDEL_REGISTRY", (dir / "copy").c_str(), 1);
    }
    fixture::TempDir dir;
};

// Writes awkward names and values, checks the text on disk, then reads everything back through a
// copy.
TEST_F(Registry, RoundTripThroughTheFile) {
    EXPECT_EQ(RegistryStorePath(), store());
    HKEY k = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const std::string install = Sjis("D:\\地図データ");
    // Bytes whose UTF-8 form reads back differently (NEC-selected IBM row, a byte that is no
    // character) and characters the file format escapes.
    const std::string odd =
        "\xED\x40"
        "a\x80"
        "b\xFD%=\t\n[]";
    EXPECT_EQ(setSz(k, "InstallData", install), ERROR_SUCCESS);
    EXPECT_EQ(setSz(k, "odd=name%\n", odd), ERROR_SUCCESS);
    EXPECT_EQ(setSz(k, nullptr, "default"), ERROR_SUCCESS);
    EXPECT_EQ(setDword(k, "Timeout", 60000), ERROR_SUCCESS);
    EXPECT_EQ(setDword(k, "Max", 0xFFFFFFFF), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Empty\\Key", 0, nullptr, 0, KEY_READ, nullptr, &k,
                             nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);

    // Only the owner may read or write the store.
    EXPECT_EQ(fixture::modeOf(store()), 0600u);
    const std::string text = fixture::readFile(store());
    EXPECT_EQ(text.rfind("ORVANDEL-REGISTRY 1\n", 0), 0u) << text;
    // The default value has an empty name, so its line starts with "sz =". It stands directly
    // under the header although it was set third.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\KTW\\Orvandel\\2.00]\nsz =default\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sz InstallData=D:\\地図データ\n"), std::string::npos) << text;  // readable
    EXPECT_NE(text.find("dword Timeout=60000\n"), std::string::npos) << text;

    reopenFromCopy();
    k = open(HKEY_LOCAL_MACHINE, kKey);
    EXPECT_EQ(getSz(k, "InstallData"), install);
    EXPECT_EQ(getSz(k, "odd=name%\n"), odd);
    EXPECT_EQ(getSz(k, ""), "default");
    DWORD v = 0, type = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(k, "Max", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    // The largest DWORD shows that the number survives its decimal form in the file without being
    // cut or turned negative.
    EXPECT_EQ(v, 0xFFFFFFFFu);
    RegCloseKey(k);
    // A key without values must have its own place in the file, or it would be lost here.
    RegCloseKey(open(HKEY_CLASSES_ROOT, "Empty\\Key"));
}

TEST_F(Registry, NamesAreCaseBlindAndKeepTheirCase) {
    HKEY k = create(HKEY_LOCAL_MACHINE, kKey);
    EXPECT_EQ(setSz(k, "InstallData", "A"), ERROR_SUCCESS);
    EXPECT_EQ(setSz(k, "INSTALLDATA", "B"), ERROR_SUCCESS);  // same value
    RegCloseKey(k);

    // The path differs in case and ends in a separator, and still opens the same key.
    k = open(HKEY_LOCAL_MACHINE, "software\\ktw\\ORVANDEL\\2.00\\");
    EXPECT_EQ(getSz(k, "installdata"), "B");
    char name[64];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The second write replaced the data but not the spelling, so the name is still the one first
    // used.
    EXPECT_EQ(std::string(name, nameSize), "InstallData");
    RegCloseKey(k);

    // Double-byte names: only ASCII letters fold, never a trail byte ("ア" = 83 41, "ヂ" = 83 61).
    HKEY a = create(HKEY_CURRENT_USER, Sjis("ア").c_str());
    HKEY b = create(HKEY_CURRENT_USER, Sjis("ヂ").c_str());
    EXPECT_EQ(setSz(a, "v", "a"), ERROR_SUCCESS);
    EXPECT_EQ(setSz(b, "v", "b"), ERROR_SUCCESS);
    // If trail bytes were folded, 41 and 61 would be the same letter, both handles would share one
    // key, and this would read "b".
    EXPECT_EQ(getSz(a, "V"), "a");
    EXPECT_EQ(getSz(b, "V"), "b");
    RegCloseKey(a);
    RegCloseKey(b);
    // "ソ" = 83 5C: its trail byte is not a separator.
    HKEY so = create(HKEY_CURRENT_USER, Sjis("ソ\\下").c_str());
    RegCloseKey(so);
    // Opening the first character alone and finding the second below it shows that the path was
    // split once, at the real separator.
    HKEY parent = open(HKEY_CURRENT_USER, Sjis("ソ").c_str());
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, nameSize), Sjis("下"));
    RegCloseKey(parent);
}

TEST_F(Registry, QuerySizesAndEnumeration) {
    HKEY k = create(HKEY_LOCAL_MACHINE, "Sizes");
    ASSERT_EQ(setSz(k, "s", "hello"), ERROR_SUCCESS);
    // Three bytes are stored without a NUL. The later read must give "abc" with a NUL after it,
    // and nothing of "XYZ".
    ASSERT_EQ(
        RegSetValueEx(k, "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcXYZ"), 3),
        ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null data pointer asks only for the type and the size needed.
    EXPECT_EQ(RegQueryValueEx(k, "s", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);  // counts the NUL
    char small[5];
    size = sizeof small;
    // Five bytes would hold the letters of "hello" but not the NUL, so the call fails and still
    // reports the 6 bytes it needs.
    EXPECT_EQ(RegQueryValueEx(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(getSz(k, "unterminated"), "abc");
    EXPECT_EQ(RegQueryValueEx(k, "none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr),
              ERROR_INVALID_PARAMETER);

    // Created out of order on purpose: the enumeration below must give them sorted.
    for (const char* sub : {"zeta", "Alpha", "beta"}) RegCloseKey(create(k, sub));
    std::vector<std::string> keys;
    char name[8];
    for (DWORD i = 0;; ++i) {
        // The call overwrites this with the length of the name, without the NUL, so the full
        // capacity is set again each round.
        DWORD n = sizeof name;
        const LONG r = RegEnumKeyEx(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        keys.emplace_back(name, n);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    DWORD n = 3;  // "zeta" needs 5 bytes
    EXPECT_EQ(RegEnumKeyEx(k, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    n = sizeof name;
    char data[2];
    size = sizeof data;
    // The name "s" fits but its data does not. The data size still comes back as 6, so a caller
    // can retry with a larger buffer.
    EXPECT_EQ(RegEnumValue(k, 0, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    RegCloseKey(k);
}

TEST_F(Registry, RefusalsAndDeletion) {
    // Creating a deep path also creates the keys above it, and the rest of the test relies on
    // "Top" and "Mid" being there.
    HKEY w = create(HKEY_LOCAL_MACHINE, "Top\\Mid\\Leaf");
    RegCloseKey(w);
    HKEY top = open(HKEY_LOCAL_MACHINE, "Top");  // read only
    EXPECT_EQ(setSz(top, "x", "y"), ERROR_ACCESS_DENIED);
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(top, "New", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
              ERROR_ACCESS_DENIED);
    // Asking to create a key that exists only opens it, so a read-only parent is enough here,
    // unlike for "New".
    EXPECT_EQ(RegCreateKeyEx(top, "mid", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);

    struct PathCase {
        std::string path;
        LONG error;
    } paths[] = {
        {"Top\\Nothing", ERROR_FILE_NOT_FOUND},
        {"\\Top", ERROR_BAD_PATHNAME},
        {"Top\\\\Mid", ERROR_BAD_PATHNAME},
        {"Top\\" + std::string(256, 'k'), ERROR_INVALID_PARAMETER},
        {"Top\\\x83", ERROR_INVALID_PARAMETER},  // lead byte without its trail byte
    };
    // The error tells the kinds of bad path apart. A leading or doubled separator is a bad path
    // name, an overlong name or half a character is an invalid parameter, and a well-formed path
    // that leads nowhere is not found.
    for (const auto& c : paths) {
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, KEY_READ, &k), c.error)
            << c.path;
    }
    // The address of a local variable stands in for a handle that no call ever returned.
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(&k), "x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&k)), ERROR_INVALID_HANDLE);
    HKEY hk = create(HKEY_LOCAL_MACHINE, "Types");
    const BYTE bin[3] = {1, 2, 3};
    EXPECT_EQ(RegSetValueEx(hk, "bin", 0, 3 /* binary */, bin, 3), ERROR_NOT_SUPPORTED);
    // A DWORD must come as exactly 4 bytes.
    EXPECT_EQ(RegSetValueEx(hk, "short", 0, REG_DWORD, bin, 3), ERROR_INVALID_PARAMETER);
    RegCloseKey(hk);

    // Kept open while its key is deleted below. The handle then stays closable, but a write
    // through it reports the deletion and does not bring the key back.
    HKEY leaf = open(HKEY_LOCAL_MACHINE, "Top\\Mid\\Leaf", KEY_ALL_ACCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Top\\Mid"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKey(top, "MID\\leaf"), ERROR_SUCCESS);
    EXPECT_EQ(setSz(leaf, "x", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(top, "Mid\\Leaf"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(leaf);

    w = create(HKEY_LOCAL_MACHINE, "Top\\Mid\\A\\B");
    ASSERT_EQ(setSz(w, "v", "1"), ERROR_SUCCESS);
    RegCloseKey(w);
    // Unlike RegDeleteKey, this removes "Mid" together with "A" and "B" below it. "Top" itself
    // stays, and the enumeration finds it empty.
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "top\\mid"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Top\\Mid", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    char name[16];
    DWORD n = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(top, 0, name, &n, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(top);

    w = create(HKEY_LOCAL_MACHINE, "Top");
    ASSERT_EQ(setDword(w, "d", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(w, "D"), ERROR_SUCCESS);
    // The second call finds nothing, which shows that the first one removed "d" although it was
    // named in the other case.
    EXPECT_EQ(RegDeleteValue(w, "D"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(w);
}

// Makes writes fail just before the new file would replace the old one, then checks the file, the
// values read and the folder's contents.
TEST_F(Registry, AFailedWriteLeavesTheOldStoreWhole) {
    HKEY k = create(HKEY_LOCAL_MACHINE, kKey);
    ASSERT_EQ(setSz(k, "InstallData", "C:\\OLD"), ERROR_SUCCESS);
    const std::string before = fixture::readFile(store());
    // A temporary file left by a writer that was killed does no harm, and the next write removes
    // it (its process is gone).
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    // _exit skips exit handlers and does not flush output buffers inherited from the parent.
    if (killed == 0) ::_exit(0);
    // Until it is waited for, an ended child still holds its process id. Only after this does the
    // id belong to no process.
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    // The name carries the writer's process id: for process 1234 it is ".registry.1234.0.tmp".
    const std::string leftover = ".registry." + std::to_string(killed) + ".0.tmp";
    fixture::writeFile(dir / ("config/" + leftover), "ORVANDEL-REGISTRY 1\n[garbage");

    // Returning false stops the write before the replacement, which the caller sees as
    // ERROR_CANTWRITE.
    testhooks::SetBeforeReplaceHook([](const std::string&, const std::string&) { return false; });
    EXPECT_EQ(setSz(k, "InstallData", "C:\\NEW"), ERROR_CANTWRITE);
    EXPECT_EQ(setDword(k, "Other", 1), ERROR_CANTWRITE);
    // Clears the hook, since the last write of this test has to succeed.
    testhooks::SetBeforeReplaceHook({});

    EXPECT_EQ(fixture::readFile(store()), before);
    EXPECT_EQ(fixture::modeOf(store()), 0600u);
    EXPECT_EQ(getSz(k, "InstallData"), "C:\\OLD");  // the change is not kept in memory either
    EXPECT_EQ(RegQueryValueEx(k, "Other", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir / "config"))
        files.push_back(e.path().filename());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison. Neither the leftover nor a temporary file of the failed writes may remain, while
    // the lock file stays.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"registry", "registry.lock"}));

    EXPECT_EQ(setSz(k, "InstallData", "C:\\NEW"), ERROR_SUCCESS);
    EXPECT_EQ(getSz(k, "InstallData"), "C:\\NEW");
    RegCloseKey(k);
}

// Each good line must be read although damaged ones stand around it. A bad line costs only itself,
// and a bad header costs the values below it.
TEST_F(Registry, ReadsAHandWrittenFileAndSkipsDamage) {
    // Written from the format's description, with damage of several kinds.
    const std::string file =
        "ORVANDEL-REGISTRY 1\r\n"
        "# a comment\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KTW\\Orvandel\\2.00]\n"
        "sz InstallImage=E:\\画像\r\n"
        "sz Raw=%93%8C%8B%9E and %ED%40\n"
        "dword Hex=0x1F\n"
        "dword TooBig=4294967296\n"
        "binary Blob=00ff\n"
        "sz BadEscape=%G1\n"
        "sz NoEquals\n"
        "garbage line\n"
        "[HKEY_NOWHERE\\X]\n"
        "sz Lost=1\n"
        "[hkey_local_machine\\software\\ktw\\orvandel\\2.00]\n"
        "sz installdata=D:\\DATA\n"
        "[HKEY_CURRENT_USER\\Trunc\n"
        "sz Trunc=";
    fixture::writeFile(store(), file);
    HKEY k = open(HKEY_LOCAL_MACHINE, kKey);
    // The line ends in CR LF, and the CR must not become part of the value.
    EXPECT_EQ(getSz(k, "InstallImage"), Sjis("E:\\画像"));
    // Each %HH is one raw byte: 93 8C is "東" and 8B 9E is "京". ED 40 comes back as those same two
    // bytes.
    EXPECT_EQ(getSz(k, "Raw"), Sjis("東京 and ") + "\xED\x40");
    // The second header spells the same key in lower case, so its values join those read under the
    // first.
    EXPECT_EQ(getSz(k, "InstallData"), "D:\\DATA");
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(k, "hex", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 0x1Fu);
    // 4294967296 is 2 to the 32nd, one more than a DWORD holds, and "G1" is not hexadecimal.
    // "Lost" stands under an unknown root and "Trunc" under a header without its closing bracket,
    // and neither may slip into the key above.
    for (const char* skipped : {"TooBig", "Blob", "BadEscape", "NoEquals", "Lost", "Trunc"}) {
        EXPECT_EQ(RegQueryValueEx(k, skipped, nullptr, nullptr, nullptr, nullptr),
                  ERROR_FILE_NOT_FOUND)
            << skipped;
    }
    DWORD count = 0;
    char name[64];
    for (DWORD n = sizeof name;
         RegEnumValue(k, count, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         n = sizeof name) {
        ++count;
    }
    // The four are InstallImage, Raw, Hex and InstallData.
    EXPECT_EQ(count, 4u);
    RegCloseKey(k);

    // A change made by another process is seen by the next call.
    fixture::writeFile(store(), "ORVANDEL-REGISTRY 1\n[HKEY_LOCAL_MACHINE\\Other]\nsz v=changed\n");
    // No call announces the new content, so this open must notice by itself that the file has
    // changed.
    k = open(HKEY_LOCAL_MACHINE, "Other", KEY_ALL_ACCESS);
    EXPECT_EQ(getSz(k, "V"), "changed");
    // Writing rewrites the file whole and clean.
    EXPECT_EQ(setSz(k, "w", "new"), ERROR_SUCCESS);
    RegCloseKey(k);
    // The whole text is compared, so a change to the comment line, the blank line before a key or
    // the order of values shows here.
    EXPECT_EQ(fixture::readFile(store()),
              "ORVANDEL-REGISTRY 1\n# Orvandel registry. UTF-8 text; %HH is one raw CP932 byte.\n"
              "\n[HKEY_LOCAL_MACHINE\\Other]\nsz v=changed\nsz w=new\n");
}

// Lines that cannot be read are invisible to callers but must survive a rewrite caused by a change
// to another key, so that a person can still repair them.
TEST_F(Registry, ARewriteKeepsDamagedLinesAsTheyStood) {
    // A class registration whose path line took one damaged byte, and damage inside a key.
    const std::string file =
        "ORVANDEL-REGISTRY 1\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\{1234}\\InprocServer32]\n"
        "sz =/opt/lib/libQMV20.so\n"
        "sz ThreadingModel=%ZZApartment\r\n"
        "dword Count=12x\n"
        "[HKEY_SOMEWHERE\\Q]\n"
        "sz Lost=1\n"
        "[HKEY_LOCAL_MACHINE\\Other]\n"
        "sz v=old\n";
    fixture::writeFile(store(), file);
    HKEY k = open(HKEY_LOCAL_MACHINE, "Other", KEY_ALL_ACCESS);
    EXPECT_EQ(setSz(k, "v", "new"), ERROR_SUCCESS);
    EXPECT_EQ(setSz(k, "w", "two"), ERROR_SUCCESS);  // a second write keeps them too
    RegCloseKey(k);
    const std::string written = fixture::readFile(store());
    // Each piece must appear as one run of text. This shows that the damaged lines stay under
    // their own header and in order, with the CR after "%ZZApartment" kept, while "v" is replaced
    // and "w" added.
    for (const char* line :
         {"\n[HKEY_CLASSES_ROOT\\CLSID\\{1234}\\InprocServer32]\nsz =/opt/lib/libQMV20.so\n"
          "sz ThreadingModel=%ZZApartment\r\ndword Count=12x\n",
          "\n[HKEY_SOMEWHERE\\Q]\nsz Lost=1\n", "\nsz v=new\nsz w=two\n"}) {
        EXPECT_NE(written.find(line), std::string::npos) << line << "\nin\n" << written;
    }
    // Mended by hand, the registration reads again.
    std::string mended = written;
    // Taking out the three characters turns "%ZZApartment" into "Apartment", a line that can be
    // read.
    mended.replace(mended.find("%ZZ"), 3, "");
    fixture::writeFile(store(), mended);
    k = open(HKEY_CLASSES_ROOT, "CLSID\\{1234}\\InprocServer32");
    EXPECT_EQ(getSz(k, ""), "/opt/lib/libQMV20.so");
    EXPECT_EQ(getSz(k, "ThreadingModel"), "Apartment");
    RegCloseKey(k);
}

TEST_F(Registry, WritesThroughASymbolicLinkToItsTarget) {
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "config");
    fixture::writeFile(dir / "real/store", "ORVANDEL-REGISTRY 1\n[HKEY_LOCAL_MACHINE\\A]\nsz x=1\n");
    // A relative link target is resolved from the link's own folder, so from "config" this leads
    // to "real/store".
    fs::create_symlink("../real/store", store());
    HKEY k = open(HKEY_LOCAL_MACHINE, "A", KEY_ALL_ACCESS);
    EXPECT_EQ(setSz(k, "y", "2"), ERROR_SUCCESS);
    RegCloseKey(k);
    // Renaming a new file onto the link's path would have put a plain file in its place and left
    // the target with the old text.
    EXPECT_TRUE(fs::is_symlink(store()));
    EXPECT_NE(fixture::readFile(dir / "real/store").find("sz y=2\n"), std::string::npos);
    // A dangling link creates its target.
    fs::remove(store());
    fs::create_symlink("../real/new", store());
    // The first write has to follow the link even though nothing exists at its end yet.
    RegCloseKey(create(HKEY_LOCAL_MACHINE, "B"));
    EXPECT_TRUE(fs::is_symlink(store()));
    EXPECT_NE(fixture::readFile(dir / "real/new").find("[HKEY_LOCAL_MACHINE\\B]"), std::string::npos);
}

TEST_F(Registry, AFifoInPlaceOfTheStoreNeverBlocks) {
    fs::create_directories(dir / "config");
    ASSERT_EQ(::mkfifo(store().c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits until some process opens it for writing, so an
    // ordinary open of the store would hang. Both the read and the write path are tried.
    const auto [read, write] = fifowatch::NotBlockedBy(store(), [] {
        HKEY k = nullptr;
        const LONG read = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &k);
        const LONG write = RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &k, nullptr);
        return std::make_pair(read, write);
    });
    // Something that is not a regular file is reported as a bad store and not taken for a missing
    // one, which would lead to an empty registry being written.
    EXPECT_EQ(read, ERROR_BADDB);
    EXPECT_EQ(write, ERROR_BADDB);
    struct stat st;
    ASSERT_EQ(::lstat(store().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left alone
}

// The first line gives the format's version. With an unknown one, even opening a key for reading
// is refused, and creating one must not rewrite the content in the old format.
TEST_F(Registry, LeavesAStoreOfANewerVersionAlone) {
    const std::string file = "ORVANDEL-REGISTRY 2\n{\"whatever\": \"comes next\"}\n";
    fixture::writeFile(store(), file);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &k), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(fixture::readFile(store()), file);
}

TEST_F(Registry, WritersInTwoProcessesLoseNothing) {
    RegCloseKey(create(HKEY_LOCAL_MACHINE, "Shared"));
    // Run by both processes at the same time. The prefixes keep their value names apart, so any
    // value missing at the end was lost by a write and not overwritten on purpose.
    auto writeMany = [](const char* prefix) {
        HKEY k = open(HKEY_LOCAL_MACHINE, "Shared", KEY_SET_VALUE);
        for (int i = 0; i < 40; ++i) {
            const std::string name = prefix + std::to_string(i);
            if (setDword(k, name.c_str(), i) != ERROR_SUCCESS) return false;
        }
        RegCloseKey(k);
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Checks that fail in the child are not counted by the parent, so the outcome travels in the
    // exit status: 0 only if all 40 writes succeeded.
    if (child == 0) ::_exit(writeMany("child") ? 0 : 1);
    EXPECT_TRUE(writeMany("parent"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    HKEY k = open(HKEY_LOCAL_MACHINE, "Shared");
    DWORD count = 0;
    char name[32];
    for (DWORD n = sizeof name;
         RegEnumValue(k, count, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         n = sizeof name) {
        ++count;
    }
    // 40 values from each process. If a writer saved its own older view without first taking in
    // the other's changes, some would be gone.
    EXPECT_EQ(count, 80u);
    RegCloseKey(k);
}

// The store's own variable wins and is used as it stands. Without it the path is built below
// XDG_CONFIG_HOME, and failing that below ".config" in HOME.
TEST(RegistryLocation, FollowsTheEnvironment) {
    fixture::TempDir dir;
    ::setenv("ORVANDEL_REGISTRY", "/some/where/reg", 1);
    EXPECT_EQ(RegistryStorePath(), "/some/where/reg");
    ::unsetenv("ORVANDEL_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(RegistryStorePath(), "/xdg/orvandel/registry");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryStorePath(), "/home/someone/.config/orvandel/registry");
}

}  // namespace
