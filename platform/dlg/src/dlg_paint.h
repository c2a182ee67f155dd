// The colours the standard controls are drawn in, and the filled rectangle they are drawn with.
#pragma once

#include "platform/dc.h"
#include "platform/gdi_objects.h"

namespace plat::dlgpaint {

inline constexpr ColorRef kFace = Rgb(192, 192, 192);
inline constexpr ColorRef kShadow = Rgb(128, 128, 128);
inline constexpr ColorRef kWindow = Rgb(255, 255, 255);
inline constexpr ColorRef kHighlight = Rgb(0, 0, 128);
inline constexpr ColorRef kText = Rgb(0, 0, 0);

inline void Fill(Dc& dc, const Rect& r, ColorRef c) { dc.FillRect(r, Brush::Solid(c)); }

}  // namespace plat::dlgpaint
