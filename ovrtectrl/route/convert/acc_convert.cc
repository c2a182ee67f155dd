// The regulation conversion of the converter's file mode.
#include "acc_convert.h"

namespace rte {

// Not converted yet: every regulation file fails.
std::int32_t cnv_acc(const char*, std::span<const std::uint8_t>, std::span<const std::uint8_t>) { return -1; }

}  // namespace rte
