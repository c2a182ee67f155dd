// The figure objects: the base C_Fig with the properties every figure shares, the two group
// bases (one position, a list of points) and the eight kinds a figure control lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geodata/coords.h"
#include "platform/dispatch.h"
#include "platform/fontobj.h"
#include "platform/typelib.h"
#include "qmfigv20/shapes.h"
#include "qmv20/figdata.h"

namespace qmfig {

class CQMFIGCtrl;

// FIGTYPE
enum : std::int32_t {
    FK_RECTANGLE = 1,
    FK_CIRCLE = 2,
    FK_POLYLINE = 3,
    FK_POLYGON = 4,
    FK_STRING = 5,
    FK_POINT = 6,
    FK_POLYLINEAREA = 7,
    FK_POLYLINEARROW = 8,
};

// Error 10002 of the figure members.
inline constexpr plat::SCODE kScFigError = static_cast<plat::SCODE>(0x800A2712);
// Error 10001: a coordinate conversion failed.
inline constexpr plat::SCODE kScFigConvert = static_cast<plat::SCODE>(0x800A2711);

// The texts of the errors (UTF-8; raised in CP932).
inline constexpr const char* kTextRange = "プロパティの値が有効範囲ではありません。";
inline constexpr const char* kTextIndex = "インデックスの値が有効範囲ではありません。";
inline constexpr const char* kTextLongitude = "経度の値が不正です。";
inline constexpr const char* kTextLatitude = "緯度の値が不正です。";
inline constexpr const char* kTextConvert = "座標の変換に失敗しました。";
inline constexpr const char* kTextNoData = "登録されているデータはありません。";

// Raises error 10002 with a UTF-8 text.
[[noreturn]] void ThrowFigError(std::string_view utf8);
// Raises error 10002 "<range text>(lo-hi)" unless lo <= v <= hi.
void CheckRange(std::int64_t v, std::int64_t lo, std::int64_t hi);
// Raises error 10002 "<range text>(lo 以上)" when v < lo.
void CheckAtLeast(std::int64_t v, std::int64_t lo);

// A figure data block built for one push, with its points beside it; freed with the object.
struct FigBlock {
    std::int32_t kind = 0;
    qmv20::FigDataBlock block{};
    std::vector<BearingPoint> points;
    std::size_t Size() const { return qmv20::FigDataBlockSize(kind); }
    // Points the block at its points.
    void SetPoints(std::vector<BearingPoint> pts);
};

// A longitude and a latitude text checked by the extension library; each raises its error.
void CheckLongitude(const plat::Bstr& x);
void CheckLatitude(const plat::Bstr& y);
// Copies a checked text into a 16-byte field.
void StoreBearingText(BearingText& field, const plat::Bstr& text);
plat::Bstr BearingTextOf(const BearingText& field);

class C_Fig : public plat::DispatchObject {
public:
    static plat::IUnknown* CreateInstance();
    // The figure behind a dispatch pointer when it is one of this library's; null otherwise.
    static C_Fig* FromDispatch(plat::IDispatch* d);

    // The owning control and the figure's id there (null and 0 outside a list).
    CQMFIGCtrl* Owner() const { return owner_; }
    std::int32_t Id() const { return id_; }
    void AttachTo(CQMFIGCtrl* owner, std::int32_t id) {
        owner_ = owner;
        id_ = id;
    }
    void Detach() { AttachTo(nullptr, 0); }
    IDispatch* Self() { return this; }
    // The position as a file stored it (no push, no check).
    void SetStoredPosition(const BearingPoint& p) { position_ = p; }

    std::int32_t Kind() const { return kind_; }
    const BearingPoint& Position() const { return position_; }
    // The label's offsets as the map view moved them (no push).
    void SetDetailOffsets(std::int32_t x, std::int32_t y) {
        xDetailOffset_ = x;
        yDetailOffset_ = y;
    }

    // ---- Virtual operations of the kinds ----
    virtual void UpdatePosition() {}
    // The block of one push; null for the bases.
    virtual std::unique_ptr<FigBlock> MakeFigData() const { return nullptr; }
    // The common part of the block.
    virtual void FillFigData(FigBlock& b) const;
    // Appends the figure's outline (nothing for the bases); error 10001 when a text does not
    // convert.
    virtual void GetShapes(FigShapes& shapes) const;

    // ---- Properties (I_Fig) ----
    std::int32_t GetFigureType() { return kind_; }
    void SetFigureType(std::int32_t);
    bool GetFigureVisible() { return figureVisible_; }
    void SetFigureVisible(bool v);
    std::int32_t GetBrushColor() { return brushColor_; }
    void SetBrushColor(std::int32_t v);
    std::int32_t GetBrushHatch() { return brushHatch_; }
    void SetBrushHatch(std::int32_t v);
    std::string GetDetail() { return detail_; }
    void SetDetail(const std::string& v);
    bool GetDetailVisible() { return detailVisible_; }
    void SetDetailVisible(bool v);
    std::int32_t GetxDetailOffset() { return xDetailOffset_; }
    void SetxDetailOffset(std::int32_t v);
    std::int32_t GetyDetailOffset() { return yDetailOffset_; }
    void SetyDetailOffset(std::int32_t v);
    bool GetCommentLineVisible() { return commentLineVisible_; }
    void SetCommentLineVisible(bool v);
    std::int32_t GetPenColor() { return penColor_; }
    void SetPenColor(std::int32_t v);
    std::int32_t GetPenWidth() { return penWidth_; }
    void SetPenWidth(std::int32_t v);
    std::int32_t GetPenStyle() { return penStyle_; }
    void SetPenStyle(std::int32_t v);
    std::int32_t GetShowScale() { return showScale_; }
    void SetShowScale(std::int32_t v);
    bool GetSelectFlag() { return selectFlag_; }
    void SetSelectFlag(bool v);
    std::string GetTag() { return tag_; }
    void SetTag(const std::string& v);

    // The members of I_Fig (dispids 1 to 15), first in every figure interface.
    static std::vector<plat::Member> CommonMembers();
    static const plat::DispatchTable& Table();

protected:
    explicit C_Fig(std::int32_t kind = 0);
    ~C_Fig() override;
    const plat::DispatchTable& DispTable() const override { return Table(); }

    // Sends the figure to the owner's maps with that redraw mode (no owner: nothing).
    void Push(std::int32_t mode);
    // A block of the kind's size with the common part filled.
    std::unique_ptr<FigBlock> NewBlock() const;

    BearingPoint position_{};

private:
    CQMFIGCtrl* owner_ = nullptr;
    std::int32_t id_ = 0;
    std::int32_t kind_;
    bool figureVisible_ = true;
    std::int32_t brushColor_ = 0xFFFFFF;
    std::int32_t brushHatch_ = 1;
    std::string detail_;
    bool detailVisible_ = true;
    std::int32_t xDetailOffset_ = 50;
    std::int32_t yDetailOffset_ = -30;
    bool commentLineVisible_ = true;
    std::int32_t penColor_ = 0;
    std::int32_t penWidth_ = 1;
    std::int32_t penStyle_ = 1;
    std::int32_t showScale_ = 0;
    bool selectFlag_ = false;
    std::string tag_;
};

// ---- One position ----
class COnePosGrp : public C_Fig {
public:
    void GetPosition(plat::Bstr* x, plat::Bstr* y);
    void SetPosition(const plat::Bstr& x, const plat::Bstr& y);
    void GetPositionVbs(plat::Variant* x, plat::Variant* y);
    void FillFigData(FigBlock& b) const override;

    // The three position members at dispids first, first + 1, first + 2.
    template <class T>
    static void AddPositionMembers(std::vector<plat::Member>& m, plat::DISPID first);

protected:
    using C_Fig::C_Fig;
};

class C_FigCircle final : public COnePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    std::int32_t GetRadius() { return radius_; }
    void SetRadius(std::int32_t v);
    bool GetCenterVisible() { return centerVisible_; }
    void SetCenterVisible(bool v);

private:
    C_FigCircle() : COnePosGrp(FK_CIRCLE) {}
    const plat::DispatchTable& DispTable() const override { return Table(); }
    std::int32_t radius_ = 0;
    bool centerVisible_ = false;
};

class C_FigPoint final : public COnePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    std::int32_t GetIconID() { return iconId_; }
    void SetIconID(std::int32_t v);
    std::int32_t GetIconColor() { return iconColor_; }
    void SetIconColor(std::int32_t v);

private:
    C_FigPoint() : COnePosGrp(FK_POINT) {}
    const plat::DispatchTable& DispTable() const override { return Table(); }
    std::int32_t iconId_ = 0;
    std::int32_t iconColor_ = -1;
};

class C_FigString final : public COnePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    // The font a new figure starts with.
    static plat::FontDesc DefaultFont();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    virtual void OnFontChanged();
    plat::Variant GetFont();
    void SetFont(plat::IDispatch* font);
    std::int32_t GetFrameColor() { return frameColor_; }
    void SetFrameColor(std::int32_t v);
    bool GetFrameVisible() { return frameVisible_; }
    void SetFrameVisible(bool v);

private:
    C_FigString();
    const plat::DispatchTable& DispTable() const override { return Table(); }
    plat::FontHolder font_;
    std::int32_t frameColor_ = -1;
    bool frameVisible_ = true;
};

// ---- A list of points ----
class CSomePosGrp : public C_Fig {
public:
    std::int32_t GetPointCount() { return static_cast<std::int32_t>(points_.size()); }
    void AddPoint(const plat::Bstr& x, const plat::Bstr& y);
    plat::Bstr GetPointX(std::int32_t index);
    void SetPointX(std::int32_t index, const plat::Bstr& x);
    plat::Bstr GetPointY(std::int32_t index);
    void SetPointY(std::int32_t index, const plat::Bstr& y);
    const std::vector<BearingPoint>& Points() const { return points_; }
    // The points as a file stored them (the position is not updated, nothing is pushed).
    void SetStoredPoints(std::vector<BearingPoint> pts) { points_ = std::move(pts); }

    void UpdatePosition() override;
    void FillFigData(FigBlock& b) const override;

    // GetPointCount, AddPoint, PointX, PointY at dispids first .. first + 3.
    template <class T>
    static void AddPointMembers(std::vector<plat::Member>& m, plat::DISPID first);

protected:
    using C_Fig::C_Fig;
    std::size_t At(std::int32_t index) const;
    std::vector<BearingPoint> points_;
};

class C_FigPolygon final : public CSomePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    std::int32_t GetNearSummit(const plat::Bstr& x, const plat::Bstr& y, plat::Bstr* rx, plat::Bstr* ry);
    std::int32_t GetNearPoint(const plat::Bstr& x, const plat::Bstr& y, plat::Bstr* rx, plat::Bstr* ry);

private:
    C_FigPolygon() : CSomePosGrp(FK_POLYGON) {}
    const plat::DispatchTable& DispTable() const override { return Table(); }
    // The origin and the vertices as coordinate pairs; false (after the message box) when the
    // polygon has no points.
    bool Prepare(const plat::Bstr& x, const plat::Bstr& y, AbsolutePoint* origin,
                 std::vector<AbsolutePoint>* vertices);
};

class C_FigPolyline final : public CSomePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    std::int32_t GetCommentConnectPosition() { return connect_; }
    void SetCommentConnectPosition(std::int32_t v);
    std::int32_t GetMouseHitcheckWidth() { return hitWidth_; }
    void SetMouseHitcheckWidth(std::int32_t v);

private:
    C_FigPolyline() : CSomePosGrp(FK_POLYLINE) {}
    const plat::DispatchTable& DispTable() const override { return Table(); }
    std::int32_t connect_ = 0;
    std::int32_t hitWidth_ = 0;
};

class C_FigPolylineArea final : public CSomePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    std::int32_t GetAreaWidth() { return areaWidth_; }
    void SetAreaWidth(std::int32_t v);

private:
    C_FigPolylineArea() : CSomePosGrp(FK_POLYLINEAREA) {}
    const plat::DispatchTable& DispTable() const override { return Table(); }
    std::int32_t areaWidth_ = 0;
};

class C_FigPolylineArrow final : public CSomePosGrp {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    std::int32_t GetArrowType() { return type_; }
    void SetArrowType(std::int32_t v);
    std::int32_t GetArrowAngle() { return angle_; }
    void SetArrowAngle(std::int32_t v);
    std::int32_t GetArrowUnitType() { return unit_; }
    void SetArrowUnitType(std::int32_t v);
    std::int32_t GetArrowLength() { return length_; }
    void SetArrowLength(std::int32_t v);
    std::int32_t GetArrowDir() { return dir_; }
    void SetArrowDir(std::int32_t v);

private:
    C_FigPolylineArrow() : CSomePosGrp(FK_POLYLINEARROW) {}
    const plat::DispatchTable& DispTable() const override { return Table(); }
    std::int32_t type_ = 0;
    std::int32_t angle_ = 45;
    std::int32_t unit_ = 0;
    std::int32_t length_ = 20;
    std::int32_t dir_ = 0;
};

// ---- Rectangle ----
class C_FigRect final : public C_Fig {
public:
    static plat::IUnknown* CreateInstance();
    static const plat::DispatchTable& Table();
    std::unique_ptr<FigBlock> MakeFigData() const override;
    void GetShapes(FigShapes& shapes) const override;
    void UpdatePosition() override;
    void GetRectangle(plat::Bstr* minX, plat::Bstr* minY, plat::Bstr* maxX, plat::Bstr* maxY);
    void SetRectangle(const plat::Bstr& minX, const plat::Bstr& minY, const plat::Bstr& maxX,
                      const plat::Bstr& maxY);
    void GetRectangleVbs(plat::Variant* minX, plat::Variant* minY, plat::Variant* maxX,
                         plat::Variant* maxY);
    // The corners (sMinX, sMinY) and (sMaxX, sMaxY).
    void GetCorners(BearingPoint* min, BearingPoint* max) const;
    // The corners as a file stored them (the position is not updated, nothing is pushed).
    void SetStoredCorners(const BearingPoint& min, const BearingPoint& max);

private:
    C_FigRect();
    const plat::DispatchTable& DispTable() const override { return Table(); }
    BearingText minX_{}, minY_{}, maxX_{}, maxY_{};
};

// ---- Geometry in the coordinate pair of the extension library ----
// A position as a shape point; error 10001 when it does not convert.
ShapePoint ShapePointOf(const BearingPoint& p);
// Bearing texts to the pair; false when they do not convert.
bool FigBearingToAbs(const BearingText& x, const BearingText& y, AbsolutePoint* out);
void FigAbsToBearing(const AbsolutePoint& p, BearingPoint* out);

// The index of the vertex nearest to p (ties: the lower index); -1 for no vertex.
std::int32_t NearestVertex(const std::vector<AbsolutePoint>& v, AbsolutePoint p);
// The nearest point to p on the segment a-b and its distance.
AbsolutePoint NearestOnSegment(AbsolutePoint a, AbsolutePoint b, AbsolutePoint p, double* dist);
// The first vertex of the polygon edge (the closing edge included) nearest to p, and the
// nearest point on it; -1 for no vertex.
std::int32_t NearestEdge(const std::vector<AbsolutePoint>& v, AbsolutePoint p, AbsolutePoint* at);

// Registration of the nine creatable figure classes.
struct FigClassInfo {
    plat::CLSID clsid;
    const char* progId;
    const char* name;
    plat::IUnknown* (*create)();
    const plat::DispatchTable& (*table)();
};
const std::vector<FigClassInfo>& FigClasses();

}  // namespace qmfig
