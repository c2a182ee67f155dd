// Drawing the traffic overlay: the meshes of the view, their blocks from the traffic cache, and
// per section the shifted congestion lines with their heads, the regulation and obstacle lines,
// their signs beside the line's start, and the parking and area signs.
#include "traffic_draw.h"

#include <algorithm>
#include <bit>
#include <new>
#include <optional>
#include <vector>

#include "draw_pass.h"
#include "fig_geometry.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "map_scale.h"
#include "map_server_source.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "palette.h"
#include "style_convert.h"
#include "traffic_bitmaps.h"
#include "traffic_cache.h"
#include "view_table.h"

namespace {

// The secondary meshes.
constexpr std::int32_t kTrafficMeshLevel = 3;
// The largest number of meshes one drawing or hit test looks at.
constexpr std::int64_t kTrafficMaxMeshes = 4096;

constexpr int kJamColourFirst = kViewTrafficFirst;          // + level + 4 x road kind
constexpr int kRegColourFirst = kViewTrafficFirst + 16;     // + road kind
constexpr std::int32_t kBlack = 0x000000;
// Pen kind and fill word of the traffic lines and heads: no pen of its own, so that a line is
// its solid underlay in the gap colour; a head is filled solid with a solid outline.
constexpr std::uint16_t kTrafficPen = 0x8181;

// Shift levels and head sizes by road kind, at data levels 2 and 3 / otherwise.
constexpr std::int32_t kJamShift[2][kTrafficRoadKinds] = {{5, 5, 4, 4}, {6, 6, 5, 5}};
constexpr std::int32_t kRegShift[2][kTrafficRoadKinds] = {{3, 3, 2, 2}, {4, 4, 3, 3}};
constexpr std::int32_t kJamHead[2] = {3, 5};
constexpr std::int32_t kRegHead = 3;

// The box around a sign's point that must meet the view, left, top, right, bottom.
constexpr std::int32_t kSignBox[4] = {-25, -12, 12, 12};
constexpr std::int32_t kAreaBox[4] = {-25, -12, 16, 12};

constexpr std::int32_t kMarkShiftLevel = 3;

int Coarse(std::int32_t dataLevel) { return dataLevel == 2 || dataLevel == 3 ? 0 : 1; }

// What one drawing entry works with.
struct TrafficScene {
    MapInstance* inst;
    const MapViewTransform* view;
    FigFrame frame;
    MeshRange meshes;
};

// The scene of the current map, when traffic is drawn at its scale.
bool Scene(TrafficScene* s) {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr || !DrawPassIsOpen()) return false;
    const MapViewTransform* view = &inst->draw.next;
    if (!TrafficAtScale(view->denominator)) return false;
    s->inst = inst;
    s->view = view;
    s->frame = FigDrawFrame(view);
    s->meshes = TrafficMeshesOf(DrawPassViewRect());
    return true;
}

std::int32_t ColourOf(const MapInstance* inst, int entry) {
    return std::int32_t(PaletteWin(inst->draw.viewTable.entries[entry].colour));
}

DrawStyle Style(std::int32_t colour, std::int32_t width) {
    DrawStyle s{};
    for (std::int32_t& c : s.Colour) c = -1;
    s.Colour[0] = colour;
    s.Colour[1] = colour;
    s.Width = width;
    s.Flags = kTrafficPen;
    return s;
}

DrawRuns RunsOf(const MapDot* dots, std::size_t n) {
    DrawRuns runs;
    for (std::size_t i = 0; i < n; ++i) runs.dots.push_back(plat::Point{dots[i].x, dots[i].y});
    if (n > 0) runs.sizes.push_back(std::int32_t(n));
    return runs;
}

void Line(const std::vector<MapDot>& dots, std::int32_t colour, std::int32_t width) {
    if (dots.size() < 2) return;
    DrawRunsLines(RunsOf(dots.data(), dots.size()), Style(colour, width));
}

void Head(const FigOffsetLine& built, std::int32_t pen, std::int32_t fill, std::int32_t width) {
    if (!built.hasHead) return;
    DrawStyle s = Style(pen, width);
    s.Colour[1] = fill;
    DrawRunFill(RunsOf(built.head, 4), s);
}

// A traffic line in colour c: road kind 2 plain and `wide` dots wide, the others 4 dots wide in
// black with 2 dots of c on top.
void TrafficLine(const std::vector<MapDot>& dots, std::uint32_t roadKind, std::int32_t c,
                 std::int32_t wide) {
    if (roadKind == 2) {
        Line(dots, c, wide);
    } else {
        Line(dots, kBlack, 4);
        Line(dots, c, 2);
    }
}

// Converts points [from, to) of a run to positions.
void RunPositions(const TrafficBase& base, const std::uint8_t* points, std::uint32_t from,
                  std::uint32_t to, std::vector<AbsolutePoint>* out) {
    out->clear();
    for (std::uint32_t i = from; i < to; ++i)
        out->push_back(TrafficPointToAbs(base, TrafficPointAt(points, i)));
}

// Calls f(from, to) for every run of a point list: a run ends at a point whose x has one of the
// `end` bits. Points after the last run end belong to no run.
template <class F>
void ForEachRun(const std::uint8_t* points, std::uint32_t count, std::uint16_t end, F f) {
    std::uint32_t from = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (TrafficPointAt(points, i).x & end) {
            f(from, i + 1);
            from = i + 1;
        }
    }
}

bool BoxMeetsClip(const MapDot& d, const std::int32_t box[4]) {
    const GeoRect c = DrawPassClip();
    return std::int64_t(d.x) + box[0] <= c.right && std::int64_t(d.x) + box[2] >= c.left &&
           std::int64_t(d.y) + box[1] <= c.bottom && std::int64_t(d.y) + box[3] >= c.top;
}

// ---- the signs of one drawing entry ----
//
// Each drawing entry that draws signs (parking, areas, obstacle marks, regulation marks) draws
// them in its order, a later sign over an earlier one. A sign whose every painted dot lies under
// later signs of the entry shows nothing, and a block from the server may stack signs by the
// thousand or put one on every dot. So the entry first collects its signs; a pass from the last
// sign to the first, over a mask of the dots that later signs paint (a bit a dot), then leaves
// out what cannot show: signs that paint no dot the later ones leave free. The signs kept are
// drawn first to last, each only as far as later signs leave it free (the rest of it would be
// painted over), so the window shows exactly what drawing every sign would.
//
// To bound the cost of a block that signs every dot, the pass also leaves out signs beyond a
// few layers: over cells of a sign's size (by the picture's top-left corner), a cell keeps its
// first sign that shows (the last drawn) always, and more, up to kSignLayers, while its region
// of kSignRegionCells x kSignRegionCells cells has had fewer than kSignRegionExtra of them. Real
// traffic stays far below that; a block with a sign on every dot draws about one and a half
// signs a cell.
constexpr std::int32_t kSignCellWidth = kTrafficSymbolWidth;
constexpr std::int32_t kSignCellHeight = kTrafficSymbolHeight;
constexpr std::uint8_t kSignLayers = 8;
constexpr std::int64_t kSignRegionCells = 8;
constexpr std::uint16_t kSignRegionExtra = 32;
// The collected signs are thinned by the same pass whenever they reach this many, or four times
// as many as the last thinning kept; what a thinning leaves out never shows or lies beyond the
// bound (later signs only cover more), so the work space, kept with the map for the next
// redraw, stays within this many signs or a few per cell.
constexpr std::size_t kSignThinAt = std::size_t(1) << 18;

bool g_signThinning = true;

class SignLayer {
public:
    explicit SignLayer(MapInstance* inst)
        : inst_(inst), work_(inst->traffic.signWork), clip_(DrawPassClip()) {
        work_.signs.clear();
        width_ = std::int64_t(clip_.right) - clip_.left + 1;
        height_ = std::int64_t(clip_.bottom) - clip_.top + 1;
        if (width_ < 0) width_ = 0;
        if (height_ < 0) height_ = 0;
        columns_ = (width_ + kSignCellWidth - 1) / kSignCellWidth;
        rows_ = (height_ + kSignCellHeight - 1) / kSignCellHeight;
    }
    SignLayer(const SignLayer&) = delete;
    SignLayer& operator=(const SignLayer&) = delete;

    // A sign of the entry, in the entry's order, when its box meets the view.
    void Add(const SymbolRecord* symbol, const MapDot& d, const std::int32_t box[4]) {
        if (symbol == nullptr || !BoxMeetsClip(d, box)) return;
        ++inst_->traffic.signsMet;
        if (!g_signThinning) {
            DrawStyle s{};
            StyleFromSymbol(*symbol, &s);
            DrawOne(d.x, d.y, s);
            return;
        }
        const int n = PictureOf(symbol);
        if (n < 0) {
            // Without room for its picture the sign is drawn here, after the signs before it.
            Flush();
            DrawStyle s{};
            StyleFromSymbol(*symbol, &s);
            DrawOne(d.x, d.y, s);
            return;
        }
        const Picture& p = pictures_[std::size_t(n)];
        if (!p.paints || !CornerInClip(p, d)) {
            ++inst_->traffic.signsHidden;  // the symbol drawing would paint nothing of it
            return;
        }
        const SignWork::Sign sign{d.x, d.y, std::uint16_t(n), 1, 0, 0, 0, 0};
        try {
            work_.signs.push_back(sign);
        } catch (const std::bad_alloc&) {
            Flush();
            DrawOne(d.x, d.y, p.style);
            return;
        }
        if (work_.signs.size() >= thinAt_) {
            Decide();
            thinAt_ = std::max(kSignThinAt, 4 * work_.signs.size());
        }
    }

    // Draws what shows of the collected signs, first to last.
    void Flush() {
        const bool parts = Decide();
        for (const SignWork::Sign& s : work_.signs) {
            if (parts) {
                DrawPart(s);
            } else {
                DrawOne(s.x, s.y, pictures_[s.picture].style);
            }
        }
        work_.signs.clear();
    }

    ~SignLayer() { Flush(); }

private:
    using SignWork = MapTrafficSettings::SignWork;

    // A sign picture as the symbol drawing places and paints it at zoom 8: the offset of its
    // top-left corner from the sign's point, and the dots it paints (the set dots of the planes
    // that have a colour), by rows of 64-dot chunks, bit k of chunk c the dot 64 c + k.
    struct Picture {
        const SymbolRecord* record;
        DrawStyle style;
        std::int32_t dx, dy, w, h, chunks;
        bool paints;
        std::vector<std::uint64_t> dots;
    };

    void DrawOne(std::int32_t x, std::int32_t y, const DrawStyle& style) {
        ++inst_->traffic.signsDrawn;
        DrawSymbol(kZoomNormal, x, y, style);
    }

    // The index of a symbol's picture, made on first use; -1 without room for it.
    int PictureOf(const SymbolRecord* symbol) {
        if (last_ >= 0 && pictures_[std::size_t(last_)].record == symbol) return last_;
        for (std::size_t i = 0; i < pictures_.size(); ++i) {
            if (pictures_[i].record == symbol) return last_ = int(i);
        }
        if (pictures_.size() > 0xFFFF) return -1;
        try {
            Picture p{};
            p.record = symbol;
            StyleFromSymbol(*symbol, &p.style);
            const std::uint8_t* b = p.style.Bitmap;
            if (b != nullptr && b[0] != 0 && b[1] != 0 && b[2] != 0) {
                p.w = SymbolScaled(b[1], kZoomNormal);
                p.h = SymbolScaled(b[2], kZoomNormal);
                p.dx = Shift(p.style.Flags & 3, p.w, p.style.HotX);
                p.dy = Shift((p.style.Flags >> 2) & 3, p.h, p.style.HotY);
                p.chunks = (b[1] + 63) / 64;
                p.dots.assign(std::size_t(p.h) * std::size_t(p.chunks), 0);
                const int planes = std::min<int>(b[0], 8);
                const int stride = (b[1] + 7) / 8;
                for (int plane = 0; plane < planes; ++plane) {
                    if (p.style.Colour[plane] == -1) continue;
                    const std::uint8_t* bits =
                        b + 3 + std::size_t(plane) * std::size_t(b[2] * stride);
                    for (int y = 0; y < b[2]; ++y) {
                        for (int x = 0; x < b[1]; ++x) {
                            if (!((bits[y * stride + x / 8] >> (7 - x % 8)) & 1)) continue;
                            p.dots[std::size_t(y * p.chunks + x / 64)] |= std::uint64_t(1)
                                                                          << (x % 64);
                            p.paints = true;
                        }
                    }
                }
                maxW_ = std::max(maxW_, p.w);
                maxH_ = std::max(maxH_, p.h);
            }
            pictures_.push_back(std::move(p));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return last_ = int(pictures_.size() - 1);
    }

    // How the symbol drawing moves a picture's corner from its point along one axis, by the
    // anchor bits: 1 centred, 2 by half the size the other way, 3 by the hot spot.
    static std::int32_t Shift(int anchor, std::int32_t size, std::int32_t hot) {
        switch (anchor) {
            case 1:
                return -(size / 2);
            case 2:
                return size / 2;
            case 3:
                return -((hot * kZoomNormal + 7) / 8);
            default:
                return 0;
        }
    }

    // The symbol drawing draws a picture only when its top-left corner lies in the clip.
    bool CornerInClip(const Picture& p, const MapDot& d) const {
        const std::int64_t x = std::int64_t(d.x) + p.dx, y = std::int64_t(d.y) + p.dy;
        return x >= clip_.left && x <= clip_.right && y >= clip_.top && y <= clip_.bottom;
    }

    // Draws the part of a sign that later signs leave free (its dots under them would be painted
    // over): the whole picture, or a picture cut to that part, placed by its top-left corner. The
    // cut keeps its corner in the clip, where the symbol drawing wants it.
    void DrawPart(const SignWork::Sign& s) {
        const Picture& p = pictures_[s.picture];
        const std::int64_t x = std::int64_t(s.x) + p.dx, y = std::int64_t(s.y) + p.dy;
        const int left = int(std::min<std::int64_t>(s.left, clip_.right - x));
        const int top = int(std::min<std::int64_t>(s.top, clip_.bottom - y));
        const int right = s.right, bottom = s.bottom;
        if (left == 0 && top == 0 && right == p.w - 1 && bottom == p.h - 1) {
            DrawOne(s.x, s.y, p.style);
            return;
        }
        const std::uint8_t* b = p.style.Bitmap;
        const int planes = b[0], stride = (b[1] + 7) / 8;
        const int w = right - left + 1, h = bottom - top + 1, cut = (w + 7) / 8;
        std::vector<std::uint8_t>& part = work_.part;
        try {
            part.assign(3 + std::size_t(planes) * std::size_t(h) * std::size_t(cut), 0);
        } catch (const std::bad_alloc&) {
            DrawOne(s.x, s.y, p.style);
            return;
        }
        part[0] = std::uint8_t(planes);
        part[1] = std::uint8_t(w);
        part[2] = std::uint8_t(h);
        for (int plane = 0; plane < planes; ++plane) {
            const std::uint8_t* from = b + 3 + std::size_t(plane) * std::size_t(b[2] * stride);
            std::uint8_t* to = part.data() + 3 + std::size_t(plane) * std::size_t(h * cut);
            for (int r = 0; r < h; ++r) {
                const std::uint8_t* src = from + (top + r) * stride;
                std::uint8_t* dst = to + r * cut;
                for (int c = 0; c < w; ++c) {
                    const int k = left + c;
                    if ((src[k / 8] >> (7 - k % 8)) & 1) {
                        dst[c / 8] |= std::uint8_t(0x80 >> (c % 8));
                    }
                }
            }
        }
        DrawStyle style = p.style;
        style.Bitmap = part.data();
        style.Flags = std::uint16_t(style.Flags & ~0x0F);  // placed by its top-left corner
        DrawOne(std::int32_t(x + left), std::int32_t(y + top), style);
    }

    // The pass from the last collected sign to the first: keeps the signs that show, each with
    // the part that later signs leave free. False when it could not be made (every sign is then
    // kept whole).
    bool Decide() {
        std::vector<SignWork::Sign>& signs = work_.signs;
        if (signs.empty()) return true;
        // The mask reaches as far right and down as a picture whose corner lies in the clip.
        const std::int64_t words = (width_ + maxW_ + 63) / 64 + 1;
        const std::int64_t maskRows = height_ + maxH_;
        const std::int64_t regionColumns = (columns_ + kSignRegionCells - 1) / kSignRegionCells;
        try {
            work_.covered.assign(std::size_t(words * maskRows), 0);
            work_.layers.assign(std::size_t(columns_ * rows_), 0);
            const std::int64_t regionRows = (rows_ + kSignRegionCells - 1) / kSignRegionCells;
            work_.extra.assign(std::size_t(regionColumns * regionRows), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t i = signs.size(); i-- > 0;) {
            SignWork::Sign& s = signs[i];
            const Picture& p = pictures_[s.picture];
            const std::int64_t x = std::int64_t(s.x) + p.dx - clip_.left;
            const std::int64_t y = std::int64_t(s.y) + p.dy - clip_.top;
            std::uint8_t& layer =
                work_.layers[std::size_t(y / kSignCellHeight * columns_ + x / kSignCellWidth)];
            s.shown = 0;
            std::uint16_t& extra =
                work_.extra[std::size_t(y / kSignCellHeight / kSignRegionCells * regionColumns +
                                        x / kSignCellWidth / kSignRegionCells)];
            if (layer >= kSignLayers || (layer >= 1 && extra >= kSignRegionExtra)) {
                ++inst_->traffic.signsBeyond;
                continue;
            }
            int left = p.w, right = -1, top = p.h, bottom = -1;
            for (std::int32_t r = 0; r < p.h; ++r) {
                std::uint64_t* row = work_.covered.data() + std::size_t((y + r) * words);
                for (std::int32_t c = 0; c < p.chunks; ++c) {
                    const std::uint64_t m = p.dots[std::size_t(r * p.chunks + c)];
                    if (m == 0) continue;
                    const std::int64_t bit = x + 64 * std::int64_t(c);
                    const int shift = int(bit & 63);
                    std::uint64_t* at = row + (bit >> 6);
                    const std::uint64_t under =
                        shift != 0 ? (at[0] >> shift) | (at[1] << (64 - shift)) : at[0];
                    const std::uint64_t fresh = m & ~under;
                    if (fresh == 0) continue;
                    left = std::min(left, 64 * c + std::countr_zero(fresh));
                    right = std::max(right, 64 * c + 63 - std::countl_zero(fresh));
                    top = std::min(top, int(r));
                    bottom = int(r);
                }
            }
            if (bottom < 0) {
                ++inst_->traffic.signsHidden;
                continue;
            }
            if (layer >= 1) ++extra;
            for (std::int32_t r = top; r <= bottom; ++r) {
                std::uint64_t* row = work_.covered.data() + std::size_t((y + r) * words);
                for (std::int32_t c = 0; c < p.chunks; ++c) {
                    const std::uint64_t m = p.dots[std::size_t(r * p.chunks + c)];
                    const std::int64_t bit = x + 64 * std::int64_t(c);
                    const int shift = int(bit & 63);
                    std::uint64_t* at = row + (bit >> 6);
                    at[0] |= m << shift;
                    if (shift != 0) at[1] |= m >> (64 - shift);
                }
            }
            s.shown = 1;
            s.left = std::uint8_t(left);
            s.right = std::uint8_t(right);
            s.top = std::uint8_t(top);
            s.bottom = std::uint8_t(bottom);
            ++layer;
        }
        signs.erase(std::remove_if(signs.begin(), signs.end(),
                                   [](const SignWork::Sign& s) { return s.shown == 0; }),
                    signs.end());
        return true;
    }

    MapInstance* inst_;
    SignWork& work_;
    GeoRect clip_;
    std::int64_t width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    std::vector<Picture> pictures_;
    int last_ = -1;
    std::int32_t maxW_ = 0, maxH_ = 0;
    std::size_t thinAt_ = kSignThinAt;
};

// Runs `draw` over the blocks of the scene's meshes whose section is present and sound; marks
// the traffic drawn when a section was processed and `showsCaption` (every section but
// congestion).
template <class Read, class Draw>
void EachSection(const TrafficScene& s, Read read, Draw draw, bool showsCaption) {
    auto visitBlock = [&](const TrafficBlockReader& block) {
        auto visitItem = [&](const auto& item) { draw(item); };
        if (read(block, visitItem) == 1 && showsCaption) s.inst->traffic.drawn = 1;
    };
    TrafficForEachBlock(s.meshes, visitBlock);
}

// ---- the regulation and obstacle lines and signs ----

template <class Item>
bool LineShown(const TrafficScene& s, const Item& item, const std::int32_t flags[4],
               TrafficChoice* choice) {
    const std::uint32_t head = item.record.head;
    return TrafficRoadKindShown(flags, TrafficRoadKind(head), s.view->dataLevel) &&
           TrafficRegulationChoice(TrafficKindA(head), TrafficKindB(head), item.valueC,
                                   item.valueD, choice);
}

template <class Item>
void DrawItemLines(const TrafficScene& s, const Item& item, const std::int32_t flags[4],
                   std::vector<AbsolutePoint>* run) {
    TrafficChoice choice{};
    if (!LineShown(s, item, flags, &choice)) return;
    const std::uint32_t k = TrafficRoadKind(item.record.head);
    const std::int32_t c = ColourOf(s.inst, kRegColourFirst + int(k));
    const std::int32_t shift = kRegShift[Coarse(s.view->dataLevel)][k];
    ForEachRun(item.points, item.count, kTrafficRunEnd, [&](std::uint32_t from, std::uint32_t to) {
        if (to - from < 2) return;
        RunPositions(item.base, item.points, from, to, run);
        FigOffsetLine built;
        if (FigOffsetLineBuild(s.frame, run->data(), std::int32_t(run->size()), shift, 0,
                               kRegHead + 2, &built)) {
            TrafficLine(built.line, k, c, 3);
        }
        s.inst->traffic.drawn = 1;
    });
}

template <class Item>
void DrawItemMarks(const TrafficScene& s, const Item& item, const std::int32_t flags[4],
                   SignLayer* signs) {
    TrafficChoice choice{};
    if (!LineShown(s, item, flags, &choice)) return;
    const SymbolRecord* symbol = TrafficSymbolFor(choice, TrafficRoadKind(item.record.head));
    if (symbol == nullptr) return;
    const AbsolutePoint base = TrafficBaseToAbs(item.base);
    ForEachRun(item.points, item.count, kTrafficRunEnd, [&](std::uint32_t from, std::uint32_t to) {
        const TrafficPoint first = TrafficPointAt(item.points, from);
        if (!(first.x & kTrafficMark)) return;
        const AbsolutePoint at = TrafficPointFromBase(base, first);
        MapDot d{};
        if (!MapAbsToSurface(s.view, &at, &d)) return;
        if (to - from >= 2) {
            // Beside the line's start, on the side its line is moved to (left of its first segment).
            const AbsolutePoint a =
                TrafficPointFromBase(base, TrafficPointAt(item.points, from + 1));
            MapDot e{};
            if (MapAbsToSurface(s.view, &a, &e)) {
                const int sector = FigSector(std::int64_t(e.x) - d.x, std::int64_t(e.y) - d.y);
                const MapDot v = FigSectorShift(sector, kMarkShiftLevel);
                d = MapDot{d.x + v.x, d.y + v.y};
            }
        }
        signs->Add(symbol, d, kSignBox);
    });
}

using RoadKindFlags = std::int32_t (MapTrafficSettings::*)[kTrafficRoadKinds];

template <class Item, class Read>
void DrawLinesOrMarks(int marks, RoadKindFlags field, Read read) {
    TrafficScene s{};
    if (!Scene(&s)) return;
    std::vector<AbsolutePoint> run;
    std::optional<SignLayer> signs;
    if (marks) signs.emplace(s.inst);
    EachSection(
        s, read,
        [&](const Item& item) {
            const std::int32_t* flags = s.inst->traffic.*field;
            if (marks) {
                DrawItemMarks(s, item, flags, &*signs);
            } else {
                DrawItemLines(s, item, flags, &run);
            }
        },
        true);
}

}  // namespace

int TrafficAtScale(std::int32_t denominator) {
    return denominator >= kTrafficScaleMin && denominator <= kTrafficScaleMax ? 1 : 0;
}

MapInstance* TrafficMapAtScale(int id) {
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr || inst->draw.current.state < kMapViewCommitted) return nullptr;
    return TrafficAtScale(inst->draw.current.denominator) ? inst : nullptr;
}

bool TrafficSurfaceMeshes(MapInstance* inst, MeshRange* out) {
    const MapMargin& around = MapMarginTable[kMapMarginSurface];
    const MapDotRect surface{-around.left, -around.top, inst->surface.formWidth - 1 + around.right,
                             inst->surface.formHeight - 1 + around.bottom};
    return MapRangeFromWindowRect(surface, kTrafficMeshLevel, out);
}

MeshRange TrafficMeshesOf(const GeoRect& abs) {
    const AbsolutePoint a{abs.left, abs.top}, b{abs.right, abs.bottom};
    MeshPosition p{}, q{};
    MeshPositionFromAbs(&p, &a, kTrafficMeshLevel);
    MeshPositionFromAbs(&q, &b, kTrafficMeshLevel);
    return MeshRange{std::min(p.column, q.column), std::min(p.row, q.row),
                     std::max(p.column, q.column), std::max(p.row, q.row)};
}

void TrafficForEachBlock(const MeshRange& range, TrafficVisit<TrafficBlockReader> visit) {
    const std::int64_t cols = std::int64_t(range.lastColumn) - range.firstColumn + 1;
    const std::int64_t rows = std::int64_t(range.lastRow) - range.firstRow + 1;
    if (cols <= 0 || rows <= 0 || cols * rows > kTrafficMaxMeshes) return;
    for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
        for (std::int32_t col = range.firstColumn; col <= range.lastColumn; ++col) {
            const MeshPosition pos{col, row};
            MeshCode code = 0;
            std::int32_t sub = 0;
            if (!MeshCodeFromPosition(&pos, kTrfDataKind, &code, &sub)) continue;
            const int slot = TrafficCacheFetch(kTrfDataKind, code, kTrfDataType);
            if (slot == kTrafficCacheNoSlot) continue;
            std::uint32_t length = 0;
            if (const std::uint8_t* data = TrafficCacheData(slot, &length)) {
                visit(TrafficBlockReader(data, length));
                TrafficCacheUnlock(slot);
            }
            TrafficCacheRelease(slot);
        }
    }
}

int TrafficRoadKindShown(const std::int32_t flags[kTrafficRoadKinds], std::uint32_t roadKind,
                         std::int32_t dataLevel) {
    if (roadKind >= std::uint32_t(kTrafficRoadKinds)) return 0;
    if (dataLevel == 2 && roadKind == 2) return 0;
    return flags[roadKind] != 0 ? 1 : 0;
}

void TrafficDrawBegin() {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr) return;
    inst->traffic.drawn = 0;
    inst->traffic.signsMet = 0;
    inst->traffic.signsDrawn = 0;
    inst->traffic.signsHidden = 0;
    inst->traffic.signsBeyond = 0;
    int time = 0;
    inst->traffic.time = OVTrfSrvrGetTime(&time) == 1 ? time : -1;
}

void TrafficDrawCongestion() {
    TrafficScene s{};
    if (!Scene(&s)) return;
    const int coarse = Coarse(s.view->dataLevel);
    std::vector<AbsolutePoint> run;
    auto draw = [&](const TrafficCongestionGroup& g) {
        ForEachRun(g.points, g.count, std::uint16_t(kTrafficRunEnd | kTrafficMark),
                   [&](std::uint32_t from, std::uint32_t to) {
            const TrafficPoint first = TrafficPointAt(g.points, from);
            const TrafficPoint last = TrafficPointAt(g.points, to - 1);
            const std::uint32_t level = (first.x >> 12) & 3;
            const std::uint32_t k = (last.y >> 10) & 3;
            if (!(s.inst->traffic.jamMasks[k] & (1u << level))) return;
            if (s.view->dataLevel == 2 && k == 2) return;
            RunPositions(g.base, g.points, from, to, &run);
            FigOffsetLine built;
            const int head = (last.x & kTrafficMark) ? 1 : 0;
            if (!FigOffsetLineBuild(s.frame, run.data(), std::int32_t(run.size()),
                                    kJamShift[coarse][k], head, kJamHead[coarse] + 2, &built)) {
                return;
            }
            const std::int32_t c = ColourOf(s.inst, kJamColourFirst + int(level) + 4 * int(k));
            if (k == 2) {
                Head(built, c, c, 4);
                Line(built.line, c, 3);
            } else {
                Head(built, kBlack, kBlack, 4);
                Line(built.line, kBlack, 4);
                Line(built.line, c, 2);
                Head(built, c, c, 2);
            }
        });
    };
    EachSection(
        s, [](const TrafficBlockReader& b, auto& v) { return b.Congestion(v); }, draw, false);
}

void TrafficDrawParking() {
    TrafficScene s{};
    if (!Scene(&s) || !s.inst->traffic.parking) return;
    SignLayer signs(s.inst);
    auto draw = [&](const TrafficParkingItem& item) {
        const SymbolRecord* symbol = TrafficParkingSymbol(item.record.p >> 29);
        if (symbol == nullptr) return;
        const AbsolutePoint at = TrafficPointToAbs(item.base, item.point);
        MapDot d{};
        if (MapAbsToSurface(s.view, &at, &d)) signs.Add(symbol, d, kSignBox);
    };
    EachSection(s, [](const TrafficBlockReader& b, auto& v) { return b.Parking(v); }, draw, true);
}

void TrafficDrawAreas() {
    TrafficScene s{};
    if (!Scene(&s) || !s.inst->traffic.serviceAreas) return;
    SignLayer signs(s.inst);
    auto draw = [&](const TrafficAreaItem& item) {
        const SymbolRecord* symbol = TrafficAreaSymbol(
            TrafficAreaSymbolNumber(item.record.name, kTrafficTextBytes - 1));
        const AbsolutePoint at = TrafficPointToAbs(item.base, item.point);
        MapDot d{};
        if (MapAbsToSurface(s.view, &at, &d)) signs.Add(symbol, d, kAreaBox);
    };
    EachSection(s, [](const TrafficBlockReader& b, auto& v) { return b.Areas(v); }, draw, true);
}

void TrafficDrawObstacles(int marks) {
    DrawLinesOrMarks<TrafficObstacleItem>(
        marks, &MapTrafficSettings::obstacles,
        [](const TrafficBlockReader& b, auto& v) { return b.Obstacles(v); });
}

void TrafficDrawRegulations(int marks) {
    DrawLinesOrMarks<TrafficRegulationItem>(
        marks, &MapTrafficSettings::regulations,
        [](const TrafficBlockReader& b, auto& v) { return b.Regulations(v); });
}

void TrafficDrawAll() {
    TrafficDrawBegin();
    TrafficDrawCongestion();
    TrafficDrawParking();
    TrafficDrawAreas();
    TrafficDrawObstacles(0);
    TrafficDrawRegulations(0);
    TrafficDrawObstacles(1);
    TrafficDrawRegulations(1);
}

void TrafficInstallHooks(MapLayerHooks* hooks) { hooks->traffic = TrafficDrawAll; }

void TrafficSetSignThinning(int on) { g_signThinning = on != 0; }
