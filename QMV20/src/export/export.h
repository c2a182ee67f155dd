// Bitmap export and printing of the map view control: the hidden map copy, the map credit
// caption and the printing of a packed DIB in pages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dc.h"
#include "platform/memory.h"
#include "platform/win.h"

namespace qmv20 {

// The map credit caption of a map whose last redraw used these data kinds
// (OVMapGetUsedDataKind): the first holder's credit when no level-5 kind was used, the second
// holder's when only a level-5 kind was, both joined by " / " otherwise (CP932).
std::string CreditCaption(std::int32_t baseKinds, std::int32_t level5Kind);
// The caption's font: "ＭＳ ゴシック", height -12, weight 400, Shift-JIS.
plat::LogFont CreditFont();

// A hidden child window holding a copy of a map instance with its own size, centre, scale and
// direction.
class CHideMapWnd {
public:
    explicit CHideMapWnd(plat::HWND parent) : parent_(parent) {}
    ~CHideMapWnd() { DestroyMapCopy(); }
    CHideMapWnd(const CHideMapWnd&) = delete;
    CHideMapWnd& operator=(const CHideMapWnd&) = delete;

    // Makes the window and the copy of `source` and draws it; false when the window or the copy
    // cannot be made, the engine refuses the size, centre, scale or direction, or nothing of the
    // view asked for can be drawn (the engine's result is then EngineResult()). A nonzero
    // denominator sets the scale instead of the step.
    bool CreateMapCopy(std::int32_t source, std::int32_t width, std::int32_t height,
                       const std::string& centerX, const std::string& centerY,
                       std::int32_t scaleStep, std::int32_t direction, bool scaleVisible,
                       bool dirVisible, std::int32_t denominator);
    // Deletes the copy and destroys the window (nothing when there is none).
    void DestroyMapCopy();
    std::int32_t MapId() const { return mapId_; }
    // The engine's result that refused the copy's view; 0 when none did.
    std::int32_t EngineResult() const { return result_; }

private:
    plat::HWND parent_;
    plat::HWND window_ = nullptr;
    std::int32_t mapId_ = 0;
    std::int32_t result_ = 0;
};

// Prints a packed DIB as one document on a printer context: one centred page when it fits in
// the tile (a page in screen pixels), else one page per tile, rows from the top, each scaled
// by printer pixels per inch / screen pixels per inch. True only when every page and the
// document were printed; a failed page abandons the document.
bool PrintDIB(plat::Dc& printer, plat::HGLOBAL dib, const std::string& docName,
              const plat::Size& tile);

}  // namespace qmv20
