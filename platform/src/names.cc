/*
 * Folds and compares names by ASCII letter case alone, leaving other characters untouched, and
 * joins path parts.
 */
#include <cctype>

#include "internal.h"
#include "platform/text.h"

namespace plat {

std::string FoldCp932(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // Bytes 0x83 0x61 form one character; changing the 0x61 to 0x41 would turn it into another
        // one.
        if (IsCp932LeadByte(c)) {
            ++i;  // the trail byte may look like an ASCII letter
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

namespace internal {

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Bytes from 0x80 up must match exactly; only ASCII letters may differ in case.
        if (x != y && (x >= 0x80 || y >= 0x80 || std::toupper(x) != std::toupper(y))) return false;
    }
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // Keeps the root "/" from giving "//name".
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace internal
}  // namespace plat
