// The dispatch interfaces of the nine figure classes and their registration data.
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

// Tells Automation which members each figure class offers and how a container creates one. Each
// Table builds its static table on the first call; for the derived figures it joins the common
// members with their own from id 16 up, and for most of them a position or point group whose ids
// start at a number the caller passes. FigClasses then ties each class id and ProgID to a factory
// and a table. Early-bound clients keep dispatch ids in their compiled code, so a new member needs
// a free id and existing ones must not shift.
template <class T>
void COnePosGrp::AddPositionMembers(std::vector<Member>& m, DISPID first) {
    m.push_back(Method<&COnePosGrp::GetPosition>("GetPosition", first, {"sX", "sY"}));
    m.push_back(Method<&COnePosGrp::SetPosition>("SetPosition", first + 1, {"sX", "sY"}));
    m.push_back(Method<&COnePosGrp::GetPositionVbs>("GetPositionVbs", first + 2, {"sX", "sY"}));
}

template <class T>
void CSomePosGrp::AddPointMembers(std::vector<Member>& m, DISPID first) {
    // The group takes four ids in a row from first. The polygon passes 16 and gets 16 to 19, which
    // is why its own GetNearSummit continues at 20.
    m.push_back(Method<&CSomePosGrp::GetPointCount>("GetPointCount", first));
    m.push_back(Method<&CSomePosGrp::AddPoint>("AddPoint", first + 1, {"sX", "sY"}));
    m.push_back(Property<&CSomePosGrp::GetPointX, &CSomePosGrp::SetPointX>("PointX", first + 2, {"nIndex"}));
    m.push_back(Property<&CSomePosGrp::GetPointY, &CSomePosGrp::SetPointY>("PointY", first + 3, {"nIndex"}));
}

namespace {

// Interface ids: one family, the last byte the class.
constexpr IID Iid(std::uint8_t n) {
    IID g = Guid("{7A3C2E10-5D41-4B6F-8E20-3F9A1C7D5B00}");
    // Only the last byte changes, so Iid(3) ends in 5B03. The number must differ for each class.
    g.Data4[7] = n;
    return g;
}
// This family differs from the interface ids in its first group, 7A3C2E11 against 7A3C2E10, so a
// class and its interface can share the same number without sharing an id.
constexpr CLSID Clsid(std::uint8_t n) {
    CLSID g = Guid("{7A3C2E11-5D41-4B6F-8E20-3F9A1C7D5B00}");
    g.Data4[7] = n;
    return g;
}

// The common members come first and the extra ones are moved in behind them. An empty list gives
// the common members alone, as the polygon uses it.
std::vector<Member> With(std::vector<Member> extra) {
    std::vector<Member> m = C_Fig::CommonMembers();
    for (Member& e : extra) m.push_back(std::move(e));
    return m;
}

}  // namespace

const DispatchTable& C_Fig::Table() {
    // A function-local static is built once, even with several threads calling, and the returned
    // reference stays good until the program ends.
    static const DispatchTable t("I_Fig", Iid(0), CommonMembers());
    return t;
}

const DispatchTable& C_FigRect::Table() {
    using F = C_FigRect;
    static const DispatchTable t("I_FigRect", Iid(1), With({
        Method<&F::GetRectangle>("GetRectangle", 16, {"sMinX", "sMinY", "sMaxX", "sMaxY"}),
        Method<&F::SetRectangle>("SetRectangle", 17, {"sMinX", "sMinY", "sMaxX", "sMaxY"}),
        Method<&F::GetRectangleVbs>("GetRectangleVbs", 18, {"sMinX", "sMinY", "sMaxX", "sMaxY"}),
    }));
    return t;
}

const DispatchTable& C_FigCircle::Table() {
    using F = C_FigCircle;
    // The lambda is called on the spot, so that the member list can be put together in several
    // steps and still initialise the static table just once.
    static const DispatchTable t("I_FigCircle", Iid(2), [] {
        std::vector<Member> m = With({
            Property<&F::GetRadius, &F::SetRadius>("Radius", 16),
            Property<&F::GetCenterVisible, &F::SetCenterVisible>("CenterVisible", 17),
        });
        // Radius and CenterVisible hold 16 and 17, so the position group takes 18 to 20.
        AddPositionMembers<F>(m, 18);
        return m;
    }());
    return t;
}

const DispatchTable& C_FigPolyline::Table() {
    using F = C_FigPolyline;
    static const DispatchTable t("I_FigPolyline", Iid(3), [] {
        std::vector<Member> m = With({
            Property<&F::GetCommentConnectPosition, &F::SetCommentConnectPosition>("CommentConnectPosition", 16),
            Property<&F::GetMouseHitcheckWidth, &F::SetMouseHitcheckWidth>("MouseHitcheckWidth", 17),
        });
        // The point group takes 18 to 21 here, behind the two own properties.
        AddPointMembers<F>(m, 18);
        return m;
    }());
    return t;
}

const DispatchTable& C_FigPolygon::Table() {
    using F = C_FigPolygon;
    static const DispatchTable t("I_FigPolygon", Iid(4), [] {
        std::vector<Member> m = With({});
        AddPointMembers<F>(m, 16);
        m.push_back(Method<&F::GetNearSummit>("GetNearSummit", 20, {"sOriginX", "sOriginY", "sResultX", "sResultY"}));
        m.push_back(Method<&F::GetNearPoint>("GetNearPoint", 21, {"sOriginX", "sOriginY", "sResultX", "sResultY"}));
        return m;
    }());
    return t;
}

const DispatchTable& C_FigString::Table() {
    using F = C_FigString;
    static const DispatchTable t("I_FigString", Iid(5), [] {
        std::vector<Member> m = With({
            Property<&F::GetFont, &F::SetFont>("Font", 16),
            Property<&F::GetFrameColor, &F::SetFrameColor>("FrameColor", 17),
            Property<&F::GetFrameVisible, &F::SetFrameVisible>("FrameVisible", 18),
        });
        // Three own properties come first, so the position group takes 19 to 21, one higher than
        // in the circle and the point.
        AddPositionMembers<F>(m, 19);
        return m;
    }());
    return t;
}

const DispatchTable& C_FigPoint::Table() {
    using F = C_FigPoint;
    static const DispatchTable t("I_FigPoint", Iid(6), [] {
        std::vector<Member> m = With({
            Property<&F::GetIconID, &F::SetIconID>("IconID", 16),
            Property<&F::GetIconColor, &F::SetIconColor>("IconColor", 17),
        });
        AddPositionMembers<F>(m, 18);
        return m;
    }());
    return t;
}

const DispatchTable& C_FigPolylineArea::Table() {
    using F = C_FigPolylineArea;
    static const DispatchTable t("I_FigPolylineArea", Iid(7), [] {
        std::vector<Member> m = With({Property<&F::GetAreaWidth, &F::SetAreaWidth>("AreaWidth", 16)});
        // PointX becomes 19 here, but it is 20 in the polyline and 18 in the polygon. A dispatch
        // id therefore means something only together with its interface.
        AddPointMembers<F>(m, 17);
        return m;
    }());
    return t;
}

const DispatchTable& C_FigPolylineArrow::Table() {
    using F = C_FigPolylineArrow;
    static const DispatchTable t("I_FigPolylineArrow", Iid(8), [] {
        std::vector<Member> m = With({
            Property<&F::GetArrowType, &F::SetArrowType>("ArrowType", 16),
            Property<&F::GetArrowAngle, &F::SetArrowAngle>("ArrowAngle", 17),
            Property<&F::GetArrowUnitType, &F::SetArrowUnitType>("ArrowUnitType", 18),
            Property<&F::GetArrowLength, &F::SetArrowLength>("ArrowLength", 19),
            Property<&F::GetArrowDir, &F::SetArrowDir>("ArrowDir", 20),
        });
        // The five arrow properties fill 16 to 20, so the point group takes 21 to 24. A further
        // arrow property would have to start at 25.
        AddPointMembers<F>(m, 21);
        return m;
    }());
    return t;
}

// Each row's class number matches the interface number in that class's Table. The rows are not
// sorted by it: the string, 5, stands before the polygon, 4, so a position in the list is not a
// class number.
const std::vector<FigClassInfo>& FigClasses() {
    static const std::vector<FigClassInfo> v = {
        {Clsid(0), "QMFIG.Fig", "C_Fig", &C_Fig::CreateInstance, &C_Fig::Table},
        {Clsid(1), "QMFIG.FigRect", "C_FigRect", &C_FigRect::CreateInstance, &C_FigRect::Table},
        {Clsid(2), "QMFIG.FigCircle", "C_FigCircle", &C_FigCircle::CreateInstance, &C_FigCircle::Table},
        {Clsid(5), "QMFIG.FigString", "C_FigString", &C_FigString::CreateInstance, &C_FigString::Table},
        {Clsid(6), "QMFIG.FigPoint", "C_FigPoint", &C_FigPoint::CreateInstance, &C_FigPoint::Table},
        {Clsid(4), "QMFIG.FigPolygon", "C_FigPolygon", &C_FigPolygon::CreateInstance, &C_FigPolygon::Table},
        {Clsid(3), "QMFIG.FigPolyline", "C_FigPolyline", &C_FigPolyline::CreateInstance, &C_FigPolyline::Table},
        {Clsid(8), "QMFIG.FigPolylineArrow", "C_FigPolylineArrow", &C_FigPolylineArrow::CreateInstance,
         &C_FigPolylineArrow::Table},
        {Clsid(7), "QMFIG.FigPolylineArea", "C_FigPolylineArea", &C_FigPolylineArea::CreateInstance,
         &C_FigPolylineArea::Table},
    };
    return v;
}

}  // namespace qmfig
