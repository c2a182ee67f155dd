// The find library: the place file of the data directory read and checked as a whole, the
// lists and detail records built from it for query paths, and the position texts of a place.
#include "ovfndctrl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

struct Node {
    int kind = 0;
    std::uint32_t parent = 0;
    std::string name, reading, address;  // bounded copies
    std::uint16_t pos[4] = {0, 0, 0, 0};
    std::int16_t detail[5] = {0, 0, 0, 0, 0};
    std::vector<std::uint32_t> children;
};

struct State {
    std::mutex mutex;
    std::string dir;
    bool hasDir = false;
    std::optional<std::vector<Node>> nodes;  // none: no place file read
};

State& Lib() {
    static State s;
    return s;
}

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// The text at `offset` of the text area, up to its NUL, cut to `maxBytes` without splitting a
// double-byte character; nullopt when the offset or the NUL lies outside the area.
std::optional<std::string> AreaText(const std::uint8_t* area, std::size_t areaSize,
                                    std::uint32_t offset, std::size_t maxBytes) {
    if (offset >= areaSize) return std::nullopt;
    const char* s = reinterpret_cast<const char*>(area + offset);
    const void* nul = std::memchr(s, 0, areaSize - offset);
    if (nul == nullptr) return std::nullopt;
    const std::string_view text(s, static_cast<std::size_t>(static_cast<const char*>(nul) - s));
    return std::string(text.substr(0, plat::Cp932CutLength(text, maxBytes)));
}

// The nodes of a place file, or nullopt when the file breaks a rule of its format.
std::optional<std::vector<Node>> ParsePlaceFile(const std::vector<std::uint8_t>& f) {
    if (f.size() < kOvFndHeaderBytes || f.size() > kOvFndMaxFileBytes) return std::nullopt;
    if (std::memcmp(f.data(), "OVFD", 4) != 0 || U16(&f[4]) != 1) return std::nullopt;
    const std::uint64_t count = U32(&f[8]);
    const std::uint64_t areaSize = U32(&f[12]);
    if (count == 0 || areaSize == 0) return std::nullopt;
    if (kOvFndHeaderBytes + count * kOvFndNodeBytes + areaSize != f.size()) return std::nullopt;
    const std::uint8_t* area = f.data() + kOvFndHeaderBytes + count * kOvFndNodeBytes;
    const std::size_t textMax = kOvFndTextFieldBytes - 1;

    std::vector<Node> nodes(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::uint8_t* r = f.data() + kOvFndHeaderBytes + i * kOvFndNodeBytes;
        Node& n = nodes[i];
        n.kind = r[0];
        n.parent = U32(r + 4);
        if (i == 0) {
            if (n.kind != kOvFndKindRoot || n.parent != 0) return std::nullopt;
        } else {
            if (n.kind != kOvFndKindList && n.kind != kOvFndKindPlace) return std::nullopt;
            if (n.parent >= i || nodes[n.parent].kind == kOvFndKindPlace) return std::nullopt;
        }
        auto name = AreaText(area, areaSize, U32(r + 8), textMax);
        auto reading = AreaText(area, areaSize, U32(r + 12), textMax);
        if (!name || !reading) return std::nullopt;
        n.name = std::move(*name);
        n.reading = std::move(*reading);
        if (n.kind == kOvFndKindPlace) {
            for (std::size_t k = 0; k < 4; ++k) n.pos[k] = U16(r + 16 + 2 * k);
            for (std::size_t k = 0; k < 5; ++k) n.detail[k] = std::int16_t(U16(r + 24 + 2 * k));
            auto address = AreaText(area, areaSize, U32(r + 36), kOvFndAddressBytes - 1);
            if (!address) return std::nullopt;
            n.address = std::move(*address);
        }
        if (i > 0) {
            Node& parent = nodes[n.parent];
            // A list holds one kind; the genres are levels.
            const int listKind = parent.children.empty() ? n.kind : nodes[parent.children[0]].kind;
            if (n.kind != listKind || (n.parent == 0 && n.kind != kOvFndKindList)) return std::nullopt;
            parent.children.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return nodes;
}

// The place file of a data directory. The separator is looked for character by character: the
// second byte of the folder's last character may be 0x5C ("表", "ソ"). An empty directory names
// no folder (not the current one), so it holds no place file.
std::optional<std::vector<Node>> ReadPlaceFile(const std::string& dir) {
    if (dir.empty()) return std::nullopt;
    std::string path = dir;
    if (!plat::EndsWithSeparator(path)) path += '\\';
    path += kOvFndPlaceFileName;
    plat::File file = plat::File::Open(path, plat::FileAccess::Read);
    if (!file) return std::nullopt;
    const auto size = file.Size();
    if (!size || *size > kOvFndMaxFileBytes || *size < kOvFndHeaderBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (!file.ReadExact(bytes.data(), bytes.size())) return std::nullopt;
    return ParsePlaceFile(bytes);
}

// The names of a query path: after the leading "\", the parts between backslashes, read so that
// the second byte of a double-byte character is never taken for a backslash. Nullopt for a path
// without the leading "\" or with an empty part.
std::optional<std::vector<std::string>> PathParts(const char* path) {
    const std::string_view p(path);
    if (p.empty() || p[0] != '\\') return std::nullopt;
    std::vector<std::string> parts;
    if (p.size() == 1) return parts;
    std::string part;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (plat::IsCp932LeadByte(c) && i + 1 < p.size()) {
            part += p.substr(i, 2);
            ++i;
        } else if (c == '\\') {
            if (part.empty()) return std::nullopt;
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += static_cast<char>(c);
        }
    }
    if (part.empty()) return std::nullopt;
    parts.push_back(std::move(part));
    return parts;
}

// The first child of `node` named `name`, or -1.
long Child(const std::vector<Node>& nodes, std::uint32_t node, const std::string& name) {
    for (std::uint32_t c : nodes[node].children)
        if (nodes[c].name == name) return c;
    return -1;
}

// The level that the first `count` parts lead to, or -1.
long Level(const std::vector<Node>& nodes, const std::vector<std::string>& parts, std::size_t count) {
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const long c = Child(nodes, at, parts[i]);
        if (c < 0 || nodes[static_cast<std::size_t>(c)].kind != kOvFndKindList) return -1;
        at = static_cast<std::uint32_t>(c);
    }
    return at;
}

void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The name and reading fields of a record (the texts are already bounded to fit).
void PutTexts(std::uint8_t* r, const Node& n) {
    std::memcpy(r, n.name.data(), n.name.size());
    std::memcpy(r + kOvFndTextFieldBytes, n.reading.data(), n.reading.size());
}

void* ListBlock(const std::vector<Node>& nodes, const Node& level, int* kind) {
    const std::size_t count = level.children.size();
    const bool places = count > 0 && nodes[level.children[0]].kind == kOvFndKindPlace;
    const std::size_t header = places ? 8 : 4;
    const std::size_t stride = places ? kOvFndPlaceRecordBytes : kOvFndListRecordBytes;
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, header + count * stride));
    if (block == nullptr) return nullptr;
    PutU32(block, static_cast<std::uint32_t>(count));
    bool detail = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Node& n = nodes[level.children[i]];
        std::uint8_t* r = block + header + i * stride;
        PutTexts(r, n);
        if (places) {
            for (std::size_t k = 0; k < 4; ++k) PutU16(r + 128 + 2 * k, n.pos[k]);
            detail = detail || n.detail[0] != 0 || n.detail[2] != 0 || !n.address.empty();
        }
    }
    if (places) PutU32(block + 4, detail ? 1 : 0);
    *kind = places ? kOvFndKindPlace : kOvFndKindList;
    return block;
}

}  // namespace

extern "C" {

OVFNDCTRL_API int OVFndSetPath(const char* dataDir) {
    if (dataDir == nullptr) return 0;
    try {
        State& s = Lib();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.nodes.reset();
        // A folder longer than the kept text holds names no folder: cut, it would name another.
        if (::strnlen(dataDir, kOvFndPathBytes) >= kOvFndPathBytes) {
            s.dir.clear();
            s.hasDir = false;
            return 0;
        }
        s.dir = dataDir;
        s.hasDir = true;
        s.nodes = ReadPlaceFile(s.dir);
        return s.nodes ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// For the tests of the libraries that load this one: no directory kept, as at load. No host
// calls it.
extern "C" OVFNDCTRL_API void OVFndTestReset() {
    try {
        State& s = Lib();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.dir.clear();
        s.hasDir = false;
        s.nodes.reset();
    } catch (...) {
    }
}

OVFNDCTRL_API int OVFndGetPath(char* path) {
    if (path == nullptr) return 0;
    try {
        State& s = Lib();
        std::lock_guard<std::mutex> lock(s.mutex);
        plat::Cp932Copy(path, kOvFndPathBytes, s.hasDir ? s.dir : std::string());
        return s.hasDir ? 1 : 0;
    } catch (...) {
        path[0] = '\0';
        return 0;
    }
}

OVFNDCTRL_API int OVFndGetInfo(const char* path, void** block, int* kind, int /*all*/) {
    if (block != nullptr) *block = nullptr;
    if (kind != nullptr) *kind = 0;
    if (path == nullptr || block == nullptr || kind == nullptr) return 0;
    try {
        State& s = Lib();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.nodes) return 0;
        const auto parts = PathParts(path);
        if (!parts) return 0;
        const long level = Level(*s.nodes, *parts, parts->size());
        if (level < 0) return 0;
        *block = ListBlock(*s.nodes, (*s.nodes)[static_cast<std::size_t>(level)], kind);
        return *block != nullptr ? 1 : 0;
    } catch (...) {
        if (*block != nullptr) std::free(*block);
        *block = nullptr;
        *kind = 0;
        return 0;
    }
}

OVFNDCTRL_API int OVFndChangeBearing(std::uint16_t lonMinutes, std::uint16_t lonSeconds,
                                     std::uint16_t latMinutes, std::uint16_t latSeconds, char* x,
                                     char* y) {
    if (x != nullptr) x[0] = '\0';
    if (y != nullptr) y[0] = '\0';
    if (lonMinutes >= 360 * 60 || latMinutes >= 90 * 60 || lonSeconds >= 6000 || latSeconds >= 6000)
        return 0;
    if (x != nullptr)
        std::snprintf(x, kOvFndBearingBytes, "E%u.%02u%02u%02u", lonMinutes / 60u, lonMinutes % 60u,
                      lonSeconds / 100u, lonSeconds % 100u);
    if (y != nullptr)
        std::snprintf(y, kOvFndBearingBytes, "N%u.%02u%02u%02u", latMinutes / 60u, latMinutes % 60u,
                      latSeconds / 100u, latSeconds % 100u);
    return 1;
}

OVFNDCTRL_API int OVFndGetDetail(const char* path, void** record) {
    if (record != nullptr) *record = nullptr;
    if (path == nullptr || record == nullptr) return 0;
    try {
        State& s = Lib();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.nodes) return 0;
        const auto parts = PathParts(path);
        if (!parts || parts->empty()) return 0;
        const std::vector<Node>& nodes = *s.nodes;
        const long level = Level(nodes, *parts, parts->size() - 1);
        if (level < 0) return 0;
        const long place = Child(nodes, static_cast<std::uint32_t>(level), parts->back());
        if (place < 0 || nodes[static_cast<std::size_t>(place)].kind != kOvFndKindPlace) return 0;
        const Node& n = nodes[static_cast<std::size_t>(place)];
        auto* r = static_cast<std::uint8_t*>(std::calloc(1, kOvFndDetailRecordBytes));
        if (r == nullptr) return 0;
        for (std::size_t k = 0; k < 5; ++k) PutU16(r + 2 * k, static_cast<std::uint16_t>(n.detail[k]));
        std::memcpy(r + 10, n.address.data(), n.address.size());
        *record = r;
        return 1;
    } catch (...) {
        if (*record != nullptr) std::free(*record);
        *record = nullptr;
        return 0;
    }
}

OVFNDCTRL_API void OVFndFreeInfo(void* block) { std::free(block); }

}  // extern "C"
