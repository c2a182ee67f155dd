// The property pages: items bound to the control's properties by name, applied to the control
// through injected input, and page 202's picture list; then the pages as a container opens them
// on the control from its library, in its own process and in the container program.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../src/print/filedialog.h"
#include "../../src/proppage/proppage.h"
#include "../pin/pin_fixture.h"
#include "../print/dialog_drive.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/proppage.h"
#include "platform/server.h"
#include "platform/text.h"
#include "platform/win.h"

using namespace plat;
using namespace qmv20;
using qmv20_test::Click;

namespace {


// Replaces an edit's text as the user would: backspaces, then the new characters.
void Type(HWND edit, const std::string& text) {
    Click(edit, 2, 2);
    for (int i = 0; i < 40; ++i) InjectKeystroke(edit, VK_BACK, '\b');
    for (char ch : text) InjectKeystroke(edit, 0, ch);
    PumpDialogMessages();
}

class PropPageTest : public qmv20_test::PinFixture {
protected:
    PropPageTest() : PinFixture("qmv20proppage") {}
    void SetUp() override {
        PinFixture::SetUp();
        if (HasFatalFailure()) return;
        ShowMap();
        script = std::make_unique<ModalScript>();
    }
    void TearDown() override {
        pages.clear();
        script.reset();
        PinFixture::TearDown();
    }
    template <class T>
    T& Open(std::vector<IDispatch*> objects) {
        auto page = std::make_unique<T>();
        page->SetObjects(objects);
        EXPECT_TRUE(page->Create(c.Frame()));
        PumpDialogMessages();
        T& ref = *page;
        pages.push_back(std::move(page));
        return ref;
    }
    void AnswerFile(std::string path) { qmv20_test::AnswerFile(*script, std::move(path)); }
    std::vector<std::string> Boxes() const { return qmv20_test::MessageBoxTexts(*script); }
    static std::string EditText(C_PropPage& p, int id) { return p.ItemControl<Edit>(id)->Text(); }
    static bool Enabled(C_PropPage& p, int id) { return IsWindowEnabled(p.Item(id)); }

    std::unique_ptr<ModalScript> script;
    std::vector<std::unique_ptr<C_PropPage>> pages;
};

TEST_F(PropPageTest, CheckBoxesShowAndSetTheSwitches) {
    c.Put("PrintEnabled", Variant::Bool(false));
    c.Put("HomeVisible", Variant::Bool(false));
    auto& page = Open<CQMV20PropPage>({c.Dispatch()});
    EXPECT_EQ(page.Caption(), Sjis("動作設定"));
    const std::vector<std::pair<int, const char*>> items = {
        {252, "HomeVisible"},     {253, "DirVisible"}, {254, "ScaleVisible"}, {255, "MacroMapEnabled"},
        {256, "FindEnabled"},     {257, "SetEnabled"}, {258, "PrintEnabled"}};
    for (const auto& [id, name] : items) {
        EXPECT_EQ(page.ItemControl<Button>(id)->Checked(), c.Get(name).boolVal() != 0) << name;
    }
    EXPECT_FALSE(page.IsPageModified());
    // Nothing reaches the control before Apply.
    Click(page.Item(253), 5, 5);
    Click(page.Item(258), 5, 5);
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_NE(c.Get("DirVisible").boolVal(), 0);
    ASSERT_TRUE(page.Apply());
    EXPECT_FALSE(page.IsPageModified());
    EXPECT_EQ(c.Get("DirVisible").boolVal(), 0);
    EXPECT_NE(c.Get("PrintEnabled").boolVal(), 0);
    EXPECT_EQ(c.Get("HomeVisible").boolVal(), 0);
    // A second apply without changes keeps the values.
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(c.Get("DirVisible").boolVal(), 0);
}

TEST_F(PropPageTest, EditsShowAndSetTheValues) {
    auto& page = Open<CQMPage2>({c.Dispatch()});
    EXPECT_EQ(page.Caption(), Sjis("値設定"));
    const std::string centreX = ctrl->GetCenterX();
    EXPECT_EQ(EditText(page, 259), centreX);
    EXPECT_EQ(EditText(page, 260), ctrl->GetCenterY());
    EXPECT_EQ(EditText(page, 261), ctrl->GetHomeX());
    EXPECT_EQ(EditText(page, 263), "10");

    Type(page.Item(263), "25");
    Type(page.Item(261), "E139.4700");
    EXPECT_TRUE(page.IsPageModified());
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 25);
    EXPECT_EQ(c.Get("HomeX").ToText().value_or(""), "E139.4700");

    // A scroll width that is no integer is reported; the page stays modified.
    Type(page.Item(263), "3x");
    Type(page.Item(262), "N35.4100");
    EXPECT_FALSE(page.Apply());
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 25);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Sjis("整数を入力してください。")}));
    EXPECT_EQ(GetFocus(), page.Item(263));
    Type(page.Item(263), "-30");
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(c.Get("ScrollWidth").i4(), -30);
    EXPECT_EQ(c.Get("HomeY").ToText().value_or(""), "N35.4100");
    EXPECT_EQ(c.Get("CenterX").ToText().value_or(""), centreX);
}

TEST_F(PropPageTest, PicturePageInsertsSelectsAndDeletes) {
    const std::string red = WriteBmp("red.bmp", 0xFF0000);
    const std::string blue = WriteBmp("blue.bmp", 0x0000FF);
    c.SaveBagText();  // the control starts clean
    auto& page = Open<CQMPage3>({c.Dispatch()});
    EXPECT_EQ(page.Caption(), Sjis("ﾋﾟﾝﾏｰｸ"));
    ASSERT_EQ(page.Control(), ctrl);
    EXPECT_EQ(EditText(page, kIdPictureCount), "0");
    EXPECT_EQ(EditText(page, kIdPinIconId), "");
    EXPECT_TRUE(Enabled(page, kIdInsertPicture));
    EXPECT_FALSE(Enabled(page, kIdDeletePicture));

    // A cancelled file dialog changes nothing.
    AnswerFile("");
    Click(page.Item(kIdInsertPicture), 5, 5);
    EXPECT_EQ(c.Call("GetIconCount").i4(), 0);
    EXPECT_FALSE(page.IsPageModified());

    for (const std::string& f : {red, blue, red}) {
        AnswerFile(f);
        Click(page.Item(kIdInsertPicture), 5, 5);
    }
    EXPECT_EQ(c.Call("GetIconCount").i4(), 3);
    EXPECT_EQ(EditText(page, kIdPictureCount), "3");
    EXPECT_EQ(EditText(page, kIdPinIconId), "10");  // the last inserted is selected
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_TRUE(c.IsDirty());

    // The list draws each picture in its cell, the selected cell framed in black.
    HWND list = page.Item(kIdPictureList);
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(GetWindowPixels(list, &px, &w, &h));
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF; };
    const int cell = h;
    EXPECT_EQ(at(cell / 2, cell / 2), 0xFF0000u);
    EXPECT_EQ(at(cell + cell / 2, cell / 2), 0x0000FFu);
    EXPECT_EQ(at(2 * cell, cell / 2), 0x000000u);      // the third cell's frame
    EXPECT_EQ(at(0, cell / 2), 0xFFFFFFu);             // the first cell's frame

    // Clicking the second cell selects it: pin icon id 9.
    Click(list, cell + cell / 2, cell / 2);
    EXPECT_EQ(EditText(page, kIdPinIconId), "9");
    ASSERT_TRUE(GetWindowPixels(list, &px, &w, &h));
    EXPECT_EQ(at(cell, cell / 2), 0x000000u);

    // Deleting the second picture selects the one that took its place.
    Click(page.Item(kIdDeletePicture), 5, 5);
    EXPECT_EQ(c.Call("GetIconCount").i4(), 2);
    EXPECT_EQ(EditText(page, kIdPinIconId), "9");
    ASSERT_TRUE(GetWindowPixels(list, &px, &w, &h));
    EXPECT_EQ(at(cell + cell / 2, cell / 2), 0xFF0000u);
    // Deleting the last one selects the one before it; deleting the only one leaves nothing.
    Click(page.Item(kIdDeletePicture), 5, 5);
    EXPECT_EQ(EditText(page, kIdPinIconId), "8");
    Click(page.Item(kIdDeletePicture), 5, 5);
    EXPECT_EQ(c.Call("GetIconCount").i4(), 0);
    EXPECT_EQ(EditText(page, kIdPinIconId), "");
    EXPECT_EQ(EditText(page, kIdPictureCount), "0");
    EXPECT_FALSE(Enabled(page, kIdDeletePicture));
}

TEST_F(PropPageTest, PicturePageRefusals) {
    // A file that is no picture, and one that is not there.
    std::ofstream((dir / "c" / "text.bmp").string()) << "not a picture";
    auto& page = Open<CQMPage3>({c.Dispatch()});
    AnswerFile("C:\\text.bmp");
    Click(page.Item(kIdInsertPicture), 5, 5);
    EXPECT_EQ(c.Call("GetIconCount").i4(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(script->records().back().style & 0xF0, MB_ICONEXCLAMATION);
    EXPECT_FALSE(page.IsPageModified());

    // With 248 pictures the insert button is off, though the control would take more.
    for (int i = 0; i < 248; ++i) ASSERT_NE(c.Call("AddPicture", {Variant::Dispatch(Picture(0x00FF00).get())}).boolVal(), 0);
    auto& full = Open<CQMPage3>({c.Dispatch()});
    EXPECT_EQ(EditText(full, kIdPictureCount), "248");
    EXPECT_EQ(EditText(full, kIdPinIconId), "8");
    EXPECT_FALSE(Enabled(full, kIdInsertPicture));
    EXPECT_TRUE(Enabled(full, kIdDeletePicture));

    // An edited object that is no map view control gives the page no control: its buttons do
    // nothing.
    ComPtr<IDispatch> picture = Picture(0xFF0000);
    auto& none = Open<CQMPage3>({picture.get()});
    EXPECT_EQ(none.Control(), nullptr);
    Click(none.Item(kIdDeletePicture), 5, 5);
    EXPECT_EQ(c.Call("GetIconCount").i4(), 248);
    EXPECT_EQ(EditText(none, kIdPictureCount), "0");
}

// ---- The pages as a container opens them ------------------------------------------------------

// The control made from its registered library by ProgID, as a container places it.
class PropFrameTest : public qmv20_test::QMV20Fixture {
protected:
    PropFrameTest() : QMV20Fixture("qmv20propframe") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        lib = RegisterLibrary();
        ASSERT_TRUE(lib);
        ASSERT_EQ(c.Create(kProgId), S_OK);
        ASSERT_EQ(c.InitNew(), S_OK);
        ASSERT_EQ(c.Show(400, 300), S_OK);
    }
    void TearDown() override {
        c.Close();
        QMV20Fixture::TearDown();
    }
    // Sets an item of the frame's page as the user would.
    static void Check(PropertyFrame& f, std::size_t page, int id, bool on) {
        auto* b = ControlOf<Button>(f.Item(page, id));
        ASSERT_TRUE(b) << id;
        if (b->Checked() != on) b->Click();
    }
    static void Enter(PropertyFrame& f, std::size_t page, int id, const std::string& text) {
        auto* e = ControlOf<Edit>(f.Item(page, id));
        ASSERT_TRUE(e) << id;
        e->SetText(text);
        e->Notify(EN_CHANGE);
    }
    static std::string Shown(PropertyFrame& f, std::size_t page, int id) {
        auto* e = ControlOf<Edit>(f.Item(page, id));
        return e ? e->Text() : "<none>";
    }
    void* lib = nullptr;
};

TEST_F(PropFrameTest, TheControlOffersItsThreePagesRegisteredByProgId) {
    const std::vector<CLSID> pages = c.PropertyPages();
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        std::string progId;
        ASSERT_EQ(ProgIDFromCLSID(pages[i], &progId), S_OK);
        EXPECT_EQ(progId, kPropPageProgIds[i]);
        CLSID back{};
        ASSERT_EQ(CLSIDFromProgID(kPropPageProgIds[i], &back), S_OK);
        EXPECT_EQ(back, pages[i]);
        // Each is a page a container can make by its ProgID.
        ComPtr<IUnknown> made = CreateObject<IUnknown>(kPropPageProgIds[i]);
        ASSERT_TRUE(made);
        ComPtr<IPropertyPage> page;
        ASSERT_EQ(made->QueryInterface(IID_IPropertyPage, page.put_void()), S_OK);
        PropPageInfo info;
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_EQ(info.title, Sjis(std::vector<const char*>{"動作設定", "値設定", "ﾋﾟﾝﾏｰｸ"}[i]));
        EXPECT_GT(info.size.cx, 0);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    }
}

TEST_F(PropFrameTest, ChangesAreAppliedOnOkAndDroppedOnCancel) {
    c.Put("ScrollWidth", Variant::I4(10));
    ASSERT_NE(c.Get("DirVisible").boolVal(), 0);
    c.SaveBagText(true);  // not modified
    ModalScript script;
    script.SetStrict(true);
    std::vector<std::string> titles;
    script.Answer([&](ModalRequest& r) {
        auto* f = dynamic_cast<PropertyFrame*>(r.dialog);
        if (f == nullptr) return IDCANCEL;
        for (std::size_t i = 0; i < f->PageCount(); ++i) titles.push_back(f->PageTitle(i));
        // The pages show the control's values.
        EXPECT_EQ(ControlOf<Button>(f->Item(0, 253))->Checked(), true);
        EXPECT_EQ(Shown(*f, 1, 263), "10");
        EXPECT_EQ(Shown(*f, 2, kIdPictureCount), "0");
        Check(*f, 0, 253, false);
        Enter(*f, 1, 263, "25");
        return IDOK;
    });
    int answer = 0;
    ASSERT_EQ(c.ShowPropertyPages(&answer), S_OK);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(titles, (std::vector<std::string>{Sjis("動作設定"), Sjis("値設定"), Sjis("ﾋﾟﾝﾏｰｸ")}));
    EXPECT_EQ(c.Get("DirVisible").boolVal(), 0);
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 25);
    EXPECT_TRUE(c.IsDirty());

    // Opened again: the pages show the new values; a cancelled change is not applied.
    script.Answer([&](ModalRequest& r) {
        auto* f = dynamic_cast<PropertyFrame*>(r.dialog);
        if (f == nullptr) return IDOK;
        EXPECT_EQ(ControlOf<Button>(f->Item(0, 253))->Checked(), false);
        EXPECT_EQ(Shown(*f, 1, 263), "25");
        Check(*f, 0, 253, true);
        Enter(*f, 1, 263, "40");
        return IDCANCEL;
    });
    ASSERT_EQ(c.ShowPropertyPages(&answer), S_OK);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(c.Get("DirVisible").boolVal(), 0);
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 25);
    EXPECT_EQ(script.unexpected(), 0);
    // The frames are gone with their pages: nothing is left to paint or answer.
    EXPECT_EQ(PumpDialogMessages() >= 0, true);
}

TEST_F(PropFrameTest, ARefusedValueKeepsTheFrameOpenOnItsPage) {
    c.Put("ScrollWidth", Variant::I4(10));
    ModalScript script;
    script.SetStrict(true);
    script.Answer([&](ModalRequest& r) {
        auto* f = dynamic_cast<PropertyFrame*>(r.dialog);
        if (f == nullptr) return IDCANCEL;
        Check(*f, 0, 258, false);
        Enter(*f, 1, 263, "3x");
        return IDOK;
    });
    script.Answer(IDOK);  // the message box of the refused value
    std::size_t shownPage = 99;
    script.Answer([&](ModalRequest& r) {
        auto* f = dynamic_cast<PropertyFrame*>(r.dialog);
        if (f == nullptr) return IDCANCEL;
        shownPage = f->CurrentPage();
        // The user mends the value: now the frame closes.
        Enter(*f, 1, 263, "12");
        return IDOK;
    });
    int answer = 0;
    ASSERT_EQ(c.ShowPropertyPages(&answer), S_OK);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(shownPage, 1u);
    ASSERT_EQ(script.records().size(), 3u);
    EXPECT_EQ(script.records()[1].text, Sjis("整数を入力してください。"));
    // The first page was applied before the refusal, the second after the mend.
    EXPECT_EQ(c.Get("PrintEnabled").boolVal(), 0);
    EXPECT_EQ(c.Get("ScrollWidth").i4(), 12);
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(PropFrameTest, TheContainerProgramListsOpensAndAppliesThePages) {
    const qmv20_test::ProgramRun r = qmv20_test::RunContainer(
        "--pages --item 1,253=false --item 2,263=25 --item 2,261=E139.4700 --open-pages 1"
        " --get DirVisible --get ScrollWidth --get HomeX"
        " --item 1,254=false --open-pages 2 --get ScaleVisible");
    EXPECT_EQ(r.status, 0) << r.output;
    // The lines about pages and properties, apart from the map's events and its message about
    // the missing data.
    std::string said;
    for (std::size_t at = 0; at < r.output.size();) {
        const std::size_t end = std::min(r.output.find('\n', at), r.output.size());
        const std::string line = r.output.substr(at, end - at) + "\n";
        at = end + 1;
        if (line.rfind("page", 0) == 0 || line.rfind("modal dialog ", 0) == 0 || line.find(" = ") != std::string::npos)
            said += line;
    }
    EXPECT_EQ(said,
              "page 1 QMV20.QMV20PropPage.1 \"動作設定\"\n"
              "page 2 QMV20.CQMPage2 \"値設定\"\n"
              "page 3 QM.CQMPage3 \"ﾋﾟﾝﾏｰｸ\"\n"
              "modal dialog 0 \"QMV20\" -> 1\n"
              "pages -> 1\n"
              "DirVisible = False\n"
              "ScrollWidth = 25\n"
              "HomeX = \"E139.4700\"\n"
              "modal dialog 0 \"QMV20\" -> 2\n"
              "pages -> 2\n"
              "ScaleVisible = True\n");
    // An item the page does not have is reported, and nothing is applied.
    const qmv20_test::ProgramRun bad = qmv20_test::RunContainer("--item 1,999=true --open-pages 1");
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find("page 1 has no item 999"), std::string::npos) << bad.output;
}

}  // namespace
