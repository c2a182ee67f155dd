// The route control's property page as a container opens it: listed by the control, made from
// the registered library and shown in the container's property frame, in the container's own
// process and in the container program beside a map view control, whose pages keep their items.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../qmrt_sample.h"
#include "platform/modal.h"
#include "platform/proppage.h"
#include "platform/text.h"

namespace {

using namespace plat;

class QMRTPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qmrtpages-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
        qmrt_test::RegisterLibrary(QMV20_LIBRARY);
        qmrt_test::RegisterLibrary(QMRTV20_LIBRARY);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The container program with these arguments: its exit status and output.
    static std::pair<int, std::string> Run(const std::string& args) {
        const std::string cmd = std::string(OV_CONTAINER_TOOL) + " " + args + " 2>&1";
        std::string out;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return {-1, out};
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int st = ::pclose(p);
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
    }
    std::filesystem::path dir;
};

TEST_F(QMRTPagesTest, TheGeneralPageOpensAndChangesNothing) {
    TestContainer c;
    ASSERT_EQ(c.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
    ASSERT_EQ(c.InitNew(), S_OK);
    ASSERT_EQ(c.Show(100, 100), S_OK);
    const std::vector<CLSID> pages = c.PropertyPages();
    ASSERT_EQ(pages.size(), 1u);
    std::string progId;
    ASSERT_EQ(ProgIDFromCLSID(pages[0], &progId), S_OK);
    EXPECT_EQ(progId, "QMRT20.QMRT20PropPage.1");
    const std::string bag = c.SaveBagText(true);

    ModalScript script;
    script.SetStrict(true);
    script.Answer([&](ModalRequest& r) {
        auto* f = dynamic_cast<PropertyFrame*>(r.dialog);
        EXPECT_TRUE(f);
        if (f == nullptr) return IDCANCEL;
        EXPECT_EQ(f->PageCount(), 1u);
        EXPECT_EQ(f->PageTitle(0), "General");
        EXPECT_TRUE(IsWindowVisible(f->Page(0)->GetPageWindow()));
        EXPECT_EQ(f->Page(0)->IsPageDirty(), S_FALSE);
        return IDOK;
    });
    int answer = 0;
    ASSERT_EQ(c.ShowPropertyPages(&answer), S_OK);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_FALSE(c.IsDirty());
    EXPECT_EQ(c.SaveBagText(true), bag);
    c.Close();
}

// Both controls in one container program: each control's pages are its own, also after the
// other's were shown (the dialog resources of the libraries share one table in the process).
TEST_F(QMRTPagesTest, TheContainerProgramOpensTheRouteAndMapPagesInOneProcess) {
    const auto [status, out] = Run(
        "QMRT20.QMRT20Ctrl.1 --pages --set CalcMethod=2 --open-pages 1 --get CalcMethod"
        " --control QMV20.QMV20Ctrl.1 --item 1,253=false --open-pages 1 --get DirVisible"
        " --use 1 --pages --open-pages 1 --item 1,253=false --open-pages 1");
    // The lines about pages and properties, and the complaints (standard error, unbuffered),
    // apart from the map view's events and its message about the missing data.
    std::string said, complained;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at) + "\n";
        at = end + 1;
        if (line.rfind("ovcontainer: ", 0) == 0) {
            complained += line;
            continue;
        }
        for (const char* kept : {"page ", "modal dialog ", "pages -> ", "CalcMethod = ", "DirVisible = "})
            if (line.rfind(kept, 0) == 0) said += line;
    }
    EXPECT_EQ(said,
              "page 1 QMRT20.QMRT20PropPage.1 \"General\"\n"
              "modal dialog 0 \"QMRTV20\" -> 1\n"
              "pages -> 1\n"
              "CalcMethod = 2\n"
              "modal dialog 0 \"QMV20\" -> 1\n"
              "pages -> 1\n"
              "DirVisible = False\n"
              "page 1 QMRT20.QMRT20PropPage.1 \"General\"\n"
              "modal dialog 0 \"QMRTV20\" -> 1\n"
              "pages -> 1\n"
              "modal dialog 0 \"QMRTV20\" -> 2\n");
    // The route page holds no item to set.
    EXPECT_EQ(complained, "ovcontainer: page 1 has no item 253\novcontainer: cannot set the page items\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
