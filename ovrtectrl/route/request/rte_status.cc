// Internal result codes of the route engine's interface layer: the implementation.
#include "request/rte_status.h"

namespace rte {

namespace {
// Holds one process-wide status, which each call of the setter replaces, and turns status values
// into fixed English texts for logs and tests.
Status g_last = Status::Ok;
}

// The texts are string literals, so the caller may keep the pointer and must not free it.
const char* StatusName(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::NullArgument: return "null argument";
        case Status::UnknownResult: return "unknown or released result";
        case Status::NoRoute: return "no such route";
        case Status::NoPoint: return "no such point";
        case Status::BlockTooSmall: return "block too small";
        case Status::BlockTooLarge: return "block too large";
        case Status::TooManySections: return "too many sections";
        case Status::BadOffset: return "offset outside the block";
        case Status::BadBaseIndex: return "base index outside the base table";
        case Status::BadCrossing: return "crossing entry or name outside the block";
        case Status::NoMemory: return "out of memory";
        case Status::ServerFailed: return "server library failed";
        case Status::ServerResultBad: return "server result refused";
        case Status::CalculationFailed: return "local calculation failed";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new enumerator lacks a text.
    return "?";
}

void SetLastStatus(Status s) { g_last = s; }
Status LastStatus() { return g_last; }

}  // namespace rte
