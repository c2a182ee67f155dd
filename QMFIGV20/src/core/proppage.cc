// The figure control's property page: a page window without settings, its caption and the
// class a container creates by the page's ProgID.
#include "proppage.h"

#include <mutex>
#include <new>

namespace qmfig {

using namespace plat;

namespace {

// Each page is an empty child window of a window class registered on first use. window_ is
// non-null from a successful CreatePageWindow until DestroyPageWindow, which the destructor also
// runs.
constexpr const char* kPageClass = "QMFIGPropPage";

bool RegisterPageClass() {
    // One registration attempt serves all pages: its result stays in ok, so after a failure later
    // pages fail too, without a retry.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kPageClass;
        ok = RegisterClass(wc) != 0;
    });
    return ok;
}

}  // namespace

CQMFIGPropPage::~CQMFIGPropPage() { DestroyPageWindow(); }

IUnknown* CQMFIGPropPage::CreateInstance() { return static_cast<IDispatch*>(new (std::nothrow) CQMFIGPropPage); }

ClassDef CQMFIGPropPage::Class() {
    ClassDef c;
    c.clsid = kClsidPropPage;
    c.progId = kProgIdPropPage;
    c.typeName = "QMFIG Property Page";
    c.create = &CQMFIGPropPage::CreateInstance;
    return c;
}

std::string CQMFIGPropPage::PageTitle() const { return "General"; }

bool CQMFIGPropPage::CreatePageWindow(HWND parent) {
    // A second creation is refused while a window is still held, so its handle is never
    // overwritten.
    if (window_ != nullptr || !RegisterPageClass()) return false;
    window_ = CreateWindow(kPageClass, "", WS_CHILD, 0, 0, kPropPageSize.cx, kPropPageSize.cy, parent, nullptr);
    return window_ != nullptr;
}

void CQMFIGPropPage::DestroyPageWindow() {
    // A child window is destroyed with its parent, so the handle may already be dead here.
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
}

}  // namespace qmfig
