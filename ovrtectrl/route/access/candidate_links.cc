// The candidate scan over the detailed and coarse link blocks, the selection by road group, the
// directions and the ranking of the candidates, and the helpers on candidate arrays.
#include "access/candidate_links.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "access/candidate_lengths.h"
#include "geodata/geometry.h"
#include "link/detail_link.h"
#include "link/link_geometry.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"

namespace rte {

namespace {

// Finds the links near a route point and returns them as a ranked, terminated list of directed
// candidates. RteFindCandidateLinks drives it: ScanBlock and ScanRecord keep the nearest segment
// of each stretch in a shared raw array, then duplicates, quotas, twins for two-way links and Rank
// shape the result before the lengths are rated. The raw array and the saved retry list are
// globals, so calls must not overlap. RteSaveRetryCandidates has to run before a retry for the
// earlier candidates to be left out.
constexpr std::uint16_t kNoLink = 0xFFFF;
// Far larger than the steps by which ranks grow, so adding it moves a candidate behind those
// without it while keeping the order among its own kind.
constexpr std::uint32_t kRankAddend = 0x3000;
constexpr std::uint16_t kSectionRetry = 0x4000;
constexpr std::uint16_t kSectionDropped = 0x100;

// The raw candidates of one scan, with the squared distance of each kept apart from the field
// that ranking turns into the doubled distance.
std::array<RteCandidate, kRawCandidates> g_raw{};
std::array<RteCandidate, kCandidatesPerSide> g_saved{};
// Without a saved list the retry filter stays off, even if the section state asks for a retry.
bool g_haveSaved = false;

// The group picks both the radius and the quota. The bounds are strict: class 0xC00 is group 2,
// while 0x800 and 0x3C00 themselves fall in group 1.
int GroupOf(std::uint16_t attr) {
    if (!(attr & kAttrMainRoad)) return 3;
    const std::uint16_t cls = attr & kAttrRoadClass;
    return (cls > 0x800 && cls < 0x3C00) ? 2 : 1;
}

// Compares the link word whole, so while the one-way bit is still set, a one-way and a two-way
// entry of the same number count as different.
bool SameLink(const RteCandidate& a, const RteCandidate& b) {
    return a.parcel == b.parcel && a.link == b.link;
}

std::uint16_t PointCodeOf(const RteCandidate& c) { return static_cast<std::uint16_t>(c.pointCode >> 11); }
bool Special(const RteCandidate& c) { return PointCodeOf(c) == 3 || PointCodeOf(c) == 4; }
bool Main(const RteCandidate& c) { return (c.attr & kAttrMainRoad) != 0; }

std::uint16_t WordOffset(const std::uint8_t* directory, const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p - directory) / 2);
}

// One point of a record as the scan reads it.
struct ScanPoint {
    const std::uint8_t* at = nullptr;
    int x = 0, y = 0;
    std::uint16_t yWord = 0;
    std::uint16_t stretch = kDetailFieldAbsent, reverse = kDetailFieldAbsent;
};

// The best segment of the stretch being scanned.
struct Best {
    bool found = false;
    std::int64_t d2 = 0;
    // a and b are in record order; EmitStretch turns them into travel order.
    ScanPoint a, b;
    int fx = 0, fy = 0;  // the foot relative to the route point
};

// True when the segment (relative to the route point) is measured for radius r.
bool SegmentNearSquare(int x0, int y0, int x1, int y1, int r) {
    const auto inside = [r](int x, int y) { return std::abs(x) < r && std::abs(y) < r; };
    if (inside(x0, y0) || inside(x1, y1)) return true;
    // Both ends beyond the same side, or on it, rule the segment out.
    if ((x0 <= -r && x1 <= -r) || (x0 >= r && x1 >= r) || (y0 <= -r && y1 <= -r) || (y0 >= r && y1 >= r))
        return false;
    // After the tests above, a segment parallel to an axis must cross the square. Returning here
    // also keeps the division below from having a zero divisor.
    if (x0 == x1 || y0 == y1) return true;
    // Heights of the line at the left and right sides of the square. With r = 10 and a segment
    // (-20,0) to (0,40) they are 20 and 60, both above the square, so it is rejected.
    const std::int64_t ya = static_cast<std::int64_t>(-r - x0) * (y1 - y0) / (x1 - x0) + y0;
    const std::int64_t yb = static_cast<std::int64_t>(r - x0) * (y1 - y0) / (x1 - x0) + y0;
    return !((ya >= r && yb >= r) || (ya <= -r && yb <= -r));
}

struct Scan {
    const RteCandidateParams& params;
    std::uint16_t reqParcel, reqLink;
    std::size_t count = 0;
    bool overflow = false;
};

// Writes the candidate of a finished stretch. E is the reverse link of the point that ends it.
void EmitStretch(Scan& s, const RteDetailBlock& block, const std::uint8_t* directory,
                 std::uint32_t mesh, std::uint16_t attr, std::uint16_t flags, std::uint16_t L,
                 std::uint16_t E, const Best& best, int px, int py) {
    // Too many raw candidates void the whole scan: the flag stops the loops and the caller gets
    // kCandidateOverflow.
    if (s.count >= kRawCandidates) {
        s.overflow = true;
        return;
    }
    const bool absentE = E == kDetailFieldAbsent;
    // Takes the direction with the lower link number, because the twin is later made as link + 1.
    // With L = 13 and E = 12 the candidate runs backward as link 12. Without a reverse link it is
    // one-way.
    bool forward = absentE || E > L;
    bool oneWay = absentE;
    // A requested link fixes the direction, and marking it one-way keeps a twin from being added.
    if (s.reqLink != kNoLink) {
        if (L == s.reqLink) {
            forward = true;
        } else if (!absentE && E == s.reqLink) {
            forward = false;
        } else {
            return;
        }
        oneWay = true;
    }
    RteCandidate c{};
    // Holds the squared distance until Rank replaces it; duplicates and the nearest selection
    // compare this value.
    c.distance = static_cast<std::uint32_t>(best.d2);
    c.mesh = mesh;
    c.attr = attr;
    c.flags = flags;
    c.pointCode = best.a.yWord & 0x3800;
    // The foot was measured from the route point; adding px and py puts it into the mesh's own
    // coordinates.
    c.footX = static_cast<std::uint16_t>(px + best.fx);
    c.footY = static_cast<std::uint16_t>(py + best.fy);
    c.rank = 0;
    c.coarsePoint = 0xFFFF;
    c.accessLength = 0;
    c.upperDistance = 0;
    c.upperAux = 0xFFFF;
    c.accessPath = 0;
    const ScanPoint& from = forward ? best.a : best.b;
    const ScanPoint& to = forward ? best.b : best.a;
    c.link = static_cast<std::uint16_t>((forward ? L : E) | (oneWay ? kCandidateOneWay : 0));
    c.fromPoint = WordOffset(directory, from.at);
    c.toPoint = WordOffset(directory, to.at);
    c.fromX = static_cast<std::uint16_t>(from.x);
    c.fromY = static_cast<std::uint16_t>(from.y);
    c.toX = static_cast<std::uint16_t>(to.x);
    c.toY = static_cast<std::uint16_t>(to.y);
    c.segment = from.at;
    c.parcel = RteDetailParcelOf(block, from.at, forward ? 1 : -1);
    // The parcel depends on the direction chosen, so this test has to wait until now; the count is
    // not advanced on a mismatch.
    if (s.reqLink != kNoLink && c.parcel != s.reqParcel) return;
    g_raw[s.count++] = c;
}

// Scans one record; false when the record cannot be walked (the block's rest is skipped).
void ScanRecord(Scan& s, const RteDetailBlock& block, const std::uint8_t* directory,
                std::uint32_t mesh, const std::uint8_t* body, std::uint16_t attr,
                std::uint16_t flags, int r, int px, int py) {
    // A read failure ends just this record: stretches already emitted stay, and the caller goes on
    // to the next record.
    std::uint16_t pointCount = 0;
    if (!block.Word(body, &pointCount)) return;
    const std::uint8_t* p = body + 2;
    bool usable = false;
    std::uint16_t L = kNoLink;
    Best best;
    ScanPoint prev;
    for (std::uint16_t i = 0; i < pointCount && !s.overflow; ++i) {
        ScanPoint cur;
        cur.at = p;
        std::uint16_t xWord = 0;
        if (!block.Word(p, &xWord) || !block.Word(p + 2, &cur.yWord)) return;
        std::uint16_t xf[7];
        std::uint16_t yf[6];
        const std::uint8_t* q = RteDecodeLinkFields(block, p + 4, xWord, xf);
        if (!q) return;
        q = RteDecodePointY(block, q, cur.yWord, yf);
        if (!q) return;
        // Some records carry one more word after each point; missing it would put all later points
        // out of step.
        if (attr & kAttrPointExtraWord) q += 2;
        cur.x = xf[0];
        cur.y = yf[0];
        cur.stretch = xf[1];
        cur.reverse = xf[2];
        // Segments count only while a valid forward link is open, so those before the first link
        // field are passed over.
        if (i > 0 && usable) {
            const int x0 = prev.x - px, y0 = prev.y - py, x1 = cur.x - px, y1 = cur.y - py;
            // A cheap test that saves the nearest-point calculation for segments that stay outside
            // the radius.
            if (SegmentNearSquare(x0, y0, x1, y1, r)) {
                std::int32_t fx = 0, fy = 0;
                const std::int64_t d2 = RteNearestOnSegment(x0, y0, x1, y1, &fx, &fy);
                if (!best.found || d2 < best.d2) best = Best{true, d2, prev, cur, fx, fy};
            }
        }
        const bool last = ((cur.yWord >> 11) & 7) == kDetailPointLast;
        // The finished stretch must be emitted before the new one opens, since this point's
        // reverse link belongs to the old one and its stretch field to the next.
        if (i > 0 && (cur.stretch != kDetailFieldAbsent || last)) {
            if (usable && best.found)
                EmitStretch(s, block, directory, mesh, attr, flags, L, cur.reverse, best, px, py);
            usable = false;
            best = Best{};
        }
        if (cur.stretch != kDetailFieldAbsent) {
            // A link field of 0xFFFF closes the previous stretch but opens none that can yield a
            // candidate.
            usable = cur.stretch != kNoLink;
            L = cur.stretch;
            best = Best{};
        }
        if (last) break;
        prev = cur;
        p = q;
    }
}

void ScanBlock(Scan& s, const RteDetailBlock& block, std::uint32_t mesh, int px, int py) {
    const RteCandidateParams& pr = s.params;
    const int rmax = std::max({pr.radius1, pr.radius2, pr.radius3});
    // The route point may lie outside the mesh. With a largest radius of 100, px = -150 skips the
    // block, while px = 600 still reaches it at 500.
    if (px + rmax < 0 || px - rmax > 512 || py + rmax < 0 || py - rmax > 512) return;
    RteDetailSections sec;
    if (!RteDetailBlockSections(block, &sec)) return;
    for (std::uint32_t g = 0; g < sec.groupCount && !s.overflow; ++g) {
        RteLinkGroup group;
        if (!RteDetailLinkGroup(block, sec, g, &group) || !RteGroupIsUsed(group.groupClass)) continue;
        const std::uint8_t* rec = group.first;
        for (std::uint16_t i = 0; i < group.count && rec && !s.overflow; ++i) {
            std::uint16_t attr = 0, flags = 0;
            const std::uint8_t* body = RteReadLinkHeader(block, rec, &attr, &flags);
            if (!body) break;
            const int grp = GroupOf(attr);
            const int r = grp == 3 ? pr.radius3 : grp == 2 ? pr.radius2 : pr.radius1;
            // A radius of 0 switches a whole group off. The record must still be skipped over
            // below to reach the next one.
            if (r != 0 && RteLinkIsRoutable(attr))
                ScanRecord(s, block, sec.directory, mesh, body, attr, flags, r, px, py);
            rec = RteSkipLinkBody(block, body, attr, flags);
        }
    }
}

// Removes the marked entries of a list, keeping the order.
std::size_t Compact(RteCandidate* list, std::size_t n, const std::vector<bool>& drop) {
    std::size_t k = 0;
    // k never passes i, so writing in place does not overwrite an entry that is still to be read.
    for (std::size_t i = 0; i < n; ++i)
        if (!drop[i]) list[k++] = list[i];
    return k;
}

// Of every two entries with the same (parcel, link) the one with the larger distance goes; on a
// tie the later one.
std::size_t DropDuplicates(RteCandidate* list, std::size_t n) {
    std::vector<bool> drop(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (drop[i]) continue;
        for (std::size_t j = i + 1; j < n && !drop[i]; ++j) {
            // Distances 9, 4, 4 of one link: the first goes against the second, which ends its
            // inner loop, then the third goes on the tie. One entry is left.
            if (drop[j] || !SameLink(list[i], list[j])) continue;
            if (list[j].distance < list[i].distance)
                drop[i] = true;
            else
                drop[j] = true;
        }
    }
    return Compact(list, n, drop);
}

// The rank and the penalties of the sorted candidates. `sq` holds the squared distances.
void Rank(RteCandidate* c, const std::uint32_t* sq, std::size_t n, bool twinned0,
          const RteCandidateParams& pr, const RteMeshListEntry* meshList) {
    const bool distanceMethod = (RteSearchConditions().condition & 0x0C00) == 0x800;
    const std::uint32_t P = distanceMethod ? 130 : 50;
    const std::uint32_t p = distanceMethod ? 8 : 3;
    // Starts at 3 because mode 2 gives ranks 1 and 2 to candidates that fit the wanted direction.
    std::uint32_t rank = 3;
    for (std::size_t i = 0; i < n; ++i)
        c[i].distance = 2 * ::IntSqrt(sq[i]);
    const auto isNew = [&](std::size_t i) { return i == 0 || sq[i] != sq[i - 1]; };

    if (pr.rankMode == 1) {
        for (std::size_t i = 0; i < n; ++i) {
            // The step of 2 leaves a free rank below each distance for candidates that pass the
            // side test: 4 before 5, then 6 before 7.
            if (isNew(i)) rank += 2;
            int x = 0, y = 0;
            // The foot is in the frame of its own mesh, so the route point's position has to be
            // looked up for that mesh.
            for (const RteMeshListEntry* e = meshList; e->key != kKeyListEnd; ++e)
                if (e->key == c[i].mesh) {
                    x = e->x;
                    y = e->y;
                    break;
                }
            const int dx = c[i].toX - c[i].fromX, dy = c[i].toY - c[i].fromY;
            const int fx = c[i].footX, fy = c[i].footY;
            bool pass;
            // Compares foot and route point by the quadrant of travel. For dx = 3, dy = 4 the
            // candidate passes if its foot has the larger x, that is, if the point lies on the
            // side of smaller x. Equal x is settled by y.
            if (dx >= 0 && dy > 0)
                pass = fx > x || (fx == x && fy < y);
            else if (dx >= 0)
                pass = fx < x || (fx == x && fy < y);
            else if (dy < 0)
                pass = fx < x || (fx == x && fy >= y);
            else
                pass = fx > x || (fx == x && fy >= y);
            if (pass) {
                c[i].distance = 0;
                c[i].rank = static_cast<std::uint16_t>(rank - 1);
            } else {
                c[i].rank = static_cast<std::uint16_t>(rank);
            }
        }
        return;
    }
    if (pr.rankMode == 2) {
        // Angles divide the circle into 256 parts. The difference is folded to 0..128 so that it
        // works across zero: 250 - 4 = 246 becomes 10.
        const auto fold = [](int a) {
            a &= 0xFF;
            return a > 128 ? 256 - a : a;
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (sq[i] < pr.nearLimit) {
                const int angle = RteDirectionAngle(c[i].toX - c[i].fromX, c[i].toY - c[i].fromY);
                // Within the tolerance of the wanted direction gives 1, within that of its
                // opposite gives 2; the limit itself is outside.
                if (fold(angle - pr.direction) < pr.tolerance) {
                    c[i].rank = 1;
                } else if (fold(angle + 128 - pr.direction) < pr.tolerance) {
                    c[i].rank = 2;
                } else {
                    // Only a main road at a new distance raises the rank, so near minor roads
                    // share the rank reached before them.
                    if (Main(c[i]) && isNew(i)) ++rank;
                    c[i].rank = static_cast<std::uint16_t>(rank);
                }
            } else {
                if (isNew(i)) ++rank;
                c[i].rank = static_cast<std::uint16_t>(rank);
            }
        }
        return;
    }

    // Mode 0: groups of candidates within the class's gap of the group's first.
    const std::uint16_t cls = pr.pointClass;
    // Measured on squared distances from the group's first entry, not from the previous one. With
    // a gap of 42 and a first at 100, 141 still belongs and 142 starts a new group.
    const std::uint32_t gap = (cls == kPointClassFacility || cls == kPointClassSite) ? 106 : 42;
    // The twin directly follows the first candidate, so its index is 1; the value n matches no
    // entry.
    const std::size_t twin = twinned0 ? 1 : n;  // the first candidate's twin, if it has one
    bool F = false;
    if (cls != kPointClassFacility && cls != kPointClassSite && pr.nearFollowing) {
        // Only the nearest candidate with point code 3 is looked at, whatever the outcome.
        for (std::size_t i = 0; i < n; ++i)
            if (PointCodeOf(c[i]) == 3) {
                F = sq[i] <= 26;
                break;
            }
    }
    // Tell whether an earlier main road with a special point code (A) or without one (B) has been
    // met. They carry over from group to group.
    bool A = false, B = false;
    std::size_t first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool start = i == 0 || sq[i] - sq[first] >= gap;
        if (start) {
            first = i;
            rank += 2;
        }
        c[i].rank = static_cast<std::uint16_t>(rank);
        std::uint32_t pen = 0;
        if (cls == kPointClassFacility) {
            // A nearest ordinary main road pays one penalty if a special one lies at exactly the
            // same distance.
            if (i == 0 && Main(c[0]) && !Special(c[0])) {
                for (std::size_t j = 1; j < n && sq[j] == sq[0]; ++j)
                    if (Main(c[j]) && Special(c[j])) {
                        pen += P;
                        break;
                    }
            }
            if (!start) {
                if (!Main(c[i])) {
                    if (i != twin) pen += P;
                } else if (Special(c[i])) {
                    // A special candidate after both kinds pays twice: 100 with P = 50, 260 with P
                    // = 130.
                    if (A) pen += P;
                    if (A && B) pen += P;
                } else {
                    if (A) pen += P;
                    if ((A || B) && i != twin) pen += P;
                }
            }
            // Set after the penalties, so that a candidate does not count itself.
            if (Main(c[i])) (Special(c[i]) ? A : B) = true;
        } else if (cls == kPointClassSite) {
            if (!start && sq[i] != sq[first]) pen += P;
            if (Main(c[i])) c[i].rank = static_cast<std::uint16_t>(c[i].rank + kRankAddend);
        } else {
            const bool code3 = PointCodeOf(c[i]) == 3;
            // With a close code-3 candidate present, others at the group's leading distance pay
            // the small penalty.
            if (!code3 && (i == 0 || sq[i] == sq[first]) && F) pen += p;
            if (!start && sq[i] != sq[first]) {
                if (code3) {
                    if (!(F && sq[i] <= 26)) pen += P + (F ? p : 0);
                } else {
                    if (F) pen += p;
                    if (i != twin) pen += P;
                }
            }
            const std::uint16_t road = c[i].attr & kAttrRoadClass;
            if (sq[i] > 5904 && (road == 0x400 || road == 0x800) && !Special(c[i]))
                c[i].rank = static_cast<std::uint16_t>(c[i].rank + kRankAddend);
        }
        // Penalties lengthen the distance only; the final order goes by rank and is not changed by
        // them.
        c[i].distance += pen;
    }
    if (cls == kPointClassFacility) {
        bool nearMain = false;
        for (std::size_t i = 0; i < n; ++i)
            if (Main(c[i]) && 2 * ::IntSqrt(sq[i]) < 656) nearMain = true;
        // One main road with a doubled distance below 656 is enough to move all minor ones to the
        // back.
        if (nearMain)
            for (std::size_t i = 0; i < n; ++i)
                if (!Main(c[i])) c[i].rank = static_cast<std::uint16_t>(c[i].rank + kRankAddend);
    }
}

}  // namespace

std::uint16_t RtePointKindClass(std::uint16_t code) {
    if (code >= 0x15 && code <= 0x17) return kPointClassFacility;
    if (code == 0x02 || code == 0x4A || code == 0x4B) return kPointClassStation;
    const auto in = [code](std::uint16_t a, std::uint16_t b) { return code >= a && code <= b; };
    if (code == 0x01 || in(0x11, 0x14) || code == 0x19 || in(0x1B, 0x1D) || code == 0x1F ||
        code == 0x21 || code == 0x23 || code == 0x24 || code == 0x27 || code == 0x28 ||
        code == 0x2B || code == 0x2F || code == 0x37 || in(0x39, 0x3B) || in(0x3D, 0x44) ||
        code == 0x49 || in(0x4E, 0x50) || in(0x5B, 0x64))
        return kPointClassSite;
    // Codes in none of the lists end up here, 0 included.
    return kPointClassPlain;
}

void RteSaveRetryCandidates(const RteCandidate* array) {
    g_haveSaved = array != nullptr;
    g_saved.fill(RteCandidate{});
    g_saved[0].parcel = kCandidateEnd;
    if (!array) return;
    // The last slot is kept for the terminator, so entries that do not fit are left out and the
    // filter's loop always finds an end.
    for (std::size_t i = 0; i < kCandidatesPerSide - 1 && array[i].parcel != kCandidateEnd; ++i) {
        g_saved[i] = array[i];
        g_saved[i + 1].parcel = kCandidateEnd;
    }
}

// Returns the number of candidates written, or kCandidateOverflow. The output needs room for
// kDirectedCandidates entries and the terminator after them.
std::uint16_t RteFindCandidateLinks(const RteMeshListEntry* meshList,
                                    const RteCandidateParams& params, RteCandidate* out,
                                    std::uint16_t reqParcel, std::uint16_t reqLink,
                                    std::uint16_t side, std::uint16_t kind) {
    // Written first, so that the overflow return also leaves a terminated, empty list.
    out[0] = RteCandidate{};
    out[0].parcel = kCandidateEnd;

    // 1. Scan.
    Scan s{params, reqParcel, reqLink};
    std::vector<std::uint32_t> seen;
    for (const RteMeshListEntry* e = meshList; e && e->key != kKeyListEnd && !s.overflow; ++e) {
        // Each mesh is scanned once, with the position of its first entry; Rank looks up the same
        // first entry.
        if (e->key == 0 || std::find(seen.begin(), seen.end(), e->key) != seen.end()) continue;
        seen.push_back(e->key);
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (RteReadBlockSized(kind, e->key, &data, &size) != 0) continue;
        ScanBlock(s, RteDetailBlock{data, size}, e->key, e->x, e->y);
    }
    if (s.overflow) return kCandidateOverflow;
    std::size_t n = s.count;
    RteCandidate* raw = g_raw.data();

    // 2. Retry filter.
    const std::uint32_t state = RteSearchConditions().sectionState;
    // Leaves out links saved from the earlier attempt, comparing them without the one-way bit,
    // which the saved entries may no longer have.
    if ((state & kSectionRetry) && !(state & kSectionDropped) && g_haveSaved) {
        std::vector<bool> drop(n, false);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; g_saved[j].parcel != kCandidateEnd; ++j)
                if (raw[i].parcel == g_saved[j].parcel &&
                    (raw[i].link & 0x7FFF) == (g_saved[j].link & 0x7FFF))
                    drop[i] = true;
        n = Compact(raw, n, drop);
    }

    // 3. Duplicates, 4. the nearest 25.
    n = DropDuplicates(raw, n);
    // Duplicates are gone by now, so they take up none of the nearest places. The stable sort
    // keeps scan order among equal distances.
    std::stable_sort(raw, raw + n,
                     [](const RteCandidate& a, const RteCandidate& b) { return a.distance < b.distance; });
    n = std::min(n, kNearestCandidates);

    // 5. Quotas by road group.
    std::array<RteCandidate, kDirectedCandidates> kept{};
    std::size_t k = 0, directed = 0;
    int left[4] = {0, params.quota1, params.quota2, params.quota3};
    for (std::size_t i = 0; i < n; ++i) {
        if (left[1] <= 0 && left[2] <= 0 && left[3] < 1) break;
        const int g = GroupOf(raw[i].attr);
        // A candidate costs its group 1 or 2, depending on its flags. With a quota of 3 and a
        // charge of 2 each, the first leaves 1 and the second falls to -1, is refused and closes
        // the group.
        const int charge = (raw[i].flags & 0x7000) == 0x1000 ? 1 : 2;
        if (left[g] < 1) continue;
        left[g] -= charge;
        if (left[g] < 0) continue;
        const std::size_t ways = (raw[i].link & kCandidateOneWay) ? 1 : 2;
        // A two-way candidate needs two places, one for its twin, so the arrays below cannot
        // overrun.
        if (directed + ways > kDirectedCandidates) break;
        kept[k++] = raw[i];
        directed += ways;
    }

    // 6. Second duplicate pass.
    k = DropDuplicates(kept.data(), k);

    // 7. Directions: a stretch used both ways is followed by its twin.
    std::array<RteCandidate, kDirectedCandidates> list{};
    std::array<std::uint32_t, kDirectedCandidates> sq{};
    std::size_t m = 0;
    bool twinned0 = false;
    for (std::size_t i = 0; i < k; ++i) {
        RteCandidate c = kept[i];
        // The bit has to be read before it is cleared; from the next line on, link is a plain
        // number.
        const bool both = !(c.link & kCandidateOneWay);
        c.link &= 0x7FFF;
        sq[m] = c.distance;
        list[m++] = c;
        if (!both) continue;
        if (i == 0) twinned0 = true;
        RteCandidate t = c;
        // Works because EmitStretch put the lower number of the two directions into the candidate.
        t.link = static_cast<std::uint16_t>(c.link + 1);
        std::swap(t.fromPoint, t.toPoint);
        std::swap(t.fromX, t.toX);
        std::swap(t.fromY, t.toY);
        // Moves the pointer from the start point to the end point, where the twin's travel begins;
        // offsets are in words, hence the factor 2. It reads c, as t has been swapped already.
        t.segment = c.segment + 2 * (static_cast<std::ptrdiff_t>(c.toPoint) - c.fromPoint);
        sq[m] = t.distance;
        list[m++] = t;
    }

    // 8. Ranking, 9. order.
    Rank(list.data(), sq.data(), m, twinned0, params, meshList);
    // Stable, so that candidates of equal rank stay in order of distance and a twin stays behind
    // its original if their ranks agree.
    std::stable_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(m),
                     [](const RteCandidate& a, const RteCandidate& b) { return a.rank < b.rank; });
    for (std::size_t i = 0; i < m; ++i) out[i] = list[i];
    out[m] = RteCandidate{};
    out[m].parcel = kCandidateEnd;

    // 10. Coarse candidates move into the detailed frame; every candidate gets its length.
    if (kind == kCoarseLinkKind) RteCoarseToDetail(static_cast<std::uint16_t>(m), out);
    RteRateCandidates(static_cast<std::uint16_t>(m), out, side);
    return static_cast<std::uint16_t>(m);
}

std::uint16_t RteDropBestRank(RteCandidate* array) {
    if (array[0].parcel == kCandidateEnd) return 0xFFFF;
    std::size_t n = 0;
    while (n < kCandidatesPerSide - 1 && array[n].parcel != kCandidateEnd) ++n;
    for (std::size_t i = 1; i < n; ++i) {
        // Relies on the list being sorted by rank: ranks 5, 5, 7, 9 leave 7, 9. If all share one
        // rank, the array stays as it is and 0xFFFF is returned.
        if (array[i].rank > array[0].rank) {
            std::copy(array + i, array + n, array);
            array[n - i] = RteCandidate{};
            // Only the slot after the last kept entry is reset; those behind it hold old data, so
            // readers must stop at the terminator.
            array[n - i].parcel = kCandidateEnd;
            return 0;
        }
    }
    return 0xFFFF;
}

void RteCoarseToDetail(std::uint16_t count, RteCandidate* array) {
    for (std::uint16_t i = 0; i < count; ++i) {
        RteCandidate& c = array[i];
        c.coarsePoint = c.fromPoint;
        // Tells the rating that there is no detailed start point, so it skips the detailed walk
        // and RteLocateLink uses coarsePoint. The end point and segment still refer to the coarse
        // block.
        c.fromPoint = 0xFFFF;
        // A coarse footX of 327 becomes 1635, which adds 3 to the mesh column and leaves 99 as the
        // position in it.
        const std::uint32_t fx = c.footX * 5u, fy = c.footY * 5u;
        c.mesh += (fx >> 9) << 16;
        c.mesh += fy >> 9;
        c.footX = static_cast<std::uint16_t>(fx & 0x1FF);
        c.footY = static_cast<std::uint16_t>(fy & 0x1FF);
    }
}

}  // namespace rte
