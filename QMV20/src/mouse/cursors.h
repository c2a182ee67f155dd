// The cursors of the map view control: the ids of the system cursors its cursor table starts
// with, its own resource cursors, and the cursors it loads from files.
#pragma once

#include <string>

#include "platform/gdi_objects.h"
#include "platform/win.h"

namespace qmv20 {

// The system cursors: arrow, I-beam, hourglass, cross, up arrow.
inline constexpr plat::HCURSOR kCursorArrow = 32512;
inline constexpr plat::HCURSOR kCursorIBeam = 32513;
inline constexpr plat::HCURSOR kCursorWait = 32514;
inline constexpr plat::HCURSOR kCursorCross = 32515;
inline constexpr plat::HCURSOR kCursorUpArrow = 32516;
// The control's resource cursors: over the map in smooth scrolling mode, and while the map is
// dragged. Their ids are their resource numbers.
inline constexpr plat::HCURSOR kCursorSmooth = 272;
inline constexpr plat::HCURSOR kCursorDragging = 273;

// Loads a cursor (or icon) file at its own size and gives it an id of its own (never given
// again); 0 when the file cannot be read. The cursor lives until FreeLoadedCursor.
plat::HCURSOR LoadCursorFromFile(const std::string& path);
// Frees a cursor that LoadCursorFromFile loaded; its id then shows no picture. Other ids are
// left alone.
void FreeLoadedCursor(plat::HCURSOR cursor);
// The picture of a resource cursor or of one loaded from a file; empty for the system cursors
// and unknown ids.
plat::Icon CursorImage(plat::HCURSOR cursor);

}  // namespace qmv20
