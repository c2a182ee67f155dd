// The line parser of the place hierarchy files and the running name and id of a walk.
#include "hierarchy.h"

#include <cstring>

namespace qmsrch {
namespace {
constexpr std::array<std::size_t, kHierarchyLevels> kIdOffsets = {0, 2, 5, 8};

// The parsed line when its level is at most one below the last accepted line and its text fits
// the running buffer from the level's offset; else nullopt, and a refused level lowers `depth`
// so that the lines below it are refused too.
template <class OffsetOf>
std::optional<HierarchyLine> Admit(std::string_view line, int& depth, OffsetOf offsetOf) {
    const auto parsed = ParseHierarchyLine(line);
    if (!parsed)
        return std::nullopt;  // its level is unknown: the lines after it are judged as before
    const int l = parsed->level;
    if (l > depth || parsed->text.size() > kRunningBufferMax - offsetOf(l)) {
        if (l < depth) depth = l;
        return std::nullopt;
    }
    depth = l + 1;
    return parsed;
}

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
    valid_ = false;
    const auto parsed =
        Admit(line, depth_, [this](int l) { return start_[static_cast<std::size_t>(l)]; });
    if (!parsed) return false;
    const int l = parsed->level;
    const std::size_t at = start_[static_cast<std::size_t>(l)];
    std::memcpy(buf_.data() + at, parsed->text.data(), parsed->text.size());
    length_ = at + parsed->text.size();
    buf_[length_] = 0;
    start_[static_cast<std::size_t>(l) + 1] = length_;
    level_ = l;
    textLength_ = parsed->text.size();
    valid_ = true;
    return true;
}

bool RunningId::Apply(std::string_view line) {
    valid_ = false;
    const auto parsed =
        Admit(line, depth_, [](int l) { return kIdOffsets[static_cast<std::size_t>(l)]; });
    if (!parsed) return false;
    const std::size_t at = kIdOffsets[static_cast<std::size_t>(parsed->level)];
    std::memcpy(buf_.data() + at, parsed->text.data(), parsed->text.size());
    buf_[at + parsed->text.size()] = 0;
    // The id is the buffer's text up to its first NUL, as the fixed buffer gives it.
    length_ = ::strnlen(buf_.data(), kRunningBufferMax);
    level_ = parsed->level;
    valid_ = true;
    return true;
}

}  // namespace qmsrch
