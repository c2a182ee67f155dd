// Toll, entrance/exit and start-time accessors of a route result, and the toll state kept for
// the results of the client calculation.
//
// A route result block carries routes, sections, points and crossings; nothing in it holds toll
// records, toll gate names, electronic toll texts or a start time. So for a live result the text
// and charge accessors answer what a result without such information has: empty texts and
// charge 0. The toll record count of a client result is that of its merged records, or -1 for a
// body that could not price the route's tolls (so that "not priced" does not read as "no toll");
// a server result has none. A null, released or foreign result is refused without being read.
#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <unordered_map>

#include "ovrtectrl.h"
#include "request/rte_status.h"
#include "result/result_store.h"
#include "toll/toll_access.h"

using namespace rte;

namespace {

struct KeptTolls {
    std::size_t records = 0;
    std::array<bool, 7> unpriced{};
};

std::mutex g_keptLock;
std::unordered_map<const void*, KeptTolls>& Kept() {
    static std::unordered_map<const void*, KeptTolls> kept;
    return kept;
}

bool Live(const void* result) {
    BlockSpan span;
    const bool live = ResultFind(result, span);
    SetLastStatus(live ? Status::Ok : Status::UnknownResult);
    return live;
}

// 1 with an empty text for a live result, 0 for any other handle.
int EmptyText(const void* result, char* text) {
    if (text) text[0] = '\0';
    if (!text) {
        SetLastStatus(Status::NullArgument);
        return 0;
    }
    return Live(result) ? 1 : 0;
}

}  // namespace

extern "C" {

OVRTE_API int OVRteGetEnterName(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetEnterRosen(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetEnterTime(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetExitName(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetExitRosen(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetExitTime(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetETCInfo(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetETCDetailInfo(const void* result, std::int32_t, std::int32_t, char* text) {
    return EmptyText(result, text);
}
OVRTE_API int OVRteGetStartTime(const void* result, char* text) {
    return EmptyText(result, text);
}

OVRTE_API std::int32_t OVRteGetNormalCharge(const void* result, std::int32_t, std::int32_t) {
    Live(result);
    return 0;
}
OVRTE_API std::int32_t OVRteGetETCCharge(const void* result, std::int32_t, std::int32_t) {
    Live(result);
    return 0;
}
// The toll records of a client result, -1 when the toll body of body index `body` (the body kind
// less 1, whose charges are column body + 1 of the records) could not price its tolls; 0 for a
// server result; -1 for a handle that is not a result, so that no record index passes the
// caller's range check.
OVRTE_API std::int32_t OVRteTollWayChargeCount(const void* result, std::int32_t body) {
    if (!Live(result)) return -1;
    std::lock_guard<std::mutex> lock(g_keptLock);
    const auto it = Kept().find(result);
    if (it == Kept().end()) return 0;
    if (body >= 0 && body + 1 < 7 && it->second.unpriced[static_cast<std::size_t>(body) + 1]) return -1;
    return static_cast<std::int32_t>(std::min<std::size_t>(it->second.records, 0x7FFFFFFF));
}

}  // extern "C"

namespace rte {

void RteTollKeepResult(const void* result, std::size_t records, const std::array<bool, 7>& unpriced) noexcept {
    std::lock_guard<std::mutex> lock(g_keptLock);
    try {
        Kept()[result] = {records, unpriced};
    } catch (const std::bad_alloc&) {
        Kept().erase(result);
    }
}

void RteTollForgetResult(const void* result) noexcept {
    std::lock_guard<std::mutex> lock(g_keptLock);
    Kept().erase(result);
}

}  // namespace rte
