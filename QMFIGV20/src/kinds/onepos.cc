// The figures placed by one position: circle, icon point and text (with its font object).
#include <cstring>

#include "platform/gdi_objects.h"
#include "platform/text.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

// Holds the figures that stand at one position, kept as a pair of position texts in position_.
// Setters with a limit check the value first, then store it and call Push, so a refused value
// leaves the figure as it was. MakeFigData starts from NewBlock and fills the tail that belongs to
// its own kind. The text figure also owns a font object, which reports its changes back through
// OnFontChanged.
void COnePosGrp::GetPosition(Bstr* x, Bstr* y) {
    *x = BearingTextOf(position_.x);
    *y = BearingTextOf(position_.y);
}

// Both texts are checked before either is stored, so a bad latitude cannot leave a new longitude
// beside the old latitude.
void COnePosGrp::SetPosition(const Bstr& x, const Bstr& y) {
    CheckLongitude(x);
    CheckLatitude(y);
    StoreBearingText(position_.x, x);
    StoreBearingText(position_.y, y);
    Push(0);
}

void COnePosGrp::GetPositionVbs(Variant* x, Variant* y) {
    *x = Variant::Str(BearingTextOf(position_.x));
    *y = Variant::Str(BearingTextOf(position_.y));
}

// The block takes a list of points; these figures give it a list of one.
void COnePosGrp::FillFigData(FigBlock& b) const {
    C_Fig::FillFigData(b);
    b.SetPoints({position_});
}

// ---- Circle ----
IUnknown* C_FigCircle::CreateInstance() { return static_cast<IDispatch*>(new C_FigCircle); }

std::unique_ptr<FigBlock> C_FigCircle::MakeFigData() const {
    auto b = NewBlock();
    b->block.tail.circle.Radius = radius_;
    b->block.tail.circle.CenterVisible = centerVisible_ ? 1 : 0;
    return b;
}

void C_FigCircle::SetRadius(std::int32_t v) {
    CheckAtLeast(v, 0);
    radius_ = v;
    Push(0);
}

void C_FigCircle::SetCenterVisible(bool v) {
    centerVisible_ = v;
    Push(v ? 1 : 0);
}

// ---- Point ----
IUnknown* C_FigPoint::CreateInstance() { return static_cast<IDispatch*>(new C_FigPoint); }

std::unique_ptr<FigBlock> C_FigPoint::MakeFigData() const {
    auto b = NewBlock();
    qmv20::FigDataPointTail& t = b->block.tail.point;
    t.IconID = iconId_;
    t.IconColor = iconColor_;
    // The icon size belongs to the owning control, not to the figure; a figure without an owner
    // reports 0 by 0.
    t.IconWidth = Owner() ? Owner()->IconCx() : 0;
    t.IconHeight = Owner() ? Owner()->IconCy() : 0;
    return b;
}

void C_FigPoint::SetIconID(std::int32_t v) {
    CheckAtLeast(v, 0);
    iconId_ = v;
    Push(0);
}

void C_FigPoint::SetIconColor(std::int32_t v) {
    iconColor_ = v;
    Push(0);
}

// ---- String ----
IUnknown* C_FigString::CreateInstance() { return static_cast<IDispatch*>(new C_FigString); }

// Used at construction and passed along again with every font that SetFont receives.
FontDesc C_FigString::DefaultFont() {
    FontDesc d;
    d.face = Sjis("ＭＳ Ｐゴシック");
    d.sizeCy = 120000;
    d.weight = 400;
    d.charset = 1;
    return d;
}

// The callback captures this, so the font keeps reporting to this very object.
C_FigString::C_FigString() : COnePosGrp(FK_STRING), font_([this] { OnFontChanged(); }) {
    font_.Init(DefaultFont());
}

std::unique_ptr<FigBlock> C_FigString::MakeFigData() const {
    auto b = NewBlock();
    qmv20::FigDataStringTail& t = b->block.tail.text;
    // The block borrows the address of the font's GDI object and does not own it, so it must not
    // be used after that font has gone. Null when there is no font object.
    t.Font = font_.Object() ? &font_.Object()->GdiFont() : nullptr;
    t.FrameColor = frameColor_;
    t.FrameVisible = frameVisible_ ? 1 : 0;
    return b;
}

void C_FigString::OnFontChanged() { Push(0); }

Variant C_FigString::GetFont() {
    const ComPtr<IDispatch> d = font_.Dispatch();
    return Variant::Dispatch(d.get());
}

void C_FigString::SetFont(IDispatch* font) {
    font_.SetFont(font, DefaultFont());
    Push(0);
}

void C_FigString::SetFrameColor(std::int32_t v) {
    frameColor_ = v;
    Push(1);
}

void C_FigString::SetFrameVisible(bool v) {
    frameVisible_ = v;
    Push(v ? 1 : 0);
}

}  // namespace qmfig
