// The map view control: one map instance of the map engine per control window, driven by its
// container through the dispatch interface _DQM and reporting through _DQMV20Events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/control.h"
#include "platform/fontobj.h"
#include "platform/memory.h"
#include "platform/server.h"
#include "platform/typelib.h"

namespace qmv20 {

inline constexpr plat::CLSID kClsidQMV20 = plat::Guid("{B967AE8D-587D-4974-AD3C-1873E453EB0A}");
inline constexpr plat::GUID kLibidQMV20 = plat::Guid("{8FA82B09-F58C-4774-A266-929861C671DB}");
inline constexpr plat::IID kIidDQM = plat::Guid("{B3F8C0BF-D557-4926-9256-2C3AC3763290}");
inline constexpr plat::IID kIidDQMV20Events = plat::Guid("{791313EB-5399-4C07-AE2D-D92BCF03EBF7}");
inline constexpr const char* kProgId = "QMV20.QMV20Ctrl.1";
inline constexpr std::uint32_t kMiscStatus = 0x00020191;

// Messages the engine and the server clients post to the control's window.
inline constexpr plat::UINT WM_MAPLOADSTART = 0x1401;
inline constexpr plat::UINT WM_MAPLOADCOMPLETE = 0x1402;
inline constexpr plat::UINT WM_MAPDOWNLOAD = 0x1403;
inline constexpr plat::UINT WM_TRFTIMEINFO = 0x1404;
inline constexpr plat::UINT WM_TRFDATAINFO = 0x1405;

// The engine result of map data that is not there.
inline constexpr std::int32_t kResultMapDataMissing = 1004;

// SCODEs of the control's failures.
inline constexpr plat::SCODE kScInvalidPropertyValue = static_cast<plat::SCODE>(0x800A017C);
inline constexpr plat::SCODE kScMapError = static_cast<plat::SCODE>(0x800A2712);
// A member that this version of the control does not offer (438, the object does not support
// the property or method).
inline constexpr plat::SCODE kScNotAvailable = static_cast<plat::SCODE>(0x800A01B6);
// Out of memory (7) and a cursor file that cannot be loaded.
inline constexpr plat::SCODE kScOutOfMemory = static_cast<plat::SCODE>(0x800A0007);
inline constexpr plat::SCODE kScCursorLoad = static_cast<plat::SCODE>(0x80030057);

// Event ids.
enum EventId : plat::DISPID {
    kEvMaploadStart = 1,
    kEvOnMapClick = 2,
    kEvOnPinClick = 3,
    kEvMaploadComplete = 4,
    kEvRedrawComplete = 5,
    kEvOnPinDblClick = 7,
    kEvOnMapDblClick = 8,
    kEvOnPinClickR = 9,
    kEvOnMapClickR = 10,
    kEvOnMapDblClickR = 11,
    kEvOnPinDblClickR = 12,
    kEvOnChangeScaleComplete = 13,
    kEvOnChangeDirComplete = 16,
    kEvMapDataDownloadStart = 18,
    kEvMapDataDownloadComplete = 19,
};

// The string table's text of a message id (CP932); empty when the id has none.
std::string MessageText(std::int32_t messageId);
// The message id of an engine result; -1 when the result is not in the table.
std::int32_t ResultToStringID(std::int32_t result);
// Builds the automation exception of a control error and throws it.
[[noreturn]] void ThrowCtrlError(plat::SCODE sc, std::uint32_t messageId, std::uint32_t helpId = 0);

// The text of the missing-data-path message box (CP932).
std::string MissingPathText();

// The block device mounted on `folder` (followed through its links), from a mount table in the
// form of /proc/self/mounts, whose folders are compared as listed (the last mount on the folder
// wins); empty when none.
std::string MountedDevice(const std::string& folder, const std::string& mountTable);

// The folder of the map data download cache of a new control: "orvandel/download" under the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), as the kit writes it (CP932); empty when
// that folder's name cannot be written as itself (plat::Utf8PathToCp932).
std::string DefaultDownloadDir();

struct LastError {
    plat::SCODE scode = 0;
    std::int32_t messageId = 0;
    std::string text;
};

// The library's registration data.
const plat::ServerModule& Module();
const plat::TypeLibInfo& TypeLib();
const plat::DispatchTable& DQMTable();
const plat::EventTable& DQMEventTable();

class ToolBoxDlg;

// ---- The scale bar control and the table of live map view controls ----
// The scale bar's class and types, registered by the same library.
void AddScaleBarClass(plat::ServerModule& module);
void AddScaleBarTypes(std::vector<const plat::TypeInfo*>& types);
class CQMV20Ctrl;
// A map view control's entry in the process's table of live controls while the object lives:
// the handle CtrlPtr answers (never reused).
class LiveCtrlEntry {
public:
    explicit LiveCtrlEntry(CQMV20Ctrl* ctrl);
    ~LiveCtrlEntry();
    LiveCtrlEntry(const LiveCtrlEntry&) = delete;
    LiveCtrlEntry& operator=(const LiveCtrlEntry&) = delete;
    std::int32_t handle() const { return handle_; }

private:
    std::int32_t handle_;
};

class CQMV20Ctrl : public plat::Control {
    friend class ToolBoxDlg;

public:
    CQMV20Ctrl();
    static plat::IUnknown* CreateInstance() { return (new CQMV20Ctrl)->Unknown(); }

    plat::HRESULT CreateControlWindow(plat::HWND parent, const plat::Rect& pos,
                                      plat::HWND* window) override;
    // Every member a host calls enters here: a call that is not a read ends the wait of a
    // centre half (src/view/).
    plat::HRESULT Invoke(plat::DISPID id, const plat::IID& iid, plat::LCID lcid, std::uint16_t flags,
                         plat::DispParams* params, plat::Variant* result, plat::ExcepInfo* excep,
                         std::uint32_t* argErr) override;

    // ---- Used by the members ----
    std::int32_t MapId() const { return mapId_; }
    const LastError& LastErr() const { return lastErr_; }
    void ClearLastErr();
    void SetLastErr(plat::SCODE sc, std::int32_t messageId, const char* text);
    // Records the engine's last result (which reading clears) as a map error; returns it.
    std::int32_t RaiseMapError();
    // Starts the download of missing map data when the engine's result says so; TRUE when a
    // download was requested.
    bool StartMapDownload(std::int32_t result);
    bool DownloadActive() const { return downloadActive_; }

    // ---- Members of the dispatch interface ----
    std::int32_t GetLastErr(std::string* text);
    std::int32_t GetLastErrVbs(plat::Variant* text);
    void AboutBox();
    std::int32_t GetCtrlPtr();
    void SetCtrlPtr(std::int32_t);
    bool GetErrorDialogShow() { return errorDialogShow_; }
    void SetErrorDialogShow(bool v);
    bool GetFindPositionMarkVisible() { return findPositionMarkVisible_; }
    void SetFindPositionMarkVisible(bool v);
    plat::ComPtr<plat::IDispatch> GetPinFont() { return pinFont_.Dispatch(); }
    plat::ComPtr<plat::IDispatch> GetMapFont() { return mapFont_.Dispatch(); }
    plat::ComPtr<plat::IDispatch> GetAddressFont() { return addressFont_.Dispatch(); }
    std::string GetMapServerPassword() { return {}; }
    std::string GetTrfServerPassword() { return {}; }
    std::int32_t GetMapScaleEx() { return mapScaleEx_ / 100; }

    // View properties and navigation.
    std::string GetMapDir();
    void SetMapDir(const plat::PathText& v);
    std::string GetCenterX() { return p_.centerX; }
    void SetCenterX(const std::string& v);
    std::string GetCenterY() { return p_.centerY; }
    void SetCenterY(const std::string& v);
    std::string GetHomeX() { return p_.homeX; }
    void SetHomeX(const std::string& v);
    std::string GetHomeY() { return p_.homeY; }
    void SetHomeY(const std::string& v);
    std::int32_t GetDir();
    void SetDir(std::int32_t v);
    std::int32_t GetDirEx();
    void SetDirEx(std::int32_t v);
    void SetDirVbs(std::int32_t v);
    bool GetDirVisible() { return p_.dirVisible; }
    void SetDirVisible(bool v);
    bool GetScaleVisible() { return p_.scaleVisible; }
    void SetScaleVisible(bool v);
    bool GetHomeVisible() { return p_.homeVisible; }
    void SetHomeVisible(bool v);
    bool GetDrawText() { return p_.drawText; }
    void SetDrawText(bool v);
    bool GetLayerAbove() { return p_.layerAbove; }
    void SetLayerAbove(bool v);
    std::int32_t GetScrollWidth() { return p_.scrollWidth; }
    void SetScrollWidth(std::int32_t v);
    bool GetMapShadowVisible() { return p_.mapShadowVisible; }
    void SetMapShadowVisible(bool v);
    std::int32_t GetDetailedRoadMap() { return p_.detailedRoadMap; }
    void SetDetailedRoadMap(std::int32_t v);
    std::int32_t GetMapScale() { return p_.mapScale; }
    void SetMapScale(std::int32_t v);
    void SetMapScaleEx(std::int32_t v);
    void SetPinFont(plat::IDispatch* font);
    void SetMapFont(plat::IDispatch* font);
    void SetAddressFont(plat::IDispatch* font);

    bool SetHomePosition(const std::string& x, const std::string& y);
    bool JumpMap(const std::string& x, const std::string& y, std::int32_t scale, std::int32_t dir);
    void Redraw();
    void RefreshDraw();
    bool WinToBearing(std::int32_t winX, std::int32_t winY, std::string* x, std::string* y);
    bool WinToBearingVbs(std::int32_t winX, std::int32_t winY, plat::Variant* x, plat::Variant* y);
    bool BearingToWin(const std::string& x, const std::string& y, std::int32_t* winX,
                      std::int32_t* winY);
    bool BearingToWinVbs(const std::string& x, const std::string& y, plat::Variant* winX,
                         plat::Variant* winY);
    void GetViewRect(std::string* x1, std::string* y1, std::string* x2, std::string* y2);
    void GetViewRectVbs(plat::Variant* x1, plat::Variant* y1, plat::Variant* x2,
                        plat::Variant* y2);
    void DrawRange(bool visible, const std::string& x, const std::string& y, std::int32_t maxM,
                   std::int32_t distM);
    void ScrollMove(std::int32_t dir);
    bool IsMapDirOK();
    void ChangeCD();

    // The toolbox.
    bool GetToolboxVisible();
    void SetToolboxVisible(bool v);
    std::int32_t GetToolboxPoint() { return p_.toolboxPoint; }
    void SetToolboxPoint(std::int32_t v);
    bool GetMacroMapEnabled() { return p_.macroMapEnabled; }
    void SetMacroMapEnabled(bool v);
    bool GetFindEnabled() { return p_.findEnabled; }
    void SetFindEnabled(bool v);
    bool GetPrintEnabled() { return p_.printEnabled; }
    void SetPrintEnabled(bool v);
    bool GetSetEnabled() { return p_.setEnabled; }
    void SetSetEnabled(bool v);
    // The toolbox dialog while the control has a window; null otherwise.
    ToolBoxDlg* Toolbox() { return toolbox_.get(); }

    // Mouse handling: the switches of clicks and pins, the cursor.
    std::int32_t GetMapScroll() { return p_.mapScroll; }
    void SetMapScroll(std::int32_t v);
    std::int32_t GetMousePointer() { return p_.mousePointer; }
    void SetMousePointer(std::int32_t v);
    bool GetMapActionEnabled() { return p_.mapActionEnabled; }
    void SetMapActionEnabled(bool v);
    bool GetMapActionEnabledR() { return p_.mapActionEnabledR; }
    void SetMapActionEnabledR(bool v);
    bool GetPinActionEnabled() { return p_.pinActionEnabled; }
    void SetPinActionEnabled(bool v);
    bool GetPinActionEnabledR() { return p_.pinActionEnabledR; }
    void SetPinActionEnabledR(bool v);
    bool GetPinActionListShow() { return p_.pinActionListShow; }
    void SetPinActionListShow(bool v);
    bool GetAutoCommentDisp() { return p_.autoCommentDisp; }
    void SetAutoCommentDisp(bool v);
    std::int32_t EntryMousePointer(const plat::PathText& fileName);

    // ---- View styles, their names and the style table file (src/style/) ----
    std::int32_t GetPalColor(std::int32_t col, std::int32_t row);
    bool ColRowCheck(std::int32_t col, std::int32_t row, std::int32_t* palId);
    void PalID2ColRow(std::int32_t palId, std::int32_t* col, std::int32_t* row);
    bool GetViewColor(std::int32_t kind, std::int32_t id, std::int32_t* col, std::int32_t* row);
    bool GetViewColorVbs(std::int32_t kind, std::int32_t id, plat::Variant* col,
                         plat::Variant* row);
    bool SetViewColor(std::int32_t kind, std::int32_t id, std::int32_t col, std::int32_t row);
    bool SetDefaultViewColor(std::int32_t kind, std::int32_t id);
    bool GetViewVisible(std::int32_t kind, std::int32_t id, bool* visible);
    bool GetViewVisibleVbs(std::int32_t kind, std::int32_t id, plat::Variant* visible);
    bool SetViewVisible(std::int32_t kind, std::int32_t id, bool visible);
    bool SetDefaultViewVisible(std::int32_t kind, std::int32_t id);
    bool GetViewSymbol(std::int32_t kind, std::int32_t id, bool* visible, std::int32_t* icon);
    bool GetViewSymbolVbs(std::int32_t kind, std::int32_t id, plat::Variant* visible,
                          plat::Variant* icon);
    bool SetViewSymbol(std::int32_t kind, std::int32_t id, bool visible, std::int32_t icon,
                       std::int32_t type);
    bool SetDefaultViewSymbol(std::int32_t kind, std::int32_t id, std::int32_t type);
    bool GetViewGaiku(std::int32_t kind, std::int32_t id, std::int32_t* col, std::int32_t* row,
                      bool* visible, bool* pattern);
    bool GetViewGaikuVbs(std::int32_t kind, std::int32_t id, plat::Variant* col, plat::Variant* row,
                         plat::Variant* visible, plat::Variant* pattern);
    bool SetViewGaiku(std::int32_t kind, std::int32_t id, std::int32_t col, std::int32_t row,
                      bool visible, bool pattern, std::int32_t type);
    bool SetDefaultViewGaiku(std::int32_t kind, std::int32_t id, std::int32_t type);
    std::int32_t GetViewKindListCount(std::int32_t genre);
    std::string GetViewKindString(std::int32_t genre, std::int32_t kind);
    std::int32_t GetViewIDListCount(std::int32_t genre, std::int32_t kind);
    std::string GetViewIDString(std::int32_t genre, std::int32_t kind, std::int32_t id);
    bool SetQMTable(const plat::PathText& fileName);
    bool SaveQMTable(const plat::PathText& fileName);

    // ---- Pins, pictures, icons and the pin file (src/pin/) ----
    // Pin icon ids of the container <-> icon indices of the engine, with P user pictures.
    std::int32_t PinIconIdToIndex(std::int32_t id) const;
    std::int32_t PinIconIndexToId(std::int32_t index) const;
    bool AddLayer(std::int32_t layerId, bool visible, const std::string& comment,
                  std::int32_t pinIconId);
    bool SetLayer(std::int32_t layerId, bool visible, const std::string& comment,
                  std::int32_t pinIconId);
    bool DeleteLayer(std::int32_t layerId);
    std::int32_t FirstLayer();
    std::int32_t NextLayer(std::int32_t layerId);
    std::int32_t GetLayerCount();
    bool GetLayer(std::int32_t layerId, bool* visible, std::string* comment,
                  std::int32_t* pinIconId);
    bool GetLayerVbs(std::int32_t layerId, plat::Variant* visible, plat::Variant* comment,
                     plat::Variant* pinIconId);
    bool MoveLayerTop(std::int32_t layerId);
    bool MoveLayerBottom(std::int32_t layerId);
    bool MoveLayer(std::int32_t layerId, std::int32_t prevLayerId);
    void SetEnableLayerEvent(std::int32_t layerId, bool enabled);
    void SetLayerIconSize(std::int32_t layerId, std::int32_t width, std::int32_t height);
    bool AddUnit(std::int32_t layerId, std::int32_t unitId, const std::string& x,
                 const std::string& y, std::int32_t colorId, const std::string& name,
                 std::int32_t pinIconId);
    bool AddUnitEx(std::int32_t layerId, std::int32_t unitId, const std::string& x,
                   const std::string& y, std::int32_t offsetX, std::int32_t offsetY,
                   std::int32_t penColor, std::int32_t brushColor, bool visible,
                   const std::string& comment, std::int32_t iconColor, std::int32_t iconId,
                   bool redraw);
    bool SetUnit(std::int32_t layerId, std::int32_t unitId, const std::string& x,
                 const std::string& y, std::int32_t colorId, const std::string& name,
                 std::int32_t pinIconId);
    bool GetUnit(std::int32_t layerId, std::int32_t unitId, std::string* x, std::string* y,
                 std::int32_t* colorId, std::string* name, std::int32_t* pinIconId);
    bool GetUnitVbs(std::int32_t layerId, std::int32_t unitId, plat::Variant* x, plat::Variant* y,
                    plat::Variant* colorId, plat::Variant* name, plat::Variant* pinIconId);
    bool DeleteUnit(std::int32_t layerId, std::int32_t unitId);
    std::int32_t FirstUnit(std::int32_t layerId);
    std::int32_t NextUnit(std::int32_t layerId, std::int32_t unitId);
    std::int32_t GetUnitCount(std::int32_t layerId);
    bool IsUnitCommentVisible(std::int32_t layerId, std::int32_t unitId);
    void ShowUnitComment(std::int32_t layerId, std::int32_t unitId, bool visible);
    bool SetCommentPoint(std::int32_t layerId, std::int32_t unitId, std::int32_t x,
                         std::int32_t y);
    bool GetCommentPoint(std::int32_t layerId, std::int32_t unitId, std::int32_t* x,
                         std::int32_t* y);
    bool GetCommentPointVbs(std::int32_t layerId, std::int32_t unitId, plat::Variant* x,
                            plat::Variant* y);
    bool SetCommentColor(std::int32_t layerId, std::int32_t unitId, std::int32_t penColor,
                         std::int32_t backColor);
    bool GetCommentColor(std::int32_t layerId, std::int32_t unitId, std::int32_t* penColor,
                         std::int32_t* backColor);
    bool GetCommentColorVbs(std::int32_t layerId, std::int32_t unitId, plat::Variant* penColor,
                            plat::Variant* backColor);
    bool SelectUnit(std::int32_t layerId, std::int32_t unitId, bool select);
    bool IsUnitSelect(std::int32_t layerId, std::int32_t unitId);
    void SetUnitIconSize(std::int32_t layerId, std::int32_t unitId, std::int32_t width,
                         std::int32_t height);
    std::int32_t HitCheckUnitByPoint(const std::string& x, const std::string& y);
    std::int32_t HitCheckUnitByCircle(const std::string& x, const std::string& y,
                                      std::int32_t radius);
    std::int32_t HitCheckUnitByPolygon(plat::IDispatch* bearingList);
    void GetHitUnit(std::int32_t index, std::int32_t* layerId, std::int32_t* unitId);
    void GetHitUnitVbs(std::int32_t index, plat::Variant* layerId, plat::Variant* unitId);
    bool AddPicture(plat::IDispatch* picture);
    bool DelPicture(std::int32_t index);
    std::int32_t GetIconCount();
    plat::ComPtr<plat::IDispatch> GetBitMapHolder(std::int32_t index);
    std::int32_t EntryPinIcon(const plat::PathText& fileName);
    plat::ComPtr<plat::IDispatch> CreatePinIconPictureDisp(const plat::PathText& fileName);
    void AddBackBitmap(const std::string& key, const plat::PathText& fileName, const std::string& x1,
                       const std::string& y1, const std::string& x2, const std::string& y2);
    void RemoveBackBitmap(const std::string& key);
    void ClearBackBitmap();
    bool AddCSVLayer(const plat::PathText& fileName);
    // Window creation: the user pictures become the engine's pictures 8 and up. Destruction:
    // the engine's pictures, the entry icons and the back pictures are let go.
    void RegisterUserPictures();
    void ReleasePinPictures();

    // The figure controls whose layers take figure clicks: each entry names a figure layer of
    // the map and the dispatch interface of the control that owns it (borrowed, no reference).
    struct FigLinkEntry {
        plat::IDispatch* figureControl = nullptr;
        std::int32_t layer = 0;
    };
    void AddFigLinkEntry(plat::IDispatch* figureControl, std::int32_t layer);
    void RemoveFigLinkEntry(plat::IDispatch* figureControl);
    // A click on the map offered to the figures: kind 0 left click, 1 right click, 2 left double
    // click, 3 right double click. TRUE when a figure took it (a left click on a figure's label
    // starts the label drag).
    bool FigClickNotify(std::int32_t x, std::int32_t y, std::int32_t kind);

    // The drag in progress.
    enum DragMode : std::int32_t {
        kDragNone = 0,
        kDragMap = 1,
        kDragFigureLabel = 2,
        kDragScale = 3,
        kDragDirection = 4,
        kDragPinComment = 5,
    };
    std::int32_t CurrentDragMode() const { return dragMode_; }

    // ---- The scale bar link and the find mark ----
    // The live map view control named by a CtrlPtr handle; null for a stale or unknown one.
    static CQMV20Ctrl* FromHandle(std::int32_t handle);
    plat::ComPtr<plat::IDispatch> GetQMSBar() { return sbar_; }
    void SetQMSBar(plat::IDispatch* bar);
    // After a change of the map's scale: the toolbox's list and a linked scale bar follow.
    void ScaleChanged();
    // Shows the find mark at a place (bearing texts) or hides it.
    void SetFindMark(bool shown, const std::string& x, const std::string& y);
    plat::HRESULT Close() override;

    // The persisted values (the property getters).
    struct Props {
        bool toolboxVisible = false, macroMapEnabled = true, findEnabled = true, setEnabled = true,
             printEnabled = true, mapActionEnabled = false, mapActionEnabledR = false,
             pinActionEnabled = false, pinActionEnabledR = false, pinActionListShow = true,
             layerAbove = false;
        std::int32_t toolboxPoint = 0, mapScroll = 0, scrollWidth = 10, mousePointer = 0,
                     mapScale = 0, detailedRoadMap = 0;
        std::string mapDir, findDataDir, centerX = "E139.4535129", centerY = "N35.4045044",
                                         homeX = "E139.4535129", homeY = "N35.4045044";
        std::int32_t dir = 0, dirEx = 0;
        bool dirVisible = true, scaleVisible = true, drawText = false, homeVisible = true,
             autoCommentDisp = true, mapShadowVisible = true;
        std::string findPrefList;
        bool mapServerUsed = false;
        std::string mapServerURL, mapDownloadDir = DefaultDownloadDir();
        bool mapDataCacheUsed = false, mapDataDownloadEnabled = true;
        std::int32_t mapDownloadData = 0;
        bool mapProxyNameUsed = false;
        std::string mapProxyName, trfServerURL;
        bool trfServerUsed = false, trfProxyNameUsed = false;
        std::string trfProxyName, mapServerUserID, mapServerPassword, trfServerUserID,
            trfServerPassword;
    };
    const Props& props() const { return p_; }
    Props& props() { return p_; }
    const std::vector<plat::ComPtr<plat::IDispatch>>& UserPictures() const { return pictures_; }
    std::int32_t mapScaleEx_ = 12800000;

protected:
    ~CQMV20Ctrl() override;
    const plat::DispatchTable& DispTable() const override { return DQMTable(); }
    const plat::EventTable& Events() const override { return DQMEventTable(); }
    const plat::TypeInfo* ClassInfo() const override;
    std::uint32_t MiscStatus() const override { return kMiscStatus; }
    void DoPropExchange(plat::PropExchange& px) override;
    void OnDraw(plat::Dc& dc, const plat::Rect& bounds, const plat::Rect& invalid) override;
    bool OnSetExtent(plat::Size& size) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    int OnCreate(const plat::CREATESTRUCT& cs) override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    void OnLButtonDown(plat::WPARAM keys, plat::Point p) override;
    void OnLButtonUp(plat::WPARAM keys, plat::Point p) override;
    void OnLButtonDblClk(plat::WPARAM keys, plat::Point p) override;
    void OnRButtonDown(plat::WPARAM keys, plat::Point p) override;
    void OnRButtonUp(plat::WPARAM keys, plat::Point p) override;
    void OnRButtonDblClk(plat::WPARAM keys, plat::Point p) override;
    void OnMouseMove(plat::WPARAM keys, plat::Point p) override;
    void OnAmbientPropertyChange(plat::DISPID id) override;

private:
    void OnFontChanged();
    // Hands the engine's last result to StartMapDownload.
    void DownloadOnMissingData();
    // The scale follow-up of a scale change: the denominator from the engine.
    void TakeScaleFromEngine();
    // A scale the engine refused: raises for any result but missing data, which starts a
    // download.
    void ScaleRefused();
    // The scale step the map shows, or `asked` while it shows no view.
    std::int32_t ShownScale(std::int32_t asked);
    // A half of the centre that the map could not draw alone, set by the last call that was not
    // a read: the next other half joins it. Any other member that is not a read ends the wait,
    // and so does a view the user moved to (`at`: the centre, scale and direction shown when
    // the half was set).
    struct WaitingHalf {
        bool set = false, lon = false;
        std::string text, at;
    };
    WaitingHalf waitingHalf_;
    void SetCentreHalf(bool lon, const std::string& v);
    // The member with id `id`, called with `flags`, is about to run.
    void MemberEntered(plat::DISPID id, std::uint16_t flags);
    // The centre and scale step the map shows; the stored ones while it shows no view.
    void ShownPlace(std::string* x, std::string* y, std::int32_t* scale);
    // A move the engine answered with r: taken when the engine drew it, or drew it with map data
    // missing while the window shows the centre (x, y) at the scale step and direction asked
    // (then the download starts); otherwise the engine's result is recorded as the control's
    // last error and the move is refused.
    bool TookMove(int r, const std::string& x, const std::string& y, std::int32_t scale,
                  std::int32_t dir);
    void SetFont(plat::FontHolder& holder, plat::IDispatch* font, const plat::FontDesc& fallback,
                 int (*engineSet)(int, const plat::LogFont*), bool engineMessage);
    void ReadViewRect(std::string& x1, std::string& y1, std::string& x2, std::string& y2);
    static void RefuseUnkeptText(const std::string& v);
    // Mouse handling.
    bool WidgetDragStart(plat::Point p);
    void SmoothStart(plat::Point p);
    void Recentre(plat::Point p);
    // The clicked point as two bearing texts.
    void ClickPoint(plat::Point p, std::string& x, std::string& y);
    // The index of the pin a click takes among n hits: 0, or the one chosen in the unit
    // selection dialog; -1 when the dialog was cancelled.
    std::int32_t ChoosePin(std::int32_t n);
    // Pin handling of a left click or double click: TRUE when the pins took the click.
    bool LeftPinClick(plat::Point p, bool dbl);
    // Flips the comment of a pin unit.
    void ToggleComment(std::int32_t layer, std::int32_t unit);
    void ButtonUp(plat::Point p);
    void ShowCursor();

    std::int32_t dragMode_ = kDragNone;
    std::int32_t dragLayer_ = 0;
    std::int32_t dragItem_ = 0;
    plat::Point lastMouse_{};
    struct CursorEntry {
        std::string fileName;
        plat::HCURSOR cursor = 0;
    };
    // The cursor table: the five system cursors, then those EntryMousePointer loaded.
    static std::vector<CursorEntry> SystemCursors();
    std::vector<CursorEntry> cursors_ = SystemCursors();
    std::vector<FigLinkEntry> figLinks_;

    std::int32_t mapId_ = 0;
    // The framework sizes a new window through the extent before the map exists.
    bool creatingWindow_ = false;
    Props p_;
    plat::FontHolder pinFont_;
    plat::FontHolder mapFont_;
    plat::FontHolder addressFont_;
    bool errorDialogShow_ = true;
    bool findPositionMarkVisible_ = true;
    bool findMarkShown_ = false;
    std::vector<plat::ComPtr<plat::IDispatch>> pictures_;
    // Pins and pictures (src/pin/): the pictures EntryPinIcon loaded, the back pictures.
    struct EntryIcon {
        std::string fileName;
        plat::ComPtr<plat::IDispatch> picture;
    };
    struct BackBitmap {
        std::string key;
        std::string fileName;
        std::int32_t id = 0;
    };
    std::vector<EntryIcon> entryIcons_;
    // The number of user pictures the engine took when the window was made (-1 without a
    // window): pictures added or deleted later reach the engine with the next window, so the
    // ids convert with the engine's count.
    std::int32_t enginePictures_ = -1;
    std::int32_t UserPictureCount() const;
    std::vector<BackBitmap> backBitmaps_;
    // Records the engine's result of a pin member that failed and hands `r` back.
    std::int32_t PinResult(std::int32_t r, bool failed);
    void RedrawPins(std::int32_t mode, bool invalidate);
    LastError lastErr_;
    // The data path for which the missing-path message was last shown.
    bool pathMessageShown_ = false;
    std::string pathMessageFor_;
    // The folder that MapDir named when it was set or loaded (a relative path joined to the
    // host's current folder of that moment): what the engine is given and checks, while the
    // property keeps the host's text.
    std::string mapDirFolder_;
    // MapDir takes the text; the folder it names now is kept beside it.
    void TakeMapDir(const std::string& text);
    // Download of missing map data.
    bool downloadActive_ = false;
    std::uint32_t lastRedrawTime_ = 0;
    // Sets one of the four button switches of the toolbox.
    void SetToolboxSwitch(bool& field, bool v);
    std::unique_ptr<ToolBoxDlg> toolbox_;

    // ---- The map print dialog (src/print), the property pages (src/proppage) ----
    // Page 202 marks the control modified when it changes the picture list; the print dialog
    // tells of every sheet it printed.
    friend class CQMPage3;
    friend class C_PrintExMapDlg;

public:
    // Shows the map print dialog over the control's current view; the arguments are checked
    // only. Failures go to the last-error record.
    void PrintExMap(const std::string& centerX, const std::string& centerY,
                    std::int32_t scaleId, bool scaleVisible, bool dirVisible);

    // ---- The display settings dialog (src/settings) ----
    // Lets the user edit the map's view styles; true when the dialog ended with OK and the
    // changes were applied.
    bool ShowSetMap();

    // ---- The overview map dialog (src/overview) ----
    // Shows the overview map over the control's view; true when the user confirmed a new
    // centre, which the control's map then moves to.
    bool ShowMacroMap();
    // ---- The find window (src/find) ----
    // Lets the user pick a place from the find library's lists; on OK the map is centred on it,
    // the find mark placed there and OnFindComplete fired. True when the dialog ended with OK.
    bool ShowFind(const std::string& sGenre);
    // The find library the find window asks; null (the default) is the outside find library.
    void SetFindLibrary(class FindLibrary* library) { findLibrary_ = library; }
    // The find library's data folder (handed to the library first) and the names that limit
    // the first level of a genre's lists, separated by commas.
    std::string GetFindDataDir() { return p_.findDataDir; }
    void SetFindDataDir(const plat::PathText& v);
    std::string GetFindPrefList() { return p_.findPrefList; }
    void SetFindPrefList(const std::string& v);

private:
    FindLibrary* findLibrary_ = nullptr;
    // The folder that FindDataDir named when it was set or loaded (a relative path joined to the
    // host's current folder of that moment; empty when it could not be joined): what the find
    // library is given, while the property keeps the host's text.
    std::string findDataFolder_;
    // FindDataDir takes the text; the folder it names now is kept beside it.
    void TakeFindDataDir(const std::string& text);

public:

    // ---- Links to figure controls and route controls (src/link) ----
public:
    // A figure control linked to the map: it gets a figure layer of its own and fills it
    // through the figure members below.
    void AddLinkLayer(plat::IDispatch* figureControl);
    void RemoveLinkLayer(plat::IDispatch* figureControl);
    bool AddFigdata(std::int32_t layer, std::int32_t figId, std::int32_t figType,
                    plat::Variant* figData, bool redraw);
    bool SetFigdata(std::int32_t layer, std::int32_t redraw, std::int32_t figId,
                    std::int32_t figType, plat::Variant* figData);
    bool DeleteFigdata(std::int32_t layer, std::int32_t figId, bool redraw);
    bool SetFigInMapVisible(std::int32_t layer, bool visible);
    bool SetFigInMapActionEnabled(std::int32_t layer, bool enabled);
    bool MoveFigdata(std::int32_t layer, std::int32_t figId, std::int32_t prevId);
    bool MoveFigdataTop(std::int32_t layer, std::int32_t figId);
    bool MoveFigdataBottom(std::int32_t layer, std::int32_t figId);
    bool SetFigInfo(std::int32_t layer, std::int32_t figId, std::int32_t figType,
                    plat::Variant* figData, std::int32_t setType);
    bool GetFigArrowCrd(std::int32_t layer, std::int32_t figId, plat::Variant* buffer);
    // A route control linked to the map: it gets a route display of its own and fills it
    // through the route members below.
    void AddRouteLayer(plat::IDispatch* routeControl);
    void RemoveRouteLayer(plat::IDispatch* routeControl);
    bool SetRoutePointInMap(std::int32_t routeId, std::int32_t index, plat::Variant* point);
    bool SetRouteResultInMap(std::int32_t routeId, plat::Variant* result, std::int32_t size);
    void RouteResultVisibleInMap(std::int32_t routeId, bool visible);

private:
    // Drops every link with the map's figure layers and route displays (the window goes).
    void DropLinks();
    // The drivers of the linked controls, each holding a reference on its control.
    std::vector<std::shared_ptr<class C_FigCtrlDriver>> figDrivers_;
    std::vector<std::shared_ptr<class C_RouteCtrlDriver>> routeDrivers_;

    // ---- The scale bar link and the find mark ----
    // Ends the link to the scale bar on both sides.
    void DropScaleBar();
    void DrawFindMark(plat::Dc& dc);
    plat::ComPtr<plat::IDispatch> sbar_;
    std::string findMarkX_, findMarkY_;
    LiveCtrlEntry live_{this};

    // ---- Bitmap export, clipboard and printing (src/export) ----
public:
    bool CopyClip();
    bool SaveBmp(const plat::PathText& fileName);
    bool PrintMap();
    bool PrintExMapDirect(const std::string& centerX, const std::string& centerY,
                          std::int32_t scaleId, std::int32_t dirId, bool scaleVisible,
                          bool dirVisible);
    bool SaveExMapBmp(const plat::PathText& fileName, std::int32_t width, std::int32_t height,
                      const std::string& centerX, const std::string& centerY,
                      std::int32_t scaleId, std::int32_t dirId, bool scaleVisible,
                      bool dirVisible);
    // A packed DIB (a moveable global block the caller frees) of a map as drawn, with the map
    // credit caption at its lower left and, with a tile (a page in screen pixels), at the lower
    // left of every tile; null when it cannot be made.
    plat::HGLOBAL RenderMapToDIB(std::int32_t mapId, const plat::Size* tile = nullptr);

    // ---- Server settings, map data download and traffic information (src/server) ----
public:
    // The server settings: the engine's server clients take them in user mode. The password
    // getters (above) answer an empty text.
    bool GetMapServerUsed() { return p_.mapServerUsed; }
    std::string GetMapServerURL() { return p_.mapServerURL; }
    std::string GetMapDownloadDir() { return p_.mapDownloadDir; }
    bool GetMapDataCacheUsed() { return p_.mapDataCacheUsed; }
    bool GetMapProxyNameUsed() { return p_.mapProxyNameUsed; }
    std::string GetMapProxyName() { return p_.mapProxyName; }
    std::string GetMapServerUserID() { return p_.mapServerUserID; }
    bool GetTrfServerUsed() { return p_.trfServerUsed; }
    std::string GetTrfServerURL() { return p_.trfServerURL; }
    bool GetTrfProxyNameUsed() { return p_.trfProxyNameUsed; }
    std::string GetTrfProxyName() { return p_.trfProxyName; }
    std::string GetTrfServerUserID() { return p_.trfServerUserID; }
    bool GetMapDataDownloadEnabled() { return p_.mapDataDownloadEnabled; }
    void SetMapServerUsed(bool v);
    void SetMapServerURL(const std::string& v);
    void SetMapDownloadDir(const plat::PathText& v);
    void SetMapDataCacheUsed(bool v);
    void SetMapProxyNameUsed(bool v);
    void SetMapProxyName(const std::string& v);
    void SetMapServerUserID(const std::string& v);
    void SetMapServerPassword(const std::string& v);
    void SetTrfServerUsed(bool v);
    void SetTrfServerURL(const std::string& v);
    void SetTrfProxyNameUsed(bool v);
    void SetTrfProxyName(const std::string& v);
    void SetTrfServerUserID(const std::string& v);
    void SetTrfServerPassword(const std::string& v);
    void SetMapDataDownloadEnabled(bool v);
    std::int32_t GetMapDownloadData();
    void SetMapDownloadData(std::int32_t v);
    bool StopMapDownload();
    bool CheckMapDataVersion();
    // Traffic information.
    bool GetTrafficInfomation();
    bool ClearTrafficInfomation();
    bool GetTrafficJamInfomation(std::int32_t roadKind, std::int32_t jamKind, bool* visible);
    bool SetTrafficJamInfomation(std::int32_t roadKind, std::int32_t jamKind, bool visible);
    bool GetTrafficRegInfomation(std::int32_t roadKind, bool* visible);
    bool SetTrafficRegInfomation(std::int32_t roadKind, bool visible);
    bool GetTrafficSAPAInfomation(bool* visible);
    bool SetTrafficSAPAInfomation(bool visible);
    bool GetTrafficParkInfomation(bool* visible);
    bool SetTrafficParkInfomation(bool visible);
    bool GetTrafficJamColor(std::int32_t jamKind, std::int32_t* col, std::int32_t* row);
    bool SetTrafficJamColor(std::int32_t jamKind, std::int32_t col, std::int32_t row);
    bool GetTrafficRegColor(std::int32_t* col, std::int32_t* row);
    bool SetTrafficRegColor(std::int32_t col, std::int32_t row);
    bool HitCheckTrfByPoint(const std::string& x, const std::string& y, std::int32_t* regulations,
                            std::int32_t* obstacles, std::int32_t* parking, std::int32_t* areas);
    bool GetHitTrfInfomation(std::int32_t kind, std::int32_t index, std::string* info1,
                             std::string* info2, std::string* info3, std::string* info4);

private:
    // The messages of the server clients, handled on the control's thread.
    void OnMapDownload(plat::WPARAM result, plat::LPARAM queued);
    void OnTrafficTime(plat::WPARAM result);
    void OnTrafficData(plat::WPARAM result, plat::LPARAM queued);
    // A new window takes the traffic display settings of its map instance from the engine.
    void TakeTrafficSettings();
    // A new window in user mode gives the engine the saved map server switch and address, so
    // that a map saved as taking its data from the server does.
    void GiveSavedServerSettings();
    // A server setting changed in user mode: the engine call's verdict decides whether the
    // member takes the value.
    template <class T>
    void SetServerSetting(T& member, const T& v, bool taken);
    std::uint32_t trfJamMasks_[4] = {};
    std::int32_t trfReg_[4] = {}, trfObs_[4] = {};
    std::int32_t trfSaPa_ = 0, trfPark_ = 0;
    std::int32_t trfHits_[4] = {};
};

}  // namespace qmv20
