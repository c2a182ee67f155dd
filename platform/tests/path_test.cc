#include "platform/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "fixture.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/text.h"

namespace {

using namespace plat;

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"cd/QMSTD3/MAPDATA.INF", "cd/data/readme.txt", "hd/Mixed/File.Txt",
                              "hd/東京/地図.dat", "hd/ソ/x", "hd/Dup/a", "hd/dup/b"}) {
            fixture::writeFile(dir / f, "x");
        }
        const std::string drives = "D=" + (dir / "cd") + ":cdrom;e=" + (dir / "hd") + ":fixed";
        ::setenv("ORVANDEL_DRIVES", drives.c_str(), 1);
    }
    fixture::TempDir dir;
};

TEST_F(PathTest, MapsDrivesSeparatorsCaseAndDots) {
    const std::string cd = dir / "cd";
    const std::string hd = dir / "hd";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"D:\\QMSTD3\\MAPDATA.INF", cd + "/QMSTD3/MAPDATA.INF"},
        {"d:/qmstd3/mapdata.inf", cd + "/QMSTD3/MAPDATA.INF"},         // case of every name
        {"D:\\qmstd3/..\\DATA\\README.TXT", cd + "/data/readme.txt"},  // ".." then fallback
        {"D:\\..\\..\\data", cd + "/data"},                            // not above the drive
        {"D:\\QMSTD3\\\\.\\MAPDATA.INF", cd + "/QMSTD3/MAPDATA.INF"},  // empty names and "."
        {"D:", cd},
        {"D:\\", cd},
        {"D:QMSTD3", cd + "/QMSTD3"},
        {"E:\\mixed\\NEW.TXT", hd + "/Mixed/NEW.TXT"},  // a missing name stays as written
        {"E:\\nothere\\Sub\\x", hd + "/nothere/Sub/x"},
        {"E:\\DUP\\A", hd + "/Dup/a"},  // first match in byte order
        {"E:\\dup\\b", hd + "/dup/b"},  // exact spelling wins
        {Sjis("E:\\東京\\地図.DAT"), hd + "/東京/地図.dat"},
        {Sjis("E:\\ソ\\X"), hd + "/ソ/x"},                 // trail byte 0x5C is not a separator
        {hd + "/MIXED/file.TXT", hd + "/Mixed/File.Txt"},  // a native absolute path
        {"/../" + hd.substr(1) + "/mixed", hd + "/Mixed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NativePath(c.in), c.out);
    }
}

TEST_F(PathTest, RelativePathsStartAtTheCurrentFolder) {
    const std::string old = std::filesystem::current_path();
    ASSERT_EQ(::chdir((dir / "hd").c_str()), 0);
    EXPECT_EQ(NativePath("mixed\\file.txt"), "Mixed/File.Txt");
    EXPECT_EQ(NativePath("Mixed\\..\\..\\x"), "../x");
    EXPECT_EQ(NativePath("."), ".");
    ASSERT_EQ(::chdir(old.c_str()), 0);
}

// What a path names, as one text: relative and absolute paths, a drive letter and the drive's
// folder, a trailing separator, "." and "..", and a link to the folder give the same text.
TEST_F(PathTest, FullPathsOfOneFolderAreOneText) {
    const std::string old = std::filesystem::current_path();
    std::filesystem::create_directory_symlink(std::string(dir / "hd"), std::string(dir / "link"));
    ASSERT_EQ(::chdir((dir / "hd").c_str()), 0);
    const std::string mixed = std::filesystem::canonical(std::string(dir / "hd/Mixed")).string();
    for (const std::string& p : {std::string("mixed"), std::string("Mixed/"), std::string("./Mixed//"),
                                 std::string("..\\hd\\MIXED"), std::string("E:\\Mixed\\"), std::string("e:mixed"),
                                 dir / "hd/Mixed/", dir / "link/mixed", dir / "hd/Dup/../Mixed"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(FullNativePath(p), mixed);
    }
    // A name that does not exist stays as written, below the folder that does.
    EXPECT_EQ(FullNativePath("Mixed/New/"), mixed + "/New");
    EXPECT_NE(FullNativePath("Dup"), FullNativePath("Mixed"));
    EXPECT_EQ(FullNativePath("Q:\\x"), std::nullopt);  // a drive that is not in the table
    EXPECT_EQ(FullNativePath(""), std::nullopt);
    ASSERT_EQ(::chdir(old.c_str()), 0);
}

// A path relative to the current folder keeps naming its file after the current folder changes:
// it is joined to the folder, in CP932 like every system path; absolute paths and drive letters
// stay as given.
TEST_F(PathTest, AnchoredPathsKeepNamingTheirFileFromAnotherFolder) {
    const std::string old = std::filesystem::current_path();
    ASSERT_EQ(::chdir((dir / "hd/東京").c_str()), 0);
    const std::string here = *Utf8ToCp932(std::filesystem::current_path().string());
    const std::string file = Sjis("地図.dat");
    const auto anchored = AnchoredPath(file);
    ASSERT_EQ(::chdir(old.c_str()), 0);
    ASSERT_TRUE(anchored);
    EXPECT_EQ(*anchored, here + "/" + file);
    EXPECT_EQ(NativePath(*anchored), dir / "hd/東京/地図.dat");   // from the folder before
    for (const std::string& p : {std::string("D:\\QMSTD3"), std::string("e:mixed"), std::string("/abs/x"),
                                 std::string("\\abs\\x"), std::string()}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(AnchoredPath(p), p);
    }
}

// A current folder whose name the kit cannot write as itself (a character that CP932 folds or
// lacks, or a "\", which the kit takes as a separator) anchors no relative path: joined, the path
// would name another folder.
TEST_F(PathTest, AnchoredPathsAreRefusedInAFolderTheKitCannotName) {
    const std::string old = std::filesystem::current_path();
    for (const char* name : {"資料〜2024", "A−B", "a—b", "a‖b", "¢", "円¥", "a\\b", "𠮷"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path folder = dir / name;
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        const auto anchored = AnchoredPath("sample/image");
        EXPECT_EQ(AnchoredPath("/abs/x"), "/abs/x");  // an absolute path does not need the folder
        ASSERT_EQ(::chdir(old.c_str()), 0);
        EXPECT_EQ(anchored, std::nullopt);
    }
    for (const char* name : {"資料～2024", "表", "ソ"}) {  // names the kit writes as themselves
        SCOPED_TRACE(name);
        const std::filesystem::path folder = dir / name;
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        const auto anchored = AnchoredPath("x");
        ASSERT_EQ(::chdir(old.c_str()), 0);
        ASSERT_TRUE(anchored);
        EXPECT_EQ(Cp932PathToUtf8(*anchored), std::filesystem::weakly_canonical(folder).string() + "/x");
    }
}

TEST_F(PathTest, RefusesBadPaths) {
    struct Case {
        std::string in;
        LONG error;
    } cases[] = {
        {"", ERROR_INVALID_NAME},
        {std::string("D:\\a\0b", 6), ERROR_INVALID_NAME},
        {"Q:\\x", ERROR_INVALID_DRIVE},
        {"E:\\" + std::string(257, 'a'), ERROR_FILENAME_EXCED_RANGE},  // 260 bytes
        {"E:\\\x81", ERROR_NO_UNICODE_TRANSLATION},                    // lead byte alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        SetLastError(0);
        EXPECT_EQ(NativePath(c.in), std::nullopt);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    }
    // 259 bytes is still a path.
    EXPECT_EQ(NativePath("E:\\" + std::string(256, 'a')), dir / "hd" + "/" + std::string(256, 'a'));
}

TEST(Drives, TableFromTheEnvironment) {
    fixture::TempDir dir;
    ::setenv("ORVANDEL_DRIVES", "D=/mnt/cd:cdrom;bogus;1=/x;f=/net/share:remote;G=/w:weird;H=", 1);
    EXPECT_EQ(GetLogicalDrives(), (1u << 3) | (1u << 5) | (1u << 6));
    struct Case {
        const char* path;
        UINT type;
    } cases[] = {
        {"D:\\", DRIVE_CDROM},   {"d:", DRIVE_CDROM},          {"F:\\data\\x", DRIVE_REMOTE},
        {"G:", DRIVE_FIXED},     {"Z:\\", DRIVE_NO_ROOT_DIR},  {"\\x", DRIVE_NO_ROOT_DIR},
        {"", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDriveType(c.path), c.type) << (c.path ? c.path : "null");
    }
    EXPECT_EQ(GetDriveMapping('g')->folder, "/w:weird");  // not a type word: part of the folder
    EXPECT_EQ(GetDriveMapping('F')->folder, "/net/share");
}

TEST(Drives, StoredTableAndOverride) {
    fixture::TempDir dir;
    EXPECT_EQ(GetLogicalDrives(), 0u);
    const std::string folder = dir / "地図 disc";
    EXPECT_EQ(SetDriveMapping('q', folder, DRIVE_CDROM), ERROR_SUCCESS);
    EXPECT_EQ(SetDriveMapping('C', "/", DRIVE_FIXED), ERROR_SUCCESS);
    EXPECT_EQ(SetDriveMapping('C', "/", 99), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetDriveMapping('1', "/", DRIVE_FIXED), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetDriveMapping('E', "/caf\u00E9", DRIVE_FIXED), ERROR_NO_UNICODE_TRANSLATION);
    // A folder CP932 would store as another (〜 as ～) is not mapped.
    EXPECT_EQ(SetDriveMapping('E', "/tmp/資料〜2024", DRIVE_FIXED), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(SetDriveMapping('E', "/tmp/A−B", DRIVE_FIXED), ERROR_NO_UNICODE_TRANSLATION);

    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 16));
    auto q = GetDriveMapping('Q');
    ASSERT_TRUE(q);
    EXPECT_EQ(q->folder, folder);
    EXPECT_EQ(q->type, DRIVE_CDROM);
    EXPECT_EQ(GetDriveType("q:\\"), DRIVE_CDROM);
    EXPECT_EQ(NativePath("Q:\\MAPDATA.INF"), folder + "/MAPDATA.INF");

    // The environment replaces the stored table while it is set.
    ::setenv("ORVANDEL_DRIVES", "E=/e", 1);
    EXPECT_EQ(GetLogicalDrives(), 1u << 4);
    EXPECT_EQ(GetDriveType("Q:"), DRIVE_NO_ROOT_DIR);
    ::unsetenv("ORVANDEL_DRIVES");

    EXPECT_EQ(RemoveDriveMapping('Q'), ERROR_SUCCESS);
    EXPECT_EQ(RemoveDriveMapping('Q'), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLogicalDrives(), 1u << 2);
}

}  // namespace
