// The lines of the place hierarchy files (names, codes, readings): one level digit 0..3 and a
// text per line, in depth-first order, and the running name and running id that a walk over
// them keeps. Lines are untrusted: a line with a level digit outside 0..3, a level deeper than
// one below the last accepted line, or a text that would not fit the 1,023-byte running buffer
// is refused; it still counts as a line, and the lines below it are refused too until a line
// of its level or above is accepted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qmsrch {

inline constexpr std::size_t kRunningBufferMax = 1023;
inline constexpr int kHierarchyLevels = 4;

struct HierarchyLine {
    int level;
    std::string_view text;
};

// The level digit and text of one line (without its LF); nullopt without a digit 0..3.
std::optional<HierarchyLine> ParseHierarchyLine(std::string_view line);

// Calls `fn(lineNumber, line)` for each LF-ended line of `text`, counting from 0; a last line
// without its LF is not seen. `fn` returns false to stop the walk.
void ForEachHierarchyLine(std::string_view text,
                          const std::function<bool(std::uint32_t, std::string_view)>& fn);

// The full name of each line of a name file: the level texts one after another.
class RunningName {
public:
    // Applies the next line; false when it is refused (the name is then not valid).
    bool Apply(std::string_view line);
    bool valid() const { return valid_; }
    int level() const { return level_; }
    std::size_t textLength() const { return textLength_; }
    std::string_view name() const { return {buf_.data(), length_}; }
    // Where the part of level k begins (k = 0 .. level + 1).
    std::size_t start(int k) const { return start_[static_cast<std::size_t>(k)]; }
    void Reset() { *this = RunningName(); }

private:
    std::array<char, kRunningBufferMax + 1> buf_{};
    std::array<std::size_t, kHierarchyLevels + 1> start_{};
    int depth_ = 0;  // levels 0 .. depth_ - 1 are in place
    int level_ = -1;
    std::size_t textLength_ = 0;
    std::size_t length_ = 0;
    bool valid_ = false;
};

// The place id of each line of a code file: each level's text written at its fixed offset
// (0, 2, 5, 8). A well-formed file gives the 11-character id, possibly with a trailing "!".
class RunningId {
public:
    bool Apply(std::string_view line);
    bool valid() const { return valid_; }
    int level() const { return level_; }
    std::string_view id() const { return {buf_.data(), length_}; }

private:
    std::array<char, kRunningBufferMax + 1> buf_{};
    int depth_ = 0;
    int level_ = -1;
    std::size_t length_ = 0;
    bool valid_ = false;
};

}  // namespace qmsrch
