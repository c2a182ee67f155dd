// The figure store's exports: figure layers, adding and replacing figures from the caller's
// records, deleting and reordering them, the layer switches, the label drag and the arrow-head
// positions; and the renumbering of point figures when a pin picture goes.
#include "fig_store.h"
#include "export_guard.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "draw_text.h"
#include "fig_geometry.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "map_result.h"
#include "map_view_ops.h"
#include "ovmapctrl/figure.h"
#include "platform/text.h"

// Holds a map's figures in layers and carries out the exported calls that change them. Each layer
// keeps an ordered list, last on top, and an index from figure id to list position; both must
// change together. Adding and replacing go through Store, which checks the ids, lets MakeItem copy
// the caller's record into an item, and only then touches the layer. The exports first select the
// map by id, and helpers such as Changed then work on the current one. Work left for the drawing
// is signalled through the shared changes counter or an item's redrawPending.
FigItem* FigLayer::Find(std::int32_t figId) const {
    const auto it = byId.find(figId);
    return it == byId.end() ? nullptr : it->second->get();
}

FigLayer* FigState::FindLayer(std::int32_t layerId) {
    for (FigLayer& l : layers) {
        if (l.id == layerId) return &l;
    }
    return nullptr;
}

FigState* FigCurrentState() {
    MapInstance* inst = MapCurrentInstance();
    // Selects nothing itself, so it answers for the map selected last; null when there is no such
    // map or it has no overlays.
    return inst != nullptr && inst->view.overlays ? &inst->view.overlays->figures : nullptr;
}

int FigIconUsed(const FigState& state, std::int32_t index) {
    // Hidden layers and hidden figures count too, as they can be shown again with the same
    // picture.
    for (const FigLayer& l : state.layers) {
        for (const auto& item : l.items) {
            if (item->kind == kFigPoint && item->iconIndex == index) return 1;
        }
    }
    return 0;
}

void FigIconRenumber(FigState* state, std::int32_t removed) {
    for (FigLayer& l : state->layers) {
        for (const auto& item : l.items) {
            // Closes the gap left by the removed picture: with 9 removed, 10 becomes 9 and 8
            // stays. A figure that uses 9 itself keeps the number and would then name the next
            // picture, so FigIconUsed is the check to make beforehand.
            if (item->kind == kFigPoint && item->iconIndex > removed) --item->iconIndex;
        }
    }
}

namespace {

// The registered pin pictures' indices start here.
constexpr std::int32_t kFigFirstRegistered = 8;

FigState* Figures(int id) {
    // Besides finding the state, this selects the map; Store, Changed and the drag calls rely on
    // that when they use the current instance afterwards.
    MapInstance* inst = MapSelect(id, 0);
    return inst != nullptr && inst->view.overlays ? &inst->view.overlays->figures : nullptr;
}

int Fail(std::int32_t code) {
    // Lets a caller store the code and return 0 in one statement.
    MapStoreResult(code);
    return 0;
}

// What the record of a kind holds, read from its own member only.
struct RecordView {
    // The pointers lead into the caller's record and its point array, so a view is good only
    // during the call that made it.
    const char* detail = nullptr;  // the 256-byte field
    std::int32_t count = 0;
    const BearingPoint* points = nullptr;
};

RecordView ViewOf(std::int32_t kind, const FigRecord& r) {
    // A circle, a string and a point carry no count of their own, so theirs is fixed at 1. The
    // default branch serves the offset line, the one remaining kind that Store passes.
    switch (kind) {
    case kFigRect:
    case kFigPolygon: return {r.polygon.head.Detail, r.polygon.PointCount, r.polygon.Points};
    case kFigCircle: return {r.circle.head.Detail, 1, r.circle.Center};
    case kFigPolyline: return {r.polyline.head.Detail, r.polyline.PointCount, r.polyline.Points};
    case kFigString: return {r.text.Detail, 1, r.text.Point};
    case kFigPoint: return {r.point.Detail, 1, r.point.Point};
    case kFigPolylineArea: return {r.area.head.Detail, r.area.PointCount, r.area.Points};
    case kFigPolylineArrow: return {r.arrow.head.Detail, r.arrow.PointCount, r.arrow.Points};
    default: return {r.offsetLine.head.Detail, r.offsetLine.PointCount, r.offsetLine.Points};
    }
}

void TakeShapeHead(const FigShapeHead& h, FigItem* it) {
    // Covers only the fields common to rectangles, polygons, circles, areas and arrows; MakeItem
    // adds the id and the fields of the kind.
    it->visible = h.FigureVisible;
    it->brushColour = std::uint32_t(h.BrushColor);
    it->hatch = h.BrushHatch;
    it->detailVisible = h.DetailVisible;
    it->xDetailOffset = h.xDetailOffset;
    it->yDetailOffset = h.yDetailOffset;
    it->commentLineVisible = h.CommentLineVisible;
    it->penColour = std::uint32_t(h.PenColor);
    it->penWidth = h.PenWidth;
    it->penStyle = h.PenStyle;
    it->showScale = h.ShowScale;
    it->selectFlag = h.SelectFlag;
}

void TakeLineHead(const FigLineHead& h, FigItem* it) {
    it->visible = h.FigureVisible;
    it->detailVisible = h.DetailVisible;
    it->xDetailOffset = h.xDetailOffset;
    it->yDetailOffset = h.yDetailOffset;
    it->commentLineVisible = h.CommentLineVisible;
    it->penColour = std::uint32_t(h.PenColor);
    it->penWidth = h.PenWidth;
    it->penStyle = h.PenStyle;
    it->showScale = h.ShowScale;
    it->selectFlag = h.SelectFlag;
    // This record head has no brush fields, so values are set here for both line kinds; MakeItem
    // puts the hatch back to 0 for a plain polyline.
    it->hatch = 1;  // an offset line fills its head solid
    it->brushColour = 0;
}

// Each colour byte less 128, floored at 0; the top byte 0.
std::uint32_t Darkened(std::uint32_t c) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Worked in signed arithmetic so that the floor can apply: 0x00FF9040 becomes 0x007F1000,
        // as 0xFF gives 127, 0x90 gives 16 and 0x40 falls below 0.
        const std::int32_t b = std::int32_t((c >> shift) & 0xFF) - 128;
        out |= std::uint32_t(b > 0 ? b : 0) << shift;
    }
    return out;
}

// The point half-way along the line, and the start of its segment.
bool Middle(const std::vector<AbsolutePoint>& p, AbsolutePoint* at, AbsolutePoint* start) {
    // With no points the outputs are left untouched; with one point both are set to it.
    if (p.empty()) return false;
    *at = *start = p[0];
    if (p.size() == 1) return true;
    // The length is summed first, then half of it is used up segment by segment. For (0,0),
    // (10,0), (10,20) the total is 30 and the half 15; the first segment takes 10, and the
    // remaining 5 of 20 gives t 0.25, so the point is (10,5) and the start (10,0).
    double total = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        total += std::hypot(double(p[i + 1].x) - p[i].x, double(p[i + 1].y) - p[i].y);
    }
    double h = total / 2;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const double dx = double(p[i + 1].x) - p[i].x, dy = double(p[i + 1].y) - p[i].y;
        const double len = std::hypot(dx, dy);
        // With >= a middle that falls exactly on a vertex belongs to the segment ending there.
        if (len >= h) {
            // When all points coincide both len and h are 0; the test avoids dividing 0 by 0 and
            // keeps the point itself.
            const double t = len > 0 ? h / len : 0;
            *start = p[i];
            *at = AbsolutePoint{std::int32_t(p[i].x + std::trunc(dx * t)),
                                std::int32_t(p[i].y + std::trunc(dy * t))};
            return true;
        }
        // Should rounding leave a trace of h after the last segment, the loop ends without a
        // return and the line's last point and last segment are used.
        h -= len;
    }
    *start = p[p.size() - 2];
    *at = p.back();
    return true;
}

void SetAnchor(FigItem* it) {
    const std::vector<AbsolutePoint>& p = it->points;
    // A string figure gets no anchor: its text is the figure itself, which is also why it has no
    // label to hit or drag.
    if (p.empty() || it->kind == kFigString) return;
    it->hasAnchor = 1;
    if (it->kind == kFigRect) {
        // Corners 0 and 2 are opposite, so their mean is the rectangle's middle. MakeItem has
        // refused rectangles without four points, so index 2 exists; the sum is taken in 64 bits
        // because two coordinates may exceed 32.
        it->anchor = AbsolutePoint{std::int32_t((std::int64_t(p[0].x) + p[2].x) / 2),
                                   std::int32_t((std::int64_t(p[0].y) + p[2].y) / 2)};
        return;
    }
    // The first point is the default, and it is final for polygons, circles, points, areas and
    // arrows, whatever connectPosition says.
    it->anchor = p[0];
    if (it->kind != kFigPolyline && it->kind != kFigOffsetLine) return;
    // For the two line kinds 1 means the last point and 2 the half-way point; other values keep
    // the first.
    if (it->connectPosition == 1) it->anchor = p.back();
    if (it->connectPosition != 2) return;
    AbsolutePoint at{}, start{};
    Middle(p, &at, &start);
    if (it->kind == kFigPolyline) {
        it->anchor = at;
    } else {
        // An offset line's label stands beside its shifted middle: the drawing sets the anchor.
        it->hasAnchor = 0;
        // Wipes the first point set above, so that no stale position remains while hasAnchor is 0.
        it->anchor = AbsolutePoint{};
        it->hasMiddle = 1;
        it->middle = at;
        it->middleStart = start;
    }
}

// Builds the item of a record, its size checked first; 0 and the code on failure.
std::unique_ptr<FigItem> MakeItem(std::int32_t kind, const FigRecord& r, std::int32_t* code) {
    const RecordView rv = ViewOf(kind, r);
    std::int32_t count = rv.count;
    // A rectangle with any count but 4 is turned into a negative count, so the check below refuses
    // it along with the other bad counts.
    if (kind == kFigRect && count != 4) count = -1;
    // The points must be there for their count. The text is read up to its end or its first
    // 255 bytes, whichever comes first.
    if (count < 0 || count > kFigMaxPoints || (count > 0 && rv.points == nullptr)) {
        *code = kFigNoMemory;
        return nullptr;
    }
    // Fields that the record of this kind lacks keep the values FigItem starts with. From here the
    // unique_ptr owns the item, so an exception while it is being filled frees it.
    std::unique_ptr<FigItem> it(new FigItem);
    it->kind = kind;
    switch (kind) {
    case kFigRect:
    case kFigPolygon: TakeShapeHead(r.polygon.head, it.get()); it->id = r.polygon.head.FigId; break;
    case kFigCircle:
        TakeShapeHead(r.circle.head, it.get());
        it->id = r.circle.head.FigId;
        it->radius = r.circle.Radius;
        it->centreVisible = r.circle.CenterVisible;
        break;
    case kFigPolylineArea:
        TakeShapeHead(r.area.head, it.get());
        it->id = r.area.head.FigId;
        it->connectPosition = r.area.CommentConnectPosition;
        it->hitWidth = r.area.HitWidth;
        it->areaWidth = r.area.AreaWidth;
        break;
    case kFigPolylineArrow:
        TakeShapeHead(r.arrow.head, it.get());
        it->id = r.arrow.head.FigId;
        it->connectPosition = r.arrow.CommentConnectPosition;
        it->hitWidth = r.arrow.MouseHitcheckWidth;
        it->arrowType = r.arrow.ArrowType;
        it->arrowAngle = r.arrow.ArrowAngle;
        it->arrowUnitType = r.arrow.ArrowUnitType;
        it->arrowLength = r.arrow.ArrowLength;
        it->arrowDir = r.arrow.ArrowDir;
        break;
    case kFigPolyline:
        TakeLineHead(r.polyline.head, it.get());
        // Undoes the solid fill that TakeLineHead sets for the offset line's head.
        it->hatch = 0;
        it->id = r.polyline.head.FigId;
        it->connectPosition = r.polyline.CommentConnectPosition;
        it->hitWidth = r.polyline.MouseHitcheckWidth;
        break;
    case kFigOffsetLine:
        TakeLineHead(r.offsetLine.head, it.get());
        it->id = r.offsetLine.head.FigId;
        it->connectPosition = r.offsetLine.CommentConnectPosition;
        it->hitWidth = r.offsetLine.MouseHitcheckWidth;
        it->offsetLevel = r.offsetLine.OffsetLevel;
        it->endArrow = r.offsetLine.EndArrow;
        it->outlinedLine = r.offsetLine.OutlinedLine;
        it->labelOnLine = r.offsetLine.LabelOnLine;
        break;
    case kFigPoint: {
        const FigPointRecord& p = r.point;
        it->id = p.FigId;
        it->visible = p.FigureVisible;
        it->detailVisible = p.DetailVisible;
        it->xDetailOffset = p.xDetailOffset;
        it->yDetailOffset = p.yDetailOffset;
        it->commentLineVisible = p.CommentLineVisible;
        it->showScale = p.ShowScale;
        it->selectFlag = p.SelectFlag;
        it->iconColour = std::uint32_t(p.IconColor);
        it->iconIndex = p.IconIndex;
        it->iconWidth = p.IconWidth;
        it->iconHeight = p.IconHeight;
        break;
    }
    case kFigString: {
        const FigStringRecord& s = r.text;
        it->id = s.FigId;
        it->visible = s.FigureVisible;
        // A string has no brush of its own; its frame colour is kept in the brush field.
        it->brushColour = std::uint32_t(s.FrameColor);
        it->penColour = std::uint32_t(s.PenColor);
        it->showScale = s.ShowScale;
        it->selectFlag = s.SelectFlag;
        // The font is copied, so the caller's may go after the call; a null pointer means the
        // map's default font.
        it->font = s.Font != nullptr ? *s.Font : MapDefaultFont();
        // Ends the name within the field even when the caller filled all its bytes.
        it->font.faceName[sizeof it->font.faceName - 1] = '\0';
        it->frameVisible = s.FrameVisible;
        break;
    }
    default: break;
    }
    plat::Cp932Copy(it->detail, sizeof it->detail,
                    std::string_view(rv.detail, strnlen(rv.detail, kFigDetailKept)));
    // Selection is worked into the stored colours here, and the originals are not kept. To show
    // the figure unselected again, the caller has to set it anew with its original colours.
    // Strings and points keep theirs.
    if (it->selectFlag == 1 && kind != kFigString && kind != kFigPoint) {
        it->brushColour = Darkened(it->brushColour);
        it->penColour = Darkened(it->penColour);
    }
    // One place more than the count leaves room for the closing point of rectangles and polygons.
    it->points.reserve(std::size_t(count) + 1);
    for (std::int32_t i = 0; i < count; ++i) {
        AbsolutePoint a{};
        BearingToAbs(&a, rv.points[i].x, rv.points[i].y);  // 16-byte fields, read no further
        it->points.push_back(a);
    }
    // Closes the ring: a rectangle is kept as five points, so its outline runs through the fourth
    // side too. The count is tested because a polygon with no points is accepted and has no first
    // point to repeat.
    if ((kind == kFigRect || kind == kFigPolygon) && count > 0) it->points.push_back(it->points[0]);
    // Must come after the points are in place, as the anchor is taken from them.
    SetAnchor(it.get());
    return it;
}

// Adds (replace 0) or replaces a figure of a kind.
int Store(int id, int layerId, const FigRecord* record, std::int32_t kind, bool replace) {
    FigState* s = Figures(id);
    if (s == nullptr) return 0;
    if (record == nullptr) return Fail(kFigBadId);
    std::int32_t figId = 0;
    // The id sits in a different member for each kind, so it is read through the member that
    // belongs to this one.
    switch (kind) {
    case kFigRect: case kFigPolygon: figId = record->polygon.head.FigId; break;
    case kFigCircle: figId = record->circle.head.FigId; break;
    case kFigPolyline: figId = record->polyline.head.FigId; break;
    case kFigString: figId = record->text.FigId; break;
    case kFigPoint: figId = record->point.FigId; break;
    case kFigPolylineArea: figId = record->area.head.FigId; break;
    case kFigPolylineArrow: figId = record->arrow.head.FigId; break;
    default: figId = record->offsetLine.head.FigId; break;
    }
    // Ids start at 1; EndDragOf takes 0 to mean every figure.
    if (figId < 1) return Fail(kFigBadId);
    FigLayer* l = s->FindLayer(layerId);
    if (l == nullptr) return Fail(kFigBadLayer);
    FigItem* old = l->Find(figId);
    // Adding needs an id still free in the layer, replacing needs one in use by a figure of the
    // same kind. The same id may occur in different layers.
    if (!replace && old != nullptr) return Fail(kFigBadId);
    if (replace && old == nullptr) return Fail(kFigBadId);
    if (replace && old->kind != kind) return Fail(kFigBadKind);
    if (kind == kFigPoint) {
        const std::int32_t icon = record->point.IconIndex;
        MapInstance* inst = MapCurrentInstance();
        // Valid indices run from -1 to the last registered picture: with two pictures registered
        // that is 9, and 10 is refused.
        if (icon < -1 || icon >= kFigFirstRegistered + inst->view.pins.IconCount()) {
            return Fail(kFigBadIcon);
        }
    }
    try {
        std::int32_t code = 0;
        // The item is finished before the layer is touched, so a failure here leaves the old
        // figure, or the layer, as it was.
        std::unique_ptr<FigItem> item = MakeItem(kind, *record, &code);
        if (!item) return Fail(code);
        item->id = figId;
        // Replacing swaps the pointer inside the existing list node, so the figure keeps its place
        // in the order and its index entry stays valid; the old item is destroyed.
        if (replace) {
            *l->byId.at(figId) = std::move(item);
            ++s->changes;  // the old shape may reach further than the new one
        } else {
            l->items.push_back(std::move(item));
            // The list and the index must agree. If the index entry cannot be made, the node just
            // added is taken out again before the exception goes on to the handler below.
            try {
                l->byId.emplace(figId, std::prev(l->items.end()));
            } catch (...) {
                l->items.pop_back();
                throw;
            }
        }
    } catch (const std::bad_alloc&) {
        return Fail(kFigNoMemory);
    }
    return 1;
}

// The figure's place in its layer, with the codes of the order operations.
FigLayer* LayerOf(int id, int layerId) {
    FigState* s = Figures(id);
    if (s == nullptr) return nullptr;
    FigLayer* l = s->FindLayer(layerId);
    // A missing layer leaves its code here, so callers just return 0 on null.
    if (l == nullptr) MapStoreResult(kFigBadLayer);
    return l;
}

void Changed() {
    // Works on the current map, so it may be called only after Figures or LayerOf has selected the
    // one meant.
    if (FigState* s = FigCurrentState()) ++s->changes;
}

// A figure (or, with figId 0, every figure of a layer; with layerId 0 of every layer) went: a
// drag of its label ends.
void EndDragOf(FigState* s, std::int32_t layerId, std::int32_t figId) {
    // With layer 2 and figure 0, a drag of any label in layer 2 ends and one in layer 3 goes on.
    const FigLabelDrag& d = s->drag;
    if (d.active && (layerId == 0 || d.layerId == layerId) && (figId == 0 || d.itemId == figId)) {
        s->drag = {};
    }
}

}  // namespace

// ---- layers ----

OVMAP_EXPORT int OVFigAddLayer(int id) try {
    FigState* s = Figures(id);
    if (s == nullptr) return -1;
    try {
        FigLayer l;
        // The counter itself moves only after the layer is in the list, so a failed call uses up
        // no id.
        l.id = s->lastLayerId + 1;
        s->layers.push_back(std::move(l));
    } catch (const std::bad_alloc&) {
        MapStoreResult(kFigNoMemory);
        return -1;
    }
    // The first layer gets id 1. Deleting a layer does not free its id: after 1, 2 and the
    // deletion of 2 the next is 3.
    return ++s->lastLayerId;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigDelLayer(int id, int layerId) try {
    FigState* s = Figures(id);
    if (s == nullptr) return 0;
    for (auto it = s->layers.begin(); it != s->layers.end(); ++it) {
        if (it->id != layerId) continue;
        // The erase makes the iterator invalid; the loop is left by the return below without using
        // it again.
        s->layers.erase(it);
        EndDragOf(s, layerId, 0);
        ++s->changes;
        return 1;
    }
    return Fail(kFigBadLayer);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigDeleteAll(int id) try {
    FigState* s = Figures(id);
    if (s == nullptr) return 0;
    // Deleting when there are no layers changes nothing to be drawn, so the counter stays.
    if (!s->layers.empty()) ++s->changes;
    s->layers.clear();
    // Numbering restarts, so the next layer is 1 again and layer ids the caller still holds may
    // come to name new layers.
    s->lastLayerId = 0;
    EndDragOf(s, 0, 0);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigLayerDisp(int id, int layerId, int visible) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    // Hiding raises the counter, while showing marks the layer's figures for drawing. Setting the
    // state it already has does neither.
    if (l->visible && !visible) Changed();
    if (!l->visible && visible) {
        for (const auto& item : l->items) item->redrawPending = 1;
    }
    l->visible = visible;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigSetHitCheckEnabled(int id, int layerId, int enabled) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    // Switches off hits on the figures' shapes only; OVFigHitCheck still finds their labels.
    l->hitCheck = enabled;
    return 1;
} OVMAP_EXPORT_GUARD

// ---- figures ----

#define OV_FIG_STORE(Name, kind)                                                    \
    OVMAP_EXPORT int OVFigAdd##Name(int id, int layerId, const FigRecord* record) try { \
        return Store(id, layerId, record, kind, false);                                 \
    } OVMAP_EXPORT_GUARD                                                                \
    OVMAP_EXPORT int OVFigSet##Name(int id, int layerId, const FigRecord* record) try { \
        return Store(id, layerId, record, kind, true);                                  \
    } OVMAP_EXPORT_GUARD
OV_FIG_STORE(Rect, kFigRect)
OV_FIG_STORE(Circle, kFigCircle)
OV_FIG_STORE(Polyline, kFigPolyline)
OV_FIG_STORE(Polygon, kFigPolygon)
OV_FIG_STORE(String, kFigString)
OV_FIG_STORE(Point, kFigPoint)
OV_FIG_STORE(PolylineArea, kFigPolylineArea)
OV_FIG_STORE(PolylineArrow, kFigPolylineArrow)
OV_FIG_STORE(OffsetLine, kFigOffsetLine)
#undef OV_FIG_STORE

OVMAP_EXPORT int OVFigDeleteData(int id, int layerId, int figId) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    const auto it = l->byId.find(figId);
    if (it == l->byId.end()) return Fail(kFigBadId);
    // The list node goes first because its iterator is kept in the index entry; with the entry
    // erased first, that iterator would be lost.
    l->items.erase(it->second);
    l->byId.erase(it);
    Changed();
    // A deleted figure can no longer be followed, so a drag of its label ends with it.
    EndDragOf(FigCurrentState(), layerId, figId);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigMoveTop(int id, int layerId, int figId) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    const auto it = l->byId.find(figId);
    if (it == l->byId.end()) return Fail(kFigBadId);
    // Splicing relinks the node without copying the item, so the iterators in the index stay
    // valid. The end of the list is the top.
    l->items.splice(l->items.end(), l->items, it->second);
    (*it->second)->redrawPending = 1;  // drawn again on top
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigMoveBottom(int id, int layerId, int figId) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    const auto it = l->byId.find(figId);
    if (it == l->byId.end()) return Fail(kFigBadId);
    // The front of the list is the bottom. Figures that were under this one must now cover it, so
    // the counter is raised instead of marking one figure.
    l->items.splice(l->items.begin(), l->items, it->second);
    Changed();
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigMove(int id, int layerId, int figId, int beforeFigId) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    // Leaves before any lookup, so equal ids count as success even when the layer has no such
    // figure.
    if (figId == beforeFigId) return 1;
    const auto before = l->byId.find(beforeFigId);
    const auto it = l->byId.find(figId);
    if (before == l->byId.end() || it == l->byId.end()) return Fail(kFigBadId);
    // The figure lands directly beneath the other: with 1, 2, 3 in the list, moving 3 before 1
    // gives 3, 1, 2.
    l->items.splice(before->second, l->items, it->second);
    Changed();
    return 1;
} OVMAP_EXPORT_GUARD

// ---- the label drag ----

OVMAP_EXPORT int OVFigDetailMoveStart(int id, int x, int y, int layerId, int figId) try {
    FigState* s = Figures(id);
    if (s == nullptr) return 0;
    MapInstance* inst = MapCurrentInstance();
    // Any earlier drag is dropped first, so when one of the checks below fails no drag is left
    // active.
    s->drag = {};
    FigLayer* l = s->FindLayer(layerId);
    if (l == nullptr || !l->visible) return 0;
    const FigItem* it = l->Find(figId);
    // A label can be dragged only if there is text and a known anchor; an offset line labelled at
    // its middle has none until it is drawn. These refusals return 0 without storing a code.
    if (it == nullptr || it->kind == kFigString || it->detail[0] == '\0' || !it->hasAnchor) return 0;
    const MapViewTransform& v = inst->draw.current;
    // The drag outline is placed in surface dots, as the pin comment drag places its box.
    MapDot a{};
    if (v.state < kMapViewCommitted || !MapAbsToSurface(&v, &it->anchor, &a)) return 0;
    // An anchor outside the drawn surface refuses the drag; one exactly on the edge is accepted.
    if (a.x < v.surfaceRect.left || a.x > v.surfaceRect.right || a.y < v.surfaceRect.top ||
        a.y > v.surfaceRect.bottom) {
        return 0;
    }
    if (!MapSurfaceReady(&inst->surface)) return 0;
    std::int32_t w = 0, h = 0;
    {
        // Measured in the map font, the same one OVFigHitCheck selects, so the outline matches the
        // box that is clicked.
        MapFontScope font(&inst->surface, inst->draw.mapFont);
        TextExtent(*inst->surface.dc, &w, &h, it->detail);
    }
    MapBoxDragStart(&s->drag, x, y, a.x, a.y, it->xDetailOffset, it->yDetailOffset, w, h, 0,
                    layerId, figId);
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigDetailMove(int id, int x, int y) try {
    FigState* s = Figures(id);
    if (s == nullptr) return 0;
    FigLabelDrag& d = s->drag;
    if (!d.active) return 0;
    const FigLayer* l = s->FindLayer(d.layerId);
    // The drag keeps ids, not pointers, so the figure is looked up on each move. One replaced
    // under the same id in the meantime is still found and the drag goes on.
    if (l == nullptr || l->Find(d.itemId) == nullptr) {
        d = {};  // the figure went: the drag ends
        return 0;
    }
    return MapBoxDragMove(&d, x, y);
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVFigDetailMoveStop(int id, int x, int y, int, int, int* xOffset,
                                     int* yOffset) try {
    FigState* s = Figures(id);
    if (s == nullptr) return 0;
    // The drag is copied and then cleared, so it is over whatever the checks below decide.
    const FigLabelDrag d = s->drag;
    s->drag = {};
    if (!d.active) return 0;
    FigLayer* l = s->FindLayer(d.layerId);
    FigItem* it = l != nullptr ? l->Find(d.itemId) : nullptr;
    if (it == nullptr) return 0;
    // The offset grows by the pointer's travel since the start: an offset of 10, a start at x 200
    // and a stop at 230 give 40.
    it->xDetailOffset = std::int32_t(std::int64_t(it->xDetailOffset) + x - d.startX);
    it->yDetailOffset = std::int32_t(std::int64_t(it->yDetailOffset) + y - d.startY);
    // The label has left its old place, which must be drawn afresh.
    ++s->changes;
    if (xOffset) *xOffset = it->xDetailOffset;
    if (yOffset) *yOffset = it->yDetailOffset;
    return 1;
} OVMAP_EXPORT_GUARD

// ---- arrow heads ----

OVMAP_EXPORT int OVFigGetArrowCrd(int id, int layerId, int figId, BearingPoint* first,
                                  BearingPoint* last) try {
    FigLayer* l = LayerOf(id, layerId);
    if (l == nullptr) return 0;
    const FigItem* it = l->Find(figId);
    if (it == nullptr) return Fail(kFigBadId);
    // A figure of another kind or a missing output returns 0 without storing a code, unlike an
    // unknown id.
    if (it->kind != kFigPolylineArrow || first == nullptr || last == nullptr) return 0;
    // Zeroed first, so a head that the figure does not have is converted from position 0 and not
    // from stray values.
    AbsolutePoint heads[2][4] = {};
    FigArrowHeads(MapCurrentInstance()->draw.current, *it, heads[0], heads[1]);
    BearingPoint* out[2] = {first, last};
    for (int h = 0; h < 2; ++h) {
        // Each output must have room for four points, as all four are cleared and written
        // whichever arrow type the figure has.
        std::memset(out[h], 0, 4 * sizeof(BearingPoint));
        for (int i = 0; i < 4; ++i) AbsToBearing(&heads[h][i], out[h][i].x, out[h][i].y);
    }
    return 1;
} OVMAP_EXPORT_GUARD
