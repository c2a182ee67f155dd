// Figure records as a caller hands them over: the input is a kind, the record's bytes and its
// points (the count the record gives is kept within the points the input holds). Each record is
// added, replaced, drawn, hit-tested and asked for its arrow heads on a small map.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "map_instance.h"
#include "map_scale.h"
#include "ovmapctrl/figure.h"
#include "ovmapctrl/map.h"
#include "platform/win.h"

namespace {

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

int MapOnce() {
    static int id = [] {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "FigFuzz";
        plat::RegisterClass(wc);
        const plat::HWND w =
            plat::CreateWindow("FigFuzz", "", plat::WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
        const int map = OVMapSetWindow(w);
        MapInstance* inst = MapCurrentInstance();
        inst->view.request.centreX = (5590 * 512 + 343) * 64;  // Tokyo station
        inst->view.request.centreY = (7540 * 512 + 445) * 64;
        inst->view.request.scaleStep = 11;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(11));
        OVMapRefresh(map);
        return map;
    }();
    return id;
}

using Export = int (*)(int, int, const FigRecord*);
constexpr Export kAdd[9] = {OVFigAddRect,   OVFigAddCircle,       OVFigAddPolyline,
                            OVFigAddPolygon, OVFigAddString,      OVFigAddPoint,
                            OVFigAddPolylineArea, OVFigAddPolylineArrow, OVFigAddOffsetLine};
constexpr Export kSet[9] = {OVFigSetRect,   OVFigSetCircle,       OVFigSetPolyline,
                            OVFigSetPolygon, OVFigSetString,      OVFigSetPoint,
                            OVFigSetPolylineArea, OVFigSetPolylineArrow, OVFigSetOffsetLine};

// The point count field and the points pointer of the record's kind.
void PointsOf(FigRecord* r, std::int32_t kind, std::int32_t** count, const BearingPoint*** points) {
    *count = nullptr;
    switch (kind) {
    case kFigRect:
    case kFigPolygon: *count = &r->polygon.PointCount; *points = &r->polygon.Points; break;
    case kFigCircle: *points = &r->circle.Center; break;
    case kFigPolyline: *count = &r->polyline.PointCount; *points = &r->polyline.Points; break;
    case kFigString: *points = &r->text.Point; break;
    case kFigPoint: *points = &r->point.Point; break;
    case kFigPolylineArea: *count = &r->area.PointCount; *points = &r->area.Points; break;
    case kFigPolylineArrow: *count = &r->arrow.PointCount; *points = &r->arrow.Points; break;
    default: *count = &r->offsetLine.PointCount; *points = &r->offsetLine.Points; break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int id = MapOnce();
    const std::int32_t kind = data[0] % 9 + 1;
    const std::size_t head = std::min(size - 1, sizeof(FigRecord));
    FigRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, data + 1, head);
    // The points: what the input holds after the record, at most 64.
    const std::uint8_t* rest = data + 1 + head;
    const std::size_t n = std::min<std::size_t>((size - 1 - head) / sizeof(BearingPoint), 64);
    std::vector<BearingPoint> points(std::max<std::size_t>(n, 1));
    if (n > 0) std::memcpy(points.data(), rest, n * sizeof(BearingPoint));
    std::int32_t* count = nullptr;
    const BearingPoint** pointer = nullptr;
    PointsOf(&r, kind, &count, &pointer);
    *pointer = n > 0 ? points.data() : nullptr;
    if (count != nullptr && *count > std::int32_t(n)) *count = std::int32_t(n);
    if (count == nullptr && n == 0) *pointer = points.data();  // one zeroed point
    plat::LogFont font{};
    if (kind == kFigString) {
        std::memcpy(&font, data + 1, std::min(head, sizeof font));  // unterminated names too
        r.text.Font = (data[0] & 0x80) ? &font : nullptr;
    }
    OVFigDeleteAll(id);
    const int layer = OVFigAddLayer(id);
    kAdd[kind - 1](id, layer, &r);
    kSet[kind - 1](id, layer, &r);
    OVMapRefresh(id);
    int l = 0, f = 0, part = 0;
    for (int y = 0; y < 240; y += 60) {
        for (int x = 0; x < 320; x += 80) OVFigHitCheck(id, x, y, &l, &f, &part, 0);
    }
    BearingPoint first[4], last[4];
    std::int32_t figId = 0;  // at the same place in every layout
    std::memcpy(&figId, reinterpret_cast<const char*>(&r) + 4, sizeof figId);
    OVFigGetArrowCrd(id, layer, figId, first, last);
    return 0;
}
