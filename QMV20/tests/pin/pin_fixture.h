// The fixture of the pin and picture tests: the control over the sample data, 400 x 300, and
// helpers that write picture files, name window points as position texts and read the
// control's last error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "platform/dib.h"
#include "platform/dispatch.h"
#include "platform/picture.h"
#include "platform/pictobj.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace qmv20_test {

inline constexpr const char* kPinLon = "E139.4600";
inline constexpr const char* kPinLat = "N35.4052";

class PinFixture : public QMV20Fixture {
protected:
    explicit PinFixture(std::string prefix) : QMV20Fixture(std::move(prefix)) {}

    // The control shown over the sample data at scale step 11.
    void ShowMap() {
        ctrl = ShowOnSampleData(kPinLon, kPinLat, 11);
        id = ctrl->MapId();
    }

    // A w x h BMP file of one colour (0x00RRGGBB) in drive C:; its name as the system writes it.
    std::string WriteBmp(const std::string& name, std::uint32_t rgb, int w = 16, int h = 16) {
        plat::Dib d = plat::Dib::Create(w, h);
        d.Fill(rgb);
        EXPECT_TRUE(plat::WriteBmpFile(d, (dir / "c" / name).string()));
        return "C:\\" + name;
    }
    // A picture object of one colour.
    plat::ComPtr<plat::IDispatch> Picture(std::uint32_t rgb) {
        plat::Dib d = plat::Dib::Create(16, 16);
        d.Fill(rgb);
        return plat::LoadPicture(plat::EncodeBmp(d));
    }
    // The position texts of a window point.
    std::pair<std::string, std::string> At(int x, int y) {
        char bx[16] = {}, by[16] = {};
        EXPECT_EQ(OVMapWinToBearing(id, x, y, bx, by), 1);
        return {bx, by};
    }
    static std::string Cp932(const plat::Bstr& b) {
        return plat::Utf16ToCp932(b.c_str()).value_or("?");
    }
    // The control's last error as the container reads it: message id and text.
    std::pair<std::int32_t, std::string> LastErr() {
        plat::Bstr text;
        const std::int32_t msg = c.Call("GetLastErr", {plat::Variant::RefStr(&text)}).i4();
        return {msg, Cp932(text)};
    }
    // The automation error a call raises; SCODE 0 when it raises none.
    template <class F>
    static std::pair<plat::SCODE, std::string> Raised(F&& f) {
        try {
            f();
        } catch (const plat::AutomationError& e) {
            return {e.scode(), e.description()};
        }
        return {0, {}};
    }
    plat::Dib Shot() { return c.Snapshot(); }

    qmv20::CQMV20Ctrl* ctrl = nullptr;
    int id = 0;
};

}  // namespace qmv20_test
