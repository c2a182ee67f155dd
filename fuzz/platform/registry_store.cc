// The registry store's file parser on damaged input: it must not crash, and whatever it reads
// must be written back in a form that reads again to the same thing; the damaged lines it keeps
// are the only problems of the second reading.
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
    std::size_t kept = tree.kept.size();
    auto count = [&](auto& self, const RegNode& node) -> void {
        kept += node.kept.size();
        for (const auto& [name, child] : node.keys) self(self, *child);
    };
    for (const RegNode& root : tree.roots) count(count, root);
    if (second.newerVersion || second.problemCount != kept) std::abort();
    if (FormatRegistry(again) != once) std::abort();
    return 0;
}
