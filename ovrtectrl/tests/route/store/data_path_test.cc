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

class DataPath : public pathfix::Machine {};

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
        {"E:\\qmdata", 0},     // the rest must match exactly
        {"E:\\QMDATA\\\\", 0},
        {"E:/QMDATA", 0},
        {"E:\\QMDAT", 0},
        {"E:\\QMDATA\\00030000", 0},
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
    EXPECT_FALSE(geodata::PathIsLocalDrive("relative\\path"));
    EXPECT_TRUE(geodata::PathIsLocalDrive(at("network").c_str()));  // only a prefix of "net"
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
