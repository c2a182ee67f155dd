// A find library of fixed blocks and writers of the find library's blocks from their layout, for the find window's tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../../src/find/find_browser.h"

namespace find_test {

// Block writers from the layout: u32 count, for places a u32 detail flag, then 128- or
// 136-byte records (name at 0, reading at 64, four u16 at 128 for places), little-endian.
inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Low byte first, so 1000 (0x3E8) is stored as E8 03 00 00. The put helpers overwrite bytes
    // and never grow the vector, so the caller must size it first.
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Writes no terminator: the text ends at the zero bytes the block was created with. In a 64-byte
// field it must stay at 63 bytes or fewer to keep one.
inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
}

struct Rec {
    std::string name, reading;
    std::uint16_t pos[4] = {0, 0, 0, 0};
};

inline std::vector<std::uint8_t> ListBlock(const std::vector<Rec>& recs) {
    // The vector starts zero-filled, which ends each text and leaves an empty reading as all
    // zeros.
    std::vector<std::uint8_t> b(4 + 128 * recs.size());
    PutU32(b, 0, static_cast<std::uint32_t>(recs.size()));
    for (std::size_t i = 0; i < recs.size(); ++i) {
        PutText(b, 4 + 128 * i, recs[i].name);
        PutText(b, 4 + 128 * i + 64, recs[i].reading);
    }
    return b;
}

inline std::vector<std::uint8_t> PlaceBlock(const std::vector<Rec>& recs, std::uint32_t detail) {
    std::vector<std::uint8_t> b(8 + 136 * recs.size());
    PutU32(b, 0, static_cast<std::uint32_t>(recs.size()));
    PutU32(b, 4, detail);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        // Record 1 starts at 8 + 136 = 144, its reading at 208 and its four numbers at 272, 274,
        // 276 and 278.
        const std::size_t r = 8 + 136 * i;
        PutText(b, r, recs[i].name);
        PutText(b, r + 64, recs[i].reading);
        for (std::size_t k = 0; k < 4; ++k) PutU16(b, r + 128 + 2 * k, recs[i].pos[k]);
    }
    return b;
}

// Numbers are stored without padding: 220, 11, 45, 123, 4567 is what the tests expect to read back
// as 220-0011 and 045-123-4567.
inline std::vector<std::uint8_t> DetailRecord(std::int16_t p1, std::int16_t p2, std::int16_t area, std::int16_t ex,
                                       std::int16_t sub, const std::string& address) {
    // Five 2-byte numbers, the address and one zero byte to end it.
    std::vector<std::uint8_t> b(10 + address.size() + 1);
    const std::int16_t v[5] = {p1, p2, area, ex, sub};
    for (std::size_t i = 0; i < 5; ++i) PutU16(b, 2 * i, static_cast<std::uint16_t>(v[i]));
    PutText(b, 10, address);
    return b;
}

// A find library serving blocks by query path; a path it does not hold fails.
class FakeFindLibrary : public qmv20::FindLibrary {
public:
    void SetPath(const std::string& dir) override { dirs.push_back(dir); }
    std::optional<std::vector<std::uint8_t>> GetInfo(const std::string& path, int* kind, bool all) override {
        // Logged before the lookup, so failed queries are recorded too; on failure *kind is left
        // unwritten.
        queries.push_back(path);
        alls.push_back(all);
        const auto it = lists.find(path);
        if (it == lists.end()) return std::nullopt;
        *kind = it->second.first;
        return it->second.second;
    }
    // Joins the numbers without zero padding: {139, 37, 35, 27} gives E139.37 and N35.27.
    bool ChangeBearing(const std::array<std::uint16_t, 4>& p, std::string* x, std::string* y) override {
        *x = "E" + std::to_string(p[0]) + "." + std::to_string(p[1]);
        *y = "N" + std::to_string(p[2]) + "." + std::to_string(p[3]);
        return true;
    }
    std::optional<std::vector<std::uint8_t>> GetDetail(const std::string& path) override {
        details.push_back(path);
        const auto it = records.find(path);
        if (it == records.end()) return std::nullopt;
        return it->second;
    }

    // The int is the kind reported with the block. GetInfo returns a copy, so a test can alter a
    // block here to affect later queries only.
    std::map<std::string, std::pair<int, std::vector<std::uint8_t>>> lists;
    std::map<std::string, std::vector<std::uint8_t>> records;
    std::vector<std::string> dirs, queries, details;
    // Runs parallel to queries: entry i is the flag passed with query i.
    std::vector<bool> alls;
};

}  // namespace find_test
