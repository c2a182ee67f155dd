// The library as an in-process server: it registers the control, its property page and the nine
// figure classes, a container creates them by ProgID, only the eight kinds can be listed, and the
// control's page opens in the container's property frame and in the container program. A figure
// file named with a character that CP932 would fold into another is neither written nor read.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <iterator>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/modal.h"
#include "platform/proppage.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"

namespace {

using namespace plat;

class QMFIGServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qmfigserver-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        lib = ::dlopen(QMFIGV20_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(lib) << ::dlerror();
        auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_TRUE(reg);
        ASSERT_EQ(reg(), S_OK);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    void* lib = nullptr;
};

TEST_F(QMFIGServerTest, TheNineClassesAreRegisteredAndOnlyTheKindsCanBeListed) {
    TestContainer figs;
    ASSERT_EQ(figs.Create("QMFIG.QMFIGVCtrl.1"), S_OK);
    ASSERT_EQ(figs.InitNew(), S_OK);
    std::uint32_t misc = 0;
    figs.Control()->GetMiscStatus(&misc);
    EXPECT_EQ(misc, 0x20591u);
    // In the order of their kinds, 1 to 8.
    const char* const kinds[] = {"QMFIG.FigRect", "QMFIG.FigCircle", "QMFIG.FigPolyline",
                                 "QMFIG.FigPolygon", "QMFIG.FigString", "QMFIG.FigPoint",
                                 "QMFIG.FigPolylineArea", "QMFIG.FigPolylineArrow"};
    std::int32_t n = 0;
    for (const char* k : kinds) {
        ComPtr<IDispatch> f = CreateObject<IDispatch>(k);
        ASSERT_TRUE(f) << k;
        EXPECT_EQ(figs.Call("AddFigure", {Variant::Dispatch(f.get())}).i4(), n++) << k;
        EXPECT_EQ(DispatchDriver::Borrowing(f.get()).GetByName("FigureType")->i4(), n) << k;
    }
    ComPtr<IDispatch> bare = CreateObject<IDispatch>("QMFIG.Fig");
    ASSERT_TRUE(bare);
    try {
        figs.Call("AddFigure", {Variant::Dispatch(bare.get())});
        ADD_FAILURE() << "a bare figure was listed";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A2712));
        EXPECT_EQ(Cp932ToUtf8(e.description()).value_or(""), "図形オブジェクトの値が不正です。");
    }
    EXPECT_EQ(figs.Call("GetFigureCount").i4(), 8);
    // A second figure control refuses the listed figures.
    TestContainer second;
    ASSERT_EQ(second.Create("QMFIG.QMFIGVCtrl.1"), S_OK);
    ASSERT_EQ(second.InitNew(), S_OK);
    const Variant first = figs.Call("FigList", {Variant::I4(0)});
    EXPECT_THROW(second.Call("AddFigure", {first}), AutomationError);
    EXPECT_EQ(second.Call("GetFigureCount").i4(), 0);
    second.Close();
    figs.Close();
}

// A figure file that the host names with a character CP932 would write as another (図〜 as 図～)
// raises an error naming the character: nothing is written, and the other file, which is there,
// is not read; the name that crosses as itself is written and read.
TEST_F(QMFIGServerTest, AFigureFileNamedWithACharacterCp932WouldFoldIsNeitherWrittenNorRead) {
    std::vector<std::string> boxes;
    struct Hook {
        ModalHook previous;
        ~Hook() { SetModalHook(std::move(previous)); }
    } hook{SetModalHook([&boxes](ModalRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    })};
    TestContainer figs;
    ASSERT_EQ(figs.Create("QMFIG.QMFIGVCtrl.1"), S_OK);
    ASSERT_EQ(figs.InitNew(), S_OK);
    ComPtr<IDispatch> rect = CreateObject<IDispatch>("QMFIG.FigRect");
    ASSERT_TRUE(rect);
    figs.Call("AddFigure", {Variant::Dispatch(rect.get())});
    const std::string crossing = (dir / "図～.fig").string();
    ASSERT_EQ(figs.Call("SaveFigureFile", {Variant::Text(Utf8ToCp932(crossing).value())}).boolVal(), -1);
    ASSERT_TRUE(std::filesystem::exists(crossing));
    const auto count = [&] { return std::distance(std::filesystem::directory_iterator(dir), {}); };
    const auto files = count();
    for (const char* name : {"図〜.fig", "A−B.fig", "a—b.fig", "‖.fig", "¢.fig", "図¥.fig"}) {
        SCOPED_TRACE(name);
        const Variant file = Variant::Str(Bstr(std::filesystem::path(dir.string() + "/" + name).u16string()));
        for (const char* member : {"SaveFigureFile", "LoadFigureFile", "LoadVkitFigureFile"}) {
            try {
                figs.Call(member, {file});
                ADD_FAILURE() << member << " took it";
            } catch (const AutomationError& e) {
                EXPECT_EQ(e.scode(), CTL_E_BADFILENAME) << member;
                EXPECT_NE(e.description().find("would become"), std::string::npos) << e.description();
            }
        }
        EXPECT_EQ(figs.Call("GetFigureCount").i4(), 1);
        EXPECT_EQ(count(), files);
        EXPECT_TRUE(boxes.empty());
    }
    const Variant same = Variant::Str(Bstr(std::filesystem::path(crossing).u16string()));
    EXPECT_EQ(figs.Call("LoadFigureFile", {same}).boolVal(), -1);
    EXPECT_EQ(figs.Call("GetFigureCount").i4(), 2);
    figs.Close();
}

TEST_F(QMFIGServerTest, TheGeneralPageIsRegisteredAndOpensOnTheControl) {
    CLSID page{};
    ASSERT_EQ(CLSIDFromProgID("QMFIG.QMFIGPropPage.1", &page), S_OK);
    TestContainer figs;
    ASSERT_EQ(figs.Create("QMFIG.QMFIGVCtrl.1"), S_OK);
    ASSERT_EQ(figs.InitNew(), S_OK);
    ASSERT_EQ(figs.Show(32, 32), S_OK);
    ASSERT_EQ(figs.PropertyPages(), std::vector<CLSID>{page});
    figs.Put("InMapVisible", Variant::Bool(false));
    const std::string bag = figs.SaveBagText(true);

    ModalScript script;
    script.SetStrict(true);
    script.Answer([&](ModalRequest& r) {
        auto* f = dynamic_cast<PropertyFrame*>(r.dialog);
        EXPECT_TRUE(f);
        if (f == nullptr) return IDCANCEL;
        EXPECT_EQ(f->Title(), "QMFIG");
        EXPECT_EQ(f->PageCount(), 1u);
        EXPECT_EQ(f->PageTitle(0), "General");
        EXPECT_TRUE(IsWindowVisible(f->Page(0)->GetPageWindow()));
        EXPECT_EQ(f->Item(0, 1), nullptr);  // no settings
        return IDOK;
    });
    int answer = 0;
    ASSERT_EQ(figs.ShowPropertyPages(&answer), S_OK);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(script.unexpected(), 0);
    // Nothing changed: the same properties, not modified.
    EXPECT_FALSE(figs.IsDirty());
    EXPECT_EQ(figs.SaveBagText(true), bag);
    EXPECT_EQ(figs.Get("InMapVisible").boolVal(), 0);
    figs.Close();

    // The container program, in a process of its own.
    const std::string cmd = std::string(OV_CONTAINER_TOOL) +
                            " QMFIG.QMFIGVCtrl.1 --pages --set InMapActionEnabled=true --open-pages 1"
                            " --get InMapActionEnabled 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
    EXPECT_EQ(out,
              "page 1 QMFIG.QMFIGPropPage.1 \"General\"\n"
              "modal dialog 0 \"QMFIG\" -> 1\n"
              "pages -> 1\n"
              "InMapActionEnabled = True\n");
}

}  // namespace
