// The route result accessors on hand-written blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ovrtectrl.h"
#include "../result_blocks.h"
#include "request/rte_status.h"
#include "result/result_store.h"

namespace {

// A live result block holding `bytes`, freed at the end of the test.
class Held {
public:
    // The block must come from ResultAlloc, because the accessors refuse addresses that the store
    // did not hand out, however good the content.
    explicit Held(const datakit::Bytes& bytes) : p_(rte::ResultAlloc(bytes.size())) {
        std::memcpy(p_, bytes.data(), bytes.size());
    }
    // After release() the pointer is null, which OVRteFreeResult ignores.
    ~Held() { OVRteFreeResult(p_, nullptr); }
    const void* get() const { return p_; }
    // Hands the block to the caller, who must free it from now on.
    void* release() { void* p = p_; p_ = nullptr; return p; }

private:
    void* p_;
};

struct Point {
    int rc;
    std::string lon, lat;
    int toll;
};

// Reads one point into prefilled buffers. A missing terminator or an output left unwritten shows
// up as # characters or as the toll -7.
Point Polyline(const void* r, int route, std::uint32_t index) {
    char lon[16], lat[16];
    std::memset(lon, '#', sizeof lon);
    std::memset(lat, '#', sizeof lat);
    std::int32_t toll = -7;
    const int rc = OVRteGetPolylineData(r, route, index, lon, lat, &toll);
    // Without success the buffers may hold no NUL, so they must not be turned into strings.
    if (rc != 1) return {rc, "", "", toll};
    return {rc, lon, lat, toll};
}

struct Crossing {
    int rc;
    std::string lon, lat, name;
    int toll;
};

// Works as Polyline does for a crossing, with the name as a further text.
Crossing Cross(const void* r, int route, std::uint32_t index) {
    char lon[16], lat[16], name[32];
    std::memset(name, '#', sizeof name);
    std::int32_t toll = -7;
    const int rc = OVRteGetCrossData(r, route, index, lon, lat, name, &toll);
    if (rc != 1) return {rc, "", "", "", toll};
    return {rc, lon, lat, name, toll};
}

TEST(RouteResultAccessors, PolylinePointsOverAllSections) {
    Held r(blocks::ClientTable());
    EXPECT_EQ(OVRteGetPolylineCount(r.get(), 1), 6);
    struct Case {
        std::uint32_t index;
        const char* lon;
        const char* lat;
        int toll;
    };
    // The index starts at 1 and runs on through the sections: 1 to 4 lie in section 0, 5 and 6 in
    // section 1. The texts read degrees, then minutes, seconds and hundredths, so E139.455999 is
    // 139 degrees 45 minutes 59.99 seconds.
    const Case cases[] = {
        {1, "E139.450000", "N35.400000", 0},  // B0 itself
        {2, "E139.451098", "N35.400000", 1},  // 10.986" east, 0.007" north, toll road
        {3, "E139.455999", "N35.400000", 0},  // 59.996" east: cut, not carried into 46'
        {4, "E139.454500", "N35.400000", 0},  // advances to B1 before use
        {5, "E139.463000", "N35.403000", 0},  // section 1 starts again at its base entry 0
        {6, "E139.463002", "N35.403002", 0},  // 0.022" each way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Point p = Polyline(r.get(), 1, c.index);
        EXPECT_EQ(p.rc, 1);
        EXPECT_EQ(p.lon, c.lon);
        EXPECT_EQ(p.lat, c.lat);
        EXPECT_EQ(p.toll, c.toll);
    }
}

TEST(RouteResultAccessors, IndexZeroAndPastTheEndFindNothing) {
    Held r(blocks::ClientTable());
    EXPECT_EQ(Polyline(r.get(), 1, 0).rc, 0);
    // The block has six points and two crossings, so 7 and 3 are the first indexes past the end.
    EXPECT_EQ(Polyline(r.get(), 1, 7).rc, 0);
    EXPECT_EQ(rte::LastStatus(), rte::Status::NoPoint);
    EXPECT_EQ(Cross(r.get(), 1, 0).rc, 0);
    EXPECT_EQ(Cross(r.get(), 1, 3).rc, 0);
}

TEST(RouteResultAccessors, CrossingsWithAndWithoutNames) {
    Held r(blocks::ClientTable());
    EXPECT_EQ(OVRteGetCrossCount(r.get(), 1), 2);

    const Crossing first = Cross(r.get(), 1, 1);
    EXPECT_EQ(first.rc, 1);
    EXPECT_EQ(first.lon, "E139.451098");
    EXPECT_EQ(first.lat, "N35.400000");
    EXPECT_EQ(first.name, blocks::kTokyo);
    EXPECT_EQ(first.toll, 1);

    const Crossing second = Cross(r.get(), 1, 2);
    EXPECT_EQ(second.rc, 1);
    EXPECT_EQ(second.lon, "E139.463000");
    EXPECT_EQ(second.lat, "N35.403000");
    EXPECT_EQ(second.name, "");  // its entry has no name flag
    EXPECT_EQ(second.toll, 0);
}

TEST(RouteResultAccessors, DistancesAndTimes) {
    Held r(blocks::ClientTable());
    // The totals are sums over both sections: 1500 + 2000 metres and 120 + 200 for the time. The
    // highway figures come from section 0 alone, as section 1 has zeros.
    EXPECT_EQ(OVRteGetDistance(r.get(), 1), 3500);
    EXPECT_EQ(OVRteGetTime(r.get(), 1), 320);
    EXPECT_EQ(OVRteGetHighWayDistance(r.get(), 1), 1000);
    EXPECT_EQ(OVRteGetHighWayTime(r.get(), 1), 60);

    // The arrays have room for eleven sections; the block check refuses a block that announces
    // twelve.
    std::uint32_t d[11] = {}, t[11] = {}, hd[11] = {}, ht[11] = {};
    EXPECT_EQ(OVRteGetRouteCalcPointInfo(r.get(), 1, d, t, hd, ht), 2);
    EXPECT_EQ(d[0], 1500u);
    EXPECT_EQ(t[0], 120u);
    EXPECT_EQ(hd[0], 1000u);
    EXPECT_EQ(ht[0], 60u);
    EXPECT_EQ(d[1], 2000u);
    EXPECT_EQ(t[1], 200u);
    EXPECT_EQ(hd[1], 0u);
    EXPECT_EQ(ht[1], 0u);
}

// Every accessor answers "no route" for a route the table does not give.
void ExpectNoRoute(const void* r, int route) {
    // The counts, sums and section figures answer -1 here, while the point and crossing calls
    // answer 0, the same as for an index that is not found.
    SCOPED_TRACE(route);
    std::uint32_t a[11], b[11], c[11], d[11];
    EXPECT_EQ(OVRteGetPolylineCount(r, route), -1);
    EXPECT_EQ(OVRteGetCrossCount(r, route), -1);
    EXPECT_EQ(OVRteGetDistance(r, route), -1);
    EXPECT_EQ(OVRteGetTime(r, route), -1);
    EXPECT_EQ(OVRteGetHighWayDistance(r, route), -1);
    EXPECT_EQ(OVRteGetHighWayTime(r, route), -1);
    EXPECT_EQ(OVRteGetRouteCalcPointInfo(r, route, a, b, c, d), -1);
    EXPECT_EQ(Polyline(r, route, 1).rc, 0);
    EXPECT_EQ(Cross(r, route, 1).rc, 0);
}

TEST(RouteResultAccessors, RouteTableEntries) {
    Held r(blocks::ThreeEntryTable());
    ExpectNoRoute(r.get(), 0);
    ExpectNoRoute(r.get(), 1);  // 0xFFFFFFFF
    ExpectNoRoute(r.get(), 2);  // 0
    ExpectNoRoute(r.get(), 4);  // past the count
    ExpectNoRoute(r.get(), -1);
    // The status is that of the latest call, here the one for route -1.
    EXPECT_EQ(rte::LastStatus(), rte::Status::NoRoute);
    // The two empty entries before it do not shift the numbering: the good route is still number
    // 3.
    EXPECT_EQ(OVRteGetDistance(r.get(), 3), 3500);
    EXPECT_EQ(Polyline(r.get(), 3, 6).lat, "N35.403002");
}

TEST(RouteResultAccessors, BareRecordIsTheRouteWhateverTheNumber) {
    Held r(blocks::TwoSectionRecord());
    // A record without a table in front has nothing to select from, so even 0 and -5 give the
    // route that a table would refuse.
    for (int route : {0, 1, 2, 99, -5}) {
        SCOPED_TRACE(route);
        EXPECT_EQ(OVRteGetDistance(r.get(), route), 3500);
        EXPECT_EQ(OVRteGetPolylineCount(r.get(), route), 6);
        EXPECT_EQ(Cross(r.get(), route, 1).name, blocks::kTokyo);
    }
}

TEST(RouteResultAccessors, EmptySectionOffsetEndsTheWalk) {
    // Three sections announced; section 1's offset is 0, section 2 points at the second section.
    datakit::ByteWriter w(blocks::ClientTable());
    w.putU32le(blocks::ClientWord(3), 3);
    w.putU32le(blocks::ClientWord(9), 0);
    w.putU32le(blocks::ClientWord(10), blocks::Layout::kSection1);
    Held r(w.bytes());
    // Only the four points of section 0 count. Section 2 leads to a real section with two more,
    // but the walk ends at the empty offset before it.
    EXPECT_EQ(OVRteGetPolylineCount(r.get(), 1), 4);
    EXPECT_EQ(OVRteGetCrossCount(r.get(), 1), 1);
    EXPECT_EQ(OVRteGetHighWayDistance(r.get(), 1), 1000);
    EXPECT_EQ(Polyline(r.get(), 1, 5).rc, 0);
    // The section figures report all three, with zeros for the empty one.
    std::uint32_t d[11], t[11], hd[11], ht[11];
    // The fill makes a write past the third element visible.
    std::memset(d, 0xAB, sizeof d);
    // Unlike the walk over the points, this call goes on after the empty section and fills in
    // section 2 as well.
    EXPECT_EQ(OVRteGetRouteCalcPointInfo(r.get(), 1, d, t, hd, ht), 3);
    EXPECT_EQ(d[0], 1500u);
    EXPECT_EQ(d[1], 0u);
    EXPECT_EQ(t[1], 0u);
    EXPECT_EQ(hd[1], 0u);
    EXPECT_EQ(ht[1], 0u);
    EXPECT_EQ(d[2], 2000u);
    EXPECT_EQ(d[3], 0xABABABABu);  // nothing written past the section count
}

TEST(RouteResultAccessors, FirstPointWithBaseAdvanceUsesEntryOne) {
    // Section 0's first point gets x bit 15: it lies on B1, and so do the rest of the section's
    // points until p4, which advances past the table's end.
    datakit::ByteWriter w(blocks::ClientTable());
    // This is the x half of the first point. Bit 15 moves on to the next base entry before the
    // point is used, and the remaining bits give offset 0, so the point lies on B1 itself.
    const std::size_t p1 = blocks::ClientWord(blocks::Layout::kSection0 + 17);
    w.putU16le(p1, 0x8000);
    const std::size_t p4 = blocks::ClientWord(blocks::Layout::kSection0 + 20);
    // The fourth point normally makes the step to B1. That step is already taken, and the section
    // has no third base entry, so its bit must go.
    w.putU16le(p4, 0);
    Held r(w.bytes());
    EXPECT_EQ(Polyline(r.get(), 1, 1).lon, "E139.454500");
    // B1 lies at 45 seconds; 45 + 10.986 = 55.986, cut to 55.98.
    EXPECT_EQ(Polyline(r.get(), 1, 2).lon, "E139.455598");  // B1 + 10.986"
}

TEST(RouteResultAccessors, CutHundredthsAtBothEnds) {
    // Latitude offset 1 is 0.0073": 7 ms cut to "00" (rounding would give "01").
    // Longitude offset 5461 is 59.996": "5999" (rounding would carry to 46'00").
    Held r(blocks::ClientTable());
    // The unit differs by axis: 1 step is 0.0073 seconds of latitude, while 59.996 / 5461 gives
    // about 0.011 seconds of longitude.
    const Point p2 = Polyline(r.get(), 1, 2);
    EXPECT_EQ(p2.lat, "N35.400000");
    const Point p3 = Polyline(r.get(), 1, 3);
    EXPECT_EQ(p3.lon, "E139.455999");
}

TEST(RouteResultAccessors, CrossingNameBlocks) {
    struct Case {
        const char* what;
        std::uint16_t blockSize;
        std::uint16_t length;
        std::string bytes;  // 16 bytes of the name field
        std::string name;   // what the caller receives
    };
    // The single-byte A shifts the double-byte characters by one, so the sixteenth byte is 0x8C,
    // the first half of a pair. The length 15 is for the bytes after the A.
    const std::string longName = "A" + std::string("\x8C\xF0\x8D\xB7\x93\x5F\x96\xBC"
                                                   "\x8F\xCC\x92\xB7\x82\xA2\x8C", 15);
    // The block size includes the 4 bytes of its two header fields: a name of 4 bytes needs 8, so
    // a size of 7 is too small, while 20 just holds 16 bytes of text.
    const Case cases[] = {
        {"block smaller than the name", 7, 4, blocks::kTokyo, ""},
        {"length 0", 20, 0, blocks::kTokyo, ""},
        {"shorter length than the text", 20, 2, blocks::kTokyo, "\x93\x8C"},
        {"16 bytes exactly", 20, 16, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"length above 16 copies 16", 24, 20, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        // The 16th byte is the first half of a double-byte character: cut before it.
        {"double-byte character at the end", 24, 17, longName, longName.substr(0, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datakit::ByteWriter w(blocks::ClientTable());
        // The name block begins with its size, followed by the text length at byte 2 and the text
        // at byte 4.
        const std::size_t nb = blocks::ClientWord(blocks::Layout::kSection0 + 24);
        w.putU16le(nb, c.blockSize);
        w.putU16le(nb + 2, c.length);
        datakit::Bytes bytes = w.take();
        std::memcpy(bytes.data() + nb + 4, c.bytes.data(), 16);
        Held r(bytes);
        const Crossing x = Cross(r.get(), 1, 1);
        // A name that cannot be used does not make the crossing fail; the caller gets the position
        // with an empty name.
        EXPECT_EQ(x.rc, 1);
        EXPECT_EQ(x.name, c.name);
    }
}

TEST(RouteResultAccessors, NullAndReleasedResultsAreRefused) {
    // The temporary gives up its block before it is destroyed, so the pointer is still live after
    // this line and is freed by the next one.
    void* freed = Held(blocks::ClientTable()).release();
    OVRteFreeResult(freed, nullptr);
    // The content is a good block, so the refusal rests on the address alone.
    const datakit::Bytes foreign = blocks::ClientTable();  // never handed out by the library
    for (const void* r : {static_cast<const void*>(nullptr), static_cast<const void*>(freed),
                          static_cast<const void*>(foreign.data())}) {
        ExpectNoRoute(r, 1);
        // ExpectNoRoute ends with a crossing call, and that call's status is read here.
        EXPECT_EQ(rte::LastStatus(), rte::Status::UnknownResult);
    }
}

TEST(RouteResultAccessors, NullOutputsAreRefused) {
    Held r(blocks::ClientTable());
    char lon[16], lat[16];
    std::int32_t toll;
    EXPECT_EQ(OVRteGetPolylineData(r.get(), 1, 1, nullptr, lat, &toll), 0);
    EXPECT_EQ(OVRteGetPolylineData(r.get(), 1, 1, lon, lat, nullptr), 0);
    EXPECT_EQ(OVRteGetCrossData(r.get(), 1, 1, lon, lat, nullptr, &toll), 0);
    std::uint32_t a[11];
    // Sharing one array among the other outputs does no harm, since the null in third place
    // already ends the call.
    EXPECT_EQ(OVRteGetRouteCalcPointInfo(r.get(), 1, a, a, nullptr, a), -1);
    EXPECT_EQ(rte::LastStatus(), rte::Status::NullArgument);
}

TEST(RouteResultAccessors, FreeResultIgnoresNullAndUnknownBlocks) {
    // The count covers the whole process, so the test compares it with its own starting value
    // rather than with 0.
    const std::size_t before = rte::ResultLiveCount();
    OVRteFreeResult(nullptr, nullptr);
    int notOurs = 0;
    OVRteFreeResult(&notOurs, nullptr);
    void* block = Held(blocks::ClientTable()).release();
    // The second argument of OVRteFreeResult is a block of the same store and is released together
    // with the first.
    void* tolls = rte::ResultAlloc(84);
    EXPECT_EQ(rte::ResultLiveCount(), before + 2);
    OVRteFreeResult(block, tolls);
    EXPECT_EQ(rte::ResultLiveCount(), before);
    OVRteFreeResult(block, tolls);  // a second release does nothing
    EXPECT_EQ(rte::ResultLiveCount(), before);
}

TEST(RouteResultAccessors, TollAccessorsAnswerEmptyForAResultWithoutTollData) {
    Held r(blocks::ClientTable());
    using TextFn = int (*)(const void*, std::int32_t, std::int32_t, char*);
    // The eight text accessors share one signature, so a single loop can check them all.
    const TextFn texts[] = {OVRteGetEnterName, OVRteGetEnterRosen, OVRteGetEnterTime,
                            OVRteGetExitName,  OVRteGetExitRosen,  OVRteGetExitTime,
                            OVRteGetETCInfo,   OVRteGetETCDetailInfo};
    for (TextFn f : texts) {
        char text[260];
        // The fill shows that the accessor writes the terminator itself.
        std::memset(text, 'x', sizeof text);
        // A live result without toll data is a success with an empty text; an unknown result
        // answers 0.
        EXPECT_EQ(f(r.get(), 0, 0, text), 1);
        EXPECT_EQ(text[0], '\0');
        EXPECT_EQ(f(nullptr, 0, 0, text), 0);
        EXPECT_EQ(rte::LastStatus(), rte::Status::UnknownResult);
    }
    char text[260] = "x";
    EXPECT_EQ(OVRteGetStartTime(r.get(), text), 1);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(OVRteGetStartTime(nullptr, text), 0);
    EXPECT_EQ(OVRteGetNormalCharge(r.get(), 0, 2), 0);
    EXPECT_EQ(OVRteGetETCCharge(r.get(), 1, 5), 0);
    EXPECT_EQ(OVRteTollWayChargeCount(r.get(), 0), 0);
    // For the count, 0 means no charges and -1 an unknown result, so a caller can tell the two
    // apart.
    EXPECT_EQ(OVRteTollWayChargeCount(nullptr, 0), -1);
}

}  // namespace
