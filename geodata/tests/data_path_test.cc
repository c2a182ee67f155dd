// The data path shared by the map engine and the route engine: the installed data set from the
// registry, local drives, and the first CD-ROM that holds the data set, on a registry store and
// a drive table of the test's own (ORVANDEL_REGISTRY, ORVANDEL_DRIVES).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "geodata/data_path.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

class SharedDataPath : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "geo-path-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (root_ / "registry").c_str(), 1);
        for (const char* d : {"cd1", "cd2", "disk", "net"}) fs::create_directories(root_ / d);
        // D and G are CD-ROM drives, E a fixed disk, F a network drive.
        const std::string table = "D=" + at("cd1") + ":cdrom;E=" + at("disk") + ":fixed;F=" +
                                  at("net") + ":remote;G=" + at("cd2") + ":cdrom";
        ::setenv("ORVANDEL_DRIVES", table.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string at(const std::string& rel) const { return (root_ / rel).string(); }
    void file(const std::string& rel) { std::ofstream(root_ / rel) << "x"; }
    void install(const char* value, const std::string& path) {
        plat::HKEY key = nullptr;
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, geodata::kInstallKey, 0, nullptr,
                                       plat::REG_OPTION_NON_VOLATILE, plat::KEY_WRITE, nullptr,
                                       &key, nullptr),
                  0);
        ASSERT_EQ(plat::RegSetValueEx(key, value, 0, plat::REG_SZ,
                                      reinterpret_cast<const plat::BYTE*>(path.c_str()),
                                      static_cast<plat::DWORD>(path.size() + 1)),
                  0);
        plat::RegCloseKey(key);
    }
    std::string init() {
        char out[260];
        std::memset(out, '#', sizeof out);
        out[259] = '\0';
        return geodata::DataInitPath(out) == 1 ? std::string(out) : std::string("none");
    }

    fs::path root_;
};

TEST_F(SharedDataPath, LocalDrives) {
    struct Case {
        std::string path;
        bool local;
    };
    for (const Case& c : {Case{"E:\\QM", true}, Case{"e:", true}, Case{"D:\\", true},
                          Case{"F:\\QM", false}, Case{"Z:\\QM", true}, Case{"1:\\QM", false},
                          Case{"qm", false}, Case{"", false}, Case{"/srv/qm", true},
                          Case{at("net"), false}, Case{at("net/QM"), false},
                          Case{at("network"), true}}) {
        EXPECT_EQ(geodata::PathIsLocalDrive(c.path), c.local) << c.path;
    }
}

TEST_F(SharedDataPath, InstalledPathThenTheFirstCdrom) {
    EXPECT_EQ(init(), "none");
    char untouched[260] = "untouched";
    EXPECT_EQ(geodata::DataInitPath(untouched), 0);
    EXPECT_STREQ(untouched, "untouched");
    EXPECT_EQ(geodata::DataInitPath(nullptr), 0);

    file("cd2/MAPDATA.INF");
    EXPECT_EQ(init(), "G:");
    file("cd1/mapdata.inf");
    EXPECT_EQ(init(), "D:");
    EXPECT_TRUE(geodata::DataIsCdromRoot("D:\\"));
    EXPECT_FALSE(geodata::DataIsCdromRoot("E:\\"));

    // An installed path on a network drive is passed over; a local one wins, the image first.
    install(geodata::kInstallDataValue, "F:\\QMDATA");
    EXPECT_EQ(init(), "D:");
    install(geodata::kInstallDataValue, "E:\\QMDATA");
    EXPECT_EQ(init(), "E:\\QMDATA");
    install(geodata::kInstallImageValue, "E:\\IMAGE");
    EXPECT_EQ(init(), "E:\\IMAGE");
    std::string path;
    EXPECT_EQ(geodata::RegGetInstallPath(&path), geodata::kInstallImage);
    EXPECT_EQ(path, "E:\\IMAGE");
}

}  // namespace
