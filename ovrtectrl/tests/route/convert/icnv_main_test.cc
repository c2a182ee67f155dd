// The converter's entry: its command line, its settings and the file mode's checks of the ICNV
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "calc/calculation.h"
#include "convert/icnv_main.h"
#include "convert/icnv_table.h"
#include "convert/process_services.h"
#include "datakit/vics_icnv.h"

namespace {

using routefix::TempDir;

struct ParseCase {
    std::vector<std::string> args;
    std::int32_t result;
    std::int32_t mode;
    std::string jam, acc;
};

std::int32_t Parse(const std::vector<std::string>& args, std::int32_t* mode, std::string* jam, std::string* acc) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return rte::icnv_parse_args(static_cast<int>(argv.size()), argv.data(), mode, jam, acc);
}

TEST(IcnvParseArgs, CommandLines) {
    const std::string n256(256, 'A'), n257(257, 'A');
    const std::vector<ParseCase> cases = {
        {{"icnv_proc", "-i"}, 0, rte::kIcnvTableMode, "", ""},
        {{"icnv_proc", "-i", "-i"}, 0, rte::kIcnvTableMode, "", ""},
        {{"icnv_proc", "in/JAM0001.dat", "in/ACC0001.dat"}, 0, rte::kIcnvFileMode, "in/JAM0001.dat", "in/ACC0001.dat"},
        // Names in the other order are swapped into place.
        {{"icnv_proc", "in/ACC0001.dat", "in/JAM0001.dat"}, 0, rte::kIcnvFileMode, "in/JAM0001.dat", "in/ACC0001.dat"},
        {{"icnv_proc", "JAMACC", "ACC"}, 0, rte::kIcnvFileMode, "JAMACC", "ACC"},
        {{"icnv_proc", "JAM" + n256.substr(3), "ACC"}, 0, rte::kIcnvFileMode, "JAM" + n256.substr(3), "ACC"},
        // Option errors.
        {{"icnv_proc", "first.dat", "second.dat"}, -1, -1, "", ""},
        {{"icnv_proc", "JAM1", "JAM2"}, -1, -1, "", ""},
        {{"icnv_proc", "ACC1", "ACC2"}, -1, -1, "", ""},
        {{"icnv_proc", "JAM1"}, -1, -1, "", ""},
        {{"icnv_proc", "JAM1", "ACC1", "x"}, -1, -1, "", ""},
        {{"icnv_proc"}, -1, -1, "", ""},
        {{"icnv_proc", "", "JAM"}, -1, -1, "", ""},
        {{"icnv_proc", "JAM" + n257.substr(3), "ACC"}, -1, -1, "", ""},
        {{"icnv_proc", "-x"}, -1, -1, "", ""},
        {{"icnv_proc", "-x", "JAM", "ACC"}, -1, -1, "", ""},
    };
    // One after the other: each parse starts again at the first argument.
    for (const ParseCase& c : cases) {
        std::int32_t mode = -1;
        std::string jam, acc;
        EXPECT_EQ(Parse(c.args, &mode, &jam, &acc), c.result) << c.args.back();
        EXPECT_EQ(mode, c.mode) << c.args.back();
        EXPECT_EQ(jam, c.jam);
        EXPECT_EQ(acc, c.acc);
    }
}

class IcnvMain : public ::testing::Test {
protected:
    void SetUp() override {
        rte::shm_reset();
        rte::RteSetEnvTable(dir_.path().c_str());
    }
    void TearDown() override {
        rte::shm_free_all();
        rte::shm_reset();
    }
    static std::int32_t Run(std::vector<const char*> args) {
        return rte::icnv_main(static_cast<int>(args.size()), args.data());
    }
    TempDir dir_;
};

TEST_F(IcnvMain, SettingsAreCheckedBeforeTheArguments) {
    // A VICSLIB value of 250 characters leaves no room for the list files' names.
    const std::string longPath = "/" + std::string(248, 'v');
    rte::RteSetEnvTable(longPath.c_str());
    ASSERT_EQ(std::string(rte::RteGetEnv("VICSLIB")).size(), 250u);
    EXPECT_EQ(Run({"icnv_proc", "-i"}), -1);
    // The setting of an empty data path names no folder: no fallback folder is used.
    rte::RteSetEnvTable("");
    EXPECT_EQ(Run({"icnv_proc", "-i"}), -1);
    EXPECT_EQ(rte::icnv_library_path("mesh_list.log"), "");
    rte::RteSetEnvTable(dir_.path().c_str());
    EXPECT_EQ(rte::icnv_library_path("mesh_list.log"), dir_.path() + "/mesh_list.log");
    // Bad arguments fail with a setting present.
    EXPECT_EQ(Run({"icnv_proc", "a", "b"}), -1);
    EXPECT_EQ(Run({"icnv_proc", "-q"}), -1);
}

TEST_F(IcnvMain, FileModeNeedsAReadyTable) {
    const std::vector<const char*> args = {"icnv_proc", "x_JAM.dat", "x_ACC.dat"};
    // No ICNV segment.
    EXPECT_EQ(Run(args), -1);
    // A table still being built is refused.
    const std::int32_t slot = rte::shm_get(rte::IVCS_V2R_SHMKEY, rte::kIcnvHeaderBytes + 12);
    std::uint8_t* table = rte::shm_attach(slot);
    ASSERT_NE(table, nullptr);
    table[0] = table[1] = 0xFF;
    datakit::writeFile(dir_.path() + "/mesh_list.log", datakit::Bytes(rte::kMeshListBytes, 0xFF));
    EXPECT_EQ(Run(args), -1);
    // A ready table without a mesh list.
    table[0] = table[1] = 0;
    std::filesystem::remove(dir_.path() + "/mesh_list.log");
    EXPECT_EQ(Run(args), -1);
}

TEST_F(IcnvMain, TableModeFailsWithoutConversionBlocks) {
    // A data set without conversion blocks: no 2-layer block, so no table, and the converter
    // fails.
    datakit::writeIcnvDataSet(datakit::IcnvTable{}, dir_.path(), datakit::RouteDataForm::Volumes);
    EXPECT_EQ(Run({"icnv_proc", "-i"}), -1);
    EXPECT_EQ(rte::shm_get(rte::IVCS_V2R_SHMKEY, 0), -1);
    EXPECT_EQ(rte::shm_get(rte::IVCS_R2V_SHMKEY, 0), -1);
    // The list files are written all the same: no mesh, every entry unused.
    EXPECT_EQ(datakit::readFile(dir_.path() + "/mesh_list.log"), datakit::Bytes(rte::kMeshListBytes, 0xFF));
    EXPECT_TRUE(datakit::readFile(dir_.path() + "/rte_list.log").empty());
}

}  // namespace
