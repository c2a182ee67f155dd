// Checking and finding the route data path, with a registry store and a drive table of the
// test's own (ORVANDEL_REGISTRY, ORVANDEL_DRIVES).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../../../../geodata/tests/path_machine.h"
#include "geodata/data_path.h"
#include "datakit/bytes.h"
#include "ovrtectrl.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

class DataPath : public pathfix::Machine {
protected:
    // What a path of the machine's folder names, links resolved (the temporary folder may be
    // reached through one).
    std::string real(const std::string& rel) const { return fs::weakly_canonical(root_ / rel).string(); }
};

TEST_F(DataPath, CdromRootWithTheVolumeList) {
    file("cd1/MAPDATA.INF");
    for (const char* p : {"D:\\", "D:", "d:\\"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(OVRteCheckPath(p), 1);
    }
    EXPECT_EQ(OVRteCheckPath("G:\\"), 0);  // a CD-ROM without the file
    file("disk/MAPDATA.INF");
    EXPECT_EQ(OVRteCheckPath("E:\\"), 0);  // the file on a fixed disk is no CD-ROM
    EXPECT_EQ(OVRteCheckPath(""), 0);
    EXPECT_EQ(OVRteCheckPath(nullptr), 0);
}

TEST_F(DataPath, InstalledDataDirectoryNeedsBothDataFolders) {
    install("InstallData", "E:\\QMDATA");
    dir("disk/QMDATA/00030000");
    EXPECT_EQ(OVRteCheckPath("E:\\QMDATA"), 0);  // the toll data folder is missing
    file("disk/QMDATA/00040000");
    EXPECT_EQ(OVRteCheckPath("E:\\QMDATA"), 0);  // a file of that name is not a folder
    fs::remove(root_ / "disk/QMDATA/00040000");
    dir("disk/QMDATA/00040000");
    struct Case {
        const char* path;
        int ok;
    };
    const Case cases[] = {
        {"E:\\QMDATA", 1},
        {"e:\\QMDATA", 1},     // the drive letter's case does not matter
        {"E:\\QMDATA\\", 1},   // one trailing backslash is dropped
        // Paths that name the same folder another way: the names' case (the path layer finds
        // them without regard to case), doubled or forward separators, "." and "..".
        {"E:\\qmdata", 1},
        {"E:\\QMDATA\\\\", 1},
        {"E:/QMDATA/", 1},
        {"E:\\.\\other\\..\\QMDATA", 1},
        {"E:\\QMDAT", 0},
        {"E:\\QMDATA\\00030000", 0},
        {"G:\\QMDATA", 0},     // another drive
        {"Q:\\QMDATA", 0},     // a drive that is not in the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OVRteCheckPath(c.path), c.ok);
    }
}

TEST_F(DataPath, DataFolderNamesMustMatchExactly) {
    install("InstallData", "E:\\QMDATA");
    dir("disk/QMDATA/00030000");
    dir("disk/QMDATA/00040000x");
    EXPECT_EQ(OVRteCheckPath("E:\\QMDATA"), 0);
}

TEST_F(DataPath, InstalledImageNeedsNoDataFolders) {
    install("InstallImage", "E:\\IMAGE");
    install("InstallData", "E:\\QMDATA");
    dir("disk/IMAGE");
    EXPECT_EQ(OVRteCheckPath("E:\\IMAGE"), 1);
    // The image value wins: the data directory is not the installed path.
    dir("disk/QMDATA/00030000");
    dir("disk/QMDATA/00040000");
    EXPECT_EQ(OVRteCheckPath("E:\\QMDATA"), 0);
}

TEST_F(DataPath, InstallPathOnANetworkDriveIsRefused) {
    install("InstallImage", "F:\\IMAGE");
    dir("net/IMAGE");
    EXPECT_EQ(OVRteCheckPath("F:\\IMAGE"), 0);
    char out[260] = "untouched";
    EXPECT_EQ(OVRteInitPath(out), 0);
    EXPECT_STREQ(out, "untouched");
}

TEST_F(DataPath, FolderInstallPathsOutsideNetworkDrives) {
    install("InstallImage", at("disk/IMAGE"));
    EXPECT_EQ(OVRteCheckPath(at("disk/IMAGE").c_str()), 1);
    install("InstallImage", at("net/IMAGE"));
    EXPECT_EQ(OVRteCheckPath(at("net/IMAGE").c_str()), 0);
    EXPECT_TRUE(geodata::PathIsLocalDrive(at("network").c_str()));  // only a prefix of "net"
    EXPECT_FALSE(geodata::PathIsLocalDrive(at("net/IMAGE/../IMAGE").c_str()));
}

// The registered data set named by a path relative to the current folder, by the drive's
// folder, with a trailing separator and through a link: each is the registered data set, as the
// map engine takes it; another folder is refused, and the text of the refusal names both paths.
TEST_F(DataPath, PathsNamingTheRegisteredDataSetAnotherWayAreAccepted) {
    install("InstallData", "E:\\sample\\data");
    dir("disk/sample/data/00030000");
    dir("disk/sample/data/00040000");
    dir("disk/sample/other");
    fs::create_directory_symlink(root_ / "disk/sample", root_ / "link");
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "disk");
    struct Case {
        std::string path;
        int ok;
    };
    const Case cases[] = {
        {"sample/data", 1},
        {"sample/data/", 1},
        {"./sample\\data", 1},
        {"other/../sample/data", 1},
        {at("disk/sample/data"), 1},
        {at("disk/sample/data") + "/", 1},
        {at("link/data"), 1},
        {"sample/other", 0},
        {"sample", 0},
        {"data", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OVRteCheckPath(c.path.c_str()), c.ok);
        EXPECT_EQ(geodata::DataPathRefusal(c.path).empty(), c.ok == 1);
    }
    const std::string why = geodata::DataPathRefusal("sample/other");
    EXPECT_NE(why.find("sample/other names " + real("disk/sample/other")), std::string::npos) << why;
    EXPECT_NE(why.find("the registered data set (InstallData) is E:\\sample\\data (" + real("disk/sample/data") + ")"),
              std::string::npos)
        << why;
    // From another folder the relative path names another folder.
    fs::current_path(root_);
    EXPECT_EQ(OVRteCheckPath("sample/data"), 0);
    EXPECT_EQ(OVRteCheckPath("disk/sample/data"), 1);
    fs::current_path(before);
}

TEST_F(DataPath, TheRefusalSaysWhenNoDataSetIsRegistered) {
    const std::string why = geodata::DataPathRefusal("E:\\anything");
    EXPECT_NE(why.find("E:\\anything names " + real("disk/anything") + ", and no data set is registered"),
              std::string::npos)
        << why;
    EXPECT_NE(geodata::DataPathRefusal("Q:\\x").find("names no folder"), std::string::npos);
}

TEST_F(DataPath, InitPathPrefersTheInstalledPath) {
    file("cd1/MAPDATA.INF");
    install("InstallData", "E:\\QMDATA");
    char out[260];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(OVRteInitPath(out), 1);
    EXPECT_STREQ(out, "E:\\QMDATA");
}

TEST_F(DataPath, InitPathFindsTheFirstCdromWithTheVolumeList) {
    file("cd2/MAPDATA.INF");
    char out[260];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(OVRteInitPath(out), 1);
    EXPECT_STREQ(out, "G:");
    file("cd1/mapdata.inf");  // found whatever the case of its name
    EXPECT_EQ(OVRteInitPath(out), 1);
    EXPECT_STREQ(out, "D:");
}

TEST_F(DataPath, InitPathWithoutAnyDataLeavesTheBufferAlone) {
    char out[260] = "untouched";
    EXPECT_EQ(OVRteInitPath(out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(OVRteInitPath(nullptr), 0);
}

TEST_F(DataPath, CheckPathRefusesALongPathWhoseBeginningIsTheInstalledPath) {
    // 300 characters whose first 259 are the installed path: the engine could not read the data
    // set under that path, so neither is taken.
    install("InstallImage", "E:\\" + std::string(256, 'A'));
    const std::string longPath = "E:\\" + std::string(297, 'A');
    EXPECT_EQ(OVRteCheckPath(longPath.c_str()), 0);
    const std::string other = "E:\\" + std::string(255, 'A');
    EXPECT_EQ(OVRteCheckPath(other.c_str()), 0);
}

std::string Cp932(const std::string& utf8) { return plat::Utf8ToCp932(utf8).value(); }

// Changes the current folder for one test and changes it back, also when the test fails.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& to) : before_(fs::current_path()) { fs::current_path(to); }
    ~CurrentFolder() {
        std::error_code ec;
        fs::current_path(before_, ec);
    }

private:
    fs::path before_;
};

// A data directory whose last name ends in a character whose second byte is 0x5C, inside a
// parent that ends in one too: taken however the path is written (by drive letter or as a
// folder of this machine, relative, with either separator at the end or none).
TEST_F(DataPath, FolderEndingInASecondByte0x5CIsTaken) {
    CurrentFolder cwd(root_ / "disk");
    for (const std::string name : {"表", "ソ", "能", "十", "予", "ソフト"}) {
        SCOPED_TRACE(name);
        const std::string rel = "一覧表/" + name;
        dir("disk/" + rel + "/00030000");
        dir("disk/" + rel + "/00040000");
        dir("disk/" + rel + "x/00030000");  // a neighbour that is not registered
        dir("disk/" + rel + "x/00040000");
        const std::string drive = "E:\\" + Cp932("一覧表\\" + name);
        install("InstallData", drive);
        const std::string folder = Cp932(real("disk/" + rel));
        const std::string relative = Cp932(rel);
        for (const std::string& p : {drive, drive + "\\", drive + "/", folder, folder + "/", folder + "\\", relative,
                                     relative + "\\", Cp932("./一覧表\\" + name)}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(OVRteCheckPath(p.c_str()), 1);
            EXPECT_EQ(geodata::DataPathRefusal(p), "");
        }
        EXPECT_EQ(OVRteCheckPath(Cp932(rel + "x").c_str()), 0);
        char out[260] = {};
        EXPECT_EQ(OVRteInitPath(out), 1);
        EXPECT_EQ(std::string(out), drive);
    }
}

// One limit for a data folder: up to geodata::kDataFolderMax bytes (a relative path joined to
// the current folder) the data set is taken; a longer folder is refused, says why, and is not
// the path the engine finds, although the folder holds the registered data set.
TEST_F(DataPath, DataFoldersLongerThanTheEnginesReadAreRefused) {
    for (const std::size_t bytes : {226, 227, 230, 231, 254, 259}) {
        SCOPED_TRACE(bytes);
        const std::string folder = pathfix::FolderOfLength(at("disk"), bytes);
        fs::create_directories(folder + "/00030000");
        fs::create_directories(folder + "/00040000");
        const std::string path = Cp932(folder);
        ASSERT_EQ(path.size(), bytes);
        const fs::path parent = fs::path(folder).parent_path();
        const std::string relative = Cp932(fs::path(folder).filename().string());
        install("InstallData", path);
        const int ok = bytes <= 226 ? 1 : 0;
        EXPECT_EQ(OVRteCheckPath(path.c_str()), ok);
        EXPECT_EQ(OVRteCheckPath((path + "\\").c_str()), ok);
        {
            CurrentFolder cwd(parent);
            EXPECT_EQ(OVRteCheckPath(relative.c_str()), ok);
            const std::string why = geodata::DataPathRefusal(relative);
            if (ok) {
                EXPECT_EQ(why, "");
            } else {
                EXPECT_NE(why.find(" is too long for a data folder: its path is " + std::to_string(bytes) +
                                   " bytes in CP932 when joined to the current folder"),
                          std::string::npos)
                    << why;
                EXPECT_NE(why.find("at most 226 bytes"), std::string::npos) << why;
            }
        }
        char out[260];
        std::memset(out, '#', sizeof out);
        out[259] = 0;
        EXPECT_EQ(OVRteInitPath(out), ok);
        EXPECT_EQ(std::string(out), ok ? path : std::string(259, '#'));
        fs::remove_all(root_ / "disk" / fs::path(folder).lexically_relative(at("disk")).begin()->string());
    }
}

}  // namespace
