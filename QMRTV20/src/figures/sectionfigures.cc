// The section figures objects and the control's members around them: the figures of each
// section loaded from a server calculation's result (objects beyond its section count keep
// theirs), set to 0 by ClearRoute, which keeps the section count.
#include "ovrtectrl.h"
#include "qmrtv20/errors.h"
#include "qmrtv20/figures.h"
#include "qmrtv20/qmrtctrl.h"

namespace qmrt {

using namespace plat;

const DispatchTable& CRCPI::Table() {
    using C = CRCPI;
    static const DispatchTable t("IRCPI", kIidIRCPI, {
        PropertyGet<&C::GetDistance>("Distance", 1),
        PropertyGet<&C::GetTime>("Time", 2),
        PropertyGet<&C::GetTollDistance>("TollDistance", 3),
        PropertyGet<&C::GetTollTime>("TollTime", 4),
    });
    return t;
}

Variant CQMRT20Ctrl::GetRouteCalcPointInfo(std::int32_t index) {
    if (index < 0 || index >= kSectionObjects)
        Refuse(std::string(kTextIndex) + "(0-" + std::to_string(kSectionObjects - 1) + ")");
    return Variant::Dispatch(sections_[static_cast<std::size_t>(index)].get());
}

bool CQMRT20Ctrl::LoadCalcPointInfo() {
    std::uint32_t distance[kSectionObjects] = {}, time[kSectionObjects] = {}, highwayDistance[kSectionObjects] = {},
                  highwayTime[kSectionObjects] = {};
    const int n = OVRteGetRouteCalcPointInfo(result_, 1, distance, time, highwayDistance, highwayTime);
    sectionCount_ = n;
    if (n < 0) return false;
    for (int i = 0; i < n && i < kSectionObjects; ++i)
        sections_[static_cast<std::size_t>(i)]->Set(static_cast<std::int32_t>(distance[i]), static_cast<std::int32_t>(time[i]),
                                                     static_cast<std::int32_t>(highwayDistance[i]),
                                                     static_cast<std::int32_t>(highwayTime[i]));
    return true;
}

void CQMRT20Ctrl::ZeroSectionFigures() {
    for (ComPtr<CRCPI>& s : sections_) s->Set(0, 0, 0, 0);
}

}  // namespace qmrt
