// The map view control's mouse handling: what a click, a double click and a drag in the map
// do (the widgets, scrolling, pin comments and figure labels), the pin clicks and map clicks
// reported to the container, the switches that decide them, and the control's cursor.
#include <string>

#include "../core/ctrl_util.h"
#include "cursors.h"
#include "ovmapctrl/figure.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "platform/dispatch.h"
#include "platform/modal.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"
#include "unitselect.h"

namespace qmv20 {

using namespace plat;

namespace {

// MapScroll: no scrolling, smooth, click, smooth with pin clicks, click with pin clicks.
constexpr std::int32_t kScrollNone = 0;
constexpr std::int32_t kScrollSmooth = 1;
constexpr std::int32_t kScrollClick = 2;
constexpr std::int32_t kScrollSmoothPins = 3;
constexpr std::int32_t kScrollClickPins = 4;

// Modes 0, 3 and 4 test pins and figures on a left click. Modes 1 and 2 don't, and neither does a
// value outside 0 to 4, which the button handlers then ignore.
bool PinScroll(std::int32_t mode) {
    return mode == kScrollNone || mode == kScrollSmoothPins || mode == kScrollClickPins;
}

}  // namespace

// ---- Properties --------------------------------------------------------------------------

void CQMV20Ctrl::SetMapScroll(std::int32_t v) {
    // The comparison comes before the range check, so writing the present value again neither
    // throws nor marks the control as modified.
    if (v == p_.mapScroll) return;
    if (v < kScrollNone || v > kScrollClickPins) ThrowAutomationError(kScInvalidPropertyValue);
    p_.mapScroll = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetMousePointer(std::int32_t v) {
    if (v == p_.mousePointer) return;
    // The upper limit is the current length of the cursor table. With the five system cursors
    // alone 0 to 4 pass; after one EntryMousePointer call 5 passes too.
    if (v < 0 || static_cast<std::size_t>(v) >= cursors_.size())
        ThrowAutomationError(kScInvalidPropertyValue);
    // Stored before the simulated move, because ShowCursor reads it from there. During a drag that
    // move goes to the dragged item instead, and in scroll mode 1 the smooth scrolling cursor
    // stays.
    p_.mousePointer = v;
    // The new cursor shows at once, as if the mouse had moved where it last was.
    OnMouseMove(0, lastMouse_);
    SetModifiedFlag();
}

// This switch and the next three mark the control as modified on each write, even when the value
// stays the same.
void CQMV20Ctrl::SetMapActionEnabled(bool v) {
    p_.mapActionEnabled = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetMapActionEnabledR(bool v) {
    p_.mapActionEnabledR = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetPinActionEnabled(bool v) {
    p_.pinActionEnabled = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetPinActionEnabledR(bool v) {
    p_.pinActionEnabledR = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetPinActionListShow(bool v) {
    if (v == p_.pinActionListShow) return;
    p_.pinActionListShow = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetAutoCommentDisp(bool v) {
    if (v == p_.autoCommentDisp) return;
    p_.autoCommentDisp = v;
    SetModifiedFlag();
}

// Appends the file's cursor to the table and returns its index, which is the value to give
// SetMousePointer; the first loaded cursor gets 5. The same file entered twice is loaded twice and
// gets two indexes. A failed load throws before the table changes.
std::int32_t CQMV20Ctrl::EntryMousePointer(const plat::PathText& fileName) {
    // Keeps the returned index within a signed 32-bit value: the last one given is 0x7FFFFFFE.
    if (cursors_.size() >= 0x7FFFFFFF) ThrowAutomationError(kScOutOfMemory);
    const HCURSOR cursor = LoadCursorFromFile(fileName);
    if (cursor == 0)
        ThrowAutomationError(kScCursorLoad,
                             Sjis("指定ファイルからカーソルのロードに失敗しました。"));
    cursors_.push_back(CursorEntry{fileName, cursor});
    return static_cast<std::int32_t>(cursors_.size() - 1);
}

// The order is the meaning of the MousePointer values 0 to 4, so an entry moved or inserted here
// would change the cursor that stored values select.
std::vector<CQMV20Ctrl::CursorEntry> CQMV20Ctrl::SystemCursors() {
    return {{"", kCursorArrow}, {"", kCursorIBeam}, {"", kCursorWait}, {"", kCursorCross},
            {"", kCursorUpArrow}};
}

// ---- Common pieces -----------------------------------------------------------------------

bool CQMV20Ctrl::WidgetDragStart(Point p) {
    // The drag mode set here decides what OnMouseMove moves and what ButtonUp stops. Where both
    // widgets report a hit, the scale wins. True tells the caller that the press is used up.
    if (OVMapScaleHitCheck(mapId_, p.x, p.y) == 1) {
        dragMode_ = kDragScale;
        OVMapScaleMoveStart(mapId_, p.x, p.y);
        return true;
    }
    if (OVMapDirHitCheck(mapId_, p.x, p.y) == 1) {
        dragMode_ = kDragDirection;
        OVMapDirMoveStart(mapId_, p.x, p.y);
        return true;
    }
    return false;
}

// Starts a map drag. OnMouseMove carries it on, and ButtonUp ends it and asks for missing map
// data.
void CQMV20Ctrl::SmoothStart(Point p) {
    SetCursor(kCursorDragging);
    OVMapMoveStart(mapId_, p.x, p.y);
    dragMode_ = kDragMap;
}

// Moves the map so that the clicked window point becomes its centre. The engine takes a centre as
// coordinate texts, so the point is converted first; a 0 from the engine leads to the download of
// missing data.
void CQMV20Ctrl::Recentre(Point p) {
    char bx[16] = {}, by[16] = {};
    OVMapWinToBearing(mapId_, p.x, p.y, bx, by);
    if (OVMapSetCenter(mapId_, bx, by) == 0) DownloadOnMissingData();
}

void CQMV20Ctrl::ClickPoint(Point p, std::string& x, std::string& y) {
    char bx[16] = {}, by[16] = {};
    OVMapWinToBearing(mapId_, p.x, p.y, bx, by);
    x = Text(bx, sizeof bx);
    y = Text(by, sizeof by);
}

// Returns an index into the hit list of the click, or -1 when the user cancelled. It also returns
// 0 without asking when n is 0, so a caller must test n itself before it reads a pin.
std::int32_t CQMV20Ctrl::ChoosePin(std::int32_t n) {
    if (!p_.pinActionListShow || n <= 1) return 0;
    std::vector<std::string> lines = C_UnitSelectDlg::Lines(mapId_, n);
    // No line at all ends the click as a cancelled dialog does.
    if (lines.empty()) return -1;
    if (lines.size() == 1) return 0;
    C_UnitSelectDlg dlg(std::move(lines));
    if (dlg.DoModal(Window()) != IDOK) return -1;
    return dlg.Chosen();
}

// Handles a left click on pins and returns true when the click is used up, by a comment drag, a
// cancelled choice or a fired event. On false the caller goes on to figures and the map.
bool CQMV20Ctrl::LeftPinClick(Point p, bool dbl) {
    // Must come first: this call makes the hit list that the comment test, the dialog's lines and
    // OVMapGetActionPinUnit read.
    const int n = OVMapActionPinUnit(mapId_, p.x, p.y);
    int layer = 0, unit = 0;
    // A hit on a pin's comment wins over the pins found at the same point. It starts a drag and
    // fires no event, for a double click too.
    if (OVMapGetActionPinUnitComment(mapId_, &layer, &unit) == 1) {
        OVMapPinUnitCommentMoveStart(mapId_, p.x, p.y, layer, unit);
        dragLayer_ = layer;
        dragItem_ = unit;
        dragMode_ = kDragPinComment;
        return true;
    }
    const std::int32_t index = ChoosePin(n);
    if (index < 0) return true;  // the choice was cancelled: the click is finished
    // With no pin hit ChoosePin gave 0, which passes the test above, so the count is checked here
    // before index 0 is read.
    if (n <= 0) return false;
    OVMapGetActionPinUnit(mapId_, index, &layer, &unit);
    // The event carries the coordinates of the click, not those of the pin.
    std::string x, y;
    ClickPoint(p, x, y);
    if (dbl)
        FireEvent(kEvOnPinDblClick, x, y, std::int32_t{layer}, std::int32_t{unit});
    else
        FireEvent(kEvOnPinClick, x, y, std::int32_t{layer}, std::int32_t{unit}, std::int32_t{n});
    return true;
}

// Flips a pin comment between shown and hidden. It draws nothing itself; redrawing is left to the
// caller.
void CQMV20Ctrl::ToggleComment(std::int32_t layer, std::int32_t unit) {
    int shown = 0;
    OVMapGetPinUnitCommentVisible(mapId_, layer, unit, &shown);
    OVMapSetPinUnitCommentVisible(mapId_, layer, unit, shown != 0 ? 0 : 1);
}

// ---- Left button -------------------------------------------------------------------------

void CQMV20Ctrl::OnLButtonDown(WPARAM keys, Point p) {
    lastMouse_ = p;
    Control::OnLButtonDown(keys, p);
    // With the mouse captured, the moves and the button release of a drag arrive even when the
    // pointer leaves the window. ButtonUp gives the capture back.
    SetCapture(Window());
    // The widgets come before the scroll mode is looked at, so they can be dragged in every mode.
    if (WidgetDragStart(p)) return;
    const std::int32_t mode = p_.mapScroll;
    if (mode == kScrollSmooth) {
        if (dragMode_ == kDragNone) SmoothStart(p);
        return;
    }
    if (mode == kScrollClick) {
        Recentre(p);
        return;
    }
    if (!PinScroll(mode)) return;
    // A label drag may already be running, for example one begun with the right button; a left
    // press then leaves it alone.
    if (dragMode_ == kDragFigureLabel) return;
    // layerAbove decides who gets the click first. When it is false figures are asked here, before
    // the pins; when it is true they are asked after the pins. One click runs just one of the two
    // calls.
    if (!p_.layerAbove && FigClickNotify(p.x, p.y, 0)) return;
    if (p_.pinActionEnabled && LeftPinClick(p, false)) return;
    if (p_.layerAbove && FigClickNotify(p.x, p.y, 0)) return;
    // What neither a pin nor a figure took goes to the map: mode 3 starts a drag, mode 4
    // recentres, and mode 0 reports a map click if that is switched on.
    if (mode == kScrollSmoothPins && dragMode_ == kDragNone) {
        SmoothStart(p);
    } else if (mode == kScrollClickPins) {
        Recentre(p);
    } else if (p_.mapActionEnabled) {
        std::string x, y;
        ClickPoint(p, x, y);
        FireEvent(kEvOnMapClick, x, y);
    }
}

// Windows sends this in place of the second press, so OnLButtonDown has already handled the first
// one and may have fired its click event.
void CQMV20Ctrl::OnLButtonDblClk(WPARAM keys, Point p) {
    lastMouse_ = p;
    Control::OnLButtonDblClk(keys, p);
    SetCapture(Window());
    if (WidgetDragStart(p)) return;
    const std::int32_t mode = p_.mapScroll;
    if (mode == kScrollSmooth) return;
    if (mode == kScrollClick) {
        // The first press has already recentred the map, and the same window point now lies over
        // another place. A double click 100 dots right of the centre thus moves the map by 100
        // dots twice.
        Recentre(p);
        return;
    }
    if (!PinScroll(mode)) return;
    if (!p_.layerAbove && FigClickNotify(p.x, p.y, 2)) return;
    if (p_.pinActionEnabled && LeftPinClick(p, true)) return;
    if (p_.layerAbove && FigClickNotify(p.x, p.y, 2)) return;
    // Mode 3 starts no drag on a double click; like mode 0 it reports the click on the map.
    if (mode == kScrollClickPins) {
        Recentre(p);
    } else if (p_.mapActionEnabled) {
        std::string x, y;
        ClickPoint(p, x, y);
        FireEvent(kEvOnMapDblClick, x, y);
    }
}

// ---- Right button ------------------------------------------------------------------------

void CQMV20Ctrl::OnRButtonDown(WPARAM keys, Point p) {
    lastMouse_ = p;
    if (WidgetDragStart(p)) return;
    // Tested before the scroll mode, so with layerAbove off figures get right clicks in modes 1
    // and 2 as well.
    if (!p_.layerAbove && FigClickNotify(p.x, p.y, 1)) return;
    const std::int32_t mode = p_.mapScroll;
    int layer = 0, unit = 0;
    // The switch selects between two uses of a right click on a pin: on, the container gets an
    // event; off, the click can show or hide the pin's comment, in any scroll mode.
    if (p_.pinActionEnabledR) {
        if (mode == kScrollSmooth || mode == kScrollClick) return;
        if (PinScroll(mode)) {
            const int n = OVMapActionPinUnit(mapId_, p.x, p.y);
            if (OVMapGetActionPinUnitComment(mapId_, &layer, &unit) == 1) {
                OVMapPinUnitCommentMoveStart(mapId_, p.x, p.y, layer, unit);
                dragLayer_ = layer;
                dragItem_ = unit;
                dragMode_ = kDragPinComment;
                return;
            }
            const std::int32_t index = ChoosePin(n);
            if (index < 0) return;
            if (n > 0) {
                OVMapGetActionPinUnit(mapId_, index, &layer, &unit);
                std::string x, y;
                ClickPoint(p, x, y);
                FireEvent(kEvOnPinClickR, x, y, std::int32_t{layer}, std::int32_t{unit},
                          std::int32_t{n});
                return;
            }
        }
    } else {
        const int n = OVMapActionPinUnit(mapId_, p.x, p.y);
        const bool commentHit = OVMapGetActionPinUnitComment(mapId_, &layer, &unit) == 1;
        // A comment hit has already filled layer and unit. Otherwise the first pin of the list is
        // taken, without the selection dialog.
        if (!commentHit && n > 0) OVMapGetActionPinUnit(mapId_, 0, &layer, &unit);
        // With autoCommentDisp off the pin is passed over, and the click goes on to the figures
        // and the map.
        if (p_.autoCommentDisp && (commentHit || n > 0)) {
            ToggleComment(layer, unit);
            OVMapRedraw(mapId_);
            InvalidateControl();
            return;
        }
    }
    if (p_.layerAbove && FigClickNotify(p.x, p.y, 1)) return;
    if (p_.mapActionEnabledR) {
        std::string x, y;
        ClickPoint(p, x, y);
        FireEvent(kEvOnMapClickR, x, y);
    } else {
        // The base class sees a right press only here, when nothing above has used it; the left
        // button handlers call it at the start.
        Control::OnRButtonDown(keys, p);
        SetCapture(Window());
    }
}

// Same order of tests as OnRButtonDown, but pin comments are not tested, so a double click on one
// starts no drag.
void CQMV20Ctrl::OnRButtonDblClk(WPARAM keys, Point p) {
    lastMouse_ = p;
    if (WidgetDragStart(p)) return;
    if (!p_.layerAbove && FigClickNotify(p.x, p.y, 3)) return;
    const std::int32_t mode = p_.mapScroll;
    int layer = 0, unit = 0;
    if (p_.pinActionEnabledR) {
        if (mode == kScrollSmooth || mode == kScrollClick) return;
        if (PinScroll(mode)) {
            std::string x, y;
            ClickPoint(p, x, y);
            // Pins are searched by the converted coordinates here, and the result is read with
            // OVMapGetHitPinUnit instead of OVMapGetActionPinUnit. The same texts then go into the
            // event.
            const int n = OVMapHitPinUnitByPoint(mapId_, x.c_str(), y.c_str());
            if (n > 0) {
                const std::int32_t index = ChoosePin(n);
                if (index < 0) return;
                OVMapGetHitPinUnit(mapId_, index, &layer, &unit);
                FireEvent(kEvOnPinDblClickR, x, y, std::int32_t{layer}, std::int32_t{unit});
                return;
            }
        }
    } else {
        std::string x, y;
        ClickPoint(p, x, y);
        const int n = OVMapHitPinUnitByPoint(mapId_, x.c_str(), y.c_str());
        // The first press toggled the comment too. If both find the same pin, a hidden comment
        // goes from 0 to 1 and back to 0, so a full double click leaves it as it was.
        if (n > 0 && p_.autoCommentDisp) {
            // The change shows at the next drawing.
            if (OVMapGetHitPinUnit(mapId_, 0, &layer, &unit) != 0) ToggleComment(layer, unit);
            return;
        }
    }
    if (p_.layerAbove && FigClickNotify(p.x, p.y, 3)) return;
    if (p_.mapActionEnabledR) {
        std::string x, y;
        ClickPoint(p, x, y);
        FireEvent(kEvOnMapDblClickR, x, y);
    } else {
        Control::OnRButtonDblClk(keys, p);
        SetCapture(Window());
    }
}

// ---- Moves, button up and the cursor -----------------------------------------------------

void CQMV20Ctrl::OnMouseMove(WPARAM keys, Point p) {
    Control::OnMouseMove(keys, p);
    lastMouse_ = p;
    // The cursor is chosen only when nothing is being dragged, which keeps the dragging cursor up
    // until the button is released.
    switch (dragMode_) {
    case kDragMap: OVMapMove(mapId_, p.x, p.y); break;
    case kDragFigureLabel: OVFigDetailMove(mapId_, p.x, p.y); break;
    case kDragScale: OVMapScaleMove(mapId_, p.x, p.y); break;
    case kDragDirection: OVMapDirMove(mapId_, p.x, p.y); break;
    case kDragPinComment: OVMapPinUnitCommentMove(mapId_, p.x, p.y); break;
    default: ShowCursor(); break;
    }
}

// Mode 1 shows its own cursor whatever MousePointer says. Mode 3 follows MousePointer until a drag
// starts.
void CQMV20Ctrl::ShowCursor() {
    if (p_.mapScroll == kScrollSmooth) {
        SetCursor(kCursorSmooth);
        return;
    }
    // A value read from a persisted set may name no entry: the arrow shows then.
    const std::int32_t i = p_.mousePointer;
    SetCursor(i >= 0 && static_cast<std::size_t>(i) < cursors_.size() ? cursors_[i].cursor
                                                                       : kCursorArrow);
}

void CQMV20Ctrl::OnLButtonUp(WPARAM keys, Point p) {
    Control::OnLButtonUp(keys, p);
    ButtonUp(p);
}

void CQMV20Ctrl::OnRButtonUp(WPARAM keys, Point p) {
    Control::OnRButtonUp(keys, p);
    ButtonUp(p);
}

// Ends whatever drag is running, whichever button came up, so releasing the left button also stops
// a drag begun with the right one.
void CQMV20Ctrl::ButtonUp(Point p) {
    lastMouse_ = p;
    int dx = 0, dy = 0;
    switch (dragMode_) {
    case kDragMap:
        if (OVMapMoveStop(mapId_, p.x, p.y) == 0) DownloadOnMissingData();
        // Set after a drag in mode 3 as well; there the next mouse move brings the MousePointer
        // cursor back through ShowCursor.
        SetCursor(kCursorSmooth);
        break;
    case kDragFigureLabel: {
        OVFigDetailMoveStop(mapId_, p.x, p.y, 0, 0, &dx, &dy);
        IDispatch* figureControl = nullptr;
        // The loop runs to the end, so if several entries name the layer the last one added is
        // used.
        for (const FigLinkEntry& e : figLinks_)
            if (e.layer == dragLayer_) figureControl = e.figureControl;
        if (figureControl) {
            // A failure is caught here so that the drag state below is still cleared and the
            // capture given back.
            try {
                DispatchDriver::Borrowing(figureControl)
                    .CallByName("DetailMove", {Variant::I4(dragItem_), Variant::I4(dx),
                                               Variant::I4(dy)});
            } catch (const AutomationError&) {
                // The figure control refused the offsets; it keeps its label where it was.
            }
            dragLayer_ = 0;
            dragItem_ = 0;
            OVMapRedraw(mapId_);
        }
        break;
    }
    case kDragScale: OVMapScaleMoveStop(mapId_, p.x, p.y); break;
    case kDragDirection: OVMapDirMoveStop(mapId_, p.x, p.y); break;
    case kDragPinComment:
        OVMapPinUnitCommentMoveStop(mapId_, p.x, p.y, 0, 0, &dx, &dy);
        dragLayer_ = 0;
        dragItem_ = 0;
        OVMapRedraw(mapId_);
        break;
    default: break;
    }
    // Reset only after the switch, which needs the mode to pick the matching stop call.
    dragMode_ = kDragNone;
    // Not every right press takes the capture, so it is released only if this window holds it.
    if (GetCapture() == Window()) ReleaseCapture();
    InvalidateControl();
}

// ---- Figure clicks -----------------------------------------------------------------------

void CQMV20Ctrl::AddFigLinkEntry(IDispatch* figureControl, std::int32_t layer) {
    // Duplicates are not looked for. The searches keep the last match, so a later entry for a
    // layer takes over its clicks.
    figLinks_.push_back(FigLinkEntry{figureControl, layer});
}

void CQMV20Ctrl::RemoveFigLinkEntry(IDispatch* figureControl) {
    // Removes all entries of this figure control, whatever their layer; a control without entries
    // changes nothing.
    std::erase_if(figLinks_, [&](const FigLinkEntry& e) { return e.figureControl == figureControl; });
}

// Offers a click to the figures. The kind is 0 for a left click, 1 for a right click, 2 for a left
// double click and 3 for a right double click. True means the click is used up; false lets the
// caller try pins or the map.
bool CQMV20Ctrl::FigClickNotify(std::int32_t x, std::int32_t y, std::int32_t kind) {
    int layer = 0, figId = 0, part = 0;
    if (OVFigHitCheck(mapId_, x, y, &layer, &figId, &part, kind == 0 ? 0 : 1) != 1) return false;
    // Part 2 starts a label drag for every kind of click, and no click member is called. The
    // figure control hears of it in ButtonUp, through DetailMove with the offsets.
    if (part == 2) {
        dragMode_ = kDragFigureLabel;
        dragLayer_ = layer;
        dragItem_ = figId;
        OVFigDetailMoveStart(mapId_, x, y, layer, figId);
        return true;
    }
    IDispatch* figureControl = nullptr;
    for (const FigLinkEntry& e : figLinks_)
        if (e.layer == layer) figureControl = e.figureControl;
    // A figure whose layer has no linked control does not use up the click.
    if (!figureControl) return false;
    std::string bx, by;
    ClickPoint(Point{x, y}, bx, by);
    // The order must match the kind values: kind 2 calls FigDblClickL. The mask in the call keeps
    // the index within the four names.
    static constexpr const char* kMembers[] = {"FigClickL", "FigClickR", "FigDblClickL",
                                               "FigDblClickR"};
    try {
        DispatchDriver::Borrowing(figureControl)
            .CallByName(kMembers[kind & 3],
                        {Variant::I4(figId), Variant::Text(bx), Variant::Text(by)});
    } catch (const AutomationError&) {
        // The figure control's own failure; the click was still its.
    }
    return true;
}

}  // namespace qmv20
