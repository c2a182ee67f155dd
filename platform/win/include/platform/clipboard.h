// The clipboard: one store per process, holding global memory blocks by format.
//
// A window opens the clipboard, may empty it and place blocks, and closes it. While one window
// has it open, opening it for another fails. A block placed on the clipboard belongs to it from
// then on: the caller must not free it, and it is freed when the clipboard is emptied or the
// same format is placed again.
#pragma once

#include "platform/memory.h"
#include "platform/win.h"

namespace PLAT_VISIBLE plat {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_DIB = 8;

// False when another window has the clipboard open; the same window may open it again.
bool OpenClipboard(HWND owner);
// Frees every block held; false unless the caller's window has the clipboard open.
bool EmptyClipboard();
// Places `mem` under `format` (the clipboard owns it from then on); returns `mem`, or null when
// the clipboard is not open, `mem` is not a live global block, or `format` is 0 (the caller
// then still owns `mem`).
HGLOBAL SetClipboardData(UINT format, HGLOBAL mem);
// The block held under `format` (still the clipboard's); null when there is none. Readers need
// not open the clipboard.
HGLOBAL GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);
// False when the clipboard was not open.
bool CloseClipboard();
// The window that has the clipboard open, or null.
HWND GetOpenClipboardWindow();

}  // namespace plat
