// The property pages: items bound to the control's properties by name, applied to the control
// through injected input, and page 202's picture list.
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

}  // namespace
