// The map view control: construction, window creation, painting, sizing, teardown and the
// error record.
#include "qmv20/qmv20ctrl.h"

#include <cstdio>

#include "ctrl_util.h"
#include "cursors.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/gdi_objects.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "platform/win.h"
#include "toolbox.h"

namespace qmv20 {

using namespace plat;

namespace {

class AboutDialog final : public ModalDialog {
public:
    int DialogId() const override { return 1; }
    std::string Title() const override { return "About QMV20 Control"; }
};

}  // namespace

// The font holders keep a callback that captures this, so the control must stay at its address for
// as long as they live.
CQMV20Ctrl::CQMV20Ctrl()
    : pinFont_([this] { OnFontChanged(); }),
      mapFont_([this] { OnFontChanged(); }),
      addressFont_([this] { OnFontChanged(); }) {
    SetInitialSize(320, 240);
    // The toolbox exists from the start, without an owner and hidden; the window creation
    // makes it again for the control's window. (A failure cannot leave the class factory as an
    // exception; the window creation then tries again.)
    AddToolboxResources();
    // Built in a local pointer and moved to the member only after Create succeeds, so after a
    // failure toolbox_ stays null.
    auto toolbox = std::make_unique<ToolBoxDlg>(*this);
    if (toolbox->Create(nullptr)) {
        toolbox_ = std::move(toolbox);
        toolbox_->LayoutToolBox();
    } else {
        std::fprintf(stderr, "QMV20: the toolbox window cannot be created\n");
    }
}

// The cursors that EntryMousePointer loaded go with the control.
CQMV20Ctrl::~CQMV20Ctrl() {
    // An entry with an empty file name did not get its cursor from a file, so it is left alone.
    for (const CursorEntry& e : cursors_)
        if (!e.fileName.empty()) FreeLoadedCursor(e.cursor);
}

// A font object the control holds changed its own attributes: the engine takes every font
// again and draws with them.
void CQMV20Ctrl::OnFontChanged() {
    LogFont lf = addressFont_.Object()->ToLogFont();
    OVMapSetAddressFont(mapId_, &lf);
    lf = mapFont_.Object()->ToLogFont();
    OVMapSetFont(mapId_, &lf);
    lf = pinFont_.Object()->ToLogFont();
    OVMapSetPinFont(mapId_, &lf);
    // The engine renders again before the control asks for a repaint, so that the next OnDraw
    // shows the new fonts.
    OVMapRefresh(mapId_);
    InvalidateControl();
    SetModifiedFlag();
}

// ---- Error record ------------------------------------------------------------------------

void CQMV20Ctrl::ClearLastErr() { lastErr_ = LastError{}; }

// A null text means the table's text for the id. A given text is kept as it is, which lets a
// caller record an id that the table does not have, as the export members do with 21002.
void CQMV20Ctrl::SetLastErr(SCODE sc, std::int32_t messageId, const char* text) {
    lastErr_.scode = sc;
    lastErr_.messageId = messageId;
    lastErr_.text = text ? std::string(text) : MessageText(messageId);
}

// Takes the engine's result before anything else and returns that raw result, not the message id.
// Result 1007, for example, is recorded as message 2033 with its text, and the caller gets 1007.
// It records only and does not throw.
std::int32_t CQMV20Ctrl::RaiseMapError() {
    const std::int32_t result = OVMapGetResult();
    ClearLastErr();
    SetLastErr(kScMapError, ResultToStringID(result), nullptr);
    return result;
}

// ---- Core members ------------------------------------------------------------------------

std::int32_t CQMV20Ctrl::GetLastErr(std::string* text) {
    *text = lastErr_.text;
    // Reading does not clear the record, so a second call gives the same answer.
    return lastErr_.messageId;
}

std::int32_t CQMV20Ctrl::GetLastErrVbs(Variant* text) {
    *text = Variant::Text(lastErr_.text);
    return lastErr_.messageId;
}

void CQMV20Ctrl::AboutBox() {
    AboutDialog dlg;
    RunModalDialog(Window(), dlg);
}

void CQMV20Ctrl::SetCtrlPtr(std::int32_t) { SetNotSupported(); }

void CQMV20Ctrl::SetErrorDialogShow(bool v) {
    errorDialogShow_ = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetFindPositionMarkVisible(bool v) {
    findPositionMarkVisible_ = v;
    // OnDraw draws the mark over the map, so a change shows only after a repaint.
    InvalidateControl();
    SetModifiedFlag();
}

// ---- Window ------------------------------------------------------------------------------

int CQMV20Ctrl::OnCreate(const CREATESTRUCT& cs) {
    // A control has one map at a time. OnDestroy sets the id back to 0, and only then can a window
    // be created again.
    if (mapId_ != 0) return -1;
    if (Control::OnCreate(cs) == -1) return -1;
    dragMode_ = kDragNone;
    int id = OVMapSetWindow(Window());
    if (id <= 0) {
        // The control never runs without its map: the creation fails, and the engine's result
        // stays in the last-error record.
        const std::int32_t result = RaiseMapError();
        std::fprintf(stderr,
                     "QMV20: the map engine refused a map instance for the control window "
                     "(result %d)\n",
                     result);
        return -1;
    }
    // Set only after the engine accepted the window. Until then the id is 0, the value by which
    // OnSize, OnSetExtent and OnDraw know that there is no map.
    mapId_ = id;

    // The saved properties and fonts were read without a map to receive them, so from here on the
    // new map is given each of them in turn.
    LogFont lf = mapFont_.Object()->ToLogFont();
    OVMapSetFont(mapId_, &lf);
    lf = pinFont_.Object()->ToLogFont();
    OVMapSetPinFont(mapId_, &lf);
    lf = addressFont_.Object()->ToLogFont();
    OVMapSetAddressFont(mapId_, &lf);

    OVMapSetFormStart(mapId_, 0, 0);
    Rect rc{};
    GetClientRect(Window(), &rc);
    OVMapSetFormSize(mapId_, rc.Width(), rc.Height());

    GiveSavedServerSettings();  // src/server/
    // Without the map server the engine is given the local folder. With it, the kind of data to
    // download is given instead.
    if (OVMapGetServerUsed() == 0) {
        OVMapSetPath(mapDirFolder_.c_str());
    } else {
        OVMapCheckPath(mapDirFolder_.c_str());
        OVMapSetDataKind(p_.mapDownloadData);
    }

    OVMapSetScale(mapId_, p_.mapScale);
    OVMapSetScaleVisible(mapId_, p_.scaleVisible ? 1 : 0);
    OVMapSetCenter(mapId_, p_.centerX.c_str(), p_.centerY.c_str());
    OVMapSetDir(mapId_, p_.dir);
    OVMapSetDirEx(mapId_, p_.dirEx);
    OVMapSetDirVisible(mapId_, p_.dirVisible ? 1 : 0);
    OVMapSetHome(mapId_, p_.homeX.c_str(), p_.homeY.c_str());
    OVMapSetHomeVisible(mapId_, p_.homeVisible ? 1 : 0);
    OVMapSetGaikuType(mapId_, p_.mapShadowVisible ? 2 : 0);
    OVMapLayerAbove(mapId_, p_.layerAbove ? 1 : 0);
    OVMapSetScrollWidth(mapId_, p_.scrollWidth);
    OVMapSetRoadMapType(mapId_, p_.detailedRoadMap);

    // The engine reports the start and the end of a load as these window messages, and WindowProc
    // turns them into the control's events.
    OVMapSetEvent(mapId_, 0, WM_MAPLOADSTART);
    OVMapSetEvent(mapId_, 1, WM_MAPLOADCOMPLETE);
    TakeTrafficSettings();  // src/server/

    // The toolbox, owned by the control's window, in place of the one made at construction.
    toolbox_.reset();
    AddToolboxResources();
    auto toolbox = std::make_unique<ToolBoxDlg>(*this);
    if (!toolbox->Create(Window())) {
        std::fprintf(stderr, "QMV20: the toolbox window cannot be created\n");
        // The map already exists at this point, so this exit has to undo it by hand. Were the id
        // kept, the check at the top would refuse the next creation.
        OVMapDeleteLayer(mapId_);
        mapId_ = 0;
        return -1;
    }
    toolbox_ = std::move(toolbox);
    toolbox_->LayoutToolBox();
    // Shown only in user mode. At design time the toolbox exists but stays hidden whatever the
    // property says.
    if (AmbientUserMode() && p_.toolboxVisible) toolbox_->Show(true);
    RegisterUserPictures();
    return 0;
}

void CQMV20Ctrl::OnSize(int cx, int cy) {
    Control::OnSize(cx, cy);
    if (mapId_ != 0) OVMapSetFormSize(mapId_, cx, cy);
}

// The flag covers just the base call. A size request that arrives during it, before OnCreate has
// made the map, is accepted by OnSetExtent and not refused.
HRESULT CQMV20Ctrl::CreateControlWindow(HWND parent, const Rect& pos, HWND* window) {
    creatingWindow_ = true;
    HRESULT hr = Control::CreateControlWindow(parent, pos, window);
    creatingWindow_ = false;
    return hr;
}

// With a map the new size goes to the engine at once. Without one the answer is true only while
// the window is being created.
bool CQMV20Ctrl::OnSetExtent(Size& size) {
    if (mapId_ == 0) return creatingWindow_;
    OVMapSetFormSize(mapId_, size.cx, size.cy);
    return true;
}

// The pin pictures are released while the map id is still valid, then the map goes and the id
// becomes 0, so that a late paint or size call does nothing. The base class comes last.
void CQMV20Ctrl::OnDestroy() {
    toolbox_.reset();
    DropLinks();
    if (mapId_ != 0) {
        ReleasePinPictures();
        OVMapDeleteLayer(mapId_);
        mapId_ = 0;
    }
    Control::OnDestroy();
}

void CQMV20Ctrl::ReadViewRect(std::string& x1, std::string& y1, std::string& x2, std::string& y2) {
    // Zeroed first, so that a call that fills nothing in leaves no stray bytes to read.
    char b[4][16] = {};
    OVMapGetViewRect(mapId_, b[0], b[1], b[2], b[3]);
    x1 = Text(b[0], sizeof b[0]);
    y1 = Text(b[1], sizeof b[1]);
    x2 = Text(b[2], sizeof b[2]);
    y2 = Text(b[3], sizeof b[3]);
}

void CQMV20Ctrl::OnDraw(Dc& dc, const Rect&, const Rect&) {
    if (mapId_ == 0) return;
    // The missing-path message: once for each data path that does not hold the data set.
    if (OVMapGetServerUsed() == 0 && OVMapCheckPath(mapDirFolder_.c_str()) == 0) {
        if (errorDialogShow_ && !(pathMessageShown_ && pathMessageFor_ == p_.mapDir)) {
            // Recorded before the box opens, because the box runs its own message loop and the
            // control can be painted again meanwhile. Without this order each such paint would
            // open another box.
            pathMessageShown_ = true;
            pathMessageFor_ = p_.mapDir;
            MessageBox(Window(), MissingPathText(), "", MB_OK);
        }
    } else {
        // A paint that finds the data, or uses the server, arms the message again, so the same
        // path is reported anew if it fails later.
        pathMessageShown_ = false;
    }
    OVMapDraw(mapId_, &dc);
    DrawFindMark(dc);

    std::string x1, y1, x2, y2;
    ReadViewRect(x1, y1, x2, y2);
    char cx[16] = {}, cy[16] = {};
    // The engine's centre is copied back into the properties, so they follow the map as drawn. If
    // the engine gives none, the last known centre stays and goes out with the event.
    if (OVMapGetCenter(mapId_, cx, cy)) {
        p_.centerX = Text(cx, sizeof cx);
        p_.centerY = Text(cy, sizeof cy);
    }
    std::int32_t step = OVMapGetScale(mapId_);
    // Fires at the end of each paint that has a map, after the centre is updated, and also when
    // the data path was found missing. A handler runs inside the paint.
    FireEvent(kEvRedrawComplete, x1, y1, x2, y2, p_.centerX, p_.centerY, step, std::int32_t{0});
}

LRESULT CQMV20Ctrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MAPLOADSTART:
        FireEvent(kEvMaploadStart);
        return 0;
    case WM_MAPLOADCOMPLETE: {
        std::string x1, y1, x2, y2;
        ReadViewRect(x1, y1, x2, y2);
        // Centre and scale come from the stored properties here; only the view rectangle is asked
        // of the engine.
        FireEvent(kEvMaploadComplete, x1, y1, x2, y2, p_.centerX, p_.centerY, p_.mapScale);
        return 0;
    }
    // The server clients' messages (src/server/).
    case WM_MAPDOWNLOAD:
        OnMapDownload(wp, lp);
        return 0;
    case WM_TRFTIMEINFO:
        OnTrafficTime(wp);
        return 0;
    case WM_TRFDATAINFO:
        OnTrafficData(wp, lp);
        return 0;
    default:
        return Control::WindowProc(msg, wp, lp);
    }
}

}  // namespace qmv20
