// The polyline and crossing lists: unpacked from route 1 of the held result through the route
// engine's accessors on request, read by index. They are copies: they stay until the next fill
// of the same list, also when the result they came from is released.
#include <cstring>
#include <new>

#include "ovrtectrl.h"
#include "qmrtv20/errors.h"
#include "qmrtv20/qmrtctrl.h"

namespace qmrt {

using namespace plat;

namespace {

constexpr std::size_t kCoordinateText = 16;
constexpr std::size_t kNameText = 32;
// The smallest part of a result block that one shape point takes.
constexpr std::uint32_t kShapePointBytes = 4;

// Takes the array's length from its type, so a text that fills the array without a closing zero is
// still read only to its end.
template <std::size_t N>
std::string Bounded(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

}  // namespace

// The vectors run in parallel: one index means the same element in each. Names are filled for
// crossings only and stay empty for the polyline.
void CQMRT20Ctrl::RouteList::Clear() {
    x.clear();
    y.clear();
    name.clear();
    toll.clear();
}

// Fills the list completely or leaves it empty. The callback gets element numbers from 1 and has
// to answer 1; any other answer discards what was read so far and returns -1. A count of 0 is a
// valid, empty list and returns 0.
template <class Fill>
std::int32_t CQMRT20Ctrl::FillList(RouteList& list, std::int32_t count, bool named, Fill fill) {
    list.Clear();
    // Every element lies in the held block: a count the block cannot hold is not the route's.
    if (count < 0 || static_cast<std::uint64_t>(count) > resultSize_ / kShapePointBytes) return -1;
    try {
        const std::size_t n = static_cast<std::size_t>(count);
        list.x.reserve(n);
        list.y.reserve(n);
        list.toll.reserve(n);
        if (named) list.name.reserve(n);
        for (std::int32_t i = 1; i <= count; ++i) {
            // Zeroed anew for each element, so an output the accessor leaves untouched reads as
            // empty and not as the previous element's text.
            char lon[kCoordinateText] = {}, lat[kCoordinateText] = {}, name[kNameText] = {};
            std::int32_t toll = 0;
            if (fill(static_cast<std::uint32_t>(i), lon, lat, name, &toll) != 1) {
                list.Clear();
                return -1;
            }
            list.x.push_back(Bounded(lon));
            list.y.push_back(Bounded(lat));
            if (named) list.name.push_back(Bounded(name));
            list.toll.push_back(toll);
        }
    } catch (const std::bad_alloc&) {
        // Memory can run out halfway through the pushes, when the vectors differ in length.
        list.Clear();
        return -1;
    }
    return count;
}

// Clears before looking for a result, so a failed request leaves an empty list and not the points
// of an earlier route.
std::int32_t CQMRT20Ctrl::GetPolylineData() {
    polyline_.Clear();
    if (!result_) return -1;
    return FillList(polyline_, OVRteGetPolylineCount(result_, 1), false,
                    [&](std::uint32_t i, char* lon, char* lat, char*, std::int32_t* toll) {
                        return OVRteGetPolylineData(result_, 1, i, lon, lat, toll);
                    });
}

std::int32_t CQMRT20Ctrl::GetCrossListData() {
    cross_.Clear();
    if (!result_) return -1;
    return FillList(cross_, OVRteGetCrossCount(result_, 1), true,
                    [&](std::uint32_t i, char* lon, char* lat, char* name, std::int32_t* toll) {
                        return OVRteGetCrossData(result_, 1, i, lon, lat, name, toll);
                    });
}

// Takes the length from toll, which is filled for both lists. The empty list is refused separately
// because count - 1 would wrap around in the range text. Indexes start at 0 here, so index 0 is
// the engine's element 1.
std::size_t CQMRT20Ctrl::ListIndex(const RouteList& list, std::int32_t index) const {
    if (!AmbientUserMode()) GetNotSupported();
    const std::size_t count = list.toll.size();
    if (count == 0) Refuse(kTextIndex);
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        Refuse(std::string(kTextIndex) + "(0-" + std::to_string(count - 1) + ")");
    return static_cast<std::size_t>(index);
}

std::int32_t CQMRT20Ctrl::GetPointCount() {
    if (!AmbientUserMode()) GetNotSupported();
    return static_cast<std::int32_t>(polyline_.toll.size());
}

// ListIndex refuses a bad index before the vector is accessed; the vector's own operator does not
// check.
std::string CQMRT20Ctrl::GetPointX(std::int32_t index) { return polyline_.x[ListIndex(polyline_, index)]; }
std::string CQMRT20Ctrl::GetPointY(std::int32_t index) { return polyline_.y[ListIndex(polyline_, index)]; }
std::int32_t CQMRT20Ctrl::GetPointTollRoad(std::int32_t index) { return polyline_.toll[ListIndex(polyline_, index)]; }

std::int32_t CQMRT20Ctrl::GetCrossListCount() {
    if (!AmbientUserMode()) GetNotSupported();
    return static_cast<std::int32_t>(cross_.toll.size());
}

std::string CQMRT20Ctrl::GetCrossX(std::int32_t index) { return cross_.x[ListIndex(cross_, index)]; }
std::string CQMRT20Ctrl::GetCrossY(std::int32_t index) { return cross_.y[ListIndex(cross_, index)]; }
// Safe to index by toll's length because GetCrossListData fills this list with names.
std::string CQMRT20Ctrl::GetCrossName(std::int32_t index) { return cross_.name[ListIndex(cross_, index)]; }
std::int32_t CQMRT20Ctrl::GetCrossTollRoad(std::int32_t index) { return cross_.toll[ListIndex(cross_, index)]; }

// The list texts are read-only: a write is refused whatever the index or text.
void CQMRT20Ctrl::SetListText(std::int32_t, const std::string&) { SetNotSupported(); }

}  // namespace qmrt
