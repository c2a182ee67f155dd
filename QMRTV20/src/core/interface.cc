// The dispatch interface _DQMRT, the event interface _DQMRTEvents (no events), the route point,
// section figures and toll information interfaces, the type library with its enumerations and
// the server module of the library.
#include <memory>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/server.h"
#include "qmrtv20/proppage.h"
#include "qmrtv20/qmrtctrl.h"
#include "qmrtv20/strings.h"

namespace qmrt {

using namespace plat;

// Describes the control and its helper objects to COM: tables of callable members, type
// descriptions for the type library, and the classes the server can create. The descriptions are
// kept in function-local statics, so one that needs another calls its function and gets a finished
// object, whatever is asked for first. TypeLib gathers tables, classes and enumerations into one
// list, and Module builds the server on that library. The list and the default interfaces are
// pointers, so what they point at has to live as long as the library does.
const DispatchTable& CQMRT20Ctrl::Table() {
    using C = CQMRT20Ctrl;
    // The number after each name is its dispatch id, which early-bound clients compile in, so an
    // id in use must keep its member. Ids 1 to 63 are taken without a gap and 64 is the next free
    // one; AboutBox has the standard id instead. The names in braces are the parameters in
    // argument order; automation clients can pass arguments by name, so renaming one can break a
    // caller.
    static const DispatchTable t("_DQMRT", kIidDQMRT, {
        Property<&C::GetCalcMethod, &C::SetCalcMethod>("CalcMethod", 1),
        Property<&C::GetComVisible, &C::SetComVisible>("ComVisible", 2),
        Property<&C::GetDirection, &C::SetDirection>("Direction", 3),
        Property<&C::GetDirEffective, &C::SetDirEffective>("DirEffective", 4),
        Property<&C::GetFerry, &C::SetFerry>("Ferry", 5),
        Property<&C::GetInMapVisible, &C::SetInMapVisible>("InMapVisible", 6),
        Property<&C::GetProgressVisible, &C::SetProgressVisible>("ProgressVisible", 7),
        Property<&C::GetStartingPt, &C::SetStartingPt>("StartingPt", 8),
        Property<&C::GetTallWay, &C::SetTallWay>("TallWay", 9),
        Property<&C::GetRouteDataDir, &C::SetRouteDataDir>("RouteDataDir", 10),
        PropertyGet<&C::GetPointCount>("PointCount", 11),
        PropertyGet<&C::GetCrossListCount>("CrossListCount", 12),
        Property<&C::GetRouteServerUsed, &C::SetRouteServerUsed>("RouteServerUsed", 13),
        PropertyPut<&C::SetLinkMap>("LinkMap", 14),
        Property<&C::GetNarrowWay, &C::SetNarrowWay>("NarrowWay", 15),
        Property<&C::GetUseTallWay, &C::SetUseTallWay>("UseTallWay", 16),
        Property<&C::GetUseFerry, &C::SetUseFerry>("UseFerry", 17),
        Property<&C::GetDrgsFlag, &C::SetDrgsFlag>("DrgsFlag", 18),
        Property<&C::GetTimeKind, &C::SetTimeKind>("TimeKind", 19),
        Property<&C::GetTime, &C::SetTime>("Time", 20),
        Property<&C::GetAvoidRoad, &C::SetAvoidRoad>("AvoidRoad", 21),
        Property<&C::GetAvoidRoadFile, &C::SetAvoidRoadFile>("AvoidRoadFile", 22),
        Property<&C::GetUseDataKind, &C::SetUseDataKind>("UseDataKind", 23),
        Property<&C::GetUseDataDetail, &C::SetUseDataDetail>("UseDataDetail", 24),
        Property<&C::GetRouteServerURL, &C::SetRouteServerURL>("RouteServerURL", 25),
        Property<&C::GetProxyNameUsed, &C::SetProxyNameUsed>("ProxyNameUsed", 26),
        Property<&C::GetProxyName, &C::SetProxyName>("ProxyName", 27),
        Property<&C::GetTrvTime, &C::SetTrvTime>("TrvTime", 28),
        Property<&C::GetStartRoad, &C::SetStartRoad>("StartRoad", 29),
        Property<&C::GetGoalRoad, &C::SetGoalRoad>("GoalRoad", 30),
        Property<&C::GetRteServerUserID, &C::SetRteServerUserID>("RteServerUserID", 31),
        Property<&C::GetRteServerPassword, &C::SetRteServerPassword>("RteServerPassword", 32),
        Method<&C::ClearRoute>("ClearRoute", 33),
        Method<&C::GetRoutePtCount>("GetRoutePtCount", 34),
        Method<&C::IsRoutePointVisible>("IsRoutePointVisible", 35, {"nNo"}),
        Method<&C::GetPolylineData>("GetPolylineData", 36),
        Method<&C::GetCrossListData>("GetCrossListData", 37),
        Method<&C::ShowRoutePoint>("ShowRoutePoint", 38, {"nNo", "bVisible"}),
        Method<&C::CalcRoute>("CalcRoute", 39, {"ResultTime", "ResultDistance", "SectionNumber"}),
        Method<&C::CalcRoute2>("CalcRoute2", 40, {"ResultTime", "ResultDistance", "SectionNumber"}),
        Method<&C::CalcRouteSep>("CalcRouteSep", 41,
                                 {"ResultTime", "ResultDist", "HighWayResultTime", "HighWayResultDist", "SectionNumber"}),
        Method<&C::CalcRoute2Sep>("CalcRoute2Sep", 42,
                                  {"ResultTime", "ResultDist", "HighWayResultTime", "HighWayResultDist", "SectionNumber"}),
        Method<&C::GetRouteID>("GetRouteID", 43, {"disp"}),
        Method<&C::DeleteLinkMap>("DeleteLinkMap", 44, {"disp"}),
        Method<&C::SetRouteID>("SetRouteID", 45, {"disp", "nRouteID"}),
        Method<&C::CalcRouteVbs>("CalcRouteVbs", 46, {"ResultTime", "ResultDistance", "SectionNumber"}),
        Method<&C::CalcRoute2Vbs>("CalcRoute2Vbs", 47, {"ResultTime", "ResultDistance", "SectionNumber"}),
        Method<&C::CalcRouteSepVbs>("CalcRouteSepVbs", 48,
                                    {"ResultTime", "ResultDist", "HighWayResultTime", "HighWayResultDist", "SectionNumber"}),
        Method<&C::CalcRoute2SepVbs>("CalcRoute2SepVbs", 49,
                                     {"ResultTime", "ResultDist", "HighWayResultTime", "HighWayResultDist", "SectionNumber"}),
        Method<&C::GetRouteCalcPointInfoCount>("GetRouteCalcPointInfoCount", 50),
        Method<&C::TollWayChargeInfo>("TollWayChargeInfo", 51, {"lngBdodyKind", "lngIndex"}),
        Method<&C::TollWayChargeCount>("TollWayChargeCount", 52, {"lngBdodyKind"}),
        Method<&C::StartTime>("StartTime", 53),
        PropertyGet<&C::GetRoutePoint>("RoutePoint", 54, {"index"}),
        Property<&C::GetPointX, &C::SetListText>("PointX", 55, {"nIndex"}),
        Property<&C::GetPointY, &C::SetListText>("PointY", 56, {"nIndex"}),
        PropertyGet<&C::GetCrossX>("CrossX", 57, {"nIndex"}),
        PropertyGet<&C::GetCrossY>("CrossY", 58, {"nIndex"}),
        Property<&C::GetCrossName, &C::SetListText>("CrossName", 59, {"nIndex"}),
        PropertyGet<&C::GetRoadKindDistance>("RoadKindDistance", 60, {"lngRoadKind"}),
        PropertyGet<&C::GetRouteCalcPointInfo>("RouteCalcPointInfo", 61, {"lngIndex"}),
        PropertyGet<&C::GetPointTollRoad>("PointTollRoad", 62, {"nIndex"}),
        PropertyGet<&C::GetCrossTollRoad>("CrossTollRoad", 63, {"nIndex"}),
        Method<&C::AboutBox>("AboutBox", DISPID_ABOUTBOX),
    });
    return t;
}

// The table declares no event but is still needed: CoClass is built with it and TypeLib lists its
// interface.
const EventTable& CQMRT20Ctrl::EventTableOf() {
    static const EventTable t("_DQMRTEvents", kIidDQMRTEvents, {});
    return t;
}

namespace {

// Describes the control's class from its two tables, with the property page's class id in the last
// list. Module registers a factory under that same id, and the two must stay equal for a host to
// create the page.
const TypeInfo& CoClass() {
    static const TypeInfo coclass = MakeCoClass(kClsidQMRT, "QMRTV20", "Orvandel Route Control V20",
                                                CQMRT20Ctrl::Table(), CQMRT20Ctrl::EventTableOf(), {kClsidPropPage});
    return coclass;
}

// Describes a helper class with one dispatch interface; its name doubles as the help text. Only
// the address of the table's type description is kept, so the table must outlive the result: a
// temporary one would leave a dangling pointer.
TypeInfo ObjectCoClass(const CLSID& clsid, const char* name, const DispatchTable& table) {
    TypeInfo c;
    c.kind = TypeKind::CoClass;
    c.guid = clsid;
    c.name = name;
    c.help = name;
    c.defaultInterface = &table.Info();
    return c;
}

const TypeInfo& RoutePointCoClass() {
    static const TypeInfo t = ObjectCoClass(kClsidRTPT, "RTPT", CRTPT::Table());
    return t;
}

// This class is described in the type library, but Module registers no factory for it: the control
// makes these objects itself in its constructor.
const TypeInfo& SectionFiguresCoClass() {
    static const TypeInfo t = ObjectCoClass(kClsidRCPI, "RCPI", CRCPI::Table());
    return t;
}

const TypeInfo& TollInfoCoClass() {
    static const TypeInfo t = ObjectCoClass(kClsidCHGINF, "CHGINF", CCHGINF::Table());
    return t;
}

// The enumerations of the options' values, numbered from their first value.
const TypeInfo& Enum(const char* name, std::uint8_t n, std::int32_t first, std::initializer_list<const char*> names) {
    // Holds the descriptions by pointer, so references already returned stay valid when the vector
    // grows and moves its elements. There is no lock here: the calls come from the initializer in
    // Enums, which runs once under the language's guard for statics.
    static std::vector<std::unique_ptr<TypeInfo>> all;
    auto t = std::make_unique<TypeInfo>();
    t->kind = TypeKind::Enum;
    t->guid = Guid("{9C4E2B30-5A7D-4F31-8E62-1B3D7A0C5E20}");
    // The last byte of the base id becomes n, so n = 1 gives an id ending in 5E01 and n = 6 one
    // ending in 5E06. Two enumerations with the same n would share an id.
    t->guid.Data4[7] = n;
    t->name = name;
    t->help = name;
    std::int32_t v = first;
    // Values count up without gaps: DIREC starts at 0, so its eight names get 0 to 7. A name
    // inserted in the middle renumbers those after it.
    for (const char* e : names) t->values.push_back(EnumValue{e, v++, e});
    all.push_back(std::move(t));
    return *all.back();
}

const std::vector<const TypeInfo*>& Enums() {
    // The values of CALCM, DIREC, STRPT, DRGSF and TIMEK equal the ranges that the control's
    // setters and DoPropExchange check, so a value added here is refused until those ranges grow
    // too.
    static const std::vector<const TypeInfo*> v = {
        &Enum("CALCM", 1, 1, {"時間優先", "距離優先"}),
        &Enum("DIREC", 2, 0, {"北", "北東", "東", "南東", "南", "南西", "西", "北西"}),
        &Enum("STRPT", 3, 1, {"一般道路", "高速道路"}),
        &Enum("DRGSF", 4, 0, {"静的利用", "動的利用", "統計利用", "予測利用"}),
        &Enum("TIMEK", 5, 0, {"出発時刻", "到着時刻"}),
        &Enum("BDYTYP", 6, 1, {"自二", "軽自", "普通", "中型", "大型", "特大"}),
    };
    return v;
}

IUnknown* CreateRoutePoint() {
    // A route point made by ProgID belongs to no control: it pushes nowhere.
    return static_cast<IDispatch*>(new CRTPT(nullptr, 0));
}

IUnknown* CreateTollInfo() {
    // A toll information object of its own: it reads only records that a control holds.
    return static_cast<IDispatch*>(new CCHGINF);
}

}  // namespace

// Returns the same object that TypeLib lists, so the control and the library describe one class.
// It is static: the caller must not free it.
const TypeInfo* CQMRT20Ctrl::ClassInfo() const { return &CoClass(); }

const TypeLibInfo& TypeLib() {
    static const TypeLibInfo lib = [] {
        TypeLibInfo t;
        t.libid = kLibidQMRT;
        t.major = 2;
        t.minor = 0;
        t.name = "QMRTV20Lib";
        t.help = "Orvandel Route Control V20";
        // The order fixes each entry's place: these five take 0 to 4, the six enumerations 5 to 10
        // and the last four 11 to 14. A type added at the end leaves the earlier places as they
        // are.
        t.types = {&CQMRT20Ctrl::Table().Info(), &CQMRT20Ctrl::EventTableOf().Info(), &CoClass(),
                   &CRTPT::Table().Info(), &RoutePointCoClass()};
        for (const TypeInfo* e : Enums()) t.types.push_back(e);
        for (const TypeInfo* o : {&CRCPI::Table().Info(), &SectionFiguresCoClass(), &CCHGINF::Table().Info(),
                                  &TollInfoCoClass()})
            t.types.push_back(o);
        return t;
    }();
    return lib;
}

// Registers the control, two helper objects and the property page, each with its class id, ProgID,
// name and factory. The library is passed by address, which stays valid because TypeLib returns a
// static.
const ServerModule& Module() {
    static const ServerModule m = ServerModuleBuilder(&TypeLib())
                                      .Control(kClsidQMRT, kProgId, "Orvandel Route Control V20",
                                               &CQMRT20Ctrl::CreateInstance, kMiscStatus)
                                      .Categories({CATID_SafeForScripting, CATID_SafeForInitializing})
                                      .Object(kClsidRTPT, kProgIdRoutePoint, "RTPT", &CreateRoutePoint)
                                      .Object(kClsidCHGINF, kProgIdTollInfo, "CHGINF", &CreateTollInfo)
                                      .Object(kClsidPropPage, kProgIdPropPage, LoadText(kIdsPropPageName),
                                              &CQMRT20PropPage::CreateInstance)
                                      .Build();
    return m;
}

}  // namespace qmrt

PLAT_COM_SERVER_EXPORTS(qmrt::Module)
