// The line parser of the place hierarchy files and the running name and id of a walk.
#include "hierarchy.h"

#include <cstring>

namespace qmsrch {
namespace {
constexpr std::array<std::size_t, kHierarchyLevels> kIdOffsets = {0, 2, 5, 8};
}  // namespace

std::optional<HierarchyLine> ParseHierarchyLine(std::string_view line) {
    if (line.empty() || line[0] < '0' || line[0] > '3') return std::nullopt;
    return HierarchyLine{line[0] - '0', line.substr(1)};
}

void ForEachHierarchyLine(std::string_view text,
                          const std::function<bool(std::uint32_t, std::string_view)>& fn) {
    std::uint32_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) return;
        if (!fn(number, text.substr(at, lf - at))) return;
        ++number;
        at = lf + 1;
    }
}

bool RunningName::Apply(std::string_view line) {
    const auto parsed = ParseHierarchyLine(line);
    valid_ = false;
    if (!parsed) return false;  // its level is unknown: the lines after it are judged as before
    const int l = parsed->level;
    const std::size_t at = start_[static_cast<std::size_t>(l)];
    if (l > depth_ || parsed->text.size() > kRunningBufferMax - at) {
        if (l < depth_) depth_ = l;
        return false;
    }
    std::memcpy(buf_.data() + at, parsed->text.data(), parsed->text.size());
    length_ = at + parsed->text.size();
    buf_[length_] = 0;
    start_[static_cast<std::size_t>(l) + 1] = length_;
    depth_ = l + 1;
    level_ = l;
    textLength_ = parsed->text.size();
    valid_ = true;
    return true;
}

bool RunningId::Apply(std::string_view line) {
    const auto parsed = ParseHierarchyLine(line);
    valid_ = false;
    if (!parsed) return false;  // its level is unknown: the lines after it are judged as before
    const int l = parsed->level;
    const std::size_t at = kIdOffsets[static_cast<std::size_t>(l)];
    if (l > depth_ || parsed->text.size() > kRunningBufferMax - at) {
        if (l < depth_) depth_ = l;
        return false;
    }
    std::memcpy(buf_.data() + at, parsed->text.data(), parsed->text.size());
    buf_[at + parsed->text.size()] = 0;
    // The id is the buffer's text up to its first NUL, as the fixed buffer gives it.
    length_ = ::strnlen(buf_.data(), kRunningBufferMax);
    depth_ = l + 1;
    level_ = l;
    valid_ = true;
    return true;
}

}  // namespace qmsrch
