// Feeds dictionary texts to the hierarchy line walk (running names and ids) and to the word
// matching of the search, with words taken from the input's first line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hierarchy.h"
#include "nlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lf = text.find('\n');
    const std::string_view words = lf == std::string_view::npos ? text : text.substr(0, lf);
    // The cut is by bytes, so a five-byte line gives words of two and three bytes, a one-byte line
    // leaves w1 empty, and a multi-byte character may be split.
    const std::string_view w1 = words.substr(0, words.size() / 2);
    const std::string_view w2 = words.substr(words.size() / 2);
    qmsrch::RunningName rn;
    qmsrch::RunningId rid;
    qmsrch::ForEachHierarchyLine(text, [&](std::uint32_t, std::string_view line) {
        rid.Apply(line);
        if (rn.Apply(line)) {
            for (int align = 1; align <= 2; ++align) {
                const std::size_t a = qmsrch::ReverseFindWord(rn.name(), w1, align);
                const std::size_t b = qmsrch::ReverseFindWord(rn.name(), w2, align);
                // Not found is ruled out first: npos plus an empty word's length would exceed the
                // name's size and trap. A match may end exactly at the name's end.
                if (a != std::string_view::npos && a + w1.size() > rn.name().size())
                    __builtin_trap();
                if (b != std::string_view::npos && b + w2.size() > rn.name().size())
                    __builtin_trap();
            }
            // Runs one level past the current one; a start equal to the name's length passes.
            for (int k = 0; k <= rn.level() + 1; ++k)
                if (rn.start(k) > rn.name().size()) __builtin_trap();
        }
        // Outside the branch above, so the id's bound is also checked after lines for which
        // rn.Apply returned false.
        if (rid.id().size() > qmsrch::kRunningBufferMax) __builtin_trap();
        return true;
    });
    return 0;
}
