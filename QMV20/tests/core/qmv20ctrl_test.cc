// The map view control in the test container: registration and creation, the persisted
// properties, the map instance, painting, the engine's notifications, the dispatch interface
// and the error messages.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "https_test_server.h"
#include "message_windows.h"
#include "ovfndctrl.h"
#include "ovmapctrl/map.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "platform/dc.h"
#include "platform/fontobj.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using qmv20::CQMV20Ctrl;

// The dispatch ids of _DQM as the interface publishes them.
const std::vector<std::pair<const char*, DISPID>> kDispatchIds = {
{"MapDir", 1},
{"CenterX", 2},
{"CenterY", 3},
{"Dir", 4},
{"DirVisible", 5},
{"DrawText", 6},
{"HomeX", 7},
{"HomeY", 8},
{"LayerAbove", 9},
{"MapScale", 10},
{"ScaleVisible", 11},
{"ScrollWidth", 12},
{"HomeVisible", 13},
{"MacroMapEnabled", 14},
{"FindEnabled", 15},
{"PrintEnabled", 16},
{"SetEnabled", 17},
{"ToolboxPoint", 18},
{"ToolboxVisible", 19},
{"CtrlPtr", 20},
{"MapShadowVisible", 21},
{"MapScroll", 22},
{"MousePointer", 23},
{"MapActionEnabled", 24},
{"MapActionEnabledR", 25},
{"PinActionEnabled", 26},
{"PinActionEnabledR", 27},
{"PinActionListShow", 28},
{"AutoCommentDisp", 29},
{"FindPrefList", 30},
{"MapScaleEx", 31},
{"PinFont", 32},
{"MapFont", 33},
{"QMSBar", 34},
{"ErrorDialogShow", 35},
{"FindPositionMarkVisible", 36},
{"MapServerUsed", 37},
{"AddressFont", 38},
{"MapDataDownloadEnabled", 39},
{"DirVbs", 40},
{"MapDownloadData", 41},
{"FindDataDir", 42},
{"DirEx", 43},
{"TrfServerUsed", 44},
{"DetailedRoadMap", 45},
{"MapServerURL", 46},
{"MapDownloadDir", 47},
{"MapDataCacheUsed", 49},
{"TrfServerURL", 50},
{"MapProxyNameUsed", 51},
{"MapProxyName", 52},
{"TrfProxyNameUsed", 53},
{"TrfProxyName", 54},
{"MapServerUserID", 55},
{"MapServerPassword", 56},
{"TrfServerUserID", 57},
{"TrfServerPassword", 58},
{"AddRouteLayer", 59},
{"GetBitMapHolder", 60},
{"SetRoutePointInMap", 61},
{"SetRouteResultInMap", 62},
{"RemoveRouteLayer", 63},
{"AddPicture", 64},
{"DelPicture", 65},
{"RouteResultVisibleInMap", 66},
{"GetIconCount", 67},
{"AddLayer", 68},
{"SetLayer", 69},
{"DeleteLayer", 70},
{"FirstLayer", 71},
{"GetLayer", 72},
{"GetLayerCount", 73},
{"NextLayer", 74},
{"MoveLayerTop", 75},
{"MoveLayerBottom", 76},
{"MoveLayer", 77},
{"AddCSVLayer", 78},
{"AddUnit", 79},
{"SetUnit", 80},
{"GetUnit", 81},
{"FirstUnit", 82},
{"DeleteUnit", 83},
{"GetUnitCount", 84},
{"NextUnit", 85},
{"IsUnitCommentVisible", 86},
{"ShowUnitComment", 87},
{"SetCommentPoint", 88},
{"GetCommentPoint", 89},
{"GetPalColor", 90},
{"GetViewColor", 91},
{"SetViewColor", 92},
{"SetDefaultViewColor", 93},
{"GetViewVisible", 94},
{"SetViewVisible", 95},
{"SetDefaultViewVisible", 96},
{"GetViewSymbol", 97},
{"SetViewSymbol", 98},
{"SetDefaultViewSymbol", 99},
{"GetViewGaiku", 100},
{"SetViewGaiku", 101},
{"ColRowCheck", 102},
{"PalID2ColRow", 103},
{"SetDefaultViewGaiku", 104},
{"GetViewKindListCount", 105},
{"GetViewKindString", 106},
{"GetViewIDListCount", 107},
{"GetViewIDString", 108},
{"SetHomePosition", 109},
{"JumpMap", 110},
{"Redraw", 111},
{"RefreshDraw", 112},
{"WinToBearing", 113},
{"BearingToWin", 114},
{"GetViewRect", 115},
{"DrawRange", 116},
{"EntryPinIcon", 117},
{"HitCheckUnitByPoint", 118},
{"HitCheckUnitByCircle", 119},
{"GetHitUnit", 120},
{"AddLinkLayer", 121},
{"RemoveLinkLayer", 122},
{"AddFigdata", 123},
{"SetFigdata", 124},
{"DeleteFigdata", 125},
{"SetFigInMapVisible", 126},
{"SetFigInMapActionEnabled", 127},
{"MoveFigdata", 128},
{"MoveFigdataTop", 129},
{"MoveFigdataBottom", 130},
{"SetFigInfo", 131},
{"CopyClip", 132},
{"SetQMTable", 133},
{"SaveBmp", 134},
{"SaveQMTable", 135},
{"SelectUnit", 136},
{"IsUnitSelect", 137},
{"PrintMap", 138},
{"GetLastErr", 139},
{"HitCheckUnitByPolygon", 140},
{"PrintExMapDirect", 141},
{"SaveExMapBmp", 142},
{"PrintExMap", 143},
{"SetLayerIconSize", 144},
{"ShowFind", 145},
{"ShowMacroMap", 146},
{"EntryMousePointer", 147},
{"ChangeCD", 148},
{"IsMapDirOK", 149},
{"SetUnitIconSize", 150},
{"AddBackBitmap", 151},
{"RemoveBackBitmap", 152},
{"ClearBackBitmap", 153},
{"SetEnableLayerEvent", 154},
{"GetFigArrowCrd", 155},
{"ShowSetMap", 156},
{"CreatePinIconPictureDisp", 157},
{"ScrollMove", 158},
{"SetCommentColor", 159},
{"GetCommentColor", 160},
{"BearingToWinVbs", 161},
{"WinToBearingVbs", 162},
{"GetViewVisibleVbs", 163},
{"GetViewSymbolVbs", 164},
{"AddUnitEx", 165},
{"GetLayerVbs", 166},
{"GetUnitVbs", 167},
{"GetHitUnitVbs", 168},
{"GetViewColorVbs", 169},
{"GetViewGaikuVbs", 170},
{"GetCommentPointVbs", 171},
{"GetViewRectVbs", 172},
{"GetCommentColorVbs", 173},
{"GetLastErrVbs", 174},
{"StopMapDownload", 175},
{"GetTrafficInfomation", 176},
{"ClearTrafficInfomation", 177},
{"GetTrafficJamInfomation", 178},
{"SetTrafficJamInfomation", 179},
{"GetTrafficRegInfomation", 180},
{"SetTrafficRegInfomation", 181},
{"GetTrafficJamColor", 182},
{"SetTrafficJamColor", 183},
{"GetTrafficRegColor", 184},
{"SetTrafficRegColor", 185},
{"GetTrafficSAPAInfomation", 186},
{"SetTrafficSAPAInfomation", 187},
{"GetTrafficParkInfomation", 188},
{"SetTrafficParkInfomation", 189},
{"HitCheckTrfByPoint", 190},
{"GetHitTrfInfomation", 191},
{"CheckMapDataVersion", 192},
{"AboutBox", -552},
};

// The event names with their dispatch ids: 1 to 19 are the control's own, the negative ones are
// the stock key and mouse events. EveryMemberIsReachableByNameAndId looks up each row in the type
// information and expects 25 on both sides (19 + 6), so an added event needs a row here and a new
// count there.
const std::vector<std::pair<const char*, DISPID>> kEventIds = {
{"MaploadStart", 1},
{"OnMapClick", 2},
{"OnPinClick", 3},
{"MaploadComplete", 4},
{"RedrawComplete", 5},
{"OnFindComplete", 6},
{"OnPinDblClick", 7},
{"OnMapDblClick", 8},
{"OnPinClickR", 9},
{"OnMapClickR", 10},
{"OnMapDblClickR", 11},
{"OnPinDblClickR", 12},
{"OnChangeScaleComplete", 13},
{"OnSetColorComplete", 14},
{"OnPrintComplete", 15},
{"OnChangeDirComplete", 16},
{"OnJumpMapComplete", 17},
{"MapDataDownloadStart", 18},
{"MapDataDownloadComplete", 19},
{"KeyDown", -602},
{"KeyPress", -603},
{"KeyUp", -604},
{"MouseDown", -605},
{"MouseMove", -606},
{"MouseUp", -607},
};

// The fixture of the control tests. The tests work with what the base class offers: c is the
// container that hosts the control, modal lists the message boxes and dialogs that came up, and
// dir is the test's folder. The usual order is Place, then InitNew or LoadBag for the properties,
// then Show for the window; tests that stop before Show examine a control without a window.
class QMV20Test : public qmv20_test::QMV20Fixture {
protected:
    QMV20Test() : QMV20Fixture("qmv20") {}
    std::string Utf8(const char* s) { return Sjis(s); }
};

// Runs the whole cycle in order: register the library, resolve the ProgID, create and show the
// control, close it, unregister. The steps depend on each other, since the lookup and the creation
// need the registration and the final lookup needs it gone.
TEST_F(QMV20Test, RegistersThenCreatesByProgIdInAFreshProcess) {
    void* lib = RegisterLibrary();
    ASSERT_TRUE(lib);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("QMV20.QMV20Ctrl.1", &clsid), S_OK);
    EXPECT_EQ(clsid, Guid("{B967AE8D-587D-4974-AD3C-1873E453EB0A}"));

    // Creation goes by ProgID here, while the other tests put the control into the container with
    // Place or Attach. A registration that resolves the name but cannot produce the control
    // therefore shows up at this line.
    ASSERT_EQ(c.Create("QMV20.QMV20Ctrl.1"), S_OK);
    std::uint32_t misc = 0;
    EXPECT_EQ(c.Control()->GetMiscStatus(&misc), S_OK);
    EXPECT_EQ(misc, 0x00020191u);
    const TypeInfo* coclass = nullptr;
    ASSERT_EQ(c.Control()->GetClassInfo(&coclass), S_OK);
    EXPECT_EQ(coclass->defaultInterface->guid, Guid("{B3F8C0BF-D557-4926-9256-2C3AC3763290}"));
    EXPECT_EQ(coclass->eventInterface->guid, Guid("{791313EB-5399-4C07-AE2D-D92BCF03EBF7}"));
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(320, 240), S_OK);
    EXPECT_NE(c.ControlWindow(), nullptr);
    // Showing the control paints it once, and a paint fires one RedrawComplete.
    // MissingPathMessageShownOncePerPath counts on the same rule: one show and two repaints make
    // three events.
    EXPECT_EQ(c.EventsNamed("RedrawComplete").size(), 1u);

    // The entry point is looked up in the loaded library by name. It is called only after Close,
    // when the container has let go of the control, so the registration is not removed under a
    // control in use.
    auto unreg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllUnregisterServer"));
    c.Close();
    EXPECT_EQ(unreg(), S_OK);
    // The lookup that gave S_OK at the start has to fail now; unregistering that only answered
    // S_OK and left the ProgID behind would be caught here.
    EXPECT_NE(CLSIDFromProgID("QMV20.QMV20Ctrl.1", &clsid), S_OK);
}

// Starts a control with no stored properties, saves it and compares the saved set entry by entry.
// Keys, values and their order are all fixed, so a property that is added, renamed or moved in the
// saving code needs the same change in the list below.
TEST_F(QMV20Test, EmptyBagGivesTheDefaultsInTheirOrder) {
    // The download folder lies in the user's cache folder.
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const std::string downloads = (dir / "cache" / "orvandel" / "download").string();
    // Placed only after the cache variable is set, so that the default of MapDownloadDir already
    // points below the test's folder when the control works it out.
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    PropertyBag bag;
    ASSERT_EQ(c.SaveBag(&bag), S_OK);
    // The size is a currency value, points times 10,000: 90000 is 9 points and 80000 is 8. The 9
    // point font is the default of PinFont and MapFont, the 8 point one that of AddressFont; they
    // differ in nothing else.
    const FontDesc font9{Sjis("ＭＳ ゴシック"), 90000, 400, 1, false, false, false};
    FontDesc font8 = font9;
    font8.sizeCy = 80000;
    // Without a data set the engine has no path, so MapDir and FindDataDir are empty.
    const std::vector<std::pair<std::string, PropValue>> expected = {
        {"ToolboxVisible", false}, {"MacroMapEnabled", true}, {"FindEnabled", true},
        {"SetEnabled", true}, {"PrintEnabled", true}, {"MapActionEnabled", false},
        {"MapActionEnabledR", false}, {"PinActionEnabled", false}, {"PinActionEnabledR", false},
        {"PinActionListShow", true}, {"LayerAbove", false}, {"ToolBoxPoint", 0},
        {"MapScroll", 0}, {"ScrollWidth", 10}, {"MousePointer", 0}, {"MapScale", 0},
        {"DetailedRoadMap", 0}, {"MapDir", std::string()}, {"FindDataDir", std::string()},
        {"CenterX", std::string("E139.4535129")}, {"CenterY", std::string("N35.4045044")},
        {"HomeX", std::string("E139.4535129")}, {"HomeY", std::string("N35.4045044")},
        {"Dir", 0}, {"DirEx", 0}, {"DirVisible", true}, {"ScaleVisible", true},
        {"DrawText", false}, {"HomeVisible", true}, {"AutoCommentDisp", true},
        {"MapShadowVisible", true}, {"FindPrefList", std::string()}, {"MapScaleEx", 12800000},
        {"PinFont", font9}, {"MapFont", font9}, {"ErrorDialogShow", true},
        {"FindPositionMarkVisible", true}, {"MapServerUsed", false},
        {"MapServerURL", std::string()}, {"MapDownloadDir", downloads},
        {"MapDataCacheUsed", false}, {"AddressFont", font8}, {"MapDataDownloadEnabled", true},
        {"MapDownloadData", 0}, {"MapProxyNameUsed", false}, {"MapProxyName", std::string()},
        {"TrfServerURL", std::string()}, {"TrfServerUsed", false}, {"TrfProxyNameUsed", false},
        {"TrfProxyName", std::string()}, {"UsrBmpCount", 0}, {"MapServerUserID", std::string()},
        {"TrfServerUserID", std::string()},
    };
    // Keys that begin with an underscore are bookkeeping of the set and not properties; they are
    // left out of the ordered comparison, and _Version is checked on its own afterwards.
    std::vector<PropEntry> got;
    for (const auto& e : bag.entries())
        if (e.key[0] != '_') got.push_back(e);
    // This has to be an assertion that ends the test: the loop below runs over the expected
    // entries and indexes the saved ones with the same i, so a shorter saved set would be read
    // past its end.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].key, expected[i].first) << i;
        EXPECT_TRUE(got[i].value == expected[i].second) << expected[i].first;
    }
    ASSERT_NE(bag.Find("_Version"), nullptr);
    // The version holds 2 in its high word and 0 in its low word, the same pair that
    // TypeLibraryHasTheEnumerations expects as major and minor. std::get throws when the entry is
    // not stored as a 32-bit integer, so the type is checked along with the value.
    EXPECT_EQ(std::get<std::int32_t>(*bag.Find("_Version")), 0x00020000);

    // The getters show the same values.
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 10);
    // The set keeps the full scale denominator and the property shows it divided by 100: 12800000
    // in the list above reads as 128000 here. SetMapScaleEx does the reverse and multiplies by
    // 100.
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 128000);
    // A true automation boolean is -1, not 1, so the raw value is compared.
    EXPECT_EQ(c.Get("PinActionListShow").boolVal(), -1);
    EXPECT_EQ(*c.Get("MapDownloadDir").bstr().ToCp932(), downloads);
    EXPECT_EQ(FontObject::DescOf(c.Get("AddressFont").dispatch()), font8);
}

// Two sources can supply FindDataDir, the property set and the find library. The first half has to
// run before OVFndSetPath is called, because it shows what happens while the library has no path;
// the second half shows that the library's path wins from then on.
TEST_F(QMV20Test, FindDataDirIsTheFindLibrarysPathOnceItHasOne) {
    // No find library path yet: an empty set gives MapDir, a stored path is kept.
    Place();
    // The stored path is a made-up one. It is used again in the second half, where the same set
    // must no longer decide the value.
    PropertyBag stored;
    stored.Set("FindDataDir", std::string("C:\\STORED"));
    ASSERT_EQ(c.LoadBag(stored), S_OK);
    EXPECT_EQ(*c.Get("FindDataDir").bstr().ToCp932(), "C:\\STORED");

    // With a path in the find library, it is the default and replaces what a set holds.
    const std::string findDir = (dir / "find").string();
    // The path belongs to the find library and not to a control, so one call serves both passes of
    // the loop, although each pass closes the control and places a new one.
    ASSERT_EQ(OVFndSetPath(findDir.c_str()), 0);  // no place file there, but the path is kept
    // The first pass starts from an empty set, the second from the set with the stored path. Both
    // have to end with the library's path; the flag is printed on failure to tell which pass it
    // was.
    for (bool empty : {true, false}) {
        c.Close();
        Place();
        if (empty) {
            ASSERT_EQ(c.InitNew(), S_OK);
        } else {
            ASSERT_EQ(c.LoadBag(stored), S_OK);
        }
        EXPECT_EQ(*c.Get("FindDataDir").bstr().ToCp932(), findDir) << empty;
        PropertyBag out;
        ASSERT_EQ(c.SaveBag(&out), S_OK);
        ASSERT_NE(out.Find("FindDataDir"), nullptr);
        // Saving writes the library's path as well. After the second pass the path that was loaded
        // is therefore no longer in the saved set, and loading that set again would not bring it
        // back.
        EXPECT_TRUE(*out.Find("FindDataDir") == PropValue(findDir)) << empty;
    }
}

// Every member that takes a file or folder from the host refuses one that CP932 would write as
// another name (〜 as ～): the call raises error 52 naming the character, the properties read as
// before and no file is made.
TEST_F(QMV20Test, EveryPathMemberRefusesAPathThatCp932WouldFold) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(320, 240), S_OK);
    // Lists what lies under the test's folder. The iterator gives the entries in no particular
    // order, so the names are sorted; without that, two equal trees could compare as different.
    const auto tree = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Builds the path in UTF-16. The wave dash has to reach the control as U+301C, and a detour
    // through CP932 text would already have changed it before the member under test sees it.
    const auto path = [](const char16_t* name) { return Variant::Str(Bstr(std::u16string(u"C:\\") + name)); };
    const char* const properties[] = {"MapDir", "FindDataDir", "MapDownloadDir"};
    // The readings before the refused calls. A value that has no CP932 form is noted as "?", so
    // the comparison at the end still works on plain strings instead of an empty optional.
    std::map<std::string, std::string> before;
    for (const char* p : properties) before[p] = c.Get(p).bstr().ToCp932().value_or("?");
    const std::vector<std::string> treeBefore = tree();
    const std::size_t shown = modal.size();  // a view without data says so when it opens
    // Runs one call that has to be refused. A call that returns normally is reported as taken, and
    // an AutomationError is checked for its code and for naming the character. An exception of
    // another type is not caught here and fails the test. The trace adds the member's name to the
    // failure, since the helper is shared by all the calls below.
    const auto refused = [&](const std::string& what, const std::function<void()>& call) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "taken";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.scode(), CTL_E_BADFILENAME);
            EXPECT_NE(e.description().find("U+301C"), std::string::npos) << e.description();
        }
    };
    // The wave dash stands in the folder name itself. The three properties are the ones read into
    // before, so that a refused put can be shown to have left the old value in place.
    for (const char* p : properties) refused(p, [&] { c.Put(p, path(u"地図〜")); });
    // These methods are called with the path as their single argument. AddBackBitmap takes a key
    // and four coordinates as well, so it gets its own call below with otherwise plausible
    // arguments, which leaves the path as the reason for the refusal.
    for (const char* m : {"AddCSVLayer", "EntryPinIcon", "SetQMTable", "SaveQMTable", "SaveBmp", "EntryMousePointer",
                          "CreatePinIconPictureDisp"})
        refused(m, [&] { c.Call(m, {path(u"絵〜.x")}); });
    refused("AddBackBitmap", [&] {
        c.Call("AddBackBitmap", {Variant::Text("k"), path(u"絵〜.bmp"), Variant::Text("E139.4600"),
                                 Variant::Text("N35.4052"), Variant::Text("E139.4700"), Variant::Text("N35.4100")});
    });
    // The checks after all the calls: each property reads as it did before, the folder holds the
    // same names, which covers the two saving methods, and the refusals raised errors without
    // bringing up a message box.
    for (const char* p : properties) EXPECT_EQ(c.Get(p).bstr().ToCp932().value_or("?"), before[p]) << p;
    EXPECT_EQ(tree(), treeBefore);
    EXPECT_EQ(modal.size(), shown);
}

// The bytes of a 2 x 2 picture in a single colour, encoded as a 24-bit BMP. A different colour for
// each picture makes their bytes differ, so a picture that comes back under another key compares
// unequal.
std::vector<std::uint8_t> Bmp(std::uint32_t rgb) {
    Dib d = Dib::Create(2, 2);
    d.Fill(rgb);
    return EncodeBmp(d, 24);
}

// Loads a filled set, saves it, and loads the result into a second control. The values chosen
// differ from the defaults that EmptyBagGivesTheDefaultsInTheirOrder lists, so a property that is
// ignored on loading cannot pass by accident.
TEST_F(QMV20Test, BagRoundTripKeepsValuesAndPicturesButNoPasswords) {
    PropertyBag in;
    in.Set("ToolboxVisible", true);
    in.Set("ToolBoxPoint", 3);
    in.Set("ScrollWidth", 25);
    in.Set("MapDir", std::string("C:\\NOWHERE"));
    in.Set("CenterX", std::string("E135.3000000"));
    // In the set the denominator is stored in full; the property reads it divided by 100, so
    // 2500000 is expected as 25000 further down.
    in.Set("MapScaleEx", 2500000);
    in.Set("PinFont", FontDesc{"IPAGothic", 120000, 700, 128, true, false, false});
    in.Set("ErrorDialogShow", false);
    in.Set("MapServerUserID", std::string("user"));
    in.Set("MapServerPassword", std::string("secret1"));
    in.Set("TrfServerPassword", std::string("secret2"));
    // The count tells how many ControlPicture entries belong to the set; their keys are numbered
    // from 0, so a count of 3 goes with ControlPicture0 to ControlPicture2.
    in.Set("UsrBmpCount", 3);
    in.Set("ControlPicture0", PictureData{Bmp(0xFF0000)});
    in.Set("ControlPicture1", PictureData{Bmp(0x00FF00)});
    in.Set("ControlPicture2", PictureData{Bmp(0x0000FF)});
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.LoadBag(in), S_OK);

    // The passwords reach the control but never leave it.
    EXPECT_EQ(ctrl->props().mapServerPassword, "secret1");
    EXPECT_EQ(ctrl->props().trfServerPassword, "secret2");
    // The values checked just above through props() are the ones the control holds. Read by a
    // host, the same two properties answer an empty text, so a host cannot tell from the getter
    // whether a password is set.
    EXPECT_EQ(*c.Get("MapServerPassword").bstr().ToCp932(), "");
    EXPECT_EQ(*c.Get("TrfServerPassword").bstr().ToCp932(), "");
    EXPECT_EQ(c.Get("MapScaleEx").i4(), 25000);
    // The key in the set is written ToolBoxPoint while the property is called ToolboxPoint.
    // ToolboxPointKeyIsCaseSensitive shows that the two spellings are not interchangeable in a
    // set.
    EXPECT_EQ(c.Get("ToolboxPoint").i4(), 3);
    ASSERT_EQ(ctrl->UserPictures().size(), 3u);

    PropertyBag out;
    ASSERT_EQ(c.SaveBag(&out), S_OK);
    EXPECT_EQ(out.Find("MapServerPassword"), nullptr);
    EXPECT_EQ(out.Find("TrfServerPassword"), nullptr);
    for (const char* key : {"ToolboxVisible", "ToolBoxPoint", "ScrollWidth", "MapDir", "CenterX",
                            "MapScaleEx", "PinFont", "ErrorDialogShow", "MapServerUserID",
                            "UsrBmpCount", "ControlPicture0", "ControlPicture1", "ControlPicture2"}) {
        // Ends the test when the key is absent, because the next line dereferences the result of
        // Find.
        ASSERT_NE(out.Find(key), nullptr) << key;
        EXPECT_TRUE(*out.Find(key) == *in.Find(key)) << key;
    }
    // The pictures follow the count, in order.
    std::vector<std::string> keys;
    for (const auto& e : out.entries()) keys.push_back(e.key);
    // Gives a key's position in the saved order. An absent key would give the number of keys,
    // which is larger than any position and could satisfy a comparison as its right side; the loop
    // above has already made sure that the keys used here are present.
    auto at = [&](const char* k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
    EXPECT_LT(at("UsrBmpCount"), at("ControlPicture0"));
    EXPECT_LT(at("ControlPicture0"), at("ControlPicture1"));
    EXPECT_LT(at("ControlPicture1"), at("ControlPicture2"));
    EXPECT_LT(at("ControlPicture2"), at("MapServerUserID"));

    // Loading what was saved leaves the passwords empty.
    CQMV20Ctrl* again = nullptr;
    // The first control is closed and a new one placed, so that what is read below can only come
    // from the saved set and not from values left in the old control.
    c.Close();
    again = Place();
    ASSERT_EQ(c.LoadBag(out), S_OK);
    EXPECT_EQ(again->props().mapServerPassword, "");
    EXPECT_EQ(again->props().scrollWidth, 25);
    EXPECT_EQ(again->UserPictures().size(), 3u);
}

// Shows that loading a property set is enough to configure the traffic client, without InitNew or
// a window. One local server plays the traffic service and a second one plays the proxy; their
// request logs tell which way the download went and what it carried.
TEST_F(QMV20Test, LoadingHandsTheTrafficAccountAndProxyToTheTrafficClient) {
    ovtest::HttpsTestServer server;
    ASSERT_TRUE(server.Start(ovtest::Routes({ovtest::Route(
        "/trf", R"({"headers": [["GetVicsTime-Status", "0"]], "body": "14:35"})")})));
    ovtest::HttpsTestServer proxy;
    ovtest::HttpsServerOptions po;
    po.proxy = true;
    // The proxy has to be running before the set is built, because its port is known only after
    // Start and goes into TrfProxyName.
    ASSERT_TRUE(proxy.Start("{}", po));

    PropertyBag in;
    in.Set("TrfProxyNameUsed", true);
    in.Set("TrfProxyName", "127.0.0.1:" + std::to_string(proxy.port()));
    in.Set("TrfServerUserID", std::string("traffic"));
    in.Set("TrfServerPassword", std::string("tpw"));  // as an older set holds it
    Place();
    ASSERT_EQ(c.LoadBag(in), S_OK);

    // The address is given to the traffic client directly and not through the set. Only the
    // account and the proxy come from the control, which are the settings under test.
    ASSERT_EQ(OVTrfSrvrSetURL((server.BaseUrl() + "/trf").c_str()), 1);
    plat::HWND w = srvrtest::MakeMessageWindow("QMV20TrafficTestWindow");
    // The download reports to a window: the client is given the window and the message number, and
    // the test then waits for one such message. The window must therefore exist before the call
    // and stay until the wait is over.
    ASSERT_EQ(OVTrfSrvrTimeDownload(w, 0x1404), 1);
    auto msgs = srvrtest::WaitMessages(w, 0x1404, 1, 20000);
    // The window is destroyed before the assertions, so that a failing one, which leaves the test
    // at once, does not leave the window behind.
    plat::DestroyWindow(w);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].result, 0u);
    // Through the proxy, with the account ("traffic:tpw").
    EXPECT_EQ(proxy.Requests().size(), 1u);
    auto log = server.Requests();
    // One request in each log means that the download passed through the proxy and still reached
    // the server; a direct download would leave the proxy's log empty. The size is asserted before
    // the first entry is read.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].HasHeaderLine("Authorization: Basic dHJhZmZpYzp0cHc="));
}

// A set that spells the key ToolboxPoint, like the property, instead of ToolBoxPoint is loaded
// without an error, but its value 4 is not found and the default 0 stays. Changing the spelling in
// the loading code would lose the value in sets already saved.
TEST_F(QMV20Test, ToolboxPointKeyIsCaseSensitive) {
    PropertyBag in;
    in.Set("ToolboxPoint", 4);
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.LoadBag(in), S_OK);
    EXPECT_EQ(ctrl->props().toolboxPoint, 0);
}

// The picture count comes from outside the control. With 2,000,000,000 the load as a whole still
// succeeds and the list of pictures stays empty.
TEST_F(QMV20Test, UserPictureCountBeyondTheLimitLoadsNoPictures) {
    PropertyBag in;
    in.Set("UsrBmpCount", 2000000000);
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.LoadBag(in), S_OK);
    EXPECT_TRUE(ctrl->UserPictures().empty());
}

// The map instance follows the window: the id is 0 before the first Show, positive while the
// window exists, and 0 again once the window is destroyed. The other members pass this id to the
// engine, and some, like GetDir, test it for 0 first.
TEST_F(QMV20Test, MapInstanceLivesWithTheWindow) {
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_EQ(ctrl->MapId(), 0);
    // Without a window nothing is painted and nothing fired.
    auto dc = Dc::CreateMemory(Dib::Create(50, 50));
    ASSERT_TRUE(dc);
    // Drawing without a window answers S_OK and not an error, so a container that draws the
    // control early carries on; the two checks below show that neither an event nor a message came
    // of it.
    EXPECT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 50, 50}), S_OK);
    EXPECT_TRUE(c.EventsNamed("RedrawComplete").empty());
    EXPECT_TRUE(modal.empty());

    ASSERT_EQ(c.Show(300, 200), S_OK);
    int id = ctrl->MapId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(OVMapGetWindow(id), c.ControlWindow());
    int w = 0, h = 0;
    ASSERT_TRUE(OVMapGetFormSize(id, &w, &h));
    // The engine's drawing area has to match the window, both after the first Show and after each
    // resize. ShowsJump takes the middle of this size as the centre of the view, so a stale size
    // would make it misjudge a move.
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    ASSERT_EQ(c.Resize(400, 250), S_OK);
    ASSERT_TRUE(OVMapGetFormSize(id, &w, &h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 250);

    // The id was copied into a local variable beforehand. The control forgets it when the window
    // goes, and the copy is needed to ask the engine whether it has dropped the map too.
    ASSERT_EQ(c.Control()->DestroyControlWindow(), S_OK);
    EXPECT_EQ(ctrl->MapId(), 0);
    EXPECT_EQ(OVMapGetWindow(id), nullptr);
}

// Sends a second creation message to a window that already has its map. Answering -1 is how a
// window refuses its creation; the refusal must not replace the id or detach the map that is in
// use.
TEST_F(QMV20Test, SecondCreationFailsAndKeepsTheMap) {
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(200, 100), S_OK);
    int id = ctrl->MapId();
    CREATESTRUCT cs{};
    // lpCreateParams is an untyped pointer, so the control is first converted to its Control base.
    // The address of the base is what has to travel in it, and that need not be the same as the
    // address of the derived object.
    cs.lpCreateParams = static_cast<Control*>(ctrl);
    EXPECT_EQ(SendMessage(c.ControlWindow(), WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)), -1);
    EXPECT_EQ(ctrl->MapId(), id);
    EXPECT_EQ(OVMapGetWindow(id), c.ControlWindow());
}

// A control whose window already carries a map when its creation asks the engine for one.
class WindowWithMap final : public CQMV20Ctrl {
public:
    // The id of the map that the override took for itself. The test reads it to see that the
    // override ran and uses it to delete the map at the end.
    int taken = 0;

protected:
    // Takes a map for the window first and only then runs the control's own creation. That order
    // brings about the failure: when the control asks, the window already has a map and the engine
    // refuses a second one.
    int OnCreate(const CREATESTRUCT& cs) override {
        taken = OVMapSetWindow(Window());
        return CQMV20Ctrl::OnCreate(cs);
    }
};

// Follows a refused map through to the container: Show fails, no window remains, the control holds
// no id, and the failure can be read from the last error record.
TEST_F(QMV20Test, RefusedMapInstanceFailsTheCreation) {
    auto* ctrl = new WindowWithMap;
    IUnknown* u = ctrl->Unknown();
    ASSERT_EQ(c.Attach(u), S_OK);
    // The container holds its own reference after Attach, so the test gives up the one it got from
    // Unknown. The plain pointer ctrl is still used below and stays valid through the container's
    // reference.
    u->Release();
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_EQ(c.Show(200, 100), E_FAIL);
    EXPECT_GT(ctrl->taken, 0);
    EXPECT_EQ(ctrl->MapId(), 0);
    EXPECT_EQ(c.ControlWindow(), nullptr);
    EXPECT_EQ(ctrl->LastErr().scode, static_cast<SCODE>(0x800A2712));
    // The control's own id is 0, so it has no hold on the map that the override took. The test
    // deletes that map itself, or it would remain in the engine.
    OVMapDeleteLayer(ctrl->taken);
}

// The size of the control is handed on to its window and map, so there is nothing to set before
// Show. The call is made between InitNew and Show and has to answer E_FAIL.
TEST_F(QMV20Test, ExtentIsRefusedWithoutAWindow) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    Size s{200, 100};
    EXPECT_EQ(c.Control()->SetExtent(&s), E_FAIL);
}

// Compares the event's arguments with what the engine reports for the same map. Arguments 0 to 3
// are the view rectangle in the engine's order, 4 and 5 the centre, and 6 the scale step.
TEST_F(QMV20Test, PaintFiresRedrawCompleteWithTheEnginesView) {
    PropertyBag in;
    in.Set("CenterX", std::string("E135.3000000"));
    in.Set("CenterY", std::string("N34.4000000"));
    in.Set("MapScale", 5);
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.LoadBag(in), S_OK);
    ASSERT_EQ(c.Show(320, 240), S_OK);
    // Show has already painted once and fired the event. That one is dropped here, so the single
    // event expected below belongs to the repaint.
    c.ClearEvents();
    ASSERT_TRUE(c.Repaint());
    auto ev = c.EventsNamed("RedrawComplete");
    ASSERT_EQ(ev.size(), 1u);
    ASSERT_EQ(ev[0].args.size(), 8u);
    char x[16] = {}, y[16] = {};
    ASSERT_TRUE(OVMapGetCenter(ctrl->MapId(), x, y));
    EXPECT_EQ(*ev[0].args[4].bstr().ToCp932(), x);
    EXPECT_EQ(*ev[0].args[5].bstr().ToCp932(), y);
    EXPECT_EQ(ev[0].args[6].i4(), OVMapGetScale(ctrl->MapId()));
    EXPECT_EQ(ev[0].args[7].i4(), 0);
    char r[4][16] = {};
    OVMapGetViewRect(ctrl->MapId(), r[0], r[1], r[2], r[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*ev[0].args[i].bstr().ToCp932(), r[i]);
    // Painting also writes the centre back: the stored properties now hold the engine's own text
    // for it, which is why they are compared with the engine's answer and not with the text that
    // was loaded.
    EXPECT_EQ(ctrl->props().centerX, x);
    EXPECT_EQ(ctrl->props().centerY, y);
}

// Three paints, one from Show and two repaints, bring up one message about the missing map data.
// The control has to remember the path it complained about, since each paint meets the same
// missing data.
TEST_F(QMV20Test, MissingPathMessageShownOncePerPath) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(320, 240), S_OK);
    ASSERT_TRUE(c.Repaint());
    ASSERT_TRUE(c.Repaint());
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0].kind, ModalKind::MessageBox);
    EXPECT_EQ(modal[0].text, Sjis("地図の参照先を指定してください。\r\n設定後は地図を起動し直してください。"));
    // The low four bits of a message box style select its buttons. The mask leaves the icon and
    // the other flags out of the comparison.
    EXPECT_EQ(modal[0].style & 0xF, MB_OK);
    // Painting goes on after the message.
    EXPECT_EQ(c.EventsNamed("RedrawComplete").size(), 3u);
    // Another path that holds no data set is told once more.
    PropertyBag other;
    other.Set("MapDir", std::string("C:\\OTHER"));
    // The new path is loaded into the control while its window is open. The two repaints after it
    // add one message, which makes 2 in all: one for each path, not one for each paint.
    ASSERT_EQ(c.LoadBag(other), S_OK);
    ASSERT_TRUE(c.Repaint());
    ASSERT_TRUE(c.Repaint());
    EXPECT_EQ(modal.size(), 2u);
}

TEST_F(QMV20Test, NoMissingPathMessageWhenSwitchedOff) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    // Has to come before Show, because the first paint, and with it the message, happens during
    // Show.
    c.Put("ErrorDialogShow", Variant::Bool(false));
    EXPECT_EQ(c.IsDirty(), true);
    ASSERT_EQ(c.Show(320, 240), S_OK);
    EXPECT_TRUE(modal.empty());
    // Switching the message off suppresses only the message; the paint itself still runs to its
    // end and fires its event.
    EXPECT_EQ(c.EventsNamed("RedrawComplete").size(), 1u);
}

TEST_F(QMV20Test, ScriptBooleansAreNormalised) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    // Pairs of the number a host passes and the value read back. Zero stays 0 and the other
    // numbers tried become -1, so 1 and 2 both read as -1 and a script can compare the result with
    // its own True.
    for (auto [in, out] : {std::pair{0, 0}, {1, -1}, {-1, -1}, {2, -1}}) {
        c.Put("FindPositionMarkVisible", Variant::I4(in));
        EXPECT_EQ(c.Get("FindPositionMarkVisible").boolVal(), out) << in;
    }
}

// Plays the engine's part by posting its two notification messages to the control's window, and
// checks that they come out as events in the same order.
TEST_F(QMV20Test, EngineNotificationsBecomeEvents) {
    PropertyBag in;
    in.Set("MapScale", 7);
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.LoadBag(in), S_OK);
    ASSERT_EQ(c.Show(320, 240), S_OK);
    // The whole event list is counted below and not just one name, so what Show fired has to be
    // cleared first.
    c.ClearEvents();
    ASSERT_TRUE(PostMessage(c.ControlWindow(), 0x1401, 0, 0));
    ASSERT_TRUE(PostMessage(c.ControlWindow(), 0x1402, 0, 0));
    // Posted messages only wait in the queue. Nothing reaches the control, and no event is fired,
    // until the container pumps them.
    c.Pump();
    ASSERT_EQ(c.Events().size(), 2u);
    EXPECT_EQ(c.Events()[0].name, "MaploadStart");
    EXPECT_TRUE(c.Events()[0].args.empty());
    const auto& done = c.Events()[1];
    EXPECT_EQ(done.name, "MaploadComplete");
    ASSERT_EQ(done.args.size(), 7u);
    EXPECT_EQ(*done.args[4].bstr().ToCp932(), ctrl->props().centerX);
    EXPECT_EQ(*done.args[5].bstr().ToCp932(), ctrl->props().centerY);
    // The step 7 loaded from the set comes back as the last argument, so the event reports the
    // view in use and not a default.
    EXPECT_EQ(done.args[6].i4(), 7);
}

// Checks the published ids in both directions: each name gives its id, and each id leads to a
// member. Hosts may keep the numbers instead of the names, so an id must not change once it is
// published.
TEST_F(QMV20Test, EveryMemberIsReachableByNameAndId) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    IDispatch* d = c.Dispatch();
    int props = 0, methods = 0;
    for (const auto& [name, id] : kDispatchIds) {
        std::u16string n;
        // The names are plain ASCII, so widening them character by character gives correct UTF-16.
        for (const char* p = name; *p; ++p) n.push_back(static_cast<char16_t>(*p));
        const char16_t* names[] = {n.c_str()};
        DISPID got = 0;
        ASSERT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &got), S_OK) << name;
        EXPECT_EQ(got, id) << name;
        // Invoking the id reaches a member (too many arguments are refused by it, an unknown
        // id would give DISP_E_MEMBERNOTFOUND).
        Variant args[20];
        // Twenty arguments are more than any method takes; the longest in kMethodParams,
        // AddUnitEx, has 13. The call is therefore turned down for its argument count, and no
        // member really runs, although methods that print or open dialogs are in the list.
        DispParams p{args, nullptr, 20, 0};
        HRESULT hr = d->Invoke(id, IID_NULL, 0x0400, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &p,
                               nullptr, nullptr, nullptr);
        EXPECT_NE(hr, DISP_E_MEMBERNOTFOUND) << name;
        (id >= 1 && id <= 58 ? props : methods)++;
    }
    // The ids 1 to 58 are properties and 48 is not used, which gives 57. The ids 59 to 192 are 134
    // methods, and AboutBox with its negative id is the 135th.
    EXPECT_EQ(props, 57);
    EXPECT_EQ(methods, 135);
    const TypeInfo* coclass = nullptr;
    ASSERT_EQ(c.Control()->GetClassInfo(&coclass), S_OK);
    std::size_t n = 0;
    for (const auto& [name, id] : kEventIds) {
        ASSERT_NE(coclass->eventInterface->FindMember(id), nullptr) << name;
        EXPECT_EQ(coclass->eventInterface->FindMember(id)->name, name);
        ++n;
    }
    EXPECT_EQ(n, 25u);
    EXPECT_EQ(coclass->eventInterface->members.size(), 25u);
    // A lower bound: 57 properties and 135 methods make 192 members, and the interface may list
    // more entries than that.
    EXPECT_EQ(coclass->defaultInterface->members.size() >= 192u, true);
}

// The parameter types of every method in the type information, as the interface's table of
// methods gives them (VARIANT* and the other pointers by reference; fonts are dispatch
// interfaces).
const std::pair<const char*, std::vector<VARTYPE>> kMethodParams[] = {
    {"AddRouteLayer", {VT_DISPATCH}},
    {"GetBitMapHolder", {VT_I4}},
    {"SetRoutePointInMap", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF}},
    {"SetRouteResultInMap", {VT_I4, VT_VARIANT | VT_BYREF, VT_I4}},
    {"RemoveRouteLayer", {VT_DISPATCH}},
    {"AddPicture", {VT_DISPATCH}},
    {"DelPicture", {VT_I4}},
    {"RouteResultVisibleInMap", {VT_I4, VT_BOOL}},
    {"GetIconCount", {}},
    {"AddLayer", {VT_I4, VT_BOOL, VT_BSTR, VT_I4}},
    {"SetLayer", {VT_I4, VT_BOOL, VT_BSTR, VT_I4}},
    {"DeleteLayer", {VT_I4}},
    {"FirstLayer", {}},
    {"GetLayer", {VT_I4, VT_BOOL | VT_BYREF, VT_BSTR | VT_BYREF, VT_I4 | VT_BYREF}},
    {"GetLayerCount", {}},
    {"NextLayer", {VT_I4}},
    {"MoveLayerTop", {VT_I4}},
    {"MoveLayerBottom", {VT_I4}},
    {"MoveLayer", {VT_I4, VT_I4}},
    {"AddCSVLayer", {VT_BSTR}},
    {"AddUnit", {VT_I4, VT_I4, VT_BSTR, VT_BSTR, VT_I4, VT_BSTR, VT_I4}},
    {"SetUnit", {VT_I4, VT_I4, VT_BSTR, VT_BSTR, VT_I4, VT_BSTR, VT_I4}},
    {"GetUnit", {VT_I4, VT_I4, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_I4 | VT_BYREF, VT_BSTR | VT_BYREF, VT_I4 | VT_BYREF}},
    {"FirstUnit", {VT_I4}},
    {"DeleteUnit", {VT_I4, VT_I4}},
    {"GetUnitCount", {VT_I4}},
    {"NextUnit", {VT_I4, VT_I4}},
    {"IsUnitCommentVisible", {VT_I4, VT_I4}},
    {"ShowUnitComment", {VT_I4, VT_I4, VT_BOOL}},
    {"SetCommentPoint", {VT_I4, VT_I4, VT_I4, VT_I4}},
    {"GetCommentPoint", {VT_I4, VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"GetPalColor", {VT_I4, VT_I4}},
    {"GetViewColor", {VT_I4, VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"SetViewColor", {VT_I4, VT_I4, VT_I4, VT_I4}},
    {"SetDefaultViewColor", {VT_I4, VT_I4}},
    {"GetViewVisible", {VT_I4, VT_I4, VT_BOOL | VT_BYREF}},
    {"SetViewVisible", {VT_I4, VT_I4, VT_BOOL}},
    {"SetDefaultViewVisible", {VT_I4, VT_I4}},
    {"GetViewSymbol", {VT_I4, VT_I4, VT_BOOL | VT_BYREF, VT_I4 | VT_BYREF}},
    {"SetViewSymbol", {VT_I4, VT_I4, VT_BOOL, VT_I4, VT_I4}},
    {"SetDefaultViewSymbol", {VT_I4, VT_I4, VT_I4}},
    {"GetViewGaiku", {VT_I4, VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF, VT_BOOL | VT_BYREF, VT_BOOL | VT_BYREF}},
    {"SetViewGaiku", {VT_I4, VT_I4, VT_I4, VT_I4, VT_BOOL, VT_BOOL, VT_I4}},
    {"ColRowCheck", {VT_I4, VT_I4, VT_I4 | VT_BYREF}},
    {"PalID2ColRow", {VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"SetDefaultViewGaiku", {VT_I4, VT_I4, VT_I4}},
    {"GetViewKindListCount", {VT_I4}},
    {"GetViewKindString", {VT_I4, VT_I4}},
    {"GetViewIDListCount", {VT_I4, VT_I4}},
    {"GetViewIDString", {VT_I4, VT_I4, VT_I4}},
    {"SetHomePosition", {VT_BSTR, VT_BSTR}},
    {"JumpMap", {VT_BSTR, VT_BSTR, VT_I4, VT_I4}},
    {"Redraw", {}},
    {"RefreshDraw", {}},
    {"WinToBearing", {VT_I4, VT_I4, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF}},
    {"BearingToWin", {VT_BSTR, VT_BSTR, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"GetViewRect", {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF}},
    {"DrawRange", {VT_BOOL, VT_BSTR, VT_BSTR, VT_I4, VT_I4}},
    {"EntryPinIcon", {VT_BSTR}},
    {"HitCheckUnitByPoint", {VT_BSTR, VT_BSTR}},
    {"HitCheckUnitByCircle", {VT_BSTR, VT_BSTR, VT_I4}},
    {"GetHitUnit", {VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"AddLinkLayer", {VT_DISPATCH}},
    {"RemoveLinkLayer", {VT_DISPATCH}},
    {"AddFigdata", {VT_I4, VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_BOOL}},
    {"SetFigdata", {VT_I4, VT_I4, VT_I4, VT_I4, VT_VARIANT | VT_BYREF}},
    {"DeleteFigdata", {VT_I4, VT_I4, VT_BOOL}},
    {"SetFigInMapVisible", {VT_I4, VT_BOOL}},
    {"SetFigInMapActionEnabled", {VT_I4, VT_BOOL}},
    {"MoveFigdata", {VT_I4, VT_I4, VT_I4}},
    {"MoveFigdataTop", {VT_I4, VT_I4}},
    {"MoveFigdataBottom", {VT_I4, VT_I4}},
    {"SetFigInfo", {VT_I4, VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_I4}},
    {"CopyClip", {}},
    {"SetQMTable", {VT_BSTR}},
    {"SaveBmp", {VT_BSTR}},
    {"SaveQMTable", {VT_BSTR}},
    {"SelectUnit", {VT_I4, VT_I4, VT_BOOL}},
    {"IsUnitSelect", {VT_I4, VT_I4}},
    {"PrintMap", {}},
    {"GetLastErr", {VT_BSTR | VT_BYREF}},
    {"HitCheckUnitByPolygon", {VT_DISPATCH}},
    {"PrintExMapDirect", {VT_BSTR, VT_BSTR, VT_I4, VT_I4, VT_BOOL, VT_BOOL}},
    {"SaveExMapBmp", {VT_BSTR, VT_I4, VT_I4, VT_BSTR, VT_BSTR, VT_I4, VT_I4, VT_BOOL, VT_BOOL}},
    {"PrintExMap", {VT_BSTR, VT_BSTR, VT_I4, VT_BOOL, VT_BOOL}},
    {"SetLayerIconSize", {VT_I4, VT_I4, VT_I4}},
    {"ShowFind", {VT_BSTR}},
    {"ShowMacroMap", {}},
    {"EntryMousePointer", {VT_BSTR}},
    {"ChangeCD", {}},
    {"IsMapDirOK", {}},
    {"SetUnitIconSize", {VT_I4, VT_I4, VT_I4, VT_I4}},
    {"AddBackBitmap", {VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR, VT_BSTR}},
    {"RemoveBackBitmap", {VT_BSTR}},
    {"ClearBackBitmap", {}},
    {"SetEnableLayerEvent", {VT_I4, VT_BOOL}},
    {"GetFigArrowCrd", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF}},
    {"ShowSetMap", {}},
    {"CreatePinIconPictureDisp", {VT_BSTR}},
    {"ScrollMove", {VT_I4}},
    {"SetCommentColor", {VT_I4, VT_I4, VT_I4, VT_I4}},
    {"GetCommentColor", {VT_I4, VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"BearingToWinVbs", {VT_BSTR, VT_BSTR, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"WinToBearingVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetViewVisibleVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF}},
    {"GetViewSymbolVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"AddUnitEx", {VT_I4, VT_I4, VT_BSTR, VT_BSTR, VT_I4, VT_I4, VT_I4, VT_I4, VT_BOOL, VT_BSTR, VT_I4, VT_I4, VT_BOOL}},
    {"GetLayerVbs", {VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetUnitVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetHitUnitVbs", {VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetViewColorVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetViewGaikuVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetCommentPointVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetViewRectVbs", {VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetCommentColorVbs", {VT_I4, VT_I4, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF}},
    {"GetLastErrVbs", {VT_VARIANT | VT_BYREF}},
    {"StopMapDownload", {}},
    {"GetTrafficInfomation", {}},
    {"ClearTrafficInfomation", {}},
    {"GetTrafficJamInfomation", {VT_I4, VT_I4, VT_BOOL | VT_BYREF}},
    {"SetTrafficJamInfomation", {VT_I4, VT_I4, VT_BOOL}},
    {"GetTrafficRegInfomation", {VT_I4, VT_BOOL | VT_BYREF}},
    {"SetTrafficRegInfomation", {VT_I4, VT_BOOL}},
    {"GetTrafficJamColor", {VT_I4, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"SetTrafficJamColor", {VT_I4, VT_I4, VT_I4}},
    {"GetTrafficRegColor", {VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"SetTrafficRegColor", {VT_I4, VT_I4}},
    {"GetTrafficSAPAInfomation", {VT_BOOL | VT_BYREF}},
    {"SetTrafficSAPAInfomation", {VT_BOOL}},
    {"GetTrafficParkInfomation", {VT_BOOL | VT_BYREF}},
    {"SetTrafficParkInfomation", {VT_BOOL}},
    {"HitCheckTrfByPoint", {VT_BSTR, VT_BSTR, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF}},
    {"GetHitTrfInfomation", {VT_I4, VT_I4, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF}},
    {"CheckMapDataVersion", {}},
    {"AboutBox", {}},
};

// Works on the type library alone and needs neither a control nor a container. It finds the
// default interface of the class QMV20 and compares the parameter types of its methods, in order,
// with kMethodParams.
TEST(QMV20Interface, MethodParameterTypesAreTheInterfaces) {
    const TypeInfo* dqm = nullptr;
    for (const TypeInfo* t : qmv20::TypeLib().types)
        if (t->kind == TypeKind::CoClass && t->defaultInterface != nullptr && t->name == "QMV20")
            dqm = t->defaultInterface;
    ASSERT_NE(dqm, nullptr);
    std::size_t checked = 0;
    for (const auto& [name, types] : kMethodParams) {
        SCOPED_TRACE(name);
        // The search takes only entries that are functions, so a property entry is not mistaken
        // for a method. The pointer refers to an element of the library's own list and not to a
        // copy.
        const MemberInfo* m = nullptr;
        for (const MemberInfo& x : dqm->members)
            if (x.name == name && x.kind == InvokeKind::Func) m = &x;
        // Ends the test at a method that the library does not have, because its parameters are
        // read through the pointer next.
        ASSERT_NE(m, nullptr);
        std::vector<VARTYPE> got;
        for (const ParamInfo& p : m->params) got.push_back(p.type);
        EXPECT_EQ(got, types);
        ++checked;
    }
    // Guards the table itself: it must hold one row for each of the 135 methods that
    // EveryMemberIsReachableByNameAndId counts, so a row that is dropped from it does not go
    // unnoticed.
    EXPECT_EQ(checked, 135u);
}

TEST_F(QMV20Test, TypeLibraryHasTheEnumerations) {
    const TypeLibInfo& lib = qmv20::TypeLib();
    EXPECT_EQ(lib.libid, Guid("{8FA82B09-F58C-4774-A266-929861C671DB}"));
    EXPECT_EQ(lib.major, 2);
    EXPECT_EQ(lib.minor, 0);
    EXPECT_EQ(lib.name, "QMV20Lib");
    EXPECT_EQ(lib.helpFile, "QMV20.hlp");
    const TypeInfo* mapac = lib.FindByName("MAPAC");
    ASSERT_NE(mapac, nullptr);
    // The size is asserted before the entries 3 and 4 are read by index. At entry 3 the name and
    // the help text differ only in the separator, which a name cannot contain.
    ASSERT_EQ(mapac->values.size(), 5u);
    EXPECT_EQ(mapac->values[3].name, Sjis("スムーススクロールピンクリック可"));
    EXPECT_EQ(mapac->values[3].help, Sjis("スムーススクロール - ピンクリック可"));
    EXPECT_EQ(mapac->values[4].value, 4);
    for (auto [name, count] : {std::pair{"TBPOINT", 5u}, {"PTCUR", 5u}, {"DOWNDATA", 2u}}) {
        ASSERT_NE(lib.FindByName(name), nullptr) << name;
        EXPECT_EQ(lib.FindByName(name)->values.size(), count) << name;
    }
    EXPECT_EQ(lib.FindByName("PTCUR")->values[1].name, Sjis("Iビーム"));
}

TEST_F(QMV20Test, BadCallsAreRefusedWithoutAMapError) {
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    // Nothing is recorded as a map error.
    std::string last;
    EXPECT_EQ(ctrl->GetLastErr(&last), 0);
    // A wrong argument count is still a wrong argument count.
    try {
        // GetLayerCount takes no arguments, so a single one is already too many. The error has to
        // reach the caller as an AutomationError that carries the dispatch code unchanged.
        c.Call("GetLayerCount", {Variant::I4(1)});
        ADD_FAILURE() << "no exception";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), DISP_E_BADPARAMCOUNT);
    }
    // CtrlPtr is read only.
    try {
        // The property has a getter but no setter, so the put has to raise an error and must not
        // be ignored silently.
        c.Put("CtrlPtr", Variant::I4(3));
        ADD_FAILURE() << "no exception";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017F));
    }
    // It names the control in the table of live controls.
    EXPECT_EQ(CQMV20Ctrl::FromHandle(c.Get("CtrlPtr").i4()), ctrl);
}

// Checks the two steps from an engine result to a message: ResultToStringID turns the result into
// a string id, and MessageText turns the id into text. Several results share one string; 1005,
// 1006, 2001, 3005 and 7001 all lead to 2011.
TEST_F(QMV20Test, ResultTableAndMessages) {
    // One row of the table: the engine's result, the string id expected for it, and the text of
    // that string. Id 0 stands for results that need no message (0 and 7005), id -1 for results
    // without a string of their own; both give an empty text.
    struct Case {
        int result;
        int id;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, ""}, {1001, 2041, "地図が表示できません。"}, {1002, 2041, "地図が表示できません。"},
        {1003, 2045, "地図の表示データに誤りがあります。"}, {1004, 2007, "地図が存在しません。"},
        {1005, 2011, "メモリーが足りません。"}, {1006, 2011, "メモリーが足りません。"},
        {1007, 2033, "表示領域が日本地図の範囲外です。"}, {1008, 20004, "方位の値が不正です。"},
        {1009, 20003, "ｽｹｰﾙの値が不正です。"}, {1010, -1, ""}, {1011, -1, ""}, {1012, -1, ""},
        {1013, -1, ""}, {2001, 2011, "メモリーが足りません。"}, {2002, -1, ""}, {2003, -1, ""},
        {2004, -1, ""}, {2005, -1, ""}, {3001, 20005, "ﾚｲﾔｰIDの値が不正です。"},
        {3002, 20007, "ﾋﾟﾝｱｲｺﾝIDの値が不正です。"}, {3003, 20006, "ﾕﾆｯﾄIDの値が不正です。"},
        {3004, -1, ""}, {3005, 2011, "メモリーが足りません。"},
        {4001, 40019, "項目インデックスの値が不正です。"}, {4002, 40018, "種別番号の値が不正です。"},
        {4003, -1, ""}, {4004, 40023, "設定方式の値が不正です。"},
        {7001, 2011, "メモリーが足りません。"}, {7002, 20018, "Figの値が不正です。"},
        {7003, 20017, "ﾘﾝｸﾚｲﾔｰの値が不正です。"}, {7004, 20018, "Figの値が不正です。"},
        {7005, 0, ""}, {999, -1, ""}, {5001, -1, ""}, {-1, -1, ""},
    };
    for (const auto& k : cases) {
        // The id is checked by itself as well as through its text, because 0 and -1 both give an
        // empty text and could not be told apart by the second check.
        EXPECT_EQ(qmv20::ResultToStringID(k.result), k.id) << k.result;
        EXPECT_EQ(qmv20::MessageText(qmv20::ResultToStringID(k.result)), Sjis(k.text)) << k.result;
    }
    try {
        // The string id 20003 is the one that result 1009 has in the table above. The thrown error
        // must keep the code it was given and carry that string as its description.
        qmv20::ThrowCtrlError(static_cast<SCODE>(0x800A017C), 20003);
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A017C));
        EXPECT_EQ(e.description(), Sjis("ｽｹｰﾙの値が不正です。"));
        EXPECT_EQ(e.helpContext(), 0u);
    }
}

// The record holds a code, a string id and a text. It works on a control that has only been
// placed, before its properties are initialised.
TEST_F(QMV20Test, LastErrorRecord) {
    CQMV20Ctrl* ctrl = Place();
    // With a null text the record takes the text of the string id: 2007 gives the message that the
    // table in ResultTableAndMessages lists for it.
    ctrl->SetLastErr(static_cast<SCODE>(0x800A2712), 2007, nullptr);
    std::string text;
    EXPECT_EQ(ctrl->GetLastErr(&text), 2007);
    EXPECT_EQ(text, Sjis("地図が存在しません。"));
    // A text passed along takes precedence over the string id, which is still kept and returned as
    // the method's result. The call also replaces the whole earlier record.
    ctrl->SetLastErr(static_cast<SCODE>(0x800A2711), 5, "own text");
    EXPECT_EQ(ctrl->GetLastErr(&text), 5);
    EXPECT_EQ(text, "own text");
    // Through dispatch, as a BSTR* output that replaces what the caller passed.
    Bstr b = *Bstr::FromCp932("before");
    // The argument refers to the caller's string, and the method writes through it. The string
    // starts as "before" so that the check below can tell a replaced value from one that was left
    // alone; it has to outlive the call.
    Variant id = c.Call("GetLastErr", {Variant::RefStr(&b)});
    EXPECT_EQ(id.i4(), 5);
    EXPECT_EQ(*b.ToCp932(), "own text");
    // Clearing resets all three parts, as the checks show: the id reads 0, the text is empty and
    // the code is 0. A host that polls the record takes that as no error.
    ctrl->ClearLastErr();
    EXPECT_EQ(ctrl->GetLastErr(&text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ctrl->LastErr().scode, 0);
}

TEST_F(QMV20Test, AboutBoxGoesThroughTheModalHook) {
    Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    c.Call("AboutBox");
    // The call returns because the dialog is recorded instead of waiting for a user. The count is
    // asserted before the first record is read.
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0].kind, ModalKind::Dialog);
    EXPECT_EQ(titles[0], "About QMV20 Control");
}

}  // namespace
