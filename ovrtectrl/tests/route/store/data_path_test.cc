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

TEST_F(DataPath, CheckPathCutsALongPath) {
    // 300 characters: only 259 are taken, which are not the installed path.
    install("InstallImage", "E:\\" + std::string(256, 'A'));
    const std::string longPath = "E:\\" + std::string(297, 'A');
    EXPECT_EQ(OVRteCheckPath(longPath.c_str()), 1);
    const std::string other = "E:\\" + std::string(255, 'A');
    EXPECT_EQ(OVRteCheckPath(other.c_str()), 0);
}

}  // namespace
