// A route point of the route control (one per slot 0..101): its position texts, comment and
// switches, and the block that carries it to a linked map view.
#pragma once

#include <cstdint>
#include <string>

#include "ovmapctrl/route.h"
#include "platform/dispatch.h"

namespace qmrt {

class CQMRT20Ctrl;

inline constexpr const char* kDefaultPointX = "E139.4535129";
inline constexpr const char* kDefaultPointY = "N35.4045044";

class CRTPT : public plat::DispatchObject {
public:
    CRTPT(CQMRT20Ctrl* owner, int slot) : owner_(owner), slot_(slot) {}
    static const plat::DispatchTable& Table();

    std::string GetX() { return x_; }
    void SetX(const plat::Bstr& v);
    std::string GetY() { return y_; }
    void SetY(const plat::Bstr& v);
    std::string GetCom() { return com_; }
    void SetCom(const std::string& v);
    bool GetEnabled() { return enabled_; }
    void SetEnabled(bool v);
    bool GetComVisible() { return comVisible_; }
    void SetComVisible(bool v);

    // Without a push: the owner's resets and its ComVisible property.
    void Reset();
    void StoreComVisible(bool v) { comVisible_ = v; }
    // The owner is going: the point pushes no more.
    void Orphan() { owner_ = nullptr; }
    const std::string& X() const { return x_; }
    const std::string& Y() const { return y_; }
    bool Enabled() const { return enabled_; }
    // The zero-filled block of this point with the slot's icon flag.
    RoutePointBlock Block(bool iconVisible) const;

protected:
    const plat::DispatchTable& DispTable() const override { return Table(); }

private:
    void Push();

    CQMRT20Ctrl* owner_;
    int slot_;
    std::string x_ = kDefaultPointX;
    std::string y_ = kDefaultPointY;
    std::string com_;
    bool comVisible_ = false;
    bool enabled_ = false;
};

}  // namespace qmrt
