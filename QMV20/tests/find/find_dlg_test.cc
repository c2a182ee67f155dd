// The find dialog driven by injected input through ShowFind: the genre and level lists filled
// from the find library, a kana row, a place picked, the map moved there with the find mark
// shown and OnFindComplete fired; the detail dialog; a failed query's message; Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../src/find/find_dlg.h"
#include "../print/dialog_drive.h"
#include "../qmv20_fixture.h"
#include "find_blocks.h"
#include "platform/dib.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "ovmapctrl/map.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;
using namespace find_test;
using qmv20_test::Click;
using qmv20_test::Drag;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr std::uint32_t kRed = 0xFF0000;

std::string P(std::initializer_list<const char*> parts) {
    std::string path;
    for (const char* p : parts) path += "\\" + Sjis(p);
    return path.empty() ? "\\" : path;
}

std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> out;
    auto* l = ControlOf<ListBox>(list);
    if (l == nullptr) return out;
    for (int i = 0; i < l->Count(); ++i) out.push_back(l->Item(i));
    return out;
}


// Two clicks on a list row, the second a double click, with the dialogs' messages between.
void DoubleClickRow(HWND list, int row) {
    const int y = row * ListBox::kItemHeight + 8;
    InjectMouse(list, WM_LBUTTONDOWN, MK_LBUTTON, 10, y);
    InjectMouse(list, WM_LBUTTONUP, 0, 10, y);
    PumpDialogMessages();
    InjectMouse(list, WM_LBUTTONDBLCLK, MK_LBUTTON, 10, y);
    InjectMouse(list, WM_LBUTTONUP, 0, 10, y);
    PumpDialogMessages();
}

std::vector<std::string> S(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(Sjis(n));
    return out;
}

class FindDlgTest : public qmv20_test::QMV20Fixture {
protected:
    FindDlgTest() : QMV20Fixture("qmv20find") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        // The fake library's bearing of a place is "E<p0>.<p1>", "N<p2>.<p3>".
        lib.lists[P({})] = {1, ListBlock({{Sjis("公園"), Sjis("ｺｳｴﾝ")}, {Sjis("駅"), Sjis("ｴｷ")}})};
        lib.lists[P({"駅"})] = {1, ListBlock({{Sjis("神奈川県"), Sjis("ｶﾅｶﾞﾜｹﾝ")}, {Sjis("東京都"), Sjis("ﾄｳｷｮｳﾄ")}})};
        lib.lists[P({"駅", "神奈川県"})] = {
            1, ListBlock({{Sjis("川崎市"), Sjis("ｶﾜｻｷｼ")}, {Sjis("厚木市"), Sjis("ｱﾂｷﾞｼ")}, {Sjis("横浜市"), Sjis("ﾖｺﾊﾏｼ")}})};
        lib.lists[P({"駅", "神奈川県", "横浜市"})] = {
            3, PlaceBlock({{Sjis("関内駅"), Sjis("ｶﾝﾅｲｴｷ"), {139, 4610, 35, 4040}},
                           {Sjis("横浜駅"), Sjis("ﾖｺﾊﾏｴｷ"), {139, 4555, 35, 4058}}},
                          1)};
        lib.records[P({"駅", "神奈川県", "横浜市", "横浜駅"})] =
            DetailRecord(220, 11, 45, 123, 4567, Sjis("横浜市西区"));
        ctrl->SetFindLibrary(&lib);
        c.Put("FindDataDir", Variant::Text("/data/find"));
        script = std::make_unique<ModalScript>();
        script->SetStrict(true);
    }
    void TearDown() override {
        script.reset();
        QMV20Fixture::TearDown();
    }
    // Answers the next request with `drive` on the find dialog, which returns how it ended.
    void OnFind(std::function<void(C_FindDlg&)> drive) {
        script->Answer([drive](ModalRequest& r) {
            auto* d = dynamic_cast<C_FindDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            PumpDialogMessages();
            drive(*d);
            return d->EndedWith() != 0 ? d->EndedWith() : IDCANCEL;
        });
    }
    // Walks from the genre "駅" down to the places of 横浜市.
    static void WalkToPlaces(C_FindDlg& d) {
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"神奈川県", "東京都"}));
        Click(d.Item(kIdFindForward), 5, 5);
        EXPECT_EQ(d.ItemControl<Static>(kIdFindLevelLabel)->Text(), Sjis("神奈川県"));
        Click(d.Item(kIdFindList), 10, 2 * ListBox::kItemHeight + 8);
        Click(d.Item(kIdFindForward), 5, 5);
    }
    bool CallShowFind(const std::string& genre) { return c.Call("ShowFind", {Variant::Text(genre)}).boolVal() != 0; }

    CQMV20Ctrl* ctrl = nullptr;
    FakeFindLibrary lib;
    std::unique_ptr<ModalScript> script;
};

TEST_F(FindDlgTest, PickingAPlaceMovesTheMapShowsTheMarkAndFiresTheEvent) {
    OnFind([](C_FindDlg& d) {
        auto* genres = d.ItemControl<ComboBox>(kIdFindGenre);
        ASSERT_NE(genres, nullptr);
        ASSERT_EQ(genres->Count(), 2);
        EXPECT_EQ(genres->Selection(), 1);
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdFindScale)->Count(), 17);
        EXPECT_FALSE(IsWindowEnabled(d.Item(IDOK)));
        EXPECT_FALSE(IsWindowEnabled(d.Item(kIdFindBack)));
        // "か行" keeps the ka reading only; "ＡＬＬ" brings the other back.
        Click(d.Item(kIdFindKanaRow0 + 1), 5, 5);
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"神奈川県"}));
        EXPECT_TRUE(d.ItemControl<Button>(kIdFindKanaRow0 + 1)->Checked());
        Click(d.Item(kIdFindKanaRow0 + kKanaRowAll), 5, 5);
        WalkToPlaces(d);
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"関内駅", "横浜駅"}));
        EXPECT_TRUE(IsWindowEnabled(d.Item(IDOK)));
        EXPECT_FALSE(IsWindowEnabled(d.Item(kIdFindForward)));
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(lib.dirs.front(), "/data/find");
    EXPECT_EQ(script->unexpected(), 0);
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), "E139.4555");
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), "N35.4058");
    const auto events = c.EventsNamed("OnFindComplete");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Describe(), "OnFindComplete(\"" + Sjis("神奈川県") + "\", \"" + Sjis("駅") + "\", \"" +
                                        Sjis("横浜駅") + "\", \"E139.4555\", \"N35.4058\")");
    // The find mark's ring lies on the place, now in the middle of the map.
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(ctrl->BearingToWin("E139.4555", "N35.4058", &x, &y));
    EXPECT_NEAR(x, 200, 2);
    EXPECT_NEAR(y, 150, 2);
    c.Repaint();
    const Dib shot = c.Snapshot();
    EXPECT_EQ(shot.Row(y - 1)[x - 1 + 9] & 0xFFFFFF, kRed);
    EXPECT_EQ(shot.Row(y - 1 - 9)[x - 1] & 0xFFFFFF, kRed);
}

// A place the map cannot show (no map data there at the control's step): OK answers FALSE,
// fires no OnFindComplete and leaves the centre, the window and the find mark as they were.
// Opened right after a centre half that could not be drawn, before a paint, the preview
// starts from the centre the map shows.
TEST_F(FindDlgTest, APlaceTheMapCannotShowIsRefusedAndChangesNothing) {
    lib.lists[P({"駅", "神奈川県", "横浜市"})] = {
        3, PlaceBlock({{Sjis("関内駅"), Sjis("ｶﾝﾅｲｴｷ"), {139, 4610, 35, 4040}},
                       {Sjis("遠野駅"), Sjis("ﾄｵﾉｴｷ"), {141, 1000, 36, 1000}}},
                      1)};
    const Dib before = c.Snapshot();
    const std::string x = c.Get("CenterX").ToText().value_or("?"), y = c.Get("CenterY").ToText().value_or("?");
    c.Put("CenterX", Variant::Text("E141.1000"));  // not drawn at step 11
    std::string opened;
    OnFind([&](C_FindDlg& d) {
        opened = d.SubMap().CenterX() + " " + d.SubMap().CenterY();
        WalkToPlaces(d);
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        Click(d.Item(IDOK), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(opened, x + " " + y);
    EXPECT_TRUE(c.EventsNamed("OnFindComplete").empty());
    std::string text;
    EXPECT_EQ(ctrl->GetLastErr(&text), 2007);
    c.Repaint();
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), x);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), y);
    const Dib after = c.Snapshot();
    ASSERT_EQ(after.Width(), before.Width());
    for (int row = 0; row < after.Height(); ++row)
        for (int col = 0; col < after.Width(); ++col)
            ASSERT_EQ(after.Pixel(col, row) & 0xFFFFFF, before.Pixel(col, row) & 0xFFFFFF) << col << "," << row;
}

TEST_F(FindDlgTest, DetailDialogShowsThePlaceAndItsOkFinds) {
    OnFind([this](C_FindDlg& d) {
        WalkToPlaces(d);
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        // "＜＜" of the detail dialog returns to the find dialog; its "位置検索" ends both.
        for (int end : {static_cast<int>(kIdFindBack), IDOK}) {
            script->Answer([end](ModalRequest& r) {
                auto* e = dynamic_cast<C_FindDetailDlg*>(Dialog::FromRequest(r));
                EXPECT_NE(e, nullptr);
                if (e == nullptr) return IDCANCEL;
                EXPECT_EQ(GetWindowText(e->hwnd()), Sjis("詳細情報"));
                EXPECT_EQ(e->ItemControl<Static>(kIdDetailLabel)->Text(), Sjis("横浜駅"));
                EXPECT_EQ(e->ItemControl<Edit>(kIdDetailText)->Text(),
                          Sjis("〒220-0011\r\n横浜市西区\r\n045-123-4567"));
                Click(e->Item(end), 5, 5);
                return e->EndedWith() != 0 ? e->EndedWith() : IDCANCEL;
            });
            Click(d.Item(kIdFindInfo), 5, 5);
            EXPECT_EQ(d.EndedWith(), end == IDOK ? IDOK : 0);
        }
    });
    ASSERT_TRUE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(script->unexpected(), 0);
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), "E139.4555");
    EXPECT_EQ(c.EventsNamed("OnFindComplete").size(), 1u);
}

TEST_F(FindDlgTest, AFailedQueryShowsTheErrorAndKeepsTheList) {
    auto& damaged = lib.lists[P({"駅", "神奈川県"})].second;
    PutU32(damaged, 0, 1000);  // more records than the block holds
    OnFind([this](C_FindDlg& d) {
        script->Answer(IDOK);  // the message box
        Click(d.Item(kIdFindForward), 5, 5);
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"神奈川県", "東京都"}));
        EXPECT_EQ(d.ItemControl<Static>(kIdFindLevelLabel)->Text(), "");
        EXPECT_FALSE(IsWindowEnabled(d.Item(kIdFindBack)));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    const std::string before = c.Get("CenterX").ToText().value_or("?");
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    std::vector<ModalScript::Record> boxes;
    for (const auto& r : script->records())
        if (r.kind == ModalKind::MessageBox) boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Sjis("検索に失敗しました。"));
    EXPECT_EQ(boxes[0].caption, Sjis("エラー"));
    EXPECT_EQ(boxes[0].style & MB_ICONHAND, MB_ICONHAND);
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), before);
    EXPECT_TRUE(c.EventsNamed("OnFindComplete").empty());
}

TEST_F(FindDlgTest, WithoutFindDataTheListsStayEmpty) {
    ctrl->SetFindLibrary(nullptr);
    OnFind([](C_FindDlg& d) {
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdFindGenre)->Count(), 0);
        EXPECT_TRUE(Rows(d.Item(kIdFindList)).empty());
        EXPECT_FALSE(IsWindowEnabled(d.Item(IDOK)));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(""));
    EXPECT_EQ(script->unexpected(), 0);
    EXPECT_TRUE(c.EventsNamed("OnFindComplete").empty());
}

TEST_F(FindDlgTest, FindPropertiesReachTheLibraryAndMarkTheControlModified) {
    // FindDataDir goes to the library at once; FindPrefList marks the control only when it
    // changes.
    c.Put("FindDataDir", Variant::Text("/other"));
    EXPECT_EQ(lib.dirs.back(), "/other");
    EXPECT_EQ(c.Get("FindDataDir").ToText().value_or("?"), "/other");
    c.SaveBagText();
    c.Put("FindPrefList", Variant::Text(""));
    EXPECT_FALSE(c.IsDirty());
    c.Put("FindPrefList", Variant::Text(Sjis("東京都")));
    EXPECT_TRUE(c.IsDirty());
    EXPECT_EQ(c.Get("FindPrefList").ToText().value_or("?"), Sjis("東京都"));
    c.SaveBagText();
    c.Put("FindPrefList", Variant::Text(Sjis("東京都")));
    EXPECT_FALSE(c.IsDirty());
    // The list limits the dialog's first level.
    OnFind([](C_FindDlg& d) {
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"東京都"}));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(script->unexpected(), 0);
}

TEST_F(FindDlgTest, PreviewShowsThePlaceAndADraggedPreviewIsWhereTheMapGoes) {
    std::string draggedX, draggedY;
    OnFind([&](C_FindDlg& d) {
        WalkToPlaces(d);
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        HWND area = d.Item(kIdFindPreview);
        Rect rc{};
        GetClientRect(area, &rc);
        // Off: bitmap 15001 stretched over the area, a grey face in a dark grey frame one
        // twentieth of the area's height deep.
        const long whole = static_cast<long>(rc.right) * rc.bottom;
        std::vector<std::uint32_t> face = qmv20_test::WindowPixels(area);
        ASSERT_EQ(face.size(), static_cast<std::size_t>(whole));
        auto at = [&](int x, int y) { return face[static_cast<std::size_t>(y * rc.right + x)]; };
        for (auto [x, y] : {std::pair{0, 0}, {rc.right - 1, 0}, {0, rc.bottom - 1}, {rc.right - 1, rc.bottom - 1},
                            {rc.right / 2, rc.bottom / 40}, {rc.right / 32, rc.bottom / 2}})
            EXPECT_EQ(at(x, y), 0x808080u) << x << "," << y;
        EXPECT_EQ(at(rc.right / 2, rc.bottom / 2), 0xC0C0C0u);
        EXPECT_EQ(at(rc.right / 16 + 1, rc.bottom / 20 + 1), 0xC0C0C0u);
        const long inner = static_cast<long>(rc.right - 2 * rc.right / 16) * (rc.bottom - 2 * rc.bottom / 20);
        EXPECT_NEAR(qmv20_test::CountRgb(area, 0xC0C0C0), inner, rc.right + rc.bottom);
        EXPECT_EQ(qmv20_test::CountRgb(area, 0xC0C0C0) + qmv20_test::CountRgb(area, 0x808080), whole);
        // On: the map with the find mark's ring on the found point.
        Click(d.Item(kIdFindPreviewCheck), 5, 5);
        EXPECT_LT(qmv20_test::CountRgb(area, 0xC0C0C0), whole / 2);
        std::int32_t x = 0, y = 0;
        ASSERT_TRUE(OVMapBearingToWin(d.SubMap().Map(), "E139.4555", "N35.4058", &x, &y));
        std::vector<std::uint32_t> px = qmv20_test::WindowPixels(area);
        EXPECT_EQ(px[static_cast<std::size_t>((y - 1) * rc.right + x - 1 + 9)], kRed);
        // A scale chosen in the list is the preview's.
        qmv20_test::PickRow(d.Item(kIdFindScale), 12);
        EXPECT_EQ(OVMapGetScale(d.SubMap().Map()), 12);
        // A drag of the preview moves its centre; OK takes that centre.
        Drag(area, 150, 150, 110, 120);
        draggedX = d.SubMap().CenterX();
        draggedY = d.SubMap().CenterY();
        EXPECT_NE(draggedX, "E139.4555");
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), draggedX);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), draggedY);
    const auto events = c.EventsNamed("OnFindComplete");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[3].ToText().value_or("?"), draggedX);
    // The find mark sits on the new centre.
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(ctrl->BearingToWin(draggedX, draggedY, &x, &y));
    c.Repaint();
    EXPECT_EQ(c.Snapshot().Row(y - 1)[x - 1 + 9] & 0xFFFFFF, kRed);
}

// Only a new choice in the list puts the preview back on the found place: a scale chosen or the
// preview switched off and on after a drag keeps the dragged centre, which OK then takes.
TEST_F(FindDlgTest, AScaleOrThePreviewSwitchKeepsADraggedPreview) {
    std::string draggedX, draggedY;
    OnFind([&](C_FindDlg& d) {
        WalkToPlaces(d);
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        HWND area = d.Item(kIdFindPreview);
        Click(d.Item(kIdFindPreviewCheck), 5, 5);
        Drag(area, 150, 150, 110, 120);
        draggedX = d.SubMap().CenterX();
        draggedY = d.SubMap().CenterY();
        ASSERT_NE(draggedX, "E139.4555");
        qmv20_test::PickRow(d.Item(kIdFindScale), 12);
        EXPECT_EQ(OVMapGetScale(d.SubMap().Map()), 12);
        Click(d.Item(kIdFindPreviewCheck), 5, 5);
        Click(d.Item(kIdFindPreviewCheck), 5, 5);
        EXPECT_EQ(d.SubMap().CenterX(), draggedX);
        EXPECT_EQ(d.SubMap().CenterY(), draggedY);
        // The map in the preview is where the drag left it: the found place is not at its
        // middle.
        std::int32_t x = 0, y = 0;
        ASSERT_TRUE(OVMapBearingToWin(d.SubMap().Map(), "E139.4555", "N35.4058", &x, &y));
        Rect rc{};
        GetClientRect(area, &rc);
        EXPECT_GT(std::abs(x - rc.right / 2) + std::abs(y - rc.bottom / 2), 20);
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), draggedX);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), draggedY);
}

// The detail text is the program's to set: several lines, not changed by typing.
TEST_F(FindDlgTest, TheDetailTextIsReadOnlyLines) {
    OnFind([this](C_FindDlg& d) {
        WalkToPlaces(d);
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        script->Answer([](ModalRequest& r) {
            auto* e = dynamic_cast<C_FindDetailDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(e, nullptr);
            if (e == nullptr) return IDCANCEL;
            HWND edit = e->Item(kIdDetailText);
            const auto style = static_cast<UINT>(GetWindowLongPtr(edit, GWL_STYLE));
            EXPECT_EQ(style & (ES_MULTILINE | ES_READONLY), ES_MULTILINE | ES_READONLY);
            Click(edit, 5, 5);
            InjectKeystroke(edit, 'A', 'a');
            InjectKeystroke(edit, VK_BACK, '\b');
            PumpDialogMessages();
            EXPECT_EQ(e->ItemControl<Edit>(kIdDetailText)->Text(),
                      Sjis("〒220-0011\r\n横浜市西区\r\n045-123-4567"));
            Click(e->Item(kIdFindBack), 5, 5);
            return IDCANCEL;
        });
        Click(d.Item(kIdFindInfo), 5, 5);
        EXPECT_EQ(d.EndedWith(), 0);
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(script->unexpected(), 0);
}

TEST_F(FindDlgTest, DoubleClicksOpenLevelsAndFindThePlace) {
    // A double click on a level opens it as "＞＞" does; on a place it finds it as "位置検索".
    OnFind([this](C_FindDlg& d) {
        HWND list = d.Item(kIdFindList);
        DoubleClickRow(list, 0);
        EXPECT_EQ(Rows(list), S({"川崎市", "厚木市", "横浜市"}));
        EXPECT_EQ(d.ItemControl<Static>(kIdFindLevelLabel)->Text(), Sjis("神奈川県"));
        DoubleClickRow(list, 2);
        EXPECT_EQ(Rows(list), S({"関内駅", "横浜駅"}));
        EXPECT_EQ(d.EndedWith(), 0);
        DoubleClickRow(list, 1);
        EXPECT_EQ(d.EndedWith(), IDOK);
    });
    ASSERT_TRUE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(script->unexpected(), 0);
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), "E139.4555");
    const auto events = c.EventsNamed("OnFindComplete");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[2].ToText().value_or("?"), Sjis("横浜駅"));
    EXPECT_EQ(lib.queries.back(), P({"駅", "神奈川県", "横浜市"}));
}

TEST_F(FindDlgTest, DoubleClickOnAnEmptyListDoesNothing) {
    // With "わ行" nothing is listed: neither button is on, so a double click neither opens a
    // level nor ends the dialog; a single click selects nothing either.
    OnFind([this](C_FindDlg& d) {
        Click(d.Item(kIdFindKanaRow0 + 9), 5, 5);
        HWND list = d.Item(kIdFindList);
        ASSERT_TRUE(Rows(list).empty());
        const std::size_t asked = lib.queries.size();
        DoubleClickRow(list, 0);
        EXPECT_EQ(lib.queries.size(), asked);
        EXPECT_TRUE(d.ItemControl<Static>(kIdFindLevelLabel)->Text().empty());
        EXPECT_EQ(d.EndedWith(), 0);
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_TRUE(c.EventsNamed("OnFindComplete").empty());
}

}  // namespace
