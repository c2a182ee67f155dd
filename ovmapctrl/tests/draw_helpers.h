// What the drawing tests share: the calls of a device context's log by operation, a full redraw
// watched on the map surface's context, the gothic label font and plain road points.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "datakit/mesh_block.h"
#include "ovmapctrl/map.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/text.h"

namespace drawtest {

// The calls of a log with the given operation, in order: copies, or with Call = const
// plat::DcCall* pointers into the log (which must then outlive them).
template <class Call = plat::DcCall>
std::vector<Call> CallsWithOp(const std::vector<plat::DcCall>& log, plat::DcOp op) {
    std::vector<Call> out;
    for (const plat::DcCall& c : log) {
        if (c.op != op) continue;
        if constexpr (std::is_pointer_v<Call>) {
            out.push_back(&c);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// OVMapRefresh of a map with its surface context `dc` recording: the log then holds the calls of
// the redraw alone. Gives OVMapRefresh's result.
inline int RecordedRefresh(plat::Dc& dc, int id) {
    dc.StartRecording();
    dc.ClearLog();
    const int r = OVMapRefresh(id);
    dc.StopRecording();
    return r;
}

// A gothic font in the Shift JIS character set, 12 dots high unless told.
inline plat::Font GothicFont(int height = -12) {
    plat::LogFont lf;
    lf.height = height;
    lf.weight = 400;
    lf.charSet = 128;
    plat::Cp932Copy(lf.faceName, sizeof lf.faceName, plat::Sjis("ＭＳ ゴシック"));
    return plat::Font::Create(lf);
}

// A road point without per-point extras.
inline datakit::RoadPoint RoadPt(int x, int y) {
    datakit::RoadPoint p;
    p.x = std::uint16_t(x);
    p.y = std::uint16_t(y);
    return p;
}

}  // namespace drawtest
