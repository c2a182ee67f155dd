// The toll information object: its members read the route engine's toll accessors after a
// server calculation and the toll records after a local one, only while those records are held.
// Also the control's members that hand it out.
#include <algorithm>
#include <cstring>

#include "ovrtectrl.h"
#include "qmrtv20/errors.h"
#include "qmrtv20/figures.h"
#include "qmrtv20/qmrtctrl.h"

namespace qmrt {

using namespace plat;

namespace {

// Size of the buffer handed to the engine's text accessors. The last byte is set to zero after
// each call, so at most 259 bytes of text come through.
constexpr std::size_t kEngineText = 260;

}  // namespace

const DispatchTable& CCHGINF::Table() {
    using C = CCHGINF;
    static const DispatchTable t("ICHGINF", kIidICHGINF, {
        Property<&C::GetRouteServerUsed, &C::SetRouteServerUsed>("RouteServerUsed", 1),
        Method<&C::SetRouteResult>("SetRouteResult", 2, {"pvResult"}),
        Method<&C::EnterName>("EnterName", 3),
        Method<&C::SetBodyType>("SetBodyType", 4, {"nBodyKind"}),
        Method<&C::SetSectionNo>("SetSectionNo", 5, {"nSectionNo"}),
        Method<&C::EnterRosen>("EnterRosen", 6),
        Method<&C::EnterTime>("EnterTime", 7),
        Method<&C::ExitName>("ExitName", 8),
        Method<&C::ExitRosen>("ExitRosen", 9),
        Method<&C::ExitTime>("ExitTime", 10),
        Method<&C::NormalCharge>("NormalCharge", 11),
        Method<&C::ETCCharge>("ETCCharge", 12),
        Method<&C::ETCInfo>("ETCInfo", 13),
        Method<&C::ETCInfoDetail>("ETCInfoDetail", 14),
        Method<&C::GetTollWayChargeCount>("GetTollWayChargeCount", 15, {"nBodyKind"}),
        Method<&C::SetCliantInfo>("SetCliantInfo", 16, {"pvChargInfo", "mSectionNum"}),
        Method<&C::GetStartTime>("GetStartTime", 17),
    });
    return t;
}

// An empty variant and a result record without data both mean "no result" and drop the reference.
// Anything else has to be a result record whose address FindHeld knows; a refused value leaves the
// earlier reference in place, since result_ is assigned last.
void CCHGINF::SetRouteResult(Variant* slot) {
    if (orphaned_) RefuseNoResult();
    const Variant v = slot ? slot->Value() : Variant();
    if (v.IsEmpty() || (v.vt() == VT_RECORD && v.record().type == kRouteResultType && !v.record().data)) {
        result_ = {};
        return;
    }
    if (v.vt() != VT_RECORD || v.record().type != kRouteResultType) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    const std::optional<HeldRef> held = FindHeld(HeldKind::RouteResult, v.record().data);
    if (!held) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    result_ = *held;
}

void CCHGINF::SetCliantInfo(Variant* slot, std::int32_t count) {
    if (orphaned_) RefuseNoResult();
    const Variant v = slot ? slot->Value() : Variant();
    const bool none = v.IsEmpty() || (v.vt() == VT_RECORD && v.record().type == kTollRecordType && !v.record().data);
    if (none) {
        // No records goes only with a count of 0, so tollCount_ cannot promise records that tolls_
        // does not have.
        if (count != 0) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
        tolls_ = {};
        tollCount_ = 0;
        return;
    }
    if (v.vt() != VT_RECORD || v.record().type != kTollRecordType || count < 0)
        ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    std::size_t bytes = 0;
    const std::optional<HeldRef> held = FindHeld(HeldKind::TollRecords, v.record().data, &bytes);
    const std::size_t need = static_cast<std::size_t>(count) * kTollRecordBytes;
    // The count has to fit both the held block and the size stated in the record. A negative count
    // was refused above, so the cast to an unsigned size keeps its value. Nothing is assigned
    // before this check, and a refused call leaves the earlier records and count as they were.
    if (!held || need > bytes || need > v.record().size) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    tolls_ = *held;
    tollCount_ = count;
}

// Takes the references as given, without the lookups of the two setters. The count is forced to 0
// when there are no records, because the readers take a tollCount_ above 0 as the sign that there
// is something to index.
void CCHGINF::Attach(bool serverUsed, HeldRef tollRecords, std::int32_t count, HeldRef result) {
    serverUsed_ = serverUsed;
    tolls_ = tollRecords;
    tollCount_ = tollRecords.None() ? 0 : count;
    result_ = result;
}

// Leaves the mode, section and body kind alone. With both references gone CheckLive has nothing to
// test, so unless the object is orphaned the members answer empty texts and 0 instead of refusing.
void CCHGINF::Detach() {
    result_ = {};
    tolls_ = {};
    tollCount_ = 0;
}

// Runs first in the reading members. Only the reference that belongs to the current mode is
// tested: the result after a server calculation, the toll records after a local one. A reference
// that was never set passes and reads as empty; one that is set but no longer held is refused.
void CCHGINF::CheckLive() const {
    if (orphaned_) RefuseNoResult();
    if (serverUsed_) {
        if (!result_.None() && !IsHeld(HeldKind::RouteResult, result_)) RefuseNoResult();
    } else {
        if (!tolls_.None() && !IsHeld(HeldKind::TollRecords, tolls_)) RefuseNoResult();
    }
}

// Shared path of the engine's text accessors, which differ only in the function passed in. Without
// a result the call is skipped and the zeroed buffer gives an empty text.
std::string CCHGINF::ServerText(EngineText f) const {
    char text[kEngineText] = {};
    if (!result_.None()) f(result_.data, section_, body_, text);
    text[kEngineText - 1] = '\0';
    return text;
}

// Offset is the field's byte position inside a record, so index 2 reads at 2 * kTollRecordBytes +
// offset. The length search stops at kTollNameBytes: a name that fills its field without a closing
// zero does not run into the next field.
std::string CCHGINF::RecordName(std::int32_t index, std::size_t offset) const {
    if (tolls_.None() || index < 0 || index >= tollCount_) return {};
    const char* field = static_cast<const char*>(tolls_.data) + static_cast<std::size_t>(index) * kTollRecordBytes + offset;
    return std::string(field, strnlen(field, kTollNameBytes));
}

// The section's record, or for section 0 the first record's entrance and the last one's exit.
std::string CCHGINF::LocalName(std::size_t offset, bool exit) const {
    if (tollCount_ == 0 || section_ < 0 || section_ > tollCount_) return {};
    // Sections count from 1 and records from 0. With three records, section 2 reads record 1 for
    // both ends, while section 0 reads record 0 for the entrance and record 2 for the exit.
    const std::int32_t index = section_ != 0 ? section_ - 1 : exit ? tollCount_ - 1 : 0;
    return RecordName(index, offset);
}

std::string CCHGINF::EnterName() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetEnterName) : LocalName(kTollEntranceGate, false);
}

std::string CCHGINF::EnterRosen() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetEnterRosen) : LocalName(kTollEntranceRoute, false);
}

// Times come from the engine only. After a local calculation the answer is an empty text, though
// CheckLive still refuses when the toll records are gone.
std::string CCHGINF::EnterTime() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetEnterTime) : std::string();
}

std::string CCHGINF::ExitName() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetExitName) : LocalName(kTollExitGate, true);
}

std::string CCHGINF::ExitRosen() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetExitRosen) : LocalName(kTollExitRoute, true);
}

std::string CCHGINF::ExitTime() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetExitTime) : std::string();
}

std::string CCHGINF::ETCInfo() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetETCInfo) : std::string();
}

std::string CCHGINF::ETCInfoDetail() {
    CheckLive();
    return serverUsed_ ? ServerText(&OVRteGetETCDetailInfo) : std::string();
}

std::int32_t CCHGINF::NormalCharge() {
    CheckLive();
    if (serverUsed_) return result_.None() ? 0 : OVRteGetNormalCharge(result_.data, section_, body_);
    // body_ counts from 0, as the engine accessors take it, while the charges in a record are
    // numbered from 1.
    const std::int32_t kind = body_ + 1;
    if (kind < 1 || kind > kBodyKinds || tollCount_ == 0 || section_ < 0 || section_ > tollCount_ || tolls_.None())
        return 0;
    const auto charge = [&](std::int32_t index) {
        std::uint32_t c = 0;
        // Copied bytewise because the charge sits at a computed byte offset, which need not be
        // aligned for a 32-bit read. Kind 1 lies 4 bytes past kTollCharges.
        std::memcpy(&c,
                    static_cast<const char*>(tolls_.data) + static_cast<std::size_t>(index) * kTollRecordBytes +
                        kTollCharges + 4 * static_cast<std::size_t>(kind),
                    sizeof c);
        return static_cast<std::uint64_t>(c);
    };
    std::uint64_t sum = 0;
    if (section_ != 0) {
        sum = charge(section_ - 1);
    } else {
        // Section 0 is the whole route: the sum of all records. Adding in 64 bits keeps 32-bit
        // charges from wrapping.
        for (std::int32_t i = 0; i < tollCount_; ++i) sum += charge(i);
    }
    // Capped to the largest signed 32-bit value. Two charges of 1,500,000,000 add up to
    // 3,000,000,000 and return 2,147,483,647; a plain cast would turn negative.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(sum, 0x7FFFFFFF));
}

std::int32_t CCHGINF::ETCCharge() {
    CheckLive();
    if (serverUsed_) return result_.None() ? 0 : OVRteGetETCCharge(result_.data, section_, body_);
    return 0;
}

// After a local calculation the records' count, or the engine's -1 when the body kind could not
// price the route's tolls: a route whose tolls are unknown does not read as one without tolls.
std::int32_t CCHGINF::GetTollWayChargeCount(std::int32_t bodyKind) {
    CheckLive();
    // The caller's body kinds start at 1 and the engine's at 0, so kind 1 is passed as 0.
    if (serverUsed_) return result_.None() ? 0 : OVRteTollWayChargeCount(result_.data, bodyKind - 1);
    if (!result_.None() && OVRteTollWayChargeCount(result_.data, bodyKind - 1) < 0) return -1;
    return tollCount_;
}

// Belongs to the whole result: neither section nor body kind is passed on.
std::string CCHGINF::GetStartTime() {
    CheckLive();
    if (!serverUsed_ || result_.None()) return {};
    char text[kEngineText] = {};
    OVRteGetStartTime(result_.data, text);
    text[kEngineText - 1] = '\0';
    return text;
}

// ---- The control's members ----

namespace {

void CheckBodyKind(std::int32_t kind) {
    if (kind < 1 || kind > kBodyKinds) Refuse(std::string(kTextIndex) + "(1-" + std::to_string(kBodyKinds) + ")");
}

}  // namespace

std::int32_t CQMRT20Ctrl::TollWayChargeCount(std::int32_t bodyKind) {
    CheckBodyKind(bodyKind);
    return toll_->GetTollWayChargeCount(bodyKind);
}

// Hands out the control's one toll object, not a copy. A later call with another kind or index
// also changes what an object handed out earlier reads.
Variant CQMRT20Ctrl::TollWayChargeInfo(std::int32_t bodyKind, std::int32_t index) {
    if (!result_) RefuseNoResult();
    CheckBodyKind(bodyKind);
    // An unpriced route (count -1) still hands out section 0, the whole route, as before.
    const std::int32_t count = std::max(toll_->GetTollWayChargeCount(bodyKind), 0);
    // The count itself is a valid index because 0 stands for the whole route: with 3 sections, 0
    // to 3 are accepted.
    if (index < 0 || index > count) Refuse(std::string(kTextIndex) + "(0-" + std::to_string(count) + ")");
    toll_->SetBodyType(bodyKind);
    toll_->SetSectionNo(index);
    return Variant::Dispatch(toll_.get());
}

// The mode is asked first, so after a local calculation the answer is an empty text without
// GetStartTime's check of the toll records.
std::string CQMRT20Ctrl::StartTime() { return toll_->GetRouteServerUsed() ? toll_->GetStartTime() : std::string(); }

}  // namespace qmrt
