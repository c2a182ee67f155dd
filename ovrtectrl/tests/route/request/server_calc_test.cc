// The hand-over to the route server library, with a test double in its place, and the check
// that a server block passes before the engine keeps it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../result_blocks.h"
#include "ovrtectrl.h"
#include "ovrtesrvr.h"
#include "request/rte_status.h"
#include "request/server_link.h"
#include "result/result_reader.h"
#include "result/result_store.h"

namespace {

// The double's canned answer and what it saw.
struct Double {
    // Anything but 0 is returned before the outputs are written.
    int code = 0;
    datakit::Bytes block;        // handed out as a malloc'd copy when code is 0
    bool nullBuffer = false;     // answer success without a buffer
    std::uint32_t sections = 0;
    std::vector<unsigned char> requestSeen;
    int calls = 0;
    int frees = 0;
    // Kept to compare addresses: the wrapper has to free this very pointer and give its caller a
    // different one.
    void* handedOut = nullptr;
    bool freedWhatItHandedOut = false;
    std::string userId, password;
    int setterAnswer = 0;
};
// The server interface is made of plain function pointers without a context argument, so the
// double keeps its state in a global that SetUp resets.
Double g;

int DoubleCalculation(void* request, void** buffer, std::uint32_t* size, std::uint32_t* sections) {
    ++g.calls;
    const auto* p = static_cast<const unsigned char*>(request);
    // The bytes are copied during the call, so the test can compare them after the wrapper has
    // returned.
    g.requestSeen.assign(p, p + sizeof(RteCalcRequest));
    if (g.code != 0) return g.code;
    *sections = g.sections;
    if (g.nullBuffer) {
        *buffer = nullptr;
        *size = 0;
        return 0;
    }
    // malloc(0) may return null, which would look like the answer without a buffer. Asking for at
    // least one byte keeps the empty block a case of its own.
    void* b = std::malloc(g.block.size() ? g.block.size() : 1);
    if (!g.block.empty()) std::memcpy(b, g.block.data(), g.block.size());
    g.handedOut = b;
    *buffer = b;
    *size = static_cast<std::uint32_t>(g.block.size());
    return 0;
}
void DoubleFree(void* buffer) {
    ++g.frees;
    // The address is compared before the release, as a freed pointer's value should no longer be
    // used.
    if (buffer == g.handedOut) g.freedWhatItHandedOut = true;
    std::free(buffer);
}
int DoubleUser(const char* t) { g.userId = t; return g.setterAnswer; }
int DoublePassword(const char* t) { g.password = t; return g.setterAnswer; }

const rte::ServerApi kDouble{DoubleCalculation, DoubleFree, DoubleUser, DoublePassword};

class ServerCalculation : public ::testing::Test {
protected:
    void SetUp() override {
        g = Double{};
        // The pointer itself is handed over, and kDouble lives at namespace scope, so it outlasts
        // the tests.
        rte::SetServerApi(&kDouble);
        // All bytes get a known value, because the hand-over is checked with memcmp over the whole
        // record.
        std::memset(&request, 0, sizeof request);
        std::strcpy(request.dataPath, "https://route.example/calc");
        std::strcpy(request.points[0].x, "E139.4500000");
        std::strcpy(request.points[0].y, "N35.4000000");
        request.drgsFlag = 2;
        std::strcpy(request.time, "202401311230");
    }
    // Null takes the double out again; the ServerStandIn test runs without this fixture and
    // expects the linked library's own answer.
    void TearDown() override { rte::SetServerApi(nullptr); }

    RteCalcRequest request;
};

TEST_F(ServerCalculation, SuccessCopiesTheBlockAndFreesTheServerBuffer) {
    g.block = blocks::ClientTable();
    g.sections = 2;
    void* result = nullptr;
    std::uint32_t size = 0, sections = 0;
    ASSERT_EQ(OVRteCalculationServer(&request, &result, &size, &sections), 0);
    EXPECT_EQ(g.calls, 1);
    // The whole request reaches the server unchanged.
    ASSERT_EQ(g.requestSeen.size(), sizeof request);
    EXPECT_EQ(std::memcmp(g.requestSeen.data(), &request, sizeof request), 0);
    EXPECT_TRUE(g.freedWhatItHandedOut);
    // The caller gets a copy from the engine's own store; the server's buffer is already released
    // at this point.
    EXPECT_NE(result, g.handedOut);
    EXPECT_EQ(size, g.block.size());
    EXPECT_EQ(sections, 2u);
    EXPECT_EQ(std::memcmp(result, g.block.data(), size), 0);
    EXPECT_EQ(OVRteGetDistance(result, 1), 3500);
    EXPECT_EQ(OVRteGetPolylineCount(result, 1), 6);
    OVRteFreeResult(result, nullptr);
    // Once freed, the address is unknown to the store and the accessor answers -1 instead of
    // reading the block.
    EXPECT_EQ(OVRteGetDistance(result, 1), -1);
}

TEST_F(ServerCalculation, ServerCodesPassUnchanged) {
    // These codes do not go through MapCalcResult, which would turn 1 into 0 and -1 into -100.
    for (int code : {1, 5, 12345, -1, -63, -100, -4711, kOVRteSrvNoServer}) {
        SCOPED_TRACE(code);
        g.code = code;
        // The outputs start with recognisable values, so a write on the failure path would show.
        void* result = &request;  // must stay untouched
        std::uint32_t size = 99, sections = 7;
        EXPECT_EQ(OVRteCalculationServer(&request, &result, &size, &sections), code);
        EXPECT_EQ(result, &request);
        EXPECT_EQ(size, 99u);
        EXPECT_EQ(sections, 7u);
        EXPECT_EQ(rte::LastStatus(), rte::Status::ServerFailed);
    }
    // On failure the double hands out no buffer, so there is nothing to free.
    EXPECT_EQ(g.frees, 0);
}

TEST_F(ServerCalculation, SuccessWithoutABufferFails) {
    g.nullBuffer = true;
    void* result = nullptr;
    std::uint32_t size = 0;
    // The section count is optional for the caller. The double writes it without a check, so the
    // wrapper must pass a variable of its own when the caller gives null.
    EXPECT_EQ(OVRteCalculationServer(&request, &result, &size, nullptr), kOVRteFailed);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(rte::LastStatus(), rte::Status::ServerResultBad);
}

TEST_F(ServerCalculation, NullArgumentsFailWithoutCallingTheServer) {
    void* result = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(OVRteCalculationServer(nullptr, &result, &size, nullptr), kOVRteFailed);
    EXPECT_EQ(OVRteCalculationServer(&request, nullptr, &size, nullptr), kOVRteFailed);
    EXPECT_EQ(OVRteCalculationServer(&request, &result, nullptr, nullptr), kOVRteFailed);
    // The arguments are checked before the hand-over, so the double has not been called once.
    EXPECT_EQ(g.calls, 0);
}

// Damaged blocks, each made from the good client block by one change.
struct Damage {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*apply)(datakit::Bytes&);
    rte::Status status;
};

// Overwrites four bytes at byte offset at, low byte first. The bytes move into a writer and back,
// so b has to be assigned again at the end.
void Put32(datakit::Bytes& b, std::size_t at, std::uint32_t v) {
    datakit::ByteWriter w(std::move(b));
    w.putU32le(at, v);
    b = w.take();
}
void Put16(datakit::Bytes& b, std::size_t at, std::uint32_t v) {
    datakit::ByteWriter w(std::move(b));
    w.putU16le(at, v);
    b = w.take();
}
using blocks::ClientWord;
using L = blocks::Layout;

// Each entry changes one property of a good block and names the status that the check must give
// for it. ClientWord turns a word number within the route record into a byte offset of the whole
// block, and the section layouts are added to it as word numbers.
const Damage kDamages[] = {
    {"empty block", [](datakit::Bytes& b) { b.clear(); }, rte::Status::BlockTooSmall},
    {"three bytes", [](datakit::Bytes& b) { b.resize(3); }, rte::Status::BlockTooSmall},
    {"table count past the block",
     [](datakit::Bytes& b) { Put32(b, 0, 0x80000000u | 0x10000000u); },
     rte::Status::BlockTooSmall},
    {"record offset past the block", [](datakit::Bytes& b) { Put32(b, 4, 0x00FFFFF0u); },
     rte::Status::BadOffset},
    {"record header cut off", [](datakit::Bytes& b) { b.resize(16 + 40); },
     rte::Status::BadOffset},
    {"twelve sections", [](datakit::Bytes& b) { Put32(b, ClientWord(3), 12); },
     rte::Status::TooManySections},
    {"section offset past the block",
     [](datakit::Bytes& b) { Put32(b, ClientWord(8), 0x40000000u); }, rte::Status::BadOffset},
    {"section offset behind an empty one",
     [](datakit::Bytes& b) {
         // Section 1 is made empty and section 2 gets a wild offset. The accessors stop at an
         // empty section, but the check must look at the offsets behind it too.
         Put32(b, ClientWord(3), 3);
         Put32(b, ClientWord(9), 0);
         Put32(b, ClientWord(10), 5000);
     },
     rte::Status::BadOffset},
    {"base table offset outside",
     [](datakit::Bytes& b) { Put32(b, ClientWord(L::kSection0 + 8), 100000); },
     rte::Status::BadOffset},
    {"point count past the block",
     [](datakit::Bytes& b) { Put32(b, ClientWord(L::kSection0 + 16), 0x40000000u); },
     rte::Status::BlockTooSmall},
    {"crossing count past the block",
     [](datakit::Bytes& b) { Put32(b, ClientWord(L::kSection1 + 17), 1000); },
     rte::Status::BlockTooSmall},
    {"point advancing past the base table",
     [](datakit::Bytes& b) { Put16(b, ClientWord(L::kSection0 + 19), 5461 | 0x8000); },
     rte::Status::BadBaseIndex},
    {"section without base points",
     [](datakit::Bytes& b) { Put32(b, ClientWord(L::kSection1 + 11), 0); },
     rte::Status::BadBaseIndex},
    {"more crossing points than entries",
     [](datakit::Bytes& b) { Put16(b, ClientWord(L::kSection0 + 17), 0x4000); },
     rte::Status::BadCrossing},
    {"name block outside the block",
     [](datakit::Bytes& b) { Put32(b, ClientWord(L::kSection0 + 23), 0x01000000u); },
     rte::Status::BadCrossing},
    {"name text cut off by the block end",
     [](datakit::Bytes& b) {
         // Section 1's entry gets a name block at the block's last word.
         const std::uint32_t lastWord = static_cast<std::uint32_t>(b.size() / 4 - 1);
         // The flag 0x8000 says that the entry has a name.
         Put32(b, ClientWord(L::kSection1 + 18), 0x8000);
         // The name offset counts words from the start of the section's crossing entries, so the 4
         // words before the record, the section's own start and the 17 words up to its entries are
         // taken off.
         Put32(b, ClientWord(L::kSection1 + 19), lastWord - (4 + L::kSection1 + 17));
         // The upper half of the last word is the name length. Its 16 bytes of text would begin
         // exactly where the block ends.
         Put16(b, b.size() - 2, 16);
     },
     rte::Status::BadCrossing},
};

TEST_F(ServerCalculation, DamagedBlocksAreRefusedAndFreed) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        // A fresh double for each case keeps freedWhatItHandedOut from carrying over from the case
        // before.
        g = Double{};
        g.block = blocks::ClientTable();
        d.apply(g.block);
        EXPECT_EQ(rte::CheckResultBlock(g.block.data(), g.block.size()), d.status);
        // The number of live blocks is compared afterwards, so a copy made for a refused block and
        // not released would be found.
        const std::size_t live = rte::ResultLiveCount();
        void* result = nullptr;
        std::uint32_t size = 0;
        EXPECT_EQ(OVRteCalculationServer(&request, &result, &size, nullptr), kOVRteFailed);
        // The caller's code is the same for all damages; the status tells which one it was.
        EXPECT_EQ(rte::LastStatus(), d.status);
        EXPECT_EQ(result, nullptr);
        EXPECT_TRUE(g.freedWhatItHandedOut);
        EXPECT_EQ(rte::ResultLiveCount(), live);
    }
}

TEST(ResultBlockCheck, GoodBlocksPass) {
    const datakit::Bytes good[] = {blocks::ClientTable(), blocks::ThreeEntryTable(),
                                   blocks::TwoSectionRecord()};
    for (const auto& b : good) EXPECT_EQ(rte::CheckResultBlock(b.data(), b.size()), rte::Status::Ok);
    // A table of several routes where one entry is bad fails as a whole.
    datakit::ByteWriter w(blocks::ThreeEntryTable());
    // Entries start at byte 4, so byte 8 is route 2, which was empty. Route 3 is still good, but
    // the block is refused.
    w.putU32le(8, 0x7FFFFFF0u);
    EXPECT_EQ(rte::CheckResultBlock(w.bytes().data(), w.size()), rte::Status::BadOffset);
}

TEST(ResultBlockCheck, OversizedBlockIsRefusedBeforeReading) {
    const datakit::Bytes b = blocks::ClientTable();
    // The size given is larger than the real block, so the check has to refuse by the number
    // alone; reading up to it would leave the buffer.
    EXPECT_EQ(rte::CheckResultBlock(b.data(), rte::kMaxResultBytes + 1), rte::Status::BlockTooLarge);
}

TEST_F(ServerCalculation, CredentialsGoToTheServerLibraryUnchanged) {
    // 17 and -3 stand for any answer: the setters return the library's code without mapping it.
    g.setterAnswer = 17;
    EXPECT_EQ(OVRteSetUserID("driver"), 17);
    EXPECT_EQ(OVRteSetPassword("s3cret"), 17);
    EXPECT_EQ(g.userId, "driver");
    EXPECT_EQ(g.password, "s3cret");
    g.setterAnswer = -3;
    EXPECT_EQ(OVRteSetPassword(""), -3);
}

// No double is installed here, so the calls reach the library linked into the test.
TEST(ServerStandIn, NoServerCodeReachesTheCaller) {
    RteCalcRequest request{};
    void* result = nullptr;
    std::uint32_t size = 0, sections = 9;
    EXPECT_EQ(OVRteCalculationServer(&request, &result, &size, &sections), kOVRteSrvNoServer);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(sections, 9u);
    EXPECT_EQ(OVRteSetUserID("u"), kOVRteSrvOk);
    EXPECT_EQ(OVRteSetPassword("p"), kOVRteSrvOk);
}

}  // namespace
