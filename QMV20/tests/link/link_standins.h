// Stand-ins for the figure control and the route control as far as a map view meets them: the
// members the map view calls on them (LinkMap, DeleteLinkMap, SetLayerID, the figure clicks;
// LinkMap, GetRouteID, SetRouteID, DeleteLinkMap) and the calls they make on a linked map view,
// each with its records, built as the figure and route controls build them. Each stand-in
// counts its live objects, so that a test sees it freed.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "ovmapctrl/route.h"
#include "platform/dispatch.h"
#include "qmv20/figdata.h"

namespace linktest {

using namespace plat;

constexpr SCODE kScLinked = static_cast<SCODE>(0x800A2712);

// Calls a member of a map view by name, its arguments in their natural order; the BOOL result
// as "1" / "0", "-" when the map view has no such member, "!" when it raised.
inline std::string CallMap(IDispatch* map, const char* name, std::initializer_list<Variant> args) {
    try {
        const std::optional<Variant> r = DispatchDriver::Borrowing(map).CallByName(name, args);
        if (!r) return "-";
        return r->ToBool().value_or(false) ? "1" : "0";
    } catch (const AutomationError&) {
        return "!";
    }
}

// One figure of the figure stand-in: its id, type, block fields and points, and the point count
// written into its block when it is not the number of points.
struct StandInFigure {
    std::int32_t id = 0;
    std::int32_t type = 0;
    qmv20::FigDataBlock block{};
    std::vector<BearingPoint> points;
    std::optional<std::int32_t> pointCount;
};

// The record of a figure as the figure control builds it: a block of exactly the size of its
// type (the common part for a type the map view does not know), its point list beside it.
class FigBlock {
public:
    explicit FigBlock(const StandInFigure& f) {
        qmv20::FigDataBlock b = f.block;
        b.PointCount = f.pointCount.value_or(std::int32_t(f.points.size()));
        b.Points = f.points.empty() ? nullptr : f.points.data();
        std::size_t size = qmv20::FigDataBlockSize(f.type);
        if (size == 0) size = offsetof(qmv20::FigDataBlock, tail);
        bytes_.resize(size);
        std::memcpy(bytes_.data(), &b, size);
        record_ = Variant::Record(qmv20::kFigDataBlockType, bytes_.data(), bytes_.size());
    }
    FigBlock(const FigBlock&) = delete;
    // The VARIANT* argument that carries it.
    Variant Arg() { return Variant::RefVariant(&record_); }

private:
    std::vector<unsigned char> bytes_;
    Variant record_;
};

inline const IID kIidFigStandIn = Guid("{0C7B5C1E-52A0-4F0B-9D61-8F1E7E6A2B11}");

class FigCtrlStandIn : public DispatchObject {
public:
    static ComPtr<FigCtrlStandIn> Make() { return ComPtr<FigCtrlStandIn>::Adopt(new FigCtrlStandIn); }
    static inline int alive = 0;

    struct Link {
        ComPtr<IDispatch> map;
        std::int32_t layer = 0;
    };

    // ---- Members the map view calls ----
    void SetLinkMap(IDispatch* map) {
        if (FindLink(map)) ThrowAutomationError(kScLinked, "linked already");
        links.push_back(Link{ComPtr<IDispatch>(map), 0});
        log.push_back("LinkMap");
    }
    void DeleteLinkMap(IDispatch* map) {
        log.push_back("DeleteLinkMap");
        std::erase_if(links, [&](const Link& l) { return l.map.get() == map; });
    }
    bool SetLayerID(IDispatch* map, std::int32_t layer) {
        log.push_back("SetLayerID(" + std::to_string(layer) + ")");
        Link* l = FindLink(map);
        bool r = false;
        if (l) {
            l->layer = layer;
            for (const StandInFigure& f : figures) {
                FigBlock b(f);
                results.push_back(CallMap(map, "AddFigdata", {Variant::I4(layer), Variant::I4(f.id),
                                                               Variant::I4(f.type), b.Arg(),
                                                               Variant::Bool(false)}));
            }
            results.push_back(CallMap(map, "SetFigInMapVisible",
                                      {Variant::I4(layer), Variant::Bool(inMapVisible)}));
            results.push_back(CallMap(map, "SetFigInMapActionEnabled",
                                      {Variant::I4(layer), Variant::Bool(inMapActionEnabled)}));
            r = true;
        }
        if (failSetLayerID) ThrowAutomationError(kScLinked, "refused");
        RedrawMaps();
        return r;
    }
    bool FigClickL(std::int32_t id, const std::string& x, const std::string& y) { return Click("FigClick", id, x, y); }
    bool FigClickR(std::int32_t id, const std::string& x, const std::string& y) { return Click("FigClickR", id, x, y); }
    bool FigDblClickL(std::int32_t id, const std::string& x, const std::string& y) { return Click("FigDblClick", id, x, y); }
    bool FigDblClickR(std::int32_t id, const std::string& x, const std::string& y) { return Click("FigDblClickR", id, x, y); }
    bool DetailMove(std::int32_t id, std::int32_t dx, std::int32_t dy) {
        log.push_back("DetailMove(" + std::to_string(id) + "," + std::to_string(dx) + "," + std::to_string(dy) + ")");
        return true;
    }

    // ---- What the host does with the figure control ----
    // A new figure, sent to every map view with its layer, redrawn there.
    void Add(const StandInFigure& f) {
        figures.push_back(f);
        ForLinks([&](const Link& l) {
            FigBlock b(f);
            return CallMap(l.map.get(), "AddFigdata", {Variant::I4(l.layer), Variant::I4(f.id),
                                                        Variant::I4(f.type), b.Arg(), Variant::Bool(true)});
        });
    }
    // A changed figure, sent with a redraw mode.
    void Set(const StandInFigure& f, std::int32_t mode) {
        for (StandInFigure& g : figures)
            if (g.id == f.id) g = f;
        ForLinks([&](const Link& l) {
            FigBlock b(f);
            return CallMap(l.map.get(), "SetFigdata", {Variant::I4(l.layer), Variant::I4(mode),
                                                        Variant::I4(f.id), Variant::I4(f.type), b.Arg()});
        });
    }
    void Remove(std::int32_t id) {
        std::erase_if(figures, [&](const StandInFigure& f) { return f.id == id; });
        ForLinks([&](const Link& l) {
            return CallMap(l.map.get(), "DeleteFigdata",
                           {Variant::I4(l.layer), Variant::I4(id), Variant::Bool(true)});
        });
    }
    void SetInMapVisible(bool v) {
        inMapVisible = v;
        ForLinks([&](const Link& l) {
            return CallMap(l.map.get(), "SetFigInMapVisible", {Variant::I4(l.layer), Variant::Bool(v)});
        });
    }

    std::vector<StandInFigure> figures;
    std::vector<Link> links;
    bool inMapVisible = true;
    bool inMapActionEnabled = true;
    bool failSetLayerID = false;
    bool withLinkMap = true;  // false: an object without the LinkMap member
    std::vector<std::string> log;      // the calls of the map view, in order
    std::vector<std::string> clicks;   // events fired: name(index,x,y)
    std::vector<std::string> results;  // of the calls on map views

protected:
    FigCtrlStandIn() { ++alive; }
    ~FigCtrlStandIn() override { --alive; }
    const DispatchTable& DispTable() const override {
        using F = FigCtrlStandIn;
        static const DispatchTable full("_DFigCtrlStandIn", kIidFigStandIn, {
            PropertyPut<&F::SetLinkMap>("LinkMap", 1),
            Method<&F::DeleteLinkMap>("DeleteLinkMap", 2),
            Method<&F::SetLayerID>("SetLayerID", 3),
            Method<&F::FigClickL>("FigClickL", 4),
            Method<&F::FigClickR>("FigClickR", 5),
            Method<&F::FigDblClickL>("FigDblClickL", 6),
            Method<&F::FigDblClickR>("FigDblClickR", 7),
            Method<&F::DetailMove>("DetailMove", 8),
        });
        static const DispatchTable partial("_DFigCtrlStandIn", kIidFigStandIn, {
            Method<&F::DeleteLinkMap>("DeleteLinkMap", 2),
            Method<&F::SetLayerID>("SetLayerID", 3),
        });
        return withLinkMap ? full : partial;
    }

private:
    Link* FindLink(IDispatch* map) {
        for (Link& l : links)
            if (l.map.get() == map) return &l;
        return nullptr;
    }
    template <class F>
    void ForLinks(F call) {
        for (const Link& l : std::vector<Link>(links))
            if (l.layer != 0) results.push_back(call(l));
    }
    void RedrawMaps() {
        for (const Link& l : std::vector<Link>(links))
            if (l.layer != 0) CallMap(l.map.get(), "Redraw", {});
    }
    bool Click(const char* event, std::int32_t id, const std::string& x, const std::string& y) {
        for (std::size_t i = 0; i < figures.size(); ++i) {
            if (figures[i].id == id) {
                clicks.push_back(std::string(event) + "(" + std::to_string(i) + "," + x + "," + y + ")");
                return true;
            }
        }
        return false;
    }
};

inline const IID kIidRouteStandIn = Guid("{5B0E3F2A-7C41-4D8E-A3B9-1D2C6E4F8A22}");

class RouteCtrlStandIn : public DispatchObject {
public:
    static ComPtr<RouteCtrlStandIn> Make() {
        return ComPtr<RouteCtrlStandIn>::Adopt(new RouteCtrlStandIn);
    }
    static inline int alive = 0;

    struct Link {
        ComPtr<IDispatch> map;
        std::int32_t routeId = -1;
    };

    // ---- Members the map view calls ----
    void SetLinkMap(IDispatch* map) {
        if (FindLink(map)) ThrowAutomationError(kScLinked, "linked already");
        links.push_back(Link{ComPtr<IDispatch>(map), -1});
        log.push_back("LinkMap");
    }
    std::int32_t GetRouteID(IDispatch* map) {
        log.push_back("GetRouteID");
        const Link* l = FindLink(map);
        return l ? l->routeId : -1;
    }
    bool SetRouteID(IDispatch* map, std::int32_t routeId) {
        log.push_back("SetRouteID(" + std::to_string(routeId) + ")");
        idsGiven.push_back(routeId);
        if (failSetRouteID) ThrowAutomationError(kScLinked, "refused");
        Link* l = FindLink(map);
        if (!l) return false;
        l->routeId = routeId;
        Push(*l);
        return true;
    }
    void DeleteLinkMap(IDispatch* map) {
        log.push_back("DeleteLinkMap");
        std::erase_if(links, [&](const Link& l) { return l.map.get() == map; });
    }

    // ---- What the host does with the route control ----
    // Hands points, result and visibility to every linked map view again.
    void PushAll() {
        for (const Link& l : std::vector<Link>(links))
            if (l.routeId > 0) Push(l);
    }
    void SetInMapVisible(bool v) {
        inMapVisible = v;
        for (const Link& l : std::vector<Link>(links))
            CallMap(l.map.get(), "RouteResultVisibleInMap", {Variant::I4(l.routeId), Variant::Bool(v)});
    }

    std::array<RoutePointBlock, kRoutePointCount> points{};
    datakit::Bytes result;  // empty: no result
    bool inMapVisible = true;
    bool failSetRouteID = false;
    std::vector<Link> links;
    std::vector<std::int32_t> idsGiven;
    std::vector<std::string> log;
    std::vector<std::string> results;  // of SetRoutePointInMap and SetRouteResultInMap

protected:
    RouteCtrlStandIn() { ++alive; }
    ~RouteCtrlStandIn() override { --alive; }
    const DispatchTable& DispTable() const override {
        using R = RouteCtrlStandIn;
        static const DispatchTable table("_DRouteCtrlStandIn", kIidRouteStandIn, {
            PropertyPut<&R::SetLinkMap>("LinkMap", 1),
            Method<&R::GetRouteID>("GetRouteID", 2),
            Method<&R::SetRouteID>("SetRouteID", 3),
            Method<&R::DeleteLinkMap>("DeleteLinkMap", 4),
        });
        return table;
    }

private:
    Link* FindLink(IDispatch* map) {
        for (Link& l : links)
            if (l.map.get() == map) return &l;
        return nullptr;
    }
    void Push(const Link& l) {
        IDispatch* map = l.map.get();
        for (int i = 0; i < kRoutePointCount; ++i) {
            Variant rec = Variant::Record("RoutePointBlock", &points[i], sizeof points[i]);
            results.push_back(CallMap(map, "SetRoutePointInMap", {Variant::I4(l.routeId), Variant::I4(i),
                                                                   Variant::RefVariant(&rec)}));
        }
        Variant rec = Variant::Record("RouteResult", result.empty() ? nullptr : result.data(), result.size());
        results.push_back(CallMap(map, "SetRouteResultInMap", {Variant::I4(l.routeId), Variant::RefVariant(&rec),
                                                                Variant::I4(std::int32_t(result.size()))}));
        CallMap(map, "RouteResultVisibleInMap", {Variant::I4(l.routeId), Variant::Bool(inMapVisible)});
    }
};

}  // namespace linktest
