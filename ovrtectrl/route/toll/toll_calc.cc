// Tolls of a calculated route, per toll body, and the merged toll records.
//
// A body's run: the special charges of the body directory; the toll sections of the route's
// link string; the mesh groups of their candidate links and the gate-to-route-link tables of
// those groups; the entrance and exit gate of each section; the fare and gate-name blocks of
// the entrance gates; per section a fare segment from its entrance gate to its exit gate, or,
// where the entrance's fare area ends inside the section, to the boundary gate and on from there
// in a further pass (at most 11 passes), one segment each; the special charges. Every block is checked for its class and kind before it is read, and
// every block the run took is let go of when it ends.
#include "toll/toll_calc.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/text.h"
#include "store/block_cache.h"

namespace rte {

namespace {

RteTollLogHook g_log = nullptr;

void Log(const char* utf8, long value) {
    if (!g_log) return;
    std::string text = plat::Sjis(utf8);
    if (value != std::numeric_limits<long>::min()) text += "[" + std::to_string(value) + "]";
    g_log(text);
}
void Log(const char* utf8) { Log(utf8, std::numeric_limits<long>::min()); }

constexpr std::uint32_t kGroupTableKind = 0x3300A;
constexpr std::uint32_t kGroupTableKey = 1;
constexpr std::uint32_t kLineNamesKey = 1;
constexpr std::uint32_t kFarePrefix = 0x6000u << 16;
constexpr std::uint32_t kFareRetryPrefix = 0x2000u << 16;
constexpr std::size_t kGateTablesMax = 39;  // the request table's entries beside the line names
constexpr std::uint16_t kNoLink = 0xFFFF;

bool IsToll(const RteTollLink& l) { return l.present && (l.level == 1 || l.level == 2); }
bool IsRouteLink(std::uint16_t mesh, std::uint16_t link) { return link <= 0x3FFF && (mesh != 0 || link != 0); }

// The blocks a run holds, let go of when it ends.
class BodyBlocks {
public:
    BodyBlocks() = default;
    BodyBlocks(const BodyBlocks&) = delete;
    BodyBlocks& operator=(const BodyBlocks&) = delete;
    ~BodyBlocks() {
        for (const Held& h : held_)
            if (h.slot != kCacheNoSlot) RteCacheRelease(kUserCaller, h.slot, 0);
    }

    // The block of (kind, key) when it loads and carries its class and kind; null otherwise.
    const RteTollBlock* Get(std::uint32_t kind, std::uint32_t key) {
        for (const Held& h : held_)
            if (h.kind == kind && h.key == key) return h.slot == kCacheNoSlot ? nullptr : &h.block;
        Held h{kind, key, kCacheNoSlot, {}};
        std::uint16_t slot = kCacheNoSlot;
        void* data = nullptr;
        RteCacheSlot record;
        if (RteOpenBlock(kind, key, &slot, &data) == 0 && RteCacheGetSlot(slot, &record) == 0 && data) {
            h.block = {static_cast<const std::uint8_t*>(data), record.size};
            if (RteTollBlockIs(h.block, static_cast<std::uint16_t>(kind >> 16 & 0xFF),
                               static_cast<std::uint16_t>(kind & 0xFFFF))) {
                h.slot = slot;
            } else {
                RteCacheRelease(kUserCaller, slot, 1);
            }
        }
        held_.push_back(h);
        return h.slot == kCacheNoSlot ? nullptr : &held_.back().block;
    }

private:
    struct Held {
        std::uint32_t kind, key;
        std::uint16_t slot;
        RteTollBlock block;
    };
    std::deque<Held> held_;  // pointers into it stay valid as it grows
};

struct Candidate {
    std::uint16_t mesh = 0, link = 0, section = 0, level = 0;
};

struct Side {
    std::vector<Candidate> candidates{};  // at most 15
    bool hasLink = false;                 // the ordinary link before or after the toll road
    Candidate link{};
    bool found = false;
    std::uint16_t mesh = 0, gate = 0, position = 0;
    std::uint16_t gateMesh = 0, gateLink = 0;  // the link that gave the gate
};

struct TollSection {
    Side entrance{}, exit{};
    std::size_t first = 0, last = 0;   // route indices of its first and last toll link
    std::size_t entranceIndex = 0;     // route index where the fare walk starts
    bool settled = false;
    // Priced up to a fare boundary inside the section: the next pass goes on from the link that
    // reached the boundary, with the boundary's gate as its entrance, found again among the toll
    // links after it (so that no part of the section is left out of the fare).
    bool carry = false;
    std::size_t carriedIndex = 0;
    std::uint16_t carriedGate = 0;
    std::vector<Candidate> carried{};  // at most kCarriedMax
    std::uint64_t charge = 0;          // accumulated over the passes
};

constexpr std::size_t kCarriedMax = 8;

enum class PassResult { Done, Continue, Failed };

Candidate CandidateOf(const RteTollLink& l) { return {l.mesh, l.link, l.section, l.level}; }

// Cuts the route into toll sections; false with more than 12.
bool CutSections(const std::vector<RteTollLink>& route, std::vector<TollSection>* sections) {
    struct Ring {
        Candidate c;
        std::uint32_t metres;
    };
    std::vector<Ring> ring;  // the last 15 toll links, oldest first
    bool open = false;
    std::uint64_t driven = 0;
    auto close = [&](const RteTollLink* exitLink) {
        TollSection& s = sections->back();
        if (exitLink) {
            s.exit.hasLink = true;
            s.exit.link = CandidateOf(*exitLink);
        }
        std::uint64_t sum = 0;
        for (auto it = ring.rbegin(); it != ring.rend() && s.exit.candidates.size() < kTollCandidatesMax; ++it) {
            s.exit.candidates.push_back(it->c);
            sum += it->metres;
            if (sum > kTollNearMetres) break;
        }
        ring.clear();
        open = false;
    };
    for (std::size_t i = 0; i < route.size(); ++i) {
        const RteTollLink& l = route[i];
        if (!l.present) {
            if (open) close(nullptr);
            continue;
        }
        if (IsToll(l)) {
            if (!open) {
                if (sections->size() == kTollSectionsMax) return false;
                sections->emplace_back();
                TollSection& s = sections->back();
                s.first = s.entranceIndex = i;
                if (i > 0 && route[i - 1].present && !IsToll(route[i - 1])) {
                    s.entrance.hasLink = true;
                    s.entrance.link = CandidateOf(route[i - 1]);
                    s.entranceIndex = i - 1;
                }
                open = true;
                driven = 0;
            }
            TollSection& s = sections->back();
            if (driven < kTollNearMetres && s.entrance.candidates.size() < kTollCandidatesMax)
                s.entrance.candidates.push_back(CandidateOf(l));
            driven += l.metres;
            s.last = i;
            if (ring.size() == kTollCandidatesMax) ring.erase(ring.begin());
            ring.push_back({CandidateOf(l), l.metres});
        } else if (open) {
            close(&l);
        }
    }
    if (open) close(nullptr);
    return true;
}

// The candidates of a side in search order: its candidates, then its link.
std::vector<Candidate> SearchOrder(const Side& side) {
    std::vector<Candidate> order = side.candidates;
    if (side.hasLink) order.push_back(side.link);
    return order;
}

class BodyRun {
public:
    BodyRun(const std::vector<RteTollLink>& route) : route_(route) {}

    int Run(std::unique_ptr<RteTollBodyResult>* result) {
        groupTable_ = blocks_.Get(kGroupTableKind, kGroupTableKey);
        if (!groupTable_) {
            Log("２層代表コード読込失敗", -1);
            return -1;
        }
        if (!CutSections(route_, &sections_)) {
            Log("有料道路区間上限値超過", static_cast<long>(kTollSectionsMax + 1));
            return -1;
        }
        if (sections_.empty()) {
            Log("有料道路区間なし");
            result->reset();
            return 0;
        }
        std::vector<Candidate> all;
        for (const TollSection& s : sections_)
            for (const Side* side : {&s.entrance, &s.exit})
                for (const Candidate& c : SearchOrder(*side)) all.push_back(c);
        if (!Register(all)) return -1;
        if (!SearchGates()) return -1;
        if (!RequestFareBlocks()) return -1;
        auto out = std::make_unique<RteTollBodyResult>();
        out->sections.resize(sections_.size());
        for (int pass = 1;; ++pass) {
            const PassResult r = Pass(pass == 1, out.get());
            if (r == PassResult::Done) break;
            if (r == PassResult::Failed) {
                Log("料金計算失敗", pass);
                break;
            }
            if (r != PassResult::Continue) {
                Log("料金計算失敗未確認モード", static_cast<long>(r));
                return -1;
            }
            if (pass == kTollPassesMax) {
                Log("リトライ数上限超過");
                return -1;
            }
            if (!Continue()) break;  // no gate to go on from: the sections stay unsettled
            if (!RequestFareBlocks()) {
                Log("料金計算失敗", pass + 1);
                break;
            }
        }
        for (std::size_t s = 0; s < sections_.size(); ++s)
            if (!sections_[s].settled) {
                Log("料金計算失敗", static_cast<long>(s));
                return -1;
            }
        *result = std::move(out);
        return 0;
    }

    const std::vector<TollSection>& sections() const { return sections_; }

private:
    bool GroupOf(std::uint16_t mesh, std::uint16_t* group) const {
        return RteMeshGroupOf(groupTable_->data, groupTable_->size, std::uint32_t{mesh} << 16, group);
    }

    // The mesh groups of the candidates, added once each to the run's groups (at most 39); the
    // line names and the gate-to-link tables of the groups.
    bool Register(const std::vector<Candidate>& candidates) {
        for (const Candidate& c : candidates) {
            if (!IsRouteLink(c.mesh, c.link)) continue;
            std::uint16_t g = 0;
            if (!GroupOf(c.mesh, &g)) {
                Log("経路メッシュ番号登録失敗", c.mesh);
                return false;
            }
            if (std::find(groups_.begin(), groups_.end(), g) == groups_.end()) groups_.push_back(g);
        }
        if (groups_.size() > kGateTablesMax) {
            Log("経路メッシュ番号登録失敗", static_cast<long>(groups_.size()));
            return false;
        }
        lineNames_ = blocks_.Get(0x50000u | kTollKindLineNames, kLineNamesKey);
        if (!lineNames_) {
            Log("路線名称ファイル読込失敗");
            Log("経路メッシュ番号登録失敗", 0);
            return false;
        }
        for (std::uint16_t g : groups_) {
            if (!blocks_.Get(0x50000u | kTollKindGateLinks, std::uint32_t{g} << 16)) {
                Log("経路メッシュ番号登録失敗", g);
                return false;
            }
        }
        return true;
    }

    // The first candidate of the side that names a gate (with `only`, that gate) under `flags`.
    bool FindGate(Side* side, std::uint16_t flags, std::optional<std::uint16_t> only = std::nullopt) {
        for (const Candidate& c : SearchOrder(*side)) {
            if (!IsRouteLink(c.mesh, c.link)) continue;
            std::uint16_t g = 0;
            if (!GroupOf(c.mesh, &g)) continue;
            const RteTollBlock* table = blocks_.Get(0x50000u | kTollKindGateLinks, std::uint32_t{g} << 16);
            RteTollGate gate;
            if (table && RteTollGateOf(*table, c.link, flags, &gate) && (!only || gate.gate == *only)) {
                side->found = true;
                side->mesh = g;
                side->gate = gate.gate;
                side->position = gate.position;
                side->gateMesh = c.mesh;
                side->gateLink = c.link;
                return true;
            }
        }
        return false;
    }

    bool SearchGates() {
        bool any = false;
        for (TollSection& s : sections_) {
            const bool in = FindGate(&s.entrance, kGateEntranceFlags);
            const bool out = FindGate(&s.exit, kGateExitFlags);
            any = any || (in && out);
        }
        if (!any) Log("有料道路の入口／出口節ＩＤサーチ失敗", -1);
        return any;
    }

    // The sections priced up to a fare boundary take the gate found among their carried links as
    // their entrance; false when a carried link has no group or no carried link names a gate.
    bool Continue() {
        std::vector<Candidate> carried;
        for (const TollSection& s : sections_)
            if (s.carry) carried.insert(carried.end(), s.carried.begin(), s.carried.end());
        if (!Register(carried)) return false;
        for (TollSection& s : sections_) {
            if (!s.carry) continue;
            s.entrance = Side{};
            s.entrance.candidates = s.carried;
            s.entranceIndex = s.carriedIndex;
            if (!FindGate(&s.entrance, kGateEntranceFlags, s.carriedGate)) {
                Log("有料道路の入口／出口節ＩＤサーチ失敗", static_cast<long>(&s - sections_.data()));
                return false;
            }
        }
        return true;
    }

    const RteTollBlock* FareBlock(std::uint16_t gate) {
        if (const RteTollBlock* b = blocks_.Get(0x50000u | kTollKindFares, kFarePrefix | gate)) return b;
        return blocks_.Get(0x50000u | kTollKindFares, kFareRetryPrefix | gate);
    }

    bool RequestFareBlocks() {
        for (const TollSection& s : sections_) {
            if (!s.entrance.found || !s.exit.found || s.settled) continue;
            const char* failed = nullptr;
            if (!FareBlock(s.entrance.gate))
                failed = "料金情報ファイル読込失敗";
            else if (!blocks_.Get(0x50000u | kTollKindGateNames, std::uint32_t{s.entrance.gate} << 16) ||
                     !blocks_.Get(0x50000u | kTollKindGateNames, std::uint32_t{s.exit.gate} << 16))
                failed = "節名称ファイル読込失敗";
            if (failed) {
                Log(failed);
                Log("料金データのリード要求失敗", s.entrance.gate);
                return false;
            }
        }
        return true;
    }

    void Name(const RteTollBlock* block, std::uint16_t key, char (&field)[kTollNameBytes]) {
        std::memset(field, 0, sizeof field);
        std::string name;
        if (block && RteTollNameOf(*block, key, &name)) std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
    }

    // The line of a gate is named under its gate entry's position; a gate at position 0 takes
    // the line of the body's name table key.
    std::uint16_t LineKey(const Side& side) const {
        return side.position != 0 ? side.position : static_cast<std::uint16_t>(kLineNamesKey);
    }

    // The fare group of the section: the first link from where the walk starts (its entrance
    // link, or the link that reached a fare boundary) on, over toll links and the first ordinary
    // link after the toll road, that a group lists; else the gates' link. `at`: the route index
    // of the link that gave the group.
    bool FareGroup(const RteTollBlock& fares, const TollSection& s, RteFareGroup* group, std::size_t* at) const {
        bool ordinaryTaken = false;
        for (std::size_t i = s.entranceIndex; i < route_.size(); ++i) {
            const RteTollLink& l = route_[i];
            if (!l.present) break;
            if (!IsToll(l) && i >= s.first) {
                if (ordinaryTaken) break;
                ordinaryTaken = true;
            }
            if (IsRouteLink(l.mesh, l.link) && RteFareGroupOf(fares, l.mesh, l.link, group)) {
                *at = i;
                return true;
            }
        }
        *at = s.entranceIndex;
        if (s.entrance.gateMesh == s.exit.gateMesh && s.entrance.gateLink == s.exit.gateLink)
            return RteFareGroupOf(fares, s.entrance.gateMesh, s.entrance.gateLink, group);
        return false;
    }

    // The first toll link of the section from route index `from` on that names `gate` as an
    // exit: its index and the gate's entry.
    bool ReachGate(const TollSection& s, std::size_t from, std::uint16_t gate, std::size_t* at, RteTollGate* entry) {
        for (std::size_t i = from; i <= s.last && i < route_.size(); ++i) {
            const RteTollLink& l = route_[i];
            std::uint16_t g = 0;
            if (!IsToll(l) || !IsRouteLink(l.mesh, l.link) || !GroupOf(l.mesh, &g)) continue;
            const RteTollBlock* table = blocks_.Get(0x50000u | kTollKindGateLinks, std::uint32_t{g} << 16);
            if (table && RteTollGateOf(*table, l.link, kGateExitFlags, entry) && entry->gate == gate) {
                *at = i;
                return true;
            }
        }
        return false;
    }

    void NameExit(RteTollEntry* e, std::uint16_t gate, std::uint16_t position) {
        Name(lineNames_, position != 0 ? position : static_cast<std::uint16_t>(kLineNamesKey), e->exitLine);
        Name(blocks_.Get(0x50000u | kTollKindGateNames, std::uint32_t{gate} << 16), gate, e->exitGate);
    }

    // One pass: the first takes every section, a later one the sections carried over. A pass
    // continues when a section reached a fare boundary, else is done when a section is settled.
    PassResult Pass(bool first, RteTollBodyResult* out) {
        bool carry = false;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            TollSection& s = sections_[i];
            if (!first && !s.carry) continue;
            s.carry = false;
            s.settled = false;
            if (!s.entrance.found || !s.exit.found) continue;
            Price(s, &out->sections[i]);
            carry = carry || s.carry;
        }
        if (carry) return PassResult::Continue;
        for (const TollSection& s : sections_)
            if (s.settled) return PassResult::Done;
        return PassResult::Failed;
    }

    // One fare segment: from the entrance gate to the exit gate when the entrance's fare block
    // lists it, else to the fare boundary the route reaches inside the section. A segment without
    // fare leaves the section unsettled.
    void Price(TollSection& s, std::vector<RteTollEntry>* entries) {
        RteTollEntry& e = entries->emplace_back();
        Name(lineNames_, LineKey(s.entrance), e.entranceLine);
        Name(blocks_.Get(0x50000u | kTollKindGateNames, std::uint32_t{s.entrance.gate} << 16), s.entrance.gate,
             e.entranceGate);
        e.entranceMesh = s.entrance.gateMesh;
        e.entranceLink = s.entrance.gateLink;
        const RteTollBlock* fares = FareBlock(s.entrance.gate);
        RteFareGroup group;
        std::size_t at = 0;
        if (!fares || !FareGroup(*fares, s, &group, &at)) return;
        std::uint16_t fare = kNoFare;
        const std::uint16_t exitPosition = RteFareGatePosition(*fares, s.exit.gate);
        if (exitPosition != 0) {
            if (!RteFareValue(*fares, group, exitPosition, &fare) || fare == kNoFare) return;
            e.charge = fare;
            NameExit(&e, s.exit.gate, s.exit.position);
            e.exitMesh = s.exit.gateMesh;
            e.exitLink = s.exit.gateLink;
            s.charge += fare;
            s.settled = true;
            return;
        }
        // The exit lies beyond the entrance's fare area: this segment ends at the boundary gate
        // that the group's link leads to, where the route reaches it.
        std::uint16_t boundary = 0;
        std::size_t reached = 0;
        RteTollGate entry;
        if (group.boundary == 0 || !RteFareGateAt(*fares, group.boundary, &boundary) ||
            !RteFareValue(*fares, group, group.boundary, &fare) || fare == kNoFare ||
            !ReachGate(s, std::max(at, s.first), boundary, &reached, &entry))
            return;
        e.charge = fare;
        NameExit(&e, boundary, entry.position);
        e.exitMesh = route_[reached].mesh;
        e.exitLink = route_[reached].link;
        s.charge += fare;
        s.carry = true;
        s.carriedIndex = reached;
        s.carriedGate = boundary;
        s.carried.clear();
        for (std::size_t i = reached + 1; i <= s.last && s.carried.size() < kCarriedMax; ++i)
            if (IsToll(route_[i])) s.carried.push_back(CandidateOf(route_[i]));
    }

    const std::vector<RteTollLink>& route_;
    BodyBlocks blocks_;
    const RteTollBlock* groupTable_ = nullptr;
    const RteTollBlock* lineNames_ = nullptr;
    std::vector<TollSection> sections_;
    std::vector<std::uint16_t> groups_;  // the mesh groups registered in this run
};

}  // namespace

void RteTollSetLog(RteTollLogHook hook) { g_log = hook; }

bool RteTollRouteFromStream(RteStreamBytes stream2, std::vector<RteTollLink>* route) {
    route->clear();
    const std::uint16_t sections =
        std::min<std::uint16_t>(RteStreamSectionCount(stream2), static_cast<std::uint16_t>(kTollRouteSectionsMax));
    for (std::uint16_t s = 0; s < sections; ++s) {
        std::uint16_t count = 0;
        RteLinkInfo info;
        while (count < 0xFFFF && RteLinkInfoAt(stream2, s, count, 0, &info) == 0) ++count;
        for (std::uint16_t k = 0; k < count; ++k) {
            if (RteLinkInfoAt(stream2, s, k, count, &info) != 0) break;
            RteTollLink l;
            l.section = s;
            RteLinkLength(stream2, info, s, &l.metres);
            if (info.where == 0) {
                l.mesh = info.parcel;
                l.link = info.link;
                l.level = info.classBits & 3;
            } else {
                l.link = kNoLink;
            }
            route->push_back(l);
        }
    }
    return sections > 0;
}

std::int64_t RteApplySpecialTolls(const std::vector<RteSpecialToll>& table, const std::vector<RteTollLink>& route,
                                  RteTollBodyResult* result) {
    if (!result) return 0;
    std::vector<TollSection> sections;
    if (!CutSections(route, &sections)) return 0;
    std::int64_t sum = 0;
    for (const RteSpecialToll& t : table) {
        bool armed = false;
        for (std::size_t s = 0; s < sections.size() && s < result->sections.size(); ++s) {
            std::vector<RteTollEntry>& entries = result->sections[s];
            // The entry a link belongs to: a fare segment ends at its exit link when another
            // segment of the section follows.
            std::size_t entry = 0;
            for (std::size_t i = sections[s].first; i <= sections[s].last && i < route.size(); ++i) {
                const RteTollLink& l = route[i];
                if (!IsToll(l)) {
                    armed = false;
                    continue;
                }
                if (l.mesh == t.entranceMesh && l.link == t.entranceLink) {
                    armed = true;
                } else if (armed && l.mesh == t.exitMesh && l.link == t.exitLink && entry < entries.size()) {
                    RteTollEntry& e = entries[entry];
                    const std::int64_t charge = std::clamp<std::int64_t>(std::int64_t{e.charge} + t.charge, 0,
                                                                        std::numeric_limits<std::uint32_t>::max());
                    sum += charge - e.charge;
                    e.charge = static_cast<std::uint32_t>(charge);
                    armed = false;
                }
                if (entry + 1 < entries.size() && l.mesh == entries[entry].exitMesh &&
                    l.link == entries[entry].exitLink)
                    ++entry;
            }
            armed = false;  // an ordinary road lies between two sections
        }
    }
    return sum;
}

int RteCalcToll(std::string_view bodyDirectory, const std::vector<RteTollLink>& route,
                std::unique_ptr<RteTollBodyResult>* result) {
    try {
        std::vector<RteSpecialToll> special;
        if (RteReadSpecialTolls(bodyDirectory, &special) != 0) return -1;
        BodyRun run(route);
        std::unique_ptr<RteTollBodyResult> out;
        if (run.Run(&out) != 0) return -1;
        if (out && !special.empty()) RteApplySpecialTolls(special, route, out.get());
        *result = std::move(out);
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

std::vector<TollRecord> RteMergeTollRecords(const RteTollBodyResults& bodies) {
    std::vector<TollRecord> out;
    const RteTollBodyResult* reference = nullptr;
    auto entryCount = [](const RteTollBodyResult& r) {
        std::size_t n = 0;
        for (const auto& s : r.sections) n += s.size();
        return n;
    };
    for (const auto& b : bodies)
        if (b) {
            reference = b.get();
            break;
        }
    if (!reference) return out;
    const std::size_t entries = entryCount(*reference);
    // Every body must split the route alike: the same sections with the same entries each, so
    // that the charges side by side are those of one fare segment.
    for (const auto& b : bodies) {
        if (!b) continue;
        if (b->sections.size() != reference->sections.size() || entryCount(*b) != entries) return out;
        for (std::size_t s = 0; s < b->sections.size(); ++s)
            if (b->sections[s].size() != reference->sections[s].size()) return out;
    }
    try {
        out.reserve(entries);
        for (std::size_t s = 0; s < reference->sections.size(); ++s)
            for (std::size_t i = 0; i < reference->sections[s].size(); ++i) {
                const RteTollEntry& e = reference->sections[s][i];
                TollRecord& r = out.emplace_back();
                std::memcpy(r.entranceLine, e.entranceLine, kTollNameBytes);
                std::memcpy(r.entranceGate, e.entranceGate, kTollNameBytes);
                std::memcpy(r.exitLine, e.exitLine, kTollNameBytes);
                std::memcpy(r.exitGate, e.exitGate, kTollNameBytes);
                for (std::size_t k = 0; k < bodies.size(); ++k) {
                    if (!bodies[k]) continue;
                    const std::uint64_t charge = std::uint64_t{bodies[k]->sections[s][i].charge} * 10;
                    r.charge[k] = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(charge, std::numeric_limits<std::uint32_t>::max()));
                }
            }
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    return out;
}

std::array<bool, 7> RteTollUnpriced(const RteTollBodyResults& bodies, std::size_t records) {
    std::array<bool, 7> unpriced = bodies.failed;
    for (std::size_t k = 0; k < bodies.size(); ++k)
        if (records == 0 && bodies[k] && !bodies[k]->sections.empty()) unpriced[k] = true;
    return unpriced;
}

int RteCalcTollBodies(const std::vector<RteTollLink>& route, RteTollBodyResults* results) {
    int priced = 0;
    // A body whose fare volume is not open cannot price a route that takes a toll road: it
    // counts as failed, so that its "no result" does not read as "no toll".
    const bool tolled = std::any_of(route.begin(), route.end(), IsToll);
    for (int body = 0; body < kTollBodies; ++body) {
        const auto k = static_cast<std::size_t>(body);
        (*results)[k].reset();
        results->failed[k] = false;
        std::string directory;
        if (RteSelectBody(body, &directory) != 0) {
            results->failed[k] = tolled;
            continue;
        }
        RteCacheReset();
        if (RteCalcToll(directory, route, &(*results)[k]) != 0)
            results->failed[k] = true;
        else if ((*results)[k])
            ++priced;
    }
    RteSelectBody(-1, nullptr);
    return priced;
}

}  // namespace rte
