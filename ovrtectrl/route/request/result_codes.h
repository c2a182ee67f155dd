// The codes a calculation answers its caller.
#pragma once

#include "ovrtectrl.h"

namespace rte {

// A calculation reports 0 or 1 for success (a section search sets 1), -1, or a search error
// code (32031 to 32243). The caller sees 0 for success, -69 to -63 unchanged, and
// kOVRteFailed for everything else; the calculation keeps its own code for the log.
constexpr int MapCalcResult(int code) {
    if (code == 0 || code == 1) return kOVRteOk;
    if (code >= -69 && code <= -63) return code;
    return kOVRteFailed;
}

}  // namespace rte
