// The legacy figure file of the older product line: a record count at offset 44, then records
// of a 300-byte base part and a tail by kind (rectangle, circle, polyline, polygon, text).
#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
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

// The end of the import at this record: it does not lie whole in the file or has no known
// length.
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

// The bearing point of a coordinate pair; false when the pair is no position.
bool Bearing(std::int32_t x, std::int32_t y, BearingPoint* p) {
    *p = BearingPoint{};
    FigAbsToBearing(AbsolutePoint{x, y}, p);
    AbsolutePoint back{};
    return FigBearingToAbs(p->x, p->y, &back);
}

template <class T>
ComPtr<T> New() {
    IUnknown* made = T::CreateInstance();
    if (made == nullptr) throw std::bad_alloc();
    return ComPtr<T>::Adopt(static_cast<T*>(static_cast<IDispatch*>(made)));
}

// Sets one field through its property; a value the property refuses leaves the field at its
// initial value, and the rest of the record is still read.
template <class F>
void Field(F&& set) {
    try {
        set();
    } catch (const AutomationError&) {
    }
}

// One record at the reader's position; the reader ends after it. Null for a record whose
// coordinates are no positions: it is skipped.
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

    bool positions = true;
    ComPtr<C_Fig> fig;
    switch (kind) {
    case FK_RECTANGLE: {
        std::int32_t cx[4], cy[4];
        for (int i = 0; i < 4; ++i) {
            cx[i] = I32(r);
            cy[i] = I32(r);
        }
        BearingPoint lo{}, hi{};
        positions = Bearing(*std::min_element(cx, cx + 4), *std::min_element(cy, cy + 4), &lo) &&
                    Bearing(*std::max_element(cx, cx + 4), *std::max_element(cy, cy + 4), &hi);
        auto g = New<C_FigRect>();
        g->SetStoredCorners(lo, hi);
        fig = g;
        break;
    }
    case FK_CIRCLE: {
        const std::int32_t xExtent = I32(r);
        const std::int32_t yExtent = I32(r);
        auto g = New<C_FigCircle>();
        const double radius = std::trunc((yExtent * 231.0 / 4096 + xExtent * 565.0 / 8192) * 0.25);
        // A negative or oversized radius is refused like the property's: the initial one stays.
        if (radius >= 0 && radius <= INT32_MAX) Field([&] { g->SetRadius(static_cast<std::int32_t>(radius)); });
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
            BearingPoint p{};
            positions = Bearing(px, py, &p) && positions;
            pts.push_back(p);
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
    if (!positions) return {};

    C_Fig& f = *fig;
    BearingPoint at{};
    FigAbsToBearing(AbsolutePoint{x, y}, &at);
    f.SetStoredPosition(at);
    f.SetFigureVisible(visible != 0);
    Field([&] { f.SetDetail(label); });
    f.SetxDetailOffset(xOffset);
    f.SetyDetailOffset(yOffset);
    Field([&] { f.SetShowScale(scale); });
    f.SetPenColor(penColor);
    Field([&] { f.SetPenWidth(penWidth); });
    if (static_cast<std::uint32_t>(brushColor) == kNoBrush) {
        f.SetBrushColor(0);
        f.SetBrushHatch(0);
    } else {
        f.SetBrushColor(brushColor);
    }
    // A rectangle's or a point list's position comes from its corners or points; a record
    // whose position is still no position is skipped.
    f.UpdatePosition();
    AbsolutePoint check{};
    if (!FigBearingToAbs(f.Position().x, f.Position().y, &check)) return {};
    return fig;
}

}  // namespace

void ReadLegacyFigures(std::span<const std::uint8_t> data, const std::function<void(C_Fig&)>& each) {
    ByteReader file(data);
    std::int32_t count = 0;
    if (!file.seek(kCountOffset) || !file.i32le(count)) return;
    std::size_t at = kFirstRecord;
    for (std::int32_t done = 0; done < count && at < data.size(); ++done) {
        ByteReader r(data.subspan(at));
        ComPtr<C_Fig> fig;
        try {
            fig = ReadRecord(r);
        } catch (const Stop&) {
            // A record that runs past the end or of no known kind ends the import; what came
            // before stays.
            break;
        }
        at += r.pos();
        if (fig) each(*fig);
    }
}

FigList ReadLegacyFigures(std::span<const std::uint8_t> data) {
    FigList figs;
    ReadLegacyFigures(data, [&](C_Fig& f) { figs.emplace_back(&f); });
    return figs;
}

}  // namespace qmfig
