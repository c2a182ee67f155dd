// The route result accessors.
#include <cstring>

#include "ovrtectrl.h"
#include "result/result_reader.h"
#include "result/result_store.h"
#include "result/route_text.h"

namespace rte {
namespace {

// The live block behind a handle, with its route record found.
struct Route {
    // Borrows the stored block's bytes, so a Route must not outlive the block it was opened on.
    BlockView block{nullptr, 0};
    // Byte position of the route record within the block; 0 for a block that is a bare record.
    std::uint64_t record = 0;
    std::uint32_t sections = 0;
};

// The handle is looked up before a byte behind it is read, so an unknown pointer gives
// UnknownResult and is not dereferenced here.
Status OpenRoute(const void* result, std::int32_t route, Route& r) {
    BlockSpan span;
    if (!ResultFind(result, span)) return Status::UnknownResult;
    r.block = BlockView(span.data, span.size);
    return FindRoute(r.block, route, r.record, r.sections);
}

// Visits the sections in order up to the first empty offset. The visitor returns false to stop.
template <class Fn>
Status WalkSections(const Route& r, Fn&& fn) {
    for (std::uint32_t i = 0; i < r.sections; ++i) {
        SectionView s;
        const Status st = ReadSection(r.block, r.record, i, s);
        // An empty offset ends the walk as a success, so sections behind it are neither counted
        // nor searched.
        if (st == Status::NoRoute) break;
        if (st != Status::Ok) return st;
        // A stop by the visitor also returns Ok. A visitor that stops on an error has to record it
        // itself, as PointData does with readStatus.
        if (!fn(s)) break;
    }
    return Status::Ok;
}

// The return value differs by caller: the point calls fail with 0, while the counts and sums fail
// with -1 because 0 is a valid figure there.
int Fail(Status s, int value) {
    SetLastStatus(s);
    return value;
}

// Copies a crossing name: at most 16 bytes, stopping at a NUL and never cutting a double-byte
// character; always terminated.
void CopyCrossName(const std::uint8_t* src, std::size_t n, char* dst) {
    std::size_t i = 0;
    while (i < n && src[i] != 0) {
        const std::uint8_t c = src[i];
        // These are the Shift_JIS lead byte ranges; bytes from 0xA0 to 0xDF between them are
        // copied as single characters.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead) {
            // A lead byte without its second byte is dropped: with n = 16 and a lead byte at index
            // 15, 15 bytes are copied.
            if (i + 1 >= n || src[i + 1] == 0) break;
            dst[i] = static_cast<char>(c);
            dst[i + 1] = static_cast<char>(src[i + 1]);
            i += 2;
        } else {
            dst[i] = static_cast<char>(c);
            ++i;
        }
    }
    // The terminator may land at index n, so dst needs n + 1 bytes.
    dst[i] = '\0';
}

enum class PointKind { Polyline, Crossing };

// The point search over all sections of a route: the index counts all points (polyline) or the
// crossing points only (crossing), from 1.
int PointData(const void* result, std::int32_t route, std::uint32_t index, PointKind kind,
              char* longitude, char* latitude, char* name, std::int32_t* tollFlag) {
    // Only the crossing search writes a name, so the polyline call may pass null for it.
    if (!longitude || !latitude || !tollFlag || (kind == PointKind::Crossing && !name))
        return Fail(Status::NullArgument, 0);
    Route r;
    Status st = OpenRoute(result, route, r);
    if (st != Status::Ok) return Fail(st, 0);

    // These two run on across sections, whereas base and cross below restart in each one. If the
    // first section has 5 points, polyline index 7 is the second point of the next section. Index
    // 0 matches nothing and ends as NoPoint.
    std::uint32_t pointCounter = 1, crossCounter = 1;
    bool found = false;
    Status readStatus = Status::Ok;
    st = WalkSections(r, [&](const SectionView& s) {
        std::uint32_t base = 0, cross = 0;
        for (std::uint32_t p = 0; p < s.pointCount; ++p) {
            std::uint16_t x = 0, y = 0;
            r.block.u16(s.pointPos(p) + offsetof(RouteShapePoint, x), x);
            r.block.u16(s.pointPos(p) + offsetof(RouteShapePoint, y), y);
            const bool match = kind == PointKind::Polyline
                                   ? pointCounter == index
                                   : (x & kShapeXCrossing) && crossCounter == index;
            // The step comes before the base entry is used, because a flagged point already
            // belongs to the next entry. CheckSection counts in the same order, and the two must
            // stay alike.
            if (x & kShapeXNextBase) ++base;
            if (match) {
                RouteBasePoint bp{};
                std::uint32_t lon = 0, lat = 0;
                if (base >= s.baseCount ||
                    !r.block.u32(s.basePos(base) + offsetof(RouteBasePoint, lon), lon) ||
                    !r.block.u32(s.basePos(base) + offsetof(RouteBasePoint, lat), lat)) {
                    readStatus = Status::BadBaseIndex;
                    return false;
                }
                if (kind == PointKind::Crossing) {
                    // Emptied first, so a crossing without a usable name returns an empty string
                    // and still succeeds.
                    name[0] = '\0';
                    std::uint32_t flags = 0, nameWords = 0;
                    if (cross >= s.crossCount) {
                        readStatus = Status::BadCrossing;
                        return false;
                    }
                    r.block.u32(s.crossPos(cross) + offsetof(RouteCrossEntry, flags), flags);
                    r.block.u32(s.crossPos(cross) + offsetof(RouteCrossEntry, nameOffset),
                                nameWords);
                    if (flags & kCrossHasName) {
                        // The name offset counts 4-byte words from the crossing table's count
                        // word, not from the section start: an offset of 10 is 40 bytes into the
                        // table.
                        const std::uint64_t nb = s.crossTable + 4ull * nameWords;
                        std::uint16_t size = 0, length = 0;
                        // A name block whose size does not cover the text plus 4 bytes is passed
                        // over, leaving the name empty. Only text running past the end of the
                        // block is an error.
                        if (r.block.u16(nb + offsetof(RouteCrossName, blockSize), size) &&
                            r.block.u16(nb + offsetof(RouteCrossName, length), length) &&
                            size >= length + 4u) {
                            // The length is capped before the range test, so a longer name needs
                            // only its copied part inside the block. CheckSection applies the same
                            // cap.
                            const std::size_t n = length < kCrossNameMax ? length : kCrossNameMax;
                            const std::uint64_t at = nb + offsetof(RouteCrossName, name);
                            if (!r.block.fits(at, n)) {
                                readStatus = Status::BadCrossing;
                                return false;
                            }
                            CopyCrossName(r.block.at(at), n, name);
                        }
                    }
                }
                // The coordinates are read as unsigned words and turned back into signed values
                // here, which keeps negative ones intact.
                bp.lon = static_cast<std::int32_t>(lon);
                bp.lat = static_cast<std::int32_t>(lat);
                ShapePointTexts(bp, x, y, longitude, latitude);
                *tollFlag = (y & kShapeYTollRoad) ? 1 : 0;
                found = true;
                return false;
            }
            // Counted after the match test, so that during the test cross is the table index of
            // this point's own crossing and crossCounter its number in the route.
            if (x & kShapeXCrossing) {
                ++crossCounter;
                ++cross;
            }
            ++pointCounter;
        }
        return true;
    });
    // The walk's own failure is tested first, then the one the visitor left, since a stopped walk
    // reports Ok. NoPoint is left for an index beyond the last point or crossing.
    if (st != Status::Ok) return Fail(st, 0);
    if (readStatus != Status::Ok) return Fail(readStatus, 0);
    if (!found) return Fail(Status::NoPoint, 0);
    SetLastStatus(Status::Ok);
    return 1;
}

// Sums a section figure, or counts points, over the sections of a route.
template <class Fn>
int SumOverSections(const void* result, std::int32_t route, Fn&& value) {
    // Uses the same walk as PointData, so a count covers the sections that the point search can
    // reach.
    Route r;
    Status st = OpenRoute(result, route, r);
    if (st != Status::Ok) return Fail(st, -1);
    std::uint32_t sum = 0;
    st = WalkSections(r, [&](const SectionView& s) {
        sum += value(r.block, s);
        return true;
    });
    if (st != Status::Ok) return Fail(st, -1);
    SetLastStatus(Status::Ok);
    return static_cast<int>(sum);
}

// FindRoute has already checked that the whole record header fits, so the read needs no test of
// its own for an offset inside that header.
int RecordWord(const void* result, std::int32_t route, std::size_t offset) {
    Route r;
    const Status st = OpenRoute(result, route, r);
    if (st != Status::Ok) return Fail(st, -1);
    std::uint32_t v = 0;
    r.block.u32(r.record + offset, v);
    SetLastStatus(Status::Ok);
    return static_cast<int>(v);
}

// Takes the arguments SumOverSections passes to its callback and is handed over directly. The
// total over a route is the highest index that OVRteGetCrossData can find.
std::uint32_t CrossingsOf(const BlockView& b, const SectionView& s) {
    std::uint32_t n = 0;
    for (std::uint32_t p = 0; p < s.pointCount; ++p) {
        std::uint16_t x = 0;
        b.u16(s.pointPos(p), x);
        if (x & kShapeXCrossing) ++n;
    }
    return n;
}

}  // namespace
}  // namespace rte

using namespace rte;

extern "C" {

// The result is also the highest valid index for OVRteGetPolylineData, which counts from 1.
OVRTE_API int OVRteGetPolylineCount(const void* result, std::int32_t route) {
    return SumOverSections(result, route,
                           [](const BlockView&, const SectionView& s) { return s.pointCount; });
}

OVRTE_API int OVRteGetPolylineData(const void* result, std::int32_t route, std::uint32_t index,
                                   char* longitude, char* latitude, std::int32_t* tollFlag) {
    return PointData(result, route, index, PointKind::Polyline, longitude, latitude, nullptr,
                     tollFlag);
}

OVRTE_API int OVRteGetCrossCount(const void* result, std::int32_t route) {
    return SumOverSections(result, route, CrossingsOf);
}

OVRTE_API int OVRteGetCrossData(const void* result, std::int32_t route, std::uint32_t index,
                                char* longitude, char* latitude, char* name,
                                std::int32_t* tollFlag) {
    return PointData(result, route, index, PointKind::Crossing, longitude, latitude, name,
                     tollFlag);
}

// Distance and time come from the route record itself, not from adding up its sections; the
// highway figures below are summed because they are read per section.
OVRTE_API int OVRteGetDistance(const void* result, std::int32_t route) {
    return RecordWord(result, route, offsetof(RouteRecordHeader, distance));
}

OVRTE_API int OVRteGetTime(const void* result, std::int32_t route) {
    return RecordWord(result, route, offsetof(RouteRecordHeader, time));
}

OVRTE_API int OVRteGetHighWayDistance(const void* result, std::int32_t route) {
    return SumOverSections(result, route,
                           [](const BlockView&, const SectionView& s) { return s.words[2]; });
}

OVRTE_API int OVRteGetHighWayTime(const void* result, std::int32_t route) {
    return SumOverSections(result, route,
                           [](const BlockView&, const SectionView& s) { return s.words[3]; });
}

// Each array needs room for every section of the record, which FindRoute limits to
// kRouteMaxSections. The return value is the number of elements written. On a failure part way
// through, the elements of earlier sections have already been written.
OVRTE_API int OVRteGetRouteCalcPointInfo(const void* result, std::int32_t route,
                                         std::uint32_t* distance, std::uint32_t* time,
                                         std::uint32_t* highwayDistance,
                                         std::uint32_t* highwayTime) {
    if (!distance || !time || !highwayDistance || !highwayTime)
        return Fail(Status::NullArgument, -1);
    Route r;
    Status st = OpenRoute(result, route, r);
    if (st != Status::Ok) return Fail(st, -1);
    // Unlike the other walks this one does not end at an empty section: such a section gives
    // zeros and the later ones are still reported.
    for (std::uint32_t i = 0; i < r.sections; ++i) {
        // Must be a fresh object in each pass: ReadSection leaves it untouched for an empty
        // offset, and its zeros are what gets reported.
        SectionView s;
        st = ReadSection(r.block, r.record, i, s);
        if (st != Status::Ok && st != Status::NoRoute) return Fail(st, -1);
        distance[i] = s.words[0];
        time[i] = s.words[1];
        highwayDistance[i] = s.words[2];
        highwayTime[i] = s.words[3];
    }
    SetLastStatus(Status::Ok);
    return static_cast<int>(r.sections);
}

}  // extern "C"
