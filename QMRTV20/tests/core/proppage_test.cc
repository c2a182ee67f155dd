// The property page as a container meets it: registered with the control's classes under its
// ProgID and name, created through the library's class object, captioned "General", and a page
// without fields; and the string table the registration and the page read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/dlg.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/server.h"
#include "platform/text.h"
#include "qmrtv20/proppage.h"
#include "qmrtv20/qmrtctrl.h"
#include "qmrtv20/strings.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

std::string ClassesText(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(no key)";
    char buf[256] = {};
    DWORD size = sizeof buf - 1, type = 0;
    const LONG rc = RegQueryValueEx(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? std::string(buf) : "(no value)";
}

TEST(QMRTPropPage, RegisteredCreatedAndShownWithoutFields) {
    std::string tmpl = (fs::temp_directory_path() / "qmrt-page-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);

    ASSERT_EQ(ServerRegister(qmrt::Module(), (dir / "libQMRTV20.so").string()), S_OK);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(qmrt::kProgIdPropPage, &clsid), S_OK);
    EXPECT_EQ(clsid, qmrt::kClsidPropPage);
    EXPECT_EQ(ClassesText("CLSID\\" + GuidToString(clsid)), "QMRT20 Property Page");
    EXPECT_EQ(ClassesText(qmrt::kProgId), "Orvandel Route Control V20");

    // The class object makes the page.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(ServerGetClassObject(qmrt::Module(), clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IDispatch* d = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    factory->Release();
    auto* page = static_cast<qmrt::CQMRT20PropPage*>(d);
    EXPECT_EQ(page->Caption(), "General");

    // Shown in a frame: a child page that holds no window of its own.
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "QMRTPageFrame";
    RegisterClass(wc);
    HWND frame = CreateWindow("QMRTPageFrame", "", WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr);
    ASSERT_TRUE(page->Create(frame));
    EXPECT_EQ(GetParent(page->hwnd()), frame);
    Rect r{};
    GetClientRect(page->hwnd(), &r);
    EXPECT_GT(r.Width(), 0);
    int children = 0;
    for (int x = 0; x < r.Width(); x += 3)
        for (int y = 0; y < r.Height(); y += 3) {
            Point p{x, y};
            children += ChildWindowFromPoint(page->hwnd(), &p) != page->hwnd();
        }
    EXPECT_EQ(children, 0);
    page->Destroy();
    d->Release();
    DestroyWindow(frame);

    EXPECT_EQ(ServerUnregister(qmrt::Module()), S_OK);
    EXPECT_NE(CLSIDFromProgID(qmrt::kProgIdPropPage, &clsid), S_OK);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(QMRTPropPage, StringTable) {
    EXPECT_EQ(qmrt::LoadText(1), "Orvandel Route Control V20");
    EXPECT_EQ(qmrt::LoadText(2), "QMRT20 Property Page");
    EXPECT_EQ(qmrt::LoadText(200), "General");
    EXPECT_EQ(qmrt::LoadText(3), "");
}

}  // namespace
