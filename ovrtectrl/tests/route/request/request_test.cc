// The calculation request record and its intake into the engine's own request.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "datakit/bytes.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"

namespace {

// A request as the route control fills it, from known values.
RteCalcRequest KnownRequest() {
    RteCalcRequest r;
    // Clearing the whole record zeroes the tail of each text and the points not set here, so the
    // tests can compare it byte by byte with an expected image.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.dataPath, "C:\\QMDATA\\ROUTE");
    std::strcpy(r.points[0].x, "E139.4535129");
    std::strcpy(r.points[0].y, "N35.4038998");
    std::strcpy(r.points[3].x, "E135.3000000");
    std::strcpy(r.points[3].y, "N34.4100000");
    std::strcpy(r.points[11].x, "E130.2401050");
    std::strcpy(r.points[11].y, "N33.3525000");
    std::strcpy(r.points[101].x, "E141.2100000");
    std::strcpy(r.points[101].y, "N43.0400000");
    r.startRoad = 1;
    r.goalRoad = 2;
    r.directionEffective = 1;
    // Directions come in steps of 32; this third step is the 96 that the intake turns into 224.
    r.direction = 3 * 32;
    r.tollRoadUse = 2;
    r.classWeightingOff = 0;
    r.narrowWay = 1;
    r.ferryUse = 3;
    r.distancePriority = 1;
    r.drgsFlag = 2;
    r.travelTime = 4;
    r.timeKind = 1;
    std::strcpy(r.time, "202401311230");
    r.avoidRoad = 1;
    std::strcpy(r.avoidRoadFile, "C:\\ROUTE\\AVOID.CSV");
    r.proxyNameUsed = 1;
    std::strcpy(r.proxyName, "proxy.example:8080");
    return r;
}

TEST(CalcRequest, BytesOfAKnownRequest) {
    datakit::ByteWriter w;
    w.fixed("C:\\QMDATA\\ROUTE", 260);
    for (int i = 0; i < 102; ++i) {
        const char* x = i == 0 ? "E139.4535129" : i == 3 ? "E135.3000000"
                      : i == 11 ? "E130.2401050" : i == 101 ? "E141.2100000" : "";
        const char* y = i == 0 ? "N35.4038998" : i == 3 ? "N34.4100000"
                      : i == 11 ? "N33.3525000" : i == 101 ? "N43.0400000" : "";
        w.fixed(x, 16).fixed(y, 16);
    }
    // The path takes 260 bytes and each of the 102 points two 16-byte texts: 260 + 102 x 32 =
    // 3524.
    EXPECT_EQ(w.size(), 3524u);
    // The twelve one-byte options follow in record order, from startRoad 1 and goalRoad 2 to
    // travelTime 4 and timeKind 1. Two swapped options would leave the sizes right, so it takes
    // the byte comparison to find them.
    w.u8(1).u8(2).u8(1).u8(96).u8(2).u8(0).u8(1).u8(3).u8(1).u8(2).u8(4).u8(1);
    w.fixed("202401311230", 128);
    EXPECT_EQ(w.size(), 3664u);
    w.u8(1).fixed("C:\\ROUTE\\AVOID.CSV", 263);
    // The 32-bit flag lands at 3664 + 1 + 263 = 3928, a multiple of four, so no padding comes
    // before it; 3928 + 4 + 260 gives the 4192 below.
    w.u32le(1).fixed("proxy.example:8080", 260);
    ASSERT_EQ(w.size(), 4192u);

    const RteCalcRequest r = KnownRequest();
    // The loop indexes both buffers up to sizeof r, so a wrong size has to end the test here.
    ASSERT_EQ(sizeof r, 4192u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) {
        if (bytes[i] != w.bytes()[i]) {
            // A shifted field makes nearly everything behind it differ too, so the first position
            // is the one worth reporting.
            ADD_FAILURE() << "first difference at byte " << i;
            break;
        }
    }
}

std::string Str(const char* s) { return s; }

TEST(RequestIntake, PointsPathAndOptions) {
    RteCalcRequest r = KnownRequest();
    // With the flag off the intake leaves the file named in the known request alone, and the test
    // does not depend on the disk.
    r.avoidRoad = 0;
    rte::RteInternalRequest in;
    // The fill shows that the intake clears the record itself; on zeroed memory the checks for 0
    // further down would prove nothing.
    std::memset(&in, 0x5A, sizeof in);
    // The list text must be emptied even when no list is read, hence a value that would be
    // noticed.
    std::string avoid = "stale";
    rte::IntakeRequest(r, in, avoid);

    EXPECT_EQ(Str(in.dataPath), "C:\\QMDATA\\ROUTE");
    // The hemisphere letter is dropped: E139.4535129 becomes 139.4535129.
    EXPECT_EQ(Str(in.points[0].longitude), "139.4535129");
    EXPECT_EQ(Str(in.points[0].latitude), "35.4038998");
    EXPECT_EQ(Str(in.points[3].longitude), "135.3000000");
    EXPECT_EQ(Str(in.points[11].latitude), "33.3525000");
    for (int i : {1, 2, 4, 10}) {
        EXPECT_EQ(Str(in.points[i].longitude), "");
        EXPECT_EQ(Str(in.points[i].latitude), "");
    }
    EXPECT_EQ(in.directionEffective, 1);
    EXPECT_EQ(in.direction, 224);  // 96 (south-east) -> 64 - 96
    EXPECT_EQ(in.ferryUse, 3);
    // No field of the caller's record carries this option; the intake sets it to 1 by itself.
    EXPECT_EQ(in.turnWeightingOff, 1);
    EXPECT_EQ(in.avoidRoad, 0);
    EXPECT_EQ(in.timeKind, 1u);  // an arrival time
    EXPECT_EQ(in.startRoad, 1);
    EXPECT_EQ(in.goalRoad, 2);
    EXPECT_EQ(in.tollRoadUse, 2);
    EXPECT_EQ(in.classWeightingOff, 0);
    EXPECT_EQ(in.narrowWay, 1);
    EXPECT_EQ(in.distancePriority, 1);
    // What the intake never sets stays cleared.
    EXPECT_EQ(in.trafficMode, 0);
    EXPECT_EQ(in.laneWeighting, 0);
    EXPECT_EQ(in.requestTime, 0);
    EXPECT_EQ(in.spare1, 0);
    EXPECT_EQ(in.spare2, 0);
    for (const auto& row : in.linkPreference)
        for (std::uint8_t b : row) EXPECT_EQ(b, 0);
    EXPECT_EQ(avoid, "");
}

TEST(RequestIntake, DirectionTable) {
    // The engine's angle is (64 - control) modulo 256: 32 stays 32, while 128 gives -64, which is
    // 192 in a byte.
    const std::pair<int, int> table[] = {{0, 64},    {32, 32},   {64, 0},    {96, 224},
                                         {128, 192}, {160, 160}, {192, 128}, {224, 96}};
    for (auto [control, engine] : table) {
        SCOPED_TRACE(control);
        // The zeroed request has avoidRoad 0, so no file is looked for.
        RteCalcRequest r{};
        r.direction = static_cast<std::uint8_t>(control);
        rte::RteInternalRequest in;
        std::string avoid;
        rte::IntakeRequest(r, in, avoid);
        EXPECT_EQ(in.direction, engine);
    }
}

TEST(RequestIntake, TextsAreBoundedAndLoseTheirFirstCharacter) {
    RteCalcRequest r{};
    std::memset(r.dataPath, 'P', sizeof r.dataPath);           // no NUL in the field
    std::memset(r.points[0].x, '1', sizeof r.points[0].x);     // 16 characters, no NUL
    // Twelve bytes are the eleven characters and their NUL.
    std::memcpy(r.points[0].y, "N35.4038998", 12);
    std::strcpy(r.points[11].x, "139.4535129");                // no hemisphere letter
    std::strcpy(r.points[11].y, "N");
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    // The 260-byte field is cut to 254 characters, and the copy is still terminated.
    EXPECT_EQ(Str(in.dataPath), std::string(254, 'P'));
    EXPECT_EQ(Str(in.points[0].longitude), std::string(15, '1'));
    EXPECT_EQ(Str(in.points[0].latitude), "35.4038998");
    EXPECT_EQ(Str(in.points[11].longitude), "39.4535129");  // loses its first digit
    EXPECT_EQ(Str(in.points[11].latitude), "");
}

TEST(RequestIntake, FieldsTheLocalCalculationDoesNotReadHaveNoEffect) {
    RteCalcRequest a = KnownRequest();
    RteCalcRequest b = a;
    // Both flags must be off: with avoidRoad set, the file name changed below would matter.
    a.avoidRoad = b.avoidRoad = 0;
    std::strcpy(b.points[12].x, "E140.0000000");
    std::strcpy(b.points[101].y, "N40.0000000");
    b.drgsFlag = 3;
    b.travelTime = 9;
    // The known request has 1 here, yet both results must agree, so the engine's timeKind does not
    // follow this field.
    b.timeKind = 0;
    std::memset(b.time, '9', sizeof b.time);
    std::memset(b.avoidRoadFile, 'Z', sizeof b.avoidRoadFile);
    b.proxyNameUsed = 0xFFFFFFFF;
    std::memset(b.proxyName, 'Q', sizeof b.proxyName);
    rte::RteInternalRequest ia, ib;
    std::string avoidA, avoidB;
    rte::IntakeRequest(a, ia, avoidA);
    rte::IntakeRequest(b, ib, avoidB);
    // The two records start uninitialised and are compared whole, so this also needs the intake to
    // give every byte a definite value.
    EXPECT_EQ(std::memcmp(&ia, &ib, sizeof ia), 0);
}

// Gives each test its own new directory for the avoid file, so tests running side by side do not
// see each other's files.
class AvoidIntake : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/rte-avoid-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        std::remove((dir_ + "/avoid.csv").c_str());
        // rmdir removes an empty directory and nothing else, so a test that writes a file under
        // another name than avoid.csv has to delete it itself.
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST_F(AvoidIntake, ReadableFileGivesItsTextAndKeepsTheFlag) {
    const std::string path = dir_ + "/avoid.csv";
    datakit::writeFile(path, std::string_view("1,2,3,4,\n"));
    RteCalcRequest r{};
    r.avoidRoad = 1;
    std::strcpy(r.avoidRoadFile, path.c_str());
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    EXPECT_EQ(in.avoidRoad, 1);
    EXPECT_EQ(r.avoidRoad, 1);
    // Each pair of decimal numbers becomes one line of two four-digit hex numbers and a 0, so a
    // row of four numbers gives two lines.
    EXPECT_EQ(avoid, "0x0001,0x0002,0\n0x0003,0x0004,0\n");
}

TEST_F(AvoidIntake, DriveLetterPathsGoThroughTheDriveTable) {
    // The second pair is empty and gives no line; the row also lacks a line end and is still read.
    datakit::writeFile(dir_ + "/Avoid.csv", std::string_view("7,8,,,"));
    ::setenv("ORVANDEL_DRIVES", ("X=" + dir_ + ":fixed").c_str(), 1);
    RteCalcRequest r{};
    r.avoidRoad = 1;
    // The drive letter differs in case as well: x here, X in the table.
    std::strcpy(r.avoidRoadFile, "x:\\AVOID.CSV");  // found whatever the case of its name
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    std::remove((dir_ + "/Avoid.csv").c_str());
    EXPECT_EQ(in.avoidRoad, 1);
    EXPECT_EQ(avoid, "0x0007,0x0008,0\n");
}

TEST_F(AvoidIntake, UnreadableFileClearsTheFlagInTheCallersRequest) {
    RteCalcRequest r{};
    r.avoidRoad = 1;
    std::strcpy(r.avoidRoadFile, (dir_ + "/missing.csv").c_str());
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    EXPECT_EQ(in.avoidRoad, 0);
    // The intake takes the request by reference and writes the cleared flag back, so a caller that
    // uses the record again no longer asks for the list.
    EXPECT_EQ(r.avoidRoad, 0);
    EXPECT_EQ(avoid, "");
}

TEST_F(AvoidIntake, FileIsNotReadWithoutTheFlag) {
    const std::string path = dir_ + "/avoid.csv";
    // The file exists and is readable, so an empty list can come from nothing but the missing
    // flag.
    datakit::writeFile(path, std::string_view("1,2,3,4,\n"));
    RteCalcRequest r{};
    std::strcpy(r.avoidRoadFile, path.c_str());
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    EXPECT_EQ(in.avoidRoad, 0);
    EXPECT_EQ(avoid, "");
}

TEST_F(AvoidIntake, LongestPathIsRead) {
    // A path of 259 characters, the longest the system's paths allow, naming a real file.
    const std::string path = dir_ + "/" + std::string(259 - dir_.size() - 1, 'a');
    ASSERT_EQ(path.size(), 259u);
    datakit::writeFile(path, std::string_view("5,6,,,\n"));
    RteCalcRequest r{};
    r.avoidRoad = 1;
    std::strcpy(r.avoidRoadFile, path.c_str());
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    std::remove(path.c_str());
    EXPECT_EQ(r.avoidRoad, 1);
    EXPECT_EQ(avoid, "0x0005,0x0006,0\n");
}

TEST_F(AvoidIntake, PathFieldWithoutTerminatorIsRefused) {
    // The field's 263 bytes hold no NUL: the engine takes 262 of them, a path longer than the
    // system's paths, and goes on without the list.
    RteCalcRequest r{};
    r.avoidRoad = 1;
    std::memset(r.avoidRoadFile, 'a', sizeof r.avoidRoadFile);
    rte::RteInternalRequest in;
    std::string avoid;
    rte::IntakeRequest(r, in, avoid);
    EXPECT_EQ(r.avoidRoad, 0);
    EXPECT_EQ(in.avoidRoad, 0);
}

}  // namespace
