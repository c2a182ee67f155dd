// The figure control: its figure list with ids never given twice, its links to map views and
// what it sends them, the clicks they report back, and its persisted switches.
#include "qmfigv20/qmfigctrl.h"

#include "platform/gdi_objects.h"
#include "platform/modal.h"
#include "platform/text.h"

namespace qmfig {

using namespace plat;

namespace {

// Keeps an ordered list of figures and sends its changes to the linked map views. figures_ runs
// from bottom to top. A figure enters through AttachFigure, which gives it an owner and an id, and
// leaves through Detach. Containers address figures by index and maps address them by id, so Click
// translates an id back into an index. Broadcasts go through ForLinks, which copes with links that
// vanish during the calls.
[[noreturn]] void Refuse(const char* utf8) { ThrowAutomationError(kScFigError, Sjis(utf8)); }

// A figure object of this library of one of the eight kinds a list takes.
C_Fig* ListableFigure(IDispatch* d) {
    // The cast gives null for a null argument or an object of another class; both are refused with
    // the same text as a kind outside the range.
    C_Fig* f = C_Fig::FromDispatch(d);
    if (!f || f->Kind() < FK_RECTANGLE || f->Kind() > FK_POLYLINEARROW) Refuse(kTextFigure);
    return f;
}

class AboutDialog final : public ModalDialog {
public:
    int DialogId() const override { return 1; }
    std::string Title() const override { return "About QMFIG Control"; }
};

}  // namespace

CQMFIGCtrl::CQMFIGCtrl() { SetInitialSize(32, 32); }

CQMFIGCtrl::~CQMFIGCtrl() {
    // The figures leave without pushes; the links go after them.
    for (ComPtr<C_Fig>& f : figures_) f->Detach();
    figures_.clear();
    links_.clear();
}

bool CQMFIGCtrl::OnSetExtent(Size& size) {
    // Whatever extent is requested, the control keeps its initial 32 by 32, the size OnDraw lays
    // the emblem out for.
    size = Size{32, 32};
    return true;
}

void CQMFIGCtrl::OnDraw(Dc& dc, const Rect& bounds, const Rect&) {
    // The emblem is for design mode only; in a running container the control paints nothing.
    if (AmbientUserMode()) return;
    // The emblem, 32 by 32: a framed sheet with a square and a line on it.
    const int x = bounds.left, y = bounds.top;
    dc.FillRect(Rect{x, y, x + 32, y + 32}, Brush::Solid(Rgb(255, 255, 255)));
    dc.FrameRect(Rect{x, y, x + 32, y + 32}, Brush::Solid(Rgb(0, 0, 0)));
    // The pen and brush found in the dc are kept here and put back at the end, so the caller gets
    // its dc back with its own objects selected.
    const Pen oldPen = dc.SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(0, 0, 255)));
    const Brush oldBrush = dc.SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
    const Point square[] = {{x + 4, y + 4}, {x + 16, y + 4}, {x + 16, y + 16}, {x + 4, y + 16}};
    dc.Polygon(square);
    dc.SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(255, 0, 0)));
    const Point line[] = {{x + 4, y + 27}, {x + 14, y + 20}, {x + 27, y + 27}, {x + 27, y + 6}};
    dc.Polyline(line);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void CQMFIGCtrl::AboutBox() {
    AboutDialog dlg;
    RunModalDialog(Window(), dlg);
}

void CQMFIGCtrl::DoPropExchange(PropExchange& px) {
    Control::DoPropExchange(px);
    std::uint32_t version = 0;
    px.Version(version, 0x00020000);
    // Only the two switches are exchanged here; figures, links and the icon size are not stored
    // with them.
    px.Bool("InMapActionEnabled", inMapActionEnabled_, false);
    px.Bool("InMapVisible", inMapVisible_, true);
}

std::size_t CQMFIGCtrl::At(std::int32_t index) const {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An empty list refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= figures_.size()) Refuse(kTextIndex);
    return static_cast<std::size_t>(index);
}

// Compares addresses only. The callers hold a shared_ptr to the link meanwhile, so its address
// cannot be reused by a newer link.
bool CQMFIGCtrl::Linked(const CLinkMapDriver* l) const {
    for (const auto& k : links_)
        if (k.get() == l) return true;
    return false;
}

CLinkMapDriver* CQMFIGCtrl::FindLink(IDispatch* map) const {
    for (const auto& l : links_)
        if (l->Map() == map) return l.get();
    return nullptr;
}

std::int32_t CQMFIGCtrl::IndexOfId(std::int32_t figId) const {
    for (std::size_t i = 0; i < figures_.size(); ++i)
        if (figures_[i]->Id() == figId) return static_cast<std::int32_t>(i);
    return -1;
}

template <class F>
void CQMFIGCtrl::ForLinks(F f) {
    // A map view may unlink itself while it is called: walk a copy of the pointers.
    const std::vector<std::shared_ptr<CLinkMapDriver>> v = links_;
    // The copy keeps each driver alive, and Linked skips one that an earlier call has removed.
    // Links added during the walk are not visited.
    for (const auto& l : v)
        if (Linked(l.get())) f(*l);
}

void CQMFIGCtrl::SetInMapActionEnabled(bool v) {
    inMapActionEnabled_ = v;
    ForLinks([&](CLinkMapDriver& l) { l.SetFigInMapActionEnabled(v); });
    SetModifiedFlag();
}

void CQMFIGCtrl::SetInMapVisible(bool v) {
    inMapVisible_ = v;
    ForLinks([&](CLinkMapDriver& l) { l.SetFigInMapVisible(v); });
    SetModifiedFlag();
}

Variant CQMFIGCtrl::GetLinkMap() { GetNotSupported(); }

// This method pushes no figures or switches itself; SetLayerID sends the existing ones. A map
// counts as already linked when its IDispatch pointer matches.
void CQMFIGCtrl::SetLinkMap(IDispatch* map) {
    if (!map) ThrowAutomationError(E_INVALIDARG);
    if (FindLink(map)) Refuse(kTextRegistered);
    links_.push_back(std::make_shared<CLinkMapDriver>(map));
    SetModifiedFlag();
}

// The bulk loaders pass redraw as false and repaint the maps once at the end. The new figure goes
// on top: with two figures present it gets index 2.
std::int32_t CQMFIGCtrl::AttachFigure(C_Fig* fig, bool redraw) {
    // The id must be set before the push below, because the maps know the figure by it.
    fig->AttachTo(this, ++lastId_);
    figures_.push_back(ComPtr<C_Fig>(fig));
    const std::unique_ptr<FigBlock> b = fig->MakeFigData();
    ForLinks([&](CLinkMapDriver& l) { l.AddFigdata(fig->Id(), fig->Kind(), &b->block, b->Size(), redraw); });
    return static_cast<std::int32_t>(figures_.size()) - 1;
}

std::int32_t CQMFIGCtrl::AddFigure(IDispatch* d) {
    C_Fig* f = ListableFigure(d);
    // A figure belongs to one list at a time: this one's or another control's.
    if (f->Owner()) Refuse(kTextRegistered);
    return AttachFigure(f, true);
}

// Neither figure has to be in this list: only their shapes are compared, and nothing is sent to
// the maps.
bool CQMFIGCtrl::CheckFigure(IDispatch* src, IDispatch* dest) {
    const C_Fig* a = ListableFigure(src);
    const C_Fig* b = ListableFigure(dest);
    FigShapes sa, sb;
    a->GetShapes(sa);
    b->GetShapes(sb);
    return FigShapesIntersect(sa, sb);
}

std::int32_t CQMFIGCtrl::HitCheckFigure(const Bstr& x, const Bstr& y) {
    BearingPoint p{};
    StoreBearingText(p.x, x);
    StoreBearingText(p.y, y);
    const FigShapes at = {FigShape::Point(ShapePointOf(p))};
    // Walks from the top down, so the uppermost of overlapping figures wins: with three figures
    // the order is 2, 1, 0. Testing before the decrement ends the loop at zero without wrapping
    // the unsigned index, and an empty list gives -1.
    for (std::size_t i = figures_.size(); i-- > 0;) {
        const ComPtr<C_Fig> f = figures_[i];
        FigShapes shapes;
        f->GetShapes(shapes);
        if (FigShapesIntersect(at, shapes)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// C_Fig::Push ends here after a property change. The maps get a freshly built data block rather
// than the single changed value, and mode is handed on unread.
void CQMFIGCtrl::ResendFigure(std::int32_t mode, C_Fig* fig) {
    const std::unique_ptr<FigBlock> b = fig->MakeFigData();
    if (!b) return;
    ForLinks([&](CLinkMapDriver& l) { l.SetFigdata(mode, fig->Id(), fig->Kind(), &b->block, b->Size()); });
}

void CQMFIGCtrl::RedrawLinkedMaps() {
    ForLinks([](CLinkMapDriver& l) { l.Redraw(); });
}

// Taking the reference by value keeps the figure alive until its own Detach has returned, even if
// the list held the last other one.
void CQMFIGCtrl::Detach(ComPtr<C_Fig> fig) { fig->Detach(); }

void CQMFIGCtrl::RemoveFigure(std::int32_t index) {
    const std::size_t i = At(index);
    // The figure leaves the list before the maps are told, so a click reported meanwhile no longer
    // finds its id. The local reference keeps it alive for the calls below.
    ComPtr<C_Fig> f = std::move(figures_[i]);
    figures_.erase(figures_.begin() + static_cast<std::ptrdiff_t>(i));
    const std::int32_t id = f->Id();
    ForLinks([&](CLinkMapDriver& l) { l.DeleteFigdata(id, true); });
    Detach(std::move(f));
}

void CQMFIGCtrl::ClearFigure() {
    // The list is emptied first, so a call back from a map sees no half-cleared list. The
    // deletions go out without a redraw, and one redraw follows for all.
    std::vector<ComPtr<C_Fig>> all = std::move(figures_);
    figures_.clear();
    for (ComPtr<C_Fig>& f : all) {
        const std::int32_t id = f->Id();
        ForLinks([&](CLinkMapDriver& l) { l.DeleteFigdata(id, false); });
        Detach(std::move(f));
    }
    RedrawLinkedMaps();
}

void CQMFIGCtrl::MoveFigure(std::int32_t index, std::int32_t prevIndex) {
    const std::size_t i = At(index);
    const std::size_t p = At(prevIndex);
    // Both ids are read now because the insert and erase below shift the indexes.
    const std::int32_t movedId = figures_[i]->Id();
    const std::int32_t prevId = figures_[p]->Id();
    ComPtr<C_Fig> f = figures_[i];
    figures_.insert(figures_.begin() + static_cast<std::ptrdiff_t>(p), f);
    // The insert moves the old entry up by one unless it lay below p. For A B C D, moving 3 before
    // 1 gives A D B C D and erases 4; moving 0 before 2 gives A B A C D and erases 0. Equal
    // indexes leave the order unchanged.
    figures_.erase(figures_.begin() + static_cast<std::ptrdiff_t>(i < p ? i : i + 1));
    ForLinks([&](CLinkMapDriver& l) { l.MoveFigdata(movedId, prevId); });
}

void CQMFIGCtrl::MoveFigureBottom(std::int32_t index) {
    const std::size_t i = At(index);
    ComPtr<C_Fig> f = figures_[i];
    figures_.erase(figures_.begin() + static_cast<std::ptrdiff_t>(i));
    figures_.insert(figures_.begin(), f);
    ForLinks([&](CLinkMapDriver& l) { l.MoveFigdataBottom(f->Id()); });
}

void CQMFIGCtrl::MoveFigureTop(std::int32_t index) {
    const std::size_t i = At(index);
    ComPtr<C_Fig> f = figures_[i];
    figures_.erase(figures_.begin() + static_cast<std::ptrdiff_t>(i));
    figures_.push_back(f);
    ForLinks([&](CLinkMapDriver& l) { l.MoveFigdataTop(f->Id()); });
}

void CQMFIGCtrl::DeleteLinkMap(IDispatch* map) {
    for (auto it = links_.begin(); it != links_.end(); ++it) {
        if ((*it)->Map() == map) {
            // The erase invalidates the iterator, so the loop must end here. One match is enough,
            // as SetLinkMap refuses duplicates; an unknown map is ignored without an error.
            links_.erase(it);
            return;
        }
    }
}

bool CQMFIGCtrl::Click(DISPID event, std::int32_t figId, const Bstr& x, const Bstr& y) {
    const std::int32_t i = IndexOfId(figId);
    // The figure may have left the list since the map drew it; then no event is fired.
    if (i < 0) return false;
    FireEvent(event, i, Bstr(x), Bstr(y));
    return true;
}

bool CQMFIGCtrl::FigClickL(std::int32_t id, const Bstr& x, const Bstr& y) { return Click(kEventFigClick, id, x, y); }
bool CQMFIGCtrl::FigClickR(std::int32_t id, const Bstr& x, const Bstr& y) { return Click(kEventFigClickR, id, x, y); }
bool CQMFIGCtrl::FigDblClickL(std::int32_t id, const Bstr& x, const Bstr& y) {
    return Click(kEventFigDblClick, id, x, y);
}
bool CQMFIGCtrl::FigDblClickR(std::int32_t id, const Bstr& x, const Bstr& y) {
    return Click(kEventFigDblClickR, id, x, y);
}

void CQMFIGCtrl::GetIconSize(std::int32_t* x, std::int32_t* y) {
    *x = iconCx_;
    *y = iconCy_;
}

void CQMFIGCtrl::SetIconSize(std::int32_t x, std::int32_t y) {
    iconCx_ = x;
    iconCy_ = y;
    // The size is read again on each pass and the figure is held by reference, because a map may
    // change the list during the push.
    for (std::size_t i = 0; i < figures_.size(); ++i) {
        ComPtr<C_Fig> f = figures_[i];
        if (f->Kind() == FK_POINT) ResendFigure(0, f.get());
    }
}

bool CQMFIGCtrl::SetLayerID(IDispatch* map, std::int32_t layer) {
    // A shared reference, so that the driver survives if its map unlinks itself during the calls
    // below.
    std::shared_ptr<CLinkMapDriver> l;
    for (const auto& k : links_)
        if (k->Map() == map) l = k;
    if (!l) {
        RedrawLinkedMaps();
        return false;
    }
    l->SetLayerId(layer);
    // A copy of the list, since a map called in the loop may change the original. The figures go
    // out from bottom to top without redraw, and the loop stops once the link is gone.
    const std::vector<ComPtr<C_Fig>> all = figures_;
    for (const ComPtr<C_Fig>& f : all) {
        if (!Linked(l.get())) break;
        const std::unique_ptr<FigBlock> b = f->MakeFigData();
        l->AddFigdata(f->Id(), f->Kind(), &b->block, b->Size(), false);
    }
    if (Linked(l.get())) {
        l->SetFigInMapVisible(inMapVisible_);
        l->SetFigInMapActionEnabled(inMapActionEnabled_);
    }
    RedrawLinkedMaps();
    return true;
}

bool CQMFIGCtrl::DetailMove(std::int32_t figId, std::int32_t x, std::int32_t y) {
    const std::int32_t i = IndexOfId(figId);
    if (i < 0) return false;
    figures_[static_cast<std::size_t>(i)]->SetDetailOffsets(x, y);
    return true;
}

Variant CQMFIGCtrl::GetFigList(std::int32_t index) {
    return Variant::Dispatch(figures_[At(index)]->Self());
}

void CQMFIGCtrl::SetFigList(std::int32_t, Variant) { SetNotSupported(); }

}  // namespace qmfig
