// The figure base: the properties every figure shares with their checks and redraw modes, the
// common part of the figure data block, and the text helpers of the position texts.
#include <cstdio>
#include <cstring>

#include "platform/text.h"
#include "qmexv20.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

// Holds the state common to all figures and reports its changes to the owning control. Where a
// setter has a limit, it checks before it stores, so a refused value leaves the figure as it was.
// The pushing setters store before they call Push, because the control then rebuilds the data
// block from the fields through FillFigData.
void ThrowFigError(std::string_view utf8) { ThrowAutomationError(kScFigError, Sjis(utf8)); }

// Both bounds are allowed. A refused value is answered with the limits in the text: 8 checked
// against 0 and 7 ends in "(0-7)".
void CheckRange(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v >= lo && v <= hi) return;
    ThrowFigError(std::string(kTextRange) + "(" + std::to_string(lo) + "-" + std::to_string(hi) + ")");
}

void CheckAtLeast(std::int64_t v, std::int64_t lo) {
    if (v >= lo) return;
    ThrowFigError(std::string(kTextRange) + "(" + std::to_string(lo) + " 以上)");
}

namespace {

// A label or tag: fewer than 256 bytes.
void CheckText(const std::string& cp932) {
    // The limit counts bytes, not characters: a kanji takes two in CP932, so 127 of them pass and
    // 128 are refused.
    if (cp932.size() < 256) return;
    ThrowFigError(std::string(kTextRange) + "(～255bytes)");
}

}  // namespace

void FigBlock::SetPoints(std::vector<BearingPoint> pts) {
    points = std::move(pts);
    block.PointCount = static_cast<std::int32_t>(points.size());
    // Points refers to the vector's own storage, so it is taken after the move and holds only
    // while this block lives and the vector is not resized.
    block.Points = points.data();
}

void CheckLongitude(const Bstr& x) {
    if (ExCheckBearingX(x.c_str()) == 0) ThrowFigError(kTextLongitude);
}

void CheckLatitude(const Bstr& y) {
    if (ExCheckBearingY(y.c_str()) == 0) ThrowFigError(kTextLatitude);
}

void StoreBearingText(BearingText& field, const Bstr& text) {
    // The extension library accepts at most 15 ASCII characters.
    std::memset(field, 0, sizeof field);
    const std::optional<std::string> s = Utf16ToCp932(std::u16string_view(text.c_str()));
    if (s) Cp932Copy(field, sizeof field, *s);
}

Bstr BearingTextOf(const BearingText& field) {
    // strnlen stops at the field's end, so a field filled to its last byte without a terminator is
    // not read past.
    const std::string s(field, strnlen(field, sizeof field));
    const std::optional<std::u16string> w = Cp932ToUtf16(s);
    return w ? Bstr(w->c_str()) : Bstr();
}

C_Fig::C_Fig(std::int32_t kind) : kind_(kind) {
    // At 12 and 11 characters, both default texts stay within the 15 that the extension library
    // accepts.
    std::strcpy(position_.x, "E139.4535129");
    std::strcpy(position_.y, "N35.4045044");
}

C_Fig::~C_Fig() = default;

IUnknown* C_Fig::CreateInstance() { return static_cast<IDispatch*>(new C_Fig(0)); }

C_Fig* C_Fig::FromDispatch(IDispatch* d) { return d ? dynamic_cast<C_Fig*>(d) : nullptr; }

void C_Fig::Push(std::int32_t mode) {
    // A figure in no list has no owner, so its changes are only stored.
    if (owner_) owner_->ResendFigure(mode, this);
}

void C_Fig::SetFigureType(std::int32_t) { ThrowAutomationError(CTL_E_SETNOTSUPPORTED); }

void C_Fig::SetFigureVisible(bool v) {
    figureVisible_ = v;
    Push(v ? 1 : 0);
}

void C_Fig::SetBrushColor(std::int32_t v) {
    brushColor_ = v;
    Push(1);
}

void C_Fig::SetBrushHatch(std::int32_t v) {
    CheckRange(v, 0, 7);
    // The old value is needed for the mode: 0 to 5 and 3 to 1 push mode 1, while 1 to 3 pushes
    // mode 0.
    const std::int32_t old = brushHatch_;
    brushHatch_ = v;
    Push(old == 0 || v == 1 ? 1 : 0);
}

void C_Fig::SetDetail(const std::string& v) {
    CheckText(v);
    detail_ = v;
    Push(0);
}

void C_Fig::SetDetailVisible(bool v) {
    detailVisible_ = v;
    Push(v ? 1 : 0);
}

void C_Fig::SetxDetailOffset(std::int32_t v) {
    xDetailOffset_ = v;
    Push(0);
}

void C_Fig::SetyDetailOffset(std::int32_t v) {
    yDetailOffset_ = v;
    Push(0);
}

void C_Fig::SetCommentLineVisible(bool v) {
    commentLineVisible_ = v;
    Push(v ? 1 : 0);
}

void C_Fig::SetPenColor(std::int32_t v) {
    penColor_ = v;
    Push(1);
}

void C_Fig::SetPenWidth(std::int32_t v) {
    CheckRange(v, 0, 300);
    const std::int32_t old = penWidth_;
    penWidth_ = v;
    // Growing from 3 to 5 or setting the same width pushes mode 1; shrinking from 5 to 3 pushes
    // mode 0.
    Push(v >= old ? 1 : 0);
}

void C_Fig::SetPenStyle(std::int32_t v) {
    CheckRange(v, 0, 6);
    const std::int32_t old = penStyle_;
    penStyle_ = v;
    // Only a change to style 1 from a style other than 6 pushes mode 1; 2 to 1 does, 6 to 1 and 1
    // to 2 do not.
    Push(v == 1 && old != 6 ? 1 : 0);
}

void C_Fig::SetShowScale(std::int32_t v) {
    CheckRange(v, 0, 16);
    showScale_ = v;
    Push(0);
}

void C_Fig::SetSelectFlag(bool v) {
    selectFlag_ = v;
    Push(0);
}

void C_Fig::SetTag(const std::string& v) {
    CheckText(v);
    // No push: the tag is not part of the data block, so the maps have nothing to update.
    tag_ = v;
}

void C_Fig::FillFigData(FigBlock& b) const {
    qmv20::FigDataBlock& d = b.block;
    d.FigureVisible = figureVisible_ ? 1 : 0;
    d.BrushColor = brushColor_;
    d.BrushHatch = brushHatch_;
    Cp932Copy(d.Detail, sizeof d.Detail, detail_);
    d.DetailVisible = detailVisible_ ? 1 : 0;
    d.xDetailOffset = xDetailOffset_;
    d.yDetailOffset = yDetailOffset_;
    d.CommentLineVisible = commentLineVisible_ ? 1 : 0;
    d.PenColor = penColor_;
    d.PenWidth = penWidth_;
    d.PenStyle = penStyle_;
    d.ShowScale = showScale_;
    d.SelectFlag = selectFlag_ ? 1 : 0;
}

std::unique_ptr<FigBlock> C_Fig::NewBlock() const {
    auto b = std::make_unique<FigBlock>();
    b->kind = kind_;
    FillFigData(*b);
    return b;
}

// Dispatch ids 1 to 15 are taken here, and the derived figures number their own members from 16.
// Another common property numbered 16 would collide with theirs.
std::vector<Member> C_Fig::CommonMembers() {
    using F = C_Fig;
    return {
        Property<&F::GetFigureType, &F::SetFigureType>("FigureType", 1),
        Property<&F::GetFigureVisible, &F::SetFigureVisible>("FigureVisible", 2),
        Property<&F::GetBrushColor, &F::SetBrushColor>("BrushColor", 3),
        Property<&F::GetBrushHatch, &F::SetBrushHatch>("BrushHatch", 4),
        Property<&F::GetDetail, &F::SetDetail>("Detail", 5),
        Property<&F::GetDetailVisible, &F::SetDetailVisible>("DetailVisible", 6),
        Property<&F::GetxDetailOffset, &F::SetxDetailOffset>("xDetailOffset", 7),
        Property<&F::GetyDetailOffset, &F::SetyDetailOffset>("yDetailOffset", 8),
        Property<&F::GetCommentLineVisible, &F::SetCommentLineVisible>("CommentLineVisible", 9),
        Property<&F::GetPenColor, &F::SetPenColor>("PenColor", 10),
        Property<&F::GetPenWidth, &F::SetPenWidth>("PenWidth", 11),
        Property<&F::GetPenStyle, &F::SetPenStyle>("PenStyle", 12),
        Property<&F::GetShowScale, &F::SetShowScale>("ShowScale", 13),
        Property<&F::GetSelectFlag, &F::SetSelectFlag>("SelectFlag", 14),
        Property<&F::GetTag, &F::SetTag>("Tag", 15),
    };
}

}  // namespace qmfig
