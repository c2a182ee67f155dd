// The figures drawn through a list of points, the polygon with its nearest-vertex and
// nearest-point searches, and the polyline, band and arrow kinds.
#include <cstring>

#include "platform/modal.h"
#include "platform/text.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

// Keeps an ordered list of position texts in points_, the first of which also serves as the
// figure's position. Edits check their input, store it, call UpdatePosition and then Push; access
// by index passes through At, which refuses a negative index or one past the last point. The
// polygon adds searches that first convert the whole list to coordinates in Prepare and then leave
// the measuring to NearestVertex and NearestEdge. The other kinds add a few numbers that
// MakeFigData copies into the tail of their block.
std::size_t CSomePosGrp::At(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) ThrowFigError(kTextIndex);
    return static_cast<std::size_t>(index);
}

// The point is built on the side and appended once both texts have passed, so a refused one leaves
// the list unchanged.
void CSomePosGrp::AddPoint(const Bstr& x, const Bstr& y) {
    CheckLongitude(x);
    CheckLatitude(y);
    BearingPoint p{};
    StoreBearingText(p.x, x);
    StoreBearingText(p.y, y);
    points_.push_back(p);
    UpdatePosition();
    Push(0);
}

Bstr CSomePosGrp::GetPointX(std::int32_t index) { return BearingTextOf(points_[At(index)].x); }
Bstr CSomePosGrp::GetPointY(std::int32_t index) { return BearingTextOf(points_[At(index)].y); }

void CSomePosGrp::SetPointX(std::int32_t index, const Bstr& x) {
    // The index is checked before the text, so with both wrong the index is what gets reported.
    const std::size_t i = At(index);
    CheckLongitude(x);
    StoreBearingText(points_[i].x, x);
    UpdatePosition();
    Push(0);
}

void CSomePosGrp::SetPointY(std::int32_t index, const Bstr& y) {
    const std::size_t i = At(index);
    CheckLatitude(y);
    StoreBearingText(points_[i].y, y);
    UpdatePosition();
    Push(0);
}

// With an empty list the position stays what it was. Otherwise it follows the first point, so
// appending to a filled list does not move it.
void CSomePosGrp::UpdatePosition() {
    if (!points_.empty()) position_ = points_.front();
}

void CSomePosGrp::FillFigData(FigBlock& b) const {
    C_Fig::FillFigData(b);
    b.SetPoints(points_);
}

// ---- Polygon ----
IUnknown* C_FigPolygon::CreateInstance() { return static_cast<IDispatch*>(new C_FigPolygon); }

std::unique_ptr<FigBlock> C_FigPolygon::MakeFigData() const { return NewBlock(); }

// Common start of both searches. False means the polygon has no points and the user has been told
// so; bad input or a text that does not convert throws instead. On true, vertices is not empty and
// its entry i belongs to points_[i].
bool C_FigPolygon::Prepare(const Bstr& x, const Bstr& y, AbsolutePoint* origin,
                           std::vector<AbsolutePoint>* vertices) {
    CheckLongitude(x);
    CheckLatitude(y);
    if (points_.empty()) {
        MessageBox(nullptr, Sjis(kTextNoData), "", MB_OK);
        return false;
    }
    BearingPoint o{};
    StoreBearingText(o.x, x);
    StoreBearingText(o.y, y);
    if (!FigBearingToAbs(o.x, o.y, origin)) ThrowAutomationError(kScFigConvert, Sjis(kTextConvert));
    // Filled in list order without skipping, because GetNearSummit uses an index into this list on
    // points_.
    vertices->clear();
    for (const BearingPoint& p : points_) {
        AbsolutePoint a{};
        if (!FigBearingToAbs(p.x, p.y, &a)) ThrowAutomationError(kScFigConvert, Sjis(kTextConvert));
        vertices->push_back(a);
    }
    return true;
}

std::int32_t C_FigPolygon::GetNearSummit(const Bstr& x, const Bstr& y, Bstr* rx, Bstr* ry) {
    AbsolutePoint o{};
    std::vector<AbsolutePoint> v;
    // On -1 the texts rx and ry are left untouched.
    if (!Prepare(x, y, &o, &v)) return -1;
    // Not -1, since Prepare has ensured a vertex. Of two equally near vertices the lower index
    // wins. The texts returned are the stored ones, not converted back from coordinates.
    const std::int32_t i = NearestVertex(v, o);
    *rx = BearingTextOf(points_[static_cast<std::size_t>(i)].x);
    *ry = BearingTextOf(points_[static_cast<std::size_t>(i)].y);
    return i;
}

// Returns the number of the edge, not of a vertex: edge i runs from point i to the next, and the
// last one closes back to point 0. In the square (0,0), (10,0), (10,10), (0,10) the point (4,-3)
// gives edge 0 and the place (4,0). A polygon of one point gives edge 0 and that point.
std::int32_t C_FigPolygon::GetNearPoint(const Bstr& x, const Bstr& y, Bstr* rx, Bstr* ry) {
    AbsolutePoint o{};
    std::vector<AbsolutePoint> v;
    if (!Prepare(x, y, &o, &v)) return -1;
    AbsolutePoint at{};
    const std::int32_t i = NearestEdge(v, o, &at);
    BearingPoint b{};
    // The place found usually lies between vertices and has no stored text, so it is converted
    // here.
    FigAbsToBearing(at, &b);
    *rx = BearingTextOf(b.x);
    *ry = BearingTextOf(b.y);
    return i;
}

// ---- Polyline ----
IUnknown* C_FigPolyline::CreateInstance() { return static_cast<IDispatch*>(new C_FigPolyline); }

std::unique_ptr<FigBlock> C_FigPolyline::MakeFigData() const {
    auto b = NewBlock();
    b->block.tail.polyline.CommentConnectPosition = connect_;
    b->block.tail.polyline.MouseHitcheckWidth = hitWidth_;
    return b;
}

// Checked before it is stored, so a refused value leaves the old one. ReadFigure relies on that
// refusal to reject a file with a bad value.
void C_FigPolyline::SetCommentConnectPosition(std::int32_t v) {
    CheckRange(v, 0, 2);
    connect_ = v;
    Push(0);
}

void C_FigPolyline::SetMouseHitcheckWidth(std::int32_t v) {
    CheckRange(v, 0, 100);
    hitWidth_ = v;
    Push(-1);
}

// ---- Band ----
IUnknown* C_FigPolylineArea::CreateInstance() { return static_cast<IDispatch*>(new C_FigPolylineArea); }

std::unique_ptr<FigBlock> C_FigPolylineArea::MakeFigData() const {
    auto b = NewBlock();
    b->block.tail.area.AreaWidth = areaWidth_;
    return b;
}

void C_FigPolylineArea::SetAreaWidth(std::int32_t v) {
    areaWidth_ = v;
    Push(0);
}

// ---- Arrow ----
IUnknown* C_FigPolylineArrow::CreateInstance() { return static_cast<IDispatch*>(new C_FigPolylineArrow); }

std::unique_ptr<FigBlock> C_FigPolylineArrow::MakeFigData() const {
    auto b = NewBlock();
    // Assigned by name, so the order here is free; the archive stores the same five values in an
    // order of its own.
    qmv20::FigDataArrowTail& t = b->block.tail.arrow;
    t.ArrowType = type_;
    t.ArrowAngle = angle_;
    t.ArrowUnitType = unit_;
    t.ArrowLength = length_;
    t.ArrowDir = dir_;
    return b;
}

// This and the other arrow setters check their value alone, not against the other arrow fields, so
// they can be called in any order.
void C_FigPolylineArrow::SetArrowType(std::int32_t v) {
    CheckRange(v, 0, 5);
    type_ = v;
    Push(0);
}

void C_FigPolylineArrow::SetArrowAngle(std::int32_t v) {
    CheckRange(v, 1, 180);
    angle_ = v;
    Push(0);
}

void C_FigPolylineArrow::SetArrowUnitType(std::int32_t v) {
    CheckRange(v, 0, 1);
    unit_ = v;
    Push(0);
}

void C_FigPolylineArrow::SetArrowLength(std::int32_t v) {
    CheckRange(v, 1, 1000000);
    length_ = v;
    Push(0);
}

void C_FigPolylineArrow::SetArrowDir(std::int32_t v) {
    CheckRange(v, 0, 3);
    dir_ = v;
    Push(0);
}

}  // namespace qmfig
