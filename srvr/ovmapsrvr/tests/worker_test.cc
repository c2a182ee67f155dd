// The workers against the loopback server: fetching, messages, merging, stop and end.
#include <atomic>
#include <chrono>
#include <thread>

#include "fixture.h"

namespace {

using MapSrvrWorkers = MapSrvrFixture;
using ovtest::JsonString;

// Only the code is quoted here. The response goes in as it stands, so the caller must pass a
// complete JSON object; a loose text would break the whole route.
std::string Route(const std::string& code, const std::string& response) {
    return "{\"match\": {\"RCM\": \"40\", \"code\": " + JsonString(code) + "}, \"response\": " + response + "}";
}

// Nine bytes hold the eight digits of the largest 32-bit value and the terminator. Small values
// are padded, so 0x21 gives "00000021" and matches the fixed width of the code in a request.
std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

TEST_F(MapSrvrWorkers, FetchedBlocksAreCachedAndAnnounced) {
    StartServerAndClient();
    OVMapSrvrSetUserID("kaldo");
    OVMapSrvrSetPassword("pw");
    // Three of the four blocks exist; the server answers 1003 for the fourth.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            if (x + y < 2) ServeBlock(0x10021, Code21(x, y), 0, BlockBytes(0x10021, Code21(x, y), 0));

    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 1, 1};
    // Both ends of the range count: columns 0 to 1 and rows 0 to 1 make 4 requests.
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 4);
    auto msgs = WaitMessages(w, 4);
    ASSERT_EQ(msgs.size(), 4u);
    int ok = 0, missing = 0;
    for (const auto& m : msgs) {
        if (m.result == 0) ++ok;
        if (m.result == 1003) ++missing;
        // Several workers post in no fixed order, so only bounds are checked. The answered request
        // has itself left the queue of four, hence 3 at most.
        EXPECT_GE(m.queued, 0);
        EXPECT_LE(m.queued, 3);
    }
    EXPECT_EQ(ok, 3);
    EXPECT_EQ(missing, 1);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            // The trace number shows column and row as two digits: 11 is block (1, 1), the one
            // with x + y = 2 that is not served and must stay uncached.
            SCOPED_TRACE(x * 10 + y);
            EXPECT_EQ(Cached(0x10021, Code21(x, y), 0),
                      x + y < 2 ? BlockBytes(0x10021, Code21(x, y), 0) : std::string("<none>"));
        }

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 4u);
    for (const auto& req : log) {
        // Searching backwards from position 0 can match only at the start, so the result 0 means
        // that the target begins with this text.
        EXPECT_EQ(req.target().rfind("/map?RCM=40&type=00010021&code=", 0), 0u) << req.target();
        // The last seven characters are the sub-number field; sub-number 0 is written with two
        // digits.
        EXPECT_EQ(req.target().substr(req.target().size() - 7), "&num=00");
        EXPECT_TRUE(req.HasHeaderLine("Authorization: Basic a2FsZG86cHc="));  // "kaldo:pw"
        EXPECT_TRUE(req.HasHeaderLine("User-Agent: Orvandel"));
    }
}

TEST_F(MapSrvrWorkers, AServerStatusOf4002IsPostedAs4002AfterOtherAnswers) {
    // Eight blocks in one row: the first four missing (1003), the last four answered with the
    // status 4002. Four workers take them in turn, so most 4002 answers follow another answer
    // of the same worker.
    std::vector<std::string> routes;
    for (int x = 4; x < 8; ++x)
        routes.push_back(Route(Hex8(Code21(x, 0)), R"({"headers": [["OvMap-StatusCode", "4002"]], "body": "x"})"));
    StartServerAndClient(routes);
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 7, 0};
    ASSERT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 8);
    auto msgs = WaitMessages(w, 8);
    ASSERT_EQ(msgs.size(), 8u);
    EXPECT_EQ(srvrtest::CountResult(msgs, 1003), 4);
    EXPECT_EQ(srvrtest::CountResult(msgs, 4002), 4);
    // The client goes on: a later block is fetched as usual.
    ServeBlock(0x10021, Code21(9, 0), 0, BlockBytes(0x10021, Code21(9, 0), 0));
    MeshRange one{9, 0, 9, 0};
    // Column 9 lies outside the earlier row of 0 to 7, so success here needs a new fetch after the
    // 4002 answers.
    ASSERT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &one, 0x10021, 0, 1), 1);
    msgs = WaitMessages(w, 1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].result, 0u);
}

TEST_F(MapSrvrWorkers, QuarterKindsAskWithTheirSubNumber) {
    StartServerAndClient();
    MeshCode code = 0;
    std::int32_t sub = 0;
    // The code and sub-number computed here are used to serve the block and to look it up, so the
    // test stops if they cannot be had.
    ASSERT_TRUE(MapSrvrMeshCode(7, 5, 0x10121, &code, &sub));
    ASSERT_EQ(sub, 13);
    ServeBlock(0x10121, code, sub, BlockBytes(0x10121, code, sub));
    plat::HWND w = MakeWindow();
    MeshRange r{7, 5, 7, 5};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10121, 0, 1), 1);
    auto msgs = WaitMessages(w, 1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].result, 0u);
    // The sub-number travels in decimal: 13 is sent as "13", not as the hexadecimal "0d".
    EXPECT_EQ(server.CountRequests("type=00010121&code=" + Hex8(code) + "&num=13"), 1);
    EXPECT_EQ(Cached(0x10121, code, 13), BlockBytes(0x10121, code, sub));
}

TEST_F(MapSrvrWorkers, OneFetchServesTwoWindows) {
    StartServerAndClient();
    const MeshCode code = Code21(4, 4);
    ServeBlock(0x10021, code, 0, BlockBytes(0x10021, code, 0));
    plat::HWND a = MakeWindow();
    plat::HWND b = MakeWindow();
    MeshRange r{4, 4, 4, 4};
    // The last argument 0 queues without waking a worker, so this request is still waiting when
    // the second window asks. With 1 the fetch could finish first and nothing would be left to
    // merge.
    EXPECT_EQ(OVMapSrvrStartDownload(a, kDownloadMessage, &r, 0x10021, 0, 0), 1);
    EXPECT_EQ(OVMapSrvrStartDownload(b, kDownloadMessage, &r, 0x10021, 0, 1), 1);
    auto ma = WaitMessages(a, 1);
    auto mb = WaitMessages(b, 1);
    ASSERT_EQ(ma.size(), 1u);
    ASSERT_EQ(mb.size(), 1u);
    EXPECT_EQ(ma[0].result, 0u);
    EXPECT_EQ(mb[0].result, 0u);
    EXPECT_EQ(ma[0].queued, 0);
    // Two windows were answered with success, yet the server saw the code once: the second request
    // shared the first one's fetch.
    EXPECT_EQ(server.CountRequests("code=" + Hex8(code)), 1);
}

TEST_F(MapSrvrWorkers, WithoutWakeNothingIsFetchedUntilALaterCallWakes) {
    StartServerAndClient();
    ServeBlock(0x10021, Code21(0, 0), 0, BlockBytes(0x10021, Code21(0, 0), 0));
    ServeBlock(0x10021, Code21(1, 0), 0, BlockBytes(0x10021, Code21(1, 0), 0));
    plat::HWND w = MakeWindow();
    MeshRange first{0, 0, 0, 0};
    MeshRange second{1, 0, 1, 0};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &first, 0x10021, 0, 0), 1);
    // That no message comes can only be shown by waiting out a bound, so a short one is given
    // instead of the default.
    EXPECT_TRUE(WaitMessages(w, 1, 300).empty());
    EXPECT_EQ(server.Requests().size(), 0u);
    // This call queues and counts only its own block, but its wake sets off the earlier request
    // too, which is why two messages follow.
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &second, 0x10021, 0, 1), 1);
    EXPECT_EQ(WaitMessages(w, 2).size(), 2u);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(MapSrvrWorkers, AnswersOtherThanABlock) {
    // Each column has its own answer. Column 0 shows that the status header decides, not the HTTP
    // status 500; column 2 that a body is kept under status 1000 as well. Column 5 announces 36
    // bytes but sends 30, which counts as a failed transfer.
    const std::vector<std::string> routes = {
        Route(Hex8(Code21(0, 0)),
              R"({"status": 500, "reason": "Oops", "headers": [["OvMap-StatusCode", "0"]], "body": "0123456789abcdefghijklmnopqrstuvwxyz"})"),
        Route(Hex8(Code21(1, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "body": ""})"),
        Route(Hex8(Code21(2, 0)), R"({"headers": [["OvMap-StatusCode", "1000"]], "body": "0123456789abcdefghijklmnopqrstuvwxyz"})"),
        Route(Hex8(Code21(3, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "body": "too short"})"),
        Route(Hex8(Code21(4, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "content_length": null, "body": "0123456789abcdefghijklmnopqrstuvwxyz"})"),
        Route(Hex8(Code21(5, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "body": "0123456789abcdefghijklmnopqrstuvwxyz", "send_bytes": 30})"),
    };
    StartServerAndClient(routes);
    plat::HWND w = MakeWindow();
    // One block per call, so that each message belongs to a known block.
    struct Case {
        // The column selects both the route above and the block asked for, so the two tables must
        // stay in step.
        int x;
        plat::WPARAM result;
        bool cached;
    } cases[] = {{0, 0, true}, {1, 4005, false}, {2, 1000, true}, {3, 3002, false}, {4, 3002, false}, {5, 3002, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        MeshRange r{c.x, 0, c.x, 0};
        ASSERT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 1);
        auto m = WaitMessages(w, 1);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].result, c.result);
        // Only presence is compared, because these routes carry bodies of their own and not the
        // bytes of BlockBytes.
        EXPECT_EQ(Cached(0x10021, Code21(c.x, 0), 0) != "<none>", c.cached);
    }
}

TEST_F(MapSrvrWorkers, ReceiveTimeoutIsAFailedBlock) {
    const std::vector<std::string> routes = {Route(Hex8(Code21(0, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "delay_before_headers": 60, "body": "x"})")};
    StartServerAndClient(routes);
    // Set before the request is queued, so that the fetch already runs under the short limit.
    OVMapSrvrSetTimeout(1);
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 0, 0};
    ASSERT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 1);
    auto m = WaitMessages(w, 1, 30000);  // long before the server would answer
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].result, 3002u);
}

TEST_F(MapSrvrWorkers, StopAnswersEveryRequestWithCancelled) {
    StartServerAndClient();
    for (int x = 0; x < 3; ++x) ServeBlock(0x10021, Code21(x, 0), 0, BlockBytes(0x10021, Code21(x, 0), 0));
    // The stop comes before any request and stays in force for those that follow.
    EXPECT_EQ(OVMapSrvrStopDownload(), 1);
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 2, 0};
    // Still queued and counted after the stop, and each answered with 4002.
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 3);
    auto m = WaitMessages(w, 3);
    ASSERT_EQ(m.size(), 3u);
    for (const auto& msg : m) EXPECT_EQ(msg.result, 4002u);
    // The blocks are served, so a fetch would have succeeded; an empty log shows that the requests
    // were cancelled without asking the server.
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(MapSrvrWorkers, StopDuringASlowAnswerEndsItWithCancelled) {
    const std::vector<std::string> routes = {Route(Hex8(Code21(0, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "delay_before_body": 60, "body": "0123456789abcdefghijklmnopqrstuvwxyz"})")};
    StartServerAndClient(routes);
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 0, 0};
    ASSERT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 1);
    // Without this wait the stop could meet the request while it is still queued, and the
    // cancelling of a running fetch would go untested.
    ASSERT_TRUE(server.WaitForRequests("RCM=40", 1));
    OVMapSrvrStopDownload();
    auto m = WaitMessages(w, 1, 30000);  // long before the server would answer
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].result, 4002u);
}

TEST_F(MapSrvrWorkers, EndingTheLibraryDuringASlowAnswerEndsTheWorkers) {
    const std::vector<std::string> routes = {Route(Hex8(Code21(0, 0)), R"({"headers": [["OvMap-StatusCode", "0"]], "delay_before_headers": 30, "body": "x"})")};
    StartServerAndClient(routes);
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 3, 0};
    ASSERT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 4);
    // At least one request has reached the server before the library is ended, so the end meets
    // workers in use.
    ASSERT_TRUE(server.WaitForRequests("RCM=40", 1));
    const auto t0 = std::chrono::steady_clock::now();
    MapSrvrLibraryEnd();
    // The bound is half the server's delay of 30 seconds, so an end that sat out the slow answer
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Every worker has ended and the library refuses further work.
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1), 0);
    EXPECT_EQ(Cached(0x10021, Code21(0, 0), 0), "<none>");
}

TEST_F(MapSrvrWorkers, ManyWindowsAndCallsAtOnce) {
    StartServerAndClient();
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) ServeBlock(0x10021, Code21(x, y), 0, BlockBytes(0x10021, Code21(x, y), 0));
    // Threads of the host ask for overlapping ranges while the workers fetch.
    std::vector<std::thread> callers;
    std::atomic<int> queued{0};
    plat::HWND w = MakeWindow();
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it; the rest is shared
        // by reference and outlives the threads, which are joined below.
        callers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                // Each range covers 3 columns and 4 rows. The starts run over 0 to 3 and 0 to 2,
                // so together the ranges fill the 6 by 6 served blocks and never leave them; calls
                // 3 and 4 of a thread repeat its first two ranges.
                MeshRange r{t, i % 3, t + 2, i % 3 + 3};
                // The messages are later counted against the sum of these return values, not
                // against a number worked out from the ranges.
                queued += OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 1);
                // The block may not have arrived yet, so its absence is accepted; a copy that is
                // there must be complete even while workers are storing others.
                std::string copy = Cached(0x10021, Code21(t, i % 3), 0);
                if (copy != "<none>") {
                    EXPECT_EQ(copy, BlockBytes(0x10021, Code21(t, i % 3), 0));
                }
            }
        });
    }
    // The total is final only once all callers have ended, so they are joined before it is read.
    for (auto& c : callers) c.join();
    auto m = WaitMessages(w, static_cast<std::size_t>(queued.load()));
    EXPECT_EQ(m.size(), static_cast<std::size_t>(queued.load()));
    for (const auto& msg : m) EXPECT_EQ(msg.result, 0u);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(Cached(0x10021, Code21(x, y), 0), BlockBytes(0x10021, Code21(x, y), 0));
}

}  // namespace
