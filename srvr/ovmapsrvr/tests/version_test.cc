// The version check against "ovmapver.inf" in the disk cache root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include "fixture.h"
#include "../../../platform/tests/fifo_watch.h"

namespace {

using MapSrvrVersion = MapSrvrFixture;
using ovtest::JsonString;

// Wraps a response, given as raw JSON, in a route for RCM=41. Block requests carry RCM=40 and so
// don't match it.
std::string VersionRoute(const std::string& response) {
    return "{\"match\": {\"RCM\": \"41\"}, \"response\": " + response + "}";
}

// A result of 1 means no difference is known, and 0 means the first lines differ. With no file
// yet, the first check has nothing to compare, so it stores the answer and returns 1.
TEST_F(MapSrvrVersion, FirstCheckKeepsTheServerTextLaterChecksCompareFirstLines) {
    StartServerAndClient({VersionRoute(R"({"body": "2024.04\r\nbuilt on a Monday\r\n"})")});
    mkdir(cacheDir().c_str(), 0700);
    OVMapServerSetPath(cacheDir().c_str());
    // Without this call the answer would not be written to disk, and later checks would have
    // nothing to compare with.
    OVMapSrvrSetCacheUsed(1);
    const std::string file = cacheDir() + "/ovmapver.inf";

    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    // The whole answer is stored byte for byte, including the second line and the line ends,
    // though only the first line is compared later.
    EXPECT_EQ(ovtest::FileText(file), "2024.04\r\nbuilt on a Monday\r\n");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);

    // Only the first line counts.
    server.SetConfig(R"({"routes": [)" + VersionRoute(R"({"body": "2024.04\r\nbuilt on a Tuesday"})") + "]}");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);

    server.SetConfig(R"({"routes": [)" + VersionRoute(R"({"body": "2024.10\r\n"})") + "]}");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 0);
    // The stored text is still 2024.04, so the difference is reported again instead of only once.
    EXPECT_EQ(OVMapSrvrCheckVersion(), 0);
    // The check never rewrites the file: the host decides.
    EXPECT_EQ(ovtest::FileText(file), "2024.04\r\nbuilt on a Monday\r\n");
    // Each of the five checks asked the server anew; no result is remembered between calls.
    EXPECT_EQ(server.CountRequests("/map?RCM=41"), 5);
}

// The result is 1 in all three cases, so the missing file is what shows that the bad answer was
// not kept. A stored error page would make every proper version afterwards look different.
TEST_F(MapSrvrVersion, AnErrorPageIsNeverTakenForAVersion) {
    StartServerAndClient({VersionRoute(R"({"status": 503, "reason": "Service Unavailable", "body": "<html>busy</html>"})")});
    mkdir(cacheDir().c_str(), 0700);
    OVMapServerSetPath(cacheDir().c_str());
    OVMapSrvrSetCacheUsed(1);
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    EXPECT_EQ(ovtest::FileText(cacheDir() + "/ovmapver.inf"), "<missing>");

    // Nor is an empty answer, nor one cut short.
    server.SetConfig(R"({"routes": [)" + VersionRoute(R"({"body": ""})") + "]}");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    // Only "202" of the 9-byte body arrives. Kept as the version, it would differ from the full
    // 2024.04 at the next check.
    server.SetConfig(R"({"routes": [)" + VersionRoute(R"({"body": "2024.04\r\n", "send_bytes": 3})") + "]}");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    EXPECT_EQ(ovtest::FileText(cacheDir() + "/ovmapver.inf"), "<missing>");
}

// The first line is an ordinary version, so size alone must rule the answer out. A kept file too
// large to read back would leave later checks without a version to compare.
TEST_F(MapSrvrVersion, AnOversizedAnswerIsNeverKeptSoTheCheckStaysOn) {
    // One byte more than a version file may hold, then a version of normal size.
    const std::string big = "2024.04\r\n" + std::string((1u << 20) - 8, 'x');
    // The first line with its line end is 9 bytes, and 9 + 2^20 - 8 = 2^20 + 1.
    ASSERT_EQ(big.size(), (1u << 20) + 1);
    const std::string bigFile = cacheDir() + "/big.txt";
    StartServerAndClient({VersionRoute("{\"body_file\": " + JsonString(bigFile) + "}")});
    mkdir(cacheDir().c_str(), 0700);
    // The file is written after the server starts but before the first check, which is the first
    // request for it.
    ASSERT_TRUE(ovtest::WriteWholeFile(bigFile, big));
    OVMapServerSetPath(cacheDir().c_str());
    OVMapSrvrSetCacheUsed(1);
    const std::string file = cacheDir() + "/ovmapver.inf";

    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    EXPECT_EQ(ovtest::FileText(file), "<missing>");

    // The next answer of a readable size is kept, and a changed version is seen after it.
    server.SetConfig(R"({"routes": [)" + VersionRoute(R"({"body": "2024.04\r\n"})") + "]}");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    EXPECT_EQ(ovtest::FileText(file), "2024.04\r\n");
    server.SetConfig(R"({"routes": [)" + VersionRoute(R"({"body": "2024.10\r\n"})") + "]}");
    EXPECT_EQ(OVMapSrvrCheckVersion(), 0);
}

// The path is set but OVMapSrvrSetCacheUsed is not called, and a path alone doesn't turn storing
// on. The server is still asked once.
TEST_F(MapSrvrVersion, WithoutTheDiskCacheNothingIsKept) {
    StartServerAndClient({VersionRoute(R"({"body": "2024.04\r\n"})")});
    mkdir(cacheDir().c_str(), 0700);
    OVMapServerSetPath(cacheDir().c_str());
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    EXPECT_EQ(ovtest::FileText(cacheDir() + "/ovmapver.inf"), "<missing>");
    EXPECT_EQ(server.CountRequests("RCM=41"), 1);
}

// Having no address and failing to connect both give 1, so a host that is offline isn't told that
// its data is outdated.
TEST_F(MapSrvrVersion, NoAddressOrNoServerMeansNoDifferenceKnown) {
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
    EXPECT_EQ(OVMapSrvrSetURL("https://127.0.0.1:9/map"), 1);  // nothing listens there
    EXPECT_EQ(OVMapSrvrCheckVersion(), 1);
}

using fifowatch::NotBlockedBy;

// Opening a FIFO for reading normally blocks until a writer appears, so the check must recognise
// that the entry is not a regular file instead of waiting on it.
TEST_F(MapSrvrVersion, AFifoAsTheVersionFileIsNoFile) {
    StartServerAndClient({VersionRoute(R"({"body": "2024.04\r\n"})")});
    mkdir(cacheDir().c_str(), 0700);
    OVMapServerSetPath(cacheDir().c_str());
    OVMapSrvrSetCacheUsed(1);
    const std::string file = cacheDir() + "/ovmapver.inf";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // No version known, at once; the FIFO is left as it is.
    EXPECT_EQ(NotBlockedBy(file, [] { return OVMapSrvrCheckVersion(); }), 1);
    struct stat st;
    // lstat looks at the entry itself without following a link, so this shows that the FIFO was
    // neither removed nor replaced by the server's text.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
