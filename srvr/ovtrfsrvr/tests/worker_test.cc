// The workers against the loopback traffic server: the time, the data, merged requests, the
// account, answers other than a block, and the end of the library.
#include <atomic>
#include <chrono>
#include <thread>

#include "fixture.h"

namespace {

using TrfSrvrWorkers = TrfSrvrFixture;
using ovtest::JsonString;

// Builds one route for the server's JSON configuration: a data request (RCM 50) for this mesh gets
// `response`. The mesh is matched by its regional code, the form the client sends in the query.
// `response` is inserted as it stands, so it must itself be a complete JSON object.
std::string MeshRoute(MeshCode code, const std::string& response) {
    return "{\"match\": {\"RCM\": \"50\", \"mesh\": " + JsonString(TrfSrvrFixture::Regional(code)) +
           "}, \"response\": " + response + "}";
}

// Base64 as the standard defines it, written here independently of the client.
std::string Base64(const std::string& in) {
    // The text "kaldo:pw" has 8 bytes, so it ends with two bytes left over and one padding sign:
    // a2FsZG86cHc=, the value the account test expects.
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // `bits` collects the input and is never masked; old bits move off the top, and the & 63 picks
    // out the six that count. `n` is the number of bits not yet written: after the first byte 'k'
    // (0x6B), six go out as index 26, 'a', and two stay for the next character.
    std::size_t bits = 0, n = 0;
    for (unsigned char c : in) {
        bits = (bits << 8) | c;
        n += 8;
        while (n >= 6) out += a[(bits >> (n -= 6)) & 63];
    }
    // Two or four bits can be left over. They are moved to the top of a six-bit group and filled
    // with zeros, and the loop below pads the text to a multiple of four.
    if (n > 0) out += a[(bits << (6 - n)) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

// The plain path of a time request: queued, fetched, posted to the window, stored. Before the
// first fetch the time reads 0, which differs from the -2 of an unknown time. The answer "14:35"
// is kept as the number 1435, hours times 100 plus minutes.
TEST_F(TrfSrvrWorkers, TimeRequestSetsTheTrafficTime) {
    StartServerAndClient();
    EXPECT_EQ(Time(), 0);
    plat::HWND w = MakeWindow();
    ASSERT_EQ(OVTrfSrvrTimeDownload(w, kTimeMessage), 1);
    auto m = WaitMessages(w, kTimeMessage, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].result, 0u);
    EXPECT_EQ(m[0].queued, 0);
    EXPECT_EQ(Time(), 1435);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    // The account fields of the query are present but empty, and without a user ID no
    // Authorization header goes out either.
    EXPECT_EQ(log[0].target(), "/trf?RCM=51&accessid=&accesspasswd=&type=0");
    EXPECT_TRUE(log[0].HasHeaderLine("User-Agent: Orvandel"));
    EXPECT_FALSE(log[0].HasHeader("Authorization"));
}

// Follows the cache through a change of the traffic time: first four requests, then one, then four
// again.
TEST_F(TrfSrvrWorkers, DataIsCachedForTheTimeItWasFetchedUnder) {
    StartServerAndClient();
    // The time comes first, so that the blocks are stored under 1435 and the later change to 1440
    // can make them stale.
    ASSERT_EQ(FetchTime(), 0);
    // Three of the four meshes exist; the server answers 1003 for the fourth.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            if (x + y < 2) ServeMesh(TrfCode(1118 + x, 1508 + y), MeshBytes(TrfCode(1118 + x, 1508 + y)));
    // The range includes both ends, so 1118..1119 by 1508..1509 makes four meshes and the call
    // returns 4.
    plat::HWND w = MakeWindow();
    MeshRange r{1118, 1508, 1119, 1509};
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 25000), 4);
    auto m = WaitMessages(w, kDataMessage, 4);
    ASSERT_EQ(m.size(), 4u);
    int ok = 0, missing = 0;
    for (const auto& msg : m) {
        ok += msg.result == 0;
        missing += msg.result == 1003;
        // At most three of the four requests can still be queued when one of them has been
        // answered.
        EXPECT_LE(msg.queued, 3);
    }
    EXPECT_EQ(ok, 3);
    EXPECT_EQ(missing, 1);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            const MeshCode code = TrfCode(1118 + x, 1508 + y);
            // x + y < 2 holds for (0,0), (0,1) and (1,0). The mesh left out is (1,1), regional
            // code 533957, and its 1003 answer must leave nothing in the cache.
            EXPECT_EQ(Cached(code), x + y < 2 ? MeshBytes(code) : std::string("<none>"));
        }
    // Every mesh asked for by its regional code: 533946, 533947 and the row above, 533956, 533957.
    EXPECT_EQ(server.CountRequests("/trf?RCM=50&accessid=&accesspasswd=&type=100&mesh=533946"), 1);
    EXPECT_EQ(server.CountRequests("&mesh=533947"), 1);
    EXPECT_EQ(server.CountRequests("&mesh=533956"), 1);
    EXPECT_EQ(server.CountRequests("&mesh=533957"), 1);

    // Cached meshes are not asked for again while the time holds.
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 1);
    // The one request is for 533957, which has no cached block to stop it. Its message is awaited
    // here so that it cannot be counted among the four further down.
    EXPECT_EQ(WaitMessages(w, kDataMessage, 1).size(), 1u);

    // A new traffic time makes them stale: they are not handed out and are queued again.
    timeAnswer = "14:40";
    // The server is already running, so the changed time answer has to be handed to it before the
    // time is fetched again.
    Reconfigure();
    ASSERT_EQ(FetchTime(), 0);
    EXPECT_EQ(Time(), 1440);
    EXPECT_EQ(Cached(TrfCode(1118, 1508)), "<none>");
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 4);
    EXPECT_EQ(WaitMessages(w, kDataMessage, 4).size(), 4u);
    EXPECT_EQ(Cached(TrfCode(1118, 1508)), MeshBytes(TrfCode(1118, 1508)));
    // One fetch under 1435 and one under 1440; the repeated call in between caused none.
    EXPECT_EQ(server.CountRequests("&mesh=533946"), 2);
}

// Covers a second request that arrives while the mesh is already on its way from the server. The
// three-second delay before the headers keeps the fetch open long enough for the calls in between.
TEST_F(TrfSrvrWorkers, AMeshBeingFetchedAnswersTheSecondWaiterToo) {
    const MeshCode code = TrfCode(kTokyoColumn, kTokyoRow);
    routes.push_back(MeshRoute(code, "{\"headers\": [[\"GetVicsData-Status\", \"0\"]], \"delay_before_headers\": 3, "
                                     "\"body\": \"tokyo\"}"));
    StartServerAndClient();
    plat::HWND a = MakeWindow();
    plat::HWND b = MakeWindow();
    MeshRange r{kTokyoColumn, kTokyoRow, kTokyoColumn, kTokyoRow};
    ASSERT_EQ(OVTrfSrvrDataDownload(a, kDataMessage, &r, 0), 1);
    // Without this wait the first request might still sit in the queue, and the test would no
    // longer show joining a running fetch.
    ASSERT_TRUE(server.WaitForRequests("&mesh=533946", 1));
    // Joined to the fetch, counted, not queued; a requester already waiting is not added twice.
    EXPECT_EQ(OVTrfSrvrDataDownload(b, kDataMessage, &r, 0), 1);
    EXPECT_EQ(OVTrfSrvrDataDownload(b, kDataMessage, &r, 0), 0);
    EXPECT_EQ(OVTrfSrvrDataDownload(a, kDataMessage, &r, 0), 0);
    // A joined requester hangs on the running fetch and takes no place in the queue.
    EXPECT_TRUE(Queue().empty());
    auto ma = WaitMessages(a, kDataMessage, 1);
    auto mb = WaitMessages(b, kDataMessage, 1);
    ASSERT_EQ(ma.size(), 1u);
    ASSERT_EQ(mb.size(), 1u);
    // One answer each.
    EXPECT_TRUE(WaitMessages(a, kDataMessage, 1, 300).empty());
    // A short wait of 300 is enough here, because a second message would come from the same fetch,
    // which has already ended.
    EXPECT_TRUE(WaitMessages(b, kDataMessage, 1, 300).empty());
    EXPECT_EQ(ma[0].result, 0u);
    EXPECT_EQ(mb[0].result, 0u);
    EXPECT_EQ(server.CountRequests("&mesh=533946"), 1);
    EXPECT_EQ(Cached(code), "tokyo");
}

// The same joining for the time. The second window gets its own message, although the server sees
// a single request.
TEST_F(TrfSrvrWorkers, TwoTimeRequestsFromTwoWindowsAreFetchedOnce) {
    timeDelay = 3;
    StartServerAndClient();
    plat::HWND a = MakeWindow();
    plat::HWND b = MakeWindow();
    ASSERT_EQ(OVTrfSrvrTimeDownload(a, kTimeMessage), 1);
    ASSERT_TRUE(server.WaitForRequests("RCM=51", 1));
    // While the time is being fetched it is unknown.
    EXPECT_EQ(Time(), -2);
    EXPECT_EQ(OVTrfSrvrTimeDownload(b, kTimeMessage), 1);
    EXPECT_TRUE(Queue().empty());
    auto ma = WaitMessages(a, kTimeMessage, 1);
    auto mb = WaitMessages(b, kTimeMessage, 1);
    ASSERT_EQ(ma.size(), 1u);
    ASSERT_EQ(mb.size(), 1u);
    EXPECT_EQ(ma[0].result, 0u);
    EXPECT_EQ(mb[0].result, 0u);
    EXPECT_EQ(server.CountRequests("RCM=51"), 1);
    EXPECT_EQ(Time(), 1435);
}

// Here the requests meet in the queue and not during a fetch. With the workers occupied, all four
// entries stay separate (queue size 4); the request counts of 1 at the end show that one fetch
// then answers the entries of the same key.
TEST_F(TrfSrvrWorkers, QueuedRequestsOfOneKeyAreFetchedOnceForEveryRequester) {
    StartServerAndClient();
    ServeMesh(TrfCode(kTokyoColumn, kTokyoRow), "tokyo");
    OccupyWorkers(3);
    plat::HWND a = MakeWindow();
    plat::HWND b = MakeWindow();
    MeshRange r{kTokyoColumn, kTokyoRow, kTokyoColumn, kTokyoRow};
    ASSERT_EQ(OVTrfSrvrTimeDownload(a, kTimeMessage), 1);
    ASSERT_EQ(OVTrfSrvrDataDownload(a, kDataMessage, &r, 0), 1);
    ASSERT_EQ(OVTrfSrvrTimeDownload(b, kTimeMessage), 1);
    ASSERT_EQ(OVTrfSrvrDataDownload(b, kDataMessage, &r, 0), 1);
    ASSERT_EQ(Queue().size(), 4u);
    for (plat::HWND w : {a, b}) {
        auto time = WaitMessages(w, kTimeMessage, 1);
        auto data = WaitMessages(w, kDataMessage, 1);
        ASSERT_EQ(time.size(), 1u);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(time[0].result, 0u);
        EXPECT_EQ(data[0].result, 0u);
    }
    EXPECT_EQ(server.CountRequests("RCM=51"), 1);
    EXPECT_EQ(server.CountRequests("&mesh=533946"), 1);
}

// The setters return the length kept plus one: "pw" gives 3, "kaldo" gives 6, an empty or null
// text gives 1. Each of the four fetches leaves one log entry, in the order password alone, short
// account, cut account, ID removed.
TEST_F(TrfSrvrWorkers, AccountLengthsAndTheBasicHeader) {
    StartServerAndClient();
    // A password alone sends no account.
    EXPECT_EQ(OVTrfSrvrSetPassword("pw"), 3);
    ASSERT_EQ(FetchTime(), 0);
    EXPECT_EQ(OVTrfSrvrSetUserID("kaldo"), 6);
    ASSERT_EQ(FetchTime(), 0);
    // Texts longer than 259 characters are cut there.
    const std::string longId = std::string(259, 'i') + "IGNORED";
    // With 259 characters kept of each text, the credentials are 259 + 1 + 259 = 519 bytes. That
    // is a multiple of three, so the expected Base64 text has 692 characters and no padding.
    const std::string longPassword = std::string(259, 'p') + "IGNORED";
    EXPECT_EQ(OVTrfSrvrSetUserID(longId.c_str()), 260);
    EXPECT_EQ(OVTrfSrvrSetPassword(longPassword.c_str()), 260);
    ASSERT_EQ(FetchTime(), 0);
    EXPECT_EQ(OVTrfSrvrSetUserID(""), 1);
    EXPECT_EQ(OVTrfSrvrSetUserID(nullptr), 1);
    // The long password is still set at this point; removing the ID alone is enough to stop the
    // header.
    ASSERT_EQ(FetchTime(), 0);

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_FALSE(log[0].HasHeader("Authorization"));
    EXPECT_FALSE(log[0].HasHeader("Content-Type"));
    EXPECT_TRUE(log[1].HasHeaderLine("Authorization: Basic a2FsZG86cHc="));  // "kaldo:pw"
    // The blank at the end belongs to the header line the client sends, so the comparison has to
    // include it.
    EXPECT_TRUE(log[1].HasHeaderLine("Content-Type: application/x-www-form-urlencoded "));
    EXPECT_TRUE(log[2].HasHeaderLine("Authorization: Basic " +
                                     Base64(std::string(259, 'i') + ":" + std::string(259, 'p'))));
    EXPECT_FALSE(log[3].HasHeader("Authorization"));
    // The account never appears in the query.
    for (const auto& req : log) EXPECT_EQ(req.target().find("kaldo"), std::string::npos);
}

// A worker keeps its session while requests follow each other, so each case sets the proxy
// before the first request, while every worker is idle.
TEST_F(TrfSrvrWorkers, ANamedProxyIsNotUsedUntilSwitchedOn) {
    // The proxy is a second test server. It is named but not switched on, so the request must
    // reach the traffic server directly and leave the proxy's log empty.
    StartServerAndClient();
    ovtest::HttpsTestServer proxy;
    ovtest::HttpsServerOptions po;
    po.proxy = true;
    ASSERT_TRUE(proxy.Start("{}", po));
    EXPECT_EQ(OVTrfSrvrSetProxyName(("127.0.0.1:" + std::to_string(proxy.port())).c_str()), 1);
    ASSERT_EQ(FetchTime(), 0);
    EXPECT_EQ(proxy.Requests().size(), 0u);
    EXPECT_EQ(server.CountRequests("RCM=51"), 1);
}

TEST_F(TrfSrvrWorkers, TheNamedProxyIsUsedWhenSwitchedOn) {
    StartServerAndClient();
    ovtest::HttpsTestServer proxy;
    ovtest::HttpsServerOptions po;
    po.proxy = true;
    ASSERT_TRUE(proxy.Start("{}", po));
    EXPECT_EQ(OVTrfSrvrSetProxyName(("127.0.0.1:" + std::to_string(proxy.port())).c_str()), 1);
    EXPECT_EQ(OVTrfSrvrSetProxyNameUsed(1), 1);
    ASSERT_EQ(FetchTime(), 0);
    // One request in both logs: the fetch passed through the proxy and still arrived at the
    // traffic server.
    EXPECT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(server.CountRequests("RCM=51"), 1);
}

TEST_F(TrfSrvrWorkers, AnswersOtherThanABlock) {
    // The body has 36 characters, so the route with "send_bytes": 30 ends six bytes before its
    // announced length.
    const std::string body = "0123456789abcdefghijklmnopqrstuvwxyz";
    routes = {
        MeshRoute(TrfCode(1100, 1500), R"({"headers": [["GetVicsData-Status", "1000"]], "body": ")" + body + "\"}"),
        MeshRoute(TrfCode(1101, 1500), R"({"headers": [["GetVicsData-Status", "0"]], "body": ""})"),
        MeshRoute(TrfCode(1102, 1500), R"({"headers": [["GetVicsData-Status", "0"]], "body": ")" + body +
                                           R"(", "send_bytes": 30})"),
        MeshRoute(TrfCode(1103, 1500), R"({"headers": [["OvMap-StatusCode", "0"]], "body": ")" + body + "\"}"),
        MeshRoute(TrfCode(1104, 1500), R"({"headers": [["GetVicsData-Status", "0"]], "content_length": null, "body": ")" +
                                           body + "\"}"),
        MeshRoute(TrfCode(1105, 1500), R"({"status": 500, "headers": [["GetVicsData-Status", "0"]], "body": ")" + body +
                                           "\"}"),
    };
    StartServerAndClient();
    // `x` is the offset from column 1100. In order: a status of 1000 is passed on as the result,
    // an empty body gives 4005, and a short body, a missing status header and a missing
    // Content-Length give 3002. The last case has HTTP status 500 but a status header of 0 and
    // counts as a success, because the header decides and not the status line.
    struct Case {
        int x;
        int result;
        bool cached;
    } cases[] = {{0, 1000, false}, {1, 4005, false}, {2, 3002, false}, {3, 3002, false}, {4, 3002, false}, {5, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Download(1100 + c.x, 1500), c.result);
        // No time was fetched in this test, so it still reads 0. That does not hide a block,
        // unlike the -2 of an unknown time.
        EXPECT_EQ(Cached(TrfCode(1100 + c.x, 1500)) != "<none>", c.cached);
    }
}

// 4002 is also the result the client gives to cancelled requests. A server that sends this number
// must have it reported like another refusal, not have it mistaken for a cancellation check that
// passed.
TEST_F(TrfSrvrWorkers, AServerStatusOf4002IsPostedAs4002AfterOtherAnswers) {
    // Eight meshes in one row: the first four missing (1003), the last four answered with the
    // status 4002. Four workers take them in turn, so most 4002 answers follow another answer
    // of the same worker.
    for (int x = 4; x < 8; ++x)
        routes.push_back(MeshRoute(TrfCode(1100 + x, 1500), R"({"headers": [["GetVicsData-Status", "4002"]], "body": "x"})"));
    // The routes are added before the start, so no Reconfigure is needed. Columns 1100 to 1103
    // have no route and get the 1003.
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    MeshRange r{1100, 1500, 1107, 1500};
    ASSERT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 8);
    auto msgs = WaitMessages(w, kDataMessage, 8);
    ASSERT_EQ(msgs.size(), 8u);
    EXPECT_EQ(srvrtest::CountResult(msgs, 1003), 4);
    EXPECT_EQ(srvrtest::CountResult(msgs, 4002), 4);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Cached(TrfCode(1100 + x, 1500)), "<none>");
}

// The cases are a refusal with a well-formed time, an hour of one digit, a time out of range, a
// page in place of a time, and an empty body. All leave the time at -2.
TEST_F(TrfSrvrWorkers, AFailedTimeRequestLeavesTheTimeUnknown) {
    StartServerAndClient();
    ServeMesh(TrfCode(kTokyoColumn, kTokyoRow), "tokyo");
    struct Case {
        const char* response;
        int result;
    } cases[] = {
        {R"({"headers": [["GetVicsTime-Status", "1003"]], "body": "14:35"})", 1003},
        {R"({"headers": [["GetVicsTime-Status", "0"]], "body": "9:05"})", 3002},
        {R"({"headers": [["GetVicsTime-Status", "0"]], "body": "99:99"})", 3002},
        {R"({"headers": [["GetVicsTime-Status", "0"]], "body": "<html><body>Service unavailable</body></html>"})", 3002},
        {R"({"headers": [["GetVicsTime-Status", "0"]], "body": ""})", 4005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        // A known time is set before each case, so that the -2 below must come from this request
        // and cannot be left over from the case before.
        ASSERT_TRUE(SetTime("12:00"));
        routes = {std::string(R"({"match": {"RCM": "51"}, "response": )") + c.response + "}"};
        Reconfigure();
        EXPECT_EQ(FetchTime(), c.result);
        EXPECT_EQ(Time(), -2);
        // A block that arrives while the time is unknown is kept but never handed out.
        EXPECT_EQ(Download(kTokyoColumn, kTokyoRow), 0);
        EXPECT_EQ(Cached(TrfCode(kTokyoColumn, kTokyoRow)), "<none>");
    }
}

// The server waits 60 seconds and the client gives up after one. The result is 3002 and not 4002,
// since nobody cancelled the client.
TEST_F(TrfSrvrWorkers, ReceiveTimeoutIsAFailedRequest) {
    timeDelay = 60;
    StartServerAndClient();
    EXPECT_EQ(OVTrfSrvrSetTimeout(1), 1);
    plat::HWND w = MakeWindow();
    ASSERT_EQ(OVTrfSrvrTimeDownload(w, kTimeMessage), 1);
    // Long before the server would answer.
    auto m = WaitMessages(w, kTimeMessage, 1, 30000);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].result, 3002u);
}

// Seven requests meet four workers, so four are waiting on the server and three are still queued
// when the library ends. Both kinds have to be answered with 4002.
TEST_F(TrfSrvrWorkers, EndingTheLibraryDuringASlowAnswerEndsTheWorkers) {
    timeDelay = 30;
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    MeshRange r{1118, 1508, 1123, 1508};
    for (int x = 0; x < 6; ++x)
        routes.push_back(MeshRoute(TrfCode(1118 + x, 1508),
                                   R"({"headers": [["GetVicsData-Status", "0"]], "delay_before_body": 30, "body": "x"})"));
    // These routes were added after the start and would not reach the server otherwise.
    Reconfigure();
    ASSERT_EQ(OVTrfSrvrTimeDownload(w, kTimeMessage), 1);
    ASSERT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 6);
    // The text matches RCM=50 and RCM=51 alike, so it counts time and data requests together.
    ASSERT_TRUE(server.WaitForRequests("/trf?RCM=5", 4));
    const auto t0 = std::chrono::steady_clock::now();
    TrfSrvrLibraryEnd();
    // The limit lies well below the 30 seconds of the slow answers: the workers must be cut short,
    // not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Every request was answered as cancelled, and the library refuses further work.
    auto time = WaitMessages(w, kTimeMessage, 1, 100);
    // The waits can be short because the messages have to be posted before TrfSrvrLibraryEnd
    // returns.
    auto data = WaitMessages(w, kDataMessage, 6, 100);
    ASSERT_EQ(time.size(), 1u);
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(time[0].result, 4002u);
    for (const auto& m : data) EXPECT_EQ(m.result, 4002u);
    // Still four: the three queued requests ended without being sent.
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(OVTrfSrvrTimeDownload(w, kTimeMessage), 0);
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 0);
}

// Four threads ask for overlapping ranges, read the cache and read the time together. A copy or a
// time may be missing at a given moment, but one that is handed out must be right.
TEST_F(TrfSrvrWorkers, ManyCallersAtOnce) {
    StartServerAndClient();
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) ServeMesh(TrfCode(1110 + x, 1500 + y), MeshBytes(TrfCode(1110 + x, 1500 + y)));
    ASSERT_EQ(FetchTime(), 0);
    plat::HWND w = MakeWindow();
    std::atomic<int> queued{0};
    std::atomic<int> timeRequests{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                // Three columns by four rows, at most up to column 1115 and row 1505, so the
                // ranges stay inside the 6 by 6 meshes served above and no request can end with
                // 1003.
                MeshRange r{1110 + t, 1500 + i % 3, 1112 + t, 1503 + i % 3};
                // All callers use one window, and a mesh it already waits for is not counted
                // again. The sum of the returned counts is therefore the number of messages to
                // expect.
                queued += OVTrfSrvrDataDownload(w, kDataMessage, &r, 0);
                const MeshCode code = TrfCode(1110 + t, 1500 + i % 3);
                const std::string copy = Cached(code);
                if (copy != "<none>") {
                    EXPECT_EQ(copy, MeshBytes(code));
                }
                int time = 0;
                // The call may give no time while the request below is running, so the value is
                // checked only on success.
                if (OVTrfSrvrGetTime(&time)) {
                    EXPECT_EQ(time, 1435);
                }
                // A single time request in the middle of the run, which makes the time unknown
                // while the data requests go on.
                if (t == 0 && i == 2) timeRequests += OVTrfSrvrTimeDownload(w, kTimeMessage);
            }
        });
    }
    // The two sums are final only after all callers have ended, so the joins must come before the
    // loads.
    for (auto& c : callers) c.join();
    auto m = WaitMessages(w, kDataMessage, static_cast<std::size_t>(queued.load()));
    EXPECT_EQ(m.size(), static_cast<std::size_t>(queued.load()));
    for (const auto& msg : m) EXPECT_EQ(msg.result, 0u);
    EXPECT_EQ(WaitMessages(w, kTimeMessage, 1).size(), static_cast<std::size_t>(timeRequests.load()));
    EXPECT_EQ(Time(), 1435);
    // Blocks that arrived while the time request ran are stale; the others are whole.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) {
            const std::string copy = Cached(TrfCode(1110 + x, 1500 + y));
            if (copy != "<none>") {
                EXPECT_EQ(copy, MeshBytes(TrfCode(1110 + x, 1500 + y)));
            }
        }
}

}  // namespace
