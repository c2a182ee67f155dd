// The route control's detail objects: the section figures object (101 per control, the distance
// and time of each section of the last server calculation) and the toll information object (the
// entrances, exits and charges of a route's toll sections for one vehicle body kind, from the
// route engine after a server calculation or from the toll records of a local one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dispatch.h"
#include "qmrtv20/heldrecords.h"

namespace qmrt {

inline constexpr const char* kProgIdTollInfo = "QMRT20.CHGINF";
inline constexpr plat::CLSID kClsidRCPI = plat::Guid("{9C4E2B20-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::IID kIidIRCPI = plat::Guid("{9C4E2B21-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::CLSID kClsidCHGINF = plat::Guid("{9C4E2B22-5A7D-4F31-8E62-1B3D7A0C5E20}");
inline constexpr plat::IID kIidICHGINF = plat::Guid("{9C4E2B23-5A7D-4F31-8E62-1B3D7A0C5E20}");

// The type name of a toll record array in a Variant.
inline constexpr const char* kTollRecordType = "TollRecord";

// The route engine's toll record of a local calculation: 84 bytes, four 14-byte name fields
// (route and gate at the entrance, route and gate at the exit; 12 text bytes and 2 zero bytes),
// then the charges of toll bodies 0 to 6 as unsigned 32-bit words.
inline constexpr std::size_t kTollRecordBytes = 84;
inline constexpr std::size_t kTollNameBytes = 14;
inline constexpr std::size_t kTollEntranceRoute = 0;
inline constexpr std::size_t kTollEntranceGate = 14;
inline constexpr std::size_t kTollExitRoute = 28;
inline constexpr std::size_t kTollExitGate = 42;
inline constexpr std::size_t kTollCharges = 56;

inline constexpr int kSectionObjects = 101;
inline constexpr int kBodyKinds = 6;

// The figures of one section between consecutive route points.
class CRCPI : public plat::DispatchObject {
public:
    static const plat::DispatchTable& Table();

    std::int32_t GetDistance() { return distance_; }
    std::int32_t GetTime() { return time_; }
    std::int32_t GetTollDistance() { return tollDistance_; }
    std::int32_t GetTollTime() { return tollTime_; }

    void Set(std::int32_t distance, std::int32_t time, std::int32_t tollDistance, std::int32_t tollTime) {
        distance_ = distance;
        time_ = time;
        tollDistance_ = tollDistance;
        tollTime_ = tollTime;
    }

protected:
    const plat::DispatchTable& DispTable() const override { return Table(); }

private:
    std::int32_t distance_ = 0, time_ = 0, tollDistance_ = 0, tollTime_ = 0;
};

// The toll information object. The record addresses it holds are checked against the records
// the route controls hold: it reads a route result or toll records only while they are held,
// and raises error 10001 instead once they were released or its control is gone.
class CCHGINF : public plat::DispatchObject {
public:
    static const plat::DispatchTable& Table();

    bool GetRouteServerUsed() { return serverUsed_; }
    void SetRouteServerUsed(bool v) { serverUsed_ = v; }
    // Takes a route result that a route control holds (or none: an empty slot or a null record).
    void SetRouteResult(plat::Variant* result);
    void SetBodyType(std::int32_t bodyKind) { body_ = bodyKind - 1; }
    void SetSectionNo(std::int32_t section) { section_ = section; }
    // Takes toll records that a route control holds, `count` of them at most as many as the
    // array has (none: an empty slot or a null record with a count of 0).
    void SetCliantInfo(plat::Variant* records, std::int32_t count);

    std::string EnterName();
    std::string EnterRosen();
    std::string EnterTime();
    std::string ExitName();
    std::string ExitRosen();
    std::string ExitTime();
    std::int32_t NormalCharge();
    std::int32_t ETCCharge();
    std::string ETCInfo();
    std::string ETCInfoDetail();
    std::int32_t GetTollWayChargeCount(std::int32_t bodyKind);
    std::string GetStartTime();

    // ---- The owning control's side ----
    void Attach(bool serverUsed, HeldRef tollRecords, std::int32_t count, HeldRef result);
    void Detach();
    // The control is gone: every reading member raises error 10001.
    void Orphan() {
        Detach();
        orphaned_ = true;
    }

protected:
    const plat::DispatchTable& DispTable() const override { return Table(); }

private:
    // Raises 10001 when the object's control is gone or a record it was given is released.
    void CheckLive() const;
    using EngineText = int (*)(const void*, std::int32_t, std::int32_t, char*);
    std::string ServerText(EngineText f) const;
    // The name field at `offset` of toll record `index` (0-based); empty when there is none.
    std::string RecordName(std::int32_t index, std::size_t offset) const;
    std::string LocalName(std::size_t offset, bool exit) const;

    bool serverUsed_ = false;
    bool orphaned_ = false;
    std::int32_t body_ = 0;
    std::int32_t section_ = 0;
    HeldRef result_{};
    HeldRef tolls_{};
    std::int32_t tollCount_ = 0;
};

}  // namespace qmrt
