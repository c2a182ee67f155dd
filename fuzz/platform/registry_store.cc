// The registry store's file parser on damaged input: it must not crash, and whatever it reads
// must be written back in a form that reads again to the same thing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../../platform/src/registry_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace plat::internal;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegTree tree;
    if (ParseRegistry(text, tree).newerVersion) return 0;
    const std::string once = FormatRegistry(tree);
    RegTree again;
    const RegParseResult second = ParseRegistry(once, again);
    if (second.newerVersion || second.problemCount != 0) std::abort();
    if (FormatRegistry(again) != once) std::abort();
    return 0;
}
