// A client program of the search library on the sample data set: started in the folder where
// mksample wrote it, it initialises the search from "config.vkt" and asks for the address of a
// point at Tokyo station.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/text.h"
#include "qm_srch/search.h"

namespace {

namespace fs = std::filesystem;

class SampleClient : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qm_srch-client-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir_ / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir_.string() + ":fixed").c_str(), 1);
    }
    void TearDown() override {
        if (::chdir("/") != 0) ADD_FAILURE();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writes the sample (registering a folder when asked) and goes into its folder.
    void MakeSample(const std::string& registerWhat) {
        const std::string args = registerWhat.empty() ? "" : "--register " + registerWhat + " ";
        ASSERT_EQ(std::system((std::string(MKSAMPLE_EXE) + " " + args + (dir_ / "sample").string() +
                               " > /dev/null")
                                  .c_str()),
                  0);
        ASSERT_EQ(::chdir((dir_ / "sample").c_str()), 0);
    }
    std::string NameAt(const char* e, const char* n) {
        char name[1024];
        if (GetPlaceNameByBearing(e, n, name) != 1) return "-";
        return plat::Cp932ToUtf8(name).value_or("?");
    }
    fs::path dir_;
};

// 139 degrees 46 minutes 01.56 seconds east, 35 degrees 40 minutes 52.32 seconds north:
// 丸の内一丁目 9-1.
constexpr const char* kStationE = "E139.460156";
constexpr const char* kStationN = "N35.405232";
constexpr const char* kStationAddress = "東京都千代田区丸の内１丁目９番地１号";

TEST_F(SampleClient, AddressFromTheMeshAddressFiles) {
    MakeSample("");
    QmsrchInit();
    EXPECT_EQ(NameAt(kStationE, kStationN), kStationAddress);
    EXPECT_EQ(NameAt("E130.000000", "N33.000000"), "-");
    QmsrchEnd();
}

TEST_F(SampleClient, AddressFromTheAreaElementsOfTheInstalledImage) {
    MakeSample("image");
    // Without the mesh address files only the area elements know the banchi and go.
    fs::remove_all(dir_ / "sample" / "image" / "QMSTD3" / "QM400" / "40");
    QmsrchInit();
    EXPECT_EQ(NameAt(kStationE, kStationN), kStationAddress);
    // The answer stays the same after the search is ended and started again.
    QmsrchEnd();
    QmsrchInit();
    EXPECT_EQ(OVGetPlaceNameByBearing(kStationE, kStationN, nullptr), 0);
    EXPECT_EQ(NameAt(kStationE, kStationN), kStationAddress);
}

}  // namespace
