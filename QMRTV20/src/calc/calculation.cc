// The route control's calculation: the request record written from its options and enabled
// points, the local or server calculation through the route engine, the one result it holds,
// the figures derived from it, and the pushes of the result to the linked maps.
#include <cstring>

#include "platform/modal.h"
#include "platform/text.h"
#include "qmrtv20/errors.h"
#include "qmrtv20/qmrtctrl.h"

namespace qmrt {

using namespace plat;

namespace {

// The code for a calculation that the control itself ends: the progress window could not start,
// Cancel was clicked, a server route gave no distance or section figures, or an exception was
// caught. Any other nonzero code comes from the route engine unchanged.
constexpr std::int32_t kControlFailure = -1;
constexpr const char* kTextCalculating = "経路計算中.......";
constexpr const char* kTextAnalysing = "計算結果解析中.......";

// A text into a fixed field: bounded, terminated, never cutting a double-byte character.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
    Cp932Copy(field, N, text);
}

// An option that is switched off gives 3 whatever the preference says. With the defaults, toll
// roads (used and preferred) give 1 and ferries (used, not preferred) give 2.
std::uint8_t UseByte(bool use, bool preferred) { return !use ? 3 : preferred ? 1 : 2; }

}  // namespace

void CQMRT20Ctrl::BuildCalcRequest(RteCalcRequest& r, std::uint32_t& routeDataNo) const {
    // Whatever is not written below must read as zero, disabled points included.
    std::memset(&r, 0, sizeof r);
    // For a server calculation the field stays empty here; RunCalculation puts the server URL into
    // it.
    if (!routeServerUsed_) Put(r.dataPath, routeDataFolder_);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const CRTPT& p = *points_[i];
        // Points keep their slot number in the request: a disabled one leaves an empty entry and
        // the later ones do not move up.
        if (!p.Enabled()) continue;
        Put(r.points[i].x, p.X());
        Put(r.points[i].y, p.Y());
    }
    r.startRoad = static_cast<std::uint8_t>(startRoad_);
    r.goalRoad = static_cast<std::uint8_t>(goalRoad_);
    r.directionEffective = dirEffective_ ? 1 : 0;
    // The range check keeps the product within a byte: 7 gives 224, while 8 would give 256.
    // Anything outside 0 to 7 is sent as 0.
    r.direction = direction_ >= 0 && direction_ <= 7 ? static_cast<std::uint8_t>(direction_ * 32) : 0;
    r.tollRoadUse = UseByte(useTallWay_, tallWay_);
    r.classWeightingOff = 0;
    r.narrowWay = narrowWay_ ? 1 : 0;
    r.ferryUse = UseByte(useFerry_, ferry_);
    r.distancePriority = calcMethod_ == 2 ? 1 : 0;
    r.drgsFlag = static_cast<std::uint8_t>(drgsFlag_);
    // A travel time option that is set goes out one lower (1 as 0, 2 as 1); at 0 the DRGS flag
    // decides between 1 and 0.
    r.travelTime = static_cast<std::uint8_t>(trvTime_ != 0 ? trvTime_ - 1 : drgsFlag_ != 0 ? 1 : 0);
    r.timeKind = static_cast<std::uint8_t>(timeKind_);
    Put(r.time, time_);
    r.avoidRoad = avoidRoad_ ? 1 : 0;
    // The file named when the property was set; a path the field cannot hold whole is left out
    // (the calculation then runs without the list), never cut to name another file.
    if (avoidRoad_ && avoidRoadPath_.size() < sizeof r.avoidRoadFile) Put(r.avoidRoadFile, avoidRoadPath_);
    r.proxyNameUsed = proxyNameUsed_ ? 1 : 0;
    Put(r.proxyName, proxyName_);
    // Kind and detail become one two-digit number: kind 2 with detail 1 gives 21. Kind 0 gives 0
    // whatever the detail is.
    routeDataNo = useDataKind_ != 0 ? static_cast<std::uint32_t>(useDataKind_ * 10 + useDataDetail_) : 0;
}

// Overwrites the fields without freeing what they held, so ReleaseResult must have run before, as
// Calc sees to.
void CQMRT20Ctrl::HoldResult(void* result, std::uint32_t size, void* tollRecords, std::uint32_t tollCount) {
    result_ = result;
    resultSize_ = result ? size : 0;
    tollRecords_ = tollRecords;
    tollCount_ = tollRecords ? tollCount : 0;
    heldResult_ = HoldRecord(HeldKind::RouteResult, result_, resultSize_);
    heldTolls_ = HoldRecord(HeldKind::TollRecords, tollRecords_,
                            static_cast<std::size_t>(tollCount_) * kTollRecordBytes);
}

void CQMRT20Ctrl::ReleaseResult() {
    // Nothing reads the blocks once they are no longer held: the toll information object lets
    // go of them. The lists are copies and stay until they are filled again.
    toll_->Detach();
    // The references are dropped before the memory is freed, so that no lookup finds an address
    // whose block is already gone.
    DropRecord(heldResult_);
    DropRecord(heldTolls_);
    heldResult_ = {};
    heldTolls_ = {};
    // With neither block held there is nothing to free, so a second release in a row does no harm;
    // Calc relies on this.
    if (result_ || tollRecords_) OVRteFreeResult(result_, tollRecords_);
    result_ = nullptr;
    resultSize_ = 0;
    tollRecords_ = nullptr;
    tollCount_ = 0;
    roadKind_.fill(0);
}

// Fills f in two stages: the section count as soon as the engine returns, the other figures only
// when written becomes true. A server route can set written and still answer a failure code.
std::int32_t CQMRT20Ctrl::RunCalculation(Figures& f, bool sep, bool* written) {
    *written = false;
    if (!StartProgress()) return kControlFailure;
    // The progress window closes however the sequence ends.
    struct Closing {
        CQMRT20Ctrl* c;
        ~Closing() { c->CloseProgress(); }
    } closing{this};
    ShowProgressText(Sjis(kTextCalculating), 0);
    RteCalcRequest request;
    std::uint32_t routeDataNo = 0;
    BuildCalcRequest(request, routeDataNo);
    summary_.fill(0);
    toll_->Detach();

    std::int32_t code = 0;
    std::uint32_t sections = 0;
    void* result = nullptr;
    std::uint32_t size = 0;
    std::uint32_t tollCount = 0;
    void* tolls = nullptr;
    if (routeServerUsed_) {
        Put(request.dataPath, routeServerUrl_);
        code = OVRteCalculationServer(&request, &result, &size, &sections);
    } else {
        // Only this branch fills the summary and the toll records, and only the server branch the
        // section count, so a local route reports 0 sections.
        code = OVRteCalculationClient(&request, &routeDataNo, &result, &size, summary_.data(), &tollCount, &tolls);
    }
    // Whatever block the engine handed back is held, also after a failure code.
    HoldResult(result, size, tolls, tollCount);
    f.sections = static_cast<std::int32_t>(sections);
    // Cancel does not stop the engine: its route stays held, but nothing is made of it.
    if (IsCancelled()) {
        if (!sep) MessageBox(Window(), Sjis(kTextCancelled), "", MB_OK);
        return kControlFailure;
    }
    if (code != 0) return code;
    ShowProgressText(Sjis(kTextAnalysing), 0);

    if (routeServerUsed_) {
        f.time = OVRteGetTime(result_, 1);
        f.distance = OVRteGetDistance(result_, 1);
        // A missing distance fails the calculation, but the figures still count as written and
        // reach the caller.
        if (f.distance == -1) code = kControlFailure;
        if (sep) {
            f.highwayTime = f.time != -1 ? OVRteGetHighWayTime(result_, 1) : -1;
            f.highwayDistance = OVRteGetHighWayDistance(result_, 1);
            if (f.highwayDistance == -1) code = kControlFailure;
        }
        *written = true;
        if (!LoadCalcPointInfo()) code = kControlFailure;
        if (code == 0) toll_->Attach(true, heldTolls_, static_cast<std::int32_t>(tollCount_), heldResult_);
        return code;
    }
    const auto s = [&](int k) { return static_cast<std::int32_t>(summary_[static_cast<std::size_t>(k)]); };
    // The loops below add to the entries, so they must start from zero. Kind 0 is the total of
    // kinds 1 to 6 and has to be summed last.
    roadKind_.fill(0);
    roadKind_[1] = s(5) + s(6);
    roadKind_[2] = s(7) + s(8);
    for (int k = 10; k <= 34; k += 2) roadKind_[3] += s(k);
    roadKind_[4] = s(9);
    roadKind_[5] = s(11) + s(13) + s(15) + s(17);
    for (int k = 21; k <= 33; k += 2) roadKind_[6] += s(k);
    for (int k = 1; k <= 6; ++k) roadKind_[0] += roadKind_[static_cast<std::size_t>(k)];
    f.time = s(0) + s(1);
    f.distance = roadKind_[0];
    f.highwayTime = s(0);
    // Kinds 1 to 3 count as highway: with 1000, 500 and 200 there and 300 in kind 5, the distance
    // is 2000 and the highway distance 1700.
    f.highwayDistance = roadKind_[1] + roadKind_[2] + roadKind_[3];
    *written = true;
    toll_->Attach(false, heldTolls_, static_cast<std::int32_t>(tollCount_), heldResult_);
    return code;
}

void CQMRT20Ctrl::PushResult(bool clear) {
    ForLinks([&](CLinkMapDriver& l) {
        l.SetRouteResultInMap(clear ? nullptr : result_, clear ? 0 : resultSize_);
        if (!clear) l.RouteResultVisibleInMap(inMapVisible_);
    });
}

// Common path of all eight calculation methods. With keep the result stays held and goes to the
// linked maps; without it only the figures in f survive. No exception leaves this method.
std::int32_t CQMRT20Ctrl::Calc(bool keep, bool sep, Figures& f, bool* written) {
    *written = false;
    try {
        ReleaseResult();
        // A kept calculation clears the maps first, so after a failure they show no route. One
        // that is not kept leaves the maps alone.
        if (keep) PushResult(true);
        const std::int32_t code = RunCalculation(f, sep, written);
        // Runs before the code is checked, because a failed or cancelled calculation can hold a
        // block too.
        if (!keep) ReleaseResult();
        if (code != 0) return code;
        if (keep) PushResult(false);
        return 0;
    } catch (...) {
        return kControlFailure;
    }
}

namespace {

void Out(std::int32_t* p, std::int32_t v) {
    if (p) *p = v;
}

// A script host's output: a long, initialised before the calculation runs.
struct VbsOut {
    explicit VbsOut(Variant* v) : var(v) {
        if (var) *var = Variant::I4(0);
    }
    ~VbsOut() {
        if (var) *var = Variant::I4(value);
    }
    Variant* var;
    std::int32_t value = 0;
};

}  // namespace

// The section count is handed out even on failure; time and distance keep the caller's values
// unless they were written.
std::int32_t CQMRT20Ctrl::CalcPlain(bool keep, std::int32_t* time, std::int32_t* distance, std::int32_t* sections) {
    Figures f;
    bool written = false;
    const std::int32_t code = Calc(keep, false, f, &written);
    Out(sections, f.sections);
    if (written) {
        Out(time, f.time);
        Out(distance, f.distance);
    }
    return code;
}

// Passing sep as true makes a server calculation ask for the highway figures, and leaves out the
// message box after a cancel.
std::int32_t CQMRT20Ctrl::CalcSep(bool keep, std::int32_t* time, std::int32_t* distance, std::int32_t* highwayTime,
                                  std::int32_t* highwayDistance, std::int32_t* sections) {
    Figures f;
    bool written = false;
    const std::int32_t code = Calc(keep, true, f, &written);
    Out(sections, f.sections);
    if (written) {
        Out(time, f.time);
        Out(distance, f.distance);
        Out(highwayTime, f.highwayTime);
        Out(highwayDistance, f.highwayDistance);
    }
    return code;
}

std::int32_t CQMRT20Ctrl::CalcRoute(std::int32_t* t, std::int32_t* d, std::int32_t* s) { return CalcPlain(true, t, d, s); }

std::int32_t CQMRT20Ctrl::CalcRoute2(std::int32_t* t, std::int32_t* d, std::int32_t* s) { return CalcPlain(false, t, d, s); }

std::int32_t CQMRT20Ctrl::CalcRouteSep(std::int32_t* t, std::int32_t* d, std::int32_t* ht, std::int32_t* hd,
                                       std::int32_t* s) {
    return CalcSep(true, t, d, ht, hd, s);
}

std::int32_t CQMRT20Ctrl::CalcRoute2Sep(std::int32_t* t, std::int32_t* d, std::int32_t* ht, std::int32_t* hd,
                                        std::int32_t* s) {
    return CalcSep(false, t, d, ht, hd, s);
}

std::int32_t CQMRT20Ctrl::CalcRouteVbs(Variant* t, Variant* d, Variant* s) {
    VbsOut a(t), b(d), c(s);
    return CalcPlain(true, &a.value, &b.value, &c.value);
}

std::int32_t CQMRT20Ctrl::CalcRoute2Vbs(Variant* t, Variant* d, Variant* s) {
    VbsOut a(t), b(d), c(s);
    return CalcPlain(false, &a.value, &b.value, &c.value);
}

std::int32_t CQMRT20Ctrl::CalcRouteSepVbs(Variant* t, Variant* d, Variant* ht, Variant* hd, Variant* s) {
    VbsOut a(t), b(d), c(ht), e(hd), g(s);
    return CalcSep(true, &a.value, &b.value, &c.value, &e.value, &g.value);
}

std::int32_t CQMRT20Ctrl::CalcRoute2SepVbs(Variant* t, Variant* d, Variant* ht, Variant* hd, Variant* s) {
    VbsOut a(t), b(d), c(ht), e(hd), g(s);
    return CalcSep(false, &a.value, &b.value, &c.value, &e.value, &g.value);
}

// Only a kept local calculation leaves distances here: ReleaseResult zeroes them, so after
// CalcRoute2 or a server route each kind answers 0, as does a kind out of range.
std::int32_t CQMRT20Ctrl::GetRoadKindDistance(std::int32_t kind) {
    if (kind < 0 || kind >= kRoadKinds) return 0;
    return roadKind_[static_cast<std::size_t>(kind)];
}

}  // namespace qmrt
