// The dispatch interface _DQM, the event interface _DQMV20Events, the type library QMV20Lib and
// the server module of the library.
#include <cstring>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/server.h"
#include "platform/text.h"
#include "qmv20/bearing_list.h"
#include "qmv20/qmv20ctrl.h"
#include "../proppage/proppage.h"

namespace qmv20 {

using namespace plat;

// Describes the map control to COM: one table binds member names and ids to CQMV20Ctrl methods, a
// second gives the events, and both feed a coclass, a type library and the server's module.
// Control runs backwards through these layers: Module asks for TypeLib, which asks for CoClass,
// which asks for the two tables. Each layer is a function-local static, built on the first call
// and then shared, so no layer depends on the start-up order of source files. At run time, calls
// through IDispatch pass Invoke, which notifies the control before the base class handles them.
const DispatchTable& DQMTable() {
    using C = CQMV20Ctrl;
    // The numbers are DISPIDs. Early-bound clients compile them in and late-bound ones look them
    // up by name, so an entry can move within the list, but changing its id or spelling breaks
    // existing callers, even where the spelling looks odd. Properties hold 1 to 47 and 49 to 58,
    // methods 59 to 192. Do not close the gap at 48 by renumbering. Dir (4) and DirVbs (40) share
    // the getter GetDir but write through SetDir and SetDirVbs, so a change to GetDir shows in
    // both. AboutBox takes the standard negative id by which design tools find an About command.
    static const DispatchTable table("_DQM", kIidDQM, {
        Property<&C::GetMapDir, &C::SetMapDir>("MapDir", 1),
        Property<&C::GetCenterX, &C::SetCenterX>("CenterX", 2),
        Property<&C::GetCenterY, &C::SetCenterY>("CenterY", 3),
        Property<&C::GetDir, &C::SetDir>("Dir", 4),
        Property<&C::GetDirVisible, &C::SetDirVisible>("DirVisible", 5),
        Property<&C::GetDrawText, &C::SetDrawText>("DrawText", 6),
        Property<&C::GetHomeX, &C::SetHomeX>("HomeX", 7),
        Property<&C::GetHomeY, &C::SetHomeY>("HomeY", 8),
        Property<&C::GetLayerAbove, &C::SetLayerAbove>("LayerAbove", 9),
        Property<&C::GetMapScale, &C::SetMapScale>("MapScale", 10),
        Property<&C::GetScaleVisible, &C::SetScaleVisible>("ScaleVisible", 11),
        Property<&C::GetScrollWidth, &C::SetScrollWidth>("ScrollWidth", 12),
        Property<&C::GetHomeVisible, &C::SetHomeVisible>("HomeVisible", 13),
        Property<&C::GetMacroMapEnabled, &C::SetMacroMapEnabled>("MacroMapEnabled", 14),
        Property<&C::GetFindEnabled, &C::SetFindEnabled>("FindEnabled", 15),
        Property<&C::GetPrintEnabled, &C::SetPrintEnabled>("PrintEnabled", 16),
        Property<&C::GetSetEnabled, &C::SetSetEnabled>("SetEnabled", 17),
        Property<&C::GetToolboxPoint, &C::SetToolboxPoint>("ToolboxPoint", 18),
        Property<&C::GetToolboxVisible, &C::SetToolboxVisible>("ToolboxVisible", 19),
        Property<&C::GetCtrlPtr, &C::SetCtrlPtr>("CtrlPtr", 20),
        Property<&C::GetMapShadowVisible, &C::SetMapShadowVisible>("MapShadowVisible", 21),
        Property<&C::GetMapScroll, &C::SetMapScroll>("MapScroll", 22),
        Property<&C::GetMousePointer, &C::SetMousePointer>("MousePointer", 23),
        Property<&C::GetMapActionEnabled, &C::SetMapActionEnabled>("MapActionEnabled", 24),
        Property<&C::GetMapActionEnabledR, &C::SetMapActionEnabledR>("MapActionEnabledR", 25),
        Property<&C::GetPinActionEnabled, &C::SetPinActionEnabled>("PinActionEnabled", 26),
        Property<&C::GetPinActionEnabledR, &C::SetPinActionEnabledR>("PinActionEnabledR", 27),
        Property<&C::GetPinActionListShow, &C::SetPinActionListShow>("PinActionListShow", 28),
        Property<&C::GetAutoCommentDisp, &C::SetAutoCommentDisp>("AutoCommentDisp", 29),
        Property<&C::GetFindPrefList, &C::SetFindPrefList>("FindPrefList", 30),
        Property<&C::GetMapScaleEx, &C::SetMapScaleEx>("MapScaleEx", 31),
        Property<&C::GetPinFont, &C::SetPinFont>("PinFont", 32),
        Property<&C::GetMapFont, &C::SetMapFont>("MapFont", 33),
        Property<&C::GetQMSBar, &C::SetQMSBar>("QMSBar", 34),
        Property<&C::GetErrorDialogShow, &C::SetErrorDialogShow>("ErrorDialogShow", 35),
        Property<&C::GetFindPositionMarkVisible, &C::SetFindPositionMarkVisible>(
            "FindPositionMarkVisible", 36),
        Property<&C::GetMapServerUsed, &C::SetMapServerUsed>("MapServerUsed", 37),
        Property<&C::GetAddressFont, &C::SetAddressFont>("AddressFont", 38),
        Property<&C::GetMapDataDownloadEnabled, &C::SetMapDataDownloadEnabled>("MapDataDownloadEnabled", 39),
        Property<&C::GetDir, &C::SetDirVbs>("DirVbs", 40),
        Property<&C::GetMapDownloadData, &C::SetMapDownloadData>("MapDownloadData", 41),
        Property<&C::GetFindDataDir, &C::SetFindDataDir>("FindDataDir", 42),
        Property<&C::GetDirEx, &C::SetDirEx>("DirEx", 43),
        Property<&C::GetTrfServerUsed, &C::SetTrfServerUsed>("TrfServerUsed", 44),
        Property<&C::GetDetailedRoadMap, &C::SetDetailedRoadMap>("DetailedRoadMap", 45),
        Property<&C::GetMapServerURL, &C::SetMapServerURL>("MapServerURL", 46),
        Property<&C::GetMapDownloadDir, &C::SetMapDownloadDir>("MapDownloadDir", 47),
        Property<&C::GetMapDataCacheUsed, &C::SetMapDataCacheUsed>("MapDataCacheUsed", 49),
        Property<&C::GetTrfServerURL, &C::SetTrfServerURL>("TrfServerURL", 50),
        Property<&C::GetMapProxyNameUsed, &C::SetMapProxyNameUsed>("MapProxyNameUsed", 51),
        Property<&C::GetMapProxyName, &C::SetMapProxyName>("MapProxyName", 52),
        Property<&C::GetTrfProxyNameUsed, &C::SetTrfProxyNameUsed>("TrfProxyNameUsed", 53),
        Property<&C::GetTrfProxyName, &C::SetTrfProxyName>("TrfProxyName", 54),
        Property<&C::GetMapServerUserID, &C::SetMapServerUserID>("MapServerUserID", 55),
        Property<&C::GetMapServerPassword, &C::SetMapServerPassword>("MapServerPassword", 56),
        Property<&C::GetTrfServerUserID, &C::SetTrfServerUserID>("TrfServerUserID", 57),
        Property<&C::GetTrfServerPassword, &C::SetTrfServerPassword>("TrfServerPassword", 58),

        Method<&C::AddRouteLayer>("AddRouteLayer", 59, {"Disp"}),
        Method<&C::GetBitMapHolder>("GetBitMapHolder", 60, {"index"}),
        Method<&C::SetRoutePointInMap>("SetRoutePointInMap", 61, {"m_nRouteID", "m_nIndex", "vpRoutePoint"}),
        Method<&C::SetRouteResultInMap>("SetRouteResultInMap", 62, {"m_nRouteID", "vpResult", "m_nSize"}),
        Method<&C::RemoveRouteLayer>("RemoveRouteLayer", 63, {"m_Dispatch"}),
        Method<&C::AddPicture>("AddPicture", 64, {"pict"}),
        Method<&C::DelPicture>("DelPicture", 65, {"Index"}),
        Method<&C::RouteResultVisibleInMap>("RouteResultVisibleInMap", 66, {"m_nRouteID", "m_bInMapVisible"}),
        Method<&C::GetIconCount>("GetIconCount", 67),
        Method<&C::AddLayer>("AddLayer", 68, {"nLayerID", "bVisible", "sComment", "nPinIconID"}),
        Method<&C::SetLayer>("SetLayer", 69, {"nLayerID", "bVisible", "sComment", "nPinIconID"}),
        Method<&C::DeleteLayer>("DeleteLayer", 70, {"nLayerID"}),
        Method<&C::FirstLayer>("FirstLayer", 71),
        Method<&C::GetLayer>("GetLayer", 72, {"nLayerID", "pbVisible", "psComment", "pnPinIconID"}),
        Method<&C::GetLayerCount>("GetLayerCount", 73),
        Method<&C::NextLayer>("NextLayer", 74, {"nLayerID"}),
        Method<&C::MoveLayerTop>("MoveLayerTop", 75, {"nLayerID"}),
        Method<&C::MoveLayerBottom>("MoveLayerBottom", 76, {"nLayerID"}),
        Method<&C::MoveLayer>("MoveLayer", 77, {"nLayerID", "nPrevLayerID"}),
        Method<&C::AddCSVLayer>("AddCSVLayer", 78, {"psFileName"}),
        Method<&C::AddUnit>("AddUnit", 79, {"nLayerID", "nUnitID", "x", "y", "nColorID", "psName", "nPinIconID"}),
        Method<&C::SetUnit>("SetUnit", 80, {"nLayerID", "nUnitID", "x", "y", "nColorID", "psName", "nPinIconID"}),
        Method<&C::GetUnit>("GetUnit", 81, {"nLayerID", "nUnitID", "px", "py", "pnColorID", "psName", "nPinIconID"}),
        Method<&C::FirstUnit>("FirstUnit", 82, {"nLayerID"}),
        Method<&C::DeleteUnit>("DeleteUnit", 83, {"nLayerID", "nUnitID"}),
        Method<&C::GetUnitCount>("GetUnitCount", 84, {"nLayerID"}),
        Method<&C::NextUnit>("NextUnit", 85, {"nLayerID", "nUnitID"}),
        Method<&C::IsUnitCommentVisible>("IsUnitCommentVisible", 86, {"nLayerID", "nUnitID"}),
        Method<&C::ShowUnitComment>("ShowUnitComment", 87, {"nLayerID", "nUnitID", "bVisible"}),
        Method<&C::SetCommentPoint>("SetCommentPoint", 88, {"nLayerID", "nUnitID", "x", "y"}),
        Method<&C::GetCommentPoint>("GetCommentPoint", 89, {"nLayerID", "nUnitID", "x", "y"}),
        Method<&C::GetPalColor>("GetPalColor", 90, {"nCol", "nRow"}),
        Method<&C::GetViewColor>("GetViewColor", 91, {"nKind", "nID", "nCol", "nRow"}),
        Method<&C::SetViewColor>("SetViewColor", 92, {"nKind", "nID", "nCol", "nRow"}),
        Method<&C::SetDefaultViewColor>("SetDefaultViewColor", 93, {"nKind", "nID"}),
        Method<&C::GetViewVisible>("GetViewVisible", 94, {"nKind", "nID", "bVisible"}),
        Method<&C::SetViewVisible>("SetViewVisible", 95, {"nKind", "nID", "bVisible"}),
        Method<&C::SetDefaultViewVisible>("SetDefaultViewVisible", 96, {"nKind", "nID"}),
        Method<&C::GetViewSymbol>("GetViewSymbol", 97, {"nKind", "nID", "bVisible", "nIcon"}),
        Method<&C::SetViewSymbol>("SetViewSymbol", 98, {"nKind", "nID", "bVisible", "nIcon", "nType"}),
        Method<&C::SetDefaultViewSymbol>("SetDefaultViewSymbol", 99, {"nKind", "nID", "nType"}),
        Method<&C::GetViewGaiku>("GetViewGaiku", 100, {"nKind", "nID", "nCol", "nRow", "bVisible", "bPattern"}),
        Method<&C::SetViewGaiku>("SetViewGaiku", 101, {"nKind", "nID", "nCol", "nRow", "bVisible", "bPattern", "nType"}),
        Method<&C::ColRowCheck>("ColRowCheck", 102, {"nCol", "nRow", "nPalID"}),
        Method<&C::PalID2ColRow>("PalID2ColRow", 103, {"nPalID", "nCol", "nRow"}),
        Method<&C::SetDefaultViewGaiku>("SetDefaultViewGaiku", 104, {"nKind", "nID", "nType"}),
        Method<&C::GetViewKindListCount>("GetViewKindListCount", 105, {"nJunle"}),
        Method<&C::GetViewKindString>("GetViewKindString", 106, {"nJunle", "nKind"}),
        Method<&C::GetViewIDListCount>("GetViewIDListCount", 107, {"nJunle", "nKind"}),
        Method<&C::GetViewIDString>("GetViewIDString", 108, {"nJunle", "nKind", "nID"}),
        Method<&C::SetHomePosition>("SetHomePosition", 109, {"sX", "sY"}),
        Method<&C::JumpMap>("JumpMap", 110, {"sCenterX", "sCenterY", "nScale", "nDir"}),
        Method<&C::Redraw>("Redraw", 111),
        Method<&C::RefreshDraw>("RefreshDraw", 112),
        Method<&C::WinToBearing>("WinToBearing", 113, {"nWinX", "nWinY", "sBearingX", "sBearingY"}),
        Method<&C::BearingToWin>("BearingToWin", 114, {"sBearingX", "sBearingY", "nWinX", "nWinY"}),
        Method<&C::GetViewRect>("GetViewRect", 115, {"slViewX1", "slViewY1", "slViewX2", "slViewY2"}),
        Method<&C::DrawRange>("DrawRange", 116, {"bVisible", "sX", "sY", "MaxM", "DistM"}),
        Method<&C::EntryPinIcon>("EntryPinIcon", 117, {"sFileName"}),
        Method<&C::HitCheckUnitByPoint>("HitCheckUnitByPoint", 118, {"x", "y"}),
        Method<&C::HitCheckUnitByCircle>("HitCheckUnitByCircle", 119, {"sX", "sY", "nRadius"}),
        Method<&C::GetHitUnit>("GetHitUnit", 120, {"nIndex", "pnLayerID", "pnUnitID"}),
        Method<&C::AddLinkLayer>("AddLinkLayer", 121, {"QMOCXName"}),
        Method<&C::RemoveLinkLayer>("RemoveLinkLayer", 122, {"QMOCXName"}),
        Method<&C::AddFigdata>("AddFigdata", 123, {"m_nLayerID", "m_nFigID", "m_nFigType", "vpFigData", "redraw"}),
        Method<&C::SetFigdata>("SetFigdata", 124, {"m_nLayerID", "m_nRedraw", "m_nFigID", "m_nFigType", "vpFigData"}),
        Method<&C::DeleteFigdata>("DeleteFigdata", 125, {"m_nLayerID", "m_nFigID", "redraw"}),
        Method<&C::SetFigInMapVisible>("SetFigInMapVisible", 126, {"m_nLayerID", "m_bInMapVisible"}),
        Method<&C::SetFigInMapActionEnabled>("SetFigInMapActionEnabled", 127, {"m_nLayerID", "m_bActionEnabled"}),
        Method<&C::MoveFigdata>("MoveFigdata", 128, {"m_nLayerID", "m_FigID", "m_nPrevID"}),
        Method<&C::MoveFigdataTop>("MoveFigdataTop", 129, {"m_nLayerID", "m_nFigID"}),
        Method<&C::MoveFigdataBottom>("MoveFigdataBottom", 130, {"m_nLayerID", "m_nFigID"}),
        Method<&C::SetFigInfo>("SetFigInfo", 131, {"m_nLayerID", "m_nFigID", "m_nFigType", "pvData", "m_SetType"}),
        Method<&C::CopyClip>("CopyClip", 132),
        Method<&C::SetQMTable>("SetQMTable", 133, {"sFileName"}),
        Method<&C::SaveBmp>("SaveBmp", 134, {"sFileName"}),
        Method<&C::SaveQMTable>("SaveQMTable", 135, {"sFileName"}),
        Method<&C::SelectUnit>("SelectUnit", 136, {"nLayerID", "nUnitID", "bSelect"}),
        Method<&C::IsUnitSelect>("IsUnitSelect", 137, {"nLayerID", "nUnitID"}),
        Method<&C::PrintMap>("PrintMap", 138),
        Method<&C::GetLastErr>("GetLastErr", 139, {"sLastErrorStr"}),
        Method<&C::HitCheckUnitByPolygon>("HitCheckUnitByPolygon", 140, {"Blist"}),
        Method<&C::PrintExMapDirect>("PrintExMapDirect", 141, {"CenterX", "CenterY", "nScaleID", "nDirID", "bScaleVisible", "bDirVisible"}),
        Method<&C::SaveExMapBmp>("SaveExMapBmp", 142, {"sFileName", "nWidth", "nHeight", "CenterX", "CenterY", "nScaleID", "nDirID", "bScaleVisible", "bDirVisible"}),
        Method<&C::PrintExMap>("PrintExMap", 143, {"CenterX", "CenterY", "nScaleID", "bScaleVisible", "bDirVisible"}),
        Method<&C::SetLayerIconSize>("SetLayerIconSize", 144, {"nLayerID", "lWidth", "lHeight"}),
        Method<&C::ShowFind>("ShowFind", 145, {"sGenre"}),
        Method<&C::ShowMacroMap>("ShowMacroMap", 146),
        Method<&C::EntryMousePointer>("EntryMousePointer", 147, {"sFileName"}),
        Method<&C::ChangeCD>("ChangeCD", 148),
        Method<&C::IsMapDirOK>("IsMapDirOK", 149),
        Method<&C::SetUnitIconSize>("SetUnitIconSize", 150, {"nLayerID", "nUnitID", "lWidth", "lHeight"}),
        Method<&C::AddBackBitmap>("AddBackBitmap", 151, {"sKey", "sFileName", "x1", "y1", "x2", "y2"}),
        Method<&C::RemoveBackBitmap>("RemoveBackBitmap", 152, {"sKey"}),
        Method<&C::ClearBackBitmap>("ClearBackBitmap", 153),
        Method<&C::SetEnableLayerEvent>("SetEnableLayerEvent", 154, {"nLayerID", "Enabled"}),
        Method<&C::GetFigArrowCrd>("GetFigArrowCrd", 155, {"nLayerID", "nFigID", "vpData"}),
        Method<&C::ShowSetMap>("ShowSetMap", 156),
        Method<&C::CreatePinIconPictureDisp>("CreatePinIconPictureDisp", 157, {"pFileName"}),
        Method<&C::ScrollMove>("ScrollMove", 158, {"nDir"}),
        Method<&C::SetCommentColor>("SetCommentColor", 159, {"nLayerID", "nUnitUD", "nPenCol", "nBackCol"}),
        Method<&C::GetCommentColor>("GetCommentColor", 160, {"nLayerID", "nUnitUD", "pnPenCol", "pnBackCol"}),
        Method<&C::BearingToWinVbs>("BearingToWinVbs", 161, {"sBearingX", "sBearingY", "nWinX", "nWinY"}),
        Method<&C::WinToBearingVbs>("WinToBearingVbs", 162, {"nWinX", "nWinY", "sBearingX", "sBearingY"}),
        Method<&C::GetViewVisibleVbs>("GetViewVisibleVbs", 163, {"nKind", "nID", "bVisible"}),
        Method<&C::GetViewSymbolVbs>("GetViewSymbolVbs", 164, {"nKind", "nID", "bVisible", "nIcon"}),
        Method<&C::AddUnitEx>("AddUnitEx", 165, {"nLayerID", "nUnitID", "sPointX", "sPointY", "nOffsetX", "nOffsetY", "nPenColor", "nBrushColor", "bVisible", "sComment", "nIconColor", "nIconID", "bRedraw"}),
        Method<&C::GetLayerVbs>("GetLayerVbs", 166, {"nLayerID", "pbVisible", "psComment", "pnPinIconID"}),
        Method<&C::GetUnitVbs>("GetUnitVbs", 167, {"nLayerID", "nUnitID", "px", "py", "pnColorID", "psName", "pnPinIconID"}),
        Method<&C::GetHitUnitVbs>("GetHitUnitVbs", 168, {"nIndex", "pnLayerID", "pnUnitID"}),
        Method<&C::GetViewColorVbs>("GetViewColorVbs", 169, {"nKind", "nID", "nCol", "nRow"}),
        Method<&C::GetViewGaikuVbs>("GetViewGaikuVbs", 170, {"nKind", "nID", "nCol", "nRow", "bVisible", "bPattern"}),
        Method<&C::GetCommentPointVbs>("GetCommentPointVbs", 171, {"nLayerID", "nUnitID", "x", "y"}),
        Method<&C::GetViewRectVbs>("GetViewRectVbs", 172, {"slViewX1", "slViewY1", "slViewX2", "slViewY2"}),
        Method<&C::GetCommentColorVbs>("GetCommentColorVbs", 173, {"nLayerID", "nUnitID", "pnPenCol", "pnBackCol"}),
        Method<&C::GetLastErrVbs>("GetLastErrVbs", 174, {"sLastErrorStr"}),
        Method<&C::StopMapDownload>("StopMapDownload", 175),
        Method<&C::GetTrafficInfomation>("GetTrafficInfomation", 176),
        Method<&C::ClearTrafficInfomation>("ClearTrafficInfomation", 177),
        Method<&C::GetTrafficJamInfomation>("GetTrafficJamInfomation", 178, {"lngRoadKind", "lngJamKind", "blnVisible"}),
        Method<&C::SetTrafficJamInfomation>("SetTrafficJamInfomation", 179, {"lngRoadKind", "lngJamKind", "blnVisible"}),
        Method<&C::GetTrafficRegInfomation>("GetTrafficRegInfomation", 180, {"lngRoadKind", "blnVisible"}),
        Method<&C::SetTrafficRegInfomation>("SetTrafficRegInfomation", 181, {"lngRoadKind", "blnVisible"}),
        Method<&C::GetTrafficJamColor>("GetTrafficJamColor", 182, {"lngJamKind", "lngCol", "lngRow"}),
        Method<&C::SetTrafficJamColor>("SetTrafficJamColor", 183, {"lngJamKind", "lngCol", "lngRow"}),
        Method<&C::GetTrafficRegColor>("GetTrafficRegColor", 184, {"lngCol", "lngRow"}),
        Method<&C::SetTrafficRegColor>("SetTrafficRegColor", 185, {"lngCol", "lngRow"}),
        Method<&C::GetTrafficSAPAInfomation>("GetTrafficSAPAInfomation", 186, {"blnVisible"}),
        Method<&C::SetTrafficSAPAInfomation>("SetTrafficSAPAInfomation", 187, {"blnVisible"}),
        Method<&C::GetTrafficParkInfomation>("GetTrafficParkInfomation", 188, {"blnVisible"}),
        Method<&C::SetTrafficParkInfomation>("SetTrafficParkInfomation", 189, {"blnVisible"}),
        Method<&C::HitCheckTrfByPoint>("HitCheckTrfByPoint", 190, {"BearingX", "BearingY", "plngRCount", "plngOCount", "plngPCount", "plngSCount"}),
        Method<&C::GetHitTrfInfomation>("GetHitTrfInfomation", 191, {"lngKind", "lngIndex", "strInfo1", "strInfo2", "strInfo3", "strInfo4"}),
        Method<&C::CheckMapDataVersion>("CheckMapDataVersion", 192),
        Method<&C::AboutBox>("AboutBox", DISPID_ABOUTBOX),
    }, "Dispatch interface for Orvandel Map Control V20");
    // Callers get a reference to the one table, and TypeLib keeps the address of its Info(). The
    // table must therefore stay a static: a copy or a local would leave the type library pointing
    // at a dead object.
    return table;
}

// Builds the outgoing interface, through which the control calls its container. Its ids form a
// number space apart from the one in DQMTable: 1 is MaploadStart here and MapDir there, without
// conflict, because a DISPID has meaning only within its interface.
const EventTable& DQMEventTable() {
    using S = std::string;
    using L = std::int32_t;
    // The template arguments give the types of an event's arguments in order, and the braces name
    // them in the same order, so the two must change together. OnPinClick, for instance, is S, S,
    // L, L, L: two click coordinates as text, then three 32-bit numbers. Handlers in existing
    // clients are bound to these ids and argument lists, so a new event should take an id after 19
    // instead of altering an old one. The stock key and mouse events are given no id here; OLE
    // reserves negative ids for them, clear of 1 to 19.
    static const EventTable events("_DQMV20Events", kIidDQMV20Events, {
        Event<>("MaploadStart", 1),
        Event<S, S>("OnMapClick", 2, {"sClickX", "sClickY"}),
        Event<S, S, L, L, L>("OnPinClick", 3, {"sClickX", "sClickY", "nLayerID", "nUnitCount", "nHitCount"}),
        Event<S, S, S, S, S, S, L>("MaploadComplete", 4, {"sMinX", "sMinY", "sMaxX", "sMaxY", "sCenterX", "sCenterY", "nScaleID"}),
        Event<S, S, S, S, S, S, L, L>("RedrawComplete", 5, {"sMinX", "sMinY", "sMaxX", "sMaxY", "sCenterX", "sCenterY", "nScaleID", "nLayer"}),
        Event<S, S, S, S, S>("OnFindComplete", 6, {"sKenCode", "sGenre", "sPointName", "sCenterX", "sCenterY"}),
        Event<S, S, L, L>("OnPinDblClick", 7, {"sClickX", "sClickY", "nLayerID", "nUnitID"}),
        Event<S, S>("OnMapDblClick", 8, {"sClickX", "sClickY"}),
        Event<S, S, L, L, L>("OnPinClickR", 9, {"sClickX", "sClickY", "nLayer", "nUnitNo", "nUnit"}),
        Event<S, S>("OnMapClickR", 10, {"sClickX", "sClickY"}),
        Event<S, S>("OnMapDblClickR", 11, {"sClickX", "sClickY"}),
        Event<S, S, L, L>("OnPinDblClickR", 12, {"sClickX", "sClickY", "nLayerID", "nUnitID"}),
        Event<>("OnChangeScaleComplete", 13),
        Event<>("OnSetColorComplete", 14),
        Event<>("OnPrintComplete", 15),
        Event<>("OnChangeDirComplete", 16),
        Event<>("OnJumpMapComplete", 17),
        Event<L>("MapDataDownloadStart", 18, {"nCount"}),
        Event<L>("MapDataDownloadComplete", 19, {"nStatus"}),
        StockKeyDown(),
        StockKeyPress(),
        StockKeyUp(),
        StockMouseDown(),
        StockMouseMove(),
        StockMouseUp(),
    }, "Event interface for Orvandel Map Control V20");
    // As with the method table, CoClass and TypeLib both draw on this same object, so the event
    // interface named by the class and the one listed in the library cannot drift apart.
    return events;
}

namespace {

// Builds an enumeration whose values are the positions of the names, starting at 0. Inserting or
// reordering a name therefore renumbers those after it and changes what compiled clients and
// stored settings mean; new names belong at the end. The help list is optional and matched by
// position.
TypeInfo MakeEnum(const char* name, std::vector<const char*> utf8Names,
                  std::vector<const char*> utf8Help = {}) {
    TypeInfo t;
    t.kind = TypeKind::Enum;
    // The type's own name is stored as given, without the Sjis conversion its members get, so it
    // should be plain ASCII, as TBPOINT, MAPAC, PTCUR and DOWNDATA are.
    t.name = name;
    // The names set the length. An empty list gives an enumeration without values, and help texts
    // beyond the last name are ignored.
    for (std::size_t i = 0; i < utf8Names.size(); ++i) {
        EnumValue v;
        // Member names are written in the source as UTF-8 and several are Japanese, so they go
        // through Sjis before they are stored; a raw UTF-8 literal would put a different encoding
        // into the type information.
        v.name = Sjis(utf8Names[i]);
        // The index becomes the published value: in PTCUR the first name gets 0 and the fifth gets
        // 4.
        v.value = static_cast<std::int32_t>(i);
        // A help list shorter than the names is allowed: each member past its end uses its own
        // name as help. For TBPOINT, which passes none, TopLeft at index 1 gets the help text
        // "TopLeft". The size check must come first, since indexing past the end of the vector is
        // undefined.
        v.help = Sjis(i < utf8Help.size() ? utf8Help[i] : utf8Names[i]);
        t.values.push_back(std::move(v));
    }
    return t;
}

// Ties the class id to its incoming interface, its events and its property pages. It has internal
// linkage; outside this source file the description is reached through ClassInfo or through the
// type library.
const TypeInfo& CoClass() {
    // The argument calls build both tables first if nothing has asked for them yet. Since statics
    // are destroyed in reverse order of completion, the tables also outlive this description.
    // Neither table function may call back into CoClass: re-entering a static's initialisation is
    // undefined behaviour.
    static const TypeInfo coclass =
        MakeCoClass(kClsidQMV20, "QMV20", "Orvandel Map Control V20", DQMTable(), DQMEventTable(),
                    PropPageClassIds());  // src/proppage/
    return coclass;
}

}  // namespace

// Returns the address of the shared static, the same object TypeLib lists, so every instance of
// the control reports one description. The caller must not delete it.
const TypeInfo* CQMV20Ctrl::ClassInfo() const { return &CoClass(); }

// Lets the control learn which member a client is about to use before the base class carries out
// the call. Only calls that arrive through IDispatch pass here; a direct C++ call to a getter or
// method skips the notice.
HRESULT CQMV20Ctrl::Invoke(DISPID id, const IID& iid, LCID lcid, std::uint16_t flags, DispParams* params,
                           Variant* result, ExcepInfo* excep, std::uint32_t* argErr) {
    // COM reserves the iid argument and requires IID_NULL, so a malformed call gives no notice.
    // The notice comes before the base class has looked at the id or the arguments, so
    // MemberEntered can be told of a call that then fails. The flags are passed along because one
    // id can mean a read or a write: id 4 with the property-get flag reads Dir, with a put flag it
    // sets it.
    if (iid == IID_NULL) MemberEntered(id, flags);  // src/view/
    // The arguments go on unchanged and the base class's result is returned as it is, so the
    // notice has no say in the outcome the client sees.
    return Control::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
}

// Assembles the library from the pieces above and from the scale bar and bearing list types. Later
// calls return the same object.
const TypeLibInfo& TypeLib() {
    // The enumerations are statics because the library stores their addresses, not copies. They
    // are also complete before the library is built, hence destroyed after it. By position, Center
    // is 0, TopLeft 1, BottomLeft 2, TopRight 3 and BottomRight 4.
    static const TypeInfo tbpoint =
        MakeEnum("TBPOINT", {"Center", "TopLeft", "BottomLeft", "TopRight", "BottomRight"});
    // Here the help differs from the names: the last two texts set off the pin-click part with " -
    // ", which an identifier in client code could not contain. Both lists must keep the same
    // order. Values 0, 1 and 2 are no scrolling, smooth scrolling and click scrolling; 3 and 4 are
    // the smooth and click modes that also allow pin clicks.
    static const TypeInfo mapac = MakeEnum(
        "MAPAC",
        {"スクロールなし", "スムーススクロール", "クリックスクロール",
         "スムーススクロールピンクリック可", "クリックスクロールピンクリック可"},
        {"スクロールなし", "スムーススクロール", "クリックスクロール",
         "スムーススクロール - ピンクリック可", "クリックスクロール - ピンクリック可"});
    static const TypeInfo ptcur = MakeEnum("PTCUR", {"矢印", "Iビーム", "砂時計", "クロス", "上矢印"});
    static const TypeInfo downdata = MakeEnum("DOWNDATA", {"通常", "分割"});
    // The lambda runs once, filling a modifiable object that then becomes the const static. It can
    // use the enumerations without capturing them only because they have static storage; as
    // ordinary locals they would not compile here.
    static const TypeLibInfo lib = [] {
        TypeLibInfo t;
        t.libid = kLibidQMV20;
        // Clients refer to a registered type library by its id together with this version, 2.0, so
        // changing either number affects existing references.
        t.major = 2;
        t.minor = 0;
        t.name = "QMV20Lib";
        t.help = "Orvandel Map Control V20";
        t.helpFile = "QMV20.hlp";
        // This assignment replaces the whole list, so the scale bar and bearing list types must be
        // added after it; placed earlier, they would be lost. The list holds plain pointers and
        // owns nothing, so each entry must point to an object that lasts as long as the library.
        t.types = {&DQMTable().Info(), &DQMEventTable().Info(), &CoClass(),
                   &tbpoint, &mapac, &ptcur, &downdata};
        AddScaleBarTypes(t.types);
        // Only the pointers are copied, so the bearing list's descriptions must stay alive on
        // their own side for as long as the library is used.
        for (const TypeInfo* ti : BearingListTypes()) t.types.push_back(ti);  // src/pin/
        return t;
    }();
    return lib;
}

// Gathers the classes this server offers: the map control, the scale bar, the bearing list and the
// property pages.
const ServerModule& Module() {
    static const ServerModule m = [] {
        // Taking TypeLib's address here builds the whole chain of descriptions before the module
        // exists, and keeps them alive until after the module is destroyed. The control's factory
        // is given as a function pointer, so no control is created at this point.
        ServerModule s = ServerModuleBuilder(&TypeLib())
                             .Control(kClsidQMV20, kProgId, "Orvandel Map Control V20", &CQMV20Ctrl::CreateInstance,
                                      kMiscStatus)
                             .ToolboxBitmap(1)
                             .Build();
        // The builder has finished by now, so the further classes are added to its result
        // directly. They must be added before the lambda returns, because the module is const from
        // then on.
        AddScaleBarClass(s);
        s.classes.push_back(BearingListClass());  // the BearingList object (src/pin/)
        // Each definition is moved, not copied, out of the sequence the call yields, so its
        // elements must not be read again afterwards. If that sequence is a temporary, the
        // range-for keeps it alive until the loop ends. CoClass names the pages by id, and these
        // entries supply the classes, so a page added to one list needs adding to the other.
        for (ClassDef& page : PropPageClasses()) s.classes.push_back(std::move(page));  // src/proppage/
        return s;
    }();
    return m;
}

}  // namespace qmv20

// The macro stands at global scope, hence the qualified name. It is handed the function itself,
// not a finished module, which leaves the building of the module to the first call.
PLAT_COM_SERVER_EXPORTS(qmv20::Module)
