// Small detailed link blocks written by hand for the decoder tests: a record is described by its
// header words and its points, and laid out word by word as the block layout says (the decoders
// under test are not used to write them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace detailfix {

struct Point {
    Point() = default;
    Point(std::uint16_t px, std::uint16_t py, int c = -1, std::map<int, std::uint16_t> xf = {},
          std::vector<std::uint16_t> t = {}, std::vector<std::uint16_t> a = {})
        : x(px), y(py), code(c), xFields(std::move(xf)), turn(std::move(t)), attributes(std::move(a)) {}
    std::uint16_t x = 0, y = 0;
    int code = -1;                                // -1: 7 on the record's last point, else 0
    std::map<int, std::uint16_t> xFields;         // bit 15..10 -> value
    std::vector<std::uint16_t> turn;              // the three turn-regulation words, or none
    std::vector<std::uint16_t> attributes;        // two or three words of yWord bit 14, or none
};

struct Record {
    std::uint16_t attr = 0;
    std::uint16_t flags = 0;
    std::vector<Point> points;
    std::vector<std::uint8_t> regulationBytes;    // the trailer's byte list (flags bit 11)
    std::vector<std::uint16_t> regulationWords;
};

// Where a record's words landed in the block (word indexes from the block start).
struct RecordPlace {
    std::size_t first = 0;                // the record's first word
    std::vector<std::size_t> points;      // each point's first word
    std::size_t backLink = 0;
    std::size_t end = 0;                  // the word behind the record
};

struct Group {
    std::vector<Record> records;
    std::uint16_t groupClass = 0;
};

struct Block {
    std::uint16_t kind = 0x13;
    std::uint32_t mesh = 0;
    std::uint16_t width = 0, height = 0;
    std::vector<std::uint32_t> parcels;                       // parcel table entries
    std::vector<std::pair<std::uint16_t, std::uint16_t>> boundaries;
    std::vector<Group> groups;
};

struct Built {
    std::vector<std::uint8_t> bytes;
    std::size_t directory = 0;                        // word index of the directory
    std::vector<std::vector<RecordPlace>> records;    // per group, per record
};

inline void Put(std::vector<std::uint16_t>& w, std::size_t at, std::uint16_t v) {
    if (w.size() <= at) w.resize(at + 1);
    w[at] = v;
}

// Appends one record to `w`.
inline RecordPlace AppendRecord(std::vector<std::uint16_t>& w, const Record& r) {
    RecordPlace place;
    place.first = w.size();
    w.push_back(r.attr);
    w.push_back(r.flags);
    std::size_t lengthAt = 0;
    if (r.flags & 0x0800) {
        w.push_back(0);
        lengthAt = w.size();
        w.push_back(0);
    }
    if (r.attr & 0x0020) w.insert(w.end(), {0xA5A5, 0xA5A5});
    if (r.attr & 0x0010) w.insert(w.end(), {0x5A5A, 0x5A5A});
    w.push_back(static_cast<std::uint16_t>(r.points.size()));
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        const Point& p = r.points[i];
        place.points.push_back(w.size());
        std::uint16_t xWord = p.x & 0x3FF;
        for (const auto& [bit, v] : p.xFields) xWord |= static_cast<std::uint16_t>(1u << bit);
        const int code = p.code >= 0 ? p.code : (i + 1 == r.points.size() ? 7 : 0);
        std::uint16_t yWord = static_cast<std::uint16_t>((p.y & 0x3FF) | code << 11);
        if (!p.turn.empty()) yWord |= 0x8000;
        if (!p.attributes.empty()) yWord |= 0x4000;
        w.push_back(xWord);
        w.push_back(yWord);
        for (int bit = 15; bit >= 10; --bit) {
            auto it = p.xFields.find(bit);
            if (it != p.xFields.end()) w.push_back(it->second);
        }
        w.insert(w.end(), p.turn.begin(), p.turn.end());
        w.insert(w.end(), p.attributes.begin(), p.attributes.end());
        if (r.attr & 0x0040) w.push_back(0xEEEE);
    }
    place.backLink = w.size();
    w.push_back(static_cast<std::uint16_t>(place.backLink - place.first));
    if (r.flags & 0x0800) {
        const std::size_t k = r.regulationBytes.size();
        w.push_back(static_cast<std::uint16_t>(k));
        w.push_back(static_cast<std::uint16_t>(r.regulationWords.size()));
        for (std::size_t j = 0; j < k; j += 2) {
            const std::uint16_t hi = r.regulationBytes[j];
            const std::uint16_t lo = j + 1 < k ? r.regulationBytes[j + 1] : 0;
            w.push_back(static_cast<std::uint16_t>(hi << 8 | lo));
        }
        w.insert(w.end(), r.regulationWords.begin(), r.regulationWords.end());
        w[lengthAt] = static_cast<std::uint16_t>(w.size() - place.first);
    }
    place.end = w.size();
    return place;
}

// The whole block: a 32-byte header, the directory at word 16, the group list, the boundary and
// parcel tables, then the records group by group.
inline Built Build(const Block& b) {
    std::vector<std::uint16_t> w(16, 0);
    w[1] = b.kind;
    w[2] = static_cast<std::uint16_t>(b.mesh);
    w[3] = static_cast<std::uint16_t>(b.mesh >> 16);
    w[8] = b.width;
    w[10] = b.height;
    w[12] = 8;  // directory at byte 32, in 4-byte units
    Built out;
    out.directory = 16;
    const std::size_t dir = 16;
    const std::size_t groupList = dir + 4;
    const std::size_t boundary = groupList + 2 * b.groups.size();
    const std::size_t parcel = boundary + 2 + 2 * b.boundaries.size();
    const std::size_t records = parcel + 2 + 2 * b.parcels.size();
    w.resize(records, 0);
    w[dir] = static_cast<std::uint16_t>(boundary - dir);
    w[dir + 1] = static_cast<std::uint16_t>(parcel - dir);
    w[dir + 2] = static_cast<std::uint16_t>(b.groups.size());
    w[boundary] = static_cast<std::uint16_t>(b.boundaries.size());
    for (std::size_t i = 0; i < b.boundaries.size(); ++i) {
        w[boundary + 2 + 2 * i] = b.boundaries[i].first;
        w[boundary + 3 + 2 * i] = b.boundaries[i].second;
    }
    w[parcel] = static_cast<std::uint16_t>(b.parcels.size());
    for (std::size_t i = 0; i < b.parcels.size(); ++i) {
        w[parcel + 2 + 2 * i] = static_cast<std::uint16_t>(b.parcels[i]);
        w[parcel + 3 + 2 * i] = static_cast<std::uint16_t>(b.parcels[i] >> 16);
    }
    for (std::size_t g = 0; g < b.groups.size(); ++g) {
        const std::size_t first = w.size();
        std::vector<RecordPlace> places;
        for (const Record& r : b.groups[g].records) places.push_back(AppendRecord(w, r));
        const std::uint32_t entry = static_cast<std::uint32_t>(first - dir) |
                                    static_cast<std::uint32_t>(b.groups[g].records.size()) << 16 |
                                    static_cast<std::uint32_t>(b.groups[g].groupClass) << 28;
        w[groupList + 2 * g] = static_cast<std::uint16_t>(entry);
        w[groupList + 2 * g + 1] = static_cast<std::uint16_t>(entry >> 16);
        out.records.push_back(places);
    }
    for (std::uint16_t v : w) {
        out.bytes.push_back(static_cast<std::uint8_t>(v));
        out.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

// A parcel table entry.
inline std::uint32_t Parcel(std::uint16_t number, int xLimit, int yLimit) {
    return static_cast<std::uint32_t>(number) << 16 |
           static_cast<std::uint32_t>(xLimit / 4) << 8 | static_cast<std::uint32_t>(yLimit / 4);
}

}  // namespace detailfix
