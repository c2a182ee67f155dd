// The find window over the outside find library itself (the control's default), reading a place
// file written by the data kit: the lists, a kana row, the detail dialog, and OK moving the map
// with the find mark and OnFindComplete; a damaged place file leaves the lists empty; blocks
// that state more than the library's block holds are refused.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../src/find/find_dlg.h"
#include "../print/dialog_drive.h"
#include "../qmv20_fixture.h"
#include "datakit/cp932_names.h"
#include "datakit/find_places.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/propbag.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;
using qmv20_test::Click;

// The find library's two block-giving exports as the control calls them: the library's own
// answers, except for the one path a test names, where the block handed out is the test's bytes
// in a heap block of just their size, whatever count they state.
namespace lying {
struct Block {
    std::string path;
    int kind = 0;
    std::vector<std::uint8_t> bytes;
};
Block info, detail;

void* HeapCopy(const std::vector<std::uint8_t>& bytes) {
    void* p = std::malloc(bytes.size());
    if (p != nullptr) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}
}  // namespace lying

extern "C" int OVFndGetInfo(const char* path, void** block, int* kind, int all) {
    using Fn = int (*)(const char*, void**, int*, int);
    static const auto real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "OVFndGetInfo"));
    if (path != nullptr && !lying::info.path.empty() && lying::info.path == path) {
        *block = lying::HeapCopy(lying::info.bytes);
        *kind = lying::info.kind;
        return *block != nullptr ? 1 : 0;
    }
    return real(path, block, kind, all);
}

extern "C" int OVFndGetDetail(const char* path, void** record) {
    using Fn = int (*)(const char*, void**);
    static const auto real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "OVFndGetDetail"));
    if (path != nullptr && !lying::detail.path.empty() && lying::detail.path == path) {
        *record = lying::HeapCopy(lying::detail.bytes);
        return *record != nullptr ? 1 : 0;
    }
    return real(path, record);
}

namespace {

constexpr std::uint32_t kRed = 0xFF0000;

std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> out;
    auto* l = ControlOf<ListBox>(list);
    if (l == nullptr) return out;
    for (int i = 0; i < l->Count(); ++i) out.push_back(l->Item(i));
    return out;
}

std::vector<std::string> S(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(Sjis(n));
    return out;
}

class FindLibraryDlgTest : public qmv20_test::QMV20Fixture {
protected:
    FindLibraryDlgTest() : QMV20Fixture("qmv20findlib") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData("E139.4600", "N35.4052", 11);
        findDir = (dir / "find").string();
        datakit::FindEntry tokyo =
            datakit::findPlace(Sjis("東京駅"), Sjis("ﾄｳｷｮｳｴｷ"), datakit::findPosition(139.7671, 35.6812));
        tokyo.postalHigh = 100;
        tokyo.postalLow = 5;
        tokyo.address = Sjis("千代田区丸の内一丁目");
        tokyo.areaCode = 3;
        tokyo.exchange = 1234;
        tokyo.subscriber = 5678;
        places = {
            datakit::findLevel(Sjis("公園"), Sjis("ｺｳｴﾝ")),
            datakit::findLevel(Sjis("駅"), Sjis("ｴｷ"), {
                datakit::findLevel(Sjis("神奈川県"), Sjis("ｶﾅｶﾞﾜｹﾝ")),
                datakit::findLevel(Sjis("東京都"), Sjis("ﾄｳｷｮｳﾄ"), {
                    datakit::findLevel(Sjis("千代田区"), Sjis("ﾁﾖﾀﾞｸ"), {
                        datakit::findPlace(Sjis("神田駅"), Sjis("ｶﾝﾀﾞｴｷ"), datakit::findPosition(139.7709, 35.6918)),
                        tokyo,
                    }),
                }),
            }),
        };
        datakit::writeFindPlaceFile(findDir, places);
        c.Put("FindDataDir", Variant::Text(findDir));
        script = std::make_unique<ModalScript>();
        script->SetStrict(true);
    }
    void TearDown() override {
        script.reset();
        QMV20Fixture::TearDown();
    }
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
    bool CallShowFind(const std::string& genre) { return c.Call("ShowFind", {Variant::Text(genre)}).boolVal() != 0; }

    CQMV20Ctrl* ctrl = nullptr;
    std::string findDir;
    std::vector<datakit::FindEntry> places;
    std::unique_ptr<ModalScript> script;
};

TEST_F(FindLibraryDlgTest, APlaceOfThePlaceFileMovesTheMap) {
    OnFind([this](C_FindDlg& d) {
        auto* genres = d.ItemControl<ComboBox>(kIdFindGenre);
        ASSERT_EQ(genres->Count(), 2);
        EXPECT_EQ(genres->Item(genres->Selection()), Sjis("駅"));
        HWND list = d.Item(kIdFindList);
        EXPECT_EQ(Rows(list), S({"神奈川県", "東京都"}));
        // "か行" keeps the reading that starts with ｶ; "ＡＬＬ" lists both again.
        Click(d.Item(kIdFindKanaRow0 + 1), 5, 5);
        EXPECT_EQ(Rows(list), S({"神奈川県"}));
        Click(d.Item(kIdFindKanaRow0 + kKanaRowAll), 5, 5);
        EXPECT_EQ(Rows(list), S({"神奈川県", "東京都"}));
        Click(list, 10, ListBox::kItemHeight + 8);
        Click(d.Item(kIdFindForward), 5, 5);
        Click(d.Item(kIdFindForward), 5, 5);
        EXPECT_EQ(Rows(list), S({"神田駅", "東京駅"}));
        EXPECT_EQ(d.ItemControl<Static>(kIdFindLevelLabel)->Text(), Sjis("千代田区"));
        Click(list, 10, ListBox::kItemHeight + 8);
        // The detail dialog shows the record of the place file; "＜＜" returns.
        script->Answer([](ModalRequest& r) {
            auto* e = dynamic_cast<C_FindDetailDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(e, nullptr);
            if (e == nullptr) return IDCANCEL;
            EXPECT_EQ(e->ItemControl<Edit>(kIdDetailText)->Text(),
                      Sjis("〒100-0005\r\n千代田区丸の内一丁目\r\n03-1234-5678"));
            Click(e->Item(kIdFindBack), 5, 5);
            return e->EndedWith() != 0 ? e->EndedWith() : IDCANCEL;
        });
        Click(d.Item(kIdFindInfo), 5, 5);
        EXPECT_EQ(d.EndedWith(), 0);
        Click(d.Item(IDOK), 5, 5);
    });
    ASSERT_TRUE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(script->unexpected(), 0);
    // 139 deg 46' 01.56", 35 deg 40' 52.32".
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), "E139.460156");
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), "N35.405232");
    const auto events = c.EventsNamed("OnFindComplete");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Describe(), "OnFindComplete(\"" + Sjis("東京都") + "\", \"" + Sjis("駅") + "\", \"" +
                                        Sjis("東京駅") + "\", \"E139.460156\", \"N35.405232\")");
    // The find mark's ring lies on the place, now in the middle of the map.
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(ctrl->BearingToWin("E139.460156", "N35.405232", &x, &y));
    EXPECT_NEAR(x, 200, 2);
    EXPECT_NEAR(y, 150, 2);
    c.Repaint();
    EXPECT_EQ(c.Snapshot().Row(y - 1)[x - 1 + 9] & 0xFFFFFF, kRed);
}

TEST_F(FindLibraryDlgTest, TheLastPlaceFileOfTheFolderIsRead) {
    // A second dialog reads the file again: a place added in between is listed, and a damaged
    // file leaves the genre list empty.
    places[1].children[1].children[0].children.push_back(
        datakit::findPlace(Sjis("有楽町駅"), Sjis("ﾕｳﾗｸﾁｮｳｴｷ"), datakit::findPosition(139.7633, 35.6751)));
    datakit::writeFindPlaceFile(findDir, places);
    OnFind([](C_FindDlg& d) {
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        Click(d.Item(kIdFindForward), 5, 5);
        Click(d.Item(kIdFindForward), 5, 5);
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"神田駅", "東京駅", "有楽町駅"}));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    datakit::Bytes bad = datakit::findPlaceFile(places);
    bad.push_back(0);
    datakit::writeFile(findDir + "/OVFIND.DAT", bad);
    OnFind([](C_FindDlg& d) {
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdFindGenre)->Count(), 0);
        EXPECT_TRUE(Rows(d.Item(kIdFindList)).empty());
        EXPECT_FALSE(IsWindowEnabled(d.Item(IDOK)));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(script->unexpected(), 0);
    EXPECT_TRUE(c.EventsNamed("OnFindComplete").empty());
}

class FindFolderTest : public FindLibraryDlgTest {
protected:
    // The genres the dialog lists when it opens; the dialog is then cancelled.
    std::vector<std::string> ShownGenres() {
        std::vector<std::string> genres;
        OnFind([&genres](C_FindDlg& d) {
            auto* list = d.ItemControl<ComboBox>(kIdFindGenre);
            for (int i = 0; list != nullptr && i < list->Count(); ++i) genres.push_back(list->Item(i));
            Click(d.Item(IDCANCEL), 5, 5);
        });
        EXPECT_FALSE(CallShowFind(""));
        return genres;
    }
    // A place file of one genre of that name in a folder (a UTF-8 path of this machine).
    static void WriteGenre(const std::filesystem::path& folder, const char* genre) {
        std::filesystem::create_directories(folder);
        datakit::writeFindPlaceFile(folder.string(), {datakit::findLevel(Sjis(genre), Sjis("ｱ"))});
    }
};

// A find data folder ending in each of the 50 characters of CP932 whose second byte is 0x5C:
// the dialog lists the folder's genres, not those of the file beside it whose name is the
// folder's followed by the place file's.
TEST_F(FindFolderTest, TheDialogListsAFolderEndingInASecondByte0x5C) {
    const std::vector<std::string> characters = datakit::cp932SecondByte5CCharacters();
    ASSERT_EQ(characters.size(), 50u);
    for (const std::string& ch : characters) {
        const std::string name = Sjis("一覧") + ch;
        const std::string native = Cp932ToUtf8(name).value();
        SCOPED_TRACE(native);
        datakit::writeFindPlaceFile((dir / native).string(), places);
        datakit::writeFile((dir / (native + "OVFIND.DAT")).string(),
                           datakit::findPlaceFile({datakit::findLevel(Sjis("別"), Sjis("ﾍﾞﾂ"))}));
        c.Put("FindDataDir", Variant::Text(dir.string() + "/" + name));
        EXPECT_EQ(ShownGenres(), S({"公園", "駅"}));
    }
    EXPECT_EQ(script->unexpected(), 0);
}

// FindDataDir given relative to the current folder, in a folder named in Japanese: after the host
// changes its current folder the dialog lists the folder it named when it was set, and when it
// was loaded from the control's saved properties, while the property reads the host's text. A
// relative folder from a current folder whose name CP932 cannot write as itself names no folder:
// the dialog lists nothing, not the places of the current folder.
TEST_F(FindFolderTest, ARelativeFolderKeepsTheFolderItNamed) {
    namespace fs = std::filesystem;
    const fs::path first = dir / "資料～" / "一覧表", second = dir / "elsewhere", unnamed = dir / "資料〜";
    WriteGenre(first / "find", "公園");
    WriteGenre(second / "find", "別");
    WriteGenre(unnamed / "find", "別");

    fs::current_path(first);
    c.Put("FindDataDir", Variant::Text("find"));
    fs::current_path(second);
    EXPECT_EQ(c.Get("FindDataDir").ToText().value_or("?"), "find");
    EXPECT_EQ(ShownGenres(), S({"公園"}));
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    ASSERT_NE(saved.Find("FindDataDir"), nullptr);
    EXPECT_TRUE(*saved.Find("FindDataDir") == PropValue(std::string("find")));

    // Loaded in the first folder by a host that has just loaded the find library.
    c.Close();
    qmv20_test::ReloadLibraries();
    fs::current_path(first);
    Place();
    ASSERT_EQ(c.LoadBag(saved), S_OK);
    ASSERT_EQ(c.Show(400, 300), S_OK);
    fs::current_path(second);
    EXPECT_EQ(c.Get("FindDataDir").ToText().value_or("?"), "find");
    EXPECT_EQ(ShownGenres(), S({"公園"}));

    fs::current_path(unnamed);
    c.Put("FindDataDir", Variant::Text("find"));
    EXPECT_EQ(c.Get("FindDataDir").ToText().value_or("?"), "find");
    EXPECT_TRUE(ShownGenres().empty());
    EXPECT_EQ(script->unexpected(), 0);
}

// A block of the library whose count states more records than it holds is refused as a failed
// query: the list stays as it was with the error box, nothing is read past the block. The same
// for a place list and a detail record shorter than a record.
class LyingBlockTest : public FindLibraryDlgTest {
protected:
    void TearDown() override {
        lying::info = {};
        lying::detail = {};
        FindLibraryDlgTest::TearDown();
    }
    // A list block stating `stated` records of which it holds the first `held` names.
    static std::vector<std::uint8_t> ListBlock(std::uint32_t stated, const std::vector<std::string>& held,
                                               std::size_t recordSize, std::size_t head) {
        std::vector<std::uint8_t> b(head + held.size() * recordSize, 0);
        for (int i = 0; i < 4; ++i) b[std::size_t(i)] = std::uint8_t(stated >> (8 * i));
        for (std::size_t i = 0; i < held.size(); ++i)
            std::memcpy(b.data() + head + i * recordSize, held[i].data(), held[i].size());
        return b;
    }
    std::vector<std::uint32_t> Boxes() {
        std::vector<std::uint32_t> styles;
        for (const auto& r : script->records())
            if (r.kind == ModalKind::MessageBox) {
                EXPECT_EQ(r.text, Sjis("検索に失敗しました。"));
                styles.push_back(r.style);
            }
        return styles;
    }
};

TEST_F(LyingBlockTest, AListBlockStatingMoreEntriesThanItHoldsIsRefused) {
    lying::info = {Sjis("\\駅\\東京都"), 1,
                   ListBlock(5, {Sjis("千代田区"), Sjis("中央区")}, 128, 4)};
    OnFind([this](C_FindDlg& d) {
        script->Answer(IDOK);  // the message box
        HWND list = d.Item(kIdFindList);
        Click(list, 10, ListBox::kItemHeight + 8);
        Click(d.Item(kIdFindForward), 5, 5);
        EXPECT_EQ(Rows(list), S({"神奈川県", "東京都"}));
        EXPECT_EQ(d.ItemControl<Static>(kIdFindLevelLabel)->Text(), "");
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(Boxes().size(), 1u);
    // The same block telling its true count is listed.
    lying::info.bytes[0] = 2;
    OnFind([](C_FindDlg& d) {
        HWND list = d.Item(kIdFindList);
        Click(list, 10, ListBox::kItemHeight + 8);
        Click(d.Item(kIdFindForward), 5, 5);
        EXPECT_EQ(Rows(list), S({"千代田区", "中央区"}));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(script->unexpected(), 0);
}

TEST_F(LyingBlockTest, ShortPlaceBlocksAndDetailRecordsAreRefused) {
    const std::string chiyoda = Sjis("\\駅\\東京都\\千代田区");
    // A place list stating three places and holding two; then one holding its places, whose
    // detail record is shorter than a record.
    lying::info = {chiyoda, 3, ListBlock(3, {Sjis("神田駅"), Sjis("東京駅")}, 136, 8)};
    lying::info.bytes[4] = 1;  // details are available
    auto open = [](C_FindDlg& d) {
        HWND list = d.Item(kIdFindList);
        Click(list, 10, ListBox::kItemHeight + 8);
        Click(d.Item(kIdFindForward), 5, 5);
        Click(d.Item(kIdFindForward), 5, 5);
    };
    OnFind([this, open](C_FindDlg& d) {
        script->Answer(IDOK);
        open(d);
        EXPECT_EQ(Rows(d.Item(kIdFindList)), S({"千代田区"}));
        EXPECT_FALSE(IsWindowEnabled(d.Item(IDOK)));
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(Boxes().size(), 1u);

    lying::info = {};
    lying::detail = {chiyoda + Sjis("\\東京駅"), 0, {0x64, 0, 5, 0, 3, 0}};
    std::string shown = "?";
    OnFind([this, open, &shown](C_FindDlg& d) {
        open(d);
        Click(d.Item(kIdFindList), 10, ListBox::kItemHeight + 8);
        script->Answer([&shown](ModalRequest& r) {
            auto* e = dynamic_cast<C_FindDetailDlg*>(Dialog::FromRequest(r));
            if (e == nullptr) return IDCANCEL;
            shown = e->ItemControl<Edit>(kIdDetailText)->Text();
            return IDCANCEL;
        });
        Click(d.Item(kIdFindInfo), 5, 5);
        Click(d.Item(IDCANCEL), 5, 5);
    });
    EXPECT_FALSE(CallShowFind(Sjis("駅")));
    EXPECT_EQ(shown, Sjis("詳細情報はありません"));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(script->unexpected(), 0);
}

}  // namespace
