// The congestion conversion of the converter's file mode.
#include "jam_convert.h"

namespace rte {

// Not converted yet: every congestion file fails.
std::int32_t cnv_jam(const char*, std::span<const std::uint8_t>, std::span<const std::uint8_t>) { return -1; }

}  // namespace rte
