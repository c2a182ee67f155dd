// The signs of the traffic overlay's drawing entries (parking, areas, obstacle marks, regulation
// marks) in the window's pixels when they overlap: every sign drawn in its entry's order, a later
// one over an earlier one, whatever their distance; held to a reference painter that draws each
// sign picture in turn over the window without signs.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "../../src/traffic/traffic_block.h"
#include "../../src/traffic/traffic_draw.h"
#include "traffic_map.h"

namespace {

using namespace datakit;
using trftest::TrafficMap;

// A sign as the reference painter draws it: its picture centred on a window point.
struct Placed {
    const SymbolRecord* sign;
    int x, y;
};

// The four drawing entries that draw signs.
enum class Entry { Parking, Areas, Obstacles, Regulations };

const char* Name(Entry e) {
    switch (e) {
        case Entry::Parking:
            return "parking";
        case Entry::Areas:
            return "areas";
        case Entry::Obstacles:
            return "obstacle marks";
        default:
            return "regulation marks";
    }
}

class TrafficSignsTest : public TrafficMap {
protected:
    // Paints the signs in turn over the window's pixels: every set dot of every plane in the
    // plane's colour, later planes and later signs over earlier ones.
    static void Paint(std::vector<std::uint32_t>* px, const std::vector<Placed>& signs) {
        for (const Placed& s : signs) {
            const std::uint8_t* b = s.sign->bitmap;
            const int planes = b[0], w = b[1], h = b[2], stride = (w + 7) / 8;
            for (int p = 0; p < planes; ++p) {
                const std::uint32_t colour = PaletteRgb(s.sign->planes[p]);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        if (!(b[3 + (p * h + y) * stride + x / 8] & (0x80 >> (x % 8)))) continue;
                        const int wx = s.x - w / 2 + x, wy = s.y - h / 2 + y;
                        if (wx < 0 || wx >= 640 || wy < 0 || wy >= 480) continue;
                        (*px)[std::size_t(wy) * 640 + std::size_t(wx)] = colour;
                    }
                }
            }
        }
    }

    // Switches one entry's signs on or off.
    void Show(Entry e, bool on) {
        const std::int32_t flags[4] = {on, on, on, on};
        switch (e) {
            case Entry::Parking:
                ASSERT_EQ(OVTrfSetParkInfo(id, on), 1);
                break;
            case Entry::Areas:
                ASSERT_EQ(OVTrfSetSaPaInfo(id, on), 1);
                break;
            case Entry::Obstacles:
                ASSERT_EQ(OVTrfSetObsInfo(id, flags), 1);
                break;
            case Entry::Regulations:
                ASSERT_EQ(OVTrfSetRegInfo(id, flags), 1);
                break;
        }
    }

    // One of two different signs (which = 0 or 1) of an entry at a window point, added to the
    // block, and the picture the entry draws for it.
    const SymbolRecord* Add(TrafficBlockDesc* d, Entry e, int which, int x, int y) {
        auto group = [&](auto& section) -> auto& {
            if (!section) section.emplace();
            using Group = typename std::decay_t<decltype(section->groups)>::value_type::value_type;
            if (section->groups.empty()) section->groups.push_back(Group{base, {}});
            return section->groups.back()->items;
        };
        switch (e) {
            case Entry::Parking: {
                TrafficParking p;
                p.kind = which;  // signs 0 and 1
                p.point = Off(x, y);
                group(d->parking).push_back(p);
                return TrafficParkingSymbol(std::uint32_t(which));
            }
            case Entry::Areas: {
                TrafficArea a;
                a.point = Off(x, y);
                a.name = which == 0 ? "Ebina SA" : "Ashigara PA";
                group(d->areas).push_back(a);
                return TrafficAreaSymbol(which);
            }
            case Entry::Obstacles: {
                TrafficObstacle o;
                o.kindB = 8;
                o.roadKind = 0;
                o.wordE = (which == 0 ? 7u : 9u) << 24;  // table B row 8: signs 44 and 54
                o.lines.runs = {{LinePt(x, y, true)}};
                group(d->obstacles).push_back(o);
                return TrafficSymbolFor(TrafficChoice{8, which == 0 ? 7u : 9u, 1}, 0);
            }
            case Entry::Regulations: {
                TrafficRegulation r;
                r.kindA = 3;
                r.roadKind = 0;
                const std::uint8_t c = which == 0 ? 255 : 1;  // table A row 3: signs 38 and 2
                r.values = std::array<std::uint8_t, 2>{c, 0};
                r.lines.runs = {{LinePt(x, y, true)}};
                group(d->regulations).push_back(r);
                return TrafficSymbolFor(TrafficChoice{3, c, 0}, 0);
            }
        }
        return nullptr;
    }

    // Draws the block with the entry's signs off, then on, and counts the window's pixels that
    // differ from the signs painted in turn over the first drawing.
    int Mismatches(const TrafficBlockDesc& d, Entry e, const std::vector<Placed>& signs) {
        Show(e, false);
        EXPECT_EQ(ServeAndDraw(d), 1);
        std::vector<std::uint32_t> expected = Pixels();
        Paint(&expected, signs);
        Show(e, true);
        EXPECT_EQ(OVMapRefresh(id), 1);
        const std::vector<std::uint32_t> got = Pixels();
        int bad = 0;
        if (got.size() != expected.size()) return -1;
        // Around each sign: its box and two dots more each way (the rest of the window holds the
        // overlays drawn after the traffic, such as the caption).
        std::vector<char> near(got.size(), 0);
        for (const Placed& s : signs) {
            for (int y = s.y - 7; y <= s.y + 7; ++y)
                for (int x = s.x - 9; x <= s.x + 9; ++x)
                    if (x >= 0 && x < 640 && y >= 0 && y < 480)
                        near[std::size_t(y) * 640 + std::size_t(x)] = 1;
        }
        for (std::size_t i = 0; i < got.size(); ++i) bad += near[i] && got[i] != expected[i];
        return bad;
    }
};

// Two different signs of one entry, the second 3, 7 or 14 dots to the right, 3, 7 or 10 dots
// down, or both, each pair once for every place it can take against a grid of a sign's size
// (15 x 11 dots): the second shows whole, the first wherever the second leaves it free.
TEST_F(TrafficSignsTest, TwoSignsAnyDistanceApartBothShow) {
    struct Apart {
        int dx, dy;
    };
    const Apart cases[] = {{3, 0}, {7, 0}, {14, 0}, {0, 3}, {0, 7}, {0, 10}, {7, 5}, {-6, 4}};
    for (Entry e : {Entry::Parking, Entry::Areas, Entry::Obstacles, Entry::Regulations}) {
        SCOPED_TRACE(Name(e));
        TrafficBlockDesc d;
        std::vector<Placed> signs;
        // Eight bands of fifteen pairs, 41 dots from pair to pair along a band and one dot down
        // from each to the next (up to ten), so that the first signs take every column of 15
        // and every row of 11.
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            for (int k = 0; k < 15; ++k) {
                const int x = 30 + 41 * k, y = 70 + 48 * int(c) + k % 11;
                signs.push_back(Placed{Add(&d, e, 0, x, y), x, y});
                signs.push_back(Placed{Add(&d, e, 1, x + cases[c].dx, y + cases[c].dy),
                                       x + cases[c].dx, y + cases[c].dy});
            }
        }
        ASSERT_NE(signs[0].sign, signs[1].sign);
        EXPECT_EQ(Mismatches(d, e, signs), 0);
    }
}

// A dense but ordinary spread: clusters of regulation signs of many kinds a few dots apart, some
// stacked on one point, as at a junction, and signs scattered between them, all in one block;
// the window shows every sign drawn in turn. The next drawing of a sparser block shows only its
// own signs.
TEST_F(TrafficSignsTest, ClustersOfSignsDrawAsEachSignInTurn) {
    TrafficBlockDesc d;
    std::vector<Placed> signs;
    std::uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % std::uint32_t(n));
    };
    auto add = [&](int x, int y, int kind, int value) {
        TrafficRegulation r;
        r.kindA = kind;
        r.roadKind = next(4) == 2 ? 2 : 0;
        r.values = std::array<std::uint8_t, 2>{std::uint8_t(value), 0};
        r.lines.runs = {{LinePt(x, y, true)}};
        const SymbolRecord* s = TrafficSymbolFor(
            TrafficChoice{std::uint32_t(kind), std::uint32_t(value), 0}, std::uint32_t(r.roadKind));
        if (s == nullptr) return;
        if (!d.regulations) d.regulations = OneGroup<TrafficRegulation>({});
        d.regulations->groups[0]->items.push_back(r);
        signs.push_back(Placed{s, x, y});
    };
    for (int cluster = 0; cluster < 24; ++cluster) {
        const int cx = 60 + (cluster % 6) * 95, cy = 70 + (cluster / 6) * 100;
        const int n = 2 + next(5);
        for (int i = 0; i < n; ++i) {
            add(cx + next(15) - 7, cy + next(11) - 5, 3, next(17));
            if (next(4) == 0) add(cx, cy, 4, next(19));  // a few on the cluster's own point
        }
        add(cx + 40 + next(10), cy + 30 + next(10), 6, next(8));
    }
    ASSERT_GT(signs.size(), 100u);
    EXPECT_EQ(Mismatches(d, Entry::Regulations, signs), 0);

    TrafficBlockDesc sparse;
    std::vector<Placed> one{Placed{Add(&sparse, Entry::Regulations, 1, 200, 200), 200, 200}};
    EXPECT_EQ(Mismatches(sparse, Entry::Regulations, one), 0);
}

}  // namespace
