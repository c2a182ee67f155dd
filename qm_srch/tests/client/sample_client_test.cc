// A client program of the search library on the sample data set: started in the folder where
// mksample wrote it, it initialises the search from "config.vkt" and asks for the address of a
// point at Tokyo station, searches a name near the station with its centre and outline, and
// walks an address list down from the prefectures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/text.h"
#include "qm_srch/lists.h"
#include "qm_srch/place.h"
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
        QmsrchEnd();  // the data root and caches of this test's sample go with it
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

// The block of Tokyo station found by name and by an address text, with its centre and outline.
TEST_F(SampleClient, SearchesANameNearTokyoStation) {
    MakeSample("");
    QmsrchInit();
    char text[1024];
    std::strcpy(text, plat::Sjis("丸の内1丁目").c_str());
    ASSERT_EQ(SearchPlaceName(text), 1);
    ASSERT_EQ(GetPlaceNameListCount(), 1);
    char name[1024];
    ASSERT_EQ(GetPlaceNameList(0, name), 1);
    EXPECT_EQ(plat::Cp932ToUtf8(name).value_or("?"), "東京都千代田区丸の内１丁目");
    // Its centre: the sample puts 丸の内一丁目 at 139.7665 E, 35.6815 N (139°45'59.40",
    // 35°40'53.40").
    char e[12], n[12];
    ASSERT_EQ(GetPlaceBearing(name, e, n), 1);
    EXPECT_NEAR(std::atof(e + 1), 139.455940, 0.000002) << e;
    EXPECT_NEAR(std::atof(n + 1), 35.405340, 0.000002) << n;
    // Its outline: the station's block lies inside it.
    ASSERT_EQ(GetPlacePolygon(name), 1);
    const int count = GetPointCount();
    ASSERT_GE(count, 4);
    double minE = 1e9, maxE = -1e9, minN = 1e9, maxN = -1e9;
    for (int i = 0; i < count; ++i) {
        char pe[12], pn[12];
        ASSERT_EQ(GetPoint(i, pe, pn), 1);
        minE = std::min(minE, std::atof(pe + 1));
        maxE = std::max(maxE, std::atof(pe + 1));
        minN = std::min(minN, std::atof(pn + 1));
        maxN = std::max(maxN, std::atof(pn + 1));
    }
    EXPECT_LT(minE, 139.460156);
    EXPECT_GT(maxE, 139.460156);
    EXPECT_LT(minN, 35.405232);
    EXPECT_GT(maxN, 35.405232);

    // The station's address text, through a family list: the address and its position.
    ASSERT_EQ(CreateStrSearchAddrList(plat::Sjis("丸の内1-9-1").c_str()), 1);
    ASSERT_EQ(GetStrSearchName(0, name), 0);
    EXPECT_EQ(plat::Cp932ToUtf8(name).value_or("?"), kStationAddress);
    SrchAbsPoint p{};
    ASSERT_EQ(GetStrSearchPoint(0, &p), 0);
    EXPECT_GT(p.x, 0);
    FreeStrSearchAddrList();
    QmsrchEnd();
    EXPECT_EQ(GetPlaceNameListCount(), 0);
    EXPECT_EQ(GetPointCount(), 0);
}

// Addresses as people type them, through the plain search of the library alone: blanks of
// either width, kana, ASCII and full-width digits, 丁目, 番地 and 号.
TEST_F(SampleClient, TypedAddressesFindTheirHouses) {
    MakeSample("");
    QmsrchInit();
    const struct {
        const char* text;
        const char* house;
    } queries[] = {
        {"丸の内 1-9-1", kStationAddress},
        {"千代田区　丸の内１－９－１", kStationAddress},
        {"まるのうち　1ちょうめ9-1", kStationAddress},
        {"西新宿 2丁目 8番地 1号", "東京都新宿区西新宿２丁目８番地１号"},
        {"銀座4丁目6番16号", "東京都中央区銀座４丁目６番地１６号"},
        {"ｷﾞﾝｻﾞ 4-6-16", "東京都中央区銀座４丁目６番地１６号"},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.text);
        char text[1024];
        std::strcpy(text, plat::Sjis(q.text).c_str());
        ASSERT_EQ(SearchPlaceName(text), 1);
        ASSERT_EQ(GetPlaceNameListCount(), 1);
        char name[1024];
        ASSERT_EQ(GetPlaceNameList(0, name), 1);
        EXPECT_EQ(plat::Cp932ToUtf8(name).value_or("?"), q.house);
    }
    QmsrchEnd();
}

}  // namespace
