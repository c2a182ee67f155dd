// One-line descriptions of recorded device-context calls.
#include <cstdio>

#include "platform/dc.h"

namespace plat {

namespace {

// Turns one recorded device-context call into a single line of text: the operation's name first,
// then the fields that matter to that operation. DcCall::ToString takes the name from the switch
// here, then switches on the operation again to choose fields, handing pens, brushes, rectangles
// and point lists to the small formatters in between. The formatters keep no state, so calls can
// be described in any order. An operation needs a case in both switches to be described in full:
// without one here its name reads "?", and without one in ToString it prints as a bare name.
const char* OpName(DcOp op) {
    switch (op) {
        case DcOp::SelectPen:
            return "SelectPen";
        case DcOp::SelectBrush:
            return "SelectBrush";
        case DcOp::SelectFont:
            return "SelectFont";
        case DcOp::SelectPalette:
            return "SelectPalette";
        case DcOp::SelectBitmap:
            return "SelectBitmap";
        case DcOp::SetTextColor:
            return "SetTextColor";
        case DcOp::SetBkColor:
            return "SetBkColor";
        case DcOp::SetBkMode:
            return "SetBkMode";
        case DcOp::SetPolyFillMode:
            return "SetPolyFillMode";
        case DcOp::SelectClip:
            return "SelectClip";
        case DcOp::RemoveClip:
            return "RemoveClip";
        case DcOp::IntersectClip:
            return "IntersectClip";
        case DcOp::ExcludeClip:
            return "ExcludeClip";
        case DcOp::MoveTo:
            return "MoveTo";
        case DcOp::LineTo:
            return "LineTo";
        case DcOp::Polyline:
            return "Polyline";
        case DcOp::Polygon:
            return "Polygon";
        case DcOp::Rectangle:
            return "Rectangle";
        case DcOp::FillRect:
            return "FillRect";
        case DcOp::FrameRect:
            return "FrameRect";
        case DcOp::InvertRect:
            return "InvertRect";
        case DcOp::DrawFocusRect:
            return "DrawFocusRect";
        case DcOp::TextOut:
            return "TextOut";
        case DcOp::DrawText:
            return "DrawText";
        case DcOp::DrawTextHalo:
            return "DrawTextHalo";
        case DcOp::BitBlt:
            return "BitBlt";
        case DcOp::StretchBlt:
            return "StretchBlt";
        case DcOp::DrawIcon:
            return "DrawIcon";
        case DcOp::StartDoc:
            return "StartDoc";
        case DcOp::StartPage:
            return "StartPage";
        case DcOp::EndPage:
            return "EndPage";
        case DcOp::EndDoc:
            return "EndDoc";
        case DcOp::AbortDoc:
            return "AbortDoc";
    }
    // Reached only by a value that matches no case. With no default in the switch, compilers can
    // still warn when an enumerator is left out.
    return "?";
}

// Six is a minimum width, not a limit: 0xff gives "0000ff", while a value above 0xffffff prints up
// to eight digits, which the buffer still holds with its terminator.
std::string Hex6(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06x", v);
    return b;
}

const char* StyleName(PenStyle s) {
    switch (s) {
        case PenStyle::Solid:
            return "solid";
        case PenStyle::Dash:
            return "dash";
        case PenStyle::Dot:
            return "dot";
        case PenStyle::DashDot:
            return "dashdot";
        case PenStyle::DashDotDot:
            return "dashdotdot";
        case PenStyle::Null:
            return "null";
        case PenStyle::User:
            return "user";
    }
    return "?";
}

const char* HatchName(HatchStyle h) {
    switch (h) {
        case HatchStyle::Horizontal:
            return "horizontal";
        case HatchStyle::Vertical:
            return "vertical";
        case HatchStyle::FDiagonal:
            return "fdiagonal";
        case HatchStyle::BDiagonal:
            return "bdiagonal";
        case HatchStyle::Cross:
            return "cross";
        case HatchStyle::DiagCross:
            return "diagcross";
    }
    return "?";
}

std::string PenText(const PenDesc& p) {
    // A null pen prints neither width nor colour, so null pens that differ only in those read the
    // same.
    if (p.style == PenStyle::Null) return "null";
    // A cosmetic solid pen of width 1 and colour 0xff comes out as "cos/solid/1/0000ff".
    std::string s = p.geometric ? "geo/" : "cos/";
    s += StyleName(p.style);
    if (p.style == PenStyle::User) {
        s += "{";
        for (std::size_t i = 0; i < p.userStyle.size(); ++i) {
            // The comma goes before each entry but the first, so lengths 4 and 2 give "user{4,2}"
            // and an empty list gives "user{}".
            s += (i ? "," : "") + std::to_string(p.userStyle[i]);
        }
        s += "}";
    }
    return s + "/" + std::to_string(p.width) + "/" + Hex6(p.color);
}

std::string BrushText(const BrushDesc& b) {
    switch (b.kind) {
        case BrushKind::Null:
            return "null";
        case BrushKind::Solid:
            return "solid/" + Hex6(b.color);
        case BrushKind::Hatch:
            return std::string("hatch/") + HatchName(b.hatch) + "/" + Hex6(b.color);
        case BrushKind::Pattern:
            // Only the size of the pattern is printed, so two different patterns of equal size
            // give the same text.
            return "pattern/" + std::to_string(b.pattern.Width()) + "x" +
                   std::to_string(b.pattern.Height());
    }
    return "?";
}

// Prints the four edges as stored, not a width and height.
std::string RectText(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Points follow one another without a separator, as in "(0,0)(5,3)"; an empty list gives an empty
// string.
std::string PointsText(const std::vector<Point>& pts) {
    std::string s;
    for (const Point& p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

}  // namespace

std::string DcCall::ToString() const {
    std::string s = OpName(op);
    switch (op) {
        case DcOp::SelectPen:
            s += " " + PenText(pen);
            break;
        case DcOp::SelectBrush:
            s += " " + BrushText(brush);
            break;
        case DcOp::SelectFont:
            s += " face=" + fontFace + " height=" + std::to_string(fontHeight);
            break;
        case DcOp::SelectPalette:
            // The meaning of value depends on the operation: an entry count here, a colour, a mode
            // or a raster operation in the cases below.
            s += " entries=" + std::to_string(value);
            break;
        case DcOp::SelectBitmap:
            s += " " + RectText(rect);
            break;
        case DcOp::SetTextColor:
        case DcOp::SetBkColor:
            s += " " + Hex6(value);
            break;
        case DcOp::SetBkMode:
            // Any value other than Opaque reads as transparent.
            s += value == std::uint32_t(BkMode::Opaque) ? " opaque" : " transparent";
            break;
        case DcOp::SetPolyFillMode:
            s += value == std::uint32_t(FillMode::Alternate) ? " alternate" : " winding";
            break;
        case DcOp::SelectClip:
        case DcOp::RemoveClip:
            s += " box=" + RectText(rect);
            break;
        case DcOp::IntersectClip:
        case DcOp::ExcludeClip:
            // The operation's own rectangle travels as two corner points, while rect holds the box
            // printed after it. Points (1,2) and (8,9) with rect (1,2,5,9) give "(1,2,8,9)
            // box=(1,2,5,9)". Fewer than two points makes at() throw std::out_of_range.
            s += " " +
                 RectText(Rect{points.at(0).x, points.at(0).y, points.at(1).x, points.at(1).y}) +
                 " box=" + RectText(rect);
            break;
        case DcOp::MoveTo:
        case DcOp::LineTo:
        case DcOp::Polyline:
            s += " pen=" + PenText(pen) + " pts=" + PointsText(points);
            break;
        case DcOp::Polygon:
            s += " pen=" + PenText(pen) + " brush=" + BrushText(brush) +
                 (fillMode == FillMode::Alternate ? " fill=alt" : " fill=winding") +
                 " pts=" + PointsText(points);
            break;
        case DcOp::Rectangle:
            s += " pen=" + PenText(pen) + " brush=" + BrushText(brush) + " " + RectText(rect);
            break;
        case DcOp::FillRect:
        case DcOp::FrameRect:
            s += " brush=" + BrushText(brush) + " " + RectText(rect);
            break;
        case DcOp::InvertRect:
        case DcOp::DrawFocusRect:
        case DcOp::DrawIcon:
            s += " " + RectText(rect);
            break;
        case DcOp::TextOut:
        case DcOp::DrawText:
        case DcOp::DrawTextHalo:
            // TextOut is placed by its points, the other two by a rectangle. The background colour
            // appears only in opaque mode. The text comes last because it is copied unescaped, so
            // spaces in it cannot be mistaken for the start of another field.
            s += " at=" + (op == DcOp::TextOut ? PointsText(points) : RectText(rect)) +
                 " color=" + Hex6(textColor) +
                 (bkMode == BkMode::Opaque ? " bk=" + Hex6(bkColor) : std::string(" bk=none")) +
                 " font=" + std::to_string(fontHeight) + " text=" + text;
            break;
        case DcOp::BitBlt:
        case DcOp::StretchBlt: {
            char rop[16];
            std::snprintf(rop, sizeof rop, "%08x", value);
            s += " " + RectText(rect) + " rop=" + rop;
            // The brush is added for this one raster operation only; others print just the
            // rectangle and code.
            if (value == std::uint32_t(Rop::PSDPxax)) s += " brush=" + BrushText(brush);
            break;
        }
        case DcOp::StartDoc:
            s += " " + text;
            break;
        // Page starts and ends, EndDoc and AbortDoc carry no details and stay as the bare name.
        default:
            break;
    }
    return s;
}

}  // namespace plat
