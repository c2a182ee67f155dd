// The per-section link lists and the turn and access times: the implementation.
#include "result/link_lists.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <optional>

#include "platform/file.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace rte {

namespace {

// Turns each section's main links into a list of packed transition words, one lookup per pair of
// neighbouring links. RteBuildLinkLists reads the links from the stream 2 bytes, AppendTransition
// finds each pair in the file that RteLoadRevFile supplies, and RteGetLinkList hands out the
// stored lists until the next build or RteFreeLinkLists. Cached files live for one build only.
// Cache and lists are plain globals without a lock, so builds and reads must not overlap.
struct RevEntry {
    std::uint16_t kind = 0, mesh = 0;
    std::vector<std::uint8_t> data;
};
// A deque keeps its elements in place when more are appended, so the pointers RteLoadRevFile
// returns stay good while further files are loaded.
std::deque<RevEntry> g_rev;  // filled from the front, at most kRevCacheEntries

// An unset element means the section has no links; a section with a single link has a list that is
// set but empty.
std::array<std::optional<std::vector<std::uint32_t>>, 11> g_lists;
std::uint16_t g_sectionCount = 0;

constexpr std::uint32_t kClassSpeeds[4] = {20, 40, 60, 20};

// Reads little-endian and gives 0 past the end, so a truncated file header yields zero counts and
// the lookup fails on its range tests.
std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return at + 2 <= b.size() ? static_cast<std::uint16_t>(b[at] | b[at + 1] << 8) : 0;
}

const char* Extension(std::uint16_t kind) {
    switch (kind) {
    case 0x3206: return "r2p";
    case 0x3104: return "r3a";
    case 0x3105: return "r3b";
    default: return nullptr;
    }
}

// One link of a section's main link string.
struct MainLink {
    std::uint16_t mesh = 0, link = 0;
};

// Appends the connections from `from` to `to` found in the reverse file of from's mesh: false
// when the file, the link or every matching connection is missing, or the list would outgrow
// `capacity`.
bool AppendTransition(const std::string& dataPath, const MainLink& from, const MainLink& to,
                      std::vector<std::uint32_t>* list, std::size_t capacity) {
    const std::vector<std::uint8_t>* file = RteLoadRevFile(dataPath, kKindBaseNetwork, from.mesh);
    if (!file) return false;
    const std::vector<std::uint8_t>& b = *file;
    // Table positions are stored in 16-bit units and doubled to bytes: a stored 16 puts the link
    // table at byte 32, and link 3 at 32 + 30 = 62.
    const std::size_t linkTable = 2u * Word(b, 24), links = Word(b, 26);
    const std::size_t connectionTable = 2u * Word(b, 28), connections = Word(b, 30);
    if (from.link >= links) return false;
    const std::size_t entry = linkTable + 10u * from.link;
    if (entry + 10 > b.size()) return false;
    const std::uint16_t otherMesh = Word(b, entry), first = Word(b, entry + 2), base = Word(b, entry + 6);
    if (first >= connections) return false;
    bool appended = false;
    for (std::size_t c = first; c < connections && c < first + kRevConnectionScan; ++c) {
        const std::size_t at = connectionTable + 4u * c;
        if (at + 4 > b.size()) return false;
        const std::uint16_t code = Word(b, at) & 0x3FFF, second = Word(b, at + 2);
        // Bit 15 of the second word says that the following link lies in the other mesh named by
        // the link entry, not in this file's mesh.
        const std::uint16_t mesh = (second & 0x8000) ? otherMesh : from.mesh;
        if ((second & 0x3FFF) == to.link && mesh == to.mesh) {
            if (list->size() >= capacity) return false;
            // With base 0x100, code 0x105 differs by 5, which is class 2, so the entry stored is
            // 0x80000105. Differences other than 3, 5 and 10 get class 0.
            const int turn = static_cast<int>(code) - static_cast<int>(base & 0x3FFF);
            const std::uint32_t cls = turn == 3 ? 1 : turn == 5 ? 2 : turn == 10 ? 3 : 0;
            list->push_back(code | cls << 30);
            appended = true;
        }
        // Bit 14 marks the last connection of this link; reading on would take in those of the
        // next one.
        if (second & 0x4000) break;
    }
    return appended;
}

}  // namespace

// Metres x 3.6 / km/h in whole numbers: 1000 m in class 1 is 18000 / 200 = 90 seconds. The 64-bit
// product keeps long distances from overflowing.
std::uint32_t RteLinkTime(std::uint16_t linkWord, std::uint32_t metres) {
    return static_cast<std::uint32_t>(std::uint64_t{metres} * 18 / (kClassSpeeds[linkWord >> 14] * 5));
}

std::uint32_t RteTurnTime(std::uint32_t entry) { return kTurnSeconds[entry >> 30]; }

// Cached files are searched first, so they are still found when the cache is full. The pointer is
// valid until RteRevCacheClear.
const std::vector<std::uint8_t>* RteLoadRevFile(const std::string& dataPath, std::uint16_t kind, std::uint16_t mesh) {
    for (const RevEntry& e : g_rev)
        if (e.kind == kind && e.mesh == mesh) return &e.data;
    const char* ext = Extension(kind);
    if (!ext || g_rev.size() >= kRevCacheEntries || dataPath.size() > kRevPathMax) return nullptr;
    char name[48];
    std::snprintf(name, sizeof name, "\\REV\\%08x\\%08x.%s",
                  static_cast<unsigned>(RteKindClass(kind)) << 16 | kind, static_cast<unsigned>(mesh) << 16, ext);
    RevEntry e;
    e.kind = kind;
    e.mesh = mesh;
    if (RteReadDataSetFile(dataPath + name, kRevFileMax, &e.data) != 1 || e.data.empty()) return nullptr;
    g_rev.push_back(std::move(e));
    return &g_rev.back().data;
}

void RteRevCacheClear() {
    g_rev.clear();
}

void RteFreeLinkLists() {
    for (auto& l : g_lists) l.reset();
    g_sectionCount = 0;
}

int RteBuildLinkLists(const std::string& dataPath, RteStreamBytes stream2) {
    RteRevCacheClear();
    RteFreeLinkLists();
    // The destructor empties the cache on the failure return as well as on success.
    struct Free {
        ~Free() { RteRevCacheClear(); }
    } freeCache;
    const std::uint16_t sections = std::min<std::uint16_t>(RteStreamSectionCount(stream2), 11);
    for (std::uint16_t s = 0; s < sections; ++s) {
        std::uint16_t hasStart = 0, hasLinks = 0, hasEnd = 0;
        RteSectionFlags(stream2, s, &hasStart, &hasLinks, &hasEnd);
        if (!hasLinks) continue;
        std::vector<MainLink> links;
        RteLinkInfo info;
        // The first nonzero return ends the string, and the bound stops the 16-bit index from
        // wrapping to 0.
        for (std::uint16_t k = 0; k < 0xFFFF && RteLinkInfoAt(stream2, s, k, 0, &info) == 0; ++k)
            if (info.where == 0) links.push_back({info.parcel, static_cast<std::uint16_t>(info.link & 0x3FFF)});
        std::vector<std::uint32_t> list;
        list.reserve(links.size());
        // Written as j + 1 < size because size() - 1 would wrap for a section without main links.
        for (std::size_t j = 0; j + 1 < links.size(); ++j)
            if (!AppendTransition(dataPath, links[j], links[j + 1], &list, links.size())) {
                RteFreeLinkLists();
                return -1;
            }
        g_lists[s] = std::move(list);
    }
    // Set only once all lists stand, so RteGetLinkList refuses everything until then.
    g_sectionCount = sections;
    return 0;
}

// The entries point into the stored list and are not the caller's to free.
int RteGetLinkList(std::uint16_t slot, std::uint16_t section, std::uint32_t* count, const std::uint32_t** entries) {
    if (slot != 1 || section >= g_sectionCount || !g_lists[section]) return -1;
    *count = static_cast<std::uint32_t>(g_lists[section]->size());
    *entries = g_lists[section]->data();
    return 0;
}

}  // namespace rte
