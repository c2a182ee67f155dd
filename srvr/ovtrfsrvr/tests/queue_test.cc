// The request queue, with every worker kept busy so that what is queued stays queued; the mesh
// values sent to the server; the server address.
#include <cmath>

#include "fixture.h"
#include "platform/registry.h"

namespace {

using TrfSrvrQueue = TrfSrvrFixture;

// The secondary mesh code of a point by the definition of the regional mesh codes (JIS X 0410):
// primary mesh of 40 minutes of latitude by 1 degree of longitude, divided 8 x 8.
int JisSecondaryMesh(double lat, double lon) {
    // For Tokyo Station, 35.681236 * 1.5 is 53.52, so p is 53 and the rest 0.52 * 8 gives q = 4.
    // The longitude 139.767125 gives u = 39 and v = 6, and the digits join to 533946.
    const int p = static_cast<int>(std::floor(lat * 1.5));
    const int u = static_cast<int>(std::floor(lon - 100));
    const int q = static_cast<int>(std::floor((lat * 1.5 - p) * 8));
    const int v = static_cast<int>(std::floor((lon - 100 - u) * 8));
    return p * 10000 + u * 100 + q * 10 + v;
}

TEST(TrfSrvrMeshValue, DigitsOfTheRegionalSecondaryMesh) {
    EXPECT_EQ(TrfSrvrRegionalMeshCode(TrfCode(kTokyoColumn, kTokyoRow)), 0x533946u);
    // Points across the country: the mesh position in 1/8 degree by 5 minutes from the absolute
    // origin, and the code by the standard's definition, written in decimal.
    struct Point {
        const char* name;
        double lat, lon;
    } points[] = {
        {"Tokyo Station", 35.681236, 139.767125}, {"Sapporo", 43.068661, 141.350755},
        {"Naha", 26.212401, 127.679144},          {"Kagoshima", 31.583900, 130.541400},
        {"Wakkanai", 45.416200, 141.673000},      {"Ishigaki", 24.340600, 124.155600},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.name);
        // Tokyo Station again: 139.767125 * 8 is 1118.1 and (35.681236 + 90) * 12 is 1508.2, hence
        // column 1118 and row 1508.
        const auto column = static_cast<std::int32_t>(std::floor(p.lon * 8));
        const auto row = static_cast<std::int32_t>(std::floor((p.lat + 90) * 12));
        MeshCode code = 0;
        std::int32_t sub = -1;
        MeshPosition pos{column, row};
        ASSERT_TRUE(MeshCodeFromPosition(&pos, kTrfDataKind, &code, &sub));
        // Ties the TrfCode helper to the library's own conversion, since the other tests build
        // their expected codes with it.
        EXPECT_EQ(code, TrfCode(column, row));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", TrfSrvrRegionalMeshCode(code));
        // Compared as text because the client's code holds decimal digits in hex places: 0x533946
        // and the decimal 533946 are different numbers with the same digits.
        EXPECT_EQ(std::string(hex), std::to_string(JisSecondaryMesh(p.lat, p.lon)));
    }
}

TEST(TrfSrvrQueryText, AccessTextsArePercentEncoded) {
    EXPECT_EQ(TrfSrvrQueryText("Az09-._~"), "Az09-._~");
    // A space becomes %20 and not a plus sign, and the percent sign is itself encoded, so that the
    // text can be decoded without ambiguity.
    EXPECT_EQ(TrfSrvrQueryText("a&b=c d%/+?#"), "a%26b%3Dc%20d%25%2F%2B%3F%23");
    EXPECT_EQ(TrfSrvrQueryText("\x82\xa0"), "%82%A0");  // CP932 bytes
    EXPECT_EQ(TrfSrvrQueryText(""), "");
}

// With an empty registry and no address given, both calls return 0 before a range is looked at or
// an entry is made.
TEST_F(TrfSrvrQueue, NothingIsQueuedBeforeTheClientHasAnAddress) {
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 2, 2};
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 0);
    EXPECT_EQ(OVTrfSrvrTimeDownload(w, kTimeMessage), 0);
    EXPECT_TRUE(Queue().empty());
}

TEST_F(TrfSrvrQueue, RowsFromTheMiddleOutwardColumnsAscending) {
    StartServerAndClient();
    OccupyWorkers();
    plat::HWND w = MakeWindow();
    struct Case {
        std::int32_t h;
        std::vector<std::int32_t> rows;
    } cases[] = {{3, {1, 2, 0}}, {4, {2, 1, 3, 0}}, {5, {2, 3, 1, 4, 0}}};
    std::int32_t firstRow = 1500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        MeshRange r{1110, firstRow, 1111, firstRow + c.h - 1};
        ASSERT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 2 * c.h);
        auto q = Queue();
        // The requests of the earlier cases are still queued behind the new ones, so the size is
        // only a lower bound and just the first 2 * h entries are compared.
        ASSERT_GE(q.size(), static_cast<std::size_t>(2 * c.h));
        std::size_t i = 0;
        for (std::int32_t row : c.rows) {
            for (std::int32_t col : {1110, 1111}) {
                const MeshCode code = TrfCode(col, firstRow + row);
                EXPECT_EQ(q[i].code, code) << i;
                EXPECT_EQ(q[i].kind, kTrfDataKind);
                EXPECT_EQ(q[i].type, kTrfDataType);
                EXPECT_EQ(q[i].mesh, TrfSrvrRegionalMeshCode(code));
                EXPECT_EQ(q[i].window, w);
                EXPECT_EQ(q[i].message, kDataMessage);
                ++i;
            }
        }
        // A step of 10 exceeds the tallest case of 5 rows, so no mesh is asked for twice; a
        // repeated one would be moved and not counted.
        firstRow += 10;
    }
}

TEST_F(TrfSrvrQueue, AnAlreadyQueuedRequestMovesToTheFront) {
    StartServerAndClient();
    OccupyWorkers();
    plat::HWND a = MakeWindow();
    plat::HWND b = MakeWindow();
    MeshRange row{1110, 1500, 1113, 1500};
    ASSERT_EQ(OVTrfSrvrDataDownload(a, kDataMessage, &row, 0), 4);
    // Entry 0 is column 1110, so the last column of the row sits at index 3, the furthest from the
    // front.
    ASSERT_EQ(Queue()[3].code, TrfCode(1113, 1500));
    // Same window and message: moved, not counted.
    MeshRange last{1113, 1500, 1113, 1500};
    EXPECT_EQ(OVTrfSrvrDataDownload(a, kDataMessage, &last, 0), 0);
    auto q = Queue();
    ASSERT_EQ(q.size(), 4u);
    // The order 1110, 1111, 1112, 1113 has become 1113, 1110, 1111, 1112: the entries ahead of the
    // moved one shift back by one and keep their order.
    EXPECT_EQ(q[0].code, TrfCode(1113, 1500));
    EXPECT_EQ(q[1].code, TrfCode(1110, 1500));
    EXPECT_EQ(q[3].code, TrfCode(1112, 1500));
    // Another window, or another message, is a request of its own.
    EXPECT_EQ(OVTrfSrvrDataDownload(b, kDataMessage, &last, 0), 1);
    EXPECT_EQ(OVTrfSrvrDataDownload(a, kDataMessage + 7, &last, 0), 1);
    EXPECT_EQ(Queue().size(), 6u);

    // The time request likewise.
    EXPECT_EQ(OVTrfSrvrTimeDownload(a, kTimeMessage), 1);
    // None of the four is new, so the count is 0, yet each moves to the front and the time request
    // ends up behind them.
    EXPECT_EQ(OVTrfSrvrDataDownload(a, kDataMessage, &row, 0), 0);
    EXPECT_EQ(Queue()[0].type, kTrfDataType);
    // A time request returns 1 even when it was only moved; the size of 7 (4 + 1 + 1 + 1) is what
    // shows that no second entry was made.
    EXPECT_EQ(OVTrfSrvrTimeDownload(a, kTimeMessage), 1);
    q = Queue();
    EXPECT_EQ(q.size(), 7u);
    EXPECT_EQ(q[0].type, kTrfSrvrTimeType);
    EXPECT_EQ(q[0].kind, 0u);
    EXPECT_EQ(q[0].code, 0u);
}

TEST_F(TrfSrvrQueue, The501stRequestDropsTheOldest) {
    StartServerAndClient();
    OccupyWorkers();
    plat::HWND w = MakeWindow();
    MeshRange range{1000, 1400, 1024, 1419};  // 25 x 20
    ASSERT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &range, 0), 500);
    auto q = Queue();
    ASSERT_EQ(q.size(), 500u);
    const TrfSrvrQueueEntry oldest = q.back();
    // Entry 498 is the last but one of 500, and so becomes the last once the oldest is gone.
    const TrfSrvrQueueEntry second = q[498];
    // This mesh lies outside the range above, so it is a new key and needs a place of its own.
    MeshRange one{1100, 1500, 1100, 1500};
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &one, 0), 1);
    q = Queue();
    ASSERT_EQ(q.size(), 500u);
    EXPECT_EQ(q[0].code, TrfCode(1100, 1500));
    EXPECT_EQ(q.back().code, second.code);
    // Every mesh of the range was queued once, so the dropped code may not appear anywhere.
    for (const auto& e : q) EXPECT_NE(e.code, oldest.code);
}

TEST_F(TrfSrvrQueue, RangesThatQueueNothing) {
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    // The right column 4 lies before the left column 5.
    MeshRange empty{5, 5, 4, 5};
    // 4096 x 4096 would be 16,777,216 meshes; the whole range is refused rather than cut down to
    // what the queue holds.
    MeshRange huge{0, 0, 4095, 4095};
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &empty, 0), 0);
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &huge, 0), 0);
    EXPECT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, nullptr, 0), 0);
    EXPECT_TRUE(Queue().empty());
}

// Writes to the registry that SetUp set aside for the test. The tests call it before their first
// call into the client.
void WriteRegistry(const std::vector<std::pair<const char*, std::string>>& values) {
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, nullptr, 0,
                                   plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    // The length of a REG_SZ value includes its terminating zero, hence size() + 1.
    for (const auto& [name, value] : values)
        ASSERT_EQ(plat::RegSetValueEx(key, name, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                                      static_cast<plat::DWORD>(value.size() + 1)),
                  plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

TEST_F(TrfSrvrQueue, AnAddressFromTheRegistryCannotBeReplaced) {
    StartServer();
    WriteRegistry({{"KALDO_NX_USERID", "kaldo id"}, {"KALDO_NX_PASSWD", "p&w"}, {"KALDO_NX_URL", BaseUrl()}});
    EXPECT_EQ(OVTrfSrvrSetURL("https://127.0.0.1:9/other"), 0);
    // The registry's address and access account are used.
    EXPECT_EQ(FetchTime(), 0);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    // Unencoded, the & in the password would end the parameter early and start another one.
    EXPECT_EQ(log[0].target(), "/trf?RCM=51&accessid=kaldo%20id&accesspasswd=p%26w&type=0");
    EXPECT_EQ(Time(), 1435);
}

TEST_F(TrfSrvrQueue, WithoutAllThreeRegistryValuesTheHostGivesTheAddress) {
    StartServer();
    // KALDO_NX_PASSWD is left out on purpose.
    WriteRegistry({{"KALDO_NX_USERID", "kaldo"}, {"KALDO_NX_URL", "https://127.0.0.1:9/registry"}});
    plat::HWND w = MakeWindow();
    EXPECT_EQ(OVTrfSrvrTimeDownload(w, kTimeMessage), 0);
    EXPECT_EQ(OVTrfSrvrSetURL(BaseUrl().c_str()), 1);
    EXPECT_EQ(FetchTime(), 0);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    // The user id is empty although the registry holds one: an incomplete set of values is ignored
    // as a whole, not merged with the host's address.
    EXPECT_EQ(log[0].target(), "/trf?RCM=51&accessid=&accesspasswd=&type=0");
}

TEST_F(TrfSrvrQueue, AddressLengthLimits) {
    StartServer();
    EXPECT_EQ(OVTrfSrvrSetURL(("https://127.0.0.1/" + std::string(235, 'a')).c_str()), 0);
    EXPECT_EQ(OVTrfSrvrSetURL(nullptr), 0);

    // A data request adds 52 characters to the address ("?RCM=50&accessid=&accesspasswd=
    // &type=100&mesh=533946"), a time request 38: an address of 76 characters, whose data
    // requests would be 128 long, is refused, and so is every longer one.
    ServeMesh(TrfCode(kTokyoColumn, kTokyoRow), MeshBytes(1));
    // Pads the address to exactly n characters whatever the length of the server's port. The
    // subtraction is unsigned, so n must be greater than the length of the base address.
    auto address = [&](std::size_t n) { return server.BaseUrl() + "/" + std::string(n - server.BaseUrl().size() - 1, 'x'); };
    EXPECT_EQ(OVTrfSrvrSetURL(address(76).c_str()), 0);
    EXPECT_EQ(OVTrfSrvrSetURL(("https://127.0.0.1/" + std::string(234, 'a')).c_str()), 0);
    EXPECT_EQ(FetchTime(), -1);  // no address: nothing is asked
    EXPECT_EQ(server.CountRequests("RCM="), 0);
    // 75 + 52 makes a data request of 127 characters, the longest that is still accepted.
    ASSERT_EQ(OVTrfSrvrSetURL(address(75).c_str()), 1);
    EXPECT_EQ(Download(kTokyoColumn, kTokyoRow), 0);
    EXPECT_EQ(Cached(TrfCode(kTokyoColumn, kTokyoRow)), MeshBytes(1));
    // A refused address leaves the one in use.
    EXPECT_EQ(OVTrfSrvrSetURL(address(76).c_str()), 0);
    // Only the arrival of an answer is asked for here; the log below shows which address the
    // request used.
    EXPECT_GE(FetchTime(), 0);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    // The logged target is the request without the server's base address, so its length is the
    // full 127 less that part.
    EXPECT_EQ(log[0].target().size(), 127u - server.BaseUrl().size());
    // rfind from position 0 tests for a prefix. The query must follow the padding of the
    // 75-character address at once; the refused address would have had one more x.
    EXPECT_EQ(log[1].target().rfind("/" + std::string(75 - server.BaseUrl().size() - 1, 'x') + "?RCM=51&", 0), 0u)
        << log[1].target();
}

}  // namespace
