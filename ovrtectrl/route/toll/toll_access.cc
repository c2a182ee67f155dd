// Toll, entrance/exit and start-time accessors of a server result.
//
// A route result block carries routes, sections, points and crossings; nothing in it holds toll
// records, toll gate names, electronic toll texts or a start time. So for a live result these
// answer what a result without such information has: empty texts, charge 0 and count 0. A null,
// released or foreign result is refused without being read.
#include "ovrtectrl.h"
#include "result_store.h"
#include "rte_status.h"

using namespace rte;

namespace {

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
// 0 toll records for a live result; -1 for a handle that is not one, so that no record index
// passes the caller's range check.
OVRTE_API std::int32_t OVRteTollWayChargeCount(const void* result, std::int32_t) {
    return Live(result) ? 0 : -1;
}

}  // extern "C"
