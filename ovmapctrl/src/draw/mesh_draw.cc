// The base map mesh by mesh: background, missing data, city blocks, areas, roads and rails,
// symbols and names, each a callback that the pipeline runs over the mesh list.
#include "mesh_draw.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "draw_pass.h"
#include "draw_symbol.h"
#include "draw_text.h"
#include "map_instance.h"
#include "map_scale.h"
#include "mesh_cache.h"
#include "ovmapctrl/source.h"
#include "palette.h"
#include "platform/dc.h"
#include "style_convert.h"
#include "style_lookup.h"
#include "style_templates.h"

namespace {

// Margin kinds of the layers.
constexpr int kMarginFill = 0;
constexpr int kMarginRoads = 1;
constexpr int kMarginSymbols = 2;
constexpr int kMarginNames = 3;

// Element codes of the area section: the low seven bits of an element's code word; polygons
// are 33 and the shaded kinds 36 to 40.
constexpr int kElementCodeMask = 0x7F;
constexpr int kElementLine = 32;
constexpr int kElementPolygon = 33;
constexpr int kElementShadedFirst = 36;
constexpr int kElementShadedLast = 40;

constexpr std::uint8_t kOutlineColour = 86;      // 0x666633
constexpr int kNameClassRouteNumber = 0x0C;
constexpr int kNameClassSmallFont = 0x0A;        // classes below it use the address font
constexpr int kNameClassOutlined = 0x9F;
constexpr int kNameClassGreenBox = 0x9B;
constexpr int kNamesWithSymbol = 24;             // code word low byte of a name with its symbol
constexpr int kHiddenSymbol = 14;
constexpr int kNameCodeMask = 0xFF;                 // the low byte of a name's code word
// The green box of its name class: white text on green, frame kind 6 (box with outline), moved
// two dots right.
constexpr std::uint32_t kGreenBoxText = 0xFFFFFF;
constexpr std::uint32_t kGreenBoxFill = 0x009900;
constexpr std::uint16_t kFrameKindBits = 7;
constexpr std::uint16_t kFrameBoxWithOutline = 6;
constexpr std::uint16_t kFrameOutlineFlag = 4;     // outlined name class: the frame gets an outline
constexpr std::uint16_t kFrameHaloFlag = 1;        // layered roads: texts get their halo
constexpr int kGreenBoxShift = 2;
constexpr int kSymbolTextGap = 2;                  // dots between a name's symbol and its text
// The view table entry that paints a mesh whose block could not be read.
constexpr int kViewMeshFailed = 250;
// The most detailed scale, 1:6,200, draws the city-block map on data level 5.
constexpr int kBlockMapDenominator = 6200;
constexpr int kBlockMapLevel = 5;

struct PassState {
    MapInstance* inst = nullptr;
    StyleView style{};
    int roadLevel = 0;
    int roadPass = 0;
    MeshPointBuffer points;
    std::optional<plat::Font> addressFont;  // the map's address font, made once for the pass
};
PassState g_pass;

bool IsPolygon(int code) {
    return code == kElementPolygon || (code >= kElementShadedFirst && code <= kElementShadedLast);
}

const MapViewTransform& View() { return g_pass.inst->draw.next; }
ViewTable* Table() { return &g_pass.inst->draw.viewTable; }

ViewEntry* Entry(int n) {
    ViewEntry* e = nullptr;
    ViewTableLookup(Table(), n, &e);
    return e;
}

// Points of the current mesh into the pass's part list, as one new part.
void PartFrom(std::span<const MeshPt> pts) {
    DrawParts* parts = DrawPassParts();
    DrawPartsClear(parts);
    DrawPartsBegin(parts);
    for (const MeshPt& p : pts) {
        const DrawFixedPoint f = DrawTransformPoint(p.u, p.v);
        DrawPartsAdd(parts, f.x, f.y);
    }
}

// A mesh point in surface dots.
MapDot Dot(const MeshPt& p) {
    const DrawFixedPoint f = DrawTransformPoint(p.u, p.v);
    return MapDot{f.x >> kDrawFixedShift, f.y >> kDrawFixedShift};
}

// The clip rectangle widened by a layer's margins.
bool InMargin(const MapDot& d, int marginKind) {
    const GeoRect clip = DrawPassClip();
    const MapMargin& m = MapMarginTable[marginKind];
    return d.x >= clip.left - m.left && d.x <= clip.right + m.right && d.y >= clip.top - m.top &&
           d.y <= clip.bottom + m.bottom;
}

// The edges of one polygon by their two ends, each the newest edge with those ends in that
// order: the border outline finds an edge's reverse in constant time. Open addressing over a
// table that grows with the polygon and is kept for the next one; a stamp per slot forgets the
// last polygon without clearing.
class EdgeIndex {
public:
    void Begin(std::size_t edges) {
        std::size_t size = 64;
        while (size < edges * 2) size *= 2;
        if (slots_.size() < size) slots_.assign(size, Slot{});
        mask_ = slots_.size() - 1;
        if (++stamp_ == 0) {  // the stamps wrapped: forget them all
            slots_.assign(slots_.size(), Slot{});
            stamp_ = 1;
        }
    }

    // The edge from `from` to `to` at index i (from 1 on), replacing an older one.
    void Add(const MeshPt& from, const MeshPt& to, std::size_t i) {
        Slot& s = Find(from, to);
        s.from = from;
        s.to = to;
        s.index = static_cast<std::uint32_t>(i);
        s.stamp = stamp_;
    }

    // The index of the newest edge from `from` to `to`, or 0.
    std::size_t Newest(const MeshPt& from, const MeshPt& to) {
        const Slot& s = Find(from, to);
        return s.stamp == stamp_ ? s.index : 0;
    }

private:
    struct Slot {
        MeshPt from{};
        MeshPt to{};
        std::uint32_t index = 0;
        std::uint32_t stamp = 0;
    };

    // The slot of that edge, or the free slot where it would go.
    Slot& Find(const MeshPt& from, const MeshPt& to) {
        std::uint64_t h = static_cast<std::uint32_t>(from.u) * 0x9E3779B97F4A7C15ull;
        h = (h ^ static_cast<std::uint32_t>(from.v)) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ static_cast<std::uint32_t>(to.u)) * 0x165667B19E3779F9ull;
        h = (h ^ static_cast<std::uint32_t>(to.v)) * 0x9E3779B97F4A7C15ull;
        for (std::size_t k = static_cast<std::size_t>(h >> 40) & mask_;; k = (k + 1) & mask_) {
            Slot& s = slots_[k];
            if (s.stamp != stamp_ || (s.from.u == from.u && s.from.v == from.v && s.to.u == to.u &&
                                      s.to.v == to.v)) {
                return s;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::uint32_t stamp_ = 0;
};

EdgeIndex& BorderEdges() {
    thread_local EdgeIndex index;
    return index;
}

// The border outline of a level-5 polygon: every edge on the mesh border and every edge the
// polygon runs along in both directions is left out; the rest is drawn 1 dot wide.
void DrawBorderOutline(std::span<const MeshPt> pts) {
    const std::int32_t w = View().level.pointsX;
    const std::int32_t h = View().level.pointsY;
    const std::size_t n = pts.size();
    if (n < 2) return;
    std::vector<char> hidden(n, 0);  // hidden[i]: the edge from i - 1 to i
    EdgeIndex& edges = BorderEdges();
    edges.Begin(n);
    for (std::size_t i = 1; i < n; ++i) {
        const MeshPt& a = pts[i - 1];
        const MeshPt& b = pts[i];
        if ((a.u == b.u && (a.u == 0 || a.u == w)) || (a.v == b.v && (a.v == 0 || a.v == h))) {
            hidden[i] = 1;
        } else if (const std::size_t j = edges.Newest(b, a); j != 0) {
            // The newest earlier edge that runs the other way.
            hidden[i] = 1;
            hidden[j] = 1;
        }
        edges.Add(a, b, i);
    }
    DrawParts* parts = DrawPassParts();
    DrawPartsClear(parts);
    int run = 0;
    auto add = [&](const MeshPt& p) {
        if (run == 0) DrawPartsBegin(parts);
        const DrawFixedPoint f = DrawTransformPoint(p.u, p.v);
        DrawPartsAdd(parts, f.x, f.y);
        ++run;
    };
    add(pts[0]);
    for (std::size_t i = 1; i < n; ++i) {
        if (hidden[i]) {
            run = 0;  // the hidden edge ends the run at its start; the next begins at its end
        } else if (run == 0) {
            add(pts[i - 1]);
        }
        if (!hidden[i]) add(pts[i]);
    }
    // Runs of a single point are left out by the line drawing.
    LineTemplate* line = StyleLineTemplate(0);
    line->colour = kOutlineColour;
    line->gapColour = 0;
    DrawLineParts(*line);
}

// The city-block type of the view.
int BlockType() { return View().blockType; }

// Fills a polygon element and, at level 5, draws its outline where wanted.
void FillElement(const MeshAreaElement& e, const ElementStyle& st, bool outline) {
    PartFrom(e.points);
    DrawFillParts(*st.area);
    if (outline) DrawBorderOutline(e.points);
}

void DrawArea(const MeshAreaElement& e) {
    if (e.points.empty()) return;  // beyond the point buffer
    ElementStyle st{};
    if (!ViewStyleForElement(g_pass.style, &st, e.codeWord, e.attribute)) return;
    const int code = e.codeWord & kElementCodeMask;
    const bool level5 = View().dataLevel == kBlockMapLevel;
    if (code == kElementLine) {
        PartFrom(e.points);
        DrawLineParts(*st.line);
        return;
    }
    if (!IsPolygon(code) || st.area == nullptr) return;
    const bool shadowed = st.area->shadow != nullptr;
    if (level5 && BlockType() != 0 && !shadowed) return;  // the city-block pass drew it
    const bool outline = level5 && ((!shadowed && ViewOutlineWanted(e.attribute)) ||
                                    (shadowed && BlockType() == 0));
    FillElement(e, st, outline);
}

void DrawBlock(const MeshAreaElement& e) {
    if (e.points.empty()) return;
    const int code = e.codeWord & kElementCodeMask;
    if (!IsPolygon(code)) return;
    ElementStyle st{};
    if (!ViewStyleForElement(g_pass.style, &st, e.codeWord, e.attribute) || st.area == nullptr) {
        return;
    }
    AreaTemplate* shadow = st.area->shadow;
    if (shadow == nullptr) {
        FillElement(e, st, ViewOutlineWanted(e.attribute) != 0);
        return;
    }
    // The shadow below and right, the highlight above and left; the area pass then fills the
    // polygon in place and leaves a one-dot rim.
    PartFrom(e.points);
    struct Shift {
        int dx, dy;
    };
    const ViewEntry* dark = Entry(kViewBlockShadow);
    const ViewEntry* light = Entry(kViewBlockHighlight);
    shadow->fillColour = dark->colour;
    shadow->fillCode = dark->extra;
    for (const Shift s : {Shift{0, 1}, Shift{1, 1}, Shift{1, 0}}) {
        DrawFillPartsShifted(s.dx, s.dy, *shadow);
    }
    shadow->fillColour = light->colour;
    shadow->fillCode = light->extra;
    for (const Shift s : {Shift{-1, 0}, Shift{0, -1}, Shift{-1, -1}}) {
        DrawFillPartsShifted(s.dx, s.dy, *shadow);
    }
}

// Places the visit's mesh; false when it is not loaded or lies outside the layer's margin.
bool Place(const MeshVisit& v, std::size_t section, int marginKind) {
    if (v.status != kMeshSlotLoaded || v.block == nullptr || section == 0) return false;
    const MeshPosition pos{v.entry->column, v.entry->row};
    DrawSetMeshTransform(&pos);
    return DrawMeshVisible(marginKind) != 0;
}

// The route-number shield of a text: "R" and one to three digits, or one to three digits.
bool ShieldDigits(std::string_view text, std::int32_t digits[3], int* count) {
    if (!text.empty() && text.front() == 'R') text.remove_prefix(1);
    if (text.empty() || text.size() > 3) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        digits[i] = text[i] - '0';
    }
    *count = int(text.size());
    return true;
}

void DrawName(const MeshName& n) {
    MapDot at = Dot(n.at);
    if (!InMargin(at, kMarginNames)) return;
    NameStyle* ns = nullptr;
    NameSymbol sym{};
    if (!ViewStyleForName(g_pass.style, &ns, &sym, n.codeWord, n.kind) || ns == nullptr) return;
    const int nameClass = n.kind >> 8;
    if (nameClass == kNameClassRouteNumber) {
        std::int32_t digits[3];
        int count = 0;
        if (ShieldDigits(n.text, digits, &count)) {
            DrawRouteShield(kZoomNormal, at.x, at.y, count, digits);
            return;
        }
    }
    DrawStyle style{};
    StyleFromNameStyle(*ns, &style);
    int anchor = kTextAnchorCentre;
    if ((n.codeWord & kNameCodeMask) == kNamesWithSymbol && (sym.record != nullptr || sym.hidden)) {
        anchor = kTextAnchorLeft;
        if (sym.record != nullptr && !sym.hidden && sym.record->bitmap != nullptr) {
            DrawStyle ss{};
            StyleFromSymbol(*sym.record, &ss);
            DrawSymbol(sym.zoom, at.x, at.y, ss);
            const int factor = sym.zoom / 8;
            at.x += sym.record->bitmap[1] * factor + kSymbolTextGap;
            at.y += (sym.record->bitmap[2] * factor) / 2;
        }
    }
    if (nameClass == kNameClassOutlined) style.Flags |= kFrameOutlineFlag;
    if (View().roadType == 1) style.Flags |= kFrameHaloFlag;
    if (nameClass == kNameClassGreenBox) {
        style.Colour[0] = std::int32_t(SwapRedBlue(kGreenBoxText));
        style.Colour[1] = std::int32_t(SwapRedBlue(kGreenBoxFill));
        style.Flags = std::uint16_t((style.Flags & ~kFrameKindBits) | kFrameBoxWithOutline);
        at.x += kGreenBoxShift;
    }
    DrawTextRecord record{};
    record.anchor = anchor;
    record.selected = 0;
    const bool small = nameClass < kNameClassSmallFont;
    plat::Dc* dc = g_pass.inst->surface.dc.get();
    plat::Font previous;
    if (small && dc) previous = dc->SelectFont(*g_pass.addressFont);
    DrawFramedText(&record, at.x, at.y, style, std::int32_t(n.text.size()), n.text.data());
    if (small && dc) dc->SelectFont(previous);
}

}  // namespace

void MeshPassBegin() {
    MapInstance* inst = MapCurrentInstance();
    g_pass.inst = inst;
    g_pass.style = StyleViewOf(inst->draw.next, &inst->draw.viewTable);
    g_pass.addressFont = plat::Font::Create(inst->draw.addressFont);
    DrawPassBegin(&inst->draw.next);
}

void MeshPassEnd() {
    DrawPassEnd();
    g_pass.addressFont.reset();
    g_pass.inst = nullptr;
}

void MeshSetRoadPass(int level, int pass) {
    g_pass.roadLevel = level;
    g_pass.roadPass = pass;
}

void MeshDrawBackground() {
    ViewTableClearUsed(Table());
    const bool plain = View().denominator > kBlockMapDenominator || View().dataLevel != kBlockMapLevel;
    AreaTemplate* t = StyleAreaTemplate(plain ? 0 : 3);
    const ViewEntry* e = Entry(plain ? kViewLand : kViewBlockMapLand);
    t->fillColour = e->colour;
    t->fillCode = e->extra;
    DrawFillRect(*t, DrawPassClip());
}

void MeshDrawMissing(const MeshVisit& v) {
    const int level = View().dataLevel;
    const bool server = OVMapGetServerUsed() != 0;
    int entry;
    switch (v.status) {
        case kMeshSlotFailed:
            entry = kViewMeshFailed;
            break;
        case kMeshSlotNotFound:
            if (level == kBlockMapLevel) entry = server ? kViewBlockNoData : kViewBlockMapLand;
            else entry = server ? kViewNoData : kViewWater;
            break;
        case kMeshNoData:
            entry = kViewWater;
            break;
        default:
            return;
    }
    const MeshPosition pos{v.entry->column, v.entry->row};
    DrawSetMeshTransform(&pos);
    const std::int32_t w = View().level.pointsX;
    const std::int32_t h = View().level.pointsY;
    const MeshPt rect[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    PartFrom(rect);
    AreaTemplate* t = StyleAreaTemplate(0);
    const ViewEntry* e = Entry(entry);
    t->fillColour = e->colour;
    t->fillCode = e->extra;
    DrawFillParts(*t);
}

void MeshDrawBlocks(const MeshVisit& v) {
    if (View().dataLevel != 5 || BlockType() == 0) return;
    if (!Place(v, v.block ? v.block->areas : 0, kMarginFill)) return;
    MeshWalkAreas(*v.block, g_pass.points, [](const MeshAreaElement& e) { DrawBlock(e); });
}

void MeshDrawAreas(const MeshVisit& v) {
    if (v.status != kMeshSlotLoaded || v.block == nullptr || v.block->areas == 0) return;
    const MeshPosition pos{v.entry->column, v.entry->row};
    DrawSetMeshTransform(&pos);
    if (!DrawMeshVisible(kMarginFill) && !DrawMeshVisible(kMarginRoads)) return;
    MeshWalkAreas(*v.block, g_pass.points, [](const MeshAreaElement& e) { DrawArea(e); });
}

void MeshDrawRoads(const MeshVisit& v) {
    if (!Place(v, v.block ? v.block->roads : 0, kMarginRoads)) return;
    if (View().dataLevel < 0 || View().dataLevel > 5) return;
    StyleView& sv = g_pass.style;
    sv.roadPass = g_pass.roadPass;
    ViewRoadRowSelect(&sv);
    const bool layered = View().roadType == 1;
    std::uint32_t mask = 0;
    // The last lookup, repeated only when the class or key changes.
    int lastClass = -1;
    std::uint32_t lastKey = 0;
    LineTemplate* lastStyle = nullptr;
    MeshWalkRoads(
        *v.block, g_pass.points,
        [&](int roadClass) {
            mask = ViewRoadClassMask(sv, roadClass);
            if (mask == 0) return false;
            return !layered || roadClass == g_pass.roadLevel;
        },
        [&](const MeshRoadPolyline& p) {
            const std::uint32_t key = (std::uint32_t(p.attribute) << 16) & mask;
            if (p.roadClass != lastClass || key != lastKey || lastClass < 0) {
                lastStyle = ViewStyleForRoad(sv, p.roadClass, key);
                lastClass = p.roadClass;
                lastKey = key;
            }
            if (lastStyle == nullptr || p.points.empty()) return;
            PartFrom(p.points);
            DrawLineParts(*lastStyle);
        });
}

void MeshDrawSymbols(const MeshVisit& v) {
    if (!Place(v, v.block ? v.block->symbols : 0, kMarginSymbols)) return;
    const SymbolRecord* hidden = StyleSymbolRecord(kHiddenSymbol);
    MeshWalkSymbols(*v.block, [&](const MeshSymbol& s) {
        const SymbolRecord* rec = nullptr;
        int zoom = 0;
        if (!ViewSymbolForPoint(g_pass.style, &rec, &zoom, s.codeWord, s.kind)) return;
        if (rec == nullptr || rec == hidden || rec->bitmap == nullptr) return;
        const MapDot at = Dot(s.at);
        if (!InMargin(at, kMarginSymbols)) return;
        DrawStyle st{};
        StyleFromSymbol(*rec, &st);
        DrawSymbol(zoom, at.x, at.y, st);
    });
}

void MeshDrawNames(const MeshVisit& v) {
    if (!Place(v, v.block ? v.block->names : 0, kMarginNames)) return;
    MeshWalkNames(*v.block, [](const MeshName& n) { DrawName(n); });
}
