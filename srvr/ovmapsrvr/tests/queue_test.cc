// The download queue without workers running: order, merging, limits.
#include "fixture.h"
#include "platform/registry.h"

namespace {

using MapSrvrQueue = MapSrvrFixture;

// The first row is h / 2. An odd height then steps to the row after it and an even height to the
// row before it, and the steps alternate outward. Height 5 gives 2, 3, 1, 4, 0 and height 4 gives
// 2, 1, 3, 0, so from height 1 up row 0 comes last.
TEST(MapSrvrRows, MiddleRowFirstThenOutward) {
    struct Case {
        int h;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {0, {}},
        {1, {0}},
        {2, {1, 0}},
        {3, {1, 2, 0}},
        {4, {2, 1, 3, 0}},
        {5, {2, 3, 1, 4, 0}},
        {6, {3, 2, 4, 1, 5, 0}},
        {7, {3, 4, 2, 5, 1, 6, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(SrvrRowOrder(c.h), c.rows);
    }
}

// Row offsets follow SrvrRowOrder and columns run upward within each row. Three rows give offsets
// 1, 2, 0, which added to first row 20 make 21, 22, 20.
TEST(MapSrvrRows, RangePositionsAndTheirBound) {
    std::vector<MeshPosition> out;
    const MeshRange small{10, 20, 11, 22};  // 2 columns, 3 rows: row 21 first, then 22, then 20
    ASSERT_TRUE(SrvrRangePositions(&small, &out));
    const std::vector<std::pair<int, int>> expected = {{10, 21}, {11, 21}, {10, 22}, {11, 22}, {10, 20}, {11, 20}};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].column, expected[i].first) << i;
        EXPECT_EQ(out[i].row, expected[i].second) << i;
    }

    // At most 65536 positions are accepted: 256 x 256 just fits, while 256 x 257 = 65792 is
    // refused. The INT32_MIN to INT32_MAX case spans 2^32 columns, a count that would wrap to 0 in
    // 32 bits.
    struct Case {
        MeshRange range;
        bool ok;
        std::size_t size;
    } cases[] = {
        {{0, 0, 65535, 0}, true, 65536},    // the bound along one side
        {{0, 0, 0, 65535}, true, 65536},
        {{0, 0, 65536, 0}, false, 0},       // one beyond
        {{0, 0, 255, 255}, true, 65536},    // the bound in all
        {{0, 0, 255, 256}, false, 0},
        {{5, 5, 4, 5}, false, 0},           // empty
        {{INT32_MIN, 0, INT32_MAX, 0}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.lastColumn << " x " << c.range.lastRow);
        // Three stale entries go in first, so the size check also shows that a refused range
        // empties the output and an accepted one replaces it.
        out.assign(3, MeshPosition{});
        EXPECT_EQ(SrvrRangePositions(&c.range, &out), c.ok);
        EXPECT_EQ(out.size(), c.size);
    }
    EXPECT_FALSE(SrvrRangePositions(nullptr, &out));
    EXPECT_TRUE(out.empty());
}

TEST(MapSrvrCodes, PackingOfEveryKind) {
    // Column 1234 (X), row 567 (Y), packed by the protocol's table; quarter kinds pack the
    // enclosing mesh (X / 4, Y / 4) with sub-number X % 4 + 10 * (Y % 4).
    const std::int32_t x = 1234, y = 567;
    auto pack = [](MapDataKind kind, std::uint32_t X, std::uint32_t Y) -> std::uint32_t {
        // Clearing 0x100 lets a quarter kind share the formula of its base kind; the caller has
        // already divided the position by 4.
        switch (kind & ~0x100u) {
            // The masks drop the bits that don't fit. With 10 bits for X, 1234 is packed as 1234 -
            // 1024 = 210, giving 0x3480 in the low half.
            case 0x10003: return ((Y << 22) & 0xFFC00000u) | ((X << 6) & 0xFFC0u);
            case 0x10004: return ((Y << 24) & 0xFF000000u) | ((X << 8) & 0xFF00u);
            case 0x10005: return ((Y << 26) & 0xFC000000u) | ((X << 10) & 0xFC00u);
            case 0x10011: return ((Y << 20) & 0xFFF00000u) | ((X << 4) & 0xFFF0u);
            case 0x10013:
                // Each coordinate is split into quotient and remainder by 5. Y 567 gives 113 and
                // 2, X 1234 gives 246 and 4, so the code is 0x07120F64.
                return (((Y / 5) << 20) & 0xFFF00000u) | (((Y % 5) << 16) & 0xF0000u) |
                       (((X / 5) << 4) & 0xFFF0u) | ((X % 5) & 0xFu);
            case 0x10021: return (Y << 16) ^ (X & 0xFFFFu);
        }
        return 0;
    };
    for (MapDataKind base : {0x10003u, 0x10004u, 0x10005u, 0x10011u, 0x10013u, 0x10021u}) {
        for (MapDataKind kind : {base, base | 0x100u}) {
            SCOPED_TRACE(kind);
            MeshCode code = 0;
            // Starting at -1 makes the check for sub-number 0 prove that the call wrote it.
            std::int32_t sub = -1;
            ASSERT_TRUE(MapSrvrMeshCode(x, y, kind, &code, &sub));
            if (kind & 0x100u) {
                // For 0x10021 with the quarter flag the enclosing mesh is X 308, Y 141, so the
                // expected code is 0x008D0134.
                EXPECT_EQ(code, pack(kind, x / 4, y / 4));
                EXPECT_EQ(sub, x % 4 + 10 * (y % 4));  // 2 + 10 * 3
            } else {
                EXPECT_EQ(code, pack(kind, x, y));
                EXPECT_EQ(sub, 0);
            }
        }
    }
    MeshCode code = 0;
    std::int32_t sub = 0;
    // Kinds outside the table are refused even though the position itself is good, including
    // numbers close to valid ones.
    for (MapDataKind kind : {0x10000u, 0x10002u, 0x10014u, 0x10006u, 0u}) EXPECT_FALSE(MapSrvrMeshCode(x, y, kind, &code, &sub));
}

// The fixture's registry is empty and no server address is set, so all 16 positions of the range
// are turned away with a result of 0.
TEST_F(MapSrvrQueue, NothingIsQueuedBeforeAnAddressIsKnown) {
    MeshRange r{0, 0, 3, 3};
    EXPECT_EQ(OVMapSrvrStartDownload(MakeWindow(), kDownloadMessage, &r, 0x10021, 0, 0), 0);
    EXPECT_TRUE(Queue().empty());
}

// Entry 0 is the newest, so the block wanted first has to be pushed last. Comparing entry by entry
// works because no worker takes anything from the queue meanwhile.
TEST_F(MapSrvrQueue, MiddleRowComesFirstEachFromItsFirstColumn) {
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    MeshRange r{10, 20, 11, 22};  // 2 columns, 3 rows
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10021, 0, 0), 6);
    auto q = Queue();
    ASSERT_EQ(q.size(), 6u);
    const std::int32_t rows[] = {21, 21, 22, 22, 20, 20};
    const std::int32_t cols[] = {10, 11, 10, 11, 10, 11};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q[i].code, Code21(cols[i], rows[i]));
        EXPECT_EQ(q[i].kind, 0x10021u);
        EXPECT_EQ(q[i].sub, 0);
        EXPECT_EQ(q[i].window, w);
        EXPECT_EQ(q[i].message, kDownloadMessage);
    }
}

// A request is recognised by its block together with its window and message. Repeating one moves
// it to the front without adding to the result, which counts new entries only.
TEST_F(MapSrvrQueue, TheViewQueuedLastStandsFirst) {
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    MeshRange outer{0, 0, 4, 0};
    MeshRange view{1, 0, 2, 0};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &outer, 0x10021, 0, 0), 5);
    // Both view blocks are queued already: they move to the front, nothing is counted.
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &view, 0x10021, 0, 0), 0);
    auto q = Queue();
    ASSERT_EQ(q.size(), 5u);
    // The view's columns 1 and 2 lead in their own order, and the untouched 0, 3, 4 keep theirs
    // behind them.
    const std::int32_t cols[] = {1, 2, 0, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q[i].code, Code21(cols[i], 0)) << i;

    // Another window asking for the same block is a request of its own.
    plat::HWND other = MakeWindow();
    // Column 3 is already queued for the first window. That entry stays, so the queue grows from 5
    // to 6.
    MeshRange one{3, 0, 3, 0};
    EXPECT_EQ(OVMapSrvrStartDownload(other, kDownloadMessage, &one, 0x10021, 0, 0), 1);
    q = Queue();
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[0].window, other);
    EXPECT_EQ(q[0].code, Code21(3, 0));
    // So is the same window with another message.
    EXPECT_EQ(OVMapSrvrStartDownload(other, kDownloadMessage + 1, &one, 0x10021, 0, 0), 1);
}

TEST_F(MapSrvrQueue, The501stRequestDropsTheOldest) {
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    // 500 columns in one row fill the queue exactly, without dropping anything yet.
    MeshRange row{0, 0, 499, 0};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &row, 0x10021, 0, 0), 500);
    auto q = Queue();
    ASSERT_EQ(q.size(), 500u);
    EXPECT_EQ(q.back().code, Code21(499, 0));  // pushed first: the oldest

    // One block of row 1 goes in at the front and pushes (499, 0) off the back, which leaves (498,
    // 0) as the oldest.
    MeshRange more{0, 1, 0, 1};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &more, 0x10021, 0, 0), 1);
    q = Queue();
    ASSERT_EQ(q.size(), 500u);
    EXPECT_EQ(q.front().code, Code21(0, 1));
    EXPECT_EQ(q.back().code, Code21(498, 0));
    // No message is posted for the dropped request.
    EXPECT_TRUE(WaitMessages(w, 1, 100).empty());
}

TEST_F(MapSrvrQueue, RangesThatGiveNoRequests) {
    StartServerAndClient();
    plat::HWND w = MakeWindow();
    MeshRange r{0, 0, 1, 1};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &r, 0x10002, 0, 0), 0);  // no mesh codes
    MeshRange empty{5, 5, 4, 5};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &empty, 0x10021, 0, 0), 0);
    // Both sides span 2^32 positions. Their product, 2^64, would wrap to 0 even in 64 bits, so
    // multiplying the sides alone can't expose this range.
    MeshRange huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, &huge, 0x10021, 0, 0), 0);
    EXPECT_EQ(OVMapSrvrStartDownload(w, kDownloadMessage, nullptr, 0x10021, 0, 0), 0);
    // A result of 0 also comes back when requests merge with queued ones, so the queue itself is
    // checked too.
    EXPECT_TRUE(Queue().empty());
}

TEST_F(MapSrvrQueue, CachedBlocksAreNotQueued) {
    StartServerAndClient();
    const std::string block = BlockBytes(0x10021, Code21(1, 0), 0);
    // The block goes straight into the cache with no server involved. Of columns 0 to 2 only
    // column 1 is then left out, hence the result of 2.
    ASSERT_TRUE(MapSrvrStoreBlock(MapSrvr(), 0x10021, Code21(1, 0), 0,
                                  reinterpret_cast<const std::uint8_t*>(block.data()),
                                  static_cast<std::uint32_t>(block.size())));
    MeshRange r{0, 0, 2, 0};
    EXPECT_EQ(OVMapSrvrStartDownload(MakeWindow(), kDownloadMessage, &r, 0x10021, 0, 0), 2);
    auto q = Queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].code, Code21(0, 0));
    EXPECT_EQ(q[1].code, Code21(2, 0));
}

TEST_F(MapSrvrQueue, AddressFromTheRegistryCannotBeReplaced) {
    // The key lands in the fixture's private registry, and it must be written before the first
    // client call that needs an address.
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, nullptr,
                                   plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    const char url[] = "https://127.0.0.1:9/registry";
    // sizeof counts the terminating zero, which belongs to the data of a REG_SZ value.
    ASSERT_EQ(plat::RegSetValueEx(key, "KALDO_NX_MAPURL", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(url),
                                  sizeof url),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);

    EXPECT_EQ(OVMapSrvrSetURL("https://127.0.0.1:9/other"), 0);
    MapSrvrState& s = MapSrvr();
    // The mutex guards the client state. It is held to the end of the test body and so is free
    // again before TearDown reloads the library.
    std::lock_guard lock(s.client.mutex);
    EXPECT_EQ(s.dataUrl, "https://127.0.0.1:9/registry?RCM=40");
    EXPECT_EQ(s.versionUrl, "https://127.0.0.1:9/registry?RCM=41");
}

// The user ID and password setters return the stored length plus one for the terminator: 5 for
// "user", 260 for a text cut to 259 characters, and 1 for null, which clears the earlier password.
// The path setter returns 1 although it cuts its text to 259, whereas an overlong address is
// refused whole.
TEST_F(MapSrvrQueue, SettingsKeepTheirBoundedText) {
    const std::string longText(300, 'u');
    EXPECT_EQ(OVMapSrvrSetUserID("user"), 5);
    EXPECT_EQ(OVMapSrvrSetPassword(longText.c_str()), 260);
    EXPECT_EQ(OVMapSrvrSetPassword(nullptr), 1);
    EXPECT_EQ(OVMapSrvrSetURL(std::string(253, 'h').c_str()), 0);
    EXPECT_EQ(OVMapServerSetPath(longText.c_str()), 1);
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    EXPECT_EQ(s.client.userId, "user");
    EXPECT_EQ(s.client.password, "");
    EXPECT_EQ(s.root.size(), 259u);
}

// The longest request is thus 84 + 43 = 127 characters.
TEST_F(MapSrvrQueue, AnAddressWhoseRequestsCannotBeSentIsRefused) {
    // A block request adds at most 43 characters to the address ("?RCM=40&type=00010021
    // &code=12345678&num=-33"), so 84 is the longest address taken; an "http:" address grows by
    // one character when it is rewritten to "https:".
    const std::string host = "https://127.0.0.1:9/";
    // Pads with 'a' to n characters in all. n must not be below the length of start, or the
    // unsigned subtraction wraps.
    auto address = [](const std::string& start, std::size_t n) { return start + std::string(n - start.size(), 'a'); };
    struct Case {
        std::string url;
        int result;
    } cases[] = {
        {address(host, 84), 1},
        {address(host, 85), 0},
        {address(host, 252), 0},
        {address("http://127.0.0.1:9/", 83), 1},
        {address("http://127.0.0.1:9/", 84), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.size());
        EXPECT_EQ(OVMapSrvrSetURL(c.url.c_str()), c.result);
    }
    // The refused ones left the last address taken.
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    // The 83-character address is the last one accepted in table order. It is stored with its
    // "http:" as given, so the extra character is allowed for before any rewriting shows here.
    EXPECT_EQ(s.dataUrl, address("http://127.0.0.1:9/", 83) + "?RCM=40");
    EXPECT_EQ(s.versionUrl, address("http://127.0.0.1:9/", 83) + "?RCM=41");
}

}  // namespace
