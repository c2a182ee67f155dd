// The control framework through the test container, with the test control of the test server
// library registered into a temporary registry store and created by ProgID.
#include "platform/control.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "platform/fontobj.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/pictobj.h"
#include "platform/proppage.h"
#include "platform/registry.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "testserver/testserver.h"

namespace plat {
namespace {

namespace fs = std::filesystem;
using namespace platcomtest;

// The name the test server library registers its control under; creation in SetUp depends on that
// registration.
constexpr const char* kProgId = "PlatComTest.Control.1";

// Gives each test a registry store of its own in a temporary folder, with the test control
// registered and created but not yet initialised. Tests call InitNew or LoadBag themselves.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ovctl-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer, and tmpl holds
        // the real folder name only afterwards.
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        // Loaded directly, not through RegisterServerLibrary, so that the fixture needs nothing
        // from the registry before its store is filled. The handle is never closed, and the
        // library's code stays in place for the objects made later.
        void* lib = ::dlopen(PLATCOM_TESTSERVER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(lib) << ::dlerror();
        auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_TRUE(reg);
        ASSERT_EQ(reg(), S_OK);
        // Has to follow the registration, since the ProgID is looked up in the store just written.
        ASSERT_EQ(c.Create(kProgId), S_OK);
    }
    void TearDown() override {
        // The control is let go before its registry store is deleted. The error code overload
        // keeps a folder that cannot be removed from throwing.
        c.Close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    TestContainer c;
};

// A 2 by 2 picture in one colour, encoded as a 24-bit BMP file in memory, so the picture tests
// need no files.
std::vector<std::uint8_t> Bmp(std::uint32_t rgb) {
    Dib d = Dib::Create(2, 2);
    d.Fill(rgb);
    return EncodeBmp(d, 24);
}

// A new control has its default values, is not marked as modified, and writes those defaults in a
// fixed order.
TEST_F(ControlTest, DefaultsComeFromAnEmptyBag) {
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_EQ(c.Get("Caption").ToText(), "hello");
    EXPECT_EQ(c.Get("Count").i4(), 3);
    EXPECT_EQ(c.Get("Enabled").boolVal(), VARIANT_TRUE);
    EXPECT_EQ(c.Get("BackColor").i4(), 0xFFFFFF);
    EXPECT_EQ(c.Get("Password").ToText(), "");
    EXPECT_EQ(c.Get("PictureCount").i4(), 0);
    Variant font = c.Get("Font");
    ASSERT_EQ(font.vt(), VT_DISPATCH);
    auto desc = FontObject::DescOf(font.dispatch());
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->face, Sjis("ＭＳ ゴシック"));
    // The size is kept in ten-thousandths of a point: 90000 is 9 points.
    EXPECT_EQ(desc->sizeCy, 90000);
    EXPECT_FALSE(c.IsDirty());
    // A bag that is no bag loads the defaults as well.
    ASSERT_EQ(c.LoadBag("garbage"), S_OK);
    EXPECT_EQ(c.Get("Count").i4(), 3);
    // The saved defaults, in exchange order.
    std::string expected = "OVPROPS 1\n"
                           "L _ExtentX 120\n"
                           "L _ExtentY 80\n"
                           "L _Version 131072\n"
                           "S Caption \"hello\"\n"
                           "L Count 3\n"
                           "B Enabled 1\n"
                           "F Font \"" + Sjis("ＭＳ ゴシック") + "\" 90000 400 1 0 0 0\n"
                           "L BackColor 16777215\n"
                           "L PicCount 0\n";
    // Compared as a whole, so the order of the lines counts as well as their values. BackColor
    // 16777215 is 0xFFFFFF, and Password has no line at all.
    EXPECT_EQ(c.SaveBagText(), expected);
}

TEST_F(ControlTest, BagRoundTripKeepsEveryPersistedValueButTheSecret) {
    ASSERT_EQ(c.InitNew(), S_OK);
    // Three cases that quoting must survive: a real backslash, a character whose second CP932 byte
    // is 0x5C like a backslash, and a quote.
    c.Put("Caption", Variant::Text(Sjis("地図\\ソ\"")));
    EXPECT_TRUE(c.IsDirty());
    c.Put("Count", Variant::I4(42));
    c.Put("Enabled", Variant::Bool(false));
    c.Put("BackColor", Variant::I4(0x123456));
    c.Put("Password", Variant::Text("secret"));
    // Changes the size on the control's own font object, without putting a new font. The other
    // container reads it back below as 120000, which is 12 points.
    DispatchDriver::Borrowing(c.Get("Font").dispatch()).PutByName("Size", {Variant::R8(12)});
    // Two pictures, so the bag must write a count and then one numbered entry for each.
    for (std::uint32_t rgb : {0x00FF0000u, 0x0000FF00u})
        EXPECT_EQ(c.Call("AddPicture", {Variant::Dispatch(LoadPicture(Bmp(rgb)).get())}).boolVal(), VARIANT_TRUE);
    std::string text = c.SaveBagText();
    // A successful save clears the modified flag that the first Put had set.
    EXPECT_FALSE(c.IsDirty());
    // Both the value and the name must be missing: an empty Password line would already show that
    // the property exists.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("Password"), std::string::npos);
    EXPECT_NE(text.find("L PicCount 2\n"), std::string::npos);
    EXPECT_NE(text.find("P Picture1 "), std::string::npos);

    TestContainer d;
    ASSERT_EQ(d.Create(kProgId), S_OK);
    BagReadReport report;
    ASSERT_EQ(d.LoadBag(text, &report), S_OK);
    // Zero skipped lines shows that the reader understands everything the writer produced.
    EXPECT_EQ(report.skippedLines, 0u);
    EXPECT_EQ(d.Get("Caption").ToText(), Sjis("地図\\ソ\""));
    EXPECT_EQ(d.Get("Count").i4(), 42);
    EXPECT_EQ(d.Get("Enabled").boolVal(), VARIANT_FALSE);
    EXPECT_EQ(d.Get("BackColor").i4(), 0x123456);
    EXPECT_EQ(FontObject::DescOf(d.Get("Font").dispatch())->sizeCy, 120000);
    EXPECT_EQ(d.Get("PictureCount").i4(), 2);
    // Saving what was loaded gives the same text again, so nothing is lost or reordered on a trip
    // through the bag.
    EXPECT_EQ(d.SaveBagText(), text);
    d.Close();

    // An older set that holds the password is still read; saving drops it again.
    std::string old = text + "S Password \"pw\"\n";
    // The extra line does not make the load fail, but the property reads as empty.
    ASSERT_EQ(c.LoadBag(old), S_OK);
    EXPECT_EQ(c.Get("Password").ToText(), "");
    EXPECT_EQ(c.SaveBagText().find("pw"), std::string::npos);
}

// Walks the control's type information and checks that each member listed there can be reached
// both by name and by id.
TEST_F(ControlTest, EveryDispatchIdIsReachableByNameAndId) {
    ASSERT_EQ(c.InitNew(), S_OK);
    const TypeInfo* coclass = nullptr;
    ASSERT_EQ(c.Control()->GetClassInfo(&coclass), S_OK);
    ASSERT_TRUE(coclass->defaultInterface);
    EXPECT_EQ(coclass->guid, kClsidControl);
    const TypeInfo& dispatch = *coclass->defaultInterface;
    EXPECT_EQ(dispatch.guid, kIidControl);
    ASSERT_GE(dispatch.members.size(), 20u);
    IDispatch* d = c.Dispatch();
    for (const MemberInfo& m : dispatch.members) {
        // Names are looked up in lower case, so this also proves that the lookup ignores case.
        // Both encodings of the name must lead to the same id.
        for (std::string name : {m.name, Sjis(m.name)}) {
            // tolower is defined only for unsigned char values and EOF; a byte above 0x7F in a
            // signed char would be negative.
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(c.Driver().IdOfName(name), m.id) << m.name;
        }
        // One argument too many reaches the member and is refused by it, where an unknown id
        // would not be found at all.
        std::vector<Variant> args(m.params.size() + 1, Variant::I4(0));
        // In a property put, the new value travels as a named argument with the id
        // DISPID_PROPERTYPUT. Without it the call would not be a well-formed put.
        DISPID put = DISPID_PROPERTYPUT;
        bool isPut = m.kind == InvokeKind::PropertyPut;
        DispParams p{args.data(), isPut ? &put : nullptr, static_cast<std::uint32_t>(args.size()), isPut ? 1u : 0u};
        // The flag follows the member's kind, so the refusal is about the number of arguments and
        // not about the wrong kind of call.
        std::uint16_t flags = isPut ? DISPATCH_PROPERTYPUT : m.kind == InvokeKind::PropertyGet ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
        EXPECT_EQ(d->Invoke(m.id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, nullptr, nullptr, nullptr),
                  DISP_E_BADPARAMCOUNT)
            << m.name;
    }
    // The counter-check to the loop: an id that no member has gives a different error.
    EXPECT_EQ(d->Invoke(999, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // The event interface and its names.
    ASSERT_TRUE(coclass->eventInterface);
    EXPECT_EQ(coclass->eventInterface->guid, kIidControlEvents);
    EXPECT_EQ(coclass->eventInterface->FindMember(DISPID_MOUSEDOWN)->name, "MouseDown");
    std::uint32_t misc = 0;
    EXPECT_EQ(c.Control()->GetMiscStatus(&misc), S_OK);
    // The same bits that RegistrationMarksTheControl reads from the registry as decimal 131473.
    EXPECT_EQ(misc, 0x00020191u);
}

// Runs f and returns the error it raised. If nothing is raised, the result carries S_OK, so the
// comparison in the test fails with a readable value.
AutomationError Caught(const std::function<void()>& f) {
    try {
        f();
    } catch (const AutomationError& e) {
        return e;
    }
    return AutomationError(S_OK, "nothing raised");
}

TEST_F(ControlTest, MembersRaiseAutomationErrors) {
    ASSERT_EQ(c.InitNew(), S_OK);
    // 101 is refused by the property, and the Count check after it shows that the old value 3 was
    // kept.
    AutomationError e = Caught([&] { c.Put("Count", Variant::I4(101)); });
    EXPECT_EQ(e.scode(), CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(e.description(), StandardErrorText(CTL_E_INVALIDPROPERTYVALUE));
    EXPECT_EQ(c.Get("Count").i4(), 3);
    // Version cannot be written and Link cannot be read; each direction has its own error code.
    EXPECT_EQ(Caught([&] { c.Put("Version", Variant::I4(1)); }).scode(), CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(Caught([&] { c.Get("Link"); }).scode(), CTL_E_GETNOTSUPPORTED);
    e = Caught([&] { c.Call("Raise", {Variant::I4(10002)}); });
    // The control's own error number sits in the low 16 bits: 10002 is 0x2712, giving 0x800A2712.
    EXPECT_EQ(static_cast<std::uint32_t>(e.scode()), 0x800A2712u);
    EXPECT_EQ(e.description(), Sjis("地図が表示できません。"));
    e = Caught([&] { c.Get("Item", {Variant::I4(9)}); });
    EXPECT_EQ(static_cast<std::uint32_t>(e.scode()), 0x800A2712u);
    // An indexed put: the index comes first and the new value last.
    c.Driver().Put(kItem, {Variant::I4(2), Variant::I4(5)});
    EXPECT_EQ(c.Get("Item", {Variant::I4(2)}).i4(), 5);
    // An unknown name already fails in the name lookup, so the code is a DISP_E one and not a
    // CTL_E one from a member.
    EXPECT_EQ(Caught([&] { c.Get("NoSuchThing"); }).scode(), DISP_E_UNKNOWNNAME);
}

// Results come back through by-reference arguments, typed ones and VARIANT ones, and records are
// passed as a pointer with a type name.
TEST_F(ControlTest, OutputsAndRecordPointers) {
    ASSERT_EQ(c.InitNew(), S_OK);
    Bstr s;
    std::int32_t n = 0;
    VARIANT_BOOL b = 0;
    EXPECT_EQ(c.Call("GetInfo", {Variant::RefStr(&s), Variant::RefI4(&n), Variant::RefBool(&b)}).boolVal(), VARIANT_TRUE);
    EXPECT_EQ(s.str(), u"hello");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(b, VARIANT_TRUE);
    Variant vs = Variant::I4(9), vn, vb;  // what the slots held before is replaced
    c.Call("GetInfoVbs", {Variant::RefVariant(&vs), Variant::RefVariant(&vn), Variant::RefVariant(&vb)});
    // The slot held a number before the call. A VARIANT reference takes the type of the new value,
    // while a typed reference would convert to its own.
    EXPECT_EQ(vs.vt(), VT_BSTR);
    EXPECT_EQ(vn.vt(), VT_I4);
    EXPECT_EQ(vb.vt(), VT_BOOL);
    EXPECT_EQ(vb.boolVal(), VARIANT_TRUE);

    TestRecord rec{40, 2};
    Variant slot = Variant::Record("TestRecord", &rec, sizeof rec);
    // The control reads the caller's record in place: 40 + 2 gives 42.
    EXPECT_EQ(c.Call("ReadRecord", {Variant::RefVariant(&slot)}).i4(), 42);
    Variant other = Variant::Record("OtherRecord", &rec, sizeof rec);
    // The same memory under another type name is refused with -1; the name decides, not the
    // contents.
    EXPECT_EQ(c.Call("ReadRecord", {Variant::RefVariant(&other)}).i4(), -1);
    Variant absent = Variant::Record("TestRecord", nullptr, 0);
    // A record with the right name but no data gives -1 as well.
    EXPECT_EQ(c.Call("ReadRecord", {Variant::RefVariant(&absent)}).i4(), -1);
}

TEST_F(ControlTest, EventsReachTheContainer) {
    ASSERT_EQ(c.InitNew(), S_OK);
    c.Call("Fire", {Variant::I4(1)});
    c.Call("Fire", {Variant::I4(2)});
    ASSERT_EQ(c.Events().size(), 2u);
    EXPECT_EQ(c.Events()[0].name, "Clicked");
    // Describe puts text arguments in quotes, while numbers and True or False stand bare, as in
    // the next event.
    EXPECT_EQ(c.Events()[0].Describe(), "Clicked(\"" + Sjis("東経") + "\", \"N35\")");
    EXPECT_EQ(c.Events()[1].Describe(), "Changed(3, True)");
    EXPECT_EQ(c.Events()[1].args[1].boolVal(), VARIANT_TRUE);

    // Frozen events are not fired.
    c.ClearEvents();
    c.Control()->FreezeEvents(true);
    c.Call("Fire", {Variant::I4(1)});
    c.Control()->FreezeEvents(false);
    EXPECT_TRUE(c.Events().empty());

    // Mouse input in the window: the control's own event, then the stock ones.
    ASSERT_EQ(c.Show(120, 80), S_OK);
    // Showing the window paints it and so records events; they are dropped so that the list below
    // holds mouse events only.
    c.ClearEvents();
    ASSERT_TRUE(c.Click(10, 20));
    ASSERT_TRUE(c.MoveMouse(11, 21, MK_LBUTTON));
    std::vector<std::string> got;
    for (const auto& e : c.Events()) got.push_back(e.Describe());
    // The whole sequence is compared, so the order counts. MouseMove reports button 1 because
    // MK_LBUTTON was passed with the move.
    EXPECT_EQ(got, (std::vector<std::string>{"Clicked(\"10\", \"20\")", "MouseDown(1, 0, 10, 20)",
                                             "MouseUp(1, 0, 10, 20)", "MouseMove(1, 0, 11, 21)"}));
    c.ClearEvents();
    ASSERT_TRUE(c.RightClick(5, 6));
    ASSERT_EQ(c.EventsNamed("MouseDown").size(), 1u);
    // The right button is number 2, and it does not set off the control's own Clicked event.
    EXPECT_EQ(c.EventsNamed("MouseDown")[0].Describe(), "MouseDown(2, 0, 5, 6)");
    EXPECT_TRUE(c.EventsNamed("Clicked").empty());
}

TEST_F(ControlTest, WindowDrawingAndExtent) {
    ASSERT_EQ(c.InitNew(), S_OK);
    // A COLORREF has red in the low byte, while Dib pixels have it in the high one. So 0x0000FF
    // here reads back as 0x00FF0000 below.
    c.Put("BackColor", Variant::I4(0x0000FF));  // red as a COLORREF
    ASSERT_EQ(c.Show(120, 80), S_OK);
    auto painted = c.EventsNamed("Painted");
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back().Describe(), "Painted(120, 80)");
    Dib shot = c.Snapshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot.Width(), 120);
    // This point is far from the caption in the top-left corner, so it shows plain background.
    EXPECT_EQ(shot.Pixel(100, 70), 0x00FF0000u);
    // The caption is drawn in black near the top-left corner.
    bool dark = false;
    // Searches an area for a single black pixel, because the exact shape of the letters depends on
    // the font.
    for (int y = 2; y < 20 && !dark; ++y)
        for (int x = 2; x < 40 && !dark; ++x) dark = shot.Pixel(x, y) == 0;
    EXPECT_TRUE(dark);

    c.Put("BackColor", Variant::I4(0x00FF00));
    // The repaint happens when the pending messages are handled; without pumping, the snapshot
    // could still show the old colour.
    c.Pump();
    EXPECT_EQ(c.Snapshot().Pixel(100, 70), 0x0000FF00u);

    // The control's window covers the frame, which keeps no pixels of its own under it.
    auto framePixels = [&] {
        std::vector<std::uint32_t> px;
        // Starting at -1 makes sizes that were not filled in show up: converted to size_t they
        // wrap to a huge number, and the sum is not 0.
        int w = -1, h = -1;
        EXPECT_TRUE(GetWindowPixels(c.Frame(), &px, &w, &h));
        return px.size() + std::size_t(w) + std::size_t(h);
    };
    EXPECT_EQ(framePixels(), 0u);

    // Extent: refused above 2000 pixels, applied to the window otherwise.
    EXPECT_EQ(c.Resize(3000, 10), E_FAIL);
    ASSERT_EQ(c.Resize(200, 100), S_OK);
    Rect r;
    ASSERT_TRUE(GetClientRect(c.ControlWindow(), &r));
    EXPECT_EQ(r.Width(), 200);
    EXPECT_EQ(r.Height(), 100);
    EXPECT_EQ(framePixels(), 0u);
    EXPECT_EQ(c.Snapshot().Width(), 200);
    // (190, 90) lies outside the former 120 by 80 window, so a green pixel there proves that the
    // new area was painted too.
    EXPECT_EQ(c.Snapshot().Pixel(190, 90), 0x0000FF00u);
    Size ext;
    c.Control()->GetExtent(&ext);
    EXPECT_EQ(ext, (Size{200, 100}));
    // The new extent is also what the next save writes.
    EXPECT_NE(c.SaveBagText().find("L _ExtentX 200\n"), std::string::npos);

    std::string png = (dir / "shot.png").string();
    ASSERT_TRUE(c.SaveWindowPng(png));
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // The length is given because the text is compared as the 8 raw bytes of the PNG signature.
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // A second window for the same control is refused.
    HWND w = nullptr;
    EXPECT_EQ(c.Control()->CreateControlWindow(c.Frame(), Rect{0, 0, 10, 10}, &w), E_UNEXPECTED);
}

TEST_F(ControlTest, WindowCreationCanBeRefused) {
    ASSERT_EQ(c.InitNew(), S_OK);
    // The test control refuses its window when the caption is "fail". Show passes the failure on,
    // and no window handle is left behind.
    c.Put("Caption", Variant::Text("fail"));
    EXPECT_EQ(c.Show(50, 50), E_FAIL);
    EXPECT_EQ(c.ControlWindow(), nullptr);
}

// Drawing works without a window: the control was never shown and paints into a bitmap in memory.
TEST_F(ControlTest, DrawIntoAnyDeviceContext) {
    ASSERT_EQ(c.InitNew(), S_OK);
    c.Put("BackColor", Variant::I4(0xFF0000));  // blue
    auto dc = Dc::CreateMemory(Dib::Create(30, 20));
    ASSERT_EQ(c.Control()->Draw(dc.get(), Rect{0, 0, 30, 20}), S_OK);
    // The last pixel of the 30 by 20 area, so the fill reached the far corner. Blue is 0xFF0000 as
    // a COLORREF and 0x000000FF as a pixel.
    EXPECT_EQ(dc->Bitmap().Pixel(29, 19), 0x000000FFu);
}

// Switches the container's user mode back and forth. The control must report the current setting
// each time, not the one it was created with.
TEST_F(ControlTest, AmbientUserModeReachesTheControl) {
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_EQ(c.Get("UserMode").boolVal(), VARIANT_TRUE);
    c.SetUserMode(false);
    EXPECT_EQ(c.Get("UserMode").boolVal(), VARIANT_FALSE);
    c.SetUserMode(true);
    EXPECT_EQ(c.Get("UserMode").boolVal(), VARIANT_TRUE);
}

TEST_F(ControlTest, FontChangesThroughTheFontObjectReachTheControl) {
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_FALSE(c.IsDirty());
    Variant font = c.Get("Font");
    DispatchDriver::Borrowing(font.dispatch()).PutByName("Bold", {Variant::Bool(true)});
    // The control was not called itself, so it must have learnt of the change from its font
    // object.
    EXPECT_TRUE(c.IsDirty());
    // Bold is stored as weight 700, in place of the default 400.
    EXPECT_NE(c.SaveBagText().find(" 700 1 0 0 0\n"), std::string::npos);
    // Putting a font takes a copy.
    ComPtr<FontObject> other = FontObject::Create(FontDesc{"Other", 100000, 400, 128, false, false, false});
    c.Put("Font", Variant::Dispatch(static_cast<IDispatch*>(other.get())));
    other->SetSize(30);
    // The size stays at 100000, 10 points, although the font that was put has since been set to
    // 30.
    EXPECT_EQ(FontObject::DescOf(c.Get("Font").dispatch())->sizeCy, 100000);
}

TEST_F(ControlTest, ModalUserInterfaceGoesThroughTheHook) {
    ASSERT_EQ(c.InitNew(), S_OK);
    // While the script exists, message boxes and dialogs are answered and recorded by it instead
    // of waiting for a user.
    ModalScript script;
    script.Answer(IDNO);
    EXPECT_EQ(c.Call("ShowMessage", {Variant::Text(Sjis("よろしいですか"))}).i4(), IDNO);
    c.Call("AboutBox");
    // One record for the message box and one for the About dialog, in the order of the calls.
    ASSERT_EQ(script.records().size(), 2u);
    EXPECT_EQ(script.records()[0].text, Sjis("よろしいですか"));
    EXPECT_EQ(script.records()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(script.records()[1].kind, ModalKind::Dialog);
    EXPECT_EQ(script.records()[1].dialogId, 1);
}

// A control without pages, and pages that cannot be made: the container is told, and no frame
// reaches the modal hook.
TEST_F(ControlTest, PropertyPagesThatCannotBeShownAreReported) {
    ASSERT_EQ(c.InitNew(), S_OK);
    ModalScript script;
    // In strict mode an unexpected dialog does not pass unnoticed; the empty record list at the
    // end checks the same.
    script.SetStrict(true);
    EXPECT_TRUE(c.PropertyPages().empty());
    int answer = 0;
    EXPECT_EQ(c.ShowPropertyPages(&answer), E_NOTIMPL);
    // answer started at 0, so IDCANCEL shows that it is written even when the call fails.
    EXPECT_EQ(answer, IDCANCEL);
    const CLSID unknown = Guid("{0E1D2C3B-4A59-4687-9786-A5B4C3D2E1F0}");
    IUnknown* control = c.Control();
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, "x", {control}, {unknown}, &answer), REGDB_E_CLASSNOTREG);
    // The control's own class is registered, but is no page.
    CLSID self{};
    ASSERT_EQ(CLSIDFromProgID(kProgId, &self), S_OK);
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, "x", {control}, {self}, &answer), E_NOINTERFACE);
    // A frame needs at least one object and at least one page; leaving out either is refused as an
    // invalid argument.
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, "x", {}, {self}, &answer), E_INVALIDARG);
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, "x", {control}, {}, &answer), E_INVALIDARG);
    EXPECT_TRUE(script.records().empty());
}

TEST_F(ControlTest, LinkedControlsCallEachOtherByName) {
    ASSERT_EQ(c.InitNew(), S_OK);
    TestContainer other;
    ASSERT_EQ(other.Create(kProgId), S_OK);
    ASSERT_EQ(other.InitNew(), S_OK);
    c.Put("Link", Variant::Dispatch(other.Dispatch()));
    // "Fire" takes one argument: the control passes its own dispatch, converted to a number it
    // is not, so the callee raises; a member that is missing is simply not called.
    EXPECT_EQ(c.Call("CallLinked", {Variant::Text("NoSuchMember")}).boolVal(), VARIANT_FALSE);
    EXPECT_THROW(c.Call("CallLinked", {Variant::Text("Fire")}), AutomationError);
    // The link is taken away before the other control is closed, so that c does not keep pointing
    // to it.
    c.Put("Link", Variant());
    other.Close();
}

// Looks at the registry entries that DllRegisterServer wrote in SetUp, without going through the
// control.
TEST_F(ControlTest, RegistrationMarksTheControl) {
    std::string key = "CLSID\\" + GuidToString(kClsidControl);
    auto read = [](const std::string& k) -> std::optional<std::string> {
        HKEY h = nullptr;
        // nullopt means that the key is missing, while a key without a default value gives an
        // empty string. So EXPECT_TRUE on the result tests only that the key exists, which is all
        // a marker key has.
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, k.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
        char buf[512];
        DWORD size = sizeof buf, type = 0;
        LONG r = RegQueryValueEx(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(h);
        if (r != ERROR_SUCCESS) return std::string();
        return std::string(buf);
    };
    EXPECT_TRUE(read(key + "\\Control"));
    EXPECT_TRUE(read(key + "\\Insertable"));
    // 131473 is 0x20191 in decimal, the form ServerRegister stores.
    EXPECT_EQ(read(key + "\\MiscStatus\\1"), "131473");
    EXPECT_TRUE(read(key + "\\Implemented Categories\\" + GuidToString(CATID_SafeForScripting)));
    EXPECT_TRUE(read(key + "\\Implemented Categories\\" + GuidToString(CATID_SafeForInitializing)));
    EXPECT_TRUE(read("Interface\\" + GuidToString(kIidControlEvents)));
}

TEST_F(ControlTest, ReleasingAShownControlWithoutClosingIsSafe) {
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(40, 30), S_OK);
    HWND child = c.ControlWindow();
    c.Close();
    // The handle was taken before Close, so it can still be asked about once the container has let
    // go of the control.
    EXPECT_FALSE(IsWindow(child));
    // A control released while its window exists takes the window with it.
    ComPtr<IControl> ctl = CreateObject<IControl>(kProgId);
    ASSERT_TRUE(ctl);
    ASSERT_EQ(ctl->InitNew(), S_OK);
    HWND parent = CreateWindow(Control::kWindowClass, "", 0, 0, 0, 10, 10, nullptr, nullptr);
    EXPECT_EQ(parent, nullptr);  // the class needs its control
    HWND w = nullptr;
    // No parent and no container: only the control object itself stands behind this window.
    ASSERT_EQ(ctl->CreateControlWindow(nullptr, Rect{0, 0, 20, 20}, &w), S_OK);
    EXPECT_TRUE(IsWindow(w));
    // Drops the reference held here; the window must already be gone in the next line, before any
    // message is pumped.
    ctl.reset();
    EXPECT_FALSE(IsWindow(w));
    // Messages left over for the destroyed windows are handled here, inside the test that caused
    // them.
    PumpPendingMessages();
}

// The tool in a fresh process: creation by ProgID, properties, calls, mouse input, events, the
// picture of the window and the saved bag.
TEST_F(ControlTest, ASaveThatCannotWriteAValueFailsAndKeepsTheModifiedFlag) {
    ASSERT_EQ(c.InitNew(), S_OK);
    c.Put("Caption", Variant::Text("kept"));
    PropertyBag bag;
    ASSERT_EQ(c.SaveBag(&bag), S_OK);
    EXPECT_FALSE(c.IsDirty());
    // The contents after a good save, kept to show that the failed saves below do not touch the
    // bag.
    const std::string before = bag.Serialize();

    // Texts a bag cannot hold: longer than its limit, or with a NUL byte.
    for (const std::string& caption : {std::string(PropertyBag::kMaxString + 1, 'c'), std::string("a\0b", 3)}) {
        SCOPED_TRACE(caption.size());
        c.Put("Caption", Variant::Str(Bstr::FromText(caption)));
        EXPECT_TRUE(c.IsDirty());
        EXPECT_EQ(c.SaveBag(&bag), E_FAIL);
        // The change is still unsaved, so the flag has to stay set or the container would not try
        // again.
        EXPECT_TRUE(c.IsDirty());
        EXPECT_EQ(bag.Serialize(), before);
    }
    // A value that fits saves again.
    c.Put("Caption", Variant::Text("fits"));
    ASSERT_EQ(c.SaveBag(&bag), S_OK);
    EXPECT_FALSE(c.IsDirty());
    EXPECT_EQ(std::get<std::string>(*bag.Find("Caption")), "fits");
}

TEST_F(ControlTest, TheContainerToolDrivesTheControl) {
    std::string bagIn = (dir / "in.txt").string();
    std::string bagOut = (dir / "out.txt").string();
    std::string png = (dir / "w.png").string();
    {
        std::ofstream out(bagIn, std::ios::binary);
        // Written in binary, with the caption in CP932 as bags hold it. The fourth line is damaged
        // on purpose, and the tool must report just that one and go on.
        out << "OVPROPS 1\nL Count 9\nS Caption \"" << Sjis("地図") << "\"\nL broken\n";
    }
    // The tool works through its options in order: Count is read as 9 from the bag before it is
    // set to 10, and the later calls see 10.
    std::string cmd = std::string(PLATCOM_CONTAINER_TOOL) + " " + kProgId + " --bag " + bagIn +
                      " --size 60x40 --get Count --set Count=10 --get Caption --call Fire=2 --click 3,4" +
                      " --png " + png + " --save-bag " + bagOut + " --answer 7 --call ShowMessage=Sure?" +
                      " --call GetInfo --call GetInfoVbs=x,,false 2>&1";
    FILE* f = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(f);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    int status = ::pclose(f);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("1 damaged lines skipped (first: line 4)"), std::string::npos) << out;
    EXPECT_NE(out.find("Count = 9\n"), std::string::npos) << out;
    // The tool prints text as UTF-8, although the bag that went in held CP932.
    EXPECT_NE(out.find("Caption = \"地図\"\n"), std::string::npos) << out;
    // Fire=2 raises Changed with the current Count, hence the 10 and not the 9 from the bag.
    EXPECT_NE(out.find("event Changed(10, True)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("event Painted(60, 40)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("event Clicked(\"3\", \"4\")\nevent MouseDown(1, 0, 3, 4)\n"), std::string::npos) << out;
    // The 7 given with --answer is IDNO; it answers the box and comes back as the result of
    // ShowMessage.
    EXPECT_NE(out.find("modal box \"Sure?\" -> 7\nShowMessage -> 7\n"), std::string::npos) << out;
    // Out-parameters, left out or given, come back after the result.
    const std::string info = "  sCaption = \"地図\"\n  nCount = 10\n  bEnabled = True\n";
    EXPECT_NE(out.find("GetInfo -> True\n" + info), std::string::npos) << out;
    EXPECT_NE(out.find("GetInfoVbs -> True\n" + info), std::string::npos) << out;
    std::ifstream saved(bagOut, std::ios::binary);
    std::stringstream ss;
    ss << saved.rdbuf();
    EXPECT_NE(ss.str().find("L Count 10\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(png));
    // More than the 8 bytes of the signature, so there is picture data after it.
    EXPECT_GT(fs::file_size(png), 8u);
}

// The tool as an installer uses it: registers a control library into a registry store of its
// own, after which the control is made by ProgID there; unregistered, it is gone again.
TEST_F(ControlTest, TheContainerToolRegistersControlLibraries) {
    const std::string store = (dir / "other-registry").string();
    // Runs the tool with its own registry store and returns standard output and error together.
    // *status is the raw wait status, or -1 if the shell could not be started.
    auto run = [&](const std::string& args, int* status) {
        // The variable is set for this one command only; the fixture's store in the test process
        // is not affected.
        std::string cmd = "ORVANDEL_REGISTRY=" + store + " " + PLATCOM_CONTAINER_TOOL + " " + args + " 2>&1";
        FILE* f = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (f && std::fgets(buf, sizeof buf, f)) out += buf;
        *status = f ? ::pclose(f) : -1;
        return out;
    };
    int status = 0;
    std::string out = run(std::string(kProgId) + " --get Count", &status);
    EXPECT_NE(status, 0) << out;  // not registered in that store yet
    EXPECT_NE(out.find(std::string("cannot create ") + kProgId +
                       ": not registered: run ovcontainer --register LIBRARY"),
              std::string::npos)
        << out;

    out = run(std::string("--register ") + PLATCOM_TESTSERVER, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("registered"), std::string::npos) << out;
    // Each run is a new process, so finding the control now means that the registration was
    // written to the store.
    out = run(std::string(kProgId) + " --get Count", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Count = 3\n"), std::string::npos) << out;

    out = run(std::string("--unregister ") + PLATCOM_TESTSERVER, &status);
    EXPECT_EQ(status, 0) << out;
    out = run(std::string(kProgId) + " --get Count", &status);
    // Fails as it did before the registration, so no usable entry was left behind.
    EXPECT_NE(status, 0) << out;

    // A library that cannot be loaded, an unknown option, and the help on standard output.
    out = run("--register " + (dir / "no-such-library.so").string(), &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("no-such-library.so"), std::string::npos) << out;
    out = run("--frobnicate", &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("unknown option --frobnicate"), std::string::npos) << out;
    // Every command line it does not understand exits 2, before anything is done: nothing is
    // printed of the actions before the fault.
    struct Wrong {
        // args begins with a blank, as it is appended directly to the ProgID; says is the part of
        // the message to look for.
        const char* args;
        const char* says;
    };
    // Several of these have a valid --get Count before the mistake, to catch a tool that starts
    // working before it has read the whole command line.
    for (const Wrong& w : {Wrong{" --get Count --frobnicate", "unknown option --frobnicate"},
                           Wrong{" --size abc", "bad size abc"}, Wrong{" --size 0x10", "bad size 0x10"},
                           Wrong{" --get Count --set Count", "--set needs NAME=VALUE"},
                           Wrong{" --click 3", "bad point 3"}, Wrong{" --pump soon", "bad time soon"},
                           Wrong{" --answer yes", "bad answer yes"}, Wrong{" --use 2", "--use 2 names no control"},
                           Wrong{" --item 1=2", "--item needs N,ID=VALUE"}, Wrong{" --get", "--get needs a value"}}) {
        out = run(std::string(kProgId) + w.args, &status);
        // The exit code exists only after a normal exit; a tool ended by a signal gives -1 here
        // and fails the comparison.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << w.args << "\n" << out;
        EXPECT_NE(out.find(w.says), std::string::npos) << w.args << "\n" << out;
        EXPECT_EQ(out.find("Count = "), std::string::npos) << w.args << "\n" << out;
    }
    // Standard error is thrown away, so the help found below must have come through standard
    // output.
    std::string cmd = std::string(PLATCOM_CONTAINER_TOOL) + " --help 2>/dev/null";
    FILE* f = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(f);
    std::string help;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) help += buf;
    EXPECT_EQ(::pclose(f), 0);
    for (const char* option : {"--bag", "--design", "--size", "--show", "--set", "--get", "--call", "--click",
                               "--rclick", "--dblclick", "--move", "--pump", "--png", "--save-bag", "--answer",
                               "--control", "--use", "--register", "--unregister"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace plat
