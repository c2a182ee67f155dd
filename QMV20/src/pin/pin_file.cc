// The reader of the pin file (the file of AddCSVLayer).
#include "qmv20/pin_file.h"

#include <cstddef>
#include <limits>

#include "platform/text.h"

namespace qmv20 {

namespace {

constexpr int kFields = 12;

// How a field ended.
enum class FieldEnd { Comma, LineEnd, DataEnd };

class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> data) : data_(data) {}

    // Nothing but dropped bytes left: CRs without an LF after them, as a last line end written
    // with one CR too many leaves.
    bool AtEnd() const {
        for (std::size_t i = pos_; i < data_.size(); ++i)
            if (data_[i] != '\r') return false;
        return true;
    }

    // The next field, at most `keep` bytes of it (not cutting a double-byte character); a CR
    // without an LF after it is dropped.
    FieldEnd Read(std::size_t keep, std::string& out) {
        out.clear();
        std::string all;
        FieldEnd end = FieldEnd::DataEnd;
        while (pos_ < data_.size()) {
            const std::uint8_t b = data_[pos_];
            if (b == ',') {
                ++pos_;
                end = FieldEnd::Comma;
                break;
            }
            if (b == '\r') {
                if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') {
                    pos_ += 2;
                    end = FieldEnd::LineEnd;
                    break;
                }
                ++pos_;  // a CR alone is dropped
                continue;
            }
            // Enough bytes to decide where the kept part ends, and no more.
            if (all.size() <= keep) all.push_back(static_cast<char>(b));
            ++pos_;
        }
        out.assign(all, 0, plat::Cp932CutLength(all, keep));
        return end;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

std::int32_t Number(const std::string& s) {
    std::size_t i = 0;
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < s.size() && blank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t v = 0;
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        if (v > kLimit) v = kLimit;
        ++i;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

}  // namespace

PinFileContent ReadPinFile(std::span<const std::uint8_t> data) {
    PinFileContent content;
    FieldReader reader(data);
    std::string fields[kFields];
    for (;;) {
        // The data ends right after a complete line (or is empty).
        if (reader.AtEnd()) return content;
        for (int f = 0; f < kFields; ++f) {
            const std::size_t keep = (f == 5 || f == 6) ? kPinFilePositionField : kPinFileTextField;
            const FieldEnd end = reader.Read(keep, fields[f]);
            const bool last = f == kFields - 1;
            if (last ? end == FieldEnd::Comma : end != FieldEnd::Comma) {
                content.formatError = true;
                return content;
            }
        }
        PinFileLine line;
        line.layerId = Number(fields[0]);
        line.layerVisible = Number(fields[1]);
        line.layerComment = fields[2];
        line.layerPinIconId = Number(fields[3]);
        line.unitId = Number(fields[4]);
        line.longitude = fields[5];
        line.latitude = fields[6];
        line.iconColour = Number(fields[7]);
        line.unitComment = fields[8];
        line.commentVisible = Number(fields[10]);
        line.unitPinIconId = Number(fields[11]);
        content.lines.push_back(std::move(line));
    }
}

}  // namespace qmv20
