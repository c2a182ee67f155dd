// The legacy figure file of the older product line: a record count at offset 44, then records
// of a 300-byte base part and a tail by kind (rectangle, circle, polyline, polygon, text).
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/bytes.h"
#include "platform/dispatch.h"
#include "platform/text.h"
#include "qmfigv20/figfiles.h"

namespace qmfig {

using namespace plat;

namespace {

constexpr std::size_t kCountOffset = 44;
constexpr std::size_t kFirstRecord = 48;
constexpr std::size_t kTextSize = 256;
constexpr std::uint32_t kNoBrush = 0x80000000;

// The end of the import at this record.
struct Stop {};

std::int32_t I32(ByteReader& r) {
    std::int32_t v = 0;
    if (!r.i32le(v)) throw Stop{};
    return v;
}

// A zero-terminated text of a 256-byte field, cut on a character boundary to what a figure's
// text holds (255 bytes) when the field has no terminator.
std::string Text(ByteReader& r) {
    std::string s;
    if (!r.text(s, kTextSize)) throw Stop{};
    s.resize(Cp932CutLength(s, kTextSize - 1));
    return s;
}

BearingPoint Bearing(std::int32_t x, std::int32_t y) {
    BearingPoint p{};
    FigAbsToBearing(AbsolutePoint{x, y}, &p);
    AbsolutePoint back{};
    if (!FigBearingToAbs(p.x, p.y, &back)) throw Stop{};
    return p;
}

template <class T>
ComPtr<T> New() {
    return ComPtr<T>::Adopt(static_cast<T*>(static_cast<IDispatch*>(T::CreateInstance())));
}

// One record at the reader's position; the reader ends after it.
ComPtr<C_Fig> ReadRecord(ByteReader& r) {
    const std::int32_t kind = I32(r);
    const std::int32_t scale = I32(r);
    const std::int32_t visible = I32(r);
    const std::int32_t x = I32(r);
    const std::int32_t y = I32(r);
    const std::string label = Text(r);
    const std::int32_t xOffset = I32(r);
    const std::int32_t yOffset = I32(r);
    const std::int32_t penColor = I32(r);
    const std::int32_t penWidth = I32(r);
    const std::int32_t brushColor = I32(r);
    I32(r);  // not read

    ComPtr<C_Fig> fig;
    switch (kind) {
    case FK_RECTANGLE: {
        std::int32_t cx[4], cy[4];
        for (int i = 0; i < 4; ++i) {
            cx[i] = I32(r);
            cy[i] = I32(r);
        }
        auto g = New<C_FigRect>();
        g->SetStoredCorners(Bearing(*std::min_element(cx, cx + 4), *std::min_element(cy, cy + 4)),
                            Bearing(*std::max_element(cx, cx + 4), *std::max_element(cy, cy + 4)));
        fig = g;
        break;
    }
    case FK_CIRCLE: {
        const std::int32_t xExtent = I32(r);
        const std::int32_t yExtent = I32(r);
        auto g = New<C_FigCircle>();
        const double radius = std::trunc((yExtent * 231.0 / 4096 + xExtent * 565.0 / 8192) * 0.25);
        if (!(radius >= 0 && radius <= INT32_MAX)) throw Stop{};
        g->SetRadius(static_cast<std::int32_t>(radius));
        fig = g;
        break;
    }
    case FK_POLYLINE:
    case FK_POLYGON: {
        const std::int32_t n = I32(r);
        // Each point takes 8 bytes: a count past the end of the file stops the import.
        if (n < 0 || static_cast<std::size_t>(n) > r.remaining() / 8) throw Stop{};
        std::vector<BearingPoint> pts;
        pts.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t px = I32(r);
            const std::int32_t py = I32(r);
            pts.push_back(Bearing(px, py));
        }
        ComPtr<CSomePosGrp> g;
        if (kind == FK_POLYLINE) {
            g = New<C_FigPolyline>();
        } else {
            g = New<C_FigPolygon>();
        }
        g->SetStoredPoints(std::move(pts));
        fig = g;
        break;
    }
    case FK_STRING:
        // The second text is replaced by the label below.
        Text(r);
        fig = New<C_FigString>();
        break;
    default:
        throw Stop{};  // no known length
    }

    C_Fig& f = *fig;
    BearingPoint at{};
    FigAbsToBearing(AbsolutePoint{x, y}, &at);
    f.SetStoredPosition(at);
    f.SetFigureVisible(visible != 0);
    f.SetDetail(label);
    f.SetxDetailOffset(xOffset);
    f.SetyDetailOffset(yOffset);
    f.SetShowScale(scale);
    f.SetPenColor(penColor);
    f.SetPenWidth(penWidth);
    if (static_cast<std::uint32_t>(brushColor) == kNoBrush) {
        f.SetBrushColor(0);
        f.SetBrushHatch(0);
    } else {
        f.SetBrushColor(brushColor);
    }
    // A rectangle's or a point list's position comes from its corners or points; a position
    // that is still not a valid one ends the import.
    f.UpdatePosition();
    AbsolutePoint check{};
    if (!FigBearingToAbs(f.Position().x, f.Position().y, &check)) throw Stop{};
    return fig;
}

}  // namespace

FigList ReadLegacyFigures(std::span<const std::uint8_t> data) {
    FigList figs;
    ByteReader file(data);
    std::int32_t count = 0;
    if (!file.seek(kCountOffset) || !file.i32le(count)) return figs;
    std::size_t at = kFirstRecord;
    for (std::int32_t done = 0; done < count && at < data.size(); ++done) {
        ByteReader r(data.subspan(at));
        try {
            figs.push_back(ReadRecord(r));
        } catch (...) {
            // A record that runs past the end, of no known kind or with a value a property
            // refuses ends the import; what came before stays.
            break;
        }
        at += r.pos();
    }
    return figs;
}

}  // namespace qmfig
