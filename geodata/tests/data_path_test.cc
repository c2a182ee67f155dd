// The data path shared by the map engine and the route engine: the installed data set from the
// registry, local drives, and the first CD-ROM that holds the data set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geodata/data_path.h"
#include "path_machine.h"

namespace {

class SharedDataPath : public pathfix::Machine {
protected:
    std::string init() {
        char out[260];
        std::memset(out, '#', sizeof out);
        out[259] = '\0';
        return geodata::DataInitPath(out) == 1 ? std::string(out) : std::string("none");
    }
};

TEST_F(SharedDataPath, LocalDrives) {
    struct Case {
        std::string path;
        bool local;
    };
    for (const Case& c : {Case{"E:\\QM", true}, Case{"e:", true}, Case{"D:\\", true},
                          Case{"F:\\QM", false}, Case{"Z:\\QM", true}, Case{"1:\\QM", false},
                          Case{"qm", true}, Case{"", false}, Case{"/srv/qm", true},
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
