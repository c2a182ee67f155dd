// The text primitive: multi-line extents, anchor boxes, and framed texts with the halo, box and
// outline frames and the selection mark.
#include "draw_text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "draw_pen.h"
#include "platform/text.h"

void TextExtent(const plat::Dc& dc, std::int32_t* width, std::int32_t* height,
                std::string_view text) {
    std::int32_t w = 0, h = 0;
    for (;;) {
        std::size_t end = text.find("\r\n");
        plat::Size line = dc.GetTextExtent(text.substr(0, end));
        w = std::max(w, line.cx);
        h += line.cy;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    if (width) *width = w;
    if (height) *height = h;
}

namespace {

// A coordinate past the ends of the 32-bit range held at the nearest end.
std::int32_t Saturate(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void TextAnchorRect(int kind, std::int32_t x, std::int32_t y, GeoRect* out, std::int32_t w,
                    std::int32_t h) {
    // A point near the ends of the range (a label moved far off) keeps its box at the end
    // rather than wrapping it round to the other side.
    const std::int64_t hw = (std::int64_t(w) + 1) / 2, hh = (std::int64_t(h) + 1) / 2;
    const std::int64_t px = x, py = y;
    std::int64_t l = px, t = py, r = px + w, b = py + h;
    switch (kind) {
        case kTextAnchorTop:
            l = px - hw, t = py, r = px + hw, b = py + h;
            break;
        case kTextAnchorLeft:
            l = px, t = py - hh, r = px + w, b = py + hh;
            break;
        case kTextAnchorCentre:
            l = px - hw, t = py - hh, r = px + hw, b = py + hh;
            break;
        case kTextAnchorBottom:
            l = px - hw, t = py - h, r = px + hw, b = py;
            break;
        default:
            break;
    }
    *out = GeoRect{Saturate(l), Saturate(t), Saturate(r), Saturate(b)};
}

namespace {

constexpr std::int32_t kHaloWhite = 0xFFFFFF;
constexpr std::int32_t kNoColour = -1;
// The frames' fill words: the box is a solid brush without a pen, the outlined box a solid
// brush with a solid pen.
constexpr std::uint16_t kSolidBrush = 1;
constexpr std::uint16_t kSolidPen = 0x100;
constexpr std::uint16_t kBoxFill = kFillPenAndBrush | kSolidBrush;
constexpr std::uint16_t kOutlinedBoxFill = kFillPenAndBrush | kSolidPen | kSolidBrush;
static_assert(kBoxFill == 0x8001 && kOutlinedBoxFill == 0x8101);
// The frame reaches 3 dots left, 2 right and 2 above the text's box.
constexpr int kFrameLeft = 3, kFrameRight = 2, kFrameTop = 2;
constexpr int kFramePenWidth = 1;
constexpr int kSolidPenKind = 1;
// The style flag of a text drawn in its first colour; the frame kind is the low three bits.
constexpr std::int32_t kFrameKindMask = 7;
constexpr std::int32_t kStyleFlagOwnColour = 0x8000;

plat::Rect Box(const GeoRect& r, int dx = 0, int dy = 0) {
    return plat::Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void Text(plat::Dc& dc, std::string_view text, const GeoRect& box, std::int32_t colour, int dx,
          int dy) {
    dc.SetTextColor(plat::ColorRef(std::uint32_t(colour)));
    dc.DrawText(text, Box(box, dx, dy), plat::kDtWordBreak);
}

}  // namespace

void DrawFramedTextOn(plat::Dc& dc, const GeoRect& clip, DrawTextRecord* record, std::int32_t x,
                      std::int32_t y, const DrawStyle& style, std::int32_t length,
                      const char* text) {
    if (record == nullptr) return;
    std::size_t n = 0;
    if (text != nullptr && length > 0) n = strnlen(text, std::size_t(length));
    plat::Cp932Copy(record->text, sizeof record->text, std::string_view(text ? text : "", n));
    std::string_view s(record->text);

    std::int32_t w = 0, h = 0;
    TextExtent(dc, &w, &h, s);
    GeoRect box{};
    TextAnchorRect(record->anchor, x, y, &box, w, h);
    const std::int32_t frameLeft = Saturate(std::int64_t(box.left) - kFrameLeft);
    const std::int32_t frameTop = Saturate(std::int64_t(box.top) - kFrameTop);
    const std::int32_t frameRight = Saturate(std::int64_t(box.right) + kFrameRight);
    const plat::Point frame[5] = {{frameLeft, frameTop},
                                  {frameRight, frameTop},
                                  {frameRight, box.bottom},
                                  {frameLeft, box.bottom},
                                  {frameLeft, frameTop}};

    plat::ColorRef oldText = dc.GetTextColor();
    plat::BkMode oldMode = dc.SetBkMode(plat::BkMode::Transparent);
    {
        ClipScope keep(dc, clip);

        int kind = style.Flags & kFrameKindMask;
        if (kind == kFrameHalo || kind == kFrameHaloOutline) {
            // The text moved by one dot to each side and corner, in white.
            dc.DrawTextHalo(s, Box(box), plat::kDtWordBreak, plat::ColorRef(std::uint32_t(kHaloWhite)));
        }
        if (kind == kFrameBox) FillPolygon(dc, frame, 4, kBoxFill, kFramePenWidth, kNoColour, style.Colour[1]);
        if (kind == kFrameOutline || kind == kFrameHaloOutline) {
            PenPolyline(dc, frame, 5, kFramePenWidth, kSolidPenKind, style.Colour[1], kNoColour);
        }
        if (kind == kFrameBoxOutline)
            FillPolygon(dc, frame, 4, kOutlinedBoxFill, kFramePenWidth, style.Colour[0], style.Colour[1]);

        std::int32_t colour = (style.Flags & ~kStyleFlagOwnColour) != 0 ? style.Colour[0] : style.Colour[1];
        if (colour != kNoColour) Text(dc, s, box, colour, 0, 0);

        if (record->selected == 1) {
            plat::Rect mark{frameLeft, frameTop, frameRight, box.bottom};
            dc.DrawFocusRect(mark);
            dc.InvertRect(mark);
        }
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
}
