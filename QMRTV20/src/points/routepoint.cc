// The route point object: its checked setters, each pushing the point to the linked maps, and
// the block that carries it there.
#include "qmrtv20/routepoint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text.h"
#include "qmexv20.h"
#include "qmrtv20/qmrtctrl.h"
#include "qmrtv20/errors.h"

namespace qmrt {

using namespace plat;

namespace {

// A checked bearing text as CP932; refused with the Part's text otherwise.
std::string CheckedBearing(const Bstr& v, int (*check)(const char16_t*), const char* refusal) {
    const std::optional<std::string> text = v.ToCp932();
    if (!text || text->size() >= sizeof(BearingText) || check(v.c_str()) == 0) Refuse(refusal);
    return *text;
}

}  // namespace

const DispatchTable& CRTPT::Table() {
    using C = CRTPT;
    static const DispatchTable t("IRTPT", kIidIRTPT, {
        Property<&C::GetX, &C::SetX>("X", 1),
        Property<&C::GetY, &C::SetY>("Y", 2),
        Property<&C::GetCom, &C::SetCom>("Com", 3),
        Property<&C::GetEnabled, &C::SetEnabled>("Enabled", 4),
        Property<&C::GetComVisible, &C::SetComVisible>("ComVisible", 5),
    });
    return t;
}

void CRTPT::Push() {
    if (owner_) owner_->PushRoutePoint(slot_);
}

void CRTPT::SetX(const Bstr& v) {
    x_ = CheckedBearing(v, &ExCheckBearingX, kTextLongitude);
    Push();
}

void CRTPT::SetY(const Bstr& v) {
    y_ = CheckedBearing(v, &ExCheckBearingY, kTextLatitude);
    Push();
}

void CRTPT::SetCom(const std::string& v) {
    if (v.size() > kRoutePointCommentBytes - 1) {
        char text[160];
        std::snprintf(text, sizeof text, "%s(～%ubytes)", kTextRange, static_cast<unsigned>(kRoutePointCommentBytes - 1));
        Refuse(text);
    }
    com_ = v;
    Push();
}

void CRTPT::SetEnabled(bool v) {
    enabled_ = v;
    Push();
}

void CRTPT::SetComVisible(bool v) {
    comVisible_ = v;
    Push();
}

void CRTPT::Reset() {
    x_ = kDefaultPointX;
    y_ = kDefaultPointY;
    com_.clear();
    comVisible_ = false;
    enabled_ = false;
}

RoutePointBlock CRTPT::Block(bool iconVisible) const {
    RoutePointBlock b;
    std::memset(&b, 0, sizeof b);
    // Every stored text fits its field: the setters checked it.
    std::memcpy(b.position.x, x_.data(), std::min(x_.size(), sizeof b.position.x - 1));
    std::memcpy(b.position.y, y_.data(), std::min(y_.size(), sizeof b.position.y - 1));
    std::memcpy(b.comment, com_.data(), std::min(com_.size(), sizeof b.comment - 1));
    b.commentVisible = comVisible_ ? 1 : 0;
    b.enabled = enabled_ ? 1 : 0;
    b.markerVisible = iconVisible ? 1 : 0;
    return b;
}

}  // namespace qmrt
