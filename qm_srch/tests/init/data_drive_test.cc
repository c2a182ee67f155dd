// Discovery of the data disc: "config.vkt" in the current directory and the CD-ROM drives of
// the drive table; QmsrchInit on the drive it finds.
#include "data_drive.h"

#include "../common/search_state_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../../geodata/tests/path_machine.h"
#include "qm_srch/search.h"
#include "search_init.h"
#include "search_state.h"

namespace {

class DataDrive : public pathfix::Machine {
protected:
    void SetUp() override {
        pathfix::Machine::SetUp();
        dir("work");
        ASSERT_EQ(::chdir(at("work").c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir("/"), 0);
        pathfix::Machine::TearDown();
    }
    SearchStateGuard guard_;
    void config(const std::string& text) {
        std::ofstream(root_ / "work" / "config.vkt", std::ios::binary) << text;
    }
    void marker(const std::string& driveFolder) {
        dir(driveFolder + "/QMSTD3/QM400");
        file(driveFolder + "/QMSTD3/QM400/0.0");
    }
};

TEST_F(DataDrive, ConfigurationLineNamesTheDrive) {
    struct Case {
        const char* text;
        int status;
        const char* drive;
    };
    const Case cases[] = {
        {"CD-ROM DRIVE=Q:\\\n", 0, "Q:\\"},                     // a drive that holds no data
        {"CD-ROM DRIVE=Q:\\\r\n", 0, "Q:\\"},                   // a CR LF line end
        {"X=1\nCD-ROM DRIVE=R:\\", 0, "R:\\"},                  // not the first line; no line end
        {"CD-ROM DRIVE=S:\\\nCD-ROM DRIVE=T:\\\n", 0, "S:\\"},  // the first such line
        {"CD-ROM DRIVE=\n", -1, ""},                            // an empty value
        {" CD-ROM DRIVE=Q:\\\n", -1, ""},                       // the key must begin the line
        {"cd-rom drive=Q:\\\n", -1, ""},                        // and is compared exactly
    };
    for (const Case& c : cases) {
        config(c.text);
        std::string out = "old";
        EXPECT_EQ(qmsrch::ReadConfigDrive(out), c.status) << c.text;
        EXPECT_EQ(out, c.drive) << c.text;
    }
    config("CD-ROM DRIVE=Q:\\\n");
    std::string out;
    EXPECT_EQ(qmsrch::FindDataDrive(out), 0);
    EXPECT_EQ(out, "Q:\\");  // the marker is not checked
}

TEST_F(DataDrive, ScanFindsTheFirstCdromWithTheMarker) {
    std::string out = "old";
    EXPECT_EQ(qmsrch::ReadConfigDrive(out), -1);  // no file
    EXPECT_EQ(qmsrch::FindDataDrive(out), -1);    // no drive holds the marker
    EXPECT_EQ(out, "");
    // The fixed disk E is never probed; G holds the data: its root in lower case.
    marker("disk");
    marker("cd2");
    EXPECT_EQ(qmsrch::FindDataDrive(out), 0);
    EXPECT_EQ(out, "g:\\");
    // D comes first once it holds the data too; the marker's folders may be in lower case.
    dir("cd1/qmstd3/qm400");
    file("cd1/qmstd3/qm400/0.0");
    EXPECT_EQ(qmsrch::FindDataDrive(out), 0);
    EXPECT_EQ(out, "d:\\");
    // A configuration file without the key falls back to the scan.
    config("OTHER=1\n");
    EXPECT_EQ(qmsrch::FindDataDrive(out), 0);
    EXPECT_EQ(out, "d:\\");
}

TEST_F(DataDrive, InitUsesTheDriveUntilEnd) {
    marker("cd2");
    dir("cd2/data");
    QmsrchInit();
    EXPECT_EQ(qmsrch::DataRoot(), "g:\\");
    EXPECT_EQ(qmsrch::SearchDataFolder(), "g:\\data\\");
    EXPECT_EQ(qmsrch::MapDataFolder(), "g:\\");
    // Kept while set: a drive found earlier in the table is not looked for.
    marker("cd1");
    QmsrchInit();
    EXPECT_EQ(qmsrch::DataRoot(), "g:\\");
    // After QmsrchEnd the drives are searched again.
    QmsrchEnd();
    EXPECT_EQ(qmsrch::DataRoot(), "");
    QmsrchInit();
    EXPECT_EQ(qmsrch::DataRoot(), "d:\\");
}

TEST_F(DataDrive, InitWithoutDriveUsesTheCurrentDirectory) {
    QmsrchInit();
    EXPECT_EQ(qmsrch::DataRoot(), "");
    EXPECT_EQ(qmsrch::SearchDataFolder(), "data\\");
    EXPECT_EQ(qmsrch::MapDataFolder(), "");
}

}  // namespace
