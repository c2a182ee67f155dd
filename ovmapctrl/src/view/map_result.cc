// The engine-wide result word and OVMapGetResult.
#include "map_result.h"
#include "export_guard.h"

namespace {
std::int32_t g_result = 0;
}

void MapStoreResult(std::int32_t code) { g_result = code; }

std::int32_t MapTakeResult() {
    // Copied before the clear, so a stored code is handed out once; a second call in a row returns
    // 0.
    std::int32_t code = g_result;
    g_result = 0;
    return code;
}

std::int32_t MapPeekResult() { return g_result; }

OVMAP_EXPORT int OVMapGetResult() try { return MapTakeResult(); } OVMAP_EXPORT_GUARD
