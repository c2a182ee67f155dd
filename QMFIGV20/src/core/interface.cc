// The dispatch interface _DQMFIG, the event interface _DQMFIGEvents, the type library and the
// server module of the library with the control and the nine figure classes.
#include <memory>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/server.h"
#include "proppage.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

// Describes the control and its figure classes to COM callers in tables that are built once, on
// first use, and then kept. The control's member and event tables feed its coclass; these, the
// figure classes' own tables and the enumerations are gathered by pointer into the type library,
// which the server module takes together with the creation functions. Each level fetches the one
// below through a function, so what it needs is built first.
const DispatchTable& CQMFIGCtrl::Table() {
    using C = CQMFIGCtrl;
    // Callers may bind by these numbers instead of the names, so a new member needs an unused id
    // and the existing ones must keep theirs.
    static const DispatchTable t("_DQMFIG", kIidDQMFIG, {
        Property<&C::GetInMapActionEnabled, &C::SetInMapActionEnabled>("InMapActionEnabled", 1),
        Property<&C::GetInMapVisible, &C::SetInMapVisible>("InMapVisible", 2),
        Property<&C::GetLinkMap, &C::SetLinkMap>("LinkMap", 3),
        Method<&C::AddFigure>("AddFigure", 4, {"Fig"}),
        Method<&C::CheckFigure>("CheckFigure", 5, {"SrcFig", "DestFig"}),
        Method<&C::ClearFigure>("ClearFigure", 6),
        Method<&C::DeleteLinkMap>("DeleteLinkMap", 7, {"disp"}),
        Method<&C::FigClickL>("FigClickL", 8, {"nFigID", "sX", "sY"}),
        Method<&C::FigClickR>("FigClickR", 9, {"nFigID", "sX", "sY"}),
        Method<&C::FigDblClickL>("FigDblClickL", 10, {"nFigID", "sX", "sY"}),
        Method<&C::FigDblClickR>("FigDblClickR", 11, {"nFigID", "sX", "sY"}),
        Method<&C::GetFigureCount>("GetFigureCount", 12),
        Method<&C::GetIconSize>("GetIconSize", 13, {"x", "y"}),
        Method<&C::HitCheckFigure>("HitCheckFigure", 14, {"x", "y"}),
        Method<&C::LoadVkitFigureFile>("LoadVkitFigureFile", 15, {"sFileName"}),
        Method<&C::LoadFigureFile>("LoadFigureFile", 16, {"sFileName"}),
        Method<&C::MoveFigure>("MoveFigure", 17, {"nIndex", "nPrevIndex"}),
        Method<&C::MoveFigureBottom>("MoveFigureBottom", 18, {"nIndex"}),
        Method<&C::MoveFigureTop>("MoveFigureTop", 19, {"nIndex"}),
        Method<&C::RemoveFigure>("RemoveFigure", 20, {"nIndex"}),
        Method<&C::SaveFigureFile>("SaveFigureFile", 21, {"sFileName"}),
        Method<&C::SetIconSize>("SetIconSize", 22, {"x", "y"}),
        Method<&C::SetLayerID>("SetLayerID", 23, {"disp", "nLayerID"}),
        Method<&C::DetailMove>("DetailMove", 24, {"nFigID", "nOffsetX", "nOffsetY"}),
        Property<&C::GetFigList, &C::SetFigList>("FigList", 25, {"nIndex"}),
        Method<&C::AboutBox>("AboutBox", DISPID_ABOUTBOX),
    });
    return t;
}

const EventTable& CQMFIGCtrl::EventTableOf() {
    static const EventTable t("_DQMFIGEvents", kIidDQMFIGEvents, {
        Event<std::int32_t, Bstr, Bstr>("FigClick", kEventFigClick, {"nIndex", "sX", "sY"}),
        Event<std::int32_t, Bstr, Bstr>("FigDblClick", kEventFigDblClick, {"nIndex", "sX", "sY"}),
        Event<std::int32_t, Bstr, Bstr>("FigClickR", kEventFigClickR, {"nIndex", "sX", "sY"}),
        Event<std::int32_t, Bstr, Bstr>("FigDblClickR", kEventFigDblClickR, {"nIndex", "sX", "sY"}),
    });
    return t;
}

namespace {

const TypeInfo& CoClass() {
    static const TypeInfo coclass = MakeCoClass(kClsidQMFIG, "QMFIG", "Orvandel Figure Control V20",
                                                CQMFIGCtrl::Table(), CQMFIGCtrl::EventTableOf(), {kClsidPropPage});
    return coclass;
}

// The coclass of each figure class.
const std::vector<TypeInfo>& FigCoClasses() {
    // The list is complete before the static is set and does not change afterwards, so TypeLib()
    // can keep the addresses of its elements.
    static const std::vector<TypeInfo> v = [] {
        std::vector<TypeInfo> r;
        for (const FigClassInfo& c : FigClasses()) {
            TypeInfo t;
            t.kind = TypeKind::CoClass;
            t.guid = c.clsid;
            t.name = c.name;
            t.help = c.name;
            t.defaultInterface = &c.table().Info();
            r.push_back(std::move(t));
        }
        return r;
    }();
    return v;
}

// The enumerations of the figure properties' values.
const TypeInfo& Enum(const char* name, std::uint8_t n, std::int32_t first,
                     std::initializer_list<const char*> names) {
    // Holding each type by unique_ptr keeps its address fixed when the vector grows, so references
    // returned earlier stay valid. The vector has no lock of its own: Enum is called only while
    // the static in Enums() is initialised, which one thread does.
    static std::vector<std::unique_ptr<TypeInfo>> all;
    auto t = std::make_unique<TypeInfo>();
    t->kind = TypeKind::Enum;
    t->guid = Guid("{6B1F3A30-8C4D-4E57-9A31-2D7E5C0B4F10}");
    // The enumerations share one GUID except for its last byte, so n must differ between calls: n
    // = 1 turns the ending 4F10 into 4F01.
    t->guid.Data4[7] = n;
    t->name = name;
    t->help = name;
    std::int32_t v = first;
    // Values count up from first, so the order of the names matters: FIGTYPE starts at 1, which
    // makes FK_CIRCLE 2 and FK_POLYLINEARROW 8, equal to the constants in figures.h. A name
    // inserted in the middle would shift those after it.
    for (const char* e : names) t->values.push_back(EnumValue{e, v++, e});
    all.push_back(std::move(t));
    return *all.back();
}

const std::vector<const TypeInfo*>& Enums() {
    static const std::vector<const TypeInfo*> v = {
        &Enum("FIGTYPE", 1, 1,
              {"FK_RECTANGLE", "FK_CIRCLE", "FK_POLYLINE", "FK_POLYGON", "FK_STRING", "FK_POINT",
               "FK_POLYLINEAREA", "FK_POLYLINEARROW"}),
        &Enum("HATCHTYPE", 2, 0,
              {"BH_NULL", "BH_SOLID", "BH_BDIAGONAL", "BH_CROSS", "BH_DIAGCROSS", "BH_FDIAGONAL",
               "BH_HORIZONTAL", "BH_VERTICAL"}),
        &Enum("FIGPENSTYLE", 3, 0,
              {"PS_NULL", "PS_SOLID", "PS_DASH", "PS_DOT", "PS_DASHDOT", "PS_DASHDOTDOT", "PS_WAVE"}),
        &Enum("FIGCONNECTPOSITION", 4, 0, {"CP_START", "CP_END", "CP_CENTER"}),
    };
    return v;
}

}  // namespace

const TypeInfo* CQMFIGCtrl::ClassInfo() const { return &CoClass(); }

const TypeLibInfo& TypeLib() {
    static const TypeLibInfo lib = [] {
        TypeLibInfo t;
        t.libid = kLibidQMFIG;
        t.major = 2;
        t.minor = 0;
        t.name = "QMFIGLib";
        t.help = "Orvandel Figure Control V20";
        // The library holds pointers, so everything listed must live as long as it does. With nine
        // figure classes the list ends at 3 + 9 + 9 + 4 = 25 types.
        t.types = {&CQMFIGCtrl::Table().Info(), &CQMFIGCtrl::EventTableOf().Info(), &CoClass()};
        for (const FigClassInfo& c : FigClasses()) t.types.push_back(&c.table().Info());
        for (const TypeInfo& c : FigCoClasses()) t.types.push_back(&c);
        for (const TypeInfo* e : Enums()) t.types.push_back(e);
        return t;
    }();
    return lib;
}

const ServerModule& Module() {
    static const ServerModule m = [] {
        ServerModuleBuilder b(&TypeLib());
        // The control's MiscStatus() returns the same constant, so the registered flags and those
        // of a live object agree.
        b.Control(kClsidQMFIG, kProgId, "Orvandel Figure Control V20", &CQMFIGCtrl::CreateInstance, kMiscStatus)
            .Add(CQMFIGPropPage::Class());
        for (const FigClassInfo& f : FigClasses()) b.Object(f.clsid, f.progId, f.name, f.create);
        return b.Build();
    }();
    return m;
}

}  // namespace qmfig

// This passes the function, not a built module; the first call to it builds the module and, if
// needed, the type library.
PLAT_COM_SERVER_EXPORTS(qmfig::Module)
