// The BearingList automation object: an ordered list of positions (a longitude and a latitude
// text each) that a container fills and hands to HitCheckUnitByPolygon as the polygon of the
// hit test. Creatable by its ProgID "QM.BearingListV20"; the library stays loaded while one
// exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/server.h"

namespace qmv20 {

inline constexpr plat::CLSID kClsidBearingList = plat::Guid("{6F0B39E2-4F0B-4C55-9C2E-0C8A1D2B7E41}");
inline constexpr plat::IID kIidIBearingList = plat::Guid("{2C9D4A37-8E1B-4F6A-A3D5-7B1E9C0F5A62}");
inline constexpr const char* kBearingListProgId = "QM.BearingListV20";

// The message of a polygon that is no BearingList.
inline constexpr std::uint32_t kMsgBadBearingList = 20016;
// The SCODE of a position text the extension library refuses.
inline constexpr plat::SCODE kScBadPointText = static_cast<plat::SCODE>(0x80030057);

// One point of the list: two terminated texts.
struct BearingListEntry {
    char x[32];
    char y[32];
};

class C_BearingList final : public plat::DispatchObject {
public:
    static plat::IUnknown* CreateInstance();
    static plat::ComPtr<C_BearingList> Create();
    // The list behind a dispatch pointer when it is a BearingList of this library; null
    // otherwise.
    static C_BearingList* FromDispatch(plat::IDispatch* d);

    std::int32_t GetPointCount();
    void AddPoint(const plat::Bstr& x, const plat::Bstr& y);
    void RemovePoint(std::int32_t index);
    void ClearPoint();
    plat::Bstr GetxPoint(std::int16_t index);
    void SetxPoint(std::int16_t index, const plat::Bstr& x);
    plat::Bstr GetyPoint(std::int16_t index);
    void SetyPoint(std::int16_t index, const plat::Bstr& y);

    const std::vector<BearingListEntry>& Entries() const { return entries_; }
    // The polygon block of the engine's hit test, zero-filled: the count, the points (each text
    // in a 16-byte field), then 32 spare zero bytes.
    std::vector<std::uint32_t> PolygonBlock() const;
    // The member table of I_BearingList.
    static const plat::DispatchTable& Table();

protected:
    const plat::DispatchTable& DispTable() const override;

private:
    C_BearingList() = default;
    const BearingListEntry& At(std::int32_t index) const;
    std::vector<BearingListEntry> entries_;
};

// Registration data of the class: its class entry and its types (interface and coclass).
plat::ClassDef BearingListClass();
std::vector<const plat::TypeInfo*> BearingListTypes();

}  // namespace qmv20
