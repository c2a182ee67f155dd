// The route control: its persisted route options, its 102 route points, the calculation request
// it writes from them, the one route result it holds with the lists, section figures and toll
// information read from it, its links to map views, and the server module of libQMRTV20.so.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ovrtectrl.h"
#include "platform/control.h"
#include "platform/server.h"
#include "qmrtv20/figures.h"
#include "qmrtv20/heldrecords.h"
#include "qmrtv20/linkdriver.h"
#include "qmrtv20/routepoint.h"

namespace qmrt {

class CProgThread;

inline constexpr const char* kProgId = "QMRT20.QMRT20Ctrl.1";
inline constexpr const char* kProgIdRoutePoint = "QMRT.RTPT";
inline constexpr const char* kProgIdPropPage = "QMRT20.QMRT20PropPage.1";
inline constexpr plat::CLSID kClsidQMRT = plat::Guid("{9C4E2B10-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::GUID kLibidQMRT = plat::Guid("{9C4E2B11-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::IID kIidDQMRT = plat::Guid("{9C4E2B12-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::IID kIidDQMRTEvents = plat::Guid("{9C4E2B13-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::CLSID kClsidRTPT = plat::Guid("{9C4E2B14-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::IID kIidIRTPT = plat::Guid("{9C4E2B15-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::CLSID kClsidPropPage = plat::Guid("{9C4E2B16-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr std::uint32_t kMiscStatus = 0x20591;

inline constexpr int kSlots = kRteRequestSlots;      // route point slots 0..101
inline constexpr int kMapSlots = kRteRequestPoints;  // slots 0..11 reach the maps and the local calculation
inline constexpr int kRoadKinds = 7;
inline constexpr int kSummaryWords = 37;

class CQMRT20Ctrl : public plat::Control {
public:
    CQMRT20Ctrl();
    static plat::IUnknown* CreateInstance() { return plat::CreateControl<CQMRT20Ctrl>(); }
    static const plat::DispatchTable& Table();
    static const plat::EventTable& EventTableOf();

    // ---- _DQMRT properties ----
    std::int32_t GetCalcMethod() { return calcMethod_; }
    void SetCalcMethod(std::int32_t v);
    bool GetComVisible() { return comVisible_; }
    void SetComVisible(bool v);
    std::int32_t GetDirection() { return direction_; }
    void SetDirection(std::int32_t v);
    bool GetDirEffective() { return dirEffective_; }
    void SetDirEffective(bool v);
    bool GetFerry() { return ferry_; }
    void SetFerry(bool v);
    bool GetInMapVisible() { return inMapVisible_; }
    void SetInMapVisible(bool v);
    bool GetProgressVisible() { return progressVisible_; }
    void SetProgressVisible(bool v);
    std::int32_t GetStartingPt() { return startingPt_; }
    void SetStartingPt(std::int32_t v);
    bool GetTallWay() { return tallWay_; }
    void SetTallWay(bool v);
    std::string GetRouteDataDir() { return routeDataDir_; }
    void SetRouteDataDir(const plat::PathText& v);
    bool GetRouteServerUsed() { return routeServerUsed_; }
    void SetRouteServerUsed(bool v);
    void SetLinkMap(plat::IDispatch* map);
    bool GetNarrowWay() { return narrowWay_; }
    void SetNarrowWay(bool v);
    bool GetUseTallWay() { return useTallWay_; }
    void SetUseTallWay(bool v);
    bool GetUseFerry() { return useFerry_; }
    void SetUseFerry(bool v);
    std::int32_t GetDrgsFlag() { return drgsFlag_; }
    void SetDrgsFlag(std::int32_t v);
    std::int32_t GetTimeKind() { return timeKind_; }
    void SetTimeKind(std::int32_t v);
    std::string GetTime() { return time_; }
    void SetTime(const std::string& v);
    bool GetAvoidRoad() { return avoidRoad_; }
    void SetAvoidRoad(bool v);
    std::string GetAvoidRoadFile() { return avoidRoadFile_; }
    void SetAvoidRoadFile(const plat::PathText& v);
    std::int32_t GetUseDataKind() { return useDataKind_; }
    void SetUseDataKind(std::int32_t v);
    std::int32_t GetUseDataDetail() { return useDataDetail_; }
    void SetUseDataDetail(std::int32_t v);
    std::string GetRouteServerURL() { return routeServerUrl_; }
    void SetRouteServerURL(const std::string& v);
    bool GetProxyNameUsed() { return proxyNameUsed_; }
    void SetProxyNameUsed(bool v);
    std::string GetProxyName() { return proxyName_; }
    void SetProxyName(const std::string& v);
    std::int32_t GetTrvTime() { return trvTime_; }
    void SetTrvTime(std::int32_t v);
    std::int32_t GetStartRoad() { return startRoad_; }
    void SetStartRoad(std::int32_t v);
    std::int32_t GetGoalRoad() { return goalRoad_; }
    void SetGoalRoad(std::int32_t v);
    std::string GetRteServerUserID() { return rteServerUserId_; }
    void SetRteServerUserID(const std::string& v);
    // Never the stored password: an empty text.
    std::string GetRteServerPassword() { return {}; }
    void SetRteServerPassword(const std::string& v);

    // ---- _DQMRT methods: calculation ----
    // The time (and highway time) in seconds that a calculation gives: for a local route the
    // route engine's summary (highway and other time of the data's link and connection times,
    // ferries left out); for a route of the route server the result's piece times
    // (OVRteGetTime, OVRteGetHighWayTime). The result's piece times of a local route differ
    // from its summary: a host that reads OVRteGetTime on it gets a longer time than shown here.
    std::int32_t CalcRoute(std::int32_t* time, std::int32_t* distance, std::int32_t* sections);
    std::int32_t CalcRoute2(std::int32_t* time, std::int32_t* distance, std::int32_t* sections);
    std::int32_t CalcRouteSep(std::int32_t* time, std::int32_t* distance, std::int32_t* highwayTime,
                              std::int32_t* highwayDistance, std::int32_t* sections);
    std::int32_t CalcRoute2Sep(std::int32_t* time, std::int32_t* distance, std::int32_t* highwayTime,
                               std::int32_t* highwayDistance, std::int32_t* sections);
    std::int32_t CalcRouteVbs(plat::Variant* time, plat::Variant* distance, plat::Variant* sections);
    std::int32_t CalcRoute2Vbs(plat::Variant* time, plat::Variant* distance, plat::Variant* sections);
    std::int32_t CalcRouteSepVbs(plat::Variant* time, plat::Variant* distance, plat::Variant* highwayTime,
                                 plat::Variant* highwayDistance, plat::Variant* sections);
    std::int32_t CalcRoute2SepVbs(plat::Variant* time, plat::Variant* distance, plat::Variant* highwayTime,
                                  plat::Variant* highwayDistance, plat::Variant* sections);
    std::int32_t GetRoadKindDistance(std::int32_t kind);

    // ---- _DQMRT methods: route points ----
    plat::Variant GetRoutePoint(std::int32_t index);
    bool ShowRoutePoint(std::int32_t index, bool visible);
    bool IsRoutePointVisible(std::int32_t index);
    std::int32_t GetRoutePtCount();
    void ClearRoute();

    // ---- _DQMRT members: polyline and crossing lists ----
    std::int32_t GetPolylineData();
    std::int32_t GetCrossListData();
    std::int32_t GetPointCount();
    std::string GetPointX(std::int32_t index);
    std::string GetPointY(std::int32_t index);
    std::int32_t GetPointTollRoad(std::int32_t index);
    std::int32_t GetCrossListCount();
    std::string GetCrossX(std::int32_t index);
    std::string GetCrossY(std::int32_t index);
    std::string GetCrossName(std::int32_t index);
    std::int32_t GetCrossTollRoad(std::int32_t index);
    // The type library lists setters for PointX, PointY and CrossName: each is refused.
    void SetListText(std::int32_t index, const std::string& v);

    // ---- _DQMRT members: section figures and toll information ----
    plat::Variant GetRouteCalcPointInfo(std::int32_t index);
    std::int32_t GetRouteCalcPointInfoCount() { return sectionCount_; }
    plat::Variant TollWayChargeInfo(std::int32_t bodyKind, std::int32_t index);
    std::int32_t TollWayChargeCount(std::int32_t bodyKind);
    std::string StartTime();

    // ---- _DQMRT methods: map links ----
    std::int32_t GetRouteID(plat::IDispatch* map);
    bool SetRouteID(plat::IDispatch* map, std::int32_t routeId);
    void DeleteLinkMap(plat::IDispatch* map);
    void AboutBox();

    // ---- What the calculation and the points use ----
    // The zeroed request filled from the properties and the enabled points, and the route data
    // number. A text longer than its field is cut before the character that does not fit.
    void BuildCalcRequest(RteCalcRequest& request, std::uint32_t& routeDataNo) const;
    // Sends slot's block to every linked map with a route id; nothing for slots beyond 11.
    void PushRoutePoint(int slot);
    // The held result and its byte size (null and 0 when none is held).
    const void* HeldResult() const { return result_; }
    std::uint32_t HeldResultSize() const { return resultSize_; }
    // The toll records of the held result of a local calculation and their count.
    const void* HeldTollRecords() const { return tollRecords_; }
    std::uint32_t HeldTollCount() const { return tollCount_; }

    // ---- The progress window of a calculation ----
    // Without ProgressVisible: true at once. Otherwise starts the progress thread with the cancel
    // flag cleared and waits until its dialog exists; false when it could not be started.
    bool StartProgress();
    // Posts a text (and a move of the bar) to the progress dialog; nothing without one.
    void ShowProgressText(const std::string& cp932, int delta);
    // Whether the progress dialog's Cancel was clicked since it started.
    bool IsCancelled() const;
    // Closes the progress dialog and waits, within a bound, for its thread to end.
    void CloseProgress();
    // The progress dialog while a calculation shows it; none otherwise.
    plat::HWND ProgressWindow() const;

protected:
    ~CQMRT20Ctrl() override;
    const plat::DispatchTable& DispTable() const override { return Table(); }
    const plat::EventTable& Events() const override { return EventTableOf(); }
    const plat::TypeInfo* ClassInfo() const override;
    std::uint32_t MiscStatus() const override { return kMiscStatus; }
    void DoPropExchange(plat::PropExchange& px) override;
    bool OnSetExtent(plat::Size& size) override;
    void OnDraw(plat::Dc& dc, const plat::Rect& bounds, const plat::Rect& invalid) override;

private:
    struct Figures {
        std::int32_t time = 0, distance = 0, highwayTime = 0, highwayDistance = 0, sections = 0;
    };
    // The calculation sequence: the result code; the figures written as far as the sequence got.
    std::int32_t RunCalculation(Figures& f, bool sep, bool* written);
    void ReleaseResult();
    // Takes the engine's blocks as the held result (recorded as held: the toll information object
    // reads them only while they are).
    void HoldResult(void* result, std::uint32_t size, void* tollRecords, std::uint32_t tollCount);
    // Sets the section objects from the held result of a server calculation; false on failure.
    bool LoadCalcPointInfo();
    // The four figures of all 101 section objects to 0; the section count stays.
    void ZeroSectionFigures();
    // Pushes the held result (or none) and the visibility to every linked map.
    void PushResult(bool clear);
    std::int32_t Calc(bool keep, bool sep, Figures& f, bool* written);
    std::int32_t CalcPlain(bool keep, std::int32_t* time, std::int32_t* distance, std::int32_t* sections);
    std::int32_t CalcSep(bool keep, std::int32_t* time, std::int32_t* distance, std::int32_t* highwayTime,
                         std::int32_t* highwayDistance, std::int32_t* sections);
    std::size_t Slot(std::int32_t index) const;
    struct RouteList {
        std::vector<std::string> x, y, name;
        std::vector<std::int32_t> toll;
        void Clear();
    };
    // Fills list with count elements through fill(i, lon, lat, name, &toll) for i = 1..count;
    // count, or -1 with the list empty.
    template <class Fill>
    std::int32_t FillList(RouteList& list, std::int32_t count, bool named, Fill fill);
    // Index checked against the list, in user mode only.
    std::size_t ListIndex(const RouteList& list, std::int32_t index) const;
    CLinkMapDriver* FindLink(plat::IDispatch* map) const;
    template <class F>
    void ForLinks(F f);

    // Persisted properties.
    std::int32_t calcMethod_ = 1;
    bool comVisible_ = false;
    std::int32_t direction_ = 0;
    bool dirEffective_ = true;
    bool ferry_ = false;
    bool inMapVisible_ = true;
    bool progressVisible_ = false;
    std::int32_t startingPt_ = 1;
    bool tallWay_ = true;
    std::string routeDataDir_;
    // The folder that RouteDataDir named when it was set or loaded (a relative path joined to
    // the host's current folder of that moment): what a calculation hands the route engine.
    std::string routeDataFolder_;
    bool routeServerUsed_ = false;
    bool narrowWay_ = false;
    bool useTallWay_ = true;
    bool useFerry_ = true;
    std::int32_t drgsFlag_ = 0;
    std::int32_t timeKind_ = 0;
    std::string time_;
    bool avoidRoad_ = false;
    std::string avoidRoadFile_;
    // The file that AvoidRoadFile named when it was set or loaded (a relative path joined to the
    // host's current folder of that moment; empty when it could not be joined): what a
    // calculation reads.
    std::string avoidRoadPath_;
    std::int32_t useDataKind_ = 0;
    std::int32_t useDataDetail_ = 1;
    std::string routeServerUrl_;
    bool proxyNameUsed_ = false;
    std::string proxyName_;
    std::int32_t trvTime_ = 0;
    std::int32_t startRoad_ = 0;
    std::int32_t goalRoad_ = 0;
    std::string rteServerUserId_;
    std::string rteServerPassword_;

    // Route points and their icon flags.
    std::array<plat::ComPtr<CRTPT>, kSlots> points_;
    std::array<bool, kSlots> iconVisible_{};

    // The held result.
    void* result_ = nullptr;
    std::uint32_t resultSize_ = 0;
    std::array<std::uint32_t, kSummaryWords> summary_{};
    void* tollRecords_ = nullptr;
    std::uint32_t tollCount_ = 0;
    std::array<std::int32_t, kRoadKinds> roadKind_{};
    HeldRef heldResult_{};
    HeldRef heldTolls_{};

    // What is read from the held result.
    RouteList polyline_, cross_;
    std::array<plat::ComPtr<CRCPI>, kSectionObjects> sections_;
    std::int32_t sectionCount_ = 0;
    plat::ComPtr<CCHGINF> toll_;

    std::vector<std::shared_ptr<CLinkMapDriver>> links_;

    // The progress window of the running calculation, and its cancel flag (shared with the
    // progress thread, which may outlive a closing that ran out of time).
    std::unique_ptr<CProgThread> progress_;
    std::shared_ptr<std::atomic<int>> cancel_ = std::make_shared<std::atomic<int>>(0);
};

const plat::TypeLibInfo& TypeLib();
const plat::ServerModule& Module();

template <class F>
void CQMRT20Ctrl::ForLinks(F f) {
    // A map view may unlink itself while it is called: walk a copy, in link order.
    const std::vector<std::shared_ptr<CLinkMapDriver>> v = links_;
    for (const auto& l : v) {
        bool linked = false;
        for (const auto& k : links_) linked = linked || k == l;
        if (linked && l->RouteId() != 0) f(*l);
    }
}


}  // namespace qmrt
