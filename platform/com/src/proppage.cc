// Property pages: the page base class, the modal property frame and the pages an object offers.
#include "platform/proppage.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/server.h"

namespace PLAT_VISIBLE plat {

namespace {

constexpr const char* kFrameClass = "OvPropertyFrame";
// The frame's border around the pages, in pixels.
constexpr int kFrameMargin = 8;

bool RegisterFrameClass() {
    static std::once_flag once;
    static bool ok = false;
    // Registers the class once per process, also when threads race. A failure is remembered and
    // not tried again.
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kFrameClass;
        ok = RegisterClass(wc) != 0;
    });
    return ok;
}

// Runs a page class's overridable; no exception leaves the page.
template <class F>
HRESULT Guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

// ---- PropertyPage ---------------------------------------------------------------------------

PropertyPage::~PropertyPage() = default;

const DispatchTable& PropertyPage::DispTable() const {
    static const DispatchTable t("PropertyPage", Guid("{6C2E4F51-3A8B-4D17-9E05-7B1A2C3D4E60}"), {});
    return t;
}

IUnknown* PropertyPage::QueryOther(const IID& iid) {
    if (iid == IID_IPropertyPage) return static_cast<IPropertyPage*>(this);
    return nullptr;
}

HRESULT PropertyPage::SetObjects(const std::vector<IUnknown*>& objects) {
    return Guarded([&] {
        // The new list is built aside, so an exception while it grows leaves the old objects in
        // place. Null entries and objects without IDispatch are left out silently.
        std::vector<ComPtr<IDispatch>> held;
        for (IUnknown* o : objects) {
            if (o == nullptr) continue;
            ComPtr<IDispatch> d;
            if (SUCCEEDED(o->QueryInterface(IID_IDispatch, d.put_void()))) held.push_back(std::move(d));
        }
        objects_ = std::move(held);
        // Runs after the swap, so the page sees the new list. It also runs with an empty list when
        // the frame closes, and a page has to cope with that.
        OnObjectsChanged();
        return S_OK;
    });
}

Size PropertyPage::PageSize() const {
    Rect r{};
    if (PageWindow() != nullptr && GetClientRect(PageWindow(), &r)) return Size{r.Width(), r.Height()};
    // Without a window, or when its client area cannot be read, the size is empty.
    return Size{};
}

HRESULT PropertyPage::GetPageInfo(PropPageInfo* info) {
    if (info == nullptr) return E_POINTER;
    return Guarded([&] {
        info->title = PageTitle();
        info->size = PageSize();
        return S_OK;
    });
}

HRESULT PropertyPage::Activate(HWND parent, const Rect& rect) {
    // A page has one window at a time, so Deactivate must come before another Activate.
    if (PageWindow() != nullptr) return E_UNEXPECTED;
    return Guarded([&] {
        if (!CreatePageWindow(parent) || PageWindow() == nullptr) return E_FAIL;
        // The page stays hidden until Show is called, because the frame activates all its pages on
        // the same area and shows one at a time.
        ShowWindow(PageWindow(), SW_HIDE);
        MoveWindow(PageWindow(), rect.left, rect.top, rect.Width(), rect.Height(), true);
        return S_OK;
    });
}

HRESULT PropertyPage::Deactivate() {
    return Guarded([&] {
        if (PageWindow() != nullptr) DestroyPageWindow();
        return S_OK;
    });
}

HRESULT PropertyPage::Show(bool show) {
    if (PageWindow() == nullptr) return E_UNEXPECTED;
    ShowWindow(PageWindow(), show ? SW_SHOW : SW_HIDE);
    return S_OK;
}

HWND PropertyPage::GetItemWindow(int id) {
    HWND h = nullptr;
    // The result of Guarded is dropped because this method returns no HRESULT: an exception simply
    // leaves h null.
    Guarded([&] {
        h = PageWindow() != nullptr ? PageItem(id) : nullptr;
        return S_OK;
    });
    return h;
}

HRESULT PropertyPage::IsPageDirty() {
    bool dirty = false;
    const HRESULT hr = Guarded([&] {
        dirty = PageDirty();
        return S_OK;
    });
    // Both results are success codes, so SUCCEEDED cannot tell them apart; callers compare with
    // S_OK, as PropertyFrame::Apply does.
    return FAILED(hr) ? hr : (dirty ? S_OK : S_FALSE);
}

HRESULT PropertyPage::Apply() {
    return Guarded([&] { return ApplyPage() ? S_OK : E_FAIL; });
}

// ---- PropertyFrame ----------------------------------------------------------------------------

PropertyFrame::PropertyFrame(HWND owner, std::string caption, std::vector<IUnknown*> objects,
                             std::vector<CLSID> pages)
    : owner_(owner), caption_(std::move(caption)), clsids_(std::move(pages)) {
    // Null objects are dropped, and the others are held until the frame is destroyed.
    for (IUnknown* o : objects)
        if (o != nullptr) objects_.emplace_back(o);
}

PropertyFrame::~PropertyFrame() { Close(); }

bool PropertyFrame::OnInitDialog() {
    // Clears pages and window from an earlier run, so the same frame can be opened again.
    Close();
    result_ = S_OK;
    // The code is kept in result_ because RunModalDialog reports a failed start as IDCANCEL, the
    // same as a cancel by the user.
    if (objects_.empty() || clsids_.empty()) {
        result_ = E_INVALIDARG;
        return false;
    }
    std::vector<IUnknown*> objects;
    for (const ComPtr<IUnknown>& o : objects_) objects.push_back(o.get());
    // Every page is made and told its objects before any window: the frame's size is the
    // largest page's.
    Size largest{};
    for (const CLSID& clsid : clsids_) {
        ComPtr<IPropertyPage> page;
        HRESULT hr = CoCreateInstance(clsid, nullptr, IID_IPropertyPage, page.put_void());
        if (SUCCEEDED(hr)) hr = page->SetObjects(objects);
        PropPageInfo info;
        if (SUCCEEDED(hr)) hr = page->GetPageInfo(&info);
        if (FAILED(hr)) {
            result_ = hr;
            Close();
            return false;
        }
        // Negative sizes become 0, and large ones leave room for both margins within
        // kMaxWindowSide. Pages of 300 by 200 and 250 by 240 give 300 by 240, and with the margin
        // of 8 a window of 316 by 256.
        largest.cx = std::max(largest.cx, std::clamp(info.size.cx, 0, kMaxWindowSide - 2 * kFrameMargin));
        largest.cy = std::max(largest.cy, std::clamp(info.size.cy, 0, kMaxWindowSide - 2 * kFrameMargin));
        pages_.push_back(std::move(page));
        titles_.push_back(std::move(info.title));
    }
    // The class must be registered before CreateWindow can use it. An owner that is no longer a
    // window is replaced by null.
    if (!RegisterFrameClass() ||
        (window_ = CreateWindow(kFrameClass, caption_, WS_VISIBLE, 0, 0, largest.cx + 2 * kFrameMargin,
                                largest.cy + 2 * kFrameMargin, IsWindow(owner_) ? owner_ : nullptr, nullptr)) ==
            nullptr) {
        result_ = E_FAIL;
        Close();
        return false;
    }
    const Rect area{kFrameMargin, kFrameMargin, kFrameMargin + largest.cx, kFrameMargin + largest.cy};
    for (const ComPtr<IPropertyPage>& page : pages_) {
        const HRESULT hr = page->Activate(window_, area);
        // One page that cannot be activated ends the whole frame; Close also deactivates the pages
        // that already succeeded.
        if (FAILED(hr)) {
            result_ = hr;
            Close();
            return false;
        }
    }
    current_ = 0;
    // There is at least one page here, since an empty clsids_ was refused at the start.
    pages_.front()->Show(true);
    return true;
}

bool PropertyFrame::SelectPage(std::size_t i) {
    // Also refuses every index while the frame is closed, which keeps pages_[current_] below
    // within range.
    if (i >= pages_.size()) return false;
    if (i != current_) {
        pages_[current_]->Show(false);
        current_ = i;
    }
    pages_[current_]->Show(true);
    return true;
}

HWND PropertyFrame::Item(std::size_t page, int id) const {
    return page < pages_.size() ? pages_[page]->GetItemWindow(id) : nullptr;
}

// Stops at the first page that refuses and brings it to the front. Changed pages before it have
// already been applied and are not undone.
bool PropertyFrame::Apply() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i]->IsPageDirty() != S_OK) continue;
        if (FAILED(pages_[i]->Apply())) {
            SelectPage(i);
            return false;
        }
    }
    return true;
}

void PropertyFrame::Close() {
    for (const ComPtr<IPropertyPage>& page : pages_) {
        page->Deactivate();
        // Lets go of the objects even if something else still holds a reference to the page.
        page->SetObjects({});
    }
    pages_.clear();
    titles_.clear();
    current_ = 0;
    // The frame window goes after the pages, whose windows were created with it as parent. With
    // the lists empty and window_ null, a second call does nothing, so the destructor can follow
    // an earlier Close.
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

HRESULT OleCreatePropertyFrame(HWND owner, std::string_view caption, const std::vector<IUnknown*>& objects,
                               const std::vector<CLSID>& pages, int* answer) {
    // Set first, so every failing path below leaves the caller with IDCANCEL.
    if (answer != nullptr) *answer = IDCANCEL;
    try {
        PropertyFrame frame(owner, std::string(caption), objects, pages);
        const int r = RunModalDialog(owner, frame);
        // Checked before r is used, because r alone does not show whether the user cancelled or
        // the frame failed to open.
        if (FAILED(frame.Result())) return frame.Result();
        if (answer != nullptr) *answer = r;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::vector<CLSID> PropertyPagesOf(IUnknown* object) {
    std::vector<CLSID> pages;
    if (object == nullptr) return pages;
    ComPtr<ISpecifyPropertyPages> specify;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.put_void()))) return pages;
    // A failed call may have filled part of the list, so it is emptied. The caller sees no pages,
    // the same as for an object that offers none.
    if (FAILED(specify->GetPages(&pages))) pages.clear();
    return pages;
}

}  // namespace PLAT_VISIBLE plat
