// Property pages: the pages a control offers to its container's property browser, the page
// objects that containers create by class id or ProgID, and the modal property frame that shows
// a set of pages over a set of objects and applies what the user changed.
//
// A control lists its page classes in its coclass (MakeCoClass's last argument); the control
// base answers ISpecifyPropertyPages with them. A server library registers each page class
// like any other creatable class (a ClassDef). A page class derives from PropertyPage and gives
// it a window (usually a dialog made from a resource):
//
//   class MyPage : public plat::PropertyPage {
//   protected:
//       std::string PageTitle() const override;
//       bool CreatePageWindow(plat::HWND parent) override;   // a child of parent, hidden
//       void DestroyPageWindow() override;
//       plat::HWND PageWindow() const override;
//       plat::HWND PageItem(int id) const override;
//       bool PageDirty() const override;
//       bool ApplyPage() override;                            // to every object of Objects()
//   };
//
// A container opens a control's pages with OleCreatePropertyFrame(owner, caption, {control},
// pages). The frame runs through the modal hook (platform/modal.h): the hook sees the
// PropertyFrame model, may select pages and drive their items, and answers IDOK (every changed
// page is applied; a page that refuses keeps the frame open) or IDCANCEL (nothing is applied
// after the last Apply).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/dispatch.h"
#include "platform/gdi_types.h"
#include "platform/modal.h"
#include "platform/win.h"

namespace PLAT_VISIBLE plat {

inline constexpr IID IID_IPropertyPage = Guid("{B196B28D-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_ISpecifyPropertyPages = Guid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");

// What a page tells its frame about itself. The title is CP932.
struct PropPageInfo {
    std::string title;
    Size size;
};

// A page as its frame drives it.
struct IPropertyPage : IUnknown {
    static constexpr IID kIid = IID_IPropertyPage;
    // The objects the page edits (references held until the next call; an empty list drops
    // them). Called before Activate.
    virtual HRESULT SetObjects(const std::vector<IUnknown*>& objects) = 0;
    virtual HRESULT GetPageInfo(PropPageInfo* info) = 0;
    // Makes the page's window as a hidden child of parent, at rect; E_UNEXPECTED when it has
    // one, E_FAIL when it cannot be made.
    virtual HRESULT Activate(HWND parent, const Rect& rect) = 0;
    // Destroys the window; the objects stay.
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT Show(bool show) = 0;
    virtual HWND GetPageWindow() = 0;
    // The window of the page's item `id` (null when it has none): what a script drives.
    virtual HWND GetItemWindow(int id) = 0;
    // S_OK when the page holds changes not yet applied, else S_FALSE.
    virtual HRESULT IsPageDirty() = 0;
    // Writes the page's values to its objects: S_OK, or E_FAIL when a value is refused (the page
    // stays dirty; it has told the user why).
    virtual HRESULT Apply() = 0;

protected:
    ~IPropertyPage() = default;
};

// What a control answers: the class ids of its pages, in the order the browser shows them.
struct ISpecifyPropertyPages : IUnknown {
    static constexpr IID kIid = IID_ISpecifyPropertyPages;
    virtual HRESULT GetPages(std::vector<CLSID>* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

// The base of page classes: a dispatch object (with an empty member table unless the class
// gives one) that answers IPropertyPage over the window the class makes.
class PropertyPage : public DispatchObject, public IPropertyPage {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        return DispatchObject::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return DispatchObject::AddRef(); }
    std::uint32_t Release() override { return DispatchObject::Release(); }

    HRESULT SetObjects(const std::vector<IUnknown*>& objects) override;
    HRESULT GetPageInfo(PropPageInfo* info) override;
    HRESULT Activate(HWND parent, const Rect& rect) override;
    HRESULT Deactivate() override;
    HRESULT Show(bool show) override;
    HWND GetPageWindow() override { return PageWindow(); }
    HWND GetItemWindow(int id) override;
    HRESULT IsPageDirty() override;
    HRESULT Apply() override;

protected:
    explicit PropertyPage(ModuleRef module = ThisModule()) : DispatchObject(module) {}
    ~PropertyPage() override;

    const DispatchTable& DispTable() const override;
    IUnknown* QueryOther(const IID& iid) override;

    // ---- What a page class provides (called on the container's thread; may throw) ----
    virtual std::string PageTitle() const = 0;
    // The page's size in pixels; the default is the window's once it exists, else 0 x 0.
    virtual Size PageSize() const;
    virtual bool CreatePageWindow(HWND parent) = 0;
    virtual void DestroyPageWindow() = 0;
    virtual HWND PageWindow() const = 0;
    virtual HWND PageItem(int id) const = 0;
    virtual bool PageDirty() const { return false; }
    virtual bool ApplyPage() { return true; }
    // The edited objects changed (before the window is made).
    virtual void OnObjectsChanged() {}

    // The edited objects' dispatch interfaces, in the order given (objects without one are
    // left out).
    const std::vector<ComPtr<IDispatch>>& Objects() const { return objects_; }

private:
    std::vector<ComPtr<IDispatch>> objects_;
};

// The modal frame over a set of pages, as the modal hook sees it (ModalRequest::dialog).
class PropertyFrame final : public ModalDialog {
public:
    static constexpr int kDialogId = 0;  // the frame is made without a dialog resource
    PropertyFrame(HWND owner, std::string caption, std::vector<IUnknown*> objects, std::vector<CLSID> pages);
    ~PropertyFrame() override;
    PropertyFrame(const PropertyFrame&) = delete;
    PropertyFrame& operator=(const PropertyFrame&) = delete;

    int DialogId() const override { return kDialogId; }
    std::string Title() const override { return caption_; }
    // Creates every page, gives it the objects and activates it in the frame's window, the
    // first one shown. False (Result() says why) when a page cannot be made.
    bool OnInitDialog() override;
    // The OK button: Apply().
    bool OnOK() override { return Apply(); }

    std::size_t PageCount() const { return pages_.size(); }
    IPropertyPage* Page(std::size_t i) const { return i < pages_.size() ? pages_[i].get() : nullptr; }
    std::string PageTitle(std::size_t i) const { return i < titles_.size() ? titles_[i] : std::string(); }
    std::size_t CurrentPage() const { return current_; }
    // Shows page i (from 0) in place of the current one; false when there is no such page.
    bool SelectPage(std::size_t i);
    // The window of item `id` of page i; null when there is none.
    HWND Item(std::size_t page, int id) const;
    HWND Window() const { return window_; }
    // The Apply button: applies every page that holds changes, in order; false (that page
    // selected) when one refuses.
    bool Apply();
    HRESULT Result() const { return result_; }

    // Deactivates the pages, lets them and the objects go and destroys the window.
    void Close();

private:
    HWND owner_;
    std::string caption_;
    std::vector<ComPtr<IUnknown>> objects_;
    std::vector<CLSID> clsids_;
    std::vector<ComPtr<IPropertyPage>> pages_;
    std::vector<std::string> titles_;
    std::size_t current_ = 0;
    HWND window_ = nullptr;
    HRESULT result_ = S_OK;
};

// Shows `pages` over `objects` in a modal property frame owned by owner, through the modal
// hook. S_OK with *answer IDOK (applied) or IDCANCEL; E_INVALIDARG without objects or pages;
// the failure of a page that cannot be created or activated (nothing is shown then).
HRESULT OleCreatePropertyFrame(HWND owner, std::string_view caption, const std::vector<IUnknown*>& objects,
                               const std::vector<CLSID>& pages, int* answer = nullptr);

// The pages an object offers (ISpecifyPropertyPages); empty when it offers none.
std::vector<CLSID> PropertyPagesOf(IUnknown* object);

}  // namespace plat
