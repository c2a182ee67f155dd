// The library as an in-process server: it registers the control and the nine figure classes,
// a container creates them by ProgID, and only the eight kinds can be listed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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

}  // namespace
