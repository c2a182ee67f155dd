// The avoid-road list: the implementation.
#include "search/avoid_road.h"

#include <climits>
#include <initializer_list>
#include <cstdio>
#include <new>
#include <set>
#include <utility>

#include "platform/file.h"

namespace rte {

namespace {

// The decimal value of a field: leading white space, an optional sign, then digits up to the
// first other character. Values beyond 32 bits stay at the limit instead of wrapping.
std::int32_t FieldValue(const std::string& f) {
    std::size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    std::int64_t v = 0;
    for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
        v = v * 10 + (f[i] - '0');
        // The clamp sits one above INT_MAX so that -2147483648 still comes out exactly; a positive
        // value at that limit is lowered to INT_MAX after the sign is applied.
        if (v > std::int64_t(INT_MAX) + 1) v = std::int64_t(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<std::int32_t>(v);
}

// The set rejects repeats while the vector keeps the order of first appearance, which the set
// alone would lose.
struct PairList {
    std::vector<std::pair<std::int32_t, std::int32_t>> order;
    std::set<std::pair<std::int32_t, std::int32_t>> seen;

    void add(bool present, std::int32_t a, std::int32_t b) {
        if (!present) return;
        if (seen.insert({a, b}).second) order.push_back({a, b});
    }
};

void AppendLines(std::string& out, const PairList& list) {
    for (const auto& [a, b] : list.order) {
        char line[40];
        // Four digits are a minimum, not a limit: 65536 prints as 0x10000 and -1 as 0xffffffff.
        // Such a line breaks the fixed columns parseLine expects and is dropped there. Even two
        // eight-digit values fit the buffer.
        const int n = std::snprintf(line, sizeof line, "0x%04x,0x%04x,0\n", unsigned(a),
                                    unsigned(b));
        out.append(line, static_cast<std::size_t>(n));
    }
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects characters that passed IsHex; OR with 0x20 folds upper case onto lower, so 'B' and 'b'
// both give 11.
unsigned HexValue(const char* p, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        v = v * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

}  // namespace

// Each of the first four fields ends at a comma; after the fourth, everything up to the line feed
// is skipped. A line feed before the fourth comma is just a field character. "1,2,,7,x\n" gives
// the pair (1, 2) only, because the empty third field leaves its pair incomplete.
std::string AvoidRecordsToText(const std::uint8_t* data, std::size_t size) {
    PairList first, second;
    std::string field;
    std::int32_t values[4] = {};
    bool present[4] = {};
    int fieldNo = 0;

    auto store = [&] {
        first.add(present[0] && present[1], values[0], values[1]);
        second.add(present[2] && present[3], values[2], values[3]);
        // The values stay as they are; only these flags keep one record's numbers from leaking
        // into the next.
        for (bool& p : present) p = false;
        fieldNo = 0;
    };

    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (fieldNo < 4) {
            if (c == ',') {
                present[fieldNo] = !field.empty();
                if (present[fieldNo]) values[fieldNo] = FieldValue(field);
                field.clear();
                ++fieldNo;
            } else if (field.size() < kAvoidFieldMax) {
                field.push_back(c);
            }
        } else if (c == '\n') {
            store();
        }
    }
    // The end of the file ends a record whose four fields are complete, like a line feed.
    if (fieldNo == 4) store();

    std::string text;
    AppendLines(text, first);
    AppendLines(text, second);
    return text;
}

bool ReadAvoidRoadFile(const char* path, std::string& text) {
    if (!path) return false;
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return false;
    const auto size = file.Size();
    if (!size || *size > kAvoidFileMax) return false;
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(*size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An empty file skips the read and succeeds with an empty text.
    if (!bytes.empty() && !file.ReadExact(bytes.data(), bytes.size())) return false;
    text = AvoidRecordsToText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

// Swapping with a temporary frees the array, which vector::clear() need not do.
void AvoidRoadTable::clear() {
    std::vector<AvoidRoadEntry>().swap(entries_);
    capacity_ = 0;
}

bool AvoidRoadTable::parseLine(const char* line, std::size_t length) {
    if (length > 0 && line[length - 1] == '\r') --length;
    // The length test comes first because the fixed positions below are read unchecked. 13
    // characters are the two keys alone, 14 add a comma, and 15 to 17 add one to three digits, so
    // the value is at most 999.
    if (length < 13 || length > 17 || line[0] == '#') return false;
    if (line[0] != '0' || line[1] != 'x' || line[6] != ',' || line[7] != '0' || line[8] != 'x')
        return false;
    for (int i : {2, 3, 4, 5, 9, 10, 11, 12})
        if (!IsHex(line[i])) return false;
    if (length >= 14) {
        if (line[13] != ',') return false;
        for (std::size_t i = 14; i < length; ++i)
            if (line[i] < '0' || line[i] > '9') return false;
    }
    // Room is reserved before the append, so running out of memory drops the line and leaves the
    // table and its count unchanged.
    if (entries_.size() == capacity_) {
        try {
            entries_.reserve(capacity_ + 16);
        } catch (const std::bad_alloc&) {
            return false;
        }
        capacity_ += 16;
    }
    AvoidRoadEntry e{};
    e.first = static_cast<std::uint16_t>(HexValue(line + 2, 4));
    e.second = static_cast<std::uint16_t>(HexValue(line + 9, 4));
    e.value = 0;
    if (length >= 15) {
        unsigned v = 0;
        for (std::size_t i = 14; i < length && i < 17; ++i) v = v * 10 + unsigned(line[i] - '0');
        e.value = static_cast<std::uint16_t>(v);
    }
    entries_.push_back(e);
    return true;
}

// Appends to what the table already holds, so call clear() first for a fresh list. Lines that
// parseLine refuses are skipped and parsing goes on.
void AvoidRoadTable::parseText(const char* text, std::size_t length) {
    if (!text) return;
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        while (end < length && text[end] != '\n') ++end;
        // A line ends at its first NUL as well.
        std::size_t n = 0;
        while (start + n < end && text[start + n] != '\0') ++n;
        parseLine(text + start, n);
        start = end + 1;
    }
}

AvoidRoadTable& AvoidTable() {
    static AvoidRoadTable table;
    return table;
}

}  // namespace rte
