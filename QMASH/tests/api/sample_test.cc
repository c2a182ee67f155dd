// Both calls on the sample data set's address search file and house-shape files: real landmarks
// at their real positions, every sample address there and back, and points without houses.
#include <gtest/gtest.h>

#include "../qmash_folder.h"
#include "datakit/search_address_map.h"
#include "datakit/search_folder.h"
#include "platform/memory.h"

namespace {

// Runs both conversions on one copy of the sample data, which the suite writes to a shared folder
// once and the tests then only query. An address goes through AdrsCodeToAbsCrd, and the resulting
// point goes into a second record for AbsCrdToAdrsCode, which must give the same address back. A
// hit also hands over a global memory block with the house's outline, which the test has to free.
class SampleFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QmashFolder;
        dir_->Write(datakit::addressSearchFileOf(datakit::sampleSearchData()));
        datakit::writeHouseShapeFiles(dir_->dir());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A pointer, so that the folder is created and removed by the suite's hooks and not during
    // static initialization and program exit.
    static QmashFolder* dir_;
};
QmashFolder* SampleFolder::dir_ = nullptr;

// The x axis starts at 100 degrees east with 1310720 units to a degree, so x = 655360 is 100.5.
// Latitude counts from the equator with 1966080 units, so y = 983040 is 0.5.
double Longitude(const QmashPoint& p) { return 100 + p.x / 1310720.0; }
double Latitude(const QmashPoint& p) { return p.y / 1966080.0; }

TEST_F(SampleFolder, LandmarksThereAndBack) {
    struct Landmark {
        const char* what;
        const char* placeId;
        int banchi, go;
        double lon, lat;  // the real place
    };
    const Landmark landmarks[] = {
        {"Tokyo station, Marunouchi 1-9-1", "13101004001", 9, 1, 139.7671, 35.6812},
        {"Yokohama city hall, Honcho 6-50-10", "14104041006", 50, 10, 139.6330, 35.4513},
        {"the Diet building, Nagatacho 1-7-1", "13101014001", 7, 1, 139.7450, 35.6759},
        {"Osaka castle, Osakajo 1-1", "27128005000", 1, 1, 135.5262, 34.6873},
    };
    for (const Landmark& l : landmarks) {
        QmashRecord r = dir_->Record();
        SetCode(r, datakit::addressCodeFromPlaceId(l.placeId));
        r.banchi = l.banchi;
        r.go = l.go;
        ASSERT_EQ(AdrsCodeToAbsCrd(&r), 0) << l.what;
        // One search unit is under a millionth of a degree.
        EXPECT_NEAR(Longitude(r.point), l.lon, 1e-6) << l.what;
        // The tolerance of 1e-6 degree is about 1.3 units of longitude and just under 2 of
        // latitude, enough for rounding to whole units.
        EXPECT_NEAR(Latitude(r.point), l.lat, 1e-6) << l.what;

        // A new record holds no address, so the code, banchi and go checked below must come from
        // the search.
        QmashRecord back = dir_->Record();
        back.point = r.point;
        ASSERT_EQ(AbsCrdToAdrsCode(&back), 0) << l.what;
        EXPECT_EQ(datakit::placeIdFromAddressCode(CodeOf(back)), l.placeId) << l.what;
        EXPECT_EQ(+back.banchi, +l.banchi) << l.what;
        EXPECT_EQ(+back.go, +l.go) << l.what;
        // The outline is the house: about 0.00008 degree by 0.00006 around the point.
        ASSERT_GE(+back.vertexCount, 3) << l.what;
        ASSERT_EQ(plat::GlobalSize(+back.vertices), static_cast<std::size_t>(+back.vertexCount) * 8);
        std::vector<QmashPoint> ring(static_cast<std::size_t>(back.vertexCount));
        // The points are copied while the block is locked, so ring stays usable after the unlock
        // and the free.
        std::memcpy(ring.data(), plat::GlobalLock(back.vertices), ring.size() * sizeof(QmashPoint));
        plat::GlobalUnlock(back.vertices);
        // Each limit starts beyond any real coordinate, on the wrong side, so the first vertex
        // replaces all four.
        double w = 1e9, e = -1e9, s = 1e9, n = -1e9;
        for (const QmashPoint& p : ring) {
            w = std::min(w, Longitude(p)), e = std::max(e, Longitude(p));
            s = std::min(s, Latitude(p)), n = std::max(n, Latitude(p));
        }
        EXPECT_LE(w, l.lon) << l.what;
        EXPECT_GE(e, l.lon) << l.what;
        EXPECT_LE(s, l.lat) << l.what;
        EXPECT_GE(n, l.lat) << l.what;
        // The extra 1e-6 allows for corners rounded to whole search units.
        EXPECT_LE(e - w, 0.00008 + 1e-6) << l.what;
        EXPECT_LE(n - s, 0.00006 + 1e-6) << l.what;
        // The caller owns the outline; GlobalFree returns null when it has released the block.
        EXPECT_EQ(plat::GlobalFree(+back.vertices), nullptr) << l.what;
    }
}

TEST_F(SampleFolder, EveryHouseOfTheSampleThereAndBack) {
    int houses = 0;
    for (const datakit::SearchAddress& a : datakit::sampleSearchData().addresses) {
        // A go of 0 is answered with the banchi's first go, so it does not name one house that
        // could come back the same.
        if (a.go == 0) continue;
        const std::string what = a.placeId + " " + std::to_string(a.banchi) + "-" + std::to_string(a.go);
        QmashRecord r = dir_->Record();
        SetCode(r, datakit::addressCodeFromPlaceId(a.placeId));
        r.banchi = a.banchi;
        r.go = a.go;
        ASSERT_EQ(AdrsCodeToAbsCrd(&r), 0) << what;
        const datakit::SearchAbsPoint want = datakit::searchAbsFromAddrMesh(a.pos);
        // Compared exactly, unlike the landmarks, because the expected point is computed from the
        // entry's own mesh offsets and not from rounded degrees.
        EXPECT_EQ(+r.point.x, want.x) << what;
        EXPECT_EQ(+r.point.y, want.y) << what;
        QmashRecord back = dir_->Record();
        back.point = r.point;
        ASSERT_EQ(AbsCrdToAdrsCode(&back), 0) << what;
        EXPECT_EQ(datakit::placeIdFromAddressCode(CodeOf(back)), a.placeId) << what;
        EXPECT_EQ(+back.banchi, +a.banchi) << what;
        EXPECT_EQ(+back.go, +a.go) << what;
        plat::GlobalFree(back.vertices);
        ++houses;
    }
    // Guards against a sample so small, or so thinned by the go test, that the loop passes having
    // checked next to nothing.
    EXPECT_GT(houses, 100);
}

TEST_F(SampleFolder, PointsWithoutHouses) {
    struct Case {
        const char* what;
        double lon, lat;
        std::int16_t status;
    };
    // A status of -1 means the mesh's block was read but no house holds the point; -14 means there
    // was no file or block to read. The first point lies 0.0002 degree north of the landmark, well
    // beyond an outline only 0.00006 degree high.
    const Case cases[] = {
        // 20 m north of Tokyo station's house, in the same third-level mesh.
        {"beside Tokyo station", 139.7671, 35.6814, -1},
        {"Tokyo Bay (no house-shape file)", 139.8200, 35.5500, -14},
        {"west of the grid's origin", 99.5, 35.0, -14},
        {"south of the equator", 139.0, -1.0, -14},
    };
    for (const Case& c : cases) {
        const datakit::SearchAbsPoint p = datakit::searchAbsFromDegrees(c.lon, c.lat);
        QmashRecord r = dir_->Record();
        r.point = {p.x, p.y};
        EXPECT_EQ(AbsCrdToAdrsCode(&r), c.status) << c.what;
        // A failed search must leave no handle, so there is nothing to free here.
        EXPECT_EQ(+r.vertices, nullptr) << c.what;
        EXPECT_EQ(CodeOf(r), datakit::AddressCode{}) << c.what;
    }
    // A block that is not in the file, then a landmark: the second call does not see the first.
    QmashRecord r = dir_->Record();
    SetCode(r, datakit::addressCodeFromPlaceId("13101004009"));
    r.banchi = 9;
    r.go = 1;
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), -1);
    // Only the code is set again: banchi 9 and go 1 must have survived the failed call for the
    // station to be found.
    SetCode(r, datakit::addressCodeFromPlaceId("13101004001"));
    EXPECT_EQ(AdrsCodeToAbsCrd(&r), 0);
    EXPECT_NEAR(Longitude(r.point), 139.7671, 1e-6);
}

}  // namespace
