// A client program of the address code library on the sample data set: it links libQMASH.so
// alone, points the record at the "data/" folder that mksample wrote beside the CD image, and
// converts Tokyo station's and Yokohama city hall's addresses to positions and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "QMASH/qmash.h"
#include "platform/memory.h"

namespace {

namespace fs = std::filesystem;

TEST(QmashClient, LandmarksOfTheSampleThereAndBack) {
    std::string tmpl = (fs::temp_directory_path() / "qmash-client-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    ASSERT_EQ(std::system((std::string(MKSAMPLE_EXE) + " " + (dir / "sample").string() + " > /dev/null").c_str()), 0);
    const std::string folder = (dir / "sample" / "image" / "data").string() + "/";

    struct Landmark {
        std::uint8_t code[6];  // 13101004001 and 14104041006
        int banchi, go;
        double lon, lat;
    } const landmarks[] = {
        {{0x13, 0x10, 0x10, 0x04, 0x00, 0x10}, 9, 1, 139.7671, 35.6812},
        {{0x14, 0x10, 0x40, 0x41, 0x00, 0x60}, 50, 10, 139.6330, 35.4513},
    };
    for (const Landmark& l : landmarks) {
        QmashRecord r{};
        std::memcpy(r.folder, folder.data(), folder.size());
        std::memcpy(r.code, l.code, 6);
        r.banchi = l.banchi;
        r.go = l.go;
        ASSERT_EQ(AdrsCodeToAbsCrd(&r), 0);
        EXPECT_NEAR(100 + r.point.x / 1310720.0, l.lon, 1e-6);
        EXPECT_NEAR(r.point.y / 1966080.0, l.lat, 1e-6);

        QmashRecord back{};
        std::memcpy(back.folder, folder.data(), folder.size());
        back.point = r.point;
        ASSERT_EQ(AbsCrdToAdrsCode(&back), 0);
        EXPECT_EQ(std::memcmp(back.code, l.code, 6), 0);
        EXPECT_EQ(+back.banchi, l.banchi);
        EXPECT_EQ(+back.go, l.go);
        EXPECT_GE(+back.vertexCount, 3);
        EXPECT_EQ(plat::GlobalSize(back.vertices), static_cast<std::size_t>(back.vertexCount) * 8);
        EXPECT_EQ(plat::GlobalFree(back.vertices), nullptr);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
