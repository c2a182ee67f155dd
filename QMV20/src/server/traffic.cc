// The map view control's traffic members: fetching and clearing the traffic information, the
// switches and colours of what is shown, and the hit test on it. The engine keeps the real
// settings of each map; the control keeps copies that answer the getters and go back whole with
// every change.
#include <cstring>

#include "ctrl_util.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/traffic.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// Road kinds and jam kinds are counted 1..4 by the container.
bool KindInRange(std::int32_t k) { return k >= 1 && k <= 4; }

// Hit kinds of GetHitTrfInfomation: 7 regulations, 8 obstacles, 9 parking, 10 areas.
constexpr std::int32_t kFirstHitKind = 7;
constexpr std::size_t kHitTextBytes = 4096;

}  // namespace

// Reloads the control's copies from the engine's settings of this map. The jam, regulation and
// obstacle setters change one element and send the whole array back, so a stale copy would
// overwrite the settings of the other road kinds at the next change.
void CQMV20Ctrl::TakeTrafficSettings() {
    OVTrfGetJamInfo(mapId_, trfJamMasks_);
    OVTrfGetRegInfo(mapId_, trfReg_);
    OVTrfGetObsInfo(mapId_, trfObs_);
    OVTrfGetSaPaInfo(mapId_, &trfSaPa_);
    OVTrfGetParkInfo(mapId_, &trfPark_);
}

// Starts the first of two requests and returns before any data is there. OnTrafficTime answers a
// zero result by asking for the data itself, and OnTrafficData then redraws the map. True means
// the engine took the request.
bool CQMV20Ctrl::GetTrafficInfomation() {
    if (!p_.trfServerUsed) return false;
    return OVTrfGetTimeInfomation(mapId_, Window(), WM_TRFTIMEINFO) != 0;
}

bool CQMV20Ctrl::ClearTrafficInfomation() {
    const int r = OVTrfDeleteInfomation(mapId_);
    OVMapUpdate(mapId_, 0);
    return r != 0;
}

// Each road kind has one mask with a bit per jam kind, both counted from 1. Road kind 2 with jam
// kind 3 reads element 1, bit 2, which is the value 4. When a kind is out of range, *visible is
// left untouched.
bool CQMV20Ctrl::GetTrafficJamInfomation(std::int32_t roadKind, std::int32_t jamKind, bool* visible) {
    if (!KindInRange(roadKind) || !KindInRange(jamKind)) return false;
    *visible = (trfJamMasks_[roadKind - 1] >> (jamKind - 1) & 1u) != 0;
    return true;
}

bool CQMV20Ctrl::SetTrafficJamInfomation(std::int32_t roadKind, std::int32_t jamKind, bool visible) {
    if (!KindInRange(roadKind) || !KindInRange(jamKind)) return false;
    const std::uint32_t bit = 1u << (jamKind - 1);
    std::uint32_t& mask = trfJamMasks_[roadKind - 1];
    // The engine takes the whole array, so the change is made in place first and this word is kept
    // to undo it exactly.
    const std::uint32_t before = mask;
    if (visible)
        mask |= bit;
    else
        mask &= ~bit;
    // The copies answer the getters: a value the engine refused is not kept.
    if (OVTrfSetJamInfo(mapId_, trfJamMasks_) == 0) {
        mask = before;
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::GetTrafficRegInfomation(std::int32_t roadKind, bool* visible) {
    if (!KindInRange(roadKind)) return false;
    *visible = trfReg_[roadKind - 1] != 0;
    return true;
}

// One switch drives both regulations and obstacles, but the engine takes them in two calls that
// can fail separately.
bool CQMV20Ctrl::SetTrafficRegInfomation(std::int32_t roadKind, bool visible) {
    if (!KindInRange(roadKind)) return false;
    const std::int32_t regBefore = trfReg_[roadKind - 1], obsBefore = trfObs_[roadKind - 1];
    trfReg_[roadKind - 1] = visible ? 1 : 0;
    trfObs_[roadKind - 1] = visible ? 1 : 0;
    const bool reg = OVTrfSetRegInfo(mapId_, trfReg_) != 0;
    const bool obs = OVTrfSetObsInfo(mapId_, trfObs_) != 0;
    // Each copy is rolled back on its own. If regulations are taken and obstacles refused, the
    // regulation change stays and is redrawn, yet the method returns false.
    if (!reg) trfReg_[roadKind - 1] = regBefore;
    if (!obs) trfObs_[roadKind - 1] = obsBefore;
    if (reg || obs) OVMapUpdate(mapId_, 0);
    return reg && obs;
}

bool CQMV20Ctrl::GetTrafficSAPAInfomation(bool* visible) {
    *visible = trfSaPa_ != 0;
    return true;
}

bool CQMV20Ctrl::SetTrafficSAPAInfomation(bool visible) {
    // Kept because the member is changed before the engine is asked; a refusal puts it back so
    // that the getter still agrees with the map.
    const std::int32_t before = trfSaPa_;
    trfSaPa_ = visible ? 1 : 0;
    if (OVTrfSetSaPaInfo(mapId_, trfSaPa_) == 0) {
        trfSaPa_ = before;
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::GetTrafficParkInfomation(bool* visible) {
    *visible = trfPark_ != 0;
    return true;
}

bool CQMV20Ctrl::SetTrafficParkInfomation(bool visible) {
    const std::int32_t before = trfPark_;
    trfPark_ = visible ? 1 : 0;
    if (OVTrfSetParkInfo(mapId_, trfPark_) == 0) {
        trfPark_ = before;
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

namespace {

// The palette cell of a column and row; 0 with the error recorded when either is outside the
// grid (the column is checked first).
std::uint8_t CellOf(CQMV20Ctrl& ctrl, std::int32_t col, std::int32_t row) {
    std::int32_t cell = 0;
    // Returning 0 for failure works because valid cells are numbered from 1, and the 252 cells of
    // the palette fit the 8-bit result.
    if (!ctrl.ColRowCheck(col, row, &cell)) return 0;
    return static_cast<std::uint8_t>(cell);
}

}  // namespace

bool CQMV20Ctrl::GetTrafficJamColor(std::int32_t jamKind, std::int32_t* col, std::int32_t* row) {
    if (!KindInRange(jamKind)) return false;
    std::uint32_t cell = 0;
    // The engine counts jam kinds from 0 here, so jam kind 1 is sent as 0. Success is exactly 1,
    // unlike the visibility calls, where any non-zero value will do.
    if (OVTrfGetJamColor(mapId_, jamKind - 1, &cell) != 1) {
        RaiseMapError();
        return false;
    }
    PalID2ColRow(static_cast<std::int32_t>(cell), col, row);
    return true;
}

bool CQMV20Ctrl::SetTrafficJamColor(std::int32_t jamKind, std::int32_t col, std::int32_t row) {
    if (!KindInRange(jamKind)) return false;
    const std::uint8_t cell = CellOf(*this, col, row);
    // ColRowCheck has already recorded the error, so RaiseMapError is left to failures of the
    // engine's own call.
    if (cell == 0) return false;
    if (OVTrfSetJamColor(mapId_, jamKind - 1, cell) != 1) {
        RaiseMapError();
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

bool CQMV20Ctrl::GetTrafficRegColor(std::int32_t* col, std::int32_t* row) {
    std::uint32_t cell = 0;
    if (OVTrfGetRegColor(mapId_, &cell) != 1) {
        RaiseMapError();
        return false;
    }
    PalID2ColRow(static_cast<std::int32_t>(cell), col, row);
    return true;
}

bool CQMV20Ctrl::SetTrafficRegColor(std::int32_t col, std::int32_t row) {
    const std::uint8_t cell = CellOf(*this, col, row);
    if (cell == 0) return false;
    if (OVTrfSetRegColor(mapId_, cell) != 1) {
        RaiseMapError();
        return false;
    }
    OVMapUpdate(mapId_, 0);
    return true;
}

// Counts what lies under a point and keeps the four counts in trfHits_, in the order of hit kinds
// 7 to 10. GetHitTrfInfomation checks its index against them, so this method has to run first.
bool CQMV20Ctrl::HitCheckTrfByPoint(const std::string& x, const std::string& y,
                                    std::int32_t* regulations, std::int32_t* obstacles,
                                    std::int32_t* parking, std::int32_t* areas) {
    int r = 0, o = 0, p = 0, s = 0;
    if (OVTrfHitByPoint(mapId_, x.c_str(), y.c_str(), &r, &o, &p, &s) == 0) return false;
    trfHits_[0] = r;
    trfHits_[1] = o;
    trfHits_[2] = p;
    trfHits_[3] = s;
    *regulations = r;
    *obstacles = o;
    *parking = p;
    *areas = s;
    return true;
}

bool CQMV20Ctrl::GetHitTrfInfomation(std::int32_t kind, std::int32_t index, std::string* info1,
                                     std::string* info2, std::string* info3, std::string* info4) {
    if (kind < kFirstHitKind || kind > kFirstHitKind + 3) return false;
    // Kind 8 reads trfHits_[1]; if the last hit test found 3 obstacles, indexes 0 to 2 pass and 3
    // is refused.
    if (index < 0 || index >= trfHits_[kind - kFirstHitKind]) return false;
    std::string texts[4];
    // The engine writes straight into these buffers. They are zero-filled first, so a text it
    // leaves unwritten holds nothing but zero bytes.
    for (auto& t : texts) t.assign(kHitTextBytes, '\0');
    // The engine takes the index before the kind, the reverse of this method's own order. The
    // outputs are assigned after success, so a failure leaves them as they were.
    if (OVTrfGetHitInfomaion(mapId_, index, kind, texts[0].data(), texts[1].data(),
                             texts[2].data(), texts[3].data()) == 0)
        return false;
    *info1 = Text(texts[0].data(), kHitTextBytes);
    *info2 = Text(texts[1].data(), kHitTextBytes);
    *info3 = Text(texts[2].data(), kHitTextBytes);
    *info4 = Text(texts[3].data(), kHitTextBytes);
    return true;
}

}  // namespace qmv20
